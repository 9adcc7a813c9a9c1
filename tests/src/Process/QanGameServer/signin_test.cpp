// The sign-in process against the local game server (a profile that
// accepted the current terms, an older version, none; an account the server
// disabled; the deletion of its private data) and, on a connection whose
// state the test sets, the connection's failures and the privacy link. The
// legal-terms box is shown by a fake popup layer the test answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Events/Vocabulary/SessionEvents.h"
#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSTransactionWrapperProcess.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/SpecialMsgBoxPopupScreen.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "_linux/datafolder.h"
#include "fakegameserver.h"
#include "game_config.h"
#include "platform_glue.h"
#include "src/shell/recordinglauncher.h"
#include "support/account/accountboxes.h"
#include "support/gameserver/testgameserver.h"
#include "user_profile.h"
#include "voz_handler.h"
#include "accounttext.h"

// Shows the popup-screen boxes (the legal-terms box) for the test to answer.
class cFakeTermsLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cFakeTermsLayer, GUI::tGUILayerClassRTI)
public:
    // Shown state lives in m_HideCountdown: -1 while a box waits for its answer, 2 and falling
    // once it is being hidden. A new box resets it to -1, so it cancels a hide still running for
    // the box before it.
    void ActivateInstance(cGUIMsgBoxInstance* instance)
    {
        m_Shown = instance;
        m_Active = true;
        m_HideCountdown = -1;
    }
    void DeactivateInstance(cGUIMsgBoxInstance*) { m_HideCountdown = 2; }
    // Stands in for a button press: writes the button's code into the box, then starts hiding it.
    // The codes are those listed by Buttons(), such as 0 for Accept and 1 for Refuse. With no box
    // held it does nothing.
    void Answer(int result)
    {
        if (!m_Shown)
            return;
        m_Shown->m_Result = static_cast<Qv::s8>(result);
        DeactivateInstance(m_Shown.Get());
    }
    // The shown legal-terms box, or null.
    cSpecialMsgBoxInstance* Shown() const
    {
        // An answered box stays in m_Shown until the countdown ends, but counts as gone at once.
        // Without the countdown check, a wait for the next box right after Answer() would find the
        // old one. A box of another type also gives null.
        return m_HideCountdown < 0 ? dynamic_cast<cSpecialMsgBoxInstance*>(m_Shown.Get()) : nullptr;
    }

    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override
    {
        // The box is let go on the second call after DeactivateInstance: 2 becomes 1, then 1
        // becomes 0 and both fields are cleared. At 0 or -1 the first test fails, so an idle layer
        // or a waiting box is left alone.
        if (m_HideCountdown > 0 && --m_HideCountdown == 0) {
            m_Active = false;
            m_Shown = nullptr;
        }
    }
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return true; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    bool m_Active = false;
    int m_HideCountdown = -1;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Shown;
    // The layer does not inherit the popup interface itself; this member carries it, and InitClass
    // registers the member by its address.
    tGUIMsgBoxLayerInterface<cFakeTermsLayer, cGUIPopupScreenLayerInterface> m_PopupInterface{this};
};

RTI_DEFINE_CLASS_WITH(cFakeTermsLayer, GUI::tGUILayerClassRTI)
void cFakeTermsLayer::InitClass(cClassRTIBase* rti, cFakeTermsLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cGUIPopupScreenLayerInterface, cFakeTermsLayer,
                                         tGUIMsgBoxLayerInterface<cFakeTermsLayer, cGUIPopupScreenLayerInterface>,
                                         &cFakeTermsLayer::m_PopupInterface>(p));
}

namespace {

using PlatformLib::PPtr;
using Process = cTOVConnectToQGSProcess;
using State = PlatformLib::eGameServerConnectionState;

using accounttest::Utf8;

// Collects how each process of a test ended, 1 for success and 0 for failure, in the order they
// ended. The processes hold a plain pointer to this object, so it has to outlive them.
struct SignInCallbacks {
    std::vector<int> results;
    void OnFinished(bool ok) { results.push_back(ok ? 1 : 0); }
};

// The options of one sign-in. Tests fill it by position, so the order of the fields matters:
// Start{2, true, false, true} is level 2, silent, errors that do not break the silence, and no
// boxes.
struct Start {
    // Level 0 is done once the link is connected. Levels 1 and 2 go on to sign in, and differ when
    // the terms cannot be asked for: level 1 then ends with an error, level 2 without one.
    int level = 1;
    bool silent = false;
    bool errorBreaksSilence = true;
    // Turns off both the wait box and the error boxes; see Begin().
    bool noBoxes = false;
    bool noRevokedTermsPrompt = false;
};

// The shared set-up of both groups of tests. With realServer the client talks to a local game
// server over its real connection; without it, the test drives a fake connection itself. The
// title, versions, privacy link and data folder are globals that outlive a test, so SetUp saves
// them and TearDown puts them back.
class SignInBase : public zztest::AccountBoxFixture {
protected:
    explicit SignInBase(bool realServer) : m_RealServer(realServer) {}

