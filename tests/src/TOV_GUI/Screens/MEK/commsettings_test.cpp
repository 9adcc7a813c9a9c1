// The communications settings screen on its own movie with the program's
// rows (its binding in "main_menu.cfg"): push notifications written at once,
// leaving with and without changed extra data (one sync however often Back
// is pressed), the avatar download alone, the social rows while signed out
// and in, a server update of the record while the screen shows, the
// feedback button without mail, the sign-out question with and without a
// running game, and the script functions the rows call.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <chrono>
#include <string>
#include <thread>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/MEK/MEKSyncExtraDataProcess.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "base/memoryinputstream.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSChangeNickNameProcess.h"
#include "Process/UserProfileHandler.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/CommunicationsSettingsScreen.h"
#include "TOV_GUI/Screens/MEK/KORTableCollectionScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "platform_glue.h"
#include "producttestkit.h"
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "_linux/datafolder.h"
#include "game_config.h"
#include "src/Process/QanGameServer/fakegameserver.h"
#include "support/gameserver/testgameserver.h"
#include "support/online/fakeonlineservices.h"
#include "voz_handler.h"
#include "src/shell/recordinglauncher.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/msgbox/msgboxfake.h"
#include "user_profile.h"

namespace commsettingstest {

// Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an empty
// string and no error, so a caller that depends on the content has to check it.
std::string ReadSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's binding of the screen, cut from the menus' configuration:
// its first line and the indented lines after it.
std::string ProgramBinding()
{
    const std::string menus = ReadSource(std::string(ZZ_GUI_SOURCE_DIR) + "configs/main_menu.cfg");
    const size_t start = menus.find("Screens.CommunicationsSettingsScreen =");
    EXPECT_NE(start, std::string::npos);
    if (start == std::string::npos)
        return std::string();
    // The block ends at the first newline that is not followed by a space. For "S =\n  A\nB" the
    // newline after "=" is followed by a space, so the search moves on to the one after "A"; there
    // "B" follows and the result is "S =\n  A\n". An empty line or a tab at the start of a line
    // ends the block too.
    size_t end = menus.find('\n', start);
    while (end != std::string::npos && end + 1 < menus.size() && menus[end + 1] == ' ')
        end = menus.find('\n', end + 1);
    // The closing newline is left out of the cut and added again, so a block that runs to the end
    // of the file without one comes out in the same form.
    return menus.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
}

// The root screen borrows the settings movie, as it serves just as the place to start from and to
// go back to. The program's binding comes last because it adds its screen to "Screens" by name,
// and that block has to be defined before it.
std::string Menu()
{
    return "Boxes = { Class = cFakeMsgBoxLayer Priority = 100 }\n"
           "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } SupportOrientationChange = 1\n"
           "  KORTableCollectionScreen = { Movie = commsettings_screen.cfg Handler = { Class = cMenuScreen } }\n"
           "}\n" +
           ProgramBinding();
}

// A mail composer that cannot send.
class NoMail : public cMailComposer {
public:
    // This answer is what disables the feedback button, so Present has nothing to do.
    bool CanSendMail() override { return false; }
    void Present(const sFeedbackMail&, cMailComposerDelegate*) override {}
};

// A table game under the menus.
class RunningGame : public cRunningTableGame {
public:
    // The object registers itself as the running game for as long as it lives. A test therefore
    // limits the game to a block, and after the block there is none.
    RunningGame() { Set(this); }
    ~RunningGame() override { Set(nullptr); }
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
};

// The rows as the program's menu lays them out on the pool's buttons.
enum eRow { RowName = 0, RowAvatar = 1, RowDownload = 2, RowPush = 3, RowNickName = 4, RowSocial = 5, RowAccount = 6 };

// Start() brings up the menus and walks from the root screen to the settings; Stop() takes them
// down, and a test may do both more than once. In between, a test acts through Select() or the
// screen's own methods and lets frames pass until the result shows. Profile, record, telemetry and
// the Facebook and game server objects are shared by the whole program, so SetUp() gives them
// known values. Screen() and the row helpers work just between Start() and Stop().
class CommSettingsTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        // The package is built and written on the first call and then shared by the tests that
        // follow, so a test must not change it. It stays allocated until the program ends.
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            p->config["commsettings_screen.cfg"] =
                ReadSource(std::string(ZZ_GUI_SOURCE_DIR) + "configs/commsettings_screen.cfg");
            p->config["commsettings_menu.cfg"] = Menu();
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        StringTable::createInstance();
        cFacebookHandler::Get()->ResetForTest();
        cMEKStatHandler::ResetUserStatsForTest();
        userProfile.setDefaultValues();
        // The game server object outlives a test, so a sign-in left by an earlier one is wiped
        // here.
        gQANGameServer.m_State = 0;
        PlatformLib::InitTelemetry();
        auto& push = PlatformLib::GameServerTelemetryStates::StatePushNotificationEnabled();
        // The state gets a known value of true first, so that turning the option off is reported
        // as "1>0".
        push.OnInitialized();
        push.Set(true);
        PlatformLib::GameServerTelemetry::Get()->SetEventRecording(true);
        // Clearing comes after the Set above, so an event from this preparation is not counted
        // among the changes a test looks for.
        PlatformLib::GameServerTelemetry::Get()->ClearRecordedEvents();
    }
    void TearDown() override
    {
        // The process is reached through the screen, so it has to be cancelled before Stop() takes
        // the screen away. After a Stop() in the test itself, Screen() gives null and this is
        // skipped.
        if (Screen() && Screen()->GetSyncProcess())
            Screen()->GetSyncProcess()->Cancel();
        Stop();
        cSendFeedbackMailInternalProcess::SetComposer(nullptr);
        PlatformLib::GameServerTelemetry::Get()->SetEventRecording(false);
        cMEKStatHandler::ResetUserStatsForTest();
        cFacebookHandler::Get()->ResetForTest();
        userProfile.setDefaultValues();
        StringTable::destroyInstance();
    }

    // The menus up, the screen opened from the root's place as the menus'
    // "NavToCommSettingsScreen" does.
    void Start()
    {
        // A handler from an earlier Start() would still belong to menus that are gone. It is
        // deleted here and made anew below, once the new layers exist; with no earlier handler the
        // delete does nothing.
        delete cGUIMsgBoxHandler::GetIfCreated();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("commsettings_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Screens, nullptr);
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_NE(m_Boxes, nullptr);
        // The channels start working on their first update.
        cGUIMsgBoxHandler::Get();
        m_Driver->frame();
        // The root is shown first because the tests take the return to it as the sign that the
        // settings screen was left.
        m_Screens->Activate(Qv::PureString("KORTableCollectionScreen"), 0);
        ASSERT_TRUE(Until("KORTableCollectionScreen"));
        Handler<cMenuScreen>("KORTableCollectionScreen")->NavToCommSettingsScreen();
        ASSERT_TRUE(Until("CommunicationsSettingsScreen"));
    }
    void Stop()
    {
        // The layer pointers were looked up in the GUI that the driver ran, so they are cleared
        // together with it. Handler() relies on the null to tell that no menus are up.
        m_Driver.reset();
        m_Screens = nullptr;
        m_Boxes = nullptr;
    }
    bool Until(const char* name)
    {
        // The check comes before the frame, so a screen that already shows costs no frame. The
        // limit of 300 frames turns a navigation that never happens into a failed test instead of
        // a hang.
        for (int i = 0; i < 300; ++i) {
            if (Shows(name))
                return true;
            m_Driver->frame();
        }
        return false;
    }
    bool Shows(const char* name) const
    {
        // The name alone is not enough: a screen that is still coming up or going down is current
        // without being active.
        GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
        return current && current->GetName() == Qv::PureString(name) &&
               current->GetState() == GUI::cGUIScreen::StateActive;
    }
    template<class T>
    T* Handler(const char* name) const
    {
        // Gives null in three cases: the menus are down, no screen has the name, or its handler is
        // of another type.
        GUI::cGUIScreen* screen = m_Screens ? m_Screens->GetScreenByName(Qv::PureString(name)) : nullptr;
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    cCommunicationsSettingsScreen* Screen() const
    {
        return Handler<cCommunicationsSettingsScreen>("CommunicationsSettingsScreen");
    }
    cMenuButtonComponent* Row(int row) const
    {
        // The components are in the order of the rows, so an eRow value is also the index. Another
        // kind of component at that place gives null.
        return dynamic_cast<cMenuButtonComponent*>(Screen()->GetComponents()[row]);
    }
    // A disabled row cannot take the focus.
    bool RowEnabled(int row) const { return (Row(row)->GetFlags() & GUI::cGUIComponent::FlagNavigable) != 0; }
    std::string RowKey(int row) const
    {
        // A key without text may have no characters behind it, and a std::string must not be built
        // from a null pointer, so an empty literal takes its place.
        const Qv::PureString key = Row(row)->GetCaptionKey();
        return std::string(key.chars() ? key.chars() : "", size_t(key.length()));
    }
    // The player selects the row.
    void Select(int row)
    {
        // The event goes straight to the screen's handler with the row as its id, without input or
        // focus. Whether a player could reach the row is a separate question for RowEnabled(). The
        // frame afterwards lets the captions follow.
        Screen()->OnComponentEvent(0, row);
        m_Driver->frame();
    }
    // An empty text stands for no box at all, which is what the waiting loops test for.
    std::string BoxText() const { return m_Boxes->m_Shown ? m_Boxes->m_Text : std::string(); }
    cMEKUserStatsData& Stats() { return cMEKStatHandler::GetUserStatsData(); }
    // The record loaded from the server with both options set.
    void LoadedRecord()
    {
        Stats().m_Loaded = true;
        Stats().m_Record.m_Communication = 1;
        Stats().m_Record.m_ShowSocialName = 1;
        Stats().m_Dirty = false;
    }
    // The "PushNotificationEnabled" (251) changes the telemetry client sends, as "old>new".
    static std::vector<std::string> PushChanges()
    {
        std::vector<std::string> changes;
        const auto events = PlatformLib::GameServerTelemetry::Get()->GetRecordedEvents();
        for (Qv::s32 i = 0; i < events.getCount(); ++i) {
            // The number of parameters is tested before the first one is read, so shorter events
            // of other kinds are passed over. An event with 251, true and false becomes "1>0".
            const auto& event = events[i];
            // A state without a dimension: its id, the old and the new value.
            if (event.typeName == Qv::PureString("StateChanged") && event.parameters.getCount() == 3 &&
                event.parameters[0].GetInt() == 251)
                changes.push_back(std::string(event.parameters[1].GetBool() ? "1" : "0") + ">" +
                                  (event.parameters[2].GetBool() ? "1" : "0"));
        }
        return changes;
    }
    // The count runs on from test to test, so a test notes it first and compares the difference.
    static int Saves() { return cUserProfileHandler::Get()->GetSaveRequestCount(); }
    static Qv::u8 PushSetting() { return userProfile.m_AA.m_Values.flags[UserProfileAASection::kUsePushNotification]; }

    // The driver owns the run of the menus. The two pointers below point into it and are good just
    // while it exists.
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Screens = nullptr;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
};

TEST_F(CommSettingsTest, TurningPushNotificationsOffWritesTheProfileAndTheStateAtOnce)
{
    LoadedRecord();
    // The record agrees with the push option that SetUp() turned on. Turning the row off then
    // makes the one difference that leaving has to find.
    Stats().m_Record.m_LocalOption = true;
    Start();
    EXPECT_EQ(Screen()->GetUsePushNotification(), 1);
    EXPECT_EQ(RowKey(RowPush), "COMMSETTINGS_PUSH_ON");
    const int saves = Saves();
    Select(RowPush);
    EXPECT_EQ(Screen()->GetUsePushNotification(), 0);
    EXPECT_EQ(RowKey(RowPush), "COMMSETTINGS_PUSH_OFF");
    EXPECT_EQ(PushSetting(), 0);
    EXPECT_EQ(Saves(), saves + 1) << "written at once";
    EXPECT_EQ(PushChanges(), std::vector<std::string>{"1>0"});
    // The record learns of it only when the player leaves.
    EXPECT_FALSE(Stats().m_Dirty);
    EXPECT_TRUE(Stats().m_Record.m_LocalOption);
    // Leaving copies the option into the record. As true became false, the extra data counts as
    // changed and a sync starts.
    Screen()->OnDefaultBack();
    EXPECT_FALSE(Stats().m_Record.m_LocalOption);
    EXPECT_NE(Screen()->GetSyncProcess(), nullptr);
}

TEST_F(CommSettingsTest, LeavingUnchangedNavigatesAtOnceAndTheAvatarDownloadAloneStartsNoSync)
{
    LoadedRecord();
    // This matches the push option, so the avatar download is the sole thing that differs on
    // leaving.
    Stats().m_Record.m_LocalOption = true;
    userProfile.m_Facebook.socialState = 0;
    Start();
    EXPECT_EQ(Screen()->m_DownloadFacebookAvatar, 0);
    const int saves = Saves();
    Select(RowDownload);
    // The option goes from 0 to 2, not to 1, when turned on, and the same 2 lands in the profile
    // below.
    EXPECT_EQ(Screen()->m_DownloadFacebookAvatar, 2);
    EXPECT_EQ(RowKey(RowDownload), "COMMSETTINGS_DOWNLOAD_AVATAR_ON");
    Screen()->OnDefaultBack();
    EXPECT_EQ(Screen()->GetPending(), cCommunicationsSettingsScreen::PendingNone);
    EXPECT_EQ(Screen()->GetSyncProcess(), nullptr);
    EXPECT_EQ(userProfile.m_Facebook.socialState, 2);
    // The download choice belongs to the profile and not to the record: one save, and the record
    // stays clean.
    EXPECT_EQ(Saves(), saves + 1);
    EXPECT_FALSE(Stats().m_Dirty);
    ASSERT_TRUE(Until("KORTableCollectionScreen"));
    // No sync means no wait box either.
    EXPECT_EQ(BoxText(), "");
}

TEST_F(CommSettingsTest, LeavingWithChangedExtraDataWaitsForOneSyncThenNavigates)
{
    LoadedRecord();
    Stats().m_Record.m_LocalOption = true;
    Start();
    EXPECT_EQ(Screen()->m_UseFacebookAvatar, 1);
    Screen()->m_UseFacebookAvatar = 0;
    Screen()->OnDefaultBack();
    // The record holds the new choice as soon as Back is pressed, before the sync has got
    // anywhere.
    EXPECT_EQ(Stats().m_Record.m_Communication, 0);
    ASSERT_NE(Screen()->GetSyncProcess(), nullptr);
    // Holding the process here keeps it alive once the screen has dropped it, so that IsEnded()
    // can still be asked at the end of the test.
    PlatformLib::PPtr<cMEKSyncExtraDataProcess> sync(Screen()->GetSyncProcess());
    EXPECT_EQ(Screen()->GetPending(), cCommunicationsSettingsScreen::PendingSync);
    // Back and Home again while it runs change nothing.
    Screen()->OnDefaultBack();
    Screen()->OnDefaultHome();
    Screen()->ChangeNickName(0);
    // The same pointer as before means that the second Back neither replaced the sync nor started
    // another.
    EXPECT_EQ(Screen()->GetSyncProcess(), sync.Get());
    EXPECT_EQ(Screen()->GetNickNameProcess(), nullptr);
    EXPECT_FALSE(Screen()->IsLeavingHome());
    for (int i = 0; i < 20 && BoxText().empty(); ++i)
        m_Driver->frame();
    EXPECT_EQ(BoxText(), "PLEASEWAIT");
    EXPECT_TRUE(Shows("CommunicationsSettingsScreen"));

    // Turning the device takes the screen down and up again (255): the sync
    // and the wait for it stay.
    const int activations = Screen()->GetActivationParam();
    m_Driver->setOrientation(1);
    // The parameter is compared with the one read before the turn. Until() alone could succeed at
    // once, because the screen may still be active from before it was taken down.
    for (int i = 0; i < 200 && Screen()->GetActivationParam() == activations; ++i)
        m_Driver->frame();
    EXPECT_EQ(Screen()->GetActivationParam(), cDelayedActivationScreen::ReactivationParam);
    ASSERT_TRUE(Until("CommunicationsSettingsScreen"));
    EXPECT_EQ(Screen()->GetPending(), cCommunicationsSettingsScreen::PendingSync);
    EXPECT_EQ(Screen()->GetSyncProcess(), sync.Get());
    m_Driver->setOrientation(0);

    // However it ends, the screen goes back then.
    sync->Cancel();
    ASSERT_TRUE(Until("KORTableCollectionScreen"));
    EXPECT_TRUE(sync->IsEnded());
    EXPECT_EQ(Screen()->GetPending(), cCommunicationsSettingsScreen::PendingNone);
    EXPECT_EQ(Screen()->GetSyncProcess(), nullptr);
}

TEST_F(CommSettingsTest, ANicknameChangeHoldsTheScreenAndAFailedOneKeepsTheName)
{
    zztest::FakeOnlineServices online;
    // Without a connection the nickname row would just show a box, as the next test has it, and
    // there would be no process to hold the screen.
    online.SetInternet(true);
    Start();
    Screen()->ChangeNickName(0);
    ASSERT_NE(Screen()->GetNickNameProcess(), nullptr);
    PlatformLib::PPtr<cQGSChangeNickNameProcess> change(Screen()->GetNickNameProcess());
    EXPECT_EQ(Screen()->GetPending(), cCommunicationsSettingsScreen::PendingNickName);
    // While it runs: no second change, no Back.
    Screen()->ChangeNickName(0);
    Screen()->OnDefaultBack();
    EXPECT_EQ(Screen()->GetNickNameProcess(), change.Get());
    EXPECT_TRUE(Shows("CommunicationsSettingsScreen"));

    // The process is given a name and then cancelled. Should the screen take the name over without
    // looking at how the process ended, its own name would be "Nobody" with length 6 instead of 0.
    change->m_NickName.set(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(u"Nobody"), 6));
    change->Cancel();
    for (int i = 0; i < 60 && Screen()->GetPending() != cCommunicationsSettingsScreen::PendingNone; ++i)
        m_Driver->frame();
    EXPECT_EQ(Screen()->GetPending(), cCommunicationsSettingsScreen::PendingNone);
    EXPECT_EQ(Screen()->GetNickNameProcess(), nullptr);
    EXPECT_EQ(Screen()->GetNickName().length(), 0) << "the name stays as it was";
    // With nothing pending, the Back that was refused above works again.
    Screen()->OnDefaultBack();
    EXPECT_TRUE(Until("KORTableCollectionScreen"));
}

