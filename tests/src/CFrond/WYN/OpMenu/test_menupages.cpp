// The menu's own pages on the table host with scripted keys and logic time:
// messages, questions, menus, folders and the focus routers, a walk through
// a whole menu tree, and the pages drawn in the sample table's small font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "src/CFrond/WYN/Display/dmdtest.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/FRFont.h"
#include "CFrond/WYN/OpMenu/FocusRouters.h"
#include "CFrond/WYN/OpMenu/GUIPages.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "platform_glue.h"
#include "support/callrecord.h"
#include "support/profile/profilefile.h"
#include "user_profile.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "menutest.h"
#include "play_table.h"
#include "support/logic/logicengine.h"
#include "support/logic/logicinterface.h"
#include "support/testsupport.h"

using menutest::childNames;
using menutest::joined;
using menutest::kBack;
using menutest::kEnter;
using menutest::kLeft;
using menutest::kRight;
using menutest::nameOf;
using menutest::MenuTable;
using menutest::pageLog;
using menutest::soundLog;
using menutest::utf8;

// "MenuTestProbe": its slot "hit" logs "<name>:<the focused page>" in the
// page log, so a test sees where the focus was when a signal came.
class MenuTestProbe : public FRTarget {
    FR_NODE(MenuTestProbe, FRTarget);
    void Onhit()
    {
        const OperatorMenu* menu =
            static_cast<OperatorMenu*>(m_Engine->GetTypeManager().GetSingleton("OperatorMenu"));
        pageLog().push_back(nameOf(this) + ":" + nameOf(menu ? menu->GetFocused() : nullptr));
    }
};

FR_NODE_BEGIN(MenuTestProbe, "MenuTestProbe")
    FR_SLOT("hit", Onhit);
FR_NODE_END()

namespace {

using PageTable = menutest::OpenMenuTable;

Qv::u32 keyBits(char key)
{
    switch (key) {
    case 'E':
        return kEnter;
    case 'B':
        return kBack;
    case 'L':
        return kLeft;
    case 'R':
        return kRight;
    default:
        return 0;
    }
}

} // namespace

TEST(MenuPages, MessagesCloseByAKeyAfterMinTimeOrByTimeAfterMaxTime)
{
    struct Step {
        float dt;
        Qv::u32 key;
    };
    struct Case {
        const char* name;
        std::vector<std::string> props;
        bool takenTwice;
        std::vector<Step> steps;
        // The probes' entries, "|" after each step.
        const char* signals;
        const char* sounds;
    } cases[] = {
        {"defaults, a key", {}, false, {{0.5f, kEnter}}, "Cancel:Page|", "snd_enter"},
        {"defaults, time", {}, false, {{1.0f, 0}, {0.75f, 0}, {0.5f, 0}, {0.5f, kBack}}, "||Done:Page||",
         "snd_back"},
        {"an early key refused", {"m.MinTime = 1"}, false, {{0.5f, kEnter}, {0.6f, kLeft}}, "|Cancel:Page|",
         "snd_failed, snd_nav_left"},
        {"MinTime above MaxTime", {"m.MinTime = 3"}, false, {{2.5f, kRight}}, "Done:Page|", "snd_failed"},
        {"a key and time in one step", {}, false, {{2.5f, kEnter}}, "Cancel:Page|", "snd_enter"},
        {"taken twice", {}, true, {{0.5f, kBack}}, "Cancel:Page|", "snd_back"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"p = MenuTestPage('Page')", "om.connect('Childs', p, 'parent')",
                                          "m = GUIMessage('Msg')", "d = MenuTestProbe('Done')",
                                          "x = MenuTestProbe('Cancel')", "m.connect('done', d, 'hit')",
                                          "m.connect('cancel', x, 'hit')"};
        lines.insert(lines.end(), c.props.begin(), c.props.end());
        PageTable t(lines);
        GUIMessage& m = t.page<GUIMessage>("m");
        m.OnsetFocus();
        if (c.takenTwice)
            m.OnsetFocus();
        ASSERT_EQ(t.focus(), "Msg") << c.name;
        for (const Step& s : c.steps) {
            t.step(s.key, s.dt);
            pageLog().push_back("|");
        }
        std::string entries;
        for (const std::string& n : pageLog())
            if (n == "|" || n.find(':') != std::string::npos)
                entries += n;
        EXPECT_EQ(entries, c.signals) << c.name;
        EXPECT_EQ(joined(soundLog()), c.sounds) << c.name;
        EXPECT_EQ(t.focus(), "Page") << c.name;
    }
}

