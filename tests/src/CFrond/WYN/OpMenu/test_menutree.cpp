// The menu's element tree: attaching in any node order, the focus, tags,
// the pages' display texts, the time texts and the placement of menu texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CFrond/Common/FRInterface.h"
#include "base/ucs2.h"
#include "menutest.h"
#include "support/logic/logicinterface.h"

using menutest::childNames;
using menutest::joined;
using menutest::MenuTable;
using menutest::MenuTestPage;
using menutest::utf8;

TEST(MenuTree, TheTreeFormsInEitherNodeOrder)
{
    // A branch page (A) with two sub-pages (B, C through a branch page D);
    // the menu first, then the pages; and the pages first.
    const std::vector<std::string> pages = {
        "a = MenuTestPage('A')", "a.branch = True", "d = MenuTestPage('D')", "d.branch = True",
        "b = MenuTestPage('B')",
    };
    const std::vector<std::string> links = {"om.connect('Childs', a, 'parent')", "a.connect('Childs', d, 'parent')",
                                            "d.connect('Childs', b, 'parent')"};
    std::vector<std::string> menuFirst = pages;
    menuFirst.insert(menuFirst.end(), links.begin(), links.end());
    std::vector<std::string> pagesFirst = {"a = MenuTestPage('A')", "a.branch = True", "d = MenuTestPage('D')",
                                           "d.branch = True", "b = MenuTestPage('B')"};
    for (int order = 0; order < 2; ++order) {
        std::vector<std::string> lines;
        if (order == 0) {
            lines = menutest::menuLines(menuFirst);
        } else {
            lines = pagesFirst;
            const std::vector<std::string> menu = menutest::menuLines(links);
            lines.insert(lines.end(), menu.begin(), menu.end());
        }
        MenuTable t(lines, false);
        EXPECT_EQ(childNames(*t.menu()), "A") << order;
        EXPECT_EQ(childNames(*t.page("a")), "D") << order;
        EXPECT_EQ(childNames(*t.page("d")), "B") << order;
        EXPECT_EQ(t.page("a")->parent, t.menu()) << order;
        EXPECT_EQ(t.page("d")->parent, t.page("a")) << order;
        EXPECT_EQ(t.page("b")->parent, t.page("d")) << order;
    }
}

TEST(MenuTree, ACycleOfPagesEndsAtTheEmissionBound)
{
    // A and B attach each other for ever: the emissions stop at the bound
    // and the table loads.
    MenuTable t({"a = MenuTestPage('A')", "a.branch = True", "b = MenuTestPage('B')", "b.branch = True",
                 "om.connect('Childs', a, 'parent')", "a.connect('Childs', b, 'parent')",
                 "b.connect('Childs', a, 'parent')"});
    EXPECT_EQ(childNames(*t.menu()), "A");
    EXPECT_GT(t.page("a")->children.getCount(), 1);
    EXPECT_LE(t.page("a")->children.getCount(), int(FREmissionNesting::kMaxDepth));
    EXPECT_EQ(g_FREmissionNesting.m_Depth, 0);
    t.host->StartOpMenu();
    EXPECT_EQ(t.menu()->GetFocused(), t.page("a"));
}

TEST(MenuTree, FocusMovesByTakeFocusAndFocusBack)
{
    MenuTable t({"a = MenuTestPage('A')", "a.branch = True", "b = MenuTestPage('B')", "q = MenuTestPage('Q')",
                 "om.connect('Childs', a, 'parent')", "a.connect('Childs', b, 'parent')", "e = GUIEntry('E')",
                 "q.connect('focused', b, 'setFocus')", "e.connect('activated', q, 'setFocus')"});
    t.host->StartOpMenu();
    OperatorMenu& menu = *t.menu();
    EXPECT_EQ(menu.GetFocused(), t.page("a"));
    // Entering a page takes the focus; giving it back moves it to the
    // receiver without a signal.
    EXPECT_TRUE(t.page("b")->GUIElement::Enter());
    EXPECT_EQ(menu.GetFocused(), t.page("b"));
    t.page("a")->FocusBack(t.page("b"));
    EXPECT_EQ(menu.GetFocused(), t.page("a"));
    // "focused" follows the move: Q passes the focus on to B at once.
    t.page("q")->OnsetFocus();
    EXPECT_EQ(menu.GetFocused(), t.page("b"));
    // An entry keeps the focus where it is and emits "activated" (which
    // here sends it through Q to B).
    t.page("a")->OnsetFocus();
    GUIEntry& entry = *t.node<GUIEntry>("e");
    EXPECT_TRUE(entry.Enter());
    EXPECT_EQ(menu.GetFocused(), t.page("b"));
    // A null parent attaches nothing.
    GUIParent* none = nullptr;
    t.page("b")->Onparent(none);
    EXPECT_EQ(t.page("b")->parent, t.page("a"));
    EXPECT_EQ(childNames(*t.page("a")), "B");
    // The base refuses left, right and back.
    GUIElement& plain = entry;
    EXPECT_FALSE(plain.GUIElement::Left());
    EXPECT_FALSE(plain.GUIElement::Right());
    EXPECT_FALSE(plain.GUIElement::Back());
    EXPECT_EQ(plain.GUIParent::GetAct(), 0);
}

