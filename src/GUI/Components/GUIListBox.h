#pragma once
// cGUIListBox: a long list of items shown through a fixed number of row
// components of a movie (leaderboards, trophies, statistics, results).
//
// The items and the rows belong to a row handler that the using screen
// implements: the list box knows only the item count, the item in the first
// visible row (top) and the visible row of the cursor, and asks the handler
// to fill each row. The selected item is top + cursor.
//
// In its animated form the list keeps one extra row above and one below the
// window and scrolls smoothly by touch through a selector and the movie's
// "RowScrollAnim" (one clip moving the rows up by one row); gamepad buttons
// move the cursor, paging the window at its edges, and a scroll bar can
// drive it through the list box's scroll-bar target.
//
// Component events: 0 confirm (a click on the cursor's row, the confirm
// button), 1 focused, 2 focus lost, 3 the selection moved.
//
// Data changes are signalled by the handler's version counter and picked up
// at the next update; a new data set (a changed identity) starts again at
// the first item.
#include "base/sharedobject.h"

#include "GUI/Components/AbstractSelector.h"
#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUITouchHandler.h"

class cGUIListBox : public cBasicNavComponent {
    RTI_DECLARE_CLASS(cGUIListBox)
public:
    // Set while a button event was handled this frame (cleared at the end of
    // each update), so one press is taken once.
    static constexpr Qv::u32 FlagButtonHandled = 128;

    enum eEvents { Event_Confirm = 0, Event_Focused = 1, Event_FocusLost = 2, Event_SelectionMoved = 3 };
    // A row's event that both moves the cursor to it and confirms.
    static constexpr int RowEvent_Choose = 1001;

    // The rows' side of the list, implemented by the using screen.
    class cHandlerInterface : public Qv::SharedObject {
    public:
        cHandlerInterface() = default;
        virtual ~cHandlerInterface() = default;

