// The game-server clock against the local game server over a plain link, on
// the fake uptime clock and a fake device clock: the measurement with replies
// put straight into the clock where a test needs exact times, the debug
// settings file, the persistence hooks, the server's timers, and the reply
// readers over tables of bytes and random bodies.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <cstdio>
#include <sys/stat.h>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/Net/GameServerTimerTransaction.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/ServerTimeStamp.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "base/filesystem.h"
#include "net_test_steps.h"
#include "support/gameserver/testgameserver.h"
#include "support/logcapture.h"
#include "support/process_test_clock.h"
#include "support/telemetryevents.h"

using namespace PlatformLib;
using GameServerTool::FaultAction;

namespace {

using net_test::Step;
using net_test::StepUntil;

// The device clock: 2026-12-15 12:00:00.000 UTC at the uptime a test
// starts at, running with the fake uptime.
double gDeviceBaseUptime = 0.0;

Qv::s64 DeviceBase()
{
    DateTime base;
    base.Set(2026, 12, 15, 12, 0, 0, 0);
    return base.ToQvTime().getValue();
}

Qv::s64 FakeDeviceClock()
{
    const double since = process_test_clock::Now() - gDeviceBaseUptime;
    return DeviceBase() + Qv::s64(std::llround(since * 16777216.0));
}

// The server 2.5 s ahead of the device at an uptime.
DateTime ServerTimeAt(double uptime)
{
    return GameServerTime::Advance(GameServerTime::GetDeviceUTCTime(),
                                   GameServerTime::SpanOfSeconds(uptime - process_test_clock::Now() + 2.5));
}

std::string TimeReplyBytes(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return {char(year >> 8), char(year & 0xFF), char(month), char(day), char(hour), char(minute), char(second),
            char(ms >> 8), char(ms & 0xFF)};
}

std::string TimeReplyBytes(const DateTime& t)
{
    return TimeReplyBytes(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond(),
                          t.GetMilisec());
}

std::string F64(double v)
{
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8); // the data buffer's float order is the host's (little-endian)
    return out;
}

std::string S1(const std::string& s)
{
    return std::string(1, char(s.size())) + s;
}

double Seconds(const DateTime& a, const DateTime& b)
{
    return (a - b).GetSeconds();
}

class ServerTime : public ::testing::Test {
protected:
    static zztest::GameServerTestOptions Options()
    {
        zztest::GameServerTestOptions options;
        options.settings.time.skewSeconds = 2.5;
        options.settings.time.timers = {{"Zero", 0, 0}, {"Soon", 2, 0}, {"Later", 3600, 0}};
        return options;
    }

