// The table download from country mirror lists against our game server's
// mirrors: the mirror choice from the download configuration, the size
// question, resumed and retried transfers, the digest and name checks before
// anything is fetched or installed, purchase groups, cancelling, the error
// boxes and the events with the error list.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/Store/SmartDownloadTableProcess.h"
#include "Process/Store/StoreDownloadServices.h"
#include "Process/Store/UpdateTableProcess.h"
#include "Process/Store/DeleteTableProcesses.h"
#include "Process/Store/StoreEntitlements.h"
#include "storekit.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "base/simplememoryfilesystem.h"
#include "platform_glue.h"
#include "preview_table_info.h"
#include "qvpackwriter.h"
#include "src/Process/PlatformLib/Net/net_test_download.h"
#include "string_table.h"
#include "support/engineenvironment.h"
#include "support/gameserver/testgameserver.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"


namespace {

// The engine's global file system reads the packages the catalogue scans.
::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

using PlatformLib::PPtr;

// Qv strings may hold a null character pointer, and building a std::string from null is undefined,
// so null becomes an empty string. The explicit length keeps the copy from depending on a
// terminating zero.
std::string Str(const Qv::PureString& text)
{
    return text.chars() ? std::string(text.chars(), static_cast<size_t>(text.length())) : std::string();
}

// Gives the lower-case hex digest that Publish() stores in a record's SHA256 field: 64 characters
// for 32 digest bytes.
std::string HexSha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // High half of the byte first, so 0x0A is written as "0a"; the leading zero stays and the
        // text has a fixed length.
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// A fingerprinted table package: `payload` pseudo-random bytes and the
// description of the context id.
std::string TablePackage(int contextId, size_t payload, unsigned seed)
{
    // The description becomes a member of the package. Its contextId line ties the package to the
    // published record of the same id when the catalogue is merged, so both must be made from the
    // same number.
    QvpTool::MemberDesc description;
    description.name = "meta/table.cfg";
    const std::string text = "name=Store Table " + std::to_string(contextId) + "\ncontextId=" +
                             std::to_string(contextId) + "\nversion=1\n";
    description.data.assign(text.begin(), text.end());
    return net_test::MakePackage(payload, seed, {description});
}

// A strict reader of one JSON value: true when the whole text is one.
class JsonCheck {
public:
    // Reads one value, then demands that nothing but white space follows it. For "{}x" the value
    // ends at position 2 while the text has 3 characters, so the answer is false.
    static bool Valid(const std::string& text)
    {
        JsonCheck check{text};
        return check.Value() && check.Space() == text.size();
    }

private:
    explicit JsonCheck(const std::string& text) : m_Text(text) {}
    // Skips white space and gives the new position. Take() and Valid() both use that result, so
    // blanks between tokens never matter.
    size_t Space()
    {
        while (m_At < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_At])))
            ++m_At;
        return m_At;
    }
    // Consumes the character only when it is the next one after white space. On a mismatch the
    // position moves past the blanks but not past the character, so a caller can try another one.
    bool Take(char c)
    {
        if (Space() < m_Text.size() && m_Text[m_At] == c) {
            ++m_At;
            return true;
        }
        return false;
    }
    // Reads a quoted string including both quotes. Raw control characters below 0x20 are refused,
    // as JSON demands that they be escaped.
    bool String()
    {
        if (!Take('"'))
            return false;
        while (m_At < m_Text.size() && m_Text[m_At] != '"') {
            if (static_cast<unsigned char>(m_Text[m_At]) < 0x20)
                return false;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. With a backslash as the last character the position lands beyond the text,
            // and the final comparison then reports an unclosed string.
            m_At += m_Text[m_At] == '\\' ? 2 : 1;
        }
        return m_At++ < m_Text.size();
    }
    // Reads the rest of an object or array whose opening bracket Value() has already taken. With
    // object set, each element needs a string and a colon before its value.
    bool List(char close, bool object)
    {
        if (Take(close))
            return true;
        // The empty list was answered above, so from here at least one element must come, and
        // another one after each comma. "[1,]" fails because Value() finds no token in front of
        // the bracket.
        do {
            if (object && (!String() || !Take(':')))
                return false;
            if (!Value())
                return false;
        } while (Take(','));
        return Take(close);
    }
    // Calls itself through List() for nested values. What is no object, array or string must be a
    // run of letters, digits and minus signs, which covers words such as true and null and whole
    // numbers; an empty run is a failure.
    bool Value()
    {
        if (Take('{'))
            return List('}', true);
        if (Take('['))
            return List(']', false);
        Space();
        if (m_At < m_Text.size() && m_Text[m_At] == '"')
            return String();
        const size_t start = m_At;
        while (m_At < m_Text.size() && (std::isalnum(static_cast<unsigned char>(m_Text[m_At])) || m_Text[m_At] == '-'))
            ++m_At;
        return m_At > start;
    }

    const std::string& m_Text;
    size_t m_At = 0;
};

// Stands in for the online configuration the download process asks for its mirrors. The text is
// read afresh on each call, so a test can change it between two processes without registering the
// object again.
class TestOnlineConfig : public cQGSOnlineConfigBase {
public:
    Qv::String GetDownloadConfig() override { return Qv::String(text.c_str()); }
    std::string text;
};

// Keeps the table downloads' start and finish events in the order they arrive, so tests can check
// both which tables were tried and how often.
struct EventLog {
    std::vector<int> started;
    struct Finished {
        int table;
        int code;
        std::string text;
    };
    std::vector<Finished> finished;

    void OnStarted(cObjectPtr object)
    {
        // The static casts here and in OnFinished hold because SetUp() registers each handler for
        // exactly the one event type it casts to. The fields are copied out, so nothing refers to
        // the event object afterwards.
        started.push_back(static_cast<cZoruzozSmartTableDownloadStartedEvent*>(object.m_Object)->m_TableContextID);
    }
    void OnFinished(cObjectPtr object)
    {
        const auto* event = static_cast<cZoruzozSmartTableDownloadFinishedEvent*>(object.m_Object);
        finished.push_back({event->m_TableContextID, event->m_ErrorCode, event->m_Text});
    }
};

// The messages the box texts are checked against. %n takes the number, so "Size %n MB" is shown as
// "Size 5 MB", and %% stands for one percent sign.
const char* const kTexts = "<UTF-8>\n"
                           "[PLEASEWAIT]{Please wait}\n"
                           "[DOWNLOADING_TABLE]{Downloading %n%%}\n"
                           "[DOWNLOAD_SIZE_WARNING_MB]{Size %n MB}\n"
                           "[DOWNLOAD_ERROR_GENERAL]{Download failed}\n"
                           "[DOWNLOAD_UNKNOWN_ERROR]{Unknown error}\n"
                           "[GO_ONLINE]{Go online}\n";

