/*
 * Answers the HUD's questions from the table and its ball manager at the moment of asking, so
 * apart from the leader score no game state is copied here. The meta game and its handle point at
 * each other, and each destructor clears the other's pointer. The table comes from the flow
 * object's host, looked up when the handle is made and again when loading finishes. While no table
 * is known, the queries fall back to 0 or -1.
 */
#include "HotSeatMetaGame.h"

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "table_flow.h"

namespace {

BallManager* BallsOf(FRTable* table) { return table ? table->GetBallManager() : nullptr; }

} // namespace

cHotSeatMetaGameInterface::cHotSeatMetaGameInterface(FRTable* table, cHotSeatMetaGame* game)
    : m_Table(table), m_Game(game)
{
}

cHotSeatMetaGameInterface::~cHotSeatMetaGameInterface()
{
    if (m_Game)
        m_Game->m_Interface = nullptr;
}

int cHotSeatMetaGameInterface::CurrentPlayer() const
{
    // The table may have been made after the handle: the meta game knows it
    // once loading has finished.
    FRTable* table = m_Table ? m_Table : (m_Game ? m_Game->m_Table : nullptr);
    const BallManager* balls = BallsOf(table);
    return balls ? balls->Player : -1;
}

// The test for a negative number keeps -1 from matching the -1 that CurrentPlayer gives without a
// ball manager.
bool cHotSeatMetaGameInterface::IsMe(int player) const { return player >= 0 && player == CurrentPlayer(); }

int cHotSeatMetaGameInterface::GetMyColor() const { return CurrentPlayer(); }

cHotSeatMetaGame::cHotSeatMetaGame(GameFlowObject_Table* owner) : m_Owner(owner) {}

cHotSeatMetaGame::~cHotSeatMetaGame()
{
    // The table deletes the handle; it only forgets this meta game.
    if (m_Interface)
        m_Interface->m_Game = nullptr;
}

FRTable* cHotSeatMetaGame::OwnerHost() const { return m_Owner ? m_Owner->getHost() : nullptr; }

cZoruzozMetaGameInterface* cHotSeatMetaGame::CreateInterface()
{
    if (!m_Interface)
        m_Interface = new cHotSeatMetaGameInterface(OwnerHost(), this);
    return m_Interface;
}

void cHotSeatMetaGame::OnLoadingFinished()
{
    m_Loaded = 1;
    m_Table = OwnerHost();
    // A handle made before the host existed holds null and is filled in now; one that has a table
    // keeps it.
    if (m_Interface && !m_Interface->m_Table)
        m_Interface->m_Table = m_Table;
    Restart();
}

int cHotSeatMetaGame::GetMemberNum() const { return m_Table ? m_Table->playerCount : 0; }

Qv::s32 cHotSeatMetaGame::GetPlayersPresenceMask() const
{
    const int members = GetMemberNum();
    // Three players give (1 << 3) - 1 = 7, which is bits 0 to 2. The upper bound keeps the shift
    // within a signed 32-bit value.
    return members > 0 && members < 31 ? (Qv::s32(1) << members) - 1 : 0;
}

Qv::s64 cHotSeatMetaGame::GetScoreOf(int member) const
{
    BallManager* balls = BallsOf(m_Table);
    if (!balls || member < 0)
        return 0;
    return static_cast<Qv::s64>(balls->GetPlayerScore(static_cast<unsigned>(member)));
}

Qv::s64 cHotSeatMetaGame::GetLeaderScore() const { return m_Table ? m_Table->GetScore() : 0; }

void cHotSeatMetaGame::PostProcess(float, bool)
{
    const Qv::s64 score = GetLeaderScore();
    m_LeaderScore = score != 0 ? score : 1;
}
