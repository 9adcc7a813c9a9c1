// The game-server connection against the local game server: signing in over
// TLS with its CA, scripted replies and faults, the fake clock for the
// keep-alive, the silence limit, the back-off and suspended steps, the cache
// file "Misc.dat", error reports that reach the server's form, and a log
// that keeps no secret.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerUserProcesses.h"
#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "_linux/systeminfo.h"
#include "base/filesystem.h"
#include "base/log.h"
#include "support/gameserver/testgameserver.h"
#include "support/logcapture.h"
#include "support/process_test_clock.h"
#include "support/telemetryevents.h"
#include "net_test_steps.h"
#include "net_test_text.h"

using namespace PlatformLib;

namespace {

// The command is the second byte of a message body, behind the channel's id 'U'. The tests compare
// these numbers with what the server received and use them to pick the message a fault applies to.
constexpr int kCmdRegister = 0;
constexpr int kCmdSignin = 1;
constexpr int kCmdKeepAlive = 2;
constexpr int kCmdSetTitle = 5;

using net_test::Text;

// The code is the result byte that a ResultCode fault answers with, and bytes is the amount a
// Garbage fault sends; the other kinds used here need neither.
GameServerTool::FaultAction Action(GameServerTool::FaultAction::Kind kind, uint8_t code = 0, size_t bytes = 0)
{
    GameServerTool::FaultAction a;
    a.kind = kind;
    a.code = code;
    a.bytes = bytes;
    return a;
}

// The public states and error codes a connection signals.
struct ConnectionRecorder {
    // Kept as plain numbers in order of arrival, so that a test can compare the whole sequence,
    // such as 1, 3, 4 for a sign-in.
    std::vector<int> states;
    std::vector<int> errors;
    EventHandler<void(eGameServerConnectionState)> stateHandler;
    EventHandler<void(int)> errorHandler;

