// Who the player is to the game server: the device's identity, or the
// social-network login when the caller lets it serve and the player is
// logged in there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/QanGameServer/QGSGetAuthInfoProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "_linux/datafolder.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "user_profile.h"
#include "accounttext.h"

namespace {

using PlatformLib::PPtr;

using accounttest::Text;

// The prefix takes five characters, so a bare "Guest" fails on size, "Guest7" passes, and
// "Guest7a" fails at its last character.
bool IsGuestWithNumber(const std::string& name)
{
    if (name.size() <= 5 || name.compare(0, 5, "Guest") != 0)
        return false;
    for (size_t i = 5; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// Each test runs with an empty data folder of its own, a stepped clock and no social login. The
// device password, login and data folder outlive a test, so TearDown() sets them again.
class AuthInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the next line replaces it; TearDown() hands this value back.
        m_PreviousFolder = Qv::getDataFolder();
        // The device's secret is written below the data folder, so the temporary one has to be in
        // place before a process is created.
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        process_test_clock::Install();
        // Three empty texts mean nobody is logged in, so Create() falls back to the device unless
        // a test sets a login itself.
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(), Qv::PureString(), Qv::PureString());
    }
    void TearDown() override
    {
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(), Qv::PureString(), Qv::PureString());
        // Tests leave this setting empty or changed; a fixed text here keeps one test's password
        // from reaching the next.
        AccountSettings::SetDevicePassword(Qv::PureString("mivret"));
        // These steps need the test clock, so they come before Remove().
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.01);
        process_test_clock::Remove();
        Qv::setDataFolder(m_PreviousFolder);
    }

    // Runs the process to its end.
    static void Finish(const PPtr<cQGSGetAuthInfoProcess>& process)
    {
        // Bounded to ten steps: a process that never finishes fails the assertion below instead of
        // hanging the run.
        for (int i = 0; i < 10 && process->GetState() != PlatformLib::eProcessState::Finished; ++i)
            process_test_clock::Step(0.01);
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_EQ(process->GetState(), PlatformLib::eProcessState::Finished);
        EXPECT_FALSE(process->HasError());
    }

    // The expected account name is read from the system, so the tests hold on any machine.
    static std::string DeviceDecimal()
    {
        const Qv::String& id = PlatformLib::System::Get()->GetDeviceID_str();
        return std::string(id.chars(), size_t(id.length()));
    }

    // As a member it outlives TearDown(), so the data folder has been switched back before this
    // directory goes.
    zztest::TempDir m_Folder;
    Qv::String m_PreviousFolder;
};

// Type -1 is what a record holds before a process fills it in, and IsValid() is false for it.
// Param already has its usual value then.
TEST_F(AuthInfo, ANewRecordIsInvalidAndCarriesParamThree)
{
    const sQGSAuthInfo info;
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.Type, -1);
    EXPECT_EQ(info.Param, 3);
    EXPECT_TRUE(info.User.isNull() || info.User.length() == 0);
}

