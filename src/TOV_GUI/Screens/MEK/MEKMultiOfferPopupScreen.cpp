/*
 * Shows a booster's offers as tiles, runs the purchase of the chosen one and reports the outcome
 * through a close code. The state, countdown, price lookup, purchase and animation position live
 * in the message box instance, not in the screen, so StartActivation can pick up a sequence where
 * an earlier showing left it. OnUpdate drives the states. Buying the default pack closes the popup
 * directly, while buying the larger pack first lets the bought tile leave and the others slide
 * together. Tiles are made once in OnInitialize and reused, each activation filling free ones with
 * offers.
 */
#include "TOV_GUI/Screens/MEK/MEKMultiOfferPopupScreen.h"

// A timer below 1 switches the countdown off: 30 gives 30.0 seconds and a running timer, 0 gives
// the no-timer text and no timeout.
cMEKMultiOfferMBoxInstance::cMEKMultiOfferMBoxInstance(const cKOROnlineConfig::sOfferList& offers, int timer,
                                                       bool quiet)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue),
      m_Quiet(quiet ? 1 : 0), m_OfferList(offers), m_RemainingTime(static_cast<float>(timer)),
      m_TimerOn(timer >= 1 ? 1 : 0)
{
    m_Priority = BoxPriority;
}

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/MEK/MEKOfferComponent.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "base/format.h"
#include "base/log.h"
#include "scene/space.h"

namespace MEKMultiOffer {

using TOVGUIHelpers::FindClip;
using TOVGUIHelpers::TableText;

PlatformLib::PPtr<cQPGetPriceOfSKUProcess> RealCreatePriceLookup(const Qv::PureString& productId)
{
    return cQPGetPriceOfSKUProcess::Create(productId);
}

PlatformLib::PPtr<cMEKBuyBoosterProcess> RealCreatePurchase(const Qv::PureString& code, int purchaseType, float price,
                                                           const Qv::String& currency, bool quiet)
{
    return PlatformLib::PPtr<cMEKBuyBoosterProcess>(
        new cMEKBuyBoosterProcess(code, purchaseType, price, currency, quiet));
}

const cMEKMultiOfferPopupScreen::sServices kRealServices = {&RealCreatePriceLookup, &RealCreatePurchase};
// Price lookups and purchases are created through this pointer, so replacing the table redirects
// both.
const cMEKMultiOfferPopupScreen::sServices* gServices = &kRealServices;

bool Finished(const PlatformLib::Process& process)
{
    // Finished says nothing about success; callers test it first and then ask Failed.
    return process.GetState() == PlatformLib::eProcessState::Finished;
}
bool Failed(const PlatformLib::Process& process) { return process.HasError() || process.IsCanceled(); }

// The tiles of one kind: "Root.Window.<prefix>0k" for k = 1, 2, ... while
// the movie has the node.
template<class T>
void CreateTiles(const char* prefix, GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                 Qv::DynamicArray<cMEKOfferComponent*>& tiles)
{
    // Numbering starts at 1 and the first missing node ends the search, so a gap hides the tiles
    // after it. For "BasicOffer" and k = 2 the path is "Root.Window.BasicOffer02".
    for (int k = 1;; ++k) {
        Qv::EmbeddedString<64> path;
        path.format(Qv::PureString("Root.Window.%n0%n"), Qv::PureString(prefix), Qv::fs32(k));
        if (!movie->GetNode(path.view()))
            return;
        // The tile's id is its index in the shared list, which OnComponentEvent relies on to find
        // the tile again. With two ad tiles made first, the first basic tile gets id 2.
        auto* tile = new T(group, movie, path.view(), tiles.getCount());
        // The popup activates its tiles itself.
        tile->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        tiles.add(tile);
    }
}

} // namespace MEKMultiOffer

