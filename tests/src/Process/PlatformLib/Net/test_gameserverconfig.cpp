// The title configuration service against the local game server's HTTPS
// content, on the fake clock: downloads by tag, announcements and caches,
// refused bodies, URLs without a tag, a change of the signed-in user, the
// empty setting, damaged caches and defaults, and the built default package
// beside the program.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerConfig.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "_linux/executablepath.h"
#include "_linux/filekey.h"
#include "_linux/systeminfo.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/systemargs.h"
#include "configcontent.h"
#include "qvpackwriter.h"
#include "support/gameserver/testgameserver.h"
#include "support/logcapture.h"
#include "support/process_test_clock.h"
#include "net_test_steps.h"
#include "net_test_text.h"

using namespace PlatformLib;

namespace {

using net_test::Text;

// Null and empty buffers both come back as an empty string, so a missing configuration fails a
// comparison instead of being dereferenced. The length is passed on, so zero bytes inside a
// package survive.
std::string Bytes(const RCOReference<DataBuffer>& b)
{
    return b && b->GetLength() > 0 ? std::string(b->GetData(), static_cast<size_t>(b->GetLength())) : std::string();
}

std::string Upper(std::string s)
{
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
    // and a plain char may be signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A package of format version 3 with one configuration member.
std::string Package(const std::string& text, Qv::u32 version = 3)
{
    QvpTool::MemberDesc member;
    member.name = "mek_booster_config.cfg";
    member.data.assign(text.begin(), text.end());
    QvpTool::PackOptions options;
    options.version = version;
    std::vector<Qv::u8> out;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed build is recorded
    // here and the test goes on with whatever was written to out.
    EXPECT_TRUE(QvpTool::buildPackage({member}, options, out));
    return std::string(out.begin(), out.end());
}

// The configurations the change event announced.
struct Announcements {
    struct One {
        int source;
        std::string bytes;
        // The read position the reader had on arrival, noted before the handler itself reads. Zero
        // shows that the previous announcement's reading did not carry over into this one.
        int position;
    };
    std::vector<One> list;
    EventHandler<void(eGSConfigSource, ReadBuffer)> handler;

    void On(eGSConfigSource source, ReadBuffer reader)
    {
        // The bytes are copied because the list outlives the call. A reader without data is
        // replaced by "", since a std::string must not be built from a null pointer.
        list.push_back({source, std::string(reader.GetData() ? reader.GetData() : "", size_t(reader.GetLength())),
                        reader.GetPosition()});
        // Reading moves this handler's own position only.
        reader.ReadUInt32();
    }
};

// Each test runs against temporary cache, program and content folders, a local server and the fake
// clock. The service moves only when a test steps it, so the usual order is: prepare the files,
// StartService, step until Settled, then set the URL and step again.
class TitleConfiguration : public ::testing::Test {
protected:
    // Static because it runs in the initializer of the server member, while the fixture is still
    // being constructed.
    static zztest::GameServerTestOptions ServerOptions(const std::string& content)
    {
        zztest::GameServerTestOptions options;
        options.settings.contentFolder = content;
        return options;
    }

    void SetUp() override
    {
        // The data folder is process-wide, so the old value is kept for TearDown to put back.
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_cache.path().c_str()));
        // Dropped after the data folder has changed, so the next caller that needs a System gets
        // one made under the temporary folder. Deleting null does nothing when there was none.
        delete System::GetIfCreated();
        // The limit is process-wide and is set only if nobody has done so yet; TearDown leaves it
        // alone.
        if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
            Qv::fileSystem_default.setNMaxOpenedFiles(16);
        ASSERT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
        // The program's folder, where the default package is looked for: an
        // empty folder of the test's own unless a test says otherwise.
        m_programBefore = std::string(Text(Qv::System::getProgramPath()));
        UseProgramFolder(m_program.path());
        process_test_clock::Install();
        // The game-server facade makes a configuration service of its own and
        // takes the facade's connection over; made lazily (by the telemetry
        // catalogue the URL setting lives in, or by the first sign-in's
        // telemetry event) it would do so in the middle of a test. Each test
        // gets a new idle facade here, before anything of its own.
        SetURL("");
        net_test::DestroyFacade();
        GameServer::Get();
        // The service the facade (or an earlier test) started ends: each test
        // starts its own over its own folders.
        StopService();
        ASSERT_TRUE(server.isRunning()) << server.startError();
        SetCAFile(Qv::PureString(server.clientSettings().caFile.c_str()));
    }

    // Undoes SetUp roughly backwards. The service and the connections need steps to end, so they
    // go first, while the fake clock and the test server still exist; the folders and the file key
    // are restored last.
    void TearDown() override
    {
        StopService();
        // Cleared before the connections end, so the facade is not left pointing at one that is
        // going away.
        GameServerConnection::SetFacadeConnection(nullptr);
        net_test::EndConnections(m_connections);
        net_test::DestroyFacade();
        SetURL("");
        server.server().setConfigOverride(nullptr);
        GameServerConnection::ClearUserInfoCache();
        // SignedIn forces the network type for the whole process. That is replaced here and Online
        // is told to look again, so later tests do not inherit it.
        Qv::setForcedNetworkType(-1);
        Online::Get()->UpdateNetworkType();
        SetCAFile(Qv::PureString(""));
        process_test_clock::Remove();
        // The empty string selects the path saved in SetUp.
        UseProgramFolder(std::string());
        delete System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
        Qv::resetFileKey();
    }

