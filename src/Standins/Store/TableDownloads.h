#pragma once
// Stand-ins of the store's table services that the collection screens start
// until the store lands: restoring the purchased tables and the registry of
// tables that may be imported from an earlier app. The process records its
// start (Standins::recordCall) and ends at its first step; nothing is
// restored. The table download is the store's (its interface comes along).
#include "Process/PlatformLib/Process.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class cMobileRestoreTablesProcess : public PlatformLib::Process {
public:
    // Records "cMobileRestoreTablesProcess".
    cMobileRestoreTablesProcess();
};

// The import records of the tables, by context id: three bytes each, and a
// stamp that changes whenever a record is added or changed. Nothing of the
// program fills it yet.
class cImportableTablesHandler {
public:
    struct sInfo {
        Qv::u8 m_Bytes[3] = {0, 0, 0};
    };

    static cImportableTablesHandler& Get();

    // Empties the registry (the start-up, while it loads the game data).
    void Init();

    // The record of the table; an empty record is added when there is none.
    sInfo& GetInfo(int contextId, bool add);
    int GetStamp() const { return m_Stamp; }
    // Tests: a record's bytes.
    void SetInfo(int contextId, const sInfo& info);
    void Clear();

private:
    struct sEntry {
        int m_ContextID = -1;
        sInfo m_Info;
    };
    Qv::DynamicArray<sEntry> m_Entries;
    int m_Stamp = 0;
};
