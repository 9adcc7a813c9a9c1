#pragma once
// The credit of two store products once the store has sold them.
//
// cMEKCommitBoosterProcess: adds the default pack of a booster slot (slot 1,
// "buyin50", for a pack of buy-in tokens) to the player's "BOOSTER_buyin"
// count in the game-server profile, and only then consumes the store
// purchase. For the wizard pack the credit runs once per player: the
// profile value "WizardPackAlreadySubmitted" is read first and set to 1 in
// the same request as the add. The token of the credit is drawn before the
// first request and kept with the store transaction until it is consumed,
// so a retry or a delivery in a later run is applied once by the server.
//
// cMEKCommitWizardPackProcess: offers the download of the pack's base
// tables that are not on the device yet, upgrades the three tables to their
// full form, removes all advertisements and credits the pack's tokens.
//
// Creating a process starts it. Main thread only.
#include <string>

#include "Process/MEK/MEKBoosterGrantTokens.h"
#include "Process/PlatformLib/Process.h"
#include "Standins/PhoneStore/PhoneStore.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cGUIWaitMsgBoxProcess;
class cGUIMsgBoxProcess;
class cQPBuyBoosterProcessInternal;
class cTOVConnectToQGSProcess;
class cZoruzozDownloadTableProcess;

class cMEKCommitBoosterProcess : public PlatformLib::Process {
public:
    enum : Qv::s8 {
        StepSignIn = 0,
        StepSignInResult = 1,
        StepWizardCheck = 2,
        StepGrantWait = 3,
        StepGrantResult = 4,
        StepErrorBox = 5,
        StepConsumeResult = 7,
        StepWizardFlag = 8,
        StepGrant = 9,
    };
    static constexpr int ErrorNoPack = -1;
    static constexpr int ErrorUnexpected = -2;
    static constexpr int ErrorNoBox = -3;
    static constexpr int ErrorSignIn = -4;
    static constexpr const char* WizardFlagKey = "WizardPackAlreadySubmitted";

    cMEKCommitBoosterProcess(int boosterIndex, bool wizard);
    ~cMEKCommitBoosterProcess() override;

    // The store transaction the credit finishes (its product is consumed in
    // place of the slot's pack); its kept token replaces the drawn one.
    // Before the first frame.
    void SetStoreTransaction(const PhoneStore::Transaction& transaction);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    void OpenWaitMsgBox();
    void CloseWaitMsgBox(bool now);
    void OnGSError(int code);
    void OnGSAuthError(int code);
    bool StartConsume();

    Qv::s8 GetStep() const { return m_Step; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }
    Qv::u16 GetPackSize() const { return m_PackSize; }
    const Qv::String& GetProductId() const { return m_ProductId; }

private:
    void Wait(PlatformLib::Process* child);
    void OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box);
    void StartGrant();

    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorBox;
    PlatformLib::PPtr<cQPBuyBoosterProcessInternal> m_StoreProcess;
    // The read of the wizard flag.
    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> m_ProfileRequest;
    sMEKBoosterGrant m_Grant;
    bool m_QuietReconnect = false;
    PlatformLib::PPtr<cTOVConnectToQGSProcess> m_ConnectProcess;
    Qv::EmbeddedString<64> m_CountKey;
    Qv::s8 m_Step = StepSignIn;
    bool m_RetryFromStart = false;
    bool m_WaitBoxCancelled = false;
    Qv::u16 m_PackSize = 0;
    Qv::u64 m_TransactionToken = 0;
    int m_BoosterIndex;
    Qv::String m_Code;
    Qv::String m_ProductId;
    bool m_Wizard;
    // The store transaction to finish, when known.
    std::string m_StoreTransactionId;
    Qv::String m_ConsumeProductId;
};

class cMEKCommitWizardPackProcess : public PlatformLib::Process {
public:
    static constexpr int FirstStep = -99;

    cMEKCommitWizardPackProcess();
    ~cMEKCommitWizardPackProcess() override;

    // The wizard pack's store transaction, finished by the token credit.
    void SetStoreTransaction(const PhoneStore::Transaction& transaction) { m_Transaction = transaction; }

    bool OnWork(double dt) override;

    int GetStep() const { return m_Step; }

private:
    void Wait(PlatformLib::Process* child);
    void Upgrade(int tableIndex);

    int m_Step = FirstStep;
    int m_DownloadIndex = 0;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_QuestionBox;
    PlatformLib::PPtr<cZoruzozDownloadTableProcess> m_Download;
    int m_Tables[3] = {1, 2, 3};
    PhoneStore::Transaction m_Transaction;
    PlatformLib::ProcessReference m_Child;
};
