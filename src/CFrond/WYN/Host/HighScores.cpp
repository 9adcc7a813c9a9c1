/*
 * Answers the rules' questions about the local high scores and decides whether a player's score
 * earns a place. Requests arrive as slots and the answers leave as signals, read from the host's
 * list at that moment. An evaluation ends in exactly one of two signals, inputInitial or
 * notHighScore, so rules waiting for the outcome can rely on getting one. This code does not
 * insert the score itself.
 */
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/TableRuleObjects.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Host/TableHost.h"
#include "play_table.h"

namespace {
using WYNHost::HostOf;

// The host's list as the rules see it: empty while the game's tweaks
// disable local high scores.
int EntryCount(const FRTable& host)
{
    return host.tweaks.localHighScores ? host.localHighScores.getCount() : 0;
}
} // namespace

// --- HighScoreInterface

FR_NODE_BEGIN(HighScoreInterface, "HighScoreInterface")
    FR_SLOT("getNumOfHighScores", OnGetNumOfHighScores);
    FR_SLOT("reset", OnReset);
    FR_SLOT("getScore", OnGetScore);
    FR_SLOT("getInitial", OnGetInitial);
    FR_SLOT("evaluateHighScore", OnEvaluateHighScore);
    FR_SIGNAL(s_numOfHighScores, "numOfHighScores", "Qv::s64");
    FR_SIGNAL(s_score, "score", "Qv::s64");
    FR_SIGNAL(s_initial, "initial", "FRUcs2");
    FR_SIGNAL(s_inputInitial, "inputInitial", "Qv::s64");
    FR_SIGNAL(s_notHighScore, "notHighScore", "void");
FR_NODE_END()

void HighScoreInterface::OnGetNumOfHighScores()
{
    const FRTable* host = HostOf(*this);
    EmitSignal(s_numOfHighScores, Qv::s64(host ? EntryCount(*host) : 0));
}

void HighScoreInterface::OnGetScore(const Qv::s64& index)
{
    const FRTable* host = HostOf(*this);
    // An index outside the list gets no signal at all. The test is made on the 64-bit value,
    // before the cast, so 4294967296 cannot wrap round to entry 0.
    if (host && index >= 0 && index < host->localHighScores.getCount())
        EmitSignal(s_score, host->localHighScores[static_cast<Qv::s32>(index)].score);
}

void HighScoreInterface::OnGetInitial(const Qv::s64& index)
{
    const FRTable* host = HostOf(*this);
    if (!host || index < 0 || index >= host->localHighScores.getCount())
        return;
    const Qv::PureUcs2 name = host->localHighScores[static_cast<Qv::s32>(index)].name;
    FRUcs2 initials;
    initials.Set(name.units(), static_cast<unsigned>(name.length()));
    EmitSignal(s_initial, initials);
}

void HighScoreInterface::OnEvaluateHighScore(const Qv::s64& player)
{
    FRTable* host = HostOf(*this);
    if (!host || !host->tweaks.localHighScores) {
        EmitSignal(s_notHighScore);
        return;
    }
    // Without a ball manager the score counts as 0.
    const Qv::s64 score = host->ballManager ? static_cast<Qv::s64>(host->ballManager->GetPlayerScore(static_cast<unsigned>(player))) : 0;
    const Qv::s32 count = host->localHighScores.getCount();
    // While the list has room any score enters, even 0. In a full list a tie is not enough: with a
    // lowest entry of 100, a score of 100 stays out and 101 enters. The comparison is unsigned.
    bool enters = count < kListSize;
    // A full list takes a score above any of its entries, that is above
    // its lowest one.
    for (Qv::s32 i = 0; i < count && !enters; ++i)
        enters = static_cast<Qv::u64>(score) > static_cast<Qv::u64>(host->localHighScores[i].score);
    if (enters)
        SignalHighScore(*host, player);
    else
        EmitSignal(s_notHighScore);
}

void HighScoreInterface::SignalHighScore(FRTable& host, Qv::s64 player)
{
    const int p = static_cast<int>(player);
    PlayTable* scene = host.GetPlayTable();
    // The scene, the display colour and the interface are switched to the player before the signal
    // goes out, so whatever inputInitial starts already runs for that player.
    scene->onPlayerChange(p);
    host.SetMultiDotmatrixColor(scene->multiPlayerIndex(p));
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->OnPlayerChange(p);
    EmitSignal(s_inputInitial, player);
}

// --- DefaultHighScoreTable

FR_NODE_BEGIN(DefaultHighScoreTable, "DefaultHighScoreTable")
    FR_PROP_FAMILY_FROM("Entry_", 0, Entry, FRUcs2PVP, "", 2);
FR_NODE_END()

// --- HowToPlayInterface

FR_NODE_BEGIN(HowToPlayInterface, "HowToPlayInterface")
    FR_SIGNAL(s_start, "start", "void");
    FR_SIGNAL(s_page, "page", "Qv::s64");
    FR_SIGNAL(s_finish, "finish", "void");
FR_NODE_END()
