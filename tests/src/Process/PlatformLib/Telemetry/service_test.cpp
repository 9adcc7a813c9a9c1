// The telemetry service over temporary folders on the fake clock: its start
// from the files it finds, the users it follows, the title configuration it
// takes from the channel, its lifecycle and the network types.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "support/logcapture.h"
#include "telemetry_fixture.h"

namespace servicetest {

using namespace PlatformLib;
using telemetrytest::Text;

// A save stream (version 12 and a state record) of a state with a queued
// group, an open buffer and one user.
std::string StateStream(Qv::u32 nextEventID)
{
    // The state is filled piece by piece with small recognisable values: the event number 2 and
    // nextEventID come back in the ME_StateLoaded values that StateFileOutcomes expects, and the
    // one queued group is what later queue counts of 1 refer to.
    TelemetryStateSection state;
    state.SetNextEventID(nextEventID);
    state.SetEventNum(2);
    RCOReference<WriteBuffer> open(new WriteBuffer(64));
    open->Write(4, "abcd");
    state.SetEventBuffer(open);
    // Users are keyed by their id, and the entry holds the id as well, so both are set to 0 here.
    TelemetryUserStateSection& user = state.GetUsers()[0];
    user.SetUserID(0);
    TelemetryDataSectionClient group;
    group.SetGroupID(3);
    group.SetEventNum(1);
    group.SetData(DataBuffer::Copy("e", 1));
    state.GetSendQueue().Push(group);
    // The extra byte is for the version that goes in front of the record; GetDataSize covers the
    // state record alone.
    RCOReference<WriteBuffer> out(new WriteBuffer(state.GetDataSize() + 1));
    out->WriteUInt8(12);
    state.Write(*out);
    return std::string(out->GetData(), static_cast<size_t>(out->GetLength()));
}

// The bytes of a configuration reply after the channel byte: command 0, a
// byte, the user id, the announced length and the payload.
std::string ConfigReply(Qv::u64 userID, const std::string& payload, Qv::u32 announced)
{
    // The 14 is the header: 1 byte of command, 1 more byte, 8 for the user id and 4 for the
    // announced length. A payload of 100 bytes thus needs a buffer of 114. The announced length is
    // written as given, so a test can make it disagree with the payload.
    RCOReference<WriteBuffer> out(new WriteBuffer(static_cast<int>(payload.size()) + 14));
    out->WriteUInt8(0);
    out->WriteUInt8(0);
    out->WriteUInt64(userID);
    out->WriteUInt32(announced);
    out->Write(static_cast<int>(payload.size()), payload.data());
    return std::string(out->GetData(), static_cast<size_t>(out->GetLength()));
}

// Hands a body straight to the service's receive handler, without a connection or a step. The body
// starts at the command byte, as the channel byte is already gone at this point, and the handler
// has run when the call returns.
void Receive(const std::string& body)
{
    RCOReference<DataBuffer> data = DataBuffer::Copy(body.data(), static_cast<int>(body.size()));
    // If Copy returns no buffer for an empty body, an empty one takes its place, so ReadBuffer
    // still has an object to read from.
    if (!data)
        data = new DataBuffer();
    ReadBuffer in(data);
    GameServerTelemetry::Get()->OnDataReceived(in);
}

// An event of about size bytes.
void SendFiller(int size)
{
    // The type is static, so it is built on the first call and shared by the later ones. No call
    // sends the event: it is built from the type and the text, and goes out of scope at the
    // closing brace.
    static const GameServerEventType type(921, Qv::PureString("SQ_Filler"), Qv::PureString("Test"));
    const std::string text(static_cast<size_t>(size), 'f');
    GameServerEvent event(type, Qv::PureString(text.data(), static_cast<Qv::s32>(text.size())));
}

// The bytes the queued groups hold.
Qv::s64 QueuedBytes()
{
    GameServerTelemetry& service = *GameServerTelemetry::Get();
    // The lock is held for the whole walk, so the queue cannot change under the iterator through
    // code that takes the same lock. A group without data counts as 0 bytes.
    ScopedLock<PLock> lock(service.m_Lock);
    Qv::s64 bytes = 0;
    TelemetrySendQueue::Iterator it(&service.m_State.GetSendQueue());
    for (bool more = it.First(); more && it.IsValid(); more = it.Next())
        bytes += it.GetValue().GetData() ? it.GetValue().GetData()->GetLength() : 0;
    return bytes;
}

using telemetrytest::DeclareTunables;
using telemetrytest::kTunables;

// Adds the steps that the tests below share: waiting for the configuration's save, setting the
// queue limit through a server reply, and signing a user in on the forced connection.
class ServiceTest : public telemetrytest::TelemetryServiceTest {
protected:
    bool WaitForConfigSave()
    {
        // The save runs as a job beside the steps, so its file must not be read before this
        // returns. A missing job counts as done: true says that no save is pending, not that one
        // took place, and callers check the file itself.
        return StepUntilServer([] {
            const auto& job = Service().m_ConfigSaveJob;
            return !job || job->IsFinished();
        });
    }
    // A reply to the current user that sets the queue's limit, and its save.
    bool SetQueueLimitKB(const char* value)
    {
        // For "16" the text holds SQ_max_queue_size_kb = "16" and nothing else, so the other
        // tunables are not named in the reply.
        const std::string text = std::string("TelemetryClient:TelemetryClient = {\n SystemParameters = [\n"
                                             " SQ_max_queue_size_kb = \"") +
                                 value + "\"\n ]\n}\n";
        // The reply names the service's own current user and announces its true length; with
        // another user or a larger length it would be dropped, as RepliesThatChangeNothing shows.
        Receive(ConfigReply(Service().GetCurrentUserID(), text, static_cast<Qv::u32>(text.size())));
        return WaitForConfigSave();
    }
    void SignInAs(Qv::u64 user)
    {
        // User and state are both forced before the single step, so the service meets a signed-in
        // connection that already has its user. Without the step it would not have followed the
        // change when the test goes on.
        Connection().ForceUser(user);
        Connection().ForceState(eGameServerConnectionState_SignedIn);
        Step();
    }
};

// ---------------------------------------------------------------------------
// Start

TEST_F(ServiceTest, FirstStartTakesTheShippedConfigurationAndCachesIt)
{
    const std::string sample = telemetrytest::ReadSample();
    ASSERT_FALSE(sample.empty());
    ASSERT_TRUE(zztest::writeFile(GameDataFile("SystemConfig.dat"), sample));
    ASSERT_TRUE(StartService());

    // The missing state file is reported, while the missing configuration cache adds no second
    // error: on a first start there is just this one.
    const auto errors = Events("ME_IOError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(Values(errors[0]), std::vector<std::string>{"Failed to open file : GameStateCache.dat"});
    EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_Local);
    // The cached copy is written by the save job, so the read below has to wait for it.
    ASSERT_TRUE(WaitForConfigSave());
    bool loaded = false;
    const std::string cached = ReadProtected(CacheFile("SystemConfigCache.dat"), &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_NE(cached.find("TelemetryClient:TelemetryClient"), std::string::npos);

    // The next start without a state file reads the cache, not the shipped file.
    ASSERT_EQ(std::remove(GameDataFile("SystemConfig.dat").c_str()), 0);
    std::remove(CacheFile("GameStateCache.dat").c_str());
    ASSERT_TRUE(StopService());
    ResetService();
    // Removed a second time because StopService has just saved the state again. With a state file
    // present the start reads no configuration, and the last check would find the source None.
    std::remove(CacheFile("GameStateCache.dat").c_str());
    ASSERT_TRUE(StartService());
    EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_Local);
}

TEST_F(ServiceTest, StateFileOutcomes)
{
    struct Case {
        const char* what;
        std::string payload;
        const char* event;
        std::vector<std::string> values;
        // True when the file is expected to be moved to the name ending in .damaged instead of
        // staying in place.
        bool keptAside;
    };
    const std::string good = StateStream(77);
    // The two short records begin with \x0c, the same 12 that StateStream writes first, so it is
    // what follows that byte that does not parse.
    const Case cases[] = {
        {"a good state", good, "ME_StateLoaded", {"0", "2", "1", "77"}, false},
        {"an empty payload", std::string(), "ME_IOError", {"No data !"}, true},
        {"a record that does not parse", std::string("\x0c\x01\x02", 3), "ME_IOError", {"Failed to parse file !"}, true},
        {"a record of a later version", std::string("\x0c\x02", 2), "ME_IOError", {"Failed to parse file !"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stop has to come before the case's file is written, because stopping saves the state
        // under the same name and would overwrite it.
        ASSERT_TRUE(StopService());
        ResetService();
        // A file set aside by the case before would otherwise satisfy the keptAside check of this
        // one.
        std::remove(CacheFile("GameStateCache.dat.damaged").c_str());
        ASSERT_TRUE(WriteProtected(CacheFile("GameStateCache.dat"), c.payload));
        ASSERT_TRUE(StartService());

        const auto events = Events(c.event);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(Values(events[0]), c.values);
        EXPECT_EQ(CacheFileExists("GameStateCache.dat.damaged"), c.keptAside);
        if (c.keptAside) {
            EXPECT_FALSE(CacheFileExists("GameStateCache.dat"));
            // A failed read leaves the state as it was (the event just raised
            // may count in it).
            EXPECT_EQ(Service().m_State.GetSendQueue().GetCount(), 0);
            EXPECT_LT(Service().m_State.GetNextEventID(), 77u);
        } else {
            // Written back with the same bytes; no configuration read.
            EXPECT_EQ(ReadProtected(CacheFile("GameStateCache.dat")), good);
            EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_None);
            EXPECT_EQ(Service().m_State.GetSendQueue().GetCount(), 1);
            // The start raises events of its own, such as ME_StateLoaded, which may take ids from
            // 77 on, so the counter is checked for at least 77.
            EXPECT_GE(Service().m_State.GetNextEventID(), 77u);
        }
    }
}

// The service started with a queue limit of 16 KiB.
class SmallQueueTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture first, then the tunables, then the start, and last
        // the limit, which is sent as a reply to the running service. A failed ASSERT in SetUp
        // makes the test framework skip the test body.
        ServiceTest::SetUp();
        DeclareTunables();
        ASSERT_TRUE(StartService());
        ASSERT_TRUE(SetQueueLimitKB("16"));
        ASSERT_EQ(Service().m_MaxQueueSizeKB, 16);
    }
};