    void SetUp() override
    {
        zztest::AccountBoxFixture::SetUp();
        m_PreviousFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        setProfileKeyFolder(Qv::PureString(m_Folder.path().c_str()));
        PlatformLib::GameServerConnection::ClearUserInfoCache();
        if (m_RealServer) {
            m_TestServer = std::make_unique<zztest::TestGameServer>();
            // On failure this leaves SetUp at once: the test body is skipped but TearDown still
            // runs, with m_Terms still null.
            ASSERT_TRUE(m_TestServer->isRunning()) << m_TestServer->startError();
            const zztest::GameServerClientSettings settings = m_TestServer->clientSettings();
            PlatformLib::SetCAFile(Qv::PureString(settings.caFile.c_str()));
            AccountSettings::SetGameServerAddress(Qv::PureString(settings.tlsAddress.c_str()));
            // The null argument goes with the real connection, reached through RealConnection().
            // The default constructor in the other branch gives the fake one that SignInSteps
            // drives.
            m_Server = std::make_unique<accounttest::FakeGameServer>(nullptr);
        } else {
            AccountSettings::SetGameServerAddress(Qv::PureString("127.0.0.1:9"));
            m_Server = std::make_unique<accounttest::FakeGameServer>();
        }
        m_SavedTitle = gGameConfig.TitleID;
        m_SavedVersion = gGameConfig.AppVersion;
        gGameConfig.TitleID = Qv::PureString("zoruzoz");
        gGameConfig.AppVersion = cGameConfig::InitAppVersion;
        m_SavedPPVersion = gVOZHandler.m_Config.PPVersion;
        m_SavedLink = gVOZHandler.m_Config.EULA.PrivacyPolicyLink;
        // The current terms version for all tests here. AcceptedVersion(4) therefore means up to
        // date, 3 means outdated and -1 never accepted.
        gVOZHandler.m_Config.PPVersion = 4;
        gVOZHandler.m_Config.EULA.PrivacyPolicyLink = Qv::PureString("https://example.org/privacy");
        userProfile.setDefaultValues();
        m_Terms = new cFakeTermsLayer;
        m_Terms->SetLayerName(Qv::PureString("Terms"));
        m_Terms->SetPriority(6);
        GUI::gGUI.AddGUILayer(m_Terms);
        // gQANGameServer is one global object for the whole test program, so the state and the
        // restricted flag left by an earlier test are cleared before Init().
        gQANGameServer.m_State = 0;
        gQANGameServer.SetRestrictedUser(false);
        gQANGameServer.Init();
        // Drops the calls recorded during set-up, so a test starts with an empty record.
        zztest::clearRecordedCalls();
    }

    void TearDown() override
    {
        gQANGameServer.Destroy();
        gQANGameServer.m_State = 0;
        gQANGameServer.SetRestrictedUser(false);
        // A cancelled process may need further steps to end, so every round cancels what is left
        // and runs one frame. The limit of 50 rounds keeps a process that does not end from
        // hanging the test run. This comes before the server and the connection are destroyed,
        // while the processes can still use them.
        for (int i = 0; i < 50 && cTOVConnectToQGSProcess::GetExisting().getCount() > 0; ++i) {
            for (Qv::s32 j = 0; j < cTOVConnectToQGSProcess::GetExisting().getCount(); ++j)
                cTOVConnectToQGSProcess::GetExisting()[j]->Cancel();
            Step();
        }
        m_Processes.clear();
        m_Server.reset();
        m_TestServer.reset();
        PlatformLib::SetCAFile(Qv::PureString(""));
        AccountSettings::SetGameServerAddress(Qv::PureString());
        PlatformLib::GameServerConnection::ClearUserInfoCache();
        gGameConfig.TitleID = m_SavedTitle;
        gGameConfig.AppVersion = m_SavedVersion;
        gVOZHandler.m_Config.PPVersion = m_SavedPPVersion;
        gVOZHandler.m_Config.EULA.PrivacyPolicyLink = m_SavedLink;
        userProfile.setDefaultValues();
        setProfileKeyFolder(Qv::PureString());
        Qv::setDataFolder(m_PreviousFolder);
        m_Terms = nullptr;
        zztest::AccountBoxFixture::TearDown();
    }

