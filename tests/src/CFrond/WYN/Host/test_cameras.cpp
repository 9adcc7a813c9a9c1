// The camera objects and the camera manager on a table host: selections and
// the stored choice, the view modes and the followed ball, the camera
// button and the free view, the camera interfaces and the one-shot cameras,
// a stored state; every camera request of the logic recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNCamera.h"
#include "Physics/ball.h"
#include "game_flow.h"
#include "CFrond/WYN/Input/controller.h"
#include "hosttest.h"
#include "play_table.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "support/logic/logicinterface.h"
#include "support/table/hosttable.h"

// A display layer for the free view that counts its work and paints.
class FreeViewLayer : public DMInterfaceBase {
    // Registers the class as a logic node, together with the FR_NODE_BEGIN block below, so that a
    // test script can create one with FreeViewLayer('FreeView') and assign it to cm.camDMI.
    FR_NODE(FreeViewLayer, DMInterfaceBase);

public:
    void ProcessDMI() override { ++processed; }
    bool Display(DotMatrix*) override
    {
        ++painted;
        return true;
    }
    int processed = 0;
    int painted = 0;
};

FR_NODE_BEGIN(FreeViewLayer, "FreeViewLayer")
FR_NODE_END()

namespace {

// One test frame in seconds. A quarter is exact in binary, so two steps add up to exactly 0.5 and
// the threshold tests can hit their limit without rounding.
constexpr float kStep = 0.25f;

// Pairs of signal name and probe slot. The second string goes into cm.connect() as the slot, so it
// must fit the value the signal carries; "void" is for signals without one.
const char* const kManagerSignals[][2] = {
    {"splitScreenMode", "bool"},  {"selected", "string"},          {"default", "int"},
    {"disabled", "void"},         {"enabled", "void"},             {"cameraJustPressed", "void"},
    {"ps3_specialViewPressed", "void"}, {"ps3_specialViewActivated", "void"},
    {"ps3_specialViewDeactivated", "void"}, {"changeNotAllowed", "void"}, {"laying", "void"},
    {"standing", "void"}};
// Extra signals that are connected only when the table is built with CameraManagerNG. A test on
// the base CameraManager therefore hears nothing from this list.
const char* const kNGSignals[][2] = {{"cameraJustPressedMultiball", "void"}, {"defaultMulti", "int"},
                                     {"singleCameraSelected", "int"}, {"splitScreenCameraSelected", "void"},
                                     {"multiCameraSelected", "int"}};

// The manager "cm" (CameraManagerNG unless told) over three cameras: "c0"
// (index 0, nodes l*), "c1" (index 1, nodes h*) and the multiball camera
// "c2" (index 2, nodes m*); two balls b0 and b1; every manager signal
// reaches a probe named after it.
struct CameraTable {
    // Declared before the host, which is built from folder.info(), so the folder is destroyed
    // after it.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    // Takes a reference to log, so log has to be declared above it.
    zztest::ProbeLogScope scope{log};
    zztest::CameraCallRecorder calls;
    // Borrowed from the host at the end of the constructor; the host keeps the ownership.
    CameraManager* cm = nullptr;

