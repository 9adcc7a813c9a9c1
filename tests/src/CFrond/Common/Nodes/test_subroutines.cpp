// Subroutines: the call protocol between caller and function nodes, the
// providers of pending calls and their stored forms, references to
// subroutine nodes, and saving a busy function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/Nodes/FunctionCall.h"
#include "base/memoryinputstream.h"
#include "hnsubnodes.h"
#include "support/logic/logictext.h"

using zztest::LogicFrameRunner;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// A function F (INT -> INT) with callers A, B, C and D; each signal of each
// node goes to a probe of its own ("Acalling", "AReturn", "Amax",
// "FCalled", "Frwc"). G is a function of another type, X a plain node.
std::string subLogic(const char* queueType = "QUEUE", int queueSize = 42, const std::string& extra = "")
{
    // A node is made by f(index, name), where the index is a position in this type table: 2 is
    // LogicProbe, 3 is HnFan. Add a new type at the end, or the indices below would name other
    // types.
    std::string text = "setupTypeTable([\n"
                       "'FunctionCall_INT_INT',\n"
                       "'FunctionCaller_INT_INT',\n"
                       "'LogicProbe',\n"
                       "'HnFan',\n"
                       "'FunctionCall_INT_BOOL',\n"
                       "'HnPlain',\n"
                       "])\n"
                       "fn = f(0, 'F')\n";
    // The stored-form tests count on F having table index 0 and A index 1, so keep F the first
    // node and A the second.
    for (const char* c : {"A", "B", "C", "D"}) {
        // The lower-case id ('B' gives "b") is what engine.node() and engine.connect() take; the
        // name with the capital is what the probes log.
        const std::string id(1, static_cast<char>(c[0] - 'A' + 'a'));
        text += id + " = f(1, '" + c + "')\n";
        text += id + ".Function = fn\n";
        for (const char* s : {"calling", "Return", "max"}) {
            text += id + s + " = f(2, '" + c + s + "')\n";
            // "max" stands for maxConcurrencyReached, which carries no value and so goes to the
            // probe's void input. For A the line reads a.connect('maxConcurrencyReached', amax,
            // 'void').
            text += id + ".connect('" + (std::strcmp(s, "max") == 0 ? "maxConcurrencyReached" : s) + "', " + id + s +
                    ", '" + (std::strcmp(s, "max") == 0 ? "void" : "int") + "')\n";
        }
    }
    text += "fncalled = f(2, 'FCalled')\n"
            "fnrwc = f(2, 'Frwc')\n"
            "fan = f(3, 'Fan')\n"
            "g = f(4, 'G')\n"
            "x = f(5, 'X')\n"
            "fn.connect('Called', fncalled, 'int')\n"
            "fn.connect('return_without_call', fnrwc, 'void')\n";
    text += std::string("fn.queueType = '") + queueType + "'\n";
    text += "fn.queueSize = " + std::to_string(queueSize) + "\n";
    // The extra text comes last so that it can override what stands above: "d.Function = None"
    // undoes the d.Function = fn of the loop.
    return text + extra;
}

// "node(value)" per probe entry, joined with " ".
std::string subTrace(const SignalLog& log)
{
    // Frame and input are left out, as the tests using this run no frames. A signal without a
    // value shows empty brackets, as in "Frwc()".
    std::string out;
    for (const SignalLog::Entry& e : log.entries())
        out += (out.empty() ? "" : " ") + e.node + "(" + e.value + ")";
    return out;
}

// An engine loaded with the text above, driven by calling the nodes' slot handlers directly. No
// frame is stepped, so what a test reads has happened inside the call it just made.
struct SubRig {
    explicit SubRig(const std::string& text = subLogic(), int typeCheckLevel = 0)
        : scope(log), engine(0, typeCheckLevel)
    {
        // The result is kept for the test to assert on, because the ASSERT macros of GoogleTest
        // cannot be used in a constructor. Check it before using fn or caller(), whose casts are
        // unchecked.
        loaded = zztest::loadLogic(engine, text);
        fn = static_cast<FunctionCall_INT_INT*>(engine.node("fn"));
    }
    FunctionCaller_INT_INT* caller(const char* id) { return static_cast<FunctionCaller_INT_INT*>(engine.node(id)); }
    void call(const char* id, Qv::s64 v) { caller(id)->OnCall(v); }
    void ret(Qv::s64 v) { fn->OnReturn(v); }
    // Returns the trace and empties the log, so each check covers just the signals since the last
    // take(). Tests also call it for the emptying alone.
    std::string take()
    {
        std::string t = subTrace(log);
        log.clear();
        return t;
    }
    // One digit per caller in the order A, B, C, D: "2100" means two calls of A and one of B are
    // counted. Running and waiting calls both count.
    std::string called()
    {
        std::string out;
        for (const char* id : {"a", "b", "c", "d"})
            out += std::to_string(caller(id)->Called);
        return out;
    }

    // The order of these members matters. The scope needs the log when it is built, and both must
    // exist before the engine loads; on destruction the engine goes first, so no probe outlives
    // its log.
    SignalLog log;
    ProbeLogScope scope;
    TestLogicEngine engine;
    bool loaded = false;
    FunctionCall_INT_INT* fn = nullptr;
};

