#include "direct_table_start.h"

#include <cstdio>

#include "headless_game.h"
#include "table_flow.h"
#include "table_info.h"
#include "table_info_holder.h"

DirectTableStartObject::DirectTableStartObject()
{
    ++s_Created;
}

Qv::s32 DirectTableStartObject::addTo(Qv::LoadRepository&)
{
    return 0;
}

void DirectTableStartObject::process(float)
{
    if (m_Started)
        return;
    m_Started = true;
    const DirectTableStartSettings& settings = s_Settings;
    // The description to start, of a table that can be started.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(settings.table);
    const TableInfo* info = entry ? entry->GetTableInfo(4) : nullptr;
    if (!info) {
        std::fflush(stdout);
        std::fprintf(stderr, "zoruzoz: no table with context id %d in the catalogue\n", settings.table);
        s_Failed = true;
        return;
    }
    auto* table = new GameFlowObject_Table;
    table->setMetaInfo(*info, settings.players >= 2 ? settings.players : 0, Qv::PureString("table.qvm"),
                       Qv::PureString("score.qvm"));
    if (settings.fixedSeed)
        table->fixRandomSeed(kProgramPlayerSeed);
    if (!gameFlow.changeTo(table))
        return;
    s_StartedTable = table;
    // Nothing else of the start-game process is waited for.
    table->FinishLoading();
}

void DirectTableStartObject::render(Qv::Graphics& graphics)
{
    clearDisplayFrame(graphics);
}
