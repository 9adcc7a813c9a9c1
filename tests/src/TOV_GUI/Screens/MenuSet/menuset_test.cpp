// Menu sets built from configuration texts and laid out on a pool of fake
// components for a recording host: capacity, centring, overflow, the
// default focus, class filtering, inactive options, events, invalid menus,
// entry delays, referenced options, the values of missing keys and the
// handlers' function calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Components/tovwidgets.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuButton.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetHost.h"
#include "menuset_kit.h"

namespace {

using menusetkit::ErrorLines;
using menusetkit::MenuSetBench;
using Calls = std::vector<std::string>;

// A menu set of one menu with the given list keys and options.
std::string OneMenu(const std::string& setKeys, const std::string& listKeys, const std::string& options)
{
    // The set is the first top-level object, as Build requires. The number put in for %n has at
    // least two digits, so place 1 is Dummy01. The closing newline lets further objects be
    // appended.
    return "Set = { Class = cGUIMenuSet DummyNameFormat = \"Dummy%n\" " + setKeys +
           " Menu = [ { Class = cGUIMenuList " + listKeys + " Options = [ " + options + " ] } ] }\n";
}

std::string Button(int size, const std::string& more = "")
{
    // Command 4 leaves no line on the recording screen for event 0, so tests that expect exact
    // calls see just what their handlers do. The trailing space allows several options to be
    // joined with +.
    return "{ Class = cGUIMenuButton Command = 4 Size = " + std::to_string(size) + " " + more + " } ";
}

TEST(MenuSetLayout, ActiveOptionsLandOnTheDummiesOfTheRule)
{
    // An orientation of 0 reads DummyNum, while 1 and 3 read DummyNumP. The expected placements
    // are written the way MenuSetBench::Placements prints them.
    struct Case {
        const char* name;
        std::string setKeys;
        std::string listKeys;
        std::string options;
        std::string pool;
        int orientation;
        std::string placements;
        int focus; // pool index of the default focus, -1 none
    };
    // Unless a row brings its own keys, it has DummyNum + 1 = 6 places in landscape and 3 + 1 = 4
    // in portrait.
    const std::string layout = "FirstDummy = 1 DummyNum = 5 DummyNumP = 3 AlignCenter = 1";
    // With centring the first number is FirstDummy + (capacity - total size) / 2 in integer
    // division. Two options of size 2 give 1 + (6 - 4) / 2 = 2, and the next one is 2 further, at
    // 4. A total of 7 in 4 places gives 1 + (-3 / 2) = 0, as the division rounds towards zero;
    // with OverflowAllowed the last option is dropped first, leaving 4 in 4 and a start at 1. A
    // capacity of -5 + 1 is raised to 0, so 4 + (0 - 2) / 2 = 3.
    const Case cases[] = {
        {"the capacity filled exactly starts at FirstDummy", layout, "", Button(2) + Button(2) + Button(2), "bbbb", 0,
         "0:Dummy01 1:Dummy03 2:Dummy05", 0},
        {"two options of size 2 centred in six places", layout, "", Button(2) + Button(2), "bbbb", 0,
         "0:Dummy02 1:Dummy04", 0},
        {"without centring from FirstDummy", "FirstDummy = 3 DummyNum = 5 DummyNumP = 5 AlignCenter = 0", "",
         Button(2) + Button(1), "bb", 0, "0:Dummy03 1:Dummy05", 0},
        {"portrait takes DummyNumP", layout, "", Button(2) + Button(2), "bbbb", 1, "0:Dummy01 1:Dummy03", 0},
        {"orientation 3 is portrait too", layout, "", Button(1), "bb", 3, "0:Dummy02", 0},
        {"no overflow: capacity 4, total 7, every option placed from FirstDummy - 1",
         "FirstDummy = 1 DummyNum = 3 DummyNumP = 3 AlignCenter = 1", "", Button(2) + Button(2) + Button(3), "bbbb",
         0, "0:Dummy00 1:Dummy02 2:Dummy04", 0},
        {"overflow trims from the end", "FirstDummy = 1 DummyNum = 3 DummyNumP = 3 AlignCenter = 1",
         "OverflowAllowed = 1", Button(2) + Button(2) + Button(3), "bbbb", 0, "0:Dummy01 1:Dummy03", 0},
        {"DefaultSelected 2 with two active options focuses pool position 2", layout, "DefaultSelected = 2",
         Button(2) + Button(2), "bbbb", 0, "0:Dummy02 1:Dummy04", 2},
        {"DefaultSelected 1 focuses the second option's component", layout, "DefaultSelected = 1",
         Button(2) + Button(2), "pbbb", 0, "1:Dummy02 2:Dummy04", 2},
        {"two options of one class take the first two free components in pool order", layout, "",
         Button(2) + Button(2), "pbpb", 0, "1:Dummy02 3:Dummy04", 1},
        {"an option no free component accepts is left out without advancing", layout, "",
         Button(2) + Button(2) + Button(2), "bpb", 0, "0:Dummy01 2:Dummy03", 0},
        {"a DefaultSelected past the pool focuses nothing", layout, "DefaultSelected = 7", Button(2), "bb", 0,
         "0:Dummy03", -1},
        {"a negative size counts as 0", layout, "", Button(-3) + Button(2), "bb", 0, "0:Dummy03 1:Dummy03", 0},
        {"a negative capacity counts as 0", "FirstDummy = 4 DummyNum = -5 DummyNumP = -5 AlignCenter = 1", "",
         Button(2), "b", 0, "0:Dummy03", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the bench, so it is already listening while the configuration is built.
        ErrorLines errors;
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneMenu(c.setKeys, c.listKeys, c.options)));
        bench.MakePool(c.pool);
        bench.Activate(0, c.orientation);
        EXPECT_EQ(bench.Placements(), c.placements);
        EXPECT_EQ(bench.set->GetActiveMenu(), 0);
        // DefaultSelected counts active options first: 1 in the pool "pbbb" is the second option,
        // which sits on component 2. A number beyond the active options is taken as a pool
        // position, and one beyond the pool leaves the focus null, seen here as -1.
        EXPECT_EQ(bench.PoolIndexOf(bench.screen.focused), c.focus);
        for (Qv::s32 i = 0; i < bench.pool.getCount(); ++i) {
            // The search for "1:" would also hit "11:", so this check holds for pools of up to ten
            // components.
            const bool placed = bench.Placements().find(std::to_string(i) + ":") != std::string::npos;
            // Checks both directions: a placed component must be active, and one left over must
            // not be, even when it has the focus.
            EXPECT_EQ(bench.pool[i]->IsActive(), placed) << "pool " << i;
        }
        // The message is evaluated only on failure, when there is a first line to show.
        EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
    }
}

