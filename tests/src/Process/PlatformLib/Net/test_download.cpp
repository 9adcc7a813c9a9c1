// The mirrored resumable download on its libcurl back end against the
// scripted loopback HTTPS server: meta requests and their queries, resuming
// a partial temporary file, up-to-date and meta-only ends, failing servers,
// statuses other than 200 and 206, checks against the announced fingerprint,
// a failed install, and the back end's stop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/DownloaderValidatorJob.h"
#include "Process/PlatformLib/Net/IphoneHTTPDownloadFileEx.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/System.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "base/sha256.h"
#include "net_test_download.h"
#include "support/logcapture.h"
#include "support/net/testserver.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "net_test_reply.h"

using PlatformLib::HTTPDownloadFileExBase;
using PlatformLib::IphoneHTTPDownloadFileEx;
using PlatformLib::RCOReference;
using Download = IphoneHTTPDownloadFileEx;

namespace {

using net_test::MakePackage;
using net_test::Text;

// The fingerprint comes out of the package's own metadata; no hash is taken here. EXPECT_TRUE
// records a failure but carries on, so bytes that do not parse still give a text back.
std::string PackageFingerprint(const std::string& bytes)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    Qv::QvpMeta meta;
    EXPECT_TRUE(Qv::readQvpMeta(meta, stream));
    return Text(PlatformLib::FingerprintText(meta.fingerprint));
}

// Hashes the whole content with SHA-256 and formats it like a package's fingerprint. It serves
// files that are not packages, such as movie.bin below.
std::string ContentFingerprint(const std::string& bytes)
{
    Qv::u32 digest[8];
    Qv::sha256(digest, bytes.data(), static_cast<Qv::s32>(bytes.size()));
    return Text(PlatformLib::FingerprintText(digest));
}

// The SHA-256 as plain hex: eight words of eight zero-padded digits, 64 characters. Each snprintf
// also writes a closing zero, which the next word overwrites; the last one lands in text[64],
// hence the 65 characters.
std::string HexSha256(const std::string& bytes)
{
    Qv::u32 digest[8];
    Qv::sha256(digest, bytes.data(), static_cast<Qv::s32>(bytes.size()));
    char text[65];
    for (int i = 0; i < 8; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(digest[i]));
    return std::string(text, 64);
}

// The parts are joined without escaping, so no argument may hold a quote or a backslash. The size
// is sent as a JSON string, not as a number.
std::string MetaJson(const std::string& size, const std::string& mediaLink, const std::string& fingerprint)
{
    return "{\"size\":\"" + size + "\",\"mediaLink\":\"" + mediaLink + "\",\"qvfingerprint\":\"" + fingerprint +
           "\"}";
}

using net_test::Reply;

// The events as they came.
struct Recorder {
    int metaCount = 0;
    std::string metaError;
    // -1 means that no meta event came. It must differ from 0, which for the offset is a real
    // answer: start from the beginning.
    long long metaTotal = -1;
    long long metaOffset = -1;
    std::vector<std::string> starts;
    std::vector<std::string> finished;
    std::vector<unsigned> progress;

    // A later event overwrites the values of an earlier one, so tests that expect a single event
    // check metaCount as well.
    void OnMeta(const HTTPDownloadFileExBase::sMetaInfo& info)
    {
        ++metaCount;
        metaError = Text(info.error);
        metaTotal = info.totalSize;
        metaOffset = info.resumeOffset;
    }
    void OnStart(const Qv::PureString& url, const Qv::PureString&, long long) { starts.push_back(Text(url)); }
    void OnFinished(const HTTPDownloadFileExBase::sFinishedInfo& info) { finished.push_back(Text(info.error)); }
    void OnProgress(unsigned, unsigned done, float) { progress.push_back(done); }

    // The delegates are bound to this recorder, so it must stay in place while the download is
    // updated. Attach it before the first update, or early events are missed.
    void Attach(HTTPDownloadFileExBase& download)
    {
        download.m_MetaEvent.RegisterEventHandler(
            Qv::Delegate<void(const HTTPDownloadFileExBase::sMetaInfo&)>::create<&Recorder::OnMeta>(this));
        download.m_StartEvent.RegisterEventHandler(
            Qv::Delegate<void(const Qv::PureString&, const Qv::PureString&, long long)>::create<&Recorder::OnStart>(
                this));
        download.m_FinishedEvent.RegisterEventHandler(
            Qv::Delegate<void(const HTTPDownloadFileExBase::sFinishedInfo&)>::create<&Recorder::OnFinished>(this));
        download.m_ProgressEvent.RegisterEventHandler(
            Qv::Delegate<void(unsigned, unsigned, float)>::create<&Recorder::OnProgress>(this));
    }
};

using Clock = std::chrono::steady_clock;

// Drives the process manager in real time until done() holds. A download moves on only through
// these updates, and the short sleep leaves time to the server and the network. done() is asked
// once more after the deadline, so that a condition met by the last update still counts.
template<class F>
bool UpdateUntil(F done, double seconds = 20.0)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done())
            return true;
        PlatformLib::gProcessManager.Update();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
}

// True means only that the download ended within 20 seconds, not that it succeeded; the tests
// check the result on their own.
bool RunToEnd(HTTPDownloadFileExBase& download)
{
    return UpdateUntil([&] { return download.IsEnded(); });
}

