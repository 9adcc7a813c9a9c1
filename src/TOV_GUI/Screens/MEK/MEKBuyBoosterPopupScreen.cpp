/*
 * Runs the popup that sells one booster's default pack, plus a button that shows such a pack's
 * price by itself. StartActivation takes the booster index from the message box instance held by
 * the popup layer, fills the texts and starts a price lookup; OnUpdate then polls that lookup and,
 * later, the purchase stored in the instance. Closing goes through Release, which lets the
 * instance go before it passes the result code on. Booster data and purchases are reached through
 * the function table behind Services(), so replacing that table redirects both the popup and the
 * button.
 */
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/format.h"
#include "base/log.h"

cMEKBuyBoosterMBoxInstance::cMEKBuyBoosterMBoxInstance(int boosterIndex, bool quiet)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue),
      m_Quiet(quiet ? 1 : 0), m_BoosterIndex(boosterIndex)
{
    m_Priority = BoxPriority;
}

// ---------------------------------------------------------------------------
// What the booster popups share

namespace MEKBoosterPopups {

namespace {

Qv::String RealBoosterCode(int index)
{
    // GetIfCreated leaves a missing handler missing. The code is then empty, which StartActivation
    // treats as a booster that cannot be sold.
    cMEKBoosterHandler* handler = cMEKBoosterHandler::GetIfCreated();
    return handler ? Qv::String(handler->GetBoosterCode(index)) : Qv::String();
}

sMEKBoosterSKU RealDefaultPack(int index)
{
    cMEKBoosterHandler* handler = cMEKBoosterHandler::GetIfCreated();
    return handler ? handler->GetSKU(index, -1) : sMEKBoosterSKU();
}

int RealBoosterEffect(const Qv::PureString& code) { return cKOROnlineConfig::Get()->GetBoosterEffect(code); }

PlatformLib::PPtr<cMEKBuyBoosterProcess> RealStartPurchase(const Qv::PureString& code, float price,
                                                           const Qv::String& currency, bool quiet)
{
    // Earn type 0: a purchase for money.
    return PlatformLib::PPtr<cMEKBuyBoosterProcess>(new cMEKBuyBoosterProcess(code, 0, price, currency, quiet));
}

const sServices kRealServices = {&RealBoosterCode, &RealDefaultPack, &RealBoosterEffect, &RealStartPurchase};
const sServices* gServices = &kRealServices;

} // namespace

const sServices& Services() { return *gServices; }

// Only the pointer is kept, so a replacement table has to stay alive until another call swaps it
// out.
void SetServices(const sServices* services) { gServices = services ? services : &kRealServices; }

Qv::EmbeddedString<64> UpperCode(const Qv::PureString& code)
{
    Qv::EmbeddedString<64> upper(code);
    char* chars = upper.buffer();
    // Works byte by byte on the ASCII range alone, independent of the locale; 'b' (98) becomes 98
    // - 97 + 65 = 66, 'B'. Digits, underscores and bytes above 127 stay as they are.
    for (Qv::s32 i = 0; i < upper.length(); ++i)
        if (chars[i] >= 'a' && chars[i] <= 'z')
            chars[i] = char(chars[i] - 'a' + 'A');
    return upper;
}

Qv::EmbeddedString<96> Key(const char* format, const Qv::PureString& first, const Qv::PureString& second)
{
    Qv::EmbeddedString<96> key;
    // Both parts fill the format's two %n in order: "%n_%n_NAME" with "BUYIN" and "VIP" gives
    // "BUYIN_VIP_NAME".
    key.format(Qv::PureString(format), first, second);
    return key;
}

Qv::PureString KindName(int kind)
{
    if (kind == 1)
        return Qv::PureString("VIP");
    if (kind == 2)
        return Qv::PureString("SPECIAL");
    return Qv::PureString("NORMAL");
}

Qv::String IconName(const Qv::PureString& code)
{
    // Without a parameter holder the path part is empty and the name is the bare file name, such
    // as "gui_booster_icon_buyin.qvt".
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const Qv::PureString path = holder ? holder->GetGFxPath() : Qv::PureString();
    Qv::String name;
    name.format(Qv::PureString("%ngui_booster_icon_%n.qvt"), path, code);
    return name;
}

void SetFitted(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid() && node.AsTextNode())
        node.SetScaleText(text, -1.0f, MinimumFontSize);
}