TEST(MenuSetLayout, ThirtyThreeActiveOptionsLeaveTheLastOutWithOneLine)
{
    // 33 options of size 1 fit easily into 41 places and 40 components, so nothing but the limit
    // of 32 can leave one out.
    std::string options;
    for (int i = 0; i < 33; ++i)
        options += Button(1);
    ErrorLines errors;
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(OneMenu("FirstDummy = 1 DummyNum = 40 DummyNumP = 40 AlignCenter = 0", "", options)));
    bench.MakePool(std::string(40, 'b'));
    bench.Activate(0);
    EXPECT_EQ(bench.set->GetPlacements().getCount(), 32);
    // Index 32 is the 33rd option; -1 is the component id of an option bound to nothing.
    EXPECT_EQ(bench.Option(0, 32)->m_ComponentId, -1);
    EXPECT_EQ(errors.Count("more than 32 active options"), 1);
    // The same set is laid out again and the count stays at 1: the line is not repeated for a
    // later activation.
    bench.Activate(0);
    EXPECT_EQ(errors.Count("more than 32 active options"), 1);
}

TEST(MenuSetLayout, MissingLayoutKeysTakeTheirDefaultsWithOneLine)
{
    ErrorLines errors;
    MenuSetBench bench;
    // Of the layout keys only DummyNum is given. The missing DummyNumP then takes its value, 3,
    // while the bare set below, without either key, has 9 for both.
    ASSERT_TRUE(bench.Build("Set = { Class = cGUIMenuSet DummyNameFormat = \"D%n\" DummyNum = 3 Menu = [ { Class = "
                            "cGUIMenuList Options = [ " +
                            Button(2) + " ] } ] }"));
    EXPECT_EQ(bench.set->GetFirstDummy(), 1);
    EXPECT_EQ(bench.set->GetDummyNumP(), 3);
    EXPECT_FALSE(bench.set->GetAlignCenter());
    bench.MakePool("bb");
    bench.Activate(0, 1);
    bench.Activate(0, 0);
    // The portrait activation came first, so a single entry here also shows that a new layout
    // replaces the placements instead of adding to them.
    EXPECT_EQ(bench.Placements(), "0:D01");
    ASSERT_EQ(errors.Count("lacks FirstDummy, DummyNumP, AlignCenter"), 1) << errors.lines.front();
    EXPECT_EQ(errors.Count("Set:Menu"), 1);

    MenuSetBench bare;
    // Build succeeds without a Menu key because it asks for nothing more than a menu set as the
    // first object.
    ASSERT_TRUE(bare.Build("Set = { Class = cGUIMenuSet }"));
    EXPECT_EQ(bare.set->GetDummyNum(), 9);
    EXPECT_EQ(bare.set->GetDummyNumP(), 9);
}

