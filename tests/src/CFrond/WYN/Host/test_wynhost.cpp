// The logic host: its logic file, its initialisation, its frame and slow
// motion, its identity.
#include <gtest/gtest.h>

#include <filesystem>

#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/AnimatedSpring.h"
#include "CFrond/WYN/Button.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotMatrixRenderLayer.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNLightController.h"
#include "CFrond/WYN/WYNLampHandler.h"
#include "Physics/ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "platform_glue.h"
#include "game_flow.h"
#include "Game/TOVGame.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "support/callrecord.h"
#include "CFrond/WYN/Input/controller.h"
#include "hosttest.h"
#include "play_table.h"
#include "modelgen.h"
#include "modelwriter.h"
#include "qvpackwriter.h"
#include "support/logic/logicengine.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "support/logic/logictext.h"
#include "table_info.h"

using hosttest::calls;

namespace {

std::vector<std::string> fullTable()
{
    std::vector<std::string> lines = hosttest::wellKnownObjects();
    for (const std::string& line : hosttest::queueProbes())
        lines.push_back(line);
    return lines;
}

// The logic file the host found: the name of its first probe node.
std::string firstNode(FRTable& host)
{
    FRTarget* node = host.GetObject(0);
    return node ? std::string(node->GetName().View().chars(), size_t(node->GetName().View().length())) : "";
}

} // namespace