void ShowIcon(cGUIQVMovieNodeOwner& node, const Qv::PureString& code)
{
    cGUIQVPlaneNode* plane = node.IsValid() ? node.AsPlane() : nullptr;
    if (!plane)
        return;
    const Qv::String name = IconName(code);
    cGUIQVTexture* texture = GUI::gGUI.GetGraphicsLib().GetPreloadedTextureByName(name);
    if (!texture)
        GUI::log_gui.log_(Qv::LogNotice, "the booster picture %n is not preloaded", name);
    // Runs with a null texture too, so the picture of a booster shown earlier does not stay on the
    // plane.
    plane->SetTexture(texture);
}

void BindNodes(const Qv::SharedPointer<cGUIQVMovie>& movie, const sNodeBinding* nodes, int count)
{
    for (int i = 0; i < count; ++i) {
        // Unbinding comes first: an owner whose path the movie lacks would otherwise keep the node
        // of an earlier binding.
        nodes[i].owner->Invalidate();
        if (movie && movie->GetNode(Qv::PureString(nodes[i].path)))
            nodes[i].owner->Set(movie, Qv::PureString(nodes[i].path));
    }
}

cGUIMsgBoxInstance* ShownInstance(GUI::cGUIScreenCollection* collection)
{
    // The cast gives null both for a null collection and for one that is not a popup layer, so
    // callers need only the one null test on the result.
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(collection);
    return layer ? layer->GetShownInstance() : nullptr;
}

} // namespace MEKBoosterPopups

// ---------------------------------------------------------------------------
// cMEKBuyBoosterPopupScreen

using namespace MEKBoosterPopups;
using TOVGUIHelpers::TableText;

RTI_DEFINE_CLASS(cMEKBuyBoosterPopupScreen)
void cMEKBuyBoosterPopupScreen::InitClass(cClassRTIBase* rti, cMEKBuyBoosterPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cMEKBuyBoosterPopupScreen::cMEKBuyBoosterPopupScreen() = default;

cMEKBuyBoosterPopupScreen::~cMEKBuyBoosterPopupScreen()
{
    // The question holds a delegate bound to this object, which must not be called once the object
    // is gone.
    if (m_CancelQuestion)
        m_CancelQuestion->Invalidate(true);
    if (m_PurchaseIcon.IsValid() && m_PurchaseIcon.AsPlane())
        m_PurchaseIcon.AsPlane()->SetTexture(nullptr);
}

void cMEKBuyBoosterPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    m_BoosterIndex = -1;
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // Both buttons are created inside m_ComponentGroup; this class keeps plain pointers to them
    // and does not delete them.
    m_PurchaseButton =
        new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Purchase"), IdPurchase, true);
    m_BackButton = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Back"), IdBack, true);
    // Comes after both buttons have been created, so that they are there to be registered.
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout) {
        m_NavigationLayout->SetDefaultNode(m_PurchaseButton->GetAutoNavNode());
        m_NavigationLayout->SetFocused(m_PurchaseButton->GetAutoNavNode());
    }
}

void cMEKBuyBoosterPopupScreen::SetupNodes()
{
    const sNodeBinding nodes[] = {
        {&m_Title, "Root.Window.Title"},
        {&m_PurchaseTitle, "Root.Window.Purchase.Title"},
        {&m_PurchaseNum, "Root.Window.Purchase.Num"},
        {&m_PurchaseIcon, "Root.Window.Purchase.Icon"},
    };
    // Without a screen an empty movie is passed, and BindNodes then leaves all four owners
    // invalid; SetFitted and ShowIcon skip such nodes.
    BindNodes(m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>(), nodes,
              int(sizeof(nodes) / sizeof(nodes[0])));
    cPopupScreenBase::SetupNodes();
}

void cMEKBuyBoosterPopupScreen::SetPurchaseCaption(const Qv::PureUcs2& text)
{
    // The text is remembered even when there is no button to show it, so GetPurchaseCaption
    // reports what was asked for.
    m_PurchaseCaption = Qv::Ucs2(text);
    if (!m_PurchaseButton)
        return;
    if (m_ComponentGroup && m_ComponentGroup->IsActive())
        m_PurchaseButton->Activate();
    // Set after the possible Activate call, so that this caption is the one that remains.
    m_PurchaseButton->SetCaption(text);
}

