// The slider option of menu sets: the property shown within 0..1, events 4
// and 5 writing the value back (within 0..1) before the handlers, other
// events running only the handlers, the disabled look, the end margin and
// delay given to the slider, and a missing property changing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSlider.h"
#include "menuset_kit.h"

namespace {

using menusetkit::MenuSetBench;

// The given keys are spliced into the slider's block ahead of its EventHandlers, so a test can add
// Property or IsDisabled without repeating the rest. The block has handlers for events 4 and 1 and
// none for 5, and the tests below rely on that gap. Keys must come as "Name = Value" pairs
// separated by spaces.
std::string OneSlider(const std::string& keys)
{
    return "Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
           "DummyNameFormat = \"Dummy%n\" Menu = [ { Class = cGUIMenuList Options = [ "
           "{ Class = cGUIMenuSlider Caption = VOL Tooltip = VOL_TIP Target = cRecordingMenuScreen " +
           keys +
           " EventHandlers = [ { Class = cSimpleFunctionMenuEventHandler Event = 4 "
           "Target = cRecordingMenuScreen Function = Play } "
           "{ Class = cSimpleFunctionMenuEventHandler Event = 1 Target = cRecordingMenuScreen Function = Play } ] }"
           " ] } ] }\n";
}

// The pool is filled by MakePool, so this may be called only after it. The result is null when the
// first pooled component is no slider.
cGUISlider* SliderOf(const MenuSetBench& bench) { return dynamic_cast<cGUISlider*>(bench.pool[0]); }

} // namespace

TEST(MenuSliderOptions, ShowsThePropertyWithinZeroToOne)
{
    struct Case {
        float property, shown;
    };
    // One value passes unchanged, and one lies beyond each end: 1.4 is shown as 1.0 and -0.5 as
    // 0.0.
    for (const Case& c : {Case{0.4f, 0.4f}, Case{1.4f, 1.0f}, Case{-0.5f, 0.0f}}) {
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneSlider("Property = Volume")));
        // The property is set before Activate, so the slider's first shown value already comes
        // from it.
        bench.screen.volume = c.property;
        bench.MakePool("s");
        bench.Activate(0);
        ASSERT_NE(SliderOf(bench), nullptr);
        EXPECT_FLOAT_EQ(SliderOf(bench)->GetValue(), c.shown) << c.property;
        EXPECT_FLOAT_EQ(SliderOf(bench)->GetDescriptor().m_Margin, cGUIMenuSlider::EndMargin);
    }
}

TEST(MenuSliderOptions, ValueEventsWriteBackThenRunHandlersOtherEventsOnlyHandlers)
{
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(OneSlider("Property = Volume")));
    bench.screen.volume = 1.4f;
    bench.MakePool("s");
    bench.Activate(0);
    // Taking the calls also empties the record, so what activation left there cannot mix with the
    // calls compared below.
    bench.TakeCalls();
    cGUISlider* slider = SliderOf(bench);
    ASSERT_NE(slider, nullptr);

    // Setting the slider alone leaves the property at 1.4. Event 1 then runs its handler without
    // carrying 0.25 over; event 4 does that.
    slider->SetValue(0.25f);
    bench.set->OnEvent(0, 1);
    EXPECT_FLOAT_EQ(bench.screen.volume, 1.4f) << "event 1 writes nothing";
    EXPECT_EQ(bench.TakeCalls(), std::vector<std::string>{"Play 0"});

    bench.set->OnEvent(0, cGUISlider::EventValueChanged);
    EXPECT_FLOAT_EQ(bench.screen.volume, 0.25f);
    EXPECT_EQ(bench.TakeCalls(), std::vector<std::string>{"Play 0"});

    // The limit holds on the way back too: 7.0 on the slider reaches the property as 1.0.
    slider->SetValue(7.0f);
    bench.set->OnEvent(0, cGUISlider::EventValueCommitted);
    EXPECT_FLOAT_EQ(bench.screen.volume, 1.0f);
    EXPECT_TRUE(bench.TakeCalls().empty()) << "no handler for event 5";
}

TEST(MenuSliderOptions, IsDisabledGivesTheDisabledLook)
{
    // Each answer gets a fresh bench, and the answer is in place before Activate asks for it.
    for (int answer : {0, 1}) {
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneSlider("Property = Volume IsDisabled = Disabled")));
        bench.screen.disabledAnswer = answer;
        bench.MakePool("s");
        bench.Activate(0);
        EXPECT_EQ(SliderOf(bench)->IsDisabled(), answer != 0) << answer;
    }
}

TEST(MenuSliderOptions, AMissingPropertyChangesNothing)
{
    menusetkit::ErrorLines lines;
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(OneSlider("Property = Loudness")));
    bench.screen.volume = 0.6f;
    bench.MakePool("s");
    bench.Activate(0);
    SliderOf(bench)->SetValue(0.3f);
    // The event is sent twice on purpose: activation and two write attempts together must leave a
    // single error line naming Loudness.
    bench.set->OnEvent(0, cGUISlider::EventValueChanged);
    bench.set->OnEvent(0, cGUISlider::EventValueChanged);
    EXPECT_FLOAT_EQ(bench.screen.volume, 0.6f);
    EXPECT_EQ(lines.Count("Loudness"), 1);
}

TEST(MenuSliderOptions, TheSliderHandlerPassesTheValue)
{
    // This set is written out in full because OneSlider has no handler for event 5 and uses
    // another handler class. The recorded "Level 0.75" carries the slider's value, where the
    // simple function handler records "Play 0".
    const std::string text = "Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                             "DummyNameFormat = \"Dummy%n\" Menu = [ { Class = cGUIMenuList Options = [ "
                             "{ Class = cGUIMenuSlider Target = cRecordingMenuScreen Property = Volume "
                             "EventHandlers = [ { Class = cSimpleSliderMenuEventHandler Event = 5 "
                             "Target = cRecordingMenuScreen Function = Level } ] } ] } ] }\n";
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(text));
    bench.MakePool("s");
    bench.Activate(0);
    bench.TakeCalls();
    SliderOf(bench)->SetValue(0.75f);
    bench.set->OnEvent(0, cGUISlider::EventValueCommitted);
    EXPECT_EQ(bench.TakeCalls(), std::vector<std::string>{"Level 0.75"});
    EXPECT_FLOAT_EQ(bench.screen.volume, 0.75f);
}
