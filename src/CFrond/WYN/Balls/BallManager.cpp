// The ball manager's logic interface: its members, initialisation, ball
// out, game start, game over, counts, scores and score texts. Its turns,
// frame and stored state are in BallManagerFlow.cpp.
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallManagerInterface.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/FRReplicator.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/Point2Str.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallTypes.h"
#include "CFrond/WYN/Balls/Ballout.h"
#include "CFrond/WYN/Balls/ScoreDisplaySetup.h"
#include "CFrond/WYN/Tiltable.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNLight.h"
#include "Physics/ball.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Nudge.h"
#include "BallTracker.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "play_table.h"

FRTable* BallManager::Host() const
{
    return dynamic_cast<FRTable*>(m_Engine);
}

bool BallManager::IsMultiplay() const
{
    // This looks at the table's mode and not at Players, so several hot-seat players alone do not
    // make a game multiplay.
    const FRTable* host = Host();
    return host && host->tableMode != 0;
}

bool BallManager::IsTilted() const
{
    const FRTable* host = Host();
    return host && host->nudgeManager && host->nudgeManager->IsTilted();
}

Qv::s64 BallManager::BoardScore() const
{
    return scoreBoard ? scoreBoard->Score : 0;
}

// ---------------------------------------------------------------------------
// Initialisation and saving

void BallManager::PreInitialize()
{
    // Keeps the starting value, because OnsetBallsContactCalculation overwrites the property
    // itself.
    initialContactCalculation = ballsContactCalculation;
    // The list is built afresh, so a second initialisation does not enter a ball out twice and
    // trigger it twice.
    ballouts.removeAll();
    auto it = m_Engine->GetTypeManager().GetIterator(Qv::PureString("BalloutBase"));
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        auto* out = static_cast<BalloutBase*>(node);
        if (out->IsInstanceOf(Qv::PureString("OwnedBallout")) && !static_cast<OwnedBallout*>(out)->owner)
            LogElementProblem(*out, "an OwnedBallout without an owner never fires");
        ballouts.add(out);
    }
    // The order made here is the order in which Onballout triggers the entries.
    SortBalloutsByPriority(ballouts, [](BalloutBase* out) { return out->GetBPriority(); });
    auto interfaces = m_Engine->GetTypeManager().GetIterator(Qv::PureString("BallManagerInterface"));
    while (interfaces.GetNext(node))
        static_cast<BallManagerInterface*>(node)->ballManager = this;
    // Both the launcher and the score board may stay null after this. Every use of them in the
    // methods below has to test the pointer first.
    launcher = static_cast<LauncherBase*>(m_Engine->GetTypeManager().GetSingleton(Qv::PureString("LauncherBase")));
    if (!launcher)
        LogElementProblem(*this, "the table has no launcher; launches and ball saves are skipped");
    scoreBoard = static_cast<ScoreBoard*>(m_Engine->GetTypeManager().GetSingleton(Qv::PureString("ScoreBoard")));
    if (!scoreBoard)
        LogElementProblem(*this, "the table has no score board; its scores count as 0");
    // Buffers are allocated once and kept when initialisation runs again; only the length is
    // cleared. Length 0 marks a slot that holds no stored state.
    for (PlayerSlot& slot : slots) {
        if (!slot.buffer)
            slot.buffer = new DataBuffer(kSlotCapacity);
        slot.length = 0;
    }
}

void BallManager::PostInitialize()
{
    ScoreDisplaySetupRef = DefaultScoreDisplaySetup;
    SetupTXT();
}

void BallManager::PreSave()
{
    // These three properties only mirror values that live in the table and its scene. They are
    // refreshed here just before saving and written back by PostLoad, so code that runs in between
    // should read the table and not the properties.
    if (FRTable* host = Host()) {
        DotmatrixVisible = host->scene && host->scene->m_dmdVisible;
        LegalState = host->GetLegalState();
        BallCollisionNudgeLimit = host->vibrationSpeedThreshold;
    }
}