TEST(HnSubroutineTest, OneCallFromEndToEnd)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.call("a", 7);
    // Both inside "Call", the caller's "calling" first.
    EXPECT_EQ(rig.take(), "Acalling(7) FCalled(7)");
    // CallInProgress decides who gets the next return value, so it has to name A while A's call
    // runs.
    EXPECT_EQ(rig.fn->CallInProgress.caller, rig.caller("a"));
    EXPECT_EQ(rig.called(), "1000");
    rig.ret(70);
    EXPECT_EQ(rig.take(), "AReturn(70)");
    EXPECT_EQ(rig.called(), "0000");
    EXPECT_FALSE(rig.fn->IsBusy());
    rig.ret(1); // nothing runs
    EXPECT_EQ(rig.take(), "Frwc()");
}

// A call is refused when Called is already above maxConcurrency. With a limit of 1 the third call
// meets 2 > 1; with 0 the second meets 1 > 0; with -1 even the first meets 0 > -1.
TEST(HnSubroutineTest, StartTestAdmitsMaxConcurrencyPlusOneCalls)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.call("a", 1); // runs
    rig.call("a", 2); // waits: Called 1 is not above 1
    rig.call("a", 3); // refused
    EXPECT_EQ(rig.take(), "Acalling(1) FCalled(1) Amax()");
    EXPECT_EQ(rig.called(), "2000");
    // Of A's two counted calls one runs and one waits; the refused one is in neither place.
    EXPECT_EQ(rig.fn->Queue.getCount(), 1);
    rig.caller("b")->maxConcurrency = 0;
    rig.call("b", 4); // one at a time
    rig.call("b", 5);
    rig.caller("c")->maxConcurrency = -1;
    rig.call("c", 6); // none
    // B's first call is accepted but waits behind A, so it logs nothing; only the two refusals
    // show.
    EXPECT_EQ(rig.take(), "Bmax() Cmax()");
    EXPECT_EQ(rig.called(), "2100");
}

TEST(HnSubroutineTest, OrderOfServiceByQueueType)
{
    struct Case {
        const char* queueType;
        const char* served; // the callers' "calling" after each return
    };
    const Case cases[] = {
        {"QUEUE", "Bcalling(2) Ccalling(3) Dcalling(4)"},
        {"STACK", "Dcalling(4) Ccalling(3) Bcalling(2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queueType);
        SubRig rig(subLogic(c.queueType));
        ASSERT_TRUE(rig.loaded);
        // A's call finds the function idle and starts at once under either type, so the order is
        // decided among B, C and D only.
        rig.call("a", 1);
        rig.call("b", 2);
        rig.call("c", 3);
        rig.call("d", 4);
        rig.take();
        std::string served;
        for (int i = 0; i < 3; ++i) {
            rig.ret(10 + i);
            // Each return logs three entries: the finished caller's "Return", the next caller's
            // "calling" and the function's "Called". Entry 1 is the one wanted. The reference
            // points into the log, so it has to be used before the clear() below.
            const SignalLog::Entry& e = rig.log.entries()[1];
            served += (served.empty() ? "" : " ") + e.node + "(" + e.value + ")";
            rig.log.clear();
        }
        EXPECT_EQ(served, c.served);
        // The three returns in the loop started B, C and D in some order; this fourth one ends the
        // last of them and brings the counts to zero.
        rig.ret(20);
        EXPECT_EQ(rig.called(), "0000");
    }
}

TEST(HnSubroutineTest, AFullListDropsTheCallSilentlyAndItStaysCounted)
{
    // The size of 1 limits the waiting calls only; the running call of A takes no place in the
    // list.
    SubRig rig(subLogic("QUEUE", 1));
    ASSERT_TRUE(rig.loaded);
    rig.call("a", 1);
    rig.call("b", 2); // waits
    rig.call("c", 3); // dropped: no signal
    EXPECT_EQ(rig.take(), "Acalling(1) FCalled(1)");
    rig.ret(10);
    rig.ret(20);
    rig.ret(30);
    EXPECT_EQ(rig.take(), "AReturn(10) Bcalling(2) FCalled(2) BReturn(20) Frwc()");
    // C's digit stays at 1 because its dropped call gets no return, and it is the return that
    // lowers the count.
    EXPECT_EQ(rig.called(), "0010");
}

TEST(HnSubroutineTest, AQueueTypeOutsideTheListIsServedAsQueue)
{
    SubRig rig(subLogic("queue")); // not a label: the invalid value
    ASSERT_TRUE(rig.loaded);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would not have that type.
    EXPECT_EQ(rig.fn->queueType, -2147483647 - 1);
    rig.call("a", 1);
    rig.call("b", 2);
    rig.call("c", 3);
    rig.take();
    rig.ret(10);
    // B came before C and is served first, which is the order of a queue; a stack would have
    // started C.
    EXPECT_EQ(rig.take(), "AReturn(10) Bcalling(2) FCalled(2)");
}

TEST(HnSubroutineTest, CancelFromACallingHandlerStopsTheCallBeforeCalled)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    // Linking "calling" to the fan takes the place of its link to the probe, so the fan has to
    // feed the probe itself. With both links in force the trace would hold Acalling(5) twice.
    ASSERT_TRUE(rig.engine.connect("a", "calling", "fan", "in"));
    ASSERT_TRUE(rig.engine.connect("fan", "first", "acalling", "int"));
    // The fan fires "first" before "second", so the probe logs the signal before the cancel runs.
    ASSERT_TRUE(rig.engine.connect("fan", "second", "a", "cancel"));
    rig.call("a", 5);
    // FCalled(5) is absent: the cancel arrives between the caller's "calling" and the function's
    // "Called", and the call is dropped there.
    EXPECT_EQ(rig.take(), "Acalling(5)");
    EXPECT_FALSE(rig.fn->IsBusy());
    EXPECT_EQ(rig.called(), "0000");
}

