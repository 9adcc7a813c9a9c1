/*
 * Shields the offer popups from missing pieces: without a node, popup layer, text holder or
 * notification manager, the helpers do nothing or return null, an empty text or a default record.
 * The outside-touch rule builds on Hits, and picture loading builds on SetPlaneTexture. Textures
 * reach a plane as plain pointers, so whoever owns one must take it off the plane before
 * destroying it.
 */
#include "TOV_GUI/Screens/ZIR2/Offers/OfferPopupSupport.h"

#include "base/filesystem.h"
#include "base/vector.h"

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "preview_table_info.h"

namespace OfferPopup {

cGUIMsgBoxInstance* ShownInstance(GUI::cGUIScreenCollection* collection)
{
    // dynamic_cast turns both a null collection and one of another type into null, so one test
    // covers both.
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(collection);
    return layer ? layer->GetShownInstance() : nullptr;
}

bool Hits(const cGUIQVMovieNodeOwner& area, const GUI::sTouchEventData& event)
{
    if (!area.IsValid())
        return false;
    const Qv::Point3_float origin{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]};
    const Qv::Vector3_float direction{event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]};
    return area.IntersectSegmentMin(origin, direction) < 1.5f;
}

bool CloseOnTouchOutside(cPopupScreenBase& popup, const cGUIQVMovieNodeOwner& area, const GUI::sTouchEventData& event)
{
    // Only the end of a touch is judged: a drag that starts outside and ends on the area leaves
    // the popup open.
    if (event.m_Type != GUI::sTouchEventData::End || Hits(area, event))
        return false;
    popup.Close(0);
    return true;
}

Qv::PureUcs2 EmptyText()
{
    // Static storage keeps the terminator alive after the return, should the returned text refer
    // to it instead of copying it.
    static const Qv::u16 none[1] = {0};
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    return holder ? holder->GetEmptyText() : Qv::PureUcs2(none, 0);
}

Qv::PureUcs2 Text(const Qv::PureString& key)
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    return holder ? holder->GetText(key) : EmptyText();
}

void SetFittedText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid())
        node.SetScaleText(text, 0.0f, 12.0f);
}

void SetPlaneTexture(const cGUIQVMovieNodeOwner& node, cGUIQVTexture* texture)
{
    if (cGUIQVPlaneNode* plane = node.IsValid() ? node.AsPlane() : nullptr)
        plane->SetTexture(texture);
}

bool LoadTextureTo(cGUIQVMovieNodeOwner& node, cGUIQVTexture& texture, const Qv::PureString& name)
{
    // The plane lets go of the texture before it changes.
    SetPlaneTexture(node, nullptr);
    if (!bindNamedTexture(texture, name, Qv::fileSystem, Qv::PureString("offer popup picture")))
        return false;
    // The upload comes before the plane gets the texture back, so the plane is not handed a
    // picture that is still to be uploaded.
    texture.Upload();
    SetPlaneTexture(node, &texture);
    return true;
}

} // namespace OfferPopup

namespace OfferPopup {

namespace {
// The game object makes the manager at start-up; without it there are no
// records.
const cQPPushNotificationManager* Manager() { return cQPPushNotificationManager::GetIfCreated(); }
} // namespace

sOfferRecord NotificationRecord(const Qv::PureString& id)
{
    sOfferRecord record;
    // Without a manager or a matching record the defaults go back: found false, table -1 and null
    // pictures. The pictures are copied as bare pointers, so the record does not keep the textures
    // alive.
    const sUpsellData* data = Manager() ? Manager()->GetUpsellDataByUniqueID(Qv::String(id)) : nullptr;
    if (!data)
        return record;
    record.found = true;
    record.table = data->TableID;
    record.stamp = data->Stamp;
    record.picture = data->BackgroundTexture;
    record.trailer = data->TrailerTexture;
    return record;
}

cGUIQVTexture* NotificationPicture(const Qv::PureString& id, int kind)
{
    // The kind is passed on as given; the limit to 1 to 3 is applied by OfferPictureKind, not
    // here.
    return Manager() ? Manager()->GetTextureForNotification(Qv::String(id), kind) : nullptr;
}

cGUIQVTexture* NotificationTrailerPicture(const Qv::PureString& id, int kind)
{
    return Manager() ? Manager()->GetTrailerTextureForNotification(Qv::String(id), kind) : nullptr;
}

} // namespace OfferPopup
