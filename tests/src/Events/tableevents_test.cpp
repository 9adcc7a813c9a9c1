// The table play events over a fake running table game: the snapshot and the
// live getters of their base, the dispatchers, the buy-in and rate-prompt
// arithmetic, the gameplay event's parameters, the achievements' kinds and
// what a configured analytics listener reads of a game's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Events/TableEventSource.h"
#include "Events/TableEvents.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "MetricSystem.h"
#include "Standins/AnalyticsClient.h"
#include "applet.h"
#include "qvpackwriter.h"
#include "support/testsupport.h"
#include "table_info.h"

namespace tableeventstest {

std::string str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// A running table game as the events see it; every answer is a field.
struct FakeTable : cTableEventSource {
    FakeTable()
    {
        const Qv::u16 name[] = {'T', 0xEB, 's', 't'};
        info.name.set(name, 4);
        info.contextId = 7;
        info.PITid = 4711;
        info.rootPath = Qv::String(Qv::PureString("tables/Sample.qvp|"));
    }
    const TableInfo* GetTableInfo() const override { return running ? &info : nullptr; }
    int GetGameType() const override { return gameType; }
    bool HasHost() const override { return host; }
    bool HasPlayTable() const override { return host; }
    bool IsGameRunning() const override { return gameRunning; }
    bool IsGameOver() const override { return gameOver; }
    long long GetScore() const override { return score; }
    bool GetGameTimes(float& engine, float& start) const override
    {
        engine = engineTime;
        start = startTime;
        return host;
    }
    int GetBallNumber() const override { return 2; }
    long long GetStoredBest(int) const override { return best; }
    int GetBuyInTokens() const override { return tokens; }
    bool IsSignedIn() const override { return signedIn; }

    TableInfo info;
    bool running = true;
    int gameType = 0;
    bool host = true;
    bool gameRunning = true;
    bool gameOver = false;
    long long score = 1234567;
    float engineTime = 10.5f;
    float startTime = 1.0f;
    long long best = 0;
    int tokens = 0;
    bool signedIn = true;
};

// Counts the triggers heard on one event class.
struct Heard {
    explicit Heard(tEventEmitterRTIClass& classRTI) : event(classRTI.GetEvent())
    {
        event.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&Heard::On>(this));
    }
    ~Heard() { event.UnregisterEventHandler(this); }
    void On(cObjectPtr object)
    {
        ++count;
        last = object;
    }
    tEventEmitterRTIClass::EventType& event;
    int count = 0;
    cObjectPtr last;
};

class TableEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        m_WasInstalled = cTableEventSource::IsInstalled();
        cTableEventSource::Install(&table);
    }
    void TearDown() override
    {
        if (m_WasInstalled)
            InstallTableEventSource();
        else
            cTableEventSource::Install(nullptr);
    }

    FakeTable table;
    bool m_WasInstalled = false;
};

// A copy of the value of the named property read as type T (a value of no
// property, or of another type, is the type's default and a failure).
template<class T>
std::remove_cv_t<std::remove_reference_t<T>> readProperty(cObjectPtr object, const char* name)
{
    const cRTIProperty* property = object.GetProperty(Qv::PureString(name));
    const auto* typed = dynamic_cast<const tRTIPropertyBase<T>*>(property);
    EXPECT_NE(typed, nullptr) << name;
    if (!typed)
        return {};
    return typed->GetProperty(object);
}