void cMEKBuyBoosterPopupScreen::StartActivation()
{
    m_Instance = dynamic_cast<cMEKBuyBoosterMBoxInstance*>(ShownInstance(m_Collection));
    if (!m_Instance)
        GUI::log_gui.log_(Qv::LogWarning, "booster purchase popup shown without its booster instance");
    // Without an instance the index is -1. An index that has no code ends the opening below with
    // code 6.
    m_BoosterIndex = m_Instance ? m_Instance->m_BoosterIndex : -1;

    // The token's code is a constant here, so the token does not depend on the booster handler for
    // it.
    const Qv::String code =
        m_BoosterIndex == TokenIndex ? Qv::String(Qv::PureString(TokenCode)) : Services().BoosterCode(m_BoosterIndex);
    if (code.isEmpty()) {
        // Leaves before the base class's StartActivation, so nothing below, from the price lookup
        // to the texts, is set up for this showing.
        Release(6);
        return;
    }

    const sMEKBoosterSKU pack = Services().DefaultPack(m_BoosterIndex);
    if (pack.m_PackSize == 0 || pack.IsEmpty()) {
        m_Kind = KindNormal;
    } else {
        // A lookup that survived a reshow (see Deactivated) is used again instead of asking the
        // store twice.
        if (!m_PriceLookup)
            m_PriceLookup = cQPGetPriceOfSKUProcess::Create(pack.GetProductId());
        // The pack's list index doubles as its kind; KindName turns values other than 1 and 2 into
        // "NORMAL".
        m_Kind = pack.m_ListIndex;
    }

    // Every booster's pack is named with the buy-in's keys.
    const Qv::PureString kind = KindName(m_Kind);
    // For kind 2 the keys are "BUYIN_SPECIAL_NAME" and "BUYIN_SPECIAL_DESC", whichever booster is
    // sold.
    m_NameKey = Key("%n_%n_NAME", Qv::PureString("BUYIN"), kind).view();
    m_DescKey = Key("%n_%n_DESC", Qv::PureString("BUYIN"), kind).view();
    m_NameText = Qv::Ucs2(TableText(m_NameKey));
    m_DescText = Qv::Ucs2(TableText(m_DescKey));
    SetFitted(m_PurchaseTitle, m_NameText);
    SetFitted(m_Title, m_DescText);

    Qv::EmbeddedUcs2<16> num;
    num.format(Qv::PureString("%n"), Qv::fs32(pack.m_PackSize));
    m_NumText = Qv::Ucs2(num.view());
    SetFitted(m_PurchaseNum, m_NumText);

    m_IconName = IconName(code);
    ShowIcon(m_PurchaseIcon, code);

    SetPurchaseCaption(TableText(Qv::PureString("BUY")));
    // Back to 0 so that OnUpdate takes the price from a kept, already finished lookup again;
    // otherwise the "BUY" caption set just above would stay.
    m_PriceResultsShown = 0;
    cPopupScreenBase::StartActivation();
}

void cMEKBuyBoosterPopupScreen::OnUpdate(float)
{
    // A successful lookup is kept after it has finished, so the counter is what stops its result
    // from being applied again on each update.
    if (m_PriceLookup && m_PriceResultsShown == 0 &&
        m_PriceLookup->GetState() == PlatformLib::eProcessState::Finished) {
        if (m_PriceLookup->HasError()) {
            // The caption stays "BUY"; a purchase then goes without a price.
            m_PriceLookup = nullptr;
        } else {
            m_ProductId = m_PriceLookup->GetProductId();
            m_Price = m_PriceLookup->GetPrice();
            m_Currency = m_PriceLookup->GetCurrencyCode();
            const Qv::PureUcs2 price = m_PriceLookup->GetFormattedPrice();
            SetPurchaseCaption(price.isEmpty() ? TableText(Qv::PureString("BUY")) : price);
            ++m_PriceResultsShown;
        }
    }
    // A quiet instance is not watched, because StartPurchase has already closed the popup for it.
    if (m_Instance && !m_Instance->m_Quiet && m_Instance->m_Purchase) {
        // The instance holds the purchase and Release drops the instance, so this reference must
        // not be used after that call.
        const cMEKBuyBoosterProcess& purchase = *m_Instance->m_Purchase;
        // A purchase that failed has told the player; the offer stays.
        if (purchase.GetState() == PlatformLib::eProcessState::Finished && !purchase.HasError())
            Release(purchase.IsCanceled() ? 6 : 0);
    }
}

void cMEKBuyBoosterPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    if (id == IdPurchase) {
        // Not while the price is still asked for: the purchase would go
        // without it.
        if (!m_PriceLookup || m_PriceLookup->GetState() == PlatformLib::eProcessState::Finished)
            StartPurchase();
        return;
    }
    if (id == IdBack) {
        OnDefaultBack();
        // The product id is stored together with the price in OnUpdate; while it is empty there is
        // no product to report as cancelled.
        if (!m_ProductId.isEmpty())
            cPurchaseIAPCancelEvent(m_ProductId, 0, m_Price, m_Currency, 0.0f, Qv::String(Qv::PureString("UNKNOWN")),
                                    true)
                .Trigger();
    }
}

void cMEKBuyBoosterPopupScreen::StartPurchase()
{
    if (!m_Instance)
        return;
    // A second press while one purchase runs would buy twice.
    if (m_Instance->m_Purchase && !m_Instance->m_Purchase->IsEnded())
        return;
    const Qv::String code =
        m_BoosterIndex == TokenIndex ? Qv::String(Qv::PureString(TokenCode)) : Services().BoosterCode(m_BoosterIndex);
    const bool quiet = m_Instance->m_Quiet != 0;
    // The instance keeps the process: OnUpdate finds it there, and whoever holds the instance can
    // still reach it after the popup has closed.
    m_Instance->SetBuyBoosterProcess(Services().StartPurchase(code, m_Price, m_Currency, quiet));
    // Code 0 here means that the purchase was started, not that it has succeeded.
    if (quiet)
        Release(0);
}

void cMEKBuyBoosterPopupScreen::OnDefaultBack()
{
    if (!m_BackEnabled)
        return;
    // Other boosters close at once with 6; the token asks first, and the popup stays open until
    // OnBackYes.
    if (m_BoosterIndex != TokenIndex) {
        Release(6);
        return;
    }
    // One question at a time.
    if (m_CancelQuestion && !m_CancelQuestion->IsEnded())
        return;
    m_CancelQuestion = new cGUIMsgBoxProcess(Qv::PureString(CancelQuestionKey), 4, 1, 0);
    m_CancelQuestion->AddFunction(Qv::PureString("GUI_YES"), 0,
                                  cGUIMsgBoxProcess::Function::create<&cMEKBuyBoosterPopupScreen::OnBackYes>(this));
    // "GUI_NO" gets no function of this popup, so that answer changes nothing here and the offer
    // stays.
    m_CancelQuestion->AddFunction(Qv::PureString("GUI_NO"), 1);
}

void cMEKBuyBoosterPopupScreen::OnBackYes(cGUIMsgBoxProcess*)
{
    // Dropped before the checks, so that a later Back can ask again even when this answer closes
    // nothing.
    m_CancelQuestion = nullptr;
    // The answer belongs to the showing that asked: once that has ended (a
    // purchase closed it, a more urgent popup took its place) it closes
    // nothing, least of all another popup.
    if (!m_Instance || ShownInstance(m_Collection) != m_Instance.Get() || !m_Screen ||
        m_Screen->GetState() != GUI::cGUIScreen::StateActive)
        return;
    Release(6);
}

void cMEKBuyBoosterPopupScreen::Release(int result)
{
    // With the instance gone, OnUpdate, StartPurchase and OnBackYes do nothing more for this
    // showing, so a late event cannot start a purchase or close the popup a second time.
    m_Instance = nullptr;
    Close(result);
}

void cMEKBuyBoosterPopupScreen::Deactivated()
{
    // When the flags say that the popup will be shown again, the index, the lookup and an open
    // question are kept for the next StartActivation.
    if (m_DeactivateFlags != ReshowFlags) {
        m_BoosterIndex = -1;
        if (m_PriceLookup && !m_PriceLookup->IsEnded())
            m_PriceLookup->Cancel();
        m_PriceLookup = nullptr;
        // The question belongs to this showing: it goes with it.
        if (m_CancelQuestion) {
            m_CancelQuestion->Invalidate(true);
            m_CancelQuestion = nullptr;
        }
    }
    cPopupScreenBase::Deactivated();
}

