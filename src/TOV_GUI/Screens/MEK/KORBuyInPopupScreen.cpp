/*
 * Runs a popup that offers three ways on: use a buy-in token, watch a rewarded ad, or go back.
 * Activate picks one token button and one ad button from five looks, StartActivation fills the
 * texts, and OnUpdate then drives the ad button's cooldown and watches a running token purchase.
 * Presses arrive in OnComponentEvent, and a successful answer is written as m_Accepted = 1 on the
 * popup instance just before Close. Token count, network, sign-in, clock and purchase go through a
 * replaceable table of functions, while the ad system, online config and profile are called
 * directly.
 */
#include "TOV_GUI/Screens/MEK/KORBuyInPopupScreen.h"

#include <cmath>

#include "TOV_GUI/Screens/MEK/BuyInScreenResponse.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "applet.h"
#include "base/format.h"
#include "base/log.h"
#include "net.h"
#include "scene/model.h"
#include "string_table.h"
#include "user_profile.h"

namespace {

using TOVGUIHelpers::TableText;

// Indexed by button id, so the order is part of the contract: five token buttons, five ad buttons,
// five centred ad buttons, then Back. Each group of five runs plain, English, V2, V3, V4, because
// Activate adds the variant to a group's first id. Moving an entry here without the ids would show
// the wrong node.
const char* const kButtonNodes[cKORBuyInPopupScreen::ButtonCount] = {
    "Root.Window.BuyIn",          "Root.Window.BuyIn_EN",       "Root.Window.BuyIn_V2",
    "Root.Window.BuyIn_V3",       "Root.Window.BuyIn_V4",       "Root.Window.Ad",
    "Root.Window.Ad_EN",          "Root.Window.Ad_V2",          "Root.Window.Ad_V3",
    "Root.Window.Ad_V4",          "Root.Window.Ad_Centered",    "Root.Window.Ad_EN_Centered",
    "Root.Window.Ad_V2_Centered", "Root.Window.Ad_V3_Centered", "Root.Window.Ad_V4_Centered",
    "Root.Window.Back",
};

// The booster slot and code of the buy-in tokens.
constexpr int kTokenSlot = 0;
constexpr const char* kTokenCode = "buyin";
constexpr Qv::s64 kSecondsPerDay = 86400;
constexpr Qv::s64 kSecondsPerHour = 3600;

// Folds only ASCII letters. The final test requires both strings to end together: "_V" against
// "_V2" leaves the loop at i = 2 with a used up, but b[2] is '2', so they differ.
bool EqualsIgnoringCase(const Qv::PureString& a, const char* b)
{
    const Qv::s32 length = a.length();
    Qv::s32 i = 0;
    for (; i < length && b[i] != 0; ++i) {
        char x = a.chars()[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return i == length && b[i] == 0;
}

// Answers false while no string table exists, so callers then take their plain key.
bool HasKey(const Qv::PureString& key) { return StringTable::sInstance && StringTable::sInstance->getIndex(key) >= 0; }

// --- the real services

int RealTokenCount() { return cMEKBoosterHandler::Get()->GetBoosterNum(kTokenSlot); }
bool RealIsInternet() { return net.IsInternet(); }
bool RealIsSignedIn() { return gQANGameServer.IsSignedIn(); }
bool RealIsClockSynchronised() { return PlatformLib::GameServerTime::Get()->IsSynchronised(); }
// The raw value of the server's UTC time. The ad time stamp in the profile is made by the same
// ToQvTime().getValue() conversion, which is what lets OnUpdate compare the two directly.
Qv::u64 RealServerNow()
{
    return static_cast<Qv::u64>(PlatformLib::GameServerTime::Get()->GetUTCTime(true).ToQvTime().getValue());
}
PlatformLib::PPtr<PlatformLib::Process> RealStartTokenPurchase()
{
    // Count 0 takes the booster's default pack; the price and currency only
    // go into events. Not quiet: the purchase shows its own wait box.
    return PlatformLib::PPtr<PlatformLib::Process>(
        new cMEKBuyBoosterProcess(Qv::PureString(kTokenCode), 0, 0.0f, Qv::String(Qv::PureString("AAA")), false));
}

// Filled by position, so the entries must keep the field order of sServices.
const cKORBuyInPopupScreen::sServices kRealServices = {&RealTokenCount, &RealIsInternet,          &RealIsSignedIn,
                                                       &RealIsClockSynchronised, &RealServerNow, &RealStartTokenPurchase};
const cKORBuyInPopupScreen::sServices* gServices = &kRealServices;

} // namespace

RTI_DEFINE_CLASS(cKORBuyInPopupScreen)
void cKORBuyInPopupScreen::InitClass(cClassRTIBase* rti, cKORBuyInPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

const cKORBuyInPopupScreen::sServices& cKORBuyInPopupScreen::RealServices() { return kRealServices; }

// The table is kept by pointer, not copied, and is shared by every instance of the screen. A
// caller's table must therefore stay alive until another one is set; null brings the real services
// back.
void cKORBuyInPopupScreen::SetServices(const sServices* services)
{
    gServices = services ? services : &kRealServices;
}

cKORBuyInPopupScreen::cKORBuyInPopupScreen() = default;

// Both handlers are bound to this object by delegate, so they must be gone before it is.
// Deactivated drops only the booster handler, which can leave the ad handler registered up to this
// point.
cKORBuyInPopupScreen::~cKORBuyInPopupScreen()
{
    m_BoostersHandler.Unregister();
    m_AdFinishedHandler.Unregister();
}

// ---------------------------------------------------------------------------
// Variants

int cKORBuyInPopupScreen::ChooseVariant(const Qv::PureString& postfix, const Qv::PureString& languageCode)
{
    // The config's postfix outranks the language: "_v3" gives VariantV3 even for "eng", ignoring
    // case. The language decides only when the postfix is none of the three.
    if (EqualsIgnoringCase(postfix, "_V2"))
        return VariantV2;
    if (EqualsIgnoringCase(postfix, "_V3"))
        return VariantV3;
    if (EqualsIgnoringCase(postfix, "_V4"))
        return VariantV4;
    if (languageCode == Qv::PureString("eng"))
        return VariantEnglish;
    return VariantPlain;
}

Qv::PureString cKORBuyInPopupScreen::AdCaptionKey(const Qv::PureString& postfix)
{
    if (postfix == Qv::PureString("_V2"))
        return Qv::PureString("BUYIN_FREE_FOR_AD_V2");
    if (postfix == Qv::PureString("_V3"))
        return Qv::PureString("BUYIN_FREE_FOR_AD_V3");
    if (postfix == Qv::PureString("_V4"))
        return Qv::PureString("BUYIN_FREE_FOR_AD_V4");
    return Qv::PureString("BUYIN_FREE_FOR_AD");
}

void cKORBuyInPopupScreen::CooldownParts(Qv::u64 remainingSeconds, int& minutes, int& seconds)
{
    // Whole days and whole hours are dropped and only the rest is split: 3725 seconds leave 125,
    // which gives 2 minutes and 5 seconds.
    const Qv::u64 within = (remainingSeconds % Qv::u64(kSecondsPerDay)) % Qv::u64(kSecondsPerHour);
    minutes = int(within / 60);
    seconds = int(within % 60);
}

// Owning a token keeps the buy button whatever the config says; the config can withhold it only at
// a count of zero.
bool cKORBuyInPopupScreen::IsDisableBuyButton() const
{
    if (gServices->TokenCount() > 0)
        return false;
    return cQGSOnlineConfigBase::Current().IsBuyInScreenBuyButtonDisabled();
}

// ---------------------------------------------------------------------------
// Screen steps

void cKORBuyInPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    for (int id = 0; id < ButtonCount; ++id) {
        m_Buttons[id] = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString(kButtonNodes[id]), id, true);
        // All buttons are created once, but only Back starts enabled. Activate turns on the ones
        // that the chosen variant needs.
        if (id != ButtonBack)
            m_Buttons[id]->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    }
    m_BackButton = m_Buttons[ButtonBack];
    m_Screen->AutoRegisterTouchableComponents(false);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&m_BackButton->GetNavNode());
}

void cKORBuyInPopupScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    // Old bindings are dropped first, so a node the current movie lacks leaves its owner invalid,
    // and SetText then skips it.
    m_Msg.Invalidate();
    m_TokenNumber.Invalidate();
    m_Or.Invalidate();
    m_Anim.Invalidate();
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    if (!movie)
        return;
    const auto bind = [&movie](cGUIQVMovieNodeOwner& owner, const char* path) {
        if (movie->GetNode(Qv::PureString(path)))
            owner.Set(movie, Qv::PureString(path));
    };
    bind(m_Msg, "Root.Window.Msg");
    bind(m_TokenNumber, "Root.Window.TokenNumber");
    bind(m_Or, "Root.Window.Or");
    // The window's own clip is the popup's in and out animation.
    bind(m_Anim, "Root.Window.Anim");
}

void cKORBuyInPopupScreen::ShowButton(cMEKPopupScreenButton* button, bool shown)
{
    if (!button)
        return;
    if (shown) {
        button->SetFlags(GUI::cGUIComponent::FlagEnabled);
        // The group activates its enabled components; one already running
        // (a popup shown again) is activated here.
        if (m_ComponentGroup && m_ComponentGroup->IsActive())
            button->Activate();
        return;
    }
    // The counterpart of the branch above: a button already running is also taken down here, since
    // this may happen while the group is active.
    button->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    if (button->IsActive())
        button->Deactivated();
}

