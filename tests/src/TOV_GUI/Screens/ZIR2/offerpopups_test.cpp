// The offer popups on a popup layer of the program's offer content, shown
// through channel 0 of the message-box handler over the test catalogue:
// the instances' names and picture kinds; the pack sale's buttons, trailer,
// closing rules, feature text, purchase and pictures; the table offer's
// trailer mode, purchase and caption; the special offer's badge and
// purchase; the picture information's text; the multi-table offer's
// layouts by count and orientation and its rebuild when the catalogue
// changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "string_table.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "TOV_GUI/Screens/ZIR2/Offers/MultiPushNotifUpsellScreen.h"
#include "TOV_GUI/Screens/ZIR2/Offers/PackSaleScreen.h"
#include "TOV_GUI/Screens/ZIR2/Offers/PushNotifScreens.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "app_events.h"
#include "base/config.h"
#include "preview_table_info.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenservices.h"
#include "support/logcapture.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

using zzgui::TestCatalogue;

// Keeps the table id of every trailer event delivered to it, in order of arrival. Tests compare
// the whole list, so a tap that raised the event twice, or for another table, would fail as surely
// as one that raised none.
struct TrailerListener {
    std::vector<int> ids;
    // The cast relies on this handler being registered for cZoruzozWatchTrailerEvent alone, as
    // SetUp does; the delegate itself would take an object of another kind.
    void OnEvent(cObjectPtr object) { ids.push_back(object.Cast<cZoruzozWatchTrailerEvent>()->m_TableID); }
};

// Returns the catalogue's own entry and not a copy, so what a test writes through the pointer is
// what the next opened popup reads. The result is null for a context id that has no preview.
cPreviewTableInfo* Preview(int contextId)
{
    for (cPreviewTableInfo* preview : VOZHandler::Get().m_PreviewTableInfos)
        if (preview->ContextID == contextId)
            return preview;
    return nullptr;
}

// Reduces the recorded calls to the purchase starts, in their order. The prefix "cBuy" covers both
// cBuyPackProcess and cBuyTableProcess, and "cKORBuyProcess" covers the wizard pack. An empty
// result therefore means that no purchase of these kinds began since the record was last cleared.
std::vector<std::string> Purchases()
{
    std::vector<std::string> calls;
    for (const Qv::String& call : zztest::recordedCalls()) {
        const std::string text(call.chars(), size_t(call.length()));
        // A search from the right that starts at position 0 can match only at the very beginning,
        // so this is a prefix test: a call that merely mentions "cBuy" further on is not taken.
        if (text.rfind("cBuy", 0) == 0 || text.rfind("cKORBuyProcess", 0) == 0)
            calls.push_back(text);
    }
    return calls;
}

