/*
 * Hands out one payment queue, made on the first call and shared by later ones.
 */
#include "Standins/Store.h"

SKPaymentQueue& SKPaymentQueue::defaultQueue()
{
    static SKPaymentQueue queue;
    return queue;
}