TEST_F(SmallQueueTest, OfflineRunsKeepTheStateWithinTheQueuesLimit)
{
    // The groups below the limit, the open buffer and the rest of the state
    // (the users' stored values, the event counters).
    const Qv::s64 bound = 16 * 1024 + Service().m_PacketSize + 8192;
    // Each run offers about 100 * 1000 bytes, some six times the limit, and nobody is signed in to
    // take them. Repeating the run shows that what one run leaves behind does not add up with the
    // next.
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        for (int i = 0; i < 100; ++i)
            SendFiller(1000);
        // Restored groups count toward the limit like the ones closed now.
        EXPECT_LT(QueuedBytes(), 16 * 1024);
        // The count of bytes in use must cover the queued groups, restored ones included; if it
        // left those out, every restart would make room for another full queue.
        EXPECT_GE(Qv::s64(Service().m_EventBuffers.GetBytesInUse()), QueuedBytes());
        // The stop writes the state file that is measured next, and the start after the reset
        // loads it again, so each run begins with the groups the last one left.
        ASSERT_TRUE(StopService());
        EXPECT_LT(Qv::s64(ReadProtected(CacheFile("GameStateCache.dat")).size()), bound);
        ResetService();
        ASSERT_TRUE(StartService());
        // The limit comes back with the user's stored values.
        ASSERT_EQ(Service().m_MaxQueueSizeKB, 16);
    }
}

