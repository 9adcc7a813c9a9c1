/*
 * Moves one focus through a graph of linked nodes. A button goes to the focused node first; if
 * that declines, DoNavigation picks a target from the links or from m_Navigate, and
 * SetFocusedComponent_ makes the switch. m_Focused is kept even while m_FocusShown is false, so
 * the focus can move unseen and be revealed later. CheckFocusedObject repairs the focus when its
 * node can no longer hold it, and the embedded layout passes the same calls to an inner graph.
 */
#include "GUI/GUINavigationLayout.h"

namespace GUI {

namespace {

// Without a parameter holder the answer is false, so focus starts hidden.
bool RunningOnTVDevice()
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    return holder && holder->IsRunningOnTVDevice();
}

void PlayStepSound(const cGUINavigationNode* node)
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    if (!holder)
        return;
    if (node->GetStepSFX() == -1)
        holder->PlayDefaultStepSFX();
    else
        holder->PlaySFX(node->GetStepSFX());
}

} // namespace

// ---------------------------------------------------------------------------
// cGUINavigationNode

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cGUINavigationNode, "cGUINavigationNode")

cGUINavigationNode::~cGUINavigationNode() = default;

void cGUINavigationNode::SetFocused()
{
    if (m_Layout)
        m_Layout->SetFocused(this);
}

// ---------------------------------------------------------------------------
// cGUINavigationLayout

cGUINavigationLayout::cGUINavigationLayout() : m_FocusShown(RunningOnTVDevice()) {}

// Either end may be null, which cuts the other's link: a null a makes b the top node.
void cGUINavigationLayout::SetVLink(cGUINavigationNode* a, cGUINavigationNode* b)
{
    if (a) {
        a->m_Down = b;
        a->m_Layout = this;
    }
    if (b) {
        b->m_Up = a;
        b->m_Layout = this;
    }
}

void cGUINavigationLayout::SetHLink(cGUINavigationNode* a, cGUINavigationNode* b)
{
    if (a) {
        a->m_Right = b;
        a->m_Layout = this;
    }
    if (b) {
        b->m_Left = a;
        b->m_Layout = this;
    }
}

void cGUINavigationLayout::SetVPath(cGUINavigationNode* a, cGUINavigationNode* b, cGUINavigationNode* c)
{
    if (!b)
        return;
    b->m_Up = a;
    b->m_Down = c;
}

void cGUINavigationLayout::SetFocusedComponent_(cGUINavigationNode* node)
{
    // The old node hears of the loss while it is still m_Focused. With focus hidden, only the
    // pointer changes.
    if (m_FocusShown && m_Focused)
        m_Focused->OnFocusLost();
    m_Focused = node;
    if (m_FocusShown && node)
        node->OnFocused();
}

void cGUINavigationLayout::SetFocused(cGUINavigationNode* node)
{
    if (node != m_Focused || (node && !node->IsFocused()))
        SetFocusedComponent_(node);
    // The focus need not end on the requested node: an inactive one is left for a neighbour, and
    // null falls back to the default node.
    CheckFocusedObject();
}

void cGUINavigationLayout::CheckFocusedObject(bool force) { CheckFocusedObject(m_Default, force); }

void cGUINavigationLayout::CheckFocusedObject(cGUINavigationNode* preferred, bool)
{
    // The preferred node is focused here even when inactive, to give the search below a node to
    // start from.
    if (!m_Focused)
        SetFocusedComponent_(preferred);
    if (m_Focused) {
        if (m_Focused->IsNavigationActive())
            return;
        // The first direction that succeeds ends the search, so a neighbour below wins over one
        // above. These moves play the step sound too.
        if (DoNavigation(&cGUINavigationNode::GetDown, Qv::Point2_float(0.0f, -1.0f)) ||
            DoNavigation(&cGUINavigationNode::GetUp, Qv::Point2_float(0.0f, 1.0f)) ||
            DoNavigation(&cGUINavigationNode::GetRight, Qv::Point2_float(1.0f, 0.0f)) ||
            DoNavigation(&cGUINavigationNode::GetLeft, Qv::Point2_float(-1.0f, 0.0f)))
            return;
    }
    if (preferred && preferred->IsNavigationActive()) {
        SetFocusedComponent_(preferred);
        return;
    }
    if (m_Focused && m_FocusShown)
        m_Focused->OnFocusLost();
    m_Focused = nullptr;
}

void cGUINavigationLayout::OnActivate()
{
    // A screen opened while the player works by keys shows its focus at once.
    m_FocusShown = RunningOnTVDevice() || gGUI.GetInput().AreKeysLeading();
    CheckFocusedObject();
    // A node that the check has just focused is told a second time here, so OnFocused must bear
    // being repeated.
    if (m_Focused && m_FocusShown)
        m_Focused->OnFocused();
}

