// The services the logic host offers its table's logic objects (FRTable,
// declared in WYN.h).
#include <cmath>
#include <cstdint>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "Game/TOVGame.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "bigyo.h"
#include "CFrond/WYN/Balls/BallTracker.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "Process/PlatformLib/CallObserver.h"
#include "table_profile.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "play_table.h"
#include "table_info.h"

// --- balls and objects

void FRTable::RegisterBall(FRBall* ball)
{
    if (!ball)
        return;
    // A ball with a negative index asks for the lowest free slot: with slots 0 and 1 taken it gets
    // 2. When every slot is taken, the index stays -1 and the range check below turns the ball
    // away.
    Qv::s64 index = ball->index;
    if (index < 0) {
        index = -1;
        for (int i = 0; i < kMaxBalls; ++i) {
            if (!balls[i]) {
                index = i;
                break;
            }
        }
    }
    if (index < 0 || index >= kMaxBalls) {
        LogElementProblem(*ball, "a ball index must be 0 to 31 with a free slot; it is not registered");
        return;
    }
    // A ball that already holds this slot passes the test, so registering it twice only writes the
    // same values again.
    if (balls[index] && balls[index] != ball) {
        // The first ball keeps the slot; a second would leave the first's
        // physics ball where nothing reaches it.
        Qv::EmbeddedString<256> text;
        text.format("ball \"%n\" already has index %n; this ball is not registered",
                    balls[index]->GetName().View(), index);
        LogElementProblem(*ball, text);
        return;
    }
    // Written back so that a ball given a free slot knows its number. UnregisterBall leaves this
    // value alone, so a ball that registers again asks for its former slot.
    ball->index = index;
    balls[index] = ball;
}

void FRTable::UnregisterBall(FRBall* ball)
{
    // Goes through the slots by reference, so the assignment clears the array itself, and does not
    // rely on the index stored in the ball.
    for (FRBall*& slot : balls) {
        if (slot == ball)
            slot = nullptr;
    }
}

FRBall* FRTable::GetBall(int index) const
{
    // An index out of range and an empty slot both give null, so callers need only one test.
    return index >= 0 && index < kMaxBalls ? balls[index] : nullptr;
}

Physics::Ball* FRTable::GetRegisteredBall(int index)
{
    FRBall* ball = GetBall(index);
    return ball ? ball->physicsBall : nullptr;
}

void FRTable::AddEventScore(Qv::s64 points, const Qv::PureString& space)
{
    // Without a score board the points are dropped. An empty space name passes null as the space
    // instead of looking one up.
    if (scoreBoard)
        scoreBoard->AddScore(points, space.length() > 0 ? FindSpaceByName(space) : nullptr, true);
}

bool FRTable::AddBigyo(Bigyo& gadget)
{
    // False tells the caller that the gadget was not added because there is no scene yet.
    if (!scene)
        return false;
    scene->add(gadget);
    return true;
}

AnimationPlayer* FRTable::AddAnimationPlayer(FRTarget& owner, const Qv::PureString& name)
{
    // From logic version 4 on, the player's name is also recorded as an item of its owner, before
    // the scene creates the player.
    if (GetLogicVersion() >= 4) {
        FRStr item;
        item.Set(name.chars(), static_cast<unsigned>(name.length()));
        SetItemOwner(owner, item, false);
    }
    return scene->AddAnimationPlayer(owner, name);
}

AnimationPlayer* FRTable::AddAnimationBallPlayer(FRTarget& owner, const Qv::PureString& name, int ball)
{
    if (GetLogicVersion() >= 4) {
        Qv::EmbeddedString<512> text;
        // The ball number becomes part of the item name, so that one animation played on several
        // balls gives separate items: "spin" on ball 2 is recorded as "spin:2".
        text.format("%n:%n", name, Qv::fs32(ball));
        FRStr item;
        item.Set(text.chars(), static_cast<unsigned>(text.length()));
        SetItemOwner(owner, item, false);
    }
    return scene->AddAnimationBallPlayer(owner, name, ball);
}

void FRTable::ChangeMusic(Sfx wave)
{
    if (scene)
        scene->changeMusic(wave);
}

void FRTable::RegisterDebugKey(DebugKeysBase* key, const FRStr& name, FRTarget* owner)
{
    // Ownership needs both a name and an owner, while the key is passed on without an owner too.
    // CreateDebugKey drops it if the name is empty.
    if (!name.View().isEmpty() && owner)
        SetItemOwner(*owner, name, false);
    CreateDebugKey(key, name.View());
}

