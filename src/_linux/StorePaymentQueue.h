#pragma once
// In place of the phone's store payment queue as the application delegate's
// products request and the buy-table process meet it, which this platform
// lacks: the product and payment records and the default payment queue
// (which keeps what is added to it, in order). The desktop's own store with
// its purchases is _linux/PhoneStore.h.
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
