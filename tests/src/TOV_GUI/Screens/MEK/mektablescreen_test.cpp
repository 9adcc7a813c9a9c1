// The product's table screen on its own movie: the menu by the table's
// availability, the switch while active (and not while another screen
// shows), a base table through its active skin and the script functions,
// the button row by system version, where the buttons lead; the pre-game
// table selector's game types and table; the start-up screen's download.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "base/memoryinputstream.h"
#include "GUI/GUIScreen.h"
#include "Process/MEK/MEKStartupAppProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Components/SPTableSwitchComponent.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKTableScreen.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "net.h"
#include "preview_table_info.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/msgbox/msgboxfake.h"
#include "table_info_holder.h"
#include "producttestkit.h"

namespace mektablescreen_test {

// Reads in binary mode, so line ends arrive unchanged. A file that cannot be opened gives an empty
// string and no error here, so a wrong path only shows later, when the screen lacks its
// configuration.
std::string ReadSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One menu per table state; menu n has n + 1 options, so that the placed
// options tell the menus apart. Menu 0's first option is placed only while
// the screen's "IsSkinnedTable" answers true through the script.
std::string TableMenus()
{
    std::string set = "MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 14 DummyNumP = 14\n"
                      "  DummyNameFormat = \"Dummy%n\" Menu = [ ";
    // Seven menus, numbered 0 to 6, one for each table state that the availability test expects.
    // The largest has seven options, which fits within the fourteen dummies declared above.
    for (int menu = 0; menu < 7; ++menu) {
        set += "{ Class = cGUIMenuList Options = [ ";
        for (int option = 0; option <= menu; ++option)
            set += "{ Class = cScriptedGUIMenuButton Target = cMEKTableScreen "
                   "OnRefresh = \"this.Button.SetCaption(\\\"PLAY\\\");\" " +
                   std::string(menu == 0 ? "IsActive = \"return this.Interface.IsSkinnedTable(\\\"x\\\");\" " : "") +
                   "} ";
        set += "] } ";
    }
    return set + "] }";
}

// Builds the layer that the tests navigate in. The target screens borrow the table screen's movie
// and a plain handler, since the tests only ask which screen became current. Their names matter,
// because the table screen's buttons lead to screens by name; renaming one here breaks the routes.
std::string Menu()
{
    return "Boxes = { Class = cFakeMsgBoxLayer Priority = 100 }\n"
           "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
           "  Other = { Movie = mek_table_screen.cfg Handler = { Class = cDelayedActivationScreen } }\n"
           "  TableScreen = { Movie = mek_table_screen.cfg Handler = { Class = cMEKTableScreen Padding = 2\n" +
           TableMenus() +
           " } }\n"
           "  OptionsScreen = { Movie = mek_table_screen.cfg Handler = { Class = cDelayedActivationScreen } }\n"
           "  HelpScreen = { Movie = mek_table_screen.cfg Handler = { Class = cDelayedActivationScreen } }\n"
           "  TrophyScreen = { Movie = mek_table_screen.cfg Handler = { Class = cDelayedActivationScreen } }\n"
           "  SkinSelectorScreen = { Movie = mek_table_screen.cfg Handler = { Class = cDelayedActivationScreen } }\n"
           "  KORStoreScreen = { Movie = mek_table_screen.cfg Handler = { Class = cDelayedActivationScreen } }\n"
           "  PreGameTableSelectorScreen = { Movie = mek_selector.cfg Handler = { Class = cMEKPreGameTableSelectorScreen } }\n"
           "  StartupScreen = { Movie = mek_startup.cfg Handler = { Class = cMEKStartupScreen } }\n"
           "}\n";
}

// Runs the real screens inside a driven GUI. A test changes the catalogue or the active table,
// opens a screen by name and lets frames pass until it is active. The catalogue and the string
// table are made anew for each test, while the GUI packages are shared by them all.
class MEKTableScreenTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        // Built on the first call and kept until the program ends, so the files are read and
        // written once. For that reason a test must not change the packages for its own needs.
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            // These three come from the product's own sources, so the tests follow the real screen
            // layouts; only the menu file below is made up here.
            p->config["mek_table_screen.cfg"] =
                ReadSource(std::string(ZZ_GUI_SOURCE_DIR) + "configs/mek_table_screen.cfg");
            p->config["mek_selector.cfg"] = ReadSource(std::string(ZZ_GUI_SOURCE_DIR) + "configs/mek_selector_screen.cfg");
            p->config["mek_startup.cfg"] = ReadSource(std::string(ZZ_GUI_SOURCE_DIR) + "configs/mek_startup_screen.cfg");
            p->config["mek_table_menu.cfg"] = Menu();
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        StringTable::createInstance();
        zztest::clearRecordedCalls();
        m_Catalogue = std::make_unique<zzgui::TestCatalogue>();
    }
    // The driver goes first, while the catalogue and the string table that its screens may use
    // still exist. The version and the active table are program-wide and go back to the values the
    // other tests expect.
    void TearDown() override
    {
        m_Driver.reset();
        m_Catalogue.reset();
        sPauseMenuPlatform::Get().systemVersion = 6.0f;
        gActiveTableID = -1;
        StringTable::destroyInstance();
    }

    // Can be called again within one test once the driver has been reset, as the button row test
    // does to build the GUI for another system version.
    void Start()
    {
        // Removes a message box handler left by an earlier start. If there is none the pointer is
        // null, and deleting null does nothing.
        delete cGUIMsgBoxHandler::GetIfCreated();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("mek_table_menu.cfg"));
        // The menu is handed to the driver before the result of its creation is checked, so a
        // broken configuration is reported only after the start.
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        // Fetched anew at each start, since the pointer belongs to the GUI that was just built.
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Screens, nullptr);
    }
    // Activation takes several frames, so this waits for it. A failed assertion leaves only this
    // helper: the test itself goes on, with the failure recorded.
    void Open(const char* name, int param)
    {
        m_Screens->Activate(Qv::PureString(name), param);
        ASSERT_TRUE(Until(name));
    }
    // Looks before it runs a frame, so a screen that is already active returns at once and no
    // frame passes. That is why the tests go to "Other" before they open the same screen again.
    // The name alone is not enough, as a screen can be current while it is still coming in. After
    // 200 frames it gives up and returns false.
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
    // Returns null both when the screen does not exist and when its handler has another type.
    template<class T>
    T* Handler(const char* name) const
    {
        GUI::cGUIScreen* screen = m_Screens->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    cMEKTableScreen* Table() const { return Handler<cMEKTableScreen>("TableScreen"); }
    // The menu on display, which may lag behind GetShownTableState: during a change the state is
    // already the new one while the old menu is still leaving.
    int ShownMenu() const { return Table()->GetMenuSet()->GetActiveMenu(); }
    int PlacedOptions() const
    {
        int placed = 0;
        // Each active component adds 1; an empty slot or an inactive component adds 0.
        for (cBasicGUIComponent* component : Table()->GetComponents())
            placed += component && component->IsActive();
        return placed;
    }
    // Keeps the low part of each unit, which is enough for the plain ASCII texts compared here and
    // would garble others.
    static std::string Narrow(const Qv::Ucs2& text)
    {
        std::string narrow;
        for (int i = 0; i < text.length(); ++i)
            narrow += char(text.units()[i]);
        return narrow;
    }

    // The entry is shared with the catalogue, so a change made through the pointer is what the
    // screen reads at its next look.
    static Qv::SharedPointer<cTableInfoBase> Entry(int id) { return gTableInfoHolder.FindTableInfoPtrByContextID(id); }

    std::unique_ptr<zzgui::TestCatalogue> m_Catalogue;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Screens = nullptr;
};