    void OnState(eGameServerConnectionState s) { states.push_back(s); }
    void OnError(int code) { errors.push_back(code); }
    // The delegates hold this recorder's address, so it must not be moved or copied once attached.
    // Attach it before Connect, or the first states are missed.
    void Attach(GameServerConnection& c)
    {
        stateHandler.Register(c.GetStateChangedEvent(),
                              Qv::Delegate<void(eGameServerConnectionState)>::create<&ConnectionRecorder::OnState>(this));
        errorHandler.Register(c.GetErrorEvent(), Qv::Delegate<void(int)>::create<&ConnectionRecorder::OnError>(this));
    }
};

// Each test runs real connections against a server in the same process while the client's time
// comes from a fake clock that advances with the steps. Much of what the client uses is global
// (data folder, CA, keys, network type, the user cache), so SetUp puts all of it into a known
// state and TearDown sets it back for the next test.
class GameServerClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dir.path().c_str()));
        // A System left by an earlier test is deleted so that the next use builds a new one. With
        // none created this deletes a null pointer, which does nothing.
        delete System::GetIfCreated();
        if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
            Qv::fileSystem_default.setNMaxOpenedFiles(16);
        ASSERT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
        process_test_clock::Install();
        ASSERT_TRUE(server.isRunning()) << server.startError();
        // The address, the CA file and the channel key come from the running server, so both sides
        // agree; the server must therefore be up before this line.
        settings = server.clientSettings();
        SetCAFile(Qv::PureString(settings.caFile.c_str()));
        ASSERT_TRUE(SetChannelKeyFromText(Qv::PureString(settings.channelKeyHex.c_str())));
        SetErrorReportHost(Qv::PureString(server.server().errorReportHost().c_str()));
        SetCredentialsOnUnencryptedLinks(false);
        // Forcing a network type makes the tests independent of the machine's real network. Online
        // has to be told to read it again after each change: 2 stands for a usable network here, 0
        // for none, and -1 in TearDown ends the forcing.
        ASSERT_TRUE(Qv::setForcedNetworkType(2));
        Online::Get()->UpdateNetworkType();
        // The user cache is static and shared by all connections, so ids from an earlier test
        // would otherwise make a connection skip the register.
        GameServerConnection::ClearUserInfoCache();
        zztest::RecordTelemetryEvents();
    }
    void TearDown() override
    {
        // The connections end first, while the server, the fake clock and the settings they run on
        // are still in place.
        net_test::EndConnections(connections);
        GameServerConnection::ClearUserInfoCache();
        SetErrorReportHost(Qv::PureString(""));
        SetCAFile(Qv::PureString(""));
        ResetChannelKey();
        SetCredentialsOnUnencryptedLinks(false);
        Qv::setForcedNetworkType(-1);
        Online::Get()->UpdateNetworkType();
        process_test_clock::Remove();
        delete System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
        Qv::resetFileKey();
    }

    static void Step(double dt = 0.01) { net_test::Step(dt); }
    // The steps are paced while the newest connection's link waits on the
    // server (connecting, or a message unanswered): its time limits on the
    // fake clock then hold however slow the machine is.
    template<class F>
    bool StepUntil(F done, int maxSteps = 4000, double dt = 0.01)
    {
        // Returns whether done came true within maxSteps; the defaults allow 4000 * 0.01 = 40 fake
        // seconds. With no connection in the list the steps run unpaced.
        return net_test::StepUntil(done, maxSteps, dt, connections.empty() ? nullptr : connections.back().Get());
    }

    // At least `steps` steps of dt, paced like StepUntil: a retry a test
    // checks for goes at the link's pace and reaches the server however slow
    // the machine is.
    void StepFor(int steps, double dt)
    {
        // The condition is never met, so all the steps run and the result has no meaning.
        StepUntil([] { return false; }, steps, dt);
    }

    // A connection whose start (loading the cache file) is over.
    GameServerConnection& Make(ConnectionRecorder* recorder = nullptr)
    {
        // The list keeps the connection alive until TearDown and makes it the newest one, which
        // paces StepUntil. The reference handed out is to the object itself, so it stays valid
        // when a later Make lets the vector grow.
        connections.emplace_back(new GameServerConnection());
        GameServerConnection& c = *connections.back();
        if (recorder)
            recorder->Attach(c);
        // A check that doesn't return, as ASSERT can't be used in a function with a return value.
        // The recorder is attached before these steps, so it sees every change from the start.
        EXPECT_TRUE(StepUntil([&] { return c.GetState() == eProcessState::Work; }));
        return c;
    }
    // The type also picks the server address, as each kind of link has its own. A test that needs
    // a new user passes another authID; the same one finds the cached id again.
    GameServerConnectionParams Params(int type = CT_SSL, const std::string& authID = "device-0001")
    {
        GameServerConnectionParams p;
        p.m_ConnectionType = eConnectionType(type);
        // 3589 is 14 * 256 + 5, two different bytes, so a swapped byte order would show on the
        // wire.
        p.m_MetricVersion = 3589;
        p.m_ServerAddress = Qv::PureString(settings.addressForConnectionType(type).c_str());
        p.m_TitleID = Qv::PureString("ZoruzozTitle");
        p.m_TitleVersion = Qv::PureString("1.0");
        p.m_UserName = Qv::PureString("Guest0001");
        p.m_AuthID = Qv::PureString(authID.c_str());
        p.m_AuthPassword = Qv::PureString("mivret");
        p.m_AuthType = eGameServerAuthenticationType_DeviceID;
        return p;
    }
    static bool Working(const GameServerConnection& c)
    {
        return c.GetInternalState() == eGameServerInternalState_Working;
    }
    bool SignIn(GameServerConnection& c, const GameServerConnectionParams& p)
    {
        c.Connect(p);
        // Small fake steps: the TLS handshake gets real time well before the
        // channel's start limit, however busy the machine.
        return StepUntil([&] { return Working(c); }, 20000, 0.002);
    }

    // The user-channel commands clients sent, in order; keep-alives only
    // when asked for.
    std::vector<int> UserCommands(bool keepAlives = false) const
    {
        // Covers all connections of the test, since the server keeps a single record. Keep-alives
        // are left out by default because their number depends on how long a test's clock runs,
        // which would upset comparisons of whole sequences.
        std::vector<int> out;
        for (const auto& m : server.receivedMessages())
            if (m.body.size() >= 2 && m.body[0] == 'U' && (keepAlives || m.body[1] != kCmdKeepAlive))
                out.push_back(static_cast<unsigned char>(m.body[1]));
        return out;
    }
    static int Count(const std::vector<int>& v, int value)
    {
        int n = 0;
        for (int x : v)
            n += x == value ? 1 : 0;
        return n;
    }
    static int TelemetryCount(const char* name)
    {
        int n = 0;
        for (const auto& e : GameServerTelemetry::Get()->GetRecordedEvents())
            n += Text(e.typeName) == name ? 1 : 0;
        return n;
    }
    // The report the form stored for the operation (requests of earlier
    // tests may arrive late, so the order says nothing); empty when none.
    std::string StoredReport(const std::string& operation)
    {
        // The first match wins, so a test that looks for its own report needs an operation name
        // that no other uses.
        for (const std::string& r : server.server().storedErrorReports())
            if (r.find("\"Operation\":\"" + operation + "\"") != std::string::npos)
                return r;
        return std::string();
    }
    std::string CachePath() const { return m_dir.file("Misc.dat"); }

    // Members are destroyed in reverse order: the connections go first, then the server, and the
    // temporary folder outlasts both.
    zztest::TempDir m_dir;
    Qv::String m_dataBefore;
    zztest::TestGameServer server;
    zztest::GameServerClientSettings settings;
    std::vector<RCOReference<GameServerConnection>> connections;
};

} // namespace

// ---------------------------------------------------------------------------
// Signing in