TEST(MenuSetLayout, LongDummyNamesAreCutAt32BytesWithOneLine)
{
    ErrorLines errors;
    MenuSetBench bench;
    // The 40 characters alone pass the limit, so the number behind them is cut off and both
    // options end up with the same name, although their places are 1 and 3. Two names are
    // shortened, yet one line is logged.
    const std::string format(40, 'x');
    ASSERT_TRUE(bench.Build("Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                            "DummyNameFormat = \"" +
                            format + "%n\" Menu = [ { Class = cGUIMenuList Options = [ " + Button(2) + Button(2) +
                            " ] } ] }"));
    bench.MakePool("bb");
    bench.Activate(0);
    EXPECT_EQ(bench.Placements(), "0:" + std::string(32, 'x') + " 1:" + std::string(32, 'x'));
    EXPECT_EQ(errors.Count("longer than 32 bytes"), 1);
}

TEST(MenuSetLayout, EntryDelaysFollowThePlacementCounterUnlessGiven)
{
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(OneMenu("FirstDummy = 1 DummyNum = 9 DummyNumP = 9 AlignCenter = 0", "",
                                    Button(2) + Button(2) + Button(2, "Delay = 0.3") + Button(2, "Delay = -0.6") +
                                        Button(2, "Delay = -0.4"))));
    bench.MakePool("bbbbb");
    bench.Activate(0);
    // Without a delay of its own an option gets its position times 0.05. The option with 0.3
    // counts as a position too, so the fourth gets 3 * 0.05 = 0.15 and not 0.10. A Delay of -0.6
    // is treated as not given, while -0.4 is kept as it stands.
    const float expected[] = {0.0f, 0.05f, 0.3f, 0.15f, -0.4f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(bench.Button(i)->GetEntryDelay(), expected[i]) << "option " << i;
}

TEST(MenuSetLayout, AnInactiveOptionStaysUnboundAndNeverHearsEvents)
{
    MenuSetBench bench;
    // The handler listens to event 0, so an event that reached this option by mistake would show
    // up as a Play line.
    const std::string scripted = "{ Class = cScriptedGUIMenuButton IsActive = \"return false;\" "
                                 "EventHandlers = [ { Class = cSimpleFunctionMenuEventHandler Event = 0 "
                                 "Target = cRecordingMenuScreen Function = Play } ] } ";
    ASSERT_TRUE(bench.Build(OneMenu("FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0", "",
                                    Button(2) + scripted + Button(2))));
    bench.MakePool("bbb");
    bench.Activate(0);
    // The inactive option uses up neither places nor a component: the third option follows
    // directly at 1 + 2 = 3 and gets component 1.
    EXPECT_EQ(bench.Placements(), "0:Dummy01 1:Dummy03");
    EXPECT_EQ(bench.Option(0, 1)->m_ComponentId, -1);
    EXPECT_EQ(bench.Option(0, 2)->m_ComponentId, 1);
    // Drops what the activation itself recorded, so that the check below sees the events alone.
    bench.TakeCalls();
    // Component 2 is bound to nothing, component -1 to nothing either.
    bench.set->OnEvent(2, 0);
    // The unbound option's component id is -1 as well, so a plain comparison of ids would match it
    // and record "Play -1".
    bench.set->OnEvent(-1, 0);
    EXPECT_TRUE(bench.TakeCalls().empty());
}