RTI_DEFINE_CLASS(cMEKMultiOfferPopupScreen)
void cMEKMultiOfferPopupScreen::InitClass(cClassRTIBase* rti, cMEKMultiOfferPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

void cMEKMultiOfferPopupScreen::SetServices(const sServices* services)
{
    // Only the pointer is kept, so the caller's table must outlive its use; null brings the real
    // services back.
    MEKMultiOffer::gServices = services ? services : &MEKMultiOffer::kRealServices;
}

cMEKMultiOfferPopupScreen::cMEKMultiOfferPopupScreen() = default;

cMEKMultiOfferPopupScreen::~cMEKMultiOfferPopupScreen()
{
    // The question's Yes callback is bound to this popup, so the question is invalidated before
    // the popup goes away.
    if (m_BackConfirmation)
        m_BackConfirmation->Invalidate(false);
    // The area holds a raw pointer to the layout, and the layout one to its parameters, so they
    // are detached and deleted in that order.
    if (m_Area)
        m_Area->SetLayout(nullptr);
    delete m_Layout;
    delete m_LayoutParam;
}

void cMEKMultiOfferPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup || !m_Screen->GetMovie())
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // The creation order fixes both the ids and the order on screen, because UpdateLayout adds the
    // active tiles in list order.
    MEKMultiOffer::CreateTiles<cMEKAdOfferComponent>("AdOffer", m_ComponentGroup, movie, m_Offers);
    MEKMultiOffer::CreateTiles<cMEKPurchaseOfferComponent>("BasicOffer", m_ComponentGroup, movie, m_Offers);
    MEKMultiOffer::CreateTiles<cMEKIncrementalPurchaseOfferComponent>("IncrementalOffer", m_ComponentGroup, movie,
                                                                      m_Offers);
    m_LayoutParam = new GUI::cGUILayoutParam;
    m_LayoutParam->m_Weight = 1.0f;
    m_Layout = new GUI::cGUILayoutLinear;
    m_Layout->m_Params = m_LayoutParam;
    m_Layout->m_Orientation = GUI::cGUILayoutLinear::eHorizontal;
    m_Layout->m_VAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    m_Layout->m_HAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    m_Layout->m_Padding = 5;
    m_Layout->m_FillParent = true;
    m_Area = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.OfferArea"), IdOfferArea,
                                         m_Layout);
    // UpdateLayout activates the area itself, once the layout has been given its tiles.
    m_Area->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    auto* back = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Back"), IdBack, true);
    m_Screen->AutoRegisterTouchableComponents(false);
    // The direction keys start from Back and reach the tiles above it.
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(back->GetAutoNavNode());
}

void cMEKMultiOfferPopupScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    const MEKBoosterPopups::sNodeBinding nodes[] = {
        {&m_WindowArea, "Root.Window.Area"},
        {&m_OfferClipArea, "Root.Window.OfferClipArea"},
        {&m_OutsideDummy, "Root.Window.OutsideDummy"},
        {&m_Counter, "Root.Window.Counter"},
    };
    MEKBoosterPopups::BindNodes(movie, nodes, int(sizeof(nodes) / sizeof(nodes[0])));
}

void cMEKMultiOfferPopupScreen::StartActivation()
{
    // Everything below works on this instance; without one the popup opens empty and OnUpdate and
    // the input handlers do nothing.
    m_Instance = dynamic_cast<cMEKMultiOfferMBoxInstance*>(MEKBoosterPopups::ShownInstance(m_Collection));
    if (!m_Instance) {
        GUI::log_gui.log_(Qv::LogWarning, "multi-offer popup shown without its instance");
        cPopupScreenBase::StartActivation();
        return;
    }
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    m_BoosterIndex = instance.m_OfferList.m_SKU.m_BoosterIndex;
    QuerrySKUInfoIsNeeded();
    m_ActiveCount = 0;
    // The count is clamped to the size of the offer array, so a larger configured count cannot
    // read past its end.
    const int count = instance.m_OfferList.m_Count < cKOROnlineConfig::MaxOffers ? instance.m_OfferList.m_Count
                                                                                  : cKOROnlineConfig::MaxOffers;
    for (int i = 0; i < count; ++i)
        ActivateOffer(instance.m_OfferList.m_Offers[i], i);
    // Reset so that the tiles just set up receive the price too. A lookup that has already
    // finished delivers it in the next call, otherwise OnUpdate keeps asking.
    m_PriceKnown = false;
    CheckSKUInfoQuery();
    UpdateLayout();
    // No real second count is -1, so the first UpdateTimer call sets the text even though its time
    // step is 0.
    m_ShownSeconds = -1;
    if (instance.m_TimerOn)
        UpdateTimer(0.0f);
    else
        SetCounter(MEKMultiOffer::TableText(Qv::PureString("BUYIN_COUNTDOWN_NOTIMER")));
    cPopupScreenBase::StartActivation();
    // An instance shown again in the middle of a sequence resumes its animation here. This needs
    // the tiles activated above, since both calls look up the selected offer among them.
    if (instance.m_State == StateOffersMoving)
        StartLayoutAnim();
    else if (instance.m_State == StateOfferLeaving)
        StartOfferAnim();
    m_ClosingDelay = ClosingDelay;
}

