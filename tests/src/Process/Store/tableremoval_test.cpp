// Deleting downloaded table packages against real packages in a data
// folder: the player's question with scripted answers, which file goes (only
// the package in the Library folder, never a bundled table, the profile or
// other files), the rescan and the change stamp; and the start-up removal of
// a downloaded copy of table 2 with the scan of the application's own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Process/PlatformLib/System.h"
#include "Process/Store/AppStoreHandler.h"
#include "Process/Store/DeleteTableProcesses.h"
#include "Process/Store/StoreTableServices.h"
#include "Process/Store/UpdateTableProcess.h"
#include "support/callrecord.h"
#include "_linux/datafolder.h"
#include "_linux/libraryfolder.h"
#include "preview_table_info.h"
#include "qvpackwriter.h"
#include "src/Process/PlatformLib/Net/net_test_download.h"
#include "storekit.h"
#include "support/msgbox/msgboxfake.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

using PlatformLib::PPtr;

// A table package with its description lines after the name and context id.
std::string Package(int contextId, const std::string& lines = "")
{
    QvpTool::MemberDesc description;
    description.name = "meta/table.cfg";
    const std::string text = "name=Table " + std::to_string(contextId) + "\ncontextId=" + std::to_string(contextId) +
                             "\nversion=1\n" + lines;
    description.data.assign(text.begin(), text.end());
    return net_test::MakePackage(100, unsigned(contextId), {description});
}

// The name ties the file on disk to its published record: Put writes the package under it and
// Publish stores it as FileName, so both must come from here.
std::string FileOf(int contextId)
{
    return "StoreTable" + std::to_string(contextId) + ".qvp";
}