TEST(MenuPages, MessagesCountTheirLinesWhenTheyTakeTheFocus)
{
    struct Case {
        std::vector<std::string> props;
        int count;
    } cases[] = {{{}, 0},
                 {{"m.Line2 = 'ONE'"}, 1},
                 {{"m.Line1 = 'A'", "m.Line3 = 'C'"}, 2},
                 {{"m.Line1 = 'A'", "m.Line2 = 'B'", "m.Line3 = 'C'", "m.Line4 = 'D'"}, 4}};
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"m = GUIMessage('Msg')"};
        lines.insert(lines.end(), c.props.begin(), c.props.end());
        PageTable t(lines);
        GUIMessage& m = t.page<GUIMessage>("m");
        EXPECT_EQ(m.lineCount, 0);
        EXPECT_EQ(m.MaxTime, 2.0f);
        EXPECT_EQ(m.MinTime, 0.0f);
        m.OnsetFocus();
        EXPECT_EQ(m.lineCount, c.count);
    }
}

TEST(MenuPages, QuestionsAnswerByEnterAndBack)
{
    struct Case {
        bool defaultAnswer;
        const char* keys;
        const char* answer;
        const char* sounds;
    } cases[] = {
        {true, "E", "True:Page", "snd_enter"},
        {true, "B", "False:Page", "snd_back"},
        {false, "E", "False:Page", "snd_enter"},
        {false, "B", "True:Page", "snd_back"},
        {false, "RB", "True:Page", "snd_nav_right, snd_back"},
        {true, "RLLE", "False:Page", "snd_failed, snd_nav_left, snd_failed, snd_enter"},
        {false, "LRE", "True:Page", "snd_failed, snd_nav_right, snd_enter"},
    };
    for (const Case& c : cases) {
        PageTable t({"p = MenuTestPage('Page')", "om.connect('Childs', p, 'parent')", "q = GUIQuestion('Question')",
                     std::string("q.Default = ") + (c.defaultAnswer ? "True" : "False"), "y = MenuTestProbe('True')",
                     "n = MenuTestProbe('False')", "q.connect('True', y, 'hit')", "q.connect('False', n, 'hit')"});
        GUIQuestion& q = t.page<GUIQuestion>("q");
        q.OnsetFocus();
        EXPECT_EQ(q.answer, c.defaultAnswer);
        for (const char* k = c.keys; *k; ++k)
            t.step(keyBits(*k));
        EXPECT_EQ(joined(pageLog()), c.answer) << c.keys;
        EXPECT_EQ(joined(soundLog()), c.sounds) << c.keys;
        EXPECT_EQ(t.focus(), "Page");
    }
}

TEST(MenuPages, MenusWrapApplyTheirDefaultAndLeaveToTheirParent)
{
    std::vector<std::string> lines = {"m = GUIMenu('Menu')", "om.connect('Childs', m, 'parent')",
                                      "r = ReplicatorFocus('Rep')", "m.connect('Childs', r, 'input')",
                                      "two = GUIMenu('Two')", "two.default = 3", "keep = GUIMenu('Keep')",
                                      "keep.default = -1", "empty = GUIMenu('Empty')", "empty.tag = 'E'",
                                      "x = MenuTestProbe('Exit')", "om.connect('needAnExit', x, 'hit')",
                                      "r2 = ReplicatorFocus('Rep2')", "two.connect('Childs', r2, 'input')"};
    for (int i = 1; i <= 5; ++i)
        lines.push_back("c" + std::to_string(i) + " = MenuTestPage('C" + std::to_string(i) + "')");
    for (int i = 1; i <= 5; ++i)
        lines.push_back("r.connect('Signal" + std::to_string(i) + "', c" + std::to_string(i) + ", 'parent')");
    lines.insert(lines.end(), {"r.connect('Signal6', two, 'parent')", "r.connect('Signal7', keep, 'parent')",
                               "r.connect('Signal8', empty, 'parent')", "a = MenuTestPage('A')",
                               "b = MenuTestPage('B')", "r2.connect('Signal1', a, 'parent')",
                               "r2.connect('Signal2', b, 'parent')", "a2 = MenuTestPage('A2')",
                               "keep.connect('Childs', a2, 'parent')"});
    PageTable t(lines);
    GUIMenu& m = t.page<GUIMenu>("m");
    EXPECT_EQ(childNames(m), "C1, C2, C3, C4, C5, Two, Keep, Empty");
    EXPECT_EQ(t.focus(), "Menu");
    // Left from the first child wraps to the last, right from there back.
    struct Step {
        char key;
        int selected;
    } steps[] = {{'L', 7}, {'R', 0}, {'R', 1}, {'L', 0}};
    for (const Step& s : steps) {
        t.step(keyBits(s.key));
        EXPECT_EQ(m.GetAct(), s.selected) << s.key;
    }
    EXPECT_EQ(joined(soundLog()), "snd_nav_left, snd_nav_right, snd_nav_right, snd_nav_left");

    // "default" 3 with two children selects the second; -1 keeps.
    GUIMenu& two = t.page<GUIMenu>("two");
    two.OnsetFocus();
    EXPECT_EQ(two.GetAct(), 1);
    GUIMenu& keep = t.page<GUIMenu>("keep");
    keep.selected = 0;
    keep.OnsetFocus();
    EXPECT_EQ(keep.GetAct(), 0);
    EXPECT_EQ(childNames(keep), "A2");

    // Without children: enter refused, left and right keep index 0.
    GUIMenu& empty = t.page<GUIMenu>("empty");
    empty.OnsetFocus();
    soundLog().clear();
    for (char k : std::string("ELR"))
        t.step(keyBits(k));
    EXPECT_EQ(empty.GetAct(), 0);
    EXPECT_EQ(joined(soundLog()), "snd_failed, snd_nav_left, snd_nav_right");
    EXPECT_EQ(t.focus(), "Empty");
    EXPECT_EQ(utf8(empty.GetTag()), "E");

    // Enter opens the selected child; back on a menu goes to its parent, and
    // back on the top menu asks the logic for an exit.
    m.OnsetFocus();
    t.step(kEnter);
    EXPECT_EQ(t.focus(), "C1");
    t.step(kBack);
    EXPECT_EQ(t.focus(), "Menu");
    two.OnsetFocus();
    t.step(kBack);
    EXPECT_EQ(t.focus(), "Menu");
    pageLog().clear();
    t.step(kBack);
    EXPECT_EQ(joined(pageLog()), "Exit:Menu");
}

