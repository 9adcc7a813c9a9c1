// The button options of menu sets on fake menu buttons for a recording
// host: the ten commands, the host's checks before a selection, complex
// buttons calling the host by name, scripted buttons and their snippets, the
// caption drawing filter on the program's own menu button movie, and keys a
// configuration may not set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuButton.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetHost.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "menuset_kit.h"
#include "scene/scene.h"
#include "support/gui/guishell.h"

namespace {

using menusetkit::ErrorLines;
using menusetkit::MenuSetBench;
using menusetkit::Str;
using Calls = std::vector<std::string>;

// Wraps option text in a set with a single list, so the options are found as Option(0, 0),
// Option(0, 1) and so on. The text may hold several entries separated by spaces, as the tests with
// two or three buttons do.
std::string OneOption(const std::string& option)
{
    return "Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
           "DummyNameFormat = \"Dummy%n\" Menu = [ { Class = cGUIMenuList Options = [ " +
           option + " ] } ] }\n";
}

// The same handler for events 0 and 1. On event 0 its "Play 0" comes after the button's own
// action, which shows the order; on event 1 it appears without a selection.
const std::string kPlayOnFocus = "EventHandlers = [ { Class = cSimpleFunctionMenuEventHandler Event = 0 "
                                 "Target = cRecordingMenuScreen Function = Play } "
                                 "{ Class = cSimpleFunctionMenuEventHandler Event = 1 "
                                 "Target = cRecordingMenuScreen Function = Play } ]";

TEST(MenuButtonOptions, CommandsReachTheHostWithParamAndTargetScreen)
{
    struct Case {
        int command;
        Calls expected;
        int errorLines;
    };
    // Each row expects the command's own call first and the event handler's after it: command 0
    // with Param 3 and TargetScreen Options records "NavToScreen Options 3", then "Play 0". The
    // values 12 and -1 are no commands: they cost one log line and call nothing, but the handler
    // still runs.
    const Case cases[] = {
        {0, {"NavToScreen Options 3", "Play 0"}, 0}, {1, {"NavBack 3", "Play 0"}, 0},
        {2, {"StartPurchase 3", "Play 0"}, 0},       {3, {"StartGame 3", "Play 0"}, 0},
        {4, {"Play 0"}, 0},                          {5, {"OpenEula", "Play 0"}, 0},
        {6, {"OpenPrivacyPolicy", "Play 0"}, 0},     {7, {"OpenCodeOfConduct", "Play 0"}, 0},
        {8, {"RestorePurchases", "Play 0"}, 0},      {9, {"ManagePersonalData", "Play 0"}, 0},
        {12, {"Play 0"}, 1},                         {-1, {"Play 0"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ErrorLines errors;
        MenuSetBench bench;
        ASSERT_TRUE(bench.Build(OneOption("{ Class = cGUIMenuButton Command = " + std::to_string(c.command) +
                                          " Param = 3 TargetScreen = Options " + kPlayOnFocus + " }")));
        bench.MakePool("b");
        bench.Activate(0);
        // Activation itself makes the host record calls, so they are dropped here and the
        // comparison below sees only what the event caused.
        bench.TakeCalls();
        bench.set->OnEvent(0, 0);
        EXPECT_EQ(bench.TakeCalls(), c.expected);
        EXPECT_EQ(errors.Count("command"), c.errorLines);
        if (c.errorLines) {
            // The line must also name the place in the configuration, down to the index of the
            // option and the key.
            EXPECT_EQ(errors.Count("(configuration in memory), Set:Menu:0:Options:0:Command"), 1) << errors.lines[0];
        }
    }
}

TEST(MenuButtonOptions, ARefusedCheckDropsTheSelectionAndItsHandlersOnly)
{
    // Each text stays open and ends in a space, so that the checks and handlers can be appended.
    // All three pass 9, which keeps the button's action apart from the handler's "Play 0".
    const std::string kinds[] = {
        "{ Class = cGUIMenuButton Command = 3 Param = 9 ",
        "{ Class = cComplexGUIMenuButton Target = cRecordingMenuScreen OnSelected = Play Param = 9 ",
        "{ Class = cScriptedGUIMenuButton Target = cRecordingMenuScreen OnSelected = \"this.Interface.Play(9);\" ",
    };
    const char* actions[] = {"StartGame 9", "Play 9", "Play 9"};
    struct Case {
        const char* checks;
        int online;
        int table;
        Calls beforeAction; // the host's answers asked for
        bool runs;
    };
    // Only the answer 1 lets a check pass; 2 is refused like 0. The online check is asked first
    // and its refusal ends the matter: with online 2 and table 1 the host records "CheckOnline"
    // but no "CheckTable". The last row has no checks, so the host is not asked and its two 0
    // answers do not count.
    const Case cases[] = {
        {"OnlineCheck = 1", 0, 1, {"CheckOnline"}, false},
        {"OnlineCheck = 1", 1, 1, {"CheckOnline"}, true},
        {"TableCheck = 1", 1, 0, {"CheckTable"}, false},
        {"OnlineCheck = 1 TableCheck = 1", 1, 0, {"CheckOnline", "CheckTable"}, false},
        {"OnlineCheck = 1 TableCheck = 1", 2, 1, {"CheckOnline"}, false},
        {"OnlineCheck = 1 TableCheck = 1", 1, 1, {"CheckOnline", "CheckTable"}, true},
        {"", 0, 0, {}, true},
    };
    for (int kind = 0; kind < 3; ++kind) {
        for (const Case& c : cases) {
            SCOPED_TRACE(kinds[kind] + std::string(c.checks) + " online " + std::to_string(c.online) + " table " +
                         std::to_string(c.table));
            MenuSetBench bench;
            ASSERT_TRUE(bench.Build(OneOption(kinds[kind] + c.checks + " " + kPlayOnFocus + " }")));
            bench.MakePool("b");
            bench.Activate(0);
            bench.screen.onlineAnswer = c.online;
            bench.screen.tableAnswer = c.table;
            bench.TakeCalls();
            bench.set->OnEvent(0, 0);
            Calls expected = c.beforeAction;
            // A refused check drops the button's action and the handler of event 0 together, so
            // both are expected or neither is.
            if (c.runs) {
                expected.push_back(actions[kind]);
                expected.push_back("Play 0");
            }
            EXPECT_EQ(bench.TakeCalls(), expected);
            // Handlers of other events still run, without checks.
            bench.set->OnEvent(0, 1);
            EXPECT_EQ(bench.TakeCalls(), Calls({"Play 0"}));
        }
    }
}

TEST(MenuButtonOptions, TheBaseButtonShowsItsCaptionAndTooltipKeys)
{
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build(OneOption("{ Class = cGUIMenuButtonBase Caption = PLAY Tooltip = PLAY_TIP } "
                                      "{ Class = cGUIMenuButton Caption = BACK Command = 1 }")));
    bench.MakePool("bb");
    bench.Activate(0);
    EXPECT_EQ(Str(bench.Button(0)->GetCaptionKey()), "PLAY");
    EXPECT_EQ(Str(bench.Button(0)->GetTooltipKey()), "PLAY_TIP");
    EXPECT_EQ(Str(bench.Button(1)->GetCaptionKey()), "BACK");
    EXPECT_EQ(bench.Button(0)->activations, 1);
}

TEST(MenuButtonOptions, LongKeysAreCutAt64BytesWithOneLine)
{
    // Declared ahead of the bench so that lines logged while the configuration is being built are
    // counted too.
    ErrorLines errors;
    MenuSetBench bench;
    // Six bytes over the limit: the first 64 are kept and the rest is dropped, and the button
    // still gets a usable key.
    const std::string key(70, 'K');
    ASSERT_TRUE(bench.Build(OneOption("{ Class = cGUIMenuButton Caption = " + key + " }")));
    bench.MakePool("b");
    bench.Activate(0);
    EXPECT_EQ(Str(bench.Button(0)->GetCaptionKey()), std::string(64, 'K'));
    // Both counts look at the same log line, once for its message and once for the path of the
    // key.
    EXPECT_EQ(errors.Count("longer than 64 bytes"), 1);
    EXPECT_EQ(errors.Count("Options:0:Caption"), 1);
}

TEST(MenuButtonOptions, AComplexButtonAsksTheHostForItsLookCaptionAndPresence)
{
    MenuSetBench bench;
    // The first button names no host functions for its look, the second gets its disabled state
    // and caption from the host, and the third only its presence.
    ASSERT_TRUE(bench.Build(OneOption(
        "{ Class = cComplexGUIMenuButton Target = cRecordingMenuScreen OnSelected = Play Caption = PLAIN } "
        "{ Class = cComplexGUIMenuButton Target = cRecordingMenuScreen OnSelected = Buy IsDisabled = Disabled "
        "GetCaptionText = Caption Caption = UNUSED } "
        "{ Class = cComplexGUIMenuButton Target = cRecordingMenuScreen OnSelected = Hide IsActive = Shown }")));
    bench.MakePool("bbb");
    bench.screen.disabledAnswer = 1;
    bench.screen.shownAnswer = 0;
    bench.Activate(0);
    // The host functions receive the option's OnSelected name, so one function can serve several
    // buttons: the option with OnSelected = Buy gives "Disabled Buy". Presence is asked before any
    // look, and the first button, which names none of these functions, causes no call.
    EXPECT_EQ(bench.TakeCalls(), Calls({"Shown Hide", "Disabled Buy", "Caption Buy", "SetDefaultFocused"}));
    EXPECT_EQ(bench.Placements(), "0:Dummy01 1:Dummy03");
    // The option that the host hides takes no component, so its id stays at -1 although the pool
    // has a third button to give.
    EXPECT_EQ(bench.Option(0, 2)->m_ComponentId, -1);
    // Enabled without IsDisabled at every refresh, even after something
    // disabled its component; the caption by key.
    EXPECT_TRUE(bench.Button(0)->IsEnabledLook());
    EXPECT_EQ(Str(bench.Button(0)->GetCaptionKey()), "PLAIN");
    bench.Button(0)->Disable();
    bench.set->Refresh();
    EXPECT_TRUE(bench.Button(0)->IsEnabledLook());
    // The host's answers: disabled, and a caption text that drops the key.
    EXPECT_FALSE(bench.Button(1)->IsEnabledLook());
    EXPECT_EQ(Str(bench.Button(1)->GetCaptionKey()), "");
    bench.screen.disabledAnswer = 0;
    bench.set->Refresh();
    EXPECT_TRUE(bench.Button(1)->IsEnabledLook());
    EXPECT_EQ(bench.Button(0)->activations, 2);
    bench.TakeCalls();
    // Without a Param in the configuration the function named by OnSelected is called with 0.
    bench.set->OnEvent(0, 0);
    EXPECT_EQ(bench.TakeCalls(), Calls({"Play 0"}));
}

TEST(MenuButtonOptions, AComplexButtonWithoutATargetObjectCallsNothing)
{
    MenuSetBench bench;
    // The host is a cRecordingMenuScreen, so a Target naming another class leaves the button
    // without an object to call. Each of the four function names then falls back to its default:
    // selecting does nothing, the button is active and enabled, and the caption comes from its
    // key.
    ASSERT_TRUE(bench.Build(OneOption("{ Class = cComplexGUIMenuButton Target = cGUIMenuList OnSelected = Play "
                                      "IsActive = Shown IsDisabled = Disabled GetCaptionText = Caption "
                                      "Caption = FALLBACK }")));
    bench.MakePool("b");
    bench.Activate(0);
    bench.set->OnEvent(0, 0);
    // The one recorded call comes from activating the set, not from the button.
    EXPECT_EQ(bench.TakeCalls(), Calls({"SetDefaultFocused"}));
    EXPECT_TRUE(bench.Button(0)->IsActive());
    EXPECT_TRUE(bench.Button(0)->IsEnabledLook());
    EXPECT_EQ(Str(bench.Button(0)->GetCaptionKey()), "FALLBACK");
}

TEST(MenuButtonOptions, ScriptedIsActiveIsTrueOnlyForTheBooleanTrue)
{
    struct Case {
        const char* snippet;
        bool active;
        int errorLines;
    };
    // A snippet that runs to its end must return the boolean true: 1, false and no return value
    // all make the button inactive. A snippet that fails while running, does not compile or is
    // absent leaves the button active, so a script error cannot make a menu entry disappear. Only
    // the compile failure adds the line counted here.
    const Case cases[] = {
        {"return true;", true, 0},
        {"return 1;", false, 0},
        {"return false;", false, 0},
        {"local x = 1;", false, 0},
        {"return this.NoSuchFunction();", true, 0},
        {"return (;", true, 1},
        {nullptr, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snippet ? c.snippet : "(none)");
        ErrorLines errors;
        MenuSetBench bench;
        const std::string isActive = c.snippet ? std::string("IsActive = \"") + c.snippet + "\"" : "";
        ASSERT_TRUE(bench.Build(OneOption("{ Class = cScriptedGUIMenuButton " + isActive + " }")));
        bench.MakePool("b");
        bench.Activate(0);
        EXPECT_EQ(bench.Button(0)->IsActive(), c.active);
        EXPECT_EQ(errors.Count("does not compile"), c.errorLines);
        if (c.errorLines) {
            EXPECT_EQ(errors.Count("Options:0:IsActive"), 1) << errors.lines[0];
            EXPECT_EQ(errors.Count("cSQScript::Create:1:"), 1) << errors.lines[0];
        }
    }
}

TEST(MenuButtonOptions, ScriptedCheckComponentSeesTheCandidateAndAcceptsOnError)
{
    struct Case {
        const char* snippet;
        std::string placements;
    };
    // Acceptance needs the boolean true here as well, so 1 refuses the component just as false
    // does, while a snippet that fails at run time accepts it.
    const Case cases[] = {
        {"return this.Button != null;", "1:Dummy01"},
        {"return this.NoSuchFunction();", "1:Dummy01"},
        {"return false;", ""},
        {"return 1;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snippet);
        MenuSetBench bench;
        ASSERT_TRUE(
            bench.Build(OneOption(std::string("{ Class = cScriptedGUIMenuButton CheckComponent = \"") + c.snippet +
                                  "\" OnRefresh = \"this.Button.SetCaption(\\\"REFRESHED\\\");\" }")));
        // The first component in the pool is not taken even when the snippet accepts, which is why
        // the accepted rows expect index 1 and not 0.
        bench.MakePool("pb");
        bench.Activate(0);
        EXPECT_EQ(bench.Placements(), c.placements);
        // The candidate is in Button only while the snippet runs.
        auto* button = dynamic_cast<cScriptedGUIMenuButton*>(bench.Option(0, 0));
        ASSERT_NE(button, nullptr);
        // After a refusal no candidate may linger in Button; after a placement it holds the
        // component the option was given, the second of the pool.
        EXPECT_EQ(button->GetButton(), c.placements.empty() ? nullptr : bench.pool[1]);
    }
}

TEST(MenuButtonOptions, ScriptedButtonsReachTheInterfaceAndTheirButton)
{
    MenuSetBench bench;
    // The snippet passes through two levels of quoting: the C++ literal leaves \" in the
    // configuration, which becomes a plain quote in the script. IsActive returns true only if
    // Interface is already set, so the button being placed at all proves that Interface is filled
    // in before that snippet runs.
    ASSERT_TRUE(bench.Build(OneOption("{ Class = cScriptedGUIMenuButton Target = cRecordingMenuScreen "
                                      "IsActive = \"return this.Interface != null;\" "
                                      "OnSelected = \"this.Interface.Play(4);\" "
                                      "OnRefresh = \"this.Button.SetCaption(\\\"REFRESHED\\\"); "
                                      "this.Button.SetAnimDelay(0.5);\" }")));
    bench.MakePool("b");
    bench.Activate(0);
    auto* button = dynamic_cast<cScriptedGUIMenuButton*>(bench.Option(0, 0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetButton(), bench.pool[0]);
    EXPECT_EQ(Str(bench.Button(0)->GetCaptionKey()), "REFRESHED");
    EXPECT_FLOAT_EQ(bench.Button(0)->GetEntryDelay(), 0.5f);
    bench.TakeCalls();
    bench.set->OnEvent(0, 0);
    // There are no event handlers in this configuration, so the single call comes from the
    // OnSelected snippet.
    EXPECT_EQ(bench.TakeCalls(), Calls({"Play 4"}));
    // Refresh runs OnRefresh again.
    bench.Button(0)->SetCaption(Qv::PureString("OTHER"));
    bench.set->Refresh();
    EXPECT_EQ(Str(bench.Button(0)->GetCaptionKey()), "REFRESHED");
}

TEST(MenuButtonOptions, RunTimeKeysInAConfigurationAreIgnoredWithOneLine)
{
    ErrorLines errors;
    MenuSetBench bench;
    ASSERT_TRUE(bench.Build("Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 5 DummyNumP = 5 AlignCenter = 0 "
                            "Menu = [ { Class = cGUIScriptedMenuList Interface = Set Target = cRecordingMenuScreen "
                            "OnPreActivate = \"this.Interface.Play(1);\" "
                            "Options = [ { Class = cScriptedGUIMenuButton Interface = Set Button = Set } ] } ] }"));
    // Three keys are refused: Interface on the list, and Interface and Button on the option. Each
    // gets its own line, and the build still succeeds.
    EXPECT_EQ(errors.Count("is set at run time"), 3);
    EXPECT_EQ(errors.Count("Set:Menu:0:Interface"), 1);
    EXPECT_EQ(errors.Count("Options:0:Button"), 1);
    bench.MakePool("b");
    bench.TakeCalls();
    bench.Activate(0);
    // The scripted menu's snippet reaches the host through its Interface.
    EXPECT_EQ(bench.TakeCalls(), Calls({"Play 1", "SetDefaultFocused"}));
}

TEST(MenuButtonOptions, SnippetsComeOnlyFromTheProgramsGUIConfiguration)
{
    // No GUI shell exists yet at this point, so the name for configurations in memory is accepted
    // without any data directory, while a bare package name is not.
    EXPECT_TRUE(cGUIMenuSnippet::IsTrustedSource(Qv::PureString(cConfigSerializer::InMemoryFileName)));
    EXPECT_FALSE(cGUIMenuSnippet::IsTrustedSource(Qv::PureString("table.qvp|pause_menu.cfg")));
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    const std::string data = ZZ_PROGRAM_DATA_DIR;
    // With the shell up, a source counts when its package is gui_cfg.qvp in the program's data
    // directory; the entry after the bar may lie in a subfolder. Another package in that directory
    // is refused, and so is a gui_cfg.qvp from elsewhere.
    EXPECT_TRUE(cGUIMenuSnippet::IsTrustedSource(Qv::PureString((data + "gui_cfg.qvp|main_menu.cfg").c_str())));
    EXPECT_TRUE(
        cGUIMenuSnippet::IsTrustedSource(Qv::PureString((data + "gui_cfg.qvp|mirrored/main_menu.cfg").c_str())));
    EXPECT_FALSE(cGUIMenuSnippet::IsTrustedSource(Qv::PureString((data + "tables/t.qvp|pause_menu.cfg").c_str())));
    EXPECT_FALSE(cGUIMenuSnippet::IsTrustedSource(Qv::PureString("/tmp/gui_cfg.qvp|main_menu.cfg")));
}

// A movie of the program's GUI packages, loaded on the GUI shell.
class ProgramMovie {
public:
    // Sets up everything the movie needs before creating it: the limits for open files and
    // packages first, then the type information, then the shell on the program's data, and the
    // movie last.
    explicit ProgramMovie(const char* file)
    {
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // Raised only when it is smaller, so a larger size set earlier in the same test program is
        // kept.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::TypeInfo::update();
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString(file)));
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        // The movie is initialized before the graphics library is initialized and uploaded, and
        // PostInitialize follows only after the upload. Keep the four steps in this order.
        movie->Initialize(m_Repository, &lib, &m_Scene);
        lib.Initialize(false);
        lib.Upload();
        movie->PostInitialize();
    }
    // Releases the group, whose components were given the movie, and then the movie, while the
    // shell, scene and repository still exist. Left to the members' own destruction, which runs in
    // reverse order of declaration, those three would go first.
    ~ProgramMovie()
    {
        group.reset();
        movie = Qv::SharedPointer<cGUIQVMovie>();
    }

    Qv::SharedPointer<cGUIQVMovie> movie;
    std::unique_ptr<GUI::cGUIComponentGroup> group = std::make_unique<GUI::cGUIComponentGroup>();

private:
    // Declared ahead of the shell, so it exists before the shell is created and is destroyed after
    // it.
    MenuSetBench m_Bench; // the script VM and the class registry
    // A pointer, because the shell may only be created once the constructor's body has set the
    // limits above.
    std::unique_ptr<zzgui::GuiShell> m_Shell;
    Qv::Fp::Scene m_Scene;
    Qv::LoadRepository m_Repository;
};

// The caption filter needs caption nodes: the program's own menu button
// movie, whose captions draw upper-cased; the second button's is switched to
// draw as typed.
TEST(MenuButtonOptions, UpperCaseChoosesComponentsByTheirCaptionsDrawing)
{
    ProgramMovie program("menubutton.cfg");
    GUI::cGUIComponentGroup* group = program.group.get();
    auto* upper =
        new cMenuButtonComponent(group, program.movie, Qv::PureString("Root.Button0"), 0, -1.0f, nullptr, true);
    auto* typed =
        new cMenuButtonComponent(group, program.movie, Qv::PureString("Root.Button1"), 1, -1.0f, nullptr, true);
    // Makes sure that the movie's captions really draw upper-cased; otherwise the switch below
    // would leave both buttons alike and the cases would prove nothing.
    ASSERT_TRUE(cGUIMenuButtonBase::DrawsUpperCase(upper));
    ASSERT_NE(typed->m_Caption.AsTextNode(), nullptr);
    typed->m_Caption.AsTextNode()->m_ToUpperCase = false;
    cFakePlainComponent plain(2);
    struct Case {
        int upperCase;
        bool takesUpper;
        bool takesTyped;
    };
    // 0 takes only captions drawn as typed, 1 only upper-cased ones and 2 both. The -3 behaves
    // like 1, so a negative value does not turn the filter off.
    const Case cases[] = {{0, false, true}, {1, true, false}, {2, true, true}, {-3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upperCase);
        cGUIMenuButton option;
        option.m_UpperCase = static_cast<signed char>(c.upperCase);
        EXPECT_EQ(option.CheckComponent(upper) != 0, c.takesUpper);
        EXPECT_EQ(option.CheckComponent(typed) != 0, c.takesTyped);
        // A component that is no menu button is refused under each setting, even under 2, which
        // takes both kinds of caption.
        EXPECT_EQ(option.CheckComponent(&plain), 0);
    }
}

// The pool a menu screen hosts its menu on: the root screen's movie as the
// program packs it carries "Root.Buttons.Menu01" to "Menu07".
TEST(MenuButtonOptions, TheHostsPoolIsTheMoviesNumberedMenuButtons)
{
    ProgramMovie program("kor_collection_screen.cfg");
    GUI::cGUIComponentGroup& group = *program.group;
    cGUIMenuSetHost host;
    // The pool's size comes from the movie: seven numbered buttons give seven components, all of
    // them in the group.
    ASSERT_EQ(host.CreatePool(&group, program.movie), 7);
    ASSERT_EQ(group.GetComponentCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        auto* button = dynamic_cast<cMenuButtonComponent*>(host.GetPool()[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->IsInert());
        // Ids count from 0 while the movie's names count from 01, so "Menu01" has id 0. The entry
        // delay grows by 0.05 with each id: the button with id 3 starts at 0.15.
        EXPECT_EQ(button->GetId(), i);
        EXPECT_FLOAT_EQ(button->GetEntryDelay(), 0.05f * static_cast<float>(i));
        // The menu set activates the buttons it places, not the group.
        EXPECT_FALSE(button->IsEnabled());
    }
    // Activating the whole group must leave the pool's buttons inactive, or buttons that no option
    // uses would show up beside the placed ones.
    group.Activate();
    EXPECT_FALSE(host.GetPool()[0]->IsActive());
}

} // namespace
