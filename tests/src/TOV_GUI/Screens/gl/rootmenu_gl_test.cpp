// The root screen of the program's sample main menu ("main_menu.cfg" and the
// program's layers, read from the sources) drawn headless: its menu set lays
// its nine options ("Play", "Hot seat", "Tables", "Table", "Leaderboards",
// "Controls", "How to play", "Options", "Trophies") on every other dummy of
// the screen model, in two columns inside the skin's board, against a
// reference image, "Play" focused; choosing "Play" starts a single game of
// the active table through the menu screen's game start (the tutorial offer
// already answered, the start-game process records the start), "Hot seat" a
// game of type 2, "How to play" opens
// the help book, "Tables", "Controls" and "Options" go forward to the
// collection, the controls and the options screens, and Back from each
// returns to the root screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keycode.h>

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "scene/model.h"
#include "scene/transformablekinds.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "TOV_GUI/Screens/ZIR2/Collection/CollectionScreen.h"
#include "TOV_GUI/Screens/ZIR2/TableScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;
using zzscreensgl::SampleRootMenu;

// The program's GUI graphics as built, its GUI configurations as the
// sources give them, and one menu of the program's layers with the main
// menu's.
zzgui::GuiPackages& RootMenuPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["root_menu_gl.cfg"] =
            readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + SampleRootMenu(p->config["main_menu.cfg"]);
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

