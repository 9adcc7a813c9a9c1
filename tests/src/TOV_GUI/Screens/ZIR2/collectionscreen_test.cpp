// The table collection screens on the program's own sample movie
// ("collection_screen.cfg": no tournament, store or cross-promotion button)
// over the test catalogue: the buttons' entry delays, the row and its
// animated changes when a bundle is on offer, the selection five frames
// after a touch, the ways a pressed table opens, the group screen and the
// way back to the group, the exit question, the skin selector's preview and
// choice, and the store button of a movie that has one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "user_profile.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/ZIR2/Collection/TableRestore.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/TableCollectionComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "TOV_GUI/Screens/ZIR2/Collection/AnimatedButtonLayout.h"
#include "TOV_GUI/Screens/ZIR2/Collection/CollectionScreen.h"
#include "app_events.h"
#include "applet.h"
#include "bundle_definition.h"
#include "game_flow.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/msgbox/msgboxfake.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

using zzscreens::ReadFile;

using Catalogue = zzgui::TestCatalogue;

// The list is a function-local static, so it exists on first use and the handler, which the menu
// creates by class name, can share it with the tests. It outlives each test, which is why SetUp
// clears it.
std::vector<std::string>& Titles()
{
    static std::vector<std::string> titles;
    return titles;
}

// Turns each two-byte unit into one char, with '?' for a unit of 0x80 or more, so a title can be
// compared with a plain literal. The length stays the same: three units with an accented letter in
// the middle give "a?b".
std::string Ascii(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += text.units()[i] < 0x80 ? static_cast<char>(text.units()[i]) : '?';
    return out;
}

// Looks for a call whose whole text equals the given one; a prefix does not count, so arguments
// must be spelled out as in "cZoruzozDownloadTableProcess::Create 1 1". The search runs over
// everything recorded since the last clearRecordedCalls, so a test must clear first to tie a call
// to one step.
bool Recorded(const std::string& call)
{
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (Qv::s32 i = 0; i < calls.getCount(); ++i)
        if (std::string(calls[i].chars() ? calls[i].chars() : "", size_t(calls[i].length())) == call)
            return true;
    return false;
}

} // namespace

// The layer's handler that also records the titles screens set.
class cCollectionTitleHandler : public cTabletScreenLayerHandler {
    RTI_DECLARE_CLASS(cCollectionTitleHandler)
public:
    // The title is noted before it is passed on, and the base handler still gets it, so the
    // screens behave as they do with the plain handler.
    void SetTitle(const Qv::PureUcs2& text, int style) override
    {
        Titles().push_back(Ascii(text));
        cTabletScreenLayerHandler::SetTitle(text, style);
    }
};
RTI_DEFINE_CLASS(cCollectionTitleHandler)
void cCollectionTitleHandler::InitClass(cClassRTIBase* rti, cCollectionTitleHandler* p)
{
    rti->AddParent<cTabletScreenLayerHandler>(p);
}

namespace {

// CollectionScreen must stay ahead of CollectionGroupScreen here: Packages() makes the store
// variant by replacing the first match of the movie pair, and that match has to be the collection
// screen's. Table, options and help screens are bare movies, enough to see where a navigation
// ends. SetUp finds the two layers by the names Screens and Boxes.
const char* const kCollectionMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cCollectionTitleHandler }
  LandscapeMovie = cs_bg.cfg PortraitMovie = cs_bg.cfg
  CollectionScreen = { Movie = collection_screen.cfg MovieP = collection_screen.cfg
    Handler = { Class = cCollectionScreen UseBackButton = 0 UseHomeButton = 0 CLCConfig = "collectiongrid_layout.cfg" } }
  CollectionGroupScreen = { Movie = collection_screen.cfg MovieP = collection_screen.cfg
    Handler = { Class = cCollectionGroupScreen CLCConfig = "collectiongrid_layout.cfg" } }
  SkinSelectorScreen = { Movie = skin_selector_screen.cfg MovieP = skin_selector_screen.cfg
    Handler = { Class = cSkinSelectorScreen CLCConfig = "collectiongrid_layout.cfg" } }
  TableScreen = { Movie = cs_plain.cfg MovieP = cs_plain.cfg Handler = { Class = cDelayedActivationScreen } }
  OptionsScreen = { Movie = cs_plain.cfg MovieP = cs_plain.cfg Handler = { Class = cDelayedActivationScreen } }
  HelpScreen = { Movie = cs_plain.cfg MovieP = cs_plain.cfg Handler = { Class = cDelayedActivationScreen } } }
Boxes = { Class = cFakeMsgBoxLayer Priority = 5 }
)";
// The same screens without the help book.
const char* const kMenuWithoutHelp = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cCollectionTitleHandler }
  LandscapeMovie = cs_bg.cfg PortraitMovie = cs_bg.cfg
  CollectionScreen = { Movie = collection_screen.cfg MovieP = collection_screen.cfg
    Handler = { Class = cCollectionScreen UseBackButton = 0 UseHomeButton = 0 CLCConfig = "collectiongrid_layout.cfg" } }
  OptionsScreen = { Movie = cs_plain.cfg MovieP = cs_plain.cfg Handler = { Class = cDelayedActivationScreen } } }
Boxes = { Class = cFakeMsgBoxLayer Priority = 5 }
)";

