// The desktop's default payment queue, in place of the phone's store payment queue.
#include "_linux/StorePaymentQueue.h"

SKPaymentQueue& SKPaymentQueue::defaultQueue()
{
    static SKPaymentQueue queue;
    return queue;
}