// m_Focused stays, so a later OnActivate starts from the same node if it is still navigable.
void cGUINavigationLayout::OnDeactivate() { m_FocusShown = RunningOnTVDevice(); }

void cGUINavigationLayout::Enable()
{
    if (m_FocusShown)
        return;
    m_FocusShown = true;
    CheckFocusedObject();
    if (m_Focused)
        m_Focused->OnFocused();
}

void cGUINavigationLayout::Disable()
{
    if (!m_FocusShown)
        return;
    m_FocusShown = false;
    if (m_Focused)
        m_Focused->OnFocusLost();
}

void cGUINavigationLayout::OnFocused()
{
    if (!m_FocusShown)
        return;
    CheckFocusedObject();
    if (m_Focused)
        m_Focused->OnFocused();
}

void cGUINavigationLayout::OnFocusLost()
{
    if (m_FocusShown && m_Focused)
        m_Focused->OnFocusLost();
}

bool cGUINavigationLayout::OnButtonEvent(sButtonEventData& event)
{
    // The revealing press is not used up. If the focused node declines it, Down on a hidden focus
    // both shows the focus and moves it down.
    if (!m_FocusShown && event.m_Button != SilentButton) {
        // The first key press reveals the focus.
        if (m_Focused)
            m_Focused->OnFocused();
        m_FocusShown = true;
    }
    if (m_Focused && m_Focused->OnButtonEvent(event))
        return true;
    // Held events (sent every frame while a button is down) never navigate.
    if (event.m_Type == sButtonEventData::Held)
        return false;
    switch (event.m_Button) {
    case eButton_Down:
        return DoNavigation(&cGUINavigationNode::GetDown, Qv::Point2_float(0.0f, -1.0f));
    case eButton_Right:
        return DoNavigation(&cGUINavigationNode::GetRight, Qv::Point2_float(1.0f, 0.0f));
    case eButton_Left:
        return DoNavigation(&cGUINavigationNode::GetLeft, Qv::Point2_float(-1.0f, 0.0f));
    case eButton_Up:
        return DoNavigation(&cGUINavigationNode::GetUp, Qv::Point2_float(0.0f, 1.0f));
    default:
        return false;
    }
}

bool cGUINavigationLayout::DoNavigation(LinkGetter link, const Qv::Point2_float& direction)
{
    if (!m_Focused || !link)
        return false;
    cGUINavigationNode* next = nullptr;
    if (m_Navigate) {
        // The function replaces the link walk entirely, and its answer is not tested with
        // IsNavigationActive.
        next = m_Navigate(m_Focused, direction);
    } else {
        cGUINavigationNode* node = (m_Focused->*link)();
        // If the first neighbour is inactive and the second active, the walk stops at links = 2.
        // The limit also ends a walk caught in a ring of inactive nodes that does not contain the
        // focused one.
        for (int links = 1; node && links <= MaxLinks; ++links) {
            if (node == m_Focused || node->IsNavigationActive()) {
                next = node;
                break;
            }
            node = (node->*link)();
        }
    }
    // False leaves the event to the caller, which lets an outer graph act on it.
    if (!next)
        return false;
    // The links led back to the start: handled, but with no sound and no callbacks.
    if (next == m_Focused)
        return true;
    PlayStepSound(next);
    SetFocusedComponent_(next);
    return true;
}

// ---------------------------------------------------------------------------
// cGUIEmbeddedNavigationLayout

void cGUIEmbeddedNavigationLayout::OnActivate() { m_Inner.OnActivate(); }

void cGUIEmbeddedNavigationLayout::OnDeactivate()
{
    m_Inner.OnDeactivate();
    m_IsFocused = false;
}

// The outer focus can stop here only while the inner layout shows its focus, so that must be
// turned on first, for example by OnActivate.
bool cGUIEmbeddedNavigationLayout::IsNavigationActive() const { return m_Inner.IsFocusShown(); }

// At the inner graph's edge this returns false, and the outer layout then follows this node's own
// links.
bool cGUIEmbeddedNavigationLayout::OnButtonEvent(sButtonEventData& event) { return m_Inner.OnButtonEvent(event); }

void cGUIEmbeddedNavigationLayout::OnFocused()
{
    m_IsFocused = true;
    // Run first because the inner node may have become inactive since the last visit.
    m_Inner.CheckFocusedObject();
    if (m_Inner.IsFocusShown() && m_Inner.GetFocusedNode())
        m_Inner.GetFocusedNode()->OnFocused();
}

void cGUIEmbeddedNavigationLayout::OnFocusLost()
{
    m_IsFocused = false;
    // The inner layout keeps its focused node, so coming back returns to the same place.
    if (m_Inner.GetFocusedNode())
        m_Inner.GetFocusedNode()->OnFocusLost();
}

} // namespace GUI
