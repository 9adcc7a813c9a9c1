// Per-game tweaks: the overrides, the special game end and the stored block.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Tweaks.h"
#include "CFrond/WYN/WYN.h"
#include "support/callrecord.h"
#include "hosttest.h"
#include "support/logic/logicsupport.h"

// Checks the per-game overrides as plain calculations, then the event that copies share, and last
// the versioned binary block. The helper everythingSet fills a tweaks object, block saves it, and
// the last test loads the bytes back under several version numbers, next to handmade older blocks.
// The version passed to Load decides which fields are read. Each case builds its own tweaks object
// and handler, because reading moves the handler's position while the buffer itself can be read
// again.
TEST(Tweaks, Overrides)
{
    WYNTweaks defaults;
    EXPECT_FLOAT_EQ(defaults.ballSave.GetLength(10.0f), 10.0f);
    EXPECT_EQ(defaults.ballNumber.GetBallNum(3), 3);
    EXPECT_TRUE(defaults.ballSave.ShouldTurnOffAfterSave(true));
    EXPECT_FALSE(defaults.IsLimitReached());

    WYNBallSaveOverride scale{WYNBallSaveOverride::kScale, 1.5f};
    EXPECT_FLOAT_EQ(scale.GetLength(10.0f), 15.0f);
    WYNBallSaveOverride endless{WYNBallSaveOverride::kEndless, 0.0f};
    EXPECT_EQ(endless.GetLength(10.0f), FLT_MAX);
    EXPECT_FALSE(endless.ShouldTurnOffAfterSave(true));
    // kAdd gives 3 + 2 = 5, whereas kSet ignores the 3 passed in. The extra parentheses are needed
    // because the preprocessor would split the macro's arguments at the comma inside the braces.
    EXPECT_EQ((WYNBallNumberOverride{WYNBallNumberOverride::kAdd, 2}.GetBallNum(3)), 5);
    EXPECT_EQ((WYNBallNumberOverride{WYNBallNumberOverride::kSet, 1}.GetBallNum(3)), 1);
}

TEST(Tweaks, ACopySharesTheGameEndEvent)
{
    WYNTweaks original;
    WYNTweaks copy(original);
    int fired = 0;
    // Declared before the handler so that it is destroyed after it: the delegate keeps only a
    // pointer to the counter.
    hosttest::EventCounter counter{&fired};
    PlatformLib::EventHandler<void()> handler(*original.gameEndEvent,
                                              Qv::Delegate<void()>::create<&hosttest::EventCounter::Fire>(&counter));
    copy.gameEndEvent->Trigger();
    EXPECT_EQ(fired, 1);
}

namespace {

RCOReference<DataBuffer> block(const WYNTweaks& t)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(64));
    DataBufferIOHandler out(buffer);
    t.Save(out);
    // The 64 bytes are just room; a current block takes 23, so a field added to or dropped from
    // Save shows up here.
    EXPECT_EQ(out.GetPosition(), 23u);
    return buffer;
}

WYNTweaks everythingSet()
{
    WYNTweaks t;
    t.forceFactorySettings = true;
    t.ballSave = {WYNBallSaveOverride::kScale, 2.0f};
    // Negative here and in extraBallsPerBall, so that a load which lost the sign would be noticed.
    t.ballNumber = {WYNBallNumberOverride::kSet, -2};
    t.disableExtraBalls = true;
    t.skipBallOutSequence = true;
    t.extraBallsPerBall = -1;
    t.localHighScores = false;
    t.endReached = true;
    t.forcedTilt = true;
    t.specialGameEnd = {WYNSpecialGameEnd::kTimeLimit, 120};
    return t;
}

} // namespace

TEST(Tweaks, StoredBlockRoundTripsAndOlderVersionsReadLess)
{
    const RCOReference<DataBuffer> saved = block(everythingSet());
    {
        WYNTweaks t;
        DataBufferIOHandler in(saved);
        t.Load(in, 44);
        EXPECT_TRUE(t.forceFactorySettings);
        EXPECT_EQ(t.ballNumber.value, -2);
        EXPECT_EQ(t.extraBallsPerBall, -1);
        EXPECT_FALSE(t.localHighScores);
        EXPECT_EQ(t.specialGameEnd.limit, 120);
        EXPECT_TRUE(t.disableExtraBalls);
    }
    {
        // Version 33: the two flags of version 34 are not in the block.
        WYNTweaks t;
        // Set beforehand to show that Load leaves a field alone when the version lacks it, rather
        // than resetting it.
        t.disableExtraBalls = true;
        RCOReference<DataBuffer> b33(new DataBuffer(64));
        const unsigned char bytes[] = {1, 1, 0, 0, 0x40, 0x3F, 2, 3, 5, 0, 1, 0, 1};
        std::memcpy(b33->GetData(), bytes, sizeof(bytes));
        DataBufferIOHandler in(b33);
        t.Load(in, 33);
        EXPECT_TRUE(t.disableExtraBalls);
        EXPECT_FALSE(t.skipBallOutSequence);
        EXPECT_FLOAT_EQ(t.ballSave.factor, 0.75f);
        EXPECT_EQ(t.ballNumber.value, 3);
        EXPECT_EQ(t.extraBallsPerBall, 5);
        EXPECT_FALSE(t.localHighScores);
        EXPECT_TRUE(t.endReached);
        EXPECT_EQ(t.specialGameEnd.mode, 1);
    }
    {
        // Version 21 ends after the extra balls per ball.
        WYNTweaks t;
        DataBufferIOHandler in(saved);
        t.Load(in, 21);
        EXPECT_EQ(in.GetPosition(), 9u);
        EXPECT_TRUE(t.localHighScores);
        EXPECT_EQ(t.specialGameEnd.mode, 0);
        // The saved value was -1. Under version 21 the ninth byte is taken for this field, but the
        // newer layout keeps a true flag there, hence 1.
        EXPECT_EQ(t.extraBallsPerBall, static_cast<Qv::s8>(1));
    }
    {
        // Version 17: balls added, the save scaled; below 16 nothing.
        WYNTweaks t;
        RCOReference<DataBuffer> b17 = zztest::bufferFromHex("02 00 00 c0 3f 01");
        DataBufferIOHandler in(b17);
        t.Load(in, 17);
        // The six-byte block carries no modes; Load supplies kAdd and kScale itself for this
        // version.
        EXPECT_EQ(t.ballNumber.mode, WYNBallNumberOverride::kAdd);
        EXPECT_EQ(t.ballNumber.value, 2);
        EXPECT_EQ(t.ballSave.mode, WYNBallSaveOverride::kScale);
        EXPECT_FLOAT_EQ(t.ballSave.factor, 1.5f);
        EXPECT_EQ(t.extraBallsPerBall, 1);
        WYNTweaks old;
        DataBufferIOHandler again(b17);
        old.Load(again, 15);
        EXPECT_EQ(again.GetPosition(), 0u);
    }
    {
        // A short block reads zeros.
        WYNTweaks t = everythingSet();
        RCOReference<DataBuffer> shortBlock = zztest::bufferFromHex("01 02");
        DataBufferIOHandler in(shortBlock);
        t.Load(in, 44);
        EXPECT_EQ(t.ballSave.factor, 0.0f);
        EXPECT_EQ(t.specialGameEnd.limit, 0);
    }
}
