#include "Process/KORUpdateTableProcess.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "base/purestring.h"

namespace {

cKORUpdateTableProcess::Factory s_Factory = nullptr;

// What Create gives while no update is installed: it ends at its first step
// without an error.
class cRecordedUpdateTableProcess : public cKORUpdateTableProcess {
public:
    explicit cRecordedUpdateTableProcess(int tableContextId) : cKORUpdateTableProcess(tableContextId) {}
};

} // namespace

cKORUpdateTableProcess::cKORUpdateTableProcess(int tableContextId)
    : PlatformLib::Process(Qv::PureString("cKORUpdateTableProcess"), true), m_TableContextId(tableContextId)
{
}

cKORUpdateTableProcess* cKORUpdateTableProcess::Create(int tableContextId)
{
    if (s_Factory)
        return s_Factory(tableContextId);
    // For table 12 the recorded text is "cKORUpdateTableProcess 12".
    Qv::String text;
    text.format("cKORUpdateTableProcess %n", Qv::fs32(tableContextId));
    Standins::recordCall(text);
    return new cRecordedUpdateTableProcess(tableContextId);
}

// Replaces the earlier factory; null returns Create to recording.
void cKORUpdateTableProcess::SetFactory(Factory factory)
{
    s_Factory = factory;
}
