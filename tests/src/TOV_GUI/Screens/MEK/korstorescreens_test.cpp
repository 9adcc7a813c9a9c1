// The store, the store item screen and the purchase confirmation popup on
// the program's own movies: prices only from the cache ("BUY" otherwise),
// the ownership rules and the taps they allow, restores, the popup's item
// groups, its event and its Buy and Cancel, the countdown and the upsell
// texts of the store item, and the way back after a successful purchase.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "cross_promotion_gates.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/KORStoreButton.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORConfirmStorePopupScreen.h"
#include "TOV_GUI/Screens/MEK/KORStoreScreen.h"
#include "base/memoryinputstream.h"
#include <cstring>
#include "preview_table_info.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"
#include "producttestkit.h"

namespace korstorescreens_test {

namespace Params = PlatformLib::GameServerTelemetryParameters;

// Reads in binary mode, so the text arrives byte for byte. A file that cannot be opened gives an
// empty string and no error here.
std::string ReadGuiSource(const std::string& name)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps only the low byte of each unit, which is enough for the plain ASCII texts used here. Other
// characters would come out wrong.
std::string Narrow(const Qv::PureUcs2& text)
{
    std::string narrow;
    for (int i = 0; i < text.length(); ++i)
        narrow += char(text.units()[i]);
    return narrow;
}

// The length is passed explicitly and must match the text: "2,99 E" has 6 units.
Qv::Ucs2 Price()
{
    Qv::Ucs2 text;
    text.set("2,99 E", 6);
    return text;
}

std::string Narrow(const Qv::PureString& text) { return std::string(text.chars(), size_t(text.length())); }


// An invalid node counts as hidden. A check that something is not shown therefore also passes when
// the movie has no such node, while a check that it is shown proves both.
bool NodeShown(const cGUIQVMovieNodeOwner& node) { return node.IsValid() && node.GetNode()->IsVisible(); }

// The string table for these tests, as keys in brackets and texts in braces. The short texts let a
// check tell which key was used, for example "Two" for the second table's name. A text the tests
// compare has to be listed here.
const char* const kTexts = "<UTF-8>\n[BUY]{Buy}\n[IAP_01_NAME]{One}\n[IAP_02_NAME]{Two}\n[IAP_03_NAME]{Three}\n"
                           "[IAP_01_DESC_INGAME]{Desc one}\n[IAP_02_DESC_INGAME]{Desc two}\n"
                           "[IAP_05_NAME]{Tokens}\n[IAP_05_DESC_INGAME]{Desc tokens}\n[IAP_06_NAME]{Wizard}\n"
                           "[IAP_06_DESC_INGAME]{Desc wizard}\n[REMAINING_TIME_FMT]{%nd %n:%n:%n}\n"
                           "[UPSELL_REMAINING_TIME]{Changes in}\n[UPSELL_DESC]{Buy it}\n[UPSELL_HATCH_EGGS]{Eggs}\n";

// Runs the store screens in a small menu with two layers, one for the screens and one for the
// popup. Each test opens a screen, sends component events to its handler and drives frames until
// the layers reach the expected state. Purchases are only recorded, and the tests report their
// outcome themselves through OnBuyFinished.
class StoreScreensTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        // Built on first use and shared by all tests of this fixture. It is never deleted, so each
        // driver can refer to it.
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            // These configurations are read from the GUI sources and placed beside the program's
            // own packages, where the menu below finds them by name.
            for (const char* name : {"kor_store_screen.cfg", "kor_store_item_screen.cfg", "kor_confirm_store.cfg",
                                     "offer_bg.cfg", "offer_bg_p.cfg"})
                p->config[name] = ReadGuiSource(std::string("configs/") + name);
            // "Other" reuses the store's movie with a plain handler. It gives the tests a screen
            // to come from, so that going back has a destination. The popup layer is separate,
            // which is why a popup can be active while the store remains the current screen.
            p->config["kor_store_menu.cfg"] =
                "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
                "  Other = { Movie = kor_store_screen.cfg Handler = { Class = cDelayedActivationScreen } }\n"
                "  KORStoreScreen = { Movie = kor_store_screen.cfg Handler = { Class = cKORStoreScreen } }\n"
                "  KORStoreItemScreen = { Movie = kor_store_item_screen.cfg Handler = { Class = cKORStoreItemScreen } }\n"
                "}\n"
                "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
                "  LandscapeMovie = offer_bg.cfg PortraitMovie = offer_bg_p.cfg\n"
                "  ConfirmStoreScreen = { Handler = cKORConfirmStorePopupScreen Movie = kor_confirm_store.cfg } }\n";
            // A fatal assertion cannot be used in a function that returns a value, so a failed
            // write is reported and the packages are still returned.
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    // The tables, texts and price cache are in place before the menu is created, because the
    // screens read them when they activate.
    void SetUp() override
    {
        // The holder is shared by the whole program. Its entries are kept here and replaced by
        // three tables for the length of the test.
        m_Saved = gTableInfoHolder.entries;
        gTableInfoHolder.entries.removeAll();
        for (int id = 1; id <= 3; ++id)
            AddTable(id);
        TableCatalogue::adsRemoved = false;
        gActiveTableID = 2;
        StringTable::createInstance();
        Qv::MemoryInputStream stream(kTexts, Qv::s32(std::strlen(kTexts)));
        StringTable::sInstance->readList(stream);
        StringTable::sInstance->addFile(Qv::PureString("/nonexistent/none"), true, false);
        // The cache is static, so a price left by another test would replace the expected "Buy".
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        zztest::clearRecordedCalls();
        // Keeps a started purchase from completing on its own, so a test can check the time
        // between the tap and the success.
        cKORBuyProcess::SetHoldForTest(true);
        cKOROnlineConfig::Get();
        delete cGUIMsgBoxHandler::GetIfCreated();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("kor_store_menu.cfg"));
        // The driver gets the menu before the creation result is checked, so a failed creation
        // still ends with the menu handed over.
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        // The cast gives null when the layer is missing or has another class, and the assertions
        // below then stop the test before it uses the pointer.
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        m_Popups = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        ASSERT_NE(m_Screens, nullptr);
        ASSERT_NE(m_Popups, nullptr);
    }
    // Open boxes are ended while the driver can still run frames. The driver goes next, so that no
    // screen is left when the tables and texts it reads are replaced.
    void TearDown() override
    {
        zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        cKORBuyProcess::SetHoldForTest(false);
        cKORStoreItemScreen::TablesSource() = s_DefaultSource;
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        TableCatalogue::adsRemoved = false;
        // The test entries hold plain pointers to the previews in m_Previews. They leave the
        // holder here, before the fixture's members are destroyed.
        gTableInfoHolder.entries = m_Saved;
        gActiveTableID = -1;
        StringTable::destroyInstance();
    }

    // The preview is owned by m_Previews and the entry only points to it, so the preview must stay
    // alive as long as the entry is in the holder. The offer name, such as "zz.table2" for id 2,
    // is the key under which a price is cached.
    void AddTable(int id)
    {
        auto preview = std::make_unique<cPreviewTableInfo>();
        sOfferID& offer = preview->OfferIDs.add();
        offer.Type = 1;
        offer.ID = Qv::String(Qv::PureString(("zz.table" + std::to_string(id)).c_str()));
        preview->ContextID = id;
        Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(id));
        entry->preview = preview.get();
        entry->state = cTableInfoBase::kInStore;
        gTableInfoHolder.entries.add(entry);
        m_Previews.push_back(std::move(preview));
    }
    // The id must be one that AddTable added, as the result of the search is used without a check.
    static void Own(int id, bool owned) { gTableInfoHolder.FindTableInfoPtrByContextID(id)->owned = owned; }

    // Going through "Other" first makes the screen activate anew on each call, even if it was
    // already showing, and leaves a screen behind it to go back to. A failed assertion in here
    // only leaves this helper; the calling test goes on.
    void Open(const char* name)
    {
        m_Screens->Activate(Qv::PureString("Other"), 0);
        ASSERT_TRUE(Until(name == std::string("Other") ? "Other" : "Other"));
        m_Screens->NavForward(Qv::PureString(name), 0, 0);
        ASSERT_TRUE(Until(name));
    }
    // Looks before it drives a frame, so a screen that is already active costs none. After 200
    // frames it gives up and returns false, which keeps a broken transition from hanging the test.
    bool Until(const char* name)
    {
        for (int i = 0; i < 200; ++i) {
            GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    // Waits until the popup is active, because its nodes and texts are checked right afterwards.
    // Null means either that none appeared in time or that the active one has another handler
    // class.
    cKORConfirmStorePopupScreen* UntilPopup()
    {
        for (int i = 0; i < 200; ++i) {
            GUI::cGUIScreen* current = m_Popups->GetCurrentScreen();
            if (current && current->GetState() == GUI::cGUIScreen::StateActive)
                return dynamic_cast<cKORConfirmStorePopupScreen*>(current->GetHandler());
            m_Driver->frame();
        }
        return nullptr;
    }
    // The layer may keep its last screen as current after closing, so an inactive screen counts as
    // gone just like none at all.
    bool PopupGone()
    {
        for (int i = 0; i < 200; ++i) {
            GUI::cGUIScreen* current = m_Popups->GetCurrentScreen();
            if (!current || current->GetState() == GUI::cGUIScreen::StateInactive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    template<class T>
    T* Handler(const char* name) const
    {
        // Returns null both for an unknown name and for a handler of another class, so a wrong
        // name does not crash in here.
        GUI::cGUIScreen* screen = m_Screens->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    cKORStoreScreen* Store() const { return Handler<cKORStoreScreen>("KORStoreScreen"); }
    cKORStoreItemScreen* Item() const { return Handler<cKORStoreItemScreen>("KORStoreItemScreen"); }
    std::string Current() const
    {
        GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
        return current ? Narrow(current->GetName()) : "";
    }
    // Reading also empties the record, so each call returns only what happened since the last one.
    // Tests call it without using the result to drop earlier entries before the action they want
    // to check.
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        const Qv::DynamicArray<Qv::String> recorded = zztest::recordedCalls();
        for (int i = 0; i < recorded.getCount(); ++i)
            calls.push_back(Narrow(recorded[i]));
        zztest::clearRecordedCalls();
        return calls;
    }
    // Compares only the start of each call, so the recorded arguments do not matter.
    static int Count(const std::vector<std::string>& calls, const std::string& prefix)
    {
        int count = 0;
        for (const std::string& call : calls)
            count += call.rfind(prefix, 0) == 0;
        return count;
    }

    // Copied during static initialisation, before any test can replace the source, so TearDown
    // always has the original to put back.
    static inline const cKORStoreItemScreen::tTablesSource s_DefaultSource = cKORStoreItemScreen::TablesSource();
    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> m_Saved;
    // Owns the previews that the table entries point to.
    std::vector<std::unique_ptr<cPreviewTableInfo>> m_Previews;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // The layers belong to the GUI. Both pointers are only good while the driver is running.
    cTOVScreenLayer* m_Screens = nullptr;
    cGUIPopupScreenLayer* m_Popups = nullptr;
};

// Buttons are numbered from 0, so button 1 belongs to table 2. The price is added after the first
// opening to tell a value read at activation from one read in each frame.
TEST_F(StoreScreensTest, PricesComeOnlyFromTheCacheAtActivation)
{
    Open("KORStoreScreen");
    for (int id = 0; id <= 5; ++id)
        EXPECT_EQ(Narrow(Store()->GetPriceText(id)), "Buy") << id;
    // A price that reaches the cache while the store shows waits for the
    // next opening; the store never asks for one itself.
    cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString("zz.table2"), 2.99f, Qv::PureString("EUR"),
                                             Price(), 0.0f,
                                             Qv::PureString(), Qv::PureUcs2());
    // A few frames give the open screen the chance to pick the price up, which it must not do.
    m_Driver->frames(3);
    EXPECT_EQ(Narrow(Store()->GetPriceText(1)), "Buy");
    Open("KORStoreScreen");
    EXPECT_EQ(Narrow(Store()->GetPriceText(1)), "2,99 E");
    // Covers everything recorded since SetUp, so neither of the two openings may have started a
    // price request.
    EXPECT_EQ(Count(Calls(), "cQPGetPriceOfSKUProcess"), 0);
}

TEST_F(StoreScreensTest, OwnershipGivesTheButtonsMarksAndTaps)
{
    // In the first row the ads flag is false, yet the ads button is gone and marked as collected:
    // owning all tables includes the removal of ads. In the second row the wizard pack can still
    // be bought with its Buy button, while its panel opens nothing.
    const struct {
        const char* name;
        bool owned[3];
        bool adsRemoved;
        // Buy visible: tables 1-3, ads, wizard; marks: ads, wizard; taps that
        // start something: buy ads, buy wizard, ads panel, wizard panel.
        bool buyShown[5];
        bool collected[2];
        bool taps[4];
    } cases[] = {
        {"all owned", {true, true, true}, false, {false, false, false, false, false}, {true, true},
         {false, false, false, false}},
        {"ads removed", {false, true, false}, true, {true, false, true, false, true}, {true, false},
         {false, true, false, false}},
        {"mixed", {false, true, false}, false, {true, false, true, true, true}, {false, false},
         {true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int id = 1; id <= 3; ++id)
            Own(id, c.owned[id - 1]);
        TableCatalogue::adsRemoved = c.adsRemoved;
        Open("KORStoreScreen");
        m_Driver->frame();
        cKORStoreScreen* store = Store();
        // The Buy buttons of the three tables, the ads and the wizard pack. Number 4 is left out
        // because the tokens can be bought again and do not depend on ownership.
        const int buys[] = {0, 1, 2, 3, 5};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(store->GetButton(buys[i])->IsActive(), c.buyShown[i]) << "buy " << buys[i];
        // A panel's number is that of its Buy button plus 6: 9 for the ads, 11 for the wizard pack
        // and 7 for table 2.
        EXPECT_EQ(NodeShown(store->GetButton(9)->GetCollected()), c.collected[0]);
        EXPECT_EQ(NodeShown(store->GetButton(11)->GetCollected()), c.collected[1]);
        EXPECT_EQ(NodeShown(store->GetButton(7)->GetCollected()), c.owned[1]);
        if (c.owned[0] && c.owned[1] && c.owned[2]) {
            EXPECT_FALSE(NodeShown(store->GetButton(11)->GetBestDeal()));
        }

        // Drops what opening the screen recorded, so that only the two taps below are counted.
        Calls();
        store->OnComponentEvent(0, 3);
        store->OnComponentEvent(0, 5);
        const std::vector<std::string> buys2 = Calls();
        EXPECT_EQ(Count(buys2, "cKORBuyProcess::CreateBuyRemoveAllAdsProcess"), c.taps[0] ? 1 : 0);
        EXPECT_EQ(Count(buys2, "cKORBuyProcess::CreateBuyWizardPackProcess"), c.taps[1] ? 1 : 0);
        // The screen keeps the last popup it opened: a new one replaces it.
        const cKORConfirmStoreMBoxInstance* before = store->GetConfirmInstance();
        store->OnComponentEvent(0, 9);
        // The kept instance stays set after its popup has closed, so a tap that opened something
        // shows as a changed pointer and not as a non-null one.
        EXPECT_EQ(store->GetConfirmInstance() != before, c.taps[2]);
        // The popup has to be closed before the next tap, or the result would depend on the one
        // still open.
        zzgui::endAllBoxes(*m_Driver);
        store = Store();
        before = store->GetConfirmInstance();
        store->OnComponentEvent(0, 11);
        // The comparison comes first for a reason: if no popup was ever opened both pointers are
        // null, the test is false and m_Item is not read.
        const bool wizardOpened = store->GetConfirmInstance() != before &&
                                  store->GetConfirmInstance()->m_Item == cKORConfirmStorePopupScreen::ItemWizardPack;
        EXPECT_EQ(wizardOpened, c.taps[3]);
        zzgui::endAllBoxes(*m_Driver);
        // An owned table's Buy and panel do nothing.
        Store()->OnComponentEvent(0, 1);
        Store()->OnComponentEvent(0, 7);
        // Button 1 and panel 7 both belong to table 2, so its ownership alone decides whether the
        // purchase must be absent.
        if (c.owned[1]) {
            EXPECT_EQ(Count(Calls(), "cKORBuyProcess::CreateBuyTableProcess"), 0);
        }
        // The tokens always respond, Restore every time.
        Store()->OnComponentEvent(0, 4);
        Store()->OnComponentEvent(0, 4);
        Store()->OnComponentEvent(0, 13);
        Store()->OnComponentEvent(0, 13);
        const std::vector<std::string> always = Calls();
        // Each of the two taps must start a purchase of its own, since tokens are used up and
        // never count as owned.
        EXPECT_EQ(Count(always, "cKORBuyProcess::CreateBuyBuyInTokenProcess"), 2);
        EXPECT_EQ(Count(always, "cKORRestorePurchasesProcess"), 2);
        Store()->OnComponentEvent(0, 10);
        // Stops here if no popup was ever opened, because the next line reads from the instance.
        ASSERT_NE(Store()->GetConfirmInstance(), nullptr);
        EXPECT_EQ(Store()->GetConfirmInstance()->m_Item, cKORConfirmStorePopupScreen::ItemBuyInTokens);
        zzgui::endAllBoxes(*m_Driver);
    }
}

// Shows both sides of the rule: a failed purchase leaves the store open, a successful one goes
// back to the screen it was opened from.
TEST_F(StoreScreensTest, ASuccessfulPurchaseGoesBackOneScreenButNotFromTheOnlyScreen)
{
    Open("KORStoreScreen");
    Store()->OnBuyFinished(false);
    m_Driver->frames(5);
    EXPECT_EQ(Current(), "KORStoreScreen");
    Store()->OnBuyFinished(true);
    ASSERT_TRUE(Until("Other"));
    // Alone in its collection it stays.
    m_Screens->Activate(Qv::PureString("KORStoreScreen"), 0);
    ASSERT_TRUE(Until("KORStoreScreen"));
    Store()->OnBuyFinished(true);
    // Driving a fixed number of frames is needed here. Until would return at once, as the store is
    // already active, and would miss a later change.
    m_Driver->frames(10);
    EXPECT_EQ(Current(), "KORStoreScreen");
}

// Records each popup activation as the screen's name and its parameter, separated by a space. The
// registration lasts as long as the object, so a test creates it before the tap it wants to hear.
struct PopupEvents {
    PopupEvents()
    {
        // The delegate keeps the address of this object, so it must not be copied or moved after
        // construction.
        handler.Register(cZoruzozPopupScreenActivatedWithParamsEvent::s_ClassRTI.GetEvent(),
                         Qv::Delegate<void(cObjectPtr)>::create<&PopupEvents::Heard>(this));
    }
    void Heard(cObjectPtr o)
    {
        // The cast is unchecked and relies on the handler being registered for this one event
        // class only.
        auto* event = static_cast<cZoruzozPopupScreenActivatedWithParamsEvent*>(o.m_Object);
        heard.push_back(Narrow(event->m_ScreenName) + " " + Narrow(event->m_Param));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> handler;
    std::vector<std::string> heard;
};

// Follows a purchase through both layers: a tap on the panel opens the popup, Buy starts the
// purchase and closes the popup, and the store is left only when the success arrives.
TEST_F(StoreScreensTest, ThePopupBuysAndItsSuccessLeavesTheStoreAfterItClosed)
{
    PopupEvents events;
    // Cached before the store opens, because prices are taken at activation.
    cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString("zz.table2"), 2.99f, Qv::PureString("EUR"),
                                             Price(), 0.0f,
                                             Qv::PureString(), Qv::PureUcs2());
    Open("KORStoreScreen");
    Store()->OnComponentEvent(0, 7);
    cKORConfirmStorePopupScreen* popup = UntilPopup();
    ASSERT_NE(popup, nullptr);
    // Panel 7 stands for table 2, whose item number is 1 because items count from 0.
    EXPECT_EQ(popup->GetItem(), 1);
    // Comparing the whole list also proves that the popup was announced exactly once.
    EXPECT_EQ(events.heard, std::vector<std::string>{"ConfirmStoreScreen zz.table2"});
    EXPECT_TRUE(NodeShown(popup->m_Table));
    EXPECT_FALSE(NodeShown(popup->m_WizardPack));
    EXPECT_FALSE(NodeShown(popup->m_BuyInToken));
    EXPECT_FALSE(NodeShown(popup->m_TableCollected));
    EXPECT_EQ(Narrow(popup->GetHeaderText()), "Two");
    EXPECT_EQ(Narrow(popup->GetDescText()), "Desc two");
    ASSERT_NE(popup->m_TableIcon.AsPlane(), nullptr);

    Calls();
    popup->OnComponentEvent(0, cKORConfirmStorePopupScreen::IdBuy);
    EXPECT_EQ(Count(Calls(), "cKORBuyProcess::CreateBuyTableProcess"), 1);
    // The result is 0 after Buy and 1 after Cancel or the back key.
    EXPECT_EQ(Store()->GetConfirmInstance()->m_Result, 0);
    ASSERT_TRUE(PopupGone());
    // The purchase is held, so closing the popup alone must not leave the store.
    EXPECT_EQ(Current(), "KORStoreScreen");
    // The purchase's success, long after the popup went.
    popup->OnBuyFinished(true);
    ASSERT_TRUE(Until("Other"));
}

// Goes through the items other than a table, and shows that leaving the popup by Cancel or the
// back key records no call at all.
TEST_F(StoreScreensTest, CancelStartsNothingAndTheOtherItemsShowTheirGroups)
{
    Open("KORStoreScreen");
    Store()->OnComponentEvent(0, 10);
    cKORConfirmStorePopupScreen* popup = UntilPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(NodeShown(popup->m_BuyInToken));
    EXPECT_FALSE(NodeShown(popup->m_Table));
    EXPECT_EQ(Narrow(popup->GetHeaderText()), "Tokens");
    // No price was cached in this test, so the caption falls back to the text of the BUY key.
    EXPECT_EQ(Narrow(popup->GetBuyCaption()), "Buy");
    Calls();
    popup->OnComponentEvent(0, cKORConfirmStorePopupScreen::IdCancel);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Store()->GetConfirmInstance()->m_Result, 1);
    ASSERT_TRUE(PopupGone());
    // The back key cancels as Cancel does.
    Store()->OnComponentEvent(0, 10);
    // Waits for the popup to be active, so that the key goes to it and not to the store behind it.
    ASSERT_NE(UntilPopup(), nullptr);
    Calls();
    m_Driver->pressKey(SDLK_BACKSPACE);
    ASSERT_TRUE(PopupGone());
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Store()->GetConfirmInstance()->m_Result, 1);

    // The wizard pack's badge follows the configuration; no collected mark
    // even when every table is owned.
    for (bool best : {true, false}) {
        // The override lasts for one pass of the loop, so the second pass starts without the first
        // one's value.
        zzgui::ServerParameter<bool> badge(Params::ParameterBestDealVisible(), best);
        // Ownership follows the same flag, so the pass with the badge is also the one where every
        // table is owned and a collected mark would be most likely.
        for (int id = 1; id <= 3; ++id)
            Own(id, best);
        cKORStoreItemScreen* item = nullptr;
        (void)item;
        Open("KORStoreItemScreen");
        // Opened from the item screen, where the wizard pack's panel still responds with all
        // tables owned. In the store screen the same panel would do nothing.
        Item()->OnComponentEvent(0, cKORStoreItemScreen::IdWizardPack);
        popup = UntilPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(NodeShown(popup->m_WizardPack));
        EXPECT_EQ(NodeShown(popup->m_WizardPackBestDeal), best);
        EXPECT_FALSE(NodeShown(popup->m_WizardPackCollected));
        popup->OnComponentEvent(0, cKORConfirmStorePopupScreen::IdCancel);
        // The popup has to be gone before the next pass, or UntilPopup would return the old one.
        ASSERT_TRUE(PopupGone());
    }
}

TEST_F(StoreScreensTest, TheStoreItemKeepsTheActiveTableAndCountsDown)
{
    // Static, so that the lambda below can use it without a capture.
    static long long left = 0;
    // One day, 2 hours, 3 minutes and 4 seconds: 26 hours are 1560 minutes, with 3 more 1563,
    // which makes 93784 seconds. The factor turns them into microseconds.
    left = (((1LL * 24 + 2) * 60 + 3) * 60 + 4) * 1000000LL;
    // Each read of the tables takes one second off the time left. The displayed time therefore
    // shows how often the screen reads them, without waiting for a real clock.
    cKORStoreItemScreen::TablesSource() = []() {
        cKOROnlineConfig::sKORTables tables;
        for (int i = 0; i < 3; ++i)
            tables.m_Tables[i].m_ContextID = Qv::s8(i + 1);
        // Index 1 is table 2, the active one, and the only table given a time here.
        tables.m_Tables[1].m_TimeLeft = PlatformLib::DateTimeSpan(left);
        left -= 1000000;
        return tables;
    };
    // Egg mode and a switched-off rotation both remove the countdown, so both are set to false
    // explicitly.
    zzgui::ServerParameter<bool> eggs(Params::ParameterUseEggProgressUnlock2(), false);
    zzgui::ServerParameter<bool> rotationOff(Params::ParameterDisableFreeTableRotation(), false);
    gActiveTableID = 2;
    Open("KORStoreItemScreen");
    cKORStoreItemScreen* item = Item();
    // With table 2 active, the panels and Buy buttons of tables 1 and 3 must be inactive, and only
    // those of table 2 remain.
    EXPECT_FALSE(item->GetButton(cKORStoreItemScreen::IdTable1)->IsActive());
    EXPECT_FALSE(item->GetButton(cKORStoreItemScreen::IdBuyTable1)->IsActive());
    EXPECT_FALSE(item->GetButton(cKORStoreItemScreen::IdTable3)->IsActive());
    EXPECT_FALSE(item->GetButton(cKORStoreItemScreen::IdBuyTable3)->IsActive());
    EXPECT_TRUE(item->GetButton(cKORStoreItemScreen::IdTable2)->IsActive());
    EXPECT_TRUE(item->GetButton(cKORStoreItemScreen::IdBuyTable2)->IsActive());
    ASSERT_NE(item->GetNavigationLayout(), nullptr);
    // The focus must start on a button that is in use, which here is the active table's Buy.
    EXPECT_EQ(item->GetNavigationLayout()->GetFocusedNode(),
              item->GetButton(cKORStoreItemScreen::IdBuyTable2)->GetAutoNavNode());
    EXPECT_EQ(Narrow(item->GetUpsellText(cKORStoreItemScreen::UpsellTopText)), "Changes in");
    EXPECT_EQ(Narrow(item->GetUpsellText(cKORStoreItemScreen::UpsellBuyInfo)), "Buy it");
    EXPECT_EQ(Narrow(item->GetUpsellText(cKORStoreItemScreen::UpsellBuyInfoLarge)), "");
    // Per frame, one second less each time the tables are read.
    left = (((1LL * 24 + 2) * 60 + 3) * 60 + 4) * 1000000LL;
    m_Driver->frame();
    EXPECT_EQ(Narrow(item->GetUpsellText(cKORStoreItemScreen::UpsellTimer)), "1d 02:03:04");
    m_Driver->frame();
    // Exactly one second less than before, which proves a single read per frame.
    EXPECT_EQ(Narrow(item->GetUpsellText(cKORStoreItemScreen::UpsellTimer)), "1d 02:03:03");

    // Bought elsewhere: its Buy goes within a frame, its panel is marked.
    Own(2, true);
    m_Driver->frame();
    EXPECT_FALSE(item->GetButton(cKORStoreItemScreen::IdBuyTable2)->IsActive());
    EXPECT_TRUE(NodeShown(item->GetButton(cKORStoreItemScreen::IdTable2)->GetCollected()));
}

// The two settings are tested one after the other, each with a new opening of the screen.
TEST_F(StoreScreensTest, EggModeAndASwitchedOffRotationChangeTheUpsell)
{
    {
        // Lives in its own block, so the egg mode ends before the second half sets the same
        // parameter to false.
        zzgui::ServerParameter<bool> eggs(Params::ParameterUseEggProgressUnlock2(), true);
        Open("KORStoreItemScreen");
        // Egg mode uses the large text only; the heading and the timer stay empty.
        EXPECT_EQ(Narrow(Item()->GetUpsellText(cKORStoreItemScreen::UpsellBuyInfoLarge)), "Eggs");
        EXPECT_EQ(Narrow(Item()->GetUpsellText(cKORStoreItemScreen::UpsellTopText)), "");
        EXPECT_EQ(Narrow(Item()->GetUpsellText(cKORStoreItemScreen::UpsellTimer)), "");
    }
    zzgui::ServerParameter<bool> eggs(Params::ParameterUseEggProgressUnlock2(), false);
    zzgui::ServerParameter<bool> rotationOff(Params::ParameterDisableFreeTableRotation(), true);
    Open("KORStoreItemScreen");
    m_Driver->frame();
    // With the rotation off nothing is going to change, so all four texts must be empty, including
    // the one that invites to buy.
    for (int which = 0; which < 4; ++which)
        EXPECT_EQ(Narrow(Item()->GetUpsellText(which)), "") << which;
}

} // namespace korstorescreens_test
