// The start-up pop-ups on a fake clock over the fake message-box layer: what
// they wait for, the start tip's rules (how often, for new players, which
// table), its box and buttons, its picture popup, the event of each tip
// shown, and the first-start flag cleared at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/PopUpMessageBoxAtStartUpProcess.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"
#include "Game/TOVGame.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/ProfileFileIO.h"
#include "Process/ZoruzozProfileProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "Process/IntroduceBuyInTokenAtStartUp.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "base/simplememoryfilesystem.h"
#include "qvpackwriter.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"
#include "tovguipackage.h"

namespace {

using tovguitest::Members;
using tovguitest::package;

// A plane texture file of 2 x 2 RGBA8 pixels.
std::string smallPicture()
{
    std::string bytes;
    // Each word is written low byte first, so 22 becomes the bytes 16 00 00 00 in hex. The six
    // words give a 24-byte header.
    for (Qv::u32 v : {0xCD1A5651u, 16u, 22u, 2u, 2u, 1u})
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
    // Four pixels of four bytes each are 16 bytes, which makes the whole file 40 bytes long.
    bytes.append(16, char(0x60));
    return bytes;
}

// The screen layer "Screens" with the collection screen on show (or not).
class cFakeScreens : public GUI::cGUIScreenCollection {
public:
    // Both screens are added to the list, but neither is made current here; SetUp does that with
    // Show.
    cFakeScreens()
    {
        SetLayerName(Qv::PureString("Screens"));
        m_Collection = new GUI::cGUIScreen(nullptr, Qv::PureString("CollectionScreen"), Qv::PureString(""), this);
        m_Other = new GUI::cGUIScreen(nullptr, Qv::PureString("OtherScreen"), Qv::PureString(""), this);
        AddScreenToList(m_Collection);
        AddScreenToList(m_Other);
    }
    // Sets the current screen directly, with no transition to wait for, so a test can switch
    // screens between two frames.
    void Show(GUI::cGUIScreen* screen) { m_Current = screen; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    GUI::cGUIScreen* m_Collection;
    GUI::cGUIScreen* m_Other;
};

// Shows the popups of channel 0: keeps the one on show.
class cFakePopupLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cFakePopupLayer, GUI::tGUILayerClassRTI)
public:
    // A popup counts as shown from this call until DeactivateInstance. Nothing is drawn, and no
    // time has to pass.
    void ActivateInstance(cGUIMsgBoxInstance* instance) { m_Shown = instance; }
    void DeactivateInstance(cGUIMsgBoxInstance*) { m_Shown = nullptr; }
    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool IsActive() const override { return m_Shown.Get() != nullptr; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Shown;
    tGUIMsgBoxLayerInterface<cFakePopupLayer, cGUIPopupScreenLayerInterface> m_Interface{this};
};
RTI_DEFINE_CLASS_WITH(cFakePopupLayer, GUI::tGUILayerClassRTI)
void cFakePopupLayer::InitClass(cClassRTIBase* rti, cFakePopupLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    // The layer does not derive from the popup interface. It registers its member m_Interface as
    // that interface, and the member is built with a pointer back to the layer.
    rti->AddInterface(TOVMemberInterface<cGUIPopupScreenLayerInterface, cFakePopupLayer,
                                         tGUIMsgBoxLayerInterface<cFakePopupLayer, cGUIPopupScreenLayerInterface>,
                                         &cFakePopupLayer::m_Interface>(p));
}

// The tips shown: their kinds in order and the last table.
struct OpenedListener {
    OpenedListener()
    {
        // The delegate holds this object's address, so the destructor has to unregister it;
        // otherwise the event would go on calling a listener whose test has ended.
        cStartPopUpOpened::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<OpenedListener, &OpenedListener::Heard>(this));
    }
    ~OpenedListener() { cStartPopUpOpened::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    void Heard(cObjectPtr object)
    {
        // The static cast is right because the handler is registered on cStartPopUpOpened's own
        // event only.
        const auto* event = static_cast<cStartPopUpOpened*>(object.m_Object);
        kinds.push_back(event->GetPopupKind());
        table = event->GetTableID();
    }
    std::vector<int> kinds;
    // Starts at -2 because -1 is a real value here: a tip without a table reports -1.
    int table = -2;
};

// Shared by the two plain functions below, which are handed over as function pointers and so
// cannot carry the fixture. The list outlives a test, so it is cleared in SetUp and again before
// each button case.
std::vector<std::string>& Actions()
{
    static std::vector<std::string> actions;
    return actions;
}
void RecordTrailer(int table) { Actions().push_back("trailer " + std::to_string(table)); }
void RecordBuy(int table) { Actions().push_back("buy " + std::to_string(table)); }

class StartUpPopUps : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // The profile is written to this test's own folder, where the last test looks for
        // profile.dat.
        setProfileFolder(Qv::PureString(m_Folder.path().c_str()));
        m_Screens = new cFakeScreens;
        GUI::gGUI.AddGUILayer(m_Screens);
        m_Popups = new cFakePopupLayer;
        m_Popups->SetLayerName(Qv::PureString("PopupScreens"));
        GUI::gGUI.AddGUILayer(m_Popups);
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        AddTable(1, 6, -1); // startable
        AddTable(2, 3, -1); // in the store, sold alone
        AddTable(3, 3, 4);  // in the store, sold in a group
        SetPushNotifDataAddress(Qv::PureString());
        cTOVGame::Create()->Init();
        m_Manager = cQPPushNotificationManager::Get();
        // The package holds a single record, Trailer2, with dialog type 1, table 2 and both
        // pictures. A tip reaches it by giving the same ID, and the two picture tests differ only
        // in the dialog type the server parameter asks for.
        m_Bytes = package({{"version.txt", "1\n"},
                           {"Config.cfg", "PushNotifData = {\n  Data = [\n"
                                          "{ ID = Trailer2 DialogType = 1 BackgroundTexture = back.qvt "
                                          "TrailerTexture = trailer.qvt TableID = 2 }\n  ]\n}\n"},
                           {"back.qvt", smallPicture()},
                           {"trailer.qvt", smallPicture()}});
        Qv::SimpleMemoryFileSystem memory;
        memory.setNMaxOpenedFiles(8);
        memory.addEntry(Qv::PureString("PushNotifData.qvp"), m_Bytes.data(), Qv::s32(m_Bytes.size()));
        EXPECT_TRUE(m_Manager->CreateFromFS(memory, Qv::PureString("PushNotifData.qvp|"), false));
        memory.destroy();
        // The manager has nothing pending once it is ready.
        m_Online.SetState(4);
        // With the collection screen current and the online state at 4, a new start-up process has
        // nothing left to wait for. The first test takes both away again to see the wait.
        m_Screens->Show(m_Screens->m_Collection);
        // Off by default; the first test turns it on to count the introduction made.
        PlatformLib::GameServerTelemetryParameters::ParameterBuyInTokenAvailable().SetLocalValue(false);
        PlatformLib::GameServerTelemetryParameters::ParameterDialogType().SetLocalValue(1);
        // The profile is global and outlives a test, so what earlier tips left in it is zeroed.
        // Otherwise it could decide whether this test's tip shows.
        userProfile.m_AA.m_Values.startTipId = 0;
        userProfile.m_AA.m_Values.startTipCount = 0;
        // With the flag clear and five games started, the player does not count as new, so
        // ShowToNewUsers plays no part unless a test changes these values.
        FirstStart() = 0;
        userProfile.m_AdSystem.gamesStarted = 5;
        Tip(-1, "NEWS", 7, 2, 1);
        Actions().clear();
        cPopUpMessageBoxAtStartUpProcess::sActions actions;
        actions.watchTrailer = &RecordTrailer;
        actions.buyTable = &RecordBuy;
        cPopUpMessageBoxAtStartUpProcess::SetActions(actions);
        gActiveTableID = -1;
    }
    // Ends every start-up pop-up process this test's starts left.
    void EndStartUpProcesses()
    {
        // Cancelled processes need frames to go away, so cancelling and running a frame alternate
        // until none is live. The limit of 20 keeps a process that stays from hanging the run.
        for (int i = 0; i < 20 && cPopUpMessageBoxAtStartUpProcess::GetLive().getCount() > 0; ++i) {
            cPopUpMessageBoxAtStartUpProcess::CancelAll();
            Frame();
        }
    }
    void TearDown() override
    {
        // The processes end first, while the layers, the manager and the actions they may use are
        // still in place.
        EndStartUpProcesses();
        if (m_Manager) {
            m_Manager->Cancel();
            for (int i = 0; i < 20 && cQPPushNotificationManager::GetIfCreated(); ++i)
                Frame();
        }
        cPopUpMessageBoxAtStartUpProcess::SetActions({});
        GUI::gGUI.RemoveGUILayer(m_Screens);
        GUI::gGUI.RemoveGUILayer(m_Popups);
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gVOZHandler.m_Config.StartTip = VOZHandler::sStartTip();
        PlatformLib::GameServerTelemetryParameters::ParameterBuyInTokenAvailable().SetLocalValue(true);
        MsgBoxFixture::TearDown();
        // Comes after the base class's TearDown, so whatever that does still sees the test's
        // folder.
        setProfileFolder(Qv::PureString());
    }
    static void AddTable(int contextId, int state, int group)
    {
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(contextId).get();
        table->state = state;
        table->purchaseGroup = group;
    }
    // Returns a reference into the profile, so tests set the flag and read it back through the
    // same call.
    static Qv::u8& FirstStart() { return userProfile.m_AA.m_Values.flags[UserProfileAASection::kStartupPopupPending]; }
    // Fills the global tip settings, so call it before Start. The default id "none" matches no
    // record of the package, which keeps such tips in the plain box; only "Trailer2" can bring the
    // picture popup.
    static void Tip(int table, const char* type, int stamp, int quanty, int showToNew, const char* id = "none")
    {
        VOZHandler::sStartTip& tip = gVOZHandler.m_Config.StartTip;
        tip.TableID = table;
        tip.TipType = Qv::String(Qv::PureString(type));
        tip.Stamp = stamp;
        tip.Quanty = quanty;
        tip.ShowToNewUsers = showToNew;
        tip.Key = Qv::String(Qv::PureString("TIP_TEXT"));
        tip.ID = Qv::String(Qv::PureString(id));
    }
    // One start of the pop-ups: frames until a box is up or the process has
    // ended. The box's buttons ("LABEL:type"), empty when none showed.
    std::vector<std::string> Start(bool showTip = true)
    {
        // The pointer is not kept: GetLast gives the process while it lives and null once it has
        // ended.
        new cPopUpMessageBoxAtStartUpProcess(showTip);
        // At most 20 frames of 0.1 s, two seconds on the fake clock. The loop stops early for a
        // box on show or for a process that ended without one.
        for (int i = 0; i < 20; ++i) {
            Frame(0.1);
            if (m_Layer->m_Shown.Get() || !cPopUpMessageBoxAtStartUpProcess::GetLast())
                break;
        }
        return m_Layer->m_Shown.Get() ? m_Layer->m_Buttons : std::vector<std::string>();
    }
    template<class Condition>
    bool Until(Condition condition)
    {
        for (int i = 0; i < 40 && !condition(); ++i)
            Frame(0.1);
        // Asks once more, so a condition that came true in the 40th frame still counts.
        return condition();
    }
    // Answers the box and lets the process end and the layer hide the box
    // (a next start would otherwise read the box still on its way out).
    bool Answer(int result)
    {
        // The result is the number after the colon in the button's label: 0 for "BUY:0", 1 for
        // "CONTINUE:1".
        m_Layer->Answer(result);
        for (int i = 0; i < 20 && (cPopUpMessageBoxAtStartUpProcess::GetLast() || m_Layer->m_Shown.Get()); ++i)
            Frame(0.1);
        return cPopUpMessageBoxAtStartUpProcess::GetLast() == nullptr;
    }

    zztest::TempDir m_Folder;
    zztest::FakeOnlineServices m_Online;
    cFakeScreens* m_Screens = nullptr;
    cFakePopupLayer* m_Popups = nullptr;
    cQPPushNotificationManager* m_Manager = nullptr;
    std::vector<Qv::u8> m_Bytes;
};