class TableRemoval : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // Both folders are settings of the whole process, so the old values are kept here and
        // TearDown puts them back for the next test.
        m_DataBefore = Qv::getDataFolder();
        m_LibraryBefore = Qv::getLibraryFolder();
        Qv::setDataFolder(Qv::PureString(m_State.path().c_str()));
        // Dropped once the data folder has moved, so that a System created later in the test
        // starts with the temporary folder in force.
        delete PlatformLib::System::GetIfCreated();
        for (const char* folder : {"Library", "bundled", "app"})
            std::filesystem::create_directories(m_State.file(folder));
        Qv::setLibraryFolder(Qv::PureString(m_State.file("bundled").c_str()));
        setApplicationTableFolder(Qv::PureString(m_State.file("app").c_str()));
        // The player's own files beside the packages.
        ASSERT_TRUE(zztest::writeFile(m_State.file("profile.dat"), "profile"));
        // This one lies in the Library folder itself, beside the packages, so the comparisons of
        // Files() would show a removal that takes more than the package.
        ASSERT_TRUE(zztest::writeFile(m_State.file("Library/store_entitlements.txt"), "# records\n"));
        // Also turns gReadCinderTableInfo off, which StartupRemoval leaves set; otherwise the next
        // test would scan the application's folder too.
        initializeTableInfo();
    }

    void TearDown() override
    {
        MsgBoxFixture::TearDown();
        storetest::ForgetCatalogue();
        setApplicationTableFolder(Qv::PureString());
        Qv::setLibraryFolder(m_LibraryBefore);
        // Goes while the temporary folder is still in force, so that no System made for this test
        // lives on into the next.
        delete PlatformLib::System::GetIfCreated();
        Qv::setDataFolder(m_DataBefore);
    }

    // The package in the folder of the data folder and its published record.
    void Put(const std::string& folder, int contextId, const std::string& lines = "", bool free = false)
    {
        // An ASSERT in a helper leaves only the helper: if the write fails, the test is marked
        // failed, no record is published and the caller goes on.
        ASSERT_TRUE(zztest::writeFile(m_State.file(folder + "/" + FileOf(contextId)), Package(contextId, lines)));
        Publish(contextId, free);
    }
    void Publish(int contextId, bool free = false)
    {
        // One record per context id: a second Put of table 2, first in Library and then in app,
        // adds no second record, and the free flag of the first call stands.
        for (const cPreviewTableInfo* preview : VOZHandler::Get().m_PreviewTableInfos)
            if (preview->ContextID == contextId)
                return;
        VOZHandler::Get().m_PreviewTableInfos.add(new cPreviewTableInfo());
        cPreviewTableInfo& preview = *VOZHandler::Get().m_PreviewTableInfos.last();
        preview.ContextID = contextId;
        preview.GUIIndex = contextId;
        preview.FileName = Qv::String(FileOf(contextId).c_str());
        preview.PackageName = Qv::String(("StoreTable" + std::to_string(contextId)).c_str());
        preview.FreeTable = free;
        sOfferID& offer = preview.OfferIDs.add();
        offer.Type = 1;
        offer.ID = Qv::String(("table_" + std::to_string(contextId)).c_str());
    }

    void Merge()
    {
        // Put only writes files and records. The folders are read here before Init brings the
        // entries up to date, so this comes after the last Put and before the first Entry.
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }

    // The raw pointer does not keep the entry alive, so the tests look the entry up again after a
    // process has run.
    cTableInfoBase* Entry(int contextId) { return gTableInfoHolder.FindTableInfoPtrByContextID(contextId).get(); }

    // Every file below the data folder.
    std::set<std::string> Files() const
    {
        // Paths are relative to the temporary folder, such as "Library/StoreTable41.qvp", so a
        // test can take one name out of the set and compare the rest. Folders are not listed.
        std::set<std::string> files;
        for (const auto& item : std::filesystem::recursive_directory_iterator(m_State.path()))
            if (item.is_regular_file())
                files.insert(std::filesystem::relative(item.path(), m_State.path()).string());
        return files;
    }

    template<class P>
    bool RunUntilEnded(P& process, int frames = 200)
    {
        // The limit turns a process that hangs into a failed check instead of an endless loop. A
        // process that has already ended gets no further frame.
        for (int i = 0; i < frames && !process.IsEnded(); ++i)
            Frame();
        return process.IsEnded();
    }

    // The start-up removal of table 2, with or without a downloaded copy
    // beside the one the application brings.
    void StartupRemoval(bool withCopy)
    {
        if (withCopy)
            Put("Library", 2);
        Put("app", 2);
        Merge();
        // Until the process has run, the application's folder is not scanned, so table 2 is
        // startable only through the copy in Library.
        ASSERT_EQ(Entry(2)->IsStartable(), withCopy);
        std::set<std::string> expected = Files();
        // Without a copy the name is not in the set and erase does nothing, so one expectation
        // serves both cases: the application's own package must stay.
        expected.erase("Library/" + FileOf(2));
        const Qv::s32 stamp = tableInfoStamp;

        // Creating the process is enough to start it; the frames in RunUntilEnded carry it on.
        const PPtr<cDeleteCinderTableProcess> process(new cDeleteCinderTableProcess(2));
        EXPECT_EQ(process->GetName(), Qv::PureString("cDeleteCinderTableProcess"));
        ASSERT_TRUE(RunUntilEnded(*process));
        EXPECT_FALSE(process->HasError());
        EXPECT_TRUE(gReadCinderTableInfo);
        EXPECT_GT(tableInfoStamp, stamp);
        EXPECT_EQ(Files(), expected);
        // True in both cases now, because the data comes from the application's folder, as the
        // path check below confirms.
        ASSERT_TRUE(Entry(2)->IsStartable());
        EXPECT_NE(Entry(2)->GetDataPath().firstIndexOf(Qv::PureString("/app/")), -1);
        // Only the removal of a downloaded copy gives the table for the run.
        EXPECT_EQ(Entry(2)->owned, withCopy);
    }

    zztest::TempDir m_State;
    Qv::String m_DataBefore;
    Qv::String m_LibraryBefore;
};

