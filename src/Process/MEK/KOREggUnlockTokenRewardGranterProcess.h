#pragma once
// Grants the buy-in tokens of a completed table's unlock progress: in one
// complex game-server transaction it stores the progress record with the
// reward taken in storage slot 0 and adds the reward size to "BOOSTER_buyin"
// (within 0 and the buy-in booster's maximum). The transaction token is
// drawn once, so a retry after a lost reply is the same claim and the server
// credits it once. At its end it tells the unlock-progress handler whether
// the grant succeeded. Main thread only.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"

class cKOREggUnlockTokenRewardGranterProcess : public cQGSOnlineOperationBaseProcess {
public:
    static constexpr const char* TransactionName = "KOREggUnlockTokenRewardGranter";
    static constexpr const char* TokenKey = "BOOSTER_buyin";
    enum : Qv::s8 { StepStart = 0, StepConnected = 1, StepTransaction = 2, StepEvaluate = 3, StepError = 4, StepDone = 5 };

    cKOREggUnlockTokenRewardGranterProcess(Qv::u64 userId, const PlatformLib::PPtr<PlatformLib::DataBuffer>& record,
                                           Qv::u64 recordHash, int tableId);
    ~cKOREggUnlockTokenRewardGranterProcess() override;

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    // A grant cancelled before it started ends without OnCancel: it reports
    // here.
    void OnFinished() override;
    bool CreateTransaction();

    Qv::s8 GetStep() const { return m_Step; }
    int GetRewardSize() const { return m_RewardSize; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }
    // The transaction and its profile request while they run.
    PlatformLib::GameServerComplexTransaction* GetTransaction() const { return m_Transaction.Get(); }
    PlatformLib::GameServerProfileRequest* GetProfileRequest() const { return m_ProfileRequest.Get(); }

private:
    void Report();

    Qv::s8 m_Step = StepStart;
    bool m_Reported = false;
    PlatformLib::PPtr<PlatformLib::Process> m_ConnectProcess;
    PlatformLib::PPtr<PlatformLib::GameServerComplexTransaction> m_Transaction;
    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> m_ProfileRequest;
    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Record;
    Qv::u64 m_RecordHash;
    int m_TableId;
    int m_RewardSize;
    Qv::u64 m_TransactionToken;
};