bool BallManager::PostLoad()
{
    if (FRTable* host = Host()) {
        if (host->scene)
            host->scene->m_dmdVisible = DotmatrixVisible;
        host->SetLegalState(LegalState);
        host->vibrationSpeedThreshold = BallCollisionNudgeLimit;
    }
    return false;
}

bool BallManager::IsPropertySerializable(const FRPropertyDesc& property)
{
    if (!property.IsSaved())
        return false;
    // An ordinary save takes every saved property. A hot-seat save takes only the names listed
    // below, so Players, Player, BallsLeft and Run, which belong to the whole game and not to one
    // player, stay out of it. The names are compared as text: a property that is renamed must be
    // renamed in the list too.
    if (!IsHotseatSaveMode())
        return true;
    static const char* const kPlayerOwn[] = {"Limit", "Reached", "ExtraPerBall", "BalloutAt",
                                            "ActualyCalculatedBallsLeftOnThePlayfiled", "ScoreDisplaySetup"};
    for (const char* name : kPlayerOwn) {
        if (property.m_Name.View() == Qv::PureString(name))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Ball out

void BallManager::Onballout(const Qv::s64& ball)
{
    // The tracker and the hideBall signal come before the Run test, so a ball that leaves while no
    // game runs is still hidden. With a negative index hideBall and ballsLeftOnThePlayfield are
    // not sent, but the rest runs the same.
    FRTable* host = Host();
    if (host && host->ballTracker)
        host->ballTracker->OnBallout(static_cast<Qv::s32>(ball));
    if (ball >= 0)
        EmitSignal(s_hideBall, ball);
    if (!Run)
        return;
    // The launcher is asked for a ball save only when the table is not tilted, so a tilt forfeits
    // the save. A saved ball returns before the count is touched, since it comes back into play.
    if (!IsTilted() && launcher && launcher->SaveBall()) {
        EmitSignal(s_autoLaunchNeed);
        return;
    }
    // The count still includes the ball that is leaving, hence the minus 1. Storing the result
    // makes later calls of GetBallsLeftOnThePlayfield return it while it is not negative. With two
    // balls in play and BalloutAt 0, the first ball out stores 1 and returns further down; the
    // second stores 0 and goes on to the ball-out handling.
    const int n = GetBallsLeftOnThePlayfield() - 1;
    ActualyCalculatedBallsLeftOnThePlayfiled = n;
    if (ball >= 0)
        EmitSignal(s_ballsLeftOnThePlayfield, Qv::s64(n));
    // With no ball left to play there is nothing to end here. Dropping the stored count makes the
    // next query count the balls again.
    if (BallsLeft == 0 && !IsMultiplay()) {
        ActualyCalculatedBallsLeftOnThePlayfiled = kNotCalculated;
        return;
    }
    if (n > BalloutAt)
        return;
    // The ball outs fire before the choice of path below, so they also run in multiplay and on a
    // tilted table.
    for (BalloutBase* out : ballouts)
        out->TriggerBallout();
    if (IsMultiplay()) {
        // Once Reached is at least 1 no score is taken, and the turn goes on at once. Otherwise
        // the penalty signal is sent, and the logic goes on through the slot "penaltyFinished".
        if (Reached >= 1) {
            OnpenaltyFinished();
            return;
        }
        // Saturating: a negative or undefined result takes nothing.
        const float score = static_cast<float>(BoardScore());
        // multiplayPenalty is a percentage: a score of 2000000 with a penalty of 10 loses 200000.
        // The sum is done in float, so large scores are rounded to about seven digits.
        const float p = score / 100.0f * static_cast<float>(host ? host->multiplayPenalty : 0);
        Qv::s64 penalty = 0;
        // The limit is 2 to the power of 63. Converting a float that large to a 64-bit integer is
        // undefined, so it has to be caught before the cast; a NaN fails both comparisons and
        // leaves 0.
        if (p >= 9.2233720368547758e18f)
            penalty = INT64_MAX;
        else if (p > 0.0f)
            penalty = static_cast<Qv::s64>(p);
        if (scoreBoard)
            scoreBoard->Score -= penalty;
        EmitSignal(s_penalty, penalty);
        return;
    }
    // The tweaks hear of the ball out before their fields are read below, so whatever this call
    // changes in them already counts for this ball.
    if (host)
        host->tweaks.OnBalloutStarted();
    const bool scoreLimit = host && host->tweaks.specialGameEnd.mode == WYNSpecialGameEnd::kScoreLimit;
    // A tilted ball skips the ball-out sequence and goes straight to OnballoutFinished. The
    // exception is a tilt under forcedTilt without a score limit as the special game end: that one
    // is treated like an untilted ball by the branches below.
    if (IsTilted() && (!(host && host->tweaks.forcedTilt) || scoreLimit)) {
        if (host && host->nudgeManager)
            host->nudgeManager->FullReset();
        OnballoutFinished();
    } else if (host && host->tweaks.skipBallOutSequence) {
        OnballoutFinished();
    } else {
        // Here the method only sends the signal. The ball ends when the logic calls the slot
        // "balloutFinished", so a table that handles this signal must answer it.
        EmitSignal(s_startBallOutGame);
    }
}

// ---------------------------------------------------------------------------
// Game start and end

void BallManager::EnableTiltables(bool on)
{
    // Tiltable is an interface and not a node type, so the type iterators used elsewhere cannot
    // find its elements and every object has to be asked.
    for (int i = 0; i < m_Engine->GetObjectCount(); ++i) {
        FRTarget* node = m_Engine->GetObject(unsigned(i));
        if (Tiltable* element = node ? node->GetInterface<Tiltable>() : nullptr) {
            if (on)
                element->TiltEnable();
            else
                element->TiltDisable();
        }
    }
}

void BallManager::OnstartGame(const Qv::s64& players)
{
    FRTable* host = Host();
    // PrepareGameOver switches the "Arm" nodes off, so a new game has to switch the tiltable
    // elements on again.
    EnableTiltables(true);
    int count = static_cast<Qv::s32>(players);
    // A player count set on the table wins over the one given by the slot. The result is held
    // within 1 to kMaxPlayers because it bounds the loops over the slots.
    if (host && host->playerCount > 0)
        count = host->playerCount;
    Players = count < 1 ? 1 : count > kMaxPlayers ? kMaxPlayers : count;
    // A game of no balls (or of more than the count holds) would never end
    // in hot-seat play, which ends when the count reaches exactly 0.
    if (noBalls < 1 || noBalls > INT_MAX) {
        const Qv::s64 balls = noBalls < 1 ? 1 : INT_MAX;
        Qv::EmbeddedString<256> text;
        text.format("\"noBalls\" %n is not a number of balls; the game has %n", noBalls, balls);
        LogElementProblem(*this, text);
        noBalls = balls;
    }
    BallsLeft = static_cast<Qv::s32>(noBalls);
    for (PlayerSlot& slot : slots) {
        slot.length = 0;
        slot.score = 0;
    }
    // The texts show the player and the ball number, so Players and BallsLeft must be set before
    // this call.
    SetupTXT();
    // The start signals run before the state is stored below, so what they set up becomes part of
    // the state every player begins with.
    auto it = m_Engine->GetTypeManager().GetIterator(Qv::PureString("StartSignal"));
    FRTarget* node = nullptr;
    while (it.GetNext(node))
        static_cast<StartSignal*>(node)->Start();
    // In a hot-seat game the starting state is stored once for player 0 and copied to the others,
    // so all of them begin alike. If storing fails, the slots keep length 0.
    if (Players >= 2 && StoreState(0, true)) {
        const PlayerSlot& first = slots[0];
        for (int i = 1; i < Players; ++i) {
            PlayerSlot& slot = slots[i];
            // A slot that is too small and cannot grow stays empty; the remaining players still
            // get their copy.
            if (slot.buffer->GetCapacity() < first.length && !GrowSlot(slot, first.length))
                continue;
            std::memcpy(slot.buffer->GetData(), first.buffer->GetData(), first.length);
            slot.length = first.length;
            slot.score = first.score;
        }
    }
    if (scoreBoard)
        scoreBoard->StartScoreLog();
    if (host) {
        host->GameBegin();
        if (!IsMultiplay() && host->playerCount == 1 && !host->IsFactorySettings())
            host->ModifyLegalState(2);
    }
    // Selecting the first player comes last, when the slots are filled and the table has begun its
    // game.
    SelectPlayer(0);
}

void BallManager::DeactivateGameModes()
{
    auto& owners = m_Engine->GetResourceOwners();
    for (Qv::s32 i = 0; i < owners.GetCount(); ++i)
        owners[i]->Ondeactivate();
}

void BallManager::PrepareGameOver(bool offerExtraBall)
{
    FRTable* host = Host();
    // A true answer returns before anything has been switched off, so play can go on with the
    // extra ball.
    if (offerExtraBall && !IsMultiplay() && host && host->BuyExtraBall())
        return;
    auto it = m_Engine->GetTypeManager().GetIterator(Qv::PureString("Arm"));
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        // Only the "Arm" nodes are disabled here; other tiltable elements keep working until the
        // next game start enables all of them again.
        if (Tiltable* flipper = node->GetInterface<Tiltable>())
            flipper->TiltDisable();
    }
    DeactivateGameModes();
    if (host && host->ballTracker)
        host->ballTracker->OnGameEnd();
    EmitSignal(s_prepareGameOver);
}

void BallManager::GameOver()
{
    FRTable* host = Host();
    if (host && host->controller) {
        host->controller->StopVibration();
        host->controller->DisableVibration();
    }
    // Run is cleared before the gameOver signal, so a ball that leaves while the logic handles it
    // ends at the Run test in Onballout and starts no ball-out sequence.
    Run = false;
    if (!IsMultiplay()) {
        DeactivateGameModes();
        if (host)
            host->GetAllLightController().ResetAll();
    }
    EmitSignal(s_gameOver);
    if (!host)
        return;
    if (Players < 2) {
        Qv::u64 score = 0;
        // The selected player's score is on the board, while that of a player who is not selected
        // is in the slot. With Players 0, as before any game has started, the score is 0.
        if (Players == 1)
            score = Player == 0 ? static_cast<Qv::u64>(BoardScore()) : slots[0].score;
        const Qv::s64 best = scoreBoard ? scoreBoard->BestOneMinute : 0;
        const float speed = scoreBoard ? scoreBoard->GetScoreSpeed() : 0.0f;
        host->GameEnd(score, static_cast<Qv::u64>(best), static_cast<Qv::u64>(FRTruncToInt32(speed)), 0);
        return;
    }
    // Passing four scores is right for any count of players, since GetPlayerScore gives 0 for a
    // player who is not in the game.
    host->HotseatGameEnd(Players, GetPlayerScore(0), GetPlayerScore(1), GetPlayerScore(2), GetPlayerScore(3));
}

void BallManager::ExtraBallPurchased()
{
    ++BallsLeft;
    EmitSignal(s_shootAgain);
}

// ---------------------------------------------------------------------------
// Counts and scores

int BallManager::GetBallsLeftOnThePlayfield()
{
    // A stored count wins over counting, so between balls out the number does not follow the
    // in-play mask. Only a negative value, such as kNotCalculated, leads to the count below.
    if (ActualyCalculatedBallsLeftOnThePlayfiled >= 0)
        return ActualyCalculatedBallsLeftOnThePlayfiled;
    const FRTable* host = Host();
    int requests = 0;
    int inHouse = 0;
    if (launcher) {
        requests = launcher->launchReq;
        if (requests >= 1 && launcher->LaunchSequenceInitiated == 2)
            --requests;
        inHouse = launcher->BallsInHouse();
    }
    const int inPlay = host ? __builtin_popcount(host->inPlayBallMask) : 0;
    // With one pending launch, two balls in the in-play mask and one ball in the house the result
    // is 1 + 2 - 1 = 2. While LaunchSequenceInitiated is 2, one request is left out of the sum.
    return requests + inPlay - inHouse;
}

int BallManager::BallsInGame()
{
    const FRTable* host = Host();
    if (!host)
        return 0;
    // Unlike GetBallsLeftOnThePlayfield this ignores the stored count and pending launches, and
    // the loop below also takes off balls whose physics ball is inactive.
    int count = __builtin_popcount(host->inPlayBallMask) - (launcher ? launcher->BallsInHouse() : 0);
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        if (!(host->inPlayBallMask & (1u << i)))
            continue;
        const FRBall* ball = host->GetBall(i);
        if (ball && ball->physicsBall && !ball->physicsBall->m_active)
            --count;
    }
    return count;
}