    // Hides the base fixture's Step() to add the terms layer, whose Process() counts down the
    // hiding of an answered box. Steps() of the base fixture is not redefined here.
    void Step()
    {
        zztest::AccountBoxFixture::Step();
        // Null when SetUp stopped at a failed server start, after which TearDown may still step.
        if (m_Terms)
            m_Terms->Process(1.0f / 60.0f);
        // Frames run much faster than real time, so this pause leaves the local server time to
        // answer. The fake connection has nobody to wait for.
        if (m_RealServer)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    // Steps until done() holds (at most 20 real seconds).
    template<class F>
    bool StepUntil(F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            Step();
        return done();
    }

    // Creates a process from the options and keeps a reference in m_Processes until TearDown, so
    // tests may let their own pointer go. The end is reported to m_Callbacks.
    PPtr<Process> Begin(const Start& start)
    {
        Process::sConfig config;
        config.NoWaitMsgBox = start.noBoxes;
        config.NoErrorMsgBox = start.noBoxes;
        config.CancelableWait = true;
        config.Silent = start.silent;
        config.ErrorBreaksSilence = start.errorBreaksSilence;
        config.ConnectionLevel = start.level;
        config.NoRevokedTermsPrompt = start.noRevokedTermsPrompt;
        config.FinishedCallback = Qv::Delegate<void(bool)>::create<&SignInCallbacks::OnFinished>(&m_Callbacks);
        PPtr<Process> process(new Process(config));
        m_Processes.push_back(process);
        return process;
    }

    static bool Ended(const PPtr<Process>& p) { return p->GetState() == PlatformLib::eProcessState::Finished; }

    // True for any ordinary box except the wait box, so a question such as "Erase?" counts too.
    // Callers therefore also check the text or the buttons. The legal-terms box is found through
    // m_Terms->Shown() instead.
    bool ErrorBoxShown() const { return IsBoxShown() && Current().text != "Wait"; }

    // The profile accepted this version of the terms (-1: never).
    void AcceptedVersion(int version)
    {
        if (version < 0) {
            userProfile.setPPAccepted(false);
            return;
        }
        // Accepting stores the version that is current at that moment, so the wanted one is made
        // current for the length of the call. For version 3 the setting goes from 4 to 3 and back
        // to 4, which leaves a profile that accepted 3 while 4 is in force.
        const int current = gVOZHandler.m_Config.PPVersion;
        gVOZHandler.m_Config.PPVersion = version;
        userProfile.setPPAccepted(true);
        gVOZHandler.m_Config.PPVersion = current;
    }

    PlatformLib::GameServerConnection& Connection() { return m_Server->RealConnection(); }

    // The normal buttons' codes and captions, then the list buttons'.
    static std::vector<std::string> Buttons(const cSpecialMsgBoxInstance& box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box.GetNormalButtonCount(); ++i)
            out.push_back(std::to_string(box.m_NormalButtons[i].m_Code) + " " + Utf8(box.m_NormalButtons[i].m_Caption));
        out.push_back("|");
        for (int i = 0; i < box.GetListButtonCount(); ++i)
            out.push_back(std::to_string(box.m_ListButtons[i].m_Code) + " " + Utf8(box.m_ListButtons[i].m_Caption));
        return out;
    }

    const bool m_RealServer;
    zztest::TempDir m_Folder;
    Qv::String m_PreviousFolder;
    std::unique_ptr<zztest::TestGameServer> m_TestServer;
    std::unique_ptr<accounttest::FakeGameServer> m_Server;
    cFakeTermsLayer* m_Terms = nullptr;
    SignInCallbacks m_Callbacks;
    std::vector<PPtr<Process>> m_Processes;
    Qv::String m_SavedTitle;
    int m_SavedVersion = 0;
    int m_SavedPPVersion = 0;
    Qv::String m_SavedLink;
};

// ------------------------------------------------ against the game server

class SignIn : public SignInBase {
protected:
    SignIn() : SignInBase(true) {}

