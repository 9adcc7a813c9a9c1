// The running table game as the touch plunger sees it: the logic, the
// description and the game-running flag of its main table or of split
// play's second table.
#include "CFrond/WYN/WYN.h"
#include "TOV_GUI/Components/InGamePlungerTable.h"
#include "play_table.h"
#include "table_flow.h"

namespace {

class TableFlowPlungerTable : public cInGamePlungerTable {
public:
    explicit TableFlowPlungerTable(bool second) : m_Second(second) {}

    FREngine* GetLogicEngine() const override { return host(); }
    const TableInfo* GetTableInfo() const override
    {
        FRTable* table = host();
        if (!table)
            return nullptr;
        return table->tableInfo ? table->tableInfo : &GameFlowObject_Table::m_Instance->getTableInfo();
    }
    bool IsGameRunning() const override
    {
        FRTable* table = host();
        return table && table->GetPlayTable() && table->GetPlayTable()->gameStarted;
    }

private:
    FRTable* host() const
    {
        const GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
        if (!flow)
            return nullptr;
        return m_Second ? flow->getSecondHost() : flow->getHost();
    }

    bool m_Second;
};

cInGamePlungerTable* FindTable(bool second)
{
    static TableFlowPlungerTable mainTable(false);
    static TableFlowPlungerTable secondTable(true);
    if (!GameFlowObject_Table::m_Instance)
        return nullptr;
    cInGamePlungerTable* table = second ? &secondTable : &mainTable;
    return table->GetLogicEngine() ? table : nullptr;
}

// The table host installs its answer when the program loads it.
struct InstallFinder {
    InstallFinder() { cInGamePlungerTable::SetFinder(&FindTable); }
} s_InstallFinder;

} // namespace
