// The stopper, state holders and the state getter.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Nodes/StateHolder.h"
#include "hnsubnodes.h"
#include "support/logic/logictext.h"

using zztest::LogicFrameRunner;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// The first argument of f is an index into the type table, so f(2) makes a bare StateHolder, named
// plain, and f(4) the HnPlain node x, which is no state holder. The getter none is given no holder
// on purpose.
const char kStateLogic[] = "setupTypeTable([\n"
                           "'Stopper',\n"
                           "'StateGetter',\n"
                           "'StateHolder',\n"
                           "'HnState',\n"
                           "'HnPlain',\n"
                           "'LogicProbe',\n"
                           "])\n"
                           "s = f(0, 'S')\n"
                           "g = f(1, 'G')\n"
                           "none = f(1, 'NoHolder')\n"
                           "plain = f(2, 'PlainHolder')\n"
                           "base = f(1, 'BaseGetter')\n"
                           "h = f(3, 'H')\n"
                           "x = f(4, 'X')\n"
                           "p = f(5, 'P')\n"
                           "g.stateHolder = h\n"
                           "base.stateHolder = plain\n"
                           "h.Value = -5\n"
                           "s.Paused = 3\n"
                           "s.StartTime = 7\n"
                           "s.connect('time', p, 'float')\n"
                           "g.connect('state', p, 'int')\n"
                           "none.connect('state', p, 'int')\n"
                           "base.connect('state', p, 'int')\n";

TEST(HnStopperTest, MeasuresEngineTimeFromItsStart)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Loaded without a reset, so that the Paused value of 3 is still there for the first reading.
    ASSERT_TRUE(zztest::loadLogic(engine, kStateLogic, false));
    Stopper* s = static_cast<Stopper*>(engine.node("s"));
    EXPECT_EQ(s->StartTime, 0.0f); // the file's StartTime does not survive initialisation
    // "Paused" from the file: reported whatever the running time.
    s->OngetTime();
    // The reset clears Paused, so from here on the readings follow the start time.
    engine.Reset();
    s->OngetTime(); // never started
    s->Onstart();   // at time exactly 0: reads as not started
    engine.SetTime(5.0f);
    // Still 0 at time 5, because a start time of 0 counts as not started. After the start at 10,
    // the reading at 12.5 gives 2.5.
    s->OngetTime();
    engine.SetTime(10.0f);
    s->Onstart();
    engine.SetTime(12.5f);
    s->OngetTime();
    EXPECT_EQ(log.summary(), "float(3), float(0), float(0), float(2.5)");
}

TEST(HnStateGetterTest, EmitsTheHoldersStateWidenedWithItsSign)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, kStateLogic));
    static_cast<StateGetter*>(engine.node("none"))->OngetState();
    // A getter without a holder sends nothing at all, not even a 0.
    EXPECT_EQ(log.size(), 0u);
    static_cast<StateGetter*>(engine.node("base"))->OngetState();
    static_cast<StateGetter*>(engine.node("g"))->OngetState();
    // The bare holder reports 0. The -5 passes through a 32-bit state and must not arrive as
    // 4294967291.
    EXPECT_EQ(log.summary(), "int(0), int(-5)");
}

TEST(HnStateGetterTest, ANodeOfAnotherClassIsNoneAtEveryCheckLevel)
{
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        // The second argument is the check level, which decides only whether the mismatch is
        // reported; the result is null at each level.
        TestLogicEngine engine(0, level);
        ASSERT_TRUE(zztest::loadLogic(engine, kStateLogic));
        FRTarget* getter = engine.node("g");
        const int index = getter->FindProperty("stateHolder");
        FRPropertyValueProviderBase* provider = getter->GetProperty(static_cast<unsigned>(index)).m_Provider;
        void* parsed = provider->Parse(&engine, Qv::PureString("x"));
        // Parse returns the address of the parsed value, here a pointer itself, hence the double
        // pointer.
        EXPECT_EQ(*static_cast<StateHolder**>(parsed), nullptr);
        EXPECT_EQ(provider->HasError(), level >= 2);
        if (level >= 2) {
            EXPECT_STREQ(provider->GetErrorText().GetText(),
                         "Type mismatch !\nExpected type : StateHolder\nActual type : HnPlain");
        }
        // Clears the error of the refused node before the same provider parses again.
        provider->ClearError();
        // A derived class passes.
        parsed = provider->Parse(&engine, Qv::PureString("h"));
        EXPECT_EQ(*static_cast<StateHolder**>(parsed), engine.node("h"));
    }
}

} // namespace
