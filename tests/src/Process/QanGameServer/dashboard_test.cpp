// The personal-data page against the local game server, with the desktop's
// social login and a recording browser: the address filled from the
// template (and only from its four parameters, the token percent-encoded),
// the device identity's token, the social login with and without a login
// step, the game-centre hint and the picker again, Retry after a failed
// token request, the picker closed, and logs that never hold the token or
// the address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/OpenManageYourPersonalDataDashboardProcess.h"
#include "Process/ThirdpartySignInProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "remote_data_services.h"
#include "applet.h"
#include "net.h"
#include "platform_glue.h"
#include "signedinfixture.h"
#include "src/shell/recordinglauncher.h"
#include "support/logcapture.h"
#include "accounttext.h"

namespace {

using PlatformLib::PPtr;
using Dashboard = cOpenManageYourPersonalDataDashboardProcess;

using accounttest::Text;

// ManageDataAddress is given the pattern, the language and the token; "production" and "old" are
// not passed in here, yet they are expected in the address as the third and fourth parameters. %n
// takes the next parameter in order, and %1 to %4 take one by its number.
TEST(ManageDataAddress, FillsOnlyTheFourParametersAndEncodesTheToken)
{
    struct Case {
        const char* pattern;
        const char* token;
        const char* address;
    };
    // Each row holds the pattern, the token and the exact address expected. In the third row %12
    // prints nothing rather than "eng" followed by 2, so the digits after the percent sign are
    // read as one number. In the token row a percent sign of the token itself becomes %25, while
    // the tilde, minus, dot and underscore stay as they are.
    const Case cases[] = {
        {"https://h/d?lang=%n&token=%n&env=%n&ver=%n", "ab12", "https://h/d?lang=eng&token=ab12&env=production&ver=old"},
        // A fifth reference, by order or by number, prints nothing.
        {"https://h/d?l=%n&t=%n&e=%n&v=%n&x=%n", "t", "https://h/d?l=eng&t=t&e=production&v=old&x="},
        {"https://h/d?v=%4&x=%5&y=%12&l=%1", "t", "https://h/d?v=old&x=&y=&l=eng"},
        {"https://h/%%/%2", "t", "https://h/%/t"},
        // Reserved bytes of the token are percent-encoded.
        {"https://h/d?t=%2", "a b&c=d/e?f%g+h#i~j-k._", "https://h/d?t=a%20b%26c%3Dd%2Fe%3Ff%25g%2Bh%23i~j-k._"},
        {"https://h/d?t=%2", "\xC3\xA9", "https://h/d?t=%C3%A9"},
        {"", "t", ""},
    };
    for (const Case& c : cases) {
        // The pattern is added to a failure's message, because the same expectation runs for each
        // row.
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Text(ManageDataAddress(Qv::PureString(c.pattern), Qv::PureString("eng"), Qv::PureString(c.token))),
                  c.address);
    }
}

