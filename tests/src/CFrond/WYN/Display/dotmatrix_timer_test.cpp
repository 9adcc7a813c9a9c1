// The timers of run-time messages: a simple timer's end, the endless timer,
// the video timer following its animation's movie, their pools, and their
// stored form through the dynamic-object provider (shared references,
// restored timers, damaged records).
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/DotMatrixTimers.h"
#include "dmdanimationtable.h"
#include "support/allocationcount.h"

// A node that holds two timers in saved properties.
class TestTimerHolder : public FRTarget {
    FR_NODE(TestTimerHolder, FRTarget);

    // Both pointers count references, so one timer may sit in both properties at once. The sharing
    // test relies on this.
    FRPtr<TimerBase> First;
    FRPtr<TimerBase> Second;
};

// The order of the properties is part of the stored form. In the presence byte First is bit 0 and
// Second bit 1, and their records follow in the same order.
FR_NODE_BEGIN(TestTimerHolder, "TestTimerHolder")
    FR_PROP(First, FRDynObjectPVPTimerBase, FRKeepDefault(), 2);
    FR_PROP(Second, FRDynObjectPVPTimerBase, FRKeepDefault(), 2);
FR_NODE_END()

namespace {

using dmdtest::AnimationTable;
using dmdtest::PlatformEngine;

// The cast is unchecked, so the type must name a TimerBase or a class derived from it. The
// returned pointer holds the reference that keeps the timer alive; dropping the result gives the
// timer back at once.
FRPtr<TimerBase> makeTimer(FREngine& engine, const char* type, const char* name = "msg_timer")
{
    return FRPtr<TimerBase>(static_cast<TimerBase*>(FRTarget::Create(&engine, type, name, true)));
}

// Only for timers made as "SimpleTimer", since the cast does not look at the real type.
SimpleTimer* simple(const FRPtr<TimerBase>& timer)
{
    return static_cast<SimpleTimer*>(timer.Get());
}

class DotMatrixTimerTest : public dmdtest::DotMatrixTest {};

TEST_F(DotMatrixTimerTest, SimpleTimerRunsUpToItsEndInclusive)
{
    PlatformEngine engine(7);
    engine.SetTime(1.0f);
    FRPtr<TimerBase> timer = makeTimer(engine, "SimpleTimer");
    ASSERT_NE(timer.Get(), nullptr);
    simple(timer)->m_Length = 2.5f;
    simple(timer)->Start = engine.GetTime();
    EXPECT_EQ(timer->Length(), 2.5f);
    // The end is start plus length, 1.0 + 2.5 = 3.5. These values are exact in a float, so this
    // step really hits the equal case, which still counts as before the end.
    engine.SetTime(3.5f);
    EXPECT_TRUE(timer->Before());
    EXPECT_FALSE(timer->After());
    engine.SetTime(3.51f);
    EXPECT_FALSE(timer->Before());
    EXPECT_TRUE(timer->After());

    // Length 0 has ended at the first step after its start.
    simple(timer)->m_Length = 0.0f;
    simple(timer)->Start = 3.51f;
    EXPECT_FALSE(timer->After());
    engine.SetTime(3.52f);
    EXPECT_TRUE(timer->After());
}

TEST_F(DotMatrixTimerTest, EndlessAndBaseTimers)
{
    PlatformEngine engine(7);
    FRPtr<TimerBase> endless = makeTimer(engine, "EndlessTimer");
    // Far into a run, yet still below the timer's nominal length of 1.0e8.
    engine.SetTime(1.0e7f);
    EXPECT_FALSE(endless->After());
    EXPECT_TRUE(endless->Before());
    EXPECT_EQ(endless->Length(), 1.0e8f);
    // The plain base timer answers false to both questions, so After() is not simply the opposite
    // of Before() for every timer type.
    FRPtr<TimerBase> base = makeTimer(engine, "TimerBase");
    EXPECT_FALSE(base->After());
    EXPECT_FALSE(base->Before());
    EXPECT_EQ(base->Length(), 0.0f);
}

TEST_F(DotMatrixTimerTest, VideoTimerFollowsItsMovie)
{
    AnimationTable table(7, {});
    FRPtr<TimerBase> timer = makeTimer(table.engine, "VideoTimer");
    auto* video = static_cast<VideoTimer*>(timer.Get());
    // Without an animation it has ended.
    EXPECT_TRUE(timer->After());
    EXPECT_FALSE(timer->Before());
    EXPECT_EQ(timer->Length(), 0.0f);

    video->Anim = table.anim;
    EXPECT_EQ(timer->Length(), 2.0f);
    // Having an animation is not enough: until its movie plays, the timer still counts as ended
    // although its length is already 2.
    EXPECT_TRUE(timer->After());
    table.anim->ReInit();
    table.anim->movie->reset();
    table.anim->movie->playForward(0);
    EXPECT_FALSE(timer->After());
    EXPECT_TRUE(timer->Before());
    // Only the device moves the movie on, and the engine's time is not set here. 1.9 of 2.0 is
    // still running; the further 0.2 makes 2.1 and passes the end.
    table.device.process(1.9f);
    EXPECT_FALSE(timer->After());
    table.device.process(0.2f);
    EXPECT_TRUE(timer->After());
    EXPECT_FALSE(timer->Before());
}

TEST_F(DotMatrixTimerTest, PooledTimersReuseTheirBlocks)
{
    PlatformEngine engine(7);
    const char* const types[3] = {"SimpleTimer", "EndlessTimer", "VideoTimer"};
    // Warms the pools: each timer is dropped at once, which leaves a free block per type for the
    // counted rounds below.
    for (const char* type : types)
        makeTimer(engine, type);
    const Qv::s32 freeSimple = SimpleTimer::GetObjectPool().GetFreeCount();
    EXPECT_GE(freeSimple, 1);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (int round = 0; round < 50; ++round)
        for (const char* type : types) {
            FRPtr<TimerBase> timer = makeTimer(engine, type);
            FRPtr<TimerBase> copy = timer;
            // Both pointers go out of scope with each round, so the block is back in its pool
            // before the next timer of that type is made.
            EXPECT_EQ(copy->GetRefCount(), 2);
        }
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);
    EXPECT_EQ(SimpleTimer::GetObjectPool().GetFreeCount(), freeSimple);
    EXPECT_EQ(SimpleTimer::GetObjectPool().GetCount(), 0);
}