    // "./NAME" resolves against the folder of the program path.
    void UseProgramFolder(const std::string& folder)
    {
        // setProgramPath is handed a pointer into this string. Static storage keeps the characters
        // alive after the function returns, until the next call changes them.
        static std::string path;
        // The setting is the path of a program, not of a folder, so a file name is appended: for
        // folder /tmp/x the path is /tmp/x/program and "./NAME" means /tmp/x/NAME. No such program
        // has to exist.
        path = folder.empty() ? m_programBefore : folder + "/program";
        Qv::System::setProgramPath(Qv::PureString(path.c_str()));
    }

    // Advances by dt seconds of fake time.
    static void Step(double dt = 0.01) { net_test::Step(dt); }
    template<class F>
    static bool StepUntil(F done, int maxSteps = 6000, double dt = 0.01)
    {
        return net_test::StepUntil(done, maxSteps, dt);
    }
    static void StepFor(double seconds, double dt = 0.01)
    {
        // Advances a fixed span without looking at any state, for checks that nothing happens: 3.0
        // s is about 300 steps of 0.01. The sum is floating point, so one step more is possible.
        for (double t = 0; t < seconds; t += dt)
            Step(dt);
    }

    static void SetURL(const std::string& url)
    {
        // The service takes its URL from this telemetry parameter. Only the local value is set, so
        // no server has to deliver it.
        GameServerTelemetryParameters::ParameterGame_config_url().SetLocalValue(Qv::String(url.c_str()));
    }

    // Puts the bytes in the server's content folder; the URL that names them.
    std::string Publish(const std::string& bytes)
    {
        // File name and URL are both derived from the MD5 of the bytes, so the tag in the URL
        // always fits the content published here. Tests that want a mismatch have to change what
        // the server sends.
        const std::string md5 = GameServerTool::md5Hex(bytes);
        EXPECT_TRUE(zztest::writeFile(m_content.file(md5 + ".qvp"), bytes));
        return Https() + GameServerTool::ConfigContent::pathFor(md5);
    }
    std::string Https() { return server.server().errorReportHost(); }

    GameServerConfig& StartService()
    {
        // The handler is registered before the first step, so an announcement made while the
        // service starts up is recorded too.
        GameServerConfig* config = GameServerConfig::Get();
        m_seen.handler.Register(
            config->GetChangeEvent(),
            Qv::Delegate<void(eGSConfigSource, ReadBuffer)>::create<&Announcements::On>(&m_seen));
        return *config;
    }
    // Shuts the service down; a later StartService makes a new one.
    void StopService()
    {
        // GetIfCreated rather than Get, so stopping does not create a service when there is none.
        GameServerConfig* config = GameServerConfig::GetIfCreated();
        if (!config)
            return;
        // Unregistered first, so the recorded list holds nothing from the shutdown and the event
        // is not left with a handler of a service that has ended.
        m_seen.handler.Unregister();
        // Holds a reference of our own. The manager drops its reference during the steps below,
        // and config is still used after that.
        PPtr<GameServerConfig> keep(config);
        config->Shutdown();
        // Ending is not immediate: the process reaches it through updates, for which up to 4000
        // steps, 40 s of fake time, are allowed.
        StepUntil([&] { return config->IsEnded(); }, 4000);
        // The manager lets go of an ended process at its next update (one
        // made just now is still among those waiting to be added).
        for (int i = 0; i < 3; ++i)
            Step(0.01);
        // Called after the manager has let go. With the last reference dropped on the next line
        // the instance must be gone, otherwise the next StartService would get this ended one
        // back.
        config->Shutdown_AtExit();
        keep = nullptr;
        EXPECT_EQ(GameServerConfig::GetIfCreated(), nullptr);
    }
    // The service waits in its check step (nothing running).
    static bool Settled(GameServerConfig& c) { return c.GetStep() == 2 && !c.IsWaiting(); }

    // Title configurations fetched so far (the requests' own log lines).
    int Fetches() { return m_httpLog.countContaining("FAAA:") - m_otherRequests; }

