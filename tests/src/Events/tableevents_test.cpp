// The table play events over a fake running table game: the snapshot and the
// live getters of their base, the dispatchers, the buy-in and rate-prompt
// arithmetic, the gameplay event's parameters, the achievements' kinds and
// what a configured analytics listener reads of a game's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "Events/MetricSystem.h"
#include "_linux/AnalyticsClient.h"
#include "applet.h"
#include "qvpackwriter.h"
#include "support/testsupport.h"
#include "preview_table_info.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace tableeventstest {

// The stored length decides how much is copied, so the text needs no terminator; null with length
// zero gives an empty string.
std::string str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// A running table game as the events see it; every answer is a field.
struct FakeTable : cTableEventSource {
    // The second letter is one UTF-16 unit but two bytes in UTF-8, which the name tests below rely
    // on. The path has a folder, an extension and a closing bar, so the encoded name has something
    // to strip from both ends.
    FakeTable()
    {
        const Qv::u16 name[] = {'T', 0xEB, 's', 't'};
        info.name.set(name, 4);
        info.contextId = 7;
        info.PITid = 4711;
        info.rootPath = Qv::String(Qv::PureString("tables/Sample.qvp|"));
    }
    // A null answer is how the events learn that no table runs. It is a switch apart from the
    // host, so a test can take away either one and leave the other.
    const TableInfo* GetTableInfo() const override { return running ? &info : nullptr; }
    int GetGameType() const override { return gameType; }
    bool HasHost() const override { return host; }
    bool HasPlayTable() const override { return host; }
    bool IsGameRunning() const override { return gameRunning; }
    bool IsGameOver() const override { return gameOver; }
    long long GetScore() const override { return score; }
    // Both times are written even when the answer is false, so a caller that ignored the result
    // would still see the numbers.
    bool GetGameTimes(float& engine, float& start) const override
    {
        engine = engineTime;
        start = startTime;
        return host;
    }
    int GetBallNumber() const override { return 2; }
    // The argument is ignored: whichever best is asked for, the answer is the same field.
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
    // Engine time less start time is 9.5 seconds, a value with a fraction so that truncating and
    // rounding give different results.
    float engineTime = 10.5f;
    float startTime = 1.0f;
    long long best = 0;
    int tokens = 0;
    bool signedIn = true;
};

// Counts the triggers heard on one event class.
struct Heard {
    // Registers this object's address with the class's event and removes the same address at the
    // end, so a Heard must not be copied or moved while it listens.
    explicit Heard(tEventEmitterRTIClass& classRTI) : event(classRTI.GetEvent())
    {
        event.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&Heard::On>(this));
    }
    ~Heard() { event.UnregisterEventHandler(this); }
    void On(cObjectPtr object)
    {
        ++count;
        // Keeps the pointer and not the event. The object may be gone after its Trigger call, so a
        // test may ask whether the pointer is null but should not read through it later.
        last = object;
    }
    tEventEmitterRTIClass::EventType& event;
    int count = 0;
    cObjectPtr last;
};

// Installs the fake table as the process-wide source for one test. Tests change the answers by
// writing the fake's fields, which takes effect at the next question an event asks.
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
        // Whatever was installed before, the source must not go on pointing at the fake, which
        // dies with the fixture.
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
    // The match is on the exact value type, reference included: a property declared as const
    // Qv::String& has to be read with that type, and plain Qv::String would give null.
    const auto* typed = dynamic_cast<const tRTIPropertyBase<T>*>(property);
    EXPECT_NE(typed, nullptr) << name;
    // The function returns a value, so it cannot use the ASSERT macros, which leave through an
    // empty return. The failure is noted above and a default value lets the test run on without a
    // null access.
    if (!typed)
        return {};
    return typed->GetProperty(object);
}