Qv::u32 BallManager::BallsInTable()
{
    const FRTable* host = Host();
    if (!host)
        return 0;
    const Qv::u32 house = launcher ? launcher->BallHouseMask() : 0;
    Qv::u32 mask = 0;
    // The bits of the result follow the place among existing balls and not the ball index. With
    // balls at 0, 2 and 3, of which 2 is captured, the places are 0, 1 and 2 and the mask is 5.
    int place = 0;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        const FRBall* ball = host->GetBall(i);
        if (!ball)
            continue;
        const bool inHouse = ball->index >= 0 && ball->index < 32 && (house & (1u << ball->index));
        if (!ball->Captured && !inHouse && place < 32)
            mask |= 1u << place;
        // The place moves on for captured and housed balls too, so a ball's bit does not shift
        // when another ball is captured.
        ++place;
    }
    return mask;
}

bool BallManager::IsActive()
{
    // During the first second of table time the game counts as inactive whatever the balls do.
    const FRTable* host = Host();
    if (!Run || !host || host->GetTime() < 1.0f)
        return false;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        const FRBall* ball = host->GetBall(i);
        const float speed = ball ? ball->GetSpeed() : 0.0f;
        // The limit is a speed of 0.02, compared as its square. One ball at or above it is enough.
        if (speed * speed >= 0.0004f)
            return true;
    }
    return false;
}

