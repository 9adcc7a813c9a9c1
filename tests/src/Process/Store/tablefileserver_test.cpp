// The table-file server's client against our game server's table-file POST:
// the reply's frame however it is cut, resumed transfers, the CRC and digest
// checks before a package is moved into place, the failures of a
// misbehaving server, the request bodies (escaped names, the size query's
// names) and the refusals before anything is sent.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/System.h"
#include "Process/QP/QPTableDownloader.h"
#include "_linux/datafolder.h"
#include "preview_table_info.h"
#include "storekit.h"
#include "support/engineenvironment.h"
#include "support/gameserver/testgameserver.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"

// Tests the table-file downloaders in two ways: reply bytes are handed to them directly, or they
// talk to a game server that the fixture runs. The fixture points the data folder, the CA file and
// the server list at its own server and temporary folders. A test then publishes a package, starts
// a download or size query and steps frames until the status leaves Running. Results are read from
// the downloader's fields, the Library folder and the requests the server recorded. The settings
// changed are global to the process, so the fixture clears them or puts them back after the test.
extern Qv::Log log_store;

namespace tablefileservertest {

// The engine environment (the global file system the catalogue scans) is
// the program's, set up once by the store's download tests.

std::string HexSha256(const std::string& bytes)
{
    // Two lower-case digits are written for a byte, the high half first, so 0xAF becomes "af" and
    // the digest 64 characters.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Repeatable filler: the same size and seed give the same bytes, so a test can compare a
// downloaded file with what it published. The unsigned arithmetic wraps by definition. Bits 16 to
// 23 of the state are used because the lowest bits of such a generator repeat after a few steps.
std::string Bytes(size_t size, unsigned seed)
{
    std::string out(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& c : out) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return out;
}

std::string Str(const Qv::PureString& text)
{
    // A string without characters may hold a null pointer, which std::string must not be given.
    return text.chars() ? std::string(text.chars(), static_cast<size_t>(text.length())) : std::string();
}

Qv::DynamicArray<int> Ids(std::initializer_list<int> ids)
{
    Qv::DynamicArray<int> out;
    for (const int id : ids)
        out.add(id);
    return out;
}

// Builds a reply as the server sends it: the magic, the header's length, the header text, then the
// data. Both numbers go out low byte first, so the default magic becomes 90 39 17 AF. The length
// counts the header alone: "status = ok\n" gives 0C 00 00 00, and data would begin at byte 8 + 12
// = 20. Tests pass another magic to make a bad frame.
std::string Frame(const std::string& header, const std::string& data = "", Qv::u32 magic = 0xAF173990u)
{
    std::string out;
    auto u32 = [&out](Qv::u32 v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    u32(magic);
    u32(static_cast<Qv::u32>(header.size()));
    return out + header + data;
}

class TableFileServer : public MsgBoxFixture {
protected:
    // Static because it runs in the initializer of m_server, while the fixture is still being
    // constructed.
    static zztest::GameServerTestOptions Options(const std::string& content)
    {
        zztest::GameServerTestOptions options;
        options.settings.contentFolder = content;
        return options;
    }

    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        ASSERT_TRUE(m_server.isRunning()) << m_server.startError();
        // Must be read before the next line replaces it; TearDown puts this value back.
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_state.path().c_str()));
        // Finished packages and their .tmp files live here, and tests write to it before a
        // download starts.
        std::filesystem::create_directories(m_state.file("Library"));
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_server.clientSettings().caFile.c_str()));
        SetServers({m_server.server().tableFilesURL()});
        // Drops tables left by earlier tests, so a context ID can only find what this test
        // publishes.
        storetest::ForgetCatalogue();
    }

    void TearDown() override
    {
        MsgBoxFixture::TearDown();
        storetest::ForgetCatalogue();
        VOZHandler::Get().m_ContentServers.removeAll();
        PlatformLib::SetErrorReportHost(Qv::PureString(""));
        m_server.server().setTableFileSettings(GameServerTool::TableFileSettings());
        // Ends transfers still under way before the CA file is cleared and the data folder goes
        // back to the program's own.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        Qv::setDataFolder(m_dataBefore);
    }

    void SetServers(const std::vector<std::string>& lines)
    {
        // The list is replaced as a whole, so an empty argument leaves no server to ask.
        VOZHandler::Get().m_ContentServers.removeAll();
        for (const std::string& line : lines)
            VOZHandler::Get().m_ContentServers.add(Qv::String(Qv::PureString(line.c_str())));
    }

    // The package in the server's content folder (when given) and its record
    // in the remote data with the digest of `published`.
    void Publish(int contextId, const std::string& name, const std::string& served, const std::string& published)
    {
        // An empty `served` writes no file: the catalogue then knows a package that the server
        // does not have. A `served` that differs from `published` gives a package whose digest
        // cannot match, which is how the corrupt case is made.
        if (!served.empty()) {
            ASSERT_TRUE(zztest::writeFile(m_content.file(name + ".qvp"), served));
        }
        VOZHandler::Get().m_PreviewTableInfos.add(new cPreviewTableInfo());
        cPreviewTableInfo& preview = *VOZHandler::Get().m_PreviewTableInfos.last();
        preview.ContextID = contextId;
        preview.GUIIndex = contextId;
        preview.FileName = Qv::String(Qv::PureString((name + ".qvp").c_str()));
        preview.PackageName = Qv::String(Qv::PureString(name.c_str()));
        preview.SHA256 = Qv::String(Qv::PureString(HexSha256(published).c_str()));
        // The record has to be in the remote data before the catalogue is built again, or a lookup
        // by context ID would not find the new table.
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }

    std::string Library(const std::string& file) const { return m_state.file("Library/" + file); }

    // Steps frames until the transfer ends or the time is up. True means that the status left
    // Running, which includes Failed, so callers check the status afterwards; false means the
    // limit passed. The steady clock keeps the limit right when the system time is changed.
    template <class Downloader>
    bool Run(Downloader& downloader, double seconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (downloader.m_status == QPTableSizeDownloader::Running && std::chrono::steady_clock::now() < end) {
            // This is the fixture's inherited Frame, which hides the reply builder of the same
            // name. The sleep after it keeps the loop from spinning while the server works.
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return downloader.m_status != QPTableSizeDownloader::Running;
    }

    // Declared before m_server, whose initializer needs this folder's path; members are
    // constructed in the order of declaration and destroyed in reverse.
    zztest::TempDir m_content;
    zztest::TestGameServer m_server{Options(m_content.path())};
    zztest::TempDir m_state;
    Qv::String m_dataBefore;
};