class CollectionScreenTest : public ::testing::Test {
protected:
    // Builds the data once per process and hands the same object to every test, the derived
    // fixtures included. It is held by a pointer that is not deleted, so tests must treat its maps
    // as fixed. A configuration that a fixture names in MenuConfig has to be added here before
    // write().
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            // Files are keyed by bare name, without their folder. The cs_ entries are added after
            // both loops, so they would replace a file of the same name.
            for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_PROGRAM_DATA_DIR) + "gui"))
                if (entry.is_regular_file())
                    p->graphics[entry.path().filename().string()] = ReadFile(entry.path());
            for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
                p->config[entry.path().filename().string()] = ReadFile(entry.path());
            p->graphics["cs_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
            p->config["cs_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = cs_bg.qvm\n"
                                     "  Home = { Class = cGUIQVGroupNode }\n"
                                     "  Back = { Class = cGUIQVGroupNode } }\n";
            p->config["cs_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["cs_menu.cfg"] = kCollectionMenu;
            p->config["cs_menu_nohelp.cfg"] = kMenuWithoutHelp;
            // The sample movie with a store button in its row (a copy of
            // its restore button).
            std::string store = p->config["collection_screen.cfg"];
            // The end is the first line after the start that closes with at least four spaces and
            // a brace, since a deeper indented brace also contains the searched text. The copy is
            // therefore whole only while the Restore block has no nested block that closes on its
            // own line.
            const size_t restore = store.find("    Restore = {");
            const size_t end = store.find("    }\n", restore);
            // An EXPECT does not stop the lambda, so the same condition is tested again below;
            // inserting at npos would throw out_of_range.
            EXPECT_TRUE(restore != std::string::npos && end != std::string::npos);
            // "    Restore" is 11 characters, so restore + 11 is where " = {" begins, and end + 6
            // is just past the closing "    }\n". The inserted text is thus "    Store" followed
            // by the rest of the block, placed before the original, which stays as it was.
            if (restore != std::string::npos && end != std::string::npos)
                store.insert(restore, "    Store" + store.substr(restore + 11, end + 6 - restore - 11));
            p->config["cs_store_screen.cfg"] = store;
            std::string storeMenu = kCollectionMenu;
            // Only the first match is replaced, so the collection screen gets the movie with the
            // store button while the group screen keeps the sample movie.
            storeMenu.replace(storeMenu.find("Movie = collection_screen.cfg MovieP = collection_screen.cfg"),
                              std::strlen("Movie = collection_screen.cfg MovieP = collection_screen.cfg"),
                              "Movie = cs_store_screen.cfg MovieP = cs_store_screen.cfg");
            p->config["cs_menu_store.cfg"] = storeMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    // Read in SetUp, when the object is fully constructed, so a derived fixture changes the menu
    // by overriding this alone.
    virtual const char* MenuConfig() const { return "cs_menu.cfg"; }

    // The recorded titles and calls, the catalogue, the profile and the group globals are all
    // reset before the driver starts the menu, so the screens begin with no group open. One frame
    // is run at the end, and tests start from there.
    void SetUp() override
    {
        Titles().clear();
        zztest::clearRecordedCalls();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        StringTable::createInstance();
        m_Catalogue = std::make_unique<Catalogue>();
        m_Profile = std::make_unique<zzgui::FreshProfile>();
        gActiveGroupID = -1;
        gGroupSelected = false;
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString(MenuConfig()));
        // The result of CreateFrom is checked only after the menu has been handed to the driver,
        // as nothing else in this fixture keeps or deletes the object.
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        // The layer and the boxes are kept as plain pointers that own nothing. They are for use
        // while the driver runs, and TearDown is done with them once it resets the driver.
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_NE(m_Boxes, nullptr);
        cGUIMsgBoxHandler::Get();
        m_Driver->frame();
    }
    // Googletest also calls this after a fatal failure in SetUp, hence the check of the driver.
    // The order is the reverse of SetUp: boxes are ended while frames can still run, then the
    // driver goes, then the profile, catalogue and strings. The bundles, group values and game
    // flow are global and would otherwise leak into the next test.
    void TearDown() override
    {
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        gVOZHandler.m_Bundles.removeAll();
        m_Profile.reset();
        m_Catalogue.reset();
        StringTable::destroyInstance();
        gActiveGroupID = -1;
        gGroupSelected = false;
        gameFlow.initialize();
    }

    // Runs up to 180 frames, three seconds at 1/60 s each, until the named screen is both current
    // and in StateActive; a screen can be current while it is still coming in. The check comes
    // before the frame, so a screen that is already active costs no frame. On a timeout it returns
    // false and leaves the failure to the caller.
    bool UntilActive(const char* name)
    {
        for (int i = 0; i < 180; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    // Gives null both for a screen the menu does not have and for a handler of another class, so
    // callers can check one result.
    template<class T>
    T* Handler(const char* name) const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    // A timeout is only noted as a failure and the handler is returned anyway, or null if there is
    // none, so each test asserts on the pointer before using it.
    cCollectionScreen* ShowCollection()
    {
        m_Layer->Activate(Qv::PureString("CollectionScreen"), 0);
        EXPECT_TRUE(UntilActive("CollectionScreen"));
        return Handler<cCollectionScreen>("CollectionScreen");
    }
    std::string Current() const
    {
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        return current ? std::string(current->GetName().chars(), size_t(current->GetName().length())) : "";
    }
    // Gives the catalogue's own entry, not a copy. A test that changes its state or category calls
    // OnTablesChanged and runs a frame before it looks for the icon again.
    static cTableInfoBase* Entry(int id) { return gTableInfoHolder.FindTableInfoPtrByContextID(id).get(); }
    // The icon of the table takes the focus (a touch or a direction key):
    // the grid selects it and tells the screen.
    static void Touch(cTableCollectionComponent* grid, int contextId)
    {
        const int index = grid->FindComponentByCtxID(contextId);
        ASSERT_GE(index, 0) << contextId;
        grid->OnComponentEvent(cCollectionIconComponent::EventFocused, grid->GetIcon(index)->GetId());
    }
    // The focused icon of the table pressed.
    static void Press(GUI::cGUIScreenHandler* screen, cTableCollectionComponent* grid, int contextId)
    {
        const int index = grid->FindComponentByCtxID(contextId);
        ASSERT_GE(index, 0) << contextId;
        screen->OnComponentEvent(cTableCollectionComponent::EventEnterTable, index);
    }
    // Element 12 of the 4x4 offset matrix is the shift along x. The cast is unchecked, so this is
    // only for buttons whose owner node is a cGUIQVModelNode.
    static float X(cButtonSetButton* button)
    {
        const auto* model = static_cast<const cGUIQVModelNode*>(button->GetOwner().GetNode());
        return model->GetOffsetMatrix()[12];
    }

    std::unique_ptr<Catalogue> m_Catalogue;
    std::unique_ptr<zzgui::FreshProfile> m_Profile;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
};

TEST_F(CollectionScreenTest, ButtonsEnterInOrderAndAMissingNodeTakesNoStep)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    // The sample movie has no tournament, store or cross-promotion button.
    EXPECT_EQ(screen->GetButton(cCollectionScreenBase::IdTournament), nullptr);
    EXPECT_EQ(screen->GetButton(cCollectionScreen::StoreId), nullptr);
    EXPECT_EQ(screen->GetButton(cCollectionScreenBase::IdPromotion), nullptr);
    // The delays grow by 0.05 s in the order of this list, not in the order of the ids: the eighth
    // button, id 5, gets 8 * 0.05 = 0.40. Id 9 starts a second run at 0.05. A button the movie
    // lacks leaves no gap, or the later values would be 0.05 higher for each one.
    const struct {
        int id;
        float delay;
    } cases[] = {{1, 0.05f},  {2, 0.10f},  {3, 0.15f},  {4, 0.20f},  {6, 0.25f}, {13, 0.30f},
                 {8, 0.35f},  {5, 0.40f},  {9, 0.05f},  {10, 0.10f}, {11, 0.15f}};
    for (const auto& c : cases) {
        cButtonSetButton* button = screen->GetButton(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_NEAR(button->GetActivationDelay(), c.delay, 1e-5f) << c.id;
    }
    // The row holds the buttons of the bar; the bundles button waits hidden.
    cAnimatedButtonLayout* row = screen->GetButtonLayout();
    ASSERT_NE(row, nullptr);
    // The hidden bundles button is counted among the eight: an entry stays in the row whatever its
    // state.
    EXPECT_EQ(row->GetEntries().getCount(), 8);
    EXPECT_EQ(row->FindEntry(cCollectionScreenBase::IdBundles)->m_State, cAnimatedButtonLayout::EntryHidden);
    EXPECT_EQ(row->FindEntry(cCollectionScreenBase::IdDashboard)->m_State, cAnimatedButtonLayout::EntryShown);
    EXPECT_FALSE(screen->GetButton(cCollectionScreenBase::IdBundles)->IsActive());
    // The root screen's states for the telemetry, registered with the
    // service so its reports carry them.
    EXPECT_TRUE(PlatformLib::GameServerTelemetryStates::StateBuyInTokenEnabled().Get());
    EXPECT_EQ(PlatformLib::GameServerTelemetryStates::StateNewUser().Get(), !userProfile.IsOldUser());
    // The addresses are compared, so the service must hand out the very state object the screen
    // sets. A copy with the same value would fail, as it would not follow later changes.
    EXPECT_EQ(PlatformLib::GameServerTelemetry::Get()->GetState(Qv::PureString("NewUser")),
              &PlatformLib::GameServerTelemetryStates::StateNewUser());
    EXPECT_EQ(PlatformLib::GameServerTelemetry::Get()->GetState(Qv::PureString("BuyInTokenEnabled")),
              &PlatformLib::GameServerTelemetryStates::StateBuyInTokenEnabled());
}

TEST_F(CollectionScreenTest, APublicBundleSwapsTheDashboardForTheBundlesButtonAndBack)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    m_Driver->frames(60); // the buttons' entry clips end
    cAnimatedButtonLayout* row = screen->GetButtonLayout();
    cButtonSetButton* dashboard = screen->GetButton(cCollectionScreenBase::IdDashboard);
    cButtonSetButton* bundles = screen->GetButton(cCollectionScreenBase::IdBundles);
    // Read after a full second, when even the button with the 0.40 s delay has had time to settle.
    // It is the reference for both swaps below.
    const float dashboardX = X(dashboard);

    // Static, so the parameter stays valid after the test ends. The bundle refers to it by name
    // through its Public string, and it starts as false so that nothing is on offer yet.
    static PlatformLib::GameServerBoolParameter offer(Qv::PureString("CollectionTestBundlePublic"), 9001,
                                                      PlatformLib::GameServerParameterBase::kNoDim, false);
    auto* bundle = new cBundleDefinition();
    bundle->Public = Qv::String("CollectionTestBundlePublic");
    gVOZHandler.m_Bundles.add(Qv::SharedPointer<cBundleDefinition>(bundle));
    // The value is set before the event is triggered, because the screen works out the offer while
    // it handles the event.
    offer.SetLocalValue(true);
    gVOZHandler.m_DataChanged.Trigger();

    // The dashboard button leaves first ...
    EXPECT_EQ(row->GetPhase(), cAnimatedButtonLayout::PhaseWaitHidden);
    EXPECT_FALSE(bundles->IsActive());
    // The frame limit makes a row that never leaves the phase fail at the checks below instead of
    // hanging the run.
    for (int i = 0; i < 60 && row->GetPhase() == cAnimatedButtonLayout::PhaseWaitHidden; ++i)
        m_Driver->frame();
    // ... then the bundles button comes up at its place.
    EXPECT_TRUE(bundles->IsActive());
    EXPECT_FALSE(dashboard->IsActive());
    EXPECT_NEAR(X(bundles), dashboardX, 0.01f);
    m_Driver->frames(20);
    EXPECT_EQ(row->GetPhase(), cAnimatedButtonLayout::PhaseIdle);

    // No bundle on offer any more: the reverse.
    offer.SetLocalValue(false);
    PlatformLib::GameServerTelemetry::Get()->GetParameterChangedEvent().Trigger(Qv::PureString("CollectionTestBundlePublic"),
                                                                              &offer);
    // The loop ends at once if the row is still idle, so the checks after it also show that the
    // event started the change.
    for (int i = 0; i < 60 && row->GetPhase() != cAnimatedButtonLayout::PhaseIdle; ++i)
        m_Driver->frame();
    EXPECT_TRUE(dashboard->IsActive());
    EXPECT_FALSE(bundles->IsActive());
    EXPECT_NEAR(X(dashboard), dashboardX, 0.01f);
}

TEST_F(CollectionScreenTest, HidingAButtonSlidesTheOthersInASixthOfASecond)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    m_Driver->frames(60);
    cAnimatedButtonLayout* row = screen->GetButtonLayout();
    cButtonSetButton* help = screen->GetButton(cCollectionScreenBase::IdHelp);
    cButtonSetButton* exit = screen->GetButton(cCollectionScreenBase::IdExit);
    const float exitBefore = X(exit);

    // Requests that change nothing.
    row->ActivateComponent(cCollectionScreenBase::IdHelp);
    row->DeactivateComponent(cCollectionScreenBase::IdBundles);
    row->ActivateComponent(4711);
    EXPECT_EQ(row->GetPhase(), cAnimatedButtonLayout::PhaseIdle);

    // Two hide requests in one frame: the first starts the hide phase, the
    // second hides its button at once.
    row->DeactivateComponent(cCollectionScreenBase::IdHelp);
    EXPECT_EQ(row->GetPhase(), cAnimatedButtonLayout::PhaseWaitHidden);
    // A request made while the row waits for hiding buttons joins that wait, so both buttons leave
    // together and the gap closes in one move.
    row->DeactivateComponent(cCollectionScreenBase::IdRestore);
    EXPECT_EQ(row->FindEntry(cCollectionScreenBase::IdRestore)->m_State, cAnimatedButtonLayout::EntryHiding);
    EXPECT_EQ(row->FindEntry(cCollectionScreenBase::IdHelp)->m_State, cAnimatedButtonLayout::EntryHiding);
    for (int i = 0; i < 60 && row->GetPhase() == cAnimatedButtonLayout::PhaseWaitHidden; ++i)
        m_Driver->frame();
    // The loop stops on the frame that enters this phase, so progress is counted from here. The
    // assertion is fatal because the frame counts below mean nothing from another phase.
    ASSERT_EQ(row->GetPhase(), cAnimatedButtonLayout::PhaseCloseMove);
    EXPECT_FALSE(help->IsActive());
    EXPECT_EQ(row->FindEntry(cCollectionScreenBase::IdExit)->m_State, cAnimatedButtonLayout::EntryMoving);
    // Ten frames of 1/60 s make the move.
    m_Driver->frames(5);
    // Five frames of 1/60 s are half of the sixth of a second: 5 / 10 = 0.5.
    EXPECT_NEAR(row->GetProgress(), 0.5f, 0.01f);
    const float exitHalfway = X(exit);
    m_Driver->frames(5);
    EXPECT_EQ(row->GetPhase(), cAnimatedButtonLayout::PhaseIdle);
    const float exitAfter = X(exit);
    EXPECT_NE(exitAfter, exitBefore);
    // At half progress the button must be midway between its two places. With positions 1.0 and
    // 2.0 that would be 1.5, give or take 0.05.
    EXPECT_NEAR(exitHalfway, (exitBefore + exitAfter) * 0.5f, 0.05f);
    EXPECT_EQ(row->FindEntry(cCollectionScreenBase::IdExit)->m_State, cAnimatedButtonLayout::EntryShown);
}

TEST_F(CollectionScreenTest, APressWithinFiveFramesOpensOnlyAfterTheSelection)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    cTableCollectionComponent* grid = screen->GetGrid();
    Touch(grid, Catalogue::BaseTable);
    // The touch only starts the count. The last selection is still -1, because the screen handles
    // the selection when the count runs out.
    EXPECT_EQ(screen->GetSelectionCountdown(), 5);
    EXPECT_EQ(screen->GetLastSelection(), -1);
    Press(screen, grid, Catalogue::BaseTable);
    EXPECT_TRUE(screen->HasOpenTableRequest());
    // Frames one to four take the count from 5 down to 1, and the request must survive each of
    // them. The fifth brings it to 0, which handles the selection and then the waiting request.
    for (int frame = 1; frame < 5; ++frame) {
        m_Driver->frame();
        EXPECT_EQ(Current(), "CollectionScreen") << frame;
        EXPECT_TRUE(screen->HasOpenTableRequest()) << frame;
    }
    m_Driver->frame();
    // The selection was handled first, then the table opened.
    EXPECT_EQ(screen->GetLastSelection(), int(Catalogue::BaseTable));
    EXPECT_EQ(gActiveTableID, int(Catalogue::BaseTable));
    EXPECT_FALSE(screen->HasOpenTableRequest());
    EXPECT_TRUE(UntilActive("TableScreen"));
}