TEST(LogicHost, LogicFileSearch)
{
    {
        // Version 3: the versioned folder comes first.
        zztest::TableFolder folder;
        folder.info().version = 3;
        folder.addLogic("game/FR/3", "skeleton_00.py", {"a = BallManager('Versioned')"});
        folder.addLogic("game/FR", "skeleton_00.py", {"a = BallManager('Plain')"});
        FRTable host(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
        EXPECT_EQ(host.tableVersion, 3);
        EXPECT_NE(std::string(host.GetFRFileName().chars(), size_t(host.GetFRFileName().length())).find("/FR/3/"),
                  std::string::npos);
        EXPECT_EQ(firstNode(host), "Versioned");
        // Version 0 (and a version the folders lack) take the plain folder.
        FRTable plain(&folder.info(), 0, WYNTweaks(), 13, 0, 0);
        EXPECT_EQ(firstNode(plain), "Plain");
        FRTable missing(&folder.info(), 0, WYNTweaks(), 13, 0, 7);
        EXPECT_EQ(firstNode(missing), "Plain");
    }
    {
        // Both forms present: the binary file is the one parsed (and a
        // damaged one leaves the graph with what was read, no stop).
        zztest::TableFolder folder;
        folder.addLogic("game/FR", "skeleton_00.py", {"a = BallManager('Text')"});
        folder.addFile("game/FR/skeleton.bfr", "not a logic file");
        FRTable host(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
        const Qv::String name = host.GetFRFileName();
        EXPECT_TRUE(std::string(name.chars(), size_t(name.length())).ends_with("/skeleton.bfr"));
        EXPECT_NE(firstNode(host), "Text");
        EXPECT_FALSE(host.logicLoaded);
    }
    {
        // No logic at all: an empty graph with only the display object.
        zztest::TableFolder folder;
        FRTable host(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
        EXPECT_TRUE(host.GetFRDir().isEmpty());
        EXPECT_EQ(host.GetObjectCount(), 1);
        ASSERT_NE(host.dotMatrix, nullptr);
        host.AddToLoadRepository("table.qvm", "score.qvm");
        host.Initialize();
        // Without the well-known objects every step that needs one is
        // skipped.
        for (int i = 0; i < 3; ++i)
            host.Process(1.0f / 60.0f);
        EXPECT_EQ(host.frameCounter, 3u);
        host.Start();
        host.Restart();
        host.GameEnd(10, 0, 0, 0);
        host.Shutdown();
    }
}

TEST(LogicHost, TheLogicFilesDisplayControllerIsTheOneTheLayersDrawOn)
{
    // Declared in the file (as every table does), then a table without one.
    for (bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        zztest::TableFolder folder;
        std::vector<std::string> lines = {"layer = DMING('Layer')"};
        if (declared)
            lines.insert(lines.begin(), "d = DotMatrix('Display')");
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        auto host = zztest::makeHost(folder);
        int controllers = 0;
        auto it = host->GetTypeManager().GetIterator("DotMatrix");
        FRTarget* node = nullptr;
        while (it.GetNext(node))
            ++controllers;
        EXPECT_EQ(controllers, 1);
        ASSERT_NE(host->dotMatrix, nullptr);
        if (declared) {
            EXPECT_EQ(host->dotMatrix, host->FindObjectByShortID("d"));
        }
        EXPECT_EQ(host->dotMatrix->device, &host->scene->m_dotMatrixDevice);
        auto* layer = static_cast<DMING*>(host->FindObjectByShortID("layer"));
        ASSERT_NE(layer, nullptr);
        layer->OnsetOn();
        EXPECT_TRUE(layer->Run);
        for (int i = 0; i < 3; ++i)
            host->Process(1.0f / 60.0f);
        // The layer painted on the device's controller in every frame.
        EXPECT_EQ(layer->paintCounter, 3);
    }
}

TEST(LogicHost, ModesGiveTableModeAndPlayers)
{
    zztest::TableFolder folder;
    const int expected[6][3] = {{-1, -1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}};
    for (const auto& e : expected) {
        FRTable host(&folder.info(), e[0], WYNTweaks(), 13, 0, -1);
        EXPECT_EQ(host.tableMode, e[1]) << e[0];
        EXPECT_EQ(host.playerCount, e[2]) << e[0];
    }
}

TEST(LogicHost, InitializeOrderAndTheQueueOrderOfEachFrame)
{
    zztest::TableFolder folder;
    std::vector<std::string> lines = fullTable();
    lines.insert(lines.end(), {"adj = Setting('Adj')", "pr = LogicProbe('setted')", "adj.connect('setted', pr, 'int')"});
    folder.addLogic("game/FR", "skeleton_00.py", lines);
    zztest::clearRecordedCalls();
    zztest::SignalLog applied;
    zztest::ProbeLogScope scope(applied);
    auto host = zztest::makeHost(folder);
    auto nine = [](const std::string& call) {
        std::string s;
        for (int i = 0; i < 9; ++i)
            s += call + ", ";
        return s;
    };
    EXPECT_EQ(calls({"FRTable::", "Probe::PreInit", "Probe::PostInit"}),
              "FRTable::PreInitialize, " + nine("Probe::PreInitialize") +
                  "FRTable::PostInitialize, " + nine("Probe::PostInitialize") + "FRTable::CommitPermanent");
    // The table's reset at the end sends every adjustment once.
    EXPECT_EQ(applied.summary(), "int(0)");
    EXPECT_EQ(host->ballManager, host->FindObjectByShortID("bm"));
    EXPECT_EQ(static_cast<ScoreBoard*>(host->FindObjectByShortID("sb"))->scoreThreshold, 2000000);

    const std::string frame = "Q5, Q7, Q6, Q4, Q0, Q2, Q3";
    const std::vector<std::string> frameCalls = {"Q"};
    zztest::clearRecordedCalls();
    EXPECT_FALSE(host->ballManager->Run);
    host->Process(1.0f / 60.0f);
    // The first frame starts the ball manager.
    EXPECT_TRUE(host->ballManager->Run);
    EXPECT_EQ(calls(frameCalls), frame);
    for (int i = 0; i < 3; ++i) {
        zztest::clearRecordedCalls();
        // The score board's pop-up step ends the frame and clears the award.
        host->pendingPopupAward = 5;
        host->Process(1.0f / 60.0f);
        EXPECT_EQ(calls(frameCalls), frame);
        EXPECT_EQ(host->pendingPopupAward, 0);
    }
    EXPECT_EQ(host->frameCounter, 4u);

    // With the operator menu open the menu runs instead of queue 5 (this
    // menu has no pages: it closes in its step).
    host->StartOpMenu();
    EXPECT_TRUE(host->IsOperatorMenuOpen());
    zztest::clearRecordedCalls();
    host->Process(1.0f / 60.0f);
    EXPECT_EQ(calls({"Q"}), "Q7, Q6, Q4, Q0, Q2, Q3");
    EXPECT_FALSE(host->IsOperatorMenuOpen());
    host->Shutdown();
}

TEST(LogicHost, SlowMotionInSinglePlayOnly)
{
    zztest::TableFolder folder;
    folder.addLogic("game/FR", "skeleton_00.py", fullTable());
    for (int mode : {0, 2}) {
        auto host = zztest::makeHost(folder, mode);
        host->Process(1.0f / 60.0f);
        controller.activeNode->slowMotion = 1;
        for (int i = 0; i < 10; ++i)
            host->Process(1.0f / 60.0f);
        controller.activeNode->slowMotion = 0;
        if (mode == 2) {
            EXPECT_EQ(host->timeScale, 1.0f);
            EXPECT_EQ(host->GetLegalState(), 0);
            continue;
        }
        EXPECT_EQ(host->timeScale, 0.1f);
        EXPECT_EQ(host->GetLegalState(), 1);
        EXPECT_EQ(host->scene->invalidationReason, 1);
        for (int step = 1; step <= 46; ++step) {
            host->Process(1.0f / 60.0f);
            if (step == 1) {
                EXPECT_FLOAT_EQ(host->timeScale, 0.12f);
            }
            if (step == 45) {
                EXPECT_LT(host->timeScale, 1.0f);
                EXPECT_GT(host->timeScale, 0.9999f);
            }
        }
        EXPECT_EQ(host->timeScale, 1.0f);
    }
}

TEST(LogicHost, APhysicsSliceThatCannotStepAFrameKeepsTheDefault)
{
    struct Case {
        const char* value;
        float step;
    };
    // 0 would step a frame INT_MAX times, a negative slice never, 1e-7 s
    // 166,667 times.
    const Case cases[] = {{"0.002", 0.002f}, {"0.0001", 0.0001f}, {"0", 0.0012f},     {"-1", 0.0012f},
                          {"1e-7", 0.0012f}, {"0.00009", 0.0012f}, {"1e39", 0.0012f}, {"-1e39", 0.0012f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.push_back(std::string("pd.PhysicsSlice = ") + c.value);
        zztest::TableFolder folder;
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        zztest::LogCapture capture(log_wyn);
        auto host = zztest::makeHost(folder);
        EXPECT_FLOAT_EQ(host->scene->m_physicsStep, c.step);
        EXPECT_EQ(capture.countContaining("\"PhysicsSlice\""), c.step == 0.0012f ? 1 : 0);
        host->Process(1.0f / 60.0f);
        EXPECT_LE(host->scene->m_lastSubSteps, 167);
        host->Shutdown();
    }
}

TEST(LogicHost, IdentityAndUserFlags)
{
    zztest::TableFolder folder;
    FRTable host(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
    const int savedPlatform = applePlatform;
    applePlatform = 0;
    host.godMode = true;
    EXPECT_EQ(std::string(host.GetID().View().chars(), size_t(host.GetID().View().length())),
              "_IPAD_STANDALONE_GOD");
    EXPECT_EQ(host.GetPlatform(), 7);
    // The display's animations ask the table through its display host.
    EXPECT_EQ(DotMatrixHost::Of(&host)->GetPlatform(), 7);
    applePlatform = 1;
    host.godMode = false;
    EXPECT_EQ(std::string(host.GetID().View().chars(), size_t(host.GetID().View().length())),
              "_IPHONE_STANDALONE");
    EXPECT_EQ(host.GetPlatform(), 6);
    EXPECT_EQ(DotMatrixHost::Of(&host)->GetPlatform(), 6);
    EXPECT_EQ(host.GetVersion(), 8);
    applePlatform = savedPlatform;

    host.godMode = true;
    host.hotseatSaveFlag = true;
    EXPECT_TRUE(host.CheckUserFlag(FRStr::Ref("GodMode")));
    EXPECT_TRUE(host.CheckUserFlag(FRStr::Ref("HotseatSaveMode")));
    EXPECT_FALSE(host.CheckUserFlag(FRStr::Ref("godmode")));
}

TEST(LogicHost, TheHostsLogicClassesAreRegistered)
{
    for (const char* type :
         {"MaterialPhysicsDescriptor", "TablePyhicsDescriptor", "DotMatrix", "VersionCheckerBase", "VersionCheckerNG",
          "VersionCheckerNG_BOOL", "VersionCheckerNG_INT", "VersionCheckerNG_FLOAT", "VersionCheckerNG_STRING",
          "VersionChceker_OnlyForVuzIrazizi", "SysEvent", "OnScreenButtons", "TableModeChecker",
          "DotMatrixHandler", "TableSettingsInterface", "TableNudgeInterface", "LegalStateChecker",
          "AchievementAndTrophyBox", "HighScoreInterface", "DefaultHighScoreTable", "HowToPlayInterface",
          "DebugKeys", "TableDebugInterface",
          // registered beside them at start-up
          "OnlineConfig", "MetricEvent", "MetricEventNG",
          // the table-script hooks
          "Challenge", "ChallengeTask", "ChallengeSelectorInterface", "Upgrade", "UpgradeProgress", "PreSet",
          "GuideCharacterTaskBase", "GuideCharacterTask", "GuideCharacterVoiceOver", "Booster", "UserPropertyInt",
          "ExternalSlot", "ExternalSignal"}) {
        zztest::TableFolder folder;
        FRTable host(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
        EXPECT_NE(host.AddObject(type, "x", "x", false), nullptr) << type;
    }
}

TEST(LogicHost, TheSampleTableRunsWithItsPhysicsDescriptor)
{
    // The packed sample table: its logic file and its models.
    TableInfo info = hosttest::sampleTableInfo();
    // A ball of the table's pool, dropped above the playfield.
    Physics::Ball ball;
    ball.m_radius = 0.0135f;
    ball.m_spinFactor = 1.0f / (0.4f * ball.m_radius * ball.m_radius);
    ball.m_inverseMass = 1000.0f / 80.0f;
    FRTable host(&info, 0, WYNTweaks(), 13, 0, -1);
    ASSERT_TRUE(host.logicLoaded) << std::string(host.loadMessages.chars(), size_t(host.loadMessages.length()));
    EXPECT_TRUE(host.loadMessages.isEmpty())
        << std::string(host.loadMessages.chars(), size_t(host.loadMessages.length()));
    host.AddToLoadRepository("table.qvm", "score.qvm");
    ASSERT_NE(host.scene->addModelRepository("ball.qvm"), nullptr);
    gameFlow.getLoadRepository().load_(nullptr, false);
    host.Initialize();
    ASSERT_NE(host.m_PhysicsDescriptor, nullptr);
    // The elements stand on the scene's model: the flippers and bumpers
    // took their nodes' shapes, the drain, the lane's roll-over and the
    // saucer sense, the bumper rings and the ramp's gate have their
    // players; the scene keeps them all.
    EXPECT_GE(host.scene->m_elementBodies.getCount(), 5);
    EXPECT_GE(host.scene->m_sensors.getCount(), 3);
    EXPECT_GE(host.scene->m_animationPlayers.getCount(), 4);
    EXPECT_NE(host.FindTransformable("flipperL"), nullptr);
    ASSERT_TRUE(host.scene->addBall("ball.qvm", ball));
    ball.m_position = ball.m_previousPosition = Qv::Point3_float{0.0f, 0.1f, -0.3f};
    for (int i = 0; i < 600; ++i)
        host.Process(1.0f / 60.0f);
    EXPECT_EQ(host.frameCounter, 600u);
    // The host's frames step the scene's physics: the ball came down and
    // rolled towards the flippers.
    EXPECT_LT(ball.m_position.y, 0.1f);
    EXPECT_GT(ball.m_position.z, -0.3f);
    const Physics::Scene& physics = *host.GetScene();
    EXPECT_EQ(&physics, &host.scene->m_physicsScene);
    EXPECT_FLOAT_EQ(physics.m_materials[2].restitution, 0.3f);
    EXPECT_FLOAT_EQ(physics.m_materials[3].kineticFriction, 0.3f);
    EXPECT_FLOAT_EQ(host.scene->m_physicsStep, 0.0012f);
    // The player's arm sensitivity becomes the flipper buttons' threshold.
    host.SetArmSensitivity(0.75f);
    auto* limit = static_cast<FloatNumber*>(host.FindObjectByShortID("armSensitivity"));
    ASSERT_NE(limit, nullptr);
    EXPECT_FLOAT_EQ(limit->value, 0.75f);
    // The button's lamps are the lamp handler's; the kicker's spring stands
    // on its node. The base game mode arms the button: its cap rises (the
    // table reports the clip's end), its lamps blink.
    auto* lamps = static_cast<GlobalLampOnOffHandler*>(host.FindObjectByShortID("buttonLampHandler"));
    ASSERT_NE(lamps, nullptr);
    EXPECT_EQ(lamps->listEntries.GetCount(), 1);
    auto* kicker = static_cast<FRAnimatedSpring*>(host.FindObjectByShortID("kicker"));
    ASSERT_NE(kicker, nullptr);
    EXPECT_NE(kicker->GetBody(), nullptr);
    auto* button = static_cast<Button*>(host.FindObjectByShortID("button"));
    ASSERT_NE(button, nullptr);
    static_cast<FRResourceOwner*>(host.FindObjectByShortID("baseMode"))->Onactivate();
    for (int i = 0; i < 30; ++i)
        host.Process(1.0f / 60.0f);
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_TRUE(button->On);
    EXPECT_EQ(button->LampState, 2);
    EXPECT_FALSE(MechanicsBase::Of(host.FindObjectByShortID("buttonToy"))->Changeing());
    // The table's lamp programs: a handler over the button's lamps, and a
    // running light that the ball manager's start sets going.
    auto* handler = static_cast<LampHandler*>(host.FindObjectByShortID("playfieldLamps"));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->lamps, host.FindObjectByShortID("buttonLamps"));
    auto* startLights = static_cast<FRLightController*>(host.FindObjectByShortID("startLights"));
    ASSERT_NE(startLights, nullptr);
    EXPECT_EQ(startLights->lamplist, handler->lamps);
    EXPECT_EQ(startLights->priority, 9);
    EXPECT_NE(startLights->prg, nullptr);
    host.Shutdown();
}

TEST(LogicHost, ATableFromAModelAndALogicFile)
{
    // A bumper of the logic on a sphere of the model; a second bumper names
    // a node the model lacks and goes without its body.
    zztest::TableFolder folder;
    folder.addLogic("game/FR", "skeleton_00.py",
                    {"b = Bumper('Bumper')", "b.geometry = 'bumper'", "b.processEnabled = True",
                     "m = Bumper('Missing')", "m.geometry = 'nowhere'"});
    for (const auto& [name, text] :
         {std::pair<std::string, std::string>{"gfx/table.qvm", "shape-sphere bumper 0.02 at 0 0 -0.2 physics 3\n"},
          {"gfx/score.qvm", "node Text00\n"}}) {
        ModelTool::ModelDescription model;
        std::string problem;
        ASSERT_TRUE(ModelTool::describeModelText(text, folder.file(""), model, problem)) << problem;
        std::filesystem::create_directories(folder.file("gfx"));
        ASSERT_TRUE(ModelTool::saveModel(model, folder.file(name)));
    }
    auto host = zztest::makeHost(folder);
    ASSERT_TRUE(host->logicLoaded);
    ASSERT_NE(host->FindTransformable("bumper"), nullptr);
    ASSERT_EQ(host->scene->m_elementBodies.getCount(), 1);
    EXPECT_NE(host->scene->m_model.getRoot(), nullptr);
    for (int i = 0; i < 10; ++i)
        host->Process(1.0f / 60.0f);
    EXPECT_EQ(host->frameCounter, 10u);
    host->Shutdown();
}

TEST(LogicHost, ATextLogicFileIsReadFromAPackageMemberAndNoFurther)
{
    // The logic member is followed by another member whose text would parse
    // as logic lines: stored (the package's own stream, which runs on) and
    // compressed, the logic ends where its member ends.
    const std::string logic = zztest::logicText({"a = BallManager('Packed')", "b = ScoreBoard('Board')"});
    const std::string after = zztest::logicText({"c = CameraManager('Beyond')", "d = NudgeManager('Further')"});
    for (Qv::s32 mode : {0, 1}) {
        zztest::TempDir dir;
        std::vector<QvpTool::MemberDesc> members(2);
        members[0].name = "game/FR/skeleton_00.py";
        members[0].data.assign(logic.begin(), logic.end());
        members[0].mode = mode;
        members[1].name = "game/zz_after.py";
        members[1].data.assign(after.begin(), after.end());
        std::vector<Qv::u8> package;
        std::string error;
        ASSERT_TRUE(QvpTool::buildPackage(members, QvpTool::PackOptions(), package, &error)) << error;
        const std::string path = dir.file("Packed.qvp");
        ASSERT_TRUE(QvpTool::writeWholeFile(path, package, &error)) << error;

        TableInfo info;
        info.rootPath = Qv::String((path + "|").c_str());
        info.version = 0;
        info.contextId = -1;
        FRTable host(&info, 0, WYNTweaks(), 13, 0, -1);
        EXPECT_TRUE(host.logicLoaded) << mode;
        EXPECT_TRUE(host.loadMessages.isEmpty())
            << mode << std::string(host.loadMessages.chars(), size_t(host.loadMessages.length()));
        EXPECT_NE(host.FindObjectByShortID("a"), nullptr) << mode;
        EXPECT_NE(host.FindObjectByShortID("b"), nullptr) << mode;
        EXPECT_EQ(host.FindObjectByShortID("c"), nullptr) << mode;
        EXPECT_EQ(host.FindObjectByShortID("d"), nullptr) << mode;
    }
}