TEST_F(GameServerClient, SignsInOverTLSAndASecondConnectionSkipsTheRegister)
{
    // Covers a first run, with nothing cached, and then a second run that finds the cache file.
    // What sets them apart is the register command, which goes out just in the first.
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    GameServerConnectionParams p = Params();
    ASSERT_TRUE(SignIn(c, p));
    EXPECT_EQ(r.states, (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_NE(c.GetUserID(), 0u);
    EXPECT_EQ(Text(c.GetUserKey()), server.userKey(c.GetUserID()));
    EXPECT_EQ(Text(c.GetLocation().GetCountry()), "XX");
    EXPECT_EQ(UserCommands(), (std::vector<int>{kCmdSetTitle, kCmdRegister, kCmdSignin}));

    // The sign-in carries the metric version 3589 as 0E 05.
    for (const auto& m : server.receivedMessages())
        if (m.body.size() > 4 && m.body[0] == 'U' && m.body[1] == kCmdSignin) {
            EXPECT_EQ(static_cast<unsigned char>(m.body[3]), 0x0E);
            EXPECT_EQ(static_cast<unsigned char>(m.body[4]), 0x05);
        }

    // The cache file is there, owner-only.
    struct stat st {};
    ASSERT_EQ(stat(CachePath().c_str(), &st), 0);
    // The mask takes the file type off st_mode and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The sign-in event carries the id's digest, never the id.
    int connects = 0;
    for (const auto& e : GameServerTelemetry::Get()->GetRecordedEvents()) {
        // This check runs for all recorded events, not just the sign-in one, since the id must not
        // leak through any of them.
        for (const auto& param : e.parameters)
            EXPECT_NE(Text(param.GetText()), "device-0001");
        if (Text(e.typeName) != "GameServerConnect")
            continue;
        ++connects;
        // Fatal, as the three parameters are indexed next.
        ASSERT_EQ(e.parameters.getCount(), 3);
        EXPECT_EQ(e.parameters[0].GetInt(), eGameServerAuthenticationType_DeviceID);
        EXPECT_EQ(Text(e.parameters[1].GetText()), "5932e079f3593f6d5039b95ed5524a41"); // MD5 of "device-0001"
        EXPECT_EQ(Text(e.parameters[2].GetText()), "OK");
    }
    EXPECT_EQ(connects, 1);

    // A second connection (a new run: the cache comes from the file) signs
    // in with the cached id and key.
    GameServerConnection::ClearUserInfoCache();
    const size_t before = UserCommands().size();
    GameServerConnection& second = Make();
    ASSERT_TRUE(SignIn(second, Params()));
    const std::vector<int> all = UserCommands();
    // The server's record still holds the first connection's commands, so just the part after its
    // old length is compared.
    EXPECT_EQ(std::vector<int>(all.begin() + long(before), all.end()), (std::vector<int>{kCmdSetTitle, kCmdSignin}));
    EXPECT_EQ(second.GetUserID(), c.GetUserID());
}

TEST_F(GameServerClient, ConnectOnlyReachesConnected)
{
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    // A title id longer than its place goes out cut to 64 bytes.
    const std::string longTitle(100, 'T');
    // This overload takes no user, so the connection stops at Connected: the states end with 2 and
    // no register or sign-in follows the title.
    c.Connect(Qv::PureString(settings.tlsAddress.c_str()), Qv::PureString(longTitle.c_str()), 3589, CT_SSL);
    ASSERT_TRUE(StepUntil([&] { return c.GetConnectionState() == eGameServerConnectionState_Connected; }));
    EXPECT_EQ(r.states, (std::vector<int>{1, 2}));
    EXPECT_EQ(UserCommands(), (std::vector<int>{kCmdSetTitle}));
    for (const auto& m : server.receivedMessages())
        if (m.body.size() > 3 && m.body[0] == 'U' && m.body[1] == kCmdSetTitle) {
            // The length byte must be cut together with the text: 64, not the original 100, or the
            // server would read past the title.
            EXPECT_EQ(static_cast<unsigned char>(m.body[2]), 64);
            EXPECT_EQ(m.body.substr(3, 64), longTitle.substr(0, 64));
        }
}

TEST_F(GameServerClient, ScriptedSigninRepliesDecideWhatFollows)
{
    // 66: not registered - forget the id and key and register again.
    {
        // The final 1 spends the fault on a single message, so the sign-in after the new register
        // meets the server's normal answer. A -1 there keeps the fault in force until it is
        // cleared.
        server.addFault({0, -1, 'U', kCmdSignin, Action(GameServerTool::FaultAction::Kind::ResultCode, 66), 1});
        GameServerConnection& c = Make();
        GameServerConnectionParams p = Params(CT_SSL, "device-66");
        // With an id and key given in the parameters the connection signs in at once, without a
        // register. That is why the sign-in comes first in the expected sequence, and the register
        // follows the 66.
        p.m_UserID = 12345;
        p.m_UserKey = Qv::PureString("stale");
        ASSERT_TRUE(SignIn(c, p));
        EXPECT_EQ(UserCommands(), (std::vector<int>{kCmdSetTitle, kCmdSignin, kCmdRegister, kCmdSignin}));
        // False means that the connection isn't to come back by itself, so it adds no commands to
        // the server's record during the next part.
        c.Disconnect(false);
        server.clearFaults();
    }
    // 67 with an authentication id: register again, silently.
    {
        server.addFault({0, -1, 'U', kCmdSignin, Action(GameServerTool::FaultAction::Kind::ResultCode, 67), 1});
        ConnectionRecorder r;
        GameServerConnection& c = Make(&r);
        ASSERT_TRUE(SignIn(c, Params(CT_SSL, "device-67")));
        EXPECT_TRUE(r.errors.empty());
        server.clearFaults();
        c.Disconnect(false);
    }
}

TEST_F(GameServerClient, SigninRefusedWithoutAnIdEndsConnected)
{
    // The fault stays in force: a repeated sign-in would be refused as well and would show up in
    // the counts below.
    server.addFault({0, -1, 'U', kCmdSignin, Action(GameServerTool::FaultAction::Kind::ResultCode, 67), -1});
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    // The empty authentication id is the difference from the 67 case above: with nothing to
    // register with, the connection can't recover by itself. It stays connected, turns its
    // automatic sign-in off and signals the error.
    GameServerConnectionParams p = Params(CT_SSL, "");
    p.m_UserID = 77;
    p.m_UserKey = Qv::PureString("somekey");
    c.Connect(p);
    ASSERT_TRUE(StepUntil([&] { return c.GetConnectionState() == eGameServerConnectionState_Connected; }));
    EXPECT_FALSE(c.GetAutoSignin());
    EXPECT_EQ(r.errors, (std::vector<int>{67}));
    // Nothing more goes out (the connection's own send time says so at once).
    const double refusedAt = c.GetSendTime();
    // 100 * 0.05 is 5 fake seconds, less than the ten quiet seconds after which a keep-alive would
    // change the send time.
    StepFor(100, 0.05);
    EXPECT_EQ(c.GetSendTime(), refusedAt);
    EXPECT_EQ(Count(UserCommands(), kCmdSignin), 1);
}

TEST_F(GameServerClient, PlatformMismatchDisconnectsForGood)
{
    server.addFault({0, -1, 'U', kCmdSignin, Action(GameServerTool::FaultAction::Kind::ResultCode, 68), -1});
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    c.Connect(Params());
    // Idle alone isn't enough, as a connection that hasn't started yet may be idle too; the error
    // shows that the refusal has come.
    ASSERT_TRUE(StepUntil([&] { return c.GetInternalState() == eGameServerInternalState_Idle && !r.errors.empty(); }));
    EXPECT_EQ(r.errors, (std::vector<int>{68}));
    EXPECT_FALSE(c.GetReconnect());
    // 100 fake seconds give a retry ample time. A single title command in the server's record then
    // proves that there was none.
    StepFor(200, 0.5);
    EXPECT_EQ(c.GetInternalState(), eGameServerInternalState_Idle);
    EXPECT_EQ(Count(UserCommands(), kCmdSetTitle), 1);
}

TEST_F(GameServerClient, AlreadyRegisteredCountsAsRegistered)
{
    GameServerConnection& first = Make();
    ASSERT_TRUE(SignIn(first, Params(CT_SSL, "device-64")));
    const Qv::u64 user = first.GetUserID();
    first.Disconnect(false);
    // A device that lost its cache registers again: the server answers 64
    // with the same id and key.
    GameServerConnection::ClearUserInfoCache();
    // Both copies have to go: with the file left, the next connection would load the id and key
    // from it and sign in without the register this test is about.
    std::remove(CachePath().c_str());
    GameServerConnection& again = Make();
    ASSERT_TRUE(SignIn(again, Params(CT_SSL, "device-64")));
    EXPECT_EQ(again.GetUserID(), user);
    // The count covers both connections, one register each. The equal user id shows that the
    // second answer was taken as a success.
    EXPECT_EQ(Count(UserCommands(), kCmdRegister), 2);
}

TEST_F(GameServerClient, SetTitleRepliesAndErrors)
{
    // A reply of the result byte alone: no location.
    server.addFault({0, -1, 'U', kCmdSetTitle, Action(GameServerTool::FaultAction::Kind::ResultCode, 0), 1});
    GameServerConnection& c = Make();
    ASSERT_TRUE(SignIn(c, Params()));
    EXPECT_EQ(Text(c.GetLocation().GetCountry()), "-");
    EXPECT_EQ(Text(c.GetLocation().GetRegion()), "-");
    c.Disconnect(false);

    // An error: reported as "SetTitleID" and tried again.
    server.addFault({0, -1, 'U', kCmdSetTitle, Action(GameServerTool::FaultAction::Kind::ResultCode, 6), 1});
    // Recording starts again so that the search below looks at the second connection's events.
    zztest::RecordTelemetryEvents();
    ConnectionRecorder r;
    GameServerConnection& d = Make(&r);
    ASSERT_TRUE(SignIn(d, Params()));
    // The fault counts for one title command, so the retry succeeds: exactly one error is
    // signalled and the location then arrives after all.
    EXPECT_EQ(r.errors, (std::vector<int>{6}));
    bool reported = false;
    // The parameter count is tested first because the loop meets events of other shapes, and the
    // first parameter is read next.
    for (const auto& e : GameServerTelemetry::Get()->GetRecordedEvents())
        if (Text(e.typeName) == "GameServerError" && e.parameters.getCount() == 3)
            reported = reported || Text(e.parameters[0].GetText()) == "SetTitleID";
    EXPECT_TRUE(reported);
    EXPECT_EQ(Text(d.GetLocation().GetCountry()), "XX");
}

TEST_F(GameServerClient, ConnectWhileSigningInChangesNothing)
{
    server.addFault({0, -1, 'U', kCmdSignin, Action(GameServerTool::FaultAction::Kind::Silence), 1});
    GameServerConnection& c = Make();
    c.Connect(Params());
    // With the reply held back, Signedin is reached while the sign-in is still unanswered. The
    // second Connect therefore falls into the middle of it, and must leave the parameters, the
    // user name and the state as they were.
    ASSERT_TRUE(StepUntil([&] { return c.GetInternalState() == eGameServerInternalState_Signedin; }));
    GameServerConnectionParams other = Params(CT_SSL, "someone-else");
    other.m_UserName = Qv::PureString("Other");
    c.Connect(other);
    EXPECT_EQ(Text(c.GetParams().m_AuthID), "device-0001");
    EXPECT_EQ(Text(c.GetUserName()), "Guest0001");
    EXPECT_EQ(c.GetInternalState(), eGameServerInternalState_Signedin);
}

TEST_F(GameServerClient, CredentialsStayOffLinksWithoutEncryption)
{
    int registers = 0;
    for (int type : {CT_Normal, CT_AES}) {
        SCOPED_TRACE(type);
        SetCredentialsOnUnencryptedLinks(false);
        ConnectionRecorder r;
        GameServerConnection& c = Make(&r);
        // Each type gets its own authentication id. A shared one would be cached after the first
        // round, and the second would sign in without a register to count.
        c.Connect(Params(type, "plain-" + std::to_string(type)));
        ASSERT_TRUE(StepUntil([&] { return !r.errors.empty(); }));
        EXPECT_EQ(r.errors.front(), eGameServerErrorCode_InvalidParameter);
        // The count is unchanged from the round before, so the refusal came before the register
        // left the client.
        EXPECT_EQ(Count(UserCommands(), kCmdRegister), registers);

        SetCredentialsOnUnencryptedLinks(true);
        // No new Connect is needed: once the switch is on, the waiting connection goes ahead by
        // itself.
        ASSERT_TRUE(StepUntil([&] { return Working(c); }, 20000, 0.05));
        registers = Count(UserCommands(), kCmdRegister);
        // The types are 0 and 1, so the running total is 1 after the first round and 2 after the
        // second.
        EXPECT_EQ(registers, type + 1);
        c.Disconnect(false);
        StepUntil([&] { return c.GetInternalState() == eGameServerInternalState_Idle; });
        server.clearFaults();
    }
}

// ---------------------------------------------------------------------------
// Keeping the link, losing it and coming back

TEST_F(GameServerClient, KeepAliveAfterTenQuietSeconds)
{
    GameServerConnection& c = Make();
    ASSERT_TRUE(SignIn(c, Params()));
    // The sign-in was the last message sent: nothing goes out for nine
    // quiet seconds (the connection's own send time says so at once).
    const int before = Count(UserCommands(true), kCmdKeepAlive);
    const double signinSent = c.GetSendTime();
    // Whole-second steps stay well below the gap of ten seconds that would count as the
    // application having been away.
    for (int i = 0; i < 9; ++i)
        Step(1.0);
    EXPECT_EQ(c.GetSendTime(), signinSent);
    // The check after the tenth quiet second (one a second) sends the
    // keep-alive; the clock stands while the server reads and answers it,
    // however busy the machine.
    Step(1.0);
    // 110 * 0.01 is 1.1 fake seconds, just enough to take in one of the once-a-second checks
    // wherever it falls.
    ASSERT_TRUE(StepUntil([&] { return c.GetSendTime() > signinSent; }, 110, 0.01));
    ASSERT_TRUE(net_test::WaitUntil([&] { return Count(UserCommands(true), kCmdKeepAlive) > before; }));
    // Exactly one more: sending it restarts the quiet time, so a second must not follow at once.
    EXPECT_EQ(Count(UserCommands(true), kCmdKeepAlive), before + 1);
    EXPECT_TRUE(net_test::WaitUntil([&] { return c.GetReceiveTime() >= c.GetSendTime(); }));
    EXPECT_TRUE(Working(c));
}

TEST_F(GameServerClient, SilenceGivesTimeoutAndAReportThatReachesTheForm)
{
    // Silence on the keep-alives alone lets the sign-in pass normally; the link then looks open
    // but gives no answer.
    server.addFault({0, -1, 'U', kCmdKeepAlive, Action(GameServerTool::FaultAction::Kind::Silence), -1});
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    ASSERT_TRUE(SignIn(c, Params()));
    // The form keeps earlier reports, so the search below starts behind those already there.
    const size_t reportsBefore = server.server().storedErrorReports().size();
    // The server stays silent on purpose: unpaced steps to the silence limit.
    ASSERT_TRUE(net_test::StepUntil(
        [&] { return c.GetInternalState() == eGameServerInternalState_CheckingInternetConnection; }, 400, 0.5));
    // Small steps while the report goes out: it needs real time.
    ASSERT_TRUE(StepUntil([&] { return !r.errors.empty(); }, 20000, 0.001));
    // Timeout is signalled after the report has been delivered. The report doubles as a test of
    // the internet connection, and the next test shows the other outcome when it fails.
    EXPECT_EQ(r.errors.front(), eGameServerErrorCode_Timeout);
    EXPECT_EQ(c.GetLastConnectionError(), eGameServerErrorCode_Timeout);
    // Requests of earlier tests may reach the form late, so look for it.
    const auto reports = server.server().storedErrorReports();
    bool found = false;
    for (size_t i = reportsBefore; i < reports.size(); ++i)
        found = found || (reports[i].find("\"Timeout\"") != std::string::npos &&
                          reports[i].find("\"Connection\"") != std::string::npos);
    EXPECT_TRUE(found);
    // And it comes back.
    server.clearFaults();
    ASSERT_TRUE(StepUntil([&] { return Working(c); }, 4000, 0.05));
}

TEST_F(GameServerClient, AFailedReportReadsAsNoInternetConnection)
{
    const std::string formHost = server.server().errorReportHost();
    // Dropping the first five characters takes "https" off the address, so "http" in front gives
    // the same host and port without TLS.
    const std::string httpHost = "http" + formHost.substr(5);
    const std::string closedPort = "https://127.0.0.1:1";
    // Three ways for a report to fail: no host to send to, a link without TLS, and a port that
    // nobody listens on. Each must turn the same silence into NoInternetConnection instead of
    // Timeout.
    for (const std::string& host : {std::string(), httpHost, closedPort}) {
        SCOPED_TRACE(host);
        SetErrorReportHost(Qv::PureString(host.c_str()));
        // Added again in each round, because the faults are cleared at its end.
        server.addFault({0, -1, 'U', kCmdKeepAlive, Action(GameServerTool::FaultAction::Kind::Silence), -1});
        ConnectionRecorder r;
        GameServerConnection& c = Make(&r);
        ASSERT_TRUE(SignIn(c, Params()));
        // The server stays silent on purpose: unpaced steps.
        ASSERT_TRUE(net_test::StepUntil([&] { return !r.errors.empty(); }, 400, 0.5));
        EXPECT_EQ(r.errors.front(), eGameServerErrorCode_NoInternetConnection);
        c.Disconnect(false);
        server.clearFaults();
    }
}

TEST_F(GameServerClient, ReconnectDelaysGrowUpToAMinuteAndPauseResetsThem)
{
    // With no report host the connection doesn't wait for a request after each failure.
    SetErrorReportHost(Qv::PureString(""));
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    GameServerConnectionParams p = Params();
    p.m_ServerAddress = Qv::PureString("127.0.0.1:1"); // nobody listens
    c.Connect(p);
    std::vector<double> delays{c.GetReconnectDelay()};
    // Collects each new value of the delay for up to 5000 fake seconds. It runs on after the delay
    // has reached its limit, so growth beyond that would be seen too; the other two conditions end
    // the loop early if the delay runs away.
    for (int i = 0; i < 20000 && delays.back() < GameServerConnection::MaxDelay * 2 && delays.size() < 40; ++i) {
        Step(0.25);
        if (c.GetReconnectDelay() != delays.back())
            delays.push_back(c.GetReconnectDelay());
    }
    ASSERT_GE(delays.size(), 3u);
    // Each delay is the one before times a factor from 1 up to, but not including, 2, and growth
    // stops at the first value that reaches MaxDelay. A delay just below the limit can still
    // nearly double, which is why the last one may lie anywhere from MaxDelay to just under twice
    // that.
    for (size_t i = 1; i < delays.size(); ++i) {
        EXPECT_GE(delays[i] / delays[i - 1], 1.0) << i;
        EXPECT_LT(delays[i] / delays[i - 1], 2.0) << i;
        EXPECT_LT(delays[i - 1], GameServerConnection::MaxDelay) << i;
    }
    EXPECT_GE(delays.back(), GameServerConnection::MaxDelay);
    EXPECT_LT(delays.back(), 2 * GameServerConnection::MaxDelay);

    // Going to the background puts both delays back to half a second. The reconnect countdown
    // restarts from there, while the sign-in countdown is cleared so that a sign-in needs no wait.
    System::Get()->m_BackgroundEvent.Trigger();
    EXPECT_EQ(c.GetReconnectDelay(), 0.5);
    EXPECT_EQ(c.GetReconnectCountdown(), 0.5);
    EXPECT_EQ(c.GetSigninDelay(), 0.5);
    EXPECT_EQ(c.GetSigninCountdown(), 0.0);
}

TEST_F(GameServerClient, AStepGapOverTenSecondsDisconnectsWithoutAReport)
{
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    ASSERT_TRUE(SignIn(c, Params()));
    zztest::RecordTelemetryEvents();
    // One step of 40 seconds looks like a suspended process. The silence then says nothing about
    // the server or the network, so the link is dropped and the error signalled, but no error
    // event is recorded.
    Step(40.0); // the application was away
    // 20 steps are just 0.2 fake seconds, so the error must come from the gap itself and not from
    // a further time limit.
    ASSERT_TRUE(StepUntil([&] { return !r.errors.empty(); }, 20));
    EXPECT_EQ(r.errors.front(), eGameServerErrorCode_Timeout);
    EXPECT_EQ(TelemetryCount("GameServerError"), 0);
    EXPECT_TRUE(c.GetReconnect());
    ASSERT_TRUE(StepUntil([&] { return Working(c); }, 4000, 0.05));
}

TEST_F(GameServerClient, NothingReconnectsWithoutANetwork)
{
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    ASSERT_TRUE(SignIn(c, Params()));
    ASSERT_TRUE(Qv::setForcedNetworkType(0));
    Online::Get()->UpdateNetworkType();
    // True asks for a reconnect, so the missing network is the one thing that holds the connection
    // back for the 150 fake seconds that follow.
    c.Disconnect(true);
    StepFor(300, 0.5);
    EXPECT_EQ(c.GetInternalState(), eGameServerInternalState_Idle);
    ASSERT_TRUE(Qv::setForcedNetworkType(2));
    Online::Get()->UpdateNetworkType();
    ASSERT_TRUE(StepUntil([&] { return Working(c); }, 4000, 0.05));
}

TEST_F(GameServerClient, AGarbageFloodFailsTheLinkAndTheConnectionComesBack)
{
    // The title command is answered once with a megabyte of garbage. The fault is then used up, so
    // the next attempt gets a proper reply.
    server.addFault({0, -1, 'U', kCmdSetTitle, Action(GameServerTool::FaultAction::Kind::Garbage, 0, 1 << 20), 1});
    ConnectionRecorder r;
    GameServerConnection& c = Make(&r);
    c.Connect(Params());
    // Small steps while the flood comes in: reading a megabyte takes real time,
    // and large steps would let the set-up's clock run out first on a busy
    // machine (a timeout, not the failed link this test is about).
    ASSERT_TRUE(StepUntil([&] { return !r.errors.empty(); }, 60000, 0.001));
    ASSERT_TRUE(StepUntil([&] { return Working(c); }, 8000, 0.05));
    // The report goes out on its own request and may reach the form after the
    // connection works again, so wait for it in real time.
    auto ioErrorReported = [&] {
        for (const std::string& report : server.server().storedErrorReports())
            if (report.find("\"IOError\"") != std::string::npos)
                return true;
        return false;
    };
    // The text after << is built just when the check fails; it lists the stored reports and the
    // signalled errors.
    EXPECT_TRUE(StepUntil(ioErrorReported, 20000, 0.001)) << [&] {
        std::string all;
        for (const std::string& report : server.server().storedErrorReports())
            all += report + "\n";
        for (int e : r.errors)
            all += "error " + std::to_string(e) + "\n";
        return all;
    }();
}

// ---------------------------------------------------------------------------
// The cache file

namespace {

// Builds the file as the client writes it: a version byte, the number of users, then for each user
// the authentication id, an eight-byte user id and the key. From version 2 on, the last user's
// authentication id follows. Texts carry a one-byte length in front, and numbers are big-endian.
std::string CacheFile(int version, bool cut)
{
    std::string b;
    auto s1 = [&b](const std::string& s) {
        b.push_back(char(s.size()));
        b += s;
    };
    auto u64 = [&b](unsigned long long v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            b.push_back(char((v >> shift) & 0xff));
    };
    b.push_back(char(version));
    b.push_back(2);
    s1("alpha");
    u64(11);
    s1("key-a");
    s1("beta");
    u64(22);
    s1("key-b");
    if (version > 1)
        s1("beta");
    // In version 2 the last 12 bytes are the trailing "beta" with its length (5), the second key
    // with its length (6) and one byte of the second user id. The cut thus leaves alpha whole and
    // beta's record broken off in the middle.
    if (cut)
        b.resize(b.size() - 12);
    return b;
}

} // namespace

TEST_F(GameServerClient, CacheFilesOfEachVersionAndCutShortLoad)
{
    // What was read whole must be kept: alpha loads in each case, beta just when its record is
    // complete, and the last user is empty where the file has none or ends before it.
    struct Case {
        int version;
        bool cut;
        bool hasBeta;
        const char* last;
    } cases[] = {{1, false, true, ""}, {2, false, true, "beta"}, {2, true, false, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version * 10 + k.cut);
        GameServerConnection::ClearUserInfoCache();
        const std::string bytes = CacheFile(k.version, k.cut);
        // Saved through the same encrypted path that the client loads from, so that the plain
        // bytes above are what its parser gets to see.
        ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(CachePath().c_str()),
                                        RCOReference<DataBuffer>(DataBuffer::Copy(bytes.data(), int(bytes.size())).Get()),
                                        FileSecurityLevel_Encrypted, nullptr, nullptr),
                  FileError_None);
        // Made directly instead of through Make, so that each round can end its own connection
        // before the next file is written.
        RCOReference<GameServerConnection> c(new GameServerConnection());
        ASSERT_TRUE(StepUntil([&] { return c->GetState() == eProcessState::Work; }));
        Qv::u64 user = 0;
        Qv::String key;
        EXPECT_TRUE(GameServerConnection::GetUserInfo("alpha", user, key));
        EXPECT_EQ(user, 11u);
        EXPECT_EQ(GameServerConnection::GetUserInfo("beta", user, key), k.hasBeta);
        EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()), k.last);
        c->Cancel();
        StepUntil([&] { return c->IsEnded(); });
    }
}