TEST(MenuSetLayout, AnInvalidMenuHidesEveryComponentAndGoesBack)
{
    // Menu 0 is the one that exists: -1 lies just below the range, 1 just past its end and 99 far
    // beyond it.
    for (int menu : {-1, 1, 99}) {
        SCOPED_TRACE(menu);
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneMenu("FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0", "",
                                        Button(2) + Button(2))));
        bench.MakePool("bbp");
        bench.Activate(0);
        bench.TakeCalls();
        bench.Activate(menu);
        EXPECT_EQ(bench.TakeCalls(), Calls({"NavBack 0"}));
        // The failed change leaves the old menu number in place, although its components are
        // hidden and its placements are gone.
        EXPECT_EQ(bench.set->GetActiveMenu(), 0);
        for (Qv::s32 i = 0; i < bench.pool.getCount(); ++i)
            EXPECT_FALSE(bench.pool[i]->IsActive()) << i;
        // One hide belongs to each activation: the pool is also cleared before the valid menu is
        // laid out.
        EXPECT_EQ(bench.Button(0)->hides, 2);
        EXPECT_EQ(bench.set->GetPlacements().getCount(), 0);
    }
}

TEST(MenuSetLayout, EventsReachOnlyTheOptionBoundToTheComponent)
{
    MenuSetBench bench;
    const std::string handlers = "EventHandlers = [ { Class = cSimpleFunctionMenuEventHandler Event = 1 "
                                 "Target = cRecordingMenuScreen Function = Play } ]";
    ASSERT_TRUE(bench.Build(OneMenu("FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0", "",
                                    Button(2, handlers) + Button(2, handlers))));
    // The plain component comes first, so the two buttons are bound to components 1 and 2. Option
    // index and component id therefore differ, and a mix-up of the two would show.
    bench.MakePool("pbb");
    bench.Activate(0);
    bench.TakeCalls();
    // Of these three events the first alone counts: component 0 has no option, and the last event
    // has a number that the handlers do not listen to.
    bench.set->OnEvent(2, 1);
    bench.set->OnEvent(0, 1);
    bench.set->OnEvent(2, 0);
    // The handler passes the option's component id.
    EXPECT_EQ(bench.TakeCalls(), Calls({"Play 2"}));
    // Before any activation nothing is active.
    MenuSetBench idle;
    ASSERT_TRUE(idle.Build(OneMenu("", "", Button(2, handlers))));
    // Neither a pool nor an active menu exists here, so both calls have to return without touching
    // an option.
    idle.set->OnEvent(0, 1);
    idle.set->Refresh();
    EXPECT_TRUE(idle.TakeCalls().empty());
}

