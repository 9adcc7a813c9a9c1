/*
 * Presents one table's pack with two pictures, a description that may name a token amount, and buy
 * and trailer buttons. StartActivation takes the shown instance, finds its table and closes the
 * popup at once if either is missing; afterwards m_Instance supplies the table id for button
 * presses. Buy closes the popup and then starts the purchase, a trailer button leaves it open, and
 * back or a touch outside just closes it. The screen owns both textures and loads them anew on
 * each activation.
 */
#include "TOV_GUI/Screens/ZIR2/Offers/PackSaleScreen.h"

#include "base/format.h"
#include "base/ucs2.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIScreen.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "TOV_GUI/Screens/ZIR2/Offers/OfferPopupSupport.h"
#include "shell_utils.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cPackSaleScreen)

void cPackSaleScreen::InitClass(cClassRTIBase* rti, cPackSaleScreen* p) { rti->AddParent<cPopupScreenBase>(p); }

cPackSaleScreen::cPackSaleScreen() = default;

cPackSaleScreen::~cPackSaleScreen()
{
    // The planes let go of the textures first; otherwise they would still refer to them after
    // Destroy.
    OfferPopup::SetPlaneTexture(m_Icon, nullptr);
    OfferPopup::SetPlaneTexture(m_TrailerIcon, nullptr);
    m_IconTexture.Destroy();
    m_TrailerTexture.Destroy();
}

int cPackSaleScreen::TokensForTable(int tableContextId)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(tableContextId);
    // The config is asked by the entry's PLTID, not by the context id, which is why the catalogue
    // lookup is needed; a table without an entry yields 0.
    return entry.get() ? cQGSOnlineConfigBase::Current().GetBuyInTokenForThisTablePITIDWhenBuyed(entry->GetPLTID()) : 0;
}

void cPackSaleScreen::OnInitialize(Qv::LoadRepository&)
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    // This button is kept in a local because it becomes the default navigation node below.
    auto* buy =
        new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Panel.Buttons.Buy"), BuyButton, 0.0f);
    new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Panel.Buttons.Trailer"), TrailerButton, 0.0f);
    // The second trailer button is optional: a temporary owner probes for its node, and a movie
    // without it gets just the other two buttons.
    cGUIQVMovieNodeOwner second;
    second.Set(movie, Qv::PureString("Root.Panel.Buttons.BtnTrailer"));
    if (second.IsValid())
        new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Panel.Buttons.BtnTrailer"),
                             SecondTrailerButton, 0.0f);
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(buy->GetAutoNavNode());
}

void cPackSaleScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    m_Panel.Set(movie, Qv::PureString("Root.Panel"));
    m_FeatureText.Set(movie, Qv::PureString("Root.Panel.FeatureText"));
    m_Area.Set(movie, Qv::PureString("Root.Panel.Area"));
    m_Icon.Set(movie, Qv::PureString("Root.Panel.Icon"));
    m_TrailerIcon.Set(movie, Qv::PureString("Root.Panel.Buttons.Trailer.Icon"));
}

void cPackSaleScreen::StartActivation()
{
    cPopupScreenBase::StartActivation();
    // A shown instance of another type gives null as well and is handled like a missing one.
    m_Instance = dynamic_cast<cPackSaleMsgBoxInstance*>(OfferPopup::ShownInstance(m_Collection));
    if (!m_Instance) {
        GUI::log_gui.log_(Qv::LogWarning, "the pack sale popup shows without its instance; it closes");
        Close(0);
        return;
    }
    m_ComponentGroup->ActivateComponent(BuyButton);
    const Qv::SharedPointer<cTableInfoBase> entry =
        gTableInfoHolder.FindTableInfoPtrByContextID(m_Instance->m_TableContextID);
    if (!entry.get()) {
        // The table left the catalogue while the popup waited.
        GUI::log_gui.log_(Qv::LogNotice, "the pack sale popup's table %n is not in the catalogue; it closes",
                          Qv::fs32(m_Instance->m_TableContextID));
        Close(0);
        return;
    }
    // The results are ignored on purpose of display: a picture that fails to load leaves the
    // plane's default, and the popup still shows its text and buttons.
    OfferPopup::LoadTextureTo(m_Icon, m_IconTexture, entry->GetPackBackgroundTexture());
    OfferPopup::LoadTextureTo(m_TrailerIcon, m_TrailerTexture, entry->GetPackTrailerTexture());

    cQGSOnlineConfigBase* config = &cQGSOnlineConfigBase::Current();
    // This is the amount TokensForTable would return; the entry is already at hand, so a second
    // catalogue search is saved.
    const int tokens = config->GetBuyInTokenForThisTablePITIDWhenBuyed(entry->GetPLTID());
    Qv::Ucs2 text;
    // Both conditions must hold. With 50 tokens and the gift pack available, 50 is formatted into
    // the description; with 0 tokens, or without the gift pack, the text that names no amount is
    // used.
    if (tokens > 0 && config->IsBuyIn50GiftPackAvailable()) {
        const Qv::String key = entry->GetPackageDescription();
        text.format(OfferPopup::Text(key), Qv::fs32(tokens));
    } else {
        const Qv::String key = entry->GetPackageDescriptionNoToken();
        text = Qv::Ucs2(OfferPopup::Text(key));
    }
    OfferPopup::SetFittedText(m_FeatureText, text);
}

bool cPackSaleScreen::OnActivate(float dt) { return cPopupScreenBase::OnActivate(dt); }

bool cPackSaleScreen::OnDeactivate(float dt)
{
    // The base call comes first so that it receives dt even while the buttons are still
    // processing; && would skip it the other way round.
    return cPopupScreenBase::OnDeactivate(dt) && !m_ComponentGroup->IsProcessing();
}

bool cPackSaleScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Button != GUI::GUI_BUTTON_BACK)
        return false;
    // Returning true after closing consumes the back button; other buttons are passed on
    // untouched.
    Close(0);
    return true;
}

void cPackSaleScreen::OnDefaultBack() { Close(0); }

bool cPackSaleScreen::OnTouchEvent(GUI::sTouchEventData& event)
{
    return OfferPopup::CloseOnTouchOutside(*this, m_Area, event);
}

void cPackSaleScreen::OnComponentEvent(int event, int id)
{
    // m_Instance is null when the popup opened without its instance and is already closing;
    // presses are then ignored.
    if (event != 0 || !m_Instance)
        return;
    // The id is copied before Close(0), so the steps after it do not depend on the instance still
    // being there.
    const int table = m_Instance->m_TableContextID;
    // Both trailer buttons act alike and return before the Close below.
    if (id == TrailerButton || id == SecondTrailerButton) {
        watchTrailer(table);
        return;
    }
    if (id != BuyButton)
        return;
    Close(0);
    // The table is checked afresh, since it may have become startable or left the catalogue while
    // the popup was up. In that case the popup has closed and no purchase starts.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(table);
    if (entry.get() && !entry->IsStartable() && !entry->IsBaseTable())
        new cBuyPackProcess(entry->contextId, TokensForTable(table));
}
