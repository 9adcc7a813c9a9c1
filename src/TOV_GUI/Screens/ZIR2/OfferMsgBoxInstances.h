#pragma once
// The message-box instances of the offer popups: each names its popup
// screen, is shown with the activation value 128 on channel 0 and carries
// what its popup reads when it activates.
//
// - cPackSaleMsgBoxInstance ("PackSaleScreen"): a table sold in a pack.
// - cPushNotifUpsellMsgBoxInstance ("PushNotifUpsellScreen"): the table
//   offer of a notification or of the start tip.
// - cPushNotifSpecialOfferMsgBoxInstance ("PushNotifSpecialOfferScreen"):
//   the wizard pack with its sale badge.
// - cTexturedInformMsgBoxInstance ("TexturedInformScreen"): a picture with a
//   text.
// - cMultiPushNotifUpsellMsgBoxInstance ("MultiPushNotifUpsellScreen"): up
//   to four table offers.
//
// Picture kinds are the notification's picture variants 1 to 3; any other
// value given becomes 1.
#include "base/fixedarrays.h"
#include "base/qvstring.h"

#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

// The activation value of every offer popup.
constexpr int OfferPopupActivationValue = 128;

// 1, 2 or 3 as given; anything else 1.
int OfferPictureKind(int kind);

class cPackSaleMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    explicit cPackSaleMsgBoxInstance(int tableContextId);

    int m_TableContextID;
};

class cPushNotifUpsellMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    cPushNotifUpsellMsgBoxInstance(int tableContextId, const Qv::String& notificationId, int pictureKind,
                                   bool trailerMode);

    int m_PictureKind;
    int m_TableContextID;
    Qv::String m_NotificationID;
    bool m_TrailerMode;
};

class cPushNotifSpecialOfferMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    cPushNotifSpecialOfferMsgBoxInstance(const Qv::String& notificationId, int pictureKind, const Qv::String& headerKey,
                                         const Qv::String& textKey);

    int m_PictureKind;
    Qv::String m_NotificationID;
    Qv::String m_HeaderKey;
    Qv::String m_TextKey;
};

class cTexturedInformMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    cTexturedInformMsgBoxInstance(const Qv::String& notificationId, int pictureKind, const Qv::String& textKey);

    int m_PictureKind;
    Qv::String m_NotificationID;
    Qv::String m_TextKey;
};

class cMultiPushNotifUpsellMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr int MaxOffers = 4;

    // The ids in order; places without an offer hold empty strings.
    explicit cMultiPushNotifUpsellMsgBoxInstance(const Qv::EmbeddedArray<Qv::String, MaxOffers>& notificationIds);

    Qv::EmbeddedArray<Qv::String, MaxOffers> m_NotificationIDs;
};
