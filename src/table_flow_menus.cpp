// What the pause menus do to the running table game through its logic host.
#include "CFrond/WYN/WYN.h"
#include "play_table.h"
#include "table_flow.h"

void GameFlowObject_Table::OpenRunningOperatorMenu()
{
    if (m_host)
        m_host->OpenOperatorMenu();
}

void GameFlowObject_Table::RunningTableGuideStart()
{
    if (m_host)
        m_host->HowToPlayStart();
}

void GameFlowObject_Table::RunningTableGuidePage(int page)
{
    if (m_host)
        m_host->HowToPlayPage(page);
}

void GameFlowObject_Table::RunningTableGuideFinish()
{
    if (m_host)
        m_host->HowToPlayFinish();
}

void GameFlowObject_Table::SetRunningArmSensitivity(float sensitivity)
{
    // Both tables of split play are the one player's.
    if (m_host)
        m_host->SetArmSensitivity(sensitivity);
    // The second host is tested on its own, since a game without split play has none.
    if (m_secondHost)
        m_secondHost->SetArmSensitivity(sensitivity);
}

// The pointer leads into the play table itself, so writes through it change the running table and
// it must not be kept beyond that table's life. Null without a host or play table.
sViewportDefinition* GameFlowObject_Table::GetRunningViewport()
{
    PlayTable* play = m_host ? m_host->GetPlayTable() : nullptr;
    return play ? &play->m_viewport : nullptr;
}

// False both when no host runs and when the host itself reports failure; without a host nothing is
// written to the buffer.
bool GameFlowObject_Table::StoreRunningState(DataBufferIOHandler& out)
{
    return m_host && m_host->GetStoredState(out, false);
}

bool GameFlowObject_Table::RestoreRunningState(DataBufferIOHandler& in)
{
    return m_host && m_host->SetStoredState(in, false);
}