// Offline the nickname row says why it cannot help, starts nothing and
// keeps the screen free; the account row, which only names the device's
// account, is greyed out.
TEST_F(CommSettingsTest, OfflineTheNicknameSaysItNeedsAConnectionAndTheAccountRowIsGreyed)
{
    Start();
    Select(RowNickName);
    for (int i = 0; i < 10 && BoxText().empty(); ++i)
        m_Driver->frame();
    EXPECT_EQ(BoxText(), "NEED_INTERNET");
    EXPECT_EQ(Screen()->GetNickNameProcess(), nullptr);
    EXPECT_EQ(Screen()->GetPending(), cCommunicationsSettingsScreen::PendingNone);
    // The pointer is kept to show that a second press leaves the open box alone and does not make
    // a new one.
    cGUIMsgBoxProcess* const box = Screen()->GetOfflineBox();
    Select(RowNickName);
    EXPECT_EQ(Screen()->GetOfflineBox(), box) << "one box at a time";
    m_Boxes->Answer(0);
    m_Driver->frames(5);
    EXPECT_EQ(BoxText(), "");
    // The nickname row has to stay enabled offline, or the player could not press it and learn the
    // reason.
    EXPECT_TRUE(RowEnabled(RowNickName));
    EXPECT_FALSE(RowEnabled(RowAccount));
    Screen()->OnDefaultBack();
    EXPECT_TRUE(Until("KORTableCollectionScreen"));
}