TEST(HnSubroutineTest, CancelAbandonsTheRunningCallAndOneWaitingCall)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.call("a", 1); // runs
    rig.call("b", 2); // waits
    rig.call("a", 3); // waits
    rig.take();
    rig.caller("a")->Oncancel();
    // A goes from 2 to 0, one for the running call and one for the waiting call; B's waiting call
    // is left alone.
    EXPECT_EQ(rig.called(), "0100");
    // The cancel does not start B's call. The function is idle with a call in its list until the
    // next return moves it on.
    EXPECT_FALSE(rig.fn->IsBusy());
    rig.ret(10); // the function's logic goes on with the abandoned call
    // A return with no call in progress is reported, yet it still starts the next waiting call.
    EXPECT_EQ(rig.take(), "Frwc() Bcalling(2) FCalled(2)");
    rig.caller("c")->Oncancel(); // nothing of C: no effect
    rig.caller("c")->SlotHandlercancelIfNotStarted();
    EXPECT_EQ(rig.called(), "0100");
    EXPECT_EQ(rig.take(), "");
}

TEST(HnSubroutineTest, ACallArrivingAfterAnAbandonmentStartsAtOnce)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.call("a", 1);
    rig.caller("a")->Oncancel();
    rig.call("b", 2); // the function counts as idle
    rig.ret(10);      // B receives the value meant for A's call
    // A return value goes to the call in progress when it arrives. By then that is B's, so B logs
    // the 10 and A logs no return.
    EXPECT_EQ(rig.take(), "Acalling(1) FCalled(1) Bcalling(2) FCalled(2) BReturn(10)");
}

TEST(HnSubroutineTest, CancelIfNotStartedWithdrawsTheCallThatWouldRunLast)
{
    struct Case {
        const char* queueType;
        Qv::s64 left; // the argument of A's call still waiting
    };
    // A's calls carry 2 and then 3. A queue would run 3 last, so 3 is withdrawn and 2 is left; a
    // stack would run 2 last, so 3 is left.
    const Case cases[] = {{"QUEUE", 2}, {"STACK", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queueType);
        SubRig rig(subLogic(c.queueType));
        ASSERT_TRUE(rig.loaded);
        // B has to occupy the function first, otherwise A's first call would start and could no
        // longer be withdrawn.
        rig.call("b", 1); // runs
        rig.caller("a")->maxConcurrency = 5;
        rig.call("a", 2);
        rig.call("a", 3);
        rig.caller("a")->SlotHandlercancelIfNotStarted();
        // An assertion that stops the test, because the next line reads entry 0 of the list.
        ASSERT_EQ(rig.fn->Queue.getCount(), 1);
        EXPECT_EQ(rig.fn->Queue[0].value, c.left);
        EXPECT_EQ(rig.called(), "1100");
        // The running call is never touched.
        rig.caller("b")->SlotHandlercancelIfNotStarted();
        EXPECT_EQ(rig.fn->CallInProgress.caller, rig.caller("b"));
    }
}

TEST(HnSubroutineTest, AReturnHandlerThatCallsAgainStartsAtOnceAndKeepsTheOthersWaiting)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    ASSERT_TRUE(rig.engine.connect("a", "Return", "fan", "in"));
    ASSERT_TRUE(rig.engine.connect("fan", "first", "aReturn", "int"));
    // This closes a loop: A's "Return" enters the fan, is logged through "first" and then calls A
    // again through "second" with the returned value.
    ASSERT_TRUE(rig.engine.connect("fan", "second", "a", "Call"));
    rig.call("a", 1);
    rig.call("a", 2); // A at its limit: 2 outstanding
    rig.call("b", 3);
    rig.take();
    // A's "Return" calls again: accepted (the count was lowered first) and
    // started at once; the waiting calls stay in the list.
    rig.ret(10);
    // Neither Acalling(2) nor Bcalling(3) shows. The new call has made the function busy again by
    // the time the return would start a waiting one.
    EXPECT_EQ(rig.take(), "AReturn(10) Acalling(10) FCalled(10)");
    EXPECT_EQ(rig.fn->CallInProgress.caller, rig.caller("a"));
    EXPECT_EQ(rig.fn->Queue.getCount(), 2);
    // A's count went 2, 1, 2: down for the return, then up for the call made in its handler.
    EXPECT_EQ(rig.called(), "2100");
}