TEST_F(SmallQueueTest, AStoredQueueOverTheLimitLosesItsOldestGroups)
{
    // The limit comes back with the user's stored values, as after a run.
    TelemetryStateSection state;
    // Writes the running values into the current user's entry first, so the data copied below
    // contains the limit of 16.
    Service().SaveParamsAndStates();
    TelemetryUserStateSection& user = state.GetUsers()[0];
    user.SetUserID(0);
    user.SetParameterAndStateData(Service().m_CurrentUser->GetParameterAndStateData());
    // The version is copied along with the data it belongs to, so the stored pair matches.
    user.SetParameterAndStateDataVersion(Service().m_CurrentUser->GetParameterAndStateDataVersion());
    // Ten groups of 4000 bytes make 40000, well over the limit of 16384. Group 0 is filled with
    // 'a', group 1 with 'b' and so on, so the content shows which group survived.
    for (Qv::u32 id = 0; id < 10; ++id) {
        TelemetryDataSectionClient group;
        group.SetGroupID(id);
        group.SetEventNum(1);
        group.SetData(DataBuffer::Copy(std::string(4000, char('a' + id)).data(), 4000));
        // The hash is set once the id, the event count and the data are in place; the check after
        // the load compares it with a fresh calculation.
        group.SetSectionHash();
        state.GetSendQueue().Push(group);
    }
    RCOReference<WriteBuffer> out(new WriteBuffer(state.GetDataSize() + 1));
    out->WriteUInt8(12);
    state.Write(*out);
    // The stream is already built from the local state, so the service can stop and reset. Writing
    // the file earlier would be in vain, as the stop saves over it.
    ASSERT_TRUE(StopService());
    ResetService();
    ASSERT_TRUE(WriteProtected(CacheFile("GameStateCache.dat"), std::string(out->GetData(), size_t(out->GetLength()))));
    // The capture begins before the start, since the groups are dropped while the state loads.
    zztest::LogCapture log(log_telemetry);
    ASSERT_TRUE(StartService());

    // Four groups of 4000 bytes stay below 16 KiB: the newest four.
    TelemetrySendQueue& queue = Service().m_State.GetSendQueue();
    ASSERT_EQ(queue.GetCount(), 4);
    TelemetrySendQueue::Iterator it(&queue);
    // Four groups take 16000 bytes and a fifth would make 20000, so ids 0 to 5 go and 6 to 9 stay.
    // The queue is walked from the oldest, so the first one seen is 6, filled with 'g'.
    Qv::u32 expected = 6;
    for (bool more = it.First(); more && it.IsValid(); more = it.Next(), ++expected) {
        EXPECT_EQ(it.GetValue().GetGroupID(), expected);
        EXPECT_EQ(it.GetValue().GetData()->GetData()[0], char('a' + expected));
        EXPECT_EQ(it.GetValue().GetHash(), it.GetValue().CalcHash());
    }
    EXPECT_EQ(log.countContaining("6 oldest groups are dropped"), 1);
}

