/*
 * Three popup handlers follow the same course: OnInitialize makes the buttons, SetupNodes binds
 * the movie nodes, and StartActivation fetches the message-box instance on show and fills the
 * nodes from it. A popup whose instance is missing or of another type logs a warning and closes
 * with 0 before anything is filled in. The instance stays in m_Instance, where the table offer's
 * button handler later reads its table and mode. The local helpers cover what the handlers have in
 * common: making and finding buttons, binding nodes, setting pictures and starting clips.
 */
#include "TOV_GUI/Screens/ZIR2/Offers/PushNotifScreens.h"

#include "base/format.h"
#include "base/ucs2.h"
#include "scene/animation.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "TOV_GUI/Screens/ZIR2/Offers/OfferPopupSupport.h"
#include "shell_utils.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

void NewButton(GUI::cGUIScreenHandler& handler, const char* path, int id)
{
    // The pointer is not kept: the button is handed to the component group, and Button() later
    // finds it there by its id.
    new cButtonSetButton(handler.m_ComponentGroup, handler.m_Screen->GetMovie(), Qv::PureString(path), id, 0.0f);
}

// Binds a throw-away owner to the path and asks whether it took, so that a button is made only for
// a node the movie really has.
bool MovieHas(const GUI::cGUIScreenHandler& handler, const char* path)
{
    cGUIQVMovieNodeOwner probe;
    probe.Set(handler.m_Screen->GetMovie(), Qv::PureString(path));
    return probe.IsValid();
}

// Null when the component under the id is not a cButtonSetButton. Callers test the result, since
// the second trailer button exists only for movies that have its node.
cButtonSetButton* Button(const GUI::cGUIScreenHandler& handler, int id)
{
    return dynamic_cast<cButtonSetButton*>(handler.m_ComponentGroup->GetComponent(id));
}

// Binds to the movie the screen has at the time of the call; if that movie is replaced, the
// binding has to be made again.
void Bind(const GUI::cGUIScreenHandler& handler, cGUIQVMovieNodeOwner& owner, const char* path)
{
    owner.Set(handler.m_Screen->GetMovie(), Qv::PureString(path));
}

// The picture of the notification onto the icon plane; without one the
// plane shows its default picture, not that of an earlier notification.
void ShowPicture(const cGUIQVMovieNodeOwner& icon, const Qv::PureString& id, int kind)
{
    OfferPopup::SetPlaneTexture(icon, OfferPopup::NotificationPicture(id, kind));
}

// A clip of the node's animation from its start ("in" or "out").
void PlayClip(const cGUIQVMovieNodeOwner& owner, const char* clip)
{
    // A node that is unbound or carries no animation is passed over, and so is a clip name the
    // animation does not know, so a movie may leave the effect out.
    cGameGUIQVAnim* player = owner.IsValid() ? owner.AsAnim() : nullptr;
    if (!player || !player->m_Animation)
        return;
    const int index = player->m_Animation->findClipIndexByName(Qv::PureString(clip));
    if (index < 0)
        return;
    player->ActivateClip(index);
    // ActivateClip selects the clip; this flag decides whether it runs.
    player->m_Playing = true;
}

// Asked when Buy is pressed, not when the popup opens, so the answer fits the catalogue of that
// moment. A table that has left it, or that has become startable while the popup was up, starts no
// purchase.
bool BuyableTable(int table)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(table);
    return entry.get() && !entry->IsStartable() && !entry->IsBaseTable();
}

} // namespace

// ---------------------------------------------------------------------------
// Table offer

RTI_DEFINE_CLASS(cPushNotifUpsellScreen)