// Gives each test its own scripted server and two temporary folders, one for the program's state
// and one for the downloaded files. SetUp changes settings shared by the whole process (data
// folder, System object, file key, CA file) and TearDown takes them back, so that no test sees
// those of another.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(m_server.isRunning());
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_state.path().c_str()));
        // The old System object goes after the data folder was switched, so the one that Get makes
        // below starts with the test's folder. Deleting null does nothing, so this also works when
        // none exists yet.
        delete PlatformLib::System::GetIfCreated();
        ASSERT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_server.caFile().c_str()));
        m_deviceId = std::to_string(PlatformLib::System::Get()->GetDeviceID());
    }
    void TearDown() override
    {
        // Running transfers are cancelled first, before the CA file, the System object and the
        // folders are taken away.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        delete PlatformLib::System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
        Qv::resetFileKey();
    }

    std::string Url(const std::string& path) const { return m_server.origin() + path; }
    std::string Destination(const std::string& name = "table.qvp") const { return m_files.file(name); }

    // A mirror is the text that the file name is appended to, so it normally ends with a slash.
    // The same name also decides the destination in the test's folder.
    HTTPDownloadFileExBase::sParams Params(const std::vector<std::string>& mirrors, const std::string& name = "table.qvp")
    {
        HTTPDownloadFileExBase::sParams params;
        for (const std::string& mirror : mirrors)
            params.mirrors.add(Qv::IString(Qv::PureString(mirror.c_str())));
        params.fileName = Qv::IString(Qv::PureString(name.c_str()));
        const std::string destination = Destination(name);
        params.destination = Qv::IString(Qv::PureString(destination.c_str()));
        // 1000 seconds lie far beyond the 20 seconds of RunToEnd, so no speed-test interval runs
        // out in these tests. SpeedTest sets 1 instead.
        params.testInterval = 1000;
        return params;
    }

    // A mirror at /<mirror>/ whose meta names /files/<name> with the bytes.
    void Publish(const std::string& mirror, const std::string& name, const std::string& bytes,
                 const std::string& fingerprint)
    {
        // The size is taken from the bytes served, but the fingerprint is the caller's, so a test
        // can announce one package and serve another of the same size. Mirrors that publish the
        // same name share one path under /files/, and their transfers are counted together.
        m_server.script("/" + mirror + "/" + name,
                        Reply(200, MetaJson(std::to_string(bytes.size()), Url("/files/" + name), fingerprint)));
        m_server.script("/files/" + name, Reply(200, bytes));
    }

    // The path is compared without its query, which the server records apart. The list keeps
    // growing during a test, so loops over several cases compare it with the count taken before
    // the case.
    std::vector<zztest::RecordedRequest> RequestsTo(const std::string& path) const
    {
        std::vector<zztest::RecordedRequest> found;
        for (const auto& request : m_server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    zztest::TestServer m_server{true};
    zztest::TempDir m_state;
    zztest::TempDir m_files;
    Qv::String m_dataBefore;
    std::string m_deviceId;
};

// The plain course with one mirror: the meta reply gives size, link and fingerprint, the transfer
// brings the bytes, and the checked file ends up at the destination with nothing left to read in
// .tmp or .meta.
TEST_F(DownloadTest, DownloadsChecksAndInstallsAPackage)
{
    const std::string package = MakePackage(20000, 1);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));
    RCOReference<Download> download(new Download(Params({Url("/m1/")})));
    Recorder events;
    events.Attach(*download);
    EXPECT_EQ(download->GetName(), "HTTPDownloadFileExBase");
    ASSERT_TRUE(RunToEnd(*download));
    // The results met in these tests: 1 the file was fetched and put in place, 2 only the meta
    // data was wanted, 3 the destination was up to date already, 5 a local file could not be
    // written (error -4), 7 no server delivered (error -2 when the meta requests failed, -1 when a
    // transfer or its check did).
    EXPECT_EQ(download->GetResult(), 1u);
    EXPECT_FALSE(download->HasError());
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
    EXPECT_EQ(zztest::readFile(Destination() + ".tmp"), "");
    EXPECT_EQ(zztest::readFile(Destination() + ".meta"), "");
    EXPECT_EQ(download->GetTotalSize(), package.size());
    EXPECT_EQ(events.metaCount, 1);
    EXPECT_EQ(events.metaTotal, static_cast<long long>(package.size()));
    ASSERT_FALSE(events.progress.empty());
    // Progress counts the bytes of the file so far, not those of one chunk, so the last value is
    // the full size.
    EXPECT_EQ(events.progress.back(), package.size());
    // An empty error text in the finished event stands for success.
    EXPECT_EQ(events.finished, std::vector<std::string>{""});
    // The meta request and the transfer both carry the device id and the times.
    const auto meta = RequestsTo("/m1/table.qvp");
    ASSERT_EQ(meta.size(), 1u);
    // rfind with position 0 is a test for a prefix. The times change from run to run, so their
    // values are not compared.
    EXPECT_EQ(meta[0].query.rfind("qd=" + m_deviceId + "&qs=", 0), 0u) << meta[0].query;
    EXPECT_NE(meta[0].query.find("&qq="), std::string::npos);
    const auto transfer = RequestsTo("/files/table.qvp");
    ASSERT_EQ(transfer.size(), 1u);
    EXPECT_EQ(transfer[0].method, "GET");
    // With no temporary file there is nothing to resume, and the request must carry no Range
    // field.
    EXPECT_EQ(transfer[0].headers.count("Range"), 0u);
    EXPECT_EQ(transfer[0].query.rfind("qd=" + m_deviceId + "&qs=", 0), 0u);
}

TEST_F(DownloadTest, QueryJoinsWithAmpersandWhenTheUrlHoldsAQuestionMark)
{
    EXPECT_EQ(HTTPDownloadFileExBase::AppendQuery("https://a/b/f.qvp", 7, 100, 200),
              "https://a/b/f.qvp?qd=7&qs=100&qq=200");
    // The id is the largest unsigned 64-bit number and the first time is negative: the id must be
    // printed unsigned and the times signed.
    EXPECT_EQ(HTTPDownloadFileExBase::AppendQuery("https://a/get?x=1f.qvp", 18446744073709551615ull, -5, 0),
              "https://a/get?x=1f.qvp&qd=18446744073709551615&qs=-5&qq=0");

    // End to end: a mirror and a media link that both hold a query.
    const std::string package = MakePackage(3000, 2);
    m_server.script("/q", Reply(200, MetaJson(std::to_string(package.size()), Url("/files/q?token=abc"),
                                              PackageFingerprint(package))));
    m_server.script("/files/q", Reply(200, package));
    // The file name goes straight behind the mirror's text: "/q?name=" becomes
    // "/q?name=table.qvp", and the device id then follows with an ampersand because a question
    // mark is already there.
    RCOReference<Download> download(new Download(Params({Url("/q?name=")})));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    const auto meta = RequestsTo("/q");
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta[0].query.rfind("name=table.qvp&qd=" + m_deviceId + "&qs=", 0), 0u) << meta[0].query;
    const auto transfer = RequestsTo("/files/q");
    ASSERT_EQ(transfer.size(), 1u);
    EXPECT_EQ(transfer[0].query.rfind("token=abc&qd=" + m_deviceId + "&qs=", 0), 0u) << transfer[0].query;
}

