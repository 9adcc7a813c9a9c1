/*
 * Runs two purchase screens that share the helpers at the top: cKORStoreScreen with the full offer
 * and cKORStoreItemScreen centred on the active table. OnInitialize fills m_Buttons by id,
 * SetupNodes binds the optional movie nodes, and StartActivation plays clip 0 of m_Anim and has
 * RefreshUI set texts, prices and marks. OnUpdate re-reads the ownership from KORStore and keeps
 * the large picture in step with the focus. OnComponentEvent turns a press on a Buy button into a
 * purchase process and a press on a panel into a confirmation box; a successful purchase leaves
 * through OnBuyFinished.
 */
#include "TOV_GUI/Screens/MEK/KORStoreScreen.h"

#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUITextCreator.h"
#include "GUI/RenderableTextObject.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "TOV_GUI/Screens/RestorePurchases.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/KORStoreButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Screens/MEK/KORConfirmStorePopupScreen.h"
#include "TOV_GUI/Screens/MEK/KORStoreItems.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/format.h"
#include "table_info_holder.h"

namespace KORStoreScreens {

// Both screens use clip 0 for coming in and clip 1 for leaving, and Done then polls the same
// player to see when it has stopped. An index the animation lacks changes nothing on the player.
void PlayClipIndex(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* anim = TOVScreenClips::Player(owner);
    if (!TOVGUIHelpers::HasClip(anim, clip))
        return;
    anim->ActivateClip(clip);
    // Looping is switched off because Done waits for the player to stop: a looping clip would keep
    // OnActivate and OnDeactivate returning false.
    anim->m_Loop = false;
    anim->m_Playing = true;
}

bool Done(const cGUIQVMovieNodeOwner& owner) { return !TOVScreenClips::IsPlaying(owner); }

// Hidden: the button's deactivated step at once (hidden, no touches).
void ShowBuy(cKORStoreButton* button, bool shown)
{
    if (!button)
        return;
    if (shown)
        button->Activate();
    else
        button->Deactivated();
}

// The mark and the Buy button are separate: a caller sets the mark here and hides the button with
// ShowBuy.
void Collected(cKORStoreButton* button, bool shown)
{
    if (button)
        button->SetCollectedIcon(shown);
}

// A missing configuration counts as no best deal, so the badge stays off until there is one.
bool BestDealVisible()
{
    const cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
    return config && config->IsBestDealVisible();
}

// The new box goes straight into a PPtr, so a reference is held before the handler gets it, and
// the returned one lets the screen keep the box in m_Confirm.
PlatformLib::PPtr<cKORConfirmStoreMBoxInstance> OpenConfirm(int item)
{
    PlatformLib::PPtr<cKORConfirmStoreMBoxInstance> instance(new cKORConfirmStoreMBoxInstance(item));
    cGUIMsgBoxHandler::Get()->OpenMsgBox(instance.Get(), 0);
    return instance;
}

Qv::SharedPointer<cGUIQVMovie> MovieOf(const GUI::cGUIScreen* screen)
{
    return screen ? screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
}

// String keys of the table names, read as kTableHeaders[n - 1] for table n: table 2 takes
// IAP_02_NAME. KORStore::TableCount must not grow past these three entries without a new key here.
const char* const kTableHeaders[] = {"IAP_01_NAME", "IAP_02_NAME", "IAP_03_NAME"};

// The large picture at the left of a store screen shows the picture of the
// item whose panel or Buy button holds the focus (the Buy buttons are the
// first `items` buttons, their panels the next `items`, in the same order);
// while the focus is elsewhere it keeps the last one, and before any the
// panel `fallback`'s.
void ShowFocusedPicture(const cGUIQVMovieNodeOwner& picture, const GUI::cGUINavigationLayout* layout,
                        cKORStoreButton* const* buttons, int items, int fallback)
{
    cGUIQVPlaneNode* plane = picture.IsValid() ? picture.AsPlane() : nullptr;
    if (!plane)
        return;
    const GUI::cGUINavigationNode* focused = layout ? layout->GetFocusedNode() : nullptr;
    int item = -1;
    // One pass covers Buy buttons and panels, and the remainder folds both halves onto the same
    // item: with 6 items, buttons 3 and 9 both give item 3. The scan stops at the first match and
    // does not run without a focused node.
    for (int i = 0; focused && i < 2 * items && item < 0; ++i)
        if (buttons[i] && buttons[i]->GetAutoNavNode() == focused)
            item = i % items;
    // No item has the focus: a texture already on the plane stays, and only an empty plane goes on
    // to the fallback.
    if (item < 0 && plane->GetCurrentTexture())
        return;
    if (item < 0)
        item = fallback;
    // A panel sits `items` places after its Buy button, so item 1 of 4 is read from buttons[5].
    // The range check covers a fallback that lies outside the items.
    const cKORStoreButton* panel = item >= 0 && item < items ? buttons[items + item] : nullptr;
    cGUIQVPlaneNode* icon = panel && panel->m_Icon.IsValid() ? panel->m_Icon.AsPlane() : nullptr;
    // What the panel shows: the texture set on it, else its default picture.
    cGUIQVTexture* shown = icon ? (icon->GetCurrentTexture() ? icon->GetCurrentTexture() : icon->GetDefaultTexture())
                                : nullptr;
    // This runs on each update, so the texture is set only when it differs from the one already on
    // the plane.
    if (shown && shown != plane->GetCurrentTexture())
        plane->SetTexture(shown);
}

// The picture must not keep pointing at a panel's texture that goes away.
void ReleasePicture(const cGUIQVMovieNodeOwner& picture)
{
    if (cGUIQVPlaneNode* plane = picture.IsValid() ? picture.AsPlane() : nullptr)
        plane->SetDefaultTexture(false);
}

} // namespace KORStoreScreens

