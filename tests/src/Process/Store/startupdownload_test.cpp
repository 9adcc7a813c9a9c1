// The start-up download of the base tables against our game server (its
// table-file POST for the size, its mirrors for the tables): the question
// with the size of tables 2 and 3, the packages removed before the
// downloads, the progress of the whole set, the table collection at the end,
// the answers that end it, a cancel in the middle and the start-up screen's
// button pressed by the root screen's first opening.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/MEK/MEKStartupAppProcess.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/System.h"
#include "Process/QP/QPTableDownloader.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/Store/SmartDownloadTableProcess.h"
#include "Process/Store/StoreDownloadServices.h"
#include "Process/Store/MEKStartupScreen.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "base/simplememoryfilesystem.h"
#include "preview_table_info.h"
#include "qvpackwriter.h"
#include "src/Process/PlatformLib/Net/net_test_download.h"
#include "storekit.h"
#include "string_table.h"
#include "support/gameserver/testgameserver.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace startupdownloadtest {

using PlatformLib::PPtr;

// Two lowercase digits per byte, high half first, so a byte of 0xA3 adds "a3" and a whole digest
// gives 64 characters. Publish stores the result in the preview record of the package it hashed.
std::string HexSha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes stay unsigned here: as plain char, a value from 0x80 up could turn negative and
    // the shift would index outside the digit table.
    for (unsigned char b : digest) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The contents depend only on the arguments, and the second argument to MakePackage differs per
// table (8 for table 1, 15 for table 2), so a package saved under the wrong table's name shows up
// in the byte comparison.
std::string TablePackage(int contextId, size_t payload)
{
    QvpTool::MemberDesc description;
    description.name = "meta/table.cfg";
    // The id in this text is the same number that Publish writes into the preview record's
    // ContextID, so package and record describe one table.
    const std::string text = "name=Store Table " + std::to_string(contextId) + "\ncontextId=" +
                             std::to_string(contextId) + "\nversion=1\n";
    description.data.assign(text.begin(), text.end());
    return net_test::MakePackage(payload, unsigned(contextId) * 7 + 1, {description});
}

// Where the collection was asked to go.
struct Navigation {
    // Holds the bare screen name for a jump to an entry point and the name with "forward " in
    // front for a forward step, so one comparison checks both the target and the kind of move.
    std::string name;
    unsigned activation = 0;
};

// Only NavForward and NavToEntryPoint write to the log. The back moves are accepted and dropped,
// so an empty log says nothing about them.
class RecordingNavigator : public GUI::cGUIScreenCollectionNavigationInterface {
public:
    explicit RecordingNavigator(std::vector<Navigation>& log) : m_Log(log) {}
    void NavForward(const Qv::PureString& name, unsigned int activation, unsigned int) override
    {
        m_Log.push_back({"forward " + std::string(name.chars(), size_t(name.length())), activation});
    }
    void NavBack(unsigned int, unsigned int, unsigned int) override {}
    void NavBackPrevious(unsigned int, unsigned int) override {}
    void NavBackToScreenInStack(const Qv::PureString&, unsigned int) override {}
    void NavToEntryPoint(const Qv::PureString& name, unsigned int activation, unsigned int) override
    {
        m_Log.push_back({std::string(name.chars(), size_t(name.length())), activation});
    }

private:
    // A reference to the fixture's m_navigation, not a copy: tests can clear or read that vector
    // while the layer is installed, and it has to outlive this navigator.
    std::vector<Navigation>& m_Log;
};

// The "Screens" layer with screens of these names that only records.
class FakeScreens : public GUI::cGUIScreenCollection {
public:
    FakeScreens(const std::vector<std::string>& names, std::vector<Navigation>& log)
    {
        // The start-up screen test removes the layer by exactly this name before it adds one with
        // other screens.
        SetLayerName(Qv::PureString("Screens"));
        for (const std::string& name : names)
            AddScreenToList(
                new GUI::cGUIScreen(new GUI::cGUIScreenHandler, Qv::PureString(name.c_str()), Qv::PureString(""), this));
        SetNavigator(new RecordingNavigator(log));
    }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
};