TEST_F(ServiceTest, AStoredFileThatDoesNotLoadGoesAsideAndTheNextOneServes)
{
    const std::string sample = telemetrytest::ReadSample();
    ASSERT_FALSE(sample.empty());
    struct Case {
        const char* what;
        const char* file;
        Qv::s64 hugeSize; // a file of that size when not 0 (sparse: never written)
        std::string bytes;
        // The text of the expected ME_IOError, or null where the case does not look at the events.
        const char* error;
    };
    const Case cases[] = {
        {"a damaged configuration cache", "SystemConfigCache.dat", 0, std::string(64, 'x'), nullptr},
        {"a huge configuration cache", "SystemConfigCache.dat", 400ll << 20, std::string(), nullptr},
        {"a huge state file", "GameStateCache.dat", 400ll << 20, std::string(), "File too large !   Size : 419430400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StopService());
        ResetService();
        // The state file goes too, since the stop has just written one and a good state would keep
        // the start from reading a configuration. Old .damaged files would make the check below
        // pass without cause.
        for (const char* name : {"GameStateCache.dat", "SystemConfigCache.dat", "GameStateCache.dat.damaged",
                                 "SystemConfigCache.dat.damaged"})
            std::remove(CacheFile(name).c_str());
        ASSERT_TRUE(zztest::writeFile(GameDataFile("SystemConfig.dat"), sample));
        ASSERT_TRUE(zztest::writeFile(CacheFile(c.file), c.bytes));
        if (c.hugeSize > 0) {
            // truncate needs an existing file, which is why an empty one is written first. It then
            // sets the length alone: 400 << 20 is 419430400, the size in the expected message.
            ASSERT_EQ(truncate(CacheFile(c.file).c_str(), c.hugeSize), 0);
        }
        ASSERT_TRUE(StartService());

        EXPECT_TRUE(CacheFileExists(std::string(c.file) + ".damaged"));
        // The shipped configuration served, and its copy is the cache now.
        EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_Local);
        ASSERT_TRUE(WaitForConfigSave());
        bool loaded = false;
        // The content is not compared here; the flag tells that the cache can be read again, so
        // the file set aside has been replaced by a good one.
        ReadProtected(CacheFile("SystemConfigCache.dat"), &loaded);
        EXPECT_TRUE(loaded);
        if (c.error) {
            const auto errors = Events("ME_IOError");
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(Values(errors[0]), std::vector<std::string>{c.error});
        }
    }
}