// Gives each test a running popup layer with the test catalogue, profile and strings in place. A
// test usually opens an instance with Open(), waits with UntilShown(), taps a node, and then
// checks the instance with UntilEnded() or StillUp(). The waits are counted in frames, so a popup
// that never reacts fails the test instead of hanging it.
class OfferPopupTest : public ::testing::Test {
protected:
    // The order matters: the driver must exist before the menu can start on it, and the store
    // table must have its pictures and texts before a test opens a popup that reads them. Clearing
    // the recorded calls comes last, so that nothing recorded during the start counts in
    // Purchases().
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(zzgui::offerPopupPackages(ZZ_PROGRAM_DATA_DIR "gui/"));
        m_Layer = zzgui::startOfferMenu(*m_Driver);
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
        // The store table: a pack picture and a trailer picture of the
        // program's content, the two description keys, platform id 33.
        cPreviewTableInfo* store = Preview(TestCatalogue::StoreTable);
        ASSERT_NE(store, nullptr);
        store->PackBackgroundTexture = "gui.qvp|offer_pack.qvt";
        store->PackTrailerTexture = "gui.qvp|offer_trailer.qvt";
        store->PackageDesc = "PACK_DESC";
        store->PackageDescNoToken = "PACK_NOTOKEN";
        // The same number ends the parameter name "BuyInTokenGiftWhenPurchasedTablePITID_33" that
        // the token tests set, which is how a gift set there reaches
        // cPackSaleScreen::TokensForTable() for the store table.
        store->PLTID = 33;
        // The delegate holds the plain address of m_Trailers, a member of this fixture, so the
        // registration has to be taken back in TearDown before the fixture is destroyed.
        // Unregistering uses the same address to find it.
        cZoruzozWatchTrailerEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&TrailerListener::OnEvent>(&m_Trailers));
        zztest::clearRecordedCalls();
    }
    // Undoes the process-wide settings first, then ends the open boxes while the driver can still
    // run frames, then lets the notifications go, and destroys the driver last. It also runs after
    // a failed assertion, so it must cope with popups that a test left open.
    void TearDown() override
    {
        cZoruzozWatchTrailerEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_Trailers);
        // The hold and the half-price value below are static, so without these resets a test that
        // set them would change the purchases and badges of the tests run after it.
        cKORBuyProcess::SetHoldForTest(false);
        PlatformLib::GameServerTelemetryParameters::ParameterSpecialSale50().SetLocalValue(false);
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        if (m_Notifications) {
            // Dropping the helper does not have to remove the notification manager at once. Up to
            // 20 frames are run until GetIfCreated() gives null, which is why this has to happen
            // before the driver is reset; otherwise the next test could meet the old manager.
            m_Notifications.reset();
            for (int i = 0; i < 20 && cQPPushNotificationManager::GetIfCreated(); ++i)
                m_Driver->frame();
        }
        // The layout test ends in orientation 1, so landscape is put back here for whatever runs
        // next.
        m_Driver->setOrientation(0);
        m_Driver.reset();
    }
    // Needed before any test that expects notification records. The multi-table offer takes its
    // tables from them, and Manager() dereferences the manager without a check, so it may be used
    // only after this call.
    void LoadNotifications()
    {
        m_Notifications = std::make_unique<zzgui::OfferNotifications>(ZZ_PROGRAM_DATA_DIR "gui/");
        ASSERT_TRUE(m_Notifications->loaded);
    }
    static cQPPushNotificationManager& Manager() { return *cQPPushNotificationManager::GetIfCreated(); }
    // Takes at most four ids, the size of the array. Places not given stay empty strings:
    // {"offer3"} becomes one id followed by three empty ones. An empty id may also be passed in
    // the middle to make a gap.
    PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> OpenMulti(std::vector<const char*> ids)
    {
        Qv::EmbeddedArray<Qv::String, 4> array;
        for (size_t i = 0; i < ids.size(); ++i)
            array[int(i)] = ids[i];
        return Open(new cMultiPushNotifUpsellMsgBoxInstance(array));
    }
    // The places of the shown panels with their tables.
    std::vector<std::pair<int, int>> ShownPanels()
    {
        std::vector<std::pair<int, int>> shown;
        auto* multi = Handler<cMultiPushNotifUpsellScreen>("MultiPushNotifUpsellScreen");
        // Going through the places in rising order gives a list that can be compared directly with
        // the expected one. The pair {2, 3} means that place 2 shows table 3; hidden panels give
        // no pair.
        for (int i = 0; i < cMultiPushNotifUpsellScreen::PanelCount; ++i)
            if (multi->GetPanel(i).IsShown())
                shown.emplace_back(i, multi->GetPanel(i).GetTable());
        return shown;
    }

    // The new instance is put into the smart pointer before the handler sees it, and the caller
    // keeps that pointer. This is what lets a test still read m_Open and m_Result after the box
    // has ended.
    template<class I>
    PlatformLib::PPtr<I> Open(I* instance)
    {
        PlatformLib::PPtr<I> popup(instance);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(popup.Get(), 0);
        return popup;
    }
    // The name must belong to a screen of the layer, because most callers use the result straight
    // away without a null check.
    GUI::cGUIScreen* Screen(const char* name) const { return m_Layer->GetScreenByName(Qv::PureString(name)); }
    template<class H>
    H* Handler(const char* name) const
    {
        // The cast gives null when the screen's handler is of another class, so a wrong pairing of
        // name and type shows itself at the first use.
        return dynamic_cast<H*>(Screen(name)->GetHandler());
    }
    // Frames until the named screen is current and fully shown.
    bool UntilShown(const char* name)
    {
        for (int i = 0; i < 180; ++i) {
            m_Driver->frame();
            // Both conditions are needed: the layer may already name the screen as current while
            // its opening is still running, and a tap sent then would not test the finished popup.
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
        }
        return false;
    }
    // Waits until the instance is neither open nor held, for at most 180 frames. The flags are
    // checked before each frame, so an instance that has already ended passes without running one.
    bool UntilEnded(const cGUIMsgBoxInstance& instance)
    {
        for (int i = 0; i < 180 && (instance.m_Open || instance.m_Held); ++i)
            m_Driver->frame();
        return !instance.m_Open && !instance.m_Held;
    }
    // Runs 20 frames before looking, because closing takes time and a check right after the tap
    // could still find a popup that is on its way out. The screen must also be active, which rules
    // out one that is just closing.
    bool StillUp(const cGUIMsgBoxInstance& instance, const char* name)
    {
        m_Driver->frames(20);
        return instance.m_Open && Screen(name)->GetState() == GUI::cGUIScreen::StateActive;
    }
    // The point is in the coordinates of the layer's current camera, the same as nodeCentre()
    // returns. One more frame follows the tap, so that its effects are there when the test goes on
    // to check them.
    void Tap(const Qv::Point3_float& point)
    {
        ASSERT_NE(m_Layer->GetCurrentCamera(), nullptr);
        zzgui::tapAt(*m_Driver, *m_Layer, *m_Layer->GetCurrentCamera(), point);
        m_Driver->frame();
    }
    // Moves a point within the plane of the popup and keeps its depth. A centre at (1, 2) moved by
    // 0.8 and 0.6 gives (1.8, 2.6) with the same z.
    static Qv::Point3_float Offset(const Qv::Point3_float& p, float dx, float dy)
    {
        return Qv::Point3_float{p.x + dx, p.y + dy, p.z};
    }

    // Members are built in this order and destroyed in reverse, so the catalogue, profile and
    // strings are in place before SetUp makes the driver and stay until after TearDown has reset
    // it.
    TestCatalogue m_Catalogue;
    zzgui::FreshProfile m_Profile;
    zzgui::OfferStrings m_Strings;
    TrailerListener m_Trailers;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    std::unique_ptr<zzgui::OfferNotifications> m_Notifications;
    // Set by startOfferMenu() in SetUp. It is a plain pointer that nothing in the fixture deletes,
    // and it is not meant to be used once the driver has been reset.
    cGUIPopupScreenLayer* m_Layer = nullptr;
};

// ---------------------------------------------------------------------------
// The program's content

// The text of a value of a structure, or "" when it is missing.
std::string TextOf(const Qv::Config* config, const char* name)
{
    // A null structure and a missing name both lead to the empty text, so a broken configuration
    // shows up as a failed comparison naming the expected value and not as a crash.
    const Qv::ConfigNode* node = config ? config->findNode(Qv::PureString(name)) : nullptr;
    const Qv::PureString text = node ? node->value.getText() : Qv::PureString();
    // A default PureString may have no characters at all, and a std::string must not be built from
    // a null pointer, hence the test of chars() first.
    return text.chars() ? std::string(text.chars(), size_t(text.length())) : std::string();
}

