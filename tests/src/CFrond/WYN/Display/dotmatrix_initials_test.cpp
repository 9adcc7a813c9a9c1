// The initials console on the classic layer's test table, worked through
// scripted controller records: entering, deleting, confirming, leaving,
// moving along the strip, and the strip drawn through a render-driven layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CFrond/WYN/DotMatrixRenderLayer.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/Nudge.h"
#include "dmdlayertable.h"
#include "support/input/scriptedinput.h"
#include "support/logcapture.h"

using namespace dmdtest;

namespace {

const Qv::u32 kEnter = 1;
const Qv::u32 kBack = 2;
const Qv::u32 kNext = 0x10;
const Qv::u32 kPrevious = 0x40;

// The console "Con" over the set given, a render-driven layer drawing it,
// and probes on its signals.
std::vector<std::string> consoleTable(const char* set, const std::vector<std::string>& more = {})
{
    std::vector<std::string> lines = {"chars = StringBase('Chars')", std::string("chars.Value = '") + set + "'",
                                      "con = InitialsConsole('Con')", "con.Chars = chars", "con.selectableFont = font",
                                      "con.selector = anim", "ding = DMING('Ding')",
                                      "ding.connect('render', con, 'render')"};
    for (const char* s : {"initial", "initialCrusor"}) {
        lines.push_back(std::string(s) + " = LogicProbe('" + s + "')");
        lines.push_back(std::string("con.connect('") + s + "', " + s + ", 'string')");
    }
    lines.push_back("needTextPos = LogicProbe('needTextPos')");
    lines.push_back("con.connect('needTextPos', needTextPos, 'int')");
    for (const char* s : {"activated", "deactivated", "done"}) {
        lines.push_back(std::string(s) + " = LogicProbe('" + s + "')");
        lines.push_back(std::string("con.connect('") + s + "', " + s + ", 'void')");
    }
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

class Console {
public:
    explicit Console(const char* set, const std::vector<std::string>& more = {}) : t(consoleTable(set, more))
    {
        con = static_cast<InitialsConsole*>(t.host.node("con"));
    }
    // One frame with the buttons just pressed and the stick's x now and the
    // frame before.
    void frame(Qv::u32 buttons = 0, float stick = 0.0f, float before = 0.0f)
    {
        Controller::Node node{};
        node.controlMethod = 1;
        node.buttonsPressed = buttons;
        node.sticks[0] = stick;
        node.prevSticks[0] = before;
        input.setNode(node);
        input.step();
        t.step();
    }
    void open() { EXPECT_TRUE(zztest::call(t.host, "con", "getInitial")); }
    std::string trace() { return plain(t.trace()); }
    std::string name() const { return zztest::utf8Of(con->Name.View()); }

    Table t;
    zztest::ScriptedInput input;
    InitialsConsole* con = nullptr;
};

} // namespace

class InitialsConsoleTest : public DotMatrixLayerTest {};

TEST_F(InitialsConsoleTest, EntersConfirmsAndLeaves)
{
    Console c("ABCDEFG#", {"nudge = NudgeManager('Nudge')"});
    ASSERT_TRUE(c.t.ok);
    auto* nudge = static_cast<NudgeManager*>(c.t.host.node("nudge"));
    ASSERT_TRUE(nudge && nudge->EnableNudge);
    c.open();
    EXPECT_EQ(c.trace(), "initialCrusor.string(_) initial.string( --) activated.void()");
    EXPECT_TRUE(c.con->m_ProcessEnabled);
    EXPECT_FALSE(nudge->EnableNudge);
    // "A", next, "B", next, "C".
    c.frame(kEnter);
    c.frame(kNext);
    c.frame(kEnter);
    c.frame(0, 1.0f, 0.0f);
    c.frame(kEnter);
    EXPECT_EQ(c.name(), "ABC");
    EXPECT_EQ(c.trace(), "initialCrusor.string(A_) initial.string(A -) needTextPos.int(-8) "
                         "initialCrusor.string(AB_) initial.string(AB ) needTextPos.int(-8) "
                         "initialCrusor.string() initial.string(ABC)");
    // Complete: moves do nothing; back deletes the "C", enter adds it again.
    c.frame(kNext);
    c.frame(kPrevious);
    EXPECT_EQ(c.trace(), "");
    c.frame(kBack);
    c.frame(kEnter);
    EXPECT_EQ(c.trace(), "initialCrusor.string(AB_) initial.string(AB ) initialCrusor.string() initial.string(ABC)");
    // Confirmed.
    c.frame(kEnter);
    EXPECT_EQ(c.trace(), "done.void() initial.string(ABC) deactivated.void()");
    EXPECT_FALSE(c.con->m_ProcessEnabled);
    // Nudging stays off: the logic switches it back on.
    EXPECT_FALSE(nudge->EnableNudge);
    c.frame(kEnter);
    EXPECT_EQ(c.trace(), "");

    // Back on an empty entry leaves; cancel leaves without "done".
    c.open();
    c.trace();
    c.frame(kBack);
    EXPECT_EQ(c.trace(), "initial.string() done.void() initial.string() deactivated.void()");
    c.open();
    c.frame(kEnter);
    c.trace();
    EXPECT_TRUE(zztest::call(c.t.host, "con", "cancel"));
    EXPECT_EQ(c.trace(), "initial.string() deactivated.void()");
    EXPECT_EQ(c.name(), "");
}

TEST_F(InitialsConsoleTest, TheDeleteMarkAndWrapping)
{
    Console c("ABCDEFG#");
    ASSERT_TRUE(c.t.ok);
    c.open();
    EXPECT_EQ(c.con->Chars().length(), 7);
    // Previous from 0 wraps to "G" (n 7): the mark is not offered yet.
    c.frame(kPrevious);
    EXPECT_EQ(c.con->X, 6);
    c.frame(kEnter);
    EXPECT_EQ(c.con->Chars().length(), 8);
    c.frame(kNext);
    EXPECT_EQ(c.con->X, 7);
    // Deleting back to empty on the mark: the selection moves to "G".
    c.frame(kEnter);
    EXPECT_EQ(c.name(), "");
    EXPECT_EQ(c.con->X, 6);
    // Next from "G" wraps to "A"; the held stick moves once.
    c.trace();
    c.frame(0, 1.0f, 0.0f);
    c.frame(0, 1.0f, 1.0f);
    c.frame(0, 1.0f, 1.0f);
    EXPECT_EQ(c.con->X, 0);
    c.frame(0, -1.0f, 0.0f);
    EXPECT_EQ(c.con->X, 6);
    EXPECT_EQ(c.trace(), "needTextPos.int(-8) needTextPos.int(8)");
}

TEST_F(InitialsConsoleTest, EnterOnTheDeleteMarkDeletesFromACompleteEntry)
{
    Console c("ABC#");
    ASSERT_TRUE(c.t.ok);
    c.open();
    // "A", then the mark chosen while the entry is still short.
    c.frame(kEnter);
    c.frame(kPrevious);
    EXPECT_EQ(c.con->X, 3);
    // A complete name given with the mark selected: enter deletes, it does
    // not confirm.
    EXPECT_TRUE(zztest::callText(c.t.host, "con", "setName", "CAB"));
    c.trace();
    c.frame(kEnter);
    EXPECT_EQ(c.name(), "CA");
    EXPECT_EQ(c.trace(), "initialCrusor.string(CA_) initial.string(CA )");
    EXPECT_TRUE(c.con->m_ProcessEnabled);
}

TEST_F(InitialsConsoleTest, ShortAndEmptySetsAndAStraySelection)
{
    {
        // A selection left past the set (as by an earlier entry) is brought
        // back into it.
        Console c("AB#");
        ASSERT_TRUE(c.t.ok);
        c.con->X = 9;
        c.open();
        c.frame(kEnter);
        EXPECT_EQ(c.name(), "B");
    }
    {
        Console c("");
        ASSERT_TRUE(c.t.ok);
        c.con->X = 5;
        c.open();
        zztest::call(c.t.host, "ding", "setOn");
        c.frame(kEnter);
        c.frame(kNext);
        c.frame(kPrevious);
        EXPECT_EQ(c.name(), "");
        EXPECT_EQ(dmdtest::bufferArt(c.t.host.device.presentBuffer, 0, 0, 128, 32).find_first_not_of(".\n"),
                  std::string::npos);
    }
}

TEST_F(InitialsConsoleTest, NamesLongerThanTheBufferAreCut)
{
    Console c("ABC#", {"con.initialLenght = 20"});
    ASSERT_TRUE(c.t.ok);
    c.open();
    EXPECT_TRUE(zztest::callText(c.t.host, "con", "setName", "ABCDEFGHIJKLMNOPQRSTU"));
    EXPECT_EQ(c.name(), "ABCDEFGHIJKLMNOP");
    // Sixteen is complete: enter confirms.
    c.trace();
    c.frame(kEnter);
    EXPECT_EQ(c.trace(), "done.void() initial.string(ABCDEFGHIJKLMNOP) deactivated.void()");
}

TEST_F(InitialsConsoleTest, DrawsTheStripTheSelectorAndTheConfirmation)
{
    // Glyphs two dots wide but "i" (one); cells of 8, one on each side of
    // the selection: the clip is 24 wide; the set offered is "iA".
    Console c("iA#", {"con.selector_width = 1", "con.selector_Y = 0"});
    ASSERT_TRUE(c.t.ok);
    zztest::call(c.t.host, "ding", "setOn");
    c.open();
    c.frame();
    // Cells at 0 ("A"), 8 ("i"), 16 ("A"), 24 ("i", clipped); the selector's
    // first frame at 4.
    EXPECT_EQ(dmdtest::bufferArt(c.t.host.device.presentBuffer, 0, 0, 28, 4),
              "##..#---#.......##..........\n"
              "##......#.......##..........\n"
              "##......#.......##..........\n"
              "............................\n");
    // Every character 4 dots left; the selector stays (and plays on).
    EXPECT_TRUE(zztest::callInt(c.t.host, "con", "textPos", 4));
    c.frame();
    EXPECT_EQ(dmdtest::bufferArt(c.t.host.device.presentBuffer, 0, 0, 28, 3),
              "....-#--....##......#.......\n"
              "....#.......##......#.......\n"
              "....#.......##......#.......\n");
    // A complete entry given at once shows the confirmation, blinking.
    EXPECT_TRUE(zztest::callText(c.t.host, "con", "setName", "iAi"));
    bool lit = false;
    bool dark = false;
    for (int i = 0; i < 90; ++i) {
        c.frame();
        const std::string art = dmdtest::bufferArt(c.t.host.device.presentBuffer, 0, 0, 128, 4);
        (art.find('#') != std::string::npos ? lit : dark) = true;
    }
    EXPECT_TRUE(lit && dark);
}

TEST_F(InitialsConsoleTest, WidthsBeyondTheDisplayKeepTheDefault)
{
    struct Case {
        const char* line;
        long long charWidth;
        long long selectorWidth;
        int logged;
    };
    // A million cells a side took half a second a paint; a cell of 2^62
    // dots overflowed the strip's arithmetic.
    const Case cases[] = {
        {"con.selector_width = 1000000", 8, 4, 1},
        {"con.selector_width = 65", 8, 4, 1},
        {"con.selector_width = -1", 8, 4, 1},
        {"con.selector_width = -9223372036854775808", 8, 4, 1},
        {"con.selector_width = 64", 8, 64, 0},
        {"con.selector_width = 0", 8, 0, 0},
        {"con.char_width = 4611686018427387904", 8, 4, 1},
        {"con.char_width = 129", 8, 4, 1},
        {"con.char_width = 128", 128, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        zztest::LogCapture capture(log_wyn);
        Console con("ABC#", {c.line});
        ASSERT_TRUE(con.t.ok);
        EXPECT_EQ(con.con->char_width, c.charWidth);
        EXPECT_EQ(con.con->selector_width, c.selectorWidth);
        EXPECT_EQ(capture.countContaining("it keeps"), c.logged);
        zztest::call(con.t.host, "ding", "setOn");
        con.open();
        con.frame();
        con.frame(kNext);
        EXPECT_EQ(con.con->X, 1);
    }
}

TEST_F(InitialsConsoleTest, WidthsFarBeyondTheDisplayDrawWithinIt)
{
    // Widths as a damaged stored state may bring them: the products of the
    // strip must not overflow and a paint must not loop over them.
    const Qv::s64 huge[][2] = {{Qv::s64(1) << 40, Qv::s64(1) << 40},
                               {8, INT64_MAX / 2},
                               {INT64_MAX, 4},
                               {-(Qv::s64(1) << 40), -(Qv::s64(1) << 40)}};
    for (const auto& widths : huge) {
        Console c("ABC#", {"con.selector_Y = 0"});
        ASSERT_TRUE(c.t.ok);
        zztest::call(c.t.host, "ding", "setOn");
        c.open();
        c.con->char_width = widths[0];
        c.con->selector_width = widths[1];
        c.frame();
        c.frame(kNext);
        c.frame();
    }
}
