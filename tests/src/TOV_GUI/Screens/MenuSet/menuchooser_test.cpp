// The chooser option of menu sets: options from the four entries in
// configuration order, the pattern's keys and data, numbers in the score
// format, the portrait list and PModeChanger, the property selected and
// written back on event 4 only, the disabled look, named constants as user
// data, and entries that are skipped with one log line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuChooser.h"
#include "menuset_kit.h"

namespace {

using menusetkit::Ascii;
using menusetkit::MenuSetBench;
using menusetkit::Str;

// Builds a set with one chooser bound to the host's Speed property. Handlers for events 4 and 1
// are added only if the given keys bring no EventHandlers of their own, so that the key never
// appears twice. The text in before lands ahead of the set, where named constants can be defined.
std::string OneChooser(const std::string& keys, const std::string& before = "")
{
    return before + "Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                    "DummyNameFormat = \"Dummy%n\" Menu = [ { Class = cGUIMenuList Options = [ "
                    "{ Class = cGUIMenuChooser Caption = SPEED Target = cRecordingMenuScreen Property = Speed " +
           keys +
           (keys.find("EventHandlers") != std::string::npos
                ? std::string()
                : std::string(" EventHandlers = [ { Class = cSimpleFunctionMenuEventHandler Event = 4 "
                              "Target = cRecordingMenuScreen Function = Play } "
                              "{ Class = cSimpleFunctionMenuEventHandler Event = 1 Target = cRecordingMenuScreen "
                              "Function = Play } ]")) +
           " } ] } ] }\n";
}

cGUIMenuChooser* OptionOf(const MenuSetBench& bench)
{
    return dynamic_cast<cGUIMenuChooser*>(bench.Option(0, 0));
}
// Looks at the first component of the pool, so a test has to call MakePool with the chooser in
// front before using this.
cGUIChooserBase* ChooserOf(const MenuSetBench& bench) { return dynamic_cast<cGUIChooserBase*>(bench.pool[0]); }

// "text:data" of each option the chooser shows.
std::vector<std::string> Shown(const cGUIChooserBase* chooser)
{
    std::vector<std::string> out;
    for (int i = 0; i < chooser->GetOptionCount(); ++i) {
        out.push_back(Ascii(chooser->m_Options[i].m_Text.view()) + ":" +
                      std::to_string(chooser->m_Options[i].m_UserData));
    }
    return out;
}

} // namespace

TEST(MenuChooserOptions, EntriesMakeOptionsInConfigurationOrder)
{
    MenuSetBench bench;
    // The pattern counts from 0 and uses the number both in the key and as the data, so Num = 3
    // gives LVL_0:0 to LVL_2:2. Numeric options show the formatted number and keep the plain one
    // as data: 2500 becomes "2,500:2500". FASTV is looked up as the constant defined above the set
    // and gives 20.
    ASSERT_TRUE(bench.Build(OneChooser("NumericOptions = [ 1000 2500 ] OptionsPattern = { Num = 3 Key = \"LVL_%n\" } "
                                       "Options = [ { Key = SLOW UserData = 10 } { Key = FAST UserData = FASTV } ]",
                                       "FASTV = 20\n")));
    bench.MakePool("c");
    bench.Activate(0);
    EXPECT_EQ(Shown(ChooserOf(bench)), (std::vector<std::string>{"1,000:1000", "2,500:2500", "LVL_0:0", "LVL_1:1",
                                                                "LVL_2:2", "SLOW:10", "FAST:20"}));
    // An option made from a number has no string table entry behind it, hence the index -1.
    EXPECT_EQ(ChooserOf(bench)->m_Options[0].m_StringIndex, -1);
    EXPECT_EQ(Str(ChooserOf(bench)->m_NameKey.view()), "SPEED");
}

TEST(MenuChooserOptions, PortraitListFollowsTheOrientationOrPModeChanger)
{
    struct Case {
        std::string keys;
        int orientation;
        int portraitAnswer;
        std::string first;
    };
    const std::string lists = "Options = [ { Key = L UserData = 1 } ] OptionsP = [ { Key = P UserData = 2 } ] ";
    // Orientations 1 and 3 use the portrait list, but only if there is one: without OptionsP the
    // normal options stay. With PModeChanger the host's answer decides against the orientation in
    // both directions, 1 with answer 0 giving L and 0 with answer 1 giving P.
    const Case cases[] = {
        {lists, 0, 0, "L:1"},
        {lists, 1, 0, "P:2"},
        {lists, 3, 0, "P:2"},
        {"Options = [ { Key = L UserData = 1 } ] ", 1, 0, "L:1"},
        {lists + "PModeChanger = Portrait", 1, 0, "L:1"},
        {lists + "PModeChanger = Portrait", 0, 1, "P:2"},
    };
    for (const Case& c : cases) {
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneChooser(c.keys)));
        bench.screen.portraitAnswer = c.portraitAnswer;
        bench.MakePool("c");
        bench.Activate(0, c.orientation);
        ASSERT_EQ(ChooserOf(bench)->GetOptionCount(), 1) << c.keys;
        EXPECT_EQ(Shown(ChooserOf(bench))[0], c.first) << c.keys << " orientation " << c.orientation;
    }
}