TEST(MenuPages, FoldersPageThroughTheirChildren)
{
    std::vector<std::string> lines = {"m = GUIMenu('Menu')",   "om.connect('Childs', m, 'parent')",
                                      "r = ReplicatorFocus('Rep')", "m.connect('Childs', r, 'input')",
                                      "f = GUIItemFolder('Folder')", "f.tag = 'F'",
                                      "r.connect('Signal1', f, 'parent')", "e = GUIItemFolder('Empty')",
                                      "r.connect('Signal2', e, 'parent')", "x = MenuTestProbe('Focused')",
                                      "e.connect('focused', x, 'hit')", "fr = ReplicatorFocus('FolderRep')",
                                      "f.connect('Childs', fr, 'input')"};
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        lines.push_back("p" + n + " = GUIFolderElement('P" + n + "')");
        lines.push_back("fr.connect('Signal" + n + "', p" + n + ", 'parent')");
    }
    PageTable t(lines);
    GUIItemFolder& f = t.page<GUIItemFolder>("f");
    ASSERT_EQ(f.children.getCount(), 12);
    // Into the folder: its first child has the focus; left wraps to the last,
    // right back to the first; back leaves for the folder's parent.
    struct Step {
        char key;
        const char* focus;
    } steps[] = {{'E', "P1"}, {'L', "P12"}, {'R', "P1"}, {'R', "P2"}, {'R', "P3"}, {'B', "Menu"}, {'E', "P3"}};
    for (const Step& s : steps) {
        t.step(keyBits(s.key));
        EXPECT_EQ(t.focus(), s.focus) << s.key;
    }
    EXPECT_EQ(joined(soundLog()), "snd_enter, snd_nav_left, snd_nav_right, snd_nav_right, snd_nav_right, snd_back, "
                                  "snd_enter");
    // The third page's tag counts from 0.
    EXPECT_EQ(utf8(t.page<GUIFolderElement>("p3").GetTag()), "F  02");
    EXPECT_TRUE(t.page<GUIFolderElement>("p3").Enter());

    // An empty folder gives the focus to nobody: the menu keeps it, its
    // enter counts as accepted and the folder still says "focused".
    t.step(kBack);
    t.step(kRight);
    soundLog().clear();
    pageLog().clear();
    t.step(kEnter);
    EXPECT_EQ(t.focus(), "Menu");
    EXPECT_EQ(joined(soundLog()), "snd_enter");
    EXPECT_EQ(joined(pageLog()), "Focused:Menu");
    EXPECT_FALSE(t.page<GUIItemFolder>("e").Left());
    EXPECT_EQ(t.page<GUIItemFolder>("e").GetAct(), 0);
}