TEST_F(CollectionScreenTest, APressedTableOpensByTheFirstRuleThatApplies)
{
    // One pressed table and what must come of it. An empty call or screen means that no call is
    // looked for, or that the collection screen must stay; a purchase group of -1 means the table
    // is in none.
    struct Case {
        const char* name;
        int table;
        Qv::s8 state;
        bool owned;
        int purchaseGroup;
        const char* call; // recorded, or empty
        bool packSale;
        const char* screen; // the screen that opens, or empty
    };
    // The cases overlap on purpose to fix the order of the rules. The first table is also unowned
    // and in a group, yet it downloads instead of bringing the pack sale; the last is owned, yet
    // it downloads instead of going to the buy process. State 3 alone does not keep a table
    // closed: unowned and without a group, it still opens the table screen.
    const Case cases[] = {
        {"base table not startable, in a purchase group", Catalogue::BaseTable, 3, false, 7,
         "cZoruzozDownloadTableProcess::Create 1 1", false, ""},
        {"owned, not startable", Catalogue::ComingSoonTable, 3, true, 7, "cBuyTableProcess::Create 40 0 0 1", false,
         ""},
        {"startable", Catalogue::ActiveTable, 6, true, 7, "", false, "TableScreen"},
        {"in a purchase group, not owned", Catalogue::ComingSoonTable, 3, false, 7, "", true, ""},
        {"alone, not owned", Catalogue::ComingSoonTable, 3, false, -1, "", false, "TableScreen"},
        // Context ids 1 to 3 are the game's base tables.
        {"base table 3 not startable", Catalogue::StoreTable, 3, true, -1, "cZoruzozDownloadTableProcess::Create 3 1",
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cCollectionScreen* screen = ShowCollection();
        ASSERT_NE(screen, nullptr);
        // Cleared after the screen is up, so calls from showing it or from the case before cannot
        // satisfy this one.
        zztest::clearRecordedCalls();
        cTableInfoBase* entry = Entry(c.table);
        ASSERT_NE(entry, nullptr);
        // All the fields are written for every case, because the catalogue is shared by the loop
        // and ComingSoonTable comes up in three cases with different values.
        entry->state = c.state;
        entry->owned = c.owned;
        entry->purchaseGroup = static_cast<Qv::s8>(c.purchaseGroup);
        // On the top level.
        entry->guiCategory = -1;
        // The grid has to take in the new state and category before the icon is looked up, hence
        // the notice and one frame ahead of Touch.
        gTableInfoHolder.OnTablesChanged();
        m_Driver->frame();
        cTableCollectionComponent* grid = screen->GetGrid();
        // The last pack-sale box stays referenced until a new one comes.
        const cPackSaleMsgBoxInstance* before = screen->GetPackSaleBox();
        Touch(grid, c.table);
        Press(screen, grid, c.table);
        // Five frames for the selection count and one to spare, so a pressed table has been acted
        // on by now.
        m_Driver->frames(6);
        if (c.call[0]) {
            EXPECT_TRUE(Recorded(c.call));
        }
        // The pointer is compared with the earlier one instead of with null, since the box of the
        // pack-sale case is still there when the next case runs.
        EXPECT_EQ(screen->GetPackSaleBox() != before, c.packSale);
        if (c.screen[0]) {
            EXPECT_TRUE(UntilActive(c.screen));
        } else {
            EXPECT_EQ(Current(), "CollectionScreen");
        }
        // Boxes are ended before the way back, then half a second lets the navigation finish, so
        // the next case starts from a quiet collection screen.
        zzgui::endAllBoxes(*m_Driver);
        m_Layer->NavBackToEntryPoint(0, 0);
        m_Driver->frames(30);
    }
}

TEST_F(CollectionScreenTest, ATableNotYetAvailableShowsItsTrailer)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    // Starts at -2, which is neither a table id used here nor the usual -1 for none, so an event
    // that never came is told apart from one with an empty id.
    int trailer = -2;
    PlatformLib::EventHandler<void(cObjectPtr)> heard;
    struct Listener {
        int* seen;
        void On(cObjectPtr event) { *seen = event.Cast<cZoruzozWatchTrailerEvent>()->m_TableID; }
    } listener{&trailer};
    heard.Register(cZoruzozWatchTrailerEvent::s_ClassRTI.GetEvent(),
                   Qv::Delegate<void(cObjectPtr)>::create<&Listener::On>(&listener));
    cTableInfoBase* entry = Entry(Catalogue::StoreTable);
    entry->state = 2;
    // The table otherwise belongs to the group; -1 moves it to the top level, where this grid can
    // show it.
    entry->guiCategory = -1;
    gTableInfoHolder.OnTablesChanged();
    m_Driver->frame();
    cTableCollectionComponent* grid = screen->GetGrid();
    Touch(grid, Catalogue::StoreTable);
    Press(screen, grid, Catalogue::StoreTable);
    // Checked before any frame runs: the trailer event goes out within the press itself and does
    // not wait for the selection count as opening a table does.
    EXPECT_EQ(trailer, int(Catalogue::StoreTable));
    EXPECT_FALSE(screen->HasOpenTableRequest());
    // Six frames go past the end of the count, so a table screen opened late by the selection
    // would be noticed.
    m_Driver->frames(6);
    EXPECT_EQ(Current(), "CollectionScreen");
    // The handler holds a delegate to a local object, so it is taken off before the test leaves
    // the scope.
    heard.Unregister();
}