    // The sign-in requests the server received: the one-shot flag of each.
    std::vector<int> SignInOneShotFlags() const
    {
        std::vector<int> out;
        for (const zztest::GameServerReceivedMessage& m : m_TestServer->receivedMessages())
            if (m.body.size() > 2 && m.body[0] == 'U' && m.body[1] == 1)
                out.push_back(static_cast<unsigned char>(m.body.back()));
        return out;
    }

    // The privacy events heard since the test began, in order.
    struct PrivacyListener {
        std::vector<std::string> heard;
        PrivacyListener()
        {
            cPPAcceptedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
                Qv::Delegate<void(cObjectPtr)>::create<&PrivacyListener::On>(this));
            cPPRefusedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
                Qv::Delegate<void(cObjectPtr)>::create<&PrivacyListener::On>(this));
        }
        ~PrivacyListener()
        {
            cPPAcceptedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this);
            cPPRefusedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this);
        }
        void On(cObjectPtr event)
        {
            // Only two events are registered, so whatever is not an acceptance is a refusal.
            heard.push_back(event.m_Class == &cPPAcceptedEvent::s_ClassRTI ? "cPPAcceptedEvent::Trigger"
                                                                              : "cPPRefusedEvent::Trigger");
        }
    };
    // Being a member, it listens from before SetUp until after TearDown. MakeAccount() does not
    // clear what it heard.
    PrivacyListener m_Privacy;
    std::vector<std::string> PrivacyEvents() const { return m_Privacy.heard; }

    int DeletionRequests() const
    {
        int count = 0;
        // Transaction messages start with 'T' and 1; the three bytes at offsets 18 to 20 tell the
        // deletion from other transactions. A body must have at least 21 bytes to hold them, hence
        // the size check.
        for (const zztest::GameServerReceivedMessage& m : m_TestServer->receivedMessages())
            if (m.body.size() > 20 && m.body[0] == 'T' && m.body[1] == 1 && m.body.compare(18, 3, "P\x09\x16") == 0)
                ++count;
        return count;
    }

    // Signs the device in once (terms accepted), then drops the link: the
    // server has the account. Its user id.
    Qv::u64 MakeAccount()
    {
        AcceptedVersion(4);
        PPtr<Process> first = Begin(Start{2, true, false, true});
        EXPECT_TRUE(StepUntil([&] { return Ended(first); }));
        EXPECT_TRUE(gQANGameServer.IsSignedIn());
        const Qv::u64 id = Connection().GetUserID();
        Connection().Disconnect(false);
        // The link closes over several frames. A process begun before it is idle could still find
        // the old signed-in link and end without the sign-in the test wants to see.
        EXPECT_TRUE(StepUntil([&] {
            return Connection().GetInternalState() == PlatformLib::eGameServerInternalState_Idle;
        }));
        // Drops this sign-in's result so tests see only their own. The server's message list is
        // kept, which is why the expected flags in those tests begin with 0.
        m_Callbacks.results.clear();
        return id;
    }

    // Waits for the legal-terms box; empty text when none came.
    std::string WaitForTerms()
    {
        // The result of the wait is not needed: after a timeout Shown() is null and the empty text
        // fails the caller's comparison instead of crashing it.
        StepUntil([&] { return m_Terms->Shown() != nullptr; });
        return m_Terms->Shown() ? Utf8(m_Terms->Shown()->m_Text) : std::string();
    }

    bool WaitForBox(const std::string& text)
    {
        return StepUntil([&] { return ErrorBoxShown() && Current().text == text; });
    }
};