    void SetUp() override
    {
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dir.path().c_str()));
        delete System::GetIfCreated();
        // The settings file is read through the engine's file system.
        if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
            Qv::fileSystem_default.setNMaxOpenedFiles(16);
        process_test_clock::Install();
        gDeviceBaseUptime = process_test_clock::Now();
        GameServerTime::SetClock(&FakeDeviceClock);
        zztest::RecordTelemetryEvents();
        ASSERT_TRUE(server.isRunning()) << server.startError();
        DestroyClock();
        DestroyFacade();
    }

    void TearDown() override
    {
        DestroyClock();
        DestroyFacade();
        SetCredentialsOnUnencryptedLinks(false);
        GameServerConnection::ClearUserInfoCache();
        GameServerTime::SetClock(nullptr);
        process_test_clock::Remove();
        delete System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
    }

    static void DestroyClock()
    {
        GameServerTime* clock = GameServerTime::GetIfCreated();
        if (!clock)
            return;
        PPtr<GameServerTime> keep(clock);
        clock->Shutdown();
        StepUntil([&] { return clock->IsEnded(); }, 400);
        // The manager lets go of an ended process at its next update.
        for (int i = 0; i < 3; ++i)
            Step(0.01);
        clock->Shutdown_AtExit();
        keep = nullptr;
        EXPECT_EQ(GameServerTime::GetIfCreated(), nullptr);
    }

    static void DestroyFacade() { net_test::DestroyFacade(); }

    static GameServerTime& Clock() { return *GameServerTime::Get(); }

    void ConnectPlain()
    {
        Clock();
        GameServer::Get()->GetConnection()->Connect(
            Qv::PureString(server.address(GameServerTool::LinkType::Plain).c_str()), Qv::PureString("zoruzoz"), 3589,
            CT_Normal);
        ASSERT_TRUE(StepUntil([] {
            return GameServer::Get()->GetConnection()->GetConnectionState() == eGameServerConnectionState_Connected;
        }));
    }

    void SignIn()
    {
        Clock();
        SetCredentialsOnUnencryptedLinks(true);
        GameServerConnectionParams params;
        params.m_ConnectionType = CT_Normal;
        params.m_MetricVersion = 3589;
        params.m_ServerAddress = Qv::String(server.address(GameServerTool::LinkType::Plain).c_str());
        params.m_TitleID = Qv::String("zoruzoz");
        params.m_AuthType = eGameServerAuthenticationType_DeviceID;
        params.m_AuthID = Qv::String("7070");
        params.m_AuthPassword = Qv::String("mivret");
        params.m_UserName = Qv::String("Guest7070");
        GameServer::Get()->Setup(params);
        GameServer::Get()->Connect();
        ASSERT_TRUE(StepUntil([] {
            return GameServer::Get()->GetConnection()->GetConnectionState() == eGameServerConnectionState_SignedIn;
        }));
    }

    // The server does not answer the time channel: the test answers.
    void SilenceTimeChannel()
    {
        zztest::GameServerFaultRule rule;
        rule.channel = 'D';
        rule.action.kind = FaultAction::Kind::Silence;
        server.addFault(rule);
    }

    static void Deliver(const std::string& afterChannel)
    {
        ReadBuffer in = ReadBuffer::Attach(afterChannel.data(), static_cast<int>(afterChannel.size()));
        Clock().OnDataReceived(in);
    }

    // Answers the next five requests 0.2 s after each, the server 2.5 s ahead
    // of the device (it stamps its time halfway).
    void AnswerFiveRequests()
    {
        for (int i = 0; i < GameServerTime::SampleCount; ++i) {
            ASSERT_TRUE(StepUntil([] { return Clock().GetSyncStep() == GameServerTime::StepWaitReply; }, 200));
            const double sent = Clock().GetRequestTime();
            const DateTime stamped = ServerTimeAt(sent + 0.1);
            Step(sent + 0.2 - process_test_clock::Now());
            Deliver(TimeReplyBytes(stamped));
            EXPECT_EQ(Clock().GetSyncStep(), GameServerTime::StepEvaluate);
            Step(0.01);
        }
    }

    int TimeRequests() const
    {
        int n = 0;
        for (const auto& m : server.receivedMessages())
            n += m.body == std::string("D\0", 2) ? 1 : 0;
        return n;
    }

    std::string CachePath(const char* name) const
    {
        return std::string(System::Get()->GetExternalCacheFilePath(Qv::PureString(name)).view().chars(),
                           static_cast<size_t>(System::Get()->GetExternalCacheFilePath(Qv::PureString(name)).length()));
    }

    void WriteSettings(const std::string& text)
    {
        std::ofstream(CachePath(GameServerTime::ConfigFileName), std::ios::binary) << text;
    }

    zztest::TempDir m_dir;
    Qv::String m_dataBefore;
    zztest::TestGameServer server{Options()};
};