    // The extra script lines come last, so they can refer to cm, the cameras and the balls and set
    // further fields on them. The mode goes straight to FRTable: 0 is the ordinary game here, 2
    // gives a game of two players and -1 the second table of a split screen.
    explicit CameraTable(const std::vector<std::string>& extra = {}, const char* type = "CameraManagerNG",
                         int mode = 0)
    {
        // The interface instance is global and can be left over from earlier code in the same
        // process. One that is not the test kind is deleted and its pointer cleared before
        // testInterface() is called; a test one is kept.
        if (FRInterface::m_Instance && !dynamic_cast<zztest::TestLogicInterface*>(FRInterface::m_Instance)) {
            delete FRInterface::m_Instance;
            FRInterface::m_Instance = nullptr;
        }
        zztest::TestLogicInterface& ui = zztest::testInterface();
        // These texts are why the "selected" probe reports HIGH VIEW and MULTIBALL: the cameras'
        // cameraName fields hold the keys CAM_HIGH and CAM_Multi.
        ui.strings.setEnglish("CAM_HIGH", "HIGH VIEW");
        ui.strings.setEnglish("CAM_Multi", "MULTIBALL");
        // The controller is global, so a button or orientation left by an earlier test would reach
        // the first frame of this one.
        controller.activeNode->viewHeld = 0;
        controller.activeNode->orientation = 0;
        std::vector<std::string> lines = {"bm = BallManager('BallManager')", "la = LauncherBase('Launcher')",
                                          "nm = NudgeManager('Nudge')", "st = StickBarrier('StickBarrier')",
                                          std::string("cm = ") + type + "('Cameras')"};
        // Each row is the script id, the object name and the prefix of its node names. Row 1 gives
        // c1 the centre node 'hc', the limits 'hb' and 'ht' and the cameras 'hbc' and 'htc'.
        const char* cams[][3] = {{"c0", "Low", "l"}, {"c1", "High", "h"}, {"c2", "Multi", "m"}};
        for (int i = 0; i < 3; ++i) {
            const std::string id = cams[i][0], p = cams[i][2];
            lines.push_back(id + " = BallTrackingCamera('" + cams[i][1] + "')");
            lines.push_back(id + ".index = " + std::to_string(i));
            lines.push_back(id + ".cameraName = 'CAM_" + (i == 1 ? "HIGH" : cams[i][1]) + "'");
            lines.push_back(id + ".centerDummy = '" + p + "c'");
            lines.push_back(id + ".bottomLimitDummy = '" + p + "b'");
            lines.push_back(id + ".topLimitDummy = '" + p + "t'");
            lines.push_back(id + ".bottomCamera = '" + p + "bc'");
            lines.push_back(id + ".topCamera = '" + p + "tc'");
        }
        lines.push_back("c2.MultiballCamera = True");
        for (const char* b : {"b0", "b1"}) {
            lines.push_back(std::string(b) + " = Ball('" + b + "')");
            lines.push_back(std::string(b) + ".index = " + (b[1] == '0' ? "0" : "1"));
            lines.push_back(std::string(b) + ".Geometry = 'ball.qvm'");
        }
        // Adds a probe and its connection. For example probe("default", "int") writes p_default =
        // LogicProbe('default') and cm.connect('default', p_default, 'int'), and the log then
        // shows default(0).
        auto probe = [&](const char* signal, const char* slot) {
            lines.push_back(std::string("p_") + signal + " = LogicProbe('" + signal + "')");
            lines.push_back(std::string("cm.connect('") + signal + "', p_" + signal + ", '" + slot + "')");
        };
        for (const auto& s : kManagerSignals)
            probe(s[0], s[1]);
        if (std::string(type) == "CameraManagerNG")
            for (const auto& s : kNGSignals)
                probe(s[0], s[1]);
        lines.insert(lines.end(), extra.begin(), extra.end());
        // The script and the ball models have to be in the folder before the host loads and
        // initializes from it.
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        hosttest::writeBallTableModels(folder);
        host = std::make_unique<FRTable>(&folder.info(), mode, WYNTweaks(), 13, 0, -1);
        host->AddToLoadRepository("table.qvm", "score.qvm");
        gameFlow.getLoadRepository().load_(nullptr, false);
        // Attached before Initialize(), so requests made during the start are recorded too. Tests
        // that compare exact text drop them first with clear().
        host->cameraCalls = &calls;
        host->Initialize();
        host->PostInitialize();
        cm = host->cameraManager;
    }
    ~CameraTable()
    {
        // The destructor body runs before any member is destroyed, so the log, the probe scope and
        // the call recorder still exist while the host shuts down.
        host->Shutdown();
        controller.activeNode->viewHeld = 0;
    }

