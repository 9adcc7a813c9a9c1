// The common metric listener: the telemetry events it makes of the game's
// events, read back from the telemetry service's send path, with the game
// stamps it keeps, its filters and the store side's choices.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/CommonMetricEventListener.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/DeviceIdentity.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace commonlistenertest {

using PlatformLib::GameServerEventValue;
using PlatformLib::GameServerTelemetry;

// Triggers the game's event objects and checks the telemetry events that the common listener makes
// of them. Each trigger goes through the event's class object to the subscribed listener, which
// reads the installed table source and the global game stamps and hands its result to the
// telemetry service. Recording is switched on there, so Made() can drain the events and turn them
// into text lines to compare. The table source, the stamps, the telemetry counts and the device
// overrides are shared by the whole process, so the fixture sets them before each test and puts
// them back after it.
std::string Str(const Qv::PureString& s)
{
    // Copies by length, so a text without a terminator is read correctly. A null text or a
    // negative length falls back to an empty string.
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// One recorded event as "Name(v, v, ...)": integers as numbers, floats with
// a trailing "f", bools as true/false, texts in quotes.
std::string Describe(const GameServerTelemetry::RecordedEvent& event)
{
    std::string text = Str(event.typeName) + "(";
    for (Qv::s32 i = 0; i < event.parameters.getCount(); ++i) {
        const GameServerEventValue& v = event.parameters[i];
        if (i)
            text += ", ";
        char buffer[64];
        switch (v.GetKind()) {
        case GameServerEventValue::KindInt:
            text += std::to_string(v.GetInt());
            break;
        case GameServerEventValue::KindFloat:
            // %g writes up to six significant digits and drops trailing zeros, so 10.0f becomes
            // "10f" and 1.5f becomes "1.5f". The "f" makes an expected line fail when a parameter
            // changes from float to integer, as 4f and 4 differ.
            std::snprintf(buffer, sizeof buffer, "%gf", double(v.GetFloat()));
            text += buffer;
            break;
        case GameServerEventValue::KindBool:
            text += v.GetBool() ? "true" : "false";
            break;
        case GameServerEventValue::KindText:
            text += "\"" + Str(v.GetText()) + "\"";
            break;
        }
    }
    return text + ")";
}

// Drains the recording: each call returns only the events made since the last one, in order. A
// test can therefore check step by step without subtracting earlier lines.
std::vector<std::string> Made()
{
    std::vector<std::string> out;
    // Held by value, so the list stays intact while the service's own is cleared below.
    const auto events = GameServerTelemetry::Get()->GetRecordedEvents();
    for (Qv::s32 i = 0; i < events.getCount(); ++i)
        out.push_back(Describe(events[i]));
    GameServerTelemetry::Get()->ClearRecordedEvents();
    return out;
}

using Lines = std::vector<std::string>;

// A running table game as the events see it.
struct FakeTable : cTableEventSource {
    FakeTable()
    {
        // Four UTF-16 units without a terminator, hence the explicit length in the call to set.
        const Qv::u16 name[] = {'T', 'e', 's', 't'};
        info.name.set(name, 4);
        info.contextId = 7;
        // This id, not the context id 7, is the 4711 that opens most of the expected lines.
        info.PITid = 4711;
        // "GameStart" reports "Sample", which comes from this path and not from the name "Test"
        // set above.
        info.rootPath = Qv::String(Qv::PureString("tables/Sample.qvp|"));
    }
    // Clearing running takes away only the table info. IsGameRunning still answers true, so the
    // "no table" case rests on this null alone.
    const TableInfo* GetTableInfo() const override { return running ? &info : nullptr; }
    int GetGameType() const override { return gameType; }
    bool HasHost() const override { return host; }
    bool HasPlayTable() const override { return host; }
    bool IsGameRunning() const override { return true; }
    long long GetScore() const override { return score; }
    // Both times are filled in even when the result is false. With the defaults the game has run
    // 12.75 - 2.0 = 10.75 s, which the events report as the whole number 10.
    bool GetGameTimes(float& engine, float& start) const override
    {
        engine = engineTime;
        start = startTime;
        return host;
    }
    // The top bit is set on purpose to show the width: the value must come out as 4026531841, not
    // as a negative 32-bit number.
    unsigned int GetResourceOwnerCRC() const override { return 0xF0000001u; }
    Qv::String GetResourceOwnerReport() const override { return Qv::String(Qv::PureString("RO:1")); }
    // The 2 after the score in gameplay events such as "Tilt". The 2 that ends "GameBegin" is the
    // table type instead.
    int GetBallNumber() const override { return 2; }

    TableInfo info;
    bool running = true;
    // Type 0 is reported as 1 in the game events, while the hot-seat test sets 3 and reads 3.
    int gameType = 0;
    bool host = true;
    long long score = 5000;
    float engineTime = 12.75f;
    float startTime = 2.0f;
};

// Gives each test a subscribed listener, a fake table and an empty recording. The listener is
// declared after the table, so it is destroyed first.
class CommonListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        PlatformLib::InitTelemetry();
        // Must be read before the fake goes in, since afterwards a source is installed in any
        // case.
        m_WasInstalled = cTableEventSource::IsInstalled();
        cTableEventSource::Install(&table);
        // The stamps are globals that outlive a test. Without these zeros the tests that expect
        // stamp 0 would depend on which test ran before.
        gTimeStampForStartOrRestartGame = 0;
        gTimeStampForGameSession = 0;
        gTimeStampForSessionBegin = 0;
        // This call subscribes the listener to the events; constructing it is not enough. Calling
        // it again would add a second subscription and double each line.
        listener.PostSerialize();
        GameServerTelemetry::Get()->SetEventRecording(true);
        // Drops whatever an earlier test or the set-up itself left in the recording.
        GameServerTelemetry::Get()->ClearRecordedEvents();
    }
    void TearDown() override
    {
        GameServerTelemetry* telemetry = GameServerTelemetry::Get();
        telemetry->SetEventRecording(false);
        telemetry->ClearRecordedEvents();
        // The types count from 0 again, as for a fresh start-up.
        for (const PlatformLib::GameServerEventType* type : telemetry->m_EventTypes)
            telemetry->m_State.GetEventIDMap()[Qv::u32(type->GetId())] = 0;
        // The fake table dies with the fixture, so the global source must not keep pointing at it.
        if (m_WasInstalled)
            InstallTableEventSource();
        else
            cTableEventSource::Install(nullptr);
        // -1 ends the forced tracking choice, so a value set by one test does not reach the next.
        DeviceIdentity::SetAdTrackingForTests(-1);
        DeviceIdentity::SetOsVersionForTests("");
    }

    FakeTable table;
    cCommonMetricEventListener listener;
    bool m_WasInstalled = false;
};