// Reads the configuration that the program itself loads, without starting a layer. This ties the
// names used in code to those in the data: renaming a screen, movie or handler class on one side
// only fails here.
TEST(OfferContent, TheProgramsPopupLayerShowsEveryOfferPopupOverTheOfferBackgrounds)
{
    Qv::Config layers;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(layers.eloadFromFile(Qv::PureString(ZZ_PROGRAM_DATA_DIR "gui_cfg.qvp|layers.cfg"), messages));
    // A file can load and still leave messages, so both are checked: the load must succeed and
    // must have nothing to report.
    EXPECT_TRUE(messages.isEmpty());
    const Qv::ConfigNode* node = layers.findNode(Qv::PureString("PopupScreens"));
    ASSERT_NE(node, nullptr);
    const Qv::Config* popups = node->value.getStruct();
    // The offer block merges into the layer declared before it.
    EXPECT_EQ(TextOf(popups, "Class"), "cGUIPopupScreenLayer");
    EXPECT_EQ(TextOf(popups, "LandscapeMovie"), "offer_bg.cfg");
    EXPECT_EQ(TextOf(popups, "PortraitMovie"), "offer_bg_p.cfg");
    struct Screen {
        const char* name;
        const char* handler;
        const char* movie;
        const char* portrait;
    };
    // Four of the popups use one movie for both orientations. The multi-table offer has a separate
    // portrait movie, in line with its places, which also differ by orientation.
    const Screen screens[] = {
        {"PackSaleScreen", "cPackSaleScreen", "packsale_screen.cfg", "packsale_screen.cfg"},
        {"PushNotifUpsellScreen", "cPushNotifUpsellScreen", "pushnotif_upsell_screen.cfg",
         "pushnotif_upsell_screen.cfg"},
        {"PushNotifSpecialOfferScreen", "cPushNotifSpecialOfferScreen", "pushnotif_specialoffer_screen.cfg",
         "pushnotif_specialoffer_screen.cfg"},
        {"TexturedInformScreen", "cTexturedInformScreen", "texturedinform_screen.cfg", "texturedinform_screen.cfg"},
        {"MultiPushNotifUpsellScreen", "cMultiPushNotifUpsellScreen", "multioffer_screen.cfg",
         "multioffer_screen_p.cfg"},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const Qv::ConfigNode* entry = popups ? popups->findNode(Qv::PureString(screen.name)) : nullptr;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(TextOf(entry->value.getStruct(), "Handler"), screen.handler);
        EXPECT_EQ(TextOf(entry->value.getStruct(), "Movie"), screen.movie);
        EXPECT_EQ(TextOf(entry->value.getStruct(), "MovieP"), screen.portrait);
        // The configuration names the handler only as text, so a class of that name must be known
        // to the registry. Comparing the strings alone would not notice a handler class that was
        // never registered.
        EXPECT_NE(cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(screen.handler)), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Instances

TEST(OfferInstances, NameTheirScreensAndKeepPictureKindsOneToThree)
{
    struct Case {
        int given;
        int kept;
    };
    // Kinds 1 to 3 are kept and anything else becomes 1. The value is not clamped to the nearest
    // end: 4 gives 1 and not 3, just as -7 gives 1. All three instance classes have to follow the
    // same rule.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 1}, Case{-7, 1}}) {
        SCOPED_TRACE(c.given);
        const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> upsell(
            new cPushNotifUpsellMsgBoxInstance(3, Qv::String("n1"), c.given, true));
        EXPECT_EQ(upsell->m_PictureKind, c.kept);
        const PlatformLib::PPtr<cPushNotifSpecialOfferMsgBoxInstance> special(new cPushNotifSpecialOfferMsgBoxInstance(
            Qv::String("n2"), c.given, Qv::String("H"), Qv::String("T")));
        EXPECT_EQ(special->m_PictureKind, c.kept);
        const PlatformLib::PPtr<cTexturedInformMsgBoxInstance> inform(
            new cTexturedInformMsgBoxInstance(Qv::String("n3"), c.given, Qv::String("T")));
        EXPECT_EQ(inform->m_PictureKind, c.kept);
    }
    const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> upsell(
        new cPushNotifUpsellMsgBoxInstance(3, Qv::String("n1"), 2, true));
    EXPECT_EQ(upsell->m_ScreenName, Qv::PureString("PushNotifUpsellScreen"));
    EXPECT_EQ(upsell->m_ActivationValue, 128);
    EXPECT_EQ(upsell->m_TableContextID, 3);
    EXPECT_TRUE(upsell->m_TrailerMode);
    const PlatformLib::PPtr<cPackSaleMsgBoxInstance> pack(new cPackSaleMsgBoxInstance(5));
    EXPECT_EQ(pack->m_ScreenName, Qv::PureString("PackSaleScreen"));
    EXPECT_EQ(pack->m_ActivationValue, 128);
    // Ids are left at places 1 and 3 on purpose. The instance keeps the gap where it is, with an
    // empty id at place 1 and "c" still at place 2; gaps are closed only later, when the screen
    // lays its offers out.
    Qv::EmbeddedArray<Qv::String, 4> ids;
    ids[0] = "a";
    ids[2] = "c";
    const PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> multi(new cMultiPushNotifUpsellMsgBoxInstance(ids));
    EXPECT_EQ(multi->m_ScreenName, Qv::PureString("MultiPushNotifUpsellScreen"));
    EXPECT_EQ(multi->m_NotificationIDs[0], Qv::PureString("a"));
    EXPECT_EQ(multi->m_NotificationIDs[1].length(), 0);
    EXPECT_EQ(multi->m_NotificationIDs[2], Qv::PureString("c"));
}

// ---------------------------------------------------------------------------
// Pack sale

TEST_F(OfferPopupTest, PackSaleHasTheSecondTrailerButtonOnlyWhenTheMovieHasIt)
{
    struct Case {
        const char* screen;
        int buttons;
    };
    for (const Case c : {Case{"PackSaleScreen", 2}, Case{"PackSaleThree", 3}}) {
        SCOPED_TRACE(c.screen);
        GUI::cGUIComponentGroup& group = Screen(c.screen)->GetComponentGroup();
        EXPECT_EQ(group.GetComponentCount(), c.buttons);
        // Buy and the first trailer button keep the indices 0 and 1 in both movies. The optional
        // button may only add a component, never shift these two.
        EXPECT_EQ(group.FindComponent(cPackSaleScreen::BuyButton), 0);
        EXPECT_EQ(group.FindComponent(cPackSaleScreen::TrailerButton), 1);
        // FindComponent() gives a negative index for a component that is not there, so the
        // comparison must be true exactly for the movie with three buttons.
        EXPECT_EQ(group.FindComponent(cPackSaleScreen::SecondTrailerButton) >= 0, c.buttons == 3);
    }
}

TEST_F(OfferPopupTest, PackSaleTrailerButtonsPlayTheTrailerAndLeaveThePopupOpen)
{
    struct Case {
        const char* screen;
        const char* button;
    };
    // The movie with three buttons is tried with each of its two trailer buttons, since both have
    // to raise the same event for the same table.
    for (const Case c : {Case{"PackSaleScreen", "Root.Panel.Buttons.Trailer.Area"},
                         Case{"PackSaleThree", "Root.Panel.Buttons.Trailer.Area"},
                         Case{"PackSaleThree", "Root.Panel.Buttons.BtnTrailer.Area"}}) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.button);
        // The listener lives as long as the fixture, so ids from the case before would otherwise
        // be counted in this one.
        m_Trailers.ids.clear();
        auto* instance = new cPackSaleMsgBoxInstance(TestCatalogue::StoreTable);
        // Replacing the screen name before the box is opened lets the ordinary pack sale instance
        // drive the movie with the third button.
        instance->m_ScreenName = c.screen;
        const PlatformLib::PPtr<cPackSaleMsgBoxInstance> popup = Open(instance);
        ASSERT_TRUE(UntilShown(c.screen));
        cGUIQVMovieNodeOwner button;
        button.Set(Screen(c.screen)->GetMovie(), Qv::PureString(c.button));
        Tap(zzgui::nodeCentre(button));
        EXPECT_EQ(m_Trailers.ids, std::vector<int>{TestCatalogue::StoreTable});
        EXPECT_TRUE(StillUp(*popup, c.screen));
        EXPECT_TRUE(Purchases().empty());
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, PackSaleClosesWithZeroByBackOrATouchOutsideButNotInside)
{
    enum How { Inside, Outside, Back, BackKey };
    struct Case {
        How how;
        bool closes;
    };
    // Back is tried in two ways: handed to the handler directly, and sent through the driver so
    // that it takes the path of a real button. Both must close the popup, and each call must
    // report true.
    for (const Case c : {Case{Inside, false}, Case{Outside, true}, Case{Back, true}, Case{BackKey, true}}) {
        SCOPED_TRACE(int(c.how));
        const PlatformLib::PPtr<cPackSaleMsgBoxInstance> popup =
            Open(new cPackSaleMsgBoxInstance(TestCatalogue::StoreTable));
        ASSERT_TRUE(UntilShown("PackSaleScreen"));
        auto* handler = Handler<cPackSaleScreen>("PackSaleScreen");
        const Qv::Point3_float centre = zzgui::nodeCentre(handler->m_Area);
        if (c.how == Inside) {
            // On the text, off the buttons.
            Tap(Offset(centre, 0.8f, 0.6f));
        } else if (c.how == Outside) {
            // The same direction as the inside touch but three times as far from the centre, which
            // lies beyond the area. The offsets depend on the size of the area in the movie, so a
            // resized panel needs new values.
            Tap(Offset(centre, 2.4f, 1.8f));
        } else if (c.how == Back) {
            GUI::sButtonEventData back;
            back.m_Button = GUI::GUI_BUTTON_BACK;
            EXPECT_TRUE(handler->OnButtonEvent(back));
        } else {
            EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_BACK));
        }
        if (c.closes) {
            EXPECT_TRUE(UntilEnded(*popup));
            EXPECT_EQ(popup->m_Result, 0);
        } else {
            EXPECT_TRUE(StillUp(*popup, "PackSaleScreen"));
        }
        // The inside touch leaves its popup up, so the boxes are ended here before the next case
        // opens its own on the same channel.
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, PackSaleShowsTheNoTokenTextEvenWithTokens)
{
    PlatformLib::GameServerIntParameter gift(Qv::PureString("BuyInTokenGiftWhenPurchasedTablePITID_33"), 9033,
                                             INT_MIN, 0);
    gift.SetLocalValue(5);
    // Makes sure the gift really reaches the store table. Without this check the test would also
    // pass if the table simply had no tokens, which is not the case it is about.
    ASSERT_EQ(cPackSaleScreen::TokensForTable(TestCatalogue::StoreTable), 5);
    const PlatformLib::PPtr<cPackSaleMsgBoxInstance> popup =
        Open(new cPackSaleMsgBoxInstance(TestCatalogue::StoreTable));
    ASSERT_TRUE(UntilShown("PackSaleScreen"));
    cGUIQVMovieNodeOwner& text = Handler<cPackSaleScreen>("PackSaleScreen")->m_FeatureText;
    ASSERT_TRUE(text.IsValid());
    // The text is compared by its laid-out width. The width has to be taken now, since the calls
    // below lay out the same node again and replace what the popup had shown.
    const float shown = text.AsText()->GetTextInfo().m_Width;
    // Laid out again with the no-token text: the same; with the token text:
    // wider.
    text.SetScaleText(StringTable::sInstance->getData(Qv::PureString("PACK_NOTOKEN")), 0.0f, 12.0f);
    EXPECT_FLOAT_EQ(text.AsText()->GetTextInfo().m_Width, shown);
    text.SetScaleText(StringTable::sInstance->getData(Qv::PureString("PACK_DESC")), 0.0f, 12.0f);
    EXPECT_GT(text.AsText()->GetTextInfo().m_Width, shown);
}