TEST_F(CollectionScreenTest, AGroupOpensItsScreenAndBackSelectsTheGroupAgain)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    // Another table of the group was active before.
    gActiveTableID = Catalogue::StoreTable;
    cTableCollectionComponent* grid = screen->GetGrid();
    Touch(grid, Catalogue::GroupTile);
    Press(screen, grid, Catalogue::GroupTile);
    // The tile's context id and the category it opens are different numbers. The active group
    // takes the category at once, the screen change waits as a request, and the screen keeps the
    // tile's id for the way back.
    EXPECT_EQ(gActiveGroupID, int(Catalogue::Category));
    EXPECT_TRUE(screen->HasOpenGroupRequest());
    ASSERT_TRUE(UntilActive("CollectionGroupScreen"));
    EXPECT_EQ(screen->GetGroupToReselect(), int(Catalogue::GroupTile));

    // The group's table with the lowest menu index becomes active; the grid
    // shows the group's tables.
    auto* group = Handler<cCollectionGroupScreen>("CollectionGroupScreen");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(gActiveTableID, int(Catalogue::ActiveTable));
    EXPECT_EQ(group->GetLastSelection(), int(Catalogue::ActiveTable));
    // FindComponentByCtxID gives an index from 0 if the table is in the grid and a negative number
    // if not.
    EXPECT_GE(group->GetGrid()->FindComponentByCtxID(Catalogue::StoreTable), 0);
    EXPECT_LT(group->GetGrid()->FindComponentByCtxID(Catalogue::BaseTable), 0);
    // The store button has no action.
    zztest::clearRecordedCalls();
    group->OnComponentEvent(0, cCollectionGroupScreen::StoreId);
    m_Driver->frames(3);
    EXPECT_EQ(Current(), "CollectionGroupScreen");
    EXPECT_EQ(zztest::recordedCalls().getCount(), 0);

    // Back: the group entry is selected again.
    group->OnDefaultBack();
    ASSERT_TRUE(UntilActive("CollectionScreen"));
    // After the way back the active table id holds the tile's id, which is no playable table;
    // gGroupSelected tells the two apart.
    EXPECT_EQ(gActiveGroupID, -1);
    EXPECT_TRUE(gGroupSelected);
    EXPECT_EQ(gActiveTableID, int(Catalogue::GroupTile));
    EXPECT_EQ(screen->GetLastSelection(), int(Catalogue::GroupTile));
}