void cKORBuyInPopupScreen::Activate(int flags)
{
    cPopupScreenBase::Activate(flags);
    if (flags != cKORBuyInMBoxInstance::ActivationValue)
        return;
    // Starts again from Back alone, because an earlier showing may have enabled buttons of another
    // variant.
    for (int id = 0; id < ButtonCount; ++id)
        ShowButton(m_Buttons[id], id == ButtonBack);
    const Qv::String postfix = cQGSOnlineConfigBase::Current().GetBuyInMesssageKeyPostfix();
    const int variant = ChooseVariant(postfix, gApplet.GetLanguageCode());
    const bool withheld = IsDisableBuyButton();
    m_TokenButton = m_Buttons[ButtonToken + variant];
    // Without a token button beside it, the ad button uses its centred node. Postfix "_V3" with
    // buying withheld shows Root.Window.Ad_V3_Centered and Back; otherwise Root.Window.BuyIn_V3
    // and Root.Window.Ad_V3 appear with Back.
    m_AdButton = m_Buttons[(withheld ? ButtonAdCentered : ButtonAd) + variant];
    if (!withheld)
        ShowButton(m_TokenButton, true);
    ShowButton(m_AdButton, true);
    if (m_NavigationLayout && m_BackButton)
        m_NavigationLayout->SetDefaultNode(&m_BackButton->GetNavNode());
    AskAdAvailability();
    UpdateAdButton();
}

void cKORBuyInPopupScreen::AskAdAvailability()
{
    // The answer is kept in m_AdAvailable and reused by UpdateAdButton. It is asked for on
    // activation and again when a shown cooldown ends, not on each update.
    m_AdAvailable = cAdSystemManager::Get().IsRewardedAdAvailable(AdPlacement, false);
}

void cKORBuyInPopupScreen::UpdateAdButton()
{
    if (!m_AdButton)
        return;
    if (m_AdAvailable)
        m_AdButton->Enable();
    else
        m_AdButton->Disable();
}

void cKORBuyInPopupScreen::SetText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid())
        node.SetScaleText(text, -1.0f, MinimumFontSize);
}

