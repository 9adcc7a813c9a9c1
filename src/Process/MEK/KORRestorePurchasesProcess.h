#pragma once
// The restore of purchases the menus start (cKORRestorePurchasesProcess runs
// it once the store installed it): it connects to the game server, asks the
// phone store to restore the player's completed purchases and grants again
// what the store returns with receipts that verify: the ad removal, the
// wizard pack's tables 1 to 3, every table whose product came back and the
// tables of every bundle whose product came back (as its delivery grants
// them; the restored bundle transactions are finished after the grant). The
// tables become full (VIP) tables; those not on the device are downloaded
// after one question. A product the store does not return is not granted.
// Ends with "RESTORE_SUCCESS" or, when nothing came back,
// "DOWNLOAD_RESTORE_NOTABLE". Main thread only.
#include <vector>

#include "Process/Store/StoreRestoreProcessBase.h"
#include "_linux/PhoneStore.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

class cKORStoreRestorePurchasesProcess : public cStoreRestoreProcessBase {
public:
    enum eStep {
        eConnect = 0,
        eConnectResult = 1,
        eProductList = 2,
        eAnswer = 5,
        eEnd = 6,
        eGrant = 7,
        eDownload = 8,
    };

    cKORStoreRestorePurchasesProcess();
    ~cKORStoreRestorePurchasesProcess() override;

    static PlatformLib::PPtr<PlatformLib::Process> Create();
    static void Install();
    static void Uninstall();
    // Makes the connection when the game server is not connected (tests
    // put their own in; null: the game server's).
    using ConnectFactory = PlatformLib::PPtr<PlatformLib::Process> (*)();
    static void SetConnectFactory(ConnectFactory factory);

    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    int GetStep() const { return m_Step; }
    const Qv::DynamicArray<Qv::String>& GetProducts() const { return m_Products; }
    const Qv::DynamicArray<int>& GetTables() const { return m_Tables; }
    bool IsRestored() const { return m_Restored; }

private:
    bool Step() override;
    void Grant();
    void End();

    int m_Step = eConnect;
    Qv::DynamicArray<Qv::String> m_Products;
    bool m_ErrorBox = true;
    bool m_Restored = false;
    Qv::DynamicArray<int> m_Tables;
    std::vector<PhoneStore::Transaction> m_BundleTransactions;
    int m_DownloadIndex = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_Download;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_QuestionBox;
    PlatformLib::PPtr<PlatformLib::Process> m_Connect;
    bool m_RestoreAsked = false;
    bool m_RestoreAnswered = false;
    bool m_Ended = false;
};