TEST_F(SignIn, AcceptedTermsSignInSilentlyAndTheAccountIsKept)
{
    AcceptedVersion(4);
    PPtr<Process> p = Begin(Start{2, true, false, true});
    ASSERT_TRUE(StepUntil([&] { return Ended(p); }));
    EXPECT_FALSE(p->HasError());
    EXPECT_EQ(m_Callbacks.results, std::vector<int>{1});
    EXPECT_TRUE(gQANGameServer.IsSignedIn());
    EXPECT_FALSE(gQANGameServer.IsRestrictedUser());
    EXPECT_NE(Connection().GetUserID(), 0u);
    EXPECT_EQ(userProfile.m_GameServer.GetUserID(), Connection().GetUserID());
    EXPECT_FALSE(userProfile.m_GameServer.GetUserKey().isEmpty());
    // The flag is 0 for a profile that had accepted beforehand. The tests below see 1 when the
    // terms were accepted during the process or when a deletion signs in.
    EXPECT_EQ(SignInOneShotFlags(), std::vector<int>{0});
    EXPECT_TRUE(m_ShownBoxes.empty());
    EXPECT_EQ(Process::m_AliveInstanceNum, 0);
    // The identity it signed in with: the device, the version text 74.
    EXPECT_EQ(p->m_AuthInfo.Type, 9);
    EXPECT_EQ(Connection().GetParams().m_TitleVersion, Qv::PureString("74"));
    EXPECT_EQ(Connection().GetParams().m_MetricVersion, 3589);

    // Signed in already: every level ends in the first step, well.
    for (int level : {1, 0, 2}) {
        PPtr<Process> again = Begin(Start{level});
        Step();
        Step();
        EXPECT_TRUE(Ended(again)) << level;
        EXPECT_FALSE(again->HasError());
    }
    // One success from the first process and one from each of the three levels. The single flag
    // below shows that none of the three sent a new request.
    EXPECT_EQ(m_Callbacks.results, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(SignInOneShotFlags().size(), 1u);
}

// The profile stays at its defaults, with no acceptance set, and still no terms box comes up: a
// plain connection does not need them.
TEST_F(SignIn, LevelZeroOnlyConnects)
{
    PPtr<Process> p = Begin(Start{0});
    ASSERT_TRUE(StepUntil([&] { return Ended(p); }));
    EXPECT_FALSE(p->HasError());
    EXPECT_EQ(Connection().GetConnectionState(), State::eGameServerConnectionState_Connected);
    EXPECT_FALSE(p->m_AuthInfoProcess);
    EXPECT_TRUE(SignInOneShotFlags().empty());
    EXPECT_TRUE(m_Terms->Shown() == nullptr);
}

TEST_F(SignIn, AProfileThatNeverAcceptedIsSignedOutAgainWhenItCannotBeAsked)
{
    struct Case {
        int level;
        bool error;
    };
    // Both cases are silent and errors may not break the silence, so no box may appear although
    // noBoxes is false. Level 2 ends well without a sign-in, level 1 as cancelled.
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.level);
        AcceptedVersion(-1);
        m_ShownBoxes.clear();
        PPtr<Process> p = Begin(Start{c.level, true, false, false});
        ASSERT_TRUE(StepUntil([&] { return Ended(p); }));
        EXPECT_EQ(p->HasError(), c.error);
        if (c.error) {
            EXPECT_TRUE(p->m_Errors.FindError(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled));
        }
        // Never left signed in without accepted terms.
        EXPECT_EQ(Connection().GetConnectionState(), State::eGameServerConnectionState_Connected);
        EXPECT_TRUE(gQANGameServer.IsRestrictedUser());
        EXPECT_FALSE(userProfile.isPPAccepted());
        EXPECT_TRUE(m_ShownBoxes.empty());
        EXPECT_EQ(m_Terms->Shown(), nullptr);
        // The next case needs a link that starts from nothing and a cleared restricted flag;
        // otherwise its checks could pass on what this case left behind.
        Connection().Disconnect(false);
        ASSERT_TRUE(StepUntil([&] {
            return Connection().GetInternalState() == PlatformLib::eGameServerInternalState_Idle;
        }));
        gQANGameServer.SetRestrictedUser(false);
    }
    EXPECT_EQ(m_Callbacks.results, (std::vector<int>{1, 0}));
}

TEST_F(SignIn, AnOlderAcceptedVersionIsAskedForAgainBeforeTheSignIn)
{
    AcceptedVersion(3);
    PPtr<Process> p = Begin(Start{1});
    ASSERT_EQ(WaitForTerms(), "Terms changed");
    // With an outdated acceptance the question comes first: the server has received no sign-in
    // request while the box is open. The single request after the answer carries flag 1.
    EXPECT_TRUE(SignInOneShotFlags().empty()) << "asked before the connection";
    EXPECT_EQ(Buttons(*m_Terms->Shown()), (std::vector<std::string>{"0 Accept", "1 Refuse", "|", "3 Policy"}));
    EXPECT_EQ(m_Terms->Shown()->m_Priority, 1);
    m_Terms->Answer(0);
    ASSERT_TRUE(StepUntil([&] { return Ended(p); }));
    EXPECT_FALSE(p->HasError());
    EXPECT_TRUE(gQANGameServer.IsSignedIn());
    EXPECT_EQ(SignInOneShotFlags(), std::vector<int>{1});
    EXPECT_TRUE(userProfile.isPPAccepted());
    EXPECT_EQ(userProfile.getAcceptedPPVersion(), 4);
    EXPECT_EQ(PrivacyEvents(), std::vector<std::string>{"cPPAcceptedEvent::Trigger"});
}

