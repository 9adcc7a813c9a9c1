// The notification data download against the test HTTPS peer: the request,
// a transfer broken off and resumed from its offset, the reply's header in
// one-byte pieces, the replies that fail (header length 0 or far too long,
// a wrong CRC, a wrong certificate, no address, a package that fails the
// manager's checks), "noNewVersion" and a new package that replaces the
// cached copy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"
#include "_linux/datafolder.h"
#include "base/crc32.h"
#include "platform_glue.h"
#include "qvpackwriter.h"
#include "support/net/testserver.h"
#include "support/testsupport.h"
#include "voz_download.h"

namespace {

constexpr const char* kEndpoint = "/iOS_tov_kor2/PushNotifData/";

// Lowest byte first, whatever the machine's own order: 0x40000000 becomes 00 00 00 40.
std::string le32(Qv::u32 value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Size and CRC describe the whole package, even where a test sends just the rest of it. A
// crcChange other than 0 gives a wrong CRC; the sum wraps at 32 bits.
std::string header(const char* status, const std::string& package, int version, Qv::u32 crcChange = 0)
{
    const Qv::u32 crc = Qv::crc32(reinterpret_cast<const Qv::u8*>(package.data()), Qv::s32(package.size()));
    return std::string("status = ") + status + "\nsize = " + std::to_string(package.size()) +
           "\ncrc = " + std::to_string(Qv::u32(crc + crcChange)) + "\nversion = " + std::to_string(version) + "\n";
}

// The layout is the magic number, the text's length, the text, then package bytes. The text
// therefore starts at offset 8 and the package at 8 plus the text's length.
std::string reply(const std::string& text, const std::string& bytes)
{
    return le32(VOZDownloader::Magic) + le32(Qv::u32(text.size())) + text + bytes;
}

// An engine plane texture file of w x h RGBA8 pixels, cut to its first
// `keep` bytes when asked.
std::string planePicture(int w, int h, size_t keep = std::string::npos)
{
    // Six 32-bit words make a header of 24 bytes before the pixels. A 16 x 16 picture has 24 +
    // 1024 = 1048 bytes; cut to 40, it keeps the header and 16 bytes of pixels.
    std::string bytes = le32(0xCD1A5651u) + le32(16) + le32(22) + le32(Qv::u32(w)) + le32(Qv::u32(h)) + le32(1);
    for (int i = 0; i < w * h * 4; ++i)
        bytes += char((i * 7 + 3) & 0xFF);
    return bytes.substr(0, keep);
}

// A notification data package of that version with one record and its
// pictures (the download checks it as the manager would load it).
std::string packageBytes(int version = 4, const std::string& background = planePicture(16, 16))
{
    // The configuration names the pictures by their member names, so a renamed member has to be
    // renamed in both places.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"version.txt", std::to_string(version) + "\n"},
        {"Config.cfg", "PushNotifData = { Data = [ { ID = Offer DialogType = 1 BackgroundTexture = back.qvt "
                       "TrailerTexture = trailer.qvt } ] }\n"},
        {"back.qvt", background},
        {"trailer.qvt", planePicture(4, 4)},
    };
    std::vector<QvpTool::MemberDesc> descs;
    for (const auto& [name, data] : members) {
        // The reference is good until the next emplace_back, which may move the elements, so it is
        // used within this pass alone.
        QvpTool::MemberDesc& desc = descs.emplace_back();
        desc.name = name;
        desc.data.assign(data.begin(), data.end());
    }
    std::vector<Qv::u8> bytes;
    EXPECT_TRUE(QvpTool::buildPackage(descs, QvpTool::PackOptions(), bytes));
    return std::string(bytes.begin(), bytes.end());
}

class PushNotifDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        // Asked after the data folder has moved, so that the cached and the partial file lie in
        // the temporary folder.
        const Qv::String folder = getRemoteDataPath();
        m_Cached = std::string(folder.chars(), size_t(folder.length())) + "/PushNotifData.qvp";
        m_Partial = m_Cached + ".tmp";
        m_Server = std::make_unique<zztest::TestServer>(true);
        ASSERT_TRUE(m_Server->isRunning());
        // The server has to run before this, since it supplies both its address and the
        // certificate file that makes the client accept it.
        SetPushNotifDataAddress(Qv::PureString(m_Server->origin().c_str()));
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_Server->caFile().c_str()));
    }
    void TearDown() override
    {
        SetPushNotifDataAddress(Qv::PureString());
        // Transfers are stopped while the server still exists; it is a member and goes after
        // TearDown.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        Qv::setDataFolder(Qv::PureString());
    }
    // Scripts the answer at kEndpoint. cutAfter counts bytes of the body from its start, including
    // the 8 bytes and the text before the package; -1 sends it whole. bytewise sends it in
    // one-byte pieces.
    void serve(const std::string& body, long cutAfter = -1, bool bytewise = false)
    {
        zztest::ScriptedReply scripted;
        scripted.headers.emplace_back("Content-Type", "application/octet-stream");
        scripted.body = body;
        scripted.cutAfter = cutAfter;
        scripted.bytewise = bytewise;
        m_Server->script(kEndpoint, scripted);
    }
    // One download for the version, stepped as the frames do until it ended.
    PlatformLib::PPtr<cUpdatePushNotifDataProcess> download(int version)
    {
        PlatformLib::PPtr<cUpdatePushNotifDataProcess> process = cUpdatePushNotifDataProcess::Create(version);
        // A real clock, as the transfer is real. The limit of 30 seconds turns a download that
        // hangs into a failed check below instead of an endless loop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (process->GetState() != PlatformLib::eProcessState::Finished &&
               std::chrono::steady_clock::now() < end) {
            PlatformLib::gProcessManager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(process->GetState(), PlatformLib::eProcessState::Finished);
        return process;
    }

    zztest::TempDir m_Folder;
    std::unique_ptr<zztest::TestServer> m_Server;
    std::string m_Cached;
    std::string m_Partial;
};

