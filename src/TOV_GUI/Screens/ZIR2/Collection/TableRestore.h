#pragma once
// The store's table services as the collection screens start them:
// restoring the purchased tables (the store installs its restore behind it)
// and the registry of tables that may be imported from an earlier app. The
// process records its start (PlatformLib::ReportCall). The table download is
// the store's (its interface comes along).
#include "TOV_GUI/Screens/StoreFlowProcess.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

// The restore of tables as the collection starts it. The store installs its
// restore behind it (SetFactory), which this process runs and whose error
// code it takes; without one it ends at its first step.
class cMobileRestoreTablesProcess : public cStoreFlowProcess {
public:
    using Factory = PlatformLib::PPtr<PlatformLib::Process> (*)();
    // Null: nothing restored again.
    static void SetFactory(Factory factory);

    // Records "cMobileRestoreTablesProcess".
    cMobileRestoreTablesProcess();
    // The store's restore run by this process (null without a store).
    PlatformLib::Process* GetRestore() const { return m_Flow.Get(); }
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