// Relies on Activate for m_TokenButton; without one the caption is stored but not set on a button.
void cKORBuyInPopupScreen::StartActivation()
{
    const Qv::String postfix = cQGSOnlineConfigBase::Current().GetBuyInMesssageKeyPostfix();
    Qv::EmbeddedString<96> key;
    // Postfix "_V2" makes the key BUYIN_FOR_TOKEN_V2. If the string table has no such entry, the
    // plain BUYIN_FOR_TOKEN is used, so a new postfix still gets a text.
    key.format("BUYIN_FOR_TOKEN%n", Qv::PureString(postfix));
    m_TokenTextKey = HasKey(key.view()) ? Qv::String(key.view()) : Qv::String(Qv::PureString("BUYIN_FOR_TOKEN"));
    Qv::EmbeddedUcs2<256> tokenText;
    tokenText.format(TableText(m_TokenTextKey), Qv::fs32(1));
    const bool withheld = IsDisableBuyButton();
    // With the buy button withheld there is nothing to choose between, so the "or" text and the
    // token caption are blanked too.
    m_OrText = Qv::Ucs2(withheld ? TOVGUIHelpers::EmptyText() : TableText(Qv::PureString("OR")));
    SetText(m_Or, m_OrText);
    m_TokenCaption = withheld ? Qv::Ucs2() : Qv::Ucs2(tokenText.view());
    if (m_TokenButton)
        m_TokenButton->SetCaption(m_TokenCaption);

    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
    auto* instance = layer ? dynamic_cast<cKORBuyInMBoxInstance*>(layer->GetShownInstance()) : nullptr;
    // A missing instance is only logged. The popup still runs, and each later write of m_Accepted
    // checks m_Instance first.
    if (!instance)
        GUI::log_gui.log_(Qv::LogWarning, "buy-in popup shown without its buy-in instance");
    m_Instance = instance;

    SetText(m_Msg, TableText(Qv::PureString("BUYIN_YOUVE_LOST_YOUR_LAST_BALL")));
    m_BoostersHandler.Register(cMEKBoosterHandler::Get()->m_BoostersChangedEvent,
                               Qv::Delegate<void()>::create<&cKORBuyInPopupScreen::OnBoostersChanged>(this));
    // Called by hand because the event reports only changes; the first token number has to be
    // filled in here.
    OnBoostersChanged();
    cPopupScreenBase::StartActivation();
    // OnResolutionChanged gives up while the movie is not shown, so it follows the base class's
    // start step.
    OnResolutionChanged();
}

void cKORBuyInPopupScreen::OnBoostersChanged()
{
    Qv::EmbeddedUcs2<128> text;
    text.format(TableText(Qv::PureString("BUYIN_NUMBER")), Qv::fs32(gServices->TokenCount()));
    m_TokenNumberText = Qv::Ucs2(text.view());
    SetText(m_TokenNumber, m_TokenNumberText);
}

void cKORBuyInPopupScreen::SetAdCaption(const Qv::PureString& key, const Qv::PureUcs2& text)
{
    m_AdCaptionKey = key;
    m_AdCaption = Qv::Ucs2(text);
    if (m_AdButton)
        m_AdButton->SetCaption(text);
}

void cKORBuyInPopupScreen::OnUpdate(float)
{
    if (m_AdButton) {
        // Without a synchronised clock the cooldown cannot be judged, so the ad stays disabled and
        // its caption is left as it was.
        if (!gServices->IsClockSynchronised()) {
            m_AdButton->Disable();
        } else {
            const Qv::u64 now = gServices->ServerNow();
            const Qv::u64 stamp = userProfile.m_GameServer.m_Values.watchAdTimeStamp;
            const Qv::String postfix = cQGSOnlineConfigBase::Current().GetBuyInMesssageKeyPostfix();
            if (now >= stamp) {
                const Qv::PureString key = AdCaptionKey(postfix);
                SetAdCaption(key, TableText(key));
                // Runs once per cooldown: the flag is set while the countdown shows, and the first
                // update after it ends asks the ad system afresh, since the earlier answer may be
                // out of date.
                if (m_CooldownShown) {
                    m_CooldownShown = false;
                    AskAdAvailability();
                }
                UpdateAdButton();
            } else {
                // This branch has now < stamp, so the unsigned subtraction cannot wrap. The raw
                // difference is turned into seconds and rounded to the nearest: 125.4 becomes 125
                // and shows as 02 and 05.
                const double left = Qv::BigTime(static_cast<Qv::s64>(stamp - now)).toDoubleSeconds();
                const Qv::u64 remaining = static_cast<Qv::u64>(std::llround(left));
                int minutes = 0;
                int seconds = 0;
                CooldownParts(remaining, minutes, seconds);
                Qv::EmbeddedString<96> key;
                key.format("BUYIN_FREE_FOR_AD_COOLDOWN%n", Qv::PureString(postfix));
                const Qv::PureString chosen =
                    HasKey(key.view()) ? key.view() : Qv::PureString("BUYIN_FREE_FOR_AD_COOLDOWN");
                Qv::EmbeddedUcs2<256> text;
                text.format(TableText(chosen), Qv::fs32(minutes, 2, Qv::FormatPad::zero),
                            Qv::fs32(seconds, 2, Qv::FormatPad::zero));
                SetAdCaption(chosen, text.view());
                m_AdButton->Disable();
                m_CooldownShown = true;
            }
        }
    }
    CheckTokenPurchase();
}