// Here the order is the other way round: the server refuses a sign-in first, and only then does
// the box come, with the text for revoked terms. Accepting signs in again and must reach the same
// account, not a new one.
TEST_F(SignIn, ADisabledAccountIsReactivatedByAcceptingTheTerms)
{
    const Qv::u64 id = MakeAccount();
    ASSERT_TRUE(m_TestServer->setAccountDisabled(id, true));
    AcceptedVersion(-1);
    PPtr<Process> p = Begin(Start{1});
    ASSERT_EQ(WaitForTerms(), "Terms revoked");
    EXPECT_TRUE(gQANGameServer.IsRestrictedUser());
    m_Terms->Answer(0);
    ASSERT_TRUE(StepUntil([&] { return Ended(p); }));
    EXPECT_FALSE(p->HasError());
    EXPECT_TRUE(gQANGameServer.IsSignedIn());
    EXPECT_FALSE(gQANGameServer.IsRestrictedUser());
    EXPECT_EQ(Connection().GetUserID(), id);
    // The first sign-in, the refused one, the one right after the acceptance.
    EXPECT_EQ(SignInOneShotFlags(), (std::vector<int>{0, 0, 1}));
}

// Walks the refusal twice. Cancel in the "Erase?" box leads back to the terms with nothing
// deleted; Proceed deletes the account and ends the process as cancelled.
TEST_F(SignIn, RefusingOffersTheDeletionCancelReturnsAndProceedDeletes)
{
    const Qv::u64 id = MakeAccount();
    ASSERT_TRUE(m_TestServer->setAccountDisabled(id, true));
    AcceptedVersion(-1);
    PPtr<Process> p = Begin(Start{1});
    ASSERT_EQ(WaitForTerms(), "Terms revoked");
    m_Terms->Answer(1);
    ASSERT_TRUE(WaitForBox("Erase?"));
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"LOC_GUI_PROCEED", "GUI_CANCEL"}));
    ASSERT_TRUE(Press("GUI_CANCEL"));
    ASSERT_EQ(WaitForTerms(), "Terms revoked");
    m_Terms->Answer(1);
    ASSERT_TRUE(WaitForBox("Erase?"));
    ASSERT_TRUE(Press("LOC_GUI_PROCEED"));
    ASSERT_TRUE(StepUntil([&] { return Ended(p); }));
    // Deleted over a link signed in as the account (the server deletes for
    // the owner only), once for the deletion; the player is restricted and
    // the refusal ends a sign-in that had to be made.
    EXPECT_EQ(DeletionRequests(), 1);
    EXPECT_EQ(SignInOneShotFlags(), (std::vector<int>{0, 0, 1}))
        << "the account's sign-in, the refused one and the deletion's";
    EXPECT_TRUE(p->HasError());
    EXPECT_TRUE(p->m_Aborted);
    EXPECT_TRUE(p->m_Errors.FindError(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled));
    EXPECT_TRUE(gQANGameServer.IsRestrictedUser());
    EXPECT_FALSE(userProfile.isPPAccepted());
    EXPECT_FALSE(m_TestServer->setAccountDisabled(id, false)) << "the account is gone";
    // One event for each of the two refusals, including the one whose deletion was cancelled.
    EXPECT_EQ(PrivacyEvents(), (std::vector<std::string>{"cPPRefusedEvent::Trigger", "cPPRefusedEvent::Trigger"}));
}

