// The notification manager's queueing operations, built with the application
// shell: the application delegate hands every remote notification to the
// manager through them. Each sets pending, sends the manager back to its
// download state (the data are refreshed before anything is shown) and
// appends one item.
#include "Process/QP/PushNotif/QPPushNotificationManager.h"

cQPPushNotificationManager::sNotificationData& cQPPushNotificationManager::Enqueue(const Qv::String& id, int kind)
{
    m_Pending = true;
    m_State = StateDownload;
    sNotificationData& item = m_Queue.add();
    item.id = id;
    item.kind = kind;
    return item;
}

void cQPPushNotificationManager::TableReleased(const Qv::String& id, int table, int type, const Qv::String& key,
                                               const Qv::String& upsellId)
{
    sNotificationData& item = Enqueue(id, KindTableReleased);
    item.table = table;
    item.type = type;
    item.key = key;
    item.upsellId = upsellId;
}

void cQPPushNotificationManager::OpenURL(const Qv::String& id, const Qv::String& headerKey, const Qv::String& upsellId)
{
    sNotificationData& item = Enqueue(id, KindOpenURL);
    item.key = headerKey;
    item.upsellId = upsellId;
}

void cQPPushNotificationManager::Inform(const Qv::String& id, const Qv::String& key)
{
    Enqueue(id, KindInform).key = key;
}

void cQPPushNotificationManager::MultiTableReleased(const Qv::String& id, const Qv::String& headerKey,
                                                    const Qv::EmbeddedArray<Qv::String, 4>& tables)
{
    sNotificationData& item = Enqueue(id, KindMultiTableReleased);
    item.key = headerKey;
    for (int i = 0; i < 4; ++i)
        item.tables[i] = tables[i];
}

void cQPPushNotificationManager::ShowBundle(const Qv::String& id, const Qv::String& bundleName)
{
    Enqueue(id, KindShowBundle).key = bundleName;
}

void cQPPushNotificationManager::StartSkillzGame(const Qv::String& id)
{
    Enqueue(id, KindStartSkillzGame);
}

void cQPPushNotificationManager::TexturedInform(const Qv::String& id, const Qv::String& upsellId, int type)
{
    sNotificationData& item = Enqueue(id, KindTexturedInform);
    item.upsellId = upsellId;
    item.type = type;
}

void cQPPushNotificationManager::SetStartWithNotification(bool start)
{
    m_StartedFromNotification = start;
}