TEST_F(CollectionScreenTest, TheGroupScreenRowStartsAtTheAreasStart)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    const float centred = X(screen->GetButton(cCollectionScreenBase::IdOptions));
    // Going forward by hand skips the press on a tile, so the group has to be set first, or the
    // screen would show the top level.
    gActiveGroupID = Catalogue::Category;
    m_Layer->NavForward(Qv::PureString("CollectionGroupScreen"), 0, 0);
    ASSERT_TRUE(UntilActive("CollectionGroupScreen"));
    auto* group = Handler<cCollectionGroupScreen>("CollectionGroupScreen");
    const float start = X(group->GetButton(cCollectionScreenBase::IdOptions));
    EXPECT_LT(start, centred - 0.05f);
}

TEST_F(CollectionScreenTest, TheGroupScreenWithoutAGroupShowsTheTopLevel)
{
    gActiveGroupID = -1;
    m_Layer->Activate(Qv::PureString("CollectionGroupScreen"), 0);
    ASSERT_TRUE(UntilActive("CollectionGroupScreen"));
    auto* group = Handler<cCollectionGroupScreen>("CollectionGroupScreen");
    EXPECT_GE(group->GetGrid()->FindComponentByCtxID(Catalogue::GroupTile), 0);
    EXPECT_GE(group->GetGrid()->FindComponentByCtxID(Catalogue::BaseTable), 0);
    // The first catalogue entry that is no group entry.
    EXPECT_EQ(gActiveTableID, gTableInfoHolder.entries[0]->contextId);
}

