/*
 * Drives a row of buttons through phases: idle, waiting for hidden buttons to finish, and two
 * kinds of slide. ActivateComponent and DeactivateComponent mostly leave a pending flag on an
 * entry and start a phase when the row is idle; Update then steps from phase to phase until no
 * flag is left. A slide lets the layout place the buttons at their targets, reads those offsets
 * back, returns the buttons to where they stood and interpolates between the two. Add the buttons
 * before Activate, which takes each entry's state from its component at that moment.
 */
#include "TOV_GUI/Screens/ZIR2/Collection/AnimatedButtonLayout.h"

#include "GUI/Movie/GUIQVModelNode.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"

RTI_DEFINE_CLASS(cAnimatedButtonLayout)
void cAnimatedButtonLayout::InitClass(cClassRTIBase* rti, cAnimatedButtonLayout* p)
{
    rti->AddParent<cGUIAreaLayoutComponent>(p);
}

namespace {

// The model node a button's root is, or null.
cGUIQVModelNode* ModelOf(cBasicGUIComponent* component)
{
    // The node type is checked before the static_cast; a component whose root is another kind of
    // node yields null, and then PutAt does nothing and OffsetOf returns identity.
    cGUIQVMovieNode* node = component ? component->GetOwner().GetNode() : nullptr;
    return node && node->GetType() == eGUIMovieNode_Model ? static_cast<cGUIQVModelNode*>(node) : nullptr;
}

void PutAt(cBasicGUIComponent* component, const Qv::Matrix_float& matrix)
{
    if (cGUIQVModelNode* model = ModelOf(component)) {
        model->SetOffsetMatrix(matrix);
        model->ValidateWorldMatrix();
    }
}

Qv::Matrix_float OffsetOf(cBasicGUIComponent* component)
{
    const cGUIQVModelNode* model = ModelOf(component);
    return model ? model->GetOffsetMatrix() : Qv::Matrix_float::identity;
}

bool IsBusy(const cBasicGUIComponent* component)
{
    return component &&
           (component->GetFlags() & (GUI::cGUIComponent::FlagActive | GUI::cGUIComponent::FlagProcessing)) != 0;
}

} // namespace

cAnimatedButtonLayout::cAnimatedButtonLayout(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie,
                                             const Qv::PureString& path, int id, GUI::cGUILayoutContainer* layout)
    : cGUIAreaLayoutComponent(group, movie, path, id, layout)
{
}

void cAnimatedButtonLayout::AddComponent(cBasicGUIComponent* component)
{
    if (!component)
        return;
    sComponentEntry entry;
    entry.m_Component = component;
    m_Entries.add(entry);
}

cAnimatedButtonLayout::sComponentEntry* cAnimatedButtonLayout::Find(int id)
{
    // A linear search, so the first of two entries with the same id wins. Entries keep the order
    // in which they were added, and that order also fixes their place in the row.
    for (sComponentEntry& entry : m_Entries)
        if (entry.m_Component->GetId() == id)
            return &entry;
    return nullptr;
}

const cAnimatedButtonLayout::sComponentEntry* cAnimatedButtonLayout::FindEntry(int id) const
{
    return const_cast<cAnimatedButtonLayout*>(this)->Find(id);
}

void cAnimatedButtonLayout::UpdateLayoutObjectList()
{
    if (!m_Layout)
        return;
    // The list is rebuilt from nothing, so a button that has become inactive gives up its place
    // and the rest close up. A component that is no cGUIButtonComponent can still be shown and
    // hidden, but takes no place in the row.
    m_Layout->m_Objects.removeAll();
    for (sComponentEntry& entry : m_Entries) {
        if (!entry.m_Component->IsActive())
            continue;
        if (auto* button = dynamic_cast<cGUIButtonComponent*>(entry.m_Component))
            m_Layout->AddObject(&button->GetLayoutObject());
    }
}

void cAnimatedButtonLayout::Activate()
{
    // Calling again while active changes nothing, so a running slide is not cut short. A real
    // activation places the row without a slide and drops requests that are still pending.
    if (IsActive())
        return;
    m_Progress = 0.0f;
    SetFlags(FlagActive);
    UpdateLayoutObjectList();
    UpdateLayout();
    for (sComponentEntry& entry : m_Entries) {
        entry.m_State = entry.m_Component->IsActive() ? EntryShown : EntryHidden;
        entry.m_PendingShow = 0;
        entry.m_PendingHide = 0;
    }
    m_Phase = PhaseIdle;
}

void cAnimatedButtonLayout::ActivateComponent(int id)
{
    sComponentEntry* entry = Find(id);
    if (!entry)
        return;
    // The latest request wins: showing a button cancels a hide that has not started. A button
    // already on its way out gets m_PendingShow and comes back once the wait for hidden buttons
    // ends.
    entry->m_PendingHide = 0;
    if (entry->m_State == EntryShown || entry->m_State == EntryMoving)
        return;
    entry->m_PendingShow = 1;
    if (m_Phase == PhaseIdle)
        StartActivationPhase();
}

