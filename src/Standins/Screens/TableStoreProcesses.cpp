#include "Standins/Screens/TableStoreProcesses.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

void RecordTable(const char* name, int tableId)
{
    Qv::EmbeddedString<96> text;
    text.format("%n %n", Qv::PureString(name), Qv::fs32(tableId));
    Standins::recordCall(text);
}

} // namespace

cKORUpdateTableProcess::cKORUpdateTableProcess(int tableId)
    : PlatformLib::Process(Qv::PureString("cKORUpdateTableProcess"), true), m_TableId(tableId)
{
    RecordTable("cKORUpdateTableProcess", tableId);
}

cDeleteTableProcess::cDeleteTableProcess(int tableId)
    : PlatformLib::Process(Qv::PureString("cDeleteTableProcess"), true), m_TableId(tableId)
{
    RecordTable("cDeleteTableProcess", tableId);
}

cKORRestorePurchasesProcess::cKORRestorePurchasesProcess()
    : PlatformLib::Process(Qv::PureString("cKORRestorePurchasesProcess"), true)
{
    Standins::recordCall(Qv::PureString("cKORRestorePurchasesProcess"));
}