TEST_F(CollectionScreenTest, TheImportCheckFollowsTheRegistryAndTheCatalogue)
{
    cImportableTablesHandler& registry = cImportableTablesHandler::Get();
    // The registry is a single object that outlives the test, so it is emptied here before the
    // screen first looks at it, and again at the end.
    registry.Clear();
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    // A table that is not the full version with an empty record.
    EXPECT_TRUE(screen->GetImportFlag());

    // Records that say the tables of the catalogue cannot be imported: the
    // flag follows in the next frame.
    cImportableTablesHandler::sInfo done;
    done.m_Bytes[1] = 1;
    // Each table that is not the full version needs such a record, since a single one without it
    // would keep the flag set. Full versions are left out because they do not count.
    for (const Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries)
        if (!entry->IsFullVersion())
            registry.SetInfo(entry->contextId, done);
    m_Driver->frame();
    EXPECT_FALSE(screen->GetImportFlag());

    // A record whose third byte is set counts again.
    cImportableTablesHandler::sInfo pending = done;
    // The second byte stays 1 from the copy, so the third byte overrides it. One such table is
    // enough to raise the flag again.
    pending.m_Bytes[2] = 1;
    registry.SetInfo(Catalogue::ComingSoonTable, pending);
    m_Driver->frame();
    EXPECT_TRUE(screen->GetImportFlag());
    registry.Clear();
}

