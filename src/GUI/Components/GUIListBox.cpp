/*
 * Shows a long item list through a small window of rows, with the selected item held as m_Top plus
 * m_Cursor. Buttons, row events, drags and the scroll bar all end in changes to these two, after
 * which the handler refills or refocuses rows and Event_SelectionMoved is raised. Update polls the
 * handler's version counter, so a data change reaches the rows without a direct call. When
 * animated, the selector holds the scroll position and UpdateAnimated copies it back into the
 * window. Rows must be made by Initialize before PostInitialize binds them, and they are filled
 * only while the list is active.
 */
#include "GUI/Components/GUIListBox.h"

#include <algorithm>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GameGUIQVAnim.h"

namespace {

// Below this the selector stands on a whole row.
constexpr float OnRow = 1e-6f;

// The selector of a vertical list dragged on its area: a flick coasts on
// with friction, a button impulse adds six rows a second.
cAbstractSelector::sDescriptor DefaultSelector()
{
    // m_Scroller.m_Area is left unset here; SetSelectorDescriptor supplies the list's own drag
    // area.
    cAbstractSelector::sDescriptor d;
    d.m_Selector.m_MinSpeed = 1.0f;
    d.m_Selector.m_MaxSpeed = 30.0f;
    d.m_Selector.m_ImpulseStep = 0.2f;
    d.m_Selector.m_Acceleration = 40.0f;
    d.m_Selector.m_Deceleration = 40.0f;
    d.m_Selector.m_Friction = 4.0f;
    d.m_Selector.m_MinCoastSpeed = 1.0f;
    d.m_Selector.m_Wrap = false;
    d.m_Scroller.m_Filter = cGUITouchAreaBase::eFilter_Vertical;
    d.m_Scroller.m_Wrap = false;
    d.m_Vertical = true;
    return d;
}

} // namespace

RTI_DEFINE_CLASS_NAMED(cGUIListBox, "cGUIListBox", tClassRTI)

void cGUIListBox::InitClass(cClassRTIBase* rti, cGUIListBox* p) { rti->AddParent<cBasicNavComponent>(p); }

// One value shared by all list boxes; a negative id makes PlayStep use the default sound.
int cGUIListBox::s_StepSound = -1;

cGUIListBox::cGUIListBox() : m_ScrollBarTarget(this) { Construct(); }

cGUIListBox::cGUIListBox(GUI::cGUIComponentGroup* group, const sDescriptor& descriptor, const HandlerPtr& handler,
                         const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path, int id)
    : cBasicNavComponent(group, movie, path, id), m_Handler(handler), m_Descriptor(descriptor), m_ScrollBarTarget(this)
{
    Construct();
}

cGUIListBox::~cGUIListBox() = default;

void cGUIListBox::Construct()
{
    m_Top = 0;
    m_Cursor = 0;
    // A handler starts both counters at 0, so -1 differs from a fresh handler: the first active
    // Refresh counts as a new data set and selects item 0.
    m_DataVersion = -1;
    m_DataIdentity = -1;
    SetSelectorDescriptor(DefaultSelector());
}

void cGUIListBox::SetSelectorDescriptor(const cAbstractSelector::sDescriptor& descriptor)
{
    cAbstractSelector::sDescriptor d = descriptor;
    // The selector gets the address of m_DragArea, not its node, so this works in the constructor
    // although SetupNodes binds the node later. An area chosen by the caller is kept.
    if (!d.m_Scroller.m_Area)
        d.m_Scroller.m_Area = &m_DragArea;
    m_Selector.Init(d);
}

// No handler and a negative size both count as an empty list, so callers need no test of their
// own.
int cGUIListBox::GetCount() const { return m_Handler ? std::max(0, m_Handler->GetDataSize()) : 0; }

bool cGUIListBox::Highlighting() const
{
    return !m_Descriptor.m_NoHighlight && (IsFocused() || !m_Descriptor.m_HighlightOnlyWhenFocused);
}

