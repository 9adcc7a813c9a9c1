/*
 * Answers over signals whether the table's rules count right now: both nodes ask
 * TableRulesAvailable, one with its multiplayer conditions and the other with its single-player
 * ones, which also gate the report of an earned achievement to the play table.
 */
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/TableRuleObjects.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Nudge.h"
#include "play_table.h"

bool TableRulesAvailable(FRTable* host, bool multiplayer)
{
    if (!host || !host->IsFactorySettings() || host->GetLegalState() != 0)
        return false;
    // Modes 1 and -1 pass here; the other branch wants mode 0 with exactly one player, so mode 0
    // with two players fails both.
    if (multiplayer) {
        if (host->tableMode != 1 && host->tableMode != -1)
            return false;
    } else if (host->tableMode != 0 || host->playerCount != 1) {
        return false;
    }
    // Without a nudge manager the table cannot tilt.
    const NudgeManager* nudge = host->nudgeManager;
    // With a limit of 3, a Tilt of 2 passes and 3 fails; a limit below 1 cannot be reached by
    // counting.
    return !nudge || nudge->tiltLimit < 1 || nudge->Tilt < nudge->tiltLimit;
}

// --- LegalStateChecker

FR_NODE_BEGIN(LegalStateChecker, "LegalStateChecker")
    FR_SLOT("getAvailabilityStatus", OnGetAvailabilityStatus);
    FR_SIGNAL(s_availailityStatus, "availailityStatus", "bool");
FR_NODE_END()

void LegalStateChecker::OnGetAvailabilityStatus()
{
    EmitSignal(s_availailityStatus, TableRulesAvailable(dynamic_cast<FRTable*>(m_Engine), true));
}

// --- AchievementAndTrophyBox

FR_NODE_BEGIN(AchievementAndTrophyBox, "AchievementAndTrophyBox")
    FR_PROP(index, FRInt64PVP, Qv::s64(-9223372036854775807LL - 1), 2);
    FR_SLOT("earned", OnEarned);
    FR_SLOT("getAvailabilityStatus", OnGetAvailabilityStatus);
    FR_SIGNAL(s_availailityStatus, "availailityStatus", "bool");
FR_NODE_END()

void AchievementAndTrophyBox::OnEarned()
{
    FRTable* host = dynamic_cast<FRTable*>(m_Engine);
    // A null host fails this check, so the next line can use it.
    if (TableRulesAvailable(host, false))
        host->GetPlayTable()->achievementEarned(static_cast<Qv::s32>(index));
}

void AchievementAndTrophyBox::OnGetAvailabilityStatus()
{
    EmitSignal(s_availailityStatus, TableRulesAvailable(dynamic_cast<FRTable*>(m_Engine), false));
}
