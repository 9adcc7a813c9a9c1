// The render-driven layer on the classic layer's test table: on and off,
// always off after initialisation and after a reset (which brings back its
// initial properties), the blink phase over thirty paints, text placement
// by numbers and words with the right limit, the scroll's shifts, the
// return value of a hidden text, animations drawn at a point, the PDMING
// replicator and case router, and a layer that stops the painting walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/DotMatrixRenderLayer.h"
#include "dmdlayertable.h"

// Draws its text through TextAt at every render and records the result.
class TestTextItem : public FRTarget {
    FR_NODE(TestTextItem, FRTarget);

    void Onrender(const PDMING& layer)
    {
        if (!layer)
            return;
        result = layer->TextAt(x, y, text, font, blink, Qv::s32(clipWidth), Qv::s32(clipHeight), Qv::s32(limit),
                               scroll);
        dmdtest::record(GetName(), "render", std::to_string(result));
    }

    FRStr x;
    FRStr y;
    FRUcs2 text;
    FRFont* font = nullptr;
    bool blink = false;
    Qv::s64 clipWidth = 128;
    Qv::s64 clipHeight = 32;
    Qv::s64 limit = 0;
    float scroll = 4.0f;
    Qv::s32 result = 0;
};

FR_NODE_BEGIN(TestTextItem, "TestTextItem")
    FR_PROP(x, FRStringPVP, "0", 0);
    FR_PROP(y, FRStringPVP, "0", 0);
    FR_PROP(text, FRUcs2PVP, FRKeepDefault(), 0);
    FR_PROP(font, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(blink, FRBoolPVP, false, 0);
    FR_PROP(clipWidth, FRInt64PVP, 128, 0);
    FR_PROP(clipHeight, FRInt64PVP, 32, 0);
    FR_PROP(limit, FRInt64PVP, 0, 0);
    FR_PROP(scroll, FRFloatPVP, 4.0f, 0);
    FR_SLOT("render", Onrender, "PDMING");
FR_NODE_END()

using namespace dmdtest;

namespace {

// A render layer "Ding" (priority 50, its render to "it"), and the item.
std::vector<std::string> renderTable(const std::vector<std::string>& more)
{
    std::vector<std::string> lines = {"ding = DMING('Ding')", "ding.priorityDelta = 50",
                                      "it = TestTextItem('It')", "it.font = font",
                                      "ding.connect('render', it, 'render')"};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// A text of 'W' and 'i' that the test font lays out exactly w dots wide.
std::string textOfWidth(FRFont* font, int w)
{
    for (int wide = 0; wide <= 100; ++wide) {
        for (int narrow = 0; narrow <= 3; ++narrow) {
            const std::string s = std::string(size_t(wide), 'W') + std::string(size_t(narrow), 'i');
            FRUcs2 text;
            text.Set(s.c_str());
            const FRDotMatrixTextRef laid = DotMatrix::Text(font, text);
            if (laid && laid->width == w)
                return s;
        }
    }
    ADD_FAILURE() << "no text of width " << w;
    return "";
}

} // namespace

class DotMatrixRenderLayerTest : public DotMatrixLayerTest {};

TEST_F(DotMatrixRenderLayerTest, OnOffAndAlwaysOffAfterInitialiseAndReset)
{
    Table t(renderTable({"ding.Run = True", "ding.StartTime = 2.5"}));
    ASSERT_TRUE(t.ok);
    auto* ding = static_cast<DMING*>(t.host.node("ding"));
    EXPECT_FALSE(ding->Run);
    EXPECT_FALSE(t.host.dmd->HasLayer(ding));
    EXPECT_EQ(ding->Priority, 50);
    t.host.SetTime(3.0f);
    zztest::call(t.host, "ding", "setOn");
    t.host.SetTime(4.0f);
    zztest::call(t.host, "ding", "setOn");
    EXPECT_EQ(t.host.dmd->layers.GetCount(), 1);
    EXPECT_EQ(ding->StartTime, 4.0f);
    zztest::call(t.host, "ding", "setOff");
    zztest::call(t.host, "ding", "setOff");
    EXPECT_EQ(t.host.dmd->layers.GetCount(), 0);
    EXPECT_EQ(ding->StartTime, 4.0f);
    // A reset brings back what stood after initialisation, the layer off.
    zztest::call(t.host, "ding", "setOn");
    zztest::callInt(t.host, "ding", "setPriority", 7);
    ding->priorityDelta = 9;
    t.host.Reset();
    EXPECT_FALSE(ding->Run);
    EXPECT_FALSE(t.host.dmd->HasLayer(ding));
    EXPECT_EQ(ding->StartTime, 2.5f);
    EXPECT_EQ(ding->Priority, 50);
    EXPECT_EQ(ding->priorityDelta, 50);
}

TEST_F(DotMatrixRenderLayerTest, BlinkingTextShowsOnPaintsTenToNineteenAndThirty)
{
    Table t(renderTable({"it.text = 'W'", "it.blink = True"}));
    zztest::call(t.host, "ding", "setOn");
    std::string shown;
    for (int paint = 1; paint <= 30; ++paint) {
        t.host.dmd->Process();
        shown += t.host.device.presentBuffer[0 * 128 + 1] ? '#' : '.';
        // Hidden or not, the result is one past the text.
        EXPECT_EQ(static_cast<TestTextItem*>(t.host.node("it"))->result, 3);
    }
    EXPECT_EQ(shown, ".........##########..........#");
}

TEST_F(DotMatrixRenderLayerTest, TextPlacementByNumbersAndWords)
{
    struct Case {
        const char* x;
        int width;
        int clip;
        int limit;
        int expected;
    } cases[] = {
        {"R", 40, 128, 0, 88}, {"r", 40, 128, 0, 88}, {"R", 40, 128, 100, 100}, {"C", 41, 128, 0, 43},
        {"c", 140, 128, 0, 0}, {"-5", 10, 128, 0, -5}, {"Middle", 10, 128, 0, 0}, {"C", 10, 128, 30, 59},
        {"L", 10, 128, 0, 0},
    };
    for (const Case& c : cases) {
        Table t(renderTable({std::string("it.x = '") + c.x + "'", "it.clipWidth = " + std::to_string(c.clip),
                             "it.limit = " + std::to_string(c.limit)}));
        auto* item = static_cast<TestTextItem*>(t.host.node("it"));
        item->text.Set(textOfWidth(item->font, c.width).c_str());
        zztest::call(t.host, "ding", "setOn");
        t.host.dmd->Process();
        EXPECT_EQ(item->result - c.width - 1, c.expected) << c.x << " " << c.width;
    }
    // A y word that is not an alignment word shows nothing; "d" puts the
    // text at the bottom.
    for (const char* y : {"Q", "d"}) {
        Table t(renderTable({"it.text = 'W'", std::string("it.y = '") + y + "'"}));
        zztest::call(t.host, "ding", "setOn");
        t.host.dmd->Process();
        const std::string top = dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 128, 24);
        const std::string bottom = dmdtest::bufferArt(t.host.device.presentBuffer, 0, 24, 128, 8);
        EXPECT_EQ(top.find('#'), std::string::npos) << y;
        EXPECT_EQ(bottom.find('#') != std::string::npos, std::string(y) == "d") << y;
    }
}

TEST_F(DotMatrixRenderLayerTest, PlacementAtTheIntegerLimitsSaturates)
{
    struct Case {
        const char* x;
        long long clip;
        float seconds;
        int expected; // the returned x past the text
    } cases[] = {
        {"2147483647", 128, 0.0f, 2147483647},
        {"C", 2147483647, 0.0f, 1073741818 + 11},
        // A clip of the lowest width: centred at 0, and the scroll's shift
        // from the clip's far end stays a number.
        {"C", -2147483647LL - 1, 0.0f, 11},
        {"-5", -2147483647LL - 1, 2.0f, 6},
        {"R", -2147483647LL - 1, 2.0f, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.clip << " " << c.seconds);
        Table t(renderTable({std::string("it.x = '") + c.x + "'", "it.clipWidth = " + std::to_string(c.clip),
                             "it.limit = 0"}));
        auto* item = static_cast<TestTextItem*>(t.host.node("it"));
        item->text.Set(textOfWidth(item->font, 10).c_str());
        t.host.SetTime(10.0f);
        zztest::call(t.host, "ding", "setOn");
        t.host.SetTime(10.0f + c.seconds);
        t.host.dmd->Process();
        EXPECT_EQ(item->result, c.expected);
    }
}

TEST_F(DotMatrixRenderLayerTest, WideTextScrollsWithinItsClip)
{
    struct Case {
        int width;
        int clip;
        float seconds;
        int shift;
    } cases[] = {{140, 100, 0.0f, 0}, {140, 100, 1.0f, 20}, {140, 100, 2.0f, 40}, {140, 100, 3.0f, 20},
                 // As wide as the clip: the scroll path, shift 0, no blink.
                 {60, 60, 1.0f, 0}};
    for (const Case& c : cases) {
        Table t(renderTable({"it.clipWidth = " + std::to_string(c.clip), "it.blink = True", "it.scroll = 4"}));
        auto* item = static_cast<TestTextItem*>(t.host.node("it"));
        item->text.Set(textOfWidth(item->font, c.width).c_str());
        t.host.SetTime(10.0f);
        zztest::call(t.host, "ding", "setOn");
        t.host.SetTime(10.0f + c.seconds);
        t.host.dmd->Process();
        const std::string drawn = dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 128, 3);
        // The same text drawn straight at the expected shift.
        t.host.device.clearPresentBuffer(0);
        const FRDotMatrixTextRef laid = DotMatrix::Text(item->font, item->text);
        t.host.device.drawText(*laid.Get(), -c.shift, 0, 0, 0, c.clip, 32);
        EXPECT_EQ(drawn, dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 128, 3)) << c.seconds;
        EXPECT_EQ(item->result, c.width + 1);
    }
}

