// What the meta-game layers read of the running table game: each layer's
// table (its logic host's scene) and the game's meta game. Installed for the
// life of the program; without a table flow object it answers "no table".
#include "CFrond/WYN/WYN.h"
#include "TOV_GUI/Layers/MetaGameInfoLayer.h"
#include "play_table.h"
#include "table_flow.h"

namespace {

class TableFlowMetaQuery : public cMetaGameInfoLayer::cTableQuery {
public:
    TableFlowMetaQuery() { Set(this); }

    int GetDMSize(FRTable* host) const override { return table(host) ? table(host)->GetDMSize() : 0; }
    bool IsDotMatrixVisible(FRTable* host) const override { return table(host) && table(host)->m_dmdVisible; }
    bool IsGameRunning(FRTable* host) const override { return table(host) && table(host)->gameStarted; }
    cZoruzozMetaGame* GetMetaGame() const override
    {
        return GameFlowObject_Table::m_Instance ? GameFlowObject_Table::m_Instance->getMetaGame() : nullptr;
    }

private:
    // Only a host of the running flow object counts: a layer outliving its
    // table reads nothing of it.
    static PlayTable* table(FRTable* host)
    {
        const GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
        if (!host || !flow || (host != flow->getHost() && host != flow->getSecondHost()))
            return nullptr;
        return host->GetPlayTable();
    }
};

TableFlowMetaQuery s_Query;

} // namespace
