/*
 * Runs one store purchase as a polled state machine. OnWork hands the product and this process to
 * the shared store handler once that is free; the handler's answer arrives through
 * OnRequestPurchaseProductsFinished, which moves the state to bought or sets an error, and the
 * next OnWork ends on either. OnStop and OnCancel withdraw a request that is still open.
 */
#include "Process/Store/MobileSystemPurchaseProcess.h"

cMobileSystemPurchaseProcess::cMobileSystemPurchaseProcess(const Qv::PureString& productId)
    : PlatformLib::Process(Qv::PureString("cMobileSystemPurchaseProcess"), true), m_ProductId(productId)
{
}

PlatformLib::PPtr<cMobileSystemPurchaseProcess> cMobileSystemPurchaseProcess::Create(const Qv::PureString& productId,
                                                                                     bool)
{
    return PlatformLib::PPtr<cMobileSystemPurchaseProcess>(new ciOSSystemPurchaseProcess(productId));
}

ciOSSystemPurchaseProcess::ciOSSystemPurchaseProcess(const Qv::PureString& productId)
    : cMobileSystemPurchaseProcess(productId)
{
}

ciOSSystemPurchaseProcess::~ciOSSystemPurchaseProcess() = default;

bool ciOSSystemPurchaseProcess::OnStart(double)
{
    m_PurchaseState = eNotRequested;
    return true;
}

bool ciOSSystemPurchaseProcess::OnWork(double)
{
    switch (m_PurchaseState) {
    case eNotRequested: {
        if (HasError())
            return true;
        iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
        if (handler->IsBusy())
            return false;
        // Set before the call: an answer given inside purchaseProduct would otherwise have its
        // eBought overwritten with eRequested, and the process would keep waiting.
        m_PurchaseState = eRequested;
        // The handler may answer at once (payments not possible).
        handler->purchaseProduct(this, m_ProductId);
        return HasError() || m_PurchaseState == eBought;
    }
    case eRequested:
        return HasError();
    default:
        return true;
    }
}

void ciOSSystemPurchaseProcess::OnRequestPurchaseProductsFinished(bool success)
{
    if (success)
        m_PurchaseState = eBought;
    else
        SetError(ErrorStore);
}

void ciOSSystemPurchaseProcess::Clean()
{
    // A failed purchase keeps the state eRequested, so the handler is told to forget this process
    // in that case too.
    if (m_PurchaseState == eRequested)
        iOSAppStoreHandler::Get()->forgetAdaptor(this);
}

bool ciOSSystemPurchaseProcess::OnStop(double)
{
    Clean();
    return true;
}

bool ciOSSystemPurchaseProcess::OnCancel(double)
{
    Clean();
    return true;
}
