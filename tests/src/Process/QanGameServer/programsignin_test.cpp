// The program with --online-settings: headless runs of the built program
// against a local game server the test starts, on a data folder whose
// profile (accepted terms) the test wrote. The run signs in and the log
// shows the connection's states but neither the user key nor the device id;
// a second run reuses the account; a settings file with an unusable server
// address, or none, leaves the run offline with one log line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Process/PlatformLib/System.h"
#include "Process/ProfileFileIO.h"
#include "Process/ZoruzozProfileProcess.h"
#include "support/callrecord.h"
#include "_linux/datafolder.h"
#include "support/gameserver/rawclient.h"
#include "support/gameserver/testgameserver.h"
#include "support/testsupport.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int CountLines(const std::string& text, const std::string& needle)
{
    int count = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos)
            ++count;
    return count;
}

class ProgramSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.isRunning()) << m_Server.startError();
        m_DataFolder = m_Home.path() + "/zoruzoz";
        m_PreviousFolder = Qv::getDataFolder();
        WriteAcceptingProfile();
    }
    void TearDown() override { Qv::setDataFolder(m_PreviousFolder); }

    // The profile the program reads at start: the current terms accepted.
    void WriteAcceptingProfile() { WriteAcceptingProfile(m_DataFolder); }
    void WriteAcceptingProfile(const std::string& dataFolder)
    {
        const std::string documents = dataFolder + "/Documents";
        std::error_code error;
        std::filesystem::create_directories(documents, error);
        ASSERT_FALSE(error) << documents;
        const Qv::String savedFolder = getProfileFolder();
        setProfileFolder(Qv::PureString(documents.c_str()));
        userProfile.setDefaultValues();
        const int current = gVOZHandler.m_Config.PPVersion;
        gVOZHandler.m_Config.PPVersion = 1;
        userProfile.setPPAccepted(true);
        gVOZHandler.m_Config.PPVersion = current;
        userProfile.forceWrite();
        userProfile.finishWriting();
        setProfileFolder(savedFolder);
        userProfile.setDefaultValues();
        struct stat info;
        ASSERT_EQ(::stat((documents + "/profile.dat").c_str(), &info), 0);
    }

    // Runs the program headless for the frames with the options; its exit
    // status, standard error in m_Err.
    int Run(int frames, const std::string& options) { return Run(frames, options, m_Home.path()); }
    int Run(int frames, const std::string& options, const std::string& home)
    {
        const std::string out = home + "/out.txt";
        const std::string err = home + "/err.txt";
        const std::string command = "cd '" + home + "' && XDG_DATA_HOME='" + home +
                                    "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" ZZ_PROGRAM_PATH
                                    "' --headless --frames " +
                                    std::to_string(frames) + " --log-level info " + options + " >'" + out +
                                    "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        m_Err = ReadAll(err);
        m_Out = ReadAll(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The user-channel requests the server received: register (0) or sign in (1).
    int UserRequests(char command) const
    {
        int count = 0;
        for (const zztest::GameServerReceivedMessage& m : m_Server.receivedMessages())
            if (m.body.size() > 2 && m.body[0] == 'U' && m.body[1] == command)
                ++count;
        return count;
    }

    zztest::TestGameServer m_Server;
    zztest::TempDir m_Home;
    std::string m_DataFolder;
    Qv::String m_PreviousFolder;
    std::string m_Out;
    std::string m_Err;
};

TEST_F(ProgramSignIn, SignsInWithTheServersSettingsAndReusesTheAccount)
{
    const std::string settings = m_Server.clientSettings().clientSettingsFile;
    ASSERT_EQ(Run(2400, "--online-settings '" + settings + "'"), 0) << m_Err.substr(0, 2000);
    EXPECT_EQ(UserRequests(0), 1) << "registered once";
    EXPECT_EQ(UserRequests(1), 1) << "signed in";
    EXPECT_EQ(CountLines(m_Err, "game server connection: SignedIn"), 1) << m_Err.substr(m_Err.size() > 3000 ? m_Err.size() - 3000 : 0);
    EXPECT_EQ(CountLines(m_Err, "game server connection: Connecting"), 1);

    // Neither the key the server handed out nor the device's id is logged.
    const std::string key = m_Server.userKey(1);
    ASSERT_FALSE(key.empty());
    Qv::setDataFolder(Qv::PureString(m_DataFolder.c_str()));
    const Qv::String& id = PlatformLib::System::Get()->GetDeviceID_str();
    const std::string device(id.chars(), size_t(id.length()));
    ASSERT_FALSE(device.empty());
    for (const std::string* text : {&m_Out, &m_Err}) {
        EXPECT_EQ(text->find(key), std::string::npos);
        EXPECT_EQ(text->find(device), std::string::npos);
    }
    const std::string logFile = ReadAll(m_DataFolder + "/zoruzoz.log");
    EXPECT_EQ(logFile.find(key), std::string::npos);
    EXPECT_EQ(logFile.find(device), std::string::npos);

    // The same data folder: the account is signed in again, not made anew.
    ASSERT_EQ(Run(2400, "--online-settings '" + settings + "'"), 0);
    EXPECT_EQ(UserRequests(0), 1);
    EXPECT_EQ(UserRequests(1), 2);
    EXPECT_EQ(CountLines(m_Err, "game server connection: SignedIn"), 1);
}

TEST_F(ProgramSignIn, AnUnusableSettingsFileLeavesTheRunOffline)
{
    const int plain = Run(300, "");
    EXPECT_EQ(CountLines(m_Err, "game server connection"), 0);

    // The server's own file with its address spoilt.
    std::string text = ReadAll(m_Server.clientSettings().clientSettingsFile);
    const size_t at = text.find("GameServer = ");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 14, "no port ");
    const std::string bad = m_Home.path() + "/client.cfg";
    ASSERT_TRUE(zztest::writeFile(bad, text));
    const std::string missing = m_Home.path() + "/none/client.cfg";
    struct Case {
        std::string file;
        int keyLines;
    };
    for (const Case& c : {Case{bad, 1}, Case{missing, 0}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Run(300, "--online-settings '" + c.file + "'"), plain);
        EXPECT_EQ(CountLines(m_Err, c.file), 1) << m_Err.substr(0, 2000);
        EXPECT_EQ(CountLines(m_Err, "\"GameServer\""), c.keyLines);
        EXPECT_EQ(CountLines(m_Err, "game server connection"), 0);
    }
    EXPECT_TRUE(m_Server.receivedMessages().empty());
}

