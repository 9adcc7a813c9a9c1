// The registered subroutine types, and calls of the VOID and STRING kinds.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Nodes/FunctionCall.h"
#include "hnsubnodes.h"
#include "support/logic/logictext.h"

using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Covers the typed call nodes from two sides. The descriptor tests flatten a descriptor's members
// into one line of text and compare it with a literal, then try which base types an engine will
// create. The call tests load a small logic text, drive its caller and function nodes by hand, and
// compare the order of signals that the probes logged. Descriptors are read only after an engine
// exists, because its construction builds them.
std::string memberList(const FRTargetDesc& desc)
{
    std::string out;
    // Entries start with a space and end with the flags in decimal, as in " p:queueType=int/2", so
    // expected texts start with a space too. Properties come first, then slots, then signals, each
    // in descriptor order; reordering a registration changes the text.
    for (const FRPropertyDesc& p : desc.m_Properties)
        out += std::string(" p:") + p.m_Name.GetText() + "=" + p.m_TypeText.GetText() + "/" + std::to_string(p.m_Flags);
    for (const FRSlotDesc& s : desc.m_Slots)
        out += std::string(" s:") + s.m_Name.GetText() + "(" + s.m_ArgType.GetText() + ")";
    for (const FRSignalDesc& s : desc.m_Signals)
        out += std::string(" g:") + s.m_Name.GetText() + "(" + s.m_ArgType.GetText() + ")";
    return out;
}

TEST(HnSubroutineTypesTest, DescriptorsOfTheFamily)
{
    TestLogicEngine engine; // builds every registered descriptor
    struct Case {
        FRTargetDesc& desc;
        const char* name;
        int baseMark;
        const char* members;
    };
    const Case cases[] = {
        {FunctionCallBase::GetDescStatic(), "FunctionCallBase", 1,
         " p:SkipHotseat=bool/2 p:queueSize=s64/2 p:queueType=int/2 g:return_without_call(void)"},
        {FunctionCall_VOID_VOID::GetDescStatic(), "FunctionCall_VOID_VOID", 0,
         " p:SkipHotseat=bool/2 p:queueSize=s64/2 p:queueType=int/2 p:CallInProgress=FCStackEntry/3"
         " p:Queue=[FCStackEntry]/3 s:Return(void) g:return_without_call(void) g:Called(void)"},
        {FunctionCall_STRING_FLOAT::GetDescStatic(), "FunctionCall_STRING_FLOAT", 0,
         " p:SkipHotseat=bool/2 p:queueSize=s64/2 p:queueType=int/2 p:CallInProgress=FCStackEntry/3"
         " p:Queue=[FCStackEntry]/3 s:Return(float) g:return_without_call(void) g:Called(FRUcs2)"},
        {FunctionCaller_INT_Base::GetDescStatic(), "FunctionCaller_INT_Base", 1,
         " p:Called=s64/3 p:SkipHotseat=bool/2 p:maxConcurrency=s64/2 s:cancelIfNotStarted(void) s:cancel(void)"
         " s:Call(Qv::s64) g:maxConcurrencyReached(void) g:calling(Qv::s64)"},
        {FunctionCaller_BOOL_STRING::GetDescStatic(), "FunctionCaller_BOOL_STRING", 0,
         " p:Called=s64/3 p:SkipHotseat=bool/2 p:maxConcurrency=s64/2 p:Function=FunctionCall_BOOL_STRING/2"
         " s:cancelIfNotStarted(void) s:cancel(void) s:Call(bool) g:maxConcurrencyReached(void)"
         " g:calling(bool) g:Return(FRUcs2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.desc.m_Name.GetText(), c.name);
        // In this table the mark is 1 for the base types and 0 for the concrete argument and
        // result pairs.
        EXPECT_EQ(c.desc.m_BaseClassMark, c.baseMark);
        // The type texts of the integer kind come from the engine's provider.
        std::string expected = c.members;
        const std::string s64Text = FRInt64PVP().GetSignature().GetText();
        // The match starts at '=', so at + 1 replaces just the three letters of "s64"; slot and
        // signal arguments such as "(Qv::s64)" don't match. Moving on by the new text's length
        // passes the replaced entry, so the loop ends even if the provider's text is itself "s64".
        for (size_t at = 0; (at = expected.find("=s64/", at)) != std::string::npos; at += s64Text.size())
            expected.replace(at + 1, 3, s64Text);
        EXPECT_EQ(memberList(c.desc), expected);
    }
    // Every one of the 60 typed members is registered under its own name.
    int found = 0;
    // 2 families x 5 argument kinds x 6 endings, "Base" included, give 60 names such as
    // "FunctionCaller_INT_Base". Each index that is not negative adds one.
    for (const char* family : {"FunctionCall_", "FunctionCaller_"})
        for (const char* a : {"VOID", "BOOL", "INT", "FLOAT", "STRING"})
            for (const char* r : {"VOID", "BOOL", "INT", "FLOAT", "STRING", "Base"})
                found += FRTarget::FindTypeIndex(Qv::PureString((std::string(family) + a + "_" + r).c_str())) >= 0;
    EXPECT_EQ(found, 60);
    EXPECT_GE(FRTarget::FindTypeIndex("FunctionCallerBase"), 0);
}

TEST(HnSubroutineTypesTest, BareBasesCanBeMadeOnlyBelowTheRoots)
{
    TestLogicEngine engine;
    EXPECT_EQ(engine.add("FunctionCallBase", "root"), nullptr);
    EXPECT_EQ(engine.add("FunctionCallerBase", "rootCaller"), nullptr);
    FRTarget* bare = engine.add("FunctionCaller_INT_Base", "bare", true);
    // Stops the test here on null, before the cast pointer is used.
    ASSERT_NE(bare, nullptr);
    auto* caller = static_cast<FunctionCaller_INT_Base*>(bare);
    caller->OnCall(5); // names no function: ignored
    caller->Oncancel();
    // Neither the ignored call nor the cancel may count as a call.
    EXPECT_EQ(caller->Called, 0);
    engine.hotseatSaveMode = true;
    // SkipHotseat is not set by this test, so the engine's mode alone must not exclude the
    // property.
    EXPECT_TRUE(caller->IsPropertySerializable(caller->GetProperty(0u)));
}

// The first argument of f is a zero-based position in the type table: f(3, 'SC') makes a
// FunctionCaller_STRING_STRING. Both sc and sc2 point at s, so their calls compete for one
// function. Only sc2 has a probe on Return, so the result of a call from sc leaves no trace.
const char kKindsLogic[] = "setupTypeTable([\n"
                           "'FunctionCall_VOID_VOID',\n"
                           "'FunctionCaller_VOID_VOID',\n"
                           "'FunctionCall_STRING_STRING',\n"
                           "'FunctionCaller_STRING_STRING',\n"
                           "'LogicProbe',\n"
                           "])\n"
                           "v = f(0, 'V')\n"
                           "vc = f(1, 'VC')\n"
                           "s = f(2, 'S')\n"
                           "sc = f(3, 'SC')\n"
                           "sc2 = f(3, 'SC2')\n"
                           "p1 = f(4, 'Calling')\n"
                           "p2 = f(4, 'Returned')\n"
                           "p3 = f(4, 'Called')\n"
                           "p4 = f(4, 'SCalled')\n"
                           "p5 = f(4, 'SReturned')\n"
                           "vc.Function = v\n"
                           "sc.Function = s\n"
                           "sc2.Function = s\n"
                           "vc.connect('calling', p1, 'void')\n"
                           "vc.connect('Return', p2, 'void')\n"
                           "v.connect('Called', p3, 'void')\n"
                           "s.connect('Called', p4, 'string')\n"
                           "sc2.connect('Return', p5, 'string')\n";

TEST(HnSubroutineTypesTest, VoidCallsCarryNoValue)
{
    // Declared first and so destroyed last, after the scope and engine that report into it.
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, kKindsLogic));
    static_cast<FunctionCaller_VOID_VOID*>(engine.node("vc"))->OnCall(FRVoid());
    // The return is given to the function node, and the trace shows it arriving at the caller's
    // Return signal.
    static_cast<FunctionCall_VOID_VOID*>(engine.node("v"))->OnReturn(FRVoid());
    // The leading -1 is the frame number; no frame runner steps this engine.
    EXPECT_EQ(zztest::traceOf(log), "-1:Calling.void() -1:Called.void() -1:Returned.void()");
}