    std::string CacheFile(const std::string& name) const { return m_cache.file(name); }
    // Loads through the same hashed format that WriteCache saves in, so the result can be compared
    // directly with a package. A load that yields no buffer comes back as an empty string.
    std::string Cached(const std::string& name) const
    {
        return Bytes(LoadFileJob::LoadData(Qv::PureString(CacheFile(name).c_str()), FileSecurityLevel_Hashed, false,
                                           nullptr, nullptr));
    }
    // Writes a cache that passes the hash check whatever the bytes are, which lets a test store
    // content that is intact as a file but no package. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void WriteCache(const std::string& name, const std::string& bytes) const
    {
        RCOReference<DataBuffer> buffer = DataBuffer::Copy(bytes.data(), int(bytes.size()));
        ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(CacheFile(name).c_str()), buffer, FileSecurityLevel_Hashed,
                                        nullptr, nullptr),
                  FileError_None);
    }
    // Judges by content: an empty file counts as missing.
    static bool Exists(const std::string& path) { return !zztest::readFile(path).empty(); }

    // A connection of the facade, signed in with the authentication id.
    GameServerConnection& SignedIn(const std::string& authID)
    {
        // The first call makes the connection and steps it until it works; later calls reuse it. A
        // reference returned earlier therefore stays valid and shows the new user after the next
        // sign-in.
        if (m_connections.empty()) {
            EXPECT_TRUE(Qv::setForcedNetworkType(2));
            Online::Get()->UpdateNetworkType();
            m_connections.emplace_back(new GameServerConnection());
            EXPECT_TRUE(StepUntil([&] { return m_connections.back()->GetState() == eProcessState::Work; }));
            // From here on this is the facade's connection, through which the service learns which
            // user is signed in.
            GameServerConnection::SetFacadeConnection(m_connections.back().Get());
        }
        GameServerConnection& c = *m_connections.back();
        // Changing the user means signing out first and then connecting again with the other
        // authentication id.
        if (c.GetInternalState() == eGameServerInternalState_Working)
            c.Signout();
        GameServerConnectionParams p;
        p.m_ConnectionType = CT_SSL;
        p.m_MetricVersion = 3589;
        p.m_ServerAddress = Qv::PureString(server.clientSettings().tlsAddress.c_str());
        p.m_TitleID = Qv::PureString("ZoruzozTitle");
        p.m_TitleVersion = Qv::PureString("1.0");
        p.m_UserName = Qv::PureString("Guest");
        p.m_AuthID = Qv::PureString(authID.c_str());
        p.m_AuthPassword = Qv::PureString("mivret");
        p.m_AuthType = eGameServerAuthenticationType_DeviceID;
        c.Connect(p);
        const int before = m_httpLog.countContaining("FAAA:");
        // Paced while this connection's link waits on the server.
        EXPECT_TRUE(net_test::StepUntil([&] { return c.GetInternalState() == eGameServerInternalState_Working; },
                                        20000, 0.002, &c));
        // Request lines logged during the sign-in are set aside so that Fetches leaves them out.
        // If signing in logged 3 lines and one configuration is fetched later, Fetches gives 4 - 3
        // = 1. The URL setting should be empty meanwhile, or a configuration fetched during these
        // steps would be set aside as well.
        m_otherRequests += m_httpLog.countContaining("FAAA:") - before;
        return c;
    }

    zztest::TempDir m_cache;   // the external cache folder
    zztest::TempDir m_program; // the program's folder
    // Must be declared before the server: members are initialized in order of declaration, and the
    // server's options take this folder's path.
    zztest::TempDir m_content; // the server's title configurations
    zztest::TestGameServer server{ServerOptions(m_content.path())};
    // Not cleared between the cases of a test, so Fetches keeps growing and tests compare it with
    // a count taken beforehand.
    zztest::LogCapture m_httpLog{log_http};
    zztest::LogCapture m_log{log_gameconfig};
    int m_otherRequests = 0;
    // Declared after the logs and filled through a pointer held by the event's delegate, so the
    // service must be stopped before the fixture goes; TearDown sees to that.
    Announcements m_seen;
    std::vector<RCOReference<GameServerConnection>> m_connections;
    Qv::String m_dataBefore;
    std::string m_programBefore;
};

} // namespace

// ---------------------------------------------------------------------------
// The pieces

TEST(TitleConfigurationTag, TextBetweenTheLastUnderscoreAndTheLastDot)
{
    // Both marks are searched from the end. In "a_b/config_ABC.def.qvp" the last underscore is the
    // one before ABC and the last dot the one before qvp, which leaves "ABC.def". The search
    // covers the whole URL, so marks in the host or the query count too.
    struct Case {
        const char* url;
        const char* tag; // null: no tag
    } const cases[] = {
        {"https://h/config/config_0123abcd.qvp", "0123abcd"},
        {"https://h.example/a_b/config_ABC.def.qvp", "ABC.def"},
        {"https://h/x_y_z.qvp", "z"},
        {"https://h/config/plain", nullptr},           // no "_", no "." in the path
        {"https://host_name/plain", nullptr},          // "_" but no "."
        {"https://127.0.0.1/config/plain", nullptr},   // "." but no "_"
        {"https://h/config_1.qvp?v_2", nullptr},       // the last "." before the last "_"
        {"https://h/config_.qvp", nullptr},            // nothing between them
        {"", nullptr},
    };
    for (const Case& c : cases) {
        Qv::PureString tag;
        const bool found = GameServerConfig::FindURLTag(Qv::PureString(c.url), tag);
        EXPECT_EQ(found, c.tag != nullptr) << c.url;
        // The expected tag is checked for null as well, so a tag found where none belongs fails
        // the check above and is not compared with a null pointer.
        if (found && c.tag) {
            EXPECT_EQ(Text(tag), c.tag) << c.url;
        }
    }
}