TEST(HnSubroutineTest, ACallerWithoutAFunctionIgnoresItsSlots)
{
    SubRig rig(subLogic("QUEUE", 42, "d.Function = None\n"));
    ASSERT_TRUE(rig.loaded);
    rig.call("d", 1);
    rig.caller("d")->Oncancel();
    rig.caller("d")->SlotHandlercancelIfNotStarted();
    // Not even the refusal signal fires: without a function the call is neither counted nor
    // refused.
    EXPECT_EQ(rig.take(), "");
    EXPECT_EQ(rig.called(), "0000");
    EXPECT_FALSE(rig.caller("d")->GetCallSkipHotSeat());
}

TEST(HnSubroutineTest, AFunctionOfAnotherTypeIsNoneAtEveryCheckLevel)
{
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        // g is a function with another return type and x is no function at all. Both assignments
        // come after the valid one and leave the reference null, while the load still succeeds.
        SubRig rig(subLogic("QUEUE", 42, "d.Function = g\nc.Function = x\n"), level);
        ASSERT_TRUE(rig.loaded);
        EXPECT_EQ(rig.caller("d")->Function, nullptr);
        EXPECT_EQ(rig.caller("c")->Function, nullptr);
        FRTarget* d = rig.engine.node("d");
        FRPropertyValueProviderBase* provider =
            d->GetProperty(static_cast<unsigned>(d->FindProperty("Function"))).m_Provider;
        provider->Parse(&rig.engine, Qv::PureString("g"));
        // The check level decides only whether the mismatch is reported: level 0 is silent and
        // level 2 sets the error. The reference is null either way.
        EXPECT_EQ(provider->HasError(), level >= 2);
        if (level >= 2) {
            EXPECT_STREQ(provider->GetErrorText().GetText(),
                         "Type mismatch !\nExpected type : FunctionCall_INT_INT\nActual type : FunctionCall_INT_BOOL");
        }
        provider->ClearError();
        EXPECT_EQ(provider->GetSignature(), "FunctionCall_INT_INT");
        EXPECT_EQ(provider->GetDefinition(0), "ObjectSelector(FunctionCall_INT_INT,True)");
    }
}

TEST(HnSubroutineTest, EngineResetEmptiesEverythingWithoutSignals)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.call("a", 1);
    rig.call("b", 2);
    rig.call("c", 3);
    rig.take();
    // The reset drops A's running call and the waiting calls of B and C without a "Return" or a
    // refusal, and clears the callers' counts with them.
    rig.engine.Reset();
    EXPECT_EQ(rig.take(), "");
    EXPECT_EQ(rig.called(), "0000");
    EXPECT_FALSE(rig.fn->IsBusy());
    EXPECT_EQ(rig.fn->Queue.getCount(), 0);
    rig.ret(1);
    EXPECT_EQ(rig.take(), "Frwc()");
}

TEST(HnSubroutineTest, HotseatSavesFollowTheFunctionsFlag)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    // Counts the properties the node would store at this moment. The answer changes with the
    // engine's hot-seat mode and the function's flag, so it is taken anew for each check.
    auto savedCount = [](FRTarget* node) {
        int n = 0;
        for (int i = 0; i < node->GetDesc()->GetPropertyCount(); ++i)
            n += node->IsPropertySerializable(node->GetProperty(static_cast<unsigned>(i))) ? 1 : 0;
        return n;
    };
    FRTarget* a = rig.caller("a");
    rig.caller("a")->SkipHotseat = true; // the caller's own flag is not consulted
    rig.engine.hotseatSaveMode = true;
    // 5 and 4 are the numbers of stored properties of the function and the caller; adding a stored
    // property to either class changes them.
    EXPECT_EQ(savedCount(rig.fn), 5);
    EXPECT_EQ(savedCount(a), 4);
    rig.fn->SkipHotseat = true;
    EXPECT_EQ(savedCount(rig.fn), 0);
    EXPECT_EQ(savedCount(a), 0);
    rig.engine.hotseatSaveMode = false;
    EXPECT_EQ(savedCount(rig.fn), 5);
    EXPECT_EQ(savedCount(a), 4);

    // A hot-seat round trip leaves the skipped function and its callers as
    // they are.
    rig.engine.hotseatSaveMode = true;
    // Taken in hot-seat mode with the function's flag set, so it holds nothing of the function or
    // of its callers.
    RCOReference<DataBuffer> idle = zztest::storeLogicState(rig.engine);
    rig.call("a", 1);
    rig.call("b", 2);
    ASSERT_EQ(zztest::restoreLogicState(rig.engine, idle), zztest::LogicRestore::Restored);
    // Had the idle state been stored for these nodes, restoring it would have brought the counts
    // back to "0000".
    EXPECT_EQ(rig.called(), "1100");
    EXPECT_EQ(rig.fn->CallInProgress.caller, rig.caller("a"));
    EXPECT_EQ(rig.fn->Queue.getCount(), 1);
}

