/*
 * Joins the table game's flow object to the GUI through a set of adapters. A static installer
 * registers a factory for one GUITableFlowScreens per flow object, a finder for the plunger's
 * table and the query that the meta-game layers read. From then on the flow object drives its
 * pause menu through the TableFlowScreens interface, and the menus reach back into the game
 * through the running-game adapter. The HUD, plunger and meta-layer adapters keep no pointer to a
 * flow object: they look up GameFlowObject_Table::m_Instance on each call and fall back to
 * defaults when it is null.
 */
#include "TOV_GUI/TableFlowScreens.h"

#include "CFrond/WYN/Host/TableAudits.h"
#include "CFrond/WYN/WYN.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Components/InGamePlungerTable.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/Layers/MetaGameInfoLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "display_manager.h"
#include "play_table.h"
#include "table_flow.h"
#include "table_flow_screens.h"

namespace {

// The running game as the menu screens ask it: the flow object the screens
// were made for, with their pause menu.
class FlowRunningGame final : public cRunningTableGame {
public:
    FlowRunningGame(GameFlowObject_Table& flow, cGUIPauseMenuObject& menu) : m_Flow(flow), m_Menu(menu) {}

    int GetRunningGameType() const override { return m_Flow.GetRunningGameType(); }
    bool HasActiveBooster() const override { return m_Flow.HasActiveBooster(); }
    bool HasPlayTable() const override { return m_Flow.HasPlayTable(); }
    bool IsGameInProgress() const override { return m_Flow.IsGameInProgress(); }
    bool HasTableGuideState() const override { return m_Flow.HasTableGuideState(); }
    bool IsInitialsEntryOpen() const override { return m_Flow.IsInitialsEntryOpen(); }
    long long GetRunningGameScore() const override { return m_Flow.GetRunningGameScore(); }
    long long GetRunningBallScore() const override { return m_Flow.GetRunningBallScore(); }
    const TableInfo* GetRunningTableInfo() const override { return m_Flow.GetRunningTableInfo(); }
    int GetRunningTableID() const override { return m_Flow.GetRunningTableID(); }
    void ResetRunningBoosters() override { m_Flow.ResetRunningBoosters(); }
    void RestartRunningGame() override { m_Flow.RestartRunningGame(); }
    // The one answer that does not come from the flow object: the menu belongs to the screens and
    // is passed in by reference.
    cGUIPauseMenuObject* GetRunningPauseMenu() override { return &m_Menu; }
    void OpenRunningOperatorMenu() override { m_Flow.OpenRunningOperatorMenu(); }
    void RunningTableGuideStart() override { m_Flow.RunningTableGuideStart(); }
    void RunningTableGuidePage(int page) override { m_Flow.RunningTableGuidePage(page); }
    void RunningTableGuideFinish() override { m_Flow.RunningTableGuideFinish(); }
    void SetTableGuideRunning(bool running) override { m_Flow.SetTableGuideRunning(running); }
    bool IsTableGuideRunning() const override { return m_Flow.IsTableGuideRunning(); }
    void HoldTableGuideState(DataBuffer* buffer) override { m_Flow.HoldTableGuideState(buffer); }
    void SetRunningArmSensitivity(float sensitivity) override { m_Flow.SetRunningArmSensitivity(sensitivity); }
    sViewportDefinition* GetRunningViewport() override { return m_Flow.GetRunningViewport(); }
    bool StoreRunningState(DataBufferIOHandler& out) override { return m_Flow.StoreRunningState(out); }
    bool RestoreRunningState(DataBufferIOHandler& in) override { return m_Flow.RestoreRunningState(in); }
    cRunningTableAudits* GetRunningAudits() override { return m_Flow.GetRunningAudits(); }
    const cCompetitionStat* GetRunningCompetitionStat() const override { return m_Flow.GetRunningCompetitionStat(); }

private:
    GameFlowObject_Table& m_Flow;
    cGUIPauseMenuObject& m_Menu;
};

// The flow object's GUI: its pause menu object, which it makes the table's
// pause menu, and its running game, which it makes the menus' running one.
class GUITableFlowScreens final : public TableFlowScreens {
public:
    // Publishes this object's parts as the current running game, HUD table and pause menu. The
    // constructor of a later flow object's screens overwrites all three, so the destructor has to
    // compare before it clears anything.
    explicit GUITableFlowScreens(GameFlowObject_Table& flow) : m_Flow(flow), m_Running(flow, m_Menu)
    {
        cRunningTableGame::Set(&m_Running);
        cInGameHudTable::Set(&TableFlowHud());
        cTablePauseMenuInterface::SetCurrent(&m_Menu);
    }
    ~GUITableFlowScreens() override
    {
        // A flow object that was replaced as the instance leaves the HUD to
        // the one that replaced it.
        if (GameFlowObject_Table::m_Instance == &m_Flow && cInGameHudTable::Get() == &TableFlowHud())
            cInGameHudTable::Set(nullptr);
        // Withdraws this object's own menu only; the menu of a newer flow object stays current.
        if (cTablePauseMenuInterface::GetCurrent() == &m_Menu)
            cTablePauseMenuInterface::SetCurrent(nullptr);
    }

