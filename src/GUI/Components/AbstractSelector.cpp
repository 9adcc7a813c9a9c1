/*
 * Keeps one position on a list, stored as m_Selection plus m_Fraction, and lets two movers take
 * turns driving it. m_State says which: the touch scroller during a drag, the animated selector
 * during a coast. Process has to run every frame; it notices the start and end of a drag, passes
 * the position from one mover to the other and copies the result back through TakePosition. Items
 * count from 1, and Init and SetRange come before the first Process.
 */
#include "GUI/Components/AbstractSelector.h"

cAbstractSelector::sDescriptor cAbstractSelector::VerticalListDescriptor()
{
    sDescriptor selector;
    selector.m_Selector.m_MinSpeed = 0.1f;
    selector.m_Selector.m_MaxSpeed = 50.0f;
    // With ImpulseFactor 30 a button press adds 30 * 0.3 = 9 to the speed. At friction 4.5, down
    // to the minimum coast speed of 0.2, that carries the list about (9 - 0.2) / 4.5, or roughly
    // two items.
    selector.m_Selector.m_ImpulseStep = 0.3f;
    selector.m_Selector.m_Acceleration = 20.0f;
    selector.m_Selector.m_Deceleration = 8.0f;
    selector.m_Selector.m_Reserved0 = 50.0f;
    selector.m_Selector.m_Friction = 4.5f;
    selector.m_Selector.m_MinCoastSpeed = 0.2f;
    selector.m_Selector.m_Reserved1 = 10;
    selector.m_Selector.m_Wrap = false;
    selector.m_Scroller.m_ItemWidth = 8.0f;
    selector.m_Scroller.m_ItemHeight = 0.7f;
    selector.m_Scroller.m_Reserved = 0;
    selector.m_Scroller.m_Filter = cGUITouchAreaBase::eFilter_Vertical;
    selector.m_Scroller.m_Wrap = false;
    selector.m_Vertical = true;
    return selector;
}

// Starts on item 1. m_State and m_TouchOver are not reset here.
void cAbstractSelector::Init(const sDescriptor& descriptor)
{
    m_Selector.Init(descriptor.m_Selector);
    m_Scroller.Init(descriptor.m_Scroller);
    m_Selection = 1;
    m_Fraction = 0.0f;
    m_Vertical = descriptor.m_Vertical;
    m_Changed = false;
}

void cAbstractSelector::SetupTouchScroller(int n)
{
    if (m_Vertical)
        m_Scroller.SetupItemSize(n, 1);
    else
        m_Scroller.SetupItemSize(1, n);
}

void cAbstractSelector::SetRange(int n)
{
    // Both movers must get the same range, since the position passes between them. The scroller's
    // other axis has a single item.
    m_Selector.SetRange(n);
    if (m_Vertical)
        m_Scroller.SetRange(1, n);
    else
        m_Scroller.SetRange(n, 1);
    // Limits the top end alone, so a range of 0 takes the selection to 0.
    if (m_Selection > n)
        m_Selection = n;
}

float cAbstractSelector::ScrollerPosition() const
{
    return m_Vertical ? m_Scroller.GetYPosition() : m_Scroller.GetXPosition();
}

// Splits a position into item and remainder: 3.7 gives item 3 and about 0.7. The comparison must
// come before the assignment, and movement within one item does not count as a change.
void cAbstractSelector::TakePosition(float p)
{
    const int item = static_cast<int>(p);
    m_Changed = item != m_Selection;
    m_Selection = item;
    m_Fraction = p - static_cast<float>(item);
}

void cAbstractSelector::Stop(bool snap)
{
    if (m_State == eState_TouchScrolling) {
        m_Scroller.Reset();
        if (snap) {
            const float p = ScrollerPosition();
            m_Selection = static_cast<int>(p);
            m_Fraction = p - static_cast<float>(m_Selection);
        }
    } else if (m_State == eState_Animated0 || m_State == eState_Animated) {
        // The selector always halts on a whole item, so with snap the fraction becomes 0. Without
        // snap, m_Selection and m_Fraction keep the values of the last Process, and the next
        // Impulse starts from them.
        m_Selector.Stop(snap);
        if (snap) {
            const float p = m_Selector.GetPosition();
            m_Selection = static_cast<int>(p);
            m_Fraction = p - static_cast<float>(m_Selection);
        }
    }
    m_State = eState_Idle;
}

