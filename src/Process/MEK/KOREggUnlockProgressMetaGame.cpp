/*
 * Follows a single game's running score and cuts it into ball scores for the unlock-progress
 * handler. The table reports through the interface handle, whose SetScore writes straight into the
 * meta game's fields; the ball-out event then passes the ball score on and makes the current score
 * the new base. Ball-outs are heard only after OnLoadingFinished has run. The unlock state read at
 * each restart and the handler's present state give the step counts before and after the game.
 */
#include "Process/MEK/KOREggUnlockProgressMetaGame.h"

#include <cstdio>

#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "base/format.h"
#include "base/log.h"

extern Qv::Log log_eggprogress;

namespace {

// A question only a multi-player meta game answers: no answer, one line.
void NotAvailable(const char* operation)
{
    log_eggprogress.log_(Qv::LogWarning, "egg unlock meta game: %n has no answer for a single game",
                         Qv::PureString(operation));
}

} // namespace

cKOREggUnlockProgressMetaGameInterface::~cKOREggUnlockProgressMetaGameInterface()
{
    if (m_Game)
        m_Game->m_Interface = nullptr;
}

void cKOREggUnlockProgressMetaGameInterface::SetScore(long long score)
{
    if (!m_Game)
        return;
    // After a ball-out at 5,000,000, a running score of 7,500,000 makes a ball score of 2,500,000.
    m_Game->m_CurrentScore = score;
    // Wrapping like the table's 64-bit score, without undefined overflow.
    m_Game->m_BallScore =
        static_cast<Qv::s64>(static_cast<Qv::u64>(score) - static_cast<Qv::u64>(m_Game->m_ScoreAtLastBallOut));
}

void cKOREggUnlockProgressMetaGameInterface::OnSingleGameEnd(bool legal, long long score, long long, long long)
{
    if (legal && m_Game)
        EggUnlockProgressHandler().OnSingleGameEnd(m_Game->m_TableId, score);
}

cKOREggUnlockProgressMetaGame::cKOREggUnlockProgressMetaGame(int tableId)
    : m_TableId(tableId), m_Interface(new cKOREggUnlockProgressMetaGameInterface(this))
{
    s_Current = this;
}

cKOREggUnlockProgressMetaGame::~cKOREggUnlockProgressMetaGame()
{
    // A newer meta game may already have taken this place in its constructor, and that one must
    // stay.
    if (s_Current == this)
        s_Current = nullptr;
    m_BallOutHandler.Unregister();
    // m_Interface is null here when the handle went first, as its destructor clears it.
    if (!m_Interface)
        return;
    if (m_InterfaceHandedOut)
        m_Interface->m_Game = nullptr;
    else
        delete m_Interface;
}

cZoruzozMetaGameInterface* cKOREggUnlockProgressMetaGame::CreateInterface()
{
    if (m_Interface)
        m_InterfaceHandedOut = true;
    return m_Interface;
}

void cKOREggUnlockProgressMetaGame::OnLoadingFinished()
{
    m_BallOutHandler.Register(TelemetryHandler::Get()->ballOut,
                              Qv::Delegate<void()>::create<&cKOREggUnlockProgressMetaGame::OnBallout>(this));
    Restart();
}

void cKOREggUnlockProgressMetaGame::Restart()
{
    m_CurrentScore = 0;
    m_BallScore = 0;
    m_ScoreAtLastBallOut = 0;
    m_BallScores.resize(0);
    m_StartingState = static_cast<Qv::u8>(EggUnlockProgressHandler().GetTableEggUnlockProgress(m_TableId));
}

void cKOREggUnlockProgressMetaGame::OnBallout()
{
    // The report has to precede the reset below, which wipes the ball score. The ball score then
    // stays 0 until the next SetScore measures from the new base.
    EggUnlockProgressHandler().OnBallout(m_TableId, m_BallScore);
    m_BallScores.add(m_BallScore);
    m_BallScore = 0;
    m_ScoreAtLastBallOut = m_CurrentScore;
}

int cKOREggUnlockProgressMetaGame::CountSteps(int state)
{
    int steps = 0;
    // Stops at the first clear bit: 0x07 gives 3, 0x05 gives 1 although bit 2 is set, and 0x80
    // gives 0.
    while (steps < 3 && (state & (1 << steps)) != 0)
        ++steps;
    return steps;
}

int cKOREggUnlockProgressMetaGame::GetStartingProgress() const { return CountSteps(m_StartingState); }

int cKOREggUnlockProgressMetaGame::GetResultProgress() const
{
    return CountSteps(EggUnlockProgressHandler().GetTableEggUnlockProgress(m_TableId));
}

int cKOREggUnlockProgressMetaGame::GetColorOf(int) const
{
    NotAvailable("GetColorOf");
    return 0;
}
Qv::s64 cKOREggUnlockProgressMetaGame::GetScoreOf(int) const
{
    NotAvailable("GetScoreOf");
    return 0;
}
Qv::String cKOREggUnlockProgressMetaGame::GetNameOf(int) const
{
    NotAvailable("GetNameOf");
    return Qv::String();
}
Qv::s64 cKOREggUnlockProgressMetaGame::GetLeaderScore() const
{
    NotAvailable("GetLeaderScore");
    return 0;
}
float cKOREggUnlockProgressMetaGame::GetElapsedTime() const
{
    NotAvailable("GetElapsedTime");
    return 0.0f;
}
float cKOREggUnlockProgressMetaGame::GetTimeLeft() const
{
    NotAvailable("GetTimeLeft");
    return 0.0f;
}
