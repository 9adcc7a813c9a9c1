// The items of render-driven layers and the manual animation controller on
// the classic layer's test table: automatic clip widths, upper-casing for an
// all-caps font, the right limit's low bits, the message looked up, a reset
// back to the state after initialisation, an empty message drawing nothing,
// an animation at (5, -3), stop and play, the controller's frame answers,
// locks and 64-bit answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/DotMatrixRenderItems.h"
#include "dmdlayertable.h"
#include "support/allocationcount.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"

using namespace dmdtest;

namespace {

// Builds small tables from script lines, calls their nodes and checks fields, recorded outputs or
// dots in the present buffer. The shared nodes ding, caps, tall and v come first, so that the
// lines a test adds can refer to them. Painting starts at ding once it is set on: dmd->Process
// makes it hand its render to a replicator, whose signals reach the texts and animations. Movie
// time is separate and moves with device.process, so a test that needs motion calls that before it
// paints. Reset takes the nodes back to their state after initialisation, not to the script's raw
// values.
std::vector<std::string> itemTable(const std::vector<std::string>& more)
{
    std::vector<std::string> lines = {"ding = DMING('Ding')",          "caps = Font('Caps')",
                                      "caps.font_file = 'f.dmf'",      "caps.AllCaps = True",
                                      "tall = DotmatrixAnimation('Tall')", "tall.filename = 'tall.dmv'",
                                      "tall.fps = 30",                 "v = LogicProbe('v')"};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

} // namespace

class DotMatrixRenderItemTest : public DotMatrixLayerTest {};

TEST_F(DotMatrixRenderItemTest, TextClipWidthsCaseLimitAndReset)
{
    Table t(itemTable({"t1 = DMING_Text('T1')", "t1.font = font", "t1.x = '20'", "t1.msg = 'SHOW'",
                       "t2 = DMING_Text('T2')", "t2.font = caps", "t2.clipWidth = 100", "t2.msg = 'other'"}));
    ASSERT_TRUE(t.ok);
    auto* t1 = static_cast<DMING_Text*>(t.host.node("t1"));
    auto* t2 = static_cast<DMING_Text*>(t.host.node("t2"));
    // Looked up at initialisation; the all-caps font's text in capitals.
    EXPECT_EQ(zztest::utf8Of(t1->msg.View()), "$");
    EXPECT_EQ(zztest::utf8Of(t2->msg.View()), "OTHER");
    // Without a clipWidth of its own t1 takes 128 - x, which is 108 for 20 and 88 for 40. The 100
    // given to t2 counts as its own width, so setX leaves it alone.
    EXPECT_EQ(t1->clipWidth, 108);
    zztest::callInt(t.host, "t1", "setX", 40);
    EXPECT_EQ(str(t1->x), "40");
    EXPECT_EQ(t1->clipWidth, 88);
    zztest::callInt(t.host, "t2", "setX", 40);
    EXPECT_EQ(t2->clipWidth, 100);
    // The automatic width from x at the 64-bit limits stays at them.
    const struct {
        // The lowest value is written as -max - 1 because its digits without the sign do not fit
        // in a long long.
        long long x;
        // This is 128 - x, held at the top of the range: x = -max + 100 would give max + 28 and so
        // stays at max, while -max + 200 gives max - 72, which fits. At x = max the result is
        // negative but still in range.
        long long width;
    } extremes[] = {{-9223372036854775807LL - 1, 9223372036854775807LL},
                    {-9223372036854775807LL + 100, 9223372036854775807LL},
                    {-9223372036854775807LL + 200, 9223372036854775735LL},
                    {9223372036854775807LL, 128 - 9223372036854775807LL}};
    for (const auto& e : extremes) {
        zztest::callInt(t.host, "t1", "setX", e.x);
        EXPECT_EQ(t1->clipWidth, e.width) << e.x;
        t.host.dmd->Process();
    }
    zztest::callInt(t.host, "t1", "setX", 40);
    // New text goes through the same capitals step as the first message: the font of t2 turns it
    // into ABC, and t1 keeps it as it is.
    zztest::callText(t.host, "t1", "setText", "abc");
    zztest::callText(t.host, "t2", "setText", "abc");
    EXPECT_EQ(zztest::utf8Of(t1->msg.View()), "abc");
    EXPECT_EQ(zztest::utf8Of(t2->msg.View()), "ABC");
    // The limit keeps the low 32 bits of the 64-bit argument, so 2^32 + 100 becomes 100.
    zztest::callInt(t.host, "t1", "setRightXLimit", (1LL << 32) + 100);
    EXPECT_EQ(t1->RightXLimit, 100);
    // These three get values that differ from their initial ones, so the checks after the reset
    // cannot pass by chance.
    zztest::callInt(t.host, "t1", "setY", -4);
    zztest::call(t.host, "t1", "setBlink", true);
    zztest::callFloat(t.host, "t1", "setScrollTime", 3.0f);
    // A reset brings back what stood after initialisation.
    t.host.Reset();
    // The looked-up text returns, neither the script's SHOW nor the later abc.
    EXPECT_EQ(zztest::utf8Of(t1->msg.View()), "$");
    EXPECT_EQ(str(t1->x), "20");
    EXPECT_EQ(str(t1->y), "0");
    EXPECT_EQ(t1->clipWidth, 108);
    EXPECT_EQ(t1->RightXLimit, 0);
    EXPECT_FALSE(t1->blink);
    EXPECT_EQ(t1->scroll_time, 1.0f);
}

TEST_F(DotMatrixRenderItemTest, ItemsDrawThroughTheLayer)
{
    // Three items hang on one replicator: t1 has a font but an empty text, t2 has a text but no
    // font, and da is the one that can draw.
    Table t(itemTable({"t1 = DMING_Text('T1')", "t1.font = font", "t1.x = 'C'", "t1.clipWidth = 128",
                       "t1.msg = ''", "t1.blink = True", "r = ReplicatorDMING_Interface('R')",
                       "ding.connect('render', r, 'input')", "r.connect('Signal1', t1, 'render')",
                       "da = DMING_Animation('Da')", "da.anim = tall", "da.x = '5'", "da.y = '-3'",
                       "r.connect('Signal2', da, 'render')", "t2 = DMING_Text('T2')", "t2.msg = 'SHOW'",
                       "r.connect('Signal3', t2, 'render')"}));
    ASSERT_TRUE(t.ok);
    zztest::call(t.host, "ding", "setOn");
    // Twelve paints reach the shown phase of the blink, paints 10 to 19. With fewer, t1 could be
    // blank because of the blink and not because of its empty text.
    for (int paint = 0; paint < 12; ++paint)
        t.host.dmd->Process();
    // The empty message and the text without a font draw nothing; the frame's
    // last row stands at the top, its first dot half, the rest transparent.
    EXPECT_EQ(dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 12, 2), ".....-......\n............\n");
    // A full dot anywhere would come from a text, as the one row of the frame still in view has
    // none.
    EXPECT_EQ(dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 128, 32).find('#'), std::string::npos);
    // Moved to (5, 0): the whole frame shows.
    zztest::callInt(t.host, "da", "setY", 0);
    t.host.dmd->Process();
    // The window starts one column left of the frame and ends one column right of it, so the empty
    // edges show that the four-dot frame is neither shifted nor widened.
    EXPECT_EQ(dmdtest::bufferArt(t.host.device.presentBuffer, 4, 0, 6, 4),
              ".#---.\n.----.\n.----.\n.-....\n");
}