bool Recorded(const std::string& prefix)
{
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (Qv::s32 i = 0; i < calls.getCount(); ++i) {
        const std::string call(calls[i].chars() ? calls[i].chars() : "", size_t(calls[i].length()));
        if (call.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// The program's main menu in a headless frame driver with the root screen
// opened and active.
struct RootMenu {
    std::unique_ptr<zzgui::GuiFrameDriver> driver;
    cTOVScreenLayer* screens = nullptr;
    cMenuScreen* root = nullptr;

    // False when no OpenGL ES context is to be had. The display's size and
    // orientation (odd: portrait) as given.
    bool open(int width = 320, int height = 240, int orientation = 0)
    {
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        driver = std::make_unique<zzgui::GuiFrameDriver>(RootMenuPackages(), width, height, false, true);
        if (!driver->ok())
            return false;
        driver->setOrientation(orientation);
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("root_menu_gl.cfg"));
        EXPECT_TRUE(driver->start(menu));
        EXPECT_TRUE(created);
        guiSkinInitialize();
        screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        if (!screens)
            return true;
        screens->Activate(Qv::PureString("KORTableCollectionScreen"), 0);
        waitFor("KORTableCollectionScreen");
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        root = current ? dynamic_cast<cMenuScreen*>(current->GetHandler()) : nullptr;
        return true;
    }

    // Frames until the named screen is the active current one (at most two
    // seconds); whether it is.
    bool waitFor(const char* name)
    {
        for (int i = 0; i < 120; ++i) {
            if (isActive(name))
                return true;
            driver->frame();
        }
        return isActive(name);
    }

    bool isActive(const char* name) const
    {
        GUI::cGUIScreen* current = screens ? screens->GetCurrentScreen() : nullptr;
        return current && current->GetName() == Qv::PureString(name) &&
               current->GetState() == GUI::cGUIScreen::StateActive;
    }

    // An installed table of the catalogue, made active, and its screen
    // opened through the root's "Table"; null when the screen did not come.
    cTableScreen* openInstalledTable(int id)
    {
        gTableInfoHolder.GetCreateTableInfo(id)->state = 6;
        gActiveTableID = id;
        driver->frames(30);
        button(3)->GenerateEvent(0);
        if (!waitFor("TableScreen"))
            return nullptr;
        return dynamic_cast<cTableScreen*>(screens->GetCurrentScreen()->GetHandler());
    }

    cMenuButtonComponent* button(int index) const
    {
        if (!root || index >= root->GetMenuHost().GetPool().getCount())
            return nullptr;
        return dynamic_cast<cMenuButtonComponent*>(root->GetMenuHost().GetPool()[index]);
    }

    ~RootMenu()
    {
        gGUISkinHandler.Shutdown();
        driver.reset();
        StringTable::destroyInstance();
    }
};

TEST(RootMenuDrawing, PlayIsLaidOutByTheMenuSetAndStartsAGame)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.screens, nullptr);
    ASSERT_NE(menu.root, nullptr);
    cMenuScreen* root = menu.root;

    // The pool of the movie's nine menu buttons; the menu's nine options
    // (two dummies each) on every other one of the eighteen dummies (five
    // in the left column, four in the right).
    cGUIMenuSet* set = root->GetMenuSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(root->GetMenuHost().GetPool().getCount(), 9);
    ASSERT_EQ(set->GetPlacements().getCount(), 9);
    const char* captions[] = {"PLAY",          "ROOT_MENU_HOTSEAT",      "ROOT_MENU_TABLES",
                              "ROOT_MENU_TABLE", "ROOT_MENU_LEADERBOARDS", "ROOT_MENU_CONTROLS",
                              "HOWTOPLAY",     "ROOT_MENU_OPTIONS",      "ROOT_MENU_TROPHIES"};
    for (int i = 0; i < 9; ++i) {
        const std::string dummy = (2 * i + 1 < 10 ? "Dummy0" : "Dummy") + std::to_string(2 * i + 1);
        EXPECT_EQ(set->GetPlacements()[i].m_DummyName.view(), Qv::PureString(dummy.c_str())) << i;
        cMenuButtonComponent* button = menu.button(i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_FALSE(button->IsInert()) << i;
        EXPECT_TRUE(button->IsActive()) << i;
        EXPECT_EQ(button->GetCaptionKey(), Qv::PureString(captions[i])) << i;
    }
    cMenuButtonComponent* play = menu.button(0);
    EXPECT_EQ(root->GetDefaultFocused(), play);
    menu.driver->frames(60); // the buttons' entry clips play out
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "tov_root_screen_menu"));

    // "Play": the screen's single game through the tutorial offer.
    userProfile.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone] = 1;
    zztest::clearRecordedCalls();
    play->GenerateEvent(0);
    EXPECT_EQ(root->GetGameType(), 0);
    menu.driver->frames(3);
    EXPECT_TRUE(Recorded("cMEKStartGameBaseProcess::Create " + std::to_string(gActiveTableID) + " 0 "));
    // "Hot seat": a game of two at one device.
    zztest::clearRecordedCalls();
    menu.button(1)->GenerateEvent(0);
    EXPECT_EQ(root->GetGameType(), 2);
    menu.driver->frames(3);
    EXPECT_TRUE(Recorded("cMEKStartGameBaseProcess::Create " + std::to_string(gActiveTableID) + " 2 "));

    // "How to play": the sample how-to-play book comes forward.
    menu.button(6)->GenerateEvent(0);
    EXPECT_TRUE(menu.waitFor("BookScreen"));
}

// "Tables", "Controls" and "Options" each go forward to their screen over
// the root screen, by keys (down a column, right to the second column) as by
// selection; Back (the layer's back button event)
// returns to the root screen, whose activation clears the focus: the keys
// start again from "Play".
TEST(RootMenuDrawing, TablesAndControlsOpenTheirScreensAndBackReturns)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.screens, nullptr);
    ASSERT_NE(menu.root, nullptr);
    menu.driver->frames(60);
    // Keys before Enter, D down and R right (null: the button's own
    // selection).
    const struct {
        int button;
        const char* keys;
        const char* screen;
    } cases[] = {{2, "DD", "CollectionScreen"},      {5, "R", "ControlsScreen"},
                 {7, "RDD", "OptionsScreen"},       {2, nullptr, "CollectionScreen"},
                 {5, nullptr, "ControlsScreen"},     {7, nullptr, "OptionsScreen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        SCOPED_TRACE(c.keys ? c.keys : "selected");
        cMenuButtonComponent* button = menu.button(c.button);
        ASSERT_NE(button, nullptr);
        if (c.keys) {
            for (const char* k = c.keys; *k; ++k)
                menu.driver->pressKey(*k == 'D' ? SDLK_DOWN : SDLK_RIGHT);
            EXPECT_TRUE(button->IsFocused());
            menu.driver->pressKey(SDLK_RETURN);
        } else {
            button->GenerateEvent(0);
        }
        ASSERT_TRUE(menu.waitFor(c.screen));
        EXPECT_EQ(menu.screens->GetStack().getCount(), 2);
        menu.driver->frames(30);
        EXPECT_TRUE(menu.driver->sendButton(GUI::GUI_BUTTON_BACK));
        ASSERT_TRUE(menu.waitFor("KORTableCollectionScreen"));
        EXPECT_EQ(menu.screens->GetStack().getCount(), 1);
        EXPECT_EQ(menu.root->GetDefaultFocused(), menu.button(0));
        menu.driver->frames(30);
    }
}