TEST_F(CommSettingsTest, SocialRowsFollowTheSignInState)
{
    LoadedRecord();
    Start();
    EXPECT_FALSE(Screen()->IsSignedInToFacebook());
    for (int row : {RowName, RowAvatar, RowDownload}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(RowEnabled(row));
        EXPECT_TRUE(Screen()->IsFBSettingDisabled(Qv::PureString("x")));
    }
    EXPECT_TRUE(RowEnabled(RowPush));
    EXPECT_EQ(RowKey(RowSocial), "COMMSETTINGS_FB_CONNECT");
    Select(RowSocial);
    EXPECT_EQ(cFacebookHandler::Get()->GetConnectRequests(), 1);

    // Signed in, every row asks again.
    cFacebookHandler::Get()->SetStateForTest(true, cFacebookHandler::SignedIn);
    // The rows are not rebuilt in the call that changes the state. The screen marks a menu change
    // as pending and carries it out some frames later, so the flags are read after that.
    for (int i = 0; i < 60 && Screen()->IsMenuChangePending(); ++i)
        m_Driver->frame();
    m_Driver->frames(5);
    for (int row : {RowName, RowAvatar, RowDownload})
        EXPECT_TRUE(RowEnabled(row)) << row;
    EXPECT_EQ(RowKey(RowSocial), "COMMSETTINGS_FB_DISCONNECT");
}