TEST_F(CommonListenerTest, AScriptedSessionBecomesTheGoldenSequence)
{
    // Our own stamps stand for the server's clock.
    cSessionBeginEvent begin;
    // A new event takes its stamp from the server's clock, which is not synchronised in a test.
    // The stamp is overwritten before the trigger to give a fixed number.
    begin.m_TimeStamp = 1000;
    begin.Trigger();
    cZoruzozSingleGameSessionStartEvent start;
    start.m_TimeStamp = 2000;
    start.Trigger();
    // The seven counts follow the two floats in "FPS_report" in the same order.
    const long long categories[7] = {4, 0, 0, 0, 0, 0, 0};
    cFPSStatEvent(1.0f, 4.0f, categories).Trigger();
    cWYNGameplayEvent("Tilt", "left", Qv::PureString(), Qv::PureString(), Qv::PureString()).Trigger();
    // The line orders these differently: score 5000, then 3000, then 10 and 500 as floats, and the
    // true as the number 1.
    cZoruzozSingleGameEndEvent(5000, 10, 500, 3000, true, 0).Trigger();
    // The false flag marks a purchase without a table, so the cancel line ends in -2 although 4711
    // is passed here.
    cPurchaseIAPBaseEvent purchase(Qv::PureString("sku.table"), 65535, 1.5f, Qv::PureString("EUR"), 0.0f,
                                   Qv::PureString("UNKNOWN"), false, 4711);
    cPurchaseIAPCancelEvent(purchase).Trigger();
    cBannerClickedEvent(Qv::PureString("banner7"), Qv::PureString("https://example.com/x")).Trigger();

    const Lines made = Made();
    // A fatal check, because the lines below index into the list and split it after its first
    // element.
    ASSERT_EQ(made.size(), 7u);
    // The device texts of the session begin are the machine's: only their
    // count is fixed.
    EXPECT_EQ(made[0].rfind("SessionBegin(1000, \"", 0), 0u) << made[0];
    EXPECT_EQ(GameServerTelemetry::Get()->GetRecordedEvents().getCount(), 0);
    const Lines rest(made.begin() + 1, made.end());
    // The controller name depends on the machine running the test, so it is asked for instead of
    // written into the expected text.
    const std::string controller = Str(GUI::gGUI.GetControllerDeviceTypeName());
    // In "Tilt" the values after the id are the start stamp 2000, the score 5000, ball 2 and 10
    // whole seconds of play. "BannerClick" puts the link before the banner's name, the reverse of
    // the event's constructor.
    EXPECT_EQ(rest, (Lines{
                        "GameStart(4711, 2000, 1, 2, \"Sample\")",
                        "FPS_report(1f, 4f, 4, 0, 0, 0, 0, 0, 0)",
                        "Tilt(4711, 2000, 5000, 2, 10, \"left\")",
                        "GameEnd(4711, 2000, 1, 2, 5000, 3000, 10f, 500f, 1, 4026531841, \"RO:1\", \"" + controller +
                            "\")",
                        "PurchaseIAPCancel(\"sku.table\", 1.5f, \"EUR\", 65535, -2)",
                        "BannerClick(\"https://example.com/x\", \"banner7\", \"\", \"-1\")",
                    }));
    EXPECT_EQ(gTimeStampForSessionBegin, 1000);
}

