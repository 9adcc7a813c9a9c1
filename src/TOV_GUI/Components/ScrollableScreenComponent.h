#pragma once
// cScrollableScreenComponent: a window onto a content block taller than
// itself, moved vertically by dragging (a release flings it on, braking to
// rest), by holding the down or up button, or by a scroll gesture (kind 8,
// with its vertical movement as the amount). Below its node it needs:
//
//   "ClipArea"      the clip area the content is drawn within,
//   "ContentWindow" the visible window (a rectangle area; it takes the
//                   touches),
//   "Content"       the content's model node, moved by its offset,
//   "Content.Area"  the rectangle that gives the content's height.
//
// A window without one of them stays inert, with one log line. The scroll
// position is the content's vertical offset: the top position (0; 1.8 on a
// TV device) shows the content's top, top + range its bottom. Components
// inside the content register with the window's inner touch handler
// (GetInnerTouchHandler); they get their touches until a drag begins. A
// scroll bar reaches the window through GetScrollBarTarget.
//
// Which content fits is measured at each activation, so a content change
// takes effect at the next one.
//
// cScrollableScreenTouchArea: the window's touch area. A touch goes to the
// window first (which passes it to the content), then to the area's own
// tracking; a touch entering focuses the window; gestures go to the area's
// tracking first, then to the window.
#include "base/qvtypes.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/GUITouchArea.h"
#include "GUI/Components/SmoothScroller.h"
#include "GUI/GUITouchHandler.h"

class cScrollableScreenComponent;

class cScrollableScreenTouchArea : public cGUITouchArea {
public:
    cScrollableScreenTouchArea() = default;

    void SetComponent(cScrollableScreenComponent* component) { m_Component = component; }
    cScrollableScreenComponent* GetComponent() const { return m_Component; }

    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;

    cScrollableScreenComponent* m_Component = nullptr;
};

class cScrollableScreenComponent : public tBasicNavComponent<cScrollableScreenTouchArea> {
    RTI_DECLARE_CLASS(cScrollableScreenComponent)
public:
    enum eState : Qv::u8 { eState_Idle = 0, eState_Dragging = 1, eState_ButtonScrolling = 2, eState_Coasting = 3 };
    enum eDirection : Qv::s16 { eDirection_None = 0, eDirection_Up = 1, eDirection_Down = 2 };

    // The gesture kind that scrolls by its vertical movement (sent by
    // scroll wheels and the like; the framework's own touch handler never
    // does).
    static constexpr Qv::u32 ScrollGesture = 8;
    // A content must be more than this much taller than its window to
    // scroll.
    static constexpr float ScrollableExcess = 0.05f;
    // The top position on a TV device, where the window's upper rim is
    // covered.
    static constexpr float TVTop = 1.8f;
    static constexpr float Acceleration = 15.0f;
    static constexpr float Deceleration = 30.0f;
    // Units per second while the down or up button is held.
    static constexpr float ButtonSpeed = 2.0f;
    // A release hands the drag's movement per update on as speed.
    static constexpr float FlingFactor = 33.0f;
    // The speed a scroll gesture gives per unit of its vertical movement.
    static constexpr float GestureSpeed = -6.0f;

    // Unbound (configuration creates windows this way, then binds them).
    cScrollableScreenComponent();
    cScrollableScreenComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                               const Qv::PureString& path, int id);
    ~cScrollableScreenComponent() override;

    // --- component
    // The scroller's settings, nothing to scroll, the top position, the
    // nodes and the touch area.
    void PostInitialize() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes() override;
    // Measures the content and shows its top.
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    // --- navigation and touch
    // Held down (4) and up (7) buttons scroll while the content is not
    // dragged.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    // Passes the touch to the content unless a drag has begun; never taken.
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    // The content's receivers, then the scroll gesture.
    void OnGesture(GUI::sGestureData& event) override;
    // Whether the ray hits the window.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    // Focus comes with component event 1.
    void OnFocused() override;
    void OnFocusLost() override;
    // Registers the window's touch area with a screen's touch handler.
    virtual void AddTo(GUI::cGUITouchHandler* handler);

    // Moves the content to the position and clips it to the clip area.
    void SetScrollPos(float position);

    // --- the scroll-bar target's operations (0 the top, 1 the bottom)
    void ScrollBar_SetScrollPos(float fraction);
    // 0.5 for a content that fits.
    float ScrollBar_GetScrollPos() const;
    // (window + range) / window; 0 for a content that fits.
    float ScrollBar_GetScrollRangeSize() const;
    bool ScrollBar_IsEnabled() const { return m_Scrollable; }
    void ScrollBar_OnNext() {}
    void ScrollBar_OnPrev() {}

    GUI::cGUITouchHandler& GetInnerTouchHandler() { return m_InnerTouch; }
    cGUIScrollBar::cScrollableInterface* GetScrollBarTarget() { return &m_ScrollBarTarget; }
    bool IsUsable() const { return m_Usable; }
    bool IsScrollable() const { return m_Scrollable; }
    float GetRange() const { return m_Range; }
    float GetBottom() const { return m_Bottom; }
    float GetTop() const { return m_Top; }
    Qv::u8 GetState() const { return m_State; }
    Qv::s16 GetDirection() const { return m_Direction; }
    const cSmoothScroller& GetScroller() const { return m_Scroller; }
    // The content's offset (the top while it has none).
    float GetPosition() const;
    const cGUIQVMovieNodeOwner& GetClipArea() const { return m_ClipArea; }
    const cGUIQVMovieNodeOwner& GetWindow() const { return m_Window; }
    const cGUIQVMovieNodeOwner& GetContentArea() const { return m_ContentArea; }
    const cGUIQVMovieNodeOwner& GetContent() const { return m_Content; }

    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_Window;
    cGUIQVMovieNodeOwner m_ContentArea;
    cGUIQVMovieNodeOwner m_Spare;
    cGUIQVMovieNodeOwner m_Content;
    GUI::cGUITouchHandler m_InnerTouch;
    Qv::s16 m_Direction = eDirection_None;
    bool m_StepPending = false;
    int m_HeldButton = -1;
    float m_Range = 0.0f;
    float m_Bottom = 0.0f;
    bool m_Scrollable = false;
    Qv::u8 m_State = eState_Idle;
    float m_DragPosition = 0.0f;
    float m_LastTouch = 0.0f;
    float m_Top = 0.0f;
    cSmoothScroller m_Scroller;
    tBasicScrollBarTarget<cScrollableScreenComponent> m_ScrollBarTarget;
    bool m_Usable = false;

private:
    void InitTouchArea();
    float WindowHeight() const;
    float ContentHeight() const;
    void ClearButtonScroll();
    // The scroller at the shown position, braking towards the end it moves
    // to.
    void AimAtEnd();
    void StartDrag();
    void DragStep();
    void Fling();
    void CoastStep(float dt, bool stopWhenSlow);
    void ButtonStep(float dt);
};