TEST(MenuPages, RoutersSendTheFocusValueOn)
{
    // Each case: the routers between the menu's "Childs" and pages A, B, C;
    // the menu's children once the tree formed.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int platform;
        const char* children;
    } cases[] = {
        {"a case after its reset",
         {"c = CaseFOCUS('Case')", "om.connect('Childs', c, 'input')", "c.connect('Signal1', a, 'parent')",
          "c.connect('Signal3', b, 'parent')"},
         1,
         "A"},
        {"the third case",
         {"c = CaseFOCUS('Case')", "c.Case = 2", "om.connect('Childs', c, 'input')",
          "c.connect('Signal1', a, 'parent')", "c.connect('Signal3', b, 'parent')", "c.connect('Signal2', cc, 'parent')"},
         1,
         "B"},
        {"the last of 32 cases",
         {"c = CaseFOCUS32('Case')", "c.Case = 31", "om.connect('Childs', c, 'input')",
          "c.connect('Signal32', a, 'parent')", "c.connect('Signal8', b, 'parent')"},
         1,
         "A"},
        {"the last of 24 cases",
         {"c = CaseFOCUS24('Case')", "c.Case = 23", "om.connect('Childs', c, 'input')",
          "c.connect('Signal24', b, 'parent')", "c.connect('Signal8', a, 'parent')"},
         1,
         "B"},
        {"a phone",
         {"v = VersionCheckerNG_Focus('Platform')", "om.connect('Childs', v, 'getPlatform')",
          "v.connect('iphone_standalone', a, 'parent')", "v.connect('ipad_standalone', b, 'parent')",
          "v.connect('osx_qp2', cc, 'parent')"},
         1,
         "A"},
        {"a tablet",
         {"v = VersionCheckerNG_Focus('Platform')", "om.connect('Childs', v, 'getPlatform')",
          "v.connect('iphone_standalone', a, 'parent')", "v.connect('ipad_standalone', b, 'parent')",
          "v.connect('win8_standalone', cc, 'parent')"},
         0,
         "B"},
        {"a replicator with its second output only",
         {"r = ReplicatorFocus('Rep')", "om.connect('Childs', r, 'input')", "r.connect('Signal2', b, 'parent')"},
         1,
         "B"},
        {"a debug gate",
         {"g = GUIDebugGate('Gate')", "om.connect('Childs', g, 'focus')", "g.connect('send', a, 'parent')"},
         1,
         ""},
    };
    const int platform = applePlatform;
    for (const Case& c : cases) {
        applePlatform = c.platform;
        std::vector<std::string> lines = {"a = MenuTestPage('A')", "b = MenuTestPage('B')", "cc = MenuTestPage('C')"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        MenuTable t(lines);
        EXPECT_EQ(childNames(*t.menu()), c.children) << c.name;
    }
    applePlatform = platform;

    // The platform tags' places: the phone's is the 21st, the tablet's the
    // 22nd; the case slots choose by number.
    MenuTable t({"v = VersionCheckerNG_Focus('Platform')", "c = CaseFOCUS('Case')", "k = Cast_Focus_VOID('Cast')",
                 "x = MenuTestProbe('Hit')", "k.connect('signal', x, 'hit')", "a = MenuTestPage('A')",
                 "c.connect('Signal3', a, 'parent')", "c16 = CaseFOCUS16('Case16')", "c24 = CaseFOCUS24('Case24')",
                 "c32 = CaseFOCUS32('Case32')", "c2 = CaseFOCUS2('Case2')"});
    FRTarget& v = *t.node<FRTarget>("v");
    EXPECT_EQ(v.FindSignal(Qv::PureString("osx_qp2")), 0);
    EXPECT_EQ(v.FindSignal(Qv::PureString("iphone_standalone")), 20);
    EXPECT_EQ(v.FindSignal(Qv::PureString("ipad_standalone")), 21);
    CaseFOCUS& cs = *t.node<CaseFOCUS>("c");
    // The plain router has eight members, the sized ones their size, each
    // with a signal per member.
    struct Size {
        const char* id;
        int members;
    } sizes[] = {{"c", 8}, {"c2", 2}, {"c16", 16}, {"c24", 24}, {"c32", 32}};
    for (const Size& size : sizes) {
        FRTarget& router = *t.node<FRTarget>(size.id);
        EXPECT_EQ(router.GetMemberCount(), size.members) << size.id;
        const std::string last = "Signal" + std::to_string(size.members);
        EXPECT_GE(router.FindSignal(Qv::PureString(last.c_str())), 0) << size.id;
    }
    // "case" takes any number below the member count.
    cs.Oncase(7);
    EXPECT_EQ(cs.Case, 7);
    cs.Oncase(8);
    EXPECT_EQ(cs.Case, 7);
    cs.Reset();
    GUIParent* to = t.menu();
    cs.Oncases(3);
    cs.Oninput(to);
    EXPECT_EQ(childNames(*t.menu()), "A");
    cs.Reset();
    cs.Oninput(to);
    EXPECT_EQ(childNames(*t.menu()), "A");
    t.node<Cast_Focus_VOID>("k")->Oncast(to);
    EXPECT_EQ(joined(pageLog()), "Hit:-");
}

