#pragma once
// The base of a table process that the menus start through Create and that a
// higher library implements: it installs its factory behind Create at
// start-up. Until then (and in tests of the screens) Create records the call
// ("<name> <table>", PlatformLib::ReportCall) and gives a process that ends at
// its first step without an error. T names itself in T::kName.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"
#include "base/purestring.h"

template<class T>
class tInstallableTableProcess : public PlatformLib::Process {
public:
    using Factory = T* (*)(int tableContextId);

    // Never null; the process is registered and starts on the next frame.
    static T* Create(int tableContextId)
    {
        if (s_Factory)
            return s_Factory(tableContextId);
        Qv::String text;
        text.format("%n %n", Qv::PureString(T::kName), Qv::fs32(tableContextId));
        PlatformLib::ReportCall(text);
        return new Recorded(tableContextId);
    }
    // The implementation behind Create (null: the recording default again).
    static void SetFactory(Factory factory) { s_Factory = factory; }

    int GetTableId() const { return m_TableContextId; }

protected:
    explicit tInstallableTableProcess(int tableContextId)
        : PlatformLib::Process(Qv::PureString(T::kName), true), m_TableContextId(tableContextId)
    {
    }

    int m_TableContextId;

private:
    struct Recorded : T {
        explicit Recorded(int tableContextId) : T(tableContextId) {}
    };

    static inline Factory s_Factory = nullptr;
};