TEST_F(DotMatrixRenderItemTest, StopPlayAndTheManualController)
{
    Table t(itemTable({"da = DMING_Animation('Da')", "da.anim = tall", "mc = DotmatrixAnimationManualController('Mc')",
                       "mc.anim = tall", "mc.connect('curFrameIdx', v, 'int')", "mc.connect('numFrames', v, 'int')",
                       "mc.connect('rolls', v, 'bool')"}));
    ASSERT_TRUE(t.ok);
    auto* anim = static_cast<DotmatrixAnimation*>(t.host.node("tall"));
    // Both da and mc act on this one movie, so what one of them does shows in the answers of the
    // other.
    DotMatrixMovie* movie = anim->movie;
    ASSERT_NE(movie, nullptr);
    // Stopping a movie that does not play changes nothing.
    zztest::call(t.host, "da", "stop");
    EXPECT_FALSE(movie->playing);
    // The controller's play leaves a stopped movie stopped; here it is started through da.
    zztest::call(t.host, "mc", "play");
    EXPECT_FALSE(movie->playing);
    zztest::call(t.host, "da", "play");
    EXPECT_TRUE(movie->playing);
    // At 30 frames a second this moves the position to 6, so the 0 found after the next play shows
    // that play starts over and does not resume.
    t.host.device.process(0.2f);
    zztest::call(t.host, "da", "stop");
    EXPECT_FALSE(movie->playing);
    zztest::call(t.host, "da", "play");
    EXPECT_TRUE(movie->playing);
    EXPECT_EQ(movie->position, 0.0f);
    // Clears what the probe has recorded so far, so that the next trace holds just the answers
    // asked for below.
    t.trace();
    // The index is the position cut to a whole number and held at the last of the 10 frames: 7.9
    // gives 7, 12.0 gives 9 and 0.5 gives 0. The position is written directly, with no update in
    // between that would stop the movie at 12.
    for (float position : {7.9f, 12.0f, 0.5f}) {
        movie->position = position;
        zztest::call(t.host, "mc", "getCurrFrameIdx");
    }
    zztest::call(t.host, "mc", "getNumFrames");
    // True because the movie still plays since the last call to da.
    zztest::call(t.host, "mc", "isRolls");
    EXPECT_EQ(plain(t.trace()), "v.int(7) v.int(9) v.int(0) v.int(10) v.bool(true)");
    // A lock, then playAt: unlocked, playing from the frame.
    movie->position = 4.2f;
    // The lock keeps the index of the frame now shown, 4 for position 4.2; -1 stands for no lock.
    zztest::call(t.host, "mc", "lockCurrentFrame_onCurrentDMI");
    EXPECT_EQ(anim->LockedFrame, 4);
    zztest::callInt(t.host, "mc", "playAt", 6);
    EXPECT_EQ(anim->LockedFrame, -1);
    EXPECT_EQ(movie->position, 6.0f);
    // The frame number is cut to its low 32 bits, so 2^32 + 2 locks frame 2.
    zztest::callInt(t.host, "mc", "lockFrame_onCurrentDMI", (1LL << 32) + 2);
    EXPECT_EQ(anim->LockedFrame, 2);
    zztest::call(t.host, "mc", "unLockCurrentFrame_onCurrentDMI");
    EXPECT_EQ(anim->LockedFrame, -1);
    // Reset rewinds without changing the playing state.
    zztest::call(t.host, "mc", "stop");
    zztest::call(t.host, "mc", "Reset");
    EXPECT_EQ(movie->position, 0.0f);
    EXPECT_FALSE(movie->playing);
}