void FRTable::CreateDebugKey(DebugKeysBase* key, const Qv::PureString& name)
{
    if (name.isEmpty())
        return;
    scene->m_debugKeyNames.add(Qv::String(name));
    // The scene's name list and the table's key list run in parallel: a key sits at the index of
    // its name. If the new name lands at index 5 while debugKeys has 3 entries, the loop adds
    // three nulls and the key goes into the sixth entry.
    const int index = scene->m_debugKeyNames.getCount() - 1;
    while (debugKeys.getCount() <= index)
        debugKeys.add(nullptr);
    debugKeys[index] = key;
}

void FRTable::SetBallTracker(BallTrackerInterface* tracker)
{
    // The table owns its tracker, so one passed in must come from new and must not be the one
    // already installed. Null installs a dummy, which lets code that runs after this call use
    // ballTracker without a null test.
    delete ballTracker;
    ballTracker = tracker ? tracker : new DummyBallTracker();
    ballTracker->Initialize(this);
}

// --- cameras, nudge, controls

CameraCallListener::~CameraCallListener() = default;

namespace {

// Builds one line of text for a camera call: the kind, then the ball, the names and the flag,
// separated by spaces. A negative ball or flag is left out. SetFixedCameraMode("Ramp", false)
// gives "fixed Ramp 0", while SetPipCamera("Ramp") gives "pip Ramp".
void TellCameraCall(CameraCallListener* listener, const char* kind, const Qv::PureString* names, int count,
                    int ball, int now)
{
    if (!listener)
        return;
    Qv::String text(kind);
    if (ball >= 0) {
        Qv::String number;
        number.format(Qv::PureString(" %n"), Qv::fs32(ball));
        text += number;
    }
    for (int i = 0; i < count; ++i) {
        text += ' ';
        text += names[i];
    }
    // The flag is an int, not a bool, so that -1 can mean that the call has none.
    if (now >= 0)
        text += Qv::PureString(now ? " 1" : " 0");
    listener->CameraCall(text);
}

} // namespace

void FRTable::SetFixedCameraMode(const Qv::PureString& name, bool now)
{
    // As in the other camera calls, the listener hears of the request before the scene acts on it.
    TellCameraCall(cameraCalls, "fixed", &name, 1, -1, now);
    scene->setFixedCameraMode(name, now);
}

void FRTable::SetSixaxisCameraMode(const Qv::PureString* names)
{
    // The names must point to at least five strings, as this count is read without a further
    // check.
    TellCameraCall(cameraCalls, "sixaxis", names, 5, -1, -1);
    scene->setSixaxisCameraMode(names);
}

void FRTable::SetSingleBallCameraMode(int ball, const Qv::PureString* names, bool now)
{
    TellCameraCall(cameraCalls, "ball", names, 5, ball, now);
    scene->setSingleBallCameraMode(ball, names, now);
}

void FRTable::SetPipCamera(const Qv::PureString& name)
{
    TellCameraCall(cameraCalls, "pip", &name, 1, -1, -1);
    scene->setPipCamera(name);
}

void FRTable::SetPipOff()
{
    TellCameraCall(cameraCalls, "pip off", nullptr, 0, -1, -1);
    scene->setPipOff();
}

void FRTable::Nudge(float x, float y)
{
    // A push is ignored, vibration included, only when both axes are practically zero. An x of 0
    // with a y of 0.5 still goes through.
    if (std::fabs(x) < 1e-6f && std::fabs(y) < 1e-6f)
        return;
    controller->SetLeftVibration(0.1f, 1.0f);
    scene->nudge(x, y);
}

void FRTable::SetArmSensitivity(float sensitivity)
{
    // The cast in the loop relies on the iterator giving only nodes of the type named here.
    auto it = GetTypeManager().GetIterator("FRControllerInterfaceBase");
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        auto* buttons = static_cast<FRControllerInterfaceBase*>(node);
        // Changes only nodes with an active left or right side, and of those only the ones that
        // have a pressure limit to write to.
        if ((buttons->IsLeftActive() || buttons->IsRightActive()) && buttons->GetPressureLimit())
            buttons->GetPressureLimit()->SetNumber(sensitivity);
    }
}