    // The cast is unchecked: the caller has to name the type the script gave that id. An unknown
    // id fails only where the result is used.
    template<class T>
    T* node(const char* shortID)
    {
        return static_cast<T*>(host->FindObjectByShortID(Qv::PureString(shortID)));
    }
    // Calls a slot by name, as a connected signal would. The value is the address of the argument
    // and must point to the type the slot reads: a bool for EnableFreeCam, an s64 for the index
    // slots. A failed ASSERT leaves only this helper, not the calling test.
    void slot(const char* id, const char* name, void* value = nullptr)
    {
        FRTarget* target = host->FindObjectByShortID(Qv::PureString(id));
        ASSERT_NE(target, nullptr) << id;
        const int index = target->FindSlot(Qv::PureString(name));
        ASSERT_GE(index, 0) << id << " " << name;
        // Slots called without an argument still get a valid address, that of a zero.
        Qv::s64 unused = 0;
        target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, value ? value : &unused);
    }
    Physics::Ball& ball(int i) { return *node<FRBall>(i ? "b1" : "b0")->physicsBall; }
    void frames(int n, float dt = kStep)
    {
        for (int i = 0; i < n; ++i)
            host->Process(dt);
    }
    // The probes and the camera calls since the last look.
    std::string heard()
    {
        // The text has to be taken before the log is cleared, which makes successive calls return
        // only what is new.
        const std::string out = log.byNode();
        log.clear();
        return out;
    }
    std::string shown() { return calls.take(); }
    void clear()
    {
        heard();
        shown();
    }
    // Entry 0 of the "camera" group is the single-ball choice, entry 1 the multiball choice.
    Qv::s64 stored(int i) { return (*host->permanentStorage.GetSettings(FRStr::Ref("camera")))[i].AsInt(); }
    // Balls in the game, b beyond "BalloutAt".
    void ballsInGame(Qv::u32 mask, int balloutAt)
    {
        // Written directly, without moving balls in or out of play. The mask has one bit per ball:
        // 1 is a single ball, 3 is two.
        host->inPlayBallMask = mask;
        host->ballManager->BalloutAt = balloutAt;
    }
};

// The request text without its last number: ball index, centre, bottom limit, top limit, bottom
// camera, top camera. Tests append " 0" or " 1", which is the flag for an immediate change.
const char* const kLow = "ball 0 lc lb lt lbc ltc";
const char* const kHigh = "ball 0 hc hb ht hbc htc";

TEST(CameraManager, SelectionsAndTheStoredChoice)
{
    CameraTable t;
    EXPECT_EQ(t.cm->cameras.getCount(), 3);
    t.clear();
    t.frames(1);
    // The game's start.
    EXPECT_NE(t.heard().find("defaultMulti(0), default(0)"), std::string::npos);
    t.clear();

    // Activating a camera object goes through the manager: it becomes the single index, is stored
    // in entry 0 and is the active camera, and the view is requested once.
    t.slot("c1", "activate");
    EXPECT_EQ(t.heard(), "selected(HIGH VIEW), singleCameraSelected(1)");
    EXPECT_EQ(t.shown(), std::string(kHigh) + " 0");
    EXPECT_EQ(t.cm->Actual, 1);
    EXPECT_EQ(t.stored(0), 1);
    EXPECT_EQ(t.cm->GetActiveFRCamera(), t.node<FRCamera>("c1"));

    // A multiball camera in single-ball mode takes both selections; from
    // logic version 3 its top camera is a fixed view.
    t.slot("c2", "activate");
    EXPECT_EQ(t.heard(), "defaultMulti(2), selected(MULTIBALL), singleCameraSelected(2)");
    EXPECT_EQ(t.shown(), "fixed mtc 0");
    EXPECT_EQ(t.stored(0), 2);
    EXPECT_EQ(t.stored(1), 2);

    // The single index alone: no signal, nothing stored.
    Qv::s64 index = 0;
    // The argument 0 differs from the current index 2, so Actual has to move while the stored
    // entry still reads 2.
    t.slot("cm", "setDefaulSingleCameraIndex", &index);
    EXPECT_EQ(t.cm->Actual, 0);
    EXPECT_EQ(t.stored(0), 2);
    EXPECT_EQ(t.heard(), "");
}

TEST(CameraManager, AHotSeatGameSelectsWithoutStoring)
{
    // Mode 2 makes the host a game for two players. The selection takes effect as usual, but both
    // stored entries keep their 0.
    CameraTable t({}, "CameraManagerNG", 2);
    ASSERT_EQ(t.host->playerCount, 2);
    t.clear();
    t.slot("c1", "activate");
    EXPECT_EQ(t.cm->Actual, 1);
    EXPECT_EQ(t.stored(0), 0);
    Qv::s64 multi = 2;
    t.slot("cm", "setDefaultMultiCam", &multi);
    EXPECT_EQ(static_cast<CameraManagerNG*>(t.cm)->ActualMulti, 2);
    EXPECT_EQ(t.stored(1), 0);
}