TEST_F(StartUpPopUps, WaitForTheCollectionScreenAndASignedInPlayerThenIntroduceBuyInTokens)
{
    PlatformLib::GameServerTelemetryParameters::ParameterBuyInTokenAvailable().SetLocalValue(true);
    // The counter is static and runs on across tests, so only the difference is compared.
    const int tokens = cIntroduceBuyInTokenAtStartUp::s_Created;
    m_Screens->Show(m_Screens->m_Other);
    m_Online.SetState(2);
    new cPopUpMessageBoxAtStartUpProcess(false);
    cPopUpMessageBoxAtStartUpProcess* process = cPopUpMessageBoxAtStartUpProcess::GetLast();
    struct Step {
        bool collection;
        int online;
        int state;
    };
    // The first step lacks the signed-in player's counterpart, the collection screen; the second
    // lacks the online state; the third has both.
    for (const Step& step : {Step{false, 4, -1}, Step{true, 2, -1}, Step{true, 4, 2}}) {
        m_Screens->Show(step.collection ? m_Screens->m_Collection : m_Screens->m_Other);
        m_Online.SetState(step.online);
        Frames(3, 0.1);
        // The last step is not checked here. Without a tip the process may already have ended in
        // these frames, and the pointer must not be used then.
        if (step.state < 0) {
            ASSERT_EQ(cPopUpMessageBoxAtStartUpProcess::GetLast(), process);
            EXPECT_EQ(process->GetState(), step.state);
        }
    }
    // Without the tip the process ends at once, the introduction made.
    Frames(3, 0.1);
    EXPECT_EQ(cPopUpMessageBoxAtStartUpProcess::GetLast(), nullptr);
    EXPECT_EQ(cIntroduceBuyInTokenAtStartUp::s_Created, tokens + 1);
    EXPECT_EQ(m_Layer->m_Shown.Get(), nullptr);
}

