#pragma once
// The product purchases of the store screens: a table, the removal of all
// advertisements, a pack of buy-in tokens and the wizard pack, each bought
// through one process that shows a wait box, buys the product from the phone
// store (cKORBuyInternalProcess, whose platform form is cKORiOSBuyProcess),
// reports the purchase to analytics, applies what was bought and calls the
// screen's callback with the outcome.
//
// The screens create it through cKORBuyProcess's factories; the store
// installs this implementation behind them at start-up (Install).
//
// Applying: a table is downloaded unless it can be started already, then
// upgraded to VIP; ad removal runs by itself (the callback does not wait for
// it); tokens and the wizard pack are committed through the credit step the
// meta-game registers with the store handler for the product's kind. A
// commit that fails leaves the store transaction unfinished, so the delivery
// queue credits it at a later start, and the callback hears false; a failed
// table download alone still counts as success (the table is owned and
// recorded). A cancelled purchase (no internet, the wait box's cancel) calls
// no callback. Main thread only.
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Store/AppStoreHandler.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/delegate.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// The store purchase of one product: success is the absence of an error.
class cKORBuyInternalProcess : public PlatformLib::Process {
public:
    enum eStoreState { eNotRequested = 0, eRequested = 1, eEnded = 2 };
    static constexpr int ErrorStore = -1;

    // The platform purchase, registered and started.
    static PlatformLib::PPtr<cKORBuyInternalProcess> Create(const Qv::PureString& productId, Qv::u16 purchaseId);

    int GetStoreState() const { return m_StoreState; }
    const Qv::String& GetProductId() const { return m_ProductId; }
    Qv::u16 GetPurchaseId() const { return m_PurchaseId; }

protected:
    cKORBuyInternalProcess(const Qv::PureString& productId, Qv::u16 purchaseId);

    int m_StoreState = eNotRequested;
    Qv::u16 m_PurchaseId = 0;
    Qv::String m_ProductId;
};

class cKORiOSBuyProcess : public cKORBuyInternalProcess, public ciOSAppStoreHandler {
public:
    cKORiOSBuyProcess(const Qv::PureString& productId, Qv::u16 purchaseId);
    ~cKORiOSBuyProcess() override;

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    void OnRequestPurchaseProductsFinished(bool success) override;

private:
    // A later answer of the store must not reach a process that has ended.
    void Clean();
};

class cKORStoreBuyProcess : public cKORBuyProcess {
public:
    enum eState { eBuy = 0, eReport = 1, eApply = 2, eDone = 3 };

    // What cKORBuyProcess's factories create once installed; null when the
    // product cannot be named (no table offer, no product for the code),
    // after the purchase error box.
    static PlatformLib::PPtr<cKORBuyProcess> Create(int kind, int tableContextId, Qv::Delegate<void(bool)> callback);
    static void Install();
    static void Uninstall();

    cKORStoreBuyProcess(int kind, int tableContextId, const Qv::PureString& productId,
                        Qv::Delegate<void(bool)> callback);
    ~cKORStoreBuyProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    int GetState() const { return m_State; }
    int GetKind() const { return m_Kind; }
    const Qv::String& GetProductId() const { return m_ProductId; }
    Qv::u16 GetPurchaseId() const { return m_PurchaseId; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    cKORBuyInternalProcess* GetStorePurchase() const { return m_StorePurchase.Get(); }

    // The fields of this purchase's events: the price cache's second price
    // and currency as the price (0.0 and "UNKNOWN" when not cached), no
    // second price, table flag set.
    static cPurchaseIAPBaseEvent EventOf(const Qv::PureString& productId, Qv::u16 purchaseId);

private:
    void Wait(PlatformLib::Process* child);
    // One step of the apply state, by kind.
    void Apply();
    void OnWaitBoxCancel(cGUIWaitMsgBoxProcess* box);
    void CloseWaitBox();
    void Answer(bool success);

    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cKORBuyInternalProcess> m_StorePurchase;
    int m_State = eBuy;
    int m_Kind = eKind_Table;
    int m_TableContextID = -1;
    Qv::String m_ProductId;
    Qv::Delegate<void(bool)> m_Callback;
    Qv::u16 m_PurchaseId = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_Download;
    // The VIP upgrade or the commit the apply step waits for.
    PlatformLib::PPtr<PlatformLib::Process> m_Apply;
    bool m_ApplyFailed = false;
    bool m_Answered = false;
};