void cPushNotifUpsellScreen::InitClass(cClassRTIBase* rti, cPushNotifUpsellScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cPushNotifUpsellScreen::cPushNotifUpsellScreen() = default;

cPushNotifUpsellScreen::~cPushNotifUpsellScreen() = default;

void cPushNotifUpsellScreen::OnInitialize(Qv::LoadRepository&)
{
    NewButton(*this, "Root.Panel.Buttons.Buy", BuyButton);
    NewButton(*this, "Root.Panel.Buttons.Trailer", TrailerButton);
    // This node is optional. Without it no component has the id, and StartActivation skips the
    // button by its null test.
    if (MovieHas(*this, "Root.Panel.Buttons.BtnTrailer"))
        NewButton(*this, "Root.Panel.Buttons.BtnTrailer", SecondTrailerButton);
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cPushNotifUpsellScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    Bind(*this, m_Panel, "Root.Panel");
    Bind(*this, m_Area, "Root.Panel.Area");
    Bind(*this, m_Icon, "Root.Panel.Icon");
    Bind(*this, m_TrailerIcon, "Root.Panel.Buttons.Trailer.Icon");
}

void cPushNotifUpsellScreen::StartActivation()
{
    cPopupScreenBase::StartActivation();
    // The cast gives null both when the layer shows no instance and when it shows one of another
    // popup's type; the test below covers the two cases alike.
    m_Instance = dynamic_cast<cPushNotifUpsellMsgBoxInstance*>(OfferPopup::ShownInstance(m_Collection));
    if (!m_Instance) {
        GUI::log_gui.log_(Qv::LogWarning, "the table offer popup shows without its instance; it closes");
        // The return has to follow, because everything below dereferences m_Instance.
        Close(0);
        return;
    }
    const cPushNotifUpsellMsgBoxInstance& offer = *m_Instance;
    cButtonSetButton* buy = Button(*this, BuyButton);
    cButtonSetButton* second = Button(*this, SecondTrailerButton);
    // The mode swaps two buttons: trailer mode turns Buy off and the second trailer button on, a
    // plain offer does the reverse. Each branch sets both, so no state is left from an earlier
    // showing in the other mode.
    if (offer.m_TrailerMode) {
        if (buy)
            buy->Deactivated();
        if (second)
            second->Activate();
    } else {
        if (buy)
            buy->Activate();
        if (second)
            second->Deactivated();
    }
    // The catalogue may have lost the table since the offer was queued.
    const Qv::SharedPointer<cTableInfoBase> entry =
        gTableInfoHolder.FindTableInfoPtrByContextID(offer.m_TableContextID);
    // A table sold as part of a group reads "BUY". A single table reads "BUYTABLE", and so does
    // one the catalogue no longer holds.
    if (buy)
        buy->SetText(Qv::Ucs2(OfferPopup::Text(
            Qv::PureString(entry.get() && entry->IsPurchaseInGroup() ? "BUY" : "BUYTABLE"))));

    ShowPicture(m_Icon, offer.m_NotificationID, offer.m_PictureKind);
    if (m_TrailerIcon.IsValid())
        OfferPopup::SetPlaneTexture(
            m_TrailerIcon, OfferPopup::NotificationTrailerPicture(offer.m_NotificationID, offer.m_PictureKind));

    // The offer of the remote data's start tip counts as a showing of the
    // tip (stamp 0: the remote data has no start tip).
    const OfferPopup::sOfferRecord record = OfferPopup::NotificationRecord(offer.m_NotificationID);
    // The order of the tests matters: checkStartTip does the counting and therefore comes last.
    // With a tip stamp of 7, an offer whose record has stamp 7 reaches it, while one with stamp 5
    // or no record leaves the profile alone. The profile is written only when checkStartTip
    // returns true.
    const VOZHandler::sStartTip& tip = gVOZHandler.m_Config.StartTip;
    if (record.found && tip.Stamp != 0 && record.stamp == tip.Stamp && userProfile.checkStartTip(tip.Stamp, tip.Quanty))
        userProfile.forceWrite(true);
}

bool cPushNotifUpsellScreen::OnActivate(float dt) { return cPopupScreenBase::OnActivate(dt); }

// Closing has ended when the base is done and no component of the group is still processing; until
// then this returns false.
bool cPushNotifUpsellScreen::OnDeactivate(float dt)
{
    return cPopupScreenBase::OnDeactivate(dt) && !m_ComponentGroup->IsProcessing();
}

bool cPushNotifUpsellScreen::OnTouchEvent(GUI::sTouchEventData& event)
{
    return OfferPopup::CloseOnTouchOutside(*this, m_Area, event);
}

void cPushNotifUpsellScreen::OnComponentEvent(int event, int id)
{
    if (event != 0 || !m_Instance)
        return;
    // The table id is copied out first, so that nothing after Close(0) has to read the instance.
    const int table = m_Instance->m_TableContextID;
    if (id == TrailerButton || id == SecondTrailerButton) {
        // In trailer mode the popup goes before the trailer starts; otherwise it stays up and the
        // player comes back to the offer.
        if (m_Instance->m_TrailerMode)
            Close(0);
        watchTrailer(table);
        return;
    }
    if (id != BuyButton)
        return;
    // The popup closes before the table is checked, so a press on Buy ends it even when no
    // purchase follows.
    Close(0);
    if (BuyableTable(table))
        cBuyTableProcess::Create(table, false, false, false);
}

// ---------------------------------------------------------------------------
// Special offer

RTI_DEFINE_CLASS(cPushNotifSpecialOfferScreen)

void cPushNotifSpecialOfferScreen::InitClass(cClassRTIBase* rti, cPushNotifSpecialOfferScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cPushNotifSpecialOfferScreen::cPushNotifSpecialOfferScreen() = default;

cPushNotifSpecialOfferScreen::~cPushNotifSpecialOfferScreen() = default;

void cPushNotifSpecialOfferScreen::OnInitialize(Qv::LoadRepository&)
{
    NewButton(*this, "Root.Panel.Buttons.Buy", BuyButton);
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cPushNotifSpecialOfferScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    Bind(*this, m_Panel, "Root.Panel");
    Bind(*this, m_Area, "Root.Panel.Area");
    Bind(*this, m_Icon, "Root.Panel.Icon");
    Bind(*this, m_SaleBadge, "Root.Panel.SaleBadge");
    Bind(*this, m_Header, "Root.Panel.Header");
    Bind(*this, m_Text, "Root.Panel.Text");
}

void cPushNotifSpecialOfferScreen::StartActivation()
{
    cPopupScreenBase::StartActivation();
    m_Instance = dynamic_cast<cPushNotifSpecialOfferMsgBoxInstance*>(OfferPopup::ShownInstance(m_Collection));
    if (!m_Instance) {
        GUI::log_gui.log_(Qv::LogWarning, "the special offer popup shows without its instance; it closes");
        Close(0);
        return;
    }
    // Reached only with a valid instance, so the popup that closes at once does not bring up its
    // Buy button here.
    m_ComponentGroup->ActivateComponent(BuyButton);
    ShowPicture(m_Icon, m_Instance->m_NotificationID, m_Instance->m_PictureKind);
    OfferPopup::SetFittedText(m_Header, OfferPopup::Text(m_Instance->m_HeaderKey));
    OfferPopup::SetFittedText(m_Text, OfferPopup::Text(m_Instance->m_TextKey));

    // The badge is looked up by path plus file name. Without a param holder the path is empty and
    // the bare file name is used.
    Qv::EmbeddedString<256> badge;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const Qv::PureString base = holder ? holder->GetGFxPath() : Qv::PureString();
    // There are two badges for the sale: the half-price one when the configuration reports a 50
    // percent sale, the one-third one in every other case.
    badge.format("%n%n", base,
                 Qv::PureString(cQGSOnlineConfigBase::Current().Is50PercentSale() ? HalfPriceBadge : ThirdOffBadge));
    OfferPopup::SetPlaneTexture(m_SaleBadge, GUI::gGUI.GetGraphicsLib().GetPreloadedTextureByName(badge.view()));
}

bool cPushNotifSpecialOfferScreen::OnActivate(float dt) { return cPopupScreenBase::OnActivate(dt); }

bool cPushNotifSpecialOfferScreen::OnDeactivate(float dt)
{
    return cPopupScreenBase::OnDeactivate(dt) && !m_ComponentGroup->IsProcessing();
}

bool cPushNotifSpecialOfferScreen::OnTouchEvent(GUI::sTouchEventData& event)
{
    return OfferPopup::CloseOnTouchOutside(*this, m_Area, event);
}

void cPushNotifSpecialOfferScreen::OnComponentEvent(int event, int id)
{
    // The popup stays open after the press; OnBuyFinished closes it. The delegate is bound to this
    // screen object, which therefore has to live until the purchase has ended.
    if (event != 0 || id != BuyButton)
        return;
    // The process runs on under the process manager; its callback closes.
    cKORBuyProcess::CreateBuyWizardPackProcess(
        Qv::Delegate<void(bool)>::create<&cPushNotifSpecialOfferScreen::OnBuyFinished>(this));
}

// The result is not looked at: a purchase that failed or was given up closes the popup just as a
// successful one does.
void cPushNotifSpecialOfferScreen::OnBuyFinished(bool)
{
    // Only while the popup is up: a purchase that ends after the popup went
    // another way closes nothing that came since.
    if (m_Screen && m_Screen->IsActive() && m_Screen->GetState() != GUI::cGUIScreen::StateDeactivating)
        Close(0);
}

// ---------------------------------------------------------------------------
// Picture information

RTI_DEFINE_CLASS(cTexturedInformScreen)

void cTexturedInformScreen::InitClass(cClassRTIBase* rti, cTexturedInformScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cTexturedInformScreen::cTexturedInformScreen() = default;

cTexturedInformScreen::~cTexturedInformScreen() = default;

void cTexturedInformScreen::OnInitialize(Qv::LoadRepository&) { m_Screen->AutoRegisterTouchableComponents(true); }

void cTexturedInformScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    Bind(*this, m_Panel, "Root.Panel");
    Bind(*this, m_Area, "Root.Panel.Area");
    Bind(*this, m_Icon, "Root.Panel.Icon");
    Bind(*this, m_Text, "Root.Panel.Text");
    Bind(*this, m_DarkenPlaneAnim, "Root.DarkenPlane.Anim");
}

void cTexturedInformScreen::StartActivation()
{
    cPopupScreenBase::StartActivation();
    m_Instance = dynamic_cast<cTexturedInformMsgBoxInstance*>(OfferPopup::ShownInstance(m_Collection));
    if (!m_Instance) {
        GUI::log_gui.log_(Qv::LogWarning, "the picture information popup shows without its instance; it closes");
        Close(0);
        return;
    }
    ShowPicture(m_Icon, m_Instance->m_NotificationID, m_Instance->m_PictureKind);
    // An empty key is not looked up. The node gets the empty text instead, so that the words of an
    // earlier showing do not stay on it.
    if (m_Text.IsValid()) {
        if (m_Instance->m_TextKey.length() == 0)
            m_Text.SetScaleText(OfferPopup::EmptyText(), 32.0f, 12.0f);
        else
            OfferPopup::SetFittedText(m_Text, OfferPopup::Text(m_Instance->m_TextKey));
    }
    // Comes after the instance test, so the darkening starts only for a popup that has something
    // to show.
    PlayClip(m_DarkenPlaneAnim, InClip);
}

bool cTexturedInformScreen::OnActivate(float dt) { return cPopupScreenBase::OnActivate(dt); }

// Waits for the base and the components. The "out" clip of the darken plane is not asked about
// here.
bool cTexturedInformScreen::OnDeactivate(float dt)
{
    return cPopupScreenBase::OnDeactivate(dt) && !m_ComponentGroup->IsProcessing();
}

// Start of the closing: the base begins its own part first, then the darken plane fades with its
// "out" clip while OnDeactivate is polled.
void cTexturedInformScreen::Deactivate(int flags)
{
    cPopupScreenBase::Deactivate(flags);
    PlayClip(m_DarkenPlaneAnim, OutClip);
}

bool cTexturedInformScreen::OnTouchEvent(GUI::sTouchEventData& event)
{
    return OfferPopup::CloseOnTouchOutside(*this, m_Area, event);
}