TEST_F(CommonListenerTest, GameStampsFollowSessionStartsAndRestarts)
{
    // Before any session a game begin carries 0.
    cZoruzozGameStartedEvent().Trigger();
    EXPECT_EQ(Made(), (Lines{"GameBegin(4711, 0, 1, 2)"}));

    cZoruzozSingleGameSessionStartEvent start;
    start.m_TimeStamp = 100;
    start.Trigger();
    // A restart replaces the start stamp but leaves the session stamp alone. From here on the two
    // differ, 250 against 100, which shows which one each event reads.
    cZoruzozRestartTableEvent restart;
    restart.m_TimeStamp = 250;
    restart.Trigger();
    cZoruzozGameStartedEvent().Trigger();
    cZoruzozPauseGameEvent().Trigger();
    cZoruzozResumeSingleGameEvent().Trigger();
    cZoruzozSingleGameEndEvent(1, 2, 3, 4, false, 0).Trigger();
    cZoruzozExitSessionEvent().Trigger();
    const Lines made = Made();
    ASSERT_EQ(made.size(), 7u);
    EXPECT_EQ(made[1], "RestartTable(4711, 250, 1, 2)");
    EXPECT_EQ(made[2], "GameBegin(4711, 250, 1, 2)");
    EXPECT_EQ(made[3], "PauseGame(4711, 250, 1, 2)");
    EXPECT_EQ(made[4], "ResumeGame(4711, 250, 1, 2)");
    // rfind with position 0 is a starts-with test. Only the stamp matters here; the remaining
    // values are checked in other tests.
    EXPECT_EQ(made[5].rfind("GameEnd(4711, 250, ", 0), 0u) << made[5];
    // Leaving belongs to the whole session, so it carries 100 and not the restart's 250.
    EXPECT_EQ(made[6], "ExitGameSession(4711, 100, 1, 2, false)");
    // The ball tracker reads the stamp the listener set.
    EXPECT_EQ(gTimeStampForStartOrRestartGame, 250);
    EXPECT_EQ(gTimeStampForGameSession, 100);
}

TEST_F(CommonListenerTest, OnlyAStartableVIPTableReportsTypeOne)
{
    // Copies of the global table list, its count and the active id, put back at the end so that
    // the added entry does not show up in other tests.
    const auto entries = gTableInfoHolder.entries;
    const Qv::s32 tableCount = gTableInfoHolder.tableCount;
    const int active = gActiveTableID;
    TableInfo info;
    info.contextId = 903;
    info.PITid = 4711;
    gTableInfoHolder.AddDataSource(info);
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(903);
    ASSERT_TRUE(entry);
    // The type is looked up through the active table's entry in the holder. The fake source still
    // reports context id 7, so without this line the entry changed below would not be consulted.
    gActiveTableID = 903;
    struct Case {
        bool vip;
        Qv::s8 state;
        const char* made;
    };
    // Type 1 needs both the flag and state 6; each of the other two rows lacks one of them and
    // gives 2.
    const Case cases[] = {
        {true, 3, "GameBegin(4711, 0, 1, 2)"},
        {true, 6, "GameBegin(4711, 0, 1, 1)"},
        {false, 6, "GameBegin(4711, 0, 1, 2)"},
    };
    for (const Case& c : cases) {
        // The shared pointer refers to the holder's own entry, so these writes are seen by the
        // next trigger without adding the table again.
        entry->vip = c.vip;
        entry->state = c.state;
        cZoruzozGameStartedEvent().Trigger();
        EXPECT_EQ(Made(), (Lines{c.made}));
    }
    gTableInfoHolder.entries = entries;
    gTableInfoHolder.tableCount = tableCount;
    gActiveTableID = active;
}