void cAnimatedButtonLayout::DeactivateComponent(int id)
{
    sComponentEntry* entry = Find(id);
    if (!entry)
        return;
    entry->m_PendingShow = 0;
    if (entry->m_State == EntryHidden)
        return;
    // A hide that arrives while others are still leaving joins them at once, so the row closes up
    // in one slide instead of two.
    if (m_Phase == PhaseWaitHidden) {
        entry->m_Component->Deactivate();
        entry->m_State = EntryHiding;
        return;
    }
    entry->m_PendingHide = 1;
    if (m_Phase == PhaseIdle)
        StartDeactivationPhase();
}

bool cAnimatedButtonLayout::StartDeactivationPhase()
{
    bool any = false;
    for (sComponentEntry& entry : m_Entries) {
        if (!entry.m_PendingHide)
            continue;
        entry.m_PendingHide = 0;
        entry.m_Component->Deactivate();
        entry.m_State = EntryHiding;
        any = true;
    }
    m_Phase = any ? PhaseWaitHidden : PhaseIdle;
    return any;
}

bool cAnimatedButtonLayout::StartActivationPhase()
{
    unsigned int mask = 0;
    bool any = false;
    for (int i = 0; i < m_Entries.getCount(); ++i) {
        sComponentEntry& entry = m_Entries[i];
        if (!entry.m_PendingShow)
            continue;
        entry.m_PendingShow = 0;
        entry.m_Component->Activate();
        entry.m_State = EntryShown;
        // The mask has 32 bits, and shifting by 32 or more is undefined. An entry from index 32 on
        // is shown too, but slides in from its old offset.
        if (i < 32)
            mask |= 1u << i;
        any = true;
    }
    if (!any) {
        m_Phase = PhaseIdle;
        return false;
    }
    UpdateLayoutAnimated(mask);
    m_Phase = PhaseShowMove;
    return true;
}

void cAnimatedButtonLayout::UpdateLayoutAnimated(unsigned int shownMask)
{
    for (int i = 0; i < m_Entries.getCount(); ++i) {
        sComponentEntry& entry = m_Entries[i];
        const bool shownNow = i < 32 && (shownMask & (1u << i)) != 0;
        if (entry.m_State != EntryShown || shownNow)
            continue;
        // Start offsets must be read before UpdateLayout below, which writes the target offsets
        // into the same nodes. Buttons shown just now are skipped and appear directly at their
        // targets.
        entry.m_State = EntryMoving;
        entry.m_Start = OffsetOf(entry.m_Component);
    }
    UpdateLayoutObjectList();
    UpdateLayout();
    for (sComponentEntry& entry : m_Entries) {
        if (entry.m_State != EntryMoving)
            continue;
        entry.m_End = OffsetOf(entry.m_Component);
        PutAt(entry.m_Component, entry.m_Start);
    }
    m_Progress = 0.0f;
}

void cAnimatedButtonLayout::UpdateComponentLayoutAnims(float dt)
{
    m_Progress += dt * MoveSpeed;
    // Written as a negated comparison so that a NaN progress also ends the slide. With dt = 1/60
    // each update adds about 0.1, which makes roughly ten updates.
    if (!(m_Progress < 1.0f))
        m_Progress = 1.0f;
    for (sComponentEntry& entry : m_Entries) {
        if (entry.m_State != EntryMoving)
            continue;
        Qv::Matrix_float matrix;
        matrix.loadInterpolated_acute(entry.m_Start, entry.m_End, m_Progress);
        PutAt(entry.m_Component, matrix);
        if (m_Progress >= 1.0f)
            entry.m_State = EntryShown;
    }
}

void cAnimatedButtonLayout::Update(float dt)
{
    switch (m_Phase) {
    case PhaseShowMove:
    case PhaseCloseMove:
        UpdateComponentLayoutAnims(dt);
        // Waiting hides go before waiting shows. If neither exists, StartActivationPhase sets the
        // phase back to idle.
        if (m_Progress >= 1.0f && !StartDeactivationPhase())
            StartActivationPhase();
        break;
    case PhaseWaitHidden: {
        // One button that is still active or processing holds up the whole row.
        for (const sComponentEntry& entry : m_Entries)
            if (entry.m_State == EntryHiding && IsBusy(entry.m_Component))
                return;
        for (sComponentEntry& entry : m_Entries) {
            if (entry.m_State != EntryHiding)
                continue;
            entry.m_Component->Deactivated();
            entry.m_State = EntryHidden;
        }
        // With nothing to show, the remaining buttons slide together to close the gap.
        // StartActivationPhase has just set the phase to idle, so it is set again here.
        if (!StartActivationPhase()) {
            UpdateLayoutAnimated(0);
            m_Phase = PhaseCloseMove;
        }
        break;
    }
    default:
        break;
    }
}
