#pragma once
// cInfoPaneLayer: the box of side panes beside the menu screens. The layer
// owns one screen per configured pane, shows one pane at a time in its pane
// box and lets the player page between the panes with arrow buttons, touch
// areas, swipes, keys and pad buttons; a dial switch animates the change of
// page. It also shows a header, a panel name, the active table's icon, a
// page indicator and a scroll bar shared by the panes.
//
// Every frame each pane processes the active table; only the panes that have
// something to show (IsDataValid) are pages. After 20.0 s without paging the
// layer pages on once by itself; after a page change or pane interaction by
// the player it waits 120.0 s instead.
//
// States: 0 hidden, 1 waiting for the screen layer's info-pane spot (and for
// an orientation change to end), 2 moving in ("in" clip of "Root.Anim"), 3
// shown, 5 a page change animating, 6 moving out ("out" clip, or "in"
// reversed). Menu screens show and hide the layer by name ("InfoPane",
// "GroupInfoPane") through Activate and Deactivate.
//
// Configuration: the keys below, and every other structure child is a pane
// entry whose name names the pane's screen: "Handler" (a structure, or the
// class name of a cInfoPane class), "Movie" and optional "MovieP". An entry
// without "Handler" or "Movie", naming an unknown class, or past the 32nd
// pane is left out with one log line.
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"

namespace Qv {
class PlaneTexture;
namespace Fp {
class Space;
}
} // namespace Qv

namespace GUI {
class cGUIScreen;
}

class cGUIScrollBar;
class cIndicatorInterface;
class cInfoPane;
class cInfoPaneDialSwitchBase;
class cTOVAutoNavInterfaceBase;

class cInfoPaneLayer : public cTOVGUILayer {
    RTI_DECLARE_CLASS_WITH(cInfoPaneLayer, GUI::tGUILayerClassRTI)
public:
    enum eState : int {
        StateHidden = 0,
        StateWaitingForSpot = 1,
        StateMovingIn = 2,
        StateShown = 3,
        StatePaging = 5,
        StateMovingOut = 6,
    };
    // Ids of the layer's own components.
    enum eComponent : int {
        ComponentIndicator = 0,
        ComponentDialSwitch = 1,
        ComponentScrollBar = 2,
        ComponentTableIcon = 3,
        ComponentHeader = 4,
        ComponentArrowLeft = 5,
        ComponentArrowRight = 6,
        ComponentPanelName = 9,
        ComponentSkillzButton = 10,
        ComponentArrowUp = 11,
        ComponentArrowDown = 12,
    };
    // The page mask has one bit per pane.
    static constexpr int MaxPanes = 32;
    static constexpr float IdlePageTime = 20.0f;
    static constexpr float UserPageTime = 120.0f;
    static constexpr Qv::s8 KeyHandlerPriority = 10;
    static constexpr Qv::s8 KeyHandlerId = 110;

    using ScreenList = Qv::DynamicArray<GUI::cGUIScreen*>;
    using NavList = Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>;

    cInfoPaneLayer();
    ~cInfoPaneLayer() override;

