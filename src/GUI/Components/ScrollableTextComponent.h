#pragma once
// cScrollableTextComponent: a long text in a fixed box that the player
// scrolls by dragging on its scroll area (it coasts on after the release),
// by holding two gamepad buttons, or through a scroll bar it serves as
// target. The text node "Text" draws it, clipped to "ClipArea"; touches land
// on "ScrollArea" (both may be given by the owner instead, Init).
//
// The offset runs downward from the text's rest position: 0 shows the first
// line at the top of the box. A text more than 0.05 units taller than its
// box scrolls and is always top-aligned; a text that fits stays where its
// alignment puts it.
//
// cScrollableTextTouchArea: the scroll area's touch area; it tells the
// component of touches entering and of every gesture after its own handling.
#include "base/purestring.h"
#include "base/ucs2.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/GUITouchArea.h"
#include "GUI/Components/SmoothScroller.h"

class cScrollableTextComponent;

class cScrollableTextTouchArea : public cGUITouchArea {
public:
    cScrollableTextTouchArea() = default;

    void SetComponent(cScrollableTextComponent* component) { m_Component = component; }
    void OnTouchEnter(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;

    cScrollableTextComponent* m_Component = nullptr;
};

class cScrollableTextComponent : public tBasicNavComponent<cScrollableTextTouchArea> {
    RTI_DECLARE_CLASS(cScrollableTextComponent)
public:
    struct sDescriptor {
        int m_ScrollDownButton = -1;
        int m_ScrollUpButton = -1;
        // GUI units per second while a scroll button is held.
        float m_ScrollSpeed = 0.0f;
        // The clip and scroll areas come from Init.
        bool m_ExternalNodes = false;
    };

    enum eState { StateIdle = 0, StateDragging = 1, StateButtonScrolling = 2, StateCoasting = 3 };
    enum eDirection { DirectionNone = 0, DirectionUp = 1, DirectionDown = 2 };

    // The scrollable part of a text is this much taller than its box at
    // least.
    static constexpr float ScrollableExcess = 0.05f;
    // Working texts are cut to this many characters.
    static constexpr int TextCapacity = 2048;

    // A default object with an empty descriptor (configuration).
    cScrollableTextComponent();
    cScrollableTextComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, const sDescriptor& descriptor, int id);
    ~cScrollableTextComponent() override;

    // --- component
    // The scroller's settings, nothing to scroll, SetupNodes, the touch area.
    void PostInitialize() override;
    void Activate() override;
    // The scrolling state machine while the text is scrollable.
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes() override;
    // --- navigation
    // Held scroll buttons (type 2 events) while the text is scrollable and
    // not dragged.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    // Focus comes with component event 1.
    void OnFocused() override;
    void OnFocusLost() override;
    // Drags are read from the touch area in Update.
    void OnGesture(GUI::sGestureData&) override {}
    // Whether the touch's ray hits the scroll area.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // The clip and scroll areas of the owner's choosing.
    void Init(const cGUIQVMovieNodeOwner& clipArea, const cGUIQVMovieNodeOwner& scrollArea);
    // Lays the text out at offset 0; 0 alignments take the text node's.
    void SetText(const Qv::PureUcs2& text, int horizontal, int vertical);
    // The text of the key from the GUI's texts.
    void SetText(const Qv::PureString& key, int horizontal, int vertical);
    // Moves the text and clips it to the clip area.
    void SetTextOffset(float offset);

    // The scroll buttons' steps: 0.4 units.
    void ScrollBar_OnNext();
    void ScrollBar_OnPrev();
    // --- the scroll-bar target's operations
    void ScrollBar_SetScrollPos(float pos);
    float ScrollBar_GetScrollPos() const;
    float ScrollBar_GetScrollRangeSize() const;
    bool ScrollBar_IsEnabled() const { return m_Scrollable; }

    cGUIScrollBar::cScrollableInterface* GetScrollBarTarget() { return &m_ScrollBarTarget; }
    bool IsScrollable() const { return m_Scrollable; }
    float GetMaxOffset() const { return m_MaxOffset; }
    // The offset the text is shown at.
    float GetOffset() const { return m_Offset; }
    int GetState() const { return m_State; }
    int GetDirection() const { return m_Direction; }
    const cSmoothScroller& GetScroller() const { return m_Scroller; }
    const sDescriptor& GetDescriptor() const { return m_Descriptor; }
    const cGUIQVMovieNodeOwner& GetTextOwner() const { return m_TextOwner; }
    const cGUIQVMovieNodeOwner& GetClipArea() const { return m_ClipArea; }
    const cGUIQVMovieNodeOwner& GetScrollArea() const { return m_ScrollArea; }

    cGUIQVMovieNodeOwner m_TextOwner;
    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_ScrollArea;
    sDescriptor m_Descriptor;
    Qv::s16 m_Direction = DirectionNone;
    bool m_HeldThisFrame = false;
    int m_HeldButton = -1;
    float m_MaxOffset = 0.0f;
    float m_TargetMaxOffset = 0.0f;
    bool m_Scrollable = false;
    Qv::u8 m_State = StateIdle;
    float m_DragOffset = 0.0f;
    float m_LastDragValue = 0.0f;
    float m_Offset = 0.0f;
    cSmoothScroller m_Scroller;
    tBasicScrollBarTarget<cScrollableTextComponent> m_ScrollBarTarget;

private:
    void InitTouchArea();
    float ScrollAreaHeight() const;
    void StartDrag();
    void UpdateDrag();
    void FinishDrag();
    void UpdateScroll(float dt);
    void StopButtons();
    void UpdateButtons(float dt);
};
