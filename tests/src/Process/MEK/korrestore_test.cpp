// The restore of purchases as the menus start it (cKORRestorePurchasesProcess
// with the store's restore installed) over the desktop phone store, on a
// "new device": the store owns products, the entitlement records are gone.
// Only what the store returns is granted.
#include <cstdio>
#include <string>
#include <vector>

#include "../Store/storekit.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/MEK/KORRestorePurchasesProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/Screens/RestorePurchases.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "support/boosterproducts.h"

namespace korrestoretest {

using namespace storetest;
using PlatformLib::PPtr;

// Takes the place of the real table download. OnWork returns true at once, so the process ends on
// its first step and nothing is fetched; the tests only look at which downloads were asked for.
class FakeDownload : public cZoruzozDownloadTableProcess {
public:
    explicit FakeDownload(const sParams& params) : cZoruzozDownloadTableProcess(params) {}
    bool OnWork(double) override { return true; }
    static cZoruzozDownloadTableProcess* Make(const sParams& params)
    {
        s_Made.push_back(params);
        return new FakeDownload(params);
    }
    // Shared by all tests of the program and filled in the order the downloads are made, so SetUp
    // empties it and the wizard pack test empties it again for each case.
    static inline std::vector<sParams> s_Made;
};

// A connection that never ends by itself.
class EndlessConnect : public PlatformLib::Process {
public:
    EndlessConnect() : PlatformLib::Process(Qv::PureString("EndlessConnect"), true) {}
    bool OnWork(double) override { return false; }
};

class RestorePurchases : public StoreTest {
protected:
    void SetUp() override
    {
        // Installed before the base SetUp and taken away after the base TearDown, so the booster
        // products are there for the whole life of the store test.
        cMEKBoosterProducts::Install(&m_Products);
        StoreTest::SetUp();
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        GUI::gGUI.Shutdown();
        // The GUI is given this layer and the fixture never deletes it; TearDown only clears the
        // pointer once the GUI has shut down.
        m_Layer = new cFakeMsgBoxLayer;
        m_Layer->SetLayerName(Qv::PureString("Boxes"));
        m_Layer->SetPriority(5);
        GUI::gGUI.AddGUILayer(m_Layer);
        m_Boxes = cGUIMsgBoxHandler::Get();
        Frame();
        m_Online.SetInternet(true);
        gQANGameServer.m_State = 4;
        FakeDownload::s_Made.clear();
        cZoruzozDownloadTableProcess::SetFactory(&FakeDownload::Make);
        // The wizard pack's tables: 1 on the device, 2 and 3 not.
        for (int id : {1, 2, 3})
            m_Tables.Add(id, "").state = id == 1 ? cTableInfoBase::kInstalled : 3;
        // Tables 11 to 13 are in m_Tables already, hence Get and not Add.
        for (int id : {11, 12, 13})
            m_Tables.Get(id).state = 3;
    }
    void TearDown() override
    {
        cZoruzozDownloadTableProcess::SetFactory(nullptr);
        gQANGameServer.m_State = 0;
        for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
            m_Boxes->GetChannel(i)->Cancel();
        // The channels are reached through the handler, so they are cancelled before it is
        // deleted.
        delete m_Boxes;
        Frames(3);
        GUI::gGUI.Shutdown();
        m_Layer = nullptr;
        StoreTest::TearDown();
        cMEKBoosterProducts::Install(nullptr);
    }
    void Frame(double dt = 0.1)
    {
        process_test_clock::Step(dt);
        if (m_Layer)
            m_Layer->Process(static_cast<float>(dt));
    }
    // The store owns the products; then the program runs on a new device
    // (no entitlement records, nothing owned).
    void OwnOnANewDevice(const std::vector<std::string>& products)
    {
        for (const std::string& product : products) {
            Buyer buyer;
            Handler().purchaseProduct(&buyer, Qv::PureString(product.c_str()));
            for (int i = 0; i < 20 && buyer.answers.empty(); ++i)
                Frame();
            // Comparing the whole list also fails when no answer came within the 20 frames (2
            // seconds of test time) or when more than one came.
            ASSERT_EQ(buyer.answers, std::vector<bool>{true}) << product;
            // A bundle's purchase finishes its transaction once granted.
            if (cStoreEntitlements::BundleOfProduct(product).get())
                Handler().finishTransaction(Handler().LastPurchase().transactionId);
        }
        // The file has to go before Restart, or the restarted store would find the purchases in
        // its records and there would be nothing left to restore.
        std::remove(cStoreEntitlements::Get().RecordsFile().c_str());
        Restart();
        // These flags are kept in memory outside the records and the purchase may have set them.
        // Left set, they would let a test pass without any restore.
        TableCatalogue::adsRemoved = false;
        for (const auto& entry : gTableInfoHolder.entries)
            entry->owned = false;
    }
    // Runs until the process ended or the question shows.
    void Run(PlatformLib::Process& process)
    {
        // At most 600 frames of 0.1 seconds, one minute of test time. Running out of frames is no
        // failure here, so the tests check Asked or IsEnded themselves. Two buttons tell the
        // question from the other boxes.
        for (int i = 0; i < 600 && !process.IsEnded(); ++i) {
            Frame();
            if (m_Layer->m_Shown && m_Layer->m_Buttons.size() == 2)
                return;
        }
        // The closing box may come up only after the process has ended, so some frames follow
        // before ShownBox is read.
        for (int i = 0; i < 20; ++i)
            Frame();
    }
    void Reply(int button)
    {
        // Button 0 accepts the downloads and 1 declines them. The frames after it let the answer
        // arrive; otherwise the next Run could see the same question and return at once.
        m_Layer->Answer(button);
        for (int i = 0; i < 5; ++i)
            Frame();
    }
    std::string ShownBox() { return m_Layer->m_Shown ? m_Layer->m_Text : std::string(); }
    bool Asked() { return m_Layer->m_Shown && m_Layer->m_Buttons.size() == 2; }
    std::vector<int> Downloads() const
    {
        std::vector<int> ids;
        for (const auto& params : FakeDownload::s_Made)
            ids.push_back(params.m_tableContextID);
        return ids;
    }
    std::vector<int> Owned()
    {
        std::vector<int> ids;
        // The ids come in the holder's order and are not sorted, so the expected lists depend on
        // the order in which the tables were added.
        for (const auto& entry : gTableInfoHolder.entries)
            if (entry->owned)
                ids.push_back(entry->contextId);
        return ids;
    }

