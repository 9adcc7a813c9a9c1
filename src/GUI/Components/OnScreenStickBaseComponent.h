#pragma once
// An analog stick drawn in a UI movie and worked by touch.
//
// While the player drags inside the stick's "Area" node, the drag position
// (local to the area, from its centre) becomes the stick value: the
// position divided by the range (outer radius minus inner radius), and at
// most of length 1 (a position beyond the range gives the unit vector of
// its direction). Lifting the finger brings the stick back to the centre.
// The program can take the stick over (driven mode: touches are ignored and
// it sets the value itself), for example to show the stick moving alone.
//
// What the value does and how the knob moves is the derived class's:
// OnStickPositionChanged after every change by touch, MoveStickToPosition
// after every change by the program. The derived class sets the radii; a
// stick without a range (radii equal) keeps the value (0, 0).
//
// The area takes part in multi-touch, so the stick keeps working while
// other fingers touch elsewhere on the screen.
#include "base/point2_float.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUIMovieTouchArea.h"

class OnScreenStickTouchArea : public cGUIMovieTouchArea {
public:
    OnScreenStickTouchArea() = default;

    bool HandleMultiTouch() const override { return true; }
};

class cOnScreenStickBaseComponent : public tBasicTouchComponent<OnScreenStickTouchArea> {
public:
    // Derived sticks of other subsystems need no class information of their
    // own: they are found as touch receivers through this one.
    virtual cClassRTIBase* GetClass() const;
    static tSelfInitAbstractClassRTI<cOnScreenStickBaseComponent> s_ClassRTI;
    static void InitClass(cClassRTIBase* classRTI, cOnScreenStickBaseComponent* probe);

    enum eMode { Mode_Idle = 0, Mode_Emulating = 1, Mode_Driven = 2 };

    cOnScreenStickBaseComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                const Qv::PureString& path, int id);

    void Initialize() override {}
    // Idle, then SetupNodes.
    void PostInitialize() override;
    // Active, the node shown, value (0, 0), the area activated, idle.
    void Activate() override;
    // Idle: a moving drag on the area starts the emulation. Emulating: the
    // drag position while the drag lasts, its end finishes the emulation.
    void Update(float dt) override;
    void Deactivate() override;
    // Also hides the node while its movie is shown.
    void Deactivated() override;
    // Binds "Area" and the touch area on it (any direction, the local
    // position); the component's node is hidden and keeps its own
    // visibility when the movie shows or hides its nodes.
    void SetupNodes() override;

    // The component itself takes no touches: its area does.
    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnTouchEnter(int) {}
    virtual void OnTouchLeave(int) {}
    virtual void OnGesture(GUI::sGestureData&) {}

    // The program takes the stick over: the area lets go of its touch and
    // is deactivated.
    virtual void StartDrivenMode();
    // Stores both, then MoveStickToPosition.
    virtual void SetDrivenStickPos(const Qv::Point2_float& value, const Qv::Point2_float& second);
    // Idle with the area active again and the stick at the centre, then
    // MoveStickToPosition.
    virtual void FinishDrivenMode();
    virtual void StartEmulation();
    // SetStickPos, then OnStickPositionChanged.
    virtual void Emulate(const Qv::Point2_float& position);
    // Idle at the centre, then OnStickPositionChanged.
    virtual void FinishEmulation();
    // After a change by touch.
    virtual void OnStickPositionChanged() = 0;
    // After a change by the program.
    virtual void MoveStickToPosition() = 0;

    // The value of a drag position (see the file comment); the second
    // position takes the same value.
    void SetStickPos(const Qv::Point2_float& position);

    void SetRadii(float outer, float inner)
    {
        m_OuterRadius = outer;
        m_InnerRadius = inner;
    }
    float GetOuterRadius() const { return m_OuterRadius; }
    float GetInnerRadius() const { return m_InnerRadius; }
    const Qv::Point2_float& GetStickValue() const { return m_StickValue; }
    const Qv::Point2_float& GetSecondPosition() const { return m_SecondPosition; }
    eMode GetMode() const { return m_Mode; }
    const cGUIQVMovieNodeOwner& GetArea() const { return m_Area; }

    cGUIQVMovieNodeOwner m_Area;
    float m_OuterRadius = 0.0f;
    float m_InnerRadius = 0.0f;
    Qv::Point2_float m_StickValue;
    Qv::Point2_float m_SecondPosition;
    eMode m_Mode = Mode_Idle;
};