TEST_F(ServiceTest, AHalfWrittenSaveLeavesThePreviousFile)
{
    ASSERT_TRUE(WriteProtected(CacheFile("GameStateCache.dat"), StateStream(5)));
    // The length 11 is given because the text contains zero bytes: 4 bytes and the 7 of "garbage".
    // Without it the string would end after the first byte.
    ASSERT_TRUE(zztest::writeFile(CacheFile("GameStateCache.dat.tmp"), std::string("\x02\x00\x00\x00garbage", 11)));
    ASSERT_TRUE(StartService());
    // The id 5 and the single group come from the finished file, so the .tmp file beside it was
    // not taken for the state.
    EXPECT_GE(Service().m_State.GetNextEventID(), 5u);
    EXPECT_EQ(Service().m_State.GetSendQueue().GetCount(), 1);
}

TEST_F(ServiceTest, AContainerPackedConfigurationIsUnpacked)
{
    const std::string packed = telemetrytest::PackedConfig(kTunables);
    ASSERT_FALSE(packed.empty());
    DeclareTunables();
    // There is no state file in this test, so the start goes on to the configuration cache.
    ASSERT_TRUE(WriteProtected(CacheFile("SystemConfigCache.dat"), packed));
    ASSERT_TRUE(StartService());
    EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_Local);
    EXPECT_EQ(Service().m_PacketSize, 4096);
    // The digest is that of the bytes as they came.
    RCOReference<DataBuffer> data = DataBuffer::Copy(packed.data(), static_cast<int>(packed.size()));
    EXPECT_EQ(Service().m_ConfigHash, data->GetMD5Hash());
}

// ---------------------------------------------------------------------------
// Users and the periodic report

TEST_F(ServiceTest, FollowsTheConnectionsUser)
{
    ASSERT_TRUE(StartService());
    SignInAs(42);
    EXPECT_EQ(Service().GetCurrentUserID(), 42u);
    auto changes = Events("ME_UserChanged");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Values(changes[0]), (std::vector<std::string>{"0", "42", "1"}));

    // Here the user changes while the connection stays signed in, and one step is still enough for
    // the service to follow.
    Connection().ForceUser(43);
    Step();
    changes = Events("ME_UserChanged");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(Values(changes[1]), (std::vector<std::string>{"42", "43", "0"}));

    // Each user keeps its entry across a restart.
    ASSERT_TRUE(StopService());
    {
        // The block ends before StartService, so the lock is released by then. Emptying the state
        // in between makes sure that the users found afterwards were read from the file.
        ScopedLock<PLock> lock(Service().m_Lock);
        Service().m_State = TelemetryStateSection();
        Service().MakeCurrentUser(0);
    }
    ASSERT_TRUE(StartService());
    for (Qv::u64 id : {0ull, 42ull, 43ull})
        EXPECT_NE(Service().m_State.GetUsers().FindValue(id), nullptr) << id;
    EXPECT_EQ(Service().GetCurrentUserID(), 43u);
}