// Runs the whole path once: a listener described in a configuration text, packed into a package,
// loaded by the metric system and fed one event, whose parameters are then read back from the
// analytics client.
TEST_F(TableEventsTest, AConfiguredListenerReadsTheGameEnd)
{
    zztest::TempDir dir;
    // The block names the event class to listen to and, for each parameter, the property to read.
    // The property names must be the ones the event registers, and the record lists the parameters
    // in the order written here.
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
    // The metric system looks for this member inside game_cfg.qvp under the game data path, so
    // both names and the path set below have to fit together.
    member.name = "metric_events.cfg";
    member.data.assign(listeners.begin(), listeners.end());
    std::vector<Qv::u8> bytes;
    std::string error;
    ASSERT_TRUE(QvpTool::buildPackage({member}, QvpTool::PackOptions(), bytes, &error)) << error;
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("game_cfg.qvp"), bytes, &error)) << error;
    // Taken as a copy of its own, since the path it is read from is replaced on the next line and
    // has to be put back at the end.
    const std::string savedPath = str(gApplet.GetGameDataPath());
    gApplet.SetGameDataPath(Qv::PureString((dir.path() + "/").c_str()));
    // The sink records from before the system starts, and the record is emptied so that the single
    // expected entry can be counted.
    AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::Recording);
    AnalyticsClient::Get().Clear();
    {
        // The inner scope ends the system and its listeners before the data path is restored and
        // the records are read.
        MetricSystem system;
        system.Init();
        // Init installs the flow object's source; the fake table stands in.
        cTableEventSource::Install(&table);
        // One block in the text makes one listener; with none, the trigger below would leave no
        // record to examine.
        ASSERT_EQ(system.GetListeners().getCount(), 1);
        // The play table clears its game-running flag before the event.
        table.gameRunning = false;
        cZoruzozSingleGameEndEvent(1234567, 10, 0, 0, false, 0).Trigger();
    }
    gApplet.SetGameDataPath(Qv::PureString(savedPath.c_str()));
    // Copied out before the sink is changed, so the expectations do not depend on what the client
    // keeps afterwards.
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
    // The one text given is "left"; the null text after it ends the count.
    EXPECT_EQ(gameplay.m_ParamCount, 1);
}

