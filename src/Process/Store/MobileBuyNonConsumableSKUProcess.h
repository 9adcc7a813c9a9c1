#pragma once
// One non-consumable purchase (a table or a bundle) for the table and bundle
// flows: it announces the purchase (start event), runs the system purchase
// and announces how it ended (success, cancel or failure event). Every event
// of one purchase carries the same purchase id, drawn from the engine's
// shared generator. The owner reads the outcome from the error code: 0
// bought, ErrorCancelled when the store failed or the player cancelled,
// ErrorNoPurchase when no system purchase existed. Main thread only.
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "Process/PlatformLib/Process.h"
#include "Process/Store/MobileSystemPurchaseProcess.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cMobileBuyNonConsumableSKUProcess : public PlatformLib::Process {
public:
    enum eState { eStartPurchase = 0, ePurchaseEnded = 1 };
    static constexpr int ErrorCancelled = -3;
    static constexpr int ErrorNoPurchase = -8;

    // Started at once; the table flow passes true, the bundle flow false.
    cMobileBuyNonConsumableSKUProcess(const Qv::PureString& productId, bool tableFlag);
    ~cMobileBuyNonConsumableSKUProcess() override;

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    int GetStep() const { return m_State; }
    const Qv::String& GetProductId() const { return m_ProductId; }
    Qv::u16 GetPurchaseId() const { return m_PurchaseId; }
    bool IsStoreStepDone() const { return m_StoreStepDone; }

    // The event fields of a purchase, the prices from the product catalogue
    // (0 and "UNKNOWN" when it has no details of the product).
    static cPurchaseIAPBaseEvent EventOf(const Qv::PureString& productId, Qv::u16 purchaseId, bool tableFlag);

private:
    void FireEndEvent();
    void End();

    int m_State = eStartPurchase;
    Qv::String m_ProductId;
    Qv::u16 m_PurchaseId = 0;
    bool m_TableFlag = false;
    bool m_StoreStepDone = false;
    PlatformLib::PPtr<cMobileSystemPurchaseProcess> m_SystemPurchase;
};