TEST_F(GameServerClient, ThreeHundredCachedUsersWriteTwoHundredFiftyFive)
{
    // The file holds the number of users in one byte, so 255 is the most it can state. These 300
    // and the one that signs in make 301 in memory.
    for (int i = 0; i < 300; ++i)
        GameServerConnection::SetUserInfo(Qv::PureString(("user-" + std::to_string(i)).c_str()), 1000 + i, "k");
    GameServerConnection& c = Make();
    ASSERT_TRUE(SignIn(c, Params()));
    RCOReference<DataBuffer> data = LoadFileJob::LoadData(Qv::PureString(CachePath().c_str()),
                                                          FileSecurityLevel_Encrypted, false, nullptr, nullptr);
    ASSERT_TRUE(data);
    ASSERT_GE(data->GetLength(), 2);
    EXPECT_EQ(static_cast<unsigned char>(data->GetData()[1]), 255);
    // The memory is emptied first, so the count below is what the file alone gives back.
    GameServerConnection::ClearUserInfoCache();
    ReadBuffer reader(data);
    GameServerConnection::LoadUserInfoCache(reader);
    EXPECT_EQ(GameServerConnection::GetCachedUserCount(), 255);
    EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()), "device-0001");
    Qv::u64 user = 0;
    Qv::String key;
    // 46 of the 301 users are left out, but the one who signed in last must not be among them, or
    // the next start would have to register again.
    EXPECT_TRUE(GameServerConnection::GetUserInfo("device-0001", user, key));
}