TEST_F(ProgramSignIn, AGameCentrePlayerNamesAndLinksTheAccountAfterTheSignIn)
{
    ::setenv("ZORUZOZ_GAME_CENTER_PLAYER", "G:p9 Ada", 1);
    ::setenv("ZORUZOZ_GAME_CENTER_FRIENDS", "G:f1 G:f2", 1);
    const std::string settings = m_Server.clientSettings().clientSettingsFile;
    const int status = Run(2400, "--online-settings '" + settings + "'");
    ::unsetenv("ZORUZOZ_GAME_CENTER_PLAYER");
    ::unsetenv("ZORUZOZ_GAME_CENTER_FRIENDS");
    ASSERT_EQ(status, 0) << m_Err.substr(0, 2000);
    ASSERT_EQ(UserRequests(1), 1) << "signed in";
    // Without anything asking for it: the alias as the user's name, the
    // game centre's identity (type 1, the flag set) and its friends.
    const std::string identity = "{\"Common\":\"G:p9\"}";
    const std::string wanted[] = {
        std::string("\x09\x05\x03", 3) + "Ada",
        std::string("\x09\x06\x01", 3) + char(0) + char(identity.size()) + identity + '\x01',
        std::string("\x06\x00\x01\x02", 4) + "\x04G:f1\x04G:f2",
    };
    for (const std::string& bytes : wanted) {
        bool sent = false;
        for (const zztest::GameServerReceivedMessage& m : m_Server.receivedMessages())
            sent = sent || (m.body.size() > 2 && m.body[0] == 'T' && m.body.find(bytes) != std::string::npos);
        EXPECT_TRUE(sent) << bytes;
    }
}