TEST_F(CommSettingsTest, AServerUpdateOfTheRecordRefreshesTheOptions)
{
    LoadedRecord();
    Start();
    EXPECT_EQ(RowKey(RowName), "COMMSETTINGS_FB_NAME_ON");
    // The values change first without a new stamp. The screen goes by the stamp and not by
    // comparing values, so the frame that follows still shows the old choice.
    Stats().m_Record.m_ShowSocialName = 0;
    Stats().m_Record.m_Communication = 0;
    m_Driver->frame();
    EXPECT_EQ(Screen()->m_UseFacebookName, 1) << "no newer stamp yet";
    // Any later stamp would do; now the same values are taken over and the caption follows.
    Stats().m_Stamp += 5.0f;
    m_Driver->frame();
    EXPECT_EQ(Screen()->m_UseFacebookName, 0);
    EXPECT_EQ(Screen()->m_UseFacebookAvatar, 0);
    EXPECT_EQ(RowKey(RowName), "COMMSETTINGS_FB_NAME_OFF");
}

TEST_F(CommSettingsTest, TheFeedbackButtonNeedsMail)
{
    Start();
    ASSERT_NE(Screen()->GetButton(cCommunicationsSettingsScreen::IdFeedback), nullptr);
    EXPECT_TRUE(Screen()->GetButton(cCommunicationsSettingsScreen::IdFeedback)->GetFlags() &
                GUI::cGUIComponent::FlagEnabled);
    ASSERT_NE(Screen()->GetArea(), nullptr);
    // The menus are taken down so that the next Start() builds a screen that meets the new
    // composer from the beginning.
    Stop();

    NoMail noMail;
    cSendFeedbackMailInternalProcess::SetComposer(&noMail);
    Start();
    EXPECT_FALSE(Screen()->GetButton(cCommunicationsSettingsScreen::IdFeedback)->GetFlags() &
                 GUI::cGUIComponent::FlagEnabled);
    // Missing mail must not touch the two page buttons beside the feedback button.
    for (int id : {cCommunicationsSettingsScreen::IdSocialPage, cCommunicationsSettingsScreen::IdMicroBlog})
        EXPECT_TRUE(Screen()->GetButton(id)->GetFlags() & GUI::cGUIComponent::FlagEnabled) << id;
    // The composer is a local object, so the screen goes first and the pointer to it is withdrawn
    // before the object ends.
    Stop();
    cSendFeedbackMailInternalProcess::SetComposer(nullptr);
}