TEST_F(MEKTableScreenTest, TheMenuFollowsTheAvailabilityOfTheTable)
{
    Start();
    Qv::SharedPointer<cTableInfoBase> entry = Entry(zzgui::TestCatalogue::ActiveTable);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->hasLocalData);
    // The server's description of the table says which version is current.
    cPreviewTableInfo preview;
    // The entry will point at a local object, so its own preview is remembered and has to be put
    // back before this test returns.
    const cPreviewTableInfo* ownPreview = entry->preview;
    entry->preview = &preview;
    // States 3 and 4 choose between two menus by the purchase group (5 or 4, and 3 or 2), and
    // state 6 chooses by a waiting update (1 or 0). State 5 has menu 6 alone. The states 2 and 7
    // stand for those without a menu, and 7 shows that a purchase group does not bring one.
    const struct {
        Qv::s8 state;
        bool group;
        bool update;
        int menu;
    } cases[] = {
        {3, true, false, 5}, {3, false, false, 4}, {4, true, false, 3}, {4, false, false, 2}, {5, false, false, 6},
        {6, false, true, 1}, {6, false, false, 0}, {2, false, false, -1}, {7, true, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " " << c.group << " " << c.update);
        entry->state = c.state;
        entry->purchaseGroup = c.group ? Qv::s32(zzgui::TestCatalogue::PurchaseGroup) : -1;
        // An update is waiting when the server's version is higher than the local one; equal
        // versions mean that the table is current.
        preview.UpdatetoVersion = c.update ? entry->local.version + 1 : entry->local.version;
        gActiveTableID = zzgui::TestCatalogue::ActiveTable;
        Open("TableScreen", 0);
        EXPECT_EQ(Table()->GetShownTableState(), c.menu);
        if (c.menu >= 0) {
            // Without a menu for the state, the menu set is not asked, since only the state of -1
            // is promised.
            EXPECT_EQ(ShownMenu(), c.menu);
        }
        EXPECT_FALSE(Table()->IsSkinnedTable(Qv::PureString()));
        // Leaves the screen, so that the next case activates it again and reads the changed entry.
        Open("Other", 0);
    }
    // A table the catalogue lacks shows no menu.
    gActiveTableID = 77;
    Open("TableScreen", 0);
    EXPECT_EQ(Table()->GetShownTableState(), -1);
    // The GUI ends before the entry gets its own preview back and the local one goes out of scope,
    // so no screen can still look at it.
    m_Driver.reset();
    entry->preview = ownPreview;
}