TEST_F(ServerTime, FiveRepliesGiveTheServersOffsetTheMeanRoundTripAndPositiveStamps)
{
    SilenceTimeChannel();
    // Before any measurement: the device clock, negated.
    EXPECT_EQ(Clock().GetTimeStamp(false), -Clock().GetUTCTime(false).ToQvTime().getValue());
    EXPECT_LT(Clock().GetTimeStamp(true), 0);
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(false), GameServerTime::GetDeviceUTCTime()), 0.0, 0.001);

    ConnectPlain();
    AnswerFiveRequests();
    ASSERT_TRUE(StepUntil([] { return Clock().IsSynchronised(); }, 50));
    EXPECT_TRUE(StepUntil([this] { return TimeRequests() == 5; }));
    EXPECT_NEAR(Clock().GetOffset().GetSeconds(), 2.5, 0.002);
    EXPECT_NEAR(Clock().GetMeanRoundTrip(), 0.2, 1e-6);
    // Not signed in: the timers wait.
    EXPECT_EQ(Clock().GetSyncStep(), GameServerTime::StepSyncTimers);

    EXPECT_GT(Clock().GetTimeStamp(false), 0);
    EXPECT_GT(Clock().GetTimeStamp(true), 0);
    // The game's events carry the clock's adjusted stamp.
    EXPECT_EQ(ServerTimeStamp::Now(), Clock().GetTimeStamp(true));
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(false), GameServerTime::GetDeviceUTCTime()), 2.5, 0.002);
    Step(7.0);
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(true), GameServerTime::GetDeviceUTCTime()), 2.5, 0.002);

    const auto events = GameServerTelemetry::Get()->GetRecordedEvents();
    int syncs = 0;
    for (const auto& e : events) {
        if (e.typeName == Qv::PureString("TimeSync")) {
            ++syncs;
            ASSERT_EQ(e.parameters.getCount(), 2);
            EXPECT_NEAR(e.parameters[0].GetFloat(), 2.5f, 0.002f);
            EXPECT_NEAR(e.parameters[1].GetFloat(), 0.2f, 1e-5f);
            // Raised once the clock is synchronised: its stamp is the server's time.
            EXPECT_GT(e.timeStamp, 0);
        }
    }
    EXPECT_EQ(syncs, 1);

    // Coming back to the foreground: negative again, measured anew.
    System::Get()->m_ForegroundEvent.Trigger();
    EXPECT_FALSE(Clock().IsSynchronised());
    EXPECT_LT(Clock().GetTimeStamp(false), 0);
    EXPECT_LT(Clock().GetTimeStamp(true), 0);
    EXPECT_EQ(ServerTimeStamp::Now(), Clock().GetTimeStamp(true));
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(false), GameServerTime::GetDeviceUTCTime()), 0.0, 0.001);
    EXPECT_EQ(Clock().GetSampleCount(), 0);
    ASSERT_TRUE(StepUntil([this] { return TimeRequests() == 6; }));
}

TEST_F(ServerTime, OnlyAWholeCalendarReplyInStepTwoIsASample)
{
    SilenceTimeChannel();
    const std::string good = TimeReplyBytes(2026, 12, 15, 12, 0, 3, 500);
    // Before the request: ignored.
    Deliver(good);
    EXPECT_EQ(Clock().GetSyncStep(), GameServerTime::StepIdle);
    EXPECT_EQ(Clock().GetSampleCount(), 0);

    ConnectPlain();
    ASSERT_TRUE(StepUntil([] { return Clock().GetSyncStep() == GameServerTime::StepWaitReply; }, 200));
    const std::string ignored[] = {
        good.substr(0, 8),                                // 8 bytes: too short
        std::string(),                                    // nothing
        TimeReplyBytes(2026, 13, 15, 12, 0, 3, 500),      // month 13
        TimeReplyBytes(2026, 0, 15, 12, 0, 3, 500),       // month 0
        TimeReplyBytes(2026, 12, 0, 12, 0, 3, 500),       // day 0
        TimeReplyBytes(2026, 12, 15, 24, 0, 3, 500),      // hour 24
        TimeReplyBytes(2026, 12, 15, 12, 60, 3, 500),     // minute 60
        TimeReplyBytes(2026, 12, 15, 12, 0, 3, 1000),     // 1000 ms
        TimeReplyBytes(5000, 12, 15, 12, 0, 3, 500),      // a year the date cannot hold
    };
    for (const std::string& bytes : ignored) {
        SCOPED_TRACE(bytes.size());
        Deliver(bytes);
        EXPECT_EQ(Clock().GetSyncStep(), GameServerTime::StepWaitReply);
        EXPECT_EQ(Clock().GetSampleCount(), 0);
    }
    // A longer one is read as its first nine bytes.
    Deliver(good + "xyz");
    EXPECT_EQ(Clock().GetSyncStep(), GameServerTime::StepEvaluate);
    ASSERT_EQ(Clock().GetSampleCount(), 1);
    EXPECT_EQ(Clock().GetSample(0).serverTime.GetSecond(), 3);
    // A second reply to the same request is not a sample.
    Deliver(good);
    EXPECT_EQ(Clock().GetSampleCount(), 1);
    // After a reset a late reply is ignored.
    Clock().Reset();
    Deliver(good);
    EXPECT_EQ(Clock().GetSampleCount(), 0);
    EXPECT_EQ(Clock().GetSyncStep(), GameServerTime::StepIdle);
}

