/*
 * Runs the life of one pane in a layer: it builds the components the movie has nodes for, moves
 * the pane in and out, and uses the layer's header, panel name, scroll bar and clip areas where
 * the pane has none. m_Phase and m_Active carry the state: ActivatePane and DeActivatePane set
 * them, while OnActivate and OnDeactivate advance the phase and report when a move is done. A dial
 * activation waits for TouchActivationFinished. Without m_UseQVA the moves are played by
 * m_ModelAnimation.
 */
#include "TOV_GUI/InfoPane/InfoPane.h"

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Components/IndicatorComponents.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/TableIconComponent.h"

RTI_DEFINE_ABSTRACT_CLASS(cInfoPane)

void cInfoPane::InitClass(cClassRTIBase* rti, cInfoPane* p)
{
    rti->AddParent<cOrientedScreenHandler>(p);
    // The setters of these two properties resolve a class name at once, and OnInitialize creates
    // the components from the results. They must be set before it; a later change leaves the
    // existing components as they are.
    rti->AddProperty(RTISetterProperty<cInfoPane, cInfoPane, const Qv::String&>("Indicator", p,
                                                                                &cInfoPane::SetIndicatorClass));
    rti->AddProperty(RTISetterProperty<cInfoPane, cInfoPane, const Qv::String&>("ScrollBar", p,
                                                                                &cInfoPane::SetScrollBarClass));
    rti->AddProperty(RTIProperty("UseQVA", RTI_MEMBER(p, m_UseQVA)));
    rti->AddProperty(RTIComplexProperty("ContentRoot", RTI_MEMBER(p, m_ContentRoot)));
}

cInfoPane::cInfoPane() = default;
cInfoPane::~cInfoPane() = default;

void cInfoPane::SetIndicatorClass(const Qv::String& name)
{
    m_IndicatorClass = InfoPaneParts::FindComponentClass(name, cBasicGUIComponent::s_ClassRTI, "Indicator");
}

void cInfoPane::SetScrollBarClass(const Qv::String& name)
{
    m_ScrollBarClass = InfoPaneParts::FindComponentClass(name, cGUIScrollBar::s_ClassRTI, "ScrollBar");
}

// ---------------------------------------------------------------------------
// screen handler