// The text is read again at each call, so it can be set at any time before the configuration is
// asked for.
class TestOnlineConfig : public cQGSOnlineConfigBase {
public:
    Qv::String GetDownloadConfig() override { return Qv::String(text.c_str()); }
    std::string text;
};

// The expected questions in the tests are built from these texts: "Size %n MB" with 7 in place of
// %n is "Size 7 MB", and "Download the tables?" is the wording used when no size is known.
// Changing a text here means changing the expectations too.
const char* const kTexts = "<UTF-8>\n"
                           "[PLEASEWAIT]{Please wait}\n"
                           "[DOWNLOADING_TABLE]{Downloading %n%%}\n"
                           "[DOWNLOAD_SIZE_WARNING]{Download the tables?}\n"
                           "[DOWNLOAD_SIZE_WARNING_MB]{Size %n MB}\n"
                           "[DOWNLOAD_ERROR_GENERAL]{Download failed}\n";

// Runs the start-up process frame by frame against a local game server, with all its files in
// temporary folders. A test calls Publish for each table, then Merge, then creates the process and
// hands it to Run, which answers the boxes and fills m_questions, m_otherQuestions and m_progress.
// Much of what SetUp changes is global, so TearDown has to put it back before the members it
// points to are destroyed.
class StartupDownload : public MsgBoxFixture {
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
        // Kept for TearDown, which puts the folder back as the data folder is shared by the whole
        // program.
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_state.path().c_str()));
        std::filesystem::create_directories(m_state.file("Library"));
        // Dropped after the data folder has been switched, so that an instance created from here
        // on finds the new folder. Deleting a null pointer does nothing, so it doesn't matter
        // whether one existed.
        delete PlatformLib::System::GetIfCreated();
        ASSERT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_server.clientSettings().caFile.c_str()));
        m_online.SetInternet(true);
        // The text lives in a member because addEntry is given a pointer and a length: the bytes
        // then stay in place for as long as m_files exists.
        m_texts = kTexts;
        m_files.setNMaxOpenedFiles(2);
        m_files.addEntry(Qv::PureString("store_eng.lst"), m_texts.data(), Qv::s32(m_texts.size()));
        // The global pointer is about to refer to a member of this fixture, so the former value is
        // saved and TearDown restores it before m_table goes away.
        m_savedTable = StringTable::sInstance;
        m_table.addFile(m_files, Qv::PureString("store"), true, false);
        StringTable::sInstance = &m_table;
        // The only address offered is the "eu1" mirror of the local server, and the country HU
        // listed here is the one forced below, so the choice doesn't depend on the machine's own
        // settings.
        m_config.text = "Urls = [ { Countries = [ HU ] Default = [ \"" + m_server.server().mirrorURL("eu1") +
                        "iOS_tov_kor2/DLC/\" ] } ]\n";
        cQGSOnlineConfigBase::SetCurrent(&m_config);
        cSmartDownloadTableProcess::SetCountryForTests(Qv::PureString("HU"));
        StoreDownloadServices::Start();
        // Emptied first so that the local server is the only one that can be asked for sizes.
        // Tests empty the list again to play a server that doesn't answer.
        VOZHandler::Get().m_ContentServers.removeAll();
        VOZHandler::Get().m_ContentServers.add(Qv::String(Qv::PureString(m_server.server().tableFilesURL().c_str())));
        storetest::ForgetCatalogue();
        // A static flag: a process from an earlier test may have left it set, and the tests check
        // it from a known start.
        cStartupPaidAppProcess::ONPROGRESS = false;
        GUI::gGUI.AddGUILayer(new FakeScreens({"MainMenu", "CollectionScreen", "TableScreen"}, m_navigation));
    }

    void TearDown() override
    {
        // The services stop first, while the configuration, the string table and the server they
        // may use are all still in place.
        StoreDownloadServices::Stop();
        cSmartDownloadTableProcess::SetCountryForTests(Qv::PureString(""));
        // m_config dies with the fixture, so the global pointer to it must be cleared here.
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        MsgBoxFixture::TearDown();
        storetest::ForgetCatalogue();
        VOZHandler::Get().m_ContentServers.removeAll();
        StringTable::sInstance = m_savedTable;
        // Open transfers are cancelled while m_server is still running, since members are
        // destroyed only after TearDown returns.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        delete PlatformLib::System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
        Qv::resetFileKey();
    }

    // The table's package on the server and its record in the remote data;
    // installed: also in the Library folder.
    void Publish(int contextId, size_t payload, bool installed)
    {
        const std::string name = "StoreTable" + std::to_string(contextId);
        const std::string package = TablePackage(contextId, payload);
        // The ASSERT macros need a function that returns void. A failed write leaves Publish here,
        // before any record is added for the table.
        ASSERT_TRUE(zztest::writeFile(m_content.file(name + ".qvp"), package));
        if (installed) {
            ASSERT_TRUE(zztest::writeFile(Library(name + ".qvp"), package));
        }
        VOZHandler::Get().m_PreviewTableInfos.add(new cPreviewTableInfo());
        cPreviewTableInfo& preview = *VOZHandler::Get().m_PreviewTableInfos.last();
        preview.ContextID = contextId;
        preview.GUIIndex = contextId;
        preview.FileName = Qv::String(Qv::PureString((name + ".qvp").c_str()));
        preview.PackageName = Qv::String(Qv::PureString(name.c_str()));
        // The hash covers the very bytes written to the server folder, so record and package
        // agree.
        preview.SHA256 = Qv::String(Qv::PureString(HexSha256(package).c_str()));
        // Kept under the context id for comparing the downloaded file byte by byte. Publishing an
        // id again replaces its entry.
        m_packages[contextId] = package;
    }

    // Call it after the last Publish and before the process is created: Startable looks in
    // gTableInfoHolder, which is set up here. The file information is refreshed first so that Init
    // works from the current Library folder.
    void Merge()
    {
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }

    std::string Library(const std::string& file) const { return m_state.file("Library/" + file); }

    // Also false for an id with no entry at all, so a false result doesn't tell a missing record
    // from a missing package.
    bool Startable(int contextId) const
    {
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        return entry && entry->IsStartable();
    }

    // Frames until the process ended, recording the display; the process's
    // own question is answered with `answer` (-1: it is left open and the run
    // stops there), any other yes-no question (a table download's own) is
    // recorded and answered with "GUI_YES". `during` runs each frame.
    bool Run(cStartupPaidAppProcess& process, int answer, const std::function<void()>& during = {},
             double seconds = 60.0)
    {
        // The result is false only when the time runs out, which is why tests wrap Run in
        // ASSERT_TRUE. Success or failure of the process itself has to be read from the process
        // afterwards.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            if (during)
                during();
            // Checked before the progress is recorded, so the value of the last frame is not in
            // m_progress. Tests read the final value from GetLastProgress.
            if (process.IsEnded())
                return true;
            m_progress.push_back(process.GetLastProgress());
            // A box not answered yet is one the layer is not hiding: a new
            // box may take the address of one answered before.
            if (m_Layer->m_Shown && m_Layer->m_HideCountdown < 0 && !m_Layer->m_Buttons.empty() &&
                m_Layer->m_Buttons[0] == "GUI_YES:0") {
                // The step tells whose question is open: in ReadAnswer it is the process's own, in
                // any other step it is counted as someone else's.
                const bool own = process.GetStep() == cStartupPaidAppProcess::ReadAnswer;
                if (own) {
                    m_questions.push_back(m_Layer->m_Text);
                    if (answer < 0)
                        return true;
                } else {
                    m_otherQuestions.push_back(m_Layer->m_Text);
                }
                // The number is a button index: 0 is "GUI_YES", as checked above, and the tests
                // pass 1 to refuse.
                m_Layer->Answer(own ? answer : 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    zztest::TempDir m_content;
    // Must be declared after m_content: members are initialized in order of declaration and
    // Options needs the folder's path. In reverse, the server is destroyed before its folder is.
    zztest::TestGameServer m_server{Options(m_content.path())};
    zztest::TempDir m_state;
    zztest::FakeOnlineServices m_online;
    Qv::String m_dataBefore;
    std::string m_texts;
    Qv::SimpleMemoryFileSystem m_files;
    StringTable m_table;
    StringTable* m_savedTable = nullptr;
    TestOnlineConfig m_config;
    std::vector<Navigation> m_navigation;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_otherQuestions;
    std::vector<float> m_progress;
    std::map<int, std::string> m_packages;
};

// Table 2 is installed and table 1 is missing, which separates two sets: the size question always
// covers tables 2 and 3, while the tables fetched are 1 and 3.
TEST_F(StartupDownload, MissingBaseTablesAreFetchedUnderOneDisplayAndTheCollectionFollows)
{
    Publish(1, 1 << 20, false);
    Publish(2, 3 << 20, true);
    Publish(3, 4 << 20, false);
    Publish(4, 1000, true); // a bought table that is no base table
    Merge();
    ASSERT_FALSE(Startable(1));
    ASSERT_TRUE(Startable(2));
    ASSERT_FALSE(Startable(3));
    // Read before the process starts, so the comparison at the end shows that removing packages
    // left a table outside the base set alone.
    const std::string bought = zztest::readFile(Library("StoreTable4.qvp"));

    PPtr<cStartupPaidAppProcess> process(new cStartupPaidAppProcess());
    EXPECT_TRUE(cStartupPaidAppProcess::ONPROGRESS);
    ASSERT_TRUE(Run(*process, 0));
    EXPECT_FALSE(process->HasError()) << process->GetErrorCode();
    EXPECT_FALSE(cStartupPaidAppProcess::ONPROGRESS);
    // The size of tables 2 and 3 (a little over 7 MiB) in whole megabytes.
    EXPECT_EQ(m_questions, std::vector<std::string>{"Size 7 MB"});
    // That one answer covers the set: no table's download asks again.
    EXPECT_TRUE(m_otherQuestions.empty()) << m_otherQuestions.size() << " more questions, the first: "
                                          << (m_otherQuestions.empty() ? "" : m_otherQuestions[0]);
    // The 3 MiB of table 2 and the 4 MiB of table 3 make the 7 in the question. Table 1's 1 MiB is
    // missing from the request and from the figure.
    const auto requests = m_server.server().tableFileRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].products, (std::vector<std::string>{"StoreTable2", "StoreTable3"}));
    EXPECT_EQ(process->GetTablesToFetch(), 2);
    EXPECT_EQ(process->GetTablesFetched(), 2);
    EXPECT_TRUE(zztest::readFile(Library("StoreTable1.qvp")) == m_packages[1]);
    EXPECT_TRUE(zztest::readFile(Library("StoreTable3.qvp")) == m_packages[3]);
    EXPECT_TRUE(zztest::readFile(Library("StoreTable4.qvp")) == bought);
    EXPECT_TRUE(Startable(1) && Startable(2) && Startable(3));
    // 0 to 0.5 during the first table, 0.5 after it, 1.0 at the end.
    ASSERT_FALSE(m_progress.empty());
    EXPECT_EQ(m_progress.front(), 0.0f);
    EXPECT_EQ(process->GetLastProgress(), 1.0f);
    // With two tables to fetch, one finished table is exactly 1/2, which a float holds without
    // rounding, so an exact search works.
    EXPECT_NE(std::find(m_progress.begin(), m_progress.end(), 0.5f), m_progress.end());
    // Equal neighbours are allowed, but a single step back, for example a restart at 0 for the
    // second table, would fail.
    EXPECT_TRUE(std::is_sorted(m_progress.begin(), m_progress.end()));
    ASSERT_EQ(m_navigation.size(), 1u);
    EXPECT_EQ(m_navigation[0].name, "CollectionScreen");
    EXPECT_EQ(m_navigation[0].activation, 128u);
}