TEST_F(ServerTime, TheRealServersSkewIsMeasuredOverTheLink)
{
    GameServerTime::SetClock(nullptr);
    ConnectPlain();
    ASSERT_TRUE(StepUntil([] { return Clock().IsSynchronised(); }, 4000, 0.002));
    EXPECT_EQ(TimeRequests(), 5);
    EXPECT_NEAR(Clock().GetOffset().GetSeconds(), 2.5, 0.25);
    EXPECT_GT(Clock().GetTimeStamp(true), 0);
}

// The debug settings file, read at the start of each measurement.
TEST_F(ServerTime, TheDebugSettingsFileShiftsOrReplacesTheClockAndADamagedOneLeavesTheDefaults)
{
    zztest::LogCapture log(log_gametime);
    struct Case {
        const char* name;
        const char* text; // null: no file
        bool deviceClock;
        double offsetSeconds;
        bool told;
    };
    const Case cases[] = {
        {"no file", nullptr, false, 0, false},
        {"unknown unit",
         "GameServerTime:GameServerTime = { EnableDebugTime = true UseLocalTime = false Offset = \"1 fortnight\" }",
         false, 0, true},
        {"local time", "GameServerTime:GameServerTime = { EnableDebugTime = \"true\" }", true, 0, false},
        {"beyond a century", "GameServerTime:GameServerTime = { EnableDebugTime = true Offset = \"99999w\" }", false, 0,
         true},
        {"offset", "GameServerTime:GameServerTime = { EnableDebugTime = 1 UseLocalTime = 0 Offset = \"1h\" }", false,
         3600, false},
        {"no record", "Other:Logger = { Level = \"Debug\" }", false, 0, true},
        {"negative terms",
         "GameServerTime:GameServerTime = { EnableDebugTime = true UseLocalTime = false Offset = \"-2d 30min\" }",
         false, -(2 * 86400.0 + 1800), false},
        {"binary", "\x01\x02\xff\xfe{{{=]]", false, 0, true},
        {"switched off", "GameServerTime:GameServerTime = { EnableDebugTime = false Offset = \"1h\" }", false, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of the case's own: the file system keeps files it read.
        const std::string folder = m_dir.path() + "/" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        Qv::setDataFolder(Qv::PureString(folder.c_str()));
        delete System::GetIfCreated();
        if (c.text)
            WriteSettings(c.text);
        // Read as often as measurements start: a problem is told once.
        const size_t before = log.lines.size();
        for (int i = 0; i < 3; ++i)
            Clock().LoadConfig();
        EXPECT_EQ(Clock().GetUseDeviceClock(), c.deviceClock);
        EXPECT_NEAR(Clock().GetDebugOffset().GetSeconds(), c.offsetSeconds, 1e-6);
        ASSERT_EQ(log.lines.size() - before, c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(log.lines.back().find("GameServerTime.cfg"), std::string::npos);
        }
    }
}

TEST_F(ServerTime, DebugTimeWithLocalTimeGivesTheDeviceClockForTheAdjustedTimeOnly)
{
    zztest::LogCapture log(log_gametime);
    SilenceTimeChannel();
    WriteSettings("GameServerTime:GameServerTime = { EnableDebugTime = \"true\" UseLocalTime = \"true\" }");
    ConnectPlain();
    AnswerFiveRequests();
    ASSERT_TRUE(StepUntil([] { return Clock().IsSynchronised(); }, 50));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(Clock().GetUseDeviceClock());
    EXPECT_EQ(Clock().GetUTCTime(true), GameServerTime::GetDeviceUTCTime());
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(false), GameServerTime::GetDeviceUTCTime()), 2.5, 0.002);
    EXPECT_EQ(Clock().GetTimeStamp(true), GameServerTime::GetDeviceUTCTime().ToQvTime().getValue());
}