    void setGameMode(int gameType) override { m_Menu.SetGameMode(gameType); }
    void build() override { m_Menu.CreateFrom(Qv::PureString(cGUIPauseMenuObject::ConfigFile)); }
    void addTo(Qv::LoadRepository& repository) override { m_Menu.addTo(repository); }
    void initialize(Qv::UploadRepository& repository) override { m_Menu.initialize(repository); }
    void upload() override { m_Menu.upload(); }
    void postInitialize() override { m_Menu.postInitialize(); }
    void removeFrom() override { m_Menu.removeFrom(); }
    void destroy() override { m_Menu.destroy(); }
    void process(float dt) override
    {
        // Time reaches the menu only while it is active; loading, prerender and resolution changes
        // are passed on regardless.
        if (m_Menu.IsActive())
            m_Menu.process(dt);
    }
    void prerender() override { m_Menu.prerender(); }
    void onResolutionChanged() override { m_Menu.OnResolutionChanged(); }

    // The main host gets "MetaGameLayer1" with the number 2, the second host "MetaGameLayer2" with
    // 3. The layer is given the host's address, which TableFlowMetaQuery later checks before it
    // reads from it.
    void addMetaGameLayer(FRTable& host, bool second) override
    {
        m_Menu.AddGUILayer(new cMetaGameInfoLayer(Qv::PureString(second ? "MetaGameLayer2" : "MetaGameLayer1"),
                                                  second ? 3 : 2, &host));
    }
    void setTableBehind(bool behind) override { m_Menu.SetRenderTableBehind(behind); }
    void tellAchievementsUnreachable() override
    {
        // The box runs by itself (the process manager holds it) until answered.
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("ACHIEVEMENT_NOT_ACCESSIBLE_GAMECENTER"), 2, 1, 0);
        // A single choice with no function bound to it: nothing here waits for the answer.
        box->AddFunction(Qv::PureString("MBOK"), 0);
    }

    Qv::u32 frameFlags() const override { return m_Menu.GetRenderTargetFlags(); }
    bool tableIsTheFrame() const override { return m_Menu.RenderTable(); }
    bool isTablePaused() const override { return m_Menu.IsTablePaused(); }
    bool drawsTable() const override { return m_Menu.IsInGameGUIDrawingTable(); }
    void render(Qv::u32 flags) override
    {
        // Has to come before render(), which takes no flags itself.
        m_Menu.SetRenderFlags(flags);
        m_Menu.render();
    }
    // Over the finished table the GUI draws into the frame buffer as it is.
    bool composesFrame(Qv::u32 flags) const override
    {
        // renderOverTable adds the same flag. The two must stay alike, or this answer would
        // describe a different draw from the one that follows.
        return m_Menu.ComposesPrimary(flags | TOVGUIRender::CurrentFrameBuffer);
    }
    void renderOverTable(Qv::u32 flags) override { m_Menu.RenderGUIToPrimary(flags | TOVGUIRender::CurrentFrameBuffer); }

    // For TableFlowPauseMenu, which finds this class with a dynamic_cast.
    cGUIPauseMenuObject& menu() { return m_Menu; }

private:
    GameFlowObject_Table& m_Flow;
    // Declared before m_Running, which refers to it: members are destroyed in reverse order, so
    // the menu outlives the adapter.
    cGUIPauseMenuObject m_Menu;
    FlowRunningGame m_Running;
};

// The factory given to TableFlowScreens::install. The caller owns the result, which keeps a
// reference to flow and must not be used after it is gone.
std::unique_ptr<TableFlowScreens> MakeFlowScreens(GameFlowObject_Table& flow)
{
    return std::make_unique<GUITableFlowScreens>(flow);
}

// The play table of the instance's first host, or null.
PlayTable* FlowPlayTable()
{
    const GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    return flow && flow->getHost() ? flow->getHost()->GetPlayTable() : nullptr;
}

