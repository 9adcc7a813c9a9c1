/*
 * Keeps one import record per context id, with a stamp that moves when records are set or cleared,
 * and gives the restore process its flow from a settable factory.
 */
#include "TOV_GUI/Screens/ZIR2/Collection/TableRestore.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"
#include "base/qvstring.h"

namespace {
cMobileRestoreTablesProcess::Factory s_RestoreTablesFactory = nullptr;
}

void cMobileRestoreTablesProcess::SetFactory(Factory factory)
{
    s_RestoreTablesFactory = factory;
}

cMobileRestoreTablesProcess::cMobileRestoreTablesProcess()
    : cStoreFlowProcess(Qv::PureString("RestoreTablesProcess"), true)
{
    PlatformLib::ReportCall(Qv::PureString("cMobileRestoreTablesProcess"));
    // The factory is read only here, so it must be set before the process is constructed.
    if (s_RestoreTablesFactory)
        m_Flow = s_RestoreTablesFactory();
}

cImportableTablesHandler& cImportableTablesHandler::Get()
{
    static cImportableTablesHandler handler;
    return handler;
}

// An unknown id gets a new record appended, so even a lookup can grow the list. Clear invalidates
// the returned reference.
cImportableTablesHandler::sInfo& cImportableTablesHandler::GetInfo(int contextId, bool)
{
    for (sEntry& entry : m_Entries)
        if (entry.m_ContextID == contextId)
            return entry.m_Info;
    sEntry entry;
    entry.m_ContextID = contextId;
    // An empty record changes nothing the stamp tells of.
    m_Entries.add(entry);
    return m_Entries[m_Entries.getCount() - 1].m_Info;
}

void cImportableTablesHandler::SetInfo(int contextId, const sInfo& info)
{
    GetInfo(contextId, true) = info;
    ++m_Stamp;
}

void cImportableTablesHandler::Init()
{
    Clear();
}

void cImportableTablesHandler::Clear()
{
    m_Entries.removeAll();
    // Raised, not reset, so an earlier stamp differs: two SetInfo calls and a Clear add 3.
    ++m_Stamp;
}
