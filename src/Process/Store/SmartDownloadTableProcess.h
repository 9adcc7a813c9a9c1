#pragma once
// The table download behind cZoruzozDownloadTableProcess::Create: for each
// table of the request (the other tables of its purchase group first, the
// requested one last) it picks the mirrors for the player's country from the
// server's download configuration, asks a mirror for the size still to
// fetch, lets the player confirm it, runs the resumable mirror download into
// the table's package file, reports progress, rescans the table packages
// when a table has arrived, and handles failures with an error box that
// offers a retry. Every step goes into an error list whose JSON form travels
// with the finished event.
//
// Packages travel over https only; each must be published with its SHA-256,
// which the finished file must match before it is installed, and under a
// plain package file name that stays inside the download folder. A table
// without either is refused before any request (-11, no retry).
//
// Main thread only.
#include "Process/PlatformLib/Net/HTTPDownloadFileExBase.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/TOVOnlineOperationError.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cGUIMsgBoxProcess;
class cGUIWaitMsgBoxProcess;
class cTableInfoBase;

class cSmartDownloadTableProcess : public cZoruzozDownloadTableProcess {
public:
    enum eStep : int {
        NextTable = 0,
        QueryMetaInfo = 1,
        ReadMetaInfo = 2,
        ConfirmSize = 3,
        ReadConfirmation = 4,
        BeginTransfer = 5,
        Transferring = 6,
        EndTransfer = 7,
        TableDone = 8,
        ErrorState = 9,
    };
    // The entries' sources in the error list.
    static constexpr int SourceFailure = 0;
    static constexpr int SourceLogEvent = 1;
    static constexpr int SourceDownload = 5;
    static constexpr Qv::s8 BoxPriority = 1;
    static constexpr Qv::u8 WaitBoxPriority = 90;

    explicit cSmartDownloadTableProcess(const sParams& params);
    ~cSmartDownloadTableProcess() override;

    // The factory that Create uses once the store has started.
    static cZoruzozDownloadTableProcess* CreateSmart(const sParams& params);

    void ClearError() override;
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    Qv::Ucs2 GetErrorMsg() const;
    static Qv::Ucs2 GetDownloadErrorMsg(int code);
    void OnWaitMsgBoxCancelButtonClicked(cGUIWaitMsgBoxProcess* box);

    // The player's country as the download picks its mirrors: the first
    // code of the game server's geo-location ("-" until the server told it),
    // or the code a test set (empty: the server's again).
    static Qv::String GetCountry();
    static void SetCountryForTests(const Qv::PureString& country);

    // Read-outs for tests and tools.
    int GetStep() const { return m_Step; }
    int GetCurrentTable() const { return m_CurrentTable; }
    const sTLXErrorObject& GetErrors() const { return m_Errors; }
    const PlatformLib::HTTPDownloadFileExBase::sParams& GetDownloadParams() const { return m_DownloadParams; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    cGUIMsgBoxProcess* GetErrorBox() const { return m_ErrorBox.Get(); }
    Qv::u64 GetBytesToFetch() const { return m_BytesToFetch; }

private:
    bool ParseGSConfig();
    bool StartMetaInfoQuery();
    bool StartDownload();
    // The remote file name, the local path and the digest of the current
    // table into the download parameters; false (with the failure set) when
    // the table is not in the catalogue or its record may not be fetched.
    bool SetupTableNames(bool retryWhenMissing);
    void ParseMetaInfo();
    void PopConfirmMsgBox();
    void ReadConfirmationAnswer();
    void ProcessDownload();
    void FinishDownload();
    bool ProcessErrorState();
    void PopErrorMsgBox(bool retry);
    void PopWaitMsgBox(const Qv::PureUcs2& text, bool cancelable, bool forced);
    void CloseWaitMsgBox(bool immediately);
    void CancelTransfer();
    void Rescan();
    void FireFinishedEvent();

    // Entries of the error list: a failure (source 0, or 5 for the mirror
    // download's) with its optional detail, and a log event.
    void Fail(int source, int code, const std::string& detail, bool retry, const char* function, int line);
    void LogEvent(int event, const std::string& detail, const char* function, int line);

    int m_Step = NextTable;
    bool m_RetryAllowed = true;
    bool m_ErrorBoxShown = false;
    bool m_CancelledByPlayer = false;
    sTLXErrorObject m_Errors;
    bool m_Confirmed = false;
    Qv::u64 m_BytesToFetch = 0;
    float m_LastProgress = 0.0f;
    PlatformLib::HTTPDownloadFileExBase::sParams m_DownloadParams;
    PlatformLib::PPtr<PlatformLib::HTTPDownloadFileExBase> m_Download;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ConfirmBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorBox;
    Qv::DynamicArray<int> m_Tables;
    int m_CurrentTable = -1;
    bool m_UpdatePending = false;
};