// Runs real transfers between the download process and a game server started for the test, on
// temporary folders. Much of what SetUp() changes is global (data folder, string table,
// configuration, country, driver certificate), so a new global setting there needs its counterpart
// in TearDown().
class SmartDownload : public MsgBoxFixture {
protected:
    // Static because it runs inside the initializer of m_server, while the fixture object is still
    // under construction.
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
        // The old folder is remembered before the switch to the temporary one, so that TearDown()
        // can put it back.
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_state.path().c_str()));
        std::filesystem::create_directories(m_state.file("Library"));
        // An instance left by an earlier test goes away once the data folder points at the
        // temporary directory. TearDown() deletes it again, so that the next test does not inherit
        // this one's.
        delete PlatformLib::System::GetIfCreated();
        ASSERT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
        // The transfers use https, and the driver must accept the certificate of the test server;
        // without its CA file each request would be refused.
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_server.clientSettings().caFile.c_str()));
        m_online.SetInternet(true);
        m_texts = kTexts;
        m_files.setNMaxOpenedFiles(2);
        m_files.addEntry(Qv::PureString("store_eng.lst"), m_texts.data(), Qv::s32(m_texts.size()));
        // The program reads its messages through the global instance pointer. The previous table
        // is kept so that the pointer does not outlive m_table, which dies with the fixture.
        m_savedTable = StringTable::sInstance;
        m_table.addFile(m_files, Qv::PureString("store"), true, false);
        StringTable::sInstance = &m_table;
        // Two mirrors for HU, matching the country set below. Tests that need another list call
        // SetMirrors() again or write the configuration text themselves before they start a
        // process.
        SetMirrors({"eu1", "eu2"}, {"HU"});
        cQGSOnlineConfigBase::SetCurrent(&m_config);
        cSmartDownloadTableProcess::SetCountryForTests(Qv::PureString("HU"));
        StoreDownloadServices::Start();
        // The handlers point into m_events, a member of this fixture, so TearDown() must
        // unregister them before the fixture goes.
        m_started.Register(cZoruzozSmartTableDownloadStartedEvent::s_ClassRTI.GetEvent(),
                           Qv::Delegate<void(cObjectPtr)>::create<&EventLog::OnStarted>(&m_events));
        m_finished.Register(cZoruzozSmartTableDownloadFinishedEvent::s_ClassRTI.GetEvent(),
                            Qv::Delegate<void(cObjectPtr)>::create<&EventLog::OnFinished>(&m_events));
        initializeTableInfo();
    }

    void TearDown() override
    {
        // Unregistering comes first, so the stopping of services and boxes below can add nothing
        // to the log.
        m_started.Unregister();
        m_finished.Unregister();
        StoreDownloadServices::Stop();
        cSmartDownloadTableProcess::SetCountryForTests(Qv::PureString(""));
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        PlatformLib::SetErrorReportHost(Qv::PureString(""));
        MsgBoxFixture::TearDown();
        storetest::ForgetCatalogue();
        StringTable::sInstance = m_savedTable;
        // Default settings end the cuts, failures and slow rates a test has set. Transfers still
        // under way are cancelled before the driver loses its certificate file.
        m_server.server().setMirrorSettings(GameServerTool::MirrorSettings());
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        delete PlatformLib::System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
        Qv::resetFileKey();
    }

    std::string MirrorURL(const std::string& name) { return m_server.server().mirrorURL(name) + "iOS_tov_kor2/DLC/"; }

    // One group of mirrors for the countries.
    void SetMirrors(const std::vector<std::string>& mirrors, const std::vector<std::string>& countries)
    {
        // Builds the configuration's own syntax. For the countries {"HU"} and two mirrors the
        // result is one group: Countries = [ HU ] and Default = [ with both addresses in quotes ].
        // The order of the mirrors is kept.
        std::string text = "Urls = [ { Countries = [";
        for (const std::string& country : countries)
            text += " " + country;
        text += " ] Default = [";
        for (const std::string& mirror : mirrors)
            text += " \"" + MirrorURL(mirror) + "\"";
        text += " ] } ]\n";
        m_config.text = text;
    }

    // The package in the server's content folder and its record in the
    // remote data, then the catalogue merged again.
    cPreviewTableInfo& Publish(int contextId, const std::string& package, int group = -1,
                               const std::string& fileName = "")
    {
        // A file name given by the caller goes into the record only; no package is then written to
        // the content folder. That is how a test publishes a name the download must refuse.
        const std::string name = fileName.empty() ? "StoreTable" + std::to_string(contextId) + ".qvp" : fileName;
        if (fileName.empty()) {
            EXPECT_TRUE(zztest::writeFile(m_content.file(name), package));
        }
        VOZHandler::Get().m_PreviewTableInfos.add(new cPreviewTableInfo());
        // The reference is to the record itself, so a caller can still change it, for example
        // clear the digest or set a newer version. Nothing is merged here: the change must come
        // before the test calls Merge().
        cPreviewTableInfo& preview = *VOZHandler::Get().m_PreviewTableInfos.last();
        preview.ContextID = contextId;
        preview.GUIIndex = contextId;
        preview.GroupID = group;
        preview.FileName = Qv::String(name.c_str());
        // Cuts the four characters of the extension: "StoreTable41.qvp" becomes "StoreTable41". A
        // name given by a test therefore needs at least four characters.
        preview.PackageName = Qv::String(name.substr(0, name.size() - 4).c_str());
        // The digest is taken from the bytes passed in, not from the file on the mirror. A test
        // can replace the file later and so make the two differ.
        preview.SHA256 = Qv::String(HexSha256(package).c_str());
        return preview;
    }

    void Merge()
    {
        // The packages on disk are scanned before the holder is initialised, so that the merged
        // entries see files a test has just put into the library folder.
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }

    std::string Installed(int contextId) const
    {
        // Gives the bytes of the package under its final name. Tests compare with an empty string
        // to say that nothing was installed; a partial transfer lies beside it under ".tmp" and
        // does not count here.
        return zztest::readFile(m_state.file("Library/StoreTable" + std::to_string(contextId) + ".qvp"));
    }

    // Creates the process through the base class's factory, as the program does, and checks that
    // the smart kind comes out. Note that errorBox is the inverse of the parameter m_noErrorBox.
    PPtr<cSmartDownloadTableProcess> Start(int contextId, bool confirm, bool errorBox = true, bool progress = false)
    {
        cZoruzozDownloadTableProcess::sParams params;
        params.m_tableContextID = contextId;
        params.m_confirmSize = confirm;
        params.m_noErrorBox = !errorBox;
        params.m_showProgress = progress;
        params.m_progressCallback = Qv::Delegate<void(float)>::create<&SmartDownload::OnProgress>(this);
        cZoruzozDownloadTableProcess* process = cZoruzozDownloadTableProcess::Create(params);
        auto* smart = dynamic_cast<cSmartDownloadTableProcess*>(process);
        EXPECT_NE(smart, nullptr);
        return PPtr<cSmartDownloadTableProcess>(smart);
    }

    void OnProgress(float fraction) { m_progress.push_back(fraction); }

    // Frames (with real time for the transfers) until the process ended or a
    // box with that button shows; false on time-out.
    bool RunUntil(PlatformLib::Process& process, const std::string& button = "", double seconds = 60.0)
    {
        // The steady clock keeps the limit right when the system time is changed during a run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            // Only a call without a button waits for the end. When a button is named, the end of
            // the process is not looked at, and a box that never comes costs the whole time limit
            // before false is returned.
            if (process.IsEnded() && button.empty())
                return true;
            if (!button.empty() && m_Layer->m_Shown)
                for (const std::string& shown : m_Layer->m_Buttons)
                    if (shown.rfind(button + ":", 0) == 0)
                        return true;
            // Transfers run in real time, so the loop gives them a millisecond between frames
            // instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    bool HasLogEvent(const cSmartDownloadTableProcess& process, int event) const
    {
        // The source is compared as well as the code, because entries of other sources may carry
        // the same number.
        for (const auto& entry : process.GetErrors().m_Entries)
            if (entry.Source == cSmartDownloadTableProcess::SourceLogEvent && entry.Code == event)
                return true;
        return false;
    }

    std::vector<std::string> EntryTexts(const cSmartDownloadTableProcess& process) const
    {
        std::vector<std::string> texts;
        for (const auto& entry : process.GetErrors().m_Entries) {
            std::string text;
            // Keeps the low seven bits of each unit. That is exact for ASCII, which is what the
            // tests search for; other characters turn into arbitrary ones.
            for (Qv::s32 i = 0; i < entry.Text.length(); ++i)
                text += static_cast<char>(entry.Text.units()[i] & 0x7F);
            texts.push_back(text);
        }
        return texts;
    }

    bool HasEntryText(const cSmartDownloadTableProcess& process, const std::string& part) const
    {
        for (const std::string& text : EntryTexts(process))
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    // The order of declaration matters: m_server is initialised with the path of m_content, and
    // members are built from top to bottom. In the reverse order of destruction the server goes
    // before the folder it serves.
    zztest::TempDir m_content;
    zztest::TestGameServer m_server{Options(m_content.path())};
    zztest::TempDir m_state;
    zztest::FakeOnlineServices m_online;
    Qv::String m_dataBefore;
    std::string m_texts;
    Qv::SimpleMemoryFileSystem m_files;
    StringTable m_table;
    StringTable* m_savedTable = nullptr;
    TestOnlineConfig m_config;
    EventLog m_events;
    PlatformLib::EventHandler<void(cObjectPtr)> m_started;
    PlatformLib::EventHandler<void(cObjectPtr)> m_finished;
    // Fractions reported through OnProgress(), in order. They collect over all attempts of a
    // process until a test clears them.
    std::vector<float> m_progress;
};

TEST_F(SmartDownload, ACutTransferIsRetriedAndResumedAndTheTableBecomesStartable)
{
    const std::string package = TablePackage(41, 3u << 20, 1);
    ASSERT_FALSE(package.empty());
    Publish(41, package);
    Merge();
    ASSERT_FALSE(gTableInfoHolder.FindTableInfoPtrByContextID(41)->IsStartable());
    // With a single mirror the cut transfer cannot continue on a second one, so the attempt has to
    // fail and show its box.
    SetMirrors({"eu1"}, {"HU"});
    GameServerTool::MirrorSettings cut;
    // The mirror stops after 1 MiB of a package whose payload is 3 MiB.
    cut.cutAfter["eu1"] = 1 << 20;
    m_server.server().setMirrorSettings(cut);

    PPtr<cSmartDownloadTableProcess> process = Start(41, false);
    ASSERT_TRUE(RunUntil(*process, "MBRETRY"));
    EXPECT_EQ(m_Layer->m_Text, "Download failed");
    EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBRETRY:0", "MBCANCEL:1"}));
    // The error code is already readable while the box is open; a successful retry sets it back to
    // 0 below.
    EXPECT_EQ(process->GetErrorCode(), -30);
    // The first megabyte waits in the temporary file; nothing is installed.
    EXPECT_EQ(zztest::readFile(m_state.file("Library/StoreTable41.qvp.tmp")).size(), 1u << 20);
    EXPECT_EQ(Installed(41), "");

    m_server.server().setMirrorSettings(GameServerTool::MirrorSettings());
    // Without this the first report would be one from the cut attempt and would prove nothing
    // about resuming.
    m_progress.clear();
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_FALSE(process->HasError());
    // The comparison stands inside EXPECT_TRUE so that a failure does not print megabytes of
    // package bytes.
    EXPECT_TRUE(Installed(41) == package);
    EXPECT_FALSE(std::filesystem::exists(m_state.file("Library/StoreTable41.qvp.tmp")));
    // Resumed: the first report is already past the megabyte kept.
    ASSERT_FALSE(m_progress.empty());
    // 1 MiB of a little more than 3 MiB is just under a third, so a resumed transfer begins near
    // 0.333. One that began again would report a far smaller value first.
    EXPECT_GT(m_progress.front(), 0.33f);
    EXPECT_EQ(m_progress.back(), 1.0f);
    EXPECT_TRUE(HasLogEvent(*process, 3));
    // One start but two finishes: the retry of a failed transfer goes on with the same start,
    // while each attempt reports its own outcome, first -30 and then 0.
    EXPECT_EQ(m_events.started, (std::vector<int>{41}));
    ASSERT_EQ(m_events.finished.size(), 2u);
    EXPECT_EQ(m_events.finished[0].code, -30);
    EXPECT_EQ(m_events.finished[1].table, 41);
    EXPECT_EQ(m_events.finished[1].code, 0);
    EXPECT_EQ(m_events.finished[1].text, "");
    // The rescanned catalogue has the table.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(41);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->IsStartable());
    EXPECT_TRUE(entry->owned);
}

TEST_F(SmartDownload, TheFailureEventCarriesTheErrorListAsJSONInOrder)
{
    Publish(42, TablePackage(42, 1000, 2));
    Merge();
    GameServerTool::MirrorSettings failing;
    // Both configured mirrors fail, so there is no other one to fall back to and the process must
    // end with an error.
    failing.failing = {"eu1", "eu2"};
    m_server.server().setMirrorSettings(failing);
    PPtr<cSmartDownloadTableProcess> process = Start(42, false, false);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), -30);
    ASSERT_EQ(m_events.finished.size(), 1u);
    const std::string& json = m_events.finished[0].text;
    ASSERT_FALSE(json.empty());
    EXPECT_TRUE(JsonCheck::Valid(json)) << json;
    // The same text without its last brace must be refused. This shows that the checker can fail
    // at all, so that the line above means something.
    EXPECT_FALSE(JsonCheck::Valid(json.substr(0, json.size() - 1)));
    EXPECT_EQ(json.rfind("{ \"Events\": [", 0), 0u);
    // The mirror download's failure (source 5), then the message entry -30.
    const size_t download = json.find("\"Source\": \"5\", \"Code\": \"-10\"");
    const size_t general = json.find("\"Code\": \"-30\"");
    // The blank after the 5 keeps this from finding a longer number such as 50.
    const size_t configured = json.find("LogEvent 5 ");
    ASSERT_NE(download, std::string::npos);
    ASSERT_NE(general, std::string::npos);
    ASSERT_NE(configured, std::string::npos);
    // Positions in the text stand for the order of the entries: the logged event, then the
    // mirror's failure, then the general message.
    EXPECT_LT(configured, download);
    EXPECT_LT(download, general);
    EXPECT_NE(json.find("Download failed"), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 3), "] }");
}