TEST_F(DownloadTest, ResumesAMatchingTemporaryFile)
{
    const std::string package = MakePackage(5000, 3);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));
    // The server answers the range request with the rest of the file.
    m_server.script("/files/table.qvp", Reply(206, package.substr(1000)));
    // The first 1000 bytes of the published package itself: enough to recognise it as the same
    // package, so the download goes on at offset 1000.
    ASSERT_TRUE(zztest::writeFile(Destination() + ".tmp", package.substr(0, 1000)));
    RCOReference<Download> download(new Download(Params({Url("/m1/")})));
    Recorder events;
    events.Attach(*download);
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    EXPECT_EQ(events.metaOffset, 1000);
    ASSERT_FALSE(events.progress.empty());
    // The first progress value already includes the 1000 bytes on disk; a count of the transfer
    // alone would start lower and end 1000 short of the size.
    EXPECT_GT(events.progress.front(), 1000u);
    EXPECT_EQ(events.progress.back(), package.size());
    const auto transfer = RequestsTo("/files/table.qvp");
    ASSERT_EQ(transfer.size(), 1u);
    EXPECT_EQ(transfer[0].headers.at("Range"), "bytes=1000-");
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
}

TEST_F(DownloadTest, TemporaryFilesThatDoNotMatchStartFromZero)
{
    const std::string package = MakePackage(5000, 4);
    const std::string other = MakePackage(5000, 5);
    const std::string publishedFingerprint = PackageFingerprint(package);
    struct Case {
        const char* name;
        std::string temporary;
    };
    // Three reasons not to resume: the start belongs to another package, 20 bytes are too few to
    // tell which package it is, and the last one begins correctly but is 4 bytes longer than the
    // announced size.
    const Case cases[] = {
        {"another package", other.substr(0, 2000)},
        {"too short for a header", package.substr(0, 20)},
        {"longer than announced", package + "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Publish("m1", "table.qvp", package, publishedFingerprint);
        ASSERT_TRUE(zztest::writeFile(Destination() + ".tmp", c.temporary));
        // The server keeps the requests of earlier cases, so each case looks for one more than
        // before.
        const size_t before = RequestsTo("/files/table.qvp").size();
        RCOReference<Download> download(new Download(Params({Url("/m1/")})));
        Recorder events;
        events.Attach(*download);
        ASSERT_TRUE(RunToEnd(*download));
        EXPECT_EQ(download->GetResult(), 1u);
        EXPECT_EQ(events.metaOffset, 0);
        const auto transfer = RequestsTo("/files/table.qvp");
        ASSERT_EQ(transfer.size(), before + 1);
        EXPECT_EQ(transfer.back().headers.count("Range"), 0u);
        EXPECT_TRUE(zztest::readFile(Destination()) == package);
        // Without this the next case would find an up-to-date destination and end with 3 before it
        // looked at its temporary file.
        std::remove(Destination().c_str());
    }
}

TEST_F(DownloadTest, ACompleteTemporaryFileGoesStraightToTheCheck)
{
    const std::string package = MakePackage(4000, 6);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));
    // The temporary file already has all the announced bytes, so no range is left to ask for. It
    // is checked and installed without a single request for the file.
    ASSERT_TRUE(zztest::writeFile(Destination() + ".tmp", package));
    RCOReference<Download> download(new Download(Params({Url("/m1/")})));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    EXPECT_TRUE(RequestsTo("/files/table.qvp").empty());
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
}

TEST_F(DownloadTest, UpToDateDestinationAndMetaOnlyEndAfterTheMetaReply)
{
    const std::string package = MakePackage(4000, 7);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));

    // Up to date: result 3, nothing fetched or touched.
    ASSERT_TRUE(zztest::writeFile(Destination(), package));
    // Seven bytes that belong to no package. They must still be there afterwards: an up-to-date
    // destination ends the download before the temporary file is used or cleared.
    ASSERT_TRUE(zztest::writeFile(Destination() + ".tmp", "partial"));
    {
        RCOReference<Download> download(new Download(Params({Url("/m1/")})));
        Recorder events;
        events.Attach(*download);
        ASSERT_TRUE(RunToEnd(*download));
        EXPECT_EQ(download->GetResult(), 3u);
        EXPECT_EQ(events.metaCount, 1);
        EXPECT_TRUE(RequestsTo("/files/table.qvp").empty());
        EXPECT_EQ(zztest::readFile(Destination() + ".tmp"), "partial");
        EXPECT_EQ(zztest::readFile(Destination() + ".meta"), "");
    }
    // With the destination gone, the second half cannot end with 3, so its result 2 can come only
    // from the flag.
    std::remove(Destination().c_str());
    std::remove((Destination() + ".tmp").c_str());

    // Download flag 0: result 2 with the announced size.
    HTTPDownloadFileExBase::sParams params = Params({Url("/m1/")});
    // The download stops after the meta reply even though the destination is missing; the size is
    // still known from that reply.
    params.download = 0;
    RCOReference<Download> download(new Download(params));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 2u);
    EXPECT_EQ(download->GetTotalSize(), package.size());
    EXPECT_TRUE(RequestsTo("/files/table.qvp").empty());
    EXPECT_EQ(zztest::readFile(Destination()), "");
}

