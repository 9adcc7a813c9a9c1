#include "Standins/Store.h"

SKPaymentQueue& SKPaymentQueue::defaultQueue()
{
    static SKPaymentQueue queue;
    return queue;
}

tovAppDelegate& tovAppDelegate::Get()
{
    static tovAppDelegate delegate;
    return delegate;
}

void tovAppDelegate::setProduct(const SKProduct* product)
{
    m_HasProduct = product != nullptr;
    m_Product = product ? *product : SKProduct();
}