TEST_F(MEKTableScreenTest, ACatalogueChangeWhileActiveSwitchesTheMenuAfterTheOldOneLeft)
{
    Start();
    Qv::SharedPointer<cTableInfoBase> entry = Entry(zzgui::TestCatalogue::ActiveTable);
    entry->purchaseGroup = -1;
    entry->state = 4;
    gActiveTableID = zzgui::TestCatalogue::ActiveTable;
    Open("TableScreen", 0);
    // State 4 without a purchase group gives menu 2, the starting point for the change.
    ASSERT_EQ(ShownMenu(), 2);

    entry->state = 6;
    // Changing the entry tells nobody; this call is what makes the active screen look again.
    gTableInfoHolder.OnTablesChanged();
    EXPECT_EQ(Table()->GetShownTableState(), 0);
    // The old menu leaves first.
    EXPECT_TRUE(Table()->IsMenuChangePending());
    EXPECT_EQ(ShownMenu(), 2);
    // The bound of 100 frames keeps the test from hanging if the old menu never leaves; the check
    // after the loop then fails.
    for (int i = 0; i < 100 && Table()->IsMenuChangePending(); ++i)
        m_Driver->frame();
    EXPECT_EQ(ShownMenu(), 0);

    // While another screen shows, a change is not followed; the next
    // activation reads it.
    Open("Other", 0);
    entry->state = 4;
    gTableInfoHolder.OnTablesChanged();
    // Still the state from before, although the entry already says 4.
    EXPECT_EQ(Table()->GetShownTableState(), 0);
    Open("TableScreen", 0);
    EXPECT_EQ(ShownMenu(), 2);
}