// Keeps a lookup that is still running or has succeeded; a new one is made only when there is none
// or the last one finished with a failure.
void cMEKMultiOfferPopupScreen::QuerrySKUInfoIsNeeded()
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    if (instance.m_PriceLookup && !(MEKMultiOffer::Finished(*instance.m_PriceLookup) &&
                                    MEKMultiOffer::Failed(*instance.m_PriceLookup)))
        return;
    instance.m_PriceLookup = MEKMultiOffer::gServices->CreatePriceLookup(instance.m_OfferList.m_SKU.GetProductId());
}

// Puts the offer on the first inactive tile that can handle its kind. Returns false, leaving the
// offer unshown, when MaxShownOffers tiles are in use or no such tile is free.
bool cMEKMultiOfferPopupScreen::ActivateOffer(const cKOROnlineConfig::sBoosterOffer& offer, int offerIndex)
{
    if (m_ActiveCount >= MaxShownOffers)
        return false;
    for (cMEKOfferComponent* tile : m_Offers) {
        if (tile->IsActive() || !tile->CanHandle(offer.m_Kind))
            continue;
        tile->Activate();
        tile->Setup(m_BoosterIndex, offer, offerIndex);
        tile->UpdateClipArea(m_OfferClipArea);
        ++m_ActiveCount;
        return true;
    }
    return false;
}

void cMEKMultiOfferPopupScreen::CheckSKUInfoQuery()
{
    if (!m_Instance || !m_Instance->m_PriceLookup)
        return;
    const cQPGetPriceOfSKUProcess& lookup = *m_Instance->m_PriceLookup;
    if (!MEKMultiOffer::Finished(lookup))
        return;
    // Set for a failed lookup as well, which ends the polling; the tiles then get no price
    // information.
    m_PriceKnown = true;
    if (MEKMultiOffer::Failed(lookup))
        return;
    for (cMEKOfferComponent* tile : m_Offers)
        if (tile->IsActive())
            tile->SetSKUInfo(lookup);
}

void cMEKMultiOfferPopupScreen::UpdateLayout()
{
    if (!m_Layout || !m_Area)
        return;
    // The list is rebuilt from the active tiles each time, so a tile that was deactivated drops
    // out and the rest close the gap.
    m_Layout->m_Objects.removeAll();
    for (cMEKOfferComponent* tile : m_Offers)
        if (tile->IsActive())
            m_Layout->AddObject(&tile->GetLayoutObject());
    // Orientations 1 and 3 stack the tiles vertically, the others place them side by side.
    const int orientation = GetOrientation();
    m_Layout->m_Orientation = (orientation == 1 || orientation == 3) ? GUI::cGUILayoutLinear::eVertical
                                                                     : GUI::cGUILayoutLinear::eHorizontal;
    if (m_Area->IsActive())
        m_Area->UpdateLayout();
    else
        m_Area->Activate();
}