void cGUIListBox::PlayStep() const
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder)
        return;
    if (s_StepSound >= 0)
        holder->PlaySFX(s_StepSound);
    else
        holder->PlayDefaultStepSFX();
}

// Seven rows made by the handler give a window of five when animated, and of seven otherwise.
void cGUIListBox::TakeRowCount(int rows) { m_VisibleRows = std::max(0, rows - 2 * Extra()); }

void cGUIListBox::FitTop()
{
    // Only ever lowers m_Top or sets it to zero. With 20 items and 5 visible rows the last full
    // window starts at 15, so a top of 18 becomes 15; a list that fits starts at 0.
    const int count = GetCount();
    if (count > m_VisibleRows)
        m_Top = std::min(m_Top, count - m_VisibleRows);
    else
        m_Top = 0;
}

// ---------------------------------------------------------------------------
// Construction and data

void cGUIListBox::Initialize()
{
    // The handler has to create the rows first, as the group then initialises what it holds.
    if (m_Handler)
        TakeRowCount(m_Handler->Initialize(&m_Rows, &m_RowsTouch, &m_Owner));
    m_Rows.Initialize();
}

void cGUIListBox::PostInitialize()
{
    SetupNodes();
    m_Rows.PostInitialize();
    m_Rows.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cGUIListBox, &cGUIListBox::OnComponentEvent>(this));
}

void cGUIListBox::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    if (m_Descriptor.m_Animated) {
        m_RowScrollAnim.Set(movie, m_Owner.FindNodeByName(Qv::PureString("RowScrollAnim")));
        if (!m_RowScrollAnim.IsValid() && m_Owner.IsValid())
            GUI::log_gui.log_(Qv::LogError, "GUI list box %n: no \"RowScrollAnim\" in %n, the rows do not scroll",
                              m_NodePath, movie ? movie->GetPath() : Qv::PureString("(no movie)"));
    } else {
        m_RowScrollAnim.Invalidate();
    }
    // Drags are taken on the list's "Area" when it has one, else on its own
    // node.
    cGUIQVMovieNode* area = m_Owner.FindNodeByName(Qv::PureString("Area"));
    m_DragArea.Set(movie, area ? area : m_Owner.GetNode());
}

void cGUIListBox::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    cBasicNavComponent::SetMovie(movie);
    if (!m_Handler)
        return;
    TakeRowCount(m_Handler->OnMovieChanged(&m_Rows, &m_RowsTouch, &m_Owner));
    FitTop();
    // The new movie may have fewer rows than the old one, so the cursor is brought back into the
    // window; the outer max keeps it at 0 when there are no rows at all.
    if (m_Cursor > m_VisibleRows - 1)
        m_Cursor = std::max(0, m_VisibleRows - 1);
    if (IsActive())
        SetSelection(m_Top, m_Cursor);
}

void cGUIListBox::SetLBData(const HandlerPtr& handler)
{
    m_Handler = handler;
    if (!m_Handler)
        return;
    TakeRowCount(m_Handler->OnMovieChanged(&m_Rows, &m_RowsTouch, &m_Owner));
    FitTop();
    // The top is unchanged here, so this call only limits the cursor to the new item count. The
    // Refresh below is what fills the rows, and it returns to item 0 if the handler carries a
    // different identity.
    SetSelection(m_Top, m_Cursor);
    if (IsActive())
        Refresh();
}

// ---------------------------------------------------------------------------
// Selection

void cGUIListBox::SetSelection(int item)
{
    const int count = GetCount();
    if (!m_Handler || count <= 0)
        return;
    item = std::clamp(item, 0, count - 1);
    // With 20 items and 5 rows, item 10 gives top 8 and cursor 2. Item 19 would give top 17, which
    // is cut to 15 with cursor 4, and item 1 gives top 0 with cursor 1.
    int top = item - m_VisibleRows / 2;
    if (top > count - m_VisibleRows)
        top = count - m_VisibleRows;
    // Tested after the upper limit, because a list shorter than the window makes that limit
    // negative: 3 items in 5 rows give -2, which becomes 0 here.
    if (top < 0)
        top = 0;
    if (top == m_Top) {
        MoveSelection(item - m_Top);
        return;
    }
    m_Top = top;
    m_Cursor = item - top;
    // An inactive list just remembers the position; Activate fills the rows from it later.
    if (IsActive()) {
        Refresh();
        UpdateSelector();
        GenerateEvent(Event_SelectionMoved);
    }
}

