/*
 * Answers the in-game HUD's questions from the running table game and hands its drawing requests
 * on to that game. The object keeps no state: a call starts from the flow object's instance and,
 * for table data, goes on through its host to the play table, so no pointer outlives a table.
 * Where a link of that chain is missing, queries return a neutral value and commands do nothing.
 * The notify counter, the meta game and the drawing under the GUI need only the flow object, so
 * they work without a play table.
 */
#include "table_flow_hud.h"

#include "CFrond/WYN/WYN.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "Game/TOVGame.h"
#include "display_manager.h"
#include "play_table.h"
#include "table_flow.h"

namespace {

class TableFlowHudTable : public cInGameHudTable {
public:
    int GetDMSize() const override { return table() ? table()->GetDMSize() : 0; }
    int GetDMPos() const override { return table() ? table()->GetDMPos() : 0; }
    void SetDotMatrixMaterial(signed char size, Qv::EffectMaterial* material) override
    {
        if (PlayTable* scene = table())
            scene->setDotMatrixMaterial(size, material);
    }
    int GetGameType() const override { return table() ? table()->getGameType() : 0; }
    int GetOperatorMenuMode() const override { return table() ? table()->m_operatorMenuMode : 0; }
    int GetOperatorMenuDMSize() const override { return table() ? table()->m_dmdSizeOverride : 0; }
    int GetOperatorMenuDMPos() const override { return table() ? table()->m_dmdPositionOverride : -1; }
    bool IsDotMatrixVisible() const override { return table() && table()->m_dmdVisible; }
    bool IsGameRunning() const override { return table() && table()->gameStarted; }
    // Without a table the digit is -1, which stays distinct from a real digit 0.
    int GetCountdownDigit() const override { return table() ? table()->countdownDigit : -1; }
    float GetCountdownScale() const override { return table() ? table()->countdownScale : 1.0f; }
    bool IsBuyInPurchaseRunning() const override
    {
        const PlayTable* scene = table();
        return scene && scene->buyIn && scene->buyIn->IsPurchaseInProgress();
    }
    bool IsNotifyCounterActive() const override
    {
        return GameFlowObject_Table::m_Instance && GameFlowObject_Table::m_Instance->getPauseMenu().IsNotifyCounterActive();
    }
    cZoruzozMetaGameInterface* GetMetaGameInterface() const override
    {
        return table() ? table()->m_multiplayer : nullptr;
    }
    cZoruzozMetaGame* GetMetaGame() const override
    {
        return GameFlowObject_Table::m_Instance ? GameFlowObject_Table::m_Instance->getMetaGame() : nullptr;
    }
    Qv::String GetTablePath() const override { return table() ? table()->tablePath() : Qv::String(); }
    void SetDefaultViewport(int width, int height) override
    {
        PlayTable* scene = table();
        // Both sizes must be positive: a zero height would divide by zero in the aspect ratio. A
        // refused call leaves the old viewport whole.
        if (!scene || width <= 0 || height <= 0)
            return;
        scene->m_viewport.x = 0;
        scene->m_viewport.y = 0;
        scene->m_viewport.width = width;
        scene->m_viewport.height = height;
        scene->m_viewport.aspectRatio = float(width) / float(height);
        // Clearing custom matters later: GameFlowObject_Table::onResolutionChanged resets only
        // viewports that have it set.
        scene->m_viewport.custom = 0;
    }

    void PreRenderTable() override
    {
        if (PlayTable* scene = table())
            scene->prerender();
    }
    void RenderTable() override
    {
        GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
        if (Qv::Graphics* graphics = displayManager.getGraphics(); flow && graphics)
            flow->renderTableUnderGUI(*graphics);
    }

private:
    // Null when the flow object, its host or the host's play table is missing, so callers test the
    // result before use.
    static PlayTable* table()
    {
        const GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
        return flow && flow->getHost() ? flow->getHost()->GetPlayTable() : nullptr;
    }
};

} // namespace

cInGameHudTable& TableFlowHud()
{
    // Built at the first call and kept until the program ends, so the reference stays good from
    // one table to the next.
    static TableFlowHudTable hud;
    return hud;
}
