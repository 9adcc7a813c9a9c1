#pragma once
// Scroll bars: a thumb that shows where a scrollable target stands, moving
// along a track on which the player drags to scroll it; optional next and
// previous buttons step the target, and an optional animation shows and
// hides the bar as the target becomes scrollable or not.
//
// - cGUIScrollBar::cScrollableInterface: what a bar scrolls (positions run
//   from 0 at the top to 1 at the bottom). Components offer one through
//   tBasicScrollBarTarget, which forwards to their ScrollBar_* operations.
// - cGUIScrollBar: the thumb ("Thumb") placed along the track ("Bar", a
//   rectangle area) by a matrix; touches on "BarTouch" (the track when the
//   movie has none); optional background "BG" and show/hide animation
//   "Anim" (first clip shows, second hides).
// - cGUIAnimatedScrollBar: the thumb moved by the movie's position animation
//   "PosAnim" (its single clip runs from the top to the bottom).
// - cGUIScrollBarTouchArea: the track's touch area; it gives events that
//   come without a ray one through the camera of the bar's movie.
//
// Other scroll bars derive from cGUIScrollBar and replace its activation,
// update, deactivation, node set-up, SetTarget, Enable, Disable,
// SetScrollPos and GetTouchPosFromArea; the virtual operations keep their
// order.
#include <memory>

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUIMovieTouchArea.h"
#include "GUI/Components/GUITouchButton.h"

class cGUIScrollBar;

class cGUIScrollBarTouchArea : public cGUIMovieTouchArea {
public:
    cGUIScrollBarTouchArea() = default;

    void SetBar(cGUIScrollBar* bar) { m_Bar = bar; }
    cGUIScrollBar* GetBar() const { return m_Bar; }

    // Registers the whole bar (the area and the bar's buttons).
    void AddTo(GUI::cGUITouchHandler* handler) override;

    cGUIScrollBar* m_Bar = nullptr;
};

class cGUIScrollBar : public tBasicTouchComponent<cGUIScrollBarTouchArea> {
    RTI_DECLARE_CLASS(cGUIScrollBar)
public:
    // What a scroll bar scrolls.
    class cScrollableInterface {
    public:
        virtual ~cScrollableInterface() = default;
        // 0 the top, 1 the bottom.
        virtual void SetScrollPos(float pos) = 0;
        virtual float GetScrollPos() const = 0;
        // The content's size divided by the visible size.
        virtual float GetScrollRangeSize() const = 0;
        // Whether there is something to scroll.
        virtual bool IsEnabled() const = 0;
        virtual void OnNext() = 0;
        virtual void OnPrev() = 0;
    };

    // The target of the bar's next and previous buttons.
    class cTouchButtonInterface : public cGUIBasicTouchButton::cGUITouchButtonTarget {
    public:
        explicit cTouchButtonInterface(cGUIScrollBar* bar) : m_Bar(bar) {}
        // The bar's OnClicked.
        void OnClick(int buttonId) override;
        // The bar's IsButtonTouchEnabled.
        bool IsEnabled() const override;
        void OnTouchOver(int, int) override {}
        void OnTouchLeave(int, int) override {}

        cGUIScrollBar* m_Bar;
    };

    enum eDragState { DragIdle = 0, DragDragging = 1 };
    // The bar's own flag bits: shown and reacting; play the hide animation
    // on deactivation.
    enum : Qv::u32 { FlagBarEnabled = 1u << 5, FlagPlayAnimOnDeactivate = 1u << 6 };
    // The ids of the buttons' clicks.
    enum { ButtonNext = 0, ButtonPrev = 1 };

    // Unbound (configuration creates bars this way, then binds them).
    cGUIScrollBar();
    // Bound to the bar's node at the path of the movie.
    cGUIScrollBar(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                  const Qv::PureString& path, int id);
    ~cGUIScrollBar() override;