TEST_F(SmartDownload, TheSizeQuestionShowsWholeMegabytesCutDownAndAtLeastOne)
{
    struct Case {
        size_t payload;
        const char* text;
    };
    // 300 KiB is less than one megabyte and would be cut to 0, so it is raised to 1. 59 MiB / 10
    // is 5.9 MiB and is cut to 5, where rounding would give 6.
    const Case cases[] = {{300u << 10, "Size 1 MB"}, {(59u << 20) / 10, "Size 5 MB"}};
    int id = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Publish(id, TablePackage(id, c.payload, 3));
        Merge();
        PPtr<cSmartDownloadTableProcess> process = Start(id, true);
        ASSERT_TRUE(RunUntil(*process, "GUI_NO"));
        EXPECT_EQ(m_Layer->m_Text, c.text);
        EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"GUI_YES:0", "GUI_NO:1"}));
        // Answers with the number behind the button's name: 1 is "GUI_NO" here.
        m_Layer->Answer(1);
        ASSERT_TRUE(RunUntil(*process));
        // "GUI_NO": cancelled, no error box and nothing fetched.
        EXPECT_EQ(process->GetErrorCode(), -3);
        EXPECT_EQ(process->GetErrorBox(), nullptr);
        EXPECT_EQ(Installed(id), "");
        // A few more frames give an unwanted error box the chance to appear before its absence is
        // checked.
        Frames(5);
        EXPECT_FALSE(m_Layer->m_Shown);
        // Each case publishes a table of its own, so the second size cannot come from the first
        // record.
        ++id;
    }
}