void cGUIListBox::SetSelection(int top, int cursorRow)
{
    const int count = GetCount();
    // A top outside the list is ignored rather than clamped. A top equal to the count passes,
    // which lets an empty list accept top 0.
    if (top < 0 || top > count)
        return;
    // The clamp works on the item and is then turned back into a row: top 3 and row 4 in a list of
    // 6 items would be item 7, so it becomes item 5 and row 2.
    const int cursor = count > 0 ? std::clamp(top + cursorRow, 0, count - 1) - top : 0;
    if (top == m_Top) {
        MoveSelection(cursor);
        return;
    }
    m_Top = top;
    m_Cursor = cursor;
    if (IsActive()) {
        Refresh();
        UpdateSelector();
        GenerateEvent(Event_SelectionMoved);
    }
}

void cGUIListBox::MoveSelection(int row)
{
    const bool changed = row != m_Cursor;
    m_Cursor = row;
    if (!IsActive())
        return;
    // Runs even when the row is the same, which lets callers focus the current row again after a
    // scroll. The component index includes the extra row: visible row 2 is component 3 in an
    // animated list.
    if (m_Handler && Highlighting())
        m_Handler->SetFocused(&m_Rows, row + Extra(), m_Top + row);
    UpdateSelector();
    if (changed)
        GenerateEvent(Event_SelectionMoved);
}

void cGUIListBox::Refresh()
{
    if (!m_Handler)
        return;
    if (!IsActive()) {
        // Storing a version one lower keeps the difference alive, so Update comes back here until
        // the list is active and the change is not lost.
        m_DataVersion = m_Handler->m_DataVersion - 1;
        return;
    }
    m_Handler->PreUpdate();
    const bool highlight = Highlighting();
    // An animated list with top 0 and 5 visible rows fills components 0 to 6 with items -1 to 5;
    // the handler shows the item outside the list as empty.
    const int first = m_Top - Extra();
    const int selectedRow = m_Cursor + Extra();
    for (int i = 0; i < RowCount(); ++i)
        m_Handler->SetupRow(&m_Rows, i, first + i, highlight && i == selectedRow);
    m_Handler->PostUpdate();
    UpdateSelector();
    // Stored before a reset, whose own refresh must not reset again.
    const int seenIdentity = m_DataIdentity;
    m_DataVersion = m_Handler->m_DataVersion;
    m_DataIdentity = m_Handler->m_DataIdentity;
    const int count = GetCount();
    // Either the data shrank below the selected item or the identity changed; both start again at
    // the first item.
    if ((count > 0 && m_Top + m_Cursor > count - 1) || m_Handler->m_DataIdentity != seenIdentity) {
        if (m_Descriptor.m_Animated) {
            // A scroll still running would carry the new data away from the first item, so it is
            // stopped and the rows are put back in line first.
            m_Selector.ForceStop();
            ResetAnimPosition();
        }
        SetSelection(0);
    }
}

void cGUIListBox::UpdateSelector()
{
    if (!m_Descriptor.m_Animated)
        return;
    const int count = GetCount();
    if (count > m_VisibleRows) {
        // The selector counts window positions from 1. With 20 items and 5 rows there are 16 of
        // them, top 0 being 1 and top 15 being 16; UpdateAnimated subtracts the 1 again. A list
        // that fits has a single position and cannot scroll.
        m_Selector.SetRange(count - m_VisibleRows + 1);
        m_Selector.SetSelection(m_Top + 1);
    } else {
        m_Selector.SetRange(1);
        m_Selector.SetSelection(1);
    }
}