TEST_F(CommonListenerTest, AHotSeatEndReportsZerosButTheRealChecksumAndReport)
{
    table.gameType = 3;
    cZoruzozLocalHSGameEndEvent().Trigger();
    const Lines made = Made();
    ASSERT_EQ(made.size(), 1u);
    const std::string controller = Str(GUI::gGUI.GetControllerDeviceTypeName());
    // The fake's score is 5000, yet the line holds 0: score and times are not read from the table
    // for this kind of end. Checksum, report and controller name are still filled in.
    EXPECT_EQ(made[0], "GameEnd(4711, 0, 3, 2, 0, 0, 0f, 0f, 0, 4026531841, \"RO:1\", \"" + controller + "\")");
}

TEST_F(CommonListenerTest, BallSearchReadsTheRunningTable)
{
    const Qv::Vector3_float at(1.5f, -2.0f, 0.25f);
    struct Case {
        const char* what;
        bool running;
        float startTime;
        const char* values; // after the table id and the stamp
    };
    // A negative start time means no game has begun, so the seconds are 0 and not 12.75 + 1 = 13.
    // Without a table the score is 0 as well, although the fake would still return 5000.
    const Case cases[] = {
        {"a game running for 10.75 s", true, 2.0f, "5000, 1.5f, -2f, 0.25f, 10)"},
        {"no game begun yet", true, -1.0f, "5000, 1.5f, -2f, 0.25f, 0)"},
        {"no table", false, 2.0f, "0, 1.5f, -2f, 0.25f, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.running = c.running;
        table.startTime = c.startTime;
        // Ball search has no event class; it is fired on the handler's own member, which the
        // listener subscribes to as well.
        TelemetryHandler::Get()->ballSearch.Trigger(at);
        const Lines made = Made();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].rfind("BallSearch(-1, ", 0), 0u) << made[0];
        // Compares only the end of the line, with the length of the expected text, so the stamp in
        // the middle is left open.
        const std::string tail = made[0].substr(made[0].size() - std::string(c.values).size());
        EXPECT_EQ(tail, c.values);
    }
}

TEST_F(CommonListenerTest, GameplayEventsByNameOnlyForKnownTypes)
{
    cWYNGameplayEvent("Unknown", "a", Qv::PureString(), Qv::PureString(), Qv::PureString()).Trigger();
    EXPECT_TRUE(Made().empty());
    // The type decides how many texts are sent, not the caller: "Kickback" sends none, "Tilt" one
    // and "FrondEvent" four.
    cWYNGameplayEvent("Kickback", Qv::PureString(), Qv::PureString(), Qv::PureString(), Qv::PureString()).Trigger();
    cWYNGameplayEvent("FrondEvent", "a", "b", "c", "d").Trigger();
    EXPECT_EQ(Made(), (Lines{"Kickback(4711, 0, 5000, 2, 10)",
                             "FrondEvent(4711, 0, 5000, 2, 10, \"a\", \"b\", \"c\", \"d\")"}));
    // The game-server connect event makes nothing.
    cGameServerConnectEvent().Trigger();
    EXPECT_TRUE(Made().empty());
}

TEST_F(CommonListenerTest, TablesChangedWritesStatesOnlyAfterStartUp)
{
    // Start-up writes the catalogue once; a change before it writes nothing.
    EXPECT_FALSE(listener.IsStartupFinished());
    cTablesChangedEvent().Trigger();
    EXPECT_FALSE(listener.IsStartupFinished());
    cStartupFinishedEvent().Trigger();
    EXPECT_TRUE(listener.IsStartupFinished());
    // Neither makes a telemetry event of its own.
    EXPECT_TRUE(Made().empty());
}