TEST_F(SmartDownload, TheConfigurationChoosesTheMirrorsOfTheCountry)
{
    // One configuration text with the player's country, the expected error code, the mirrors in
    // their expected order and the reason in the error list. An empty detail means that no reason
    // is checked.
    struct Case {
        const char* name;
        std::string text;
        const char* country;
        int code;
        std::vector<std::string> urls;
        const char* detail;
    };
    const std::string a = "https://a.example/DLC/";
    const std::string b = "https://b.example/DLC/";
    const std::string c = "https://c.example/DLC/";
    // Writes one group with one address. The countries go in as they stand, so "US CA" gives two
    // of them.
    auto group = [](const std::string& countries, const std::string& url) {
        return "{ Countries = [ " + countries + " ] Default = [ \"" + url + "\" ] }";
    };
    // Table 99 is never published, so a row with usable mirrors still ends with -11, after the
    // list was built and before a transfer. The rows also show that country names match without
    // regard to case ("hu" finds HU), that http is left out, that a port above 65535, a missing
    // host or a blank in the host drops the address, and that a path is joined to the named server
    // with a single slash.
    const Case cases[] = {
        {"country match", "Urls = [ " + group("US CA", a) + group("HU DE", b) + " ]", "hu", -11, {b}, "Table 99 not found"},
        {"Other matches OTHER", "Urls = [ " + group("US", a) + group("Other", b) + " ]", "HU", -11, {b},
         "Table 99 not found"},
        {"the later OTHER wins", "Urls = [ " + group("OTHER", a) + group("OTHER", b) + " ]", "HU", -11, {b},
         "Table 99 not found"},
        {"DEFAULT after OTHER changes nothing", "Urls = [ " + group("OTHER", a) + group("DEFAULT", b) + " ]", "HU",
         -11, {a}, "Table 99 not found"},
        {"an http mirror is skipped",
         "Urls = [ { Countries = [ HU ] Default = [ \"http://plain.example/\" \"" + c + "\" ] } ]", "HU", -11, {c},
         "Table 99 not found"},
        {"HTTPS in upper case, malformed addresses and a path on the named server",
         "Urls = [ { Countries = [ HU ] Default = [ \"HTTPS://d.example/DLC/\" \"https://bad.example:99999/DLC/\" "
         "\"https:///DLC/\" \"https://two words/\" \"/mirror/x/DLC/\" ] } ]",
         "HU", -11, {"https://d.example/DLC/", "https://gs.example:4000/mirror/x/DLC/"}, "Table 99 not found"},
        {"no match and no default", "Urls = [ " + group("US", a) + " ]", "HU", -5, {}, "URL list is empty"},
        {"no Urls", "Mirrors = [ " + group("HU", a) + " ]", "HU", -11, {}, "Urls not found"},
        {"text that does not parse", "Urls = [ { Countries = [ HU ", "HU", -100, {}, ""},
    };
    // The client settings name our server's web side.
    PlatformLib::SetErrorReportHost(Qv::PureString("https://gs.example:4000/"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_config.text = k.text;
        cSmartDownloadTableProcess::SetCountryForTests(Qv::PureString(k.country));
        PPtr<cSmartDownloadTableProcess> process = Start(99, true, false);
        ASSERT_TRUE(RunUntil(*process));
        EXPECT_EQ(process->GetErrorCode(), k.code);
        // The mirror list stays readable after the process has ended, so the choice can be
        // compared directly. The order counts, because vectors are compared element by element.
        std::vector<std::string> urls;
        for (const Qv::IString& url : process->GetDownloadParams().mirrors)
            urls.push_back(Str(url));
        EXPECT_EQ(urls, k.urls);
        for (const std::string& url : k.urls)
            EXPECT_TRUE(HasEntryText(*process, "LogEvent [6: URL: " + url + "]"));
        if (*k.detail) {
            EXPECT_TRUE(HasEntryText(*process, std::string(": ") + k.detail + "]")) << k.detail;
        }
    }
}

// The program's own mirrors are paths on our game server's web side: while
// no game server is named (offline) they are left out without a warning
// each, and the failure says why the list is empty; a malformed address is
// still reported.
TEST_F(SmartDownload, PathMirrorsWithoutANamedServerAreLeftOutQuietly)
{
    PlatformLib::SetErrorReportHost(Qv::PureString(""));
    m_config.text = "Urls = [ { Countries = [ OTHER ] Default = [ \"/mirror/a/DLC/\" \"/mirror/b/DLC/\" ] } ]";
    // The capture covers both runs of this test, so the counts at the end include the log lines of
    // the first process too.
    zztest::LogCapture log(Qv::log);
    PPtr<cSmartDownloadTableProcess> process = Start(99, true, false);
    ASSERT_TRUE(RunUntil(*process));
    // Path mirrors without a server leave an empty list, which ends with the same code as a
    // configuration without a group for the country.
    EXPECT_EQ(process->GetErrorCode(), -5);
    EXPECT_TRUE(process->GetDownloadParams().mirrors.isEmpty());
    EXPECT_TRUE(HasEntryText(*process, ": URL list is empty (no game server is named for its paths)]"));
    EXPECT_EQ(log.countContaining("is no https address"), 0);

    m_config.text = "Urls = [ { Countries = [ OTHER ] Default = [ \"/mirror/a/DLC/\" \"http://plain.example/\" ] } ]";
    // The second run mixes a path with a plain http address: only the http one is worth a warning,
    // and the path still causes none.
    process = Start(99, true, false);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(log.countContaining("mirror http://plain.example/ is no https address"), 1);
    EXPECT_EQ(log.countContaining("mirror /mirror/a/DLC/"), 0);
}

TEST_F(SmartDownload, AnEmptyMirrorListShowsAnErrorBoxWithOK)
{
    // The only group is for US while the fixture's country is HU, and there is no OTHER group. No
    // mirror is left, and a retry could not change that, so the box has just the OK button.
    m_config.text = "Urls = [ { Countries = [ US ] Default = [ \"https://a.example/\" ] } ]";
    PPtr<cSmartDownloadTableProcess> process = Start(99, true);
    ASSERT_TRUE(RunUntil(*process, "MBOK"));
    EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBOK:0"}));
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), -5);
}