Qv::u64 BallManager::GetPlayerScore(unsigned player)
{
    // The second test is needed because a negative Players would turn into a huge unsigned number
    // and let any index through to the slots.
    if (player >= static_cast<unsigned>(Players) || player >= unsigned(kMaxPlayers))
        return 0;
    // The selected player's score is live on the board, so the one in that player's slot may be
    // older.
    if (player == static_cast<unsigned>(Player))
        return static_cast<Qv::u64>(BoardScore());
    return slots[player].score;
}

Qv::u64 BallManager::GetMaxScore()
{
    Qv::u64 best = 0;
    for (int i = 0; i < Players && i < kMaxPlayers; ++i) {
        const Qv::u64 score = GetPlayerScore(unsigned(i));
        best = score > best ? score : best;
    }
    return best;
}

// ---------------------------------------------------------------------------
// Balls

void BallManager::AddBallToReorderList(FRBall* ball)
{
    registration.Add(ball);
}

void BallManager::RegisterBalls()
{
    registration.RegisterDue();
}

// ---------------------------------------------------------------------------
// Score texts

FRUcs2 BallManager::Text(const char* key) const
{
    FRInterface* ui = FRInterface::m_Instance;
    if (!ui)
        return FRUcs2();
    // The language is English unless both the table has localised texts and the interface has
    // localisation switched on.
    const bool english = !(m_Engine->IsLocalizedText() && ui->IsLocalizationEnabled());
    return ui->GetString(m_Name.View(), Qv::PureString(key), english);
}