// The game controller alone, as a person holding only a pad works the menu:
// the d-pad moves the focus (shown from its first press, and at once on
// the screen its A opens), A chooses, B goes back.
TEST(RootMenuDrawing, TheControllersDPadAAndBWorkTheMenu)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    menu.driver->frames(60);
    // A button of the pad down for a frame and up for the next.
    const auto pad = [&menu](SDL_GameControllerButton button) {
        for (bool down : {true, false}) {
            SDL_Event e = {};
            e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.which = 3;
            e.cbutton.button = static_cast<Uint8>(button);
            menu.driver->input().event(e);
            menu.driver->frame();
        }
    };
    const auto focusShown = [&menu] {
        GUI::cGUIScreen* current = menu.screens->GetCurrentScreen();
        return current && current->GetNavigationLayout().IsFocusShown();
    };
    ASSERT_FALSE(focusShown()) << "no key yet";
    const struct {
        std::vector<SDL_GameControllerButton> moves;
        int button;
        const char* screen;
    } cases[] = {{{SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN}, 2, "CollectionScreen"},
                 {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, 5, "ControlsScreen"},
                 {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                  7, "OptionsScreen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        for (SDL_GameControllerButton move : c.moves)
            pad(move);
        EXPECT_TRUE(focusShown());
        ASSERT_NE(menu.button(c.button), nullptr);
        EXPECT_TRUE(menu.button(c.button)->IsFocused());
        pad(SDL_CONTROLLER_BUTTON_A);
        ASSERT_TRUE(menu.waitFor(c.screen));
        EXPECT_TRUE(focusShown()) << "opened by the pad, its focus shows at once";
        menu.driver->frames(30);
        pad(SDL_CONTROLLER_BUTTON_B);
        ASSERT_TRUE(menu.waitFor("KORTableCollectionScreen"));
        EXPECT_TRUE(focusShown());
        menu.driver->frames(30);
    }
}

// The collection's Help opens the how-to-play book, which the main menu's
// layer holds by the name the button goes to.
TEST(RootMenuDrawing, TheCollectionsHelpOpensTheHowToPlayBook)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    menu.driver->frames(60);
    ASSERT_NE(menu.button(2), nullptr);
    menu.button(2)->GenerateEvent(0);
    ASSERT_TRUE(menu.waitFor("CollectionScreen"));
    menu.driver->frames(60);
    auto* collection = dynamic_cast<cCollectionScreen*>(menu.screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(collection, nullptr);
    cButtonSetButton* help = collection->GetButton(cCollectionScreenBase::IdHelp);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->IsActive());
    collection->OnComponentEvent(0, cCollectionScreenBase::IdHelp);
    ASSERT_TRUE(menu.waitFor("HelpScreen"));
    auto* book = dynamic_cast<cBookScreen*>(menu.screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(book, nullptr);
    EXPECT_GT(book->GetPageCount(), 0);
}

} // namespace