void cMEKMultiOfferPopupScreen::SetCounter(const Qv::PureUcs2& text)
{
    m_CounterText.set(text);
    if (m_Counter.IsValid() && m_Counter.AsTextNode())
        m_Counter.SetScaleText(m_CounterText.view(), -1.0f, MinimumFontSize);
}

// Counts the instance's time down and rewrites the text only when the whole second changes. With
// 12.7 seconds left and a step of 0.5 the time becomes 12.2 and the shown 12 stays; the next such
// step gives 11.7 and shows 11. Reaching zero closes the popup with 6.
void cMEKMultiOfferPopupScreen::UpdateTimer(float dt)
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    instance.m_RemainingTime -= dt;
    if (instance.m_RemainingTime > 0.0f) {
        int seconds = static_cast<int>(instance.m_RemainingTime);
        if (seconds < 0)
            seconds = 0;
        if (seconds != m_ShownSeconds) {
            m_ShownSeconds = seconds;
            Qv::EmbeddedUcs2<256> text;
            text.format(MEKMultiOffer::TableText(Qv::PureString("BUYIN_COUNTDOWN")), Qv::fs32(seconds));
            SetCounter(text.view());
        }
        return;
    }
    instance.m_RemainingTime = 0.0f;
    CloseWith(6);
}

// The codes used here are 0 after a completed purchase, 1 for the ad offer, and 6 for backing out,
// a timeout or a failure.
void cMEKMultiOfferPopupScreen::CloseWith(int code) { Close(code); }

void cMEKMultiOfferPopupScreen::OnUpdate(float dt)
{
    if (!m_Instance)
        return;
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    // The default pack goes from StateBuying straight to closing. The larger pack goes through
    // StateBuyingStep, StateWaitingForBoxes, StateOfferLeaving, StateOffersMoving and
    // StateClosing. The countdown runs in StateIdle only, so it cannot close the popup during a
    // purchase.
    switch (instance.m_State) {
    case StateIdle:
        if (instance.m_TimerOn)
            UpdateTimer(dt);
        break;
    case StateBuying:
    case StateBuyingStep:
        if (!instance.m_Purchase) {
            CloseWith(6);
        } else if (MEKMultiOffer::Finished(*instance.m_Purchase)) {
            // A failed or cancelled purchase also counts as finished, so failure is checked before
            // the success paths.
            if (MEKMultiOffer::Failed(*instance.m_Purchase))
                CloseWith(6);
            else if (instance.m_State == StateBuying)
                CloseWith(0);
            else
                instance.m_State = StateWaitingForBoxes;
        }
        break;
    case StateWaitingForBoxes:
        // The purchase's own boxes have gone once only this popup's channel
        // shows one.
        if (cGUIMsgBoxHandler::Get()->GetActiveInstanceNum() == 1)
            StartOfferAnim();
        break;
    case StateOfferLeaving:
        UpdateOfferAnim();
        break;
    case StateOffersMoving:
        UpdateLayoutAnim(dt);
        break;
    case StateClosing:
        m_ClosingDelay -= dt;
        if (m_ClosingDelay < 0.0f)
            CloseWith(0);
        break;
    default:
        break;
    }
    // Prices are polled in whatever state the popup is, until the lookup finishes.
    if (!m_PriceKnown)
        CheckSKUInfoQuery();
}

// Finds the active tile that shows the offer; both animation starters close the popup with 6 when
// it returns null.
cMEKOfferComponent* cMEKMultiOfferPopupScreen::FindShowing(int offerIndex) const
{
    if (offerIndex < 0)
        return nullptr;
    for (cMEKOfferComponent* tile : m_Offers)
        if (tile->IsActive() && tile->m_OfferIndex == offerIndex)
            return tile;
    return nullptr;
}