// Help goes forward to the help book by its name.
TEST_F(CollectionScreenTest, HelpOpensTheHelpScreen)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    m_Driver->frames(60);
    cButtonSetButton* help = screen->GetButton(cCollectionScreenBase::IdHelp);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->IsActive());
    screen->OnComponentEvent(0, cCollectionScreenBase::IdHelp);
    EXPECT_TRUE(UntilActive("HelpScreen"));
}

class CollectionScreenWithoutHelpTest : public CollectionScreenTest {
protected:
    // The configuration is already in the shared packages, so naming it is all this fixture has to
    // change.
    const char* MenuConfig() const override { return "cs_menu_nohelp.cfg"; }
};

// A layer without the help book: the Help button, which would lead nowhere,
// is not shown, and the row holds the others as before.
TEST_F(CollectionScreenWithoutHelpTest, TheHelpButtonIsNotShown)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    m_Driver->frames(60);
    cButtonSetButton* help = screen->GetButton(cCollectionScreenBase::IdHelp);
    ASSERT_NE(help, nullptr);
    // The movie still has the node, so the button object exists; it is switched off and its row
    // entry is hidden, not removed.
    EXPECT_FALSE(help->IsActive());
    EXPECT_FALSE(help->IsEnabled());
    EXPECT_TRUE(screen->GetButton(cCollectionScreenBase::IdOptions)->IsActive());
    EXPECT_EQ(screen->GetButtonLayout()->FindEntry(cCollectionScreenBase::IdHelp)->m_State,
              cAnimatedButtonLayout::EntryHidden);
}

class CollectionStoreButtonTest : public CollectionScreenTest {
protected:
    const char* MenuConfig() const override { return "cs_menu_store.cfg"; }
};

// An online configuration that offers the store button.
class cStoreButtonConfig : public cQGSOnlineConfigBase {
public:
    bool IsStoreButtonEnabled() override { return true; }
};

TEST_F(CollectionStoreButtonTest, TheStoreButtonShowsOnlyToASignedInUnrestrictedPlayer)
{
    // The configuration the program holds comes back however the test ends.
    struct KeptConfig {
        cQGSOnlineConfigBase& before = cQGSOnlineConfigBase::Current();
        ~KeptConfig() { cQGSOnlineConfigBase::SetCurrent(&before); }
    } kept;
    cStoreButtonConfig config;
    cQGSOnlineConfigBase::SetCurrent(&config);
    // The configuration, this parameter and the accepted flag stay the same for the whole loop, so
    // only the sign-in state and the restriction decide between the cases.
    zzgui::ServerParameter<bool> tokens(PlatformLib::GameServerTelemetryParameters::ParameterBuyInTokenAvailable(), true);
    userProfile.setPPAccepted(true);
    zztest::FakeOnlineServices online;
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetButton(cCollectionScreen::StoreId), nullptr);
    cAnimatedButtonLayout* row = screen->GetButtonLayout();
    ASSERT_NE(row, nullptr);
    // The cases run on one screen without showing it again, so each starts from the row the last
    // one left. Of the states used, only 4 shows the button, and a restriction hides it even then.
    const struct {
        const char* what;
        int state;
        bool restricted;
        bool shown;
    } cases[] = {
        {"not signed in", 0, false, false},
        {"connected, signing in", 2, false, false},
        {"signed in", 4, false, true},
        {"signed in, restricted", 4, true, false},
        {"signed in again, unrestricted", 4, false, true},
        {"signed out", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        online.SetState(c.state);
        online.m_Restricted = c.restricted;
        // Both conditions are needed. Just after a change the row is still idle with its old
        // entry, so waiting for idle alone would stop too early; waiting for the entry alone could
        // leave a move running into the next case.
        for (int i = 0; i < 60 && (row->GetPhase() != cAnimatedButtonLayout::PhaseIdle ||
                                   (row->FindEntry(cCollectionScreen::StoreId)->m_State ==
                                    cAnimatedButtonLayout::EntryShown) != c.shown);
             ++i)
            m_Driver->frame();
        EXPECT_EQ(row->FindEntry(cCollectionScreen::StoreId)->m_State == cAnimatedButtonLayout::EntryShown, c.shown);
    }
}

TEST_F(CollectionScreenTest, ExitAsksAndYesQuits)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    screen->OnComponentEvent(0, cCollectionScreenBase::IdExit);
    for (int i = 0; i < 60 && !m_Boxes->m_Shown; ++i)
        m_Driver->frame();
    ASSERT_TRUE(m_Boxes->m_Shown);
    EXPECT_NE(m_Boxes->m_Text.find("quit"), std::string::npos) << m_Boxes->m_Text;
    // The question by itself must not quit; the flag may only change after the answer, where 0
    // stands for yes.
    EXPECT_FALSE(gameFlow.isQuitting());
    m_Boxes->Answer(0);
    m_Driver->frames(3);
    EXPECT_TRUE(gameFlow.isQuitting());
    // The flow is global, and TearDown runs frames to end the boxes before it resets the flow
    // itself, so the quit flag is cleared here already.
    gameFlow.initialize();
}

