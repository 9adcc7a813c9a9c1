#pragma once
// Touch areas: receivers that follow a drag (or the finger's position) over
// a rectangle and keep the result as a value pair with its change at the
// last update (the speed).
//
// - cGUITouchAreaBase: the gesture tracking shared by the areas. A gesture
//   starts on the receiver's held touch; moves of the filtered direction
//   update the value and are claimed; a flick or scroll end lets go. With
//   lock touch set, the area makes itself the touch's owner at the first
//   update of a drag, so the drag goes on outside the area until the touch
//   ends.
// - cGUITouchArea: over a rectangle area node of a UI movie, hit-tested with
//   the event's ray.
// - cGUISimpleTouchArea: over a rectangle of display pixels.
#include "base/point2_float.h"
#include "base/vector.h"

#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

class cGUITouchAreaBase : public GUI::cGUITouchInputHandler {
public:
    // The moves that update the value: gesture 2 (any direction), 3
    // (horizontal) or 4 (vertical).
    enum eFilters { eFilter_Any = 0, eFilter_Horizontal = 1, eFilter_Vertical = 2 };
    // What the value means: 0 the drag offset in area sizes, 1 the position
    // in the area from 0 to 1, 2 the drag offset in local units, 3 the local
    // position.
    enum eTypes { eType_Relative = 0, eType_Normalized = 1, eType_Offset = 2, eType_Position = 3 };

    cGUITouchAreaBase() = default;
    // An area that goes while it drags gives up the touch it owns, so the
    // input never hands a later event of that touch to a gone receiver.
    ~cGUITouchAreaBase() override;

    // Gives up the touch's ownership (lock touch), stops the drag, forgets
    // the gesture touch and the value; then the base invalidation.
    void InvalidateTouch() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;

    using GUI::cGUITouchInputHandler::CheckTouch;
    virtual float GetAreaWidth() const = 0;
    virtual float GetAreaHeight() const = 0;
    // Hit test of a gesture and its area-local 2D position.
    virtual bool CheckTouch(const GUI::sGestureData& event, Qv::Point2_float& local) const = 0;
    // Hit test of a gesture and its world position.
    virtual bool CheckTouch(const GUI::sGestureData& event, Qv::Point3_float& world) const = 0;

    // Whether a gesture touch is held.
    bool IsProcessing() const { return m_GestureTouchId != -1; }
    bool IsDragging() const { return m_Dragging; }
    int GetGestureTouchId() const { return m_GestureTouchId; }
    const Qv::Point2_float& GetStartPosition() const { return m_Start; }
    const Qv::Point2_float& GetValue() const { return m_Value; }
    const Qv::Point2_float& GetSpeed() const { return m_Speed; }
    eFilters GetFilter() const { return m_Filter; }
    eTypes GetType() const { return m_Type; }
    void SetFilter(eFilters filter) { m_Filter = filter; }
    void SetType(eTypes type) { m_Type = type; }
    void SetLockTouch(bool lock) { m_LockTouch = lock; }
    bool IsLockTouch() const { return m_LockTouch; }
    void SetMirrored(bool mirrored) { m_Mirrored = mirrored; }
    bool IsMirrored() const { return m_Mirrored; }
    void Set3DCheck(bool check) { m_3DCheck = check; }
    bool Is3DCheck() const { return m_3DCheck; }

    // The parameter t in 0..1 at which origin + t vector meets the plane;
    // 2.0 when the segment runs parallel to it (|vector . normal| below
    // epsilon) or meets it outside 0..1.
    static float IntersectSegmentPlane(const Qv::Point3_float& origin, const Qv::Vector3_float& vector,
                                       const Qv::Point3_float& planePoint, const Qv::Vector3_float& normal,
                                       float epsilon);

    int m_GestureTouchId = -1;
    Qv::Point2_float m_Start;
    Qv::Point2_float m_Value;
    Qv::Point2_float m_Speed;
    eFilters m_Filter = eFilter_Any;
    eTypes m_Type = eType_Relative;
    bool m_Dragging = false;
    bool m_LockTouch = false;
    bool m_Mirrored = false;
    bool m_3DCheck = false;

protected:
    // The hit test of the gesture by the 3D check setting, with the local
    // position it gives.
    bool HitTest(const GUI::sGestureData& event, Qv::Point2_float& local) const;
    void StartTracking(GUI::sGestureData& event);
    void UpdateTracking(GUI::sGestureData& event);
    // The value of the type for a local position.
    Qv::Point2_float ValueAt(const Qv::Point2_float& local, bool start) const;
};

class cGUITouchArea : public cGUITouchAreaBase {
public:
    cGUITouchArea() = default;

    // Binds the area to a rectangle area node of the movie, or to a clip
    // area node (touches land on the rectangle it clips to); any other node
    // (or none) leaves the area inert, with one log line.
    void Init(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* areaNode, eFilters filter, eTypes type);

    // The area node's size (0 while unbound or hidden).
    float GetAreaWidth() const override;
    float GetAreaHeight() const override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    bool CheckTouch(const GUI::sGestureData& event, Qv::Point2_float& local) const override;
    bool CheckTouch(const GUI::sGestureData& event, Qv::Point3_float& world) const override;

    const cGUIQVMovieNodeOwner& GetArea() const { return m_Area; }

    cGUIQVMovieNodeOwner m_Area;

protected:
    // The segment parameter at which the ray crosses the area node's plane
    // (2.0 for none).
    float PlaneHit(const float origin[3], const float direction[3]) const;
};

class cGUISimpleTouchArea : public cGUITouchAreaBase {
public:
    cGUISimpleTouchArea() = default;

    // The rectangle in display pixels.
    void Init(int left, int top, int width, int height, eFilters filter, eTypes type);

    float GetAreaWidth() const override { return static_cast<float>(m_Width); }
    float GetAreaHeight() const override { return static_cast<float>(m_Height); }
    // Inside when 0 <= x - left <= width and 0 <= y - top <= height.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    // The local position is measured from the rectangle's centre.
    bool CheckTouch(const GUI::sGestureData& event, Qv::Point2_float& local) const override;
    // A pixel rectangle has no place in the world: never a hit.
    bool CheckTouch(const GUI::sGestureData& event, Qv::Point3_float& world) const override;

    Qv::s32 m_Left = 0;
    Qv::s32 m_Top = 0;
    Qv::s32 m_Width = 0;
    Qv::s32 m_Height = 0;
};
