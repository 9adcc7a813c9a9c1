// Buying a table through cBuyTableProcess::Create as the menus do, over the
// desktop phone store: the whole road from sign-in to download, the
// failures with their boxes, the refusals before any process, restore mode,
// the wait box's cancel during the store dialog, and the system and
// non-consumable purchases below it.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Events/CommonMetricEventListener.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/GUI.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/Store/MobileBuyNonConsumableSKUProcess.h"
#include "Process/Store/MobileBuyTableProcess.h"
#include "Process/Store/MobileSystemPurchaseProcess.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/ZIR2/Collection/TableRestore.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "game_config.h"
#include "GUI/RTISystem/SQVM.h"
#include "storekit.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"

namespace {

using namespace storetest;
using PhoneStore::Outcome;
using PhoneStore::TransactionState;
using PlatformLib::PPtr;

// A sign-in that ends as the test says at its first step.
class FakeSignIn : public PlatformLib::Process {
public:
    // Counts constructions, not completed sign-ins, so a test can tell whether the purchase
    // reached the sign-in at all: the paid purchase expects 1, the restore of an owned table
    // expects 0.
    FakeSignIn() : PlatformLib::Process(Qv::PureString("FakeSignIn"), true) { ++s_Made; }
    // Success is passed on through the global gQANGameServer.m_State, which becomes 4. On failure
    // the state stays as it was and the process ends with -4, which the purchase reports as its
    // own -7.
    bool OnWork(double) override
    {
        if (s_Fails)
            SetError(-4);
        else
            gQANGameServer.m_State = 4;
        return true;
    }
    // Has the shape that cMobileBuyTableProcess::SetConnectFactory takes; the purchase calls it
    // when it needs a sign-in.
    static PPtr<PlatformLib::Process> Make() { return PPtr<PlatformLib::Process>(new FakeSignIn()); }
    // Static because the purchase makes the object itself through Make, so a test has no instance
    // to set up beforehand. The values outlive a test, hence the reset in SetUp.
    static inline bool s_Fails = false;
    static inline int s_Made = 0;
};

// A table download that ends with the test's code at its first step.
class FakeDownload : public cZoruzozDownloadTableProcess {
public:
    // Hands the parameters on to the real base class, so the purchase holds a genuine
    // cZoruzozDownloadTableProcess and just the work is replaced.
    explicit FakeDownload(const sParams& params) : cZoruzozDownloadTableProcess(params) {}
    bool OnWork(double) override
    {
        // With 0 the step ends without an error, which stands for a finished download.
        if (s_Error != 0)
            SetError(s_Error);
        return true;
    }
    static cZoruzozDownloadTableProcess* Make(const sParams& params)
    {
        // A copy of the parameters is kept, so tests can check them, and count the downloads,
        // after the process itself is gone.
        s_Made.push_back(params);
        return new FakeDownload(params);
    }
    static inline int s_Error = 0;
    static inline std::vector<sParams> s_Made;
};

// Platform ids are this base plus the context id: table 11 becomes 711, so its grant appears as
// "711=1" in OwnedChanges. The offset keeps the two kinds of id apart, and a mix-up of them fails
// the test.
constexpr int kPLTIDBase = 700;

// Fixture that replaces both ends of the purchase, the sign-in and the download, through their
// factories, and puts a fake layer under the message box handler. What lies between them runs over
// the store of StoreTest. A test makes its process, drives it with Frame or RunUntilEnded, then
// compares error code, box, ownership and events.
class BuyTable : public StoreTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the boxes, factories and tables
        // set here live within its lifetime.
        StoreTest::SetUp();
        // The message boxes show on a fake layer that tells their texts.
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        GUI::gGUI.Shutdown();
        m_Layer = new cFakeMsgBoxLayer;
        m_Layer->SetLayerName(Qv::PureString("Boxes"));
        m_Layer->SetPriority(5);
        GUI::gGUI.AddGUILayer(m_Layer);
        // Fetched again in each SetUp because TearDown deletes the handler; a pointer kept from
        // before would dangle.
        m_Boxes = cGUIMsgBoxHandler::Get();
        Frame();
        m_Online.SetInternet(true);
        // Gives the version checks a known starting point; tests that need a newer app ask for
        // AppVersion + 1.
        gGameConfig.AppVersion = cGameConfig::InitAppVersion;
        // FakeSignIn leaves 4 in this global. Without the reset a later test would start out
        // signed in, and its count of sign-ins would depend on the order of the tests.
        gQANGameServer.m_State = 0;
        FakeSignIn::s_Fails = false;
        FakeSignIn::s_Made = 0;
        FakeDownload::s_Error = 0;
        FakeDownload::s_Made.clear();
        // Both factories are global. They have to be in place before a test calls Create, and
        // TearDown takes them out again.
        cMobileBuyTableProcess::SetConnectFactory(&FakeSignIn::Make);
        cZoruzozDownloadTableProcess::SetFactory(&FakeDownload::Make);
        for (int contextId : {11, 12, 13})
            Preview(contextId).PLTID = kPLTIDBase + contextId;
        // The user's data are loaded: every change of a state goes out.
        auto& owned = PlatformLib::GameServerTelemetryStates::StateTableOwned();
        owned.OnInitialized();
        // Starting from false makes a later grant a real change from false to true. Table 21 is
        // the skin that BaseTableIsBoughtThroughItsActiveSkin adds later; an id for which
        // FindState finds nothing is passed over.
        for (int contextId : {11, 12, 13, 21})
            if (auto* state = owned.FindState(kPLTIDBase + contextId))
                state->Set(false);
        // Recording is switched on after the states were set to false, and the list is emptied as
        // well, so OwnedChanges shows just what the test itself brings about.
        PlatformLib::GameServerTelemetry::Get()->SetEventRecording(true);
        PlatformLib::GameServerTelemetry::Get()->ClearRecordedEvents();
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        PlatformLib::GameServerTelemetry::Get()->SetEventRecording(false);
        cZoruzozDownloadTableProcess::SetFactory(nullptr);
        cMobileBuyTableProcess::SetConnectFactory(nullptr);
        gQANGameServer.m_State = 0;
        // The channels are cancelled while their handler still exists; after the delete below
        // there is nothing left to cancel them through.
        for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
            m_Boxes->GetChannel(i)->Cancel();
        delete m_Boxes;
        // These frames run before the GUI is shut down, so whatever the cancelled boxes still have
        // to do happens while the layer is there.
        Frames(3);
        GUI::gGUI.Shutdown();
        // Frame tests this pointer, so clearing it keeps a later frame from touching a layer of
        // the GUI that was shut down.
        m_Layer = nullptr;
        StoreTest::TearDown();
    }
    // Processes step first and the layer second, with the same time step, so the layer works on
    // what the processes did in this frame. A box may still need several frames to show, which is
    // why the tests run a few before they look at ShownBox.
    void Frame(double dt = 0.1)
    {
        process_test_clock::Step(dt);
        if (m_Layer)
            m_Layer->Process(static_cast<float>(dt));
    }
    // Runs until the process ended (at most a minute of simulated time),
    // then lets its boxes open.
    bool RunUntilEnded(PlatformLib::Process& process)
    {
        // 600 frames of 0.1 s are the 60 simulated seconds. A process that hangs makes the result
        // false and fails the caller's ASSERT_TRUE instead of blocking the test run.
        for (int i = 0; i < 600 && !process.IsEnded(); ++i)
            Frame();
        // Another 20 frames, 2 seconds, run whether or not the process ended in time.
        for (int i = 0; i < 20; ++i)
            Frame();
        return process.IsEnded();
    }
    // The tables hold their preview as const; the cast lets a test alter offers, versions and ids
    // in place. Such a change stays until m_Tables is destroyed, because SetUp does not rebuild
    // the tables.
    cPreviewTableInfo& Preview(int contextId)
    {
        return const_cast<cPreviewTableInfo&>(*m_Tables.Get(contextId).preview);
    }
    // The "TableOwned" changes sent, as "<platform id>=<value>".
    std::vector<std::string> OwnedChanges()
    {
        std::vector<std::string> changes;
        // The parameter count is tested before any parameter is read, so events of another shape
        // are skipped. Parameter 1 is the platform id and parameter 3 the new value; the order of
        // the result is the order of sending, and a grant told twice would appear twice.
        for (const auto& event : PlatformLib::GameServerTelemetry::Get()->GetRecordedEvents())
            if (event.typeName == Qv::PureString("StateChanged") && event.parameters.getCount() == 4 &&
                event.parameters[0].GetInt() == 278)
                changes.push_back(std::to_string(event.parameters[1].GetInt()) + "=" +
                                  (event.parameters[3].GetBool() ? "1" : "0"));
        return changes;
    }
    bool Called(const std::string& call)
    {
        for (const Qv::String& recorded : zztest::recordedCalls())
            if (Str(recorded) == call)
                return true;
        return false;
    }
    // The text of the box on the layer, empty when none shows.
    std::string ShownBox() { return m_Layer->m_Shown ? m_Layer->m_Text : std::string(); }

    // Made once per test object, not by SetUp. A test that calls TearDown and SetUp itself keeps
    // the tables as it left them.
    Tables m_Tables;
    zztest::FakeOnlineServices m_Online;
    cFakeMsgBoxLayer* m_Layer = nullptr;
    cGUIMsgBoxHandler* m_Boxes = nullptr;
};