TEST_F(StartupDownload, TheQuestionShowsWholeMegabytesOrNoSizeAndANoEndsItWithNothingRemoved)
{
    struct Case {
        const char* name;
        bool serverListed;
        const char* question;
    };
    // 300 KiB and 400 KiB make 700 KiB, which is cut down to 0 whole megabytes. The case without a
    // server has to stay last, because it empties the server list and nothing in the loop fills it
    // again.
    const Case cases[] = {
        {"700 KiB", true, "Size 0 MB"},
        {"size query failed", false, "Download the tables?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both passes publish the same three ids, so the records, questions and navigation of the
        // pass before are dropped first.
        storetest::ForgetCatalogue();
        m_questions.clear();
        m_navigation.clear();
        Publish(1, 1000, false);
        Publish(2, 300 * 1024, false);
        Publish(3, 400 * 1024, false);
        // This file is no valid package, so table 1 still needs a download although a file of its
        // name exists. It must survive a refusal, which shows that removal waits for the answer.
        ASSERT_TRUE(zztest::writeFile(Library("StoreTable1.qvp"), "a stale copy"));
        Merge();
        if (!c.serverListed)
            VOZHandler::Get().m_ContentServers.removeAll();
        PPtr<cStartupPaidAppProcess> process(new cStartupPaidAppProcess());
        ASSERT_TRUE(Run(*process, 1));
        EXPECT_EQ(m_questions, std::vector<std::string>{c.question});
        EXPECT_EQ(process->GetErrorCode(), -3);
        EXPECT_FALSE(cStartupPaidAppProcess::ONPROGRESS);
        EXPECT_TRUE(m_navigation.empty());
        EXPECT_EQ(zztest::readFile(Library("StoreTable1.qvp")), "a stale copy");
    }
}

TEST_F(StartupDownload, WithEveryBaseTablePresentNothingIsAskedAndTheCollectionShowsAtOnce)
{
    Publish(1, 1000, true);
    Publish(2, 1000, true);
    // Table 3 is not in the catalogue at all: it counts as present.
    Merge();
    PPtr<cStartupPaidAppProcess> process(new cStartupPaidAppProcess());
    // There is nothing to download, so a short limit of 5 seconds is enough and a process that
    // waits for something fails quickly.
    ASSERT_TRUE(Run(*process, 0, {}, 5.0));
    EXPECT_FALSE(process->HasError());
    EXPECT_TRUE(m_questions.empty());
    EXPECT_TRUE(m_server.server().tableFileRequests().empty());
    ASSERT_EQ(m_navigation.size(), 1u);
    EXPECT_EQ(m_navigation[0].name, "CollectionScreen");

    // The root screen's opening starts no download then.
    cTOVMainMenuRootScreenOpened opened(0);
    opened.Trigger();
    EXPECT_EQ(cMEKStartupScreen::GetStartupProcess(), nullptr);
}

TEST_F(StartupDownload, TheRootScreensFirstOpeningStartsTheDownloadOnceWhenTheServerAnswers)
{
    Publish(1, 1000, false);
    Publish(2, 1000, true);
    Publish(3, 1000, true);
    Merge();
    // No table-file server answers: nothing is asked.
    VOZHandler::Get().m_ContentServers.removeAll();
    cTOVMainMenuRootScreenOpened opened(0);
    opened.Trigger();
    // The pointer is held so that the probe can still be questioned after it has ended.
    PPtr<PlatformLib::Process> probe(cMEKStartupScreen::GetStartupProcess());
    ASSERT_TRUE(probe);
    Frames(5);
    EXPECT_TRUE(probe->IsEnded());
    EXPECT_EQ(StoreDownloadServices::GetStartedStartupDownload(), nullptr);
    EXPECT_FALSE(m_Layer->m_Shown);

    // With the server answering, the first opening of a run starts it.
    StoreDownloadServices::Stop();
    // Stopping and starting the services begins a new run, so the next opening counts as a first
    // one again.
    StoreDownloadServices::Start();
    VOZHandler::Get().m_ContentServers.add(Qv::String(Qv::PureString(m_server.server().tableFilesURL().c_str())));
    opened.Trigger();
    probe = PPtr<PlatformLib::Process>(cMEKStartupScreen::GetStartupProcess());
    ASSERT_TRUE(probe);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Only waits for the download process to appear and answers no box, so its question is still
    // there for Run below. If time runs out, the pointer is null and the assertion after the loop
    // fails.
    while (!StoreDownloadServices::GetStartedStartupDownload() && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PPtr<cStartupPaidAppProcess> process(
        dynamic_cast<cStartupPaidAppProcess*>(StoreDownloadServices::GetStartedStartupDownload()));
    ASSERT_TRUE(process);
    EXPECT_EQ(std::string(process->GetName().chars(), size_t(process->GetName().length())), "cMEKStartupAppProcess");
    // A second opening in the same run must leave the earlier probe in place, hence the comparison
    // of the two pointers.
    opened.Trigger();
    EXPECT_EQ(cMEKStartupScreen::GetStartupProcess(), probe.Get());
    ASSERT_TRUE(Run(*process, 0));
    EXPECT_FALSE(process->HasError()) << process->GetErrorCode();
    EXPECT_TRUE(Startable(1));
}

TEST_F(StartupDownload, WithAStartupScreenTheFirstOpeningShowsItAndLeavesTheDownloadToItsButton)
{
    Publish(1, 1000, false);
    Publish(2, 1000, true);
    Publish(3, 1000, true);
    Merge();
    GUI::gGUI.RemoveGUILayer(Qv::PureString("Screens"));
    // The presence of "StartupScreen" in this list is what differs from the layer made in SetUp,
    // and it changes what the opening does.
    GUI::gGUI.AddGUILayer(new FakeScreens({"MainMenu", "CollectionScreen", "StartupScreen"}, m_navigation));
    cTOVMainMenuRootScreenOpened opened(0);
    opened.Trigger();
    PPtr<PlatformLib::Process> probe(cMEKStartupScreen::GetStartupProcess());
    ASSERT_TRUE(probe);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!probe->IsEnded() && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(probe->IsEnded());
    ASSERT_EQ(m_navigation.size(), 1u);
    EXPECT_EQ(m_navigation[0].name, "forward StartupScreen");
    EXPECT_EQ(StoreDownloadServices::GetStartedStartupDownload(), nullptr);
    EXPECT_FALSE(cStartupPaidAppProcess::ONPROGRESS);
}

TEST_F(StartupDownload, ACancelDuringTheSecondDownloadKeepsTheFirstTableAndShowsNoCollection)
{
    Publish(1, 200 * 1024, false);
    Publish(2, 1000, true);
    Publish(3, 2 << 20, false);
    GameServerTool::MirrorSettings slow;
    // The mirror is given a limited rate so that the 2 MiB of table 3 take several frames and the
    // cancel can land in the middle.
    slow.rates["eu1"] = 4 << 20;
    m_server.server().setMirrorSettings(slow);
    Merge();
    PPtr<cStartupPaidAppProcess> process(new cStartupPaidAppProcess());
    bool cancelled = false;
    ASSERT_TRUE(Run(*process, 0, [&] {
        // One table fetched puts the display at 0.5, and the second table covers 0.5 to 1.0, so a
        // value above 0.6 means more than a fifth of table 3 has arrived. The flag makes sure the
        // cancel is sent once.
        if (!cancelled && process->GetTablesFetched() == 1 && process->GetDownload() &&
            process->GetLastProgress() > 0.6f) {
            cancelled = true;
            // Another box's cancel is not this process's.
            process->OnDownloadCancel(nullptr);
            EXPECT_FALSE(process->IsCanceled());
            process->OnDownloadCancel(static_cast<cGUIWaitMsgBoxProcess*>(process->GetBox()));
        }
    }));
    m_server.server().setMirrorSettings(GameServerTool::MirrorSettings());
    // Without this check, a download too quick for the condition above would leave the cancel
    // untried.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(process->IsCanceled());
    EXPECT_FALSE(cStartupPaidAppProcess::ONPROGRESS);
    EXPECT_TRUE(m_navigation.empty());
    EXPECT_TRUE(zztest::readFile(Library("StoreTable1.qvp")) == m_packages[1]);
    // The part of table 3 already received must not be left under the package's final name, while
    // the finished table 1 stays.
    EXPECT_FALSE(std::filesystem::exists(Library("StoreTable3.qvp")));
}

} // namespace startupdownloadtest
