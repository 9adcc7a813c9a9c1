/*
 * Creates the process that deletes a table, through a replaceable factory. Create passes the table
 * id to the factory SetFactory stored; while none is stored it records the call as text and
 * returns a stand-alone process.
 */
#include "Process/DeleteTableProcess.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "base/purestring.h"

namespace {

cDeleteTableProcess::Factory s_Factory = nullptr;

// What Create gives while no deletion is installed: it ends at its first
// step without an error.
class cRecordedDeleteTableProcess : public cDeleteTableProcess {
public:
    explicit cRecordedDeleteTableProcess(int tableContextId) : cDeleteTableProcess(tableContextId) {}
};

} // namespace

cDeleteTableProcess::cDeleteTableProcess(int tableContextId)
    : PlatformLib::Process(Qv::PureString("cDeleteTableProcess"), true), m_TableContextId(tableContextId)
{
}

cDeleteTableProcess* cDeleteTableProcess::Create(int tableContextId)
{
    // The factory is looked up on each call, so installing one changes later calls only.
    if (s_Factory)
        return s_Factory(tableContextId);
    Qv::String text;
    text.format("cDeleteTableProcess %n", Qv::fs32(tableContextId));
    Standins::recordCall(text);
    return new cRecordedDeleteTableProcess(tableContextId);
}

void cDeleteTableProcess::SetFactory(Factory factory)
{
    s_Factory = factory;
}