// ---------------------------------------------------------------------------
// cKORStoreScreen

RTI_DEFINE_CLASS(cKORStoreScreen)
void cKORStoreScreen::InitClass(cClassRTIBase* rti, cKORStoreScreen* p) { rti->AddParent<cDelayedActivationScreen>(p); }

cKORStoreScreen::cKORStoreScreen() { m_UseAutoNav = false; }

// The plane may still show a texture that ShowFocusedPicture took from a panel, so it is let go
// before the members are destroyed.
cKORStoreScreen::~cKORStoreScreen() { KORStoreScreens::ReleasePicture(m_Picture); }

// Covers the twelve ids kept in m_Buttons. IdRestore is 13 and so gives null, although
// OnInitialize creates that button too.
cKORStoreButton* cKORStoreScreen::GetButton(int id) const
{
    return id >= 0 && id < ButtonCount ? m_Buttons[id] : nullptr;
}

// Without a movie or a component group this returns early and leaves every m_Buttons entry null,
// which is why the other methods test a button before using it.
void cKORStoreScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    const Qv::SharedPointer<cGUIQVMovie> movie = KORStoreScreens::MovieOf(m_Screen);
    if (!movie || !m_ComponentGroup)
        return;
    // The position in this list is the button's id, so the order must follow eId: the six Buy
    // buttons, then the six panels in the same item order. ShowFocusedPicture also relies on the
    // two halves matching.
    static const char* const paths[ButtonCount] = {
        "Root.Panel.TableCinder.Buy",     "Root.Panel.TableCindersVsWarden.Buy", "Root.Panel.TableCinderHollow.Buy",
        "Root.Panel.RemoveAllAds.Buy",    "Root.Panel.BuyInTokens.Buy",          "Root.Panel.WizardPack.Buy",
        "Root.Panel.TableCinder",         "Root.Panel.TableCindersVsWarden",     "Root.Panel.TableCinderHollow",
        "Root.Panel.RemoveAllAds",        "Root.Panel.BuyInTokens",              "Root.Panel.WizardPack",
    };
    for (int id = 0; id < ButtonCount; ++id)
        m_Buttons[id] = new cKORStoreButton(m_ComponentGroup, movie, Qv::PureString(paths[id]), id, -1.0f);
    // The id 13 lies past the end of m_Buttons, so this pointer is not stored; OnComponentEvent
    // recognises the button by its id alone.
    new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Restore"), IdRestore, -1.0f);
    // Comes last, so that the buttons, the panels and Restore already exist when the registration
    // runs.
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cKORStoreScreen::SetupNodes()
{
    TOVScreenClips::BindOptional(m_Anim, KORStoreScreens::MovieOf(GetScreen()), "Root.Anim");
    TOVScreenClips::BindOptional(m_Picture, KORStoreScreens::MovieOf(GetScreen()), "Root.Picture");
}

