#pragma once
// The platform store as the application delegate's products request and the
// buy-table process meet it: the product and payment records, the default
// payment queue (which keeps what is added to it, in order) and the buy
// process's product-request flag.
#include "base/dynamicarray.h"
#include "base/qvstring.h"

// A product the store answered a products request with.
struct SKProduct {
    Qv::String productIdentifier;
};

// A payment for one product.
struct SKPayment {
    Qv::String productIdentifier;
    static SKPayment paymentWithProduct(const SKProduct& product) { return SKPayment{product.productIdentifier}; }
};

// The default payment queue: payments added are kept in order (tests read
// them; the purchase classes follow them).
class SKPaymentQueue {
public:
    static SKPaymentQueue& defaultQueue();
    void addPayment(const SKPayment& payment) { m_Payments.add(payment); }

    Qv::DynamicArray<SKPayment> m_Payments;
};

// The buy-table process: it asks the application delegate (app_delegate.h)
// for a products request and then follows the payment queue. The request's answer calls
// OnProductsRequestDone (the application shell defines it).
class AppleBuyTableProcess {
public:
    void OnProductsRequestDone();
    bool IsProductRequestDone() const { return m_ProductRequestDone; }

    bool m_ProductRequestDone = false;
};