TEST_F(CommonListenerTest, BannerClickCarriesTheIdentifierOnlyWithTrackingOnARecentSystem)
{
    zztest::TempDir dir;
    // Keeps the identifier file in the temporary folder, away from any kept by the user's own
    // installation.
    DeviceIdentity::SetFolderForTests(dir.path());
    DeviceIdentity::Reset();
    struct Case {
        const char* version;
        int tracking;
        bool identifier;
    };
    // Both conditions are needed. The "10.0" row fails if versions are compared as text, where
    // "10.0" sorts before "6.0".
    const Case cases[] = {{"6.0", 0, false}, {"5.1.1", 1, false}, {"6.0", 1, true}, {"10.0", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.tracking ? " on" : " off"));
        DeviceIdentity::SetOsVersionForTests(c.version);
        DeviceIdentity::SetAdTrackingForTests(c.tracking);
        cBannerClickedEvent(Qv::PureString("b"), Qv::PureString("u")).Trigger();
        const std::string expected = c.identifier ? DeviceIdentity::AdvertisingIdUuid() : std::string("-1");
        EXPECT_EQ(Made(), (Lines{"BannerClick(\"u\", \"b\", \"\", \"" + expected + "\")"}));
    }
    // The reset comes before the folder is given back, so it acts on the temporary file only.
    DeviceIdentity::Reset();
    DeviceIdentity::SetFolderForTests("");
}

TEST_F(CommonListenerTest, StoreSideChoicesAndParameterOrders)
{
    // The flag picks the event's name, Cancel for true and Failed for false, and is not sent as a
    // value.
    cRestoreTableFailedEvent(-1, 5, 6, true).Trigger();
    cRestoreTableFailedEvent(-1, 5, 6, false).Trigger();
    cPurchaseBundleFailedEvent(Qv::PureString("pack"), 1, 2, true).Trigger();
    // The last value is the first number as a percentage of the second: 50 of 200 gives 25f. With
    // a second number of 0 it is 100f, with no division by zero.
    cRateUsPopupEvent(50, 0).Trigger();
    cRateUsNeverEvent(50, 200).Trigger();
    cPurchaseIAPBaseEvent base(Qv::PureString("p"), 65535, 0.0f, Qv::PureString("UNKNOWN"), 0.0f,
                               Qv::PureString("UNKNOWN"), true, 9);
    // The result code comes last in the success line but before 65535 and the id 9 in the failure
    // line.
    cIAPPurchaseSuccessEvent(base, 1).Trigger();
    cIAPPurchaseFailedEvent(base, -7).Trigger();
    cPurchaseIAPStartEvent(base).Trigger();
    // The two skips give a single line, the one with source 0.
    cZoruzozTableDownloadSkippedEvent(3).Trigger();
    cZoruzozTableDownloadSkippedEvent(0).Trigger();
    cEULAAcceptEvent().Trigger();
    cPPRefusedEvent().Trigger();
    cTutorialSkippedEvent().Trigger();
    cRestoreTableStartEvent(-1).Trigger();
    cZoruzozRestoreTransactionsStartEvent().Trigger();
    cCollectPurchasedProductsFailedEvent(4, "gone").Trigger();
    cOnDemandResourceDownloadFailedEvent("pack1", "disk").Trigger();
    EXPECT_EQ(Made(), (Lines{
                          "RestoreTableCancel(-1, 5, 6)",
                          "RestoreTableFailed(-1, 5, 6)",
                          "PurchaseBundleCancel(\"pack\", 1, 2)",
                          "RateUsPopUp(4711, 0, 50, 0, 100f)",
                          "RateUsNever(4711, 0, 50, 200, 25f)",
                          "IAPPurchaseSuccess(\"p\", 0f, \"UNKNOWN\", 0f, \"UNKNOWN\", 65535, 9, 1)",
                          "IAPPurchaseFailed(\"p\", 0f, \"UNKNOWN\", 0f, \"UNKNOWN\", -7, 65535, 9)",
                          "PurchaseIAPStart(\"p\", 0f, \"UNKNOWN\", 0f, \"UNKNOWN\", 65535, 9, \"\")",
                          "TableDownloadSkipped(0)",
                          "EULAAccept()",
                          "PP_Refused()",
                          "TutorialSkipped()",
                          "RestoreTableStart(-1)",
                          "RestoreTransactionsStart()",
                          "CollectPurchasedProductsFailedEvent(4, \"gone\")",
                          "OnDemandResourceDownloadFailed(\"pack1\", \"disk\")",
                      }));
}