TEST_F(CommSettingsTest, TheMakersPagesOpenTheirSetAddressesOnly)
{
    zztest::TempDir dir;
    zztest::RecordingLauncher launcher(dir.path(), "launcher");
    ASSERT_TRUE(launcher.written());
    setUrlLauncher(Qv::PureString(launcher.path().c_str()));
    // The short-message page has no address: nothing opens for it.
    cKORTableCollectionScreen::SetSocialPageAddresses(Qv::PureString("https://social.example/maker"),
                                                      Qv::PureString());
    Start();
    // The page without an address is pressed first. Anything it opened would stand as an extra
    // line in what the launcher received, and the exact comparison below would fail.
    Screen()->OnComponentEvent(0, cCommunicationsSettingsScreen::IdMicroBlog);
    Screen()->OnComponentEvent(0, cCommunicationsSettingsScreen::IdSocialPage);
    EXPECT_EQ(launcher.received(), "https://social.example/maker\n");
    // The launcher and the addresses are program-wide settings and have to be emptied again for
    // the tests that follow.
    setUrlLauncher(Qv::PureString());
    cKORTableCollectionScreen::SetSocialPageAddresses(Qv::PureString(), Qv::PureString());
}

TEST_F(CommSettingsTest, SigningOutAsksFirstAndWarnsDuringAGame)
{
    cFacebookHandler::Get()->SetStateForTest(true, cFacebookHandler::SignedIn);
    {
        RunningGame game;
        Start();
        Select(RowSocial);
        for (int i = 0; i < 10 && BoxText().empty(); ++i)
            m_Driver->frame();
        EXPECT_EQ(BoxText(), "AYS_PROGRESS_WILL_BE_LOST");
        // Answers go by the button's index: 0 agrees and 1 declines.
        ASSERT_EQ(m_Boxes->m_Buttons.size(), 2u);
        // No: nothing happens.
        m_Boxes->Answer(1);
        // Some frames pass before the count is read, so a sign-out that started late would still
        // be noticed.
        m_Driver->frames(5);
        EXPECT_EQ(cFacebookHandler::Get()->GetLogoutCount(), 0);
        EXPECT_TRUE(Shows("CommunicationsSettingsScreen"));
        // The menus go down before the block ends and the game with it. The second half then
        // starts without a game and gets the plain question.
        Stop();
    }
    Start();
    Screen()->FBDisconnect();
    for (int i = 0; i < 10 && BoxText().empty(); ++i)
        m_Driver->frame();
    EXPECT_EQ(BoxText(), "ARE_YOU_SURE");
    m_Boxes->Answer(0);
    ASSERT_TRUE(Until("KORTableCollectionScreen"));
    EXPECT_EQ(cFacebookHandler::Get()->GetLogoutCount(), 1);
    EXPECT_FALSE(cFacebookHandler::Get()->IsConnected());
}