TEST(MenuPages, TheMenuClassesAreRegistered)
{
    // The menu's classes on a table, each a node type of its own.
    MenuTable t({});
    const char* classes[] = {"CaseFOCUS",    "VersionCheckerNG_Focus", "Cast_Focus_VOID", "GUIDebugGate",
                             "GUIParent",    "GUIElement",             "OperatorMenu",    "GUIEntry",
                             "GUIMessage",   "GUIQuestion",            "GUIMenu",         "GUIItemFolder",
                             "GUISoundTester", "GUIDotmatrixAnimTester", "GUIFlasherTester", "GUILightTester",
                             "GUIFolderElement", "Booking",        "BookingINT",      "BookingString",
                             "BookingTIME",  "BookingAverage",         "BookingPercent",  "BookingInterface_INT",
                             "BookingInterface_String", "BookingInterface_Time", "Setting",   "FreeSetting",
                             "SettingsHandler", "PreSetter",           "ReplicatorFocus"};
    for (const char* name : classes) {
        FRTargetDesc* desc = nullptr;
        int count = 0;
        ASSERT_TRUE(FRTarget::FindType(Qv::PureString(name), desc, count)) << name;
        EXPECT_EQ(std::string(desc->m_Name.View().chars(), size_t(desc->m_Name.View().length())), name);
        EXPECT_NE(desc->m_Create, nullptr) << name;
    }
}

namespace {

// The walk's tree: a top menu with a submenu, a folder of three pages and an
// entry that shows a message; leaving asks a question whose "True" closes
// the menu. routed: the top menu hangs on a case router.
std::vector<std::string> walkTree(bool routed)
{
    std::vector<std::string> lines = {
        "top = GUIMenu('Top')",
        "top.tag = 'A'",
        "top.default = 0",
        "r = ReplicatorFocus('TopRep')",
        "top.connect('Childs', r, 'input')",
        "sub = GUIMenu('Sub')",
        "sub.tag = 'B'",
        "hello = GUIEntry('Hello')",
        "sub.connect('Childs', hello, 'parent')",
        "f = GUIItemFolder('Folder')",
        "fr = ReplicatorFocus('FolderRep')",
        "f.connect('Childs', fr, 'input')",
        "info = GUIEntry('Info')",
        "msg = GUIMessage('Msg')",
        "msg.Line1 = 'HELLO'",
        "info.connect('activated', msg, 'setFocus')",
        "done = MenuTestProbe('Done')",
        "msg.connect('done', done, 'hit')",
        "r.connect('Signal1', sub, 'parent')",
        "r.connect('Signal2', f, 'parent')",
        "r.connect('Signal3', info, 'parent')",
        "q = GUIQuestion('Leave')",
        "om.connect('needAnExit', q, 'setFocus')",
        "q.connect('True', om, 'end')",
    };
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        lines.push_back("e" + n + " = GUIFolderElement('E" + n + "')");
        lines.push_back("fr.connect('Signal" + n + "', e" + n + ", 'parent')");
    }
    if (routed) {
        lines.insert(lines.end(), {"c = CaseFOCUS('Route')", "om.connect('Childs', c, 'input')",
                                   "c.connect('Signal1', top, 'parent')"});
    } else {
        lines.push_back("om.connect('Childs', top, 'parent')");
    }
    return lines;
}

std::string treeOf(const GUIParent& node)
{
    std::string out = nameOf(&node);
    if (node.children.getCount() > 0) {
        out += "(";
        for (int i = 0; i < node.children.getCount(); ++i)
            out += (i ? " " : "") + treeOf(*node.children[i]);
        out += ")";
    }
    return out;
}

} // namespace

TEST(MenuPages, AWalkThroughAMenuTree)
{
    // The tree hung on a case router forms the same (each table has the
    // controller's feed while it lives: one at a time).
    std::string routedTree;
    {
        MenuTable routed(walkTree(true));
        routedTree = treeOf(*routed.menu());
    }
    std::vector<std::string> lines = walkTree(false);
    lines.insert(lines.end(), {"adj = Setting('Adj')", "pr = LogicProbe('setted')", "adj.connect('setted', pr, 'int')"});
    PageTable t(lines);
    EXPECT_EQ(treeOf(*t.menu()), "OperatorMenu(Top(Sub(Hello) Folder(E1 E2 E3) Info))");
    EXPECT_EQ(routedTree, treeOf(*t.menu()));
    // key (or a wait of the message's time), then where the focus is.
    const char* walk = "E B R E L R R B R E . B R L E";
    std::string trace;
    for (const char* k = walk; *k; ++k) {
        if (*k == ' ')
            continue;
        if (*k == '.')
            t.step(0, 2.5f);
        else
            t.step(keyBits(*k));
        trace += std::string(trace.empty() ? "" : " ") + *k + ">" + t.focus();
    }
    EXPECT_EQ(trace, "E>Sub B>Top R>Top E>E1 L>E3 R>E1 R>E2 B>Top R>Top E>Msg .>Top B>Leave R>Leave L>Leave "
                     "E>Top");
    EXPECT_EQ(joined(pageLog()), "Done:Top");
    EXPECT_EQ(joined(soundLog()), "snd_enter, snd_back, snd_nav_right, snd_enter, snd_nav_left, snd_nav_right, "
                                  "snd_nav_right, snd_back, snd_nav_right, snd_enter, snd_back, snd_failed, "
                                  "snd_nav_left, snd_enter");
    // The question answered "no": back again, then "yes" closes the menu and
    // resets the table once.
    zztest::SignalLog applied;
    zztest::ProbeLogScope scope(applied);
    t.step(kBack);
    EXPECT_EQ(t.focus(), "Leave");
    t.step(kEnter);
    EXPECT_EQ(applied.count("int"), 1u) << "every adjustment sent once";
    EXPECT_FALSE(t.host->IsOperatorMenuOpen());
    EXPECT_EQ(t.focus(), "-");
}