TEST(MenuTree, PagesWithoutAMenuDoNothing)
{
    MenuTable t({"a = MenuTestPage('A')", "e = GUIEntry('E')"}, false);
    MenuTestPage& a = *t.page("a");
    EXPECT_EQ(a.Menu(), nullptr);
    EXPECT_TRUE(a.GUIElement::Enter());
    a.FocusBack(&a);
    EXPECT_EQ(utf8(a.GetTag()), "");
    EXPECT_EQ(utf8(t.node<GUIEntry>("e")->GetTag()), "  00");
}

TEST(MenuTree, Tags)
{
    MenuTable t({"a = MenuTestPage('A')", "om.connect('Childs', a, 'parent')", "x = MenuTestPage('X')",
                 "y = MenuTestPage('Y')", "e = GUIEntry('E')", "g = MenuTestPage('G')"});
    MenuTestPage& a = *t.page("a");
    for (const char* id : {"x", "y", "e"}) {
        GUIParent* p = &a;
        t.node<GUIElement>(id)->Onparent(p);
    }
    EXPECT_EQ(childNames(a), "X, Y, E");
    a.act = 2;
    EXPECT_EQ(utf8(t.menu()->GetTag()), "");
    EXPECT_EQ(utf8(a.GetTag()), "  00");
    // The third child: an entry shows its index only, an element its
    // parent's tag in front.
    EXPECT_EQ(utf8(t.node<GUIEntry>("e")->GetTag()), "  02");
    EXPECT_EQ(utf8(t.page("y")->GetTag()), "  00  02");
    a.act = 12;
    EXPECT_EQ(utf8(t.page("y")->GetTag()), "  00  12");
    EXPECT_EQ(utf8(t.page("g")->GetTag()), "");
}

TEST(MenuTree, DisplayTextsAreEnglishUnlessTheTableLocalises)
{
    zztest::TestInterfaceScope ui;
    ui->strings.setEnglish("TITLE", "Audits");
    ui->strings.setLocal("TITLE", "Buchhaltung");
    ui->strings.setLocal("day", "Tag");
    MenuTable t({"a = MenuTestPage('A')", "a.EntryName = 'TITLE'", "ts = TableSettingsInterface('Settings')"});
    MenuTestPage& a = *t.page("a");
    // The element registered its display name's key under its own name.
    bool registered = false;
    for (const auto& entry : ui->strings.requests())
        registered |= entry.first == "A" && entry.second == "TITLE";
    EXPECT_TRUE(registered);

    struct Case {
        bool table;
        bool host;
        const char* text;
    } cases[] = {{false, false, "Audits"}, {false, true, "Audits"}, {true, false, "Audits"}, {true, true, "Buchhaltung"}};
    const Qv::u16 key16[] = {'T', 'I', 'T', 'L', 'E'};
    // The table switches through its settings object, as it does for the
    // display's other texts.
    FRTarget& settings = *t.node<FRTarget>("ts");
    const int slot = settings.FindSlot(Qv::PureString("setDotmatrixLocalisation"));
    ASSERT_GE(slot, 0);
    auto localise = [&](bool on) { settings.GetSlot(static_cast<unsigned>(slot)).m_Handler._Call(&settings, &on); };
    for (const Case& c : cases) {
        localise(c.table);
        ui->strings.setLocalizationEnabled(c.host);
        EXPECT_EQ(utf8(a.DisplayText(Qv::PureString("TITLE"))), c.text);
        EXPECT_EQ(utf8(a.DisplayText(Qv::PureUcs2(key16, 5))), c.text);
    }
    // The word of the day form is localised whatever the table says.
    localise(false);
    EXPECT_EQ(utf8(Sec2Time(t.host.get(), 90061.0f)), "1 Tag 01:01:01");
}

