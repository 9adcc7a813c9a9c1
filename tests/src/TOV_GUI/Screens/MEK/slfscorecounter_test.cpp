// The super-score digit row and its count event without a movie: how the
// score text is cut into chunks, the frames of settling and shrinking, the
// final text in whole millions and skipping at any point.
#include <gtest/gtest.h>

#include <string>

#include "TOV_GUI/Screens/MEK/SLFScoreCounter.h"
#include "producttestkit.h"

namespace {

std::string Narrow(const Qv::PureUcs2& text)
{
    std::string out;
    for (int i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.units()[i]);
    return out;
}

struct Target {
    long long value;
    const char* final;
    int chunks;
    const char* leading;
    // Process calls until the event reports finished.
    int frames;
};

// Nine characters or more settle in 101 updates and lose their last eight in
// 41; shorter texts lose every character, the leftmost starting
// (8 - length) frames earlier.
const Target kTargets[] = {
    {0, "0", 1, "0", 1 + 101 + 34},
    {-5, "0", 2, "-", 1 + 101 + 35},
    {999999, "1", 7, "9", 1 + 101 + 40},
    {1000000, "1", 9, "1", 1 + 101 + 41},
    {12345678901LL, "12,345", 9, "12,345", 1 + 101 + 41},
};

TEST(SLFScoreCounter, TargetsCutIntoChunksAndEndInWholeMillions)
{
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.value);
        cSLFSupScoreCountEvent event;
        event.Arm(t.value, t.value > 0);
        int frames = 1;
        EXPECT_FALSE(event.Process());
        const cSLFScoreCounter& row = event.GetCounter();
        ASSERT_EQ(row.GetChunkCount(), t.chunks);
        EXPECT_EQ(Narrow(row.GetChunk(0).GetText()), t.leading);
        EXPECT_EQ(row.GetObjectCount(), t.chunks);
        // Every character is in exactly one chunk, in order.
        std::string joined;
        for (int i = 0; i < row.GetChunkCount(); ++i)
            joined += Narrow(row.GetChunk(i).GetText());
        EXPECT_EQ(joined, Narrow(row.GetText()));
        while (!event.Process() && frames < 1000)
            ++frames;
        EXPECT_EQ(frames + 1, t.frames);
        EXPECT_EQ(row.GetChunkCount(), 0);
        EXPECT_EQ(Narrow(event.GetFinalText()), t.final);
    }
}

TEST(SLFScoreCounter, SettlesOnTheHundredAndFirstUpdateThenShrinksFromTheRight)
{
    cSLFScoreCounter row;
    row.Show(12345678901LL, 40.0f);
    EXPECT_EQ(row.GetCursor(), 7);
    EXPECT_FLOAT_EQ(row.GetDelay(), 1.0f);
    for (int i = 0; i < 100; ++i)
        row.Update();
    EXPECT_FALSE(row.IsSettled());
    EXPECT_GT(row.GetDelay(), 0.0f);
    row.Update();
    EXPECT_TRUE(row.IsSettled());
    EXPECT_EQ(row.GetDelay(), 0.0f);
    for (int p = 0; p < cSLFScoreCounter::Trailing; ++p)
        EXPECT_EQ(row.GetScale(p), 1.0f) << "no shrinking on the settling frame";

    row.Update();
    // The rightmost position starts; each one to its left a frame later.
    EXPECT_LT(row.GetScale(7), 1.0f);
    EXPECT_EQ(row.GetScale(6), 1.0f);
    EXPECT_FLOAT_EQ(row.GetChunk(8).GetScale(), row.GetScale(7));
    for (int i = 2; i <= 33; ++i)
        row.Update();
    EXPECT_EQ(row.GetChunkCount(), 9) << "33 steps leave a sliver";
    row.Update();
    EXPECT_EQ(row.GetChunkCount(), 8);
    EXPECT_EQ(row.GetRemoved(), 1);
    for (int i = 35; i <= 40; ++i)
        row.Update();
    EXPECT_EQ(row.GetRemoved(), 7);
    row.Update();
    EXPECT_EQ(row.GetRemoved(), 8);
    ASSERT_EQ(row.GetChunkCount(), 1);
    EXPECT_EQ(Narrow(row.GetChunk(0).GetText()), "12,345");
    EXPECT_EQ(row.GetObjectCount(), 1);
    // Nothing further shrinks the leading chunk.
    row.Update();
    EXPECT_EQ(row.GetChunkCount(), 1);
}

TEST(SLFScoreCounter, SkipWhileSettlingOrShrinkingHidesTheRowAndShowsTheFinalText)
{
    for (int frames : {1, 50, 102, 130}) {
        SCOPED_TRACE(frames);
        cSLFSupScoreCountEvent event;
        event.Arm(12345678901LL, true);
        for (int i = 0; i < frames; ++i)
            ASSERT_FALSE(event.Process());
        EXPECT_GT(event.GetCounter().GetChunkCount(), 0);
        event.Skip();
        EXPECT_EQ(event.GetCounter().GetChunkCount(), 0);
        EXPECT_EQ(event.GetCounter().GetObjectCount(), 0);
        EXPECT_EQ(Narrow(event.GetFinalText()), "12,345");
        EXPECT_FALSE(event.m_FirstFrame);
    }
    // A skip before the first frame still writes the final text.
    cSLFSupScoreCountEvent early;
    early.Arm(999999, true);
    early.Skip();
    EXPECT_EQ(Narrow(early.GetFinalText()), "1");
}

TEST(SLFScoreCounter, ShowAgainStartsOverAndTheLongestScoreFits)
{
    cSLFScoreCounter row;
    row.Show(1000000, 30.0f);
    for (int i = 0; i < 120; ++i)
        row.Update();
    row.Show(0x7ffffffffffffffeLL, 30.0f);
    EXPECT_FALSE(row.IsSettled());
    EXPECT_EQ(row.GetRemoved(), 0);
    EXPECT_EQ(row.GetChunkCount(), 9);
    EXPECT_EQ(Narrow(row.GetText()), "9,223,372,036,854,775,806");
    for (int p = 0; p < cSLFScoreCounter::Trailing; ++p)
        EXPECT_EQ(row.GetScale(p), 1.0f);
    row.Hide();
    EXPECT_EQ(row.GetChunkCount(), 0);
    EXPECT_EQ(row.GetObjectCount(), 0);
}

} // namespace
