// The mirrored download against our game server's mirrors: a large package
// cut by the server and resumed by a new download, a mirror that ignores
// ranges, and the speed test over three throttled mirrors.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/IphoneHTTPDownloadFileEx.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/System.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "net_test_download.h"
#include "support/gameserver/testgameserver.h"
#include "support/testsupport.h"

using PlatformLib::HTTPDownloadFileExBase;
using PlatformLib::IphoneHTTPDownloadFileEx;
using PlatformLib::RCOReference;

namespace {

using net_test::MakePackage;
using net_test::Text;

// Records what a download reports through its events so that a test can check it afterwards. The
// delegates are bound to this object's address, so a watcher must stay in place, neither moved nor
// destroyed, while the download can still raise events.
struct Watcher {
    const HTTPDownloadFileExBase* download = nullptr;
    // Stays at -1 until a meta event arrives, which keeps "no event" distinct from a download that
    // starts at offset 0.
    long long resumeOffset = -1;
    std::vector<unsigned> progress;
    struct Choice {
        std::string url;
        int mode;
        int minimumSpeed;
        Qv::u32 chosenSpeed;
        int measuredMirrors;
    };
    std::vector<Choice> choices;

    void OnMeta(const HTTPDownloadFileExBase::sMetaInfo& info) { resumeOffset = info.resumeOffset; }
    void OnProgress(unsigned, unsigned done, float) { progress.push_back(done); }
    // Reads mode, speeds and mirror counts from the live download while the event is being raised.
    // Read after the end, the same getters would give the final state instead of the state at the
    // moment of choice.
    void OnStart(const Qv::PureString& url, const Qv::PureString&, long long)
    {
        int measured = 0;
        for (const auto& mirror : download->GetMirrors())
            measured += mirror.speedCount > 0 ? 1 : 0;
        choices.push_back({Text(url), download->GetMode(), download->GetMinimumSpeed(),
                           download->GetCurrentServer()->lastSpeed, measured});
    }
    void Attach(HTTPDownloadFileExBase& d)
    {
        download = &d;
        d.m_MetaEvent.RegisterEventHandler(
            Qv::Delegate<void(const HTTPDownloadFileExBase::sMetaInfo&)>::create<&Watcher::OnMeta>(this));
        d.m_ProgressEvent.RegisterEventHandler(
            Qv::Delegate<void(unsigned, unsigned, float)>::create<&Watcher::OnProgress>(this));
        d.m_StartEvent.RegisterEventHandler(
            Qv::Delegate<void(const Qv::PureString&, const Qv::PureString&, long long)>::create<&Watcher::OnStart>(
                this));
    }
};

// Steps the process manager until the download ends or the time runs out. True means only that it
// ended, since a failed download ends too, so callers must still check GetResult().
bool RunMirroredToEnd(HTTPDownloadFileExBase& download, double seconds = 60.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && !download.IsEnded()) {
        PlatformLib::gProcessManager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more after the loop, so a download that ends in the last update before the
    // deadline still counts as ended.
    return download.IsEnded();
}

class MirrorDownload : public ::testing::Test {
protected:
    static zztest::GameServerTestOptions Options(const std::string& content)
    {
        zztest::GameServerTestOptions options;
        options.settings.contentFolder = content;
        return options;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.isRunning()) << m_server.startError();
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_state.path().c_str()));
        delete PlatformLib::System::GetIfCreated();
        ASSERT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
        // The driver is shared by the whole process, so the test server's CA file set here is
        // cleared again in TearDown.
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_server.clientSettings().caFile.c_str()));
    }
    void TearDown() override
    {
        m_server.server().setMirrorSettings(GameServerTool::MirrorSettings());
        // Transfers are cancelled here, while the server and the temporary folders still exist;
        // the fixture's members are destroyed only after TearDown.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        delete PlatformLib::System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
        Qv::resetFileKey();
    }

    std::string Destination() const { return m_files.file("table.qvp"); }

    // Builds parameters for the named mirrors. The names must match the keys used in
    // MirrorSettings, as with "a" in cutAfter, or the setting will not apply to the mirror being
    // downloaded from.
    HTTPDownloadFileExBase::sParams Params(const std::vector<std::string>& mirrors)
    {
        HTTPDownloadFileExBase::sParams params;
        for (const std::string& mirror : mirrors) {
            const std::string url = m_server.server().mirrorURL(mirror);
            params.mirrors.add(Qv::IString(Qv::PureString(url.c_str())));
        }
        params.fileName = Qv::IString(Qv::PureString("table.qvp"));
        const std::string destination = Destination();
        params.destination = Qv::IString(Qv::PureString(destination.c_str()));
        params.testInterval = 1000;
        return params;
    }

    // Must be declared before m_server, whose initializer uses this path. Members are built in
    // declaration order and destroyed in reverse, so the folder also outlives the server.
    zztest::TempDir m_content;
    zztest::TestGameServer m_server{Options(m_content.path())};
    zztest::TempDir m_state;
    zztest::TempDir m_files;
    Qv::String m_dataBefore;
};