// --- the reply's frame, fed as the URL driver would

TEST(TableFileReply, ThePrefixAndHeaderAreAssembledHoweverTheReplyIsCut)
{
    const std::string reply = Frame("status = ok\nsize = 7340032\n");
    // The reply has 35 bytes: 8 of prefix and 27 of header. In pieces of 3 the third piece holds
    // bytes 6 to 8, the end of the length and the first header byte together, and the last piece
    // has 2 bytes.
    for (const size_t piece : {size_t(1), size_t(3), reply.size()}) {
        SCOPED_TRACE(piece);
        QPTableSizeDownloader query;
        // Set by hand because no request was started; the reply is fed as if one were running.
        query.m_status = QPTableSizeDownloader::Running;
        for (size_t at = 0; at < reply.size(); at += piece)
            ASSERT_TRUE(query.didReceiveData(reply.data() + at, std::min(piece, reply.size() - at)));
        // The size is known as soon as the header is complete, before the connection reports its
        // end.
        EXPECT_EQ(query.m_size, 7340032);
        query.connectionDidFinishLoading();
        EXPECT_EQ(query.m_status, QPTableSizeDownloader::Done);
    }
}

// A reply that is not "ok" fails the query with one warning naming the
// server's word; a word that is no short plain word is not copied into the log.
TEST(TableFileReply, ARefusalIsLoggedWithTheServersStatus)
{
    struct Case {
        const char* header;
        const char* logged;
    };
    // The second header has no status at all. In the third, the doubled backslash puts a backslash
    // and an n into the header, not a line break; copied into the log, such a word could pass for
    // another warning.
    const Case cases[] = {
        {"status = notfound\n", "(status: notfound)"},
        {"size = 12\n", "(status: none)"},
        {"status = \"a b\\nwarning x\"\n", "(status: unreadable)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        zztest::LogCapture log(log_store);
        const std::string reply = Frame(c.header);
        QPTableSizeDownloader query;
        query.m_status = QPTableSizeDownloader::Running;
        // Taking the bytes succeeds even for a refusal; the failure is checked once the connection
        // has finished.
        ASSERT_TRUE(query.didReceiveData(reply.data(), reply.size()));
        query.connectionDidFinishLoading();
        EXPECT_EQ(query.m_status, QPTableSizeDownloader::Failed);
        const std::vector<std::string> warnings = log.linesAtLeast(Qv::LogWarning);
        // Must stop the test on a mismatch, since warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << warnings[0];
    }
}

TEST(TableFileReply, AWrongMagicEndsTheTransferAtItsEighthByteAndAHugeHeaderIsNeverMade)
{
    struct Case {
        const char* name;
        std::string prefix;
    };
    // With an empty header the frame is just the 8 prefix bytes, and bytes 4 to 7 are the length
    // that is overwritten here.
    std::string huge = Frame("");
    huge[4] = huge[5] = huge[6] = huge[7] = static_cast<char>(0xFF);
    std::string tooLong = Frame("");
    // Low byte first this is 1 + 1 * 65536, a length just past 65536.
    tooLong[4] = 0x01, tooLong[5] = 0x00, tooLong[6] = 0x01, tooLong[7] = 0x00; // 65537
    const Case cases[] = {
        {"wrong magic", Frame("status = ok\n", "", 0x9039AF17u).substr(0, 8)},
        {"header length 2^32-1", huge},
        {"header length 65537", tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPTableSizeDownloader query;
        query.m_status = QPTableSizeDownloader::Running;
        // Seven bytes are accepted even when the magic in the first four is already wrong: the
        // prefix is judged as a whole, at its eighth byte.
        for (size_t i = 0; i < 7; ++i)
            ASSERT_TRUE(query.didReceiveData(c.prefix.data() + i, 1));
        EXPECT_EQ(query.m_status, QPTableSizeDownloader::Running);
        EXPECT_FALSE(query.didReceiveData(c.prefix.data() + 7, 1));
        EXPECT_EQ(query.m_status, QPTableSizeDownloader::Failed);
        // A small capacity shows that no buffer was reserved for the length the server announced.
        EXPECT_EQ(query.GetHeaderCapacity() < 64u, true);
        // Nothing more is taken.
        EXPECT_FALSE(query.didReceiveData("x", 1));
    }
}

TEST(TableFileReply, ANameIsEscapedAsAJsonString)
{
    EXPECT_EQ(QPTableSizeDownloader::JsonString(Qv::PureString("a\"b\\c\n")), "\"a\\\"b\\\\c\\u000a\"");
    EXPECT_EQ(QPTableSizeDownloader::JsonString(Qv::PureString("Table_2")), "\"Table_2\"");
}

// --- file downloads against the server

TEST_F(TableFileServer, AFinishedFileReplacesTheOlderPackageWhetherTheReplyComesWholeOrInPieces)
{
    // Chunk 0 goes with a package of 300000 bytes. The rounds with chunks of 1 and 5 use 3000
    // bytes, which keeps the number of pieces low.
    for (const size_t chunk : {size_t(0), size_t(1), size_t(5)}) {
        SCOPED_TRACE(chunk);
        // Without this a second record with context ID 7 would be added beside the one of the
        // round before.
        storetest::ForgetCatalogue();
        // The seed changes with the chunk (1, 2 and 6), so a package left by an earlier round
        // could not pass for this one.
        const std::string package = Bytes(chunk == 0 ? 300000 : 3000, unsigned(chunk) + 1);
        Publish(7, "Harbour", package, package);
        // Written again in each round, so there is an older file to replace every time.
        ASSERT_TRUE(zztest::writeFile(Library("Harbour.qvp"), "the older package"));
        GameServerTool::TableFileSettings settings;
        settings.chunk = chunk;
        m_server.server().setTableFileSettings(settings);

        QPTableDownloader download;
        download.downloadTable(Qv::PureString("Harbour"), 7);
        EXPECT_EQ(download.mContextID, 7);
        ASSERT_TRUE(Run(download));
        EXPECT_EQ(download.m_status, QPTableSizeDownloader::Done);
        // The code stays at -1 when nothing failed.
        EXPECT_EQ(download.m_ErrorCode, -1);
        EXPECT_EQ(download.m_progress, 1.0f);
        EXPECT_EQ(download.m_size, static_cast<Qv::s64>(package.size()));
        EXPECT_TRUE(zztest::readFile(Library("Harbour.qvp")) == package);
        // The temporary file must be gone once the package has its final name.
        EXPECT_FALSE(std::filesystem::exists(Library("Harbour.qvp.tmp")));
        EXPECT_EQ(download.GetBody(), "{\n\"productId\": \"Harbour\",\n\"offset\": 0\n,\"fileSizeOnly\": 0\n}\n");
    }
}

TEST_F(TableFileServer, AnInterruptedDownloadResumesAtTheTemporaryFilesLengthAndChecksTheWholeFile)
{
    const std::string package = Bytes(200000, 9);
    Publish(3, "Ember", package, package);
    // A true beginning of the package, so the digest over the whole file can match once the other
    // 76543 bytes are added.
    ASSERT_TRUE(zztest::writeFile(Library("Ember.qvp.tmp"), package.substr(0, 123457)));

    QPTableDownloader download;
    download.downloadTable(Qv::PureString("Ember"), 3);
    // The resume point comes from the temporary file's length and is set before any reply arrives.
    EXPECT_EQ(download.m_done, 123457);
    ASSERT_TRUE(Run(download));
    EXPECT_EQ(download.m_status, QPTableSizeDownloader::Done);
    EXPECT_TRUE(zztest::readFile(Library("Ember.qvp")) == package);
    const auto requests = m_server.server().tableFileRequests();
    // A single request shows that the download was continued and not begun again from 0.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].offset, 123457);
    EXPECT_FALSE(requests[0].sizeOnly);
    EXPECT_EQ(requests[0].products, std::vector<std::string>{"Ember"});

    // A stop keeps the temporary file for the next resume.
    QPTableDownloader again;
    again.downloadTable(Qv::PureString("Ember"), 3);
    // Stopping is not a failure: the code stays -1 and the status stays Running, so Run would wait
    // here until its limit.
    again.stopDownload();
    EXPECT_EQ(again.m_ErrorCode, -1);
    EXPECT_EQ(again.m_status, QPTableSizeDownloader::Running);
}

TEST_F(TableFileServer, AMisbehavingServerFailsTheDownloadWithItsCodeAndACorruptFileIsRemoved)
{
    struct Case {
        const char* name;
        GameServerTool::TableFileSettings settings;
        bool publishOtherDigest;
        int code;
        const char* key;
        bool temporaryStays;
    };
    // Builds the settings for a row from a small change to the defaults, so the table shows just
    // what the server does wrong.
    auto settings = [](auto change) {
        GameServerTool::TableFileSettings s;
        change(s);
        return s;
    };
    // A broken frame gives -3, a refused status -4, and a finished file that fails its check -5.
    // The temporary file stays after the first two, so a later download can resume from it. After
    // -5 it has to go, because resuming would build on bytes already found wrong.
    const Case cases[] = {
        {"wrong magic", settings([](auto& s) { s.wrongMagic = true; }), false, -3, "DOWNLOAD_UNKNOWN_ERROR", true},
        {"huge header length", settings([](auto& s) { s.hugeHeaderLength = true; }), false, -3,
         "DOWNLOAD_UNKNOWN_ERROR", true},
        {"status error", settings([](auto& s) { s.status = "error"; }), false, -4, "DOWNLOAD_UNKNOWN_ERROR", true},
        {"wrong CRC", settings([](auto& s) { s.wrongCrc = true; }), false, -5, "DOWNLOAD_CORRUPT", false},
        {"digest mismatch", GameServerTool::TableFileSettings(), true, -5, "DOWNLOAD_CORRUPT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storetest::ForgetCatalogue();
        // The folder is shared by the rounds. Starting without a temporary file makes the download
        // begin at 0, and one found afterwards comes from this round.
        std::filesystem::remove(Library("Lagoon.qvp.tmp"));
        const std::string package = Bytes(5000, 4);
        // One more byte in the published text gives a digest that the served package cannot have,
        // though its transfer is faultless.
        Publish(9, "Lagoon", package, c.publishOtherDigest ? package + "x" : package);
        m_server.server().setTableFileSettings(c.settings);

        QPTableDownloader download;
        download.downloadTable(Qv::PureString("Lagoon"), 9);
        ASSERT_TRUE(Run(download));
        EXPECT_EQ(download.m_status, QPTableSizeDownloader::Failed);
        EXPECT_EQ(download.m_ErrorCode, c.code);
        EXPECT_EQ(Str(download.m_errorMessageKey), c.key);
        EXPECT_EQ(std::filesystem::exists(Library("Lagoon.qvp.tmp")), c.temporaryStays);
        // A failed download must not leave anything under the package's final name.
        EXPECT_FALSE(std::filesystem::exists(Library("Lagoon.qvp")));
    }
}

TEST_F(TableFileServer, NothingIsSentWithoutAnHttpsServerOrForANameThatIsNoPlainPackageName)
{
    const std::string package = Bytes(100, 1);
    Publish(5, "Dunes", package, package);
    struct Case {
        const char* name;
        std::vector<std::string> servers;
        const char* package;
    };
    // The first two rows fail for want of an https server, the last two for the name although a
    // usable server is listed. That way the two refusals are tested apart.
    const Case cases[] = {
        {"no server listed", {}, "Dunes"},
        {"only a plain http server", {"http://127.0.0.1:1/tablefiles/"}, "Dunes"},
        {"a name leaving the folder", {m_server.server().tableFilesURL()}, "../Dunes"},
        {"a name with a quote", {m_server.server().tableFilesURL()}, "Du\"nes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetServers(c.servers);
        QPTableDownloader download;
        download.downloadTable(Qv::PureString(c.package), 5);
        // Checked without stepping a frame: the refusal happens inside downloadTable itself.
        EXPECT_EQ(download.m_status, QPTableSizeDownloader::Failed);
        EXPECT_EQ(download.m_ErrorCode, -2);
        EXPECT_EQ(Str(download.m_errorMessageKey), "DOWNLOAD_ERROR_GENERAL");
        // The empty list is tested first, as servers[0] must exist for the prefix test. The size
        // query is tried just for the server rows, because it takes context IDs and would not see
        // the bad package name.
        if (c.servers.empty() || c.servers[0].rfind("http:", 0) == 0) {
            QPTableSizeDownloader query;
            query.getTablesSize(Ids({5}));
            EXPECT_EQ(query.m_status, QPTableSizeDownloader::Failed);
        }
    }
    // A body above 16384 bytes is refused before sending.
    SetServers({m_server.server().tableFilesURL()});
    // The name of 16400 letters alone exceeds the limit. No file is served for it, as the request
    // must not get that far.
    Publish(8, std::string(16400, 'a'), "", "x");
    QPTableSizeDownloader query;
    query.getTablesSize(Ids({8}));
    EXPECT_EQ(query.m_status, QPTableSizeDownloader::Failed);
    // Gives a request sent by mistake some frames to go out, so the empty list below means
    // something for all the cases above.
    Frames(5);
    EXPECT_TRUE(m_server.server().tableFileRequests().empty());
}

// The program's remote data names the table-file server by its path: it is
// asked on the web side of the server the client settings name, whatever
// its port; an address in upper case is the same https address.
TEST_F(TableFileServer, TheProgramsServerListFollowsTheServerTheClientSettingsName)
{
    ASSERT_EQ(VOZHandler::Get().LoadFromFile(Qv::PureString(ZZ_PROGRAM_DIR "/data/VOZData.qvp"), false, true), 1);
    // A copy, kept so that the list can be set again after the catalogue is emptied.
    const Qv::DynamicArray<Qv::String> listed = VOZHandler::Get().m_ContentServers;
    ASSERT_EQ(listed.getCount(), 1);
    // Its tables are not this test's.
    storetest::ForgetCatalogue();
    VOZHandler::Get().m_ContentServers = listed;
    // The digest of "x" does not fit the package, which does not matter here: a size query never
    // compares digests.
    Publish(2, "Harbour", Bytes(3000, 3), "x");
    {
        // No server named: nothing to ask.
        QPTableSizeDownloader query;
        query.getTablesSize(Ids({2}));
        EXPECT_EQ(query.m_status, QPTableSizeDownloader::Failed);
    }
    const std::string origin = m_server.server().errorReportHost();
    // On that port the query below could succeed even if the port of the named server were
    // ignored.
    ASSERT_EQ(origin.find(":47443"), std::string::npos) << "the test server has a port of its own";
    // The listed entry is just a path; naming this host is what makes it an address that can be
    // asked.
    PlatformLib::SetErrorReportHost(Qv::PureString(origin.c_str()));
    {
        QPTableSizeDownloader query;
        query.getTablesSize(Ids({2}));
        ASSERT_TRUE(Run(query));
        EXPECT_EQ(query.m_status, QPTableSizeDownloader::Done);
        EXPECT_EQ(query.m_size, 3000);
    }
    std::string upper = m_server.server().tableFilesURL();
    upper.replace(0, 8, "HTTPS://");
    SetServers({upper});
    // Cleared so that the answer has to come from the listed address itself.
    PlatformLib::SetErrorReportHost(Qv::PureString(""));
    QPTableSizeDownloader query;
    query.getTablesSize(Ids({2}));
    ASSERT_TRUE(Run(query));
    EXPECT_EQ(query.m_status, QPTableSizeDownloader::Done);
    // The two finished queries account for both requests; the one without a server sent nothing.
    EXPECT_EQ(m_server.server().tableFileRequests().size(), 2u);
}

TEST_F(TableFileServer, TheOlderDownloaderSendsNoFileSizeOnlyAndKeepsNoCode)
{
    const std::string package = Bytes(3000, 2);
    Publish(4, "Quarry", package, package);
    // This downloader takes the package name without a context ID, and its body ends after the
    // offset.
    TableDownloader download;
    download.downloadTable(Qv::PureString("Quarry"));
    ASSERT_TRUE(Run(download));
    EXPECT_EQ(download.m_status, QPTableSizeDownloader::Done);
    EXPECT_EQ(download.GetBody(), "{\n\"productId\": \"Quarry\",\n\"offset\": 0\n}\n");
    EXPECT_TRUE(zztest::readFile(Library("Quarry.qvp")) == package);
    EXPECT_EQ(download.m_ErrorCode, -1);
}

// --- size queries

TEST_F(TableFileServer, ASizeQuerySendsTheNamesOfTheTablesInTheCatalogueAndAnswersTheirTotal)
{
    // 3 << 20 is 3145728 and 4 << 20 is 4194304; together they make the 7340032 expected below.
    Publish(2, "Harbour", Bytes(3 << 20, 1), "x");
    Publish(3, "Ember", Bytes(4 << 20, 2), "x");
    GameServerTool::TableFileSettings settings;
    // Sends the reply in pieces of one byte, so the total also has to survive being cut.
    settings.chunk = 1;
    m_server.server().setTableFileSettings(settings);
    QPTableSizeDownloader query;
    // No table has the ID 77. It is left out of the body without failing the query, and the other
    // names keep the order of the IDs.
    query.getTablesSize(Ids({2, 77, 3}));
    EXPECT_EQ(query.GetBody(),
              "{\n\"productId\": [\"Harbour\",\"Ember\"],\"offset\": 0\n,\"fileSizeOnly\": 1\n}\n");
    ASSERT_TRUE(Run(query));
    EXPECT_EQ(query.m_status, QPTableSizeDownloader::Done);
    EXPECT_EQ(query.m_size, 7340032);
    const auto requests = m_server.server().tableFileRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].products, (std::vector<std::string>{"Harbour", "Ember"}));
    EXPECT_TRUE(requests[0].sizeOnly);
}

TEST_F(TableFileServer, ANameWithAQuoteArrivesEscapedAndTheServerReadsIt)
{
    // The name ends in a backslash, which without escaping would swallow the closing quote of the
    // JSON string. Nothing is served under it, so the query is bound to fail after the server has
    // read the body.
    Publish(6, "Odd\"Name\\", "", "x");
    QPTableSizeDownloader query;
    query.getTablesSize(Ids({6}));
    ASSERT_TRUE(Run(query));
    // The server read the body and knows no such package.
    EXPECT_EQ(query.m_status, QPTableSizeDownloader::Failed);
    const auto requests = m_server.server().tableFileRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The decoded name equals the published one, so escaping and reading undo each other.
    EXPECT_EQ(requests[0].products, std::vector<std::string>{"Odd\"Name\\"});
}

TEST(TableFileRequestBody, TheServerReadsOnlyWellFormedRequests)
{
    struct Case {
        const char* body;
        bool good;
    };
    // The first row has the layout the downloader sends. The bad ones lack an offset, carry an
    // unknown key, leave a quote open, have a negative offset, or are no object at all.
    const Case cases[] = {
        {"{\n\"productId\": \"A\",\n\"offset\": 5\n,\"fileSizeOnly\": 0\n}\n", true},
        {"{\"productId\": [\"A\",\"B\\u0041\"],\"offset\": 0,\"fileSizeOnly\": 1}", true},
        {"{\"productId\": \"A\"}", false},
        {"{\"productId\": \"A\", \"offset\": 1, \"more\": 2}", false},
        {"{\"productId\": \"A, \"offset\": 1}", false},
        {"{\"productId\": \"A\", \"offset\": -1}", false},
        {"[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        GameServerTool::TableFileRequest request;
        EXPECT_EQ(GameServerTool::parseTableFileRequest(c.body, request), c.good);
    }
    GameServerTool::TableFileRequest request;
    ASSERT_TRUE(GameServerTool::parseTableFileRequest("{\"productId\": [\"A\",\"B\\u0041\"],\"offset\": 0}", request));
    EXPECT_EQ(request.products, (std::vector<std::string>{"A", "BA"}));
}

} // namespace tablefileservertest