// The fixture owns one operation at a time and replaces application-wide settings: the address
// template, the language, the consent parameters, the social login and the launcher. TearDown has
// to put these back, since they outlive a single test.
class DashboardTest : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        accounttest::SignedInFixture::SetUp();
        m_Launcher = std::make_unique<zztest::RecordingLauncher>(m_LauncherDir.path(), "browser");
        ASSERT_TRUE(m_Launcher->written());
        // The address is handed to this recording program instead of a real browser, and the tests
        // read it back with received().
        setUrlLauncher(Qv::PureString(m_Launcher->path().c_str()));
        m_SavedTemplate = gVOZHandler.m_Config.ManageDataURL;
        gVOZHandler.m_Config.ManageDataURL = Qv::PureString(kTemplate);
        m_SavedLanguage = gApplet.GetLanguageCode();
        // The language is fixed because Expected() spells out lang=eng.
        gApplet.SetLanguageCode(Qv::PureString("eng"));
        // These parameters are not part of the template; they show up at the very end of the
        // address, after ver=old.
        cVuZevidarGDPRHandler::Get()->SetURLParametersForTest(Qv::PureString("&consent=ads"));
        LogOut();
        // The device id is copied with its explicit length, so that TokenRequests can compare its
        // bytes and size with what the server received.
        m_DeviceID = std::string(PlatformLib::System::Get()->GetDeviceID_str().chars(),
                                 size_t(PlatformLib::System::Get()->GetDeviceID_str().length()));
    }
    void TearDown() override
    {
        // The operation is cancelled and stepped while the settings it may use are still in place.
        // The picker is closed before the reference is dropped, because Picker() finds the box
        // through m_Process and would return null afterwards.
        if (m_Process) {
            m_Process->Cancel();
            Steps(5);
            ClosePicker();
            m_Process = nullptr;
        }
        LogOut();
        // A default script replaces whatever a test set, so a scripted success or cancel does not
        // reach the next test.
        cFacebookHandler::Get()->SetLoginScriptForTest(cFacebookHandler::sLoginScript());
        cVuZevidarGDPRHandler::Get()->SetURLParametersForTest(Qv::PureString());
        gApplet.SetLanguageCode(m_SavedLanguage);
        gVOZHandler.m_Config.ManageDataURL = m_SavedTemplate;
        setUrlLauncher(Qv::PureString());
        accounttest::SignedInFixture::TearDown();
    }

    static void LogIn()
    {
        // The session is set directly, without running a login, so the count of connect requests
        // is not needed to explain it. The id is the one the scripted login uses too, so both ways
        // lead to the same social identity.
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString("5550001"), Qv::PureString("Sam"),
                                                 Qv::PureString("access"));
    }
    static void LogOut()
    {
        // Empty id, name and token are how these tests put the social session into its logged-out
        // state.
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(), Qv::PureString(), Qv::PureString());
    }

    cSpecialMsgBoxInstance* Picker() const
    {
        // The result is null when there is no operation, when it holds no box, or when the box is
        // of another type, since dynamic_cast gives null in the last two cases.
        return m_Process ? dynamic_cast<cSpecialMsgBoxInstance*>(m_Process->m_AuthPicker.Get()) : nullptr;
    }
    void ClosePicker()
    {
        if (cSpecialMsgBoxInstance* picker = Picker())
            picker->Close();
    }
    // Starts the operation and steps until the picker shows.
    bool StartToPicker()
    {
        // Assigning the new operation drops the fixture's reference to the previous one, so a test
        // can run several operations in a row. The wait also stops when the operation ends early;
        // the result then depends on whether a picker is still there.
        m_Process = new Dashboard();
        return StepUntil([&] { return m_Process->m_State == Dashboard::StatePickerShown || Ended(m_Process.Get()); }) &&
               Picker();
    }
    // Presses the picker's button of the identity (as the popup would:
    // the callback first, then the box closes).
    bool Pick(int type)
    {
        cSpecialMsgBoxInstance* picker = Picker();
        if (!picker)
            return false;
        // Button i of the box belongs to entry i of m_AuthOptions; the two lists must keep the
        // same order, or a press would choose another identity.
        for (int i = 0; i < picker->GetListButtonCount(); ++i) {
            if (m_Process->m_AuthOptions[i] != type)
                continue;
            // The callback's return value says whether the box closes. It is kept and returned, so
            // a test can tell an accepted press from a refused one; false also stands for no
            // picker or no button of that identity.
            const bool closes = picker->m_ListButtons[i].m_Callback(picker);
            if (closes)
                picker->Close();
            return closes;
        }
        return false;
    }
    // The token requests the server received for the identity.
    int TokenRequests(int type, const std::string& user)
    {
        // The searched bytes are 'P', 9, 21, the identity type, the length of the id and then the
        // id. For type 1 and "G:1234" that is 'P', 9, 21, 1, 6 and the six characters. The length
        // byte keeps a longer id with the same beginning from matching.
        std::string needle = {'P', 9, 21, char(type), char(user.size())};
        needle += user;
        int count = 0;
        // Messages are counted, not occurrences: a body that holds the bytes twice still adds one.
        for (const zztest::GameServerReceivedMessage& m : m_TestServer->receivedMessages())
            count += m.body.find(needle) != std::string::npos ? 1 : 0;
        return count;
    }
    // The token inside the address the browser received.
    static std::string TokenIn(const std::string& address)
    {
        // For "token=ab12&env" the ampersand lies 10 characters after the start of "token=", so 6
        // are skipped and 10 - 6 = 4 are taken. Without "token=", or without an ampersand behind
        // it, the result is empty.
        const size_t from = address.find("token=");
        const size_t to = address.find('&', from);
        return from == std::string::npos || to == std::string::npos ? std::string()
                                                                     : address.substr(from + 6, to - from - 6);
    }
    std::string Expected(const std::string& token) const
    {
        // The text recorded by the launcher ends in a newline, so the comparison includes it. The
        // tests pass in the token found in the address itself, which means this checks everything
        // around the token.
        return "https://127.0.0.1:47443/data?lang=eng&token=" + token + "&env=production&ver=old&consent=ads\n";
    }

    // The references are in order, so their sequence must stay language, token, environment and
    // version to fit the parameter names.
    static constexpr const char* kTemplate = "https://127.0.0.1:47443/data?lang=%n&token=%n&env=%n&ver=%n";
    // Declared before the launcher that lives in it, so the folder is destroyed after the
    // launcher.
    zztest::TempDir m_LauncherDir;
    std::unique_ptr<zztest::RecordingLauncher> m_Launcher;
    Qv::String m_SavedTemplate;
    Qv::String m_SavedLanguage;
    std::string m_DeviceID;
    // The fixture's reference keeps the operation readable after it has ended, which the checks of
    // its error, state and identity rely on.
    PPtr<Dashboard> m_Process;
};