TEST_F(MirrorDownload, APackageCutByTheServerIsResumedByANewDownload)
{
    const std::string package = MakePackage(5u << 20, 21);
    ASSERT_TRUE(zztest::writeFile(m_content.file("table.qvp"), package));
    GameServerTool::MirrorSettings settings;
    // The cut falls at 1048576 of 5242880 bytes, well inside the package.
    settings.cutAfter["a"] = 1 << 20;
    m_server.server().setMirrorSettings(settings);
    {
        // The inner scope drops the test's reference to the first download before the second is
        // made, and the partial file on disk is what the second one resumes from.
        RCOReference<IphoneHTTPDownloadFileEx> first(new IphoneHTTPDownloadFileEx(Params({"a"})));
        ASSERT_TRUE(RunMirroredToEnd(*first));
        EXPECT_EQ(first->GetResult(), 7u);
        EXPECT_EQ(first->GetErrorCode(), -1);
    }
    // Exactly the bytes sent before the cut are kept under the .tmp name, while the final name
    // still reads back empty.
    EXPECT_EQ(zztest::readFile(Destination() + ".tmp").size(), 1u << 20);
    EXPECT_EQ(zztest::readFile(Destination()), "");

    m_server.server().setMirrorSettings(GameServerTool::MirrorSettings());
    RCOReference<IphoneHTTPDownloadFileEx> second(new IphoneHTTPDownloadFileEx(Params({"a"})));
    Watcher watcher;
    watcher.Attach(*second);
    ASSERT_TRUE(RunMirroredToEnd(*second));
    EXPECT_EQ(second->GetResult(), 1u);
    EXPECT_EQ(watcher.resumeOffset, 1 << 20);
    ASSERT_FALSE(watcher.progress.empty());
    // Progress counts from the start of the file, not from the resume point, so even the first
    // report lies above 1048576 and the last equals the full 5242880.
    EXPECT_GT(watcher.progress.front(), 1u << 20);
    EXPECT_EQ(watcher.progress.back(), package.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of package data.
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
}

TEST_F(MirrorDownload, AMirrorThatIgnoresRangesGivesTheRightFile)
{
    const std::string package = MakePackage(200000, 22);
    ASSERT_TRUE(zztest::writeFile(m_content.file("table.qvp"), package));
    // Plants a partial file holding the true first 1000 bytes, so the download has something to
    // resume without an earlier run.
    ASSERT_TRUE(zztest::writeFile(Destination() + ".tmp", package.substr(0, 1000)));
    GameServerTool::MirrorSettings settings;
    settings.ignoreRange.insert("a");
    m_server.server().setMirrorSettings(settings);
    RCOReference<IphoneHTTPDownloadFileEx> download(new IphoneHTTPDownloadFileEx(Params({"a"})));
    Watcher watcher;
    watcher.Attach(*download);
    ASSERT_TRUE(RunMirroredToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    // The offset is 1000 although the mirror sends the file from its beginning. Appending that
    // answer to the partial file would give 201000 bytes; the checks below demand 200000 and
    // identical content.
    EXPECT_EQ(watcher.resumeOffset, 1000);
    EXPECT_EQ(watcher.progress.back(), package.size());
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
}

TEST_F(MirrorDownload, ThreeMirrorsAreEachMeasuredOnceThenTheFastestIsKept)
{
    const std::string package = MakePackage(1500000, 23);
    ASSERT_TRUE(zztest::writeFile(m_content.file("table.qvp"), package));
    GameServerTool::MirrorSettings settings;
    // Taken as bytes per second for one second each, the rates move 131072 + 262144 + 524288 =
    // 917504 bytes, leaving 582496 of the 1500000 for the chosen mirror.
    settings.rates["slow"] = 128 * 1024;
    settings.rates["middle"] = 256 * 1024;
    settings.rates["fast"] = 512 * 1024;
    m_server.server().setMirrorSettings(settings);
    // The fastest mirror is listed last, so simply staying with the first one would fail the test.
    HTTPDownloadFileExBase::sParams params = Params({"slow", "middle", "fast"});
    params.testInterval = 1;
    RCOReference<IphoneHTTPDownloadFileEx> download(new IphoneHTTPDownloadFileEx(params));
    Watcher watcher;
    watcher.Attach(*download);
    ASSERT_TRUE(RunMirroredToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
    // No choice before every mirror had its interval; then the fastest, with
    // half its speed as the minimum.
    ASSERT_FALSE(watcher.choices.empty());
    const Watcher::Choice& first = watcher.choices.front();
    EXPECT_EQ(first.measuredMirrors, 3);
    EXPECT_EQ(first.mode, 1);
    EXPECT_EQ(first.url, m_server.server().mirrorURL("fast"));
    // Integer division rounds down, so a speed of 524289 gives a minimum of 262144. The speed is
    // the one captured in the start event, because a later measurement could differ.
    EXPECT_EQ(first.minimumSpeed, static_cast<int>(first.chosenSpeed / 2));
    for (const auto& mirror : download->GetMirrors()) {
        SCOPED_TRACE(Text(mirror.url));
        // At least one, not exactly one, so a mirror measured again later in the download still
        // passes.
        EXPECT_GE(mirror.speedCount, 1);
        EXPECT_FALSE(mirror.failed);
    }
}

} // namespace