void FRTable::SetArcadeFXs(Qv::u32 flags)
{
    // Kept so that HandleArcadeFXsChanges can tell when the scene's flags differ from those last
    // handed out.
    arcadeEffects = flags;
    auto it = GetTypeManager().GetIterator("ArcadeFX");
    FRTarget* node = nullptr;
    while (it.GetNext(node))
        static_cast<ArcadeFX*>(node)->SetArcadeFXs(flags);
}

void FRTable::HandleArcadeFXsChanges()
{
    // The scene's flags win. SetArcadeFXs stores them, so the next call finds both equal and does
    // not go through the nodes again.
    if (scene->arcadeFxFlags() != arcadeEffects)
        SetArcadeFXs(scene->arcadeFxFlags());
}

void FRTable::SetMultiDotmatrixColor(int colour)
{
    static const int kPalettes[4] = {7, 6, 2, 0};
    if (colour < 0 || colour > 3)
        return;
    // The palette is looked up, not used as given: colour 1 selects palette 6. It is stored even
    // when there is no display to receive it.
    dmdPalette = kPalettes[colour];
    if (dotMatrix)
        dotMatrix->SetDMDPalette(dmdPalette);
    defaultColour = false;
}

void FRTable::SetOSBState(int component, bool visible, bool enabled, int position, const FRStr& texture,
                          const FRStr& disabledTexture)
{
    if (component < 0 || component >= kOSBCount)
        return;
    OSBState& s = osbStates[component];
    s.visible = visible;
    s.enabled = enabled;
    s.position = position;
    // The rules switch their buttons on and off many times a game with the
    // same pictures: a name is copied only when it changes.
    if (s.texture != texture.View())
        s.texture = texture.View();
    if (s.disabledTexture != disabledTexture.View())
        s.disabledTexture = disabledTexture.View();
    // Looked up only after the state is stored, so the table's copy is up to date even when no
    // interface is there to show it.
    OSBInterface* buttons =
        FRInterface::m_Instance ? FRInterface::m_Instance->GetComponentInterface<OSBInterface>() : nullptr;
    if (buttons)
        buttons->SetOSBComponentState(this, component, s);
}

// --- operator menu

bool FRTable::IsOperatorMenuOpen() const
{
    return operatorMenu && operatorMenu->IsOpen();
}

void FRTable::SetOperatorMenuMode(int mode)
{
    // The display's place and size first: the table's mode change brings
    // the GUI's operator-menu overlay up or down.
    if (mode != 0) {
        // Both overrides are written only when a mode is switched on. Mode 0 leaves them at their
        // last values.
        scene->m_dmdPositionOverride = -1;
        scene->m_dmdSizeOverride = 3;
    }
    scene->setOperatorMenuMode(mode, false);
}

void FRTable::SetOperatorMenuSize(int size)
{
    scene->m_dmdSizeOverride = size;
}

void FRTable::SetOperatorMenuPosition(int position)
{
    scene->m_dmdPositionOverride = position;
}

bool FRTable::IsOperatorMenuMode() const
{
    const int mode = scene->m_operatorMenuMode;
    // Below save version 16 any mode other than 0 counts as the operator menu; from 16 on only
    // modes 1 and 2 do. Mode 3 therefore gives true at version 15 and false at version 16.
    if (GetSaveVersion() < 16)
        return mode != 0;
    return mode == 1 || mode == 2;
}

void FRTable::OpenOperatorMenu()
{
    // The menu is detached while the table resets, so code run by Reset finds no operator menu
    // through this pointer. It must be put back before StartOpMenu, which activates it.
    OperatorMenu* menu = operatorMenu;
    operatorMenu = nullptr;
    Reset();
    operatorMenu = menu;
    // Set after Reset, so that nothing done there can undo it. HowToPlayStart keeps the same
    // order.
    if (ballManager)
        ballManager->Run = true;
    CommitPermanent();
    StartOpMenu();
}

void FRTable::StartOpMenu()
{
    // The mode also puts the display at the menu's place and size.
    SetOperatorMenuMode(1);
    if (operatorMenu)
        operatorMenu->Activate();
}

bool FRTable::IsFactorySettings() const
{
    // Without a menu there are no adjustments to differ from the factory ones, and the forcing
    // tweak overrides whatever the menu holds.
    if (!operatorMenu || tweaks.forceFactorySettings)
        return true;
    return operatorMenu->IsFactorySettings();
}