void cKORStoreScreen::StartActivation()
{
    KORStoreScreens::PlayClipIndex(m_Anim, 0);
    RefreshUI();
}

bool cKORStoreScreen::OnActivate(float) { return KORStoreScreens::Done(m_Anim); }

void cKORStoreScreen::Deactivate(int param)
{
    cDelayedActivationScreen::Deactivate(param);
    KORStoreScreens::PlayClipIndex(m_Anim, 1);
}

bool cKORStoreScreen::OnDeactivate(float) { return KORStoreScreens::Done(m_Anim); }

// Writes all the titles, prices, marks and Buy states. ApplyOwnership later repeats only the
// ownership part, so a price that changes while the screen is open shows at the next activation.
void cKORStoreScreen::RefreshUI()
{
    using namespace KORStoreScreens;
    // Table n has Buy id n - 1 and panel id n + 5: table 3 uses ids 2 and 8.
    for (int n = 1; n <= KORStore::TableCount; ++n) {
        cKORStoreButton* panel = m_Buttons[IdTable1 + n - 1];
        cKORStoreButton* buy = m_Buttons[IdBuyTable1 + n - 1];
        const bool owned = KORStore::TableOwned(n);
        if (panel)
            panel->SetHeaderText(KORStore::Text(kTableHeaders[n - 1]));
        SetPrice(IdBuyTable1 + n - 1, KORStore::PriceText(KORStore::TableProduct(n)));
        Collected(panel, owned);
        ShowBuy(buy, !owned);
    }
    const bool allOwned = KORStore::AllOwned();
    const bool allAdsRemoved = KORStore::AllAdsRemoved();

    if (m_Buttons[IdRemoveAds])
        m_Buttons[IdRemoveAds]->SetHeaderText(KORStore::Text("IAP_04_NAME"));
    SetPrice(IdBuyRemoveAds, KORStore::PriceText(KORStore::CodeProduct("removeads")));
    Collected(m_Buttons[IdRemoveAds], allOwned);
    ShowBuy(m_Buttons[IdBuyRemoveAds], !(allOwned || allAdsRemoved));

    if (m_Buttons[IdBuyInTokens])
        m_Buttons[IdBuyInTokens]->SetHeaderText(KORStore::Text("IAP_05_NAME"));
    // The buy-in tokens have no ownership test: no collected mark is set and the Buy button is not
    // hidden, so they can be bought again.
    SetPrice(IdBuyBuyInTokens, KORStore::PriceText(KORStore::CodeProduct("buyin50")));

    if (cKORStoreButton* panel = m_Buttons[IdWizardPack]) {
        panel->SetHeaderText(KORStore::Text("IAP_06_NAME"));
        panel->SetDescText(KORStore::Text("IAP_06_DESC_INGAME_SHORT"));
    }
    SetPrice(IdBuyWizardPack, KORStore::PriceText(KORStore::CodeProduct("wizpack")));
    Collected(m_Buttons[IdWizardPack], allOwned);
    // The badge needs both a configuration that shows the best deal and a pack that is still on
    // offer.
    if (m_Buttons[IdWizardPack])
        m_Buttons[IdWizardPack]->SetBestDealVisible(!allOwned && BestDealVisible());
    ShowBuy(m_Buttons[IdBuyWizardPack], !allOwned);
}