// Polled from OnUpdate, as the purchase process runs on its own. A purchase that is unfinished,
// failed or cancelled leaves the popup open, so the player can choose again.
void cKORBuyInPopupScreen::CheckTokenPurchase()
{
    if (!m_TokenPurchase)
        return;
    PlatformLib::Process& purchase = *m_TokenPurchase;
    if (purchase.GetState() != PlatformLib::eProcessState::Finished || purchase.HasError() ||
        purchase.IsCanceled())
        return;
    // Cleared before closing so that a further update cannot accept and close a second time. This
    // may release the process, so the purchase reference must not be used below.
    m_TokenPurchase = nullptr;
    if (m_Instance)
        m_Instance->m_Accepted = 1;
    Close(0);
}

void cKORBuyInPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    // The range covers both the normal and the centred ad buttons, as their ids lie together just
    // before Back.
    if (id >= ButtonAd && id < ButtonBack) {
        cBuyInScreenResponse(0, 0).Trigger();
        // The next ad time is stored before the ad is shown, so the cooldown starts whether or not
        // the ad then succeeds.
        userProfile.m_GameServer.m_Values.watchAdTimeStamp =
            static_cast<Qv::u64>(cKOROnlineConfig::Get()->GetNextAdAvailableTime().ToQvTime().getValue());
        cAdSystemManager& ads = cAdSystemManager::Get();
        // Registered before the ad is started, so a result reported during ShowRewardedAd still
        // reaches OnAdFinished.
        m_AdFinishedHandler.Register(ads.m_AdFinishedEvent,
                                     Qv::Delegate<void(bool)>::create<&cKORBuyInPopupScreen::OnAdFinished>(this));
        ads.ShowRewardedAd(AdPlacement);
        return;
    }
    if (id >= ButtonToken && id < ButtonAd) {
        OnBuyIn();
        return;
    }
    if (id == ButtonBack) {
        cBuyInScreenResponse(2, 0).Trigger();
        // Closing with 6 means no buy-in: Back and a failed ad both use it and leave m_Accepted
        // alone. A token closes with 0 and a watched ad with 2.
        Close(6);
    }
}

// The system back action takes the same path as the Back button, so it triggers the same response
// event and closes with the same value.
void cKORBuyInPopupScreen::OnDefaultBack() { OnComponentEvent(0, ButtonBack); }

void cKORBuyInPopupScreen::OpenMessage(const char* key)
{
    m_MessageBox = new cGUIMsgBoxProcess(Qv::PureString(key), 4, 1, 0);
    m_MessageBox->AddFunction(Qv::PureString("MBOK"), 0,
                              cGUIMsgBoxProcess::Function::create<&cKORBuyInPopupScreen::OnSignInError>(this));
}