TEST(MenuChooserOptions, SelectsThePropertyAndWritesBackOnEventFourOnly)
{
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(OneChooser("OptionsPattern = { Num = 3 Key = \"S%n\" }")));
    // Has to be set before activation, which reads the property and selects the option whose data
    // matches, here S2.
    bench.screen.speed = 2;
    bench.MakePool("c");
    bench.Activate(0);
    bench.TakeCalls();
    cGUIChooserBase* chooser = ChooserOf(bench);
    EXPECT_EQ(chooser->GetSelectedData(), 2);

    // Changing the selection alone does not touch the property; the host's speed stays at 2 until
    // the event for a changed selection arrives.
    chooser->SetSelected(1);
    bench.set->OnEvent(0, 1);
    EXPECT_EQ(bench.screen.speed, 2) << "event 1 runs only the handlers";
    EXPECT_EQ(bench.TakeCalls(), std::vector<std::string>{"Play 0"});
    bench.set->OnEvent(0, cGUIChooserBase::ComponentEventSelectionChanged);
    EXPECT_EQ(bench.screen.speed, 1);
    EXPECT_EQ(bench.TakeCalls(), std::vector<std::string>{"Play 0"});

    // A value no option has keeps the selection.
    bench.screen.speed = 99;
    // The refresh reads 99 from the property and finds no option with that data, so the chooser
    // stays on S1 instead of jumping to the first option.
    OptionOf(bench)->Refresh(&bench.menuInterface);
    EXPECT_EQ(chooser->GetSelectedData(), 1);
}

TEST(MenuChooserOptions, IsDisabledGivesTheDisabledLook)
{
    for (int answer : {0, 1}) {
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneChooser("Options = [ { Key = A UserData = 0 } ] IsDisabled = Disabled")));
        bench.screen.disabledAnswer = answer;
        bench.MakePool("c");
        bench.Activate(0);
        // A disabled chooser shows in the flags: it loses FlagNavigable.
        EXPECT_EQ(ChooserOf(bench)->HasFlags(GUI::cGUIComponent::FlagNavigable), answer == 0) << answer;
    }
}

TEST(MenuChooserOptions, BadEntriesAreSkippedWithOneLineEach)
{
    struct Case {
        std::string keys;
        std::vector<std::string> shown;
        std::string logged;
    };
    // A bad entry costs only itself, and the good ones after it are still shown. "1x" is not read
    // as 1, and 12345678901 is refused because it does not fit into 32 bits. Num = 0 is a valid
    // empty pattern and logs nothing. The last key has 36 characters and is cut to its first 32,
    // ending in 012345, but its option is kept.
    const Case cases[] = {
        {"Options = [ { Key = A } { Key = B UserData = 1 } ]", {"B:1"}, "without \"Key\" or \"UserData\""},
        {"Options = [ { UserData = 3 } plain { Key = B UserData = 1 } ]", {"B:1"}, "without \"Key\" or \"UserData\""},
        {"Options = [ { Key = A UserData = 1x } ]", {}, "no integer"},
        {"NumericOptions = [ 5 lots 12345678901 ]", {"5:5"}, "no integer"},
        {"OptionsPattern = { Key = \"A%n\" }", {}, "without \"Num\" or \"Key\""},
        {"OptionsPattern = { Num = 2 }", {}, "without \"Num\" or \"Key\""},
        {"OptionsPattern = { Num = 0 Key = \"A%n\" }", {}, ""},
        {"Options = [ { Key = ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 UserData = 4 } ]",
         {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345:4"},
         "longer than 32 bytes"},
    };
    for (const Case& c : cases) {
        menusetkit::ErrorLines lines;
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneChooser(c.keys)));
        bench.MakePool("c");
        bench.Activate(0);
        EXPECT_EQ(Shown(ChooserOf(bench)), c.shown) << c.keys;
        if (!c.logged.empty()) {
            // At least one and not exactly one, since a row may hold two bad entries, such as
            // "lots" and the number that is too large.
            EXPECT_GE(lines.Count(c.logged), 1) << c.keys;
        }
    }
}

TEST(MenuChooserOptions, TheChooserHandlerPassesTheSelectedData)
{
    MenuSetBench bench;
    // These keys bring their own EventHandlers, so OneChooser adds none and the recorded call can
    // only come from the chooser handler. It passes 9, the data of the selected option, and not
    // its index 1.
    ASSERT_TRUE(bench.Build(OneChooser("Options = [ { Key = A UserData = 5 } { Key = B UserData = 9 } ] "
                                       "EventHandlers = [ { Class = cSimpleChooserMenuEventHandler Event = 4 "
                                       "Target = cRecordingMenuScreen Function = Play } ]")));
    bench.MakePool("c");
    bench.Activate(0);
    bench.TakeCalls();
    ChooserOf(bench)->SetSelected(1);
    bench.set->OnEvent(0, cGUIChooserBase::ComponentEventSelectionChanged);
    EXPECT_EQ(bench.TakeCalls(), std::vector<std::string>{"Play 9"});
}

TEST(MenuChooserOptions, StepCallbackOfTheTargetDecidesTheStep)
{
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(OneChooser("OptionsPattern = { Num = 5 Key = \"S%n\" } StepCallback = Skip")));
    bench.MakePool("c");
    bench.Activate(0);
    bench.TakeCalls();
    cGUIChooserBase* chooser = ChooserOf(bench);
    // A plain step of 1 from option 0 would end on option 1. The callback is given 0 and 1, and
    // its answer makes the chooser land on option 2.
    chooser->Step(1);
    EXPECT_EQ(chooser->GetSelected(), 2);
    EXPECT_EQ(bench.TakeCalls(), std::vector<std::string>{"Skip 0 1"});
}