TEST_F(SignIn, AFailedDeletionShowsItsBoxThenTheTermsAgain)
{
    const Qv::u64 id = MakeAccount();
    ASSERT_TRUE(m_TestServer->setAccountDisabled(id, true));
    // Every transaction request is answered with a database failure.
    zztest::GameServerFaultRule rule;
    // The rule sets no limit on its uses, so it stays in force for the rest of the test.
    rule.channel = 'T';
    rule.command = 1;
    rule.action.kind = GameServerTool::FaultAction::Kind::ResultCode;
    rule.action.code = 6;
    m_TestServer->addFault(rule);
    AcceptedVersion(-1);
    PPtr<Process> p = Begin(Start{1});
    ASSERT_EQ(WaitForTerms(), "Terms revoked");
    m_Terms->Answer(1);
    ASSERT_TRUE(WaitForBox("Erase?"));
    ASSERT_TRUE(Press("LOC_GUI_PROCEED"));
    // The deletion's own box, then the sign-in's.
    ASSERT_TRUE(StepUntil([&] { return ErrorBoxShown() && Current().buttons.size() == 2; }));
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    // Giving up the retry ends the deletion with its error, and only then does the sign-in show
    // its own box with a single button.
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(WaitForBox("Erase failed"));
    EXPECT_EQ(Current().buttons, std::vector<std::string>{"LOC_GDPR_DELETE_ERROR_CONTINUE"});
    ASSERT_TRUE(Press("LOC_GDPR_DELETE_ERROR_CONTINUE"));
    ASSERT_EQ(WaitForTerms(), "Terms revoked");
    EXPECT_FALSE(Ended(p));
    EXPECT_EQ(DeletionRequests(), 1);
    // The call succeeds only for an account that exists. Passing true keeps it disabled, as it
    // already was.
    EXPECT_TRUE(m_TestServer->setAccountDisabled(id, true)) << "the account is still there";
    // The process is waiting for an answer to the terms that the test will not give, so it is
    // cancelled.
    p->Cancel();
    StepUntil([&] { return Ended(p); });
}

TEST_F(SignIn, TheDeletionConnectsItselfAndARetryRepeatsAFailedRequest)
{
    const Qv::u64 id = MakeAccount();
    // The first request fails on the server; the retry goes through.
    zztest::GameServerFaultRule rule;
    rule.channel = 'T';
    rule.command = 1;
    rule.action.kind = GameServerTool::FaultAction::Kind::ResultCode;
    rule.action.code = 6;
    // The fault is spent after one request, so the retry reaches the real handler.
    rule.uses = 1;
    m_TestServer->addFault(rule);
    cQGSConnectOnlyTransactionWrapperProcess::sConfig config;
    // No sign-in process takes part here, so the test supplies the identity itself: the device,
    // with the same type 9 that the first test reads from a sign-in. It must be the identity
    // MakeAccount() used, or another account would be meant.
    config.AuthInfo.Type = 9;
    config.AuthInfo.User.set(PlatformLib::System::Get()->GetDeviceID_str());
    PPtr<cQGSDeletePrivateDataWrapperProcess> deletion(new cQGSDeletePrivateDataWrapperProcess(config));
    ASSERT_TRUE(StepUntil([&] { return ErrorBoxShown(); }));
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    EXPECT_TRUE(deletion->m_Errors.FindError(ETLXErrorSource::GameServer, 6));
    EXPECT_TRUE(deletion->m_ConnectionStarted);
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(StepUntil([&] { return deletion->GetState() == PlatformLib::eProcessState::Finished; }));
    EXPECT_FALSE(deletion->HasError());
    // Two requests but only one new sign-in: the retry goes over the link the deletion already
    // has. The leading 0 below belongs to MakeAccount().
    EXPECT_EQ(DeletionRequests(), 2);
    EXPECT_EQ(SignInOneShotFlags(), (std::vector<int>{0, 1})) << "the deletion signs in, once";
    EXPECT_FALSE(m_TestServer->setAccountDisabled(id, false)) << "the account is gone";
    // The deletion opened the link itself and has closed it again by its end.
    EXPECT_EQ(Connection().GetConnectionState(), State::eGameServerConnectionState_Disconnected);
}

// ---------------------------------- on a connection whose state the test sets

class SignInSteps : public SignInBase {
protected:
    SignInSteps() : SignInBase(false) {}

    // For this fixture only, whose server object was made with a fake connection.
    accounttest::FakeConnection& Fake() { return m_Server->Connection(); }

    // Runs the process until it waits for the connection.
    void ToConnectionWait(const PPtr<Process>& p)
    {
        // Counted in frames, not real time, because no server is involved. The loop also stops
        // when the process ends early, and the check below then reports the state it ended in.
        for (int i = 0; i < 60 && p->m_State != Process::StateWaitConnection && !Ended(p); ++i)
            Step();
        ASSERT_EQ(p->m_State, Process::StateWaitConnection);
    }
};