int FRTable::GetStatsNum() const
{
    return settingsHandler ? settingsHandler->GetStatsNum() : 0;
}

FRUcs2 FRTable::GetStatName(int index)
{
    // The negative test has to come before the cast, which would turn -1 into a huge unsigned
    // index.
    if (!settingsHandler || index < 0)
        return FRUcs2();
    return settingsHandler->GetStatName(static_cast<unsigned>(index));
}

FRUcs2 FRTable::GetStatValue(int index, int allTime)
{
    if (!settingsHandler || index < 0)
        return FRUcs2();
    return settingsHandler->GetStatValue(static_cast<unsigned>(index), allTime != 0);
}

void FRTable::OperatorMenuFactorySettingsWarning()
{
    // The warning is for a single player in table mode 0 whose menu holds changed adjustments that
    // are really in force.
    if (tableMode != 0 || playerCount != 1 || !operatorMenu || tweaks.forceFactorySettings ||
        operatorMenu->IsFactorySettings())
        return;
    scene->ActivateFactorySettingsWarningWindow();
    // GameBegin sets the state back to 0, so this mark does not last into a game begun later;
    // GameEnd checks the adjustments again.
    ModifyLegalState(2);
}

// --- legal state

void FRTable::SetLegalState(WYNLegalState state)
{
    // The old state is kept so that the scene is told only of a real change. Unlike
    // ModifyLegalState, this method can also lower the state.
    const WYNLegalState old = legalState;
    legalState = state;
    if ((state == 1 || state == 2) && state != old)
        scene->invalidateGame(state);
}

void FRTable::ModifyLegalState(WYNLegalState state)
{
    // The state can only rise here: at 2, a request for 1 is ignored. Going from 1 to 2 tells the
    // scene again.
    if (state <= legalState)
        return;
    legalState = state;
    if (state == 1 || state == 2)
        scene->invalidateGame(state);
}

// --- high scores and statistics

void FRTable::GetHighScores()
{
    // Emptied before the test, so a table without a valid context ends up with no scores rather
    // than the previous ones.
    localHighScores.removeAll();
    if (!tableInfo || tableInfo->contextId < 0)
        return;
    sLocalHighScore scores[TableProfile::kMaxLocalHighScores];
    const int count = TableProfile::Get().LocalHighScores(tableInfo->contextId, scores, TableProfile::kMaxLocalHighScores);
    for (int i = 0; i < count; ++i)
        AddLocalHighScore(scores[i].name.view(), scores[i].score, false);
}

void FRTable::AddLocalHighScore(const Qv::PureUcs2& name, Qv::s64 score, bool flag)
{
    HighScoreEntry& entry = localHighScores.add();
    entry.name = Qv::Ucs2(name);
    entry.score = score;
    entry.flag = flag;
}

// --- game flow

void FRTable::GameBegin()
{
    // Set directly because ModifyLegalState never lowers the state, and each game has to start
    // from 0.
    legalState = 0;
    lastGameStartTime = GetTime();
    scene->gameBegin_(true);
}

void FRTable::GameEnd(Qv::u64 score, Qv::u64 bestOneMinute, Qv::u64 scoreSpeed, int)
{
    // A game on forced factory adjustments counts as a factory game.
    if (!tweaks.forceFactorySettings && operatorMenu && !operatorMenu->IsFactorySettings() &&
        !operatorMenu->IsForceFactory())
        ModifyLegalState(2);
    // A negative start time stands for no recorded start and gives 0. Otherwise a start at 12.5
    // and an end at 72.5 give 60.
    statistics.time = lastGameStartTime < 0.0f ? 0.0 : double(GetTime()) - double(lastGameStartTime);
    // Has to come after the adjustment check above, which may have raised legalState.
    scene->gameEnd(static_cast<Qv::s64>(score), static_cast<Qv::s64>(bestOneMinute),
                   static_cast<Qv::s64>(scoreSpeed), legalState);
}

void FRTable::HotseatGameEnd(int players, Qv::u64 s1, Qv::u64 s2, Qv::u64 s3, Qv::u64 s4)
{
    scene->endHotseatGame(players, s1, s2, s3, s4);
}

void FRTable::SetNBalls(int ballsPerGame)
{
    scene->setNBalls(ballsPerGame);
}

void FRTable::SetScorePS3(Qv::u64 score)
{
    scene->setScore(score);
}

