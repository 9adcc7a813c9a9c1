#pragma once
// The switches of the dial switch tests: five options of known centres and
// sizes on a horizontal strip, visuals that check where they are placed,
// and a record of the notifications.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/Components/LinearSwitchBaseComponent.h"

namespace dialswitchtest {

struct OptionInfo {
    float centre;
    float size;
};
// Edges at 0, 2, 4, 8, 9 and 12 within one turn.
constexpr OptionInfo kOptions[5] = {{1.0f, 2.0f}, {3.0f, 2.0f}, {6.0f, 4.0f}, {8.5f, 1.0f}, {10.5f, 3.0f}};
constexpr float kDialPeriod = 12.0f;
constexpr float kLinearPeriod = 14.0f;
// The area is 6 wide: the window shows half a turn.
constexpr float kWindow = 6.0f;
constexpr float kFrame = 1.0f / 60.0f;

// A horizontal switch of the five options that tells what it was asked.
template<class Base>
class TestSwitch : public Base {
public:
    TestSwitch(const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path = "Root.Switch",
               GUI::cGUIComponentGroup* group = nullptr, int id = 1)
        : Base(group, movie, Qv::PureString(path), id)
    {
        this->m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
    }

    void InitOptions() override
    {
        this->m_Period = period != 0.0f ? period : (linear ? kLinearPeriod : kDialPeriod);
        this->m_ButtonSpeed = buttonSpeed;
        this->m_Scroller.m_MaxSpeed = 30.0f;
        this->m_Scroller.m_Acceleration = 40.0f;
        this->m_Scroller.m_Deceleration = 40.0f;
        if constexpr (linear) {
            this->m_TargetMin = this->m_DragMin = kOptions[0].centre;
            this->m_TargetMax = this->m_DragMax = kOptions[4].centre;
            this->m_FirstOption = 0;
            this->m_LastOption = 4;
        }
    }
    void DeactivateVisibleOptions(bool) override { shown = 0; }
    void DeactivateVisibleOption(int) override { --shown; }
    void SetupVisibleOption(cDialSwitchBaseComponent::sVisibleOption& entry, float offset) override
    {
        entry.m_Position = options[entry.m_Option].centre + offset;
        entry.m_Size = options[entry.m_Option].size;
        ++shown;
    }
    void UpdateVisibleOption(const cDialSwitchBaseComponent::sVisibleOption& entry, float relative,
                             float position) override
    {
        EXPECT_EQ(position, this->m_Position);
        // Each visual is placed within the window, where its option lies
        // relative to the dial position (modulo a turn).
        EXPECT_LT(std::fabs(relative), kWindow * 0.5f + entry.m_Size * 0.5f + 0.02f) << entry.m_Option;
        const float turn = this->m_Period;
        const float offset = std::remainder(relative - (options[entry.m_Option].centre - position), turn);
        EXPECT_NEAR(offset, 0.0f, 1e-3f) << entry.m_Option;
    }
    int GetOptionNum() const override { return optionCount; }
    Qv::Point2_float GetOptionInfo(int option) const override
    {
        return Qv::Point2_float(options[option].centre, options[option].size);
    }
    void OnScrollStarted() override { events += "started "; }
    void OnSwitchAnimStart() override { events += "anim "; }
    void OnScrollFinished() override { events += "finished "; }
    void StartLinkedSwitch() override { events += "linked "; }
    void LinkedSwitchFinished() override { events += "unlinked "; }

    static constexpr bool linear = std::is_base_of_v<cLinearSwitchBaseComponent, Base>;
    // The options and the period (0: the test strip's) the switch is built
    // with.
    const OptionInfo* options = kOptions;
    float period = 0.0f;
    int optionCount = 5;
    float buttonSpeed = 25.0f;
    int shown = 0;
    std::string events;
};

using DialSwitch = TestSwitch<cDialSwitchBaseComponent>;
using LinearSwitch = TestSwitch<cLinearSwitchBaseComponent>;

} // namespace dialswitchtest