void cMEKMultiOfferPopupScreen::StartOfferAnim()
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    cMEKOfferComponent* tile = FindShowing(instance.m_SelectedOffer);
    if (!tile) {
        CloseWith(6);
        return;
    }
    m_SelectedAnim = tile->GetAnimNode();
    cGameGUIQVAnim* anim = m_SelectedAnim.IsValid() ? m_SelectedAnim.AsAnim() : nullptr;
    m_OutClip = MEKMultiOffer::FindClip(anim, cPopupScreenBase::OutClip);
    // Without an "out" clip nothing is started, and UpdateOfferAnim moves on to the slide as soon
    // as it finds the animation not playing.
    if (anim && m_OutClip >= 0) {
        anim->ActivateClip(m_OutClip);
        // A negative position means a fresh start; otherwise the clip jumps to the time saved by
        // an earlier showing, so it does not play again from the beginning.
        if (instance.m_AnimPosition < 0.0f)
            instance.m_AnimPosition = anim->GetTime();
        else
            anim->m_Iterator.setToAndApply(instance.m_AnimPosition);
        anim->m_Playing = true;
    }
    instance.m_State = StateOfferLeaving;
}

void cMEKMultiOfferPopupScreen::UpdateOfferAnim()
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    cGameGUIQVAnim* anim = m_SelectedAnim.IsValid() ? m_SelectedAnim.AsAnim() : nullptr;
    if (!anim) {
        CloseWith(6);
        return;
    }
    // Saved at each update so that a popup shown again can continue from this point.
    instance.m_AnimPosition = anim->GetTime();
    if (!anim->m_Playing) {
        // The position now has to serve the slide. Left at the end of the clip, say 0.5, it would
        // make StartLayoutAnim skip the slide's first half second.
        instance.m_AnimPosition = -1.0f;
        StartLayoutAnim();
    }
}

// Removes the bought tile, brings in at most one offer that was not shown yet, and lets the tiles
// slide to their new places.
void cMEKMultiOfferPopupScreen::StartLayoutAnim()
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    cMEKOfferComponent* selected = FindShowing(instance.m_SelectedOffer);
    if (!selected) {
        CloseWith(6);
        return;
    }
    // Filled while the bought tile is still active, so its offer counts as shown and is not
    // brought straight back.
    bool shown[cKOROnlineConfig::MaxOffers] = {};
    int lastActive = -1;
    for (int i = 0; i < m_Offers.getCount(); ++i) {
        cMEKOfferComponent* tile = m_Offers[i];
        if (!tile->IsActive())
            continue;
        if (tile->m_OfferIndex >= 0 && tile->m_OfferIndex < cKOROnlineConfig::MaxOffers)
            shown[tile->m_OfferIndex] = true;
        lastActive = i;
    }
    selected->Deactivated();
    --m_ActiveCount;

    cMEKOfferComponent* brought = nullptr;
    const int count = instance.m_OfferList.m_Count < cKOROnlineConfig::MaxOffers ? instance.m_OfferList.m_Count
                                                                                  : cKOROnlineConfig::MaxOffers;
    // Takes the first unshown offer that finds a free tile behind the last active one, so the
    // newcomer joins at the end of the row. With offers 0 and 1 on tiles 0 and 2, offer 2 is tried
    // from tile 3 on. If nothing fits, the remaining tiles just close up.
    for (int offer = 0; offer < count && !brought; ++offer) {
        if (shown[offer])
            continue;
        const cKOROnlineConfig::sBoosterOffer& entry = instance.m_OfferList.m_Offers[offer];
        for (int i = lastActive + 1; i < m_Offers.getCount(); ++i) {
            cMEKOfferComponent* tile = m_Offers[i];
            if (tile->IsActive() || !tile->CanHandle(entry.m_Kind))
                continue;
            tile->Activate();
            tile->Setup(m_BoosterIndex, entry, offer);
            tile->UpdateClipArea(m_OfferClipArea);
            ++m_ActiveCount;
            brought = tile;
            break;
        }
    }
    // UpdateLayoutAnim waits until no active tile carries this mark, the newcomer included.
    for (cMEKOfferComponent* tile : m_Offers)
        if (tile->IsActive())
            tile->m_LayoutAnimating = 1;
    UpdateLayout();
    // Done after UpdateLayout, so the new tile enters from the dummy node's position outside the
    // window.
    if (brought) {
        if (m_OutsideDummy.IsValid())
            if (Qv::Fp::Space* dummy = m_OutsideDummy.AsSpace())
                brought->MoveTo(dummy->getWorldMatrix());
        if (m_PriceKnown && instance.m_PriceLookup)
            brought->SetSKUInfo(*instance.m_PriceLookup);
    }
    // A fresh slide starts its clock at 0; a resumed one moves the tiles on by the time already
    // played.
    if (instance.m_AnimPosition < 0.0f)
        instance.m_AnimPosition = 0.0f;
    else
        SeekLayoutAnim(instance.m_AnimPosition);
    instance.m_State = StateOffersMoving;
}

