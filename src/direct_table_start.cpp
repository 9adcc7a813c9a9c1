#include "direct_table_start.h"

#include <cstdio>

#include "headless_game.h"
#include "online_services.h"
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

namespace {

// The start-game process made the table's flow object: it is the one played,
// with the program player's fixed seed when asked.
void TableCreated(GameFlowObject_Table* table)
{
    if (DirectTableStartObject::s_Settings.fixedSeed)
        table->fixRandomSeed(kProgramPlayerSeed);
    // No menus wait for it: a table that does not load ends the run.
    table->setRefusable(false);
    DirectTableStartObject::s_StartedTable = table;
}

} // namespace

void DirectTableStartObject::process(float)
{
    if (m_Started)
        return;
    m_Started = true;
    const DirectTableStartSettings& settings = s_Settings;
    // The description to start, of a table that can be started.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(settings.table);
    const TableInfo* info = entry ? entry->GetTableInfo(cTableInfoBase::kInstalled) : nullptr;
    if (!info) {
        std::fflush(stdout);
        std::fprintf(stderr, "zoruzoz: no table with context id %d in the catalogue\n", settings.table);
        s_Failed = true;
        return;
    }
    // The game starts as every game does, through the start-game process:
    // offline while the game server is not connected.
    const bool offline = GetOnlineServices().GetGameServerState() <= 1;
    if (!s_GameStart || !s_GameStart(settings.table, settings.players >= 2 ? settings.players : 0, offline,
                                     &TableCreated)) {
        std::fflush(stdout);
        std::fprintf(stderr, "zoruzoz: table %d did not start\n", settings.table);
        s_Failed = true;
    }
}

void DirectTableStartObject::render(Qv::Graphics& graphics)
{
    clearDisplayFrame(graphics);
}