TEST_F(CommonListenerTest, TwoSubscriptionsReportTwiceAndTheEndLeavesEveryEvent)
{
    {
        cCommonMetricEventListener second;
        second.PostSerialize();
        cEULAReadEvent().Trigger();
        // One line from the fixture's listener and one from the second.
        EXPECT_EQ(Made(), (Lines{"EULARead()", "EULARead()"}));
        cCommonMetricEventListener twice;
        twice.PostSerialize();
        twice.PostSerialize();
        cEULAReadEvent().Trigger();
        // The fixture's listener and the second give one line each, the doubly subscribed one
        // gives two: 1 + 1 + 2 = 4.
        EXPECT_EQ(Made().size(), 4u);
    }
    // The ended listeners hear nothing more.
    cEULAReadEvent().Trigger();
    TelemetryHandler::Get()->ballSearch.Trigger(Qv::Vector3_float(0, 0, 0));
    // One line for each trigger, both from the fixture's listener. The doubly subscribed listener
    // has lost both of its subscriptions.
    EXPECT_EQ(Made().size(), 2u);
}

// The active table's name as the store events read it.
struct NamedTable : cTableEventSource {
    // Hands out the address of the member, so a later change of name is seen by whoever asks
    // again.
    const Qv::Ucs2* GetActiveTableName() const override { return &name; }
    Qv::Ucs2 name;
};

// Runs without the fixture, so it prepares the class registry and restores the table source
// itself.
TEST(StoreEventBase, TheNameIsTheActiveTablesAndTheIdTheGivenTables)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    const bool wasInstalled = cTableEventSource::IsInstalled();
    NamedTable table;
    const Qv::u16 harbour[] = {'H', 0xE4, 'r', 'b'};
    table.name.set(harbour, 4);
    cTableEventSource::Install(&table);
    {
        // Another table's context id (the catalogue has no entry: -1).
        cZoruzozPlayStoreEventsEventBase event(12345);
        EXPECT_EQ(event.GetTableUID(), -1);
        EXPECT_EQ(Str(event.GetTableNameUTF8()), "H\xC3\xA4rb");
        // The active table changes: "TableName" follows it, the stored
        // UTF-8 name stays.
        const Qv::u16 ember[] = {'E', 'm'};
        table.name.set(ember, 2);
        cObjectPtr object(&event, &cZoruzozPlayStoreEventsEventBase::s_ClassRTI);
        // The cast also checks the property's value type: it gives null if "TableName" holds
        // anything but a Ucs2 reference.
        const auto* name = dynamic_cast<const tRTIPropertyBase<const Qv::Ucs2&>*>(
            object.GetProperty(Qv::PureString("TableName")));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetProperty(object).length(), 2);
        EXPECT_EQ(Str(event.GetTableNameUTF8()), "H\xC3\xA4rb");
    }
    {
        // 100 two-byte characters (200 bytes of UTF-8) do not fit: length 0.
        std::vector<Qv::u16> longName(100, 0xE9);
        table.name.set(longName.data(), 100);
        cZoruzozPlayStoreEventsEventBase event(-1);
        // A name that is too long is dropped whole, not cut, so no half character can be left at
        // the end.
        EXPECT_EQ(event.m_TableNameLength, 0);
        EXPECT_EQ(event.GetTableNameUTF8().length(), 0);
        // 64 of them fit exactly.
        table.name.set(longName.data(), 64);
        // 64 characters of two bytes each make 128, the longest length shown to be kept.
        EXPECT_EQ(cZoruzozPlayStoreEventsEventBase(-1).m_TableNameLength, 128);
    }
    {
        // The purchase events carry the base's name and its properties.
        const Qv::u16 ember[] = {'E', 'm'};
        table.name.set(ember, 2);
        cPurchaseIAPStartEvent event(cPurchaseIAPBaseEvent(Qv::PureString("p"), 1, 0.0f, Qv::PureString("UNKNOWN"),
                                                           0.0f, Qv::PureString("UNKNOWN"), true, 3));
        cObjectPtr object(&event, &cPurchaseIAPStartEvent::s_ClassRTI);
        const auto* utf8 = dynamic_cast<const tRTIPropertyBase<Qv::PureString>*>(
            object.GetProperty(Qv::PureString("TableNameUTF8")));
        ASSERT_NE(utf8, nullptr);
        EXPECT_EQ(Str(utf8->GetProperty(object)), "Em");
        EXPECT_EQ(event.GetPLTID(), 3);
        event.m_TableFlag = false;
        // Without the table flag the stored id 3 is ignored and -2 stands for "no table".
        EXPECT_EQ(event.GetPLTID(), -2);
    }
    // The local table is about to go out of scope, so the global source is switched away from it
    // first.
    if (wasInstalled)
        InstallTableEventSource();
    else
        cTableEventSource::Install(nullptr);
}

} // namespace commonlistenertest