TEST_F(SignInSteps, TheConnectionsFailuresAreToldWithTheirMessages)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {{31, "Go online"}, {2, "No sign-in"}, {13, "No sign-in"}, {68, "No sign-in"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        AcceptedVersion(4);
        m_ShownBoxes.clear();
        PPtr<Process> p = Begin(Start{1});
        ToConnectionWait(p);
        // Outside the wait for the connection an error is not this process's.
        EXPECT_EQ(p->m_ConnectionError, 0);
        // The event handler stores the code at once, without a step. The box comes only after the
        // link has dropped as well, hence the Disconnect() below.
        Fake().GetErrorEvent().Trigger(c.code);
        EXPECT_EQ(p->m_ConnectionError, c.code);
        Fake().Disconnect(false);
        for (int i = 0; i < 30 && !ErrorBoxShown(); ++i)
            Step();
        ASSERT_TRUE(ErrorBoxShown());
        EXPECT_EQ(Current().text, c.text);
        EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
        EXPECT_TRUE(p->m_Errors.FindError(ETLXErrorSource::GameServer, c.code));
        // Cancel ends this process, so the next case starts without one still waiting at its box.
        ASSERT_TRUE(Press("MBCANCEL"));
        for (int i = 0; i < 30 && !Ended(p); ++i)
            Step();
        EXPECT_TRUE(Ended(p));
        EXPECT_TRUE(p->HasError());
    }
}

TEST_F(SignInSteps, AnErrorOutsideTheConnectionWaitIsIgnored)
{
    AcceptedVersion(3);
    PPtr<Process> p = Begin(Start{1});
    for (int i = 0; i < 30 && !m_Terms->Shown(); ++i)
        Step();
    ASSERT_TRUE(m_Terms->Shown());
    ASSERT_EQ(p->m_State, Process::StateWaitLegalTerms);
    // The same code 31 that is stored and shown during the connection wait in the test above;
    // while the terms box is open it must leave no trace.
    Fake().GetErrorEvent().Trigger(31);
    EXPECT_EQ(p->m_ConnectionError, 0);
    EXPECT_FALSE(p->HasError());
}

TEST_F(SignInSteps, ThePolicyButtonOpensTheLinkAndTheBoxStays)
{
    zztest::TempDir launcherDir;
    zztest::RecordingLauncher launcher(launcherDir.path(), "launcher");
    ASSERT_TRUE(launcher.written());
    setUrlLauncher(Qv::PureString(launcher.path().c_str()));
    // An outdated acceptance is the quickest way to a terms box, since it is asked for before any
    // connection.
    AcceptedVersion(3);
    PPtr<Process> p = Begin(Start{1});
    for (int i = 0; i < 30 && !m_Terms->Shown(); ++i)
        Step();
    cSpecialMsgBoxInstance* box = m_Terms->Shown();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->GetListButtonCount(), 1);
    cSpecialMsgBoxInstance::sButton& link = box->m_ListButtons[0];
    ASSERT_TRUE(link.m_Callback);
    // The test calls the button's callback directly. False means the box is not to be closed,
    // which the checks after the steps confirm: same box, no result, same state.
    EXPECT_FALSE(link.m_Callback(box)) << "the box stays open";
    EXPECT_EQ(launcher.received(), "https://example.org/privacy\n");
    Steps(3);
    EXPECT_EQ(m_Terms->Shown(), box);
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::ResultNone);
    EXPECT_EQ(p->m_State, Process::StateWaitLegalTerms);

    // A link of 2048 bytes or more opens nothing; one byte less opens.
    const std::string arguments = launcherDir.path() + "/launcher.arguments";
    // The arguments file is removed before each round, so what is found belongs to that round. The
    // length that works comes last and shows that the launcher still runs after the two that were
    // turned down.
    for (size_t length : {size_t(2048), size_t(5000), size_t(2047)}) {
        ::unlink(arguments.c_str());
        // The fixed part has 20 characters, so 2047 is made of it and 2027 letters.
        const std::string address = "https://example.org/" + std::string(length - 20, 'a');
        // The box is already open, so this also shows that the link is read at the click and not
        // when the box is made.
        gVOZHandler.m_Config.EULA.PrivacyPolicyLink = Qv::PureString(address.c_str());
        EXPECT_FALSE(link.m_Callback(box));
        if (length < 2048) {
            EXPECT_EQ(launcher.received(), address + "\n");
        } else {
            // Nothing signals that a launch did not happen, so the test gives a late launcher 300
            // ms to write its file and then expects none.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            struct stat info;
            EXPECT_NE(::stat(arguments.c_str(), &info), 0) << length;
        }
    }
    // Another box's link button does nothing.
    ::unlink(arguments.c_str());
    EXPECT_FALSE(p->OnPPClick(nullptr));
    // The launcher lies in a temporary folder that goes away with this test, so later tests must
    // not be left pointing at it.
    setUrlLauncher(Qv::PureString());
}

} // namespace