TEST_F(ServiceTest, PeriodicReportFallsDueOnTheClock)
{
    ASSERT_TRUE(StartService());
    const Qv::s64 firstDay = TelemetryFirstDay().ToQvTime().getValue();
    // Looks up the current user on each call, so after the sign-in it reads the entry of user 42
    // and not that of the user before.
    auto lastReport = [] { return Service().m_CurrentUser->GetLastForcedStateTime().ToQvTime().getValue(); };

    SignInAs(42);
    const Qv::s64 first = lastReport();
    EXPECT_NE(first, firstDay) << "a new user's report is due at once";

    Service().m_ForceStateSendFreq = 100;
    // 50 is below the period of 100, so nothing is sent; the next step brings the total to 101 and
    // the report falls due.
    Step(50.0);
    EXPECT_EQ(lastReport(), first);
    Step(51.0);
    EXPECT_GT(lastReport(), first);

    Service().m_ForceStateSendFreq = 0;
    // Puts the last report back to the first day, which made the report due at once for the new
    // user above. That it stays there after another 1000 seconds is therefore owed to the
    // frequency of 0.
    Service().m_CurrentUser->SetLastForcedStateTime(TelemetryFirstDay());
    Step(1000.0);
    EXPECT_EQ(lastReport(), firstDay) << "0 turns the report off";
}

// ---------------------------------------------------------------------------
// Lifecycle

TEST_F(ServiceTest, BackgroundWithTheConnectionDownSavesOnce)
{
    ASSERT_TRUE(StartService());
    Service().ClearRecordedEvents();
    // The start's events and any state file are cleared away, so the one save event and the file
    // found below belong to the move to the background.
    std::remove(CacheFile("GameStateCache.dat").c_str());
    GoToBackground();
    const auto saves = Events("ME_SavingState");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(Values(saves[0]).back(), "PAUSE");
    EXPECT_TRUE(CacheFileExists("GameStateCache.dat"));
}

TEST_F(ServiceTest, StopSavesForTheLastTime)
{
    ASSERT_TRUE(StartService());
    Service().ClearRecordedEvents();
    ASSERT_TRUE(StopService());
    const auto saves = Events("ME_SavingState");
    ASSERT_EQ(saves.size(), 1u);
    // The last value of the event is the reason for the save: EXIT for a stop, PAUSE for the
    // background.
    EXPECT_EQ(Values(saves[0]).back(), "EXIT");
    EXPECT_TRUE(CacheFileExists("GameStateCache.dat"));

    // Removing the file shows whether the Save after the stop writes another one; it must not.
    ASSERT_EQ(std::remove(CacheFile("GameStateCache.dat").c_str()), 0);
    Service().Save();
    EXPECT_FALSE(CacheFileExists("GameStateCache.dat"));
}

// ---------------------------------------------------------------------------
// Network types

TEST_F(ServiceTest, NetworkTypesGiveConnectionTypes)
{
    // Neighbouring cases expect different types, so a call that changed nothing would be noticed.
    // Of the numbers outside the list, -1 gives None and 7 gives MobileUnknown, as 255 does.
    const struct {
        int network;
        eGSConnectionType connection;
    } cases[] = {{0, eGSConnectionType_None},  {1, eGSConnectionType_Wired},         {2, eGSConnectionType_Wifi},
                 {3, eGSConnectionType_2G},    {4, eGSConnectionType_3G},            {5, eGSConnectionType_4G},
                 {255, eGSConnectionType_MobileUnknown}, {-1, eGSConnectionType_None}, {7, eGSConnectionType_MobileUnknown}};
    for (const auto& c : cases) {
        Service().OnNetworkTypeChanged(NetworkType_None, static_cast<NetworkType>(c.network));
        EXPECT_EQ(Service().GetConnectionType(), c.connection) << c.network;
    }
}

