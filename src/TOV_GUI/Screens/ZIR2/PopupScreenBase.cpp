/*
 * Plays a popup in and out through clips on two movie nodes and ties its navigation, Back and
 * closing to the screen collection. OnPostInitialize binds the delegates and resolves the nodes,
 * so the clip calls have nothing to play before it has run. StartActivation and Deactivate only
 * start clips; OnActivate and OnDeactivate are then polled until neither node is playing. The
 * flags handed to Deactivate are kept for Deactivated, which uses them to decide whether the next
 * showing announces itself again.
 */
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"

#include "base/format.h"
#include "scene/animation.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/Components/GUIComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"

namespace {

// The clip player of the owner's animation node, or null when the movie
// lacks the node or the node has nothing to play.
using TOVScreenClips::Player;

// Callers take a negative index to mean that the clip is absent. The animation is dereferenced
// unchecked, so the player must come from a successful Player call.
int Clip(const cGameGUIQVAnim& player, const char* name)
{
    return player.m_Animation->findClipIndexByName(Qv::PureString(name));
}

// A missing node or clip is passed over silently, so a popup's movie may leave out either
// animation.
void PlayIn(const cGUIQVMovieNodeOwner& owner)
{
    cGameGUIQVAnim* player = Player(owner);
    const int in = player ? Clip(*player, cPopupScreenBase::InClip) : -1;
    if (in < 0)
        return;
    player->ActivateClip(in);
    player->m_Playing = true;
}

// From "in" to "out": an entry still running turns into the exit from the
// mirrored point.
void PlayOut(const cGUIQVMovieNodeOwner& owner)
{
    cGameGUIQVAnim* player = Player(owner);
    if (!player)
        return;
    const int in = Clip(*player, cPopupScreenBase::InClip);
    const int out = Clip(*player, cPopupScreenBase::OutClip);
    if (out < 0)
        return;
    // Without an entry clip there is no running point to mirror, so the exit clip is activated
    // directly.
    if (in >= 0) {
        player->InvertClip(in, out);
    } else {
        player->ActivateClip(out);
        player->m_Playing = true;
    }
}

using TOVScreenClips::IsPlaying;

// Stopping alone would leave the last pose on screen; applying time 0 also puts the nodes back to
// the start of the current clip.
void Rewind(const cGUIQVMovieNodeOwner& owner)
{
    if (cGameGUIQVAnim* player = Player(owner)) {
        player->m_Playing = false;
        player->m_Iterator.setToAndApply(0.0f);
    }
}

} // namespace

RTI_DEFINE_CLASS(cPopupScreenBase)

void cPopupScreenBase::InitClass(cClassRTIBase* rti, cPopupScreenBase* p)
{
    rti->AddParent<cOrientedScreenHandler>(p);
    rti->AddProperty(RTIProperty("UseAutoNav", RTI_MEMBER(p, m_UseAutoNav)));
    rti->AddProperty(RTIProperty("BackEnabled", RTI_MEMBER(p, m_BackEnabled)));
}

cPopupScreenBase::cPopupScreenBase() = default;
cPopupScreenBase::~cPopupScreenBase() = default;

void cPopupScreenBase::OnPostInitialize()
{
    if (m_ComponentGroup)
        m_ComponentGroup->SetEventDelegate(GUI::cGUIComponentGroup::EventDelegate::create<&GUI::cGUIScreenHandler::OnComponentEvent>(
            static_cast<GUI::cGUIScreenHandler*>(this)));
    // Auto navigation replaces the layout's own choice of the next node with DoNavigation, and
    // each component that supports it is given the same layout.
    if (m_UseAutoNav && m_NavigationLayout) {
        m_NavigationLayout->SetNavigationFunction(
            GUI::cGUINavigationLayout::NavigationFunction::create<&cPopupScreenBase::DoNavigation>(this));
        if (m_ComponentGroup) {
            for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
                GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i);
                if (auto* nav = component ? component->GetInterface<cTOVAutoNavInterfaceBase>() : nullptr)
                    nav->SetNavigationLayout(m_NavigationLayout);
            }
        }
    }
    m_ActivationEventSent = false;
    m_KeyboardHandler.m_Owner = this;
    SetupNodes();
}

void cPopupScreenBase::SetupNodes()
{
    // Both nodes are dropped first, so that the early return without a movie cannot leave them
    // pointing into an earlier one.
    m_Anim.Invalidate();
    m_DarkenAnim.Invalidate();
    if (!m_Screen || !m_Screen->GetMovie())
        return;
    m_Anim.Set(m_Screen->GetMovie(), Qv::PureString("Root.Anim"));
    m_DarkenAnim.Set(m_Screen->GetMovie(), Qv::PureString("Root.DarkenAnim"));
}

void cPopupScreenBase::Activate(int flags)
{
    m_ActivateFlags = flags;
    m_DeactivateFlags = -1;
}