TEST(HnSubroutineTest, ABusyFunctionWithWaitingCallsSurvivesSaveAndLoadInBothByteOrders)
{
    for (int order : {int(DataBufferIOHandler::kByteOrderNative), int(DataBufferIOHandler::kByteOrderSwapped)}) {
        SCOPED_TRACE(order);
        SubRig rig;
        ASSERT_TRUE(rig.loaded);
        rig.call("a", 1);
        rig.call("b", 2);
        rig.call("c", 3);
        rig.take();
        FRPropertyValueProviderBase* queueProvider =
            rig.fn->GetProperty(static_cast<unsigned>(rig.fn->FindProperty("Queue"))).m_Provider;
        // The list is served from its end and a queue puts a new call at the front. So C, which
        // came last, is printed first, and B at the end runs next.
        EXPECT_EQ(queueProvider->ToString(&rig.engine, &rig.fn->Queue), "{C calls(3), B calls(2)}");

        RCOReference<DataBuffer> buffer(new DataBuffer(1u << 16));
        DataBufferIOHandler out(buffer);
        out.SetByteOrder(order);
        ASSERT_TRUE(rig.engine.Save(out));

        SubRig copy;
        ASSERT_TRUE(copy.loaded);
        DataBufferIOHandler in(buffer);
        // The reader has to be set to the same order as the writer, or the two-byte caller indices
        // and the arguments would be read reversed.
        in.SetByteOrder(order);
        ASSERT_TRUE(copy.engine.Load(in, true));
        EXPECT_EQ(copy.take(), ""); // a load emits nothing
        EXPECT_EQ(copy.called(), "1110");
        // The source engine is run as well as the copy, which shows that saving did not disturb
        // its own pending calls.
        for (SubRig* r : {&rig, &copy}) {
            SignalLog log;
            // Probes report to the newest scope, not to the log of their own rig, so each round
            // opens a scope of its own to keep the two traces apart.
            ProbeLogScope scope(log);
            r->ret(10);
            r->ret(20);
            r->ret(30);
            EXPECT_EQ(subTrace(log),
                      "AReturn(10) Bcalling(2) FCalled(2) BReturn(20) Ccalling(3) FCalled(3) CReturn(30)");
        }
    }
}

// ---------------------------------------------------------------------------
// Providers of pending calls

struct EntryRig : SubRig {
    FunctionCallerBase* a() { return caller("a"); }
    // Stores one entry and returns the bytes written as hex. A small capacity shows what is left
    // out when the buffer runs full.
    template<class P, class E>
    std::string bytesOf(P& provider, const E& entry, int order, unsigned capacity = 64)
    {
        RCOReference<DataBuffer> buffer(new DataBuffer(capacity));
        DataBufferIOHandler out(buffer);
        out.SetByteOrder(order);
        provider.SaveValue(out, entry, 44u);
        return zztest::hexBytes(buffer->GetData(), out.GetPosition());
    }
    // The entry is filled in place. Tests give it other values beforehand to prove that the load
    // overwrites them.
    template<class P, class E>
    void load(P& provider, const std::string& hex, E& entry, int order = 0)
    {
        RCOReference<DataBuffer> buffer = zztest::bufferFromHex(hex);
        DataBufferIOHandler in(buffer);
        in.SetByteOrder(order);
        provider.LoadValue(&engine, in, entry, 44u);
    }
};

TEST(HnPendingCallTest, TextFormsOfEveryKind)
{
    EntryRig rig;
    ASSERT_TRUE(rig.loaded);
    FRFCStackEntryPVP<FRVoid, FRVoidPVP> voidP;
    FRFCStackEntryPVP<bool, FRBoolPVP> boolP;
    FRFCStackEntryPVP<Qv::s64, FRCallArgInt64PVP> intP;
    FRFCStackEntryPVP<float, FRFloatPVP> floatP;
    FRFCStackEntryPVP<FRUcs2, FRUcs2PVP> stringP;
    FRUcs2 quoted;
    quoted.Set("say \"hi\"");
    // An argument equal to its type's "no value" prints as None: 0 for INT, the lowest float for
    // FLOAT, a string that was not set for STRING. Quotes inside a string are not escaped.
    const std::string texts[] = {
        voidP.ToString(&rig.engine, FCStackEntry<FRVoid>()).GetText(),
        boolP.ToString(&rig.engine, FCStackEntry<bool>(rig.a(), true)).GetText(),
        intP.ToString(&rig.engine, FCStackEntry<Qv::s64>(rig.a(), 0)).GetText(),
        intP.ToString(&rig.engine, FCStackEntry<Qv::s64>(rig.a(), 5)).GetText(),
        floatP.ToString(&rig.engine, FCStackEntry<float>(rig.a(), 1.5f)).GetText(),
        floatP.ToString(&rig.engine, FCStackEntry<float>(rig.a(), -3.4028235e38f)).GetText(),
        stringP.ToString(&rig.engine, FCStackEntry<FRUcs2>(rig.a(), FRUcs2())).GetText(),
        stringP.ToString(&rig.engine, FCStackEntry<FRUcs2>(rig.a(), quoted)).GetText(),
    };
    const char* expected[] = {
        "None calls(None)", "A calls(True)",   "A calls(None)", "A calls(5)",
        "A calls(1.500)",   "A calls(None)",   "A calls(None)", "A calls(\"say \"hi\"\")",
    };
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_EQ(texts[i], expected[i]) << i;
    EXPECT_EQ(intP.GetSignature(), "FCStackEntry");
    FunctionCall_STRING_Base::QueuePVP queueP;
    EXPECT_EQ(queueP.GetSignature(), "[FCStackEntry]");
    EXPECT_EQ(queueP.GetDefinition(0), "FCStackEntry[]");
    Qv::DynamicArray<FCStackEntry<FRUcs2>> queue;
    EXPECT_EQ(queueP.ToString(&rig.engine, queue), "{}");
}