    testsupport::BoosterProducts m_Products{{{"removeads", "s.removeads"}, {"wizpack", "s.wiz"}}};
    Tables m_Tables;
    zztest::FakeOnlineServices m_Online;
    cFakeMsgBoxLayer* m_Layer = nullptr;
    cGUIMsgBoxHandler* m_Boxes = nullptr;
};

TEST_F(RestorePurchases, OnlyWhatTheStoreReturnsIsGranted)
{
    OwnOnANewDevice({"s.removeads", "table_a"});
    PPtr<cKORRestorePurchasesProcess> process(new cKORRestorePurchasesProcess());
    ASSERT_NE(process->GetRestore(), nullptr);
    // The cast holds only while the store's restore is the installed one; the check above tells no
    // more than that there is a restore.
    auto& restore = static_cast<cKORStoreRestorePurchasesProcess&>(*process->GetRestore());
    Run(*process);
    ASSERT_TRUE(Asked());
    std::vector<std::string> products;
    for (const Qv::String& id : restore.GetProducts())
        products.push_back(storetest::Str(id));
    // The order in which the store returns its products is not part of the test.
    std::sort(products.begin(), products.end());
    EXPECT_EQ(products, (std::vector<std::string>{"s.removeads", "table_a"}));
    // "s.removeads" brings no table, so of the two products only "table_a" adds an id here.
    EXPECT_EQ(std::vector<int>(restore.GetTables().begin(), restore.GetTables().end()), std::vector<int>{11});
    Reply(0);
    Run(*process);
    ASSERT_TRUE(process->IsEnded());
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_EQ(ShownBox(), "RESTORE_SUCCESS");
    EXPECT_EQ(Downloads(), std::vector<int>{11});
    EXPECT_TRUE(FakeDownload::s_Made[0].m_noWaitBox);
    EXPECT_FALSE(FakeDownload::s_Made[0].m_confirmSize);
    EXPECT_TRUE(TableCatalogue::adsRemoved);
    // The fake download does nothing, so the ownership comes from the restore itself and not from
    // a finished download.
    EXPECT_EQ(Owned(), std::vector<int>{11});
}

TEST_F(RestorePurchases, BundleBringsItsTablesBackAndIsFinished)
{
    // The product file must be written before Restart, which makes the store start again with the
    // bundle in its list.
    zztest::writeFile(m_ProductFile, ProductsWith(kBundleProducts));
    Restart();
    RemoteBundle remote({12, 13});
    OwnOnANewDevice({"bundle0"});
    PPtr<cKORRestorePurchasesProcess> process(new cKORRestorePurchasesProcess());
    auto& restore = static_cast<cKORStoreRestorePurchasesProcess&>(*process->GetRestore());
    Run(*process);
    ASSERT_TRUE(Asked());
    EXPECT_EQ(std::vector<int>(restore.GetTables().begin(), restore.GetTables().end()), (std::vector<int>{12, 13}));
    Reply(0);
    Run(*process);
    ASSERT_TRUE(process->IsEnded());
    EXPECT_EQ(ShownBox(), "RESTORE_SUCCESS");
    EXPECT_EQ(Downloads(), (std::vector<int>{12, 13}));
    // OwnOnANewDevice finished the transaction of the purchase, so an unfinished one found here
    // would be left by the restore.
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    EXPECT_TRUE(remote.bundle->Purchased);

    // The next start: owned through the records.
    Restart();
    // Table 11 is scanned along with the others to show that the records name the bundle's tables
    // and no more.
    for (int id : {11, 12, 13})
        m_Tables.Rescan(id);
    EXPECT_EQ(Owned(), (std::vector<int>{12, 13}));
}

TEST_F(RestorePurchases, NothingOwnedEndsWithNoTable)
{
    PPtr<cKORRestorePurchasesProcess> process(new cKORRestorePurchasesProcess());
    // With nothing to restore no question comes up, so a single Run reaches the end. The process
    // counts this as a normal end with error code 0.
    Run(*process);
    ASSERT_TRUE(process->IsEnded());
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_EQ(ShownBox(), "DOWNLOAD_RESTORE_NOTABLE");
    EXPECT_TRUE(Owned().empty());
    EXPECT_FALSE(TableCatalogue::adsRemoved);
}

TEST_F(RestorePurchases, WizardPackBringsTablesOneToThree)
{
    struct Case {
        const char* name;
        bool onDevice; // every table startable already
        int answer;    // -1: no question expected
        std::vector<int> downloads;
    };
    const Case cases[] = {
        {"yes", false, 0, {2, 3}},
        {"no", false, 1, {}},
        {"all on the device", true, -1, {}},
    };
    // Bought once for all cases: each one restores the same purchase, and only the memory flags
    // and table states are set back in between.
    OwnOnANewDevice({"s.wiz"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same device again, as before the restore.
        for (const auto& entry : gTableInfoHolder.entries)
            entry->owned = false;
        FakeDownload::s_Made.clear();
        // The condition reads as (onDevice or id 1): table 1 is installed in each case, so a "yes"
        // downloads only 2 and 3.
        for (int id : {1, 2, 3})
            m_Tables.Get(id).state = c.onDevice || id == 1 ? cTableInfoBase::kInstalled : 3;
        PPtr<cKORRestorePurchasesProcess> process(new cKORRestorePurchasesProcess());
        Run(*process);
        if (c.answer >= 0) {
            ASSERT_TRUE(Asked());
            Reply(c.answer);
            Run(*process);
        }
        ASSERT_TRUE(process->IsEnded());
        EXPECT_EQ(ShownBox(), "RESTORE_SUCCESS");
        EXPECT_EQ(Downloads(), c.downloads);
        // The VIP upgrade of all three.
        for (int i = 0; i < 10; ++i)
            Frame();
        // Holds after a "no" as well: the answer decides about the downloads, not about the
        // ownership.
        EXPECT_EQ(Owned(), (std::vector<int>{1, 2, 3}));
        // Closes the success box, so that the next case does not begin with the box of this one.
        m_Layer->Answer(0);
        for (int i = 0; i < 10; ++i)
            Frame();
    }
}

TEST_F(RestorePurchases, NoInternetOrCancelEndsWithTheirBoxes)
{
    // The player leaves the wait box while the connection is being made:
    // no box at the end, nothing restored.
    OwnOnANewDevice({"s.removeads"});
    // SetUp's state 4 would let the restore go on without connecting; 0 makes it use the connect
    // factory.
    gQANGameServer.m_State = 0;
    cKORStoreRestorePurchasesProcess::SetConnectFactory(
        [] { return PPtr<PlatformLib::Process>(new EndlessConnect()); });
    PPtr<cKORRestorePurchasesProcess> process(new cKORRestorePurchasesProcess());
    // The connection never ends, so after 2 seconds of test time the wait box must still be up.
    for (int i = 0; i < 20; ++i)
        Frame();
    ASSERT_EQ(ShownBox(), "PLEASEWAIT");
    m_Layer->Answer(0);
    Run(*process);
    cKORStoreRestorePurchasesProcess::SetConnectFactory(nullptr);
    ASSERT_TRUE(process->IsEnded());
    // The cancel is seen in the code of the inner restore.
    EXPECT_EQ(process->GetRestore()->GetErrorCode(), -3);
    EXPECT_EQ(ShownBox(), "");
    EXPECT_FALSE(TableCatalogue::adsRemoved);

    m_Online.SetInternet(false);
    PPtr<cKORRestorePurchasesProcess> offline(new cKORRestorePurchasesProcess());
    Run(*offline);
    ASSERT_TRUE(offline->IsEnded());
    EXPECT_EQ(offline->GetErrorCode(), -6);
    EXPECT_EQ(ShownBox(), "GO_ONLINE");
    m_Layer->Answer(0);
    for (int i = 0; i < 10; ++i)
        Frame();
}

} // namespace korrestoretest