void cGUIListBox::SetAnimTime(float fraction)
{
    cGameGUIQVAnim* player = GUIComponentClips::Player(m_RowScrollAnim, 0);
    if (!player)
        return;
    const float start = player->ClipStart(0);
    // Fraction 0 is the start of the clip and 1 its end, one full row further. Without a player
    // the rows simply stay where they are.
    player->m_Iterator.setToAndApply(start + fraction * (player->ClipEnd(0) - start));
}

void cGUIListBox::ResetAnimPosition()
{
    m_Selector.SetAnimPosition(0.0f);
    SetAnimTime(0.0f);
}

// ---------------------------------------------------------------------------
// Input

bool cGUIListBox::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (!IsEnabled())
        return false;
    // The handler is asked before the handled flag is tested, so it sees each event that reaches
    // an enabled list, even after a step was taken this frame.
    if (m_Handler && m_Handler->OnButtonEvent(event)) {
        m_Flags |= FlagButtonHandled;
        return true;
    }
    if ((m_Flags & FlagButtonHandled) != 0 || !m_Selector.IsButtonScrollAllowed() ||
        event.m_Type == GUI::sButtonEventData::Held)
        return false;
    const int button = static_cast<int>(event.m_Button);
    const bool repeat = event.m_Type == GUI::sButtonEventData::Repeat;
    // Only a fresh press confirms; repeats of a confirm button that is held down do not.
    if (button == m_Descriptor.m_ConfirmButton && event.m_Type == GUI::sButtonEventData::Pressed)
        GenerateEvent(Event_Confirm);
    else if (button == m_Descriptor.m_NextButton)
        OnNext(repeat);
    else if (button == m_Descriptor.m_PrevButton)
        OnPrev(repeat);
    else
        return false;
    m_Flags |= FlagButtonHandled;
    return true;
}

void cGUIListBox::OnNext(bool repeat)
{
    const int count = GetCount();
    if (count < 2)
        return;
    const float position = m_Selector.GetFraction();
    if (m_Descriptor.m_NoHighlight) {
        const int last = count - m_VisibleRows;
        int top = m_Top;
        if (top < last) {
            ++top;
            // The step reaches the last window while the rows are still partly scrolled. Refilling
            // at once would make them jump, so the selector finishes the movement and
            // UpdateAnimated sets the top when its selection changes. For example, 20 items, 5
            // rows, top 14 and fraction 0.4 end at top 15.
            if (top == last && position > OnRow) {
                m_EdgeScrollPending = true;
                m_Cursor = m_VisibleRows - 1;
                PlayStep();
                m_Selector.ScrollToNext();
                return;
            }
        } else {
            // At the end a new press wraps to the top, while a repeat stays on the last window, so
            // a held button stops there.
            top = last < 1 || (!repeat && m_Descriptor.m_Wrap) ? 0 : last;
        }
        if (top != m_Top) {
            m_Top = top;
            PlayStep();
            Refresh();
        }
        return;
    }
    const int selected = m_Top + m_Cursor;
    int next = selected;
    if (selected < count - 1) {
        next = selected + 1;
        // The same hand-over to the selector in cursor mode. With 20 items, 5 rows, top 14 and
        // cursor 4, the next item 19 lies below the window; the cursor stays on row 4 and the
        // scroll brings the item to it.
        if (next == count - 1 && next - m_Top >= m_VisibleRows - 1 && position > OnRow) {
            m_EdgeScrollPending = true;
            m_Cursor = m_VisibleRows - 1;
            m_Selector.ScrollToNext();
            PlayStep();
            return;
        }
    } else {
        next = !repeat && m_Descriptor.m_Wrap ? 0 : count - 1;
    }
    if (next != selected) {
        PlayStep();
        SetSelection_(next);
    }
}