TEST_F(MEKTableScreenTest, ABaseTableIsShownThroughItsActiveSkinAndAnswersTheScript)
{
    // A single text, whose key is the base table's short name followed by _SELECT_SKIN. It matches
    // the name BASE that the entry gets below.
    const std::string list = "<UTF-8>\n[BASE_SELECT_SKIN]{Pick a look}\n";
    Qv::MemoryInputStream stream(list.data(), static_cast<Qv::s32>(list.size()));
    StringTable::sInstance->readList(stream);
    StringTable::sInstance->addFile(Qv::PureString("/nonexistent/none"), true, false);
    Start();
    Qv::SharedPointer<cTableInfoBase> base = Entry(zzgui::TestCatalogue::BaseTable);
    ASSERT_TRUE(base);
    ASSERT_TRUE(base->IsBaseTable());
    base->local.shortName = Qv::String(Qv::PureString("BASE"));
    base->activeSkin = zzgui::TestCatalogue::Skin;
    // The base and its skin get different states on purpose. State 4 would lead to menu 2 or 3, so
    // the 0 found below can only come from the skin's state 6.
    base->state = 4;
    Entry(zzgui::TestCatalogue::Skin)->state = 6;
    gActiveTableID = zzgui::TestCatalogue::BaseTable;
    Open("TableScreen", 0);
    cMEKTableScreen* table = Table();
    // The active table is the base, yet the screen reports the id of the skin it shows.
    EXPECT_EQ(table->GetTableID(), int(zzgui::TestCatalogue::Skin));
    EXPECT_EQ(table->GetShownTableState(), 0);
    EXPECT_TRUE(table->IsSkinnedTable(Qv::PureString()));
    EXPECT_EQ(std::string(table->GetSkinCaptionKey().chars(), size_t(table->GetSkinCaptionKey().length())),
              "BASE_SELECT_SKIN");
    EXPECT_EQ(Narrow(table->GetSkinSelectorCaption(Qv::PureString())), "Pick a look");
    // Menu 0's option asks "IsSkinnedTable" through the script: it is placed.
    EXPECT_EQ(PlacedOptions(), 1);

    // Another table: not skinned, the option stays away, the key is kept.
    Open("Other", 0);
    Qv::SharedPointer<cTableInfoBase> plain = Entry(zzgui::TestCatalogue::ActiveTable);
    // The same state as the skin had, so menu 0 comes up again and its option now depends on the
    // script's answer alone.
    plain->state = 6;
    gActiveTableID = zzgui::TestCatalogue::ActiveTable;
    Open("TableScreen", 0);
    EXPECT_FALSE(table->IsSkinnedTable(Qv::PureString()));
    EXPECT_EQ(PlacedOptions(), 0);
    EXPECT_EQ(std::string(table->GetSkinCaptionKey().chars(), size_t(table->GetSkinCaptionKey().length())),
              "BASE_SELECT_SKIN");
}

// The board beside the menu shows the skin of the table the screen is for,
// even when no screen before it asked for one (the carousel's first tap):
// a base table's active variant, the entry point's table 2.
TEST_F(MEKTableScreenTest, TheScreenAsksForTheSkinOfItsTable)
{
    // The file does not exist on purpose: the handler starts without configured skins, and the
    // test looks only at which one is requested.
    gGUISkinHandler.Initialize(Qv::PureString("no_such_skin_handlers.cfg"));
    Start();
    Qv::SharedPointer<cTableInfoBase> base = Entry(zzgui::TestCatalogue::BaseTable);
    ASSERT_TRUE(base);
    base->activeSkin = zzgui::TestCatalogue::Skin;
    Entry(zzgui::TestCatalogue::ActiveTable)->state = 6;
    // In the last case the parameter 128 makes table 2 active, so the store table set before it
    // must have no influence on the skin.
    const struct {
        int active;
        int param;
        int skin;
    } cases[] = {
        {zzgui::TestCatalogue::ActiveTable, 0, zzgui::TestCatalogue::ActiveTable},
        {zzgui::TestCatalogue::BaseTable, 0, zzgui::TestCatalogue::Skin},
        {zzgui::TestCatalogue::StoreTable, 128, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.param);
        Open("Other", 0);
        // The screens opened so far may have asked for a skin. Starting the handler again brings
        // the request back to 0, so the value read below comes from this opening.
        gGUISkinHandler.Initialize(Qv::PureString("no_such_skin_handlers.cfg"));
        ASSERT_EQ(gGUISkinHandler.GetRequestedSkin(), 0);
        gActiveTableID = c.active;
        Open("TableScreen", c.param);
        EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), c.skin);
    }
    gGUISkinHandler.Shutdown();
}

