// The product's continue offer and eggs loading screen drawn headless with
// the program's own movies and texts, against reference images: the offer
// with the advertisement alone (no token, the token offer withheld) and with
// both offers of variant 2 (a token owned) with the focus shown, and the loading screen of table
// 1 with its first condition done, part loaded (the loading bar's knob and
// fill partway along its groove) and then loaded and waiting for the
// player. Their texts fit their boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdSystem/AdProviderBase.h"
#include "AdSystem/AdSystemManager.h"
#include "GUI/GUIScreen.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORBuyInPopupScreen.h"
#include "TOV_GUI/Screens/MEK/KOREggsLoadingScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "string_table.h"
#include "screendrawingkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenlayout.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"

// A provider that always has a rewarded advertisement, so the offer's
// advertisement button is drawn as the player sees it when one is there.
class cBuyInGlAdProvider : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cBuyInGlAdProvider, tAdProviderRTIClass)
public:
    bool IsRewardedAdAvailable() override { return true; }
};
RTI_DEFINE_CLASS_WITH(cBuyInGlAdProvider, tAdProviderRTIClass)
void cBuyInGlAdProvider::InitClass(cClassRTIBase* rti, cBuyInGlAdProvider* p) { rti->AddParent<cAdProviderBase>(p); }

namespace korproductgl {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

std::string PackedConfig(const char* name)
{
    Qv::String bytes;
    const std::string path = std::string(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|") + name;
    Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(path.c_str()), bytes);
    EXPECT_GT(bytes.length(), 0) << name;
    return std::string(bytes.chars(), size_t(bytes.length()));
}

zzgui::GuiPackages& ProductPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        p->config["buyin_popup.cfg"] = PackedConfig("buyin_popup.cfg");
        p->config["eggs_loading_screen.cfg"] = PackedConfig("eggs_loading_screen.cfg");
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        p->config["buyin_gl_menu.cfg"] =
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = backdrop.cfg\n"
            "  BuyInPopupScreen = { Handler = cKORBuyInPopupScreen Movie = buyin_popup.cfg } }\n";
        p->config["eggs_gl_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } Priority = 10\n"
            "  Camera = Cam_GUI BackgroundMovie = backdrop.cfg\n"
            "  EggsLoadingScreen = { Movie = eggs_loading_screen.cfg Handler = { Class = cKOREggsLoadingScreen\n"
            "    Tips = [ \"LOAD_TIP_01\" ] } } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

int gTokens = 0;
const cKORBuyInPopupScreen::sServices kServices = {
    [] { return gTokens; },
    [] { return true; },
    [] { return true; },
    [] { return true; },
    [] { return cKORBuyInPopupScreen::RealServices().ServerNow(); },
    [] { return PlatformLib::PPtr<PlatformLib::Process>(); },
};

// The product's configuration's postfix (the base configuration has none).
class PostfixConfig : public cQGSOnlineConfigBase {
public:
    Qv::String GetBuyInMesssageKeyPostfix() override { return m_Postfix; }
    Qv::String GetAdSystemConfig() override { return m_AdSystem; }
    // A weight of its own, so the one provider is always the one drawn.
    long long GetAdProviderPriority(const Qv::String&) override { return 1; }
    Qv::String m_Postfix;
    Qv::String m_AdSystem = Qv::String(Qv::PureString("A = { Class = cBuyInGlAdProvider Name = A }\n"));
};

} // namespace korproductgl

TEST(KORBuyInPopupDrawing, TheAdvertisementAloneAndBothOffersOfVariantTwo)
{
    using namespace korproductgl;
    const struct {
        int tokens;
        const char* postfix;
        const char* reference;
        bool focus; // a direction button first shows the focused button's rim
    } shots[] = {{0, "", "kor_buyin_popup_ad", false}, {3, "_V2", "kor_buyin_popup_v2", true}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.reference);
        gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
        gApplet.SetLanguageCode(Qv::PureString("hun"));
        StringTable::createInstance();
        auto driver = std::make_unique<zzgui::GuiFrameDriver>(ProductPackages(), 640, 480, false, true);
        if (!driver->ok()) {
            StringTable::destroyInstance();
            GTEST_SKIP() << "no OpenGL ES context";
        }
        gTokens = shot.tokens;
        cKORBuyInPopupScreen::SetServices(&kServices);
        PostfixConfig config;
        config.m_Postfix = Qv::String(Qv::PureString(shot.postfix));
        cQGSOnlineConfigBase::SetCurrent(&config);
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("buyin_gl_menu.cfg")));
        ASSERT_TRUE(driver->start(menu));
        auto* popups = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        ASSERT_NE(popups, nullptr);
        cAdSystemManagerImpl* ads = cAdSystemManagerImpl::Install();
        ads->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
        // The telemetry client's own start announces its configuration in the
        // first frames, which starts the providers once more: both pass first.
        driver->frames(30);
        for (int i = 0; i < 200 && ads->GetState() != 0; ++i)
            driver->frame();
        ASSERT_EQ(ads->GetProviders().getCount(), 1);
        ASSERT_TRUE(ads->IsRewardedAdAvailable(1, false));
        driver->frame();
        PlatformLib::PPtr<cKORBuyInMBoxInstance> offer(new cKORBuyInMBoxInstance(2));
        cGUIMsgBoxHandler::Get()->OpenMsgBox(offer.Get(), 0);
        for (int i = 0; i < 120; ++i) {
            driver->frame();
            GUI::cGUIScreen* current = popups->GetCurrentScreen();
            if (current && current->GetState() == GUI::cGUIScreen::StateActive)
                break;
        }
        driver->frames(30);
        if (shot.focus) {
            driver->sendButton(7);
            driver->frames(20);
        }
        GUI::cGUIScreen* current = popups->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*current->GetMovie())), "");
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), shot.reference));
        config.m_AdSystem = Qv::String();
        ads->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
        for (int i = 0; i < 200 && ads->GetState() != 0; ++i)
            driver->frame();
        zzgui::endAllBoxes(*driver);
        driver.reset();
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        cKORBuyInPopupScreen::SetServices(nullptr);
        StringTable::destroyInstance();
        gApplet.SetLanguageCode(Qv::PureString("eng"));
    }
}