TEST_F(TableRemoval, TheQuestionDecidesAndOnlyTheChosenDownloadedPackageGoes)
{
    struct Case {
        const char* name;
        int table;
        int answer;           // -1: no box is shown
        std::string removed;  // the file that goes, empty: none
        int chosen;           // the entry whose package the question names
    };
    // The cases run on the same files one after another. The refusal for 41 has to come before its
    // confirmation, which takes the package away.
    const Case cases[] = {
        {"a free table", 42, -1, "", -1},
        {"a table that is not on the device", 46, -1, "", -1},
        {"the player says no", 41, 1, "", 41},
        {"a bundled table is no download", 43, -1, "", -1},
        {"a base table deletes its active skin", 44, 0, "Library/" + FileOf(45), 45},
        {"the player confirms", 41, 0, "Library/" + FileOf(41), 41},
    };
    // 41, 42 and 45 are downloads, 43 and 44 are bundled, and 46 gets a record but no file, which
    // makes it the table that is not on the device.
    Put("Library", 41);
    Put("Library", 42, "", true);
    Put("bundled", 43);
    Put("bundled", 44, "baseTable=1\n");
    Put("Library", 45, "skinOfTable=44\n");
    Publish(46);
    Merge();
    // The base table case rests on this link: 44 itself is bundled and must stay, so the question
    // has to pick 45, whose package lies in Library.
    ASSERT_TRUE(Entry(44)->IsBaseTable());
    ASSERT_TRUE(Entry(44)->GetActiveSkin());
    ASSERT_EQ(Entry(44)->GetActiveSkin()->contextId, 45);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> before = Files();
        const Qv::s32 stamp = tableInfoStamp;
        const Qv::s32 changes = gTableInfoHolder.changeCount;
        const PPtr<cStoreDeleteTableProcess> process(new cStoreDeleteTableProcess(c.table));
        // The process reports the name of the type its callers hold, not that of its own class.
        EXPECT_EQ(process->GetName(), Qv::PureString("cDeleteTableProcess"));
        // Three frames are enough for either outcome: the process has ended by itself or its
        // question is on the screen.
        Frames(3);
        if (c.answer < 0) {
            EXPECT_TRUE(process->IsEnded());
            EXPECT_FALSE(m_Layer->m_Shown);
            EXPECT_EQ(Files(), before);
            continue;
        }
        ASSERT_TRUE(m_Layer->m_Shown);
        EXPECT_EQ(m_Layer->m_Text, "AYS_DELETE_TABLE");
        EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"DELETE_TABLE:0", "GUI_NO:1"}));
        EXPECT_EQ(process->GetChosenContextId(), c.chosen);
        EXPECT_EQ(process->GetPackageFileName(), Qv::PureString(("StoreTable" + std::to_string(c.chosen) + ".qvp").c_str()));
        EXPECT_FALSE(process->IsEnded());
        m_Layer->Answer(c.answer);
        ASSERT_TRUE(RunUntilEnded(*process));
        EXPECT_FALSE(process->HasError());
        std::set<std::string> expected = before;
        // For the refusal c.removed is empty, no file has that name, and the set stays whole.
        expected.erase(c.removed);
        EXPECT_EQ(Files(), expected);
        if (c.answer == 0) {
            EXPECT_GT(tableInfoStamp, stamp);
            EXPECT_GT(gTableInfoHolder.changeCount, changes);
        }
        if (!c.removed.empty()) {
            // The entry is still found after its package has gone; it just cannot be started any
            // more.
            EXPECT_FALSE(Entry(c.chosen)->IsStartable());
        }
        // The boxes close; a confirmed deletion showed the wait box with
        // its cancel button meanwhile.
        bool waitBoxShown = false;
        // The watch begins after the process has ended, so the wait box must still be up in at
        // least one of these frames. The flag is kept once set because the box is gone again by
        // the last frame.
        for (int i = 0; i < 120; ++i) {
            Frame();
            waitBoxShown = waitBoxShown || (m_Layer->m_Shown && m_Layer->m_Text == "PLEASEWAIT" &&
                                            m_Layer->m_Buttons == std::vector<std::string>{"MBCANCEL:1"});
        }
        EXPECT_EQ(waitBoxShown, c.answer == 0);
        EXPECT_FALSE(m_Layer->m_Shown);
    }
    // What stayed is still startable.
    for (int id : {42, 43, 44})
        EXPECT_TRUE(Entry(id)->IsStartable()) << id;
}

TEST_F(TableRemoval, AtStartTableTwoWithoutADownloadedCopyOnlyReadsTheApplicationsFolder)
{
    // With nothing to delete the process must still end without an error and turn on the scan of
    // the application's folder.
    StartupRemoval(false);
}

TEST_F(TableRemoval, AtStartADownloadedCopyOfTableTwoGoesAndTheTableIsOwnedForTheRun)
{
    // With both copies present the table's data path has to move from Library to app once the
    // downloaded file is gone.
    StartupRemoval(true);
}