namespace {

std::vector<std::string> PlacedCaptions(cGUIMenuSet* set)
{
    std::vector<std::string> captions;
    for (Qv::s32 i = 0; set && i < set->GetPlacements().getCount(); ++i) {
        auto* button = dynamic_cast<cMenuButtonComponent*>(set->GetPlacements()[i].m_Component);
        const Qv::PureString key = button ? button->GetCaptionKey() : Qv::PureString();
        captions.emplace_back(key.chars() ? key.chars() : "", size_t(key.length()));
    }
    return captions;
}

// "Table" opens the active table's screen: an installed table shows
// menu 0 (drawn against a reference) and, through "Features", the feature
// list its package names in a list-style box; the catalogue's change to a table on
// offer alone swaps in menu 4 once the shown buttons have left; a table no
// menu fits sends the screen back to the root screen.
TEST(RootMenuDrawing, TheTableScreenFollowsTheCatalogue)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    cTableScreen* table = menu.openInstalledTable(77);
    ASSERT_NE(table, nullptr);
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetCreateTableInfo(77);
    EXPECT_EQ(table->GetTableState(), 0);
    EXPECT_EQ(PlacedCaptions(table->GetMenuSet()),
              std::vector<std::string>(
                  {"PLAY", "ROOT_MENU_HOTSEAT", "TABLE_MENU_FEATURES", "WATCHTRAILER", "TABLE_MENU_DELETE"}));
    menu.driver->frames(60);
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "gui_table_screen_menu0"));

    // "Features": the feature list the table's package names, in a
    // list-style box over the screen.
    entry->hasLocalData = true;
    entry->local.featuresKey = "SAMPLE_FEATURES";
    auto* features = dynamic_cast<cMenuButtonComponent*>(table->GetMenuHost().GetPool()[2]);
    ASSERT_NE(features, nullptr);
    features->GenerateEvent(0);
    menu.driver->frames(60);
    auto* boxes = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
    ASSERT_NE(boxes, nullptr);
    auto* list = dynamic_cast<cGUIMsgBoxListInstance*>(boxes->GetShownInstance());
    ASSERT_NE(list, nullptr) << "a list-style box";
    // The key's text, or the key itself where the string table lacks it.
    const Qv::PureString key("SAMPLE_FEATURES");
    std::u16string expected(key.chars(), key.chars() + key.length());
    if (StringTable::sInstance && StringTable::sInstance->getIndex(key) >= 0) {
        const Qv::Ucs2 text(StringTable::sInstance->getData(key));
        expected.assign(text.units(), text.units() + text.length());
    }
    EXPECT_EQ(std::u16string(list->m_Text.units(), list->m_Text.units() + list->m_Text.length()), expected);
    zzgui::endAllBoxes(*menu.driver);
    entry->hasLocalData = false;

    entry->state = 3;
    gTableInfoHolder.tablesChanged.Trigger();
    EXPECT_EQ(table->GetTableState(), 4);
    EXPECT_TRUE(table->IsMenuChangePending());
    for (int i = 0; i < 120 && table->IsMenuChangePending(); ++i)
        menu.driver->frame();
    EXPECT_FALSE(table->IsMenuChangePending());
    EXPECT_EQ(PlacedCaptions(table->GetMenuSet()), std::vector<std::string>({"BUYTABLE", "WATCHTRAILER"}));

    entry->state = 2;
    gTableInfoHolder.tablesChanged.Trigger();
    EXPECT_TRUE(menu.waitFor("KORTableCollectionScreen"));
    gActiveTableID = -1;
    entry = Qv::SharedPointer<cTableInfoBase>();
    gTableInfoHolder.entries.removeAll();
}

} // namespace

