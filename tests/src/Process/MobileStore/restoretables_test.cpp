// The restore of tables as the collection starts it (cMobileRestoreTablesProcess
// with the store's restore installed): only owned tables not on the device
// are downloaded, after one question; a failed download is passed over and
// the connection checked again.
#include <functional>
#include <string>
#include <vector>

#include "../Store/storekit.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/MobileStore/MobileRestoreTablesProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/Screens/ZIR2/Collection/TableRestore.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"

namespace restoretablestest {

using namespace storetest;
using PlatformLib::PPtr;

// Stands in for the real table download: it finishes on its first OnWork step, after running the
// hook if one is set. A test uses the hook to change the surroundings or to set an error on the
// download.
class FakeDownload : public cZoruzozDownloadTableProcess {
public:
    explicit FakeDownload(const sParams& params) : cZoruzozDownloadTableProcess(params) {}
    bool OnWork(double) override
    {
        if (s_OnDownload)
            s_OnDownload(*this);
        return true;
    }
    static cZoruzozDownloadTableProcess* Make(const sParams& params)
    {
        // Recorded when the download is created, not when it succeeds, so a download that later
        // fails still counts in Downloads().
        s_Made.push_back(params);
        return new FakeDownload(params);
    }
    // Static, so it outlives a single test; SetUp and TearDown both clear it because a hook may
    // capture the fixture's this pointer.
    static inline std::function<void(FakeDownload&)> s_OnDownload;
    static inline std::vector<sParams> s_Made;
};

class RestoreTables : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        GUI::gGUI.Shutdown();
        m_Layer = new cFakeMsgBoxLayer;
        m_Layer->SetLayerName(Qv::PureString("Boxes"));
        m_Layer->SetPriority(5);
        GUI::gGUI.AddGUILayer(m_Layer);
        m_Boxes = cGUIMsgBoxHandler::Get();
        Frame();
        m_Online.SetInternet(true);
        gQANGameServer.m_State = 4;
        FakeDownload::s_Made.clear();
        FakeDownload::s_OnDownload = nullptr;
        cZoruzozDownloadTableProcess::SetFactory(&FakeDownload::Make);
        // 11 and 13 owned, 12 only on sale; none on the device.
        for (int id : {11, 12, 13}) {
            m_Tables.Get(id).state = 3;
            // Leaves 11 and 13 owned and 12 not, while state 3 marks all three as downloadable but
            // absent.
            m_Tables.Get(id).owned = id != 12;
        }
    }
    void TearDown() override
    {
        // The factory and the hook are static state, so they are reset here or the next test would
        // inherit them.
        cZoruzozDownloadTableProcess::SetFactory(nullptr);
        FakeDownload::s_OnDownload = nullptr;
        gQANGameServer.m_State = 0;
        for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
            m_Boxes->GetChannel(i)->Cancel();
        delete m_Boxes;
        Frames(3);
        GUI::gGUI.Shutdown();
        m_Layer = nullptr;
        StoreTest::TearDown();
    }
    // Steps the processes first and the box layer second, both by the same dt. Does nothing to the
    // layer once TearDown has cleared the pointer.
    void Frame(double dt = 0.1)
    {
        process_test_clock::Step(dt);
        if (m_Layer)
            m_Layer->Process(static_cast<float>(dt));
    }
    // Returns as soon as the question shows, so a test calls Run, then Reply, then Run again.
    // Without the question it goes on until the process ends, at most 600 frames (60 simulated
    // seconds), then gives a closing box 20 more frames to appear. Hitting the limit is not
    // reported here; the tests check IsEnded themselves.
    void Run(PlatformLib::Process& process)
    {
        for (int i = 0; i < 600 && !process.IsEnded(); ++i) {
            Frame();
            if (Asked())
                return;
        }
        for (int i = 0; i < 20; ++i)
            Frame();
    }
    // Button 0 is yes and 1 is no. The five frames let the answered box go; if it were still
    // shown, the next Run would return after one frame.
    void Reply(int button)
    {
        m_Layer->Answer(button);
        for (int i = 0; i < 5; ++i)
            Frame();
    }
    bool Asked() { return m_Layer->m_Shown && m_Layer->m_Text == "DOWNLOAD_SIZE_WARNING"; }
    std::string ShownBox() { return m_Layer->m_Shown ? m_Layer->m_Text : std::string(); }
    std::vector<int> Downloads() const
    {
        std::vector<int> ids;
        for (const auto& params : FakeDownload::s_Made)
            ids.push_back(params.m_tableContextID);
        return ids;
    }

    Tables m_Tables;
    zztest::FakeOnlineServices m_Online;
    cFakeMsgBoxLayer* m_Layer = nullptr;
    cGUIMsgBoxHandler* m_Boxes = nullptr;
};