void cGUIListBox::OnPrev(bool repeat)
{
    const int count = GetCount();
    if (count < 2)
        return;
    const float position = m_Selector.GetFraction();
    if (m_Descriptor.m_NoHighlight) {
        // Paging back stops at top 0; wrapping to the end happens only in cursor mode below.
        int top = m_Top;
        if (top > 0) {
            if (top == 1 && position > OnRow) {
                m_EdgeScrollPending = true;
                m_Cursor = 0;
                PlayStep();
                m_Selector.ScrollToPrev();
                return;
            }
            --top;
        }
        if (top != m_Top) {
            m_Top = top;
            PlayStep();
            Refresh();
        }
        return;
    }
    const int selected = m_Top + m_Cursor;
    int previous = selected;
    if (selected > 0) {
        previous = selected - 1;
        // Reaching item 0 with a partly scrolled row leaves the rest of the movement to the
        // selector, with the cursor already on the first row.
        if (previous == 0 && position > OnRow) {
            m_EdgeScrollPending = true;
            m_Cursor = 0;
            m_Selector.ScrollToPrev();
            PlayStep();
            return;
        }
    } else {
        previous = !repeat && m_Descriptor.m_Wrap ? count - 1 : 0;
    }
    if (previous != selected) {
        PlayStep();
        SetSelection_(previous);
    }
}

void cGUIListBox::SetSelection_(int item)
{
    // Moves the window as little as possible, unlike SetSelection(item), which centres the item.
    // With 5 rows and top 3, item 8 gives top 4 and cursor 4, and item 2 gives top 2 and cursor 0.
    const int row = item - m_Top;
    if (row >= 0 && row < m_VisibleRows) {
        MoveSelection(row);
        return;
    }
    if (row < 0)
        SetSelection(item, 0);
    else
        SetSelection(item - m_VisibleRows + 1, m_VisibleRows - 1);
    // The rows now hold their new items, so a leftover scroll offset would show them displaced.
    ResetAnimPosition();
}

bool cGUIListBox::OnTouchEvent(GUI::sTouchEventData& event)
{
    if (!m_Descriptor.m_Animated)
        return m_RowsTouch.OnTouch(event);
    // The selector decides first whether the touch belongs to the list; the rows see it only then,
    // and their answer does not change the result.
    if (!m_Selector.OnTouchEvent(event))
        return false;
    m_RowsTouch.OnTouch(event);
    return true;
}

void cGUIListBox::OnTouchEnter(int touchId)
{
    if (m_Descriptor.m_Animated)
        m_Selector.OnTouchEnter(touchId);
}

void cGUIListBox::OnTouchLeave(int touchId)
{
    if (m_Descriptor.m_Animated)
        m_Selector.OnTouchLeave(touchId);
}

void cGUIListBox::OnGesture(GUI::sGestureData& event)
{
    if (m_Descriptor.m_Animated)
        m_Selector.OnGesture(event);
    m_RowsTouch.OnGesture(event);
}

void cGUIListBox::OnFocused()
{
    m_Flags |= FlagFocused;
    if (m_Handler)
        m_Handler->OnFocused(&m_Rows, m_Cursor + Extra(), m_Top + m_Cursor);
    GenerateEvent(Event_Focused);
}

void cGUIListBox::OnFocusLost()
{
    m_Flags &= ~FlagFocused;
    if (m_Handler)
        m_Handler->OnFocusLost(&m_Rows, m_Cursor + Extra(), m_Top + m_Cursor);
    GenerateEvent(Event_FocusLost);
}

void cGUIListBox::OnComponentEvent(int event, int row)
{
    // From here on the row is a window row: component 3 of an animated list becomes row 2. Empty
    // rows past the last item are refused too.
    row -= Extra();
    // The extra rows of an animated list lie outside the window: the cursor
    // never goes there.
    if (row < 0 || row >= m_VisibleRows || m_Top + row > GetCount() - 1)
        return;
    switch (event) {
    // The first click on another row only selects it; a click on the row under the cursor
    // confirms.
    case 0:
        if (row != m_Cursor)
            MoveSelection(row);
        else
            GenerateEvent(Event_Confirm);
        return;
    case 1:
        if (row != m_Cursor)
            MoveSelection(row);
        else
            GenerateEvent(Event_SelectionMoved);
        return;
    case RowEvent_Choose:
        if (row != m_Cursor)
            MoveSelection(row);
        GenerateEvent(Event_Confirm);
        return;
    default: {
        // The rows are the program's own components: an event they do not
        // send is a fault of the program.
        Qv::EmbeddedString<127> text;
        text.format("GUI list box %n: row %n sent the unknown event %n", m_NodePath, row, event);
        // One place more than the string's 127, for the closing zero.
        char reason[128];
        std::copy(text.chars(), text.chars() + text.length(), reason);
        reason[text.length()] = '\0';
        Qv::fatalStop(reason);
    }
    }
}