TEST(HnPendingCallTest, StoredFormsInBothByteOrders)
{
    EntryRig rig;
    ASSERT_TRUE(rig.loaded);
    // The expected bytes below start with this index, so a change in the order of nodes should
    // stop the test here.
    ASSERT_EQ(rig.a()->GetTableIndex(), 1u);
    FRFCStackEntryPVP<Qv::s64, FRCallArgInt64PVP> intP;
    FRFCStackEntryPVP<float, FRFloatPVP> floatP;
    FRFCStackEntryPVP<bool, FRBoolPVP> boolP;
    FRFCStackEntryPVP<FRVoid, FRVoidPVP> voidP;
    const int native = DataBufferIOHandler::kByteOrderNative;
    const int swapped = DataBufferIOHandler::kByteOrderSwapped;
    // An entry is the caller's table index in two bytes followed by the argument. Swapping turns
    // round each number by itself: 01 00 becomes 00 01, and the eight bytes of 0x0102 end in 01
    // 02.
    EXPECT_EQ(rig.bytesOf(intP, FCStackEntry<Qv::s64>(rig.a(), 0x0102), native), "01 00 02 01 00 00 00 00 00 00");
    EXPECT_EQ(rig.bytesOf(intP, FCStackEntry<Qv::s64>(rig.a(), 0x0102), swapped), "00 01 00 00 00 00 00 00 01 02");
    // Floats keep their little-endian bytes; a bool is one byte.
    EXPECT_EQ(rig.bytesOf(floatP, FCStackEntry<float>(rig.a(), 1.5f), swapped), "00 01 00 00 C0 3F");
    EXPECT_EQ(rig.bytesOf(boolP, FCStackEntry<bool>(rig.a(), true), swapped), "00 01 01");
    // FF FF stands for no caller, and a void argument adds no bytes.
    EXPECT_EQ(rig.bytesOf(voidP, FCStackEntry<FRVoid>(), native), "FF FF");
    // Exactly two bytes left: only the caller index.
    EXPECT_EQ(rig.bytesOf(boolP, FCStackEntry<bool>(rig.a(), true), native, 2), "01 00");

    // It starts with no caller and true, the opposite of what is expected, so both fields must
    // have been set by the load. With no byte left for the argument the value becomes false.
    FCStackEntry<bool> b(nullptr, true);
    rig.load(boolP, "01 00", b);
    EXPECT_EQ(b.caller, rig.a());
    EXPECT_FALSE(b.value);
    FCStackEntry<Qv::s64> i;
    rig.load(intP, "00 01 00 00 00 00 00 00 01 02", i, swapped);
    EXPECT_EQ(i.caller, rig.a());
    EXPECT_EQ(i.value, 0x0102);
}

TEST(HnPendingCallTest, CallerIndicesThatNameNoCallerLoadAsNone)
{
    EntryRig rig;
    ASSERT_TRUE(rig.loaded);
    FRFCStackEntryPVP<FRVoid, FRVoidPVP> voidP;
    // The object count is the first index past the table's end. It is written low byte first, so a
    // count of 22 would give "16 00".
    const unsigned count = static_cast<unsigned>(rig.engine.GetObjectCount());
    char atCount[16];
    std::snprintf(atCount, sizeof atCount, "%02X %02X", count & 0xFF, count >> 8);
    for (const std::string& hex : {std::string("FF FF"), std::string(atCount), std::string("00 00") /* F */,
                                  std::string("01")   /* short */}) {
        SCOPED_TRACE(hex);
        // The entry starts with A as its caller, so a null afterwards comes from the load. Index 0
        // is within the table but names F, which is not a caller.
        FCStackEntry<FRVoid> e(rig.a(), FRVoid());
        rig.load(voidP, hex, e);
        EXPECT_EQ(e.caller, nullptr);
    }
}

