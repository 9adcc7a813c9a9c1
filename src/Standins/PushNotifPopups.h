#pragma once
// Stand-ins of the notification popups' message-box instances until the
// popups themselves land: each names its popup screen, is opened on
// channel 0 with the screen-activation value 128 and carries the
// notification's data for the screen to read.
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "base/fixedarrays.h"
#include "base/qvstring.h"

// A table's offer: the picture of the record (notification id, picture kind)
// with its table.
class cPushNotifUpsellMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    cPushNotifUpsellMsgBoxInstance(int tableId, const Qv::String& id, int pictureKind, bool trailerMode);

    int m_PictureKind;
    int m_TableContextID;
    Qv::String m_NotificationID;
    bool m_TrailerMode;
};

// Several tables at once: four record ids (empty where there is none).
class cMultiPushNotifUpsellMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    explicit cMultiPushNotifUpsellMsgBoxInstance(const Qv::EmbeddedArray<Qv::String, 4>& ids);

    Qv::EmbeddedArray<Qv::String, 4> m_NotificationIDs;
};

// A picture announcement with a text.
class cTexturedInformMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    cTexturedInformMsgBoxInstance(const Qv::String& id, int pictureKind, const Qv::String& textKey);

    int m_PictureKind;
    Qv::String m_NotificationID;
    Qv::String m_TextKey;
};

// A special offer: picture, header and text.
class cPushNotifSpecialOfferMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    cPushNotifSpecialOfferMsgBoxInstance(const Qv::String& id, int pictureKind, const Qv::String& headerKey,
                                         const Qv::String& textKey);

    int m_PictureKind;
    Qv::String m_NotificationID;
    Qv::String m_HeaderKey;
    Qv::String m_TextKey;
};