TEST_F(DownloadTest, ADestinationThatNamesThePublishedPackageCountsAsUpToDateOnlyWhenItsBytesMatch)
{
    const std::string package = MakePackage(6000, 17);
    const std::string fingerprint = PackageFingerprint(package);
    const std::string digest = HexSha256(package);
    std::string flipped = package;
    // One bit changes ten bytes before the end. The size stays the same and the file still names
    // the published fingerprint, so only a look at the content can tell the difference.
    flipped[flipped.size() - 10] = static_cast<char>(flipped[flipped.size() - 10] ^ 0x40);
    struct Case {
        const char* name;
        std::string onDevice;
        std::string digest;
        unsigned result;
        // Used twice below: as the number of requests for the file and as the number of log lines
        // about content that does not match. An intact file with the right digest has none of
        // either.
        int transfers;
    };
    const Case cases[] = {
        {"a flipped byte, the fingerprint alone", flipped, "", 1u, 1},
        {"a flipped byte, with the published digest", flipped, digest, 1u, 1},
        {"intact, with the published digest", package, digest, 3u, 0},
        // The server's file cannot match either: nothing is put in place.
        {"intact, another digest published", package, std::string(64, 'a'), 7u, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Publish("m1", "table.qvp", package, fingerprint);
        ASSERT_TRUE(zztest::writeFile(Destination(), c.onDevice));
        const size_t before = RequestsTo("/files/table.qvp").size();
        HTTPDownloadFileExBase::sParams params = Params({Url("/m1/")});
        params.sha256 = Qv::IString(Qv::PureString(c.digest.c_str()));
        // A new capture for each case, made before the download, so the line count starts at zero
        // every time.
        zztest::LogCapture log(PlatformLib::log_download);
        RCOReference<Download> download(new Download(params));
        ASSERT_TRUE(RunToEnd(*download));
        EXPECT_EQ(download->GetResult(), c.result);
        EXPECT_EQ(RequestsTo("/files/table.qvp").size(), before + c.transfers);
        // With result 7 the file on the device must be the one that stood there before, since
        // nothing better arrived; in the other cases the published package is there.
        EXPECT_TRUE(zztest::readFile(Destination()) == (c.result == 7u ? c.onDevice : package));
        EXPECT_EQ(log.countContaining("content does not match"), c.transfers);
        std::remove(Destination().c_str());
    }
}

TEST_F(DownloadTest, EveryMetaRequestFailingEndsWithSevenAfterOneRequestEach)
{
    // Three ways to fail: a status other than 200, a reply without the mediaLink, and an empty
    // body. Each one rules out its mirror after a single request.
    m_server.script("/bad1/table.qvp", Reply(404, "no"));
    m_server.script("/bad2/table.qvp", Reply(200, "{\"size\":\"10\",\"qvfingerprint\":\"x\"}"));
    m_server.script("/bad3/table.qvp", Reply(200, ""));
    RCOReference<Download> download(new Download(Params({Url("/bad1/"), Url("/bad2/"), Url("/bad3/")})));
    Recorder events;
    events.Attach(*download);
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 7u);
    EXPECT_EQ(download->GetErrorCode(), -2);
    // The three failures give one meta event for the whole download, not one per mirror.
    EXPECT_EQ(events.metaCount, 1);
    EXPECT_EQ(events.metaError, "Meta download failed");
    for (const char* path : {"/bad1/table.qvp", "/bad2/table.qvp", "/bad3/table.qvp"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RequestsTo(path).size(), 1u);
    }
    for (const auto& mirror : download->GetMirrors())
        EXPECT_TRUE(mirror.failed);
}

TEST_F(DownloadTest, ServerStateTextListsTheFallbackFirstAndIsBounded)
{
    // Nothing listens on port 1: every meta request fails at once.
    HTTPDownloadFileExBase::sParams params = Params({"https://127.0.0.1:1/m/"});
    params.fallbackUrl = Qv::IString(Qv::PureString("https://127.0.0.1:1/fb/?k=secret"));
    RCOReference<Download> download(new Download(params));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 7u);
    // The fallback's address appears without its query, so what stands after the question mark
    // does not get into the text. The mirror follows in second place.
    EXPECT_EQ(Text(download->GetServerState(false)),
              "[ [\"https://127.0.0.1:1/fb/\", 0, 0, 1], [\"https://127.0.0.1:1/m/\", 0, 0, 1] ]");

    std::vector<std::string> many;
    // Each address has 20 + 80 + 1 = 101 characters, so 40 of them come to 4040 even without the
    // brackets and numbers around them. That is more than the text may hold.
    for (int i = 0; i < 40; ++i)
        many.push_back("https://127.0.0.1:1/" + std::string(80, static_cast<char>('a' + i % 26)) + "/");
    RCOReference<Download> crowded(new Download(Params(many)));
    ASSERT_TRUE(RunToEnd(*crowded));
    const std::string state = Text(crowded->GetServerState(true));
    EXPECT_EQ(state.size(), static_cast<size_t>(HTTPDownloadFileExBase::ServerStateCapacity));
    // The text is cut at its end: the beginning is still the normal start of the list.
    EXPECT_EQ(state.rfind("[ [\"https://127.0.0.1:1/", 0), 0u);
}

TEST_F(DownloadTest, PlainHttpMirrorsAndLocationsCountAsFailedServers)
{
    zztest::LogCapture log(PlatformLib::log_download);
    const std::string package = MakePackage(3000, 8);
    const std::string fingerprint = PackageFingerprint(package);
    // A mirror that hands out a plain http location.
    m_server.script("/plainlink/table.qvp",
                    Reply(200, MetaJson(std::to_string(package.size()), "http://127.0.0.1:1/files/table.qvp",
                                        fingerprint)));
    Publish("good", "table.qvp", package, fingerprint);
    // The scheme is in upper case on purpose: it must be recognised as plain http all the same,
    // and the mirror refused before any request goes out. The second mirror passes this test and
    // fails only on the location it hands out.
    const std::string plainMirror = "HTTP://127.0.0.1:" + std::to_string(m_server.port()) + "/plain/";
    HTTPDownloadFileExBase::sParams params = Params({plainMirror, Url("/plainlink/")});
    params.fallbackUrl = Qv::IString(Qv::PureString(Url("/good/").c_str()));
    RCOReference<Download> download(new Download(params));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    // Mode 2 means the fallback is in use. In the speed tests below 0 is the mode while mirrors
    // are measured and 1 the mode once a mirror is chosen.
    EXPECT_EQ(download->GetMode(), 2);
    EXPECT_TRUE(RequestsTo("/plain/table.qvp").empty());
    EXPECT_EQ(RequestsTo("/plainlink/table.qvp").size(), 1u);
    EXPECT_EQ(log.count("download server HTTP://127.0.0.1:"), 1);
    EXPECT_EQ(log.count("download location http://127.0.0.1:1/files/table.qvp"), 1);
    for (const auto& mirror : download->GetMirrors())
        EXPECT_TRUE(mirror.failed) << Text(mirror.url);
    // Nothing logged carries the device id.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find(m_deviceId), std::string::npos) << line;
}