TEST_F(RestoreTables, OwnedTablesNotOnTheDeviceAfterOneQuestion)
{
    Fired<cZoruzozRestoreTransactionsFinishedEvent> finished;
    PPtr<cMobileRestoreTablesProcess> process(new cMobileRestoreTablesProcess());
    ASSERT_NE(process->GetRestore(), nullptr);
    Run(*process);
    ASSERT_TRUE(Asked());
    Reply(0);
    // A second question would stop this Run early and fail the IsEnded check below, which is how
    // the test proves that only one is asked.
    Run(*process);
    ASSERT_TRUE(process->IsEnded());
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_EQ(Downloads(), (std::vector<int>{11, 13}));
    for (const auto& params : FakeDownload::s_Made) {
        EXPECT_TRUE(params.m_showTableName);
        EXPECT_TRUE(params.m_showProgress);
        EXPECT_FALSE(params.m_confirmSize);
    }
    EXPECT_EQ(ShownBox(), "DOWNLOAD_RESTORE_NOTABLE");
    ASSERT_EQ(finished.events.size(), 1u);
    EXPECT_EQ(finished.events[0].m_TablesRestored, 2);
}

TEST_F(RestoreTables, NoEndsAtTheFirstTable)
{
    Fired<cZoruzozTableDownloadSkippedEvent> skipped;
    PPtr<cMobileRestoreTablesProcess> process(new cMobileRestoreTablesProcess());
    Run(*process);
    ASSERT_TRUE(Asked());
    Reply(1);
    Run(*process);
    ASSERT_TRUE(process->IsEnded());
    // Declining is not an error: the process ends with code 0 and reports the skip with source 2,
    // where a bundle purchase reports 1.
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_TRUE(Downloads().empty());
    ASSERT_EQ(skipped.events.size(), 1u);
    EXPECT_EQ(skipped.events[0].m_Source, 2);
}

TEST_F(RestoreTables, GoingOfflinePassesTheTableOverThenEndsWithGoOnline)
{
    // The connection drops during the download of table 11, which itself fails with -10. The
    // process does not end with that code: it checks the connection before table 13 and ends with
    // -6, so 13 is never requested and the restored count stays 0.
    FakeDownload::s_OnDownload = [this](FakeDownload& download) {
        m_Online.SetInternet(false);
        download.SetError(-10);
    };
    Fired<cZoruzozRestoreTransactionsFailedEvent> failed;
    PPtr<cMobileRestoreTablesProcess> process(new cMobileRestoreTablesProcess());
    Run(*process);
    ASSERT_TRUE(Asked());
    Reply(0);
    Run(*process);
    ASSERT_TRUE(process->IsEnded());
    EXPECT_EQ(process->GetErrorCode(), -6);
    EXPECT_EQ(Downloads(), std::vector<int>{11});
    EXPECT_EQ(ShownBox(), "GO_ONLINE");
    ASSERT_EQ(failed.events.size(), 1u);
    EXPECT_EQ(failed.events[0].m_ErrorCode, -6);
    EXPECT_EQ(failed.events[0].m_TablesRestored, 0);
}

} // namespace restoretablestest