TEST_F(CommSettingsTest, ScriptFunctionsOfTheRows)
{
    // The list goes into the string table that SetUp() created, and before Start(), so the screen
    // finds the texts when it builds its captions.
    const std::string list = "<UTF-8>\n[SETTING_NICKNAME]{Nick}\n[CHOOSE_AN_ACCOUNT]{As %n here}\n";
    Qv::MemoryInputStream stream(list.data(), static_cast<Qv::s32>(list.size()));
    StringTable::sInstance->readList(stream);
    Start();
    auto narrow = [](const Qv::PureUcs2& text) {
        std::string out;
        // Cutting a 16-bit character down to a char is enough here because the texts compared are
        // ASCII.
        for (int i = 0; i < text.length(); ++i)
            out += char(text[i]);
        return out;
    };
    // Signed out of the game server: no nickname yet.
    EXPECT_EQ(narrow(Screen()->GetChangeNickCaption(Qv::PureString("x"))), "Nick ");
    EXPECT_FALSE(Screen()->IsSignedInToGoogle());
    // There is no account to switch here; the test asks no more than that the call returns.
    Screen()->SwitchAccount();
    EXPECT_TRUE(Screen()->IsFBButton(Screen()->GetButton(cCommunicationsSettingsScreen::IdSocialPage)));
    EXPECT_FALSE(Screen()->IsFBButton(Screen()->GetButton(cCommunicationsSettingsScreen::IdFeedback)));
    EXPECT_FALSE(Screen()->IsFBButton(nullptr));
    // The account row names the device's account, and keeps no key.
    // The account row shows the device's account as text: it keeps no key.
    EXPECT_EQ(RowKey(RowAccount), "");
    EXPECT_EQ(RowKey(RowPush), "COMMSETTINGS_PUSH_ON");
}