TEST_F(DownloadTest, StatusesOtherThan200And206FailTheTransfer)
{
    const std::string package = MakePackage(3000, 9);
    const std::string fingerprint = PackageFingerprint(package);
    m_server.script("/gone/table.qvp",
                    Reply(200, MetaJson(std::to_string(package.size()), Url("/files/gone"), fingerprint)));
    // The meta reply of this mirror is good, and only the file is missing. The error page must not
    // be taken for file data, and the download goes on with the fallback.
    m_server.script("/files/gone", Reply(404, "not found page"));
    Publish("good", "table.qvp", package, fingerprint);
    HTTPDownloadFileExBase::sParams params = Params({Url("/gone/")});
    params.fallbackUrl = Qv::IString(Qv::PureString(Url("/good/").c_str()));
    RCOReference<Download> download(new Download(params));
    Recorder events;
    events.Attach(*download);
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
    EXPECT_EQ(RequestsTo("/files/gone").size(), 1u);
    // The change to the fallback brings no second meta event, although the fallback has a meta
    // reply of its own.
    EXPECT_EQ(events.metaCount, 1);

    // Alone, the failing mirror ends the download with 7 and -1.
    std::remove(Destination().c_str());
    // The destination was removed first, or this download would find it up to date. With no
    // fallback the failed transfer is final: -1, not -2, because the meta request itself
    // succeeded.
    RCOReference<Download> alone(new Download(Params({Url("/gone/")})));
    Recorder aloneEvents;
    aloneEvents.Attach(*alone);
    ASSERT_TRUE(RunToEnd(*alone));
    EXPECT_EQ(alone->GetResult(), 7u);
    EXPECT_EQ(alone->GetErrorCode(), -1);
    ASSERT_EQ(aloneEvents.finished.size(), 1u);
    // The message names the mirror as it was configured, not the link that failed and not the
    // query with the device id.
    EXPECT_EQ(aloneEvents.finished[0], "Http error: " + Url("/gone/") + " # 'DOWNLOAD_ERROR'");
}

TEST_F(DownloadTest, AWholeFileAnsweredToARangeRequestRestartsFromZero)
{
    const std::string package = MakePackage(5000, 10);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));
    // Publish leaves a 200 reply with the whole package in place, so the server ignores the range
    // that these 1000 bytes lead to.
    ASSERT_TRUE(zztest::writeFile(Destination() + ".tmp", package.substr(0, 1000)));
    RCOReference<Download> download(new Download(Params({Url("/m1/")})));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 1u);
    const auto transfer = RequestsTo("/files/table.qvp");
    // One request is enough: the full reply is written from the start of the file. Appended at
    // offset 1000 it would give a file 1000 bytes too long.
    ASSERT_EQ(transfer.size(), 1u);
    EXPECT_EQ(transfer[0].headers.at("Range"), "bytes=1000-");
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
}