TEST_F(DotMatrixRenderLayerTest, RoutersAndTheWalkStopper)
{
    Table t(renderTable({"r = ReplicatorDMING_Interface('R')", "ding.connect('render', r, 'input')",
                         "a = TestTextItem('A')", "b = TestTextItem('B')", "d = TestTextItem('D')",
                         "r.connect('Signal1', a, 'render')", "r.connect('Signal2', b, 'render')",
                         "r.connect('Signal4', d, 'render')", "c = CaseDMING8('C')", "r.connect('Signal5', c, 'input')",
                         "e = TestTextItem('E')", "f = TestTextItem('F')",
                         "c.connect('Signal6', e, 'render')", "c.connect('Signal2', f, 'render')",
                         "eO = Event('O')", "eO.animation = anim"}));
    ASSERT_TRUE(t.ok);
    zztest::call(t.host, "ding", "setOn");
    zztest::callInt(t.host, "c", "case", 5);
    // A lower classic layer with an animation is never painted while the
    // render layer stops the walk, though nothing draws.
    t.call("O");
    t.trace();
    t.host.dmd->Process();
    EXPECT_EQ(plain(t.trace()), "A.render(1) B.render(1) D.render(1) E.render(1)");
    zztest::call(t.host, "c", "case2");
    t.host.dmd->Process();
    EXPECT_EQ(plain(t.trace()), "A.render(1) B.render(1) D.render(1) F.render(1)");
    EXPECT_EQ(dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 4, 1), "....\n");
    zztest::call(t.host, "ding", "setStopProcess", false);
    t.host.dmd->Process();
    EXPECT_EQ(dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 4, 1), "#---\n");
}

TEST_F(DotMatrixRenderLayerTest, AnimationAndTextAtAPoint)
{
    Table t(renderTable({}));
    auto* ding = static_cast<DMING*>(t.host.node("ding"));
    auto* anim = static_cast<DotmatrixAnimation*>(t.host.node("anim"));
    t.host.device.clearPresentBuffer(0);
    // A stopped movie still shows its frame and answers false.
    EXPECT_FALSE(ding->DrawAnimXY(anim, 5, 0));
    EXPECT_EQ(dmdtest::bufferArt(t.host.device.presentBuffer, 4, 0, 6, 1), ".#---.\n");
    EXPECT_FALSE(ding->DrawAnimXY(nullptr, 0, 0));
    // Positions that are not whole numbers read as 0.
    FRUcs2 w;
    w.Set("W");
    t.host.device.clearPresentBuffer(0);
    ding->DrawTextXYClip(FRStr::Ref("x"), FRStr::Ref("1"), w, static_cast<FRFont*>(t.host.node("font")), 0, 0, 128, 32);
    EXPECT_EQ(dmdtest::bufferArt(t.host.device.presentBuffer, 0, 0, 3, 2), "...\n##.\n");
}