void cMEKMultiOfferPopupScreen::SeekLayoutAnim(float seconds)
{
    for (cMEKOfferComponent* tile : m_Offers) {
        if (!tile->IsActive() || !tile->m_LayoutAnimating)
            continue;
        // Progress is speed times seconds, added to what the tile has, so the seek is meant for
        // tiles whose slide has just begun.
        tile->m_LayoutProgress += cMEKOfferComponent::SlideSpeed * seconds;
        tile->UpdateLayoutAnim();
    }
}

void cMEKMultiOfferPopupScreen::UpdateLayoutAnim(float dt)
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    // This clock is kept only for resuming; the end of the slide is decided by the tiles' marks.
    instance.m_AnimPosition += dt;
    for (cMEKOfferComponent* tile : m_Offers)
        if (tile->IsActive() && tile->m_LayoutAnimating)
            return;
    instance.m_State = StateClosing;
    m_ClosingDelay = ClosingDelay;
}

void cMEKMultiOfferPopupScreen::OnComponentEvent(int event, int id)
{
    // Clicks count in StateIdle only, so a second click cannot start another purchase while one is
    // running.
    if (!m_Instance || m_Instance->m_State != StateIdle || event != 0)
        return;
    if (id == IdBack) {
        OnDefaultBack();
        return;
    }
    // Back has been handled above, so an id within the list is a tile index; the tile then names
    // the offer it shows at present.
    if (id >= 0 && id < m_Offers.getCount())
        OnOfferSelected(m_Offers[id]->m_OfferIndex);
}

void cMEKMultiOfferPopupScreen::OnOfferSelected(int offerIndex)
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    // Both limits are needed because the configured count may exceed the array.
    if (offerIndex < 0 || offerIndex >= instance.m_OfferList.m_Count || offerIndex >= cKOROnlineConfig::MaxOffers)
        return;
    // Kept in the instance because the animations look the tile up by it after the purchase,
    // possibly in a later showing.
    instance.m_SelectedOffer = offerIndex;
    switch (instance.m_OfferList.m_Offers[offerIndex].m_Kind) {
    case cKOROnlineConfig::sBoosterOffer::KindBuyDefaultPack:
        CreateDefaultPurchaseProcess(0);
        instance.m_State = StateBuying;
        break;
    case cKOROnlineConfig::sBoosterOffer::KindBuyLargerPack:
        CreateDefaultPurchaseProcess(1);
        instance.m_State = StateBuyingStep;
        break;
    case cKOROnlineConfig::sBoosterOffer::KindWatchAd:
        // No ad is started here; the popup closes at once and its result code carries the choice.
        CloseWith(1);
        break;
    default:
        break;
    }
}

void cMEKMultiOfferPopupScreen::CreateDefaultPurchaseProcess(int purchaseType)
{
    cMEKMultiOfferMBoxInstance& instance = *m_Instance;
    // A purchase does not wait for the price lookup: unless the lookup has succeeded, it goes out
    // with price 0 and currency "UNKNOWN".
    float price = 0.0f;
    Qv::String currency(Qv::PureString("UNKNOWN"));
    if (instance.m_PriceLookup && MEKMultiOffer::Finished(*instance.m_PriceLookup) &&
        !MEKMultiOffer::Failed(*instance.m_PriceLookup)) {
        price = instance.m_PriceLookup->GetPrice();
        currency = instance.m_PriceLookup->GetCurrencyCode();
    }
    cMEKBoosterHandler* handler = cMEKBoosterHandler::Get();
    const Qv::PureString code = handler ? handler->GetBoosterCode(m_BoosterIndex) : Qv::PureString();
    instance.m_Purchase = MEKMultiOffer::gServices->CreatePurchase(code, purchaseType, price, currency,
                                                                   instance.m_Quiet != 0);
}