TEST_F(DownloadTest, FilesThatFailTheCheckAreNeverInstalled)
{
    const std::string package = MakePackage(4000, 11);
    const std::string foreign = MakePackage(4000, 12);
    std::string corrupted = package;
    // The change near the end leaves the size and the start of the package as they were, so the
    // check of the content has to find it.
    corrupted[corrupted.size() - 10] ^= 0x55;
    struct Case {
        const char* name;
        std::string served;
    };
    // A self-consistent package with another fingerprint, and a damaged one.
    const Case cases[] = {{"foreign", foreign}, {"corrupted", corrupted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The announced size is that of the bytes served, but the fingerprint is always that of
        // package, so the size alone cannot give the bad file away.
        for (const char* mirror : {"a", "b"})
            Publish(mirror, "table.qvp", c.served, PackageFingerprint(package));
        const size_t before = RequestsTo("/files/table.qvp").size();
        RCOReference<Download> download(new Download(Params({Url("/a/"), Url("/b/")})));
        Recorder events;
        events.Attach(*download);
        ASSERT_TRUE(RunToEnd(*download));
        EXPECT_EQ(download->GetResult(), 7u);
        EXPECT_EQ(download->GetErrorCode(), -1);
        // One try per mirror, then the end.
        EXPECT_EQ(RequestsTo("/files/table.qvp").size(), before + 2);
        // One event per mirror: a failed check counts against the server, and the next one is
        // tried before the download gives up.
        EXPECT_EQ(events.finished, (std::vector<std::string>{"Validation failed", "Validation failed"}));
        EXPECT_EQ(zztest::readFile(Destination()), "");
        // Bytes that failed the check are dropped, unlike those of a cut transfer, so that a later
        // download does not resume from them.
        EXPECT_EQ(zztest::readFile(Destination() + ".tmp"), "");
    }
}

TEST_F(DownloadTest, GenericFilesAreCheckedBySizeAndContent)
{
    const std::string bytes(7000, 'z');
    std::string altered = bytes;
    // One changed character in 7000 keeps the size equal, which leaves the fingerprint as the only
    // difference.
    altered[100] = 'y';
    struct Case {
        const char* name;
        std::string served;
        unsigned result;
    };
    const Case cases[] = {
        {"matching", bytes, 1},
        {"other content of the same size", altered, 7},
        {"short", bytes.substr(0, 6000), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size and the fingerprint are those of the right bytes in each case. Publish would
        // announce the size of the bytes served, and the short file would then not be short.
        m_server.script("/g/movie.bin", Reply(200, MetaJson(std::to_string(bytes.size()), Url("/files/movie.bin"),
                                                            ContentFingerprint(bytes))));
        m_server.script("/files/movie.bin", Reply(200, c.served));
        RCOReference<Download> download(new Download(Params({Url("/g/")}, "movie.bin")));
        // The name movie.bin does not lead to the package check, so the file is compared by size
        // and by the hash of its whole content.
        EXPECT_FALSE(download->IsPackageCheck());
        ASSERT_TRUE(RunToEnd(*download));
        EXPECT_EQ(download->GetResult(), c.result);
        EXPECT_EQ(zztest::readFile(Destination("movie.bin")), c.result == 1 ? bytes : "");
        std::remove(Destination("movie.bin").c_str());
    }
}

TEST_F(DownloadTest, MoreDataThanAnnouncedFailsTheTransfer)
{
    const std::string package = MakePackage(4000, 13);
    // Announces 1000 bytes for a larger package. The surplus must end the transfer as a failure of
    // the server instead of letting the file grow past the announced size.
    m_server.script("/m1/table.qvp", Reply(200, MetaJson("1000", Url("/files/table.qvp"), PackageFingerprint(package))));
    m_server.script("/files/table.qvp", Reply(200, package));
    RCOReference<Download> download(new Download(Params({Url("/m1/")})));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 7u);
    EXPECT_EQ(download->GetErrorCode(), -1);
    EXPECT_EQ(zztest::readFile(Destination()), "");
}

TEST_F(DownloadTest, AFailedInstallEndsWithFiveAndMinusFour)
{
    const std::string package = MakePackage(3000, 14);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));
    // A folder with content stands where the file is to go.
    ASSERT_EQ(::mkdir(Destination().c_str(), 0755), 0);
    // A file cannot take the place of a folder, so the last step fails after a good transfer and a
    // good check. The file inside shows that the folder was not cleared to make room.
    ASSERT_TRUE(zztest::writeFile(Destination() + "/keep", "kept"));
    zztest::LogCapture log(PlatformLib::log_download);
    RCOReference<Download> download(new Download(Params({Url("/m1/")})));
    Recorder events;
    events.Attach(*download);
    ASSERT_TRUE(RunToEnd(*download));
    // 5 with -4 tells a local failure from the servers' 7: the bytes that came were good.
    EXPECT_EQ(download->GetResult(), 5u);
    EXPECT_EQ(download->GetErrorCode(), -4);
    EXPECT_EQ(log.count("download: cannot put"), 1);
    EXPECT_EQ(zztest::readFile(Destination() + "/keep"), "kept");
    EXPECT_EQ(events.finished, std::vector<std::string>{"Install failed"});
}

TEST_F(DownloadTest, AnUnwritableTemporaryFileEndsWithFive)
{
    const std::string package = MakePackage(3000, 15);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));
    HTTPDownloadFileExBase::sParams params = Params({Url("/m1/")});
    // The temporary path is taken by a folder.
    ASSERT_EQ(::mkdir((Destination() + ".tmp").c_str(), 0755), 0);
    // A folder cannot be opened for writing as a file, so the download fails on the device's side
    // and ends with the same pair as a failed install.
    RCOReference<Download> download(new Download(params));
    ASSERT_TRUE(RunToEnd(*download));
    EXPECT_EQ(download->GetResult(), 5u);
    EXPECT_EQ(download->GetErrorCode(), -4);
}

TEST_F(DownloadTest, ACutTransferIsResumedByANewDownload)
{
    const std::string package = MakePackage(300000, 16);
    Publish("m1", "table.qvp", package, PackageFingerprint(package));
    zztest::ScriptedReply cut = Reply(200, package);
    // The reply is still scripted with the whole package, but the connection ends after 100000
    // bytes of it.
    cut.cutAfter = 100000;
    m_server.script("/files/table.qvp", cut);
    {
        RCOReference<Download> first(new Download(Params({Url("/m1/")})));
        ASSERT_TRUE(RunToEnd(*first));
        EXPECT_EQ(first->GetResult(), 7u);
    }
    // The only mirror failed, so the download ended with 7, yet the bytes received stay on disk
    // for the next attempt.
    EXPECT_EQ(zztest::readFile(Destination() + ".tmp").size(), 100000u);
    m_server.script("/files/table.qvp", Reply(206, package.substr(100000)));
    RCOReference<Download> second(new Download(Params({Url("/m1/")})));
    ASSERT_TRUE(RunToEnd(*second));
    EXPECT_EQ(second->GetResult(), 1u);
    // The last request is that of the second download; the first one had asked for the whole file.
    EXPECT_EQ(RequestsTo("/files/table.qvp").back().headers.at("Range"), "bytes=100000-");
    EXPECT_TRUE(zztest::readFile(Destination()) == package);
}

// --- the back end alone

// A back end whose callbacks are only counted (no meta request, no file).
class CountingDownload : public IphoneHTTPDownloadFileEx {
public:
    explicit CountingDownload(const sParams& params) : IphoneHTTPDownloadFileEx(params) {}
    // These two replace the base class's start and work steps, so the test alone decides when a
    // transfer starts and stops.
    bool OnStart(double) override { return true; }
    bool OnWork(double) override { return false; }
    // The data of a transfer may come in several pieces, so they are joined here and compared as a
    // whole.
    void DownloaderReceiveid(const void* data, unsigned int count) override
    {
        bytes.append(static_cast<const char*>(data), count);
    }
    void DownloaderCompleted() override { ++completed; }
    void DownloaderError() override { ++errors; }

    std::string bytes;
    int completed = 0;
    int errors = 0;
};

}  // namespace