    // --- layer
    // A structure child is a pane entry (see above).
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    // Hides the movie, forgets the current pane, empties the page lists and
    // destroys every pane screen.
    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository& repository) override;
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    bool IsActive() const override { return m_State != StateHidden; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override { return m_State == StateWaitingForSpot; }
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int) override {}
    // The info-pane layer takes no menu object.
    void SetOwner(cTOVMenuObject*) override {}

    // --- shown and hidden by the menu screens
    // Hidden (0) or moving out (6): waits for the info-pane spot (1).
    void Activate(unsigned int unused = 0);
    // Hides the layer: releases the spot while waiting, else plays "out"
    // (or reverses "in"); clears the re-activate flag first.
    void Deactivate(unsigned int unused = 0);
    // Deactivate, then come back as soon as "out" has played.
    void Refresh();
    // The end of the "out" animation.
    void Deactivated();

    // --- paging (byUser: the player asked)
    void OnPrevPane(bool byUser);
    void OnNextPane(bool byUser);

    // --- for the panes
    // force: at once; otherwise the text component animates the change.
    void SetHeaderText(const Qv::PureUcs2& text, bool force);
    void SetPanelNameText(const Qv::PureUcs2& text, bool force);
    void SetTableIcon(int tableId);
    void SetTableIcon(Qv::PlaneTexture* texture);
    Qv::Fp::Space* GetDummySpaceLeft() const;
    Qv::Fp::Space* GetDummySpaceMain() const;
    Qv::Fp::Space* GetDummySpaceRight() const;
    const cGUIQVMovieNodeOwner& GetContentClipArea() const { return m_ContentClipArea; }
    const cGUIQVMovieNodeOwner& GetHeaderClipArea() const { return m_HeaderClipArea; }
    const cGUIQVMovieNodeOwner& GetListBoxClipArea() const { return m_ListBoxClipArea; }

    // --- for the dial switch while it turns
    void OnScrollStarted(bool byUser);
    void OnScrollFinished();
    // A pane reached the centre: it becomes the current pane. False when it
    // already was.
    bool SetFocusedPane(GUI::cGUIScreen* screen);
    void AddToActivePanes(GUI::cGUIScreen* screen);
    void RemoveFromActivePanes(GUI::cGUIScreen* screen);

    // --- automatic focus navigation: only while shown (state 3), the
    // arrows' interfaces and then the current pane's nodes.
    void GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list);

    // --- input from the key-event handler
    bool OnKeyEvent(GUI::sButtonEventData& event);
    void OnGainKeyboardFocus();
    void OnLoseKeyboardFocus();
    // --- the component group's events (event, component id)
    void OnComponentEvent(int event, int id);

    // --- properties
    void SetLandscapeMovie(const Qv::String& name);
    void SetPortraitMovie(const Qv::String& name);
    void SetMovie(const Qv::String& name);
    void SetIndicatorClass(const Qv::String& name);
    void SetScrollBarClass(const Qv::String& name);
    void SetDialSwitchClass(const Qv::String& name);

    // --- state
    int GetState() const { return m_State; }
    bool IsReactivatePending() const { return m_Reactivate; }
    float GetPageTimer() const { return m_PageTimer; }
    bool IsLastChangeByUser() const { return m_LastChangeByUser; }
    int GetLayerOrientation() const { return m_Orientation; }
    int GetPaneCount() const { return m_Panes.getCount(); }
    GUI::cGUIScreen* GetPaneScreen(int index) const { return m_Panes[index]; }
    cInfoPane* GetPane(int index) const;
    const ScreenList& GetPanes() const { return m_Panes; }
    const ScreenList& GetValidPanes() const { return m_ValidPanes; }
    const ScreenList& GetVisiblePanes() const { return m_VisiblePanes; }
    GUI::cGUIScreen* GetCurrentPaneScreen() const { return m_CurrentPane; }
    // The current pane's handler, or null.
    cInfoPane* GetCurrentPane() const;
    const Qv::SharedPointer<cGUIQVMovie>& GetMovie() const { return m_Movie; }
    GUI::cGUIComponentGroup& GetComponents() { return m_Components; }
    GUI::cGUITouchHandler& GetTouchHandler() { return m_TouchHandler; }
    cIndicatorInterface* GetIndicator() const { return m_Indicator; }
    cGUIScrollBar* GetScrollBar() const { return m_ScrollBar; }
    cInfoPaneDialSwitchBase* GetDialSwitch() const { return m_DialSwitch; }
    bool HasKeyboardFocus() const { return m_KeyHandler.HasFocus(); }
    // The name a pane last reported (the leaderboard pane tells a change of
    // leaderboard once per pane).
    Qv::String& GetRememberedPaneName() { return m_RememberedPaneName; }

    bool m_SupportOrientationChange = false;
    bool m_Focusable = true;
    ScreenList m_Panes;
    ScreenList m_ValidPanes;
    ScreenList m_VisiblePanes;
    GUI::cGUIScreen* m_CurrentPane = nullptr;
    bool m_DialAnimationsBound = false;
    Qv::u8 m_Orientation = 0;
    bool m_Reactivate = false;
    float m_PageTimer = IdlePageTime;
    bool m_LastChangeByUser = false;
    Qv::String m_RememberedPaneName;
    Qv::Fp::Scene* m_Scene = nullptr;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PlainMovie;
    int m_State = StateHidden;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_PaneBox;
    cGUIQVMovieNodeOwner m_TouchArea;
    cGUIQVMovieNodeOwner m_LeftTouchArea;
    cGUIQVMovieNodeOwner m_RightTouchArea;
    cGUIQVMovieNodeOwner m_ContentClipArea;
    cGUIQVMovieNodeOwner m_HeaderClipArea;
    cGUIQVMovieNodeOwner m_ListBoxClipArea;
    cGUIQVMovieNodeOwner m_DummySpaceLeft;
    cGUIQVMovieNodeOwner m_DummySpaceMain;
    cGUIQVMovieNodeOwner m_DummySpaceRight;
    cGUIQVMovieNodeOwner m_Focus;
    GUI::cGUIComponentGroup m_Components;
    GUI::cGUITouchHandler m_TouchHandler;
    int m_LastTableID = -1;
    cIndicatorInterface* m_Indicator = nullptr;
    cClassRTIBase* m_IndicatorClass = nullptr;
    float m_IndicatorMinSize = 0.34f;
    cGUIScrollBar* m_ScrollBar = nullptr;
    cClassRTIBase* m_ScrollBarClass = nullptr;
    cClassRTIBase* m_DialSwitchClass = nullptr;
    cInfoPaneDialSwitchBase* m_DialSwitch = nullptr;
    GUI::tGUIFocusableKeyboardEventHandler<cInfoPaneLayer> m_KeyHandler{this, KeyHandlerPriority, KeyHandlerId};

private:
    void AddPane(const Qv::PureString& name, const Qv::PureString& movie, const Qv::PureString& portraitMovie,
                 cInfoPane* handler);
    void CreateComponents();
    void SetupNodes();
    void StartActivate();
    void UpdatePanes(float dt);
    void OnOrientationChanged();
    // The part of Deactivate and PrepareForOrientationChange that hides the
    // visible panes, plays "out" (or reverses "in") and deactivates the group.
    void RunOut(bool deactivateCurrent);
    void AddKeyHandler();
    void RemoveKeyHandler();
    bool AnimPlaying() const;
    // OnPrevPane and OnNextPane.
    void TurnPage(bool byUser, bool next);
    // -1 when the ray meets the visible left side area, 1 the right one,
    // 0 neither.
    int SideAreaHit(const float origin[3], const float direction[3]) const;
    // The text of a text component of the layer, when it has one.
    void SetText(int component, const Qv::PureUcs2& text, bool force);
    void PutActiveTableIcon();

    bool m_KeyHandlerAdded = false;
};
