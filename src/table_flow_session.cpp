// The table flow object's dealings with the application around a game: the
// session's start (achievements, friends' scores, the start event), the
// table's texts, the ball tracker, the achievement warning, the glow's
// settings and the display's size changes.
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "CFrond/WYN/Balls/BallTracker.h"
#include "display_manager.h"
#include "applet.h"
#include "string_table.h"
#include "viewport_definition.h"
#include "_linux/display/displayglow.h"
#include "base/format.h"
#include "CFrond/WYN/WYN.h"
#include "play_table.h"
#include "table_flow.h"
#include "table_flow_services.h"

// Shared by all flow objects, so the notice comes at most once in a program run, not once per
// table.
bool GameFlowObject_Table::s_achievementWarningShown = false;

void GameFlowObject_Table::startSession()
{
    // An id of -1 marks an empty achievement slot and is passed over.
    const sTableFlowServices& services = sTableFlowServices::Get();
    // Unknown achievements of the table are registered as locked.
    for (Qv::s32 id : m_tableInfo.systemAchievements)
        if (id != -1)
            services.KnowAchievement(id);
    // Scores up to 300 seconds (five minutes) old are accepted. The members hold the results; the
    // second board is the fixed id 1, whatever the table.
    m_friendsLeaderboard[0] = services.FriendsScores(m_tableInfo.leaderboardIdAllTime, 300.0f);
    m_friendsLeaderboard[1] = services.FriendsScores(1, 300.0f);
    services.SessionStarted();
}

void GameFlowObject_Table::loadStrings()
{
    Qv::String tableTexts;
    // No separator is put between the root path and the file name, so rootPath has to end with its
    // own.
    tableTexts.format(Qv::PureString("%ntable_txt"), Qv::PureString(m_tableInfo.rootPath));
    Qv::String common;
    common.format("%ntxt.qvp|Common/common_txt", gApplet.GetGameDataPath());
    tableStringTable.initialize();
    tableStringTable.addFile(common, false, false);
    tableStringTable.addFile(tableTexts, true, true);
    // The English table takes the same two files in the same order, common texts first, so both
    // tables cover the same sources.
    tableStringTable_eng.initialize();
    tableStringTable_eng.addFile_enghack(common, false, false);
    tableStringTable_eng.addFile_enghack(tableTexts, true, true);
}

void GameFlowObject_Table::installBallTracker(FRTable& host)
{
    if (!IsBallTrackerEnabled(m_tableInfo.PITid))
        return;
    const long long length = PlatformLib::GameServerTelemetryParameters::ParameterBT_BallTrackinLength().Get();
    host.SetBallTracker(new BallTracker(int(length)));
}

void GameFlowObject_Table::showAchievementWarning()
{
    // Only game type 0, the single game, gives the notice, and only while the achievement service
    // cannot be reached.
    if (sTableFlowServices::Get().AchievementsEnabled() || s_achievementWarningShown || m_gameType != 0)
        return;
    bool hasAchievements = false;
    for (Qv::s32 id : m_tableInfo.systemAchievements)
        hasAchievements = hasAchievements || id != -1;
    if (!hasAchievements)
        return;
    // Set only after all checks have passed, so a table without achievements does not use up the
    // one notice.
    s_achievementWarningShown = true;
    m_screens->tellAchievementsUnreachable();
}

void GameFlowObject_Table::rereadGlow()
{
    Qv::DisplayGlow* glow = displayManager.getGlow();
    if (!glow || !glow->isOpen())
        return;
    // A configuration without a "pe" section, or with one that is no structure, leaves the glow's
    // present settings in force.
    if (const Qv::ConfigValue* section = m_tableConfig.findConfigValue(Qv::PureString("pe")))
        if (const Qv::Config* settings = section->getStruct())
            glow->setConfig(*settings);
}

void GameFlowObject_Table::onResolutionChanged()
{
    m_screens->onResolutionChanged();
    if (!m_host || !m_screens->tableIsTheFrame())
        return;
    PlayTable& scene = *m_host->GetPlayTable();
    // A custom viewport was made for the old size and goes back to the default; one without the
    // flag is kept.
    if (scene.m_viewport.custom)
        scene.m_viewport = sViewportDefinition();
}