// --- the screen against the local game server

class CommSettingsServerTest : public CommSettingsTest {
protected:
    // The folder, the certificate file, the server's address and the title are set before Init(),
    // so the client starts with the local server's settings. The old values of the folder, the
    // title and the version are kept for TearDown().
    void SetUp() override
    {
        CommSettingsTest::SetUp();
        m_PreviousFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        setProfileKeyFolder(Qv::PureString(m_Folder.path().c_str()));
        // User information remembered from an earlier test would belong to a server that is gone.
        PlatformLib::GameServerConnection::ClearUserInfoCache();
        m_TestServer = std::make_unique<zztest::TestGameServer>();
        ASSERT_TRUE(m_TestServer->isRunning()) << m_TestServer->startError();
        const zztest::GameServerClientSettings settings = m_TestServer->clientSettings();
        PlatformLib::SetCAFile(Qv::PureString(settings.caFile.c_str()));
        AccountSettings::SetGameServerAddress(Qv::PureString(settings.tlsAddress.c_str()));
        m_Server = std::make_unique<accounttest::FakeGameServer>(nullptr);
        m_SavedTitle = gGameConfig.TitleID;
        gGameConfig.TitleID = Qv::PureString("zoruzoz");
        m_SavedPPVersion = gVOZHandler.m_Config.PPVersion;
        gVOZHandler.m_Config.PPVersion = 4;
        userProfile.setPPAccepted(true);
        m_Online.SetInternet(true);
        gQANGameServer.SetRestrictedUser(false);
        gQANGameServer.Init();
    }
    void TearDown() override
    {
        // The base goes first: it cancels a running sync and takes the screen down while the game
        // server client and the server still exist. The test server is stopped after the client,
        // and the program-wide settings are put back last.
        CommSettingsTest::TearDown();
        gQANGameServer.Destroy();
        gQANGameServer.m_State = 0;
        // The client goes on the test clock, as the game-server tests end it.
        process_test_clock::Install();
        m_Server.reset();
        process_test_clock::Remove();
        m_TestServer.reset();
        PlatformLib::SetCAFile(Qv::PureString(""));
        AccountSettings::SetGameServerAddress(Qv::PureString());
        PlatformLib::GameServerConnection::ClearUserInfoCache();
        gGameConfig.TitleID = m_SavedTitle;
        gVOZHandler.m_Config.PPVersion = m_SavedPPVersion;
        setProfileKeyFolder(Qv::PureString());
        Qv::setDataFolder(m_PreviousFolder);
    }
    // Frames until done() holds (at most 20 real seconds).
    template<class F>
    bool FramesUntil(F done)
    {
        // The server answers in real time, so the limit is a clock and not a number of frames as
        // in Until(). The short sleep leaves time for the answer to arrive.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            m_Driver->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The condition is asked once more, so one that came true in the last frame before the
        // deadline still counts.
        return done();
    }
    // The avatar option the server keeps (-1: no record there).
    int StoredAvatarOption()
    {
        PlatformLib::RCOReference<PlatformLib::GameServerGetUserExtraData> get(
            new PlatformLib::GameServerGetUserExtraData());
        // The request moves on with the frames, so the menus must be up when this is called.
        EXPECT_TRUE(FramesUntil([&] { return get->IsEnded(); }));
        const PlatformLib::RCOReference<PlatformLib::DataBuffer> data = get->GetData();
        return data && data->GetLength() >= 3 ? static_cast<unsigned char>(data->GetData()[2]) : -1;
    }

