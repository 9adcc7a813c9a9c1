#pragma once
// cTouchScroller: turns a drag on a touch area into a change of a
// fractional item position on each axis. A drag to the right moves the
// position back (the items follow the finger); a drag up moves it on.
// Positions are kept in the range with the same wrap or clamp as the
// animated selector.
#include "base/point2_float.h"
#include "base/qvtypes.h"

#include "GUI/Components/GUITouchArea.h"

class cGUIQVMovieNodeOwner;

class cTouchScroller {
public:
    enum eDragStates : Qv::u8 { eDrag_Idle = 0, eDrag_Dragging = 1 };

    struct sDescriptor {
        float m_ItemWidth = 1.0f; // area units per item
        float m_ItemHeight = 1.0f;
        Qv::s32 m_Reserved = 0;
        cGUIQVMovieNodeOwner* m_Area = nullptr; // the rectangle area node dragged on
        cGUITouchAreaBase::eFilters m_Filter = cGUITouchAreaBase::eFilter_Any;
        bool m_Wrap = false;
    };

    cTouchScroller() = default;

    // Copies the descriptor; no drag.
    void Init(const sDescriptor& descriptor);
    // The item size for the number of rows and columns over the area.
    void SetupItemSize(int rows, int columns);
    void SetScrollPosition(float x, float y);
    void SetRange(int xCount, int yCount);
    // Locked, the touch area takes no touch and forgets the one it held.
    void Lock();
    // Binds the touch area to the descriptor's area node and activates it.
    void Unlock();
    // Forgets the touch area's touch.
    void Reset();
    bool OnTouchEvent(GUI::sTouchEventData& event);
    void OnGesture(GUI::sGestureData& event);
    void Process(float dt);

    // The drag's speed at the last move, scaled to about a second's worth.
    float GetXScrollSpeed() const;
    float GetYScrollSpeed() const;

    // Keeps p within 1..n: with wrap by adding or taking n once, without by
    // clamping.
    static float CheckSelectorPos(float p, int n, bool wrap);

    bool IsDragging() const { return m_DragState == eDrag_Dragging; }
    bool IsLocked() const { return m_Locked; }
    float GetXPosition() const { return m_PositionX; }
    float GetYPosition() const { return m_PositionY; }
    int GetXRange() const { return m_RangeX; }
    int GetYRange() const { return m_RangeY; }
    const Qv::Point2_float& GetLastDelta() const { return m_LastDelta; }
    void ClearLastDelta() { m_LastDelta = Qv::Point2_float(); }
    const sDescriptor& GetDescriptor() const { return m_Descriptor; }
    cGUITouchArea& GetTouchArea() { return m_TouchArea; }
    const cGUITouchArea& GetTouchArea() const { return m_TouchArea; }

    sDescriptor m_Descriptor;
    int m_RangeX = 0;
    int m_RangeY = 0;
    bool m_Locked = true;
    Qv::Point2_float m_LastValue;
    Qv::Point2_float m_StartValue;
    Qv::Point2_float m_LastDelta;
    float m_PositionX = 0.0f;
    float m_PositionY = 0.0f;
    cGUITouchArea m_TouchArea;
    Qv::u8 m_DragState = eDrag_Idle;
};