TEST_F(OfferPopupTest, PackSaleBuyClosesAndBuysOnlyAPackThatCanBeBought)
{
    PlatformLib::GameServerIntParameter gift(Qv::PureString("BuyInTokenGiftWhenPurchasedTablePITID_33"), 9033,
                                             INT_MIN, 0);
    gift.SetLocalValue(4);
    struct Case {
        int table;
        bool leaves; // the table leaves the catalogue while the popup is up
        std::vector<std::string> purchases;
    };
    // In "cBuyPackProcess 3 4" the 3 is the store table and the 4 is the token gift set above. The
    // other cases expect an empty list, yet their popups have to close with 0 as well: the check
    // decides about the purchase, not about closing.
    const Case cases[] = {
        {TestCatalogue::StoreTable, false, {"cBuyPackProcess 3 4"}},
        {TestCatalogue::ActiveTable, false, {}},     // can be started
        {TestCatalogue::BaseTable, false, {}},       // a base table
        {TestCatalogue::StoreTable, true, {}},       // left the catalogue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + (c.leaves ? " leaving" : ""));
        zztest::clearRecordedCalls();
        const PlatformLib::PPtr<cPackSaleMsgBoxInstance> popup = Open(new cPackSaleMsgBoxInstance(c.table));
        ASSERT_TRUE(UntilShown("PackSaleScreen"));
        auto* handler = Handler<cPackSaleScreen>("PackSaleScreen");
        Qv::SharedPointer<cTableInfoBase> kept;
        const int index = gTableInfoHolder.FindTableInfoByContextID(c.table);
        // The table is removed only once the popup is shown, because a pack sale opened for a
        // missing table closes at once and its button could never be tapped. The shared pointer
        // keeps the entry alive until it goes back to the same index for the cases that follow.
        if (c.leaves) {
            kept = gTableInfoHolder.entries[index];
            gTableInfoHolder.entries.removeAt(index);
        }
        cGUIQVMovieNodeOwner buy;
        buy.Set(Screen("PackSaleScreen")->GetMovie(), Qv::PureString("Root.Panel.Buttons.Buy.Area"));
        Tap(zzgui::nodeCentre(buy));
        EXPECT_TRUE(UntilEnded(*popup));
        EXPECT_EQ(popup->m_Result, 0);
        EXPECT_EQ(Purchases(), c.purchases);
        if (c.leaves)
            gTableInfoHolder.entries.addAt(index, kept);
        (void)handler;
    }
}

