/*
 * Checks the system information, the device identifier and the network-type polling, with a fake
 * platform installed where a test must control the answers. Values set in the fake flow through
 * System or Online, and the fake's query counters show when the platform was really asked. The
 * identifier test uses a temporary data folder and a second process instead, because it is about
 * what survives a run. The Online tests move time by hand and collect change events as pairs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Utils.h"
#include "_linux/datafolder.h"
#include "_linux/deviceid.h"
#include "platform_test_services.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"

using PlatformLib::NetworkType;
using PlatformLib::Online;
using PlatformLib::System;
using platform_test_services::FakeServices;
using platform_test_services::Installed;

namespace {

// Copies by length and replaces a null character pointer with an empty text, since std::string
// must not be built from null.
std::string SystemTestText(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", static_cast<size_t>(s.length()));
}

// Points the Linux layer's data folder at a fresh temporary folder.
class SystemTestDataFolder {
public:
    // The initialiser list saves the old folder before the body replaces it. On destruction the
    // body runs first, so the old folder is back in place before m_dir goes away.
    SystemTestDataFolder() : m_before(Qv::getDataFolder()) { Qv::setDataFolder(Qv::PureString(m_dir.path().c_str())); }
    ~SystemTestDataFolder() { Qv::setDataFolder(m_before); }
    const zztest::TempDir& dir() const { return m_dir; }

private:
    zztest::TempDir m_dir;
    Qv::String m_before;
};

TEST(PlatformSystem, LanguageAndDocumentsPathFromThePlatform)
{
    FakeServices fake;
    Installed installed(fake);
    {
        System system;
        EXPECT_EQ(SystemTestText(system.GetLanguage()), "us-en");
        EXPECT_EQ(SystemTestText(system.GetDocumentsPath()), "");
        // With no documents path the name stays bare; a leading slash would turn it into a path at
        // the file system's root.
        EXPECT_EQ(SystemTestText(system.GetExternalCacheFilePath("Telemetry.dat")), "Telemetry.dat");
        EXPECT_EQ(SystemTestText(system.GetGameDataFilePath("data/x.cfg")), "./data/x.cfg");
    }
    fake.language = "de-DE";
    fake.documentPath = "/docs/app";
    System system;
    EXPECT_EQ(SystemTestText(system.GetLanguage()), "de-DE");
    EXPECT_EQ(SystemTestText(system.GetExternalCacheFilePath("Telemetry.dat")), "/docs/app/Telemetry.dat");
    // A path that does not fit is not cut into the name of another file.
    const std::string longName(1014, 'n');
    // "/docs/app/" is 10 characters, so a name of 1014 gives exactly 1024, the longest path
    // accepted. One more character gives 1025 and an empty result.
    EXPECT_EQ(system.GetExternalCacheFilePath(Qv::PureString(longName.c_str())).length(), 1024);
    const std::string tooLong(1015, 'n');
    EXPECT_EQ(system.GetExternalCacheFilePath(Qv::PureString(tooLong.c_str())).length(), 0);
}

TEST(PlatformSystem, DeviceTextsAreReadTogetherOnce)
{
    FakeServices fake;
    Installed installed(fake);
    System system;
    // Building a System asks the platform nothing; the first getter does.
    EXPECT_EQ(fake.deviceTypeQueries, 0);
    EXPECT_EQ(SystemTestText(system.GetDeviceName()), "TestPhone1,2");
    EXPECT_EQ(fake.deviceTypeQueries, 2); // name and detailed information
    EXPECT_EQ(SystemTestText(system.GetOSVersion()), "TestOS 7.1");
    EXPECT_EQ(SystemTestText(system.GetDeviceDetailedInfo()), "TestPhone1,2");
    EXPECT_EQ(SystemTestText(system.GetGameVersionCode()), "3.4.5");
    EXPECT_EQ(SystemTestText(system.GetScreenDiagonalSizeInInches()), "4.000000");
    // The four getters above were answered from texts kept since the first read, so the count has
    // not moved.
    EXPECT_EQ(fake.deviceTypeQueries, 2);
    fake.deviceType = "Other";
    // An explicit call reads the texts again; without it the changed device type would go
    // unnoticed.
    system.GetDeviceInfo();
    EXPECT_EQ(SystemTestText(system.GetDeviceName()), "Other");
}

TEST(PlatformSystem, UserNameDefaultsWithoutAPlayer)
{
    FakeServices fake;
    Installed installed(fake);
    System system;
    EXPECT_EQ(SystemTestText(system.GetUserName()), "default");
    fake.userName = "alice";
    // The same System object sees the new name, so the default was not kept from the first call.
    EXPECT_EQ(SystemTestText(system.GetUserName()), "alice");
    EXPECT_EQ(SystemTestText(system.GetUserAccount()), "alice");
}

TEST(PlatformSystem, DeviceIdIsStableAcrossRunsAndPrivate)
{
    SystemTestDataFolder folder;
    // The first run is a child process of its own.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The child inherits the data folder setting, so both processes use the same store. The parent
    // builds its own System only after the child has ended, so an equal identifier must have come
    // from the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        System system;
        const Qv::u64 id = system.GetDeviceID();
        // The raw bytes are enough, as both ends are the same program. The child then leaves
        // through _exit, so it neither runs the fixture's destructors nor continues with the
        // remaining tests.
        const ssize_t written = ::write(pipeEnds[1], &id, sizeof id);
        ::_exit(written == sizeof id ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    Qv::u64 childId = 0;
    // The parent has closed its own write end, so a child that dies early gives end of file here
    // instead of blocking forever.
    const ssize_t got = ::read(pipeEnds[0], &childId, sizeof childId);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof childId));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    System system;
    const Qv::u64 id = system.GetDeviceID();
    EXPECT_EQ(id, childId);
    EXPECT_EQ(system.GetDeviceID(), id);
    // The value is the identifier text read as hexadecimal, and its decimal form.
    const std::string file = folder.dir().file(Qv::deviceIdFileName);
    std::string stored = zztest::readFile(file);
    // Trailing newlines are not part of the identifier and are removed before the text is parsed.
    while (!stored.empty() && stored.back() == '\n')
        stored.pop_back();
    EXPECT_EQ(id, PlatformLib::ParseHex(Qv::PureString(stored.c_str())));
    EXPECT_EQ(SystemTestText(system.GetDeviceID_str()), std::to_string(id));
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A store that cannot keep it still gives one identifier for the run.
    Qv::setDataFolder(Qv::PureString(folder.dir().file("blocked").c_str()));
    ASSERT_TRUE(zztest::writeFile(folder.dir().file("blocked"), "a file, not a folder"));
    // The data folder now names a plain file, so nothing can be stored beneath it; the identifier
    // must still be the same on both calls.
    const Qv::u64 unstored = system.GetDeviceID();
    EXPECT_EQ(system.GetDeviceID(), unstored);
}

// Records the pairs the network-type event fires with.
struct OnlineTestListener {
    // Stored as plain integers, so expected pairs can be written with raw readings such as -1 and
    // 255.
    void OnChange(NetworkType before, NetworkType after) { pairs.push_back(std::make_pair(before, after)); }
    std::vector<std::pair<int, int>> pairs;
};

class PlatformOnline : public ::testing::Test {
protected:
    void SetUp() override { process_test_clock::Install(); }
    void TearDown() override
    {
        // GetIfCreated avoids creating a service just to end it. Shutdown needs one update to take
        // effect, Shutdown_AtExit then drops the self-reference, and the clock must stay installed
        // until both are done.
        if (Online* online = Online::GetIfCreated()) {
            online->Shutdown();
            process_test_clock::Step(0.0);
            online->Shutdown_AtExit();
        }
        process_test_clock::Remove();
    }

    void Listen(Online* online)
    {
        using Listener = Qv::Delegate<void(NetworkType, NetworkType)>;
        m_handler.Register(online->m_NetworkTypeEvent, Listener::create<&OnlineTestListener::OnChange>(&m_listener));
    }

    // Declaration order matters: m_installed is initialised from m_fake, and m_handler comes after
    // the listener its delegate points to, so it is destroyed first.
    FakeServices m_fake;
    Installed m_installed{m_fake};
    OnlineTestListener m_listener;
    PlatformLib::EventHandler<void(NetworkType, NetworkType)> m_handler;
};

TEST_F(PlatformOnline, ReportsTwoThenZeroAsPairs)
{
    m_fake.networkType = 2;
    Online* online = Online::Get();
    Listen(online);
    process_test_clock::Step(0.1);
    EXPECT_EQ(online->GetState(), PlatformLib::eProcessState::Work);
    EXPECT_EQ(m_fake.networkQueries, 0);

    // The first question, asked at once before any reading.
    EXPECT_EQ(online->GetNetworkType(), PlatformLib::NetworkType_Local);
    EXPECT_EQ(m_listener.pairs, (std::vector<std::pair<int, int>>{{-1, 2}}));

    // Every update adds 0.5 s: the platform is asked on every third one.
    m_fake.networkType = 0;
    process_test_clock::Step(0.5);
    process_test_clock::Step(0.5);
    // The one query is the direct question above; two updates of 0.5 s have not yet caused a poll.
    EXPECT_EQ(m_fake.networkQueries, 1);
    EXPECT_EQ(m_listener.pairs.size(), 1u);
    process_test_clock::Step(0.5);
    EXPECT_EQ(m_fake.networkQueries, 2);
    EXPECT_DOUBLE_EQ(online->GetPollTimer(), 0.0);
    EXPECT_EQ(m_listener.pairs, (std::vector<std::pair<int, int>>{{-1, 2}, {2, 0}}));
    EXPECT_EQ(online->GetNetworkType(), PlatformLib::NetworkType_None);

    // The same type again fires nothing.
    for (int i = 0; i < 6; ++i)
        process_test_clock::Step(0.5);
    // Six more updates make two more polls, 2 + 2 = 4, while the unchanged reading adds no pair.
    EXPECT_EQ(m_fake.networkQueries, 4);
    EXPECT_EQ(m_listener.pairs.size(), 2u);
    EXPECT_EQ(online->GetState(), PlatformLib::eProcessState::Work);
}

TEST_F(PlatformOnline, FirstPollReadingFiresFromUnknown)
{
    m_fake.networkType = 255;
    Online* online = Online::Get();
    Listen(online);
    process_test_clock::Step(0.1);
    process_test_clock::Step(0.6);
    EXPECT_TRUE(m_listener.pairs.empty());
    // Two updates of 0.6 s are enough where two of 0.5 s were not, so polling follows the elapsed
    // time and not the number of updates.
    process_test_clock::Step(0.6);
    EXPECT_EQ(m_listener.pairs, (std::vector<std::pair<int, int>>{{-1, 255}}));
    EXPECT_EQ(online->GetNetworkType(), PlatformLib::NetworkType_Cellular);
    // GetNetworkType used the polled reading; it asks the platform itself only while none is
    // known.
    EXPECT_EQ(m_fake.networkQueries, 1);
}

} // namespace