// What a holder writes, read back as a byte string.
std::string bytes(const RCOReference<DataBuffer>& buffer, unsigned n)
{
    // The length is passed explicitly because the stored data contains zero bytes, which would end
    // a C string early.
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), n);
}

TEST_F(DotMatrixTimerTest, TwoReferencesToOneTimerAreStoredOnceAndLoadShared)
{
    PlatformEngine engine(7);
    auto* holder = static_cast<TestTimerHolder*>(engine.add("TestTimerHolder", "holder", true));
    engine.SetTime(10.0f);
    FRPtr<TimerBase> timer = makeTimer(engine, "SimpleTimer", "score_timer");
    simple(timer)->m_Length = 3.0f;
    simple(timer)->Start = 9.0f;
    holder->First = timer;
    holder->Second = timer;

    RCOReference<DataBuffer> buffer(new DataBuffer(256));
    DataBufferIOHandler out(buffer);
    // Within one pass a timer is written in full the first time and then only by its id. The pass
    // number therefore has to change before each new save or load.
    engine.SetSavePassNumber(1);
    holder->Save(out, 0);
    const unsigned written = out.GetPosition();
    // The whole record is 1 + 5 + 12 + 12 + 1 + 4 + 4 + 5 = 44 bytes: presence byte, tag with a
    // four-byte id, two names each led by a length byte (11 letters both times), the timer's own
    // presence byte, two floats, and the short reference for Second. The literals need explicit
    // sizes because of their zero bytes.
    std::string expected;
    expected += '\x03';                                   // both properties differ from none
    expected += std::string("\x01\0\0\0\0", 5);           // full record, id 0
    expected += std::string("\x0bSimpleTimer", 12);       // type name
    expected += std::string("\x0bscore_timer", 12);       // object name
    expected += '\x03';                                   // Length and Start
    float length = 3.0f, start = 9.0f;
    expected += std::string(reinterpret_cast<const char*>(&length), 4);
    expected += std::string(reinterpret_cast<const char*>(&start), 4);
    expected += std::string("\x00\0\0\0\0", 5);           // tag 0, id 0
    EXPECT_EQ(bytes(buffer, written), expected);

    // A second save is a new pass: the timer is written in full again.
    DataBufferIOHandler again(buffer);
    engine.SetSavePassNumber(2);
    holder->Save(again, 0);
    // Had the timer been taken as already written, both properties would be short references and
    // the save only 1 + 5 + 5 = 11 bytes.
    EXPECT_EQ(again.GetPosition(), written);

    PlatformEngine restored(7);
    auto* loaded = static_cast<TestTimerHolder*>(restored.add("TestTimerHolder", "holder", true));
    // Reads what the second save left in the buffer, into a separate engine that has never held
    // this timer.
    DataBufferIOHandler in(buffer);
    restored.SetSavePassNumber(3);
    loaded->Load(in, 0);
    ASSERT_NE(loaded->First.Get(), nullptr);
    EXPECT_EQ(loaded->First.Get(), loaded->Second.Get());
    // Exactly the two properties hold the timer; loading leaves no extra reference behind.
    EXPECT_EQ(loaded->First->GetRefCount(), 2);
    EXPECT_EQ(std::string(loaded->First->GetTypeName().GetText()), "SimpleTimer");
    EXPECT_EQ(std::string(loaded->First->GetName().GetText(), loaded->First->GetName().GetLength()), "score_timer");
    // It ends at the same engine time as the one stored.
    restored.SetTime(12.0f);
    // The stored start 9 plus length 3 gives 12, and the end is inclusive, so 12.0 is not yet
    // after it and 12.01 is.
    EXPECT_FALSE(loaded->First->After());
    restored.SetTime(12.01f);
    EXPECT_TRUE(loaded->First->After());
}