namespace {
BuyInHandler* ExtraBallOffer()
{
    return FRInterface::m_Instance ? FRInterface::m_Instance->GetComponentInterface<BuyInHandler>() : nullptr;
}
} // namespace

bool FRTable::BuyExtraBall()
{
    BuyInHandler* offer = ExtraBallOffer();
    if (!offer || !offer->Enabled())
        return false;
    // True means only that the purchase has begun. PollExtraBallPurchase must be called afterwards
    // to pick up the outcome.
    extraBallPurchasePending = true;
    offer->StartPurchase();
    return true;
}

void FRTable::PollExtraBallPurchase()
{
    if (!extraBallPurchasePending)
        return;
    BuyInHandler* offer = ExtraBallOffer();
    // Waits only while an offer exists and is unfinished. If the offer has gone, the wait ends and
    // the purchase counts as not made.
    if (offer && !offer->IsPurchaseFinished())
        return;
    // Cleared before the ball manager hears the result, so each outcome is delivered once and a
    // purchase started from within those calls keeps its own flag.
    extraBallPurchasePending = false;
    if (!ballManager)
        return;
    if (offer && offer->IsExtraBallPurchased())
        ballManager->ExtraBallPurchased();
    else
        ballManager->PrepareGameOver(false);
}

bool FRTable::IsGameOver() const
{
    return scene->gameOver;
}

Qv::s64 FRTable::GetScore() const
{
    return ballManager ? ballManager->GetScore() : 0;
}

bool FRTable::IsActive() const
{
    // An open operator menu makes the table inactive, whatever the ball manager says.
    if (IsOperatorMenuOpen())
        return false;
    return ballManager ? ballManager->IsActive() : false;
}

namespace {
// "start" and "finish" carry nothing, "page" the page number.
void FireHowToPlay(FRTarget* howToPlay, const char* signal)
{
    if (howToPlay)
        howToPlay->EmitSignal(howToPlay->FindSignal(Qv::PureString(signal)));
}
} // namespace

void FRTable::HowToPlayStart()
{
    Reset();
    if (ballManager)
        ballManager->Run = true;
    FireHowToPlay(howToPlay, "start");
}

void FRTable::HowToPlayPage(int page)
{
    if (howToPlay)
        howToPlay->EmitSignal(howToPlay->FindSignal("page"), Qv::s64(page));
}

void FRTable::HowToPlayFinish()
{
    // Cleared before the signal goes out, so that this step cannot wipe anything drawn in answer
    // to "finish".
    scene->m_dotMatrixDevice.clearPresentBuffer(0);
    FireHowToPlay(howToPlay, "finish");
}

// --- elements

bool FRTable::add(const Qv::PureString& node, Physics::RigidBody& body)
{
    // The add overloads differ only in the kind of object; each hands it to the scene under the
    // node's name and returns the scene's answer.
    return scene->add(node, body);
}

bool FRTable::add(const Qv::PureString& node, Physics::ResponsiveRigidBody& body)
{
    return scene->add(node, body);
}

bool FRTable::add(const Qv::PureString& node, Physics::ProcessableRigidBody& body)
{
    return scene->add(node, body);
}

bool FRTable::add(const Qv::PureString& node, Physics::Effector& body)
{
    return scene->add(node, body);
}

bool FRTable::add(const Qv::PureString& node, Physics::PointMagnet& magnet)
{
    return scene->add(node, magnet);
}

bool FRTable::add(const Qv::PureString& node, Physics::Sensor& sensor)
{
    return scene->add(node, sensor);
}

bool FRTable::add(const Qv::PureString& node, Physics::WireSensor& sensor)
{
    return scene->add(node, sensor);
}

bool FRTable::add(const Qv::PureString& node, Light1& lamp)
{
    return scene->add(node, lamp);
}

void FRTable::AddProcessable(Processable& object)
{
    scene->AddProcessable(object);
}

Qv::Fp::Transformable* FRTable::FindTransformable(const Qv::PureString& name)
{
    return scene->FindTransformable(name);
}

Physics::Scene* FRTable::GetScene()
{
    return scene->GetScene();
}

Physics::Collidable* FRTable::TakeCollidable(Qv::Fp::Transformable&)
{
    // The argument is not looked at and the answer is always null, so callers must be ready to get
    // no collidable.
    return nullptr;
}