TEST_F(SmartDownload, AnErrorBoxThatGoesWithoutAChoiceEndsTheDownload)
{
    // Table 97 is not published and the size is not asked, so the process fails at the lookup and
    // offers a retry. That gives this test a box without a transfer.
    PPtr<cSmartDownloadTableProcess> process = Start(97, false);
    ASSERT_TRUE(RunUntil(*process, "MBRETRY"));
    ASSERT_NE(process->GetErrorBox(), nullptr);
    // Closed by someone else: no answer will ever come.
    process->GetErrorBox()->Cancel();
    // A process that kept waiting for the choice would run into the time limit here. It has to
    // notice that its box is gone and keep the error it already had.
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), -11);
}

TEST_F(SmartDownload, AMissingTableWithoutConfirmationOffersRetryUntilCancelled)
{
    PPtr<cSmartDownloadTableProcess> process = Start(98, false);
    ASSERT_TRUE(RunUntil(*process, "MBRETRY"));
    m_Layer->Answer(0);
    // Lets the first box go away. RunUntil() looks at the box shown and could otherwise take the
    // old one for the second.
    Frames(3);
    ASSERT_TRUE(RunUntil(*process, "MBRETRY"));
    // Button 1 is the cancel button. The process then ends with the code of the last failure, not
    // with the -3 of a cancelled question or transfer.
    m_Layer->Answer(1);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), -11);
    EXPECT_TRUE(HasLogEvent(*process, 3));
}

TEST_F(SmartDownload, PackagesOtherThanPublishedAreNeverInstalled)
{
    // The bytes on the mirror differ from the published digest.
    const std::string published = TablePackage(60, 5000, 4);
    Publish(60, published);
    // Replaces the file that Publish() wrote. The payload has the same size and only the seed
    // differs, so the size alone cannot give the difference away; the digest must.
    ASSERT_TRUE(zztest::writeFile(m_content.file("StoreTable60.qvp"), TablePackage(60, 5000, 5)));
    Merge();
    PPtr<cSmartDownloadTableProcess> process = Start(60, false, false);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), -30);
    EXPECT_FALSE(std::filesystem::exists(m_state.file("Library/StoreTable60.qvp")));
    // The temporary file must go as well: if it stayed, a later attempt would resume from bytes
    // that can never match the digest.
    EXPECT_FALSE(std::filesystem::exists(m_state.file("Library/StoreTable60.qvp.tmp")));
}

TEST_F(SmartDownload, RecordsWithoutDigestOrPlainNameAreRefusedBeforeAnyRequest)
{
    // An empty file name means the usual one made by Publish(), used for the row that lacks a
    // digest. The other rows have a valid digest, so only the name can be the reason for the
    // refusal.
    struct Case {
        const char* fileName;
        bool digest;
        const char* detail;
    };
    const Case cases[] = {
        {"", false, "has no digest"},
        {"sub/StoreTable.qvp", true, "has an invalid file name"},
        {"..qvp", true, "has an invalid file name"},
        {"../StoreTable.qvp", true, "has an invalid file name"},
        {".StoreTable.qvp", true, "has an invalid file name"},
        {"StoreTable.exe", true, "has an invalid file name"},
    };
    int id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string package = TablePackage(id, 100, 6);
        cPreviewTableInfo& preview = Publish(id, package, -1, c.fileName);
        // Must happen before Merge(), so that the catalogue is built from a record without a
        // digest.
        if (!c.digest)
            preview.SHA256 = Qv::String();
        Merge();
        // Both ways into the process are tried: with the size question, which needs a query first,
        // and without it, which would go straight to the transfer.
        for (bool confirm : {true, false}) {
            const size_t logBefore = m_server.logLines().size();
            PPtr<cSmartDownloadTableProcess> process = Start(id, confirm, false);
            ASSERT_TRUE(RunUntil(*process));
            EXPECT_EQ(process->GetErrorCode(), -11);
            EXPECT_TRUE(HasEntryText(*process, "Table " + std::to_string(id) + " " + c.detail));
            EXPECT_FALSE(HasLogEvent(*process, 9));
            EXPECT_FALSE(HasLogEvent(*process, 13));
            // The server writes a log line for what reaches it, so an unchanged count shows that
            // the refusal came before a mirror was asked.
            EXPECT_EQ(m_server.logLines().size(), logBefore);
        }
        ++id;
    }
}

TEST_F(SmartDownload, AGroupOfTwoFetchesTheOtherFirstAndAsksOnce)
{
    const std::string first = TablePackage(80, 2000, 7);
    const std::string second = TablePackage(81, 2000, 8);
    // The same group number, 5, makes the two tables one download.
    Publish(80, first, 5);
    Publish(81, second, 5);
    Merge();
    PPtr<cSmartDownloadTableProcess> process = Start(80, true);
    ASSERT_TRUE(RunUntil(*process, "GUI_YES"));
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    // The requested table 80 comes last: its companion 81 is fetched first, so the process ends on
    // the table the player asked for.
    EXPECT_EQ(m_events.started, (std::vector<int>{81, 80}));
    EXPECT_TRUE(Installed(80) == first);
    EXPECT_TRUE(Installed(81) == second);
    // One size query and one question for the group; each table's mirror
    // list has each mirror once.
    int queries = 0;
    int questions = 0;
    for (const auto& entry : process->GetErrors().m_Entries) {
        // Each comparison adds 1 or 0, so the two sums count the entries with code 8 and with code
        // 11.
        queries += entry.Source == 1 && entry.Code == 8;
        questions += entry.Source == 1 && entry.Code == 11;
    }
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(questions, 1);
    // Two mirrors after two tables: the list is not appended to for the second member, which would
    // give four.
    EXPECT_EQ(process->GetDownloadParams().mirrors.getCount(), 2);
}