TEST_F(BuyTable, PaidTableIsSignedInBoughtGrantedToldAndDownloaded)
{
    // The listeners must exist before the process takes its first step, or events fired early
    // would be missed.
    Fired<cRestoreTableFinishedEvent> finished;
    Fired<cZoruzozBuyTableFromStoreEvent> fromStore;
    Fired<cPurchaseIAPStartEvent> starts;
    Fired<cIAPPurchaseSuccessEvent> successes;
    // Bought from the table's own screen: the active table.
    const int active = gActiveTableID;
    gActiveTableID = 11;
    PPtr<cBuyTableProcess> process(cBuyTableProcess::Create(11, false, false, true));
    ASSERT_TRUE(process);
    EXPECT_EQ(process->GetName(), Qv::PureString("cMobileBuyTableProcess"));
    const bool ended = RunUntilEnded(*process);
    // Put back before the assertion: ASSERT_TRUE leaves the function when it fails, and the global
    // would then stay 11 for the tests that follow.
    gActiveTableID = active;
    ASSERT_TRUE(ended);

    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_EQ(FakeSignIn::s_Made, 1);
    // The result is an index, so 0 or more means that the catalogue knows the product: the price
    // lookup ran as part of the purchase.
    EXPECT_GE(cZoruzozLicenseHandler::Get()->FindSKUInfo(Qv::PureString("table_a")), 0);
    EXPECT_TRUE(m_Tables.Get(11).owned);
    EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_a"));
    EXPECT_EQ(OwnedChanges(), std::vector<std::string>{"711=1"});
    ASSERT_EQ(fromStore.events.size(), 1u);
    EXPECT_EQ(fromStore.events[0].m_ContextID, 11);
    ASSERT_EQ(FakeDownload::s_Made.size(), 1u);
    EXPECT_EQ(FakeDownload::s_Made[0].m_tableContextID, 11);
    // The purchase shows the download's error box itself, as the download cases of
    // FailuresEndWithTheirCodeAndBox check, so the download is told to stay silent and the player
    // does not get two boxes.
    EXPECT_TRUE(FakeDownload::s_Made[0].m_noErrorBox);
    EXPECT_TRUE(FakeDownload::s_Made[0].m_showProgress);
    ASSERT_EQ(finished.events.size(), 1u);
    // The same event also ends a run on a table that was owned already; there this flag is false,
    // see OwnedTableSkipsTheStore.
    EXPECT_TRUE(finished.events[0].m_Purchased);
    // One purchase: its start and its success carry the same id and the
    // catalogue's price.
    ASSERT_EQ(starts.events.size(), 1u);
    ASSERT_EQ(successes.events.size(), 1u);
    EXPECT_EQ(starts.events[0].m_PurchaseId, successes.events[0].m_PurchaseId);
    EXPECT_TRUE(successes.events[0].m_TableFlag);
    EXPECT_EQ(successes.events[0].m_TablePLTID, 711);
    EXPECT_EQ(successes.events[0].m_Status, 1);
    EXPECT_EQ(Str(successes.events[0].m_ProductId), "table_a");
    // The catalogue holds prices in hundredths, 299 for this table, while the event carries 2.99.
    EXPECT_FLOAT_EQ(successes.events[0].m_Price, 2.99f);
    EXPECT_EQ(Str(successes.events[0].m_CurrencyCode), "EUR");
    EXPECT_EQ(ShownBox(), "");
    // The ownership survives a restart: it is backed by the record.
    m_Tables.Get(11).owned = false;
    // With the flag cleared just before, a true after the restart can come from the stored record
    // alone.
    Restart();
    EXPECT_TRUE(m_Tables.Get(11).owned);
}