TEST_F(TableEventsTest, TheDispatchersPickTheClassOfTheGameType)
{
    // What a game type leads to: 0 is dispatched to the single-game class, 3 and 4 to the hot-seat
    // class, 1 and -1 to neither. The player number is 1 for types 0 and 1 and equals the type for
    // the others.
    struct Case {
        int gameType;
        int single;
        int hotSeat;
        int players;
    };
    for (const Case c : {Case{0, 1, 0, 1}, Case{1, 0, 0, 1}, Case{-1, 0, 0, -1}, Case{3, 0, 1, 3}, Case{4, 0, 1, 4}}) {
        table.gameType = c.gameType;
        // New counters for each case, so a count of 1 belongs to this game type and not to the one
        // before.
        Heard singleStart(cZoruzozSingleGameSessionStartEvent::s_ClassRTI);
        Heard hotSeatStart(cZoruzozLocalHSGameSessionStartEvent::s_ClassRTI);
        Heard singleResume(cZoruzozResumeSingleGameEvent::s_ClassRTI);
        Heard hotSeatResume(cZoruzozResumeLocalHSGameEvent::s_ClassRTI);
        // Both dispatchers are run on the same game type, as starting and resuming must choose
        // alike.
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
    // Unlike the dispatchers, an event triggered directly is delivered even when no table runs, so
    // its getters need an answer for that state.
    cZoruzozPauseGameEvent().Trigger();
    ASSERT_EQ(heard.count, 1);
    cZoruzozPauseGameEvent none;
    // Pairs the event with its class, which is what allows its properties to be looked up by name.
    cObjectPtr object(&none, none.GetClass());
    EXPECT_EQ(none.GetContextID(), -1);
    EXPECT_EQ(str(readProperty<const Qv::String&>(object, "TableType")), "OWNED");
    // The value -2 is kept for no table at all. The fake still answers 0 here, so the event must
    // have stopped at the missing table and not asked for the type.
    EXPECT_EQ(readProperty<int>(object, "GameType"), -2);
    // Without a table the game counts as ended, although the fake's running flag is still true.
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
    // Built while the table runs. The ids and the name are taken at this moment, while the game's
    // state is asked for again at each call, as the flag changed below shows.
    cZoruzozGameStartedEvent event;
    EXPECT_EQ(event.GetContextID(), 7);
    // The single unit 0xEB becomes the two bytes C3 AB in UTF-8.
    EXPECT_EQ(str(event.GetTableNameUTF8()), "T\xC3\xABst");
    // The catalogue does not know context id 7: the running table's id.
    EXPECT_EQ(event.GetTableUID(), 4711);
    EXPECT_FALSE(event.GetGameEnded());
    table.gameRunning = false;
    EXPECT_TRUE(event.GetGameEnded());
    // From "tables/Sample.qvp|" the folder, the extension and the closing bar are gone.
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
    // The last part of the path without its extension: a closing bar and a closing separator are
    // dropped, slash and backslash both separate, and a dot in a folder name does not count as an
    // extension. An empty path and a lone slash give an empty name.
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
    // A best of zero or less gives 100, and so does a score above the best; a negative score gives
    // 0. Two of three is 66, so fractions are cut. The largest score times 100 does not fit in 64
    // bits, so that case fails if the product is formed without care.
    for (const Case c : {Case{0, 5, 100}, Case{-3, 5, 100}, Case{100, 150, 100}, Case{100, -1, 0}, Case{100, 42, 42},
                         Case{7, 7'000'000'000'000LL, 100}, Case{1, LLONG_MAX, 100}, Case{3, 2, 66}})
        EXPECT_EQ(TableEvents::HighscorePercent(c.best, c.score), c.percent) << c.best << " " << c.score;

    EXPECT_FLOAT_EQ(cRateUsPopupEvent(5, 0).GetScorePercentage(), 100.0f);
    // This percentage is not capped: 150 against a best of 100 gives 150, where HighscorePercent
    // would stop at 100. With a best of 0 both give 100.
    EXPECT_FLOAT_EQ(cRateUsPopupEvent(150, 100).GetScorePercentage(), 150.0f);
    // A negative legal state is stored as 0, while 2 is kept as it is.
    EXPECT_EQ(cZoruzozSingleGameEndEvent(1, 1, 1, 1, false, -1).m_LegalState, 0);
    EXPECT_EQ(cZoruzozSingleGameEndEvent(1, 1, 1, 1, false, 2).m_LegalState, 2);
}

TEST_F(TableEventsTest, BuyInEventsCarryTheBestAndTheTokens)
{
    // The fake's score of 1234567 is above this best, so the first percentage is capped at 100.
    // The score of 250000 set later is a quarter of it and gives 25.
    table.best = 1'000'000;
    table.tokens = 3;
    table.signedIn = false;
    const cZoruzozExtraBallPurchasedEvent_MEK bought(12);
    // The purchase has already taken its token from the count: 3 held, 2 left. Giving up costs
    // none, so that event below reports all 3.
    EXPECT_EQ(bought.m_TokensLeft, 2);
    EXPECT_EQ(bought.m_TimeLeft, 12);
    // Follows from the player not being signed in.
    EXPECT_FALSE(bought.m_RankingEnabled);
    // Empty here, whereas the token purchase at the end of this test starts with "UNKNOWN"; the
    // two events do not share a default.
    EXPECT_EQ(bought.m_Currency.length(), 0);
    EXPECT_EQ(bought.GetHighscorePerc(), 100);
    const cZoruzozBuyInGiveUpEvent_MEK gaveUp(-1);
    EXPECT_EQ(gaveUp.m_TokensLeft, 3);
    table.score = 250'000;
    EXPECT_EQ(cZoruzozTryBuyInWithWatchAd_MEK(5).GetHighscorePerc(), 25);
    // The product's forms fire as their base class.
    Heard heard(cZoruzozExtraBallPurchasedEvent::s_ClassRTI);
    // The counter listens on the base class, so a listener that knows only that class also hears
    // the derived form, and it arrives once, not twice.
    cZoruzozExtraBallPurchasedEvent_MEK(1).Trigger();
    EXPECT_EQ(heard.count, 1);
    // Without a running table there is no best and no score.
    table.running = false;
    // The fake still holds a best of 1000000 and a score, yet both read 0, so the event does not
    // ask for them without a table. A best of 0 then makes the percentage 100.
    const cZoruzozBuyInTokenPurchasedEvent purchased;
    EXPECT_EQ(purchased.m_HighScore, 0);
    EXPECT_EQ(purchased.m_Score, 0);
    EXPECT_EQ(purchased.GetHighscorePerc(), 100);
    EXPECT_EQ(str(purchased.m_Currency), "UNKNOWN");
}

TEST_F(TableEventsTest, GameplayParametersEndAtTheFirstOneWithoutText)
{
    // Counting stops at the first null text, so "c" and "d" after the gap are not counted and the
    // result is 1.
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
    // The texts are passed as before, but with no host the table and ball number become -1 and the
    // play time 0.
    const cWYNGameplayEvent noHost("Ev", "a", "b", "c", "d");
    EXPECT_EQ(noHost.m_TableID, -1);
    EXPECT_EQ(noHost.m_BallNumber, -1);
    EXPECT_EQ(noHost.m_PlayTime, 0);
    table.host = true;
    // A negative start time means there is nothing to measure from. Subtracting it all the same
    // would give 10.5 + 1 = 11.5 seconds, reported as 11.
    table.startTime = -1.0f;
    EXPECT_EQ(cWYNGameplayEvent("Ev", "a", "b", "c", "d").m_PlayTime, 0);
}

TEST_F(TableEventsTest, AnAchievementsKindFollowsTheGame)
{
    Heard game(cZoruzozAchievementGameEvent::s_ClassRTI);
    Heard tableKind(cZoruzozAchievementTableEvent::s_ClassRTI);
    table.running = false;
    // Without a running table neither kind is fired, so both counters stay at zero.
    cZoruzozAchievementEventBase::Trigger(3);
    EXPECT_EQ(game.count + tableKind.count, 0);
    table.running = true;
    cZoruzozAchievementEventBase::Trigger(4);
    EXPECT_EQ(tableKind.count, 1);
    EXPECT_EQ(tableKind.last.IsNull(), false);
    // The game-over flag alone decides the kind: false gave the table event above, true gives the
    // game event. The table counter staying at 1 shows that the second trigger did not fire both.
    table.gameOver = true;
    cZoruzozAchievementEventBase::Trigger(5);
    EXPECT_EQ(game.count, 1);
    EXPECT_EQ(tableKind.count, 1);
}

TEST(TableEvents, TheFamilyIsRegisteredInItsOrder)
{
    // The classes in the order they are expected in the registry. A class added to this family
    // belongs in the list at the place where it is registered.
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
    // Starts below the first possible index, so a class at index 0 passes too.
    int previous = -1;
    for (const char* name : names) {
        cClassRTIBase* classRTI = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(name));
        ASSERT_NE(classRTI, nullptr) << name;
        // Must grow strictly, but may leave gaps, so classes of other families can lie in between
        // without failing the test.
        EXPECT_GT(int(classRTI->GetRegistryIndex()), previous) << name;
        previous = classRTI->GetRegistryIndex();
    }
    // Nothing can subscribe to the base or to the dispatchers.
    EXPECT_EQ(EventClassByName(Qv::PureString("cZoruzozTableEventBase")), nullptr);
    EXPECT_EQ(EventClassByName(Qv::PureString("cZoruzozStartSessionEvent")), nullptr);
    EXPECT_NE(EventClassByName(Qv::PureString("cZoruzozSingleGameEndEvent")), nullptr);
}

} // namespace tableeventstest

