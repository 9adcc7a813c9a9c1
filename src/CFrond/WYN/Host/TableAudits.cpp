/*
 * Passes the audit questions on to the table it was given and answers 0 or an empty text while no
 * table is set, so a menu can ask at any time.
 */
#include "CFrond/WYN/Host/TableAudits.h"

#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/WYN.h"

int FRTableAudits::GetStatsNum() const
{
    return m_table ? m_table->GetStatsNum() : 0;
}

FRUcs2 FRTableAudits::GetStatName(int index)
{
    return m_table ? m_table->GetStatName(index) : FRUcs2();
}

FRUcs2 FRTableAudits::GetStatValue(int index, int allTime)
{
    return m_table ? m_table->GetStatValue(index, allTime) : FRUcs2();
}

void FRTableAudits::ClearAudits()
{
    if (!m_table)
        return;
    // With neither an operator menu nor a settings handler the call changes nothing.
    if (m_table->operatorMenu)
        m_table->operatorMenu->ResetBookings();
    else if (m_table->settingsHandler)
        // A logic without an operator menu keeps its audits all the same.
        m_table->settingsHandler->Reset(false);
}