// Keeps the text in m_Prices even when the button is missing, so GetPriceText can still answer.
// The id is not checked and must be a Buy id, 0 to 5.
void cKORStoreScreen::SetPrice(int id, const Qv::Ucs2& text)
{
    m_Prices[id] = text;
    if (m_Buttons[id])
        m_Buttons[id]->SetPriceText(text);
}

// Runs on every update, so a purchase or restore that changes the ownership while the screen is
// open shows without a new activation.
void cKORStoreScreen::ApplyOwnership()
{
    using namespace KORStoreScreens;
    for (int n = 1; n <= KORStore::TableCount; ++n) {
        // A table that fails this test keeps the mark and Buy state that RefreshUI gave it.
        if (!KORStore::TableSold(n))
            continue;
        const bool owned = KORStore::TableOwned(n);
        Collected(m_Buttons[IdTable1 + n - 1], owned);
        ShowBuy(m_Buttons[IdBuyTable1 + n - 1], !owned);
    }
    // The ad removal and the wizard pack are judged on the whole set of tables, so they keep their
    // earlier state until AllExist holds.
    if (!KORStore::AllExist())
        return;
    const bool allOwned = KORStore::AllOwned();
    const bool allAdsRemoved = KORStore::AllAdsRemoved();
    Collected(m_Buttons[IdWizardPack], allOwned);
    Collected(m_Buttons[IdRemoveAds], allOwned || allAdsRemoved);
    ShowBuy(m_Buttons[IdBuyRemoveAds], !(allAdsRemoved || allOwned));
    if (m_Buttons[IdWizardPack])
        m_Buttons[IdWizardPack]->SetBestDealVisible(!allOwned && BestDealVisible());
    ShowBuy(m_Buttons[IdBuyWizardPack], !allOwned);
}

void cKORStoreScreen::OnUpdate(float dt)
{
    cDelayedActivationScreen::OnUpdate(dt);
    ApplyOwnership();
    // Each item has two buttons, so ButtonCount / 2 is the 6 items. Fallback 0 shows the first
    // table's picture until an item gets the focus.
    KORStoreScreens::ShowFocusedPicture(m_Picture, m_NavigationLayout, m_Buttons, ButtonCount / 2, 0);
}

void cKORStoreScreen::OpenConfirm(int item) { m_Confirm = KORStoreScreens::OpenConfirm(item); }