TEST(CameraManager, AStoredChoiceOutsideTheTableShowsCameraZero)
{
    // The two stored numbers, whether the multiball view is asked for, and the camera call and
    // signal expected from it.
    struct Case {
        const char* type;
        Qv::s64 single, multi;
        bool multiball;
        const char* shown;
        const char* heard;
    };
    const Case cases[] = {
        {"CameraManagerNG", 99, 0, false, "ball 0 lc lb lt lbc ltc 0", "singleCameraSelected(0)"},
        {"CameraManagerNG", 0, -5, true, "ball 0 lc lb lt lbc ltc 0", "multiCameraSelected(0)"},
        {"CameraManagerNG", 0, 1000000, true, "ball 0 lc lb lt lbc ltc 0", "multiCameraSelected(0)"},
        // The base manager skips the view.
        {"CameraManager", 99, 0, false, "", ""},
    };
    for (const Case& c : cases) {
        CameraTable t({}, c.type);
        PermanentStorageGroup& group = *t.host->permanentStorage.GetSettings(FRStr::Ref("camera"));
        // Makes room for both entries before they are assigned.
        group.Grow(2);
        group[0] = BookingValue::Int(c.single);
        group[1] = BookingValue::Int(c.multi);
        // Reset() comes after the new numbers are written, and clear() after Reset(), so the
        // expectations cover only the request made below.
        t.host->Reset();
        t.clear();
        // The multiball cases reach the view through the slot that forces the multiball mode, the
        // others by asking for the current view directly. That way entry 1 and entry 0 are tested
        // separately.
        if (c.multiball)
            t.slot("cm", "forceSetMulticam");
        else
            t.cm->UpdateCamera(false);
        EXPECT_EQ(t.shown(), c.shown) << c.type << " " << c.single << " " << c.multi;
        EXPECT_EQ(t.heard(), c.heard) << c.type << " " << c.single << " " << c.multi;
        // With index 99 and three cameras the base manager has no active camera, which must come
        // back as null and not as an element beyond the list.
        if (!c.multiball && std::string(c.type) == "CameraManager") {
            EXPECT_EQ(t.cm->GetActiveFRCamera(), nullptr);
        }
    }
}

// With steps of 0.25 s the first frame asks for the switch and the next three bring the wait to
// 0.75 s, still in mode 0. Three more frames reach 1.5 s, by which time mode 1 must be on. When
// the second ball drains after the 0.75 s, the pending request has to lapse and no camera call may
// follow.
TEST(CameraManager, ASecondBallSwitchesToMultiballAfterTheTimeoutUnlessItDrains)
{
    for (bool drains : {false, true}) {
        CameraTable t({"cm.FixedCamera = 'wide'"}, "CameraManager");
        t.ballsInGame(1, 0);
        t.frames(2);
        t.clear();
        t.ballsInGame(3, 0);
        // Asked at the next frame; 0.75 s later still single-ball.
        t.frames(4);
        EXPECT_EQ(t.cm->CameraMode, 0) << drains;
        if (drains)
            t.ballsInGame(1, 0);
        t.frames(3);
        EXPECT_EQ(t.cm->CameraMode, drains ? 0 : 1) << drains;
        EXPECT_EQ(t.shown(), drains ? "" : "fixed wide 0") << drains;
        // A short press in multiball mode is refused by the base manager.
        controller.activeNode->viewHeld = 1;
        // The press is signalled in both modes. Only the release differs: cameraJustPressed in
        // single-ball mode, changeNotAllowed in multiball.
        t.frames(1);
        controller.activeNode->viewHeld = 0;
        t.frames(1);
        EXPECT_EQ(t.heard(), std::string("ps3_specialViewPressed, ") +
                                 (drains ? "cameraJustPressed" : "changeNotAllowed"))
            << drains;
    }
}