        // The number of items.
        virtual int GetDataSize() = 0;
        // Creates the row components in the group (and their touch
        // receivers in the handler); the number of rows made.
        virtual int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                               cGUIQVMovieNodeOwner* owner) = 0;
        // The rows for a new movie; their number.
        virtual int OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                                   cGUIQVMovieNodeOwner* owner) = 0;
        virtual void PreUpdate() {}
        // Fills a row with an item. Items outside 0..count - 1 (the extra
        // rows of an animated list) are shown empty.
        virtual void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool selected) = 0;
        virtual void PostUpdate() {}
        // The cursor is on the row.
        virtual void SetFocused(GUI::cGUIComponentGroup* rows, int row, int item) = 0;
        virtual void OnFocused(GUI::cGUIComponentGroup*, int /*row*/, int /*item*/) {}
        virtual void OnFocusLost(GUI::cGUIComponentGroup*, int /*row*/, int /*item*/) {}
        // True when the handler took the event.
        virtual bool OnButtonEvent(GUI::sButtonEventData&) { return false; }

        // Incremented by the handler whenever its items change.
        int m_DataVersion = 0;
        // Changed by the handler for a new data set.
        int m_DataIdentity = 0;
    };

    struct sDescriptor {
        int m_ConfirmButton = 0;
        int m_PrevButton = 7;
        int m_NextButton = 4;
        bool m_Wrap = true;
        bool m_Animated = true;
        bool m_HighlightOnlyWhenFocused = true;
        // Paging: the buttons move the window, no cursor is shown.
        bool m_NoHighlight = false;
        // While a drag stands past these fractions of a row, the cursor keeps
        // off the row leaving the window.
        float m_UpperScrollThreshold = 2.0f;
        float m_LowerScrollThreshold = -1.0f;
    };

    using HandlerPtr = Qv::SharedPointer<cHandlerInterface>;

    cGUIListBox();
    cGUIListBox(GUI::cGUIComponentGroup* group, const sDescriptor& descriptor, const HandlerPtr& handler,
                const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path, int id);
    ~cGUIListBox() override;

    // The handler makes its rows: visible rows = its row count (minus the
    // two extra rows when animated); the rows are initialised.
    void Initialize() override;
    // SetupNodes, the rows post-initialised, their events routed here.
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    // "RowScrollAnim" (animated lists) and the selector's drag area.
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    // The list box itself is never hit: touches go through the selector and
    // the rows.
    bool CheckTouch(const GUI::sTouchEventData&) const override { return false; }
    virtual bool IsProcessing() const;

    // A new handler (null: none).
    void SetLBData(const HandlerPtr& handler);
    // The item becomes selected, placed in the middle of the window where
    // the list allows.
    void SetSelection(int item);
    // The window from top with the cursor on the row.
    void SetSelection(int top, int cursorRow);
    void MoveSelection(int row);
    // Fills the rows again.
    void Refresh();
    void UpdateSelector();
    void ResetAnimPosition();
    void OnNext(bool repeat);
    void OnPrev(bool repeat);
    // An event of a row component.
    void OnComponentEvent(int event, int row);

    // The scroll bar's side.
    void ScrollBar_OnNext();
    void ScrollBar_OnPrev();
    void ScrollBar_SetScrollPos(float pos);
    float ScrollBar_GetScrollPos() const;
    float ScrollBar_GetScrollRangeSize() const;
    bool ScrollBar_IsEnabled() const;
    cGUIScrollBar::cScrollableInterface* GetScrollBarTarget() { return &m_ScrollBarTarget; }

    // The selector's settings (speeds, the drag area); the defaults suit a
    // vertical list dragged on its own node.
    void SetSelectorDescriptor(const cAbstractSelector::sDescriptor& descriptor);
    // The sound of a step (a GUI sound id; -1 plays the default step sound).
    static void SetStepSound(int id) { s_StepSound = id; }

    int GetTop() const { return m_Top; }
    int GetCursor() const { return m_Cursor; }
    int GetSelectedItem() const { return m_Top + m_Cursor; }
    int GetVisibleRows() const { return m_VisibleRows; }
    int GetCount() const;
    const sDescriptor& GetDescriptor() const { return m_Descriptor; }
    const HandlerPtr& GetHandler() const { return m_Handler; }
    GUI::cGUIComponentGroup& GetRows() { return m_Rows; }
    GUI::cGUITouchHandler& GetRowsTouchHandler() { return m_RowsTouch; }
    cAbstractSelector& GetSelector() { return m_Selector; }
    const cGUIQVMovieNodeOwner& GetRowScrollAnim() const { return m_RowScrollAnim; }

    int m_DataVersion = -1;
    int m_DataIdentity = -1;
    HandlerPtr m_Handler;
    GUI::cGUIComponentGroup m_Rows;
    GUI::cGUITouchHandler m_RowsTouch;
    sDescriptor m_Descriptor;
    int m_VisibleRows = 0;
    int m_Cursor = 0;
    int m_Top = 0;
    bool m_EdgeScrollPending = false;
    cAbstractSelector m_Selector;
    tBasicScrollBarTarget<cGUIListBox> m_ScrollBarTarget;
    cGUIQVMovieNodeOwner m_RowScrollAnim;
    // Kept for screens that bind a further node of the list; the list box
    // itself never binds it.
    cGUIQVMovieNodeOwner m_SecondOwner;
    // The node the selector's drags are taken on.
    cGUIQVMovieNodeOwner m_DragArea;

private:
    void Construct();
    // Extra rows above and below the window: 1 when animated.
    int Extra() const { return m_Descriptor.m_Animated ? 1 : 0; }
    int RowCount() const { return m_VisibleRows + 2 * Extra(); }
    bool Highlighting() const;
    void PlayStep() const;
    // The row handler's number of rows for the window.
    void TakeRowCount(int rows);
    // Places the window after a new row count or data set.
    void FitTop();
    void SetSelection_(int item);
    void SetAnimTime(float fraction);
    void UpdateAnimated(float dt);

    static int s_StepSound;
};