// Acts on event 0 alone. The ownership conditions are tested again at the press itself and not
// inferred from which buttons are visible.
void cKORStoreScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    // The purchase processes started below report their result through this callback; the
    // confirmation boxes are opened without it.
    const auto done = Qv::Delegate<void(bool)>::create<&cKORStoreScreen::OnBuyFinished>(this);
    const bool all = KORStore::AllExist();
    const bool allOwned = KORStore::AllOwned();
    const bool allAdsRemoved = KORStore::AllAdsRemoved();
    switch (id) {
    case IdBuyTable1:
    case IdBuyTable2:
    case IdBuyTable3:
        // Buy ids start at 0 and table numbers at 1: IdBuyTable2 is 1 and buys table 2.
        if (KORStore::TableExists(id + 1) && !KORStore::TableOwned(id + 1))
            cKORBuyProcess::CreateBuyTableProcess(id + 1, done);
        break;
    case IdBuyRemoveAds:
        if (all && !allAdsRemoved && !allOwned)
            cKORBuyProcess::CreateBuyRemoveAllAdsProcess(done);
        break;
    case IdBuyBuyInTokens:
        cKORBuyProcess::CreateBuyBuyInTokenProcess(done);
        break;
    case IdBuyWizardPack:
        if (all && !allOwned)
            cKORBuyProcess::CreateBuyWizardPackProcess(done);
        break;
    case IdTable1:
    case IdTable2:
    case IdTable3:
        // Panel ids start at 6 and confirmation items at 0: IdTable2 is 7, so the table is 7 - 5 =
        // 2 and the item 7 - 6 = 1.
        if (KORStore::TableExists(id - 5) && !KORStore::TableOwned(id - 5))
            OpenConfirm(id - 6);
        break;
    case IdRemoveAds:
        if (all && !allOwned && !allAdsRemoved)
            OpenConfirm(cKORConfirmStorePopupScreen::ItemRemoveAds);
        break;
    case IdBuyInTokens:
        OpenConfirm(cKORConfirmStorePopupScreen::ItemBuyInTokens);
        break;
    case IdWizardPack:
        if (all && !allOwned && !allAdsRemoved)
            OpenConfirm(cKORConfirmStorePopupScreen::ItemWizardPack);
        break;
    case IdRestore:
        new cKORRestorePurchasesProcess();
        break;
    default:
        break;
    }
}

// On false the screen stays open with its offers unchanged.
void cKORStoreScreen::OnBuyFinished(bool success)
{
    if (success)
        OnDefaultBack();
}

// ---------------------------------------------------------------------------
// cKORStoreItemScreen

RTI_DEFINE_CLASS(cKORStoreItemScreen)
void cKORStoreItemScreen::InitClass(cClassRTIBase* rti, cKORStoreItemScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

cKORStoreItemScreen::cKORStoreItemScreen() { m_UseAutoNav = false; }

cKORStoreItemScreen::~cKORStoreItemScreen() { KORStoreScreens::ReleasePicture(m_Picture); }

cKORStoreButton* cKORStoreItemScreen::GetButton(int id) const
{
    return id >= 0 && id < ButtonCount ? m_Buttons[id] : nullptr;
}

void cKORStoreItemScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    const Qv::SharedPointer<cGUIQVMovie> movie = KORStoreScreens::MovieOf(m_Screen);
    if (!movie || !m_ComponentGroup)
        return;
    // Each entry carries its own id, so the order of this list is free. The ids must still fill 0
    // to 7, with each panel four places after its Buy button, because ShowFocusedPicture pairs
    // them that way.
    const struct {
        const char* path;
        int id;
    } buttons[] = {
        {"Root.Panel.TableCinders", IdTable1},
        {"Root.Panel.TableCinders.Buy", IdBuyTable1},
        {"Root.Panel.TableCindersVsWarden", IdTable2},
        {"Root.Panel.TableCindersVsWarden.Buy", IdBuyTable2},
        {"Root.Panel.TableCinderHollow", IdTable3},
        {"Root.Panel.TableCinderHollow.Buy", IdBuyTable3},
        {"Root.Panel.WizardPack", IdWizardPack},
        {"Root.Panel.WizardPack.Buy", IdBuyWizardPack},
    };
    for (const auto& button : buttons)
        m_Buttons[button.id] =
            new cKORStoreButton(m_ComponentGroup, movie, Qv::PureString(button.path), button.id, -1.0f);
    new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Restore"), IdRestore, -1.0f);
    m_Screen->AutoRegisterTouchableComponents(true);
}

// SetText and SetTimer skip a node that the movie lacks, while m_Upsell still records the text
// meant for it.
void cKORStoreItemScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = KORStoreScreens::MovieOf(GetScreen());
    TOVScreenClips::BindOptional(m_Anim, movie, "Root.Anim");
    TOVScreenClips::BindOptional(m_Timer, movie, "Root.Panel.Timer");
    TOVScreenClips::BindOptional(m_TopText, movie, "Root.Panel.TopText");
    TOVScreenClips::BindOptional(m_BuyInfo, movie, "Root.Panel.BuyInfo");
    TOVScreenClips::BindOptional(m_BuyInfoLarge, movie, "Root.Panel.BuyInfoLarge");
    TOVScreenClips::BindOptional(m_Picture, movie, "Root.Picture");
}