void BallManager::SetMessageText(int which, const Qv::PureUcs2& text)
{
    // Writing a text here makes whatever was recorded as shown for it out of date, so the mark is
    // cleared even when there is no message to write to.
    shownValid[which] = false;
    if (MsgBase* msg = messages[which]) {
        FRUcs2 value;
        value.Set(text.units(), static_cast<unsigned>(text.length()));
        msg->SetText(value);
    }
}

void BallManager::SetKeyNumberText(int which, const char* format, const char* key, Qv::s64 number)
{
    if (!messages[which])
        return;
    const FRUcs2 word = Text(key);
    Qv::EmbeddedUcs2<2048> text;
    text.format(Qv::PureString(format), word.View(), Qv::fs64(number));
    SetMessageText(which, text.view());
}

void BallManager::SetPlayersText()
{
    // A game for one player shows no player text. Otherwise the number counts from 1, so Player 0
    // appears as 1.
    if (Players < 2)
        SetMessageText(kMsgPlayers, Qv::PureUcs2());
    else
        SetKeyNumberText(kMsgPlayers, "%n %n", "pLayer", Qv::s64(Player) + 1);
}

MsgBase* BallManager::MakeFrameMessage(int which, Message* source)
{
    // A frame text stays until the next set-up: no timer ends it.
    messageStore[which] = source->GetMsg(nullptr, nullptr, FRUcs2());
    if (messageStore[which])
        messageStore[which]->Timer.Set(nullptr);
    return messageStore[which];
}

