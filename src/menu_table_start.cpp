/*
 * Start puts the hook object into the start-game process and then asks that process for a game;
 * the process comes back through the hooks for the table's flow object and, later, for its
 * loading. Apart from creation, the hooks deal with the one table in
 * GameFlowObject_Table::m_Instance, so any other pointer counts as not alive. A refused start ends
 * in a null flow object.
 */
#include "menu_table_start.h"

#include "Standins/Screens/StartGameProcess.h"
#include "base/format.h"
#include "game_flow.h"
#include "table_flow.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace MenuTableStart {

namespace {

class cTableHooks : public cStartGameTableHooks {
public:
    GameFlowObject* CreateTableFlowObject(int tableId, int gameType, bool, bool) override
    {
        return MenuTableStart::CreateTableFlowObject(tableId, gameType);
    }
    bool IsTableAlive(const GameFlowObject* object) const override
    {
        // Compares addresses without reading the object, so a pointer kept from an earlier table
        // can be asked about.
        return object && GameFlowObject_Table::m_Instance == object;
    }
    bool IsTableLoaded(const GameFlowObject* object) const override
    {
        return IsTableAlive(object) && GameFlowObject_Table::m_Instance->isInitialized();
    }
    void FinishTableLoading(GameFlowObject* object) override
    {
        if (IsTableAlive(object))
            GameFlowObject_Table::m_Instance->FinishLoading();
    }
};

cTableHooks gHooks;

} // namespace

void Install() { cMEKStartGameBaseProcess::SetTableHooks(&gHooks); }

bool Start(int tableId, int gameType, bool offline, bool restart)
{
    Install();
    return cMEKStartGameBaseProcess::Create(tableId, gameType, offline, restart);
}

GameFlowObject* CreateTableFlowObject(int tableId, int gameType)
{
    // Tested before the lookup and the allocation, so a refusal here leaves nothing to undo.
    if (gameFlow.isChanging()) {
        log_tableflow.log_(Qv::LogWarning, "table %n: a flow change is under way; the game does not start",
                           Qv::fs32(tableId));
        return nullptr;
    }
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    const TableInfo* info = entry ? entry->GetTableInfo(4) : nullptr;
    if (!info) {
        log_tableflow.log_(Qv::LogError, "table %n is not in the catalogue; the game does not start",
                           Qv::fs32(tableId));
        return nullptr;
    }
    auto* table = new GameFlowObject_Table;
    // Until the table accepts its data it still belongs to this function, which deletes it on
    // refusal.
    if (!table->setMetaInfo(*info, gameType, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"))) {
        delete table;
        return nullptr;
    }
    return table;
}

} // namespace MenuTableStart