void cInfoPane::OnInitialize(Qv::LoadRepository&)
{
    GUI::cGUIScreen* screen = GetScreen();
    // Without a group nothing below runs, SetupNodes included, so the clip areas stay unbound.
    if (!screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = screen->GetMovie();
    GUI::cGUIComponentGroup& group = *m_ComponentGroup;
    if (cBasicGUIComponent* indicator =
            InfoPaneParts::CreateComponent(m_IndicatorClass, group, movie, "Root.Indicator", ComponentIndicator)) {
        m_Indicator = indicator->GetInterface<cIndicatorInterface>();
    }
    if (cBasicGUIComponent* bar =
            InfoPaneParts::CreateComponent(m_ScrollBarClass, group, movie, "Root.ScrollBar", ComponentScrollBar)) {
        m_ScrollBar = dynamic_cast<cGUIScrollBar*>(bar);
        if (m_ScrollBar) {
            m_ScrollBar->SetPlayAnimOnDeactivate(false);
            if (m_TouchHandler)
                m_ScrollBar->AddTo(m_TouchHandler);
        }
    }
    // A null header or panel name label later sends the text to the layer, while a null table icon
    // makes SetTableIcon do nothing.
    if (InfoPaneParts::HasNode(movie, "Root.TableIcon"))
        m_TableIcon = new cTableIconComponent(&group, movie, Qv::PureString("Root.TableIcon"), ComponentTableIcon);
    if (InfoPaneParts::HasNode(movie, "Root.Header"))
        m_HeaderLabel = new cSimpleLabelComponent(&group, movie, Qv::PureString("Root.Header"), ComponentHeader, true);
    if (InfoPaneParts::HasNode(movie, "Root.PaneBox.PanelName"))
        m_PanelNameLabel =
            new cSimpleLabelComponent(&group, movie, Qv::PureString("Root.PaneBox.PanelName"), ComponentPanelName, true);
    // Called last, so an override can rely on the components made above.
    SetupNodes();
}

void cInfoPane::SetupNodes()
{
    GUI::cGUIScreen* screen = GetScreen();
    const Qv::SharedPointer<cGUIQVMovie> movie = screen ? screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    // When the content or header area does not bind, its getter returns the layer's area instead.
    m_ContentClipArea.Set(movie, Qv::PureString("Root.ContentClipArea"));
    m_HeaderClipArea.Set(movie, Qv::PureString("Root.HeaderClipArea"));
    m_ListBoxClipArea.Set(movie, Qv::PureString("Root.ListBoxClipArea"));
}

int cInfoPane::GetOrientation() const { return m_Layer ? m_Layer->GetLayerOrientation() : 0; }

bool cInfoPane::OnActivate(float dt)
{
    // A pane in PhaseTouchWait or PhaseMovingOut passes both tests by and reports false.
    if (!m_UseQVA && m_Phase == PhaseMovingIn) {
        // A step of 0.01 or less leaves the animation where it is; one of 0.016 advances it.
        if (dt > 0.01f)
            m_ModelAnimation.Update(dt);
        if (m_ModelAnimation.IsPlaying())
            return false;
        m_Phase = PhaseSettled;
        Activated();
        return true;
    }
    // PhaseSettled alone is not enough: a pane that has finished moving out is settled too, but
    // with m_Active false.
    if (m_Phase == PhaseSettled && m_Active) {
        Activated();
        return true;
    }
    return false;
}

bool cInfoPane::OnDeactivate(float dt)
{
    if (m_Phase != PhaseMovingOut)
        return false;
    if (!m_UseQVA) {
        m_ModelAnimation.Update(dt);
        if (m_ModelAnimation.IsPlaying())
            return false;
    }
    // Leaving PhaseMovingOut makes the true result a single one; the next call stops at the phase
    // test above.
    m_Phase = PhaseSettled;
    if (m_ComponentGroup)
        m_ComponentGroup->Deactivate();
    return true;
}

void cInfoPane::Deactivated()
{
    // Ends a move at once, without waiting for the animation, and leaves the component group as it
    // is.
    m_Phase = PhaseSettled;
    m_Active = false;
}

// ---------------------------------------------------------------------------
// what the layer drives

bool cInfoPane::IsDataValid() { return m_DataValid; }
bool cInfoPane::IsLoading() { return m_Loading; }

void cInfoPane::Activated()
{
    // Takes the layer's shared bar off its earlier target. A pane class that scrolls with that bar
    // must set its target after this call, or it is cleared again.
    if (m_Layer && m_Layer->GetScrollBar())
        m_Layer->GetScrollBar()->SetTarget(nullptr);
}

bool cInfoPane::OnKeyEvent(GUI::sButtonEventData&) { return false; }

void cInfoPane::OnFocused()
{
    // A pane with its own header label leaves the layer's header alone.
    if (!m_HeaderLabel && m_Layer)
        m_Layer->SetHeaderText(GetHeaderText(), false);
}

Qv::PureUcs2 cInfoPane::GetPanelNameText() { return m_PanelNameText.view(); }

// ---------------------------------------------------------------------------
// for pane classes

void cInfoPane::ActivatePane(unsigned int flags)
{
    m_Active = true;
    // Provisional: the end of this method changes it to PhaseTouchWait or PhaseSettled.
    m_Phase = PhaseMovingIn;
    GUI::cGUIScreen* screen = GetScreen();
    const Qv::SharedPointer<cGUIQVMovie> movie = screen ? screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    if (movie && movie->IsLoaded() && !movie->IsShown())
        movie->Show();
    if (m_Indicator && m_Layer) {
        m_Indicator->SetSize(m_Layer->GetPaneCount());
        m_Indicator->SetSelected(m_Index);
    }
    if (m_ComponentGroup)
        m_ComponentGroup->Activate();
    if (m_HeaderLabel)
        m_HeaderLabel->SetText(GetHeaderText());
    if (!m_UseQVA) {
        // A root that is not a model node gives null here, and the placing below is then skipped.
        auto* root = movie ? dynamic_cast<cGUIQVModelNode*>(movie->GetRoot()) : nullptr;
        Qv::SharedPointer<cGUIQVMovie> target = movie;
        m_ModelAnimation.SetTarget(target, root);
        if (root && m_Layer) {
            // The pane's model hangs on the box's main place; the animation
            // moves it in that place's frame.
            root->m_PosDummy = m_Layer->GetDummySpaceMain();
            // The parent place has just changed, so the world matrix is marked stale first and
            // then rebuilt; in the other order it would be left stale.
            root->InvalidateWorldMatrix();
            root->ValidateWorldMatrix();
        }
    }
    // OnActivate reports false from here on until TouchActivationFinished changes the phase.
    if (flags == DialActivation) {
        m_Phase = PhaseTouchWait;
        return;
    }
    // Other activations do not play the move: the animation is put at 0.5 and the phase settled,
    // so the next OnActivate reports true.
    if (!m_UseQVA)
        m_ModelAnimation.Seek(0.5f);
    m_Phase = PhaseSettled;
}

void cInfoPane::DeActivatePane(unsigned int)
{
    // The component group stays active during the move out; OnDeactivate deactivates it at the
    // end.
    m_Active = false;
    m_Phase = PhaseMovingOut;
}

void cInfoPane::SetHeaderText(const Qv::PureUcs2& text)
{
    if (!m_HeaderLabel) {
        if (m_Layer)
            m_Layer->SetHeaderText(text, false);
        return;
    }
    // An inactive label is left alone, since ActivatePane writes the header text when the pane
    // comes in.
    if (m_HeaderLabel->IsActive())
        m_HeaderLabel->SetText(GetHeaderText());
}

void cInfoPane::SetPanelNameText(const Qv::PureUcs2& text)
{
    if (!m_PanelNameLabel) {
        if (m_Layer)
            m_Layer->SetPanelNameText(text, false);
        return;
    }
    if (m_PanelNameLabel->IsActive())
        m_PanelNameLabel->SetText(GetPanelNameText());
}

void cInfoPane::SetScrollbarTarget(cGUIScrollBar::cScrollableInterface* target)
{
    // The pane's own bar comes first; the layer's is touched only when the pane has none.
    if (m_ScrollBar)
        m_ScrollBar->SetTarget(target);
    else if (m_Layer && m_Layer->GetScrollBar())
        m_Layer->GetScrollBar()->SetTarget(target);
}

void cInfoPane::SetTableIcon(int tableId)
{
    if (m_TableIcon)
        m_TableIcon->SetTableID(tableId);
}

void cInfoPane::SetTableIcon(Qv::PlaneTexture* texture)
{
    if (m_TableIcon)
        m_TableIcon->SetTexture(texture);
}

const cGUIQVMovieNodeOwner& cInfoPane::GetContentClipArea() const
{
    // With no layer to ask, the pane's own area is returned even when invalid, so callers must
    // test IsValid, as cFriendPaneBase::OnPreRender does.
    if (m_ContentClipArea.IsValid() || !m_Layer)
        return m_ContentClipArea;
    return m_Layer->GetContentClipArea();
}

const cGUIQVMovieNodeOwner& cInfoPane::GetHeaderClipArea() const
{
    if (m_HeaderClipArea.IsValid() || !m_Layer)
        return m_HeaderClipArea;
    return m_Layer->GetHeaderClipArea();
}

void cInfoPane::TouchActivationFinished()
{
    // Such a pane has no model animation to wait for, so it settles and calls Activated here.
    if (m_UseQVA) {
        m_Phase = PhaseSettled;
        Activated();
        return;
    }
    // Back to PhaseMovingIn, so that OnActivate takes the animation on from 0.5 and calls
    // Activated once it has stopped playing.
    m_Phase = PhaseMovingIn;
    m_ModelAnimation.Stop();
    m_ModelAnimation.Seek(0.5f);
}
