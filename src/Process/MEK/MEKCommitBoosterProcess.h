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

#include "Process/MEK/MEKBoosterCreditProcess.h"
#include "Process/PlatformLib/Process.h"
#include "_linux/PhoneStore.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cGUIMsgBoxProcess;
class cZoruzozDownloadTableProcess;

class cMEKCommitBoosterProcess : public cMEKBoosterCreditProcess {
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

    bool StartConsume();

private:
    void StartGrant();

    // The read of the wizard flag.
    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> m_ProfileRequest;
    int m_BoosterIndex;
    bool m_Wizard;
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
