#pragma once
// Removing downloaded table packages. Only a package that lies directly in
// the download folder (the Library folder) under a plain package file name is
// ever removed: a table bundled with the application, or read from any other
// folder, stays, with one log line. Only the package file goes; the player's
// profile, scores and purchase records stay, so a bought table stays owned
// and can be downloaded again. Main thread only.
//
// cStoreDeleteTableProcess (behind cDeleteTableProcess::Create, started by
// the menus for the active table): nothing happens for a table that is
// missing, not startable, free or not downloaded; a base table stands for its
// active skin, which must be a startable, downloaded paid table. The player
// is asked
// ("AYS_DELETE_TABLE" with "DELETE_TABLE" and "GUI_NO"; a box closed without
// a choice counts as "GUI_NO"); on "DELETE_TABLE" a wait box shows while the
// deletion step removes the chosen entry's package, then the packages are
// rescanned and the catalogue's change stamp advanced.
//
// cDeleteCinderTableProcess (once at every start, for table 2): a downloaded
// copy of the table is removed and the table gets the VIP upgrade for the
// run; then every later scan also reads the application's own folder
// (gReadCinderTableInfo), and the packages are rescanned.
#include "Process/DeleteTableProcess.h"
#include "Process/PlatformLib/Process.h"
#include "base/qvstring.h"

class cGUIMsgBoxProcess;
class cGUIWaitMsgBoxProcess;
class cTableInfoBase;

namespace StoreTables {
// The entry's package file when it lies directly in the download folder
// under a plain package file name: true and path set; otherwise false and
// path emptied (a table without local data, a folder table, a bundled one).
bool DownloadedPackageOf(const cTableInfoBase& entry, Qv::String& path);
} // namespace StoreTables

class cStoreDeleteTableProcess : public cDeleteTableProcess {
public:
    explicit cStoreDeleteTableProcess(int tableContextId);
    ~cStoreDeleteTableProcess() override;

    static cDeleteTableProcess* Make(int tableContextId);

    bool OnWork(double dt) override;

    const Qv::String& GetPackageFileName() const { return m_FileName; }
    int GetChosenContextId() const { return m_ChosenContextId; }

private:
    enum { StepCheck = 0, StepAnswer = 1, StepDeleted = 2, StepEnd = 3 };
    void CloseBoxes();

    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ConfirmBox;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    int m_Step = StepCheck;
    int m_ChosenContextId = -1;
    Qv::String m_FileName;
};

// The portable deletion step; Create gives the platform one.
class cDeleteTableInternalProcess : public PlatformLib::Process {
public:
    static cDeleteTableInternalProcess* Create(int tableContextId, const Qv::PureString& packageFileName);

    const Qv::String& GetPackageFileName() const { return m_FileName; }

protected:
    explicit cDeleteTableInternalProcess(const Qv::PureString& packageFileName);

    Qv::String m_FileName;
};

// Removes the downloaded package of its table in one step (a failure is
// logged); never sets an error.
class ciOSDeleteTableProcess : public cDeleteTableInternalProcess {
public:
    ciOSDeleteTableProcess(int tableContextId, const Qv::PureString& packageFileName);

    bool OnWork(double dt) override;

private:
    int m_TableContextId;
};

class cDeleteCinderTableProcess : public PlatformLib::Process {
public:
    explicit cDeleteCinderTableProcess(int tableContextId);

    bool OnWork(double dt) override;

private:
    enum { StepCheck = 0, StepFlag = 1, StepUpgrade = 2, StepEnd = 3 };

    int m_TableContextId;
    int m_Step = StepCheck;
    Qv::String m_FileName;
    bool m_VIPWanted = false;
};