TEST_F(DownloadTest, BackEndReportsOnlyTheCurrentTransfer)
{
    m_server.script("/raw/a", Reply(200, std::string(50000, 'a')));
    zztest::ScriptedReply slow = Reply(200, std::string(2000, 'b'));
    // The delay keeps this reply back long enough for the test to stop the transfer before any of
    // it arrives.
    slow.delayMilliseconds = 300;
    m_server.script("/raw/slow", slow);
    m_server.script("/raw/post", Reply(200, "posted"));
    m_server.script("/raw/missing", Reply(404, "none"));

    RCOReference<CountingDownload> backEnd(new CountingDownload(Params({Url("/unused/")})));
    PlatformLib::gProcessManager.Update();

    // Stopped while the server waits: nothing of it arrives.
    backEnd->StartDownload(Qv::PureString(Url("/raw/slow").c_str()), Qv::DynamicArray<Qv::String>(),
                           Qv::PureString(""));
    PlatformLib::gProcessManager.Update();
    backEnd->StopDownload();
    // The driver must have dropped the transfer by the time StopDownload returns, without another
    // update.
    EXPECT_EQ(cUrlDriver::Get().GetActiveCount(), 0);

    // A new transfer after that reports only itself; the Range field as given.
    Qv::DynamicArray<Qv::String> headers;
    headers.add(Qv::String("Range: bytes=4096-"));
    backEnd->StartDownload(Qv::PureString(Url("/raw/a").c_str()), headers, Qv::PureString(""));
    // Waits for either outcome, so that an error shows at once in the checks below instead of
    // after 20 seconds.
    ASSERT_TRUE(UpdateUntil([&] { return backEnd->completed + backEnd->errors > 0; }));
    // 400 ms is longer than the 300 ms delay of the stopped request. Had that transfer survived,
    // its reply would be here by now, and the updates below would pass it on as extra bytes or a
    // second completion.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (int i = 0; i < 20; ++i)
        PlatformLib::gProcessManager.Update();
    // The reply to the range request is a 200 with all 50000 bytes, and they are passed on as they
    // come; whether they fit the range is not for the back end to judge.
    EXPECT_EQ(backEnd->bytes.size(), 50000u);
    EXPECT_TRUE(backEnd->bytes == std::string(50000, 'a'));
    EXPECT_EQ(backEnd->completed, 1);
    EXPECT_EQ(backEnd->errors, 0);
    const auto ranged = RequestsTo("/raw/a");
    ASSERT_EQ(ranged.size(), 1u);
    EXPECT_EQ(ranged[0].method, "GET");
    EXPECT_EQ(ranged[0].headers.at("Range"), "bytes=4096-");
    EXPECT_EQ(ranged[0].headers.count("Content-Type"), 0u);

    // A new transfer after a finished one; a status other than 200 or 206
    // is a failure, and its page is not data.
    backEnd->StartDownload(Qv::PureString(Url("/raw/missing").c_str()), Qv::DynamicArray<Qv::String>(),
                           Qv::PureString(""));
    ASSERT_TRUE(UpdateUntil([&] { return backEnd->errors > 0; }));
    // The page of the 404 reply would have added 4 bytes, so an unchanged count shows that it was
    // not delivered.
    EXPECT_EQ(backEnd->bytes.size(), 50000u);
    EXPECT_EQ(backEnd->completed, 1);

    // Post data makes a POST of it.
    backEnd->StartDownload(Qv::PureString(Url("/raw/post").c_str()), Qv::DynamicArray<Qv::String>(),
                           Qv::PureString("payload"));
    // Completions add up over the transfers of one back end: the first came from /raw/a, the
    // second is this one. The single error counted below is that of /raw/missing.
    ASSERT_TRUE(UpdateUntil([&] { return backEnd->completed == 2; }));
    const auto posted = RequestsTo("/raw/post");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].method, "POST");
    EXPECT_EQ(posted[0].body, "payload");
    EXPECT_EQ(posted[0].headers.at("Content-Type"), "application/octet-stream");
    EXPECT_EQ(backEnd->errors, 1);
    // The update after Stop gives the process manager a turn to deal with the stopped process
    // before the test lets go of it.
    backEnd->Stop();
    PlatformLib::gProcessManager.Update();
}

// --- the speed test on a fake clock, with transfers fed by the test

class FedDownload : public HTTPDownloadFileExBase {
public:
    explicit FedDownload(const sParams& params) : HTTPDownloadFileExBase(params) {}
    // Only counts the start; no file data is requested. The meta requests still go to the real
    // test server, while the data comes from the test through OnChunkReceived.
    void StartDownload(const Qv::PureString& url, const Qv::DynamicArray<Qv::String>&, const Qv::PureString&) override
    {
        ++starts;
        lastUrl = Text(url);
    }
    void StopDownload() override { ++stops; }
    int starts = 0;
    int stops = 0;
    std::string lastUrl;
};