TEST_F(BuyTable, APurchaseReachesTheMetricListenerThroughTheEventDeclarations)
{
    // The store fires its events through their declarations only; the
    // metric listener hears them by their class objects.
    cCommonMetricEventListener listener;
    listener.PostSerialize();
    const int active = gActiveTableID;
    gActiveTableID = 11;
    PPtr<cBuyTableProcess> process(cBuyTableProcess::Create(11, false, false, true));
    ASSERT_TRUE(process);
    const bool ended = RunUntilEnded(*process);
    gActiveTableID = active;
    ASSERT_TRUE(ended);
    ASSERT_EQ(process->GetErrorCode(), 0);

    std::vector<std::string> names;
    // start points into this local copy, so the copy has to stay in scope until the last parameter
    // has been checked.
    const auto recorded = PlatformLib::GameServerTelemetry::Get()->GetRecordedEvents();
    const PlatformLib::GameServerTelemetry::RecordedEvent* start = nullptr;
    for (const auto& event : recorded) {
        const std::string name = Str(event.typeName);
        // Other events, such as the StateChanged of the grant, are recorded in between and left
        // out here; the comparison below then checks the order of these three as well as their
        // presence.
        if (name == "PurchaseIAPStart" || name == "IAPPurchaseSuccess" || name == "BuyTableFromStore")
            names.push_back(name);
        if (name == "PurchaseIAPStart")
            start = &event;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PurchaseIAPStart", "IAPPurchaseSuccess", "BuyTableFromStore"}));
    ASSERT_NE(start, nullptr);
    // Asserted rather than expected, because the lines below read parameters up to index 6.
    ASSERT_EQ(start->parameters.getCount(), 8);
    EXPECT_EQ(Str(start->parameters[0].GetText()), "table_a");
    EXPECT_EQ(Str(start->parameters[2].GetText()), "EUR");
    EXPECT_EQ(start->parameters[6].GetInt(), 711);
}

TEST_F(BuyTable, FailuresEndWithTheirCodeAndBox)
{
    // One row per failure: setup brings it about, error is the code the process must end with, box
    // is the text shown, empty for none, and owned tells whether the table was already granted
    // when the failure came.
    struct Case {
        const char* name;
        std::function<void()> setup;
        int error;
        const char* box;
        bool owned;
    };
    // The order of the steps explains the last column. Errors -3 to -8 arise before the grant and
    // leave the table unowned; -10 to -13 come from the download, which follows the grant, so the
    // purchase is kept although the process fails.
    const Case cases[] = {
        {"store declines", [this] { Store().ScriptPurchase("table_a", {Outcome::Failed}); }, -3, "", false},
        {"payments disabled", [this] { Store().SetCanMakePayments(false); }, -3, "", false},
        {"no internet", [this] { m_Online.SetInternet(false); }, -6, "GO_ONLINE", false},
        {"sign-in fails", [] { FakeSignIn::s_Fails = true; }, -7, "", false},
        {"no table offer", [this] { Preview(11).OfferIDs.removeAll(); }, -8, "PURCHASE_UNEXPECTED_ERROR",
         false},
        {"download unknown -10", [] { FakeDownload::s_Error = -10; }, -10, "DOWNLOAD_UNKNOWN_ERROR", true},
        {"download unknown -12", [] { FakeDownload::s_Error = -12; }, -12, "DOWNLOAD_UNKNOWN_ERROR", true},
        {"download corrupt -11", [] { FakeDownload::s_Error = -11; }, -11, "DOWNLOAD_CORRUPT", true},
        {"download corrupt -13", [] { FakeDownload::s_Error = -13; }, -13, "DOWNLOAD_CORRUPT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a new run without the record of the one before.
        const std::string records = cStoreEntitlements::Get().RecordsFile();
        // Each round ends the run that is current and starts another; the last SetUp is matched by
        // the TearDown of the test framework. The records file is removed in between, since a
        // record left from a download case would make table 11 owned and the next purchase would
        // skip the store.
        TearDown();
        std::remove(records.c_str());
        SetUp();
        // m_Tables is not rebuilt by SetUp, so ownership granted in an earlier round has to be
        // taken back by hand.
        m_Tables.Get(11).owned = false;
        // The "no table offer" case empties the offers for good. Without this repair the download
        // cases after it would end with -8 as well.
        if (!m_Tables.Get(11).GetOfferID(1)) {
            sOfferID& offer = Preview(11).OfferIDs.add();
            offer.Type = 1;
            offer.ID = Qv::String("table_a");
        }
        // Has to come after SetUp, which resets the switches that the cases set, such as s_Fails,
        // s_Error and the internet state.
        c.setup();
        Fired<cRestoreTableFailedEvent> failed;
        Fired<cZoruzozBuyTableFromStoreEvent> fromStore;
        PPtr<cBuyTableProcess> process(cBuyTableProcess::Create(11, false, false, true));
        ASSERT_TRUE(process);
        ASSERT_TRUE(RunUntilEnded(*process));
        EXPECT_EQ(process->GetErrorCode(), c.error);
        EXPECT_EQ(ShownBox(), c.box);
        EXPECT_EQ(m_Tables.Get(11).owned, c.owned);
        // A failed download still reports the ownership once; a failure before the grant must
        // report nothing.
        EXPECT_EQ(OwnedChanges(), c.owned ? std::vector<std::string>{"711=1"} : std::vector<std::string>{});
        EXPECT_EQ(fromStore.events.size(), c.owned ? 1u : 0u);
        ASSERT_EQ(failed.events.size(), 1u);
        EXPECT_EQ(failed.events[0].m_ErrorCode, c.error);
        // Tells a failure from the player's own cancel, which fires the same event with true.
        EXPECT_FALSE(failed.events[0].m_Cancelled);
        if (c.owned) {
            // The table stays owned with its record: the collection fetches
            // it later.
            EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_a"));
        }
    }
}

TEST_F(BuyTable, FailedPriceLookupDoesNotStopThePurchase)
{
    // The price lookups find no connection; the purchase itself goes through.
    Online() = false;
    // Online() is the connection of the store's side. It is a different switch from
    // m_Online.SetInternet(false), which stops the purchase itself with -6.
    PPtr<cBuyTableProcess> process(cBuyTableProcess::Create(11, false, false, true));
    ASSERT_TRUE(process);
    ASSERT_TRUE(RunUntilEnded(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_TRUE(m_Tables.Get(11).owned);
}

TEST_F(BuyTable, CreateRefusesWithABoxAndNoProcess)
{
    // checkVersion is the last argument of Create. The third row turns it off and still expects a
    // refusal: the flag lifts the version check but not the disabled key.
    struct Case {
        const char* name;
        int requiredVersion;
        const char* disabledKey;
        bool checkVersion;
        const char* box;
    };
    const int version = gGameConfig.AppVersion;
    const Case cases[] = {
        {"needs a newer app", version + 1, "", true, "PATCH_REQUIRED"},
        {"download disabled", version, "TABLE_DISABLED_NOW", true, "TABLE_DISABLED_NOW"},
        {"disabled without the check", version + 1, "TABLE_DISABLED_NOW", false, "TABLE_DISABLED_NOW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row works on table 12, so both fields are written each time and nothing of the row
        // before remains.
        Preview(12).RequiredAppVersion = c.requiredVersion;
        Preview(12).DownloadDisabledKey = Qv::String(c.disabledKey);
        // Create answers with null at once, while the box needs the frames below to appear.
        EXPECT_EQ(cBuyTableProcess::Create(12, false, false, c.checkVersion), nullptr);
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_EQ(ShownBox(), c.box);
        EXPECT_EQ(m_Layer->m_Buttons, std::vector<std::string>{"MBOK:0"});
        // Presses the single button, "MBOK:0", so that the box is closed before the next row looks
        // for its own.
        m_Layer->Answer(0);
        for (int i = 0; i < 5; ++i)
            Frame();
    }
    // A context id without a table gives null too.
    EXPECT_EQ(cBuyTableProcess::Create(99, false, false, true), nullptr);
}

TEST_F(BuyTable, NewerAppTableIsBoughtWithoutTheVersionCheck)
{
    Preview(12).RequiredAppVersion = gGameConfig.AppVersion + 1;
    // The same table and version are refused with PATCH_REQUIRED when the last argument is true.
    PPtr<cBuyTableProcess> process(cBuyTableProcess::Create(12, false, false, false));
    ASSERT_TRUE(process);
    ASSERT_TRUE(RunUntilEnded(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_TRUE(m_Tables.Get(12).owned);
}

TEST_F(BuyTable, PackSaleBuysTheTableThroughTheStore)
{
    // The pack sale popup's purchase, without the version check.
    Preview(12).RequiredAppVersion = gGameConfig.AppVersion + 1;
    // The pack must leave the same traces as a direct purchase: ownership, a verified record and
    // one reported change.
    PPtr<cBuyPackProcess> pack(new cBuyPackProcess(12, 3));
    ASSERT_TRUE(RunUntilEnded(*pack));
    EXPECT_EQ(pack->GetErrorCode(), 0);
    EXPECT_TRUE(m_Tables.Get(12).owned);
    EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_b"));
    EXPECT_EQ(OwnedChanges(), std::vector<std::string>{"712=1"});

    // Declined in the store: the pack ends with the purchase's -3.
    Store().ScriptPurchase("table_c", {Outcome::Failed});
    // Table 13 is used because table 12 is owned by now and would no longer ask the store.
    PPtr<cBuyPackProcess> declined(new cBuyPackProcess(13, 3));
    ASSERT_TRUE(RunUntilEnded(*declined));
    EXPECT_EQ(declined->GetErrorCode(), -3);
    EXPECT_FALSE(m_Tables.Get(13).owned);
}

TEST_F(BuyTable, BaseTableIsBoughtThroughItsActiveSkin)
{
    // The base gets no product and loses its offers, so it cannot be bought by itself; success
    // proves that the purchase went to the skin.
    cTableInfoBase& base = m_Tables.Add(20, "");
    const_cast<cPreviewTableInfo*>(base.preview)->OfferIDs.removeAll();
    cTableInfoBase& skin = m_Tables.Add(21, "table_c");
    const_cast<cPreviewTableInfo*>(skin.preview)->PLTID = kPLTIDBase + 21;
    base.skins.add(&skin);
    // activeSkin holds a context id, not an index into skins. Create(20, ...) must therefore yield
    // a process for 21, and the change is reported as 700 + 21 = 721.
    base.activeSkin = 21;
    PPtr<cBuyTableProcess> process(cBuyTableProcess::Create(20, false, false, true));
    ASSERT_TRUE(process);
    EXPECT_EQ(static_cast<cMobileBuyTableProcess&>(*process).GetContextID(), 21);
    ASSERT_TRUE(RunUntilEnded(*process));
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_TRUE(skin.owned);
    EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_c"));
    EXPECT_EQ(OwnedChanges(), std::vector<std::string>{"721=1"});
    // skins holds a plain pointer to another table of m_Tables, so the link is removed before the
    // tables are destroyed.
    base.skins.removeAll();
}

TEST_F(BuyTable, OwnedTableSkipsTheStore)
{
    // Owned by its verified record, as the table scan finds it.
    Fired<cRestoreTableFinishedEvent> finished;
    Fired<cZoruzozBuyTableFromStoreEvent> fromStore;
    Fired<cPurchaseIAPStartEvent> starts;
    PPtr<cBuyTableProcess> bought(cBuyTableProcess::Create(13, false, false, true));
    ASSERT_TRUE(bought);
    ASSERT_TRUE(RunUntilEnded(*bought));
    ASSERT_EQ(bought->GetErrorCode(), 0);
    // Clears the traces of the first purchase, so the checks below see the second run alone.
    starts.events.clear();
    fromStore.events.clear();
    finished.events.clear();
    PlatformLib::GameServerTelemetry::Get()->ClearRecordedEvents();
    // The store's request count is not reset, so the value after the first purchase serves as the
    // baseline; an equal count later proves that the store was not asked again.
    const int requests = Store().RequestCount();

    PPtr<cBuyTableProcess> again(cBuyTableProcess::Create(13, false, false, true));
    ASSERT_TRUE(again);
    ASSERT_TRUE(RunUntilEnded(*again));
    EXPECT_EQ(again->GetErrorCode(), 0);
    EXPECT_EQ(Store().RequestCount(), requests);
    EXPECT_TRUE(starts.events.empty());
    EXPECT_TRUE(fromStore.events.empty());
    ASSERT_EQ(finished.events.size(), 1u);
    EXPECT_FALSE(finished.events[0].m_Purchased);
    // This list was not cleared: one download belongs to the first purchase and one to the second
    // run, which fetches the table although it buys nothing.
    EXPECT_EQ(FakeDownload::s_Made.size(), 2u);
}

TEST_F(BuyTable, RestoreRegrantsOnlyAnOwnedTable)
{
    // Owned: re-granted and downloaded without sign-in or store.
    m_Tables.Get(12).owned = true;
    // The second argument selects restore mode.
    PPtr<cBuyTableProcess> owned(cBuyTableProcess::Create(12, true, false, true));
    ASSERT_TRUE(owned);
    ASSERT_TRUE(RunUntilEnded(*owned));
    EXPECT_EQ(owned->GetErrorCode(), 0);
    EXPECT_EQ(FakeSignIn::s_Made, 0);
    EXPECT_EQ(Store().RequestCount(), 0);
    // The ownership is reported again although the table was owned before, because SetUp had set
    // the telemetry state to false.
    EXPECT_EQ(OwnedChanges(), std::vector<std::string>{"712=1"});
    ASSERT_EQ(FakeDownload::s_Made.size(), 1u);

    // Not owned: nothing granted, nothing sent, nothing downloaded.
    PlatformLib::GameServerTelemetry::Get()->ClearRecordedEvents();
    PPtr<cBuyTableProcess> notOwned(cBuyTableProcess::Create(11, true, false, true));
    ASSERT_TRUE(notOwned);
    ASSERT_TRUE(RunUntilEnded(*notOwned));
    // Restore mode does not fall back to buying: a table that is not owned ends with the same code
    // and box as one without an offer.
    EXPECT_EQ(notOwned->GetErrorCode(), -8);
    EXPECT_FALSE(m_Tables.Get(11).owned);
    EXPECT_TRUE(OwnedChanges().empty());
    // Still the single download of the first half.
    EXPECT_EQ(FakeDownload::s_Made.size(), 1u);
    EXPECT_EQ(ShownBox(), "PURCHASE_UNEXPECTED_ERROR");
}

TEST_F(BuyTable, WaitBoxCancelDuringTheStoreDialogLeavesTheLateAnswerToTheQueue)
{
    // Signed in from the start, so the run reaches the store without a sign-in.
    gQANGameServer.m_State = 4;
    Fired<cRestoreTableFailedEvent> failed;
    Fired<cPurchaseIAPCancelEvent> cancels;
    Fired<cZoruzozBuyTableFromStoreEvent> fromStore;
    PPtr<cBuyTableProcess> process(cBuyTableProcess::Create(11, false, false, true));
    ASSERT_TRUE(process);
    auto& buy = static_cast<cMobileBuyTableProcess&>(*process);
    // Short frames of 1/60 s stop the loop soon after the purchase object appears, before its
    // products request can be answered. With the usual 0.1 s the store might be done before the
    // answers are turned off below.
    for (int i = 0; i < 100 && !buy.GetPurchase(); ++i)
        Frame(1.0 / 60.0);
    ASSERT_NE(buy.GetPurchase(), nullptr);
    // The store dialog stays open: the purchase's products request is not
    // answered.
    Store().SetAnswerRequests(false);
    // Waits for both conditions, because a busy handler alone does not show that it is busy with a
    // table purchase.
    for (int i = 0; i < 100 && !(Handler().IsBusy() && Handler().State() == iOSAppStoreHandler::eState_PurchaseTable);
         ++i)
        Frame();
    ASSERT_TRUE(Handler().IsBusy());
    ASSERT_EQ(ShownBox(), "PLEASEWAIT");
    m_Layer->Answer(0);
    ASSERT_TRUE(RunUntilEnded(*process));
    // A cancel gives the same -3 as a declined purchase; the m_Cancelled flag below is what tells
    // them apart.
    EXPECT_EQ(process->GetErrorCode(), -3);
    EXPECT_EQ(ShownBox(), "");
    ASSERT_EQ(failed.events.size(), 1u);
    EXPECT_TRUE(failed.events[0].m_Cancelled);
    EXPECT_EQ(cancels.events.size(), 1u);
    // The handler must be released by the cancel, or it would block later purchases.
    EXPECT_FALSE(Handler().IsBusy());
    EXPECT_FALSE(m_Tables.Get(11).owned);

    // The store answers later: the delivery queue grants the table, without
    // a download; the ended process hears nothing.
    Store().PushTransaction("table_a", TransactionState::Purchased);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(m_Tables.Get(11).owned);
    EXPECT_EQ(OwnedChanges(), std::vector<std::string>{"711=1"});
    EXPECT_EQ(fromStore.events.size(), 1u);
    EXPECT_TRUE(FakeDownload::s_Made.empty());
    EXPECT_EQ(process->GetErrorCode(), -3);
    EXPECT_EQ(failed.events.size(), 1u);
}

TEST_F(BuyTable, PurchaseLeftUnfinishedIsGrantedAtTheNextStart)
{
    // Bought in an earlier run that ended before the table was delivered.
    Store().SetObserver(nullptr);
    // With the observer removed nobody takes the transaction, so it stays in the store's
    // unfinished list, as after a run that broke off.
    Store().PushTransaction("table_b", TransactionState::Purchased);
    Frame();
    ASSERT_EQ(Store().UnfinishedTransactions().size(), 1u);
    EXPECT_FALSE(m_Tables.Get(12).owned);
    StoreServices::Stop();
    // Registered before Restart, because the delivery may happen as soon as the services are up
    // again.
    Fired<cZoruzozBuyTableFromStoreEvent> fromStore;
    Restart();
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(m_Tables.Get(12).owned);
    EXPECT_EQ(OwnedChanges(), std::vector<std::string>{"712=1"});
    EXPECT_EQ(fromStore.events.size(), 1u);
    EXPECT_TRUE(FakeDownload::s_Made.empty());
    // Delivery has to finish the transaction; one left open would be handed over again at a later
    // start.
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(BuyTable, TwoPurchasesCarryDifferentIdsAndTheSecondWaitsForTheHandler)
{
    Fired<cPurchaseIAPStartEvent> starts;
    PPtr<cMobileBuyNonConsumableSKUProcess> first(new cMobileBuyNonConsumableSKUProcess(Qv::PureString("table_a"), true));
    PPtr<cMobileBuyNonConsumableSKUProcess> second(
        new cMobileBuyNonConsumableSKUProcess(Qv::PureString("table_b"), false));
    // The ids differ before any frame has run, so they are given at construction and not when the
    // store is asked.
    EXPECT_NE(first->GetPurchaseId(), second->GetPurchaseId());
    // The second system purchase stays unrequested while the first holds
    // the handler.
    PPtr<ciOSSystemPurchaseProcess> held(new ciOSSystemPurchaseProcess(Qv::PureString("table_c")));
    Buyer other;
    Store().SetAnswerRequests(false);
    // Takes the handler directly, ahead of the processes' first frame. As answers are off it stays
    // taken, and the three processes have to wait.
    Handler().purchaseProduct(&other, Qv::PureString("table_c"));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(held->GetPurchaseState(), ciOSSystemPurchaseProcess::eNotRequested);
    // This is the step in which the process waits for the system purchase beneath it. Despite the
    // name nothing has been bought yet: the handler is still held by other.
    EXPECT_EQ(first->GetStep(), cMobileBuyNonConsumableSKUProcess::ePurchaseEnded);
    // Frees the handler from other; answers are turned on afterwards, so the waiting purchases can
    // go through.
    Handler().cleanBuyTableProcess();
    Store().SetAnswerRequests(true);
    // The handler serves one purchase at a time, so the three need to finish one after another
    // within 60 frames, 6 seconds.
    for (int i = 0; i < 60 && !(first->IsEnded() && second->IsEnded() && held->IsEnded()); ++i)
        Frame();
    EXPECT_EQ(first->GetErrorCode(), 0);
    EXPECT_EQ(second->GetErrorCode(), 0);
    EXPECT_EQ(held->GetErrorCode(), 0);
    EXPECT_EQ(held->GetPurchaseState(), ciOSSystemPurchaseProcess::eBought);
    // Two starts for three purchases: held is a bare system purchase, and the start event belongs
    // to the non-consumable process above it.
    ASSERT_EQ(starts.events.size(), 2u);
    EXPECT_NE(starts.events[0].m_PurchaseId, starts.events[1].m_PurchaseId);
}

TEST_F(BuyTable, CancelledNonConsumablePurchaseFiresStartAndOneCancel)
{
    // Turned off before the process exists, so its request stays open until the cancel.
    Store().SetAnswerRequests(false);
    Fired<cPurchaseIAPStartEvent> starts;
    Fired<cPurchaseIAPCancelEvent> cancels;
    Fired<cIAPPurchaseSuccessEvent> successes;
    Fired<cIAPPurchaseFailedEvent> failures;
    PPtr<cMobileBuyNonConsumableSKUProcess> purchase(
        new cMobileBuyNonConsumableSKUProcess(Qv::PureString("table_a"), true));
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_TRUE(Handler().IsBusy());
    purchase->Cancel();
    // Cancel need not end the process at once, so it gets a few frames to do so.
    for (int i = 0; i < 10 && !purchase->IsEnded(); ++i)
        Frame();
    EXPECT_EQ(purchase->GetErrorCode(), -3);
    EXPECT_EQ(starts.events.size(), 1u);
    EXPECT_EQ(cancels.events.size(), 1u);
    EXPECT_TRUE(successes.events.empty());
    // A cancel must not be counted as a failure too, although the error code is the same -3.
    EXPECT_TRUE(failures.events.empty());
    // The handler is free again and a late answer finds no process.
    EXPECT_FALSE(Handler().IsBusy());
}

TEST_F(BuyTable, ImportableTablesRegistryKeepsOneEntryPerTable)
{
    cImportableTablesHandler& registry = cImportableTablesHandler::Get();
    registry.Init();
    // Asking for a table that has no entry creates one; the reference is kept to compare
    // addresses.
    cImportableTablesHandler::sInfo& first = registry.GetInfo(11, false);
    first.m_Bytes[0] = 5;
    // The same address, whatever the second argument is, shows that no second entry was made for
    // table 11.
    EXPECT_EQ(&registry.GetInfo(11, true), &first);
    EXPECT_EQ(registry.GetInfo(12, false).m_Bytes[0], 0);
    EXPECT_EQ(registry.GetInfo(11, false).m_Bytes[0], 5);
    // Init drops the entries, so first must not be used from here on; the next lookup starts again
    // from zero bytes.
    registry.Init();
    EXPECT_EQ(registry.GetInfo(11, false).m_Bytes[0], 0);
}

} // namespace