TEST_F(MEKTableScreenTest, TheEntryPointMakesTableTwoActiveAndTheScreenCountsAsTheRoot)
{
    Start();
    std::vector<int> opened;
    // Collects the reason of each opening that is announced. The cast in Opened is unchecked and
    // relies on the handler being registered for this one event.
    struct Listener {
        std::vector<int>* heard;
        void Opened(cObjectPtr o) { heard->push_back(static_cast<cTOVMainMenuRootScreenOpened*>(o.m_Object)->m_Reason); }
    } listener{&opened};
    PlatformLib::EventHandler<void(cObjectPtr)> handler;
    handler.Register(cTOVMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
                     Qv::Delegate<void(cObjectPtr)>::create<&Listener::Opened>(&listener));
    gActiveTableID = 3;
    // The parameter 128 marks the entry point: it replaces the active table 3 by 2 and is passed
    // on as the reason of the event.
    Open("TableScreen", 128);
    EXPECT_EQ(gActiveTableID, 2);
    EXPECT_EQ(opened, std::vector<int>{128});
    Open("Other", 0);
    gActiveTableID = 3;
    // An ordinary opening keeps the table that was chosen.
    Open("TableScreen", 0);
    EXPECT_EQ(gActiveTableID, 3);
    Open("Other", 0);
    // With no active table at all, an ordinary opening falls back to table 2 as well.
    gActiveTableID = -1;
    Open("TableScreen", 0);
    EXPECT_EQ(gActiveTableID, 2);
}

TEST_F(MEKTableScreenTest, TheButtonRowHasTheDashboardFromVersionSixAndTheButtonsLeadOn)
{
    // The two versions lie on either side of the limit: 6.0 itself already has the dashboard
    // button, 5.9 does not.
    for (float version : {6.0f, 5.9f}) {
        SCOPED_TRACE(version);
        // Set before Start, so that the screen is built under this version.
        sPauseMenuPlatform::Get().systemVersion = version;
        Start();
        gActiveTableID = 2;
        Open("TableScreen", 0);
        int row = 0;
        // Counts the row's ids that have a button; a missing one gives null and adds 0.
        for (int id : {256, 257, 258, 259, 260})
            row += Table()->GetButton(id) != nullptr;
        EXPECT_EQ(row, version >= 6.0f ? 5 : 4);
        EXPECT_NE(Table()->GetButtonArea(), nullptr);
        EXPECT_NE(Table()->GetButton(cMEKTableScreen::IdStore), nullptr);
        EXPECT_EQ(Table()->GetSignInButton(), nullptr);
        // Ends this GUI, so that the next Start builds the row afresh.
        m_Driver.reset();
    }
    Start();
    // Holds the offline state until the end of the test, so the routes below are followed without
    // a connection.
    zzgui::OnlineState offline(false);
    gActiveTableID = 2;
    Open("TableScreen", 0);
    const struct {
        int id;
        const char* screen;
    } routes[] = {{256, "OptionsScreen"}, {257, "TrophyScreen"}, {259, "HelpScreen"}, {264, "KORStoreScreen"}};
    // Each route starts from the table screen, so the loop goes back and waits until it is active
    // again before the next press.
    for (const auto& route : routes) {
        SCOPED_TRACE(route.screen);
        Table()->OnComponentEvent(0, route.id);
        ASSERT_TRUE(Until(route.screen));
        m_Screens->NavBack(1, 0, 0);
        ASSERT_TRUE(Until("TableScreen"));
    }
    Table()->NavToSkinSelection(0);
    ASSERT_TRUE(Until("SkinSelectorScreen"));
    m_Screens->NavBack(1, 0, 0);
    ASSERT_TRUE(Until("TableScreen"));
    // Other events and ids change nothing; the page links are empty.
    for (auto [event, id] : {std::pair{1, 256}, std::pair{0, 261}, std::pair{0, 262}, std::pair{0, 265}}) {
        Table()->OnComponentEvent(event, id);
        m_Driver->frames(5);
        EXPECT_EQ(m_Screens->GetCurrentScreen()->GetName(), Qv::PureString("TableScreen"));
    }
}