namespace {

// The table screen's "Hot seat" goes forward to the choice of the players'
// count: each of two, three and four starts a hot-seat game of that many
// players on the active table.
TEST(RootMenuDrawing, HotSeatOffersTwoToFourPlayers)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    userProfile.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone] = 1;
    cTableScreen* table = menu.openInstalledTable(77);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(PlacedCaptions(table->GetMenuSet())[1], "ROOT_MENU_HOTSEAT");
    menu.driver->frames(30);
    auto* hotSeat = dynamic_cast<cMenuButtonComponent*>(table->GetMenuHost().GetPool()[1]);
    ASSERT_NE(hotSeat, nullptr);
    hotSeat->GenerateEvent(0);
    ASSERT_TRUE(menu.waitFor("HotSeatScreen"));
    auto* players = dynamic_cast<cMenuScreen*>(menu.screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(PlacedCaptions(players->GetMenuSet()),
              std::vector<std::string>({"HOTSEAT_2_PLAYERS", "HOTSEAT_3_PLAYERS", "HOTSEAT_4_PLAYERS"}));
    menu.driver->frames(30);
    for (int count = 2; count <= 4; ++count) {
        SCOPED_TRACE(count);
        auto* option = dynamic_cast<cMenuButtonComponent*>(players->GetMenuHost().GetPool()[count - 2]);
        ASSERT_NE(option, nullptr);
        zztest::clearRecordedCalls();
        option->GenerateEvent(0);
        EXPECT_EQ(players->GetGameType(), count);
        menu.driver->frames(3);
        EXPECT_TRUE(Recorded("cMEKStartGameBaseProcess::Create 77 " + std::to_string(count) + " "));
    }
    gActiveTableID = -1;
    gTableInfoHolder.entries.removeAll();
}

// The menu set's default component takes the focus at once only on a screen
// with "ForceDefaultFocused"; otherwise it only becomes the default.
TEST(RootMenuDrawing, TheDefaultComponentTakesTheFocusOnlyWhenForced)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    menu.driver->frames(30);
    GUI::cGUINavigationLayout* layout = menu.root->GetNavigationLayout();
    ASSERT_NE(layout, nullptr);
    // Down focuses "Hot seat".
    menu.driver->pressKey(SDLK_DOWN);
    ASSERT_EQ(layout->GetFocusedNode(), &menu.button(1)->GetNavNode());
    menu.root->SetDefaultFocused(menu.button(4));
    EXPECT_EQ(layout->GetDefaultNode(), &menu.button(4)->GetNavNode());
    EXPECT_EQ(layout->GetFocusedNode(), &menu.button(1)->GetNavNode());
    menu.root->SetForceDefaultFocused(true);
    menu.root->SetDefaultFocused(menu.button(4));
    EXPECT_EQ(layout->GetFocusedNode(), &menu.button(4)->GetNavNode());
    EXPECT_TRUE(menu.button(4)->IsFocused());
    EXPECT_FALSE(menu.button(1)->IsFocused());
}

} // namespace

namespace {

// "NavToBookScreen": the table guide needs a running table and stays
// without one; the book screen is filled with the parameters' prefix and
// comes forward.
TEST(RootMenuDrawing, TheBookOpensWithItsParametersAndTheGuideNeedsATable)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    menu.driver->frames(30);
    cBookScreenOpenParams guide;
    guide.m_TableGuide = true;
    guide.SetPrefix(Qv::String(Qv::PureString("HTP_%n_")));
    menu.root->NavToBookScreen(&guide);
    menu.root->NavToBookScreen(nullptr);
    menu.driver->frames(10);
    EXPECT_TRUE(menu.isActive("KORTableCollectionScreen"));
    EXPECT_EQ(menu.screens->GetStack().getCount(), 1);

    cBookScreenOpenParams book;
    book.SetPrefix(Qv::String(Qv::PureString("HTP_GENERAL")));
    book.SetTitle(Qv::String(Qv::PureString("HOWTOPLAY")));
    menu.root->NavToBookScreen(&book);
    EXPECT_TRUE(menu.waitFor("BookScreen"));
}

} // namespace

