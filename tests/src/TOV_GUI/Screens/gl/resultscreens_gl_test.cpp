// The result screens of the program's sample main menu ("main_menu.cfg" and
// the program's layers, read from the sources) drawn headless: a finished
// single game offline (the count-ups skipped to their end, the offline
// messages) and a hot-seat game of three players, against reference images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <SDL2/SDL_keycode.h>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUIScreen.h"
#include "Game/TOVGame.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/HSResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "bundle_definition.h"
#include "cross_promotion.h"
#include "voz_handler.h"
#include "render/bitmaprepository.h"
#include "TOV_GUI/gui_skin.h"
#include "hotseat_result.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenlayout.h"
#include "table_info.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

zzgui::GuiPackages& ResultScreensPackages()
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
        // The start-up configuration as the program packs it: the fonts of the texts and the models
        // whose instances each keep their own materials (the hot-seat cards).
        p->config["preinit.cfg"] = readFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        EXPECT_FALSE(p->config["preinit.cfg"].empty());
        // The program binds the product's result screen; these tests keep the
        // base result screen on its own movie under the same names.
        std::string menu = p->config["main_menu.cfg"];
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"cKORSingleResultScreen", "cSingleResultScreen"},
                                       {"kor_result_screen.cfg", "result_screen.cfg"}})
            for (size_t at = menu.find(from); at != std::string::npos; at = menu.find(from, at + to.size()))
                menu.replace(at, from.size(), to);
        p->config["result_menu_gl.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + menu;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

struct ResultMenu {
    std::unique_ptr<zzgui::GuiFrameDriver> driver;
    cTOVScreenLayer* screens = nullptr;

    bool open(int width = 320, int height = 240)
    {
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        driver = std::make_unique<zzgui::GuiFrameDriver>(ResultScreensPackages(), width, height, false, true);
        if (!driver->ok())
            return false;
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("result_menu_gl.cfg"));
        EXPECT_TRUE(driver->start(menu));
        EXPECT_TRUE(created);
        guiSkinInitialize();
        screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        return true;
    }
    bool waitFor(const char* name)
    {
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = screens ? screens->GetCurrentScreen() : nullptr;
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            driver->frame();
        }
        return false;
    }
    // The movie of the named screen.
    cGUIQVMovie* movie(const char* name) const
    {
        GUI::cGUIScreen* screen = screens ? screens->GetScreenByName(Qv::PureString(name)) : nullptr;
        return screen ? screen->GetMovie().get() : nullptr;
    }
    template<class T>
    T* handler(const char* name) const
    {
        GUI::cGUIScreen* screen = screens ? screens->GetScreenByName(Qv::PureString(name)) : nullptr;
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    ~ResultMenu()
    {
        gGUISkinHandler.Shutdown();
        driver.reset();
        // The pictures the menu's models left go with their context: the next menu loads its own.
        Qv::bitmapRepository.cleanup();
        StringTable::destroyInstance();
        // The games ended here recorded their scores as the table's best:
        // the next menu starts from a new player's profile, as in a process
        // of its own.
        userProfile.setDefaultValues();
    }
};