void cKORStoreItemScreen::StartActivation()
{
    KORStoreScreens::PlayClipIndex(m_Anim, 0);
    RefreshUI();
}

bool cKORStoreItemScreen::OnActivate(float) { return KORStoreScreens::Done(m_Anim); }

void cKORStoreItemScreen::Deactivate(int param)
{
    cDelayedActivationScreen::Deactivate(param);
    KORStoreScreens::PlayClipIndex(m_Anim, 1);
}

bool cKORStoreItemScreen::OnDeactivate(float) { return KORStoreScreens::Done(m_Anim); }

// A missing configuration counts as timer mode, so the countdown texts are the default. With a
// configuration, either flag is enough to leave this mode.
bool cKORStoreItemScreen::IsTimerMode()
{
    const cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
    if (!config)
        return true;
    return !config->IsEggUnlockEnabled() && !config->IsDisabledFreeTableRotation();
}

namespace KORStoreScreens {

void SetText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid() && node.AsTextNode())
        node.SetScaleText(text, -1.0f, 12.0f);
}

// The timer: from the top left at 32 with a smallest size of 12 for its
// caption, or in its own alignment and size for the countdown.
void SetTimer(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text, bool countdown)
{
    cGUIQVTextNode* textNode = node.IsValid() ? node.AsTextNode() : nullptr;
    cRenderableTextObject* object = textNode ? textNode->GetTextObject() : nullptr;
    if (!object)
        return;
    if (countdown)
        node.SetScaleText(text, -1.0f, 12.0f);
    else
        object->SetScaleText(text, GUI::cGUITextCreator::ALIGN_TOP, GUI::cGUITextCreator::ALIGN_LEFT, 32.0f, 12.0f,
                             1.0f, true, 0.0f);
}

} // namespace KORStoreScreens

