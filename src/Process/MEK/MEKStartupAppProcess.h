#pragma once
// Makes sure the base tables (the game object's list: 1, 2, 3) can be played
// before the player leaves the start-up: when one is missing it asks the
// table-file server for the size of tables 2 and 3, lets the player confirm
// it, removes the packages of the base tables it is about to fetch (never
// other packages, never partial downloads), fetches each missing base table
// through the table download under one progress display for the whole set
// (the one question covers the set: the tables' downloads ask nothing more)
// and then shows the table collection. With every base table startable it
// shows the collection at once. An error code or a cancel ends it without
// showing the collection.
//
// Main thread only.
#include <memory>

#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class QPTableSizeDownloader;
class cGUIMsgBoxInstance;
class cGUIWaitMsgBoxProcess;

class cStartupPaidAppProcess : public PlatformLib::Process {
public:
    enum eStep : int {
        Begin = 0,
        RequestSize = 1,
        AwaitSize = 2,
        ReadAnswer = 3,
        FetchNextTable = 4,
        TableFetched = 5,
        Done = 6,
    };
    static constexpr Qv::s8 QuestionPriority = 1;
    static constexpr Qv::s8 ProgressPriority = 100;
    static constexpr unsigned int EntryActivation = 128;

    // Registered at once (it starts on the next frame); sets ONPROGRESS.
    cStartupPaidAppProcess();
    ~cStartupPaidAppProcess() override;

    // True from a process's construction until its end: no further one is
    // made meanwhile.
    static bool ONPROGRESS;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    // Every base table the catalogue knows is startable (a base table missing
    // from the catalogue counts as present).
    static bool CheckBaseTables();

    void PopDownloadConfirmMsgBox(Qv::s64 size);
    void StartDownload();
    // The progress of the current table (0 to 1) into the display of the set.
    void OnDownloadUpdateTick(float fraction);
    void OnDownloadCancel(cGUIWaitMsgBoxProcess* box);
    void OnDownloadCancel_(cGUIMsgBoxInstance* instance);

    // Read-outs for tests.
    int GetStep() const { return m_Step; }
    int GetTablesToFetch() const { return m_TablesToFetch; }
    int GetTablesFetched() const { return m_TablesFetched; }
    PlatformLib::Process* GetBox() const { return m_Box.Get(); }
    PlatformLib::Process* GetDownload() const { return m_Download.Get(); }
    cGUIMsgBoxInstance* GetProgressPopup() const { return m_ProgressPopup.Get(); }
    float GetLastProgress() const { return m_LastProgress; }
    const QPTableSizeDownloader* GetSizeQuery() const { return m_SizeQuery.get(); }

private:
    void StartSizeQuery();
    void AwaitSizeAnswer();
    void ReadSizeAnswer();
    bool FetchNext();
    void TableDone();
    bool End();

    int m_Step = Begin;
    int m_TablesToFetch = 0;
    int m_TablesFetched = 0;
    int m_NextPosition = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_Download;
    PlatformLib::PPtr<PlatformLib::Process> m_Box;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_ProgressPopup;
    std::unique_ptr<QPTableSizeDownloader> m_SizeQuery;
    float m_LastProgress = 0.0f;
    bool m_Ended = false;
};