    zztest::TempDir m_Folder;
    Qv::String m_PreviousFolder;
    std::unique_ptr<zztest::TestGameServer> m_TestServer;
    std::unique_ptr<accounttest::FakeGameServer> m_Server;
    zztest::FakeOnlineServices m_Online;
    Qv::String m_SavedTitle;
    int m_SavedPPVersion = 0;
};

TEST_F(CommSettingsServerTest, LeavingWithAChangedPictureChoiceSignsInCommitsAndGoesBack)
{
    LoadedRecord();
    // The push option already agrees, so the picture choice alone causes the sync.
    Stats().m_Record.m_LocalOption = true;
    Start();
    ASSERT_FALSE(gQANGameServer.IsSignedIn());
    // LoadedRecord() set the option to 1, so one press turns it off.
    Select(RowAvatar);
    EXPECT_EQ(RowKey(RowAvatar), "COMMSETTINGS_FB_AVATAR_OFF");
    Screen()->OnDefaultBack();
    ASSERT_NE(Screen()->GetSyncProcess(), nullptr);
    // The box is waited for before the root screen, since it would be gone by the time the screen
    // has gone back.
    ASSERT_TRUE(FramesUntil([&] { return BoxText() == "PLEASEWAIT"; }));
    ASSERT_TRUE(FramesUntil([&] { return Shows("KORTableCollectionScreen"); }));
    EXPECT_TRUE(gQANGameServer.IsSignedIn());
    EXPECT_FALSE(Stats().m_Dirty);
    // Reading the option back from the server shows that the commit arrived; the clean flag alone
    // could mean just that it was sent.
    EXPECT_EQ(StoredAvatarOption(), 0);
}

} // namespace commsettingstest