TEST(CameraManager, TheFollowedBall)
{
    // The speed of ball 1, whether it is captured, whether a camera interface holds the view, and
    // the expected request and followed index. An empty request means that the view stays on ball
    // 0.
    struct Case {
        const char* what;
        float speed1;
        bool captured1;
        bool owned;
        const char* shown;
        int followed;
    };
    const Case cases[] = {
        {"both move: the higher index", 0.1f, false, false, "ball 1 lc lb lt lbc ltc 0", 1},
        {"ball 1 too slow", 0.019f, false, false, "", 0},
        {"ball 1 captured", 0.1f, true, false, "", 0},
        {"an interface owns the view", 0.1f, false, true, "", 0},
    };
    for (const Case& c : cases) {
        CameraTable t({"fx = SimpleFixedCameraInterface('Fixed')", "fx.Camera = 'fixedcam'"});
        t.ballsInGame(3, 1);
        // Ball 0 moves at 0.1 in each case, so only the state of ball 1 decides. At 0.1 it is
        // taken over ball 0, at 0.019 it counts as too slow.
        t.ball(0).m_velocity = Qv::Vector3_float(0.0f, 0.0f, 0.1f);
        t.ball(1).m_velocity = Qv::Vector3_float(c.speed1, 0.0f, 0.0f);
        t.node<FRBall>("b1")->Captured = c.captured1;
        if (c.owned)
            t.slot("fx", "activate");
        t.clear();
        // Called directly instead of through a frame, so the physics cannot change the speeds set
        // above.
        t.cm->ProcessBallMoving();
        EXPECT_EQ(t.shown(), c.shown) << c.what;
        EXPECT_EQ(t.cm->followedBall, c.followed) << c.what;
    }
}

TEST(CameraManager, TheCameraButtonAndTheFreeView)
{
    CameraTable t({"layer = FreeViewLayer('FreeView')", "cm.camDMI = layer", "cm.ps3_specialView_Threshold = 0.5"});
    auto* layer = t.node<FreeViewLayer>("layer");
    // No ball to follow.
    t.ballsInGame(0, -5);
    t.frames(1);
    t.clear();
    // Released one frame before the threshold: a short press.
    controller.activeNode->viewHeld = 1;
    // The frame that sees the press starts the count at zero. The second frame brings it to 0.25
    // s, and a third would reach the 0.5 s threshold.
    t.frames(2);
    controller.activeNode->viewHeld = 0;
    t.frames(1);
    EXPECT_EQ(t.heard(), "ps3_specialViewPressed, cameraJustPressed");

    // Held for exactly the threshold: the free view opens on that frame.
    controller.activeNode->viewHeld = 1;
    t.frames(2);
    EXPECT_EQ(t.heard(), "ps3_specialViewPressed");
    // Read before the frame that opens the free view. The comparison below thus also proves that
    // the opening frame itself does not advance the table time.
    const float before = t.host->GetTime();
    t.frames(1);
    EXPECT_EQ(t.heard(), "ps3_specialViewActivated");
    // Open: the table holds, only the layer works and paints, the switch
    // cannot change.
    t.frames(3);
    EXPECT_FALSE(t.cm->Process());
    // Five is the opening frame, the three frames after it and the direct call of Process(), which
    // also runs the layer and returns false while the view is open.
    EXPECT_EQ(layer->painted, 5);
    EXPECT_EQ(layer->processed, 5);
    EXPECT_EQ(t.host->GetTime(), before);
    bool off = false;
    // The slot is ignored while the free view is open, so the switch must still be on afterwards.
    // The same call after the release does turn it off.
    t.slot("cm", "EnableFreeCam", &off);
    EXPECT_TRUE(t.cm->EnableFreeCam);
    t.clear();

    // Its release closes it, starts the nudge manager's temporary disable
    // and shows the manager's view again.
    controller.activeNode->viewHeld = 0;
    t.frames(1);
    // The release that closes the free view must not count as a short press: no cameraJustPressed
    // here.
    EXPECT_EQ(t.heard(), "ps3_specialViewDeactivated, singleCameraSelected(0)");
    EXPECT_EQ(t.shown(), std::string(kLow) + " 0");
    EXPECT_TRUE(t.host->nudgeManager->GetTemporaryDisableTimer()->GetProcessEnabledRef());

    // With the switch off a long press is a press and a release.
    t.slot("cm", "EnableFreeCam", &off);
    controller.activeNode->viewHeld = 1;
    // Four frames hold the button for 0.75 s, well past the threshold, yet nothing opens.
    t.frames(4);
    controller.activeNode->viewHeld = 0;
    t.frames(1);
    EXPECT_EQ(t.heard(), "ps3_specialViewPressed, cameraJustPressed");
}

