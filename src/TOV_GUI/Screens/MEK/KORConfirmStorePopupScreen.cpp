/*
 * Shows one store item for confirmation, starts its purchase on Buy and takes the player out of
 * the store once the purchase succeeds. The item number travels in the message-box instance.
 * StartActivation reads it there, looks it up in the item table and fills the panel that suits it.
 * Buy then picks the purchase process from the same number, while the popup closes without waiting
 * for the outcome. The outcome arrives later through OnBuyFinished, so nothing there may count on
 * the popup still being open.
 */
#include "TOV_GUI/Screens/MEK/KORConfirmStorePopupScreen.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Screens/MEK/KORStoreItems.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "base/log.h"

namespace KORConfirmStore {

// An item is sold either as a table, by its context id, or by a purchase code. ProductOf looks at
// the code first, so tableContextId counts only where code is null.
struct sItem {
    int tableContextId; // 0: sold by a purchase code
    const char* code;
    const char* headerKey;
    const char* descKey;
    const char* picture; // null: none
};

// Indexed directly by the eItem value, so the rows must stay in the enum's order. Entry 3, for
// example, is ItemRemoveAds and sells by the code "removeads". A new item needs a row here, an
// enum value and a case in HandleBuy.
const sItem kItems[] = {
    {1, nullptr, "IAP_01_NAME", "IAP_01_DESC_INGAME", "gui_store_item_art_Cinders.qvt"},
    {2, nullptr, "IAP_02_NAME", "IAP_02_DESC_INGAME", "gui_store_item_art_KOR.qvt"},
    {3, nullptr, "IAP_03_NAME", "IAP_03_DESC_INGAME", "gui_store_item_art_CinderHollow.qvt"},
    {0, "removeads", "IAP_04_NAME", "IAP_04_DESC_INGAME", "gui_store_item_art_RemoveAds.qvt"},
    {0, "buyin50", "IAP_05_NAME", "IAP_05_DESC_INGAME", nullptr},
    {0, "wizpack", "IAP_06_NAME", "IAP_06_DESC_INGAME", nullptr},
};
constexpr int kItemCount = int(sizeof(kItems) / sizeof(kItems[0]));

// A node that was not bound is skipped, so a movie lacking one of the optional nodes still opens
// the popup.
void Shown(cGUIQVMovieNodeOwner& node, bool shown)
{
    if (!node.IsValid())
        return;
    if (shown)
        node.Show();
    else
        node.Hide();
}

void SetPicture(const cGUIQVMovieNodeOwner& node, cGUIQVTexture* texture)
{
    if (cGUIQVPlaneNode* plane = node.IsValid() ? node.AsPlane() : nullptr)
        plane->SetTexture(texture);
}

// Both checks are needed: a bound node may be of another kind than text, and then it is left
// alone.
void Fitted(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text, float size)
{
    if (node.IsValid() && node.AsTextNode())
        node.SetScaleText(text, size, 12.0f);
}

} // namespace KORConfirmStore

// The item is stored unchecked. ProductOf and StartActivation test its range before they index the
// table.
cKORConfirmStoreMBoxInstance::cKORConfirmStoreMBoxInstance(int item)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue), m_Item(item)
{
}

RTI_DEFINE_CLASS(cKORConfirmStorePopupScreen)
void cKORConfirmStorePopupScreen::InitClass(cClassRTIBase* rti, cKORConfirmStorePopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

// The icon's texture is looked up among the preloaded ones and not created here, so the popup
// takes it off the plane and does not destroy it.
cKORConfirmStorePopupScreen::~cKORConfirmStorePopupScreen() { KORConfirmStore::SetPicture(m_TableIcon, nullptr); }

// Item 1 has no code and gives the product of table context 2; item 4 gives the product of the
// code "buyin50". A number outside 0 to 5 gives an empty string.
Qv::String cKORConfirmStorePopupScreen::ProductOf(int item)
{
    if (item < 0 || item >= KORConfirmStore::kItemCount)
        return Qv::String();
    const KORConfirmStore::sItem& entry = KORConfirmStore::kItems[item];
    return entry.code ? KORStore::CodeProduct(entry.code) : KORStore::TableProduct(entry.tableContextId);
}

void cKORConfirmStorePopupScreen::OnInitialize(Qv::LoadRepository&)
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    if (!movie || !m_ComponentGroup)
        return;
    // The ids given here come back in OnComponentEvent, which tells the buttons apart by them
    // alone.
    m_BuyButton = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Buy"), IdBuy, true);
    new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Cancel"), IdCancel, true);
    m_Screen->AutoRegisterTouchableComponents(true);
    // The layout focuses its default node at every activation; Buy is the
    // one a key press shows first.
    if (m_NavigationLayout) {
        m_NavigationLayout->SetDefaultNode(m_BuyButton->GetAutoNavNode());
        m_NavigationLayout->SetFocused(m_BuyButton->GetAutoNavNode());
    }
}

void cKORConfirmStorePopupScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    const MEKBoosterPopups::sNodeBinding nodes[] = {
        {&m_Desc, "Root.Window.Desc"},
        {&m_Table, "Root.Window.Table"},
        {&m_TableHeader, "Root.Window.Table.Header"},
        {&m_TableIcon, "Root.Window.Table.Icon"},
        {&m_TableCollected, "Root.Window.Table.CollectedIcon"},
        {&m_WizardPack, "Root.Window.WizardPack"},
        {&m_WizardPackHeader, "Root.Window.WizardPack.Header"},
        {&m_WizardPackBestDeal, "Root.Window.WizardPack.BestDeal"},
        {&m_WizardPackCollected, "Root.Window.WizardPack.CollectedIcon"},
        {&m_BuyInToken, "Root.Window.BuyInToken"},
        {&m_BuyInTokenHeader, "Root.Window.BuyInToken.Header"},
    };
    MEKBoosterPopups::BindNodes(movie, nodes, int(sizeof(nodes) / sizeof(nodes[0])));
    cPopupScreenBase::SetupNodes();
}