void cAbstractSelector::ForceStop()
{
    Stop(false);
    // Stop leaves the flag as it was, so without this line IsProcessing could stay true until the
    // next Process.
    m_Changed = false;
}

void cAbstractSelector::Lock()
{
    // Comes first, while m_State still tells which mover's final position has to be taken over.
    Stop(true);
    m_Selector.Lock();
    m_Scroller.Lock();
}

void cAbstractSelector::Unlock()
{
    m_Selector.Unlock();
    m_Scroller.Unlock();
}

void cAbstractSelector::Impulse(float speedChange)
{
    m_State = eState_Animated;
    // Starts from the drawn position, fraction included, so the list does not jump. The selector's
    // present speed is added, so quick presses build up: a second 9 comes on top of what friction
    // has left of the first.
    m_Selector.SetSelection(static_cast<float>(m_Selection) + m_Fraction, m_Selector.GetSpeed() + speedChange);
}

void cAbstractSelector::ScrollToNext()
{
    // Buttons do nothing during a drag, which owns the position, or while no touch is over the
    // selector.
    if (m_State == eState_TouchScrolling || !m_TouchOver)
        return;
    Impulse(ImpulseFactor * m_Selector.GetDescriptor().m_ImpulseStep);
}

void cAbstractSelector::ScrollToPrev()
{
    if (m_State == eState_TouchScrolling || !m_TouchOver)
        return;
    Impulse(-ImpulseFactor * m_Selector.GetDescriptor().m_ImpulseStep);
}

void cAbstractSelector::OnGesture(GUI::sGestureData& event)
{
    m_Scroller.OnGesture(event);
    const int held = m_Scroller.GetTouchArea().GetTouchId();
    if (event.m_Type != StepGesture || (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 || held == -1 ||
        static_cast<int>(event.m_TouchId) != held)
        return;
    // Claimed even in the middle of a drag, when no impulse follows, so that others that honour
    // the flag leave the gesture alone.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    // The minus sign makes a positive vertical delta lead to lower items: a delta of 1 with a step
    // of 0.3 changes the speed by -9.
    if (m_State != eState_TouchScrolling)
        Impulse(event.m_DeltaY * (-ImpulseFactor * m_Selector.GetDescriptor().m_ImpulseStep));
}

void cAbstractSelector::Process(float dt)
{
    m_Scroller.Process(dt);
    if (m_Scroller.IsDragging() && m_State != eState_TouchScrolling) {
        m_State = eState_TouchScrolling;
        // On the first frame of a drag the scroller is set to the drawn position, for example 4.25
        // for item 4 and fraction 0.25. Otherwise the list would jump to wherever the scroller
        // last stood.
        const float p = static_cast<float>(m_Selection) + m_Fraction;
        if (m_Vertical)
            m_Scroller.SetScrollPosition(1.0f, p);
        else
            m_Scroller.SetScrollPosition(p, 1.0f);
    }
    switch (m_State) {
    case eState_Animated0:
    case eState_Animated:
        m_Selector.Process(dt);
        TakePosition(m_Selector.GetPosition());
        if (m_Selector.GetMode() == cAnimatedSelector::eMode_Idle)
            m_State = eState_Idle;
        break;
    case eState_TouchScrolling: {
        const float p = ScrollerPosition();
        TakePosition(p);
        // The finger has lifted: the last dragged position is already taken, and the coast begins
        // with the next Process.
        if (!m_Scroller.IsDragging()) {
            // A drag to the right moves the position back, so the coast
            // that carries a horizontal drag on runs against the finger's
            // x speed.
            const float speed = m_Vertical ? m_Scroller.GetYScrollSpeed() : -m_Scroller.GetXScrollSpeed();
            m_Selector.SetSelection(p, speed);
            m_Scroller.ClearLastDelta();
            m_State = eState_Animated;
        }
        break;
    }
    default:
        // A change reported by the final moving frame lasts until this next idle one, which clears
        // it.
        m_Changed = false;
        break;
    }
}
