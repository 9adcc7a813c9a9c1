#pragma once
// Buying a bundle: the bundle layer's cMobileBuyBundleProcess runs this
// purchase once the store installed it (Install). It signs in, counts the
// bundle's tables the player owns already (their number picks the bundle's
// product from its "SKUs" list, the others are marked in the bought mask),
// buys that product once from the phone store as a non-consumable, records
// the purchase in the bundle and the tables it granted in the store's
// entitlement records (so the table scan sets them owned at every start),
// then asks once whether to download the granted tables not yet on the
// device and downloads them one after the other.
//
// A bundle already purchased goes straight to the download question. A
// bundle of more tables than the bought mask holds (64) is refused before
// any purchase. The result is the error code: 0 when the bundle was bought
// (or already owned) and its tables were handled.
//
// A bundle's transaction that no purchase waits for (the wait box cancelled,
// the program stopped before the record, the store's own page, a restore) is
// delivered by Deliver through the store's delivery queue: the bundle
// definition selling the product grants its tables the player does not own
// otherwise, they are recorded, then the transaction is finished. Main
// thread only.
#include <string>
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Store/AppStoreHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

class cBundleDefinition;

class cMobileBuyBundleStoreProcess : public PlatformLib::Process {
public:
    enum eState {
        eSignIn = 0,
        eSignInResult = 1,
        eBundle = 2,
        eCountOwned = 4,
        ePrice = 6,
        ePurchase = 7,
        eRecord = 8,
        eDownload = 9,
        eAnswer = 10,
        eDownloaded = 11,
    };
    static constexpr int ErrorCancelled = -3;
    static constexpr int ErrorNoInternet = -6;
    static constexpr int ErrorSignIn = -7;
    static constexpr int ErrorUnexpected = -8;

    explicit cMobileBuyBundleStoreProcess(const Qv::SharedPointer<cBundleDefinition>& bundle);
    ~cMobileBuyBundleStoreProcess() override;

    // What the bundle layer's process runs from start-up on.
    static PlatformLib::PPtr<PlatformLib::Process> Create(const Qv::SharedPointer<cBundleDefinition>& bundle);
    static void Install();
    static void Uninstall();
    // The text key of the box for an error code (empty: no box).
    static const char* ErrorTextKey(int errorCode);
    // The delivery of a bundle transaction no purchase waited for: Delivered
    // once recorded, granted and finished; the buy event fires only for a
    // product not recorded before.
    static iOSAppStoreHandler::eDelivery Deliver(const PhoneStore::Transaction& transaction);
    // Grants the tables of a bought bundle product: those its definition
    // lists that were recorded for it before or that the player does not own
    // otherwise. The bundle is marked purchased and the grant recorded; null
    // when no bundle sells the product or the grant cannot be recorded.
    static Qv::SharedPointer<cBundleDefinition> GrantBundle(const std::string& productId,
                                                             std::vector<int>* granted = nullptr);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    int GetStep() const { return m_State; }
    int GetOwnedCount() const { return m_OwnedCount; }
    const Qv::DynamicArray<int>& GetTablesToBuy() const { return m_TablesToBuy; }
    Qv::u64 GetBoughtMask() const { return m_BoughtMask; }
    bool IsBoughtNow() const { return m_BoughtNow; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }

private:
    void Wait(PlatformLib::Process* child);
    // One step; true when the work ends.
    bool Step();
    bool RecordPurchase();
    bool NextDownload();
    void CloseWaitBox();
    void OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box);
    void OnYes(cGUIMsgBoxProcess* box);
    void OnNo(cGUIMsgBoxProcess* box);
    void End();

    int m_State = eSignIn;
    PlatformLib::PPtr<PlatformLib::Process> m_Connect;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<PlatformLib::Process> m_Purchase;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ConfirmBox;
    PlatformLib::PPtr<PlatformLib::Process> m_Download;
    Qv::SharedPointer<cBundleDefinition> m_Bundle;
    int m_OwnedCount = 0;
    Qv::DynamicArray<int> m_TablesToBuy;
    Qv::u64 m_BoughtMask = 0;
    int m_Index = 0;
    bool m_ShowErrors = true;
    bool m_BoughtNow = false;
    bool m_AskDownload = true;
    // The question's button: 0 yes, 1 no, -1 none chosen.
    int m_Answer = -1;
    bool m_Ended = false;
};