void BallManager::SetupTXT()
{
    ScoreDisplaySetup* setup = ScoreDisplaySetupRef;
    // Both the set-up and the DMI are needed. Their setters each call this method, so whichever
    // arrives second completes the texts; until then nothing is changed.
    if (!setup || !DMI)
        return;
    // New messages: every frame text is written afresh.
    for (bool& valid : shownValid)
        valid = false;
    // The order must match the kMsg constants, since the same index picks the template, the
    // message and the shownValid mark.
    Message* const templates[kMsgCount] = {setup->ScoreSpeedMessage, setup->BestOneMinute, setup->pointsMsg,
                                           setup->playersMsg, setup->ballsLeftMsg};
    for (int which : {int(kMsgPoints), int(kMsgPlayers), int(kMsgBallsLeft)}) {
        messages[which] = nullptr;
        if (!templates[which]) {
            LogElementProblem(*setup, "a score display set-up lacks a points, players or balls template; "
                                      "that text is not shown");
            continue;
        }
        messages[which] = MakeFrameMessage(which, templates[which]);
    }
    // The layer is emptied before the new messages go in, so none of the former set-up's texts
    // stay beside them.
    DMI->Clear();
    setup->FireActivating();
    // Both are set to null first, so these two texts disappear when the game has several players
    // or Spec is off. A missing template is passed over here without a log line.
    messages[kMsgScoreSpeed] = nullptr;
    messages[kMsgBestOneMinute] = nullptr;
    if (!IsMultiplay() && Players == 1 && Spec) {
        for (int which : {int(kMsgBestOneMinute), int(kMsgScoreSpeed)}) {
            if (!templates[which])
                continue;
            messages[which] = MakeFrameMessage(which, templates[which]);
            if (messages[which])
                DMI->AddMsg(FRPtr<MsgBase>(messages[which]));
        }
    }
    for (int which : {int(kMsgPoints), int(kMsgBallsLeft), int(kMsgPlayers)}) {
        if (messages[which])
            DMI->AddMsg(FRPtr<MsgBase>(messages[which]));
    }
    DMI->On();
    SetPlayersText();
    // With noBalls 3, BallsLeft 3 shows ball 1 and BallsLeft 1 shows ball 3. At 0 no ball is left
    // to name and the text is emptied.
    if (BallsLeft != 0)
        SetKeyNumberText(kMsgBallsLeft, "%n %n", "BALL", noBalls + 1 - BallsLeft);
    else
        SetMessageText(kMsgBallsLeft, Qv::PureUcs2());
    const Qv::s64 score = BoardScore();
    if (score != 0)
        SetMessageText(kMsgPoints, Point2Str(m_Engine, static_cast<unsigned long long>(score), false).View());
    else
        SetMessageText(kMsgPoints, Qv::PureUcs2());
    SetDetailedScoreFeedback(Spec);
    setup->FireActivated();
}

void BallManager::SetScoreDisplaySetup(ScoreDisplaySetup* const& setup)
{
    ScoreDisplaySetupRef = setup;
    SetupTXT();
}

void BallManager::SetDMI(DMInterface* const& layer)
{
    DMI = layer;
    SetupTXT();
}

// ---------------------------------------------------------------------------
// Slots of settings

void BallManager::OnsetBallPerGame(const Qv::s64& balls)
{
    const FRTable* host = Host();
    const int n = static_cast<Qv::s32>(balls);
    // This changes only the number for the next game: BallsLeft is taken from noBalls in
    // OnstartGame, so the balls of a running game stay as they are.
    noBalls = host ? host->tweaks.ballNumber.GetBallNum(n) : n;
}