TEST_F(ServerTime, AnOffsetSettingShiftsOnlyTheSynchronisedAdjustedTime)
{
    SilenceTimeChannel();
    WriteSettings("GameServerTime:GameServerTime = { EnableDebugTime = 1 UseLocalTime = 0 Offset = \"1h\" }");
    ConnectPlain();
    // Not synchronised yet: no offset.
    ASSERT_TRUE(StepUntil([] { return Clock().GetSyncStep() == GameServerTime::StepWaitReply; }, 200));
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(true), Clock().GetUTCTime(false)), 0.0, 1e-6);
    Clock().Reset();
    AnswerFiveRequests();
    ASSERT_TRUE(StepUntil([] { return Clock().IsSynchronised(); }, 50));
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(true), Clock().GetUTCTime(false)), 3600.0, 1e-6);
}

TEST_F(ServerTime, TheSavedOffsetIsTakenOnlyWhileNotSynchronised)
{
    EXPECT_EQ(Clock().GetID(), Qv::PureString("GameServerTime"));
    EXPECT_EQ(Clock().GetDataLength(), 8);
    // 2.5 s as microseconds, big-endian.
    const std::string saved("\x00\x00\x00\x00\x00\x26\x25\xA0", 8);
    const DateTime before = Clock().GetUTCTime(false);
    ReadBuffer shortOne = ReadBuffer::Attach(saved.data(), 7);
    Clock().Load(shortOne);
    EXPECT_EQ(Clock().GetOffset().GetMicroseconds(), 0);
    ReadBuffer in = ReadBuffer::Attach(saved.data(), 8);
    Clock().Load(in);
    EXPECT_EQ(Clock().GetOffset().GetMicroseconds(), 2500000);
    EXPECT_NEAR(Seconds(Clock().GetUTCTime(false), before), 2.5, 1e-6);
    EXPECT_LT(Clock().GetTimeStamp(false), 0);

    RCOReference<WriteBuffer> out(new WriteBuffer(8));
    Clock().Save(out);
    ASSERT_EQ(out->GetWritePosition(), 8);
    EXPECT_EQ(std::string(out->GetData(), 8), saved);

    SilenceTimeChannel();
    ConnectPlain();
    Clock().Reset();
    AnswerFiveRequests();
    ASSERT_TRUE(StepUntil([] { return Clock().IsSynchronised(); }, 50));
    const DateTimeSpan measured = Clock().GetOffset();
    ReadBuffer again = ReadBuffer::Attach(saved.data(), 8);
    Clock().Load(again);
    EXPECT_EQ(Clock().GetOffset(), measured);
}