TEST(ResultScreensDrawing, AFinishedSingleGameEndsOnTheResultScreenOffline)
{
    ResultMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.screens, nullptr);
    auto* result = menu.handler<cSingleResultScreen>("ResultScreen");
    ASSERT_NE(result, nullptr);

    TableInfo table{};
    table.name = Qv::Ucs2(Qv::PureUcs2());
    table.contextId = 1;
    table.leaderboardIdAllTime = -1;
    cTOVGame::Create()->OnSingleGameEnd(&table, 123456, 0, 0, 0);
    ASSERT_TRUE(menu.waitFor("ResultScreen"));
    for (int i = 0; i < 120 && !result->IsSetupDone(); ++i)
        menu.driver->frame();
    ASSERT_TRUE(result->IsSetupDone()) << "the end-of-game process finishes";
    EXPECT_GE(result->GetEvents().GetEventCount(), 4);
    GUI::sButtonEventData press;
    press.m_Button = 0;
    EXPECT_TRUE(result->OnButtonEvent(press)) << "code 0 skips the count-ups";
    EXPECT_FALSE(result->GetEvents().HasCurrentEvent());
    menu.driver->frames(40);
    // The skipped count-ups show their final values on the rows the screen had cleared and hidden.
    for (const int id : {cSingleResultScreen::TableTopScore, cSingleResultScreen::OtherTablesScore,
                         cSingleResultScreen::SumScore, cSingleResultScreen::SuperScoreScore}) {
        auto* label = dynamic_cast<cSimpleLabelComponent*>(result->GetComponentGroup()->GetComponent(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_TRUE(label->GetOwner().IsVisible()) << id;
    }
    // Offline or signed out: the wizard score asks to go online or sign in.
    const Qv::PureString wizard = result->GetShownKey(cSingleResultScreen::DisabledWizardScore);
    EXPECT_TRUE(wizard == Qv::PureString("SR_OFFLINE_TEAMFORCE") || wizard == Qv::PureString("SR_SIGN_IN_TEAMFORCE"))
        << std::string(wizard.chars() ? wizard.chars() : "", size_t(wizard.length())) << " events "
        << result->GetEvents().GetEventCount();
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "tov_result_screen_offline"));

    // After the count-ups accept goes to the focused button: "Main menu"
    // focused leaves for the main menu and does not play again.
    cButtonSetButton* home = result->GetButton(cSingleResultScreen::HomeButton);
    ASSERT_NE(home, nullptr);
    GUI::cGUIScreen* screen = menu.screens->GetScreenByName(Qv::PureString("ResultScreen"));
    ASSERT_NE(screen, nullptr);
    screen->GetNavigationLayout().SetFocused(&home->GetNavNode());
    // A key of no meaning shows the focus, as the player's first key does.
    GUI::sButtonEventData other;
    other.m_Button = 99;
    screen->GetNavigationLayout().OnButtonEvent(other);
    menu.driver->frames(30);
    ASSERT_TRUE(home->IsFocused());
    zztest::clearRecordedCalls();
    EXPECT_TRUE(result->OnButtonEvent(press));
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (Qv::s32 i = 0; i < calls.getCount(); ++i)
        EXPECT_EQ(std::string(calls[i].chars(), size_t(calls[i].length())).find("RestartTable"), std::string::npos)
            << "accept on the focused Main menu restarted the table";
}

// A promotion the test offers and withdraws; it counts what the screen asks
// of it.
class cTestPromotion : public cCrossPromotionBase {
    RTI_DECLARE_CLASS(cTestPromotion)
public:
    bool IsAvailable() override { return m_Available; }
    void OnActivated() override { ++m_Activated; }
    void OnClick() override { ++m_Clicked; }

    bool m_Available = true;
    int m_Activated = 0;
    int m_Clicked = 0;
};
RTI_DEFINE_CLASS(cTestPromotion)
void cTestPromotion::InitClass(cClassRTIBase* rti, cTestPromotion* p) { rti->AddParent<cCrossPromotionBase>(p); }

Qv::SharedPointer<cCrossPromotionBase> g_Offered;
Qv::SharedPointer<cCrossPromotionBase> Offered() { return g_Offered; }