TEST(HnPendingCallTest, StringArgumentsAreStoredAsUtf8CutAt255Bytes)
{
    EntryRig rig;
    ASSERT_TRUE(rig.loaded);
    FRFCStackEntryPVP<FRUcs2, FRUcs2PVP> stringP;
    FCStackEntry<FRUcs2> in(rig.a(), FRUcs2());
    in.value.Set("Zo\xC3\xA9 \xE2\x82\xAC");
    RCOReference<DataBuffer> buffer(new DataBuffer(600));
    DataBufferIOHandler out(buffer);
    stringP.SaveValue(out, in, 44u);
    // After the index comes the length in bytes, not characters: five characters take 2 + 2 + 1 +
    // 3 = 8 bytes.
    EXPECT_EQ(zztest::hexBytes(buffer->GetData(), out.GetPosition()), "01 00 08 5A 6F C3 A9 20 E2 82 AC");
    DataBufferIOHandler back(buffer);
    FCStackEntry<FRUcs2> loaded;
    stringP.LoadValue(&rig.engine, back, loaded, 44u);
    EXPECT_EQ(zztest::utf8Of(loaded.value.View()), "Zo\xC3\xA9 \xE2\x82\xAC");

    // 150 two-byte characters: cut to 127 of them, the stored state stays
    // readable after it.
    std::string longText;
    // 150 characters make 300 bytes. Of the 255 allowed, 127 whole characters use 254; the 128th
    // would be split and is left out.
    for (int i = 0; i < 150; ++i)
        longText += "\xC3\xA9";
    in.value.Set(longText.c_str());
    DataBufferIOHandler out2(buffer);
    stringP.SaveValue(out2, in, 44u);
    // A marker right behind the string: reading it back intact proves that the reader stops
    // exactly where the writer did.
    out2.se_write<Qv::u16>(0xBEEF);
    DataBufferIOHandler back2(buffer);
    stringP.LoadValue(&rig.engine, back2, loaded, 44u);
    EXPECT_EQ(loaded.value.GetLength(), 127u);
    EXPECT_EQ(back2.se_read<Qv::u16>(), 0xBEEF);
}

TEST(HnPendingCallTest, QueuesCompareByCallersAndKeepTheirOrder)
{
    EntryRig rig;
    ASSERT_TRUE(rig.loaded);
    FunctionCall_INT_Base::QueuePVP queueP;
    Qv::DynamicArray<FCStackEntry<Qv::s64>> x, y;
    x.add(FCStackEntry<Qv::s64>(rig.caller("a"), 1));
    x.add(FCStackEntry<Qv::s64>(rig.caller("b"), 2));
    x.add(FCStackEntry<Qv::s64>(nullptr, 3));
    y = x;
    y[0].value = 99;
    EXPECT_EQ(queueP.Compare(x, y), 0); // arguments do not count
    y[1].caller = rig.caller("c");
    EXPECT_NE(queueP.Compare(x, y), 0);
    y.removeAt(2);
    EXPECT_EQ(queueP.Compare(x, y), -1);

    RCOReference<DataBuffer> buffer(new DataBuffer(64));
    DataBufferIOHandler out(buffer);
    out.SetByteOrder(DataBufferIOHandler::kByteOrderSwapped);
    queueP.SaveValue(out, x, 44u);
    // The list starts with its entry count in two bytes, here 3, and the first entry's caller
    // index 1 follows. The entry without a caller is counted and stored too.
    EXPECT_EQ(zztest::hexBytes(buffer->GetData(), 4), "00 03 00 01");
    DataBufferIOHandler in(buffer);
    in.SetByteOrder(DataBufferIOHandler::kByteOrderSwapped);
    Qv::DynamicArray<FCStackEntry<Qv::s64>> loaded;
    queueP.LoadValue(&rig.engine, in, loaded, 44u);
    ASSERT_EQ(loaded.getCount(), 3);
    EXPECT_EQ(loaded[0].caller, rig.caller("a"));
    EXPECT_EQ(loaded[1].value, 2);
    EXPECT_EQ(loaded[2].caller, nullptr);

    // Texts without entries give the empty list; braces are tokens.
    for (const char* text : {"{}", "{ }", "", "{,}"}) {
        SCOPED_TRACE(text);
        void* parsed = queueP.Parse(&rig.engine, Qv::PureString(text));
        EXPECT_EQ(static_cast<Qv::DynamicArray<FCStackEntry<Qv::s64>>*>(parsed)->getCount(), 0);
    }
}

TEST(HnPendingCallTest, AWaitingEntryWithoutACallerIsSkipped)
{
    SubRig rig;
    ASSERT_TRUE(rig.loaded);
    rig.call("a", 1);
    rig.call("b", 2);
    // add() appends, and the list is served from its end, so this entry comes up before B's. The
    // one return passes over it and starts B, which leaves the list empty.
    rig.fn->Queue.add(FCStackEntry<Qv::s64>(nullptr, 9)); // as a damaged load leaves it
    rig.take();
    rig.ret(10);
    EXPECT_EQ(rig.take(), "AReturn(10) Bcalling(2) FCalled(2)");
    EXPECT_EQ(rig.fn->Queue.getCount(), 0);
}