TEST_F(StartUpPopUps, NothingIsDecidedWhileANotificationIsPendingOrABoxIsUp)
{
    auto* other = new cGUIMsgBoxProcess(Qv::PureString("OTHER"), 0, 1, 0);
    other->AddFunction(Qv::PureString("MBOK"), 0);
    Frames(2, 0.1);
    ASSERT_NE(m_Layer->m_Shown.Get(), nullptr);
    new cPopUpMessageBoxAtStartUpProcess(true);
    cPopUpMessageBoxAtStartUpProcess* process = cPopUpMessageBoxAtStartUpProcess::GetLast();
    Frames(5, 0.1);
    EXPECT_EQ(process->GetState(), cPopUpMessageBoxAtStartUpProcess::StateDecide);
    m_Layer->Answer(0);
    // Waiting for any box would not do, since the first one may still be on its way out. The
    // button tells them apart: MBOK belongs to the other box, CONTINUE to the tip.
    ASSERT_TRUE(Until([&] { return m_Layer->m_Shown.Get() && m_Layer->m_Buttons == std::vector<std::string>{"CONTINUE:1"}; }));
    EXPECT_EQ(process->GetState(), cPopUpMessageBoxAtStartUpProcess::StateTipBox);
    EXPECT_TRUE(Answer(1));
}