// Signed in against the server's timer table ("Zero" 0 s, "Soon" 2 s, "Later"
// an hour): the zero timer is finished at once, the others run, and one that
// runs out is confirmed with the server.
TEST_F(ServerTime, TheServersTimersRunAndOneThatRunsOutIsConfirmed)
{
    GameServerTime::SetClock(nullptr);
    std::vector<std::string> finished;
    struct Recorder {
        std::vector<std::string>* out;
        void On(const Qv::PureString& name) { out->emplace_back(name.chars(), size_t(name.length())); }
    } recorder{&finished};
    EventHandler<void(const Qv::PureString&)> handler;
    handler.Register(Clock().GetTimerFinishedEvent(),
                     Qv::Delegate<void(const Qv::PureString&)>::create<&Recorder::On>(&recorder));
    SignIn();
    ASSERT_TRUE(StepUntil([] { return Clock().GetSyncStep() == GameServerTime::StepSynchronised; }, 4000, 0.002));
    ASSERT_EQ(Clock().GetTimerCount(), 3);
    EXPECT_EQ(finished, std::vector<std::string>{"Zero"});
    ASSERT_NE(Clock().FindTimer(Qv::PureString("Soon")), nullptr);
    EXPECT_EQ(Clock().FindTimer(Qv::PureString("Zero"))->m_State, GameServerTimer::StateStopped);
    EXPECT_EQ(Clock().FindTimer(Qv::PureString("Soon"))->m_State, GameServerTimer::StateRunning);
    EXPECT_NEAR(Clock().FindTimer(Qv::PureString("Later"))->GetRemainingTime(), 3600.0, 5.0);

    // "Soon" runs out on the fake clock well before the server's: it is
    // asked for again and runs on with what the server says is left.
    Step(2.5);
    EXPECT_EQ(Clock().FindTimer(Qv::PureString("Soon"))->m_State, GameServerTimer::StateConfirming);
    const std::string confirm = std::string("\x01\x03", 2) + S1("Soon");
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& m : server.receivedMessages())
            if (m.body.size() > 19 && m.body[0] == 'T' && m.body[1] == 1 && m.body[18] == 'D' &&
                m.body.substr(19) == confirm)
                return true;
        return false;
    }));
    ASSERT_TRUE(StepUntil(
        [] { return Clock().FindTimer(Qv::PureString("Soon"))->m_State == GameServerTimer::StateRunning; }, 4000,
        0.002));
    EXPECT_GT(Clock().FindTimer(Qv::PureString("Soon"))->GetRemainingTime(), 0.0);
    EXPECT_EQ(finished, std::vector<std::string>{"Zero"});
}

TEST_F(ServerTime, ASyncAllReplyCutInItsSecondEntryKeepsTheFirstTimerAndIsTriedAgain)
{
    GameServerTime::SetClock(nullptr);
    // The server's first answer ends after the second entry's name; the
    // next one is an empty list.
    auto answers = std::make_shared<std::atomic<int>>(0);
    GameServerTool::ServiceHandler handler;
    handler.measure = [](std::string_view bytes) { return bytes.size(); };
    handler.handle = [answers](const GameServerTool::ServiceRequest&) {
        const int n = (*answers)++;
        const std::string body = n == 0 ? "\x02" + S1("First") + F64(60.0) + S1("Second") : std::string("\x00", 1);
        return std::vector<GameServerTool::ServiceReply>{{0, body}};
    };
    server.server().setService('D', handler);
    SignIn();
    ASSERT_TRUE(StepUntil([&] { return answers->load() == 1 && Clock().GetTimerCount() == 1; }, 4000, 0.002));
    ASSERT_TRUE(StepUntil([] { return Clock().GetSyncStep() == GameServerTime::StepSyncTimers; }, 200));
    EXPECT_NEAR(Clock().FindTimer(Qv::PureString("First"))->GetRemainingTime(), 60.0, 1.0);
    EXPECT_EQ(Clock().FindTimer(Qv::PureString("Second")), nullptr);
    EXPECT_FALSE(Clock().HasError());
    // The next try, after a pause, gets the empty list.
    ASSERT_TRUE(StepUntil([] { return Clock().GetSyncStep() == GameServerTime::StepSynchronised; }, 4000, 0.01));
    EXPECT_EQ(answers->load(), 2);
    EXPECT_EQ(Clock().GetTimerCount(), 1);
}