TEST(HnSubroutineTypesTest, AWaitingStringCallKeepsItsOwnCopyOfTheText)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, kKindsLogic));
    auto* first = static_cast<FunctionCaller_STRING_STRING*>(engine.node("sc"));
    auto* second = static_cast<FunctionCaller_STRING_STRING*>(engine.node("sc2"));
    auto* fn = static_cast<FunctionCall_STRING_STRING*>(engine.node("s"));
    FRUcs2 one;
    one.Set("one");
    // Starts at once and keeps s occupied, so the next call has to wait.
    first->OnCall(one);
    // The sender only lends its text, and changes it after the call.
    FRUcs2::Unit units[] = {'t', 'w', 'o'};
    // The array has no terminator, so the length 3 is passed along.
    second->OnCall(FRUcs2::Ref(units, 3));
    units[0] = 'x';
    FRUcs2 r1;
    r1.Set("r1");
    // Ends the call from sc and lets the waiting one start: "two" is logged now, although the
    // sender's array already reads "xwo".
    fn->OnReturn(r1);
    FRUcs2 r2;
    r2.Set("r\xC3\xA9");
    // This result belongs to sc2, whose probe logs it with the same two bytes for the accented
    // letter.
    fn->OnReturn(r2);
    EXPECT_EQ(zztest::traceOf(log),
              "-1:SCalled.string(one) -1:SCalled.string(two) -1:SReturned.string(r\xC3\xA9)");
    engine.Reset();
    // fn was fetched before Reset, so this check relies on Reset keeping the node object.
    EXPECT_FALSE(fn->IsBusy());
}

} // namespace