TEST_F(TableEventsTest, AConfiguredListenerReadsTheGameEnd)
{
    zztest::TempDir dir;
    const std::string listeners = R"(
End = {
  Class = cMetricEventListener Event = cZoruzozSingleGameEndEvent EventName = "GameEnd"
  ParamList = {
    Score = { Property = Score Type = 2 Format = 0 }
    Time = { Property = Time Type = 2 Format = 0 }
    Name = { Property = TableNameUTF8 Type = 6 Format = 3 }
    Ended = { Property = GameEnded Type = 0 Format = 0 }
  }
}
)";
    QvpTool::MemberDesc member;
    member.name = "metric_events.cfg";
    member.data.assign(listeners.begin(), listeners.end());
    std::vector<Qv::u8> bytes;
    std::string error;
    ASSERT_TRUE(QvpTool::buildPackage({member}, QvpTool::PackOptions(), bytes, &error)) << error;
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("game_cfg.qvp"), bytes, &error)) << error;
    const std::string savedPath = str(gApplet.GetGameDataPath());
    gApplet.SetGameDataPath(Qv::PureString((dir.path() + "/").c_str()));
    AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::Recording);
    AnalyticsClient::Get().Clear();
    {
        MetricSystem system;
        system.Init();
        // Init installs the flow object's source; the fake table stands in.
        cTableEventSource::Install(&table);
        ASSERT_EQ(system.GetListeners().getCount(), 1);
        // The play table clears its game-running flag before the event.
        table.gameRunning = false;
        cZoruzozSingleGameEndEvent(1234567, 10, 0, 0, false, 0).Trigger();
    }
    gApplet.SetGameDataPath(Qv::PureString(savedPath.c_str()));
    const auto records = AnalyticsClient::Get().GetRecords();
    AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::Null);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "GameEnd");
    using Params = std::vector<std::pair<std::string, std::string>>;
    // The analytics client takes ASCII: the name's other characters are
    // question marks.
    EXPECT_EQ(records[0].params,
              (Params{{"Score", "1234567"}, {"Time", "10"}, {"Name", "T??st"}, {"Ended", "TRUE"}}));

    // The gameplay event of the same game truncates its 9.5 seconds.
    const cWYNGameplayEvent gameplay("Tilt", "left", Qv::PureString(), Qv::PureString(), Qv::PureString());
    EXPECT_EQ(gameplay.m_PlayTime, 9);
    EXPECT_EQ(gameplay.m_Score, 1234567);
    EXPECT_EQ(gameplay.m_TableID, 4711);
    EXPECT_EQ(gameplay.m_BallNumber, 2);
    EXPECT_EQ(gameplay.m_ParamCount, 1);
}

TEST_F(TableEventsTest, TheDispatchersPickTheClassOfTheGameType)
{
    struct Case {
        int gameType;
        int single;
        int hotSeat;
        int players;
    };
    for (const Case c : {Case{0, 1, 0, 1}, Case{1, 0, 0, 1}, Case{-1, 0, 0, -1}, Case{3, 0, 1, 3}, Case{4, 0, 1, 4}}) {
        table.gameType = c.gameType;
        Heard singleStart(cZoruzozSingleGameSessionStartEvent::s_ClassRTI);
        Heard hotSeatStart(cZoruzozLocalHSGameSessionStartEvent::s_ClassRTI);
        Heard singleResume(cZoruzozResumeSingleGameEvent::s_ClassRTI);
        Heard hotSeatResume(cZoruzozResumeLocalHSGameEvent::s_ClassRTI);
        cZoruzozStartSessionEvent::Trigger();
        cZoruzozResumeGameEvent::Trigger();
        EXPECT_EQ(singleStart.count, c.single) << c.gameType;
        EXPECT_EQ(singleResume.count, c.single) << c.gameType;
        EXPECT_EQ(hotSeatStart.count, c.hotSeat) << c.gameType;
        EXPECT_EQ(hotSeatResume.count, c.hotSeat) << c.gameType;
        EXPECT_EQ(cZoruzozGameStartedEvent().GetPlayerNum(), c.players) << c.gameType;
    }
    // Without a running table nothing is dispatched.
    table.running = false;
    Heard singleStart(cZoruzozSingleGameSessionStartEvent::s_ClassRTI);
    cZoruzozStartSessionEvent::Trigger();
    EXPECT_EQ(singleStart.count, 0);
}

TEST_F(TableEventsTest, WithoutARunningTableTheEventAnswersForNone)
{
    table.running = false;
    Heard heard(cZoruzozPauseGameEvent::s_ClassRTI);
    cZoruzozPauseGameEvent().Trigger();
    ASSERT_EQ(heard.count, 1);
    cZoruzozPauseGameEvent none;
    cObjectPtr object(&none, none.GetClass());
    EXPECT_EQ(none.GetContextID(), -1);
    EXPECT_EQ(str(readProperty<const Qv::String&>(object, "TableType")), "OWNED");
    EXPECT_EQ(readProperty<int>(object, "GameType"), -2);
    EXPECT_TRUE(readProperty<bool>(object, "GameEnded"));
    EXPECT_FALSE(readProperty<bool>(object, "HasCompetition"));
    EXPECT_EQ(readProperty<Qv::PureString>(object, "TableNameUTF8").length(), 0);
    EXPECT_EQ(readProperty<const Qv::Ucs2&>(object, "TableName").length(), 0);
    EXPECT_EQ(none.GetPlayerNum(), -1);
    EXPECT_EQ(none.GetTableUID(), -1);
    EXPECT_EQ(none.GetTableEncodedName().length(), 0);
    EXPECT_FALSE(none.HasEBE() || none.HasBSE() || none.HasBNE());
    EXPECT_EQ(none.GetFRCRC(), 0u);
}