TEST_F(CollectionScreenTest, TheSkinSelectorPreviewsOnTouchAndChoosesOnPress)
{
    ShowCollection();
    // The title's key is made from the short name, so the name is set before the screen opens for
    // the base table.
    Entry(Catalogue::BaseTable)->local.shortName = Qv::String("SAMPLE");

    // A skin variant active: its base's skins, the title left alone.
    gActiveTableID = Catalogue::Skin;
    m_Layer->NavForward(Qv::PureString("SkinSelectorScreen"), 0, 0);
    ASSERT_TRUE(UntilActive("SkinSelectorScreen"));
    auto* skins = Handler<cSkinSelectorScreen>("SkinSelectorScreen");
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(skins->GetGrid()->GetSkinOwner(), int(Catalogue::BaseTable));
    EXPECT_GE(skins->GetGrid()->FindComponentByCtxID(Catalogue::Skin), 0);
    EXPECT_TRUE(Titles().empty());
    skins->OnDefaultBack();
    ASSERT_TRUE(UntilActive("CollectionScreen"));

    // The base table active: the title of its short name's key.
    gActiveTableID = Catalogue::BaseTable;
    m_Layer->NavForward(Qv::PureString("SkinSelectorScreen"), 0, 0);
    ASSERT_TRUE(UntilActive("SkinSelectorScreen"));
    ASSERT_FALSE(Titles().empty());
    EXPECT_EQ(Titles().back(), "Choose a look for the sample table");

    // A touch previews the skin five frames later; back restores the look
    // of the active table.
    const int ownLook = guiSkinIdOfTable(Catalogue::BaseTable);
    Touch(skins->GetGrid(), Catalogue::Skin);
    m_Driver->frames(4);
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), ownLook);
    m_Driver->frame();
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), guiSkinIdOfTable(Catalogue::Skin));
    // A preview changes the requested look only; the active table stays the base table until a
    // skin is pressed.
    EXPECT_EQ(gActiveTableID, int(Catalogue::BaseTable));
    skins->OnDefaultBack();
    ASSERT_TRUE(UntilActive("CollectionScreen"));
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), ownLook);

    // Pressing an available skin chooses it and goes back.
    m_Layer->NavForward(Qv::PureString("SkinSelectorScreen"), 0, 0);
    ASSERT_TRUE(UntilActive("SkinSelectorScreen"));
    Touch(skins->GetGrid(), Catalogue::Skin);
    Press(skins, skins->GetGrid(), Catalogue::Skin);
    // No frame runs between the press and this check: unlike a table on the collection screen, a
    // chosen skin does not wait for the five-frame selection.
    EXPECT_EQ(gActiveTableID, int(Catalogue::Skin));
    ASSERT_NE(Entry(Catalogue::BaseTable)->GetActiveSkin().get(), nullptr);
    // The choice is also kept in the base table's entry, so it does not hang on the global id
    // alone.
    EXPECT_EQ(Entry(Catalogue::BaseTable)->GetActiveSkin()->contextId, int(Catalogue::Skin));
    EXPECT_TRUE(UntilActive("CollectionScreen"));
}

// The feedback button starts shown only when a mail can go out and the
// device is no television.
struct FeedbackCase {
    bool canSend;
    bool tv;
    bool shown;
};

class CollectionFeedbackTest : public CollectionScreenTest, public ::testing::WithParamInterface<FeedbackCase> {
protected:
    class Composer : public cMailComposer {
    public:
        explicit Composer(bool canSend) : m_CanSend(canSend) {}
        bool CanSendMail() override { return m_CanSend; }
        // Answers at once with a cancel, so nothing is sent and whoever waits for the delegate is
        // not left waiting.
        void Present(const sFeedbackMail&, cMailComposerDelegate* delegate) override
        {
            delegate->MailComposeDidFinish(cMailComposerDelegate::ResultCancelled);
        }
        bool m_CanSend;
    };

    void SetUp() override
    {
        // The composer and the device kind are set before the base SetUp, which creates the menu
        // and runs its first frame, because the button's first state depends on both.
        cSendFeedbackMailInternalProcess::SetComposer(&m_Composer);
        gApplet.SetTVDevice(GetParam().tv);
        CollectionScreenTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first, while the composer is still in place. The composer is a member of
        // this fixture, so the process must let go of it before the fixture dies; the television
        // flag is global and goes back to false.
        CollectionScreenTest::TearDown();
        cSendFeedbackMailInternalProcess::SetComposer(nullptr);
        gApplet.SetTVDevice(false);
    }

    // Googletest sets the parameter before it constructs the fixture, so it can be read in a
    // member initialiser.
    Composer m_Composer{GetParam().canSend};
};

TEST_P(CollectionFeedbackTest, TheFeedbackButtonShowsWhenMailCanGoOut)
{
    cCollectionScreen* screen = ShowCollection();
    ASSERT_NE(screen, nullptr);
    cButtonSetButton* feedback = screen->GetButton(cCollectionScreenBase::IdFeedback);
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->IsActive(), GetParam().shown);
}

// The second and third cases each break one of the two conditions, so each is shown to hide the
// button by itself.
INSTANTIATE_TEST_SUITE_P(Devices, CollectionFeedbackTest,
                         ::testing::Values(FeedbackCase{true, false, true}, FeedbackCase{false, false, false},
                                           FeedbackCase{true, true, false}));

} // namespace