// Two players of the game centre on two devices name each other as
// friends: once both accounts exist, each run links the other, and each
// player's friends' board holds both.
TEST_F(ProgramSignIn, GameCentrePlayersWhoNameEachOtherShareTheirFriendsBoards)
{
    zztest::TempDir otherHome;
    WriteAcceptingProfile(otherHome.path() + "/zoruzoz");
    const std::string settings = "--online-settings '" + m_Server.clientSettings().clientSettingsFile + "'";
    struct Player {
        const char* setting;
        const char* friends;
        std::string home;
    };
    const Player ann{"G:ann Ann", "G:bob", m_Home.path()};
    const Player bob{"G:bob Bob", "G:ann", otherHome.path()};
    // Ann's first run finds no Bob yet; Bob's finds Ann; Ann's second finds Bob.
    for (const Player* p : {&ann, &bob, &ann}) {
        ::setenv("ZORUZOZ_GAME_CENTER_PLAYER", p->setting, 1);
        ::setenv("ZORUZOZ_GAME_CENTER_FRIENDS", p->friends, 1);
        const int status = Run(2400, settings, p->home);
        ::unsetenv("ZORUZOZ_GAME_CENTER_PLAYER");
        ::unsetenv("ZORUZOZ_GAME_CENTER_FRIENDS");
        ASSERT_EQ(status, 0) << m_Err.substr(0, 2000);
        ASSERT_EQ(CountLines(m_Err, "game server connection: SignedIn"), 1) << p->setting;
    }
    ASSERT_EQ(UserRequests(0), 2) << "two accounts";

    // Each player posts a score to board 1 and reads the friends' board
    // (task 4) there, signed in with the account's key.
    const std::string friendsQuery("\x06\x04\x00\x00\x00\x01\x80\x00\x00\x00\x05", 11);
    std::map<uint64_t, std::string> boards;
    for (uint64_t user : {uint64_t(1), uint64_t(2)}) {
        zztest::RawClient client;
        ASSERT_TRUE(client.connect(m_Server.address(GameServerTool::LinkType::Plain), GameServerTool::LinkType::Plain))
            << client.error();
        ASSERT_TRUE(client.sendMessage(zztest::signinMessage(user, m_Server.userKey(user), "", "")));
        const auto signin = client.receiveMessage();
        ASSERT_TRUE(signin && signin->size() >= 2 && (*signin)[1] == 0) << user;
        GameServerTool::ByteWriter score;
        score.raw(std::string("\x06\x01\x00\x00\x00\x01", 6));
        score.u64(user);
        score.u64(1000 * user);
        score.u32(0);
        score.u8(0);
        ASSERT_EQ(zztest::requestTransaction(client, 'S', score.bytes()).result, 0);
    }
    for (uint64_t user : {uint64_t(1), uint64_t(2)}) {
        zztest::RawClient client;
        ASSERT_TRUE(client.connect(m_Server.address(GameServerTool::LinkType::Plain), GameServerTool::LinkType::Plain));
        ASSERT_TRUE(client.sendMessage(zztest::signinMessage(user, m_Server.userKey(user), "", "")));
        ASSERT_TRUE(client.receiveMessage());
        const zztest::TransactionAnswer rows = zztest::requestTransaction(client, 'S', friendsQuery);
        ASSERT_TRUE(rows.ok);
        ASSERT_EQ(rows.result, 0);
        boards[user] = rows.body;
    }
    for (const auto& [user, body] : boards) {
        SCOPED_TRACE(user);
        // Two entries, each with the player's name.
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(uint8_t(body[0]), 2u);
        EXPECT_NE(body.find("\x03" "Ann"), std::string::npos);
        EXPECT_NE(body.find("\x03" "Bob"), std::string::npos);
    }
}

} // namespace

namespace {

// The program's own player ends a game on the sample table (board 1010)
// while signed in: the end of the game sends its score to the server.
TEST_F(ProgramSignIn, AFinishedGamesScoreReachesTheServer)
{
    const std::string settings = m_Server.clientSettings().clientSettingsFile;
    ASSERT_EQ(Run(5400, "--online-settings '" + settings + "'"), 0) << m_Err.substr(0, 2000);
    const std::string ended = "single game ended on table 10: score ";
    const size_t at = m_Err.find(ended);
    ASSERT_NE(at, std::string::npos) << m_Err.substr(m_Err.size() > 3000 ? m_Err.size() - 3000 : 0);
    const unsigned long long score = std::strtoull(m_Err.c_str() + at + ended.size(), nullptr, 10);
    // The set-score request: board 1010, the player, the score, the context
    // value -2147483648 and no data.
    std::string head("\x06\x01\x00\x00\x03\xf2", 6);
    std::string tail;
    for (int i = 7; i >= 0; --i)
        tail.push_back(char((score >> (8 * i)) & 0xff));
    tail += std::string("\x80\x00\x00\x00\x00", 5);
    int sent = 0;
    for (const zztest::GameServerReceivedMessage& m : m_Server.receivedMessages()) {
        const size_t h = m.body.find(head);
        sent += h != std::string::npos && m.body.find(tail, h + head.size() + 8) == h + head.size() + 8 ? 1 : 0;
    }
    EXPECT_EQ(sent, 1) << score;
}

} // namespace