TEST(ResultScreensDrawing, ThePromotionButtonFollowsTheOfferedPromotionInTheButtonRow)
{
    ResultMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.screens, nullptr);
    auto* result = menu.handler<cSingleResultScreen>("ResultScreen");
    ASSERT_NE(result, nullptr);
    cButtonSetButton* button = result->GetButton(cSingleResultScreen::PromotionButton);
    ASSERT_NE(button, nullptr) << "the movie has Root.CrossPromotion";
    ASSERT_NE(result->GetAreaLayout(), nullptr) << "the movie has Root.Area";
    Qv::SharedPointer<cTestPromotion> promotion(new cTestPromotion);
    promotion->m_TextKey = Qv::String("SR_PROMOTION");
    promotion->GetTexture().Create(Qv::PureString("gui_rank_gold.pxt"), true);
    g_Offered = promotion.get();
    cSingleResultScreen::SetPromotionFinder(&Offered);

    TableInfo table{};
    table.name = Qv::Ucs2(Qv::PureUcs2());
    table.contextId = 1;
    table.leaderboardIdAllTime = -1;
    cTOVGame::Create()->OnSingleGameEnd(&table, 4321, 0, 0, 0);
    ASSERT_TRUE(menu.waitFor("ResultScreen"));
    for (int i = 0; i < 120 && !result->IsSetupDone(); ++i)
        menu.driver->frame();
    GUI::sButtonEventData press;
    press.m_Button = 0;
    result->OnButtonEvent(press);
    menu.driver->frames(40);
    // Offered: the button shows it and told it so, once.
    EXPECT_EQ(result->GetPromotion(), promotion.get());
    EXPECT_TRUE(button->IsActive());
    EXPECT_EQ(promotion->m_Activated, 1);
    // A tap hands the promotion its click.
    result->OnComponentEvent(0, cSingleResultScreen::PromotionButton);
    EXPECT_EQ(promotion->m_Clicked, 1);
    // Offline the leaderboards button is away: the promotion takes its
    // place in the row beside restart.
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "tov_result_screen_promotion"));

    // The remote data change and the promotion is no longer available: the
    // screen drops it and, with nothing else offered, puts the button away.
    promotion->m_Available = false;
    g_Offered = Qv::SharedPointer<cCrossPromotionBase>();
    gVOZHandler.m_DataChanged.Trigger();
    menu.driver->frames(20);
    EXPECT_EQ(result->GetPromotion(), nullptr);
    EXPECT_FALSE(button->IsActive());
    result->OnComponentEvent(0, cSingleResultScreen::PromotionButton);
    EXPECT_EQ(promotion->m_Clicked, 1) << "a tap on the put-away button reaches nothing";

    // Another remote update offers one again: the button follows.
    Qv::SharedPointer<cTestPromotion> second(new cTestPromotion);
    g_Offered = second.get();
    gVOZHandler.m_DataChanged.Trigger();
    menu.driver->frames(20);
    EXPECT_EQ(result->GetPromotion(), second.get());
    EXPECT_TRUE(button->IsActive());
    EXPECT_EQ(second->m_Activated, 1);

    // A bundle bought takes that promotion away too.
    second->m_Available = false;
    g_Offered = Qv::SharedPointer<cCrossPromotionBase>();
    cBundlePurchasedEvent().Trigger();
    menu.driver->frames(20);
    EXPECT_EQ(result->GetPromotion(), nullptr);
    EXPECT_FALSE(button->IsActive());
    cSingleResultScreen::SetPromotionFinder(nullptr);
    g_Offered = Qv::SharedPointer<cCrossPromotionBase>();
}

TEST(ResultScreensDrawing, AHotSeatGameOfThreeEndsOnItsCards)
{
    ResultMenu menu;
    if (!menu.open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(menu.screens, nullptr);
    auto* hotSeat = menu.handler<cHSResultScreen>("HSResultScreen");
    ASSERT_NE(hotSeat, nullptr);
    ASSERT_EQ(cHotSeatResultTarget::GetCurrent(), hotSeat);
    hotSeat->ClearPlayers();
    hotSeat->AddPlayer(3, 30000);
    hotSeat->AddPlayer(2, 120000);
    hotSeat->AddPlayer(1, 75000);
    hotSeat->Show();
    ASSERT_TRUE(menu.waitFor("HSResultScreen"));
    menu.driver->frames(60);
    EXPECT_EQ(hotSeat->GetPlayer(0).m_Player, 2);
    EXPECT_EQ(hotSeat->GetCardPosition(0), 2) << "landscape: 5 - 3 + 0";
    ASSERT_NE(hotSeat->GetCard(2), nullptr);
    EXPECT_TRUE(hotSeat->GetCard(2)->IsMedalShown()) << "bronze for the third";
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "tov_hsresult_screen_three"));
}

// The window sizes a person plays in: the program's own window, a wide
// screen's and a portrait window's.
struct WindowSize {
    int width;
    int height;
};
constexpr WindowSize kWindows[] = {{800, 480}, {1280, 720}, {480, 800}};

TEST(ResultScreensLayout, TheSingleResultsTextsFitAndItsButtonsStayInsideTheWindow)
{
    for (const WindowSize& window : kWindows) {
        SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
        ResultMenu menu;
        if (!menu.open(window.width, window.height))
            GTEST_SKIP() << "no OpenGL ES context";
        ASSERT_NE(menu.screens, nullptr);
        auto* result = menu.handler<cSingleResultScreen>("ResultScreen");
        ASSERT_NE(result, nullptr);
        // The sample table's name heads the list of its best scores.
        TableInfo table{};
        table.name = Qv::Ucs2(zzscreensgl::U("Sample Table"));
        table.contextId = 1;
        table.leaderboardIdAllTime = -1;
        cTOVGame::Create()->OnSingleGameEnd(&table, 80700, 0, 0, 0);
        ASSERT_TRUE(menu.waitFor("ResultScreen"));
        for (int i = 0; i < 120 && !result->IsSetupDone(); ++i)
            menu.driver->frame();
        GUI::sButtonEventData press;
        press.m_Button = 0;
        result->OnButtonEvent(press);
        menu.driver->frames(40);
        cGUIQVMovie* movie = menu.movie("ResultScreen");
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*movie)), "");
        for (const char* area : {"Root.Restart.Area", "Root.Home.Area"})
            EXPECT_TRUE(zzgui::areaInsideWindow(*movie, area)) << area;
    }
}