TEST_F(StartUpPopUps, ATipShowsAsOftenAsItsQuantySaysAndANewerStampShowsAgain)
{
    OpenedListener opened;
    struct Run {
        int stamp;
        bool shown;
    };
    // With a quanty of 2, stamp 7 shows twice and is then used up. Stamp 8 is newer and shows;
    // stamp 6 is older than 8 and does not.
    for (const Run& run : {Run{7, true}, Run{7, true}, Run{7, false}, Run{8, true}, Run{6, false}}) {
        SCOPED_TRACE(run.stamp);
        Tip(-1, "NEWS", run.stamp, 2, 1);
        const size_t before = opened.kinds.size();
        const std::vector<std::string> buttons = Start();
        if (run.shown) {
            EXPECT_EQ(buttons, (std::vector<std::string>{"CONTINUE:1"}));
            EXPECT_EQ(m_Layer->m_Text, "TIP_TEXT");
            EXPECT_EQ(opened.kinds.size(), before + 1);
            EXPECT_TRUE(Answer(1));
        } else {
            EXPECT_TRUE(buttons.empty());
            EXPECT_EQ(opened.kinds.size(), before);
            EXPECT_EQ(cPopUpMessageBoxAtStartUpProcess::GetLast(), nullptr);
        }
    }
    // Kind 0 is the plain box; the picture popup reports 1.
    EXPECT_EQ(opened.kinds, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(opened.table, -1);
    // A tip of no quanty never shows, and the flag false shows none.
    Tip(-1, "NEWS", 9, 0, 1);
    // Stamp 9 is newer than any shown so far, so only the quanty of 0 can hold this tip back. The
    // next start has a quanty of 2 and is held back by the flag alone.
    EXPECT_TRUE(Start().empty());
    Tip(-1, "NEWS", 9, 2, 1);
    EXPECT_TRUE(Start(false).empty());
    EXPECT_EQ(opened.kinds.size(), 3u);
}

TEST_F(StartUpPopUps, NewPlayersSeeOnlyTipsForNewPlayers)
{
    struct Case {
        int showToNew;
        Qv::u8 firstStart;
        Qv::u64 games;
        bool shown;
    };
    int stamp = 10;
    // A player is new while the first-start flag is set and no game has been started. Only the
    // first case is held back: the second tip is meant for new players, the third player has
    // started 3 games, and the fourth has the flag clear.
    for (const Case& c : {Case{0, 1, 0, false}, Case{1, 1, 0, true}, Case{0, 1, 3, true}, Case{0, 0, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.showToNew << " " << int(c.firstStart) << " " << c.games);
        // A quanty of 1 uses up a stamp in one showing, so each case takes the next one, 11 to 14.
        Tip(-1, "NEWS", ++stamp, 1, c.showToNew);
        FirstStart() = c.firstStart;
        userProfile.m_AdSystem.gamesStarted = c.games;
        EXPECT_EQ(!Start().empty(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(Answer(1));
        }
        // The first run is over once the process has stopped.
        EXPECT_EQ(FirstStart(), 0);
    }
}

TEST_F(StartUpPopUps, TheTipsButtonsFollowItsTypeAndTable)
{
    struct Case {
        int table;
        const char* type;
        std::vector<std::string> buttons;
        int answer;
        const char* action;
    };
    // Table 2 is sold alone and gets BUYTABLE, table 3 is sold in a group and gets BUY. A trailer
    // button does not depend on that, and an unknown type gets only CONTINUE. An empty list means
    // that no box comes at all.
    const Case cases[] = {
        {-1, "RELEASE", {"CONTINUE:1"}, 0, nullptr},
        {2, "RELEASE", {"BUYTABLE:0", "CONTINUE:1"}, 0, "buy 2"},
        {3, "RELEASE", {"BUY:0", "CONTINUE:1"}, 0, "buy 3"},
        {2, "TRAILER", {"WATCHTRAILER:0", "CONTINUE:1"}, 0, "trailer 2"},
        {3, "TRAILER", {"WATCHTRAILER:0", "CONTINUE:1"}, 1, nullptr},
        {2, "OTHER", {"CONTINUE:1"}, 0, nullptr},
        {1, "RELEASE", {}, 0, nullptr},  // startable already
        {99, "RELEASE", {}, 0, nullptr}, // not in the catalogue
    };
    int stamp = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + " " + c.type);
        Actions().clear();
        Tip(c.table, c.type, ++stamp, 1, 1);
        EXPECT_EQ(Start(), c.buttons);
        if (!c.buttons.empty()) {
            EXPECT_TRUE(Answer(c.answer));
        }
        EXPECT_EQ(cPopUpMessageBoxAtStartUpProcess::GetLast(), nullptr);
        EXPECT_EQ(Actions(), c.action ? std::vector<std::string>{c.action} : std::vector<std::string>());
        // True for actions that begin with "buy". Buying also makes the tip's table the active
        // one, which is not checked for trailers.
        if (c.action && std::string(c.action).rfind("buy", 0) == 0) {
            EXPECT_EQ(gActiveTableID, c.table);
        }
    }
}

TEST_F(StartUpPopUps, ATrailerTipWithAPictureOpensTheOfferPopupAndEndsWithoutWaiting)
{
    OpenedListener opened;
    Tip(2, "TRAILER", 30, 1, 1, "Trailer2");
    // Start looks at the message-box layer only, so it returns an empty list although the popup is
    // up on the other layer.
    EXPECT_TRUE(Start().empty());
    ASSERT_NE(m_Popups->m_Shown.Get(), nullptr);
    auto* popup = dynamic_cast<cPushNotifUpsellMsgBoxInstance*>(m_Popups->m_Shown.Get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_TableContextID, 2);
    EXPECT_EQ(popup->m_NotificationID, Qv::PureString("Trailer2"));
    // Kind 1 is both the record's dialog type and the one SetUp gave the server parameter.
    EXPECT_EQ(popup->m_PictureKind, 1);
    EXPECT_TRUE(popup->m_TrailerMode);
    // The process went on to its end while the popup is still up.
    EXPECT_EQ(cPopUpMessageBoxAtStartUpProcess::GetLast(), nullptr);
    EXPECT_EQ(opened.kinds, (std::vector<int>{1}));
    EXPECT_EQ(opened.table, 2);
    EXPECT_EQ(m_Layer->m_Shown.Get(), nullptr);
}

TEST_F(StartUpPopUps, ARecordWithoutAPictureOfTheServersKindShowsThePlainBox)
{
    OpenedListener opened;
    // The record has dialog type 1, so asking for 2 finds no picture to show. The tip is not lost:
    // it falls back to the plain box and is reported as kind 0.
    PlatformLib::GameServerTelemetryParameters::ParameterDialogType().SetLocalValue(2);
    Tip(2, "TRAILER", 31, 1, 1, "Trailer2");
    EXPECT_EQ(Start(), (std::vector<std::string>{"WATCHTRAILER:0", "CONTINUE:1"}));
    EXPECT_EQ(m_Popups->m_Shown.Get(), nullptr);
    EXPECT_EQ(opened.kinds, (std::vector<int>{0}));
    EXPECT_TRUE(Answer(1));
}

TEST_F(StartUpPopUps, TheFirstStartFlagIsClearedAndSavedWhenTheProcessStops)
{
    FirstStart() = 1;
    userProfile.m_AdSystem.gamesStarted = 0;
    // The player is new and the tip is not for new players, so no box comes. The flag must be
    // cleared even by a run that showed nothing.
    Tip(-1, "NEWS", 40, 1, 0);
    EXPECT_TRUE(Start().empty());
    EXPECT_EQ(cPopUpMessageBoxAtStartUpProcess::GetLast(), nullptr);
    EXPECT_EQ(FirstStart(), 0);
    // Waits for the profile's writing to finish; looking for the file earlier could miss it.
    userProfile.finishWriting();
    EXPECT_TRUE(std::filesystem::exists(m_Folder.file("profile.dat")));
}

} // namespace