TEST_F(PushNotifDownload, ABrokenTransferResumesFromItsOffsetAndReplacesTheLibraryCopy)
{
    const std::string package = packageBytes();
    const std::string text = header("newVersion", package, 4);
    ASSERT_TRUE(zztest::writeFile(m_Cached, "the old copy"));
    // The cut falls 1000 bytes into the package, past the 8 bytes and the header text, so the
    // partial file must hold exactly 1000 bytes and nothing of the header.
    serve(reply(text, package), long(8 + text.size() + 1000));
    PlatformLib::PPtr<cUpdatePushNotifDataProcess> first = download(2);
    EXPECT_TRUE(first->HasError());
    EXPECT_EQ(first->GetErrorCode(), -1);
    EXPECT_FALSE(first->GetData());
    // After a failure the new version is still the one that was passed in, so the caller's version
    // doesn't move on.
    EXPECT_EQ(first->GetNewVersion(), 2);
    EXPECT_EQ(zztest::readFile(m_Partial), package.substr(0, 1000)) << "kept for the next transfer";
    EXPECT_EQ(zztest::readFile(m_Cached), "the old copy");

    // The header again gives the size and CRC of the whole package, while the bytes start at 1000.
    // The CRC can match only if the kept part and the new part are joined correctly.
    serve(reply(text, package.substr(1000)));
    PlatformLib::PPtr<cUpdatePushNotifDataProcess> second = download(2);
    EXPECT_FALSE(second->HasError());
    EXPECT_EQ(second->GetNewVersion(), 4);
    ASSERT_TRUE(second->GetData());
    EXPECT_EQ(std::string(second->GetData()->GetData(), size_t(second->GetData()->GetLength())), package);
    EXPECT_EQ(zztest::readFile(m_Cached), package);
    EXPECT_FALSE(std::filesystem::exists(m_Partial));

    const std::vector<zztest::RecordedRequest> requests = m_Server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kEndpoint);
    EXPECT_EQ(requests[0].headers.at("Content-Type"), "application/octet-stream");
    EXPECT_EQ(requests[0].body, "{\n\"version\": 2,\n\"offset\": 0\n}\n");
    // The offset asked for is the size of the partial file the first transfer left behind.
    EXPECT_EQ(requests[1].body, "{\n\"version\": 2,\n\"offset\": 1000\n}\n");
}

