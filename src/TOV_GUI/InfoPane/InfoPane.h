#pragma once
// cInfoPane: the base of every side pane that the info-pane layer pages
// through (leaderboard, challenge, description, unlock progress ...).
//
// A pane is a screen handler with a few optional parts of its own: a page
// indicator ("Indicator", node "Root.Indicator"), a scroll bar ("ScrollBar",
// node "Root.ScrollBar"), a table icon ("Root.TableIcon"), a header label
// ("Root.Header") and a panel-name label ("Root.PaneBox.PanelName"). Without
// its own header, panel name or scroll bar it uses the layer's.
//
// Phases: -1 never activated, 0 moving in, 1 settled, 2 moving out, 3
// waiting for the dial to finish a page change. Without "UseQVA" the pane's
// root model slides between the layer's dummy spaces on a model animation
// (time 0 the right space, 0.5 the main one, 1 the left one); with it the
// dial's own movie animation places the pane.
//
// A pane class overrides Activate(int) to call ActivatePane and
// Deactivate(int) to call DeActivatePane, and implements ProcessPane (called
// every frame with the online state, the active table id and its catalogue
// index) and GetHeaderText.
#include "base/fixedarrays.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Movie/GUIModelAnimation.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

namespace Qv {
class PlaneTexture;
}

class cInfoPaneLayer;
class cIndicatorInterface;
class cSimpleLabelComponent;
class cTableIconComponent;
class cTOVAutoNavInterfaceBase;

class cInfoPane : public cOrientedScreenHandler {
    RTI_DECLARE_ABSTRACT_CLASS(cInfoPane)
public:
    enum ePhase : int {
        PhaseNone = -1,
        PhaseMovingIn = 0,
        PhaseSettled = 1,
        PhaseMovingOut = 2,
        PhaseTouchWait = 3,
    };
    // Ids of the pane's own components in its screen's group.
    enum eComponent : int {
        ComponentScrollBar = 128,
        ComponentHeader = 129,
        ComponentTableIcon = 130,
        ComponentIndicator = 131,
        ComponentPanelName = 132,
    };
    // The activation flag of a page change by the dial.
    static constexpr unsigned int DialActivation = 2;

    cInfoPane();
    ~cInfoPane() override;

    // --- screen handler
    // Creates the own components (indicator, scroll bar, table icon, header
    // label, panel-name label) whose class key is set or whose node exists.
    void OnInitialize(Qv::LoadRepository& repository) override;
    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnGestureEvent(GUI::sGestureData&) override {}
    // Binds "Root.ContentClipArea", "Root.HeaderClipArea" and
    // "Root.ListBoxClipArea".
    void SetupNodes() override;
    // The layer's orientation (0 without a layer).
    int GetOrientation() const override;

    // --- what the layer drives
    // Every frame while the layer runs: online state, active table id and
    // its catalogue index (-1 when the catalogue has none).
    virtual void ProcessPane(bool online, int tableId, int tableIndex) = 0;
    // Whether the pane has something to show (a page of the ring).
    virtual bool IsDataValid();
    // Whether the pane is loading (the indicator's loading mark).
    virtual bool IsLoading();
    // The activation has settled: the layer's shared scroll bar loses its
    // target (a pane with a list gives it one again).
    virtual void Activated();
    // First look at every key event of the layer; true when taken.
    virtual bool OnKeyEvent(GUI::sButtonEventData& event);
    virtual void OnGainKeyboardFocus() {}
    virtual void OnLoseKeyboardFocus() {}
    // The pane stopped being the layer's current pane.
    virtual void OnFocusLost() {}
    // The pane became the current pane: without an own header label the
    // layer's header shows GetHeaderText (animated).
    virtual void OnFocused();
    virtual Qv::PureUcs2 GetHeaderText() = 0;
    virtual Qv::PureUcs2 GetPanelNameText();
    // True: the layer leaves its table icon alone while this pane is current.
    virtual bool HasIconOverride() const { return false; }
    // Appends the pane's navigable widgets for automatic focus navigation.
    virtual void GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>&) {}

    // --- for pane classes
    void ActivatePane(unsigned int flags);
    void DeActivatePane(unsigned int flags);
    void SetHeaderText(const Qv::PureUcs2& text);
    void SetPanelNameText(const Qv::PureUcs2& text);
    void SetScrollbarTarget(cGUIScrollBar::cScrollableInterface* target);
    void SetTableIcon(int tableId);
    void SetTableIcon(Qv::PlaneTexture* texture);
    const cGUIQVMovieNodeOwner& GetContentClipArea() const;
    const cGUIQVMovieNodeOwner& GetHeaderClipArea() const;
    const cGUIQVMovieNodeOwner& GetListBoxClipArea() const { return m_ListBoxClipArea; }
    // The layer settled a page change on this pane.
    void TouchActivationFinished();

    // --- properties and state
    void SetLayer(cInfoPaneLayer* layer, int index)
    {
        m_Layer = layer;
        m_Index = index;
    }
    cInfoPaneLayer* GetLayer() const { return m_Layer; }
    int GetIndex() const { return m_Index; }
    bool UsesQVA() const { return m_UseQVA; }
    bool IsPaneActive() const { return m_Active; }
    int GetPhase() const { return m_Phase; }
    Qv::PureString GetContentRoot() const { return m_ContentRoot; }
    cGUIBasicModelAnimation& GetModelAnimation() { return m_ModelAnimation; }
    cGUIScrollBar* GetOwnScrollBar() const { return m_ScrollBar; }
    cIndicatorInterface* GetOwnIndicator() const { return m_Indicator; }
    cSimpleLabelComponent* GetOwnHeader() const { return m_HeaderLabel; }
    cSimpleLabelComponent* GetOwnPanelName() const { return m_PanelNameLabel; }
    cTableIconComponent* GetOwnTableIcon() const { return m_TableIcon; }
    void SetIndicatorClass(const Qv::String& name);
    void SetScrollBarClass(const Qv::String& name);

    cInfoPaneLayer* m_Layer = nullptr;
    int m_Index = -1;
    bool m_UseQVA = false;
    bool m_DataValid = true;
    bool m_Loading = false;
    bool m_Active = false;
    Qv::String m_ContentRoot;
    int m_Phase = PhaseNone;
    cGUIBasicModelAnimation m_ModelAnimation;
    cGUIQVMovieNodeOwner m_ContentClipArea;
    cGUIQVMovieNodeOwner m_HeaderClipArea;
    cGUIQVMovieNodeOwner m_ListBoxClipArea;
    cGUIScrollBar* m_ScrollBar = nullptr;
    cClassRTIBase* m_ScrollBarClass = nullptr;
    cIndicatorInterface* m_Indicator = nullptr;
    cClassRTIBase* m_IndicatorClass = nullptr;
    cSimpleLabelComponent* m_HeaderLabel = nullptr;
    cSimpleLabelComponent* m_PanelNameLabel = nullptr;
    cTableIconComponent* m_TableIcon = nullptr;
    Qv::EmbeddedUcs2<64> m_PanelNameText;
};
