/*
 * Provides an engine that tests fill with nodes by name, and a probe node that logs what reaches
 * it. The engine's shutdown, reset and destruction run the dropPending hook, when one is set,
 * before the base class does its part. Each probe slot turns its value into text and hands it to
 * record, which writes to the one log and frame number that all probes share.
 */
#include "support/logic/logicengine.h"

#include <cstdio>

#include "CFrond/Common/FRDeclare.h"
#include "support/logic/logichost.h"

namespace zztest {

TestLogicEngine::TestLogicEngine(int logicVersion, int typeCheckLevel, int expectedObjects)
    : FREngine(expectedObjects, logicVersion, typeCheckLevel, Qv::PureString("test"))
{
    SetSaveVersion(44);
}

void TestLogicEngine::Initialize()
{
    PreInitialize();
    InitializeGeometry();
    FREngine::Initialize();
    PostInitialize();
}

TestLogicEngine::~TestLogicEngine()
{
    // The hook has to run here, while the nodes still exist. After an explicit Shutdown this is a
    // second call for the same engine, which the hook must accept.
    if (LogicHostHooks::dropPending)
        LogicHostHooks::dropPending(*this);
}

void TestLogicEngine::Shutdown()
{
    if (LogicHostHooks::dropPending)
        LogicHostHooks::dropPending(*this);
    FREngine::Shutdown();
}

void TestLogicEngine::Reset()
{
    ++resetCount;
    if (LogicHostHooks::dropPending)
        LogicHostHooks::dropPending(*this);
    FREngine::Reset();
}

bool TestLogicEngine::CheckUserFlag(const FRStr& flag)
{
    if (flag == "HotseatSaveMode")
        return hotseatSaveMode;
    if (flag == "GodMode")
        return godMode;
    return false;
}

FRTarget* TestLogicEngine::add(const std::string& type, const std::string& name, bool initialize)
{
    // The name is passed twice, so that node() and connect() can find the object by the same text.
    // Pointer and length are given, so the strings need no terminator.
    return AddObject(Qv::PureString(type.data(), static_cast<Qv::s32>(type.size())),
                     Qv::PureString(name.data(), static_cast<Qv::s32>(name.size())),
                     Qv::PureString(name.data(), static_cast<Qv::s32>(name.size())), initialize);
}

bool TestLogicEngine::connect(const std::string& source, const std::string& signal, const std::string& target,
                              const std::string& slot)
{
    // The last argument is the number of connectors before this call: 3 when three exist.
    return FRTarget::Connect(node(source), Qv::PureString(signal.data(), static_cast<Qv::s32>(signal.size())),
                             node(target), Qv::PureString(slot.data(), static_cast<Qv::s32>(slot.size())),
                             static_cast<unsigned>(GetConnectorCount()));
}

void LogicProbe::record(const char* input, const std::string& value)
{
    // Without a log the value is dropped. The frame is -1 outside a LogicFrameRunner's frame.
    if (log)
        log->record(std::string(GetName().GetText(), GetName().GetLength()), input, value, frame);
}

void LogicProbe::OnVoid()
{
    record("void", "");
}

void LogicProbe::OnBool(const bool& value)
{
    record("bool", value ? "true" : "false");
}

void LogicProbe::OnInt(const Qv::s64& value)
{
    record("int", std::to_string(static_cast<long long>(value)));
}

void LogicProbe::OnFloat(const float& value)
{
    char text[64];
    // %g keeps six significant digits, so 0.1f is logged as "0.1" and 1234567 as "1.23457e+06".
    // Expected texts have to use this form.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    record("float", text);
}

void LogicProbe::OnString(const FRUcs2& value)
{
    record("string", utf8Of(value.View()));
}

void LogicProbe::emitString(const std::string& utf8)
{
    FRUcs2 text;
    text.Set(utf8.data(), static_cast<unsigned>(utf8.size()));
    EmitSignal(s_outString, text);
}

// Slot names here equal the input labels that record writes, so a value sent to slot "int" is
// logged under "int".
FR_NODE_BEGIN(LogicProbe, "LogicProbe")
    FR_SLOT("void", OnVoid);
    FR_SLOT("bool", OnBool);
    FR_SLOT("int", OnInt);
    FR_SLOT("float", OnFloat);
    FR_SLOT("string", OnString);
    FR_SIGNAL(s_outVoid, "outVoid", "void");
    FR_SIGNAL(s_outBool, "outBool", "bool");
    FR_SIGNAL(s_outInt, "outInt", "Qv::s64");
    FR_SIGNAL(s_outFloat, "outFloat", "float");
    FR_SIGNAL(s_outString, "outString", "FRUcs2");
FR_NODE_END()

} // namespace zztest