// ---------------------------------------------------------------------------
// Reports, dispatch and the log

TEST_F(GameServerClient, ANeverConfiguredConnectionsReportReachesTheForm)
{
    // This connection hasn't been given any parameters, so the report has to fill its title and
    // user fields with defaults.
    RCOReference<GameServerConnection> c(new GameServerConnection());
    RCOReference<HTTPBase> request = ReportError("NeverConfigured", eGameServerErrorCode_Timeout, "", c.Get());
    ASSERT_TRUE(request);
    // The request moves on with the steps, so it needs them to finish even though the connection
    // itself is idle.
    ASSERT_TRUE(StepUntil([&] { return request->IsEnded(); }));
    EXPECT_FALSE(request->HasError());
    const std::string body = StoredReport("NeverConfigured");
    ASSERT_FALSE(body.empty());
    EXPECT_NE(body.find("\"TitleID\":\"UNKNOWN\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"TitleVersion\":\"\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"UserID\":\"0\""), std::string::npos) << body;
    int lines = 0;
    for (char ch : body)
        lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 18); // 17 entries, each on its own line, and the closing brace
    c->Cancel();
    StepUntil([&] { return c->IsEnded(); });
}

TEST_F(GameServerClient, AHostileUserNameStillMakesAValidReport)
{
    GameServerConnection& c = Make();
    GameServerConnectionParams p = Params();
    // A quote, a line break and a backslash each end or break a JSON string unless they are
    // escaped.
    p.m_UserName = Qv::PureString("Bob \"the\"\nname\\");
    ASSERT_TRUE(SignIn(c, p));
    RCOReference<HTTPBase> request = ReportError("Hostile", eGameServerErrorCode_Busy, "a\tb\"c", &c);
    ASSERT_TRUE(request);
    ASSERT_TRUE(StepUntil([&] { return request->IsEnded(); }));
    EXPECT_FALSE(request->HasError());
    const std::string body = StoredReport("Hostile");
    // With the C++ escapes taken off, the text looked for is Bob \"the\"\nname\\, where \n is a
    // backslash and the letter n and not a line break.
    EXPECT_NE(body.find("Bob \\\"the\\\"\\nname\\\\"), std::string::npos) << body;
}