void cMEKMultiOfferPopupScreen::OnDefaultBack()
{
    if (!m_BackEnabled || !m_Instance)
        return;
    if (m_BoosterIndex != 0) {
        // Dropping the instance first makes OnUpdate and the input handlers ignore the popup while
        // it closes.
        m_Instance = nullptr;
        CloseWith(6);
        return;
    }
    // The buy-in token asks first; the countdown runs on meanwhile. A
    // question still up is not asked twice.
    if (m_BackConfirmation && !m_BackConfirmation->IsEnded())
        return;
    // Remembers which instance the question is about, so that OnBackYes can tell whether the same
    // one is still shown.
    m_BackInstance = m_Instance;
    m_BackConfirmation = new cGUIMsgBoxProcess(Qv::PureString("BUYINTOKEN_PURCHASE_CANCEL"), 4, 1, 0);
    m_BackConfirmation->AddFunction(Qv::PureString("GUI_YES"), 0,
                                    cGUIMsgBoxProcess::Function::create<&cMEKMultiOfferPopupScreen::OnBackYes>(this));
    m_BackConfirmation->AddFunction(Qv::PureString("GUI_NO"), 1);
}

void cMEKMultiOfferPopupScreen::OnBackYes(cGUIMsgBoxProcess*)
{
    // The members are cleared before the checks, so even an answer that comes too late leaves room
    // for a new question.
    PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> asked = m_BackInstance;
    m_BackInstance = nullptr;
    m_BackConfirmation = nullptr;
    // The countdown may have closed the popup while the question was shown;
    // then the layer shows nothing of ours, or another box, and the answer
    // closes nothing.
    if (!asked || MEKBoosterPopups::ShownInstance(m_Collection) != asked.Get() || m_Instance != asked ||
        asked->IsCloseEventValid())
        return;
    m_Instance = nullptr;
    CloseWith(6);
}

// A gesture outside the window acts as Back, under the same conditions as the Back button.
void cMEKMultiOfferPopupScreen::OnGestureEvent(GUI::sGestureData& gesture)
{
    if (!m_Instance || m_Instance->m_State != StateIdle)
        return;
    if ((gesture.m_Flags & GUI::sGestureData::FlagClaimed) != 0 || (gesture.m_Type != 1 && gesture.m_Type != 9))
        return;
    if ((gesture.m_Flags & GUI::sGestureData::FlagRayValid) == 0 || !m_WindowArea.IsValid())
        return;
    const Qv::Point3_float origin(gesture.m_RayOrigin[0], gesture.m_RayOrigin[1], gesture.m_RayOrigin[2]);
    const Qv::Vector3_float direction(gesture.m_RayDirection[0], gesture.m_RayDirection[1], gesture.m_RayDirection[2]);
    // A hit beyond 1.5 is taken as a miss of the window. The gesture is then marked as claimed,
    // the same flag this method checks before acting.
    if (m_WindowArea.IntersectSegmentMin(origin, direction) > 1.5f) {
        gesture.m_Flags |= GUI::sGestureData::FlagClaimed;
        OnDefaultBack();
    }
}

void cMEKMultiOfferPopupScreen::OnPreRender()
{
    // The tiles move during a slide, so their clipping is brought up to date before each
    // rendering.
    for (cMEKOfferComponent* tile : m_Offers)
        if (tile->IsActive())
            tile->UpdateClipArea(m_OfferClipArea);
}

void cMEKMultiOfferPopupScreen::Deactivated()
{
    // Only the screen's own count is reset; the instance keeps its state and position for a later
    // activation.
    m_ActiveCount = 0;
    cPopupScreenBase::Deactivated();
}