TEST_F(PushNotifDownload, ReplyModes)
{
    const std::string package = packageBytes();
    // Each case starts with 10 bytes already on disk, which is why the replies carry the package
    // from byte 10 on.
    const std::string leftover = package.substr(0, 10);
    struct Case {
        const char* what;
        std::string body;
        bool bytewise;
        bool failed;
        bool partialKept; // the earlier partial file is still there
        bool data;        // a newer package was handed over
    };
    // "noNewVersion" is no failure but hands over no data. The partial file goes in each of these
    // cases: it has become the cached copy or it is dropped, so a bad start is not resumed.
    const Case cases[] = {
        {"a newer package", reply(header("newVersion", package, 4), package.substr(10)), false, false, false, true},
        {"the header in 1-byte pieces", reply(header("newVersion", package, 4), package.substr(10)), true, false,
         false, true},
        {"noNewVersion", reply("status = noNewVersion\n", ""), false, false, false, false},
        {"header length 0", reply("", package.substr(10)), false, true, false, false},
        {"a wrong CRC", reply(header("newVersion", package, 4, 1), package.substr(10)), false, true, false, false},
        {"a 1 GiB header length", le32(VOZDownloader::Magic) + le32(0x40000000u) + "status", false, true, false,
         false},
        {"a negative size", reply("status = newVersion\nsize = -5\ncrc = 1\nversion = 4\n", ""), false, true, false,
         false},
        {"no version", reply("status = newVersion\nsize = 3000\ncrc = 1\n", package.substr(10)), false, true, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case, so that a cached file found afterwards was written by this
        // case.
        std::filesystem::remove(m_Cached);
        ASSERT_TRUE(zztest::writeFile(m_Partial, leftover));
        serve(c.body, -1, c.bytewise);
        PlatformLib::PPtr<cUpdatePushNotifDataProcess> process = download(2);
        EXPECT_EQ(process->HasError(), c.failed);
        EXPECT_EQ(std::filesystem::exists(m_Partial), c.partialKept);
        EXPECT_EQ(bool(process->GetData()), c.data);
        EXPECT_EQ(std::filesystem::exists(m_Cached), c.data);
        EXPECT_EQ(process->GetNewVersion(), c.data ? 4 : 2);
    }
}

// A download that matches its CRC but fails the manager's checks (here a
// cut picture) never replaces the last good copy; its partial file goes,
// so the next transfer starts afresh.
TEST_F(PushNotifDownload, ABadPackageNeverReplacesTheCachedCopy)
{
    const std::string good = packageBytes(3);
    ASSERT_TRUE(zztest::writeFile(m_Cached, good));
    struct Case {
        const char* what;
        std::string package;
    };
    // Size and CRC in the reply match these bytes, so the transfer itself succeeds and the refusal
    // comes from the check of the package's contents.
    const Case cases[] = {
        {"a cut picture", packageBytes(4, planePicture(16, 16, 40))},
        {"not a package", std::string(3000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(reply(header("newVersion", c.package, 4), c.package));
        PlatformLib::PPtr<cUpdatePushNotifDataProcess> process = download(3);
        EXPECT_TRUE(process->HasError());
        EXPECT_FALSE(process->GetData());
        EXPECT_EQ(process->GetNewVersion(), 3);
        EXPECT_EQ(zztest::readFile(m_Cached), good) << "the last good copy stays";
        EXPECT_FALSE(std::filesystem::exists(m_Partial)) << "never resumed";
    }
}

// The cached downloads live in a folder of their own: the library folder,
// which the table scan reads, holds none of them.
TEST_F(PushNotifDownload, TheCachedCopyIsOutsideTheLibraryFolder)
{
    const std::string package = packageBytes();
    serve(reply(header("newVersion", package, 4), package));
    PlatformLib::PPtr<cUpdatePushNotifDataProcess> process = download(2);
    ASSERT_TRUE(process->GetData());
    EXPECT_EQ(zztest::readFile(m_Cached), package);
    const Qv::String library = getLibraryPath();
    // Looks at the folder's direct entries: a downloaded package here would be a plain file and
    // fail the check, while subfolders are allowed.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(library.chars(), size_t(library.length()))))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(PushNotifDownload, WithoutATrustedAddressNothingIsFetched)
{
    const std::string package = packageBytes();
    serve(reply(header("newVersion", package, 4), package));
    // Without the test server's certificate file the connection fails before a request is sent, so
    // the server records none.
    cUrlDriver::Get().SetCaFile(Qv::PureString());
    PlatformLib::PPtr<cUpdatePushNotifDataProcess> untrusted = download(1);
    EXPECT_TRUE(untrusted->HasError()) << "a certificate the program does not trust";
    EXPECT_TRUE(m_Server->requests().empty());
    EXPECT_EQ(zztest::readFile(m_Partial), "") << "a failed connection keeps its (empty) partial file";
    // Cleared so that the last check speaks for the two addresses below: both are refused before a
    // partial file is even created, unlike the failed connection above.
    std::filesystem::remove(m_Partial);

    for (const char* address : {"", "http://127.0.0.1:1"}) {
        SCOPED_TRACE(address);
        SetPushNotifDataAddress(Qv::PureString(address));
        PlatformLib::PPtr<cUpdatePushNotifDataProcess> none = download(1);
        EXPECT_TRUE(none->HasError());
        EXPECT_FALSE(none->GetData());
    }
    EXPECT_FALSE(std::filesystem::exists(m_Cached));
    EXPECT_FALSE(std::filesystem::exists(m_Partial));
}

} // namespace
