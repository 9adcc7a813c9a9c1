#pragma once
// The tests' own forms of the table host for the table-logic test programs:
//   - TestLogicEngine: the engine as the table host uses it (save version 44,
//     its full initialisation running the four engine phases in order, user
//     flags answered from switches);
//   - LogicProbe: a node of type "LogicProbe" that records every value its
//     slots receive in a SignalLog and fires its signals on request.
// Any test that makes a TestLogicEngine can create "LogicProbe" nodes by
// name (the probe's class is linked with the engine).
#include <string>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "support/logic/logicsupport.h"

namespace zztest {

class TestLogicEngine : public FREngine {
public:
    // The host's 10000 expected objects unless told otherwise.
    explicit TestLogicEngine(int logicVersion = 0, int typeCheckLevel = 0, int expectedObjects = 10000);
    // The host's shutdown: LogicHostHooks::dropPending, then the nodes go.
    ~TestLogicEngine() override;
    void Shutdown() override;

    // The host's start of a table: pre-initialisation, geometry,
    // initialisation and post-initialisation of every node, in that order.
    void Initialize() override;
    // LogicHostHooks::dropPending, then the engine's reset.
    void Reset() override;
    // "HotseatSaveMode" and "GodMode" from the switches below; false for
    // every other flag.
    bool CheckUserFlag(const FRStr& flag) override;

    // Adds a node of the type whose short ID is its name; null for an
    // unknown type.
    FRTarget* add(const std::string& type, const std::string& name, bool initialize = false);
    // Connects by short IDs and names; false when something is unknown.
    bool connect(const std::string& source, const std::string& signal, const std::string& target,
                 const std::string& slot);
    FRTarget* node(const std::string& shortID) { return FindObjectByShortID(shortID.c_str()); }

    bool hotseatSaveMode = false;
    bool godMode = false;
    int resetCount = 0;
};

class LogicProbe : public FRTarget {
    FR_NODE(LogicProbe, FRTarget);

    static inline int s_outVoid = -1;
    static inline int s_outBool = -1;
    static inline int s_outInt = -1;
    static inline int s_outFloat = -1;
    static inline int s_outString = -1;

    // Slots "void", "bool", "int" (Qv::s64), "float" and "string" (FRUcs2).
    void OnVoid();
    void OnBool(const bool& value);
    void OnInt(const Qv::s64& value);
    void OnFloat(const float& value);
    void OnString(const FRUcs2& value);

    // Fire "outVoid" .. "outString".
    void emitVoid() { EmitSignal(s_outVoid); }
    void emitBool(bool value) { EmitSignal(s_outBool, value); }
    void emitInt(Qv::s64 value) { EmitSignal(s_outInt, value); }
    void emitFloat(float value) { EmitSignal(s_outFloat, value); }
    void emitString(const std::string& utf8);

    // Where every probe records (null: nowhere) and the frame it writes.
    static inline SignalLog* log = nullptr;
    static inline long long frame = -1;

private:
    void record(const char* input, const std::string& value);
};

// Makes the probe's log the given one for a scope.
class ProbeLogScope {
public:
    explicit ProbeLogScope(SignalLog& log) : m_previous(LogicProbe::log) { LogicProbe::log = &log; }
    ~ProbeLogScope() { LogicProbe::log = m_previous; }

private:
    SignalLog* m_previous;
};

} // namespace zztest