TEST_F(DashboardTest, TheDeviceIdentityGetsATokenAndThePageOpensWithoutLeavingItInTheLog)
{
    ASSERT_TRUE(SignIn()); // the device's account exists
    // The capture starts after the sign-in, so the lines checked below come from the dashboard
    // operation.
    zztest::LogCapture log(Qv::log);
    ASSERT_TRUE(StartToPicker());
    cSpecialMsgBoxInstance* picker = Picker();
    EXPECT_EQ(picker->m_Priority, Dashboard::PickerPriority);
    ASSERT_EQ(picker->GetNormalButtonCount(), 1);
    EXPECT_EQ(picker->m_NormalButtons[0].m_Code, Dashboard::PickerCancelId);
    ASSERT_EQ(picker->GetListButtonCount(), 3);
    EXPECT_EQ(m_Process->m_AuthOptions.getCount(), 3);
    // With neither a social login nor a game-centre player, all three identities are still
    // offered, in this order.
    EXPECT_EQ(m_Process->m_AuthOptions[0], Dashboard::AuthSocial);
    EXPECT_EQ(m_Process->m_AuthOptions[1], Dashboard::AuthGameService);
    EXPECT_EQ(m_Process->m_AuthOptions[2], Dashboard::AuthDevice);
    // A button of another box does nothing.
    cSpecialMsgBoxInstance other;
    EXPECT_FALSE(m_Process->OnDeviceIDPicked(&other));

    ASSERT_TRUE(Pick(Dashboard::AuthDevice));
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    EXPECT_FALSE(m_Process->HasError());
    EXPECT_EQ(m_Process->m_AuthInfo.Type, 9);
    EXPECT_EQ(TokenRequests(9, m_DeviceID), 1);
    const std::string address = m_Launcher->received();
    // The token is not known beforehand. It is cut out of the address, checked for its 64
    // characters, used to rebuild the whole address, and then searched for in the log.
    const std::string token = TokenIn(address);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(address, Expected(token));
    for (const std::string& line : log.lines) {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        // The host and port stand for the address here: a line that quotes the address even
        // without its token would fail.
        EXPECT_EQ(line.find("127.0.0.1:47443"), std::string::npos) << line;
    }
}

TEST_F(DashboardTest, AnAddressOfTwoKilobytesOrMoreIsNotOpened)
{
    ASSERT_TRUE(SignIn());
    // The 2100 padding characters alone are more than 2048, so the limit is passed whatever the
    // token's length.
    const std::string longTemplate = std::string(kTemplate) + "&pad=" + std::string(2100, 'p');
    gVOZHandler.m_Config.ManageDataURL = Qv::PureString(longTemplate.c_str());
    zztest::LogCapture log(Qv::log);
    ASSERT_TRUE(StartToPicker());
    ASSERT_TRUE(Pick(Dashboard::AuthDevice));
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    // This waits in real time because a started program would write its file outside the stepped
    // processes. Without the wait, a browser opened by mistake could still be missing from the
    // folder when stat looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    struct stat info;
    EXPECT_NE(::stat((m_LauncherDir.path() + "/browser.arguments").c_str(), &info), 0);
    EXPECT_EQ(log.countContaining("not opened"), 1);
    // The padding marks the address, so even the line that reports the refusal must not quote it.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("ppppp"), std::string::npos) << line;
}