// The upsell lines are cleared first because each mode fills only some of them, and a line left
// from an earlier activation in another mode would otherwise remain.
void cKORStoreItemScreen::RefreshUI()
{
    using namespace KORStoreScreens;
    const Qv::Ucs2 empty;
    for (int which = UpsellTopText; which <= UpsellBuyInfoLarge; ++which)
        SetUpsell(which, empty);

    for (int n = 1; n <= KORStore::TableCount; ++n) {
        cKORStoreButton* panel = m_Buttons[IdTable1 + n - 1];
        cKORStoreButton* buy = m_Buttons[IdBuyTable1 + n - 1];
        const bool owned = KORStore::TableOwned(n);
        if (panel)
            panel->SetHeaderText(KORStore::Text(kTableHeaders[n - 1]));
        if (buy)
            buy->SetPriceText(KORStore::PriceText(KORStore::TableProduct(n)));
        Collected(panel, owned);
        Collected(buy, owned);
        // A table not owned keeps the group's activation.
        if (owned && buy)
            buy->Deactivated();
    }
    const bool allOwned = KORStore::AllOwned();
    if (cKORStoreButton* panel = m_Buttons[IdWizardPack]) {
        panel->SetHeaderText(KORStore::Text("IAP_06_NAME"));
        panel->SetDescText(KORStore::Text("IAP_06_DESC_INGAME_SHORT"));
    }
    if (m_Buttons[IdBuyWizardPack])
        m_Buttons[IdBuyWizardPack]->SetPriceText(KORStore::PriceText(KORStore::CodeProduct("wizpack")));
    Collected(m_Buttons[IdWizardPack], allOwned);
    ShowBuy(m_Buttons[IdBuyWizardPack], !allOwned);

    // There are three outcomes: timer mode fills the top line and the small info line, egg
    // unlocking fills the large info line, and with neither all the lines stay empty.
    const bool timerMode = IsTimerMode();
    const cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
    if (timerMode) {
        SetUpsell(UpsellTopText, KORStore::Text("UPSELL_REMAINING_TIME"));
        SetUpsell(UpsellBuyInfo, KORStore::Text("UPSELL_DESC"));
    } else if (config && config->IsEggUnlockEnabled()) {
        SetUpsell(UpsellBuyInfoLarge, KORStore::Text("UPSELL_HATCH_EGGS"));
    }

    // The number becomes -1 when no table is found. Outside 1 to TableCount the function ends
    // here, with no further panel hidden and the focus unchanged.
    const Qv::SharedPointer<cTableInfoBase> active = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    const int table = active ? active->contextId : -1;
    if (table < 1 || table > KORStore::TableCount)
        return;
    // This is only a first text: UpdateTimer replaces it on the next update with the countdown or
    // with an empty text.
    if (timerMode)
        SetUpsell(UpsellTimer, KORStore::Text("REMAINING_TIME_FMT"));
    // With table 2 active, Buy ids 0 and 2 and panel ids 4 and 6 are deactivated, while the wizard
    // pack is left alone.
    for (int n = 1; n <= KORStore::TableCount; ++n) {
        if (n == table)
            continue;
        if (m_Buttons[IdBuyTable1 + n - 1])
            m_Buttons[IdBuyTable1 + n - 1]->Deactivated();
        if (m_Buttons[IdTable1 + n - 1])
            m_Buttons[IdTable1 + n - 1]->Deactivated();
    }
    cKORStoreButton* buy = m_Buttons[IdBuyTable1 + table - 1];
    if (buy && m_NavigationLayout)
        m_NavigationLayout->SetFocused(buy->GetAutoNavNode());
}

// The upsell texts all pass through here, which keeps m_Upsell and the nodes in step. `which` is
// not checked and must be an eUpsell value.
void cKORStoreItemScreen::SetUpsell(int which, const Qv::Ucs2& text, bool countdown)
{
    m_Upsell[which] = text;
    // The order must follow eUpsell. The timer's entry only holds its place, since that line goes
    // through SetTimer.
    cGUIQVMovieNodeOwner* nodes[] = {&m_TopText, &m_Timer, &m_BuyInfo, &m_BuyInfoLarge};
    if (which == UpsellTimer)
        KORStoreScreens::SetTimer(m_Timer, text, countdown);
    else
        KORStoreScreens::SetText(*nodes[which], text);
}

// Divides step by step: 93784 seconds give 1 day with 7384 left, then 2 hours with 184 left, then
// 3 minutes and 4 seconds. A negative span counts as 0.
Qv::Ucs2 cKORStoreItemScreen::FormatRemaining(long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    const long long days = seconds / 86400;
    long long rest = seconds % 86400;
    const long long hours = rest / 3600;
    rest %= 3600;
    const long long minutes = rest / 60;
    const long long secs = rest % 60;
    // The parameters refer to their items: these live through the format.
    const Qv::fs64 dayItem(days);
    // The casts to int lose nothing, since the remainders keep hours below 24 and minutes and
    // seconds below 60. The days have no such limit and stay in 64 bits.
    const Qv::fs32 hourItem(int(hours), 2, Qv::FormatPad::zero);
    const Qv::fs32 minuteItem(int(minutes), 2, Qv::FormatPad::zero);
    const Qv::fs32 secondItem(int(secs), 2, Qv::FormatPad::zero);
    const Qv::FormatParameter_Ucs2 params[] = {dayItem, hourItem, minuteItem, secondItem};
    Qv::Ucs2 text;
    text.formatv(KORStore::Text("REMAINING_TIME_FMT"), 4, params);
    return text;
}