TEST(ResultScreensLayout, TheHotSeatCardsAndButtonsStayInsideTheWindow)
{
    for (const WindowSize& window : kWindows) {
        SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
        ResultMenu menu;
        if (!menu.open(window.width, window.height))
            GTEST_SKIP() << "no OpenGL ES context";
        ASSERT_NE(menu.screens, nullptr);
        auto* hotSeat = menu.handler<cHSResultScreen>("HSResultScreen");
        ASSERT_NE(hotSeat, nullptr);
        hotSeat->ClearPlayers();
        for (int player = 1; player <= 4; ++player)
            hotSeat->AddPlayer(player, 1000000 * player);
        hotSeat->Show();
        ASSERT_TRUE(menu.waitFor("HSResultScreen"));
        menu.driver->frames(60);
        cGUIQVMovie* movie = menu.movie("HSResultScreen");
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*movie)), "");
        for (const char* area : {"Root.Buttons.Restart.Area", "Root.Buttons.Home.Area"})
            EXPECT_TRUE(zzgui::areaInsideWindow(*movie, area)) << area;
    }
}

// The arrows on a hot-seat game's cards: Left and Right each go from Play
// again to Main menu and back (the one neighbour past either edge), Up and
// Down find nothing above or below and leave the focus where it is, at each
// window size.
TEST(ResultScreensDrawing, TheHotSeatArrowsGoRoundItsTwoButtonsAlikeEitherWay)
{
    for (const WindowSize& window : kWindows) {
        SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
        ResultMenu menu;
        if (!menu.open(window.width, window.height))
            GTEST_SKIP() << "no OpenGL ES context";
        auto* hotSeat = menu.handler<cHSResultScreen>("HSResultScreen");
        ASSERT_NE(hotSeat, nullptr);
        hotSeat->ClearPlayers();
        hotSeat->AddPlayer(3, 30000);
        hotSeat->AddPlayer(2, 120000);
        hotSeat->Show();
        ASSERT_TRUE(menu.waitFor("HSResultScreen"));
        menu.driver->frames(60);
        GUI::cGUIScreen* screen = menu.screens->GetScreenByName(Qv::PureString("HSResultScreen"));
        GUI::cGUINavigationLayout& layout = screen->GetNavigationLayout();
        auto node = [&](int id) -> GUI::cGUINavigationNode* {
            auto* button = dynamic_cast<cButtonSetButton*>(screen->GetComponentGroup().GetComponent(id));
            return button ? button->GetAutoNavNode() : nullptr;
        };
        GUI::cGUINavigationNode* const restart = node(cHSResultScreen::RestartButton);
        GUI::cGUINavigationNode* const home = node(cHSResultScreen::HomeButton);
        ASSERT_TRUE(restart && home);
        const struct {
            GUI::cGUINavigationNode* from;
            SDL_Keycode key;
            GUI::cGUINavigationNode* to;
            const char* what;
        } steps[] = {
            {restart, SDLK_RIGHT, home, "Right from Play again"}, {home, SDLK_RIGHT, restart, "Right from Main menu"},
            {restart, SDLK_LEFT, home, "Left from Play again"},   {home, SDLK_LEFT, restart, "Left from Main menu"},
            {restart, SDLK_UP, restart, "Up from Play again"},    {restart, SDLK_DOWN, restart, "Down from Play again"},
            {home, SDLK_UP, home, "Up from Main menu"},           {home, SDLK_DOWN, home, "Down from Main menu"},
        };
        for (const auto& step : steps) {
            layout.SetFocused(step.from);
            menu.driver->frame();
            menu.driver->pressKey(step.key);
            EXPECT_EQ(layout.GetFocusedNode(), step.to) << step.what;
        }
    }
}

} // namespace