// The device id is the account's identity and may be seen (a board shows
// the account's name): the name never tells it, and the password is the
// device's own secret, drawn once and kept in a private file, not a text
// every device shares.
TEST_F(AuthInfo, TheDeviceSignsInWithItsIdItsOwnSecretAndAKeptGuestName)
{
    // With an empty setting the process takes the password from the device's own file; a text set
    // here would win, as the last part of this test shows.
    AccountSettings::SetDevicePassword(Qv::PureString());
    // Emptied so that the process has to draw a guest name and store it, which the check of the
    // stored name below relies on.
    userProfile.m_GameServer.SetDeviceAccountName(Qv::PureString());
    // Type -1 states no preference. As SetUp() left no social login, this yields the device
    // process.
    PPtr<cQGSGetAuthInfoProcess> process = cQGSGetAuthInfoProcess::Create(true, -1);
    ASSERT_TRUE(dynamic_cast<cQGSiOSGetAuthInfoProcess*>(process.Get()));
    EXPECT_TRUE(process->m_Silent);
    Finish(process);
    const std::string id = DeviceDecimal();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(process->m_AuthInfo.Type, 9);
    EXPECT_EQ(Text(process->m_AuthInfo.User), id);
    const std::string secret = Text(process->m_AuthInfo.Password);
    EXPECT_EQ(secret.size(), 36u);
    EXPECT_NE(secret, "mivret");
    // The file holds the 36 characters and a line end, so the newline must be cut off when the
    // secret is read back.
    EXPECT_EQ(zztest::readFile(m_Folder.file("device_secret")), secret + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(m_Folder.file("device_secret").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode; what remains must be read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(process->m_AuthInfo.Data.length(), 0);
    EXPECT_EQ(process->m_AuthInfo.Param, 3);
    const std::string name = Text(process->m_DefaultUserName);
    EXPECT_TRUE(IsGuestWithNumber(name)) << name;
    EXPECT_EQ(name.find(id), std::string::npos) << name;
    EXPECT_EQ(Text(userProfile.m_GameServer.GetDeviceAccountName()), name);
    // The next sign-in (a later run reads the same file) keeps both.
    AccountSettings::SetDevicePassword(Qv::PureString());
    PPtr<cQGSGetAuthInfoProcess> again = cQGSGetAuthInfoProcess::Create(true, -1);
    Finish(again);
    EXPECT_EQ(Text(again->m_AuthInfo.Password), secret);
    EXPECT_EQ(Text(again->m_DefaultUserName), name);

    // The password is a setting; a cancelled device process still leaves
    // the whole record.
    AccountSettings::SetDevicePassword(Qv::PureString("other"));
    PPtr<cQGSGetAuthInfoProcess> cancelled = cQGSGetAuthInfoProcess::Create(false, 0);
    // Called directly, without a single clock step, so the record checked below must come from
    // OnCancel() itself or from creation.
    EXPECT_TRUE(cancelled->OnCancel(0.0));
    EXPECT_FALSE(cancelled->m_Silent);
    EXPECT_EQ(cancelled->m_AuthInfo.Type, 9);
    EXPECT_EQ(Text(cancelled->m_AuthInfo.User), id);
    EXPECT_EQ(Text(cancelled->m_AuthInfo.Password), "other");
}

// Two things decide: the preferred type must be -1, 2 or 11 in this table, and the social id must
// not be empty. Types 0, 1 and 9 get the device even with a login, and a name without an id does
// not count as one.
TEST_F(AuthInfo, TheSocialLoginServesOnlyTheTypesThatLetIt)
{
    struct Case {
        int preferred;
        const char* socialId;
        const char* socialName;
        bool social;
    };
    const Case cases[] = {
        {-1, "fb77", "Ada", true}, {11, "fb77", "Ada", true}, {2, "fb77", "", true},
        {0, "fb77", "Ada", false}, {1, "fb77", "Ada", false}, {9, "fb77", "Ada", false},
        {-1, "", "Ada", false},    {11, "", "", false},
    };
    const std::string device = DeviceDecimal();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.preferred) + " '" + c.socialId + "' '" + c.socialName + "'");
        // Set before Create(), because the class of the process, and with it the kind of login, is
        // settled there.
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(c.socialId), Qv::PureString(c.socialName),
                                                 Qv::PureString("token-1"));
        PPtr<cQGSGetAuthInfoProcess> process = cQGSGetAuthInfoProcess::Create(true, c.preferred);
        Finish(process);
        if (c.social) {
            EXPECT_TRUE(dynamic_cast<cQGSStaticGetAuthInfoProcess*>(process.Get()));
            // Create() was given true, yet the social process does not come out silent; the device
            // process in the test above does.
            EXPECT_FALSE(process->m_Silent);
            EXPECT_EQ(process->m_AuthInfo.Type, 11);
            // The id gets a platform suffix: "fb77" becomes "fb77|iOS". The token serves as the
            // password.
            EXPECT_EQ(Text(process->m_AuthInfo.User), std::string(c.socialId) + "|iOS");
            EXPECT_EQ(Text(process->m_AuthInfo.Password), "token-1");
            EXPECT_EQ(process->m_AuthInfo.Param, 3);
            EXPECT_EQ(process->m_AuthInfo.Data.length(), 0);
            const std::string name = Text(process->m_DefaultUserName);
            // The row with type 2 has an id but no name: the login still serves, and only the
            // display name falls back to a guest name.
            if (c.socialName[0])
                EXPECT_EQ(name, c.socialName);
            else
                EXPECT_TRUE(IsGuestWithNumber(name)) << name;
        } else {
            EXPECT_TRUE(dynamic_cast<cQGSiOSGetAuthInfoProcess*>(process.Get()));
            EXPECT_EQ(process->m_AuthInfo.Type, 9);
            EXPECT_EQ(Text(process->m_AuthInfo.User), device);
        }
    }
}

// The process passes on a record it is given. Every field gets a value other than its default, so
// one that was dropped or reset would show.
TEST_F(AuthInfo, AStaticRecordKeepsAllFiveFieldsAndARandomNameWithoutOne)
{
    sQGSAuthInfo info;
    info.Type = 1;
    info.Param = 8;
    info.User.set(Qv::PureString("G:1"));
    info.Password.set(Qv::PureString("p"));
    info.Data.set(Qv::PureString("d"));
    // Both processes get the same record and no name, so a difference between their names can only
    // come from the drawing of the guest number.
    PPtr<cQGSGetAuthInfoProcess> a(new cQGSStaticGetAuthInfoProcess(info, Qv::PureString()));
    PPtr<cQGSGetAuthInfoProcess> b(new cQGSStaticGetAuthInfoProcess(info, Qv::PureString()));
    Finish(a);
    Finish(b);
    EXPECT_EQ(a->m_AuthInfo.Type, 1);
    EXPECT_EQ(a->m_AuthInfo.Param, 8);
    EXPECT_EQ(Text(a->m_AuthInfo.User), "G:1");
    EXPECT_EQ(Text(a->m_AuthInfo.Password), "p");
    EXPECT_EQ(Text(a->m_AuthInfo.Data), "d");
    EXPECT_TRUE(IsGuestWithNumber(Text(a->m_DefaultUserName)));
    EXPECT_NE(Text(a->m_DefaultUserName), Text(b->m_DefaultUserName));
}

} // namespace
