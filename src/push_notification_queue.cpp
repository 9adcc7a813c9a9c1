/*
 * Keeps one process-wide pointer to the current queue, set by the base constructor and cleared by
 * the destructor.
 */
#include "push_notification_queue.h"

namespace {
cPushNotificationQueueInterface*& installed()
{
    static cPushNotificationQueueInterface* queue = nullptr;
    return queue;
}
} // namespace

cPushNotificationQueueInterface* cPushNotificationQueueInterface::GetInstalled()
{
    return installed();
}

cPushNotificationQueueInterface::cPushNotificationQueueInterface()
{
    installed() = this;
}

cPushNotificationQueueInterface::~cPushNotificationQueueInterface()
{
    // A queue that was replaced leaves its successor installed.
    if (installed() == this)
        installed() = nullptr;
}