namespace tablecontenttest {

TEST(TableContentEvents, UnlockPercentages)
{
    struct Case {
        int first;
        int second;
        int percent;
    };
    // The percentage is the second number's share of the sum: 10 and 5 give 5 * 100 / 15 = 33
    // after cutting the fraction. A first number below zero gives 100. The last case needs a sum
    // wider than 32 bits, since two INT_MAX values overflow an int.
    for (const Case c : {Case{0, 5, 100}, Case{5, 0, 0}, Case{5, 5, 50}, Case{10, 5, 33}, Case{-1, 9, 100},
                         Case{INT_MAX, INT_MAX, 50}})
        EXPECT_EQ(cZoruzozWTUnlockTableForCoinsEvent(1, c.first, c.second).GetUnlockPerc(), c.percent)
            << c.first << " " << c.second;
}

TEST(TableContentEvents, LoadsFireOncePerStartAndDownloadsReportTheirResult)
{
    int heard = 0;
    // Counts through a pointer to the local above, so the total can be read without asking the
    // handler object.
    struct Counter {
        int* count;
        void On(cObjectPtr) { ++*count; }
    } counter{&heard};
    auto& event = cZoruzozTableLoadedEvent::s_ClassRTI.GetEvent();
    event.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&Counter::On>(&counter));
    cZoruzozTableLoadedEvent loaded;
    // Start arms the event and the first Finished fires it; the second Finished finds it disarmed
    // and does nothing. The later Start arms it again, which brings the total to 2.
    loaded.Start(false);
    loaded.Finished();
    loaded.Finished();
    EXPECT_EQ(heard, 1);
    loaded.Start(true);
    loaded.Finished();
    EXPECT_EQ(heard, 2);
    // Real time passes here, possibly too little to measure, so zero is accepted.
    EXPECT_GE(loaded.GetElapsedTimeInSeconds(), 0.0f);
    // The counter is a local variable, so its handler must be gone before the function returns.
    event.UnregisterEventHandler(&counter);