// A render layer handing its render through a replicator to a blinking
// centred text and an animation: thirty paints, then a table reset.
TEST_F(DotMatrixRenderItemTest, ThirtyPaintsOfABlinkingTextOverAnAnimation)
{
    Table t(itemTable({"r = ReplicatorDMING_Interface('R')", "ding.connect('render', r, 'input')",
                       "da = DMING_Animation('Da')", "da.anim = tall", "da.x = '0'", "da.y = '0'",
                       "r.connect('Signal1', da, 'render')", "tx = DMING_Text('Tx')", "tx.font = font",
                       "tx.msg = 'SHOW'", "tx.x = 'C'", "tx.clipWidth = 128", "tx.blink = True",
                       "r.connect('Signal2', tx, 'render')"}));
    ASSERT_TRUE(t.ok);
    // Replaces the looked-up message, so the reset at the end has something to undo.
    zztest::callText(t.host, "tx", "setText", "WW");
    zztest::call(t.host, "da", "play");
    zztest::call(t.host, "ding", "setOn");
    // Per paint: the animation's first row, then the text's columns.
    std::string paints;
    for (int paint = 1; paint <= 30; ++paint) {
        // Each paint is half a frame at 30 frames a second, and time moves before the paint:
        // position 0.5 at paint 1, 1.0 at paint 2, 3.0 at paint 6. So the row gains a dot at
        // paints 2, 4 and 6. Later the movie runs past its 10 frames and stops, and its last frame
        // stays in view.
        t.host.device.process(1.0f / 60.0f);
        t.host.dmd->Process();
        std::string row = dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 4, 1);
        // bufferArt ends a row with a line break, which has to go before the pieces are joined.
        row.pop_back();
        // The centred text falls in these columns. It is hidden for nine paints, shown for ten,
        // hidden for ten and back at paint 30.
        std::string text = dmdtest::bufferArt(t.host.device.presentBuffer, 61, 0, 6, 1);
        text.pop_back();
        paints += row + "|" + text + (paint % 10 == 0 ? "\n" : " ");
    }
    EXPECT_EQ(paints,
              "#---|...... ##--|...... ##--|...... ###-|...... ###-|...... ####|...... ####|...... ####|...... "
              "####|...... ####|.#.##.\n"
              "####|.#.##. ####|.#.##. ####|.#.##. ####|.#.##. ####|.#.##. ####|.#.##. ####|.#.##. ####|.#.##. "
              "####|.#.##. ####|......\n"
              "####|...... ####|...... ####|...... ####|...... ####|...... ####|...... ####|...... ####|...... "
              "####|...... ####|.#.##.\n");
    t.host.Reset();
    // The test never sets ding off, so the reset alone must clear Run and take it out of the layer
    // list.
    auto* ding = static_cast<DMING*>(t.host.node("ding"));
    EXPECT_FALSE(ding->Run);
    EXPECT_FALSE(t.host.dmd->HasLayer(ding));
    EXPECT_EQ(zztest::utf8Of(static_cast<DMING_Text*>(t.host.node("tx"))->msg.View()), "$");
}