bool cPopupScreenBase::OnPreActivate(float)
{
    // False holds the popup back while the collection counts two or more active screens, and its
    // event waits too. The flag is set before the event fires, so a repeated call within the same
    // showing does not fire it twice.
    if (m_Collection && m_Collection->GetActiveScreenNum() >= 2)
        return false;
    if (!m_ActivationEventSent) {
        m_ActivationEventSent = true;
        TriggerActivationEvent();
    }
    return true;
}

void cPopupScreenBase::StartActivation()
{
    PlayIn(m_Anim);
    PlayIn(m_DarkenAnim);
}

bool cPopupScreenBase::OnActivate(float) { return !IsPlaying(m_Anim) && !IsPlaying(m_DarkenAnim); }

void cPopupScreenBase::Deactivate(int flags)
{
    m_DeactivateFlags = flags;
    PlayOut(m_Anim);
    PlayOut(m_DarkenAnim);
}

bool cPopupScreenBase::OnDeactivate(float) { return !IsPlaying(m_Anim) && !IsPlaying(m_DarkenAnim); }

void cPopupScreenBase::Deactivated()
{
    if (m_Screen && m_Screen->GetMovie() && m_Screen->GetMovie()->IsShown()) {
        Rewind(m_Anim);
        Rewind(m_DarkenAnim);
    }
    // A popup leaving for an orientation change comes back as the same
    // showing: its activation event is not told again.
    if (m_DeactivateFlags != 255)
        m_ActivationEventSent = false;
}

bool cPopupScreenBase::OnKeyEvent(GUI::sButtonEventData&) { return false; }

void cPopupScreenBase::OnGainKeyboardFocus()
{
    // Focus gained in any state but active, such as during the entry clip, is not passed to the
    // layout here; losing focus is passed on in every state.
    if (m_Screen && m_Screen->GetState() == GUI::cGUIScreen::StateActive && m_NavigationLayout)
        m_NavigationLayout->OnFocused();
}

void cPopupScreenBase::OnLoseKeyboardFocus()
{
    if (m_NavigationLayout)
        m_NavigationLayout->OnFocusLost();
}

void cPopupScreenBase::TriggerActivationEvent() const
{
    cZoruzozPopupScreenActivatedEvent event(Qv::String(m_Screen ? m_Screen->GetName() : Qv::PureString()));
    event.Trigger();
}

// Splits the group's navigation entries into the one that owns the focused node and the candidates
// it may move to, then lets the former choose. With A, B and C active and B focused, B is the
// source and A and C the candidates. The source is accepted even if its component is inactive.
// Null comes back when no entry owns the focused node.
GUI::cGUINavigationNode* cPopupScreenBase::DoNavigation(GUI::cGUINavigationNode* focused,
                                                        const Qv::Point2_float& direction)
{
    if (!m_ComponentGroup)
        return nullptr;
    cTOVAutoNavInterfaceBase* source = nullptr;
    tTOVAutoNavList candidates;
    for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i);
        auto* nav = component ? component->GetInterface<cTOVAutoNavInterfaceBase>() : nullptr;
        if (!nav)
            continue;
        // One component may add several entries, so each is tested by its own node, while the
        // active check covers the whole component.
        tTOVAutoNavList entries;
        nav->AddTo(entries);
        for (Qv::s32 k = 0; k < entries.getCount(); ++k) {
            cTOVAutoNavInterfaceBase* entry = entries[k];
            GUI::cGUINavigationNode* node = entry->GetNavNode();
            if (!node)
                continue;
            // Only components that take part (bit 0 of their flags) and
            // navigable nodes are candidates; the list stops at 256.
            if (node == focused)
                source = entry;
            else if (component->IsActive() && node->IsNavigationActive())
                cTOVAutoNavInterfaceBase::Append(candidates, entry);
        }
    }
    return source ? source->DoNavigation(candidates, direction) : nullptr;
}

void cPopupScreenBase::OnDefaultBack()
{
    if (!m_BackEnabled || !m_Collection)
        return;
    // With two or more screens on the stack, Back returns one step; with one or none it
    // deactivates the collection. The sound plays either way, but not when Back is disabled.
    if (m_Collection->GetStack().getCount() > 1)
        m_Collection->NavBack(1, 0, 0);
    else
        m_Collection->Deactivate(1);
    gGUISFX.PlaySlot(0);
}

void cPopupScreenBase::Close(int result)
{
    if (!m_Collection)
        return;
    auto* holder = dynamic_cast<cPopupInstanceHolder*>(m_Collection);
    // The result is stored before the deactivation below and only as its low byte: 300 is kept as
    // 44 and -1 as 255, while Deactivate receives the full value. A collection that is no holder,
    // or refuses the result, only causes a warning, and the popup still closes.
    if (!holder || !holder->StorePopupResult(static_cast<Qv::u8>(result & 0xff))) {
        const Qv::PureString name = m_Screen ? m_Screen->GetName() : Qv::PureString("");
        GUI::log_gui.log_(Qv::LogWarning, "popup %n closed with %n, but its layer shows no instance", name,
                          Qv::fs32(result));
    }
    m_Collection->Deactivate(static_cast<unsigned int>(result));
}