TEST_F(DashboardTest, ASocialLoginGetsThePageWithoutALoginStep)
{
    // Logging in before the game-server sign-in makes the account one of the social identity.
    LogIn();
    ASSERT_TRUE(SignIn()); // the social account exists
    const int logins = cFacebookHandler::Get()->GetConnectRequests();
    ASSERT_TRUE(StartToPicker());
    ASSERT_TRUE(Pick(Dashboard::AuthSocial));
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    EXPECT_FALSE(m_Process->HasError());
    // An unchanged count of connect requests shows that the existing session was used and no login
    // was started.
    EXPECT_EQ(cFacebookHandler::Get()->GetConnectRequests(), logins);
    EXPECT_EQ(m_Process->m_AuthInfo.Type, 11);
    const std::string address = m_Launcher->received();
    EXPECT_EQ(address, Expected(TokenIn(address)));
}

TEST_F(DashboardTest, WithoutASocialLoginTheLoginRunsAndAFailureShowsThePickerAgain)
{
    // The social account is made first and the session then dropped: the server knows the
    // identity, but the operation has to run a login to get it.
    LogIn();
    ASSERT_TRUE(SignIn());
    LogOut();
    // A script left at its default outcome makes the login fail, as the return to the picker below
    // shows.
    cFacebookHandler::sLoginScript fail;
    cFacebookHandler::Get()->SetLoginScriptForTest(fail);
    ASSERT_TRUE(StartToPicker());
    cSpecialMsgBoxInstance* first = Picker();
    ASSERT_TRUE(Pick(Dashboard::AuthSocial));
    // The state alone would not do as a condition, since it was already StatePickerShown before
    // the press. A picker other than the first shows that the operation came round again.
    ASSERT_TRUE(StepUntil([&] { return (Picker() && Picker() != first) || Ended(m_Process.Get()); }));
    EXPECT_FALSE(m_Process->HasError());
    EXPECT_EQ(m_Process->m_State, Dashboard::StatePickerShown);

    // The second login succeeds with the id of the account made above, and the same operation
    // carries on from its new picker.
    cFacebookHandler::sLoginScript succeed;
    succeed.Outcome = cFacebookHandler::eLoginOutcome::Succeed;
    succeed.UserID = Qv::PureString("5550001");
    succeed.UserName = Qv::PureString("Sam");
    succeed.AccessToken = Qv::PureString("access");
    cFacebookHandler::Get()->SetLoginScriptForTest(succeed);
    ASSERT_TRUE(Pick(Dashboard::AuthSocial));
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    EXPECT_FALSE(m_Process->HasError());
    const std::string address = m_Launcher->received();
    EXPECT_EQ(address, Expected(TokenIn(address)));

    // A login the player cancels cancels the operation.
    LogOut();
    // Unlike a failed login, a cancelled one does not lead back to the picker; the operation ends
    // with IsCanceled().
    cFacebookHandler::sLoginScript cancel;
    cancel.Outcome = cFacebookHandler::eLoginOutcome::Cancel;
    cFacebookHandler::Get()->SetLoginScriptForTest(cancel);
    ASSERT_TRUE(StartToPicker());
    ASSERT_TRUE(Pick(Dashboard::AuthSocial));
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    EXPECT_TRUE(m_Process->IsCanceled());
}

TEST_F(DashboardTest, TheGameCentreWithoutAPlayerShowsTheHintAndThePickerAgain)
{
    ASSERT_TRUE(StartToPicker());
    cSpecialMsgBoxInstance* first = Picker();
    ASSERT_TRUE(Pick(Dashboard::AuthGameService));
    ASSERT_TRUE(StepUntil([&] { return (IsBoxShown() && Current().text == "SIGNIN_GAMECENTER") || Ended(m_Process.Get()); }));
    EXPECT_TRUE(m_Process->m_ThirdpartySignInProcess);
    ASSERT_TRUE(Press("MBOK"));
    ASSERT_TRUE(StepUntil([&] { return (Picker() && Picker() != first) || Ended(m_Process.Get()); }));
    EXPECT_EQ(m_Process->m_State, Dashboard::StatePickerShown);
    EXPECT_FALSE(m_Process->HasError());
    // The hint yields no identity, so the operation returns to the picker with none chosen.
    EXPECT_FALSE(m_Process->m_AuthInfo.IsValid());
}

