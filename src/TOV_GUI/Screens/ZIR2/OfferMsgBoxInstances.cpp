/*
 * Hands the popup layer ready-made instances: each constructor passes its screen's name and the
 * shared activation value to the base and stores its arguments in public members. The popup reads
 * those members back when it lays itself out, so a wrong value shows up only then. Where a picture
 * kind is taken, it goes through OfferPictureKind first.
 */
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"

// Values outside the range are replaced, not clamped to the nearest: 3 stays 3, while 0 and 4 both
// become 1.
int OfferPictureKind(int kind) { return kind >= 1 && kind <= 3 ? kind : 1; }

// The id is stored unchecked; the pack popup looks it up on activation and closes if the catalogue
// has no such table.
cPackSaleMsgBoxInstance::cPackSaleMsgBoxInstance(int tableContextId)
    : cGUIPopupScreenMBoxInstance(Qv::String("PackSaleScreen"), OfferPopupActivationValue),
      m_TableContextID(tableContextId)
{
}

cPushNotifUpsellMsgBoxInstance::cPushNotifUpsellMsgBoxInstance(int tableContextId, const Qv::String& notificationId,
                                                               int pictureKind, bool trailerMode)
    : cGUIPopupScreenMBoxInstance(Qv::String("PushNotifUpsellScreen"), OfferPopupActivationValue),
      m_PictureKind(OfferPictureKind(pictureKind)), m_TableContextID(tableContextId), m_NotificationID(notificationId),
      m_TrailerMode(trailerMode)
{
}

cPushNotifSpecialOfferMsgBoxInstance::cPushNotifSpecialOfferMsgBoxInstance(const Qv::String& notificationId,
                                                                           int pictureKind,
                                                                           const Qv::String& headerKey,
                                                                           const Qv::String& textKey)
    : cGUIPopupScreenMBoxInstance(Qv::String("PushNotifSpecialOfferScreen"), OfferPopupActivationValue),
      m_PictureKind(OfferPictureKind(pictureKind)), m_NotificationID(notificationId), m_HeaderKey(headerKey),
      m_TextKey(textKey)
{
}

cTexturedInformMsgBoxInstance::cTexturedInformMsgBoxInstance(const Qv::String& notificationId, int pictureKind,
                                                             const Qv::String& textKey)
    : cGUIPopupScreenMBoxInstance(Qv::String("TexturedInformScreen"), OfferPopupActivationValue),
      m_PictureKind(OfferPictureKind(pictureKind)), m_NotificationID(notificationId), m_TextKey(textKey)
{
}

cMultiPushNotifUpsellMsgBoxInstance::cMultiPushNotifUpsellMsgBoxInstance(
    const Qv::EmbeddedArray<Qv::String, MaxOffers>& notificationIds)
    : cGUIPopupScreenMBoxInstance(Qv::String("MultiPushNotifUpsellScreen"), OfferPopupActivationValue)
{
    // Gaps are copied as they are: an empty second place stays second, and the popup skips it when
    // it counts its offers.
    for (int i = 0; i < MaxOffers; ++i)
        m_NotificationIDs[i] = notificationIds[i];
}