TEST(CameraManager, OrientationAndSplitScreen)
{
    {
    // The inner block ends this table before the second one is built, since both use the global
    // controller and interface.
    CameraTable t;
    t.clear();
    controller.activeNode->orientation = 1;
    // Two calls with the same orientation give a single "standing": the signal marks a change, not
    // a state.
    t.cm->Process();
    t.cm->Process();
    controller.activeNode->orientation = 2;
    t.cm->Process();
    EXPECT_EQ(t.heard(), "standing, laying");
    controller.activeNode->orientation = 0;
    t.slot("cm", "getSplitScreenMode");
    EXPECT_EQ(t.heard(), "splitScreenMode(false)");
    EXPECT_FALSE(t.cm->IsCameraChangeDisabled());
    }

    // The second table of a split screen shows its fixed camera.
    CameraTable second({"cm.SplitScreenFixedCamera = 'split'"}, "CameraManagerNG", -1);
    second.clear();
    // The true argument is the immediate flag and appears as the final 1 of the request.
    second.cm->UpdateCamera(true);
    EXPECT_EQ(second.shown(), "fixed split 1");
    EXPECT_EQ(second.heard(), "splitScreenCameraSelected");
    EXPECT_TRUE(second.cm->IsCameraChangeDisabled());
    EXPECT_EQ(second.cm->GetActiveFRCamera(), nullptr);
}

TEST(CameraInterfaces, TakingAndGivingBackTheView)
{
    // The object none has no camera node. The three extra probes listen to fx only, so activating
    // free shows just the manager's signals.
    CameraTable t({"fx = SimpleFixedCameraInterface('Fixed')", "fx.Camera = 'fixedcam'", "fx.disableChange = 'True'",
                   "free = SimpleFixedCameraInterface('Free')", "free.Camera = 'freecam'",
                   "free.disableChange = 'velorZoruzoz_platformDefault'", "free.immediately = True",
                   "none = SimpleFixedCameraInterface('None')", "bc = BallCameraInterface('BallCam')",
                   "bc.Camera = 'ballcam'", "pa = LogicProbe('fx.activated')", "fx.connect('activated', pa, 'void')",
                   "pd = LogicProbe('fx.deactivated')", "fx.connect('deactivated', pd, 'void')",
                   "pn = LogicProbe('fx.notAllowed')", "fx.connect('notAllowed', pn, 'void')"});
    auto* free = t.node<SimpleFixedCameraInterface>("free");
    // No ball to follow.
    t.ballsInGame(0, -5);
    t.frames(1);
    // The later check that free gives the view back without "enabled" rests on this value.
    EXPECT_EQ(free->disableChange, FRCameraDisableModeList::kFalse);
    // The script sets no split-screen node for free, so the field has taken over the name of its
    // ordinary camera.
    EXPECT_EQ(t.node<SimpleFixedCameraInterface>("free")->SplitScreenCamera.View(), Qv::PureString("freecam"));
    t.clear();

    t.slot("none", "activate");
    EXPECT_EQ(t.shown(), "");
    t.slot("fx", "activate");
    EXPECT_EQ(t.heard(), "fx.activated, disabled");
    EXPECT_EQ(t.shown(), "fixed fixedcam 0");
    EXPECT_TRUE(t.cm->IsCameraChangeDisabled());
    // A short press while it forbids changes.
    controller.activeNode->viewHeld = 1;
    t.frames(1);
    controller.activeNode->viewHeld = 0;
    t.frames(1);
    EXPECT_EQ(t.heard(), "ps3_specialViewPressed, changeNotAllowed");
    // Restored: handed back ("enabled"), the manager's view again.
    t.slot("fx", "restore");
    EXPECT_EQ(t.heard(), "fx.deactivated, enabled, singleCameraSelected(0)");
    EXPECT_EQ(t.shown(), std::string(kLow) + " 0");

    // "False": the view comes back without "enabled".
    t.slot("free", "activate");
    t.slot("free", "restore");
    EXPECT_EQ(t.heard(), "disabled, singleCameraSelected(0)");
    // Both requests end in 1: the immediately flag of free applies to taking the view and to
    // giving it back.
    EXPECT_EQ(t.shown(), "fixed freecam 1, " + std::string(kLow) + " 1");

    // The multiball view refuses; a forced multiball view with no switch
    // back pending gives way at once.
    t.slot("cm", "forceSetMulticam");
    // With the requested mode at 1 the multiball view holds and both interfaces are turned away.
    // Once it is 0 below, fx can take the view and the mode drops to 0 in the same call, without
    // waiting for a frame.
    t.cm->requestedMode = 1;
    t.clear();
    t.slot("fx", "activate");
    EXPECT_EQ(t.heard(), "fx.notAllowed");
    t.slot("bc", "activate");
    EXPECT_EQ(t.shown(), "");
    t.cm->requestedMode = 0;
    t.slot("fx", "activate");
    EXPECT_EQ(t.cm->CameraMode, 0);
    EXPECT_EQ(t.shown(), "fixed fixedcam 0");
    // In single-ball mode the ball camera shows its node without owning the
    // view.
    t.clear();
    t.slot("bc", "activate");
    EXPECT_EQ(t.shown(), "fixed ballcam 0");
    EXPECT_EQ(t.heard(), "");
}