// The checks run in a fixed order. A token in hand is accepted at once, with no need for a
// connection or sign-in. With none, the player must be online and then signed in before a purchase
// starts; otherwise a message opens and the popup stays. Starting the purchase does not close the
// popup: CheckTokenPurchase does that once it has succeeded.
void cKORBuyInPopupScreen::OnBuyIn()
{
    cBuyInScreenResponse(1, 0).Trigger();
    if (gServices->TokenCount() > 0) {
        if (m_Instance)
            m_Instance->m_Accepted = 1;
        Close(0);
        return;
    }
    if (!gServices->IsInternet()) {
        OpenMessage("GO_ONLINE");
        return;
    }
    if (gServices->IsSignedIn()) {
        m_TokenPurchase = gServices->StartTokenPurchase();
        return;
    }
    OpenMessage("QGS_SIGNIN_ERROR");
}

void cKORBuyInPopupScreen::OnAdFinished(bool error)
{
    // One registration serves one ad; the next press of an ad button registers again.
    m_AdFinishedHandler.Unregister();
    if (error) {
        Close(6);
        return;
    }
    if (m_Instance)
        m_Instance->m_Accepted = 1;
    Close(2);
}

// The OK callback of both messages, offline and not signed in. It does nothing, so the player
// returns to the open popup.
void cKORBuyInPopupScreen::OnSignInError(cGUIMsgBoxProcess*) {}

void cKORBuyInPopupScreen::Deactivated()
{
    m_BoostersHandler.Unregister();
    cPopupScreenBase::Deactivated();
}

// Moves two anchor nodes of the window's model to corners of the camera's view, so that they
// follow the screen's shape. It quietly does nothing when the camera, the window node or its model
// is absent, and a missing anchor is skipped on its own.
void cKORBuyInPopupScreen::OnResolutionChanged()
{
    // Only a shown movie has its model's world matrices to place.
    if (!m_Screen || !m_Screen->GetMovie() || !m_Screen->GetMovie()->IsShown())
        return;
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
    const Qv::Fp::Camera* camera = layer ? layer->GetCurrentCamera() : nullptr;
    cGUIQVMovieNode* node = m_Screen->GetMovie()->GetNode(Qv::PureString("Root.Window"));
    auto* window = node && node->GetType() == eGUIMovieNode_Model ? static_cast<cGUIQVModelNode*>(node) : nullptr;
    Qv::Fp::Model* model = window ? window->GetModel() : nullptr;
    if (!camera || !model)
        return;
    const auto anchor = [model](const char* name) -> Qv::Fp::Transformable* {
        Qv::Fp::Space* found = model->findSpaceByName(Qv::PureString(name));
        // The kind is checked before the static cast, as a space found by name need not be a
        // Transformable.
        return found && found->isKindOf(Qv::Fp::Transformable::m_stypeInfo) ? static_cast<Qv::Fp::Transformable*>(found)
                                                                             : nullptr;
    };
    const auto place = [](Qv::Fp::Transformable& space, const Qv::Point3_float& world) {
        Qv::Matrix_float matrix = space.getWorldMatrix();
        // Only x and y of the translation are replaced; depth, rotation and scale stay as the
        // model has them.
        matrix.m[12] = world.x;
        matrix.m[13] = world.y;
        space.setWorldMatrix(matrix);
    };
    if (Qv::Fp::Transformable* top = anchor("dummy_resolution_top"))
        place(*top, camera->unproject(Qv::Point3_float(-1.0f, 1.0f, 0.0f)));
    if (Qv::Fp::Transformable* bottom = anchor("dummy_resolution_bottom")) {
        const int orientation = GetOrientation();
        if (orientation == 1 || orientation == 3) {
            place(*bottom, camera->unproject(Qv::Point3_float(1.0f, 1.0f, 0.0f)));
        } else {
            Qv::Point3_float world = camera->unproject(Qv::Point3_float(1.0f, -1.0f, 0.0f));
            // In the other orientations the corner (1, -1) is mirrored across x = 0: an
            // unprojected x of 5 is placed at -5, with y unchanged.
            world.x = -world.x;
            place(*bottom, world);
        }
    }
    // The anchors were moved directly in the model, so the window node's world matrix is marked
    // stale and rebuilt at once rather than left at its old value.
    window->InvalidateWorldMatrix();
    window->ValidateWorldMatrix();
}