TEST_F(DotMatrixTimerTest, VideoTimerFindsItsAnimationAgain)
{
    AnimationTable table(7, {});
    auto* holder = static_cast<TestTimerHolder*>(table.engine.add("TestTimerHolder", "holder", true));
    FRPtr<TimerBase> timer = makeTimer(table.engine, "VideoTimer");
    static_cast<VideoTimer*>(timer.Get())->Anim = table.anim;
    holder->First = timer;
    RCOReference<DataBuffer> buffer(new DataBuffer(256));
    DataBufferIOHandler out(buffer);
    table.engine.SetSavePassNumber(1);
    holder->Save(out, 0);
    // Both references to the old timer must go, so that the checks below can only be met by the
    // timer made from the record. The animation stays in the same engine for it to find.
    holder->First.Set(nullptr);
    timer.Set(nullptr);
    DataBufferIOHandler in(buffer);
    table.engine.SetSavePassNumber(2);
    holder->Load(in, 0);
    ASSERT_NE(holder->First.Get(), nullptr);
    EXPECT_EQ(static_cast<VideoTimer*>(holder->First.Get())->Anim, table.anim);
    EXPECT_EQ(holder->Second.Get(), nullptr);
}

TEST_F(DotMatrixTimerTest, DamagedRecordsReadAsNoTimer)
{
    struct Case {
        const char* name;
        std::string record; // after the presence byte (First only)
    };
    // The first record is a reference to id 7, which no earlier record introduced. The tag 0x80 is
    // negative as a signed byte. "cut short" ends within the four-byte id, and the last one
    // announces a name of 64 bytes where the data is nearly over.
    const Case cases[] = {
        {"unknown id", std::string("\x00\x07\0\0\0", 5)},
        {"negative tag", std::string("\x80\0\0\0\0", 5)},
        {"unknown tag", std::string("\x05\0\0\0\0", 5)},
        {"unknown type", std::string("\x01\0\0\0\0\x05Bogus\x01t\x00", 14)},
        {"node of another class", std::string("\x01\0\0\0\0\x0eTestTimerHolder\x01t\x00", 23)},
        {"cut short", std::string("\x01\0\0", 3)},
        {"name past the end", std::string("\x01\0\0\0\0\x0bSimpleTimer\x40xy", 19)},
    };
    for (const Case& c : cases) {
        PlatformEngine engine(7);
        auto* holder = static_cast<TestTimerHolder*>(engine.add("TestTimerHolder", "holder", true));
        const std::string stored = '\x01' + c.record;
        // The buffer is exactly as large as the record, so a read beyond the record is also one
        // beyond the buffer.
        RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(stored.size())));
        std::copy(stored.begin(), stored.end(), buffer->GetData());
        DataBufferIOHandler in(buffer);
        engine.SetSavePassNumber(7);
        holder->Load(in, 0);
        EXPECT_EQ(holder->First.Get(), nullptr) << c.name;
        EXPECT_EQ(holder->Second.Get(), nullptr) << c.name;
    }
}

TEST_F(DotMatrixTimerTest, ProviderTextsAndOrder)
{
    PlatformEngine engine(7);
    FRDynObjectPVPTimerBase provider;
    EXPECT_EQ(std::string(provider.GetSignature().GetText()), "TimerBase");
    EXPECT_EQ(std::string(provider.GetDefinition(0).GetText()), "DynObject(TimerBase)");
    FRPtr<TimerBase> none;
    EXPECT_EQ(std::string(provider.ToString(&engine, none).GetText()), "None");
    FRPtr<TimerBase> timer = makeTimer(engine, "SimpleTimer", "a_timer");
    simple(timer)->m_Length = 2.0f;
    const FRStr text = provider.ToString(&engine, timer);
    const std::string s(text.GetText(), text.GetLength());
    // rfind from position 0 is a prefix test; the property text after the name is left open.
    EXPECT_EQ(s.rfind("[SimpleTimer]a_timer", 0), 0u) << s;
    FRPtr<TimerBase> parsed = provider.ParseValue(&engine, Qv::PureString(s.c_str()));
    ASSERT_NE(parsed.Get(), nullptr);
    // Parsing builds a new timer from the text instead of finding the existing one by its name.
    EXPECT_NE(parsed.Get(), timer.Get());
    EXPECT_EQ(std::string(parsed->GetTypeName().GetText()), "SimpleTimer");
    // A well-formed text of a node that is not a timer must give none, as the result is used as a
    // TimerBase.
    FRPtr<TimerBase> other = provider.ParseValue(&engine, "[TestTimerHolder]h = \n{\n}\n");
    EXPECT_EQ(other.Get(), nullptr);
    EXPECT_EQ(provider.Compare(timer, timer), 0);
    // An empty reference sorts behind a timer, whichever side it is on.
    EXPECT_LT(provider.Compare(timer, none), 0);
    EXPECT_GT(provider.Compare(none, timer), 0);
}

} // namespace