// ---------------------------------------------------------------------------
// cMEKBuyBoosterPopupButton

RTI_DEFINE_CLASS(cMEKBuyBoosterPopupButton)
void cMEKBuyBoosterPopupButton::InitClass(cClassRTIBase* rti, cMEKBuyBoosterPopupButton* p)
{
    rti->AddParent<cMEKPopupScreenButton>(p);
}

cMEKBuyBoosterPopupButton::cMEKBuyBoosterPopupButton() = default;

cMEKBuyBoosterPopupButton::cMEKBuyBoosterPopupButton(GUI::cGUIComponentGroup* group,
                                                     const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                     const Qv::PureString& path, int id, bool activateWithGroup)
    : cMEKPopupScreenButton(group, movie, path, id, activateWithGroup)
{
}

cMEKBuyBoosterPopupButton::~cMEKBuyBoosterPopupButton()
{
    // With the button gone nobody would collect the answer, so a lookup still running is
    // cancelled.
    if (m_PriceLookup && !m_PriceLookup->IsEnded())
        m_PriceLookup->Cancel();
}

void cMEKBuyBoosterPopupButton::SetCaptionText(const Qv::PureUcs2& text)
{
    Qv::s32 length = text.length() < PriceCapacity ? text.length() : PriceCapacity;
    // Never half a surrogate pair.
    if (length == PriceCapacity && length > 0 && text.length() > PriceCapacity) {
        // A high surrogate in the last kept place has its partner beyond the cut, so it goes too:
        // 40 units with a high surrogate as the 32nd leave 31. A text of exactly 32 units is not
        // touched.
        const Qv::u16 last = text.units()[length - 1];
        if (last >= 0xD800 && last <= 0xDBFF)
            --length;
    }
    m_PriceText.set(Qv::PureUcs2(text.units(), length));
}

void cMEKBuyBoosterPopupButton::Activate()
{
    cMEKPopupScreenButton::Activate();
    // Not loading means that a price is already stored or none was asked for; the stored text is
    // shown again without a new lookup.
    if (!m_Loading) {
        Qv::EmbeddedUcs2<PriceCapacity> caption;
        caption.format(Qv::PureString("%n"), m_PriceText.view());
        m_Caption.Show();
        SetCaption(caption.view());
        return;
    }
    if (!m_PriceLookup)
        CreateGetPriceProcess();
    // The caption is emptied and hidden until Update has the price, so that no old price shows in
    // the meantime.
    SetCaption(Qv::PureUcs2());
    m_Caption.Hide();
}

void cMEKBuyBoosterPopupButton::CreateGetPriceProcess()
{
    if (m_PriceLookup)
        return;
    const sMEKBoosterSKU pack = Services().DefaultPack(m_BoosterIndex);
    m_PackSize = pack.m_PackSize;
    // An empty pack starts no lookup. Update then has nothing to wait for, and a loading button
    // keeps its caption hidden.
    if (!pack.IsEmpty())
        m_PriceLookup = cQPGetPriceOfSKUProcess::Create(pack.GetProductId());
}

void cMEKBuyBoosterPopupButton::Update(float)
{
    if (!m_Loading || !m_PriceLookup || m_PriceLookup->GetState() != PlatformLib::eProcessState::Finished)
        return;
    // Text, price and currency are all read before the lookup is let go below.
    SetCaptionText(m_PriceLookup->GetFormattedPrice());
    m_Price = m_PriceLookup->GetPrice();
    m_Currency = m_PriceLookup->GetCurrencyCode();
    m_Loading = false;
    m_PriceLookup = nullptr;
    m_Caption.Show();
    SetCaption(m_PriceText.view());
}

void cMEKBuyBoosterPopupButton::Deactivated()
{
    // Index and loading mark are reset but the price text stays, so the owner calls
    // SetBoosterIndex and StartLoading again before an activation that should ask for a new price.
    m_BoosterIndex = -1;
    m_Loading = false;
    if (m_PriceLookup && !m_PriceLookup->IsEnded())
        m_PriceLookup->Cancel();
    m_PriceLookup = nullptr;
    cMEKPopupScreenButton::Deactivated();
}