// ---------------------------------------------------------------------------
// The title configuration from the channel

TEST_F(ServiceTest, AServerConfigurationSetsTheTunables)
{
    DeclareTunables();
    ASSERT_TRUE(StartService());
    SignInAs(42);
    int fired = 0;
    eTitleConfigSource firedSource = eTitleConfigSource_None;
    // A local struct cannot use the variables of the test around it, so it is given pointers to
    // them.
    struct Listener {
        int* fired;
        eTitleConfigSource* source;
        void On(const Serializer&, eTitleConfigSource s)
        {
            ++*fired;
            *source = s;
        }
    } listener{&fired, &firedSource};
    // Declared after the listener and so destroyed before it: the delegate holds the listener's
    // address and must not outlive it.
    EventHandler<void(const Serializer&, eTitleConfigSource)> handler(
        Service().m_ConfigChangedEvent,
        Qv::Delegate<void(const Serializer&, eTitleConfigSource)>::create<&Listener::On>(&listener));

    Receive(ConfigReply(42, kTunables, static_cast<Qv::u32>(std::strlen(kTunables))));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedSource, eTitleConfigSource_Server);
    EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_Server);
    EXPECT_EQ(Service().m_SendTimeout, 30);
    EXPECT_EQ(Service().m_PacketSize, 4096);
    EXPECT_EQ(Service().m_ResendDelay, 7);
    EXPECT_EQ(Service().m_ConfigHash, DataBuffer::Copy(kTunables, static_cast<int>(std::strlen(kTunables)))->GetMD5Hash());
    ASSERT_TRUE(WaitForConfigSave());
    // The cache holds the payload byte for byte as it was received, without the reply's header.
    EXPECT_EQ(ReadProtected(CacheFile("SystemConfigCache.dat")), std::string(kTunables));
    // A float parameter does not answer the integer getter.
    EXPECT_EQ(Service().GetIntParameterValue(Qv::PureString("SQ_send_timeout_sec"), -5), -5);
}

TEST_F(ServiceTest, AQueueLimitOfNothingIsRefusedWithOneLine)
{
    DeclareTunables();
    ASSERT_TRUE(StartService());
    SignInAs(42);
    const struct {
        const char* value;
        // The limit the service works with, in KiB, which differs from the parameter's value when
        // that is refused.
        Qv::s32 applied;
        int lines;
    } cases[] = {
        {"0", 1024, 1},
        {"-64", 1024, 1},
        {"4294967296", 1024, 1},
        {"64", 64, 0},
        {"1024", 1024, 0},
    };
    // 4294967296 is 2 to the power of 32 and would become 0 if it were cut to 32 bits, so the
    // range has to be checked on the full value. 64 and 1024 are accepted without a log line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A new capture for each case starts the line count from zero.
        zztest::LogCapture log(log_telemetry);
        ASSERT_TRUE(SetQueueLimitKB(c.value));
        // The parameter itself keeps the value the server sent, even a refused one; the refusal
        // concerns m_MaxQueueSizeKB alone. stoll is used because 4294967296 does not fit an int.
        EXPECT_EQ(Service().GetIntParameterValue(Qv::PureString("SQ_max_queue_size_kb"), 0), std::stoll(c.value));
        EXPECT_EQ(Service().m_MaxQueueSizeKB, c.applied);
        EXPECT_EQ(log.countContaining("SQ_max_queue_size_kb"), c.lines);
    }
}