TEST_F(TableRemoval, TheDeletionStepLeavesEveryPackageOutsideTheLibraryFolder)
{
    Put("bundled", 43);
    Put("Library", 41);
    Merge();
    struct Case {
        int table;
        bool removed;
    };
    // 43 exists, but in another folder; 99 exists nowhere; 41 lies in Library. The first two must
    // end without an error and with all files in place.
    for (const Case& c : {Case{43, false}, Case{99, false}, Case{41, true}}) {
        SCOPED_TRACE(c.table);
        const std::set<std::string> before = Files();
        // The step gets a bare file name without a folder, so the choice of the folder is its own.
        const PPtr<cDeleteTableInternalProcess> step(
            cDeleteTableInternalProcess::Create(c.table, Qv::PureString(FileOf(c.table).c_str())));
        EXPECT_EQ(step->GetName(), Qv::PureString("cDeleteTableInternalProcess"));
        ASSERT_TRUE(RunUntilEnded(*step));
        EXPECT_FALSE(step->HasError());
        std::set<std::string> expected = before;
        if (c.removed)
            expected.erase("Library/" + FileOf(c.table));
        EXPECT_EQ(Files(), expected);
    }
}

} // namespace

namespace {

TEST_F(TableRemoval, TheMenusCallsReachTheStoreOnceItsTableServicesStarted)
{
    StoreTableServices::Start();
    const PPtr<cKORUpdateTableProcess> update(cKORUpdateTableProcess::Create(77));
    const PPtr<cDeleteTableProcess> deletion(cDeleteTableProcess::Create(77));
    // Create belongs to the general classes; the casts show that after Start it hands out the
    // store's own.
    EXPECT_NE(dynamic_cast<cStoreUpdateTableProcess*>(update.Get()), nullptr);
    EXPECT_NE(dynamic_cast<cStoreDeleteTableProcess*>(deletion.Get()), nullptr);
    EXPECT_EQ(update->GetTableId(), 77);
    StoreTableServices::Stop();
    iOSAppStoreHandler::Get()->ResetForTest();

    // Cleared first, so that the count of exactly one belongs to table 78. After Stop the call is
    // recorded and no longer yields the store's process.
    zztest::clearRecordedCalls();
    const PPtr<cDeleteTableProcess> recorded(cDeleteTableProcess::Create(78));
    EXPECT_EQ(dynamic_cast<cStoreDeleteTableProcess*>(recorded.Get()), nullptr);
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    ASSERT_EQ(calls.getCount(), 1);
    EXPECT_EQ(calls[0], Qv::PureString("cDeleteTableProcess 78"));
    // All three must still come to an end after the services have stopped. The casts bring the
    // pointers to one type for the loop.
    for (PlatformLib::Process* process : {static_cast<PlatformLib::Process*>(update.Get()),
                                          static_cast<PlatformLib::Process*>(deletion.Get()),
                                          static_cast<PlatformLib::Process*>(recorded.Get())})
        EXPECT_TRUE(RunUntilEnded(*process)) << process->GetName().chars();
}

} // namespace

namespace {

TEST_F(TableRemoval, WhileTheFlagIsSetTheApplicationsFolderIsScannedBeforeTheLibrary)
{
    // Table 2 lies in both folders and shows which copy wins; table 3 lies only in app and shows
    // whether that folder is scanned at all.
    Put("Library", 2);
    Put("app", 2);
    Put("app", 3);
    struct Case {
        bool flag;
        const char* folderOfTwo;
        bool threeStartable;
    };
    for (const Case& c : {Case{false, "/Library/", false}, Case{true, "/app/", true}}) {
        SCOPED_TRACE(c.flag);
        gReadCinderTableInfo = c.flag;
        refreshFsTableInfo();
        gTableInfoHolder.Init();
        ASSERT_TRUE(Entry(2));
        EXPECT_NE(Entry(2)->GetDataPath().firstIndexOf(Qv::PureString(c.folderOfTwo)), -1);
        // The first half guards against a null entry, which counts as not startable.
        EXPECT_EQ(Entry(3) && Entry(3)->IsStartable(), c.threeStartable);
    }
    // The catalogue's reset at start clears the flag.
    initializeTableInfo();
    EXPECT_FALSE(gReadCinderTableInfo);
}

} // namespace