void cKORConfirmStorePopupScreen::StartActivation()
{
    using namespace KORConfirmStore;
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
    // Without a popup layer the instance is null, and the opening goes on as for an unknown item.
    m_Instance = PlatformLib::PPtr<cGUIMsgBoxInstance>(layer ? layer->GetShownInstance() : nullptr);
    // The texts of the previous opening are cleared first, because the block below is skipped when
    // the item is unknown.
    Fitted(m_Desc, Qv::PureUcs2(), 0.0f);
    m_HeaderText = Qv::Ucs2();
    m_DescText = Qv::Ucs2();
    m_BuyCaption = Qv::Ucs2();
    const auto* instance = dynamic_cast<const cKORConfirmStoreMBoxInstance*>(m_Instance.Get());
    // An instance of another type leaves -1. That fails the range check below, and HandleBuy then
    // starts no purchase.
    m_Item = instance ? instance->m_Item : -1;
    if (m_Item >= 0 && m_Item < kItemCount) {
        const sItem& item = kItems[m_Item];
        // The ad removal shares the tables' panel, so items 0 to 3 all use it. The comparison
        // relies on ItemRemoveAds following the three tables in the enum.
        const bool table = m_Item <= ItemRemoveAds;
        // All three panels are set each time, so the one shown for an earlier item disappears.
        Shown(m_Table, table);
        Shown(m_BuyInToken, m_Item == ItemBuyInTokens);
        Shown(m_WizardPack, m_Item == ItemWizardPack);
        cGUIQVMovieNodeOwner& header =
            table ? m_TableHeader : (m_Item == ItemBuyInTokens ? m_BuyInTokenHeader : m_WizardPackHeader);
        m_HeaderText = KORStore::Text(item.headerKey);
        Fitted(header, m_HeaderText, 0.0f);

        // One product string serves both the event and the price, so they cannot disagree about
        // the item.
        const Qv::String product = ProductOf(m_Item);
        cZoruzozPopupScreenActivatedWithParamsEvent(Qv::String(m_Screen ? m_Screen->GetName() : Qv::PureString()), product)
            .Trigger();
        m_BuyCaption = KORStore::PriceText(product);
        if (m_BuyButton)
            m_BuyButton->SetCaption(m_BuyCaption);

        // Only the shared table panel has an icon node to fill; the tokens and the wizard pack
        // have a null picture.
        if (table && item.picture) {
            Qv::String name;
            const Qv::PureString path = GUI::gGUI.GetParamHolder() ? GUI::gGUI.GetParamHolder()->GetGFxPath()
                                                                     : Qv::PureString();
            // Path and file name are joined with no separator, so the path has to bring its own
            // ending.
            name.format(Qv::PureString("%n%n"), path, Qv::PureString(item.picture));
            cGUIQVTexture* texture = GUI::gGUI.GetGraphicsLib().GetPreloadedTextureByName(name);
            // A missing picture is only logged. The popup still opens, and SetPicture receives the
            // null.
            if (!texture)
                GUI::log_gui.log_(Qv::LogNotice, "the store picture %n is not preloaded", name);
            SetPicture(m_TableIcon, texture);
        }
        m_DescText = KORStore::Text(item.descKey);
        Fitted(m_Desc, m_DescText, -1.0f);
        if (m_Item == ItemWizardPack) {
            cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
            // The best-deal mark needs an existing configuration that asks for it. GetIfCreated is
            // tested for null, and without a configuration the mark is hidden.
            Shown(m_WizardPackBestDeal, config && config->IsBestDealVisible());
        }
    }
    // These stand outside the range check, so they also apply when the item is unknown.
    Shown(m_TableCollected, false);
    Shown(m_WizardPackCollected, false);
    cPopupScreenBase::StartActivation();
}

void cKORConfirmStorePopupScreen::OnComponentEvent(int event, int id)
{
    // OnDefaultBack sends event 0 with IdCancel through here, so the back key and the Cancel
    // button share one path.
    if (event != 0)
        return;
    if (id == IdCancel) {
        Close(1);
    } else if (id == IdBuy) {
        HandleBuy();
        // The 0 says that Buy was pressed, not that the purchase went through.
        Close(0);
    }
}

void cKORConfirmStorePopupScreen::HandleBuy()
{
    // The callback is bound to this object, so the popup object has to outlive the purchase even
    // though it is closed by then.
    const auto done = Qv::Delegate<void(bool)>::create<&cKORConfirmStorePopupScreen::OnBuyFinished>(this);
    switch (m_Item) {
    case ItemTable1:
    case ItemTable2:
    case ItemTable3:
        // Table ids start at 1 and items at 0: ItemTable3, which is 2, buys table 3. This must
        // agree with the ids in kItems.
        cKORBuyProcess::CreateBuyTableProcess(m_Item + 1, done);
        break;
    case ItemRemoveAds:
        cKORBuyProcess::CreateBuyRemoveAllAdsProcess(done);
        break;
    case ItemBuyInTokens:
        cKORBuyProcess::CreateBuyBuyInTokenProcess(done);
        break;
    case ItemWizardPack:
        cKORBuyProcess::CreateBuyWizardPackProcess(done);
        break;
    default:
        break;
    }
}

void cKORConfirmStorePopupScreen::OnBuyFinished(bool success)
{
    // After a failed purchase the player stays on the store screen that opened the popup.
    if (!success)
        return;
    auto* screens =
        dynamic_cast<GUI::cGUIScreenCollection*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    if (screens)
        screens->NavBack(1, 0, 0);
}