// Returns a reference to one function pointer shared by the whole program, so an assignment
// through it holds for every item screen until the next one. The default asks the online
// configuration anew at each call.
cKORStoreItemScreen::tTablesSource& cKORStoreItemScreen::TablesSource()
{
    static tTablesSource source = []() { return cKOROnlineConfig::Get()->GetKORTables(); };
    return source;
}

// Goes by the mode of the tables themselves, not by IsTimerMode. The index is tested before
// m_Tables is read with it, and the line is emptied when there is no countdown to show.
void cKORStoreItemScreen::UpdateTimer()
{
    const cKOROnlineConfig::sKORTables tables = TablesSource()();
    const int index = tables.FindTableByContextID(gActiveTableID);
    if (index < 0 || tables.m_Mode != cKOROnlineConfig::sKORTables::ModeRotation) {
        SetUpsell(UpsellTimer, Qv::Ucs2());
        return;
    }
    const Qv::s64 micro = tables.m_Tables[index].m_TimeLeft.GetMicroseconds();
    // Rounds to the nearest second, since the division alone would cut towards zero: 1500000
    // microseconds become 2 seconds and 1499999 become 1. A negative result is shown as 0 by
    // FormatRemaining.
    const long long seconds = (micro + (micro >= 0 ? 500000 : -500000)) / 1000000;
    SetUpsell(UpsellTimer, FormatRemaining(seconds), true);
}

void cKORStoreItemScreen::OnUpdate(float dt)
{
    using namespace KORStoreScreens;
    cDelayedActivationScreen::OnUpdate(dt);
    UpdateTimer();
    const int table = gActiveTableID;
    // Only the active table is refreshed. RefreshUI has hidden the others, and ShowBuy on one that
    // is not owned would bring its button back.
    if (table >= 1 && table <= KORStore::TableCount && KORStore::TableSold(table)) {
        const bool owned = KORStore::TableOwned(table);
        ShowBuy(m_Buttons[IdBuyTable1 + table - 1], !owned);
        Collected(m_Buttons[IdTable1 + table - 1], owned);
    }
    if (KORStore::AllExist()) {
        const bool allOwned = KORStore::AllOwned();
        Collected(m_Buttons[IdWizardPack], allOwned);
        ShowBuy(m_Buttons[IdBuyWizardPack], !allOwned);
    }
    // The fallback is the active table's item, so table 3 gives 2; without a valid table it is the
    // first item.
    const int shown = table >= 1 && table <= KORStore::TableCount ? table - 1 : 0;
    ShowFocusedPicture(m_Picture, m_NavigationLayout, m_Buttons, ButtonCount / 2, shown);
}

void cKORStoreItemScreen::OpenConfirm(int item) { m_Confirm = KORStoreScreens::OpenConfirm(item); }

void cKORStoreItemScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    const auto done = Qv::Delegate<void(bool)>::create<&cKORStoreItemScreen::OnBuyFinished>(this);
    switch (id) {
    case IdBuyTable1:
    case IdBuyTable2:
    case IdBuyTable3:
        cKORBuyProcess::CreateBuyTableProcess(id + 1, done);
        break;
    case IdBuyWizardPack:
        cKORBuyProcess::CreateBuyWizardPackProcess(done);
        break;
    case IdTable1:
    case IdTable2:
    case IdTable3:
        // Panel ids start at 4 on this screen: IdTable3 is 6, which gives table 6 - 3 = 3 and
        // confirmation item 6 - 4 = 2.
        if (KORStore::TableExists(id - 3) && !KORStore::TableOwned(id - 3))
            OpenConfirm(id - 4);
        break;
    case IdWizardPack:
        OpenConfirm(cKORConfirmStorePopupScreen::ItemWizardPack);
        break;
    case IdRestore:
        new cKORRestorePurchasesProcess();
        break;
    default:
        break;
    }
}

void cKORStoreItemScreen::OnBuyFinished(bool success)
{
    if (success)
        OnDefaultBack();
}
