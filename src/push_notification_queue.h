#pragma once
// What the application delegate hands remote notifications to: the
// notification manager of the GUI shell installs itself here while it
// exists, so that the application shell needs nothing of the GUI shell.
#include "base/fixedarrays.h"
#include "base/qvstring.h"

class cPushNotificationQueueInterface {
public:
    // The installed queue, or null before the manager exists.
    static cPushNotificationQueueInterface* GetInstalled();

    virtual void TableReleased(const Qv::String& id, int table, int type, const Qv::String& key,
                               const Qv::String& upsellId) = 0;
    virtual void OpenURL(const Qv::String& id, const Qv::String& headerKey, const Qv::String& upsellId) = 0;
    virtual void Inform(const Qv::String& id, const Qv::String& key) = 0;
    virtual void MultiTableReleased(const Qv::String& id, const Qv::String& headerKey,
                                    const Qv::EmbeddedArray<Qv::String, 4>& tables) = 0;
    virtual void ShowBundle(const Qv::String& id, const Qv::String& bundleName) = 0;
    virtual void StartSkillzGame(const Qv::String& id) = 0;
    virtual void TexturedInform(const Qv::String& id, const Qv::String& upsellId, int type) = 0;
    virtual void SetStartWithNotification(bool start) = 0;

protected:
    // Installs this queue (the last one made wins); it leaves when destroyed.
    cPushNotificationQueueInterface();
    virtual ~cPushNotificationQueueInterface();
    cPushNotificationQueueInterface(const cPushNotificationQueueInterface&) = delete;
    cPushNotificationQueueInterface& operator=(const cPushNotificationQueueInterface&) = delete;
};