void cGUIListBox::ScrollBar_OnNext()
{
    // Steps wait until the selector has settled, and passing true as a repeat keeps the scroll bar
    // from wrapping at the ends.
    if (!m_Selector.IsProcessing())
        OnNext(true);
}

void cGUIListBox::ScrollBar_OnPrev()
{
    if (!m_Selector.IsProcessing())
        OnPrev(true);
}

void cGUIListBox::ScrollBar_SetScrollPos(float pos)
{
    m_Selector.ForceStop();
    ResetAnimPosition();
    const int range = std::max(0, GetCount() - m_VisibleRows);
    // The added half rounds to the nearest row: with a range of 15, position 0.5 gives 8.0 and top
    // 8, while 0.25 gives 4.25 and top 4. The limit of 1e9 below comes before the cast, since
    // converting a float too large for an int is undefined.
    const float wanted = 0.5f + static_cast<float>(range) * pos;
    // Also keeps a position that is no number at the top.
    const int top = wanted > 0.0f ? std::min(static_cast<int>(std::min(wanted, 1e9f)), range) : 0;
    SetSelection(top, m_Cursor);
}

float cGUIListBox::ScrollBar_GetScrollPos() const
{
    const int range = GetCount() - m_VisibleRows;
    if (range < 1)
        return 0.5f;
    // Includes the part of a row already scrolled, so the bar moves smoothly: top 3 and fraction
    // 0.5 with a range of 15 give about 0.23.
    return (m_Selector.GetFraction() + static_cast<float>(m_Top)) / static_cast<float>(range);
}

float cGUIListBox::ScrollBar_GetScrollRangeSize() const
{
    if (!m_Handler || m_VisibleRows <= 0)
        return 0.0f;
    // The list length in windows: 20 items in 5 rows give 4.
    return static_cast<float>(GetCount()) / static_cast<float>(m_VisibleRows);
}

bool cGUIListBox::ScrollBar_IsEnabled() const { return m_Handler && m_VisibleRows > 0 && m_VisibleRows < GetCount(); }

// ---------------------------------------------------------------------------
// Life cycle

void cGUIListBox::Activate()
{
    if (IsActive())
        return;
    // Set before anything else, because Refresh does not fill rows on an inactive list.
    m_Flags |= FlagActive;
    if (m_Descriptor.m_Animated)
        SetAnimTime(0.0f);
    m_Rows.Activate();
    m_TouchNode.Activate();
    if (m_Descriptor.m_Animated) {
        // The scroller measures its rows on the area it binds when unlocked.
        m_Selector.Unlock();
        m_Selector.SetupTouchScroller(std::max(1, m_VisibleRows));
        UpdateSelector();
    }
    m_EdgeScrollPending = false;
    // Comes last, when the rows are active and the selector is unlocked, since it fills the former
    // and sets the latter.
    Refresh();
}

void cGUIListBox::Deactivate()
{
    if (!IsActive())
        return;
    m_Flags &= ~FlagActive;
    m_Rows.Deactivate();
    if (m_Descriptor.m_Animated)
        m_Selector.Lock();
    m_TouchNode.Deactivate();
}

void cGUIListBox::Deactivated()
{
    // Repeats the shutdown without testing IsActive, so it also holds for a list that was not
    // deactivated first.
    m_Rows.Deactivated();
    m_Flags &= ~FlagActive;
    if (m_Descriptor.m_Animated)
        m_Selector.Lock();
    m_TouchNode.Deactivate();
}