// ---------------------------------------------------------------------------
// The pages drawn on the table's display in the sample table's small font.

namespace {

class MenuPageArt : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        const std::string source = zztest::readFile(std::string(ZZ_SAMPLE_DMD_DIR) + "/font_small.txt");
        ASSERT_TRUE(DmdTool::parseFontText(source, ZZ_SAMPLE_DMD_DIR, font, error)) << error;
    }
    // The table with the menu font loaded.
    std::unique_ptr<PageTable> table(std::vector<std::string> lines)
    {
        lines.insert(lines.begin(),
                     {"fn = Font('MenuFont')", "fn.font_file = 'small.dmf'", "fn.space1 = 1", "fn.space2 = 3",
                      "om.font = fn"});
        auto t = std::make_unique<PageTable>(lines);
        FRFont& node = *t->node<FRFont>("fn");
        if (node.deviceFont)
            dmdtest::loadFrom(*node.deviceFont, dmdtest::fontFile(font.glyphs));
        return t;
    }
    // The page drawn (blinking text in its hidden phase when shown is
    // false) against a reference under tests/data/opmenu.
    void expectArt(PageTable& t, GUIParent& page, bool shown, const std::string& name)
    {
        GUIDisplay display(t.menu(), shown);
        page.Render(display);
        const std::string art = dmdtest::bufferArt(t.host->scene->m_dotMatrixDevice.presentBuffer);
        const std::string path = zztest::dataPath("opmenu/" + name);
        if (std::getenv("ZZ_WRITE_MENU_ART"))
            zztest::writeFile(path, art);
        EXPECT_EQ(art, zztest::readFile(path)) << name;
    }

    zztest::TestInterfaceScope ui;
    DmdTool::Font font;
};

} // namespace

TEST_F(MenuPageArt, MenuFolderMessageAndQuestion)
{
    // A folder of twelve pages, the third titled REPLAYS, and an entry.
    std::vector<std::string> lines = {
        "top = GUIMenu('Top')", "top.tag = 'A'", "top.EntryName = 'Service'", "om.connect('Childs', top, 'parent')",
        "r = ReplicatorFocus('Rep')", "top.connect('Childs', r, 'input')", "f = GUIItemFolder('Folder')",
        "f.EntryName = 'Audits'", "e0 = GUIEntry('First')", "e0.EntryName = 'Other'",
        "r.connect('Signal1', f, 'parent')", "r.connect('Signal2', e0, 'parent')", "fr = ReplicatorFocus('Pages')",
        "f.connect('Childs', fr, 'input')", "m4 = GUIMessage('Four')", "m4.Line1 = 'One'", "m4.Line2 = 'Two'",
        "m4.Line3 = 'Three'", "m4.Line4 = 'Four'", "m4.blink_line_2 = True", "m1 = GUIMessage('Single')",
        "m1.Line1 = 'Only'", "m2 = GUIMessage('Gap')", "m2.Line1 = 'First'", "m2.Line3 = 'Third'",
        "q = GUIQuestion('Leave')", "q.Line1 = 'Leave menu'", "q.Line2 = 'Sure?'", "q.TrueTxt = 'Yes'",
        "q.FalseTxt = 'No'"};
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        lines.push_back("p" + n + " = GUIFolderElement('P" + n + "')");
        lines.push_back("p" + n + ".EntryName = '" + (i == 3 ? "Replays" : "Page") + "'");
        lines.push_back("fr.connect('Signal" + n + "', p" + n + ", 'parent')");
    }
    auto t = table(lines);
    GUIMenu& top = t->page<GUIMenu>("top");
    top.selected = 1;
    expectArt(*t, top, true, "menu.txt");
    GUIItemFolder& f = t->page<GUIItemFolder>("f");
    f.selected = 2;
    expectArt(*t, *f.children[2], true, "folder_page.txt");
    // Messages: four lines (the second blinking, here hidden), one line,
    // the first and third.
    for (const char* id : {"m4", "m1", "m2"})
        t->page<GUIMessage>(id).OnsetFocus();
    expectArt(*t, t->page<GUIMessage>("m4"), false, "message_four.txt");
    expectArt(*t, t->page<GUIMessage>("m1"), true, "message_one.txt");
    expectArt(*t, t->page<GUIMessage>("m2"), true, "message_gap.txt");
    // The question with either answer offered: the offered one hidden.
    GUIQuestion& q = t->page<GUIQuestion>("q");
    q.OnsetFocus();
    expectArt(*t, q, false, "question_true.txt");
    q.Left();
    expectArt(*t, q, false, "question_false.txt");
}