TEST(MenuSetLayout, AReferencedOptionTakesTheFirstEmptyPlace)
{
    MenuSetBench bench;
    // Shared is defined after the set that names it. The different Param values, 5 and 7, tell
    // which option ended up in which place.
    ASSERT_TRUE(bench.Build("Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                            "DummyNameFormat = \"Dummy%n\" Menu = [ { Class = cGUIMenuList Options = [ Shared " +
                            Button(2, "Param = 7") + " ] } ] }\n"
                                                     "Shared = { Class = cGUIMenuButton Command = 3 Param = 5 }\n"));
    ASSERT_EQ(bench.set->GetMenu(0)->m_Options.getCount(), 2);
    auto* first = dynamic_cast<cGUIMenuButton*>(bench.Option(0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Param, 5);
    bench.MakePool("bb");
    bench.Activate(0);
    bench.TakeCalls();
    bench.set->OnEvent(0, 0);
    // Event 0 on component 0 runs the referenced option's Command 3, which starts a game with that
    // option's own Param.
    EXPECT_EQ(bench.TakeCalls(), Calls({"StartGame 5"}));
}

TEST(MenuSetLayout, ListsTakeOneStructureOrNameAndDropItemsOfTheWrongClass)
{
    ErrorLines errors;
    MenuSetBench bench;
    // Menu is a single structure here instead of a list. Its options are an inline object of the
    // wrong class, the name of an object of the wrong class, and one proper button.
    ASSERT_TRUE(bench.Build("Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                            "Menu = { Class = cGUIMenuList Options = [ { Class = cGUIMenuList } Other " +
                            Button(2) +
                            " ] } }\n"
                            "Other = { Class = cGUIMenuSet }\n"));
    ASSERT_EQ(bench.set->GetMenuCount(), 1);
    // The wrong-class item is gone, the unresolved reference keeps an empty
    // place that the layout skips.
    EXPECT_EQ(bench.set->GetMenu(0)->m_Options.getCount(), 2);
    // One line comes from the inline item and one from the reference. The message tests for an
    // empty list because front() must not be called on one.
    EXPECT_EQ(errors.Count("not a cGUIMenuOption"), 2) << (errors.lines.empty() ? "" : errors.lines.front());
    bench.MakePool("b");
    bench.Activate(0);
    EXPECT_EQ(bench.set->GetPlacements().getCount(), 1);
}

TEST(MenuSetLayout, AnOptionOfAnUnknownComponentClassIsNeverPlaced)
{
    ErrorLines errors;
    MenuSetBench bench;
    // Each option fails or succeeds for its own reason: a class that is not registered, the
    // default component class, and a registered class that a button cannot use even though the
    // pool has such a component.
    ASSERT_TRUE(bench.Build(OneMenu("FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0", "",
                                    Button(2, "Component = cNoSuchComponent") + Button(2) +
                                        "{ Class = cGUIMenuButton Component = cFakePlainComponent } ")));
    ASSERT_EQ(errors.Count("no class \"cNoSuchComponent\""), 1) << errors.lines.front();
    EXPECT_EQ(errors.Count("Options:0:Component"), 1);
    bench.MakePool("bpb");
    bench.Activate(0);
    // The unknown class takes nothing; a button on a plain component
    // neither: buttons need menu button components.
    EXPECT_EQ(bench.Placements(), "0:Dummy01");
    // The refused first option did not move the layout on either, as the second one starts at
    // Dummy01.
    EXPECT_EQ(bench.Option(0, 0)->m_ComponentId, -1);
    EXPECT_EQ(bench.Option(0, 2)->m_ComponentId, -1);
}

// ---------------------------------------------------------------------------
// Handlers

TEST(MenuSetHandlers, FunctionHandlersPassTheirArgumentOrCallNothingWithoutATarget)
{
    // The expected calls are those of a single event, while errorLines is the total for the whole
    // case, building included.
    struct Case {
        const char* name;
        std::string handler;
        Calls expected;
        int errorLines;
    };
    // A target that cannot be reached is passed over silently, whereas an unknown class, an
    // unknown function or unfitting arguments log a line.
    const Case cases[] = {
        {"the function handler passes the component id",
         "{ Class = cSimpleFunctionMenuEventHandler Event = 0 Target = cRecordingMenuScreen Function = Play }",
         {"Play 1"},
         0},
        {"the parameter handler passes its Param object",
         "{ Class = cParamOwnerMenuEventHandler Event = 0 Target = cRecordingMenuScreen Function = Take "
         "Param = { Class = cGUIMenuList } }",
         {"Take cGUIMenuList"},
         0},
        {"a target the interface neither is nor exposes: no call",
         "{ Class = cSimpleFunctionMenuEventHandler Event = 0 Target = cGUIMenuList Function = Play }", {}, 0},
        {"the interface object itself is a target without the function: no call, one line",
         "{ Class = cSimpleFunctionMenuEventHandler Event = 0 Target = cGUIMenuInterface Function = Play }", {}, 1},
        {"an unknown target class: inert, one line",
         "{ Class = cSimpleFunctionMenuEventHandler Event = 0 Target = cNoSuchScreen Function = Play }", {}, 1},
        {"an unknown function: no call, one line",
         "{ Class = cSimpleFunctionMenuEventHandler Event = 0 Target = cRecordingMenuScreen Function = Jump }", {}, 1},
        {"a function of other arguments: no call, one line",
         "{ Class = cSimpleFunctionMenuEventHandler Event = 0 Target = cRecordingMenuScreen Function = Take }", {}, 1},
        {"another event: not triggered",
         "{ Class = cSimpleFunctionMenuEventHandler Event = 1 Target = cRecordingMenuScreen Function = Play }", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorLines errors;
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneMenu("FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0", "",
                                        Button(2, "EventHandlers = [ " + c.handler + " ]"))));
        // The plain component at 0 pushes the button to component 1, so "Play 1" cannot be
        // confused with an id left at 0.
        bench.MakePool("pb");
        bench.Activate(0);
        bench.TakeCalls();
        bench.set->OnEvent(1, 0);
        // The event is sent twice to tell the two results apart: the calls double, but an error
        // line is logged once.
        bench.set->OnEvent(1, 0);
        Calls twice = c.expected;
        twice.insert(twice.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(bench.TakeCalls(), twice);
        EXPECT_EQ(static_cast<int>(errors.lines.size()), c.errorLines)
            << (errors.lines.empty() ? "" : errors.lines.front());
    }
}

// ---------------------------------------------------------------------------
// The host's part

TEST(MenuSetHost, AMenuChangeWaitsUntilThePoolHasFinishedItsExit)
{
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build("Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                            "DummyNameFormat = \"D%n\" Menu = [ { Class = cGUIMenuList Options = [ " +
                            Button(2) + " ] } { Class = cGUIMenuList Options = [ " + Button(2) + Button(2) +
                            " ] } ] }"));
    bench.MakePool("bb");
    cGUIMenuSetHost host;
    // The bench gives up the set here but still owns the components. The host is declared after
    // the bench and so is destroyed first, while the components are still alive.
    host.SetMenuSet(bench.TakeSet());
    // The set keeps the interface it was given.
    auto* own = new tGUIMenuInterface<cRecordingMenuScreen>(&bench.screen);
    host.SetInterface(own);
    // The bench had already set an interface during Build, and SetInterface does not replace it.
    EXPECT_EQ(host.GetMenuSet()->m_MenuInterface, &bench.menuInterface);
    for (Qv::s32 i = 0; i < bench.pool.getCount(); ++i)
        host.AddToPool(bench.pool[i]);
    host.ActivateMenu(0, 0);
    EXPECT_EQ(host.GetMenuSet()->GetActiveMenu(), 0);
    // The request starts the exit: the fake button drops its active flag and stays busy until the
    // test clears FlagProcessing, which stands in for the end of the exit clip.
    host.RequestMenu(1);
    EXPECT_FALSE(bench.pool[0]->IsActive());
    // Component 0 is still busy, so this update must leave the old menu active and the request
    // waiting.
    host.Update(0);
    EXPECT_TRUE(host.HasPendingMenu());
    EXPECT_EQ(host.GetMenuSet()->GetActiveMenu(), 0);
    // Menu 0 had placed one component, so one flag is enough to clear. Menu 1 places two, which is
    // why both are cleared further down.
    bench.pool[0]->ClearFlags(GUI::cGUIComponent::FlagProcessing);
    host.Update(0);
    EXPECT_FALSE(host.HasPendingMenu());
    EXPECT_EQ(host.GetMenuSet()->GetActiveMenu(), 1);
    EXPECT_EQ(host.GetMenuSet()->GetPlacements().getCount(), 2);
    bench.TakeCalls();
    // The options of menu 1 have no handlers, so the event goes through the host without leaving a
    // line.
    host.OnComponentEvent(0, 1);
    EXPECT_TRUE(bench.TakeCalls().empty());
    // A request for -1 is held like any other and not taken for "nothing pending". Once the pool
    // is idle it reaches the set as an invalid menu, which answers by going back.
    host.RequestMenu(-1);
    bench.pool[0]->ClearFlags(GUI::cGUIComponent::FlagProcessing);
    bench.pool[1]->ClearFlags(GUI::cGUIComponent::FlagProcessing);
    host.Update(0);
    EXPECT_EQ(bench.TakeCalls(), Calls({"NavBack 0"}));
}

} // namespace