TEST(HnPendingCallTest, QueueTypeLabels)
{
    FRQueueTypePVP provider;
    // The value is the label's position in the list of the error text below: STACK 0, QUEUE 1.
    // Labels are matched with their case.
    EXPECT_EQ(*static_cast<int*>(provider.Parse(nullptr, Qv::PureString("QUEUE"))), 1);
    EXPECT_EQ(*static_cast<int*>(provider.Parse(nullptr, Qv::PureString("STACK"))), 0);
    EXPECT_FALSE(provider.HasError());
    EXPECT_EQ(*static_cast<int*>(provider.Parse(nullptr, Qv::PureString("queue"))), -2147483647 - 1);
    EXPECT_TRUE(provider.HasError());
    EXPECT_STREQ(provider.GetErrorText().GetText(),
                 "Invalid enum value : queue\nEnum definition:\nStringListProvider([\"STACK\", \"QUEUE\"])");
    EXPECT_EQ(provider.ToString(nullptr, 1), "\"QUEUE\"");
    EXPECT_EQ(provider.GetSignature(), "int");
    // One byte of room is enough, since the type is stored as a single byte.
    RCOReference<DataBuffer> buffer(new DataBuffer(1));
    DataBufferIOHandler out(buffer);
    provider.SaveValue(out, 1, 44u);
    EXPECT_EQ(buffer->GetData()[0], 1);
    // An index-valued list loads the stored byte itself, even past the list;
    // the function serves any type other than 0 and 1 as a queue.
    RCOReference<DataBuffer> bad = zztest::bufferFromHex("05");
    DataBufferIOHandler in(bad);
    int value = 0;
    provider.LoadValue(nullptr, in, value, 44u);
    EXPECT_EQ(value, 5);
}

TEST(HnPendingCallTest, APendingCallGivenAsTextIsALoadErrorAndLeftOut)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    const std::string text = subLogic("QUEUE", 42, "fn.Queue = '{a, b}'\nfn.CallInProgress = 'a calls(5)'\n");
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    FRLoadReport report;
    report.SetSource("subroutines.py");
    // The text is read directly so that a report can be passed in. The two bad values are counted
    // there and do not make the load fail.
    ASSERT_TRUE(engine.ParseTxt(stream, false, &report));
    EXPECT_EQ(report.GetValueErrorCount(), 2);
    const std::string messages(report.GetMessages().chars(), report.GetMessages().length());
    EXPECT_NE(messages.find("fn.Queue: a pending call has no text form"), std::string::npos) << messages;
    EXPECT_NE(messages.find("fn.CallInProgress: a pending call has no text form"), std::string::npos) << messages;
    // ParseTxt leaves these steps to the test. The reset empties the list and the running call as
    // well, so what the providers themselves yield is checked apart at the end.
    engine.Initialize();
    engine.Reset();

    auto* fn = static_cast<FunctionCall_INT_INT*>(engine.node("fn"));
    EXPECT_EQ(fn->Queue.getCount(), 0);
    EXPECT_EQ(fn->CallInProgress.caller, nullptr);
    // The function is idle and takes calls as usual.
    static_cast<FunctionCaller_INT_INT*>(engine.node("a"))->OnCall(4);
    EXPECT_EQ(subTrace(log), "Acalling(4) FCalled(4)");

    // The providers alone: the error flag, the entry without a caller, the
    // entries left out of a list.
    FRFCStackEntryPVP<Qv::s64, FRCallArgInt64PVP> entryP;
    FunctionCall_INT_Base::QueuePVP queueP;
    const auto* entry = static_cast<FCStackEntry<Qv::s64>*>(entryP.Parse(nullptr, Qv::PureString("A calls(5)")));
    EXPECT_EQ(entry->caller, nullptr);
    EXPECT_TRUE(entryP.HasError());
    const auto* list = static_cast<Qv::DynamicArray<FCStackEntry<Qv::s64>>*>(
        queueP.Parse(nullptr, Qv::PureString("{A, B}")));
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_TRUE(queueP.HasError());
}

// ---------------------------------------------------------------------------
// A run of frames: two callers call one INT -> INT function through its
// queue; saving and loading the graph at frame 50 changes nothing.

std::string runTrace(int saveAt)
{
    const std::string text = zztest::logicFixture("nodes/subroutine_queue.py");
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // EXPECT is used here because the ASSERT macros need a function returning void.
    EXPECT_TRUE(zztest::loadLogic(engine, text));
    LogicFrameRunner runner(engine);
    if (saveAt <= 0) {
        runner.step(100);
        return zztest::traceOf(log);
    }
    runner.step(saveAt);
    RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    std::string before = zztest::traceOf(log);
    // One log serves both engines, so the first half is kept in a string and cleared here;
    // otherwise it would appear twice in the result.
    log.clear();
    TestLogicEngine restored;
    EXPECT_TRUE(zztest::loadLogic(restored, text));
    EXPECT_EQ(zztest::restoreLogicState(restored, state), zztest::LogicRestore::Restored);
    LogicFrameRunner again(restored);
    // Trace entries carry the frame number, and the new runner has to go on from saveAt for the
    // second half to match frames 51 to 100 of the straight run.
    again.setFrame(saveAt);
    again.step(100 - saveAt);
    // The space is the separator traceOf() puts between entries, so the two halves join into the
    // same text as an unbroken run.
    return before + " " + zztest::traceOf(log);
}

TEST(HnSubroutineRunTest, TheTraceIsTheSameAcrossASaveAndLoadAtFrame50)
{
    const std::string straight = runTrace(0);
    // The run exercises waiting, refusals and returns.
    EXPECT_NE(straight.find("max"), std::string::npos);
    EXPECT_NE(straight.find("Acalling"), std::string::npos);
    EXPECT_NE(straight.find("BReturn"), std::string::npos);
    EXPECT_EQ(runTrace(50), straight);
}

} // namespace