void BallManager::OnsetBallsContactCalculation(const bool& on)
{
    ballsContactCalculation = on;
}

FR_NODE_BEGIN(BallManager, "BallManager")
    FR_PROP(LegalState, FRIntPVP, 0, 3);
    FR_PROP(DotmatrixVisible, FRBoolPVP, false, 3);
    FR_PROP(BallCollisionNudgeLimit, FRFloatPVP, 0.0f, 3);
    FR_PROP(BallsLeft, FRIntPVP, 0, 3);
    FR_PROP(Players, FRIntPVP, 0, 3);
    FR_PROP(Player, FRIntPVP, 0, 3);
    FR_PROP(Run, FRBoolPVP, false, 3);
    FR_PROP(Spec, FRBoolPVP, false, 3);
    FR_PROP(PlayerChange, FRIntPVP, 0, 3);
    FR_PROP(ActualyCalculatedBallsLeftOnThePlayfiled, FRIntPVP, BallManager::kNotCalculated, 3);
    FR_PROP(BalloutAt, FRIntPVP, 0, 3);
    // The property is set through SetScoreDisplaySetup, so giving it a value also rebuilds the
    // score texts. "DMI" works the same way.
    FR_PROP_FN("ScoreDisplaySetup", SetScoreDisplaySetup, GetScoreDisplaySetup, FRObjectPVPScoreDisplaySetup,
               nullptr, 3);
    FR_PROP(ballsContactCalculation, FRBoolPVP, false, 2).Versions(14, FRTargetDesc::kAllVersions);
    FR_PROP(dotmatrixDefaultPosition, FRDotmatrixPositionPVP, 0, 2);
    FR_PROP(noBalls, FRInt64PVP, Qv::s64(3), 2);
    FR_PROP_FN("DMI", SetDMI, GetDMI, FRObjectPVPDMInterface, nullptr, 2);
    FR_PROP(replayValue, FRInt64PVP, Qv::s64(0), 2);
    FR_PROP(DefaultScoreDisplaySetup, FRObjectPVPScoreDisplaySetup, nullptr, 2);
    FR_SLOT("ballout", Onballout);
    FR_SLOT("startGame", OnstartGame);
    FR_SLOT("debugBallReset", OndebugBallReset);
    FR_SLOT("balloutFinished", OnballoutFinished);
    FR_SLOT("penaltyFinished", OnpenaltyFinished);
    FR_SLOT("setBallPerGame", OnsetBallPerGame);
    FR_SLOT("gameOverPrepared", OngameOverPrepared);
    FR_SLOT("setBallsContactCalculation", OnsetBallsContactCalculation);
    FR_SIGNAL(s_penalty, "penalty", "Qv::s64");
    FR_SIGNAL(s_startBallOutGame, "startBallOutGame", "void");
    FR_SIGNAL(s_manualLaunchNeed, "manualLaunchNeed", "void");
    FR_SIGNAL(s_gameOver, "gameOver", "void");
    FR_SIGNAL(s_StartStartGameGame, "StartStartGameGame", "void");
    FR_SIGNAL(s_networkWaitingMessage, "networkWaitingMessage", "void");
    FR_SIGNAL(s_autoLaunchNeed, "autoLaunchNeed", "void");
    FR_SIGNAL(s_hideBall, "hideBall", "Qv::s64");
    FR_SIGNAL(s_ballsLeftOnThePlayfield, "ballsLeftOnThePlayfield", "Qv::s64");
    FR_SIGNAL(s_playerSelected, "playerSelected", "Qv::s64");
    FR_SIGNAL(s_shutdownSequenceInitiated, "shutdownSequenceInitiated", "void");
    FR_SIGNAL(s_prepareGameOver, "prepareGameOver", "void");
    FR_SIGNAL(s_RESET, "RESET", "void");
    FR_SIGNAL(s_PIP_Config_Changed, "PIP_Config_Changed", "Qv::s64");
    desc.m_AutoDumpOrder = 100;
FR_NODE_END()