TEST(CameraObjects, OneShotCamerasAndPictureInPicture)
{
    // The debug camera de is left without a node, so its activation must add nothing to the
    // recorded calls. The two PIPConfig outputs heard below are the number and the one signal that
    // belongs to it.
    CameraTable t({"dc = DebugCamera('Debug')", "dc.Camera = 'debugcam'", "dc.immediately = True",
                   "de = DebugCamera('Empty')", "sx = SixaxisCamera('Six')", "sx.centerDummy = 'a'",
                   "sx.bottomLimitDummy = 'b'", "sx.topLimitDummy = 'c'", "sx.bottomCamera = 'd'",
                   "sx.topCamera = 'e'", "pc = PIP_Camera('Pip')", "pc.Camera = 'pipcam'",
                   "cf = PIPConfig('PipConf')", "pm = LogicProbe('pipMode')", "cf.connect('pipMode', pm, 'int')",
                   "p0 = LogicProbe('pip_Off')", "cf.connect('pip_Off', p0, 'void')",
                   "p1 = LogicProbe('pip_GuideOnly')", "cf.connect('pip_GuideOnly', p1, 'void')",
                   "p2 = LogicProbe('pip_GuideAndFx')", "cf.connect('pip_GuideAndFx', p2, 'void')",
                   "p3 = LogicProbe('pip_Permanent')", "cf.connect('pip_Permanent', p3, 'void')"});
    t.clear();
    t.slot("dc", "activate");
    t.slot("de", "activate");
    t.slot("sx", "activate");
    t.slot("pc", "Activate");
    t.slot("pc", "PIPOff");
    EXPECT_EQ(t.shown(), "fixed debugcam 1, sixaxis a b c d e, pip pipcam, pip off");
    // Read from the scene instead of assumed. The range check has to stop the test first, because
    // the value indexes the four names below; mode 2, for instance, expects pipMode(2),
    // pip_GuideAndFx.
    const int mode = t.host->scene->pipMode();
    ASSERT_TRUE(mode >= 0 && mode <= 3);
    const char* const names[] = {"pip_Off", "pip_GuideOnly", "pip_GuideAndFx", "pip_Permanent"};
    t.slot("cf", "getConf");
    EXPECT_EQ(t.heard(), "pipMode(" + std::to_string(mode) + "), " + names[mode]);
}

TEST(CameraManager, ASaveMidRunAndALoadGiveTheSameCallsFromThenOn)
{
    CameraTable t({"cm.FixedCamera = 'wide'"});
    // No ball qualifies for following (the balls roll on without the
    // logic's state).
    t.node<FRBall>("b0")->Captured = true;
    t.node<FRBall>("b1")->Captured = true;
    t.ballsInGame(1, 0);
    t.frames(2);
    // The second ball enters two frames before the save, so the wait for the multiball view is
    // still running when the state is written.
    t.ballsInGame(3, 0);
    t.frames(2);
    RCOReference<DataBuffer> buffer(new DataBuffer(1 << 16));
    {
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    // Plays the same script after the save and after the load: four frames with two balls, then
    // eight with one. It clears the logs first, so the two texts compare only what follows the
    // saved moment.
    auto rest = [&] {
        t.clear();
        t.frames(4);
        t.ballsInGame(2, 0);
        t.frames(8);
        return t.shown() + " | " + t.heard();
    };
    const std::string first = rest();
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    // The scripted ball count as it stood at the save (the loaded balls'
    // capture flags give their own mask).
    t.ballsInGame(3, 0);
    EXPECT_EQ(rest(), first);
    // Guards against an empty comparison: the run must really have switched to multiball.
    EXPECT_NE(first.find("multiCameraSelected"), std::string::npos) << first;
}

} // namespace