    // A download without error reports 0 and an empty text; a context id the
    // catalogue does not hold has table id -1.
    const cZoruzozSmartTableDownloadFinishedEvent done(-12345, 0, std::string());
    EXPECT_EQ(done.m_ErrorCode, 0);
    EXPECT_TRUE(done.m_Text.empty());
    EXPECT_EQ(done.GetTableUID(), -1);
    EXPECT_EQ(cLeaderboardFilterChangedEvent(-1, 1, 2).GetTableUID(), -1);
    // The pane's name is turned into a number: these two names give 1 and 4, and a name that
    // matches none gives 0.
    EXPECT_EQ(cLeaderboardFilterChangedEvent(3, Qv::PureString("LocalLBPane")).m_SecondValue, 1);
    EXPECT_EQ(cLeaderboardFilterChangedEvent(3, Qv::PureString("WizardscorePane")).m_SecondValue, 4);
    EXPECT_EQ(cLeaderboardFilterChangedEvent(3, Qv::PureString("lbpane")).m_SecondValue, 0);
    // The difference of the two times handed in, 4.0 less 1.5, not a measurement.
    EXPECT_FLOAT_EQ(cZoruzozDownloadTableFinishedEvent(1, 0, 1.5f, 4.0f).GetElapsedTimeInSeconds(), 2.5f);
}

} // namespace tablecontenttest

