#pragma once
// cLinearSwitchBaseComponent: a dial switch whose strip does not wrap. Snap
// and button targets are clamped to the target limits, the position during
// a drag to the drag limits; an animation may pass a drag limit by up to
// OvershootLimit before it is stopped there. Button steps stop at the first
// and last option.
//
// Clamping takes the minimum when the value is not above it, then the
// maximum when the result is not below it, so the maximum wins when the
// limits cross. The derived class sets the limits and the option range in
// InitOptions.
#include "GUI/Components/DialSwitchBaseComponent.h"

class cLinearSwitchBaseComponent : public cDialSwitchBaseComponent {
public:
    cClassRTIBase* GetClass() const override;
    static tSelfInitAbstractClassRTI<cLinearSwitchBaseComponent> s_ClassRTI;
    static void InitClass(cClassRTIBase* classRTI, cLinearSwitchBaseComponent* probe);

    static constexpr float OvershootLimit = 0.1f;

    cLinearSwitchBaseComponent() = default;
    cLinearSwitchBaseComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                               const Qv::PureString& path, int id)
        : cDialSwitchBaseComponent(group, movie, path, id)
    {
    }

    void StartButtonSwitch(float speed) override;
    void StepButtonSwitch(int option) override;
    void FinishTouchSwitch() override;
    void UpdateDialAnim(const Qv::Point2_float& value) override;
    void UpdateSwitchAnim(float dt) override;
    void UpdateFlickSwitch(float dt) override { UpdateSwitchAnim(dt); }

    static float Clamp(float value, float minimum, float maximum);

    float m_TargetMin = 0.0f;
    float m_DragMin = 0.0f;
    float m_TargetMax = 0.0f;
    float m_DragMax = 0.0f;
    Qv::s8 m_FirstOption = 0;
    Qv::s8 m_LastOption = 0;
};
