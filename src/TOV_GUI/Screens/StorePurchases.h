#pragma once
// The store's purchase processes as the screens start them: buying a table,
// a table pack and the wizard pack. Each records its start
// (PlatformLib::ReportCall) with its arguments and runs under the process
// manager. The store installs the real table purchase behind
// cBuyTableProcess::Create at start-up; without it (the screens' own tests)
// no purchase completes: the table and pack purchases end at their first
// step, the wizard pack reports failure to its callback then, unless held
// (tests finish it with the outcome they want).
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/delegate.h"

class cBuyTableProcess : public PlatformLib::Process {
public:
    // Records "cBuyTableProcess::Create <table> <a> <b> <patchCheck>", then
    // asks the installed purchase; without one the process ends at its
    // first step. Null when the purchase showed a box instead.
    static cBuyTableProcess* Create(int tableId, bool a, bool b, bool patchCheck);

    // The table purchase behind Create (the store installs its own; null:
    // none).
    using Factory = cBuyTableProcess* (*)(int tableId, bool restore, bool flag, bool checkAppVersion);
    static void SetFactory(Factory factory);

protected:
    explicit cBuyTableProcess(const Qv::PureString& name);

private:
    cBuyTableProcess();
};

class cBuyPackProcess : public PlatformLib::Process {
public:
    // Records "cBuyPackProcess <table> <tokens>". With the store's table
    // purchase installed it buys the table through it (no version check)
    // and ends with its error code.
    cBuyPackProcess(int tableId, int tokens);
    bool OnWork(double dt) override;

private:
    int m_TableId;
    bool m_Started = false;
    PlatformLib::ProcessReference m_Purchase;
};

class cKORBuyProcess : public PlatformLib::Process {
public:
    // What a product purchase buys (the store's purchase installs itself
    // behind the factories; without it only the wizard pack has a purchase
    // of its own, which fails unless held).
    enum eKind { eKind_VIPUpgrade = 0, eKind_RemoveAllAds = 1, eKind_BuyInTokens = 2, eKind_WizardPack = 3, eKind_Table = 4 };
    using Factory = PlatformLib::PPtr<cKORBuyProcess> (*)(int kind, int tableContextId,
                                                          Qv::Delegate<void(bool)> callback);
    // Null: the answers without a store again.
    static void SetFactory(Factory factory);

    // Records "cKORBuyProcess::CreateBuyWizardPackProcess"; the callback
    // hears the outcome once.
    static PlatformLib::PPtr<cKORBuyProcess> CreateBuyWizardPackProcess(Qv::Delegate<void(bool)> callback);
    // The other products; null without the store's purchase.
    static PlatformLib::PPtr<cKORBuyProcess> CreateBuyTableProcess(int tableContextId,
                                                                   Qv::Delegate<void(bool)> callback);
    static PlatformLib::PPtr<cKORBuyProcess> CreateBuyRemoveAllAdsProcess(Qv::Delegate<void(bool)> callback);
    static PlatformLib::PPtr<cKORBuyProcess> CreateBuyBuyInTokenProcess(Qv::Delegate<void(bool)> callback);

    // Ends the purchase with the outcome (the callback once); nothing when
    // it ended already.
    void Complete(bool success);
    bool OnWork(double dt) override;

    // Tests: wizard-pack purchases started from now on wait for Complete.
    static void SetHoldForTest(bool hold);
    // The last wizard-pack purchase started (null when none is alive).
    static cKORBuyProcess* GetLastForTest();
    ~cKORBuyProcess() override;

protected:
    // The store's purchase: its own name, its own callback.
    explicit cKORBuyProcess(const Qv::PureString& name);

private:
    explicit cKORBuyProcess(Qv::Delegate<void(bool)> callback);
    Qv::Delegate<void(bool)> m_Callback;
    bool m_Held = false;
    bool m_Done = false;
};