TEST_F(ServiceTest, RepliesThatChangeNothing)
{
    DeclareTunables();
    ASSERT_TRUE(StartService());
    SignInAs(42);
    const std::string text = "TelemetryClient:TelemetryClient = {\n SystemParameters = [\n SQ_packet_size_b = \"2048\"\n ]\n}\n";
    const Qv::u32 length = static_cast<Qv::u32>(text.size());
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"another user", ConfigReply(43, text, length)},
        {"length 0", ConfigReply(42, text, 0)},
        {"more announced than carried", ConfigReply(42, text, length + 1)},
        {"too short", std::string("\x00\x00\x01", 3)},
        {"another command", std::string("\x07\x00", 2)},
        {"nothing", std::string()},
    };
    // The cases share one service, so a reply that had any effect would also show in the cases
    // after it.
    for (const auto& c : cases) {
        Receive(c.body);
        EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_None) << c.what;
        EXPECT_NE(Service().m_PacketSize, 2048) << c.what;
        // No job at all means that no save was begun, so the file can be checked at once without
        // waiting.
        EXPECT_FALSE(Service().m_ConfigSaveJob) << c.what;
        EXPECT_FALSE(CacheFileExists("SystemConfigCache.dat")) << c.what;
    }
    // The single byte 15: the configuration is unchanged.
    Receive(std::string("\x00\x0f", 2));
    // The two bytes are the command 0 and the 15. This answer is accepted although it is shorter
    // than the 14-byte header of a full reply, and it marks the source as the server's without
    // bringing any text.
    EXPECT_EQ(Service().m_ConfigSource, eTitleConfigSource_Server);
}

TEST_F(ServiceTest, ADimensionedParameterFallsBackToItsPlainName)
{
    // The third argument, 5, is the dimension: the configuration text addresses it as
    // TelemetryTestDim:5. The parameter is registered before the reply arrives, so the value has
    // somewhere to go.
    GameServerIntParameter dimensioned(Qv::PureString("TelemetryTestDim"), 9001, 5, 1);
    Service().RegisterParameter(dimensioned);
    ASSERT_TRUE(StartService());
    SignInAs(42);
    const std::string text = "TelemetryClient:TelemetryClient = {\n"
                             "  GameParameters = [\n"
                             "    TelemetryTestDim:5 = \"\"\n"
                             "    TelemetryTestDim = \"8\"\n"
                             "  ]\n"
                             "}\n";
    Receive(ConfigReply(42, text, static_cast<Qv::u32>(text.size())));
    // 8 is the value given under the plain name, without the dimension.
    EXPECT_EQ(dimensioned.Get(), 8);
    // The parameter lives on this test's stack while the service goes on after it, so it has to be
    // taken out before the function ends.
    Service().UnregisterParameter(dimensioned);
}

// ---------------------------------------------------------------------------
// What the service answers its callers

TEST_F(ServiceTest, AnswersItsCallers)
{
    EXPECT_EQ(Singleton<GameServerTelemetry>::Get(), GameServerTelemetry::Get());
    GameServerStrCollectionState& sysIDs = GameServerTelemetryStates::StateSYSID3();
    // The id is handed to the connection class and turns up in the service as the one element of
    // the SYSID3 collection, which the lookup by name must find as the very same object.
    GameServerConnection::SetSysID(static_cast<eMetricSystemID>(1), Qv::PureString("account"));
    GameServerStrCollectionState* ids = Service().GetStrCollectionState(Qv::PureString("SYSID3"));
    ASSERT_EQ(ids, &sysIDs);
    EXPECT_EQ(ids->GetElementCount(), 1);

    GameServerTelemetryParameters::ParameterGame_config_url().SetLocalValue(Qv::String("https://example.invalid/c"));
    EXPECT_EQ(Text(Service().GetStrParameterValue(Qv::PureString("Game_config_url"), Qv::PureString(""))),
              "https://example.invalid/c");
    // The parameter is reached through a static accessor and outlives the test, so its local value
    // is reset for the tests that follow.
    GameServerTelemetryParameters::ParameterGame_config_url().SetLocalValue(Qv::String());
}

} // namespace servicetest