TEST_F(TableEventsTest, TheEventSnapshotsTheTableAndReadsTheGameLive)
{
    cZoruzozGameStartedEvent event;
    EXPECT_EQ(event.GetContextID(), 7);
    EXPECT_EQ(str(event.GetTableNameUTF8()), "T\xC3\xABst");
    // The catalogue does not know context id 7: the running table's id.
    EXPECT_EQ(event.GetTableUID(), 4711);
    EXPECT_FALSE(event.GetGameEnded());
    table.gameRunning = false;
    EXPECT_TRUE(event.GetGameEnded());
    EXPECT_EQ(str(event.GetTableEncodedName()), "Sample");

    // A name of more than 128 bytes in UTF-8 is not stored.
    std::vector<Qv::u16> longName(65, 0xEB);
    table.info.name.set(longName.data(), Qv::s32(longName.size()));
    EXPECT_EQ(cZoruzozGameStartedEvent().GetTableNameUTF8().length(), 0);
    longName.resize(64);
    table.info.name.set(longName.data(), Qv::s32(longName.size()));
    EXPECT_EQ(cZoruzozGameStartedEvent().GetTableNameUTF8().length(), 128);
}

TEST(TableEvents, TheEncodedNameIsThePackagesFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"folder/name.ext|", "name"}, {"tables/sub/", "sub"},   {"bare", "bare"},
        {"fol.der/name", "name"},     {"a\\b\\c.qvp|", "c"},    {"", ""},
        {"name.qvp", "name"},         {"/", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(str(TableEvents::EncodedName(Qv::PureString(path))), name) << path;
}

TEST(TableEvents, PercentagesOfTheBest)
{
    struct Case {
        long long best;
        long long score;
        int percent;
    };
    for (const Case c : {Case{0, 5, 100}, Case{-3, 5, 100}, Case{100, 150, 100}, Case{100, -1, 0}, Case{100, 42, 42},
                         Case{7, 7'000'000'000'000LL, 100}, Case{1, LLONG_MAX, 100}, Case{3, 2, 66}})
        EXPECT_EQ(TableEvents::HighscorePercent(c.best, c.score), c.percent) << c.best << " " << c.score;

    EXPECT_FLOAT_EQ(cRateUsPopupEvent(5, 0).GetScorePercentage(), 100.0f);
    EXPECT_FLOAT_EQ(cRateUsPopupEvent(150, 100).GetScorePercentage(), 150.0f);
    EXPECT_EQ(cZoruzozSingleGameEndEvent(1, 1, 1, 1, false, -1).m_LegalState, 0);
    EXPECT_EQ(cZoruzozSingleGameEndEvent(1, 1, 1, 1, false, 2).m_LegalState, 2);
}

TEST_F(TableEventsTest, BuyInEventsCarryTheBestAndTheTokens)
{
    table.best = 1'000'000;
    table.tokens = 3;
    table.signedIn = false;
    const cZoruzozExtraBallPurchasedEvent_MEK bought(12);
    EXPECT_EQ(bought.m_TokensLeft, 2);
    EXPECT_EQ(bought.m_TimeLeft, 12);
    EXPECT_FALSE(bought.m_RankingEnabled);
    EXPECT_EQ(bought.m_Currency.length(), 0);
    EXPECT_EQ(bought.GetHighscorePerc(), 100);
    const cZoruzozBuyInGiveUpEvent_MEK gaveUp(-1);
    EXPECT_EQ(gaveUp.m_TokensLeft, 3);
    table.score = 250'000;
    EXPECT_EQ(cZoruzozTryBuyInWithWatchAd_MEK(5).GetHighscorePerc(), 25);
    // The product's forms fire as their base class.
    Heard heard(cZoruzozExtraBallPurchasedEvent::s_ClassRTI);
    cZoruzozExtraBallPurchasedEvent_MEK(1).Trigger();
    EXPECT_EQ(heard.count, 1);
    // Without a running table there is no best and no score.
    table.running = false;
    const cZoruzozBuyInTokenPurchasedEvent purchased;
    EXPECT_EQ(purchased.m_HighScore, 0);
    EXPECT_EQ(purchased.m_Score, 0);
    EXPECT_EQ(purchased.GetHighscorePerc(), 100);
    EXPECT_EQ(str(purchased.m_Currency), "UNKNOWN");
}