namespace syncstatestest {

namespace States = PlatformLib::GameServerTelemetryStates;

TEST(ProfileAndCatalogueSync, TheProfileSettingsReachTheirStates)
{
    // The states as the user's saved data left them (loaded: a change is
    // reported at once); the process-wide states get their values back at
    // the end.
    States::StateDotMatrixSize().OnInitialized();
    States::StatePopupScore().OnInitialized();
    const long long savedDotMatrix = States::StateDotMatrixSize().Get();
    const long long savedPopupState = States::StatePopupScore().Get();
    const int savedHud = userProfile.tableHudLayout();
    const int savedPopup = userProfile.popupScore();
    // All 16 bits are set to see which ones the state takes over: without bits 5 to 8 (0x01E0) and
    // bit 15 (0x8000), 0xFFFF leaves 0x7E1F.
    userProfile.setTableHudLayout(0xFFFF);
    userProfile.setPopupScore(-1);
    cProfileChangedLiteEvent::SyncProfile2MetricStates();
    // Bits 5 to 8 and 15 are no part of the layout.
    EXPECT_EQ(States::StateDotMatrixSize().Get(), 0x7E1F);
    EXPECT_EQ(States::StatePopupScore().Get(), -1);
    // The push state follows the player's setting both ways.
    Qv::u8& push = userProfile.m_AA.m_Values.flags[UserProfileAASection::kUsePushNotification];
    const Qv::u8 savedPush = push;
    // Relies on the profile having the push setting on when the test begins; the sync above has
    // just carried it over.
    EXPECT_TRUE(States::StatePushNotificationEnabled().Get());
    push = 0;
    cProfileChangedLiteEvent::SyncProfile2MetricStates();
    EXPECT_FALSE(States::StatePushNotificationEnabled().Get());
    push = 1;
    cProfileChangedLiteEvent::SyncProfile2MetricStates();
    EXPECT_TRUE(States::StatePushNotificationEnabled().Get());
    push = savedPush;
    // No push service here: the delegate holds no token.
    EXPECT_EQ(States::StatePushNotificationToken().Get().length(), 0);
    // Collects nine states as doubles, so that one comparison of two vectors covers them all.
    auto values = [] {
        return std::vector<double>{double(States::StateDotMatrixSize().Get()),
                                   double(States::StateBallTrails().Get()),
                                   double(States::StateChallengeDisplay().Get()),
                                   double(States::StatePopupScore().Get()),
                                   double(States::StateMajorPopupScore().Get()),
                                   double(States::StateNudgeSensitivity().Get()),
                                   double(States::StateVolume().Get()),
                                   double(States::StateVolumePhysic().Get()),
                                   double(States::StateVolumeMusic().Get())};
    };
    const std::vector<double> first = values();
    // A second sync with nothing changed in between must leave every collected state as it was.
    cProfileChangedLiteEvent::SyncProfile2MetricStates();
    EXPECT_EQ(values(), first);
    EXPECT_EQ(States::StateMajorPopupScore().Get(), userProfile.majorPopupScore());
    // The profile and the states are put back separately, since no further sync follows here to
    // carry the profile's values into the states.
    userProfile.setTableHudLayout(savedHud);
    userProfile.setPopupScore(savedPopup);
    States::StateDotMatrixSize().Set(savedDotMatrix);
    States::StatePopupScore().Set(savedPopupState);
}

TEST(ProfileAndCatalogueSync, TheCatalogueWritesEveryTablesDownloadStateAndCountsTheTables)
{
    States::StateTableDownloaded().OnInitialized();
    States::StatenumOfDownloadedTables().OnInitialized();
    const long long savedCount = States::StatenumOfDownloadedTables().Get();
    // The copy holds shared pointers, so the real entries stay alive while the holder is emptied
    // and filled with the test's own.
    const Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> saved = gTableInfoHolder.entries;
    gTableInfoHolder.entries.removeAll();
    // The group entry points at this local, so the holder must have let go of that entry before
    // the function ends; restoring the saved entries does that.
    cPreviewTableInfo groupPreview;
    groupPreview.IsGroup = true;
    groupPreview.PLTID = 9300;
    // Builds an entry with local data and puts it in the holder. The state is narrowed to the
    // signed byte the entry stores.
    auto add = [](int contextId, int pltid, int state, bool base) {
        Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(contextId));
        entry->hasLocalData = true;
        entry->local.PITid = pltid;
        entry->local.baseTable = base;
        entry->state = Qv::s8(state);
        gTableInfoHolder.entries.add(entry);
        return entry;
    };
    Qv::SharedPointer<cTableInfoBase> group(new cTableInfoBase(90));
    group->preview = &groupPreview;
    // The same state as the startable tables below, so if the group gets no download state, that
    // is because it is a group.
    group->state = 6;
    gTableInfoHolder.entries.add(group);
    add(91, 9301, 6, true);  // a startable base table
    add(92, 9302, 6, false); // a startable table
    add(93, 9303, 3, false); // a table in the store
    cTablesChangedEvent::SyncTables2MetricStates();
    auto& downloaded = States::StateTableDownloaded();
    // FindState gives null for an id that has no state, so the pointer is asserted before it is
    // read.
    ASSERT_NE(downloaded.FindState(9301), nullptr);
    EXPECT_TRUE(downloaded.FindState(9301)->Get());
    EXPECT_TRUE(downloaded.FindState(9302)->Get());
    ASSERT_NE(downloaded.FindState(9303), nullptr);
    EXPECT_FALSE(downloaded.FindState(9303)->Get());
    // The group's id gets no state at all, which is different from a state that reads false.
    EXPECT_EQ(downloaded.FindState(9300), nullptr);
    // Two entries are startable, but the base table is left out of the number although its own
    // state reads true; the store table is not startable. That leaves 9302 alone.
    EXPECT_EQ(States::StatenumOfDownloadedTables().Get(), 1);
    gTableInfoHolder.entries = saved;
    States::StatenumOfDownloadedTables().Set(savedCount);
}

} // namespace syncstatestest

