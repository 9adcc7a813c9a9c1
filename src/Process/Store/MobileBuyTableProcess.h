#pragma once
// Buying a table: the buy buttons of the menus, the start-up tip, the offer
// screens and the pack purchase reach it through cBuyTableProcess::Create,
// which the store installs at start-up (Install). Create refuses a table
// that needs a newer application or whose remote record disables it (a box
// instead of a process); otherwise the process signs in, fills the product
// catalogue, buys the table's product once from the phone store as a
// non-consumable, grants it (owned flag backed by the verified record, the
// "TableOwned" state of its platform id) and downloads it.
//
// Restore mode skips the store: it re-grants and downloads only a table
// whose ownership is already established (set by the table scan from a
// verified record); any other table ends with ErrorUnexpected and nothing
// granted, since the menu script that asks for it is configuration text.
//
// The result is the error code: 0 when the table is owned and its download
// ended without error. A table bought stays owned when its download fails.
// Main thread only.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "table_info_holder.h"

class cMobileBuyTableProcess : public cBuyTableProcess {
public:
    enum eState {
        eSignIn = 0,
        eSignInResult = 1,
        eCatalogue = 2,
        ePrice = 4,
        ePurchase = 5,
        eGrant = 6,
        eDone = 7,
    };
    static constexpr int ErrorCancelled = -3;
    static constexpr int ErrorNoInternet = -6;
    static constexpr int ErrorSignIn = -7;
    static constexpr int ErrorUnexpected = -8;

    cMobileBuyTableProcess(int contextId, bool restore);
    ~cMobileBuyTableProcess() override;

    // What the store puts behind cBuyTableProcess::Create: the checks, then
    // a new process, or null when a box was shown instead (or the catalogue
    // has no such table).
    static cBuyTableProcess* Create(int contextId, bool restore, bool flag, bool checkAppVersion);
    static void Install();
    static void Uninstall();

    // Makes the sign-in sub-process when the game server is not signed in
    // (tests put their own in; null: the game-server sign-in).
    using ConnectFactory = PlatformLib::PPtr<PlatformLib::Process> (*)();
    static void SetConnectFactory(ConnectFactory factory);
    // The purchases' sign-in (the tests' one when set).
    static PlatformLib::PPtr<PlatformLib::Process> MakeSignIn();
    static bool HasConnectFactory();

    // The grant of a table bought or restored: the owned flag and the
    // "TableOwned" state of its platform id (the delivery queue's too).
    static void GrantTable(cTableInfoBase& table);
    // The text key of the box for an error code (empty: no box).
    static const char* ErrorTextKey(int errorCode);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    int GetStep() const { return m_State; }
    int GetContextID() const { return m_ContextID; }
    bool IsRestore() const { return m_Restore; }
    bool IsBoughtNow() const { return m_BoughtNow; }
    bool ShowsErrors() const { return m_ShowErrors; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    PlatformLib::Process* GetPurchase() const { return m_Purchase.Get(); }

private:
    void Wait(PlatformLib::Process* child);
    void CloseWaitBox();
    void OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box);
    void End();
    // One step of OnWork; true when the work ends.
    bool Step();

    int m_State = eSignIn;
    PlatformLib::PPtr<PlatformLib::Process> m_Connect;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<PlatformLib::Process> m_Purchase;
    int m_ContextID = -1;
    Qv::SharedPointer<cTableInfoBase> m_Table;
    bool m_Restore = false;
    bool m_ShowErrors = true;
    bool m_BoughtNow = false;
    bool m_Ended = false;
};