TEST_F(TableEventsTest, GameplayParametersEndAtTheFirstOneWithoutText)
{
    const cWYNGameplayEvent gap("Ev", "a", Qv::PureString(), "c", "d");
    EXPECT_EQ(gap.m_ParamCount, 1);
    // Empty texts with a text pointer count.
    const cWYNGameplayEvent frond("FrondEvent", "", "", Qv::PureString(), Qv::PureString());
    EXPECT_EQ(frond.m_ParamCount, 2);
    const cWYNGameplayEvent all("Ev", "a", "b", "c", "d");
    EXPECT_EQ(all.m_ParamCount, 4);
    EXPECT_EQ(str(all.m_Params[3]), "d");
    // While the flow changes, or without a host, no game values.
    table.host = false;
    const cWYNGameplayEvent noHost("Ev", "a", "b", "c", "d");
    EXPECT_EQ(noHost.m_TableID, -1);
    EXPECT_EQ(noHost.m_BallNumber, -1);
    EXPECT_EQ(noHost.m_PlayTime, 0);
    table.host = true;
    table.startTime = -1.0f;
    EXPECT_EQ(cWYNGameplayEvent("Ev", "a", "b", "c", "d").m_PlayTime, 0);
}

TEST_F(TableEventsTest, AnAchievementsKindFollowsTheGame)
{
    Heard game(cZoruzozAchievementGameEvent::s_ClassRTI);
    Heard tableKind(cZoruzozAchievementTableEvent::s_ClassRTI);
    table.running = false;
    cZoruzozAchievementEventBase::Trigger(3);
    EXPECT_EQ(game.count + tableKind.count, 0);
    table.running = true;
    cZoruzozAchievementEventBase::Trigger(4);
    EXPECT_EQ(tableKind.count, 1);
    EXPECT_EQ(tableKind.last.IsNull(), false);
    table.gameOver = true;
    cZoruzozAchievementEventBase::Trigger(5);
    EXPECT_EQ(game.count, 1);
    EXPECT_EQ(tableKind.count, 1);
}

TEST(TableEvents, TheFamilyIsRegisteredInItsOrder)
{
    const char* const names[] = {
        "cZoruzozTableEventBase", "cZoruzozStartSessionEvent", "cZoruzozSingleGameSessionStartEvent",
        "cZoruzozLocalHSGameSessionStartEvent", "cZoruzozGameStartedEvent", "cZoruzozBuyInTokenPurchasedEvent",
        "cZoruzozFailedBuyInEvent", "cBuyInTokenEarnedEvent", "cZoruzozExtraBallPurchasedEvent",
        "cZoruzozBuyInGiveUpEvent", "cZoruzozTryBuyInWithWatchAd", "cZoruzozSingleGameEndEvent",
        "cZoruzozLocalHSGameEndEvent", "cZoruzozRestartTableEvent", "cZoruzozResumeGameEvent",
        "cZoruzozResumeSingleGameEvent", "cZoruzozResumeLocalHSGameEvent", "cZoruzozExitSessionEvent",
        "cZoruzozPauseGameEvent", "cBeatOwnHighscoreEvent", "cZoruzozAchievementEventBase",
        "cZoruzozAchievementGameEvent", "cZoruzozAchievementTableEvent", "cZoruzozContentProgressEvent",
        "cRateUsPopupEvent", "cRateUsCompletedEvent", "cRateUsLaterEvent", "cRateUsNeverEvent", "cWYNGameplayEvent"};
    int previous = -1;
    for (const char* name : names) {
        cClassRTIBase* classRTI = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(name));
        ASSERT_NE(classRTI, nullptr) << name;
        EXPECT_GT(int(classRTI->GetRegistryIndex()), previous) << name;
        previous = classRTI->GetRegistryIndex();
    }
    // Nothing can subscribe to the base or to the dispatchers.
    EXPECT_EQ(EventClassByName(Qv::PureString("cZoruzozTableEventBase")), nullptr);
    EXPECT_EQ(EventClassByName(Qv::PureString("cZoruzozStartSessionEvent")), nullptr);
    EXPECT_NE(EventClassByName(Qv::PureString("cZoruzozSingleGameEndEvent")), nullptr);
}

} // namespace tableeventstest