// Runs the choice of servers on a fake clock, so that the measured speeds depend on the test's
// steps and not on the machine. The clock is installed after the base SetUp and removed before the
// base TearDown.
class SpeedTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        process_test_clock::Install();
        // Each server announces 100000000 bytes, far more than the tests feed, so no transfer
        // completes and the placeholder fingerprint is never compared.
        for (const char* mirror : {"a", "b", "c", "f"})
            m_server.script(std::string("/") + mirror + "/table.qvp",
                            Reply(200, MetaJson("100000000", Url("/files/table.qvp"), "fingerprint")));
    }
    void TearDown() override
    {
        process_test_clock::Remove();
        DownloadTest::TearDown();
    }

    // Steps (real time passes for the meta requests) until a new transfer starts.
    bool AwaitStart(FedDownload& download, int starts)
    {
        const auto end = Clock::now() + std::chrono::seconds(20);
        // starts is the total since the download was made, so the third transfer is awaited with
        // 3. A download that ends early stops the wait at once.
        while (download.starts < starts && Clock::now() < end && !download.IsEnded()) {
            // Waiting for a meta reply takes real time, but the fake clock moves just 1 ms per
            // turn, in small steps beside the interval of 1 s.
            process_test_clock::Step(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return download.starts >= starts;
    }
    // One test interval of 1 s at kib KiB/s on the current server.
    void FeedInterval(FedDownload& download, int kib)
    {
        // A quarter of the interval's data. For 100 KiB that is 25600 bytes, fed four times at
        // 0.26 s each: 1.04 s in all, so the fourth piece passes the 1 s mark. The speed comes out
        // a little low, about 96 KiB/s instead of 100.
        const std::string piece(static_cast<size_t>(kib) * 1024 / 4, 'x');
        for (int i = 0; i < 4; ++i) {
            process_test_clock::Step(0.26);
            download.OnChunkReceived(piece.data(), static_cast<unsigned>(piece.size()));
        }
    }
    // Picks the speed by the server in the address, so the test does not rely on the order in
    // which the mirrors are tried. An address with none of /a/, /b/ and /c/ gets the fallback's
    // value.
    static int Rate(const std::string& url, int a, int b, int c, int f)
    {
        if (url.find("/a/") != std::string::npos)
            return a;
        if (url.find("/b/") != std::string::npos)
            return b;
        return url.find("/c/") != std::string::npos ? c : f;
    }
};

TEST_F(SpeedTest, EachMirrorGetsOneIntervalThenTheFastestIsKept)
{
    HTTPDownloadFileExBase::sParams params = Params({Url("/a/"), Url("/b/"), Url("/c/")});
    params.testInterval = 1;
    RCOReference<FedDownload> download(new FedDownload(params));
    Recorder events;
    events.Attach(*download);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(AwaitStart(*download, i));
        EXPECT_EQ(download->GetMode(), 0);
        // Transfers are running, but no start event has been sent: while mirrors are being
        // measured, no server has been chosen yet.
        EXPECT_TRUE(events.starts.empty());
        FeedInterval(*download, Rate(Text(download->GetCurrentServer()->url), 100, 300, 200, 0));
    }
    // The choice: the fastest mirror, half its speed as the minimum.
    ASSERT_EQ(events.starts.size(), 1u);
    EXPECT_EQ(events.starts[0], Url("/b/"));
    EXPECT_EQ(download->GetMode(), 1);
    const auto* chosen = download->GetCurrentServer();
    EXPECT_EQ(Text(chosen->url), Url("/b/"));
    // 300 KiB over 1.04 s is about 288 KiB/s, which is why a margin of 30 is allowed.
    EXPECT_NEAR(chosen->lastSpeed, 300u, 30u);
    // The halving is done in whole numbers: a speed of 288 gives a minimum of 144.
    EXPECT_EQ(download->GetMinimumSpeed(), static_cast<int>(chosen->lastSpeed / 2));
    // One measurement each, the winner included: choosing a mirror does not add another.
    for (const auto& mirror : download->GetMirrors())
        EXPECT_EQ(mirror.speedCount, 1) << Text(mirror.url);
    // Every mirror's meta request went out once, b's twice when it was not last.
    EXPECT_EQ(RequestsTo("/a/table.qvp").size(), 1u);
    EXPECT_EQ(RequestsTo("/c/table.qvp").size(), 1u);
    // The download is far from done, so it is cancelled, and one step lets that take effect while
    // the fake clock is still installed.
    download->Cancel();
    process_test_clock::Step(0.01);
}

TEST_F(SpeedTest, SlowMirrorsGiveWayToTheFallbackAndASlowFallbackToTheMirrors)
{
    HTTPDownloadFileExBase::sParams params = Params({Url("/a/")});
    params.testInterval = 1;
    params.fallbackUrl = Qv::IString(Qv::PureString(Url("/f/").c_str()));
    // The speeds fed below stand on the wrong side of both limits: about 96 KiB/s from the mirror
    // against 500, then about 38 from the fallback against 60.
    params.fallbackThreshold = 500;
    params.switchBackThreshold = 60;
    RCOReference<FedDownload> download(new FedDownload(params));
    Recorder events;
    events.Attach(*download);
    ASSERT_TRUE(AwaitStart(*download, 1));
    // With a single mirror one interval finishes the measuring, and the decision falls at once.
    FeedInterval(*download, 100);
    // 100 KiB/s is below the fallback threshold.
    EXPECT_EQ(download->GetMode(), 2);
    ASSERT_EQ(events.starts.size(), 1u);
    EXPECT_EQ(events.starts[0], Url("/f/"));
    ASSERT_TRUE(AwaitStart(*download, 2));
    // The fallback is not in the list of mirrors and is marked by index -1.
    EXPECT_EQ(download->GetCurrentServer()->index, -1);
    // The fallback at 40 KiB/s is below the switch-back threshold.
    FeedInterval(*download, 40);
    // The slow fallback is marked as failed, and the mirror is taken back although its speed is
    // still below the fallback threshold. Without the mark the two could replace each other again
    // and again.
    EXPECT_TRUE(download->GetFallback().failed);
    EXPECT_EQ(download->GetMode(), 1);
    ASSERT_EQ(events.starts.size(), 2u);
    EXPECT_EQ(events.starts[1], Url("/a/"));
    ASSERT_TRUE(AwaitStart(*download, 3));
    // Three transfers from two servers, and still one meta event for the download.
    EXPECT_EQ(events.metaCount, 1);
    download->Cancel();
    process_test_clock::Step(0.01);
}

TEST(DownloadBackEnd, SplitsHeaderLinesAtTheFirstColon)
{
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* value;
    };
    // Only the first colon splits, so a value may hold more of them, and the blank after that
    // colon is not part of the value. An empty value is accepted; a line with no colon is not.
    const Case cases[] = {
        {"Range: bytes=4096-", true, "Range", "bytes=4096-"},
        {"X-A: b: c", true, "X-A", "b: c"},
        {"Empty:", true, "Empty", ""},
        {"no colon", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string name;
        std::string value;
        EXPECT_EQ(IphoneHTTPDownloadFileEx::SplitHeaderLine(Qv::PureString(c.line), name, value), c.ok);
        // For a refused line nothing is required of name and value, so they are not compared.
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(value, c.value);
        }
    }
}