// The HUD's view of the main table; each reader tests for the table first, so it can be asked at
// any time. The defaults are not uniform: without a table the operator menu's position and the
// countdown digit are -1 and the countdown scale is 1, while the other numbers are 0.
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
    int GetCountdownDigit() const override { return table() ? table()->countdownDigit : -1; }
    float GetCountdownScale() const override { return table() ? table()->countdownScale : 1.0f; }
    bool IsBuyInPurchaseRunning() const override
    {
        const PlayTable* scene = table();
        // A table without a buyIn object counts as having no purchase running.
        return scene && scene->buyIn && scene->buyIn->IsPurchaseInProgress();
    }
    bool IsNotifyCounterActive() const override
    {
        // Asks the flow object's pause menu, not the play table, so it does not depend on a table
        // being there. A null instance may be passed on: TableFlowPauseMenu answers it with null.
        const cGUIPauseMenuObject* menu = TableFlowPauseMenu(GameFlowObject_Table::m_Instance);
        return menu && menu->IsNotifyCounterActive();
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
    // Lets the table fill the whole given area, starting at 0, 0. A width or height of zero or
    // less leaves the old viewport alone and keeps the division below from a zero height.
    void SetDefaultViewport(int width, int height) override
    {
        PlayTable* scene = table();
        if (!scene || width <= 0 || height <= 0)
            return;
        scene->m_viewport.x = 0;
        scene->m_viewport.y = 0;
        scene->m_viewport.width = width;
        scene->m_viewport.height = height;
        // Converted before dividing: 1920 by 1080 gives about 1.78, where an integer division
        // would give 1.
        scene->m_viewport.aspectRatio = float(width) / float(height);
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
        // Graphics is fetched in the initializer, before the test, and drawing needs both it and
        // the flow object.
        if (Qv::Graphics* graphics = displayManager.getGraphics(); flow && graphics)
            flow->renderTableUnderGUI(*graphics);
    }

private:
    static PlayTable* table() { return FlowPlayTable(); }
};

// What the meta-game layers read of the running table game: each layer's
// table (its logic host's scene) and the game's meta game; without a table
// flow object it answers "no table".
class TableFlowMetaQuery : public cMetaGameInfoLayer::cTableQuery {
public:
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
        // Compares addresses only, so a host that no longer exists is turned away without being
        // read. Null is refused first, since it would otherwise match an absent second host.
        if (!host || !flow || (host != flow->getHost() && host != flow->getSecondHost()))
            return nullptr;
        // Can still be null for a valid host, so the callers test the result again.
        return host->GetPlayTable();
    }
};

// The running table game as the touch plunger sees it: the logic, the
// description and the game-running flag of its main table or of split
// play's second table.
class TableFlowPlungerTable : public cInGamePlungerTable {
public:
    explicit TableFlowPlungerTable(bool second) : m_Second(second) {}

    FREngine* GetLogicEngine() const override { return host(); }
    const TableInfo* GetTableInfo() const override
    {
        FRTable* table = host();
        if (!table)
            return nullptr;
        // A host without a description of its own uses the flow object's. The instance needs no
        // test here, because host() gives a table only when there is one.
        return table->tableInfo ? table->tableInfo : &GameFlowObject_Table::m_Instance->getTableInfo();
    }
    bool IsGameRunning() const override
    {
        FRTable* table = host();
        // The host can exist before its play table does, so both are tested.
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

// Hands out one of two adapters that live as long as the program, so the pointer stays valid while
// its answers follow the current flow object. An adapter without a host is held back: asking for
// the second table of a game that has one table gives null.
cInGamePlungerTable* FindFlowPlungerTable(bool second)
{
    static TableFlowPlungerTable mainTable(false);
    static TableFlowPlungerTable secondTable(true);
    if (!GameFlowObject_Table::m_Instance)
        return nullptr;
    cInGamePlungerTable* table = second ? &secondTable : &mainTable;
    return table->GetLogicEngine() ? table : nullptr;
}

// Defined above s_InstallFlowScreens because statics of one file are constructed in order: the
// query must exist when the installer registers it.
TableFlowMetaQuery s_FlowMetaQuery;

// Installed when the program loads the GUI library, for the life of the
// program.
struct InstallTableFlowScreens {
    InstallTableFlowScreens()
    {
        TableFlowScreens::install(&MakeFlowScreens);
        cInGamePlungerTable::SetFinder(&FindFlowPlungerTable);
        cMetaGameInfoLayer::cTableQuery::Set(&s_FlowMetaQuery);
    }
} s_InstallFlowScreens;

} // namespace

cGUIPauseMenuObject* TableFlowPauseMenu(const GameFlowObject_Table* flow)
{
    // getScreens() gives a reference, so flow is the only pointer to test. The cast gives null
    // when the flow object carries screens of another class.
    auto* screens = flow ? dynamic_cast<GUITableFlowScreens*>(&flow->getScreens()) : nullptr;
    return screens ? &screens->menu() : nullptr;
}

// One object shared by all flow objects and built on first use. GUITableFlowScreens compares its
// address with the current HUD table, so this must return the same object on each call.
cInGameHudTable& TableFlowHud()
{
    static TableFlowHudTable hud;
    return hud;
}