TEST(KOREggsLoadingDrawing, TheFirstConditionDoneWhileTheTableLoadsAndOnceLoaded)
{
    using namespace korproductgl;
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(ProductPackages(), 640, 480, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    zzgui::TestCatalogue catalogue;
    gActiveTableID = zzgui::TestCatalogue::BaseTable;
    cKOREggUnlockProgressHandler::sTableProgress progress;
    progress.m_Bits = 0b001;
    progress.m_RequiredOneGame = 30000000;
    EggUnlockProgressHandler().SetProgressForTest(zzgui::TestCatalogue::BaseTable, progress);
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("eggs_gl_menu.cfg")));
    ASSERT_TRUE(driver->start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("EggsLoadingScreen"), 0);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("EggsLoadingScreen"));
    for (int i = 0; i < 120 && screen->GetState() != GUI::cGUIScreen::StateActive; ++i)
        driver->frame();
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
    auto* eggs = dynamic_cast<cKOREggsLoadingScreen*>(screen->GetHandler());
    ASSERT_NE(eggs, nullptr);
    // Four of ten resources loaded: the knob stands inside the groove at the
    // fill's end. The game flow's counts come back however the test ends.
    struct LoadCountsBack {
        ~LoadCountsBack() { cKOREggsLoadingScreen::SetLoadCounts(nullptr); }
    } countsBack;
    cKOREggsLoadingScreen::SetLoadCounts([](int& registered, int& loaded) {
        registered = 10;
        loaded = 4;
    });
    driver->frames(3);
    EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*screen->GetMovie())), "");
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "kor_eggs_loading_partway"));
    cKOREggsLoadingScreen::SetLoadCounts(nullptr);
    eggs->OnLoadCompleted();
    driver->frames(30);
    EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*screen->GetMovie())), "");
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "kor_eggs_loading_screen"));
    driver.reset();
    EggUnlockProgressHandler().ClearProgressForTest();
    gActiveTableID = -1;
    StringTable::destroyInstance();
}
