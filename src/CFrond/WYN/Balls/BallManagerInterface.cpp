/*
 * Lets the table logic ask about the running game and act on it through slots, with answers
 * leaving as signals instead of return values. Calls run from the engine pointer to the table, its
 * ball manager, that manager's launcher and the launcher's ball saver, with a null check at every
 * hop. The interface node keeps the ball manager pointer it reads in Initialize, so slots that
 * need it stay silent before then. The ranking node takes a snapshot of players and scores at
 * reset, sorts the player indices, and then hands out one place per getNext call. Scores that
 * change after the reset do not alter that snapshot.
 */
#include "CFrond/WYN/Balls/BallManagerInterface.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/WYN.h"
#include "play_table.h"

namespace {

// A 32-bit field as the 64-bit value the signals carry.
Qv::s64 Wide(int value)
{
    return static_cast<Qv::s64>(value);
}

// The cast gives null both for a null engine and for an engine that is not a table, so callers
// have one null case to check.
BallManager* TableBallManager(FREngine* engine)
{
    auto* host = dynamic_cast<FRTable*>(engine);
    return host ? host->ballManager : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// BallManagerInterface

FRTable* BallManagerInterface::Host() const
{
    return dynamic_cast<FRTable*>(m_Engine);
}

// The pointer is read once and kept. If the table's ball manager changes afterwards, this node
// goes on using the old pointer until Initialize runs again.
void BallManagerInterface::Initialize()
{
    ballManager = TableBallManager(m_Engine);
}

// Launcher and saver are looked up on every call instead of being stored, so a launcher or saver
// exchanged during the game is picked up by the next slot.
BallSaverBase* BallManagerInterface::Saver() const
{
    LauncherBase* launcher = ballManager ? ballManager->GetLauncher() : nullptr;
    return launcher ? launcher->GetBallSaver() : nullptr;
}

bool BallManagerInterface::IsMultiplayerKind() const
{
    // Without a table the answer is false, which makes the callers fall back to the single-machine
    // case.
    const FRTable* host = Host();
    return host && (host->tableMode == 1 || host->tableMode == -1);
}

void BallManagerInterface::OngetBallSaverStatus()
{
    if (BallSaverBase* saver = Saver())
        EmitSignal(s_ballSaverStatus, saver->BallSaverIsOn());
}

void BallManagerInterface::OngetBallSaver_Once()
{
    if (BallSaverBase* saver = Saver())
        EmitSignal(s_ballSaver_Once, saver->Once);
}

void BallManagerInterface::OngetBallSaver_remainingTime()
{
    if (BallSaverBase* saver = Saver())
        EmitSignal(s_ballSaver_remainingTime, saver->RemainingTime());
}

void BallManagerInterface::OnstartBallSaver(const float& time)
{
    if (BallSaverBase* saver = Saver())
        saver->SaveBall(time);
}

void BallManagerInterface::OnstartBallSaverOnce()
{
    // This variant takes its duration from the saver's own defaultTime, while
    // startBallSaverOnceAtTime passes the time given by the logic.
    if (BallSaverBase* saver = Saver())
        saver->SaveBallOnce(saver->defaultTime);
}

void BallManagerInterface::OnstartBallSaverOnceAtTime(const float& time)
{
    if (BallSaverBase* saver = Saver())
        saver->SaveBallOnce(time);
}

void BallManagerInterface::OnsaveBallOff()
{
    if (BallSaverBase* saver = Saver())
        saver->OnsaveBallOff();
}

void BallManagerInterface::OnextraBallReached()
{
    if (!ballManager)
        return;
    // One call to ExtraReached decides between the two signals, so a request gets exactly one
    // answer. Without a ball manager neither is sent.
    if (ballManager->ExtraReached())
        EmitSignal(s_extraBallAccepted);
    else
        EmitSignal(s_extraBallDenied);
}

void BallManagerInterface::OnlauncANewBall()
{
    if (LauncherBase* launcher = ballManager ? ballManager->GetLauncher() : nullptr)
        launcher->EmitAutoLaunchNeed();
}

void BallManagerInterface::OnlauncANewBall_manual()
{
    if (LauncherBase* launcher = ballManager ? ballManager->GetLauncher() : nullptr)
        launcher->EmitManualLaunchNeed();
}

void BallManagerInterface::OngetNumberOfPlayers()
{
    if (ballManager)
        EmitSignal(s_NumberOfPlayers, Wide(ballManager->Players));
}

void BallManagerInterface::OngetBallsLeftOnThePlayfield()
{
    if (ballManager)
        EmitSignal(s_ballsLeftOnThePlayfield, Wide(ballManager->GetBallsLeftOnThePlayfield()));
}

void BallManagerInterface::OngetActualPlayer()
{
    if (ballManager)
        EmitSignal(s_ActualPlayer, Wide(ballManager->Player));
}

void BallManagerInterface::OngetPlayerScore(const Qv::s64& player)
{
    // The index is narrowed to unsigned 32 bits, so -1 arrives as 4294967295. Range handling is
    // left to GetPlayerScore.
    if (ballManager)
        EmitSignal(s_PlayerScore,
                   static_cast<Qv::s64>(ballManager->GetPlayerScore(static_cast<Qv::u32>(player))));
}

void BallManagerInterface::OngetAllPlayersScore()
{
    if (!ballManager)
        return;
    // The signal carries a score but no player index, so a receiver has to count: with three
    // players it fires three times, for players 0, 1 and 2 in that order.
    for (int i = 0; i < ballManager->Players; ++i)
        EmitSignal(s_PlayerScore, static_cast<Qv::s64>(ballManager->GetPlayerScore(static_cast<unsigned>(i))));
}

void BallManagerInterface::OngetExtraballAvailable()
{
    if (!ballManager)
        return;
    // One query produces four signals. The flag goes first and comes from the same Limit that is
    // sent last as a count, so Limit 0 gives false and 0, and Limit 2 gives true and 2.
    EmitSignal(s_extraballAvailable, ballManager->Limit > 0);
    EmitSignal(s_totalExtraBalls, Wide(static_cast<Qv::s32>(ballManager->ExtraPerBall)));
    EmitSignal(s_lockedExtraBalls, Wide(ballManager->Reached));
    EmitSignal(s_availableExtraBalls, Wide(ballManager->Limit));
}

void BallManagerInterface::OnsetBallsNumberOfBallout(const Qv::s64& at)
{
    if (ballManager)
        ballManager->BalloutAt = static_cast<Qv::s32>(at);
}

void BallManagerInterface::OnisLastPlayer()
{
    // Player counts from 0 and Players is a total, hence the + 1: with four players, player 3 is
    // the last because 3 + 1 == 4. In a one-player game player 0 is the last.
    if (ballManager)
        EmitSignal(s_lastPlayer, ballManager->Player + 1 == ballManager->Players);
}

void BallManagerInterface::OnisMultiplayerGame()
{
    // This needs no ball manager and sends an answer even without a table, in which case it is
    // false.
    EmitSignal(s_MultiplayerGame, IsMultiplayerKind());
}

void BallManagerInterface::OngetRemainingBalls()
{
    // The two multiplayer kinds take their number from noBalls, and other modes from BallsLeft.
    // Widening the second value gives both branches a 64-bit result to send.
    if (ballManager)
        EmitSignal(s_remainingBalls, IsMultiplayerKind() ? ballManager->noBalls : Wide(ballManager->BallsLeft));
}

void BallManagerInterface::OnsetDotMatrixVisible(const bool& visible)
{
    // The flag is written straight into the scene, so a table whose scene does not exist yet
    // ignores the call and does not remember the wish.
    FRTable* host = Host();
    if (host && host->scene)
        host->scene->m_dmdVisible = visible;
}

void BallManagerInterface::OnisHotSeatGame()
{
    const FRTable* host = Host();
    // The count comes from the table, not from the ball manager's Players, so the slot also
    // answers when ballManager is null. One player gives false, two give true.
    EmitSignal(s_HotSeatGame, host && host->playerCount > 1);
}

// Slots and signals are listed in the order of their declarations in the header. A type named here
// has to match what the slot code passes to EmitSignal, which is why integer fields go through
// Wide first.
FR_NODE_BEGIN(BallManagerInterface, "BallManagerInterface")
    FR_SLOT("getBallSaverStatus", OngetBallSaverStatus);
    FR_SLOT("getBallSaver_Once", OngetBallSaver_Once);
    FR_SLOT("getBallSaver_remainingTime", OngetBallSaver_remainingTime);
    FR_SLOT("startBallSaver", OnstartBallSaver);
    FR_SLOT("startBallSaverOnce", OnstartBallSaverOnce);
    FR_SLOT("startBallSaverOnceAtTime", OnstartBallSaverOnceAtTime);
    FR_SLOT("saveBallOff", OnsaveBallOff);
    FR_SLOT("extraBallReached", OnextraBallReached);
    FR_SLOT("launcANewBall", OnlauncANewBall);
    FR_SLOT("launcANewBall_manual", OnlauncANewBall_manual);
    FR_SLOT("getNumberOfPlayers", OngetNumberOfPlayers);
    FR_SLOT("getBallsLeftOnThePlayfield", OngetBallsLeftOnThePlayfield);
    FR_SLOT("getActualPlayer", OngetActualPlayer);
    FR_SLOT("getPlayerScore", OngetPlayerScore);
    FR_SLOT("getAllPlayersScore", OngetAllPlayersScore);
    FR_SLOT("getExtraballAvailable", OngetExtraballAvailable);
    FR_SLOT("setBallsNumberOfBallout", OnsetBallsNumberOfBallout);
    FR_SLOT("isLastPlayer", OnisLastPlayer);
    FR_SLOT("isMultiplayerGame", OnisMultiplayerGame);
    FR_SLOT("getRemainingBalls", OngetRemainingBalls);
    FR_SLOT("setDotMatrixVisible", OnsetDotMatrixVisible);
    FR_SLOT("isHotSeatGame", OnisHotSeatGame);
    FR_SIGNAL(s_extraballAvailable, "extraballAvailable", "bool");
    FR_SIGNAL(s_totalExtraBalls, "totalExtraBalls", "Qv::s64");
    FR_SIGNAL(s_lockedExtraBalls, "lockedExtraBalls", "Qv::s64");
    FR_SIGNAL(s_availableExtraBalls, "availableExtraBalls", "Qv::s64");
    FR_SIGNAL(s_NumberOfPlayers, "NumberOfPlayers", "Qv::s64");
    FR_SIGNAL(s_ActualPlayer, "ActualPlayer", "Qv::s64");
    FR_SIGNAL(s_PlayerScore, "PlayerScore", "Qv::s64");
    FR_SIGNAL(s_ballsLeft, "ballsLeft", "Qv::s64");
    FR_SIGNAL(s_ballsLeftOnThePlayfield, "ballsLeftOnThePlayfield", "Qv::s64");
    FR_SIGNAL(s_ballSaverStatus, "ballSaverStatus", "bool");
    FR_SIGNAL(s_ballSaver_Once, "ballSaver_Once", "bool");
    FR_SIGNAL(s_ballSaver_remainingTime, "ballSaver_remainingTime", "float");
    FR_SIGNAL(s_extraBallAccepted, "extraBallAccepted", "void");
    FR_SIGNAL(s_extraBallDenied, "extraBallDenied", "void");
    FR_SIGNAL(s_lastPlayer, "lastPlayer", "bool");
    FR_SIGNAL(s_MultiplayerGame, "MultiplayerGame", "bool");
    FR_SIGNAL(s_remainingBalls, "remainingBalls", "Qv::s64");
    FR_SIGNAL(s_HotSeatGame, "HotSeatGame", "bool");
FR_NODE_END()

// ---------------------------------------------------------------------------
// Ranking

void SortPlayersByScore(Qv::DynamicArray<Qv::s64>& players, const Qv::DynamicArray<Qv::s64>& scores)
{
    // Scores are compared as unsigned 64-bit values, so a stored -1 counts as the largest number
    // and sorts last. An index outside the list counts as 0 and sorts to the front.
    auto score = [&scores](Qv::s64 player) {
        return player >= 0 && player < scores.getCount() ? static_cast<Qv::u64>(scores[Qv::s32(player)]) : 0u;
    };
    const Qv::s32 n = players.getCount();
    if (n > 7) {
        players.sort([&score](Qv::s64 a, Qv::s64 b) { return score(a) < score(b); });
        return;
    }
    // Only the player indices move; scores stays indexed by player. With scores 300, 100, 200 the
    // list 0, 1, 2 becomes 1, 0, 2 after the first pass and 1, 2, 0 after the second. Lists of
    // zero or one entry skip the loop.
    for (Qv::s32 i = 0; i + 1 < n; ++i) {
        Qv::s32 best = i;
        for (Qv::s32 j = i + 1; j < n; ++j) {
            if (score(players[j]) < score(players[best]))
                best = j;
        }
        const Qv::s64 swap = players[i];
        players[i] = players[best];
        players[best] = swap;
    }
}

// The ball manager is fetched anew at each reset. Lists and counter are cleared before the null
// check, so a table without a ball manager ends up with an empty ranking and not the previous one.
void Ranking::Reset()
{
    ballManager = TableBallManager(m_Engine);
    Players.removeAll();
    Scores.removeAll();
    PlaceCounter = 0;
    if (!ballManager)
        return;
    // Both lists grow together, so Scores[p] is the score of player p. The sort and OngetNext
    // depend on this, and the sort must therefore leave Scores in place.
    for (int i = 0; i < ballManager->Players; ++i) {
        Players.add(Qv::s64(i));
        Scores.add(static_cast<Qv::s64>(ballManager->GetPlayerScore(static_cast<unsigned>(i))));
    }
    SortPlayersByScore(Players, Scores);
}

void Ranking::OngetNext()
{
    // The place is reported to the global interface first, then to the scene, and then as a
    // signal. Either of the first two may be absent without stopping the rest.
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->OnPlayerChange(PlaceCounter);
    if (auto* host = dynamic_cast<FRTable*>(m_Engine); host && host->scene)
        host->scene->onPlayerChange(PlaceCounter);
    EmitSignal(s_place, Qv::s64(PlaceCounter));
    // A place the lists do not hold (no reset since the game began, or
    // lists changed by the logic) hands out no score.
    if (PlaceCounter >= 0 && PlaceCounter < 4 && PlaceCounter < Players.getCount()) {
        // Places lead to scores through the player index. With scores 300, 100, 200 place 0 holds
        // player 1, so player1_score carries 100: the number in the signal name is the place, not
        // the player.
        const Qv::s64 player = Players[PlaceCounter];
        if (player >= 0 && player < Scores.getCount())
            EmitSignal(s_player1_score + PlaceCounter, Scores[Qv::s32(player)]);
    }
    // The counter moves on after the signals, so place and score belong together. With three
    // players the calls hand out 0, 1, 2 and then 0 again. Without a ball manager there is no
    // wrap, and the count runs on until the next reset.
    ++PlaceCounter;
    if (ballManager && PlaceCounter == ballManager->Players)
        PlaceCounter = 0;
}

FR_NODE_BEGIN(Ranking, "Ranking")
    FR_PROP(PlaceCounter, FRIntPVP, 0, 3);
    FR_PROP(Players, FRInt64ArrayPVP, FRKeepDefault(), 3);
    FR_PROP(Scores, FRInt64ArrayPVP, FRKeepDefault(), 3);
    FR_SLOT("reset", Onreset);
    FR_SLOT("getNext", OngetNext);
    FR_SIGNAL(s_place, "place", "Qv::s64");
    // Keep these four signals together and in this order, because OngetNext adds the place to
    // s_player1_score to find the right one.
    FR_SIGNAL(s_player1_score, "player1_score", "Qv::s64");
    FR_SIGNAL(s_player2_score, "player2_score", "Qv::s64");
    FR_SIGNAL(s_player3_score, "player3_score", "Qv::s64");
    FR_SIGNAL(s_player4_score, "player4_score", "Qv::s64");
FR_NODE_END()