namespace {

TEST(CameraManager, TheSampleTableHasThreeBallCamerasOneForMultiball)
{
    // This host runs the sample table's own script, so the checks depend on that table's camera
    // objects and node names.
    hosttest::SampleTableHost sample;
    sample.host->PostInitialize();
    auto* cameras = dynamic_cast<CameraManagerNG*>(sample.host->cameraManager);
    ASSERT_NE(cameras, nullptr);
    ASSERT_EQ(cameras->cameras.getCount(), 3);
    EXPECT_FALSE(cameras->cameras[0]->MultiballCamera);
    EXPECT_FALSE(cameras->cameras[1]->MultiballCamera);
    EXPECT_TRUE(cameras->cameras[2]->MultiballCamera);
    EXPECT_EQ(cameras->FixedCamera.View(), Qv::PureString("Camera_01"));
    // A name in the script is not enough; the model has to contain the node as well.
    EXPECT_NE(sample.host->FindTransformable(Qv::PureString("Camera_01")), nullptr);
    EXPECT_NE(sample.host->FindTransformable(Qv::PureString("camHigh")), nullptr);
    // Multiball play shows the overview camera.
    EXPECT_EQ(cameras->ActualMulti, 2);
}

TEST(CameraManager, TheSampleTablesCameraKeyTurnsThroughItsViewsAndHoldsForTheFreeView)
{
    controller.activeNode->viewHeld = 0;
    hosttest::SampleTableHost sample;
    zztest::CameraCallRecorder calls;
    sample.host->cameraCalls = &calls;
    sample.host->PostInitialize();
    auto* cameras = dynamic_cast<CameraManagerNG*>(sample.host->cameraManager);
    ASSERT_NE(cameras, nullptr);
    const float dt = 1.0f / 60.0f;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            sample.host->Process(dt);
    };
    // Holds the button for the given frames and then runs one more frame with it up, because a tap
    // turns the view on its release.
    auto press = [&](int held) {
        controller.activeNode->viewHeld = 1;
        frames(held);
        controller.activeNode->viewHeld = 0;
        frames(1);
    };
    // Lets the start-up requests pass and drops them, so the first tap is compared alone.
    frames(2);
    calls.take();
    // The centre, near limit and far limit nodes shared by both ball-following views; the two
    // camera nodes and the immediate flag follow them.
    const std::string range = "camRangeCentre camRangeNear camRangeFar ";
    // Each tap shows the next view; after the overview the low one again.
    const std::pair<const char*, std::string> turns[] = {
        {"high", "ball 0 " + range + "camHighNear camHigh 0"},
        {"overview", "fixed Camera_01 0"},
        {"low", "ball 0 " + range + "camera camera 0"},
        {"high again", "ball 0 " + range + "camHighNear camHigh 0"},
    };
    // Starting from the low view at index 0, the four taps select 1, 2, 0 and 1, which leaves
    // Actual at 1.
    for (const auto& [view, shown] : turns) {
        press(2);
        EXPECT_EQ(calls.take(), shown) << view;
    }
    EXPECT_EQ(cameras->Actual, 1);
    // Held past the threshold: the free view from its own range while the
    // play holds; let go, the chosen view comes back.
    controller.activeNode->viewHeld = 1;
    // Thirty frames of 1/60 s hold the button for about half a second.
    frames(30);
    EXPECT_EQ(calls.take(), "sixaxis camFreeCentre camFreeNear camFreeFar camFreeLow camFreeTop");
    EXPECT_FALSE(cameras->Process());
    const float held = sample.host->GetTime();
    frames(5);
    EXPECT_EQ(sample.host->GetTime(), held);
    controller.activeNode->viewHeld = 0;
    frames(1);
    // The view that comes back is the high one chosen before, not the next in turn: closing the
    // free view does not count as a tap.
    EXPECT_EQ(calls.take(), "ball 0 " + range + "camHighNear camHigh 0");
    EXPECT_EQ(cameras->Actual, 1);
}

} // namespace