TEST(TitleConfigurationPackage, OnlyWholePackagesPass)
{
    // The damaged variants below are all derived from this one package, each with a single change,
    // so a refusal can be put down to that change.
    const std::string good = Package("Boosters = [ ]\n");
    std::string flipped = good;
    flipped[flipped.size() - 1] ^= 0x20; // a member byte: the fingerprint no longer fits
    std::string grown = good + "x";       // bytes beyond the stated size
    std::string table = good;
    // Offset 60 is the first byte after the part that the "only the header" case keeps.
    table[60] ^= 0x01;                    // inside the fingerprinted table region
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    } const cases[] = {
        {"a version-3 package", good, true},
        {"a version-2 package (no fingerprint)", Package("Boosters = [ ]\n", 2), false},
        {"a changed member byte", flipped, false},
        {"a changed table byte", table, false},
        {"bytes beyond its size", grown, false},
        {"cut short", good.substr(0, good.size() / 2), false},
        {"only the header", good.substr(0, 60), false},
        {"text", "Boosters = [ ]\n", false},
        {"one byte", "Q", false},
    };
    for (const Case& c : cases) {
        RCOReference<DataBuffer> b = DataBuffer::Copy(c.bytes.data(), int(c.bytes.size()));
        EXPECT_EQ(GameServerConfig::ReadsAsPackage(*b), c.ok) << c.what;
    }
    // A buffer that never held data is refused like any other non-package.
    EXPECT_FALSE(GameServerConfig::ReadsAsPackage(DataBuffer()));
    // The largest 64-bit value, 2^64 - 1, shows that the id is printed unsigned and in full; as a
    // signed number it would read -1.
    EXPECT_EQ(Text(GameServerConfig::UserCacheFileName(18446744073709551615ull)),
              "GameConfigCache_18446744073709551615.dat");
}

// ---------------------------------------------------------------------------
// Downloads

TEST_F(TitleConfiguration, ANewTagDownloadsAnnouncesTwiceAndWritesBothCaches)
{
    // Cache files of older versions go when a download is stored.
    ASSERT_TRUE(zztest::writeFile(CacheFile("GameConfigCache.dat"), "old"));
    ASSERT_TRUE(zztest::writeFile(CacheFile("GameConfigCache.qvp"), "old"));
    GameServerConfig& config = StartService();
    ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
    // No cache and no default: none, nothing announced.
    EXPECT_EQ(config.GetSource(), eGSConfigSource_None);
    // The list is empty and there is no data either: asking for the data finds no last cache to
    // fall back on.
    EXPECT_FALSE(config.GetData());
    EXPECT_TRUE(m_seen.list.empty());

    const std::string package = Package("Boosters = [ { Code = buyin MaxNum = 7 } ]\n");
    const std::string url = Publish(package);
    SetURL(url);
    // Waits for both announcements and for the service to come to rest, so that the exact count on
    // the next line would also catch a third one.
    ASSERT_TRUE(StepUntil([&] { return m_seen.list.size() >= 2 && Settled(config); }));
    ASSERT_EQ(m_seen.list.size(), 2u);
    for (const auto& a : m_seen.list) {
        EXPECT_EQ(a.source, eGSConfigSource_Server);
        EXPECT_EQ(a.bytes, package);
        EXPECT_EQ(a.position, 0);
    }
    EXPECT_EQ(config.GetSource(), eGSConfigSource_Server);
    EXPECT_EQ(Bytes(config.GetData()), package);
    // The service reports the tag in upper case, whatever case the URL used.
    EXPECT_EQ(Text(config.GetTag()), Upper(GameServerTool::md5Hex(package)));
    // Nobody is signed in, so the user's cache is the one for id 0. The second file holds the last
    // configuration regardless of the user.
    EXPECT_EQ(Cached("GameConfigCache_0.dat"), package);
    EXPECT_EQ(Cached("GameConfigCache_Last.dat"), package);
    EXPECT_FALSE(Exists(CacheFile("GameConfigCache.dat")));
    EXPECT_FALSE(Exists(CacheFile("GameConfigCache.qvp")));
    EXPECT_EQ(Fetches(), 1);

    // Later passes fetch nothing, nor does the same tag in upper case.
    StepFor(3.0);
    EXPECT_EQ(Fetches(), 1);
    const std::string md5 = GameServerTool::md5Hex(package);
    // Same file, different spelling of the tag: the URL has changed but the configuration is
    // already the one in hand, so neither the count nor the announcements may move.
    SetURL(Https() + "/config/config_" + Upper(md5) + ".qvp");
    StepFor(3.0);
    EXPECT_EQ(Fetches(), 1);
    EXPECT_EQ(m_seen.list.size(), 2u);

    // A newer package replaces it.
    const std::string newer = Package("Boosters = [ { Code = buyin MaxNum = 9 } ]\n");
    SetURL(Publish(newer));
    // The list is not cleared, so the second download brings it from 2 to 4 entries, and index 3
    // is its final announcement.
    ASSERT_TRUE(StepUntil([&] { return m_seen.list.size() >= 4 && Settled(config); }));
    EXPECT_EQ(m_seen.list[3].bytes, newer);
    EXPECT_EQ(Cached("GameConfigCache_Last.dat"), newer);
    EXPECT_EQ(Fetches(), 2);
    // Success is silent in the service's own log.
    EXPECT_EQ(m_log.lines.size(), 0u);
}

