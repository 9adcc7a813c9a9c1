#include "GUI/Components/TouchScroller.h"

#include "GUI/Movie/GUIQVMovieNodeOwner.h"

namespace {

// Scales the drag's change at one move (about a frame) to a second.
constexpr float MovesPerSecond = 33.0f;

} // namespace

void cTouchScroller::Init(const sDescriptor& descriptor)
{
    m_Descriptor = descriptor;
    m_DragState = eDrag_Idle;
}

void cTouchScroller::SetupItemSize(int rows, int columns)
{
    // A count of 0 or less would give an infinite item: keep the size.
    if (columns > 0)
        m_Descriptor.m_ItemWidth = m_TouchArea.GetAreaWidth() / static_cast<float>(columns);
    if (rows > 0)
        m_Descriptor.m_ItemHeight = m_TouchArea.GetAreaHeight() / static_cast<float>(rows);
}

float cTouchScroller::CheckSelectorPos(float p, int n, bool wrap)
{
    const int item = static_cast<int>(p);
    if (wrap) {
        if (item == 0)
            return p + static_cast<float>(n);
        if (item > n)
            return p - static_cast<float>(n);
        return p;
    }
    if (item <= 0)
        return 1.0f;
    if (item >= n)
        return static_cast<float>(n);
    return p;
}

void cTouchScroller::SetScrollPosition(float x, float y)
{
    m_PositionX = CheckSelectorPos(x, m_RangeX, m_Descriptor.m_Wrap);
    m_PositionY = CheckSelectorPos(y, m_RangeY, m_Descriptor.m_Wrap);
}

void cTouchScroller::SetRange(int xCount, int yCount)
{
    m_RangeX = xCount;
    if (m_PositionX > static_cast<float>(xCount))
        m_PositionX = static_cast<float>(xCount);
    m_RangeY = yCount;
    if (m_PositionY > static_cast<float>(yCount))
        m_PositionY = static_cast<float>(yCount);
}

void cTouchScroller::Lock()
{
    m_Locked = true;
    m_TouchArea.Deactivate();
    m_TouchArea.InvalidateTouch();
}

void cTouchScroller::Unlock()
{
    m_Locked = false;
    // A selector given no area (a list moved by its buttons alone) drags on
    // nothing; that is no fault in the movie, so the area is not asked to
    // take the missing node (it would log one).
    const cGUIQVMovieNodeOwner* area = m_Descriptor.m_Area;
    if (area && area->IsValid())
        m_TouchArea.Init(area->GetMovie(), area->GetNode(), m_Descriptor.m_Filter, cGUITouchAreaBase::eType_Relative);
    m_TouchArea.Activate();
}

void cTouchScroller::Reset() { m_TouchArea.InvalidateTouch(); }

// A deactivated (locked or never unlocked) touch area hears nothing.
bool cTouchScroller::OnTouchEvent(GUI::sTouchEventData& event)
{
    return m_TouchArea.IsActive() && m_TouchArea.OnTouchEvent(event);
}

void cTouchScroller::OnGesture(GUI::sGestureData& event)
{
    if (m_TouchArea.IsActive())
        m_TouchArea.OnGesture(event);
}

float cTouchScroller::GetXScrollSpeed() const
{
    return m_TouchArea.GetAreaWidth() * MovesPerSecond * m_TouchArea.GetSpeed().x;
}

float cTouchScroller::GetYScrollSpeed() const
{
    return m_TouchArea.GetAreaHeight() * MovesPerSecond * m_TouchArea.GetSpeed().y;
}

void cTouchScroller::Process(float dt)
{
    m_TouchArea.Update(dt);
    if (m_DragState == eDrag_Idle) {
        if (m_TouchArea.IsProcessing()) {
            m_DragState = eDrag_Dragging;
            m_LastValue = m_StartValue = m_TouchArea.GetValue();
        }
        return;
    }
    if (!m_TouchArea.IsProcessing()) {
        m_DragState = eDrag_Idle;
        return;
    }
    const Qv::Point2_float& value = m_TouchArea.GetValue();
    // An item size of 0 moves nothing rather than everything.
    const float w = m_Descriptor.m_ItemWidth;
    const float h = m_Descriptor.m_ItemHeight;
    m_LastDelta.x = w != 0.0f ? (value.x - m_LastValue.x) * m_TouchArea.GetAreaWidth() / w : 0.0f;
    m_LastDelta.y = h != 0.0f ? (value.y - m_LastValue.y) * m_TouchArea.GetAreaHeight() / h : 0.0f;
    m_PositionX -= m_LastDelta.x;
    m_PositionY += m_LastDelta.y;
    m_PositionX = CheckSelectorPos(m_PositionX, m_RangeX, m_Descriptor.m_Wrap);
    m_PositionY = CheckSelectorPos(m_PositionY, m_RangeY, m_Descriptor.m_Wrap);
    m_LastValue = value;
}