// ---------------------------------------------------------------------------
// Adjustments: the editor's keys, the saving message and presets.

namespace {

// A folder with the adjustment "Level" (choices A, B, C, D and G at 0 to 3
// and 6, factory choice 2) and a page after it; "setted" and "exit" reach
// probes.
std::vector<std::string> adjustmentLines()
{
    return {"f = GUIItemFolder('Folder')", "f.EntryName = 'Adjust'", "om.connect('Childs', f, 'parent')",
            "fr = ReplicatorFocus('Pages')", "f.connect('Childs', fr, 'input')", "lv = Setting('Level')",
            "lv.EntryName = 'Level'", "lv.value_0 = 'A'", "lv.value_1 = 'B'", "lv.value_2 = 'C'", "lv.value_3 = 'D'",
            "lv.value_6 = 'G'", "lv.NormalFactory = 2", "fr.connect('Signal1', lv, 'parent')",
            "nx = GUIFolderElement('Next')", "fr.connect('Signal2', nx, 'parent')", "pl = LogicProbe('setted')",
            "lv.connect('setted', pl, 'int')", "px = LogicProbe('exit')", "lv.connect('exit', px, 'void')",
            "pn = LogicProbe('needAnExit')", "om.connect('needAnExit', pn, 'void')"};
}

using menutest::commits;

} // namespace

TEST(MenuPages, AnAdjustmentIsEditedSavedAndRolledBack)
{
    PageTable t(adjustmentLines());
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    Setting& level = t.page<Setting>("lv");
    auto stored = [&]() { return (*level.handler->settings)[level.slot].AsInt(); };
    struct Step {
        char key;
        const char* focus;
        int state;
        int choice;
        Qv::s64 stored;
    } steps[] = {
        {'R', "Next", 0, 2, 2},  {'L', "Level", 0, 2, 2}, {'E', "Level", 1, 2, 2},
        {'R', "Level", 1, 3, 2}, {'R', "Level", 1, 6, 2}, {'R', "Level", 1, 0, 2}, {'L', "Level", 1, 6, 2},
        {'L', "Level", 1, 3, 2},
        // Saved: stored, sent and committed; the message counts down.
        {'E', "Level", 99, 3, 3},
        // During the message Left changes the choice unsaved, Right not.
        {'L', "Level", 98, 2, 3}, {'R', "Level", 97, 2, 3},
    };
    // The folder hands the focus to its first page.
    EXPECT_EQ(t.focus(), "Level");
    commits();
    for (const Step& s : steps) {
        t.step(keyBits(s.key));
        const std::string at = std::string(1, s.key) + " to " + std::to_string(s.choice);
        EXPECT_EQ(t.focus(), s.focus) << at;
        EXPECT_EQ(level.editState, s.state) << at;
        EXPECT_EQ(level.GetAct(), s.choice) << at;
        EXPECT_EQ(stored(), s.stored) << at;
    }
    EXPECT_EQ(log.summary(), "int(3)");
    EXPECT_EQ(commits(), 1);
    // 99 frames of the message in all, then the editor again.
    int frames = 3;
    while (level.editState > 1 && frames < 200) {
        t.step(0);
        ++frames;
    }
    EXPECT_EQ(frames, 99);
    EXPECT_EQ(level.editState, 1);
    // Back while editing brings the stored choice back; a second Back leaves
    // the page through its parent (the folder's parent, the menu, asks for
    // an exit) and emits "exit".
    for (char key : {'R', 'R', 'B'})
        t.step(keyBits(key));
    EXPECT_EQ(level.editState, 0);
    EXPECT_EQ(level.GetAct(), 3);
    EXPECT_EQ(t.focus(), "Level");
    t.step(kBack);
    EXPECT_EQ(log.byNode(), "setted(3), needAnExit, exit");
    EXPECT_EQ(commits(), 0);
}

TEST(MenuPages, AdjustmentChoicesWrapAndSkipEmptyKeys)
{
    PageTable t(adjustmentLines());
    Setting& level = t.page<Setting>("lv");
    level.editState = 1;
    // Choice, direction, the next offered choice: 9 to 0 and 0 to 9 with
    // the empty keys skipped; a choice outside 0 to 9 comes back in first.
    struct Case {
        int from;
        int direction;
        int to;
    } cases[] = {{3, 1, 6}, {6, 1, 0}, {0, -1, 6}, {6, -1, 3}, {9, 1, 0}, {12, 1, 0}, {-4, -1, 6}, {12, -1, 6}};
    for (const Case& c : cases) {
        level.choice = c.from;
        level.StepChoice(c.direction);
        EXPECT_EQ(level.choice, c.to) << c.from << " " << c.direction;
    }
    // Ten empty keys: the choice stays after ten steps.
    for (int i = 0; i < Setting::kChoices; ++i)
        level.value_[i] = FRStr();
    level.choice = 4;
    level.StepChoice(1);
    EXPECT_EQ(level.choice, 4);
}