bool cGUIListBox::IsProcessing() const
{
    return (m_Flags & FlagProcessing) != 0 || m_Rows.IsProcessing() || m_Selector.IsProcessing();
}

void cGUIListBox::Update(float dt)
{
    // New data is taken before the rows and the scroll are updated, so both work on current items.
    if (m_Handler && m_Handler->m_DataVersion != m_DataVersion)
        Refresh();
    m_RowsTouch.Update(dt);
    m_Rows.Update(dt);
    if (m_Descriptor.m_Animated)
        UpdateAnimated(dt);
    // Cleared last, so a button event arriving before the next update can be taken again.
    m_Flags &= ~FlagButtonHandled;
}

void cGUIListBox::UpdateAnimated(float dt)
{
    m_Selector.Process(dt);
    if (!m_Selector.IsProcessing())
        return;
    const float a = m_Selector.GetFraction();
    // The selector may still report processing once idle; that pass settles the cursor in the
    // block at the end.
    const bool stopped = m_Selector.GetState() == cAbstractSelector::eState_Idle;
    const int count = GetCount();
    const int lastRow = m_VisibleRows - 1;
    // With an upper threshold of 0.5, a fraction of 0.7 keeps the cursor off the first row; with a
    // lower one of 0.3, a fraction of 0.1 keeps it off the last. The defaults of 2 and -1 are met
    // by no fraction from 0 to 1.
    const int lowest = a < m_Descriptor.m_LowerScrollThreshold ? 1 : 0;
    const int highest = a > m_Descriptor.m_UpperScrollThreshold ? 1 : 0;
    SetAnimTime(a);
    if (m_EdgeScrollPending && m_Selector.IsChanged()) {
        // OnNext or OnPrev already put the cursor on its edge row, so only the top follows the
        // selector.
        m_Top = std::max(0, m_Selector.GetSelection() - 1);
        Refresh();
        GenerateEvent(Event_SelectionMoved);
    } else if (m_Selector.IsChanged()) {
        // A drag moved the window by a row: the selected item stays while
        // it is in the window.
        int selected = m_Top + m_Cursor;
        // Top 3 and cursor 2 select item 5; at selector position 5 the top is 4 and the cursor 1,
        // still item 5. At position 8 the top is 7, item 5 has left the window, and the cursor
        // stops at row 0 on item 7.
        int top = m_Selector.GetSelection() - 1;
        if (top < 0) {
            selected += top;
            top = 0;
        }
        if (top > count - 1)
            top = std::max(0, count - 1);
        m_Top = top;
        // During the movement the cursor may stand on any window row; the thresholds count only
        // once it has stopped.
        if (!stopped)
            m_Cursor = std::min(lastRow, std::max(selected - m_Top, 0));
        else
            m_Cursor = std::min(lastRow - lowest, std::max(selected - m_Top, highest));
        if (m_Top + m_Cursor > count - 1)
            m_Cursor = count - m_Top - 1;
        // An empty list makes the limit above negative.
        m_Cursor = std::max(0, m_Cursor);
        Refresh();
        GenerateEvent(Event_SelectionMoved);
    } else {
        // Within a row the cursor keeps to the rows wholly in the window.
        const int kept = std::max(0, std::min(lastRow - lowest, std::max(m_Cursor, highest)));
        if (kept != m_Cursor) {
            m_Cursor = kept;
            if (m_Handler && Highlighting())
                m_Handler->SetFocused(&m_Rows, kept + 1, kept + m_Top);
            GenerateEvent(Event_SelectionMoved);
        }
    }
    if (stopped) {
        m_EdgeScrollPending = false;
        // Focuses the settled row again and brings the selector in line with m_Top; the row is
        // unchanged, so no further event is raised.
        MoveSelection(m_Cursor);
    }
    m_Owner.InvalidateWorldMatrix();
}