namespace adeventstest {

using tableeventstest::readProperty;
using tableeventstest::str;

// A screen layer of the given name with one screen that it shows on ask.
class FakeScreens : public GUI::cGUIScreenCollection {
public:
    // Gives the layer its name and one screen, but shows nothing yet: the screen becomes the
    // current one through Show.
    FakeScreens(const char* layerName, const char* screenName)
    {
        SetLayerName(Qv::PureString(layerName));
        m_Screen = new GUI::cGUIScreen(nullptr, Qv::PureString(screenName), Qv::PureString(""), this);
        AddScreenToList(m_Screen);
    }
    void Show(bool shown) { m_Current = shown ? m_Screen : nullptr; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    GUI::cGUIScreen* m_Screen;
};

// Builds the event without firing it. The screen name is taken from the GUI at construction, so
// the layers must be set up before the call. Placement 1 is named "BuyinToken", any other
// "FreeGame".
cAdAvailabilityEvent Availability(int placement)
{
    return cAdAvailabilityEvent(Qv::PureString("[\"A\"]"), true, placement, Qv::String(Qv::PureString("UNKNOWN")),
                                Qv::String(Qv::PureString(placement == 1 ? "BuyinToken" : "FreeGame")),
                                Qv::String(Qv::PureString("UNKNOWN")));
}

TEST(AdvertisingEvents, TheAvailabilityNamesTheCurrentPopupElseTheCurrentScreen)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    FakeScreens* screens = new FakeScreens("Screens", "CollectionScreen");
    FakeScreens* popups = new FakeScreens("PopupScreens", "BuyInPopup");
    GUI::gGUI.AddGUILayer(screens);
    GUI::gGUI.AddGUILayer(popups);
    // With both layers showing a screen the popup's name is taken; the steps after this hide the
    // popup and then the screen, down to an empty name.
    screens->Show(true);
    popups->Show(true);
    EXPECT_EQ(str(Availability(1).m_ScreenName), "BuyInPopup");
    popups->Show(false);
    EXPECT_EQ(str(Availability(0).m_ScreenName), "CollectionScreen");
    screens->Show(false);
    EXPECT_EQ(Availability(0).m_ScreenName.length(), 0);
    // The GUI object is shared by the whole process, so both layers are taken out again for the
    // tests that follow.
    GUI::gGUI.RemoveGUILayer(screens);
    GUI::gGUI.RemoveGUILayer(popups);
}

TEST(AdvertisingEvents, TheAvailabilityNamesTheCurrentScreenAndThePlacement)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    // Without the GUI's layers the screen name stays empty.
    const cAdAvailabilityEvent probe(Qv::PureString("[\"A\"]"), true, 1, Qv::String(Qv::PureString("UNKNOWN")),
                                     Qv::String(Qv::PureString("BuyinToken")),
                                     Qv::String(Qv::PureString("UNKNOWN")));
    EXPECT_EQ(str(probe.GetProviders()), "[\"A\"]");
    EXPECT_EQ(probe.m_Placement, 1);
    EXPECT_EQ(str(probe.m_PlacementName), "BuyinToken");
    EXPECT_EQ(str(probe.m_EntryID), "UNKNOWN");

    // Built without arguments, the three values are -1 and not 0, so a missing value can be told
    // from a real zero.
    const cAdFinishedEvent finished;
    EXPECT_EQ(finished.m_First, -1);
    EXPECT_EQ(finished.m_Second, -1);
    EXPECT_EQ(finished.m_Third, -1);
    const cEggProgressEvent egg(85, 1000, 5000, 2);
    // Compared as a 64-bit number; the negative kind on the next line must keep its sign through
    // the widening.
    EXPECT_EQ(egg.m_Kind, 2LL);
    EXPECT_EQ(cEggProgressEvent(85, 1, 2, -1).m_Kind, -1LL);

    cBannerClickedEvent click(Qv::PureString("banner7"), Qv::PureString("https://example.org/t"));
    cObjectPtr object(&click, click.GetClass());
    // The reference type in the template argument is needed, since the property lookup matches the
    // declared value type exactly.
    EXPECT_EQ(str(readProperty<const Qv::String&>(object, "URL")), "https://example.org/t");
    cBannerShowedUpEvent shown(Qv::PureString("banner7"));
    EXPECT_EQ(str(readProperty<const Qv::String&>(cObjectPtr(&shown, shown.GetClass()), "BannerID")), "banner7");
}

} // namespace adeventstest
