// The loading screen on a screen layer of the GUI test kit: its keys and
// nodes, the tip rotation (one tip again every 480 updates, five tips each
// once per activation in an order drawn anew), the hand-over of the flow
// object once the flow manager is idle, the table picture from the table's
// "meta/" folder (the default logo for a table outside the catalogue, a
// name that is not plain or a file that does not load), the visibility of
// the panel's nodes on a limited device, the table-loaded event of a table
// flow object (also when the menus are torn down under the shown screen),
// the swallowed input, the program's loading screen over a paused table,
// and the start-game processes driving the screen's questions before the
// table finishes loading.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Events/MetricStatistics.h"
#include "support/callrecord.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "applet.h"
#include "base/random.h"
#include "game_flow.h"
#include "render/flowmanager.h"
#include "string_table.h"
#include "support/gui/busyflow.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "table_path.h"
#include "../screentestkit.h"

namespace {

// A loading screen that counts the start-game process's questions and
// answers them as the test says.
class cAskedLoadingScreen : public cLoadingScreen {
    RTI_DECLARE_CLASS(cAskedLoadingScreen)
public:
    void OnLoadCompleted() override { ++completed; }
    bool CanFinishLoading() const override
    {
        ++asked;
        return canFinish;
    }
    int completed = 0;
    mutable int asked = 0;
    bool canFinish = true;
};
RTI_DEFINE_CLASS(cAskedLoadingScreen)
void cAskedLoadingScreen::InitClass(cClassRTIBase* rti, cAskedLoadingScreen* p) { rti->AddParent<cLoadingScreen>(p); }

// What the refused flow objects went through (they may outlive a test on
// the loader thread, so the counts are the program's).
struct FlowCounts {
    int addTo = 0;
    int deleted = 0;
};
FlowCounts gCounts;

// A flow object the flow manager refuses at its addTo: the change is
// abandoned and the menus stay current.
class RefusedFlowObject : public GameFlowObject {
public:
    RefusedFlowObject() = default;
    ~RefusedFlowObject() override { ++gCounts.deleted; }
    Qv::s32 addTo(Qv::LoadRepository&) override
    {
        ++gCounts.addTo;
        return 1;
    }
    void initialize(Qv::UploadRepository&) override {}
    void process(float) override {}
    void render(Qv::Graphics&) override {}
};

// The same as a table game's flow object.
class RefusedTableFlowObject : public RefusedFlowObject, public cRunningTableGame {
public:
    bool isTableGame() const override { return true; }
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return false; }
    bool IsGameInProgress() const override { return false; }
    bool HasTableGuideState() const override { return false; }
};

std::string twoPixelTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28;
    tga += std::string("\x30\x20\x10\xFF\x60\x50\x40\x80", 8);
    return tga;
}

std::string Text(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += char(text.units()[i]);
    return out;
}

const char* const kLoadingMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  Home = { Movie = ls_plain.cfg Handler = { Class = cDelayedActivationScreen } }
  LoadingScreen = { Movie = ls_loading.cfg
    Handler = { Class = cAskedLoadingScreen Tips = [ "TIP_A" "TIP_B" "TIP_C" "TIP_D" "TIP_E" ] } }
  OneTip = { Movie = ls_loading.cfg Handler = { Class = cLoadingScreen Tips = [ "TIP_A" ] Picture = "own.qvt" } }
  NoTips = { Movie = ls_plain.cfg Handler = { Class = cLoadingScreen Picture = "../outside.qvt" } }
  Bare = { Movie = ls_bare.cfg Handler = { Class = cLoadingScreen Tips = [ "TIP_A" ] } }
  PauseLoading = { Movie = pause_loading.cfg Handler = { Class = cLoadingScreen } } }
)";

using zzscreens::ReadFile;

// 60 frames a second: the clips last a quarter of a second.
const char* const kClips = "length 30\nrate 60\nclip in 0 15\nclip out 15 30\n"
                           "node space Slide 0 linear-float\n  key 0 0\n  key 30 0\n";

class LoadingScreenTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            p->graphics["ls_model.qvm"] = zzgui::modelBytes("material pic gui_picture.fx\n"
                                                            "param diffuseColor float4 1 1 1 1\n"
                                                            "param alpha float 1\n"
                                                            "param textureSampler texture ls_logo.qvt\n"
                                                            "rectangle TipRect 3.0 0.4\n"
                                                            "quad PicQuad pic 0.6 0.3 rotate 90 0 0\n"
                                                            "quad BackQuad pic 2 2 rotate 90 0 0\n"
                                                            "quad TextQuad pic 2 0.3 rotate 90 0 0\n"
                                                            "quad InfoQuad pic 2 0.2 rotate 90 0 0\n"
                                                            "node Slide\n");
            p->graphics["ls_logo.qvt"] = twoPixelTga();
            p->graphics["ls_clips.qva"] = zzgui::animBytes(kClips);
            const std::string panel =
                "  Panel = { Class = cGUIQVGroupNode\n"
                "    Logo = { Class = cGUIQVPlaneNode Plane = PicQuad DefaultTextureName = ls_logo.qvt }\n"
                "    Tip = { Class = cGUIQVDynamicTextNode Rectangle = TipRect Font = gui_sans.fnt }\n"
                "    Loading = { Class = cGUIQVDynamicTextNode Rectangle = TipRect Font = gui_sans.fnt }\n";
            p->config["ls_loading.cfg"] = "Root = { Class = cGUIQVModelNode File = ls_model.qvm\n"
                                          "  Anim = { Class = cGUIQVAnimNode File = ls_clips.qva }\n"
                                          "  AnimPanel = { Class = cGUIQVAnimNode File = ls_clips.qva }\n" +
                                          panel +
                                          "    LoadingBG = { Class = cGUIQVSpaceOwnerNode SpaceName = BackQuad }\n"
                                          "    LoadingTextBG = { Class = cGUIQVSpaceOwnerNode SpaceName = TextQuad }\n"
                                          "    InfoBar = { Class = cGUIQVSpaceOwnerNode SpaceName = InfoQuad } } }\n";
            p->config["ls_bare.cfg"] = "Root = { Class = cGUIQVModelNode File = ls_model.qvm\n" + panel + "  } }\n";
            p->config["ls_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["ls_menu.cfg"] = kLoadingMenu;
            // The program's loading screen over a paused table.
            p->config["pause_loading.cfg"] = ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "configs/pause_loading.cfg");
            p->graphics["pause_loading_panel.qvm"] =
                ReadFile(std::string(ZZ_PROGRAM_DATA_DIR) + "gui/pause_loading_panel.qvm");
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        gCounts = FlowCounts();
        m_Catalogue = std::make_unique<zzgui::TestCatalogue>();
        Qv::fastRandom.setState(1234);
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("ls_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Layer->Activate(Qv::PureString("Home"), 0);
        ASSERT_TRUE(UntilActive("Home"));
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        // A change still under way ends first.
        for (int i = 0; i < 600 && m_Driver && gameFlow.isChanging(); ++i)
            m_Driver->frame();
        m_Driver.reset();
        m_Catalogue.reset();
        gApplet.SetLimitedDevice(false);
    }

    template<class H = cLoadingScreen>
    H* Handler(const char* name) const
    {
        return dynamic_cast<H*>(m_Layer->GetScreenByName(Qv::PureString(name))->GetHandler());
    }
    bool UntilActive(const char* name)
    {
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    bool Show(const char* name)
    {
        m_Layer->NavForward(Qv::PureString(name), 0, 0);
        return UntilActive(name);
    }
    bool UntilInactive(const char* name)
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        for (int i = 0; i < 120; ++i) {
            if (screen->GetState() == GUI::cGUIScreen::StateInactive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    static std::string TipText(cLoadingScreen& screen)
    {
        auto* tip = dynamic_cast<cDynamicTextComponent*>(
            screen.GetComponentGroup()->GetComponent(cLoadingScreen::TipComponent));
        return tip ? Text(tip->GetText()) : std::string("<no tip component>");
    }
    static std::string KeyText(const char* key)
    {
        return StringTable::sInstance ? Text(StringTable::sInstance->getData(Qv::PureString(key))) : std::string();
    }
    static int Recorded(const std::string& text)
    {
        int count = 0;
        for (const Qv::String& call : zztest::recordedCalls())
            if (std::string(call.chars(), size_t(call.length())) == text)
                ++count;
        return count;
    }
    // The node's own visibility flag (what the screen sets).
    static bool Visible(const cGUIQVMovieNodeOwner& owner)
    {
        return owner.GetNode() && owner.GetNode()->IsVisible();
    }
    // Frames until the screen has handed its flow object on; how many it
    // took (-1: not within the limit).
    int FramesUntilHandedOver(cLoadingScreen& screen, int limit = 10)
    {
        for (int i = 0; i <= limit; ++i) {
            if (!screen.GetGFObject())
                return i;
            m_Driver->frame();
        }
        return -1;
    }
    // Frames until the game flow has refused the flow object handed to it
    // (its loader thread runs the object's addTo); at most five seconds.
    void UntilRefused()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (gCounts.deleted == 0 && std::chrono::steady_clock::now() < deadline) {
            m_Driver->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Points the active table's data at a folder of the test.
    void GiveTableData(const std::string& folder)
    {
        gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->local.rootPath =
            Qv::PureString(folder.c_str());
    }

    std::unique_ptr<zzgui::TestCatalogue> m_Catalogue;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
};

TEST_F(LoadingScreenTest, KeysComponentsAndNodesComeFromTheConfigurationAndTheMovie)
{
    auto* loading = Handler("LoadingScreen");
    ASSERT_EQ(loading->GetTipKeys().getCount(), 5);
    EXPECT_EQ(loading->GetTipKeys()[4], Qv::PureString("TIP_E"));
    EXPECT_TRUE(loading->m_PictureName.isEmpty());
    EXPECT_EQ(Handler("OneTip")->m_PictureName, Qv::PureString("own.qvt"));
    for (const cGUIQVMovieNodeOwner* node : {&loading->m_Panel, &loading->m_Logo, &loading->m_Anim,
                                              &loading->m_PanelAnim, &loading->m_LoadingBackground,
                                              &loading->m_LoadingTextBackground, &loading->m_InfoBar}) {
        EXPECT_TRUE(node->IsValid());
    }
    GUI::cGUIComponentGroup& group = *loading->GetComponentGroup();
    EXPECT_NE(dynamic_cast<cDynamicTextComponent*>(group.GetComponent(cLoadingScreen::TipComponent)), nullptr);
    // No title: the blinking "Loading" label.
    EXPECT_NE(dynamic_cast<cBlinkingLabelComponent*>(group.GetComponent(cLoadingScreen::LoadingLabelComponent)),
              nullptr);
    // A movie without the nodes binds none of them.
    auto* bare = Handler("NoTips");
    EXPECT_FALSE(bare->m_Logo.IsValid());
    EXPECT_FALSE(bare->m_Anim.IsValid());
    EXPECT_EQ(bare->GetComponentGroup()->GetComponent(cLoadingScreen::LoadingLabelComponent), nullptr);
}

TEST_F(LoadingScreenTest, OneTipShowsAgainEvery480Updates)
{
    ASSERT_TRUE(Show("OneTip"));
    cLoadingScreen& screen = *Handler("OneTip");
    ASSERT_EQ(screen.GetTipCount(), 1);
    EXPECT_EQ(TipText(screen), KeyText("TIP_A"));
    // The countdown runs once per update from 480; at 1 the tip shows anew.
    const int start = screen.GetTipCountdown();
    EXPECT_LE(start, cLoadingScreen::TipUpdates);
    m_Driver->frames(start - 1);
    EXPECT_EQ(screen.GetTipCountdown(), 1);
    m_Driver->frame();
    EXPECT_EQ(screen.GetTipCountdown(), cLoadingScreen::TipUpdates);
    EXPECT_EQ(screen.GetNextTip(), 0);
    EXPECT_EQ(TipText(screen), KeyText("TIP_A"));
}

TEST_F(LoadingScreenTest, FiveTipsShowOnceEachPerActivationInAnOrderDrawnAnew)
{
    std::string orders[2];
    for (std::string& order : orders) {
        ASSERT_TRUE(Show("LoadingScreen"));
        cLoadingScreen& screen = *Handler("LoadingScreen");
        ASSERT_EQ(screen.GetTipCount(), 5);
        bool seen[5] = {};
        for (int i = 0; i < 5; ++i) {
            const int tip = screen.GetTipOrder(i);
            ASSERT_GE(tip, 0);
            ASSERT_LT(tip, 5);
            EXPECT_FALSE(seen[tip]) << "tip " << tip << " twice";
            seen[tip] = true;
            order += char('0' + tip);
        }
        // The first is up, the others follow every 480 updates in order.
        EXPECT_EQ(TipText(screen), KeyText(screen.GetTipKeys()[screen.GetTipOrder(0)].chars()));
        for (int i = 1; i < 5; ++i) {
            m_Driver->frames(screen.GetTipCountdown());
            EXPECT_EQ(screen.GetNextTip(), (i + 1) % 5);
        }
        m_Layer->NavBack(1, 0, 0);
        ASSERT_TRUE(UntilActive("Home"));
    }
    // A fixed seed: the two activations drew two orders (not the same one
    // again, which these draws do not give).
    EXPECT_NE(orders[0], orders[1]);
}

TEST_F(LoadingScreenTest, WithoutTipsTheTipIsEmpty)
{
    ASSERT_TRUE(Show("NoTips"));
    cLoadingScreen& screen = *Handler("NoTips");
    EXPECT_EQ(screen.GetTipCount(), 0);
    EXPECT_EQ(TipText(screen), "");
    m_Driver->frames(cLoadingScreen::TipUpdates + 2);
    EXPECT_EQ(TipText(screen), "");
}

TEST_F(LoadingScreenTest, MoreThan64TipsShowTheFirst64WithOneLogLine)
{
    cLoadingScreen& screen = *Handler("OneTip");
    for (int i = 0; i < 69; ++i)
        screen.m_TipKeys.add(Qv::String(Qv::PureString("TIP_MORE")));
    zztest::LogCapture log(GUI::log_gui);
    ASSERT_TRUE(Show("OneTip"));
    EXPECT_EQ(screen.GetTipCount(), cLoadingScreen::MaxTips);
    for (int i = 0; i < cLoadingScreen::MaxTips; ++i) {
        EXPECT_LT(screen.GetTipOrder(i), cLoadingScreen::MaxTips);
    }
    EXPECT_EQ(log.count("loading screen OneTip: \"Tips\" holds 70 keys, the first 64 are shown"), 1);
}

TEST_F(LoadingScreenTest, TheFlowObjectReachesTheGameFlowOnceTheFlowManagerIsIdle)
{
    cLoadingScreen& screen = *Handler("LoadingScreen");
    {
        zzgui::BusyFlowManager busy;
        screen.SetGFObject(new RefusedFlowObject);
        ASSERT_TRUE(Show("LoadingScreen"));
        m_Driver->frames(5);
        // Held while the flow manager changes (the skin waits too).
        EXPECT_NE(screen.GetGFObject(), nullptr);
        EXPECT_EQ(gCounts.addTo, 0);
        busy.Release();
    }
    // Handed over as soon as the skin has caught up, and forgotten.
    EXPECT_GE(FramesUntilHandedOver(screen), 1);
    UntilRefused();
    EXPECT_EQ(gCounts.addTo, 1);
    EXPECT_EQ(gCounts.deleted, 1);
    m_Driver->frames(5);
    EXPECT_EQ(gCounts.addTo, 1);
    EXPECT_FALSE(screen.HasLoadedTable());

    // A menu flow object fires no table-loaded event when the screen goes.
    m_Layer->NavBack(1, 0, 0);
    ASSERT_TRUE(UntilActive("Home"));
    EXPECT_EQ(Recorded("cZoruzozTableLoadedEvent"), 0);
}

TEST_F(LoadingScreenTest, ATableFlowObjectFiresTheTableLoadedEventOnceWhenTheScreenGoes)
{
    cLoadingScreen& screen = *Handler("LoadingScreen");
    const int flushes = cMetricStat::Get().flushes;
    screen.SetGFObject(new RefusedTableFlowObject);
    ASSERT_TRUE(Show("LoadingScreen"));
    ASSERT_GE(FramesUntilHandedOver(screen), 0);
    EXPECT_TRUE(screen.HasLoadedTable());
    EXPECT_FALSE(screen.GetTableLoadedEvent().m_Fired);
    EXPECT_EQ(Recorded("cZoruzozTableLoadedEvent"), 0);
    m_Layer->NavBack(1, 0, 0);
    ASSERT_TRUE(UntilInactive("LoadingScreen"));
    EXPECT_EQ(Recorded("cZoruzozTableLoadedEvent"), 1);
    EXPECT_TRUE(screen.GetTableLoadedEvent().m_Fired);
    EXPECT_EQ(cMetricStat::Get().flushes, flushes + 1);
    // Shown again without a table: no second event.
    ASSERT_TRUE(Show("LoadingScreen"));
    m_Layer->NavBack(1, 0, 0);
    ASSERT_TRUE(UntilInactive("LoadingScreen"));
    EXPECT_EQ(Recorded("cZoruzozTableLoadedEvent"), 1);
}

// The menus go while the table they handed over loads: the screen, still
// shown, ends its load timing then, fires the event once and flushes the
// frame statistics once.
TEST_F(LoadingScreenTest, TheMenusTornDownUnderTheShownScreenStillFireTheTableLoadedEvent)
{
    cLoadingScreen& screen = *Handler("LoadingScreen");
    const int flushes = cMetricStat::Get().flushes;
    screen.SetGFObject(new RefusedTableFlowObject);
    ASSERT_TRUE(Show("LoadingScreen"));
    ASSERT_GE(FramesUntilHandedOver(screen), 0);
    UntilRefused();
    ASSERT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("LoadingScreen"));
    EXPECT_EQ(Recorded("cZoruzozTableLoadedEvent"), 0);
    m_Driver.reset();
    EXPECT_EQ(Recorded("cZoruzozTableLoadedEvent"), 1);
    EXPECT_EQ(cMetricStat::Get().flushes, flushes + 1);
}

// A table that may be refused and that the game flow refuses (it does not
// load) leaves the menus current: the screen goes back to their entry (with
// the box that says so, which the program's run shows), and no table-loaded
// event fires.
TEST_F(LoadingScreenTest, ARefusedTableGoesBackToTheMenusEntryWithABox)
{
    cLoadingScreen& screen = *Handler("LoadingScreen");
    auto* table = new RefusedTableFlowObject;
    table->setRefusable(true);
    screen.SetGFObject(table);
    ASSERT_TRUE(Show("LoadingScreen"));
    const Qv::s32 refusals = gameFlow.getRefusalCount();
    ASSERT_GE(FramesUntilHandedOver(screen), 0);
    UntilRefused();
    ASSERT_TRUE(UntilActive("Home"));
    EXPECT_EQ(gameFlow.getRefusalCount(), refusals + 1);
    EXPECT_FALSE(screen.HasLoadedTable());
    EXPECT_EQ(Recorded("cZoruzozTableLoadedEvent"), 0);
    zzgui::endAllBoxes(*m_Driver);
}

// The program's loading screen on the way back from a table carries the tip
// node (empty without tips).
TEST_F(LoadingScreenTest, ThePauseMenusLoadingScreenHasItsTip)
{
    GUI::cGUIScreen* pause = m_Layer->GetScreenByName(Qv::PureString("PauseLoading"));
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(pause->GetMovie());
    EXPECT_NE(dynamic_cast<cGUIQVDynamicTextNode*>(pause->GetMovie()->GetNode(Qv::PureString("Root.Panel.Tip"))),
              nullptr);
    ASSERT_TRUE(Show("PauseLoading"));
    EXPECT_EQ(TipText(*Handler("PauseLoading")), "");
}

TEST_F(LoadingScreenTest, ButtonsAndTouchesAreTakenAndDoNothing)
{
    ASSERT_TRUE(Show("LoadingScreen"));
    cLoadingScreen& screen = *Handler("LoadingScreen");
    for (Qv::u32 code : {0u, 1u, 5u, 6u, 12u}) {
        GUI::sButtonEventData button;
        button.m_Button = code;
        EXPECT_TRUE(screen.OnButtonEvent(button)) << code;
    }
    GUI::sTouchEventData touch;
    EXPECT_TRUE(screen.OnTouchEvent(touch));
    // Back through the layer changes nothing either.
    m_Driver->sendButton(1);
    m_Driver->frames(3);
    EXPECT_EQ(m_Layer->GetCurrentScreen(), m_Layer->GetScreenByName(Qv::PureString("LoadingScreen")));
}

TEST_F(LoadingScreenTest, ThePictureComesFromTheTablesMetaFolderOrTheLogoKeepsItsDefault)
{
    zztest::TempDir folder;
    std::filesystem::create_directories(folder.file("meta"));
    std::ofstream(folder.file("meta/loading.qvt"), std::ios::binary) << twoPixelTga();
    const std::string root = folder.path() + "/";
    struct Case {
        const char* what;
        const char* screen;
        int table;
        bool limited;
        bool picture;
    };
    const Case cases[] = {
        {"the table's loading.qvt", "LoadingScreen", zzgui::TestCatalogue::ActiveTable, false, true},
        {"a table outside the catalogue", "LoadingScreen", 987, false, false},
        {"a limited device", "LoadingScreen", zzgui::TestCatalogue::ActiveTable, true, false},
        {"a \"Picture\" the folder lacks", "OneTip", zzgui::TestCatalogue::ActiveTable, false, false},
        {"a \"Picture\" outside the folder", "NoTips", zzgui::TestCatalogue::ActiveTable, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GiveTableData(root);
        gActiveTableID = c.table;
        gApplet.SetLimitedDevice(c.limited);
        ASSERT_TRUE(Show(c.screen));
        cLoadingScreen& screen = *Handler(c.screen);
        EXPECT_EQ(screen.GetPicture() != nullptr, c.picture);
        if (cGUIQVPlaneNode* logo = screen.m_Logo.AsPlane()) {
            if (c.picture) {
                EXPECT_EQ(logo->GetCurrentTexture(), screen.GetPicture());
            } else {
                EXPECT_EQ(logo->GetTextureState(), cGUIQVPlaneNode::eTexture_Default);
            }
        }
        m_Layer->NavBack(1, 0, 0);
        ASSERT_TRUE(UntilActive("Home"));
        // Gone with the screen: the default is back.
        EXPECT_EQ(screen.GetPicture(), nullptr);
        if (cGUIQVPlaneNode* logo = screen.m_Logo.AsPlane()) {
            EXPECT_NE(logo->GetTextureState(), cGUIQVPlaneNode::eTexture_Current);
            EXPECT_EQ(logo->GetCurrentTexture(), nullptr);
        }
    }
}

TEST_F(LoadingScreenTest, ThePicturePathJoinsTheTablesDataWithMeta)
{
    GiveTableData("/tables/sample/");
    EXPECT_EQ(Handler("LoadingScreen")->PicturePath(), Qv::PureString("/tables/sample/meta/loading.qvt"));
    EXPECT_EQ(Handler("OneTip")->PicturePath(), Qv::PureString("/tables/sample/meta/own.qvt"));
    zztest::LogCapture log(log_table);
    EXPECT_TRUE(Handler("NoTips")->PicturePath().isEmpty());
    EXPECT_EQ(log.lines.size(), 1u);
    gApplet.SetLimitedDevice(true);
    EXPECT_TRUE(Handler("LoadingScreen")->PicturePath().isEmpty());
}

TEST_F(LoadingScreenTest, ALimitedDeviceShowsTheInfoBarAndHidesThePictureNodes)
{
    struct Case {
        bool limited;
        bool shown;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.limited);
        gApplet.SetLimitedDevice(c.limited);
        ASSERT_TRUE(Show("LoadingScreen"));
        cLoadingScreen& screen = *Handler("LoadingScreen");
        EXPECT_EQ(Visible(screen.m_LoadingBackground), c.shown);
        EXPECT_EQ(Visible(screen.m_LoadingTextBackground), c.shown);
        EXPECT_EQ(Visible(screen.m_Logo), c.shown);
        EXPECT_TRUE(Visible(screen.m_InfoBar));
        m_Layer->NavBack(1, 0, 0);
        ASSERT_TRUE(UntilActive("Home"));

        // Without "Root.Panel.LoadingBG" the whole panel follows the device.
        ASSERT_TRUE(Show("Bare"));
        EXPECT_EQ(Visible(Handler("Bare")->m_Logo), c.shown);
        m_Layer->NavBack(1, 0, 0);
        ASSERT_TRUE(UntilActive("Home"));
    }
}

TEST_F(LoadingScreenTest, EntryAndExitWaitForThePanelsClip)
{
    m_Layer->NavForward(Qv::PureString("LoadingScreen"), 0, 0);
    GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("LoadingScreen"));
    int frames = 0;
    while (screen->GetState() != GUI::cGUIScreen::StateActive && frames < 120) {
        m_Driver->frame();
        ++frames;
    }
    // A quarter of a second at 60 frames a second, after the screen below
    // has gone.
    EXPECT_GE(frames, 15);
    EXPECT_LT(frames, 60);
    // The movie without the clips comes at once.
    m_Layer->NavBack(1, 0, 0);
    ASSERT_TRUE(UntilActive("Home"));
    m_Layer->NavForward(Qv::PureString("Bare"), 0, 0);
    GUI::cGUIScreen* bare = m_Layer->GetScreenByName(Qv::PureString("Bare"));
    int bareFrames = 0;
    while (bare->GetState() != GUI::cGUIScreen::StateActive && bareFrames < 120) {
        m_Driver->frame();
        ++bareFrames;
    }
    EXPECT_LT(bareFrames, frames);
}

} // namespace