namespace {

// A box of the picture in pixels: left, top, right, bottom.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool overlaps(const PixelBox& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool holds(const PixelBox& inner) const
    {
        return inner.left >= left && inner.right <= right && inner.top >= top && inner.bottom <= bottom;
    }
    PixelBox joined(const PixelBox& other) const
    {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
};

std::ostream& operator<<(std::ostream& out, const PixelBox& box)
{
    return out << "(" << box.left << "," << box.top << ")-(" << box.right << "," << box.bottom << ")";
}

// Where the camera shows a rectangle of a model (its world placement).
PixelBox BoxOnScreen(const zzgui::GuiFrameDriver& driver, const Qv::Fp::Camera& camera,
                     const Qv::Fp::Transformable_MaxRectangle& rectangle)
{
    const Qv::Matrix_float& world = rectangle.getWorldMatrix();
    const Qv::Point3_float c = world.getTranslation();
    const Qv::Vector3_float x = world.getAxisX() * (rectangle.m_extentX * 0.5f);
    const Qv::Vector3_float y = world.getAxisY() * (rectangle.m_extentY * 0.5f);
    PixelBox box{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (const Qv::Point3_float& corner : {c - x - y, c + x - y, c - x + y, c + x + y}) {
        int px = 0;
        int py = 0;
        driver.pixelOf(camera, corner, px, py);
        box = box.joined({px, py, px, py});
    }
    return box;
}

// The touch rectangle of an area node of the movie, on the screen.
PixelBox AreaOnScreen(const zzgui::GuiFrameDriver& driver, const Qv::Fp::Camera& camera,
                      const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
{
    cGUIQVMovieNodeOwner owner;
    owner.Set(movie, Qv::PureString(path));
    cGUIQVRectangleAreaNode* area = owner.IsValid() ? owner.AsArea() : nullptr;
    EXPECT_TRUE(area && area->GetRectangle()) << path;
    return area && area->GetRectangle() ? BoxOnScreen(driver, camera, *area->GetRectangle()) : PixelBox{};
}

// The box of a text node of the movie on the screen (the rectangle the
// text layout fits the text into).
PixelBox TextBoxOnScreen(const zzgui::GuiFrameDriver& driver, const Qv::Fp::Camera& camera,
                         const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
{
    cGUIQVMovieNodeOwner owner;
    owner.Set(movie, Qv::PureString(path));
    auto* node = owner.IsValid() && owner.GetNode()->GetType() == eGUIMovieNode_Text
                     ? static_cast<cGUIQVTextNode*>(owner.GetNode())
                     : nullptr;
    EXPECT_TRUE(node && node->GetRectangle()) << path;
    return node && node->GetRectangle() ? BoxOnScreen(driver, camera, *node->GetRectangle()) : PixelBox{};
}

struct RootLayoutCase {
    int width;
    int height;
    int orientation;
};

class RootMenuLayout : public ::testing::TestWithParam<RootLayoutCase> {};

// The sample main menu in the program's window (800 x 480), a wide one and
// a portrait one: the title band names the active table (by the first base
// table's name for a table outside the three); the nine buttons and the
// info pane's box stand under it, inside the picture, no button over
// another, every caption's box inside its button. (The program's menus with
// buttons hide the info pane, which stands on the board at the left beside
// the main menu's carousel, where these buttons stand.)
TEST_P(RootMenuLayout, TheButtonsAndTheInfoPaneStandUnderTheTablesName)
{
    const RootLayoutCase shot = GetParam();
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetCreateTableInfo(78);
    entry->state = 6;
    entry->hasLocalData = true;
    entry->local.name.set("Sample Table", 12);
    gActiveTableID = 78;
    RootMenu menu;
    if (!menu.open(shot.width, shot.height, shot.orientation))
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    menu.driver->frames(60);
    const Qv::Fp::Camera& camera = menu.screens->m_RenderCamera.GetPerspectiveCamera();
    const Qv::SharedPointer<cGUIQVMovie>& movie = menu.screens->GetCurrentScreen()->GetMovie();
    const PixelBox picture{0, 0, shot.width, shot.height};

    // The title: the table's name, inside its band at the top.
    auto* handler = dynamic_cast<cTabletScreenLayerHandler*>(menu.screens->GetHandler());
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->GetTitle(), nullptr);
    const Qv::Ucs2 title(handler->GetTitle()->GetText());
    EXPECT_EQ(std::u16string(title.units(), title.units() + title.length()), u"Meadow");
    const PixelBox titleBox = TextBoxOnScreen(*menu.driver, camera, handler->GetMovie(), "Root.Background.Title.Text");
    EXPECT_TRUE(picture.holds(titleBox)) << titleBox;

    // The info pane's box: its dial and its two side areas.
    auto* pane = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsActive());
    const PixelBox paneBox =
        AreaOnScreen(*menu.driver, camera, pane->GetMovie(), "Root.PaneBox.TouchArea.Area")
            .joined(AreaOnScreen(*menu.driver, camera, pane->GetMovie(), "Root.PaneBox.LeftTouchArea.Area"))
            .joined(AreaOnScreen(*menu.driver, camera, pane->GetMovie(), "Root.PaneBox.RightTouchArea.Area"));
    EXPECT_TRUE(picture.holds(paneBox)) << paneBox;
    EXPECT_FALSE(paneBox.overlaps(titleBox)) << paneBox << " " << titleBox;

    std::vector<PixelBox> buttons;
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        const std::string path = "Root.Buttons.Menu0" + std::to_string(i);
        const PixelBox face = AreaOnScreen(*menu.driver, camera, movie, (path + ".Area").c_str());
        const PixelBox caption = TextBoxOnScreen(*menu.driver, camera, movie, (path + ".Caption").c_str());
        EXPECT_TRUE(face.holds(caption)) << face << " " << caption;
        EXPECT_TRUE(picture.holds(face)) << face;
        EXPECT_FALSE(face.overlaps(titleBox)) << face << " " << titleBox;
        for (const PixelBox& other : buttons)
            EXPECT_FALSE(face.overlaps(other)) << face << " " << other;
        buttons.push_back(face);
    }
    gActiveTableID = -1;
    entry = Qv::SharedPointer<cTableInfoBase>();
    gTableInfoHolder.entries.removeAll();
}

INSTANTIATE_TEST_SUITE_P(Displays, RootMenuLayout,
                         ::testing::Values(RootLayoutCase{800, 480, 0}, RootLayoutCase{1280, 720, 0},
                                           RootLayoutCase{480, 800, 0}),
                         [](const ::testing::TestParamInfo<RootLayoutCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The focused button alone is marked: its white face in a dark rim shows
// over its own box and its caption darkens, while the face stays in its
// place (nothing of it moves into the neighbours); moving the focus moves
// the mark.
TEST(RootMenuDrawing, OnlyTheFocusedButtonIsMarked)
{
    RootMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.root, nullptr);
    menu.driver->frames(60);
    const Qv::SharedPointer<cGUIQVMovie>& movie = menu.screens->GetCurrentScreen()->GetMovie();
    const auto spaceOf = [&](int button, const char* name) -> Qv::Fp::Space* {
        cGUIQVMovieNodeOwner owner;
        owner.Set(movie, Qv::PureString(("Root.Buttons.Menu0" + std::to_string(button + 1)).c_str()));
        Qv::Fp::Model* model = owner.IsValid() ? owner.AsModel() : nullptr;
        return model ? model->findSpaceByName(Qv::PureString(name)) : nullptr;
    };
    const auto marked = [&]() {
        std::vector<int> shown;
        for (int i = 0; i < 9; ++i) {
            Qv::Fp::Space* focus = spaceOf(i, "Focus");
            Qv::Fp::Space* rim = spaceOf(i, "FocusRim");
            EXPECT_TRUE(focus && rim) << i;
            if (focus && rim) {
                EXPECT_EQ(focus->getVisible(), rim->getVisible()) << i;
                if (focus->getVisible())
                    shown.push_back(i);
            }
        }
        return shown;
    };
    // Down from "Play" to "Hot seat", then right to "How to play".
    for (const auto& step : {std::pair<int, int>{SDLK_DOWN, 1}, std::pair<int, int>{SDLK_RIGHT, 6}}) {
        SCOPED_TRACE(step.second);
        Qv::Fp::Space* slider = spaceOf(step.second, "Slider");
        ASSERT_NE(slider, nullptr);
        const Qv::Point3_float before = slider->getWorldMatrix().getTranslation();
        menu.driver->pressKey(step.first);
        menu.driver->frames(30);
        ASSERT_TRUE(menu.button(step.second)->IsFocused());
        EXPECT_EQ(marked(), std::vector<int>({step.second}));
        const Qv::Point3_float after = slider->getWorldMatrix().getTranslation();
        EXPECT_NEAR(after.x, before.x, 1e-4f);
        EXPECT_NEAR(after.y, before.y, 1e-4f);
    }
}

} // namespace