    // --- component
    // SetupNodes, then the touch area on the track's touch node.
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    using tBasicTouchComponent::Disable;
    using tBasicTouchComponent::Enable;
    // The base operation, then the touch area again.
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes() override;
    // --- touch receiver's face
    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnTouchEnter(int) {}
    virtual void OnTouchLeave(int) {}
    virtual void OnGesture(GUI::sGestureData& event) { m_TouchArea.OnGesture(event); }
    bool CheckTouch(const GUI::sTouchEventData& event) const override { return m_TouchArea.CheckTouch(event); }
    // The touch area, then the next and the previous button when present.
    void AddTo(GUI::cGUITouchHandler* handler) override;
    // --- the bar
    // Stores the target (not owned; null for none): null disables an
    // enabled bar; an enabled bar then shows the target's position.
    virtual void SetTarget(cScrollableInterface* target);
    // Shows the bar (with the show animation when there is one) and lets it
    // react; the thumb goes to the target's position.
    virtual void Enable(bool immediate);
    // Hides the bar (at once, or with the hide animation continuing from
    // where the show animation stands).
    virtual void Disable(bool immediate);
    // Places the thumb along the track: 0 the top, 1 the bottom (clamped).
    virtual void SetScrollPos(float pos);
    // The touch's height on the track's touch node: 1 at the top, 0 at the
    // bottom (clamped).
    virtual float GetTouchPosFromArea();
    // A button's click: next (0) or previous steps the target; nothing
    // without an enabled target or while dragging.
    virtual void OnClicked(int button);
    virtual bool IsButtonTouchEnabled() const;

    void SetPlayAnimOnDeactivate(bool play);
    // The buttons the bar owns from now on (null for none); they click the
    // bar's button target with ids 0 (next) and 1 (previous).
    void SetButtons(cGUIAnimatedTouchButton* next, cGUIAnimatedTouchButton* prev);

    cScrollableInterface* GetTarget() const { return m_Target; }
    bool IsBarEnabled() const { return (m_Flags & FlagBarEnabled) != 0; }
    int GetDragState() const { return m_DragState; }
    cGUIAnimatedTouchButton* GetNextButton() const { return m_NextButton.get(); }
    cGUIAnimatedTouchButton* GetPrevButton() const { return m_PrevButton.get(); }
    const cGUIQVMovieNodeOwner& GetThumb() const { return m_Thumb; }
    const cGUIQVMovieNodeOwner& GetTrack() const { return m_Track; }
    const cGUIQVMovieNodeOwner& GetTrackTouch() const { return m_TrackTouch; }
    const cGUIQVMovieNodeOwner& GetBackground() const { return m_Background; }
    const cGUIQVMovieNodeOwner& GetAnim() const { return m_Anim; }

    cGUIQVMovieNodeOwner m_Thumb;
    cGUIQVMovieNodeOwner m_Track;
    cGUIQVMovieNodeOwner m_TrackTouch;
    cGUIQVMovieNodeOwner m_Background;
    cGUIQVMovieNodeOwner m_Anim;
    cScrollableInterface* m_Target = nullptr;
    int m_DragState = DragIdle;
    int m_TouchFilter = cGUITouchAreaBase::eFilter_Vertical;
    std::unique_ptr<cGUIAnimatedTouchButton> m_NextButton;
    std::unique_ptr<cGUIAnimatedTouchButton> m_PrevButton;
    cTouchButtonInterface m_ButtonTarget;

protected:
    // Binds the touch area to the track's touch node.
    void InitTouchArea();
    // Binds a required child of the bar's node; one log line when missing.
    void BindChild(cGUIQVMovieNodeOwner& owner, const char* name, bool required);
    // Shows or hides the buttons' nodes.
    void ShowButtons(bool show);
};

class cGUIAnimatedScrollBar : public cGUIScrollBar {
    RTI_DECLARE_CLASS(cGUIAnimatedScrollBar)
public:
    cGUIAnimatedScrollBar() = default;
    cGUIAnimatedScrollBar(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id)
        : cGUIScrollBar(group, movie, path, id)
    {
    }
    ~cGUIAnimatedScrollBar() override = default;

    // The base nodes and "PosAnim".
    void SetupNodes() override;
    // The position animation stands at the share of its clip; the thumb's
    // placement is then recomputed.
    void SetScrollPos(float pos) override;

    const cGUIQVMovieNodeOwner& GetPosAnim() const { return m_PosAnim; }

    cGUIQVMovieNodeOwner m_PosAnim;
};

// A component's face as a scroll bar's target: each operation goes to the
// component's ScrollBar_* operation of the same name.
template<class C>
class tBasicScrollBarTarget : public cGUIScrollBar::cScrollableInterface {
public:
    explicit tBasicScrollBarTarget(C* component) : m_Component(component) {}

    void SetScrollPos(float pos) override { m_Component->ScrollBar_SetScrollPos(pos); }
    float GetScrollPos() const override { return m_Component->ScrollBar_GetScrollPos(); }
    float GetScrollRangeSize() const override { return m_Component->ScrollBar_GetScrollRangeSize(); }
    bool IsEnabled() const override { return m_Component->ScrollBar_IsEnabled(); }
    void OnNext() override { m_Component->ScrollBar_OnNext(); }
    void OnPrev() override { m_Component->ScrollBar_OnPrev(); }

    C* GetComponent() const { return m_Component; }

    C* m_Component;
};
