/*
 * Wraps one system purchase in a start event and one end event. The first OnWork call starts the
 * purchase and waits; the call after the wait reads the error code and announces the outcome. Stop
 * and cancel both go through End, and the m_StoreStepDone flag keeps the end event from being
 * fired twice.
 */
#include "Process/Store/MobileBuyNonConsumableSKUProcess.h"

#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "base/random.h"

// The purchase id is the upper half of a 32-bit draw: 0xABCD1234 gives 0xABCD.
cMobileBuyNonConsumableSKUProcess::cMobileBuyNonConsumableSKUProcess(const Qv::PureString& productId, bool tableFlag)
    : PlatformLib::Process(Qv::PureString("cMobileBuyNonConsumableSKUProcess"), true), m_ProductId(productId),
      m_PurchaseId(Qv::u16(Qv::goodRandom.getU32() >> 16)), m_TableFlag(tableFlag)
{
}

cMobileBuyNonConsumableSKUProcess::~cMobileBuyNonConsumableSKUProcess() = default;

cPurchaseIAPBaseEvent cMobileBuyNonConsumableSKUProcess::EventOf(const Qv::PureString& productId, Qv::u16 purchaseId,
                                                                 bool tableFlag)
{
    return cPurchaseIAPBaseEvent::Priced(Qv::String(productId), purchaseId, tableFlag);
}

bool cMobileBuyNonConsumableSKUProcess::OnWork(double)
{
    switch (m_State) {
    case eStartPurchase: {
        cPurchaseIAPStartEvent start(EventOf(m_ProductId, m_PurchaseId, m_TableFlag));
        start.Trigger();
        m_SystemPurchase = cMobileSystemPurchaseProcess::Create(m_ProductId, false);
        // Set before the wait, so that the next call handles the outcome instead of starting a
        // second purchase.
        m_State = ePurchaseEnded;
        WaitForProcess(PlatformLib::ProcessReference(m_SystemPurchase.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        return false;
    }
    default:
        if (!m_SystemPurchase)
            SetError(ErrorNoPurchase);
        // Set before the event, so that a following End does not announce the purchase again.
        m_StoreStepDone = true;
        FireEndEvent();
        return true;
    }
}

void cMobileBuyNonConsumableSKUProcess::FireEndEvent()
{
    const cPurchaseIAPBaseEvent base = EventOf(m_ProductId, m_PurchaseId, m_TableFlag);
    // The error code alone picks the event: none means success, -3 a cancel, and any other, such
    // as -8, a failure.
    if (!HasError()) {
        cIAPPurchaseSuccessEvent(base, 1).Trigger();
    } else if (GetErrorCode() == ErrorCancelled) {
        cPurchaseIAPCancelEvent cancel(base);
        cancel.Trigger();
    } else {
        cIAPPurchaseFailedEvent(base, GetErrorCode()).Trigger();
    }
}

void cMobileBuyNonConsumableSKUProcess::End()
{
    if (IsCanceled() && !HasError())
        SetError(ErrorCancelled);
    // Ended before the outcome was announced: an error already set is kept and reported, otherwise
    // the purchase counts as cancelled.
    if (!m_StoreStepDone) {
        if (!HasError())
            SetError(ErrorCancelled);
        m_StoreStepDone = true;
        FireEndEvent();
    }
    // A purchase still waiting for the store lets the handler go.
    if (m_SystemPurchase && !m_SystemPurchase->IsEnded())
        m_SystemPurchase->Cancel();
}

bool cMobileBuyNonConsumableSKUProcess::OnStop(double)
{
    End();
    return true;
}

bool cMobileBuyNonConsumableSKUProcess::OnCancel(double)
{
    End();
    return true;
}