TEST(MenuTree, Sec2Time)
{
    zztest::TestInterfaceScope ui;
    ui->strings.setLocal("day", "day");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {0.0f, "00:00:00"},           {3723.0f, "01:02:03"},       {86399.0f, "23:59:59"},
        {86400.0f, "1 day 00:00:00"}, {90061.0f, "1 day 01:01:01"}, {61.4f, "00:01:01"},
        {61.6f, "00:01:02"},          {864000.0f, "10 day 00:00:00"}, {std::nanf(""), "00:00:00"},
        {inf, "00:00:00"},            {-inf, "00:00:00"},          {1e30f, "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(Sec2Time(nullptr, c.seconds)), c.text) << c.seconds;
}

TEST(MenuTextPlacement, ColumnsRowsAndTheNextColumn)
{
    struct Case {
        const char* h;
        const char* v;
        int w, hgt;
        float minLeft;
        int x, y;
        bool row;
        int next;
    } cases[] = {
        {"L", "T", 20, 7, 0.0f, 0, 0, true, 23},
        {"c", "c", 20, 7, 0.0f, 53, 13, true, 76},   // lower case works as capitals
        {"C", "C", 21, 8, 0.0f, 53, 12, true, 77},   // 52.5 rounds up
        {"12", "u", 20, 7, 0.0f, 12, 0, true, 35},
        {"Q", "D", 20, 7, 0.0f, 0, 25, true, 23},    // an unknown letter is far left
        {"-5", "B", 20, 7, 0.0f, 0, 25, true, 23},   // never left of 0
        {"R", "30", 96, 7, 40.0f, 40, 30, true, 139},
        {"R", "3", 96, 7, 0.0f, 30, 3, true, 129},
        {"R", "T", 96, 7, 20.0f, 30, 0, true, 129},  // a lower minimum does not move it
        {"C", "T", 100, 7, 40.0f, 40, 0, true, 143},
        {"L", "X", 20, 7, 0.0f, 0, 0, false, 23},    // an unknown row: nothing shows
        {"0x10", "-3", 20, 7, 0.0f, 16, -2, true, 39}, // rows round toward zero
        {"L12345678901234567", "T", 20, 7, 0.0f, 0, 0, true, 23}, // too long: unknown
        {"L", "T", 0, 0, 0.0f, 0, 0, true, 3},
    };
    for (const Case& c : cases) {
        const MenuTextPlacement p = PlaceMenuText(c.h, c.v, c.w, c.hgt, c.minLeft, 0);
        EXPECT_EQ(p.x, c.x) << c.h << " " << c.v;
        EXPECT_EQ(p.rowKnown, c.row) << c.h << " " << c.v;
        if (c.row) {
            EXPECT_EQ(p.y, c.y) << c.h << " " << c.v;
        }
        EXPECT_EQ(p.next, c.next) << c.h << " " << c.v;
        EXPECT_EQ(p.clipWidth, 128 - c.x);
    }
}

TEST(MenuTextPlacement, WideTextsScrollToAndFro)
{
    // 126 dots at column 0 fit exactly; one more scrolls.
    EXPECT_FALSE(PlaceMenuText("L", "T", 126, 7, 0.0f, 0).scrolls);
    EXPECT_TRUE(PlaceMenuText("L", "T", 127, 7, 0.0f, 0).scrolls);
    EXPECT_TRUE(PlaceMenuText("10", "T", 117, 7, 0.0f, 0).scrolls);
    // A 146-dot text at column 10: 30 dots too wide. It starts at its
    // beginning, is half-way at 60 and 180 ticks and at its end at 120; it
    // rests at each end while the swing is beyond its limit.
    struct Case {
        int ticks;
        int drawX;
    } cases[] = {{0, 10}, {10, 10}, {30, 8}, {60, -4}, {120, -19}, {130, -19}, {180, -4}, {240, 10}};
    for (const Case& c : cases) {
        const MenuTextPlacement p = PlaceMenuText("10", "T", 146, 7, 0.0f, c.ticks);
        EXPECT_TRUE(p.scrolls);
        EXPECT_EQ(p.drawX, c.drawX) << c.ticks;
        EXPECT_EQ(p.x, 10);
        EXPECT_EQ(p.clipWidth, 118);
    }
}

TEST(MenuTree, TextsWithoutAFontAnswerAsEmptyTexts)
{
    MenuTable t({"a = MenuTestPage('A')", "om.connect('Childs', a, 'parent')"});
    const Qv::u16 units[] = {'M', 'E', 'N', 'U'};
    const Qv::PureUcs2 text(units, 4);
    GUIDisplay display(t.menu(), true);
    EXPECT_EQ(display.TextAt("C", "T", text, false, 0.0f), 66);
    EXPECT_EQ(display.TextAt("12", "T", text, true, 0.0f), 15);
    GUIDisplay nobody(nullptr, false);
    EXPECT_EQ(nobody.TextAt("R", "T", text, false, 0.0f), 129);
}