TEST(MenuPages, PreSettersApplyAPresetToEveryAdjustment)
{
    std::vector<std::string> lines = adjustmentLines();
    lines.insert(lines.end(), {"lv.Hard = 3", "lv.Easy = 1", "fs = FreeSetting('Free')", "fs.NormalFactory = 1",
                               "fs.Hard = -1", "pf = LogicProbe('free')", "fs.connect('setted', pf, 'int')",
                               "ps = PreSetter('Presets')"});
    PageTable t(lines);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    FRTarget& presets = *t.node<FRTarget>("ps");
    auto fire = [&](const char* slot) {
        const int index = presets.FindSlot(slot);
        ASSERT_GE(index, 0) << slot;
        presets.GetSlot(unsigned(index)).m_Handler._Call(&presets, FRTarget::VoidPayload());
    };
    struct Case {
        const char* slot;
        const char* sent;
        bool factory;
    } cases[] = {
        {"resetHardSettings", "setted(3), free(1)", false},   {"resetEasySettings", "setted(1), free(0)", false},
        {"resetExtraEasySettings", "setted(0), free(0)", false}, {"resetExtraHardSettings", "setted(0), free(0)", false},
        {"resetFactorySettings", "setted(2), free(1)", true},
    };
    commits();
    for (const Case& c : cases) {
        log.clear();
        fire(c.slot);
        EXPECT_EQ(log.byNode(), c.sent) << c.slot;
        EXPECT_EQ(t.host->IsFactorySettings(), c.factory) << c.slot;
        EXPECT_EQ(commits(), 1) << c.slot;
    }
}

TEST(MenuPages, AnEditedChoiceComesBackInAFreshHostAndReachesTheLogic)
{
    UserProfile& profile = userProfile;
    profile.tableNodeAlt(23).data = nullptr;
    {
        PageTable t(adjustmentLines(), 23);
        for (char key : {'E', 'R', 'E'})
            t.step(keyBits(key));
        EXPECT_EQ(t.page<Setting>("lv").GetAct(), 3);
    }
    ASSERT_TRUE(zztest::saveAndReloadUserProfile());
    {
        PageTable t(adjustmentLines(), 23);
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        EXPECT_EQ(t.page<Setting>("lv").GetAct(), 3);
        t.host->Reset();
        EXPECT_EQ(log.byNode(), "setted(3)");
    }
    // Online play (multiplayer mode 1) sends the factory choice and keeps
    // the stored one.
    {
        MenuTable t(adjustmentLines(), true, 23, 1);
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        t.host->Reset();
        EXPECT_EQ(log.byNode(), "setted(2)");
        EXPECT_EQ(t.node<Setting>("lv")->GetAct(), 3);
        EXPECT_EQ((*t.host->settingsHandler->settings)[0].AsInt(), 3);
    }
    profile.tableNodeAlt(23).data = nullptr;
}

TEST_F(MenuPageArt, AnAdjustmentBrowsedEditedAndSaved)
{
    // "Balls" as the second item of menu B: THREE (factory) or FIVE.
    auto t = table({"top = GUIMenu('Top')", "top.tag = 'B'", "om.connect('Childs', top, 'parent')",
                    "r = ReplicatorFocus('Rep')", "top.connect('Childs', r, 'input')", "x = GUIFolderElement('X')",
                    "r.connect('Signal1', x, 'parent')", "lv = Setting('Level')", "lv.EntryName = 'Balls'",
                    "lv.value_3 = 'Three'", "lv.value_5 = 'Five'", "lv.NormalFactory = 3",
                    "r.connect('Signal2', lv, 'parent')"});
    t->page<GUIMenu>("top").selected = 1;
    Setting& level = t->page<Setting>("lv");
    expectArt(*t, level, true, "adjustment_browse.txt");
    // Editing FIVE, in the phase where the blinking choice is hidden.
    level.Enter();
    level.Right();
    expectArt(*t, level, false, "adjustment_edit.txt");
    expectArt(*t, level, true, "adjustment_edit_shown.txt");
    // The saving message starts with the save sound and counts down.
    soundLog().clear();
    level.Enter();
    ASSERT_EQ(level.editState, Setting::kSavingFrames);
    expectArt(*t, level, true, "adjustment_saving.txt");
    EXPECT_EQ(joined(soundLog()), "snd_save");
    EXPECT_EQ(level.editState, Setting::kSavingFrames - 1);
    expectArt(*t, level, true, "adjustment_saving.txt");
    EXPECT_EQ(joined(soundLog()), "snd_save");
    // Saving the factory choice shows the factory message.
    level.editState = 1;
    level.Left();
    level.Enter();
    expectArt(*t, level, true, "adjustment_saving_factory.txt");
}
