/*
 * Builds the message-box instances of four notification popups. Each constructor hands its
 * screen's name and the shared activation value to the base class, then keeps the notification's
 * data in public members. Picture kinds are brought into range on the way in, so a stored kind
 * starts as 1, 2 or 3.
 */
#include "Standins/PushNotifPopups.h"

namespace {
constexpr int ActivationValue = 128;

// Picture kinds are 1 to 3; anything else shows the first.
int pictureKind(int kind)
{
    // So 3 stays 3, while 0, 4 and -1 become 1.
    return kind >= 1 && kind <= 3 ? kind : 1;
}
} // namespace

// A parameter named pictureKind, as in the declaration, would hide the helper of that name called
// below.
cPushNotifUpsellMsgBoxInstance::cPushNotifUpsellMsgBoxInstance(int tableId, const Qv::String& id, int kind,
                                                               bool trailerMode)
    : cGUIPopupScreenMBoxInstance(Qv::String("PushNotifUpsellScreen"), ActivationValue),
      m_PictureKind(pictureKind(kind)),
      m_TableContextID(tableId),
      m_NotificationID(id),
      m_TrailerMode(trailerMode)
{
}

cMultiPushNotifUpsellMsgBoxInstance::cMultiPushNotifUpsellMsgBoxInstance(const Qv::EmbeddedArray<Qv::String, 4>& ids)
    : cGUIPopupScreenMBoxInstance(Qv::String("MultiPushNotifUpsellScreen"), ActivationValue)
{
    // Ids keep their positions, empty ones included, so slot 2 here is slot 2 of the caller's
    // array.
    for (int i = 0; i < 4; ++i)
        m_NotificationIDs[i] = ids[i];
}

cTexturedInformMsgBoxInstance::cTexturedInformMsgBoxInstance(const Qv::String& id, int kind,
                                                             const Qv::String& textKey)
    : cGUIPopupScreenMBoxInstance(Qv::String("TexturedInformScreen"), ActivationValue),
      m_PictureKind(pictureKind(kind)),
      m_NotificationID(id),
      m_TextKey(textKey)
{
}

cPushNotifSpecialOfferMsgBoxInstance::cPushNotifSpecialOfferMsgBoxInstance(const Qv::String& id, int kind,
                                                                           const Qv::String& headerKey,
                                                                           const Qv::String& textKey)
    : cGUIPopupScreenMBoxInstance(Qv::String("PushNotifSpecialOfferScreen"), ActivationValue),
      m_PictureKind(pictureKind(kind)),
      m_NotificationID(id),
      m_HeaderKey(headerKey),
      m_TextKey(textKey)
{
}