TEST_F(SmartDownload, AGroupBringsOnlyTheMembersThePlayerOwns)
{
    // 82 and 83 share a purchase group, each a product of its own; only 82
    // was bought.
    const std::string bought = TablePackage(82, 2000, 11);
    const std::string other = TablePackage(83, 2000, 12);
    // The pairs carry pointers, so the packages are not copied into the loop's list.
    for (auto [id, package] : {std::pair<int, const std::string*>{82, &bought}, {83, &other}}) {
        cPreviewTableInfo& preview = Publish(id, *package, 6);
        // Unlike the group test above, each record has an offer of its own here. That makes the
        // two tables separate products although they share group 6.
        preview.OfferIDs.add().Type = 1;
        preview.OfferIDs[0].ID.format("com.zoruzoz.sample.table%n", Qv::fs32(id));
    }
    Merge();
    // Marks just table 82 as bought, on the merged entry. Table 83 stays as the catalogue made it.
    gTableInfoHolder.FindTableInfoPtrByContextID(82)->owned = true;
    PPtr<cSmartDownloadTableProcess> process = Start(82, false);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_EQ(m_events.started, (std::vector<int>{82}));
    EXPECT_TRUE(Installed(82) == bought);
    EXPECT_EQ(Installed(83), "");
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(83);
    EXPECT_FALSE(entry->owned);
    EXPECT_FALSE(entry->IsStartable());

    // Its package copied beside the bought one still does not own it.
    ASSERT_TRUE(zztest::writeFile(m_state.file("Library/StoreTable83.qvp"), other));
    Merge();
    EXPECT_FALSE(gTableInfoHolder.FindTableInfoPtrByContextID(83)->owned);
}

TEST_F(SmartDownload, ACompletePackageEndsWithoutQuestionOrTransfer)
{
    const std::string package = TablePackage(85, 3000, 9);
    Publish(85, package);
    ASSERT_TRUE(zztest::writeFile(m_state.file("Library/StoreTable85.qvp"), package));
    Merge();
    ASSERT_TRUE(gTableInfoHolder.FindTableInfoPtrByContextID(85)->IsStartable());
    // The stamp rises when the tables are rescanned; comparing with the value after Merge() counts
    // only what the process does.
    const Qv::s32 stamp = tableInfoStamp;
    PPtr<cSmartDownloadTableProcess> process = Start(85, true);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    // Event 10 ends this path. Event 11, which goes with the size question, and event 13 must both
    // be absent, although the process was started with confirmation.
    EXPECT_TRUE(HasLogEvent(*process, 10));
    EXPECT_FALSE(HasLogEvent(*process, 11));
    EXPECT_FALSE(HasLogEvent(*process, 13));
    // Local data and no newer version: rescanned.
    EXPECT_EQ(tableInfoStamp, stamp + 1);
}

TEST_F(SmartDownload, TheWaitBoxCancelDuringATransferEndsWithoutABox)
{
    Publish(86, TablePackage(86, 2u << 20, 10));
    Merge();
    GameServerTool::MirrorSettings slow;
    // Both mirrors are slowed, so a transfer of 2 MiB is still running when the cancel comes,
    // whichever mirror was chosen.
    slow.rates["eu1"] = 64 * 1024;
    slow.rates["eu2"] = 64 * 1024;
    m_server.server().setMirrorSettings(slow);
    PPtr<cSmartDownloadTableProcess> process = Start(86, false, true, true);
    // The progress box takes the wait box's place once the transfer runs
    // (the catalogue and the first bytes come at the machine's pace).
    const auto transferring = [&] {
        // Both conditions are needed: the step can change before the box has its new text, and the
        // answer below must reach the progress box and not the wait box before it.
        return process->GetStep() == cSmartDownloadTableProcess::Transferring &&
               m_Layer->m_Text.rfind("Downloading ", 0) == 0;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loop also stops when the process ends early, so a failure shows at once with its step
    // and box text and not after a minute.
    while (!transferring() && !process->IsEnded() && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(transferring()) << "step " << int(process->GetStep()) << ", box text '" << m_Layer->m_Text << "'";
    EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBCANCEL:1"}));
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntil(*process));
    // The same code as for "GUI_NO" at the size question: a cancel by the player is reported alike
    // before and during the transfer, and in neither case with an error box.
    EXPECT_EQ(process->GetErrorCode(), -3);
    EXPECT_TRUE(HasLogEvent(*process, 4));
    Frames(5);
    EXPECT_FALSE(m_Layer->m_Shown);
    EXPECT_EQ(Installed(86), "");
}

TEST_F(SmartDownload, OfflineWithoutAMessageTheErrorBoxSaysGoOnline)
{
    Publish(87, TablePackage(87, 1000, 11));
    Merge();
    m_online.SetInternet(false);
    GameServerTool::MirrorSettings deaf;
    // The size query fails on both mirrors, so the process has no message of its own. With the
    // internet marked as off, the box then uses the text for going online.
    deaf.failingMeta = {"eu1", "eu2"};
    m_server.server().setMirrorSettings(deaf);
    PPtr<cSmartDownloadTableProcess> process = Start(87, true);
    ASSERT_TRUE(RunUntil(*process, "MBRETRY"));
    EXPECT_EQ(m_Layer->m_Text, "Go online");
    // A retry before the confirmation asks for the same table again.
    m_server.server().setMirrorSettings(GameServerTool::MirrorSettings());
    m_Layer->Answer(0);
    // The retry repeats the size query, which now succeeds, so the process gets as far as the
    // question it had not reached before.
    ASSERT_TRUE(RunUntil(*process, "GUI_YES"));
    EXPECT_EQ(process->GetCurrentTable(), 87);
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    // Two starts, unlike the resumed transfer of table 41: a failure before the confirmation makes
    // the retry begin the table again.
    EXPECT_EQ(m_events.started, (std::vector<int>{87, 87}));
}

TEST_F(SmartDownload, ProgressChangesOncePerWholePercentAndEndsAtOne)
{
    Publish(88, TablePackage(88, 3u << 20, 12));
    Merge();
    PPtr<cSmartDownloadTableProcess> process = Start(88, false, true, true);
    ASSERT_TRUE(RunUntil(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    ASSERT_FALSE(m_progress.empty());
    // A percent or more between reports; only the end may come nearer to the
    // report before it.
    for (size_t i = 1; i < m_progress.size(); ++i) {
        // Reports are at least 0.01 apart, except that the closing 1.0 may follow sooner, for
        // example after 0.995. It must still be greater than the report before it, so 1.0 is not
        // sent twice.
        if (i + 1 == m_progress.size() && m_progress[i] == 1.0f)
            EXPECT_GT(m_progress[i], m_progress[i - 1]);
        else
            EXPECT_GE(m_progress[i] - m_progress[i - 1], 0.01f);
    }
    EXPECT_EQ(m_progress.back(), 1.0f);
}

// The program's own data: the remote data package lists the store tables
// that the content folder holds, and the default download configuration
// reaches them on our game server (here on its test port) for a player whose
// country the server has not told: the collection screen's download of a
// base table brings the table, and the catalogue can start it.
TEST_F(SmartDownload, TheProgramsRemoteDataAndContentGiveADownloadableBaseTable)
{
    const std::string content = std::string(ZZ_PROGRAM_DIR) + "/content";
    // A second server over the program's own content folder; the fixture's server only has the
    // test's temporary one.
    zztest::TestGameServer server(Options(content));
    ASSERT_TRUE(server.isRunning()) << server.startError();
    // From here the driver must accept this server's certificate instead of the one set in
    // SetUp(); TearDown() clears it in both cases.
    cUrlDriver::Get().SetCaFile(Qv::PureString(server.clientSettings().caFile.c_str()));
    ASSERT_EQ(VOZHandler::Get().LoadFromFile(Qv::PureString(ZZ_PROGRAM_DIR "/data/VOZData.qvp"), false, true), 1);
    Merge();
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(1);
    ASSERT_TRUE(entry);
    // Listed but not startable: the remote data knows the table, and no package is in the
    // temporary library yet.
    ASSERT_FALSE(entry->IsStartable());
    EXPECT_EQ(Str(entry->GetFileName(true)), "StoreTable1.qvp");

    // The default mirrors, on the server the client settings name, whatever
    // its port.
    m_config.text = PlatformLib::GameServerTelemetryParameters::kDataDownloadConfig_IOS;
    const std::string host = server.server().errorReportHost();
    // If the test server happened to use this port, the test could not tell a mirror taken from
    // the named server from one with a fixed port.
    ASSERT_EQ(host.find(":47443"), std::string::npos) << "the test server has a port of its own";
    PlatformLib::SetErrorReportHost(Qv::PureString(host.c_str()));
    // Removes the country set in SetUp(), so the default configuration has to offer mirrors
    // without knowing one.
    cSmartDownloadTableProcess::SetCountryForTests(Qv::PureString(""));

    // What the collection screen asks for a base table that is not there.
    cZoruzozDownloadTableProcess::sParams params;
    // Neither the confirmation nor the error box is set, so their defaults apply; the size
    // question below has to come from them.
    params.m_tableContextID = 1;
    params.m_showProgress = true;
    PPtr<cZoruzozDownloadTableProcess> process(cZoruzozDownloadTableProcess::Create(params));
    auto* smart = dynamic_cast<cSmartDownloadTableProcess*>(process.Get());
    ASSERT_NE(smart, nullptr);
    ASSERT_TRUE(RunUntil(*smart, "GUI_YES"));
    EXPECT_EQ(m_Layer->m_Text, "Size 1 MB");
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntil(*smart));
    EXPECT_EQ(process->GetErrorCode(), 0);
    // The default mirror is a path, and the logged address shows that it was joined to the host
    // named above, including its test port.
    EXPECT_TRUE(HasEntryText(*smart, "URL: " + host + "/mirror/ot1/iOS_tov_kor2/DLC/"));
    EXPECT_TRUE(Installed(1) == zztest::readFile(content + "/StoreTable1.qvp"));
    const Qv::SharedPointer<cTableInfoBase> after = gTableInfoHolder.FindTableInfoPtrByContextID(1);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->IsStartable());
    // The local server is destroyed at the end of this body, before TearDown() cancels transfers,
    // so the transfers are ended while it still exists.
    cUrlDriver::Get().CancelAll();
}

} // namespace

