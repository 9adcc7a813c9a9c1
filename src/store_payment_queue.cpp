/*
 * Holds the one process-wide payment queue, built on first use.
 */
#include "store_payment_queue.h"

SKPaymentQueue& SKPaymentQueue::defaultQueue()
{
    static SKPaymentQueue queue;
    return queue;
}