TEST_F(TitleConfiguration, RefusedDownloadsChangeNothingAndAreTriedAgainAfterTenSeconds)
{
    const std::string package = Package("Boosters = [ ]\n");
    const std::string foreign = Package("Boosters = [ { Code = other } ]\n");
    // Each refusal is isolated. In the first case the body sent is itself a whole package, so only
    // its MD5 is wrong. In the second the text is published under its own MD5, so only the package
    // check can refuse it. In the third there is no body to check.
    struct Case {
        const char* what;
        std::string url;
        std::string servedInstead; // empty: what the content folder holds
        int logLines;              // of the service (a failed request logs on its own)
    } const cases[] = {
        {"a body with another MD5", Publish(package), foreign, 1},
        {"a body that is no package", Publish("Boosters = [ ]\n"), "", 1},
        {"a package the server does not have", Https() + "/config/config_" + GameServerTool::md5Hex("none") + ".qvp",
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string instead = c.servedInstead;
        // The override stays installed after this call, so it captures its own copy of the text.
        // Returning false leaves the request to the content folder.
        server.server().setConfigOverride([instead](const std::string&, std::string& body) {
            if (instead.empty())
                return false;
            body = instead;
            return true;
        });
        m_log.lines.clear();
        // The HTTP log runs on through all cases, so each one counts from its own starting value.
        const int fetchesBefore = Fetches();
        GameServerConfig& config = StartService();
        ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
        // Set once the service is at rest, so the first fetch belongs to this URL.
        SetURL(c.url);
        ASSERT_TRUE(StepUntil([&] { return Fetches() == fetchesBefore + 1 && Settled(config); }));
        EXPECT_EQ(int(m_log.lines.size()), c.logLines);
        // Nothing announced, kept or cached; the next try comes after 10 s.
        StepFor(9.5);
        EXPECT_EQ(Fetches(), fetchesBefore + 1);
        // 9.5 s have passed without a second request. Another 900 steps of 10 ms allow 9 s more,
        // enough for the retry due at 10 s and too short for a noticeably longer pause to slip
        // through.
        ASSERT_TRUE(StepUntil([&] { return Fetches() == fetchesBefore + 2 && Settled(config); }, 900));
        // Every attempt logs afresh: one line per refusal gives 2 after two tries, and a missing
        // package stays at 0.
        EXPECT_EQ(int(m_log.lines.size()), 2 * c.logLines);
        EXPECT_TRUE(m_seen.list.empty());
        EXPECT_EQ(config.GetSource(), eGSConfigSource_None);
        EXPECT_FALSE(config.GetData());
        EXPECT_FALSE(Exists(CacheFile("GameConfigCache_0.dat")));
        EXPECT_FALSE(Exists(CacheFile("GameConfigCache_Last.dat")));
        // Emptied before the next case, whose service would otherwise start with this URL and
        // fetch it before the count begins.
        SetURL("");
        StopService();
    }
}

TEST_F(TitleConfiguration, AURLWithoutATagIsFetchedOnlyWhileThereIsNoneOrTheDefault)
{
    const std::string package = Package("Boosters = [ ]\n");
    const std::string published = Publish(package);
    const std::string fallback = Package("Boosters = [ { Code = default } ]\n");
    // Served for any path the content folder does not have.
    server.server().setConfigOverride([package](const std::string& path, std::string& body) {
        // Other paths go to the content folder. That is how the URL with "?v_2" gets its body: it
        // names a published file and is without a tag only because its last dot comes before its
        // last underscore.
        if (path != "/config/plain")
            return false;
        body = package;
        return true;
    });
    // What the service finds when it starts. A tagless URL cannot show whether its content is new,
    // so the start decides whether it is fetched at all.
    enum Start { None, Default, Cache };
    struct Case {
        const char* what;
        std::string url;
        Start start;
        int fetches;
    } const cases[] = {
        {"no underscore, from none", Https() + "/config/plain", None, 1},
        {"the last dot before the last underscore, from none", published + "?v_2", None, 1},
        {"no underscore, from the default", Https() + "/config/plain", Default, 1},
        {"no underscore, from a cache", Https() + "/config/plain", Cache, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases leave caches behind, and a download writes both, so each case starts from
        // a clean folder and then adds only the file it needs.
        std::remove(CacheFile("GameConfigCache_0.dat").c_str());
        std::remove(CacheFile("GameConfigCache_Last.dat").c_str());
        std::remove(m_program.file("DefaultGameConfig.qvp").c_str());
        if (c.start == Default) {
            ASSERT_TRUE(zztest::writeFile(m_program.file("DefaultGameConfig.qvp"), fallback));
        }
        // Id 0 again, as nobody is signed in here.
        if (c.start == Cache)
            WriteCache("GameConfigCache_0.dat", fallback);
        m_seen.list.clear();
        const int before = Fetches();
        GameServerConfig& config = StartService();
        ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
        SetURL(c.url);
        StepFor(3.0);
        ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
        EXPECT_EQ(Fetches() - before, c.fetches);
        if (c.fetches > 0) {
            EXPECT_EQ(config.GetSource(), eGSConfigSource_Server);
            // At least two, not exactly two: a start from the default announces that first, which
            // makes three.
            ASSERT_GE(m_seen.list.size(), 2u);
            EXPECT_EQ(m_seen.list.back().bytes, package);
            // Once downloaded it is never fetched again.
            StepFor(5.0);
            EXPECT_EQ(Fetches() - before, c.fetches);
        } else {
            // The cached configuration stays although a URL is set.
            EXPECT_EQ(config.GetSource(), eGSConfigSource_Cache);
            EXPECT_EQ(Bytes(config.GetData()), fallback);
        }
        SetURL("");
        StopService();
    }
}

TEST_F(TitleConfiguration, AnEmptySettingIsReadOncePerSecondAndTheConfigurationStays)
{
    const std::string fallback = Package("Boosters = [ ]\n");
    ASSERT_TRUE(zztest::writeFile(m_program.file("DefaultGameConfig.qvp"), fallback));
    GameServerConfig& config = StartService();
    ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
    // Each reading of the empty setting starts a pause of one second.
    int readings = 0;
    // The remaining pause shrinks with each step, so a value larger than the previous one marks a
    // new pause and with it one reading of the setting.
    double lastSleep = config.GetSleepTime();
    for (int i = 0; i < 500; ++i) { // 5 s of 10 ms steps
        Step(0.01);
        const double sleep = config.GetSleepTime();
        readings += sleep > lastSleep ? 1 : 0;
        lastSleep = sleep;
    }
    // Five seconds hold four or five pauses of one second, depending on how far the first had run
    // when counting began.
    EXPECT_GE(readings, 4);
    EXPECT_LE(readings, 5);
    EXPECT_EQ(config.GetSource(), eGSConfigSource_Default);
    // The repeated readings do not announce the default again.
    ASSERT_EQ(m_seen.list.size(), 1u);
    EXPECT_EQ(m_seen.list[0].source, eGSConfigSource_Default);
    EXPECT_EQ(Fetches(), 0);

    // A URL set meanwhile is seen at the next reading, within a second.
    SetURL(Publish(Package("Boosters = [ { Code = buyin } ]\n")));
    // One full pause plus two steps of margin.
    StepFor(1.02);
    EXPECT_EQ(Fetches(), 1);
}

// ---------------------------------------------------------------------------
// Users, caches and the default

TEST_F(TitleConfiguration, SigningInAsAnotherUserAnnouncesThatUsersCacheOrTheDefault)
{
    const std::string fallback = Package("Boosters = [ { Code = default } ]\n");
    ASSERT_TRUE(zztest::writeFile(m_program.file("DefaultGameConfig.qvp"), fallback));
    GameServerConnection& c = SignedIn("device-config-a");
    const Qv::u64 userA = c.GetUserID();
    // Id 0 stands for nobody signed in, so a zero here would make the per-user checks below
    // meaningless.
    ASSERT_NE(userA, 0u);
    GameServerConfig& config = StartService();
    ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
    EXPECT_EQ(config.GetUserID(), userA);
    EXPECT_EQ(config.GetSource(), eGSConfigSource_Default);

    // User A downloads a configuration of their own.
    const std::string mine = Package("Boosters = [ { Code = buyin } ]\n");
    SetURL(Publish(mine));
    ASSERT_TRUE(StepUntil([&] { return config.GetSource() == eGSConfigSource_Server && Settled(config); }));
    // The URL is emptied so that the change of user below shows caches and default alone; with it
    // set, a download could take their place.
    SetURL("");
    // The download went to the file of this user, not to that of id 0.
    EXPECT_EQ(Cached(Text(GameServerConfig::UserCacheFileName(userA))), mine);

    // User B has no cache: the default.
    SignedIn("device-config-b");
    const Qv::u64 userB = c.GetUserID();
    ASSERT_NE(userB, userA);
    // Nothing tells the service directly: it notices the other id while being stepped, then loads
    // anew.
    ASSERT_TRUE(StepUntil([&] { return config.GetUserID() == userB && Settled(config); }));
    // Asserted, because back() on an empty vector is undefined.
    ASSERT_FALSE(m_seen.list.empty());
    EXPECT_EQ(m_seen.list.back().source, eGSConfigSource_Default);
    EXPECT_EQ(m_seen.list.back().bytes, fallback);
    EXPECT_EQ(Bytes(config.GetData()), fallback);

    // Back to A: A's cache.
    SignedIn("device-config-a");
    // The same authentication id leads to the same user, which the name of the cache file depends
    // on.
    ASSERT_EQ(c.GetUserID(), userA);
    ASSERT_TRUE(StepUntil([&] { return config.GetUserID() == userA && Settled(config); }));
    EXPECT_EQ(m_seen.list.back().source, eGSConfigSource_Cache);
    EXPECT_EQ(m_seen.list.back().bytes, mine);
    EXPECT_EQ(Bytes(config.GetData()), mine);
}

TEST_F(TitleConfiguration, DamagedCachesCountAsMissingAndADamagedDefaultLeavesNone)
{
    const std::string good = Package("Boosters = [ ]\n");
    const std::string fallback = Package("Boosters = [ { Code = default } ]\n");
    enum Cache { NoCache, BadHash, NotAPackage };
    enum Default { NoDefault, GoodDefault, CutDefault, TextDefault };
    // A cache passes two checks, the file's hash and the package format, and the default stands in
    // when either fails. Each rejected file adds one log line, so a bad cache together with a
    // foreign default gives two; files that are simply absent add none.
    struct Case {
        const char* what;
        Cache cache;
        Default defaults;
        int source;
        int logLines;
    } const cases[] = {
        {"a cache with a bad hash falls back to the default", BadHash, GoodDefault, eGSConfigSource_Default, 1},
        {"a cache that is no package falls back to the default", NotAPackage, GoodDefault, eGSConfigSource_Default, 1},
        {"a damaged default leaves none", NoCache, CutDefault, eGSConfigSource_None, 1},
        {"a foreign default leaves none", NoCache, TextDefault, eGSConfigSource_None, 1},
        {"a bad cache and a foreign default leave none", BadHash, TextDefault, eGSConfigSource_None, 2},
        {"nothing at all leaves none, quietly", NoCache, NoDefault, eGSConfigSource_None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(CacheFile("GameConfigCache_0.dat").c_str());
        std::remove(CacheFile("GameConfigCache_Last.dat").c_str());
        std::remove(m_program.file("DefaultGameConfig.qvp").c_str());
        if (c.cache == BadHash) {
            WriteCache("GameConfigCache_0.dat", good);
            std::string bytes = zztest::readFile(CacheFile("GameConfigCache_0.dat"));
            // The file is first saved properly and then changed on disk behind the saver's back,
            // so the stored hash no longer matches.
            bytes[bytes.size() - 3] ^= 0x01;
            ASSERT_TRUE(zztest::writeFile(CacheFile("GameConfigCache_0.dat"), bytes));
        } else if (c.cache == NotAPackage) {
            // Saved with a correct hash, so it gets past the hash check and is refused for its
            // content.
            WriteCache("GameConfigCache_0.dat", "Boosters = [ ]\n");
        }
        if (c.defaults == GoodDefault) {
            ASSERT_TRUE(zztest::writeFile(m_program.file("DefaultGameConfig.qvp"), fallback));
        } else if (c.defaults == CutDefault) {
            // Cut at 70 bytes, just beyond the 60 that the package test treats as the header, so
            // the file begins like a package but is incomplete.
            ASSERT_TRUE(zztest::writeFile(m_program.file("DefaultGameConfig.qvp"), fallback.substr(0, 70)));
        } else if (c.defaults == TextDefault) {
            ASSERT_TRUE(zztest::writeFile(m_program.file("DefaultGameConfig.qvp"), "Boosters = [ ]\n"));
        }
        // Cleared after the files are prepared, so the counts below cover this service alone.
        m_log.lines.clear();
        m_seen.list.clear();
        GameServerConfig& config = StartService();
        ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
        EXPECT_EQ(config.GetSource(), c.source);
        EXPECT_EQ(int(m_log.lines.size()), c.logLines);
        if (c.source == eGSConfigSource_None) {
            EXPECT_TRUE(m_seen.list.empty());
            // Asking again reads the files again, without repeating the log.
            EXPECT_FALSE(config.GetData());
            // A second call, because each one finds nothing and looks again; the log must not grow
            // with it.
            EXPECT_FALSE(config.GetData());
            EXPECT_EQ(int(m_log.lines.size()), c.logLines);
            EXPECT_FALSE(Exists(CacheFile("GameConfigCache_Last.dat")));
        } else {
            // A default found at the start is announced once, unlike a download, which is
            // announced twice.
            ASSERT_EQ(m_seen.list.size(), 1u);
            EXPECT_EQ(m_seen.list[0].bytes, fallback);
            // The default is also stored as the last configuration, though it was not downloaded.
            EXPECT_EQ(Cached("GameConfigCache_Last.dat"), fallback);
        }
        StopService();
    }
}

TEST_F(TitleConfiguration, TheBuiltDefaultBesideTheProgramIsAnnouncedWithSourceOne)
{
    // The real program folder: the test program sits beside the built package.
    static const std::string executable = Qv::getExecutablePath();
    // Replaces the empty folder chosen in SetUp; TearDown restores the earlier path. The string is
    // static, so the pointer handed over outlives the test.
    Qv::System::setProgramPath(Qv::PureString(executable.c_str()));
    // The slash is kept: "/a/b/tests" gives "/a/b/", to which a file name can be added directly.
    const std::string folder = executable.substr(0, executable.rfind('/') + 1);
    const std::string built = zztest::readFile(folder + "DefaultGameConfig.qvp");
    ASSERT_FALSE(built.empty()) << "no DefaultGameConfig.qvp in " << folder;
    EXPECT_EQ(Text(System::Get()->GetGameDataFilePath(Qv::PureString("DefaultGameConfig.qvp")).view()),
              "./DefaultGameConfig.qvp");

    GameServerConfig& config = StartService();
    ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
    ASSERT_EQ(m_seen.list.size(), 1u);
    EXPECT_EQ(m_seen.list[0].source, eGSConfigSource_Default);
    EXPECT_EQ(m_seen.list[0].bytes, built);
    EXPECT_EQ(Cached("GameConfigCache_Last.dat"), built);

    // It holds the booster configuration that the online configuration reads.
    RCOReference<DataBuffer> data = config.GetData();
    ASSERT_TRUE(data);
    // As with the file limit in SetUp, a process-wide size is set only if nothing has set it yet.
    if (Qv::qvpManager.getSize() == 0)
        Qv::qvpManager.setSize(16);
    // The reader works on the same buffer, which data keeps referenced throughout the test.
    ReadBuffer reader{PPtr<DataBuffer>(data.Get())};
    RCOReference<DataBuffer> member = reader.UnQVP(Qv::PureString("mek_booster_config.cfg"), -1);
    ASSERT_TRUE(member);
    Qv::Config boosters;
    Qv::TextFileMessages messages;
    // The parser's messages are printed on failure, so a broken built file explains itself.
    ASSERT_TRUE(boosters.load(Qv::PureString(member->GetData(), member->GetLength()), messages))
        << Text(messages.getText());
    const Qv::ConfigValue* list = boosters.findConfigValue("Boosters");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isList());
    EXPECT_TRUE(reader.UnQVP(Qv::PureString("mek_booster_sku_config.cfg"), -1));
}

TEST_F(TitleConfiguration, AskingWithoutAConfigurationReadsTheLastCacheWithoutAnnouncingIt)
{
    GameServerConfig& config = StartService();
    ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
    // Finding nothing must not be remembered, or the file written below would go unnoticed.
    EXPECT_FALSE(config.GetData());

    // Another run of the program left its last configuration.
    const std::string last = Package("Boosters = [ { Code = last } ]\n");
    WriteCache("GameConfigCache_Last.dat", last);
    // GetData does the loading itself here; the service is not stepped between the writing of the
    // file and this call.
    EXPECT_EQ(Bytes(config.GetData()), last);
    EXPECT_EQ(config.GetSource(), eGSConfigSource_Cache);
    // A configuration taken from this cache carries no tag.
    EXPECT_EQ(Text(config.GetTag()), "");
    EXPECT_TRUE(m_seen.list.empty());
    // Kept from now on: the file is not read again.
    std::remove(CacheFile("GameConfigCache_Last.dat").c_str());
    EXPECT_EQ(Bytes(config.GetData()), last);
}

TEST_F(TitleConfiguration, ACacheThatCannotBeWrittenIsNamedWithItsReason)
{
    GameServerConfig& config = StartService();
    ASSERT_TRUE(StepUntil([&] { return Settled(config); }));
    const std::string last = Package("Boosters = [ { Code = kept } ]\n");
    WriteCache("GameConfigCache_Last.dat", last);
    // Something in the way of the temporary file the cache is written through.
    ASSERT_TRUE(std::filesystem::create_directory(CacheFile("GameConfigCache_Last.dat.tmp")));
    m_log.lines.clear();
    // Reading the last cache also writes it back, and that write meets the directory in its way.
    // The data is returned all the same.
    EXPECT_EQ(Bytes(config.GetData()), last);
    ASSERT_EQ(m_log.lines.size(), 1u);
    EXPECT_NE(m_log.lines[0].find("GameConfigCache_Last.dat"), std::string::npos) << m_log.lines[0];
    // EISDIR is the system's error for opening a directory for writing, so its text proves that
    // the real reason reaches the log.
    EXPECT_NE(m_log.lines[0].find(::strerror(EISDIR)), std::string::npos) << m_log.lines[0];
    // The new content goes to the temporary file first, so a failure there never touches the
    // existing cache.
    EXPECT_EQ(Cached("GameConfigCache_Last.dat"), last) << "the cache stays whole";
}