TEST_F(OfferPopupTest, PackSalePicturesLoadByPlainNamesAndAMissingOneLeavesTheDefault)
{
    struct Case {
        const char* name;
        bool loaded;
    };
    // Only the plain name of an existing picture inside a package loads. A file that does not
    // exist and a path that climbs out with ".." both leave the plane on its default, and the
    // popup still opens.
    const Case cases[] = {
        {"gui.qvp|offer_pack.qvt", true},
        {"gui.qvp|no_such_pack.qvt", false},
        {"../offer_pack.qvt", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the box is opened, since the popup takes the picture name from the
        // preview when it comes up.
        Preview(TestCatalogue::StoreTable)->PackBackgroundTexture = c.name;
        const PlatformLib::PPtr<cPackSaleMsgBoxInstance> popup =
            Open(new cPackSaleMsgBoxInstance(TestCatalogue::StoreTable));
        ASSERT_TRUE(UntilShown("PackSaleScreen"));
        auto* handler = Handler<cPackSaleScreen>("PackSaleScreen");
        cGUIQVPlaneNode* icon = handler->m_Icon.AsPlane();
        ASSERT_NE(icon, nullptr);
        if (c.loaded) {
            // Two things are checked: that the plane uses the handler's own texture object, and
            // that this object really holds a loaded texture. The first alone would also be true
            // of an object whose load had failed.
            EXPECT_EQ(icon->GetCurrentTexture(), &handler->m_IconTexture);
            EXPECT_NE(handler->m_IconTexture.GetTexture(), nullptr);
        } else {
            EXPECT_EQ(icon->GetCurrentTexture(), nullptr);
        }
        // The trailer picture is there each time.
        EXPECT_EQ(handler->m_TrailerIcon.AsPlane()->GetCurrentTexture(), &handler->m_TrailerTexture);
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, PackSaleForATableOutsideTheCatalogueClosesAtOnce)
{
    // No table 99 exists in the catalogue. The pack sale then ends by itself without ever becoming
    // usable, unlike the table offer, which does open for 99 and merely buys nothing.
    const PlatformLib::PPtr<cPackSaleMsgBoxInstance> popup = Open(new cPackSaleMsgBoxInstance(99));
    EXPECT_TRUE(UntilEnded(*popup));
    EXPECT_EQ(popup->m_Result, 0);
    EXPECT_TRUE(Purchases().empty());
}

// ---------------------------------------------------------------------------
// Table offer

TEST_F(OfferPopupTest, TableOfferInTrailerModeHasOnlyTheSecondTrailerButtonLive)
{
    struct Case {
        bool trailerMode;
        bool buyLive;
        bool secondLive;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, false}}) {
        SCOPED_TRACE(c.trailerMode);
        const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> popup = Open(
            new cPushNotifUpsellMsgBoxInstance(TestCatalogue::StoreTable, Qv::String("n1"), 1, c.trailerMode));
        ASSERT_TRUE(UntilShown("PushNotifUpsellScreen"));
        GUI::cGUIComponentGroup& group = Screen("PushNotifUpsellScreen")->GetComponentGroup();
        // Component 0 is the buy button and component 2 the second trailer button. Both exist in
        // either mode and only their active state changes, so exactly one of the two can be used
        // at a time.
        EXPECT_EQ(group.GetComponent(0)->IsActive(), c.buyLive);
        EXPECT_EQ(group.GetComponent(2)->IsActive(), c.secondLive);
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, TableOfferTrailerClosesFirstOnlyInTrailerMode)
{
    struct Case {
        bool trailerMode;
        const char* button;
        bool closes;
    };
    // Each mode is tried with the trailer button that belongs to it. The event must arrive once in
    // both, but only in trailer mode does the tap also end the popup, with result 0.
    for (const Case c : {Case{true, "Root.Panel.Buttons.BtnTrailer.Area", true},
                         Case{false, "Root.Panel.Buttons.Trailer.Area", false}}) {
        SCOPED_TRACE(c.trailerMode);
        m_Trailers.ids.clear();
        const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> popup = Open(
            new cPushNotifUpsellMsgBoxInstance(TestCatalogue::StoreTable, Qv::String("n1"), 1, c.trailerMode));
        ASSERT_TRUE(UntilShown("PushNotifUpsellScreen"));
        cGUIQVMovieNodeOwner button;
        button.Set(Screen("PushNotifUpsellScreen")->GetMovie(), Qv::PureString(c.button));
        Tap(zzgui::nodeCentre(button));
        EXPECT_EQ(m_Trailers.ids, std::vector<int>{TestCatalogue::StoreTable});
        if (c.closes) {
            EXPECT_TRUE(UntilEnded(*popup));
            EXPECT_EQ(popup->m_Result, 0);
        } else {
            EXPECT_TRUE(StillUp(*popup, "PushNotifUpsellScreen"));
        }
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, TableOfferBuyClosesAndBuysOnlyATableThatCanBeBought)
{
    struct Case {
        int table;
        std::vector<std::string> purchases;
    };
    // The recorded purchase begins with the table id, 3 for the store table. Table 99 still gets a
    // popup with a buy button, so the tap there checks that an unknown table is refused at the
    // moment of buying.
    const Case cases[] = {
        {TestCatalogue::StoreTable, {"cBuyTableProcess::Create 3 0 0 0"}},
        {TestCatalogue::ActiveTable, {}}, // can be started
        {99, {}},                         // not in the catalogue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        zztest::clearRecordedCalls();
        const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> popup =
            Open(new cPushNotifUpsellMsgBoxInstance(c.table, Qv::String("n1"), 1, false));
        ASSERT_TRUE(UntilShown("PushNotifUpsellScreen"));
        cGUIQVMovieNodeOwner buy;
        buy.Set(Screen("PushNotifUpsellScreen")->GetMovie(), Qv::PureString("Root.Panel.Buttons.Buy.Area"));
        Tap(zzgui::nodeCentre(buy));
        // Every case ends by the tap itself, which is why this loop needs no endAllBoxes() of its
        // own.
        EXPECT_TRUE(UntilEnded(*popup));
        EXPECT_EQ(popup->m_Result, 0);
        EXPECT_EQ(Purchases(), c.purchases);
    }
}

TEST_F(OfferPopupTest, TableOfferCaptionIsBuyForAPurchaseGroupElseBuyTable)
{
    struct Case {
        int table;
        const char* key;
    };
    // The store table is in purchase group 7; the coming-soon table in none;
    // 99 is not in the catalogue.
    for (const Case c : {Case{TestCatalogue::StoreTable, "BUY"}, Case{TestCatalogue::ComingSoonTable, "BUYTABLE"},
                         Case{99, "BUYTABLE"}}) {
        SCOPED_TRACE(c.table);
        const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> popup =
            Open(new cPushNotifUpsellMsgBoxInstance(c.table, Qv::String("n1"), 1, false));
        ASSERT_TRUE(UntilShown("PushNotifUpsellScreen"));
        GUI::cGUIComponentGroup& group = Screen("PushNotifUpsellScreen")->GetComponentGroup();
        auto* buy = dynamic_cast<cButtonSetButton*>(group.GetComponent(0));
        ASSERT_NE(buy, nullptr);
        ASSERT_TRUE(buy->m_Caption.IsValid());
        // The caption is compared by width: the shown width is noted, the expected string is set
        // on the same button, and the width must not change. For this to tell the captions apart,
        // BUY and BUYTABLE need texts of different widths.
        const float shown = buy->m_Caption.AsText()->GetTextInfo().m_Width;
        buy->SetText(Qv::Ucs2(StringTable::sInstance->getData(Qv::PureString(c.key))));
        EXPECT_FLOAT_EQ(buy->m_Caption.AsText()->GetTextInfo().m_Width, shown);
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, OfferPopupsCloseOnATouchOutsideOnly)
{
    struct Case {
        const char* screen;
        bool inside;
    };
    for (const Case c : {Case{"PushNotifUpsellScreen", true}, Case{"PushNotifUpsellScreen", false},
                         Case{"PushNotifSpecialOfferScreen", true}, Case{"PushNotifSpecialOfferScreen", false},
                         Case{"TexturedInformScreen", true}, Case{"TexturedInformScreen", false}}) {
        SCOPED_TRACE(std::string(c.screen) + (c.inside ? " inside" : " outside"));
        // The common base class is enough for the checks below, so one loop can cover three kinds
        // of popup. A further popup needs a case and a branch here, and an area at the same path
        // in its movie.
        PlatformLib::PPtr<cGUIPopupScreenMBoxInstance> popup;
        if (std::string(c.screen) == "PushNotifUpsellScreen")
            popup = Open(new cPushNotifUpsellMsgBoxInstance(TestCatalogue::StoreTable, Qv::String("n1"), 1, false));
        else if (std::string(c.screen) == "PushNotifSpecialOfferScreen")
            popup = Open(new cPushNotifSpecialOfferMsgBoxInstance(Qv::String("n2"), 1, Qv::String("OFFER_HEADER"),
                                                                  Qv::String("OFFER_TEXT")));
        else
            popup = Open(new cTexturedInformMsgBoxInstance(Qv::String("n3"), 1, Qv::String("INFO_TEXT")));
        ASSERT_TRUE(UntilShown(c.screen));
        cGUIQVMovieNodeOwner area;
        area.Set(Screen(c.screen)->GetMovie(), Qv::PureString("Root.Panel.Area"));
        const Qv::Point3_float centre = zzgui::nodeCentre(area);
        // The offsets are those of the pack sale test, so the three panels must also contain the
        // point 0.8 and 0.6 from their centre and leave out the one at 2.4 and 1.8.
        Tap(c.inside ? Offset(centre, 0.8f, 0.6f) : Offset(centre, 2.4f, 1.8f));
        if (c.inside) {
            EXPECT_TRUE(StillUp(*popup, c.screen));
        } else {
            EXPECT_TRUE(UntilEnded(*popup));
            EXPECT_EQ(popup->m_Result, 0);
        }
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, TableOfferShowsTheNotificationsPicturesOfItsKind)
{
    LoadNotifications();
    struct Case {
        int kind;
        bool pictures;
    };
    // Only kind 1 has a record; kind 0 counts as 1.
    for (const Case c : {Case{1, true}, Case{0, true}, Case{2, false}}) {
        SCOPED_TRACE(c.kind);
        const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> popup =
            Open(new cPushNotifUpsellMsgBoxInstance(TestCatalogue::StoreTable, Qv::String("offer3"), c.kind, false));
        ASSERT_TRUE(UntilShown("PushNotifUpsellScreen"));
        auto* handler = Handler<cPushNotifUpsellScreen>("PushNotifUpsellScreen");
        // The expected pictures are always asked for as kind 1, the only kind on record. Kind 0
        // must therefore give the very same texture objects, because the instance turns it into 1,
        // while kind 2 is kept as 2, finds no record and leaves both planes without a picture.
        cGUIQVTexture* picture = Manager().GetTextureForNotification(Qv::String("offer3"), 1);
        cGUIQVTexture* trailer = Manager().GetTrailerTextureForNotification(Qv::String("offer3"), 1);
        // Without this, a missing picture would make the comparison below one of null with null,
        // and it would pass without showing anything.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(handler->m_Icon.AsPlane()->GetCurrentTexture(), c.pictures ? picture : nullptr);
        EXPECT_EQ(handler->m_TrailerIcon.AsPlane()->GetCurrentTexture(), c.pictures ? trailer : nullptr);
        zzgui::endAllBoxes(*m_Driver);
    }
}

// Showing an offer counts as a showing of the start tip only when the stamp of the offer's record
// equals that of the configured tip: 5 against 5 counts, 5 against 6 does not.
TEST_F(OfferPopupTest, TableOfferOfTheStartTipCountsItsShowing)
{
    LoadNotifications();
    struct Case {
        int tipStamp;
        bool counted;
    };
    // The records carry stamp 5; the start tip may be shown once.
    for (const Case c : {Case{5, true}, Case{6, false}}) {
        SCOPED_TRACE(c.tipStamp);
        // Starts each case with an unused profile, so that the showing counted in the first case
        // cannot influence the second.
        userProfile.setDefaultValues();
        gVOZHandler.m_Config.StartTip.Stamp = c.tipStamp;
        gVOZHandler.m_Config.StartTip.Quanty = 1;
        const PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> popup =
            Open(new cPushNotifUpsellMsgBoxInstance(TestCatalogue::StoreTable, Qv::String("offer3"), 1, false));
        ASSERT_TRUE(UntilShown("PushNotifUpsellScreen"));
        // Once counted, the tip is not shown again.
        EXPECT_EQ(userProfile.checkStartTip(c.tipStamp, 1), !c.counted);
        zzgui::endAllBoxes(*m_Driver);
    }
    // The handler is global and outlives this test, so the default tip is put back; otherwise
    // later tests that show the same offer could count against it.
    gVOZHandler.m_Config.StartTip = VOZHandler::sStartTip();
}

// ---------------------------------------------------------------------------
// Special offer and picture information

TEST_F(OfferPopupTest, SpecialOfferBadgeFollowsTheHalfPriceSale)
{
    struct Case {
        bool halfPrice;
        const char* badge;
    };
    for (const Case c : {Case{true, "upsell_image_percent.qvt"}, Case{false, "upsell_image_percent_33.qvt"}}) {
        SCOPED_TRACE(c.badge);
        cKOROnlineConfig::Get();
        // Set before the box is opened, so that the badge is chosen with this value in force.
        // TearDown sets it back to false.
        PlatformLib::GameServerTelemetryParameters::ParameterSpecialSale50().SetLocalValue(c.halfPrice);
        const PlatformLib::PPtr<cPushNotifSpecialOfferMsgBoxInstance> popup = Open(
            new cPushNotifSpecialOfferMsgBoxInstance(Qv::String("n2"), 1, Qv::String("OFFER_HEADER"),
                                                     Qv::String("OFFER_TEXT")));
        ASSERT_TRUE(UntilShown("PushNotifSpecialOfferScreen"));
        auto* handler = Handler<cPushNotifSpecialOfferScreen>("PushNotifSpecialOfferScreen");
        cGUIQVPlaneNode* badge = handler->m_SaleBadge.AsPlane();
        ASSERT_NE(badge, nullptr);
        ASSERT_NE(badge->GetCurrentTexture(), nullptr);
        ASSERT_NE(badge->GetCurrentTexture()->GetTexture(), nullptr);
        Qv::String expected;
        // The texture's name is its full path, so the expected one is put together from the
        // graphics path of the running driver and the file name of the badge.
        expected.format("%n%n", m_Driver->holder().GetGFxPath(), Qv::PureString(c.badge));
        EXPECT_EQ(badge->GetCurrentTexture()->GetTexture()->getName(), Qv::PureString(expected));
        zzgui::endAllBoxes(*m_Driver);
    }
}

// The badge follows the application's online configuration that the
// account layer holds, whichever class it is.
TEST_F(OfferPopupTest, SpecialOfferBadgeReadsTheAccountLayersConfiguration)
{
    // Overrides nothing but the sale question, and is a class the popup cannot know. The badge can
    // come out as half price only if the popup asks the current configuration through the base
    // class.
    class HalfPriceConfig : public cQGSOnlineConfigBase {
    public:
        bool Is50PercentSale() override { return true; }
    };
    HalfPriceConfig config;
    cQGSOnlineConfigBase& before = cQGSOnlineConfigBase::Current();
    // The configuration is a local object, so it may stay current only within this test.
    // Everything is therefore read first, the boxes are ended and the former configuration is put
    // back, and only then come the assertions that can leave the function.
    cQGSOnlineConfigBase::SetCurrent(&config);
    EXPECT_EQ(&cQGSOnlineConfigBase::Current(), &config);
    const PlatformLib::PPtr<cPushNotifSpecialOfferMsgBoxInstance> popup = Open(new cPushNotifSpecialOfferMsgBoxInstance(
        Qv::String("n2"), 1, Qv::String("OFFER_HEADER"), Qv::String("OFFER_TEXT")));
    const bool shown = UntilShown("PushNotifSpecialOfferScreen");
    cGUIQVPlaneNode* badge = shown ? Handler<cPushNotifSpecialOfferScreen>("PushNotifSpecialOfferScreen")->m_SaleBadge.AsPlane()
                                   : nullptr;
    // Stays empty if the popup was not shown or the badge has no texture, so each of those
    // failures ends in a failed check below and not in a null pointer being used.
    Qv::String name;
    if (badge && badge->GetCurrentTexture() && badge->GetCurrentTexture()->GetTexture())
        name = badge->GetCurrentTexture()->GetTexture()->getName();
    zzgui::endAllBoxes(*m_Driver);
    cQGSOnlineConfigBase::SetCurrent(&before);
    ASSERT_TRUE(shown);
    Qv::String expected;
    expected.format("%n%n", m_Driver->holder().GetGFxPath(), Qv::PureString("upsell_image_percent.qvt"));
    EXPECT_EQ(name, Qv::PureString(expected));
}

TEST_F(OfferPopupTest, SpecialOfferBuyStartsTheWizardPackAndClosesWhenItEnds)
{
    // Keeps the purchase unfinished until the test completes it, which makes the time in between
    // observable. It must be set before the tap that starts the purchase; TearDown releases it.
    cKORBuyProcess::SetHoldForTest(true);
    const PlatformLib::PPtr<cPushNotifSpecialOfferMsgBoxInstance> popup = Open(new cPushNotifSpecialOfferMsgBoxInstance(
        Qv::String("n2"), 1, Qv::String("OFFER_HEADER"), Qv::String("OFFER_TEXT")));
    ASSERT_TRUE(UntilShown("PushNotifSpecialOfferScreen"));
    cGUIQVMovieNodeOwner buy;
    buy.Set(Screen("PushNotifSpecialOfferScreen")->GetMovie(), Qv::PureString("Root.Panel.Buttons.Buy.Area"));
    Tap(zzgui::nodeCentre(buy));
    EXPECT_EQ(Purchases(), std::vector<std::string>{"cKORBuyProcess::CreateBuyWizardPackProcess"});
    // Up while the purchase runs; closed with 0 when it ends, whatever the
    // outcome.
    EXPECT_TRUE(StillUp(*popup, "PushNotifSpecialOfferScreen"));
    ASSERT_NE(cKORBuyProcess::GetLastForTest(), nullptr);
    // Completed as unsuccessful on purpose: the popup has to close with 0 even then, so closing
    // depends on the purchase ending and not on it succeeding.
    cKORBuyProcess::GetLastForTest()->Complete(false);
    EXPECT_TRUE(UntilEnded(*popup));
    EXPECT_EQ(popup->m_Result, 0);
}

TEST_F(OfferPopupTest, PictureInformationWithAnEmptyKeyShowsNoText)
{
    struct Case {
        const char* key;
        bool text;
    };
    for (const Case c : {Case{"", false}, Case{"INFO_TEXT", true}}) {
        SCOPED_TRACE(c.key);
        const PlatformLib::PPtr<cTexturedInformMsgBoxInstance> popup =
            Open(new cTexturedInformMsgBoxInstance(Qv::String("n3"), 1, Qv::String(c.key)));
        ASSERT_TRUE(UntilShown("TexturedInformScreen"));
        cGUIQVMovieNodeOwner& text = Handler<cTexturedInformScreen>("TexturedInformScreen")->m_Text;
        ASSERT_TRUE(text.IsValid());
        // A width above zero stands for visible text. The text node itself must be valid in both
        // cases, as the assertion before it makes sure.
        EXPECT_EQ(text.AsText()->GetTextInfo().m_Width > 0.0f, c.text);
        zzgui::endAllBoxes(*m_Driver);
    }
}

// ---------------------------------------------------------------------------
// Multi-table offer

TEST_F(OfferPopupTest, MultiOfferLaysItsOffersOutByCountAndOrientation)
{
    LoadNotifications();
    using Panels = std::vector<std::pair<int, int>>;
    // The panels are pairs of place and table, as ShownPanels() returns them: {3, 3} means table 3
    // at place 3.
    struct Case {
        std::vector<const char*> ids;
        int orientation;
        Panels panels;
    };
    // Offers that cannot be shown are dropped first, and the rest take the places for their count
    // in the order of the ids. Of offer3, offer2, offer40 and offer30 three remain, so landscape
    // places 0, 3 and 6 hold tables 3, 40 and 30. A gap counts as nothing: the third case is laid
    // out as two portrait offers, at places 1 and 5.
    const Case cases[] = {
        {{"offer3"}, 0, {{3, 3}}},
        {{"offer3", "offer40"}, 0, {{2, 3}, {4, 40}}},
        {{"offer3", "", "offer40"}, 1, {{1, 3}, {5, 40}}},
        // The startable table 2 and an unknown record are left out.
        {{"offer3", "offer2", "offer40", "offer30"}, 0, {{0, 3}, {3, 40}, {6, 30}}},
        {{"nosuch", "offer30", "offer3", "offer40"}, 1, {{0, 30}, {2, 3}, {5, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ids.size()) + " offers, orientation " + std::to_string(c.orientation));
        // The orientation is changed and given a few frames before the popup opens, so that the
        // layer is already in the movie for that orientation when the places are chosen.
        m_Driver->setOrientation(c.orientation);
        m_Driver->frames(5);
        const PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> popup = OpenMulti(c.ids);
        ASSERT_TRUE(UntilShown("MultiPushNotifUpsellScreen"));
        EXPECT_EQ(ShownPanels(), c.panels);
        zzgui::endAllBoxes(*m_Driver);
    }
}

TEST_F(OfferPopupTest, MultiOfferOfOnlyStartableTablesClosesAtOnce)
{
    LoadNotifications();
    // Both offers are dropped because their tables can be started. With a count of zero there is
    // no layout, so the popup has to end by itself with result 0 and not stay up empty.
    const PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> popup = OpenMulti({"offer2", "offer1"});
    EXPECT_TRUE(UntilEnded(*popup));
    EXPECT_EQ(popup->m_Result, 0);
}

TEST_F(OfferPopupTest, MultiOfferFollowsTheCatalogueAndClosesWhenNothingIsLeft)
{
    LoadNotifications();
    const PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> popup = OpenMulti({"offer3", "offer40"});
    ASSERT_TRUE(UntilShown("MultiPushNotifUpsellScreen"));
    EXPECT_EQ(ShownPanels(), (std::vector<std::pair<int, int>>{{2, 3}, {4, 40}}));
    // Table 40 was bought: one offer left, in the middle.
    gTableInfoHolder.FindTableInfoPtrByContextID(TestCatalogue::ComingSoonTable)->state = cTableInfoBase::kInstalled;
    // Changing a table's state tells nobody; this call announces it, and the frame after it gives
    // the popup time to rebuild. Table 3 then moves from place 2, the first of two, to place 3,
    // the place for a single offer.
    gTableInfoHolder.OnTablesChanged();
    m_Driver->frame();
    EXPECT_EQ(ShownPanels(), (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_TRUE(popup->m_Open);
    gTableInfoHolder.FindTableInfoPtrByContextID(TestCatalogue::StoreTable)->state = cTableInfoBase::kInstalled;
    gTableInfoHolder.OnTablesChanged();
    // No offer is left after the second change, so the rebuild turns into a close. The frames it
    // needs are run by the wait itself.
    EXPECT_TRUE(UntilEnded(*popup));
    EXPECT_EQ(popup->m_Result, 0);
}

TEST_F(OfferPopupTest, MultiOfferTapsOnAShownPanelKeepItOpen)
{
    LoadNotifications();
    enum Where { PanelArea, BuyArea, TrailerArea, Elsewhere };
    struct Case {
        Where where;
        std::vector<std::string> purchases;
        std::vector<int> trailers;
    };
    // Buying or playing a trailer from a panel leaves this popup up, unlike the single table
    // offer, whose buy button closes it. Only the touch beside the card ends it, which is why that
    // case is checked differently below.
    const Case cases[] = {
        {PanelArea, {}, {}},
        {BuyArea, {"cBuyTableProcess::Create 3 0 0 0"}, {}},
        {TrailerArea, {}, {TestCatalogue::StoreTable}},
        {Elsewhere, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.where));
        // The recorded calls and the trailer ids add up across cases, so both are emptied to make
        // the lists below belong to this case alone.
        zztest::clearRecordedCalls();
        m_Trailers.ids.clear();
        const PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> popup = OpenMulti({"offer3"});
        ASSERT_TRUE(UntilShown("MultiPushNotifUpsellScreen"));
        // A single offer stands at place 3 in either orientation, so this is the one panel that is
        // shown.
        const cMultiPushNotifPanel& panel =
            Handler<cMultiPushNotifUpsellScreen>("MultiPushNotifUpsellScreen")->GetPanel(3);
        const Qv::Point3_float card = zzgui::nodeCentre(panel.m_PanelArea);
        switch (c.where) {
        case PanelArea:
            // Moved 0.5 upwards or downwards from the card's centre only, which stays on the card
            // but off its two buttons; the sideways step of 1.6 further down leaves the card
            // altogether.
            Tap(Offset(card, 0.0f, 0.5f));
            break;
        case BuyArea:
            Tap(zzgui::nodeCentre(panel.m_BuyArea));
            break;
        case TrailerArea:
            Tap(zzgui::nodeCentre(panel.m_TrailerArea));
            break;
        case Elsewhere:
            Tap(Offset(card, 1.6f, 0.0f));
            break;
        }
        if (c.where == Elsewhere) {
            EXPECT_TRUE(UntilEnded(*popup));
            EXPECT_EQ(popup->m_Result, 0);
        } else {
            EXPECT_TRUE(StillUp(*popup, "MultiPushNotifUpsellScreen"));
        }
        EXPECT_EQ(Purchases(), c.purchases);
        EXPECT_EQ(m_Trailers.ids, c.trailers);
        zzgui::endAllBoxes(*m_Driver);
    }
}

// Checks the placing rule by itself, without a popup. The layout tests above depend on this table,
// so a changed place has to be changed in both.
TEST(MultiOfferPlaces, ByCountAndOrientation)
{
    struct Case {
        int n;
        bool portrait;
        std::vector<int> places;
    };
    // Counts 1 and 4 have the same places in both orientations, while 2 and 3 differ: two offers
    // take 2 and 4 in landscape but 1 and 5 in portrait. Zero and anything above the four offers
    // an instance can hold give no places.
    const Case cases[] = {
        {0, false, {}},           {1, false, {3}},          {1, true, {3}},
        {2, false, {2, 4}},       {2, true, {1, 5}},        {3, false, {0, 3, 6}},
        {3, true, {0, 2, 5}},     {4, false, {0, 2, 4, 6}}, {4, true, {0, 2, 4, 6}},
        {5, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + (c.portrait ? " portrait" : " landscape"));
        // The function writes into an array of four supplied by the caller and returns how many
        // entries it filled. Only that many are compared, so the -1 entries behind them do not
        // matter, but a count that is too high would bring a -1 into the list and fail.
        int places[4] = {-1, -1, -1, -1};
        const int count = MultiOfferPlaces(c.n, c.portrait, places);
        EXPECT_EQ(std::vector<int>(places, places + count), c.places);
    }
}

} // namespace