namespace {

// The update of a downloaded table: the download with its name and progress
// box and without its own rescan, then the rescan.
class TableUpdate : public SmartDownload {
protected:
    void TearDown() override
    {
        // The hook and the entitlements are global. They are cleared first, so that the catalogue
        // work in the base class's TearDown() no longer asks them.
        cTableInfoBase::SetOwnershipHook(nullptr);
        cStoreEntitlements::Get().Reset();
        SmartDownload::TearDown();
    }

    // A package of the context id with the description's version.
    static std::string VersionedPackage(int contextId, int version)
    {
        QvpTool::MemberDesc description;
        description.name = "meta/table.cfg";
        const std::string text = "name=Store Table " + std::to_string(contextId) +
                                 "\ncontextId=" + std::to_string(contextId) + "\nversion=" + std::to_string(version) +
                                 "\n";
        description.data.assign(text.begin(), text.end());
        // The seed differs by table and version: table 52 gives 521 for version 1 and 522 for
        // version 2. Two versions thus differ in their payload as well as in the description.
        return net_test::MakePackage(2000, unsigned(contextId * 10 + version), {description});
    }

    // Frames until the process ended, answering each size question "GUI_YES"
    // and, when giveUp, each error box "MBCANCEL"; false on time-out.
    bool RunAnswering(PlatformLib::Process& process, bool giveUp = false, double seconds = 60.0)
    {
        // The box answered last. It can stay visible for some frames after the answer, and without
        // this check it would be answered and counted again.
        const cGUIMsgBoxInstance* answered = nullptr;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            if (process.IsEnded())
                return true;
            const cGUIMsgBoxInstance* shown = m_Layer->m_Shown.Get();
            // Only a new box that is not already hiding and has its buttons is answered; the first
            // button tells which kind it is.
            if (shown && shown != answered && m_Layer->m_HideCountdown < 0 && !m_Layer->m_Buttons.empty()) {
                if (m_Layer->m_Buttons[0] == "GUI_YES:0") {
                    answered = shown;
                    ++m_Confirmations;
                    m_Layer->Answer(0);
                } else if (giveUp && m_Layer->m_Buttons[0] == "MBRETRY:0") {
                    answered = shown;
                    // Taken at the moment of failure, so a later comparison shows whether giving
                    // up caused a rescan, whatever scans came before.
                    m_StampAtFailure = tableInfoStamp;
                    m_Layer->Answer(1);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Frames (with real time for the file work) until a box with that
    // button shows; false when the process ended first or on time-out.
    bool RunUntilButton(PlatformLib::Process& process, const std::string& button, double seconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!process.IsEnded() && std::chrono::steady_clock::now() < end) {
            Frame();
            if (m_Layer->m_Shown)
                for (const std::string& shown : m_Layer->m_Buttons)
                    if (shown == button)
                        return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Counts the size questions answered with yes; 0 means that the update never asked.
    int m_Confirmations = 0;
    // Stays at -1 when no error box was answered, so a test can tell that the failure it wants
    // really happened.
    Qv::s32 m_StampAtFailure = -1;
};

TEST_F(TableUpdate, ACurrentTableEndsWithoutATransferAndIsRescanned)
{
    const std::string package = VersionedPackage(51, 1);
    Publish(51, package);
    ASSERT_TRUE(zztest::writeFile(m_state.file("Library/StoreTable51.qvp"), package));
    Merge();
    ASSERT_TRUE(gTableInfoHolder.FindTableInfoPtrByContextID(51)->IsStartable());
    // Any transfer would fail.
    GameServerTool::MirrorSettings failing;
    // Only the transfers fail here. An update that finds the installed package current needs none
    // and must still succeed.
    failing.failing = {"eu1", "eu2"};
    m_server.server().setMirrorSettings(failing);
    const Qv::s32 stamp = tableInfoStamp;

    const PPtr<cStoreUpdateTableProcess> update(new cStoreUpdateTableProcess(51));
    EXPECT_EQ(update->GetName(), Qv::PureString("cKORUpdateTableProcess"));
    ASSERT_TRUE(RunAnswering(*update));
    EXPECT_FALSE(update->HasError());
    EXPECT_EQ(update->GetErrorCode(), 0);
    EXPECT_EQ(Installed(51), package);
    EXPECT_EQ(m_Confirmations, 0);
    // The stamp must rise although nothing was fetched: the rescan belongs to the update itself,
    // not to the download.
    EXPECT_GT(tableInfoStamp, stamp);
}

TEST_F(TableUpdate, ANewerPublishedVersionIsDownloadedAndTheRescanShowsIt)
{
    const std::string older = VersionedPackage(52, 1);
    const std::string newer = VersionedPackage(52, 2);
    // The record carries the digest of the newer package and its version, while the older package
    // lies in the library. Both have to be in place before Merge() for the update to be noticed.
    Publish(52, newer).UpdatetoVersion = 2;
    ASSERT_TRUE(zztest::writeFile(m_state.file("Library/StoreTable52.qvp"), older));
    Merge();
    // This entry is kept over the whole update. The checks at the end read the new version through
    // it, so the rescan has to renew the same object and not just put another one in its place.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(52);
    ASSERT_TRUE(entry->IsUpdateAvailable());

    const PPtr<cStoreUpdateTableProcess> update(new cStoreUpdateTableProcess(52));
    ASSERT_TRUE(RunAnswering(*update));
    EXPECT_FALSE(update->HasError());
    EXPECT_EQ(m_Confirmations, 1);
    EXPECT_TRUE(Installed(52) == newer);
    EXPECT_EQ(entry->local.version, 2);
    EXPECT_FALSE(entry->IsUpdateAvailable());
    EXPECT_TRUE(entry->IsStartable());
}

TEST_F(TableUpdate, AFailedDownloadEndsTheUpdateWithItsErrorAndNothingIsRescanned)
{
    const std::string newer = VersionedPackage(53, 2);
    Publish(53, newer).UpdatetoVersion = 2;
    ASSERT_TRUE(zztest::writeFile(m_state.file("Library/StoreTable53.qvp"), VersionedPackage(53, 1)));
    Merge();
    GameServerTool::MirrorSettings failing;
    failing.failing = {"eu1", "eu2"};
    m_server.server().setMirrorSettings(failing);

    const PPtr<cStoreUpdateTableProcess> update(new cStoreUpdateTableProcess(53));
    // Answers yes to the size question and cancels at the error box; without giveUp the box would
    // stay open until the time limit.
    ASSERT_TRUE(RunAnswering(*update, true));
    // Makes sure an error box was seen, so that the comparison of stamps below is not made with
    // the initial value.
    ASSERT_NE(m_StampAtFailure, -1);
    EXPECT_TRUE(update->HasError());
    EXPECT_NE(update->GetErrorCode(), 0);
    EXPECT_EQ(tableInfoStamp, m_StampAtFailure);
    // The failed update leaves the old package and its entry in use at version 1.
    EXPECT_EQ(gTableInfoHolder.FindTableInfoPtrByContextID(53)->local.version, 1);
}

} // namespace

namespace {

// A receipt of the product signed with the private key (PEM).
PhoneStore::Receipt SignedReceipt(const std::string& productId, const std::string& privatePem)
{
    PhoneStore::Receipt receipt;
    receipt.transactionId = "t-" + productId;
    receipt.productId = productId;
    receipt.date = 1700000000;
    // The BIO reads straight from the string's memory without copying it, so privatePem has to
    // stay unchanged until BIO_free().
    BIO* bio = BIO_new_mem_buf(privatePem.data(), int(privatePem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Taken after the id, product and date are filled in, because the signature must cover their
    // final values.
    const std::string text = receipt.SignedText();
    unsigned char signature[64];
    size_t length = sizeof signature;
    // A null digest is what one-step schemes such as Ed25519 require; their signature fits the 64
    // bytes exactly. EVP_DigestSign() takes the buffer's size in length and returns the bytes
    // written. If a step fails, the receipt keeps an empty signature.
    if (key && context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) == 1)
        receipt.signature = PhoneStore::ToHex(signature, length);
    // The OpenSSL free functions accept null, so no branch is needed for a step that failed above.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    BIO_free(bio);
    return receipt;
}

TEST_F(TableUpdate, ABoughtTableWhosePackageWasDeletedStaysOwnedAfterARestartAndDownloadsAgain)
{
    std::string privatePem, publicPem;
    // A fresh key pair for this test: the private half signs the receipt, and the public half is
    // what the entitlements check it with.
    storetest::MakeKeys(privatePem, publicPem);
    const std::string package = VersionedPackage(54, 1);
    sOfferID& offer = Publish(54, package).OfferIDs.add();
    offer.Type = 1;
    // The offer's id must equal the product id of the receipt recorded below; this is the link
    // from the purchase to table 54.
    offer.ID = Qv::String("table_54");
    ASSERT_TRUE(zztest::writeFile(m_state.file("Library/StoreTable54.qvp"), package));
    cStoreEntitlements& entitlements = cStoreEntitlements::Get();
    entitlements.Configure(m_state.path(), publicPem);
    ASSERT_TRUE(entitlements.Record(SignedReceipt("table_54", privatePem)));
    // Set before Merge(), so that the merge can ask the recorded purchases who owns a table.
    cTableInfoBase::SetOwnershipHook(&cStoreEntitlements::OwnershipHook);
    Merge();
    ASSERT_TRUE(gTableInfoHolder.FindTableInfoPtrByContextID(54)->IsStartable());

    const PPtr<cStoreDeleteTableProcess> deletion(new cStoreDeleteTableProcess(54));
    // The deletion asks first, and its file is removed only after the answer; the frames of
    // RunUntil() then carry the work to its end.
    ASSERT_TRUE(RunUntilButton(*deletion, "DELETE_TABLE:0"));
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntil(*deletion));
    EXPECT_EQ(Installed(54), "");
    EXPECT_FALSE(gTableInfoHolder.FindTableInfoPtrByContextID(54)->IsStartable());

    // The next start on the same data folder: the record alone owns it.
    gTableInfoHolder.entries.removeAll();
    // The entries and their count are cleared together, then built anew. This leaves the catalogue
    // as at a program start, without the owned flags of the earlier entries.
    gTableInfoHolder.tableCount = 0;
    initializeTableInfo();
    // The same folder and key as before, and no receipt is recorded a second time: ownership has
    // to come from the one already stored.
    entitlements.Configure(m_state.path(), publicPem);
    Merge();
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(54);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->owned);
    // Owned and startable are separate: the purchase survives the deletion, but without a package
    // the table cannot start until it is downloaded again.
    EXPECT_FALSE(entry->IsStartable());

    // Runs without the size question, so RunUntil() needs no box answered on the way to the end.
    const PPtr<cSmartDownloadTableProcess> download = Start(54, false);
    ASSERT_TRUE(RunUntil(*download));
    EXPECT_FALSE(download->HasError());
    EXPECT_TRUE(Installed(54) == package);
    EXPECT_TRUE(gTableInfoHolder.FindTableInfoPtrByContextID(54)->IsStartable());
}

} // namespace