TEST_F(DashboardTest, ATokenFailureOffersRetryWithTheSameIdentity)
{
    ASSERT_TRUE(SignIn());
    GameServerTool::FaultAction fail;
    fail.kind = GameServerTool::FaultAction::Kind::ResultCode;
    fail.code = 31;
    // The last value limits the fault to one request: the first token request fails and the one
    // after Retry goes through.
    m_TestServer->addFault({0, -1, 'T', PlatformLib::eGSTransactionCommand_Request, fail, 1});
    ASSERT_TRUE(StartToPicker());
    ASSERT_TRUE(Pick(Dashboard::AuthDevice));
    // The box is recognised by its two buttons, whatever its text. Ended() in the condition keeps
    // an operation that gave up from being waited for.
    ASSERT_TRUE(StepUntil([&] { return Current().buttons == std::vector<std::string>{"MBRETRY", "MBCANCEL"} ||
                                       Ended(m_Process.Get()); }));
    ASSERT_FALSE(Ended(m_Process.Get()));
    // The failed request reached the server and counts. After Retry the same identity's count is
    // 2, although no picker was used in between.
    EXPECT_EQ(TokenRequests(9, m_DeviceID), 1);
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    EXPECT_FALSE(m_Process->HasError());
    EXPECT_EQ(TokenRequests(9, m_DeviceID), 2);
    const std::string address = m_Launcher->received();
    EXPECT_EQ(address, Expected(TokenIn(address)));
}

TEST_F(DashboardTest, ClosingThePickerEndsQuietly)
{
    ASSERT_TRUE(StartToPicker());
    // The result is set without any button callback, so the operation has to notice by itself that
    // its box was closed.
    Picker()->m_Result = cGUIMsgBoxInstance::ResultClosed;
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    EXPECT_EQ(m_Process->GetErrorCode(), -3);
    EXPECT_TRUE(m_Process->m_Aborted);
    Steps(10);
    for (const ShownBox& box : m_ShownBoxes)
        EXPECT_EQ(box.text, "Wait") << "only the wait box";
}

TEST_F(DashboardTest, ACancelledOperationClosesItsPicker)
{
    ASSERT_TRUE(StartToPicker());
    // The test holds its own reference, so the box can still be examined after the operation has
    // let go of it.
    PPtr<cGUIMsgBoxInstance> picker(Picker());
    m_Process->Cancel();
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    EXPECT_FALSE(picker->m_Open);
    // The cast is sound because StartToPicker() succeeded, which requires the dynamic cast in
    // Picker() to have found this type.
    auto* special = static_cast<cSpecialMsgBoxInstance*>(picker.Get());
    for (int i = 0; i < special->GetListButtonCount(); ++i)
        EXPECT_FALSE(special->m_ListButtons[i].m_Callback) << "no call into the ended operation";
}

TEST_F(DashboardTest, ASignedInGameCentrePlayerGetsThePageWithoutTheHint)
{
    ASSERT_TRUE(SignIn());
    // The server knows the game-centre player's id as an identity of this
    // account.
    PPtr<PlatformLib::GameServerSetUserUniqueID> tie(new PlatformLib::GameServerSetUserUniqueID(
        PlatformLib::eGameServerAuthenticationType_GameCenter, Qv::PureString("G:1234"), true));
    ASSERT_TRUE(StepUntil([&] { return Ended(tie.Get()); }));
    ASSERT_FALSE(tie->HasError());
    // The player is logged in before the operation starts, so choosing the game centre finds an id
    // and needs no sign-in process.
    net.OnUserLoggedIn(Qv::String("G:1234"), Qv::PureString("Sam"));
    ASSERT_TRUE(StartToPicker());
    ASSERT_TRUE(Pick(Dashboard::AuthGameService));
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Process.Get()); }));
    // The player is logged out again before the checks, since net is shared with the other tests.
    net.OnUserLoggedOut(Qv::String("G:1234"));
    EXPECT_FALSE(m_Process->HasError());
    EXPECT_FALSE(m_Process->m_ThirdpartySignInProcess);
    EXPECT_EQ(TokenRequests(1, "G:1234"), 1);
    const std::string address = m_Launcher->received();
    EXPECT_EQ(address, Expected(TokenIn(address)));
}

} // namespace