// The busy display frame: six classic layers (two with looping animations,
// three with swinging or scrolling messages, one with a plain message) and
// two render layers with four texts each, all painting; after warm-up a
// frame allocates nothing.
TEST_F(DotMatrixRenderItemTest, BusyFrameAllocatesNothing)
{
    // Endless loops and a long message time keep these layers at work through the whole run. With
    // stopProcess off, the painting walk goes on to the layers below; otherwise an upper layer
    // would end it and the lower ones would cost nothing.
    std::vector<std::string> lines = {
        "anim.loop_start = 0", "anim.loop_stop = 2", "anim.loop_count = -1", "tall.loop_start = 0",
        "tall.loop_stop = 9", "tall.loop_count = -1", "wide = Message('Wide')", "wide.msg = 'SHOW'",
        "wide.font = font", "wide.time = 100", "sm = ScrolledMessage('Sm')", "sm.msg = 'SHOW'", "sm.font = font",
        "sm.speed = -100", "layer.stopProcess = False", "other.stopProcess = False"};
    // The deltas are 13 to 16, well under the 61 and 62 of the render layers, so the running order
    // can be checked below.
    for (int i = 3; i <= 6; ++i) {
        const std::string l = "l" + std::to_string(i);
        lines.push_back(l + " = DMInterface('L" + std::to_string(i) + "')");
        lines.push_back(l + ".priorityDelta = " + std::to_string(10 + i));
        lines.push_back(l + ".stopProcess = False");
    }
    // A row holds the event's name, the variable of its target layer and the assignment that gives
    // it content. The event's own variable gets an e in front, so E1 becomes eE1.
    const char* events[][3] = {{"E1", "layer", "animation = anim"}, {"E2", "other", "animation = tall"},
                               {"E3", "l3", "msg = wide"},        {"E4", "l4", "msg = wide"},
                               {"E5", "l5", "msg = sm"},          {"E6", "l6", "msg = m"}};
    for (const auto& e : events) {
        const std::string id = std::string("e") + e[0];
        lines.push_back(id + " = Event('" + e[0] + "')");
        lines.push_back(id + ".target = " + e[1]);
        lines.push_back(id + "." + e[2]);
        lines.push_back(id + ".OnlyShowIfAvailable = False");
    }
    lines.push_back("eE6.connect('msg_end', pLayer, 'msg_end')");
    for (int d = 1; d <= 2; ++d) {
        const std::string ding = "d" + std::to_string(d);
        const std::string rep = "r" + std::to_string(d);
        lines.push_back(ding + " = DMING('D" + std::to_string(d) + "')");
        lines.push_back(ding + ".priorityDelta = " + std::to_string(60 + d));
        lines.push_back(ding + ".stopProcess = False");
        lines.push_back(rep + " = ReplicatorDMING_Interface('R" + std::to_string(d) + "')");
        lines.push_back(ding + ".connect('render', " + rep + ", 'input')");
        const char* xs[] = {"L", "C", "R", "3"};
        // The texts cover left, centre, right and a plain number as x. The second one blinks; the
        // fourth has a clip of 40 and later gets the long text, so it takes the scrolling path.
        for (int k = 0; k < 4; ++k) {
            const std::string tx = "t" + std::to_string(d) + std::to_string(k);
            lines.push_back(tx + " = DMING_Text('T" + std::to_string(d) + std::to_string(k) + "')");
            lines.push_back(tx + ".font = font");
            lines.push_back(tx + ".msg = 'SHOW'");
            lines.push_back(tx + ".x = '" + xs[k] + "'");
            lines.push_back(tx + ".clipWidth = " + std::string(k == 3 ? "40" : "128"));
            lines.push_back(tx + ".blink = " + std::string(k == 1 ? "True" : "False"));
            lines.push_back(rep + ".connect('Signal" + std::to_string(k + 1) + "', " + tx + ", 'render')");
        }
    }
    Table t(itemTable(lines));
    ASSERT_TRUE(t.ok);
    // A W is 2 dots wide in the test font, so 80 of them are wider than both the 128-dot display
    // and the 40-dot clip.
    const std::string wideText(80, 'W');
    for (const auto& e : events)
        t.call(e[0], std::string(e[0]) == "E5" ? "SCROLLING ALONG" : wideText.c_str());
    for (int d = 1; d <= 2; ++d) {
        const std::string ding = "d" + std::to_string(d);
        zztest::call(t.host, ding, "setOn");
        for (int k = 0; k < 4; ++k)
            zztest::callText(t.host, "t" + std::to_string(d) + std::to_string(k), "setText",
                             k == 3 ? wideText : "SCORE 1,000");
    }
    // The list runs from high to low priority, from D2 with 62 to L3 with 13. Checking it proves
    // that all eight layers are on; an idle table would also count 0 allocations.
    std::string running;
    for (int i = 0; i < t.host.dmd->layers.GetCount(); ++i)
        running += str(t.host.dmd->layers[i]->GetName()) + " ";
    EXPECT_EQ(running, "D2 D1 Other Layer L6 L5 L4 L3 ");
    // Allocations made on first use fall into these steps and stay out of the count.
    t.step(60);
    // The counter is cleared before counting goes on, and counting goes off before the checks, so
    // what the test and gtest allocate for themselves is left out.
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    t.step(120);
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);
    // Only the plain message has run its course.
    EXPECT_EQ(t.host.dmd->layers.GetCount(), 7);
    EXPECT_FALSE(t.host.dmd->HasLayer(static_cast<DMInterfaceBase*>(t.host.node("l6"))));
}