TEST_F(ServerTime, AServerThatKeepsFailingTheTimersIsAskedLessAndLessOften)
{
    GameServerTime::SetClock(nullptr);
    // Every answer is cut in its first entry: each fetch fails, and no
    // timer comes of it to be confirmed.
    auto answers = std::make_shared<std::atomic<int>>(0);
    GameServerTool::ServiceHandler handler;
    handler.measure = [](std::string_view bytes) { return bytes.size(); };
    handler.handle = [answers](const GameServerTool::ServiceRequest&) {
        ++*answers;
        const std::string body = "\x02" + S1("First");
        return std::vector<GameServerTool::ServiceReply>{{0, body}};
    };
    server.server().setService('D', handler);
    SignIn();
    // Ten minutes of fake time in quarter seconds, the times the clock
    // starts its tries at. While a try is on its way, or the link waits for
    // the answer to a message (a keep-alive), the fake clock stands and only
    // real time passes: the times do not depend on how fast the server
    // answers.
    const GameServerConnection* connection = GameServer::Get()->GetConnection();
    std::vector<double> tries;
    const double end = process_test_clock::Now() + 600.0;
    while (process_test_clock::Now() < end) {
        if (Clock().GetSyncStep() == GameServerTime::StepCheckTimers) {
            tries.push_back(process_test_clock::Now());
            ASSERT_TRUE(StepUntil([&] { return Clock().GetSyncStep() != GameServerTime::StepCheckTimers; },
                                  std::numeric_limits<int>::max(), 0.0));
        }
        ASSERT_TRUE(StepUntil([&] { return connection->GetReceiveTime() >= connection->GetSendTime(); },
                              std::numeric_limits<int>::max(), 0.0));
        ASSERT_EQ(connection->GetConnectionState(), eGameServerConnectionState_SignedIn);
        Step(0.25);
    }
    EXPECT_NE(Clock().GetSyncStep(), GameServerTime::StepSynchronised);
    EXPECT_EQ(answers->load(), int(tries.size()));
    // The pause after a failed try doubles from five seconds to a minute and
    // stays there (a fixed five-second pause would ask 120 times): the next
    // try comes at the first step after it.
    ASSERT_GE(tries.size(), 6u);
    double pause = GameServerTime::TimersRetryPause;
    for (size_t i = 1; i < tries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(tries[i] - tries[i - 1], pause - 1e-6);
        EXPECT_LE(tries[i] - tries[i - 1], pause + 0.25 + 1e-6);
        pause = std::min(pause * 2.0, GameServerTime::TimersMaxRetryPause);
    }
}

// A timer set straight from replies: a stopped timer raises the event once.
TEST_F(ServerTime, SyncTimerRaisesTheFinishedEventOnlyWhenItStopsARunningTimer)
{
    int raised = 0;
    struct Counter {
        int* n;
        void On(const Qv::PureString&) { ++*n; }
    } counter{&raised};
    EventHandler<void(const Qv::PureString&)> handler;
    handler.Register(Clock().GetTimerFinishedEvent(),
                     Qv::Delegate<void(const Qv::PureString&)>::create<&Counter::On>(&counter));
    struct Case {
        const char* name;
        bool initialize;
        double seconds;
        int raisedAfter;
        int state;
    };
    const Case cases[] = {
        {"new, stopped by a confirmation", false, 0.0, 0, GameServerTimer::StateStopped},
        {"started", true, 10.0, 0, GameServerTimer::StateRunning},
        {"confirmed running", false, 5.0, 0, GameServerTimer::StateRunning},
        {"confirmed done", false, 0.0, 1, GameServerTimer::StateStopped},
        {"confirmed done again", false, -1.0, 1, GameServerTimer::StateStopped},
        {"initialised done", true, 0.0, 2, GameServerTimer::StateStopped},
        {"not a number", true, std::nan(""), 3, GameServerTimer::StateStopped},
        {"far future", true, 1e300, 3, GameServerTimer::StateRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.initialize)
            Clock().InitializeTimer(Qv::PureString("T"), c.seconds);
        else
            Clock().SyncTimer(Qv::PureString("T"), c.seconds);
        EXPECT_EQ(raised, c.raisedAfter);
        EXPECT_EQ(Clock().FindTimer(Qv::PureString("T"))->m_State, c.state);
    }
    EXPECT_EQ(Clock().GetTimerCount(), 1);
}