TEST_F(MEKTableScreenTest, TheSelectorStartsItsGameTypeOnTheChosenTable)
{
    Start();
    // The parameter is the game type and the selected table comes from the switch. Only 2 and 4
    // are passed on; 7, 1 and -3 become type 0. In the last case nothing is selected (-1), so the
    // active table 1 is used. In the recorded call the table comes first and the type second.
    const struct {
        int param;
        int selected;
        std::string call;
    } cases[] = {
        {2, 3, "cMEKStartGameBaseProcess::Create 3 2 false false"},
        {7, 3, "cMEKStartGameBaseProcess::Create 3 0 false false"},
        {1, 3, "cMEKStartGameBaseProcess::Create 3 0 false false"},
        {-3, 3, "cMEKStartGameBaseProcess::Create 3 0 false false"},
        {4, -1, "cMEKStartGameBaseProcess::Create 1 4 false false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        gActiveTableID = 1;
        Open("PreGameTableSelectorScreen", c.param);
        auto* selector = Handler<cMEKPreGameTableSelectorScreen>("PreGameTableSelectorScreen");
        auto* tableSwitch =
            dynamic_cast<cSPTableSwitchComponent*>(selector->GetComponentGroup()->GetComponent(0));
        ASSERT_NE(tableSwitch, nullptr);
        // The choice is written straight into the switch, in place of a player's input.
        tableSwitch->m_SelectedTable = c.selected;
        // Cleared after the opening, so that the record holds only what the events below cause.
        zztest::clearRecordedCalls();
        // The wrong event, and then the right event with the wrong id: neither may start a game.
        selector->OnComponentEvent(0, 0);
        selector->OnComponentEvent(1002, 1);
        EXPECT_TRUE(zztest::recordedCalls().isEmpty());
        selector->OnComponentEvent(1002, 0);
        const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
        ASSERT_EQ(calls.getCount(), 1);
        EXPECT_EQ(std::string(calls[0].chars(), size_t(calls[0].length())), c.call);
        Open("Other", 0);
    }
}

// Without any key pressed yet (off a TV device the focus is otherwise
// hidden until then), the Download button has the focus and shows it.
TEST_F(MEKTableScreenTest, TheStartupScreenOpensWithDownloadFocusedAndShown)
{
    Start();
    Open("StartupScreen", 0);
    auto* screen = Handler<MEKScreens::cMEKStartupScreen>("StartupScreen");
    ASSERT_NE(screen, nullptr);
    GUI::cGUINavigationLayout* layout = screen->GetNavigationLayout();
    ASSERT_NE(layout, nullptr);
    auto* download = dynamic_cast<cMenuButtonComponent*>(
        screen->GetScreen()->GetComponentGroup().GetComponent(MEKScreens::cMEKStartupScreen::DownloadId));
    ASSERT_NE(download, nullptr);
    // The button's own navigation node is compared, because the layout keeps its focus as a node
    // and not as a component.
    EXPECT_EQ(layout->GetFocusedNode(), download->GetAutoNavNode());
    EXPECT_TRUE(layout->IsFocusShown());
    EXPECT_TRUE(download->IsFocused());
}

TEST_F(MEKTableScreenTest, TheStartupScreenStartsOneDownload)
{
    Start();
    Open("StartupScreen", 0);
    auto* screen = Handler<MEKScreens::cMEKStartupScreen>("StartupScreen");
    ASSERT_NE(screen, nullptr);
    // The class is registered under its plain name, without the namespace it lives in.
    EXPECT_STREQ(screen->GetClass()->GetName().chars(), "cMEKStartupScreen");
    // The flag belongs to the process class and not to the screen, so it also stands for a
    // download started elsewhere. While it is set, a press must start nothing.
    cStartupPaidAppProcess::ONPROGRESS = true;
    screen->OnComponentEvent(0, 0);
    EXPECT_EQ(screen->GetStartupProcess(), nullptr);
    cStartupPaidAppProcess::ONPROGRESS = false;
    // The flag is clear now, but event 1 is not a press.
    screen->OnComponentEvent(1, 0);
    EXPECT_EQ(screen->GetStartupProcess(), nullptr);
    screen->OnComponentEvent(0, 0);
    PlatformLib::Process* process = screen->GetStartupProcess();
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(cStartupPaidAppProcess::ONPROGRESS);
    // A second press finds the flag set by the first and must keep the running process instead of
    // replacing it.
    screen->OnComponentEvent(0, 0);
    EXPECT_EQ(screen->GetStartupProcess(), process);
    process->Cancel();
    // Lets the cancelled process end before the test does.
    m_Driver->frames(3);
    // The flag is static and outlives this test, so it is cleared here whatever the cancelling did
    // with it.
    cStartupPaidAppProcess::ONPROGRESS = false;
}

} // namespace mektablescreen_test
