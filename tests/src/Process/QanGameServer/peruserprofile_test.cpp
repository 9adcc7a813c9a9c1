// Two players signing in to our game server in turn on one device: each gets
// a settings file of their own beside the profile, and the profile's five
// per-user settings (tables with their local high scores, arcade effects,
// volumes, table HUD, controls) follow whoever is signed in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Process/ProfileFileIO.h"
#include "Process/QanGameServer/AccountServices.h"
#include "Process/UserProfileHandler.h"
#include "base/ucs2.h"
#include "online_services.h"
#include "signedinfixture.h"
#include "support/testsupport.h"

namespace {

class PerUserProfile : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        accounttest::SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Documents = m_Folder.file("Documents");
        ASSERT_EQ(::mkdir(m_Documents.c_str(), 0700), 0);
        setProfileFolder(Qv::PureString(m_Documents.c_str()));
        SetOnlineServices(&m_Services);
        m_Handler = cUserProfileHandler::Get();
        m_Handler->Forget();
        m_Handler->AttachToGameServer();
    }
    void TearDown() override
    {
        if (m_Handler) {
            m_Handler->DetachFromGameServer();
            m_Handler->Forget();
        }
        userProfile.finishWriting();
        SetOnlineServices(nullptr);
        setProfileFolder(Qv::PureString());
        accounttest::SignedInFixture::TearDown();
    }

    // Signs in on the device whose identity (device id and key files) lives
    // in the folder, after signing out whoever is signed in; the user id the
    // server gave, 0 on failure. The handler's work runs with the steps.
    Qv::u64 SignInFrom(const std::string& identity)
    {
        if (Connection().GetConnectionState() != PlatformLib::eGameServerConnectionState_Disconnected) {
            Connection().Disconnect(false);
            StepUntil([&] {
                return Connection().GetConnectionState() == PlatformLib::eGameServerConnectionState_Disconnected;
            });
        }
        Qv::setDataFolder(Qv::PureString(identity.c_str()));
        setProfileKeyFolder(Qv::PureString(identity.c_str()));
        PlatformLib::GameServerConnection::ClearUserInfoCache();
        if (!SignIn())
            return 0;
        const Qv::u64 user = gQANGameServer.GetUserID();
        // The load asked for by the sign-in runs in the handler's next work.
        StepUntil([&] { return m_Handler->GetUserID() == user && m_Handler->m_Loaded; });
        return m_Handler->GetUserID() == user && m_Handler->m_Loaded ? user : 0;
    }
    // The profile's save asks the handler to save; its work writes the file.
    void SaveProfile()
    {
        userProfile.forceWrite();
        for (int i = 0; i < 5; ++i)
            Step();
        userProfile.finishWriting();
    }
    std::string FileOf(Qv::u64 user) const { return m_Documents + "/profile_" + std::to_string(user) + ".dat"; }
    static bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

    cAccountOnlineServices m_Services;
    cUserProfileHandler* m_Handler = nullptr;
    std::string m_Documents;
};

// One player's choice of the five settings.
struct Choice {
    float music;
    int hud;
    Qv::u8 nudge;
    bool trail;
    long long score;
};

void Choose(const Choice& c)
{
    userProfile.setMusicVolume(c.music);
    userProfile.setTableHudLayout(c.hud);
    userProfile.setControl_nudge(c.nudge);
    userProfile.setBallTrailEnabled(c.trail);
    Qv::Ucs2 initials;
    initials.set("ZZZ", 3);
    userProfile.AddLocalHighScore(0, initials, c.score);
}

void ExpectChosen(const Choice& c)
{
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), c.music);
    EXPECT_EQ(userProfile.tableHudLayout(), c.hud);
    EXPECT_EQ(userProfile.control_nudge(), c.nudge);
    EXPECT_EQ(userProfile.ballTrailEnabled(), c.trail);
    const sTableNodeBase& node = userProfile.tableNode(0);
    ASSERT_GT(node.highScoreCount, 0);
    EXPECT_EQ(node.highScores[0].score, c.score);
}

} // namespace

TEST_F(PerUserProfile, TwoPlayersInTurnKeepSeparateFilesAndSettings)
{
    const std::string first = m_Folder.file("first-device");
    const std::string second = m_Folder.file("second-device");
    ASSERT_EQ(::mkdir(first.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(second.c_str(), 0700), 0);
    const Choice mine{0.2f, 0x0101, 3, false, 987654321};
    const Choice yours{0.9f, 0x0202, 5, true, 123456789};

    // The first player: the defaults, then their choice saved in their file.
    const Qv::u64 one = SignInFrom(first);
    ASSERT_NE(one, 0u);
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.5f);
    Choose(mine);
    SaveProfile();
    ASSERT_TRUE(Exists(FileOf(one)));

    // The second player: another account, the defaults again, their own file.
    const Qv::u64 two = SignInFrom(second);
    ASSERT_NE(two, 0u);
    ASSERT_NE(two, one);
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.5f);
    EXPECT_NE(userProfile.tableHudLayout(), mine.hud);
    Choose(yours);
    SaveProfile();
    ASSERT_TRUE(Exists(FileOf(two)));

    // Each file holds its player's settings: in turn they come back.
    ASSERT_EQ(SignInFrom(first), one);
    ExpectChosen(mine);
    ASSERT_EQ(SignInFrom(second), two);
    ExpectChosen(yours);

    // Files beside the profile: 0600, no key of either player inside.
    for (const Qv::u64 user : {one, two}) {
        struct stat info;
        ASSERT_EQ(::stat(FileOf(user).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const std::string bytes = zztest::readFile(FileOf(user));
        for (const Qv::u64 owner : {one, two}) {
            const std::string key = m_TestServer->userKey(owner);
            ASSERT_FALSE(key.empty());
            EXPECT_EQ(bytes.find(key), std::string::npos);
        }
    }
}