TEST(ServerTimeReplies, TimerRepliesAreReadAgainstTheBytesTheyHold)
{
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::vector<std::pair<std::string, double>> entries;
    };
    const Case cases[] = {
        {"empty", "", 4, {}},
        {"no timers", std::string("\x00", 1), 0, {}},
        {"two", "\x02" + S1("A") + F64(1.5) + S1("Bb") + F64(0.0), 0, {{"A", 1.5}, {"Bb", 0.0}}},
        {"second has only a name", "\x02" + S1("A") + F64(1.5) + S1("B"), 4, {{"A", 1.5}}},
        {"second float cut", "\x02" + S1("A") + F64(1.5) + S1("B") + F64(2.0).substr(0, 7), 4, {{"A", 1.5}}},
        {"name longer than the bytes", std::string("\x01\x05", 2) + "ab", 4, {}},
        {"count without entries", std::string("\x03", 1), 4, {}},
        {"bytes after the entries", "\x01" + S1("") + F64(-2.0) + "zz", 0, {{"", -2.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        ReadBuffer in = ReadBuffer::Attach(bytes.data(), static_cast<int>(bytes.size()));
        std::vector<std::pair<std::string, double>> entries;
        const int result = ReadTimerEntries(in, [&](const Qv::PureString& name, double seconds) {
            entries.emplace_back(std::string(name.chars() ? name.chars() : "", size_t(name.length())), seconds);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(entries, c.entries);
        EXPECT_LE(in.GetPosition(), static_cast<int>(bytes.size()));
    }
    const std::string seconds = F64(42.25);
    for (int length = 0; length <= 9; ++length) {
        const std::string bytes = (seconds + "x").substr(0, size_t(length));
        ReadBuffer in = ReadBuffer::Attach(bytes.data(), length);
        double value = -1;
        EXPECT_EQ(ReadTimerSeconds(in, value), length >= 8 ? 0 : 4);
        EXPECT_EQ(value, length >= 8 ? 42.25 : -1.0);
        EXPECT_EQ(in.GetPosition(), length >= 8 ? 8 : 0);
    }
}

TEST(ServerTimeReplies, RandomBodiesAreReadWithinTheirBytes)
{
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> lengths(0, 48);
    std::uniform_int_distribution<int> bytes(0, 255);
    for (int i = 0; i < 100000; ++i) {
        // An exact-size heap copy each time, so that a read past its end is
        // caught by the address sanitizer.
        std::vector<char> body(static_cast<size_t>(lengths(random)));
        for (char& b : body)
            b = static_cast<char>(bytes(random) < 16 && !body.empty() ? bytes(random) % 4 : bytes(random));
        const int size = static_cast<int>(body.size());
        {
            ReadBuffer in = ReadBuffer::Attach(body.data(), size);
            DateTime t;
            ReadServerTimeReply(in, t);
            ASSERT_LE(in.GetPosition(), size);
        }
        {
            ReadBuffer in = ReadBuffer::Attach(body.data(), size);
            int entries = 0;
            const int result = ReadTimerEntries(in, [&](const Qv::PureString&, double) { ++entries; });
            ASSERT_TRUE(result == 0 || result == 4);
            ASSERT_LE(in.GetPosition(), size);
            ASSERT_LE(entries, 255);
        }
        {
            ReadBuffer in = ReadBuffer::Attach(body.data(), size);
            double seconds = 0;
            ReadTimerSeconds(in, seconds);
            ASSERT_LE(in.GetPosition(), size);
        }
    }
}

} // namespace