namespace {

// Counts the bodies handed to it and notes how many bytes were left to read. A remaining of -1
// means that none has come yet.
struct ProbeChannel : GameServerChannel {
    explicit ProbeChannel(GameServerConnection& c, Qv::u8 id) : GameServerChannel(&c, id, "Probe") {}
    void OnDataReceived(ReadBuffer& in) override
    {
        ++calls;
        remaining = in.GetRemaining();
    }
    int calls = 0;
    int remaining = -1;
};

} // namespace

TEST_F(GameServerClient, BodiesAreHandedToTheFirstChannelOfTheirId)
{
    // Neither started nor connected: the dispatch needs no link, so the bodies are handed in
    // directly. The channels take their place with the connection on construction, and their order
    // decides which one is first.
    RCOReference<GameServerConnection> c(new GameServerConnection());
    ProbeChannel first(*c, 'Q');
    ProbeChannel second(*c, 'Q');
    ProbeChannel other(*c, 'R');
    auto deliver = [&](const std::string& body) {
        ReadBuffer reader(DataBuffer::Copy(body.data(), int(body.size())));
        // The null stands where the link's own channel would be passed.
        c->HandleReceivedData(PPtr<TCPChannelBase>(), reader);
    };
    deliver("Q");    // too short
    deliver("Zxx");  // nobody's
    deliver("");
    EXPECT_EQ(first.calls + second.calls + other.calls, 0);
    deliver("Qab");
    EXPECT_EQ(first.calls, 1);
    // The id byte has already been read, so a channel sees what follows it: "ab", two bytes.
    EXPECT_EQ(first.remaining, 2);
    EXPECT_EQ(second.calls, 0);
    c->UnregisterChannel(&first);
    // Unregistering also clears the channel's pointer to the connection, and the next channel with
    // the same id takes over.
    EXPECT_EQ(first.GetConnection(), nullptr);
    deliver("Qab");
    EXPECT_EQ(second.calls, 1);

    // Without a link a send buffer still takes the message, which is dropped.
    RCOReference<WriteBuffer> buffer = other.CreateSendBuffer(4);
    ASSERT_TRUE(buffer);
    buffer->WriteUInt32(7);
    other.Send(buffer);
    EXPECT_FALSE(c->IsSending());
    // The channels outlive the connection and let go of it.
    c->Cancel();
    ASSERT_TRUE(StepUntil([&] { return c->IsEnded(); }));
    for (int i = 0; i < 3; ++i)
        Step();
    // Gives up the test's own reference. The channels live on the stack until the end of the test,
    // so they must hold null by now and not the address of a deleted connection.
    c = nullptr;
    EXPECT_EQ(second.GetConnection(), nullptr);
}

TEST_F(GameServerClient, TheLogKeepsNoSecret)
{
    // Installed before the connection is made, so it takes in the loading of the cache, the
    // register and the sign-in.
    zztest::LogCapture capture(Qv::log);
    GameServerConnection& c = Make();
    ASSERT_TRUE(SignIn(c, Params()));
    const std::string key = Text(c.GetUserKey());
    const std::string deviceID = Text(System::Get()->GetDeviceID_str());
    // An empty key would make the search below meaningless, as an empty text is found in any line.
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(capture.countContaining(key), 0);
    EXPECT_EQ(capture.countContaining(deviceID), 0);
    EXPECT_EQ(capture.countContaining("mivret"), 0);
    EXPECT_EQ(capture.countContaining("device-0001"), 0);
}
