#pragma once
// Online operations that move opaque bytes between the game and the game
// server's per-user storage: a download reads one numbered entry of a user,
// an upload writes one. Both make sure the game server is signed in first
// (a sign-in runs when it is not), run one storage transaction under the
// operation's wait box and report failures through the error list with
// Retry. The storage transactions encrypt on the way up and decrypt on the
// way down, so the caller sees its own bytes. Main thread only.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"

// The steps both storage operations share; a subclass makes the transaction
// and takes its result.
class cQGSOnlineStorageOperationProcess : public cQGSOnlineOperationBaseProcess {
public:
    enum : Qv::s8 { StateConnect = 0, StateConnected = 1, StateStart = 2, StateEvaluate = 3, StateError = 4 };

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    BufferedUcs2 GetErrorMsg() const override;

    Qv::s8 m_State = StateConnect;
    PlatformLib::PPtr<PlatformLib::Process> m_ConnectProcess;
    int m_StorageIndex = 0;
    // Counts the reports of the last stop: a time-out, or a completed operation.
    int m_TimedOutReports = 0;
    int m_CompletedReports = 0;

protected:
    cQGSOnlineStorageOperationProcess(const Qv::PureString& name, const sConfig& config, int storageIndex,
                                      int failureCode);

    // Makes the transaction for the user (null when it cannot be made).
    virtual PlatformLib::PPtr<PlatformLib::Process> StartTransaction(Qv::u64 userID) = 0;
    virtual PlatformLib::Process* CurrentTransaction() const = 0;
    virtual void TakeResult() {}

private:
    void Evaluate();
    void ReportStop();

    int m_FailureCode;
};

class cQGSDownloadOnlineProfileProcess : public cQGSOnlineStorageOperationProcess {
public:
    // The operation's own code after a failed read.
    static constexpr int CodeReadFailed = -30;

    struct sConfig : cQGSOnlineOperationBaseProcess::sConfig {
        Qv::s32 StorageIndex = 0;
    };

    explicit cQGSDownloadOnlineProfileProcess(const sConfig& config);
    ~cQGSDownloadOnlineProfileProcess() override;

    PlatformLib::PPtr<PlatformLib::GameServerReadUserStorage> m_Transaction;
    // The bytes read, set when the read succeeded.
    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Data;

protected:
    PlatformLib::PPtr<PlatformLib::Process> StartTransaction(Qv::u64 userID) override;
    PlatformLib::Process* CurrentTransaction() const override { return m_Transaction.Get(); }
    void TakeResult() override;
};

class cQGSUploadOnlineProfileProcess : public cQGSOnlineStorageOperationProcess {
public:
    // The operation's own code after a failed write.
    static constexpr int CodeWriteFailed = -31;

    struct sConfig : cQGSOnlineOperationBaseProcess::sConfig {
        Qv::s32 StorageIndex = 0;
        PlatformLib::RCOReference<PlatformLib::DataBuffer> Data;
    };

    explicit cQGSUploadOnlineProfileProcess(const sConfig& config);
    ~cQGSUploadOnlineProfileProcess() override;

    PlatformLib::PPtr<PlatformLib::GameServerUpdateUserStorage> m_Transaction;
    // The bytes to store.
    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Data;

protected:
    // Without bytes nothing is sent: the operation records the missing
    // transaction instead.
    PlatformLib::PPtr<PlatformLib::Process> StartTransaction(Qv::u64 userID) override;
    PlatformLib::Process* CurrentTransaction() const override { return m_Transaction.Get(); }
};
