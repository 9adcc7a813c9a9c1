// The achievements service: the marks before and after the full game, the
// check walk of the game centre after a game-server sign-in (its delay, one
// achievement at a time, a sign-out and the same user again, another user),
// unlocks of marked and unknown ids, the merge of the player's social
// achievements, the trophy list of a fixture package (two groups, the
// defaults, a cut text, a missing key) and the lower callers on the service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/Facebook/FacebookAchievementProcess.h"
#include "Process/ZoruzozAchievementHandler.h"
#include "Process/ZoruzozAchievementProcesses.h"
#include "Game/MEK/MEKGame.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "_linux/SocialNetworkClient.h"
#include "support/callrecord.h"
#include "GUI/GUIQVTexture.h"
#include "game_center.h"
#include "_linux/LocalGameCenter.h"
#include "net.h"
#include "table_flow.h"
#include "table_info.h"
#include "support/account/accountboxes.h"
#include "support/engineenvironment.h"
#include "support/logcapture.h"
#include "support/packagewriter.h"
#include "support/testsupport.h"

extern Qv::Log log_achievements;

namespace {

using PlatformLib::PPtr;

// The engine's file system reads the trophy list's packages.
::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

class AchievementService : public zztest::AccountBoxFixture {
protected:
    void SetUp() override
    {
        AccountBoxFixture::SetUp();
        // Leaves no game-server user of an earlier test behind before the service is reset.
        SignOut();
        // No platform player from an earlier test (a social login signs one in).
        cMEKGame::Get().OnThirdPartyUserEvent(0);
        GameCenter::Reset();
        GameCenter_().Reset();
        GameCenter_().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), true);
        // The game centre has 502 from an earlier run.
        GameCenter_().ReportAchievement(GameCenter::convertACH(502));
        // Signed in before the service starts: the glue's reset comes first.
        GameCenter::isAchievementUnlocked(0);
        SocialNetwork::Client::Get().Reset();
        cFacebookHandler::Get()->ResetForTest();
        cFacebookAchievementProcess::Settings().m_ApplicationID = "APP77";
        // A static list, so ids put in by an earlier test would still be there.
        cFacebookAchievementProcess::sUnlockedAchiIDList.removeAll();
        Service().ResetForTest();
        // From here on calls through the general handler reach the service; the tests go both
        // ways.
        cZoruzozAchievementHandler::Install(&Service());
        // Cleared near the end of the set-up, so that calls recorded by the resets above do not
        // turn up in Recorded().
        zztest::clearRecordedCalls();
        Step();
    }
    void TearDown() override
    {
        SignOut();
        // Gives processes that are still running a few frames after the sign-out, before the
        // service is reset and taken out.
        Steps(3);
        Service().ResetForTest();
        cZoruzozAchievementService::Uninstall();
        cFacebookAchievementProcess::Settings().m_ApplicationID.clear();
        cFacebookHandler::Get()->ResetForTest();
        SocialNetwork::Client::Get().Reset();
        cMEKGame::Get().OnThirdPartyUserEvent(0);
        GameCenter_().Reset();
        GameCenter::Reset();
        AccountBoxFixture::TearDown();
    }

    static cZoruzozAchievementService& Service() { return *cZoruzozAchievementService::Get(); }
    static LocalGameCenter& GameCenter_() { return LocalGameCenter::Get(); }
    static void SignIn(long long user)
    {
        // The user is set before the event fires, so that a listener which reads net finds the new
        // one. SignOut keeps the same order.
        net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString(std::to_string(user).c_str()), user);
        net.eUserEvents.Trigger(Net::UserSignedIn);
    }
    static void SignOut()
    {
        net.m_GameServerUser.SetInvalid();
        net.eUserEvents.Trigger(Net::UserSignedOut);
    }
    // The marks as "id:0/1" in list order.
    static std::string Marks()
    {
        // Two ids give a text such as "501:0 502:1"; an empty list gives an empty text.
        std::string out;
        for (const cZoruzozAchievementService::sAchiInfo& info : Service().GetAchievements())
            out += (out.empty() ? "" : " ") + std::to_string(info.m_ID) + ":" + (info.m_Unlocked ? "1" : "0");
        return out;
    }
    // Frames of dt until the walk has passed every achievement; the ids
    // checked in order, and whether more than one changed in a frame.
    std::vector<int> WalkToEnd(double dt, bool& jumped)
    {
        std::vector<int> asked;
        jumped = false;
        // The limit of 200 frames keeps a stalled walk from looping for ever; the caller then sees
        // it by the ids missing from the result.
        for (int i = 0; i < 200 && Service().GetCheckIndex() < Service().GetAchievements().getCount(); ++i) {
            const int before = Service().GetCheckIndex();
            Step(dt);
            // A frame may move the index by one at most; a rise of two would mean that two
            // achievements were settled in the same frame.
            jumped = jumped || Service().GetCheckIndex() > before + 1;
            // A check may be held for several frames, so an id is noted only when it differs from
            // the last one. An achievement passed over without a check process does not appear.
            if (const auto& check = Service().GetCheckProcess();
                check && (asked.empty() || asked.back() != check->GetAchievementID()))
                asked.push_back(check->GetAchievementID());
        }
        return asked;
    }
    static std::vector<std::string> Recorded(const char* prefix)
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the very start, so the prefix
        // further inside a call does not count.
        for (const Qv::String& call : zztest::recordedCalls())
            if (std::string(call.chars(), call.length()).rfind(prefix, 0) == 0)
                out.emplace_back(call.chars(), call.length());
        return out;
    }
};

TEST_F(AchievementService, BeforeTheFullGameNothingIsKnownOrEnabled)
{
    // The platform player is signed in first, so that the full game is the one thing still lacking
    // for the service to be enabled.
    cMEKGame::Get().OnThirdPartyUserEvent(cMEKGame::ThirdPartyUserSignedIn);
    cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
    EXPECT_FALSE(handler.IsAchivementUnlocked(501));
    // Before the full game a question adds nothing to the list; after it, as the end of the test
    // shows, the same question appends 501 without a mark.
    EXPECT_TRUE(Service().GetAchievements().isEmpty());
    EXPECT_FALSE(handler.AchievementsEnabled());

    EXPECT_FALSE(Service().InitFullGame(true));
    // Two conditions have to hold together: the full game has started and a platform player is
    // signed in. Taking the player away turns the service off again.
    EXPECT_TRUE(handler.AchievementsEnabled());
    cMEKGame::Get().OnThirdPartyUserEvent(0);
    EXPECT_FALSE(handler.AchievementsEnabled()) << "the game centre's player signed out";
    EXPECT_FALSE(handler.IsAchivementUnlocked(501));
    EXPECT_EQ(Marks(), "501:0");
}

TEST_F(AchievementService, TheWalkAsksTheGameCentreOneAchievementAtATimeASecondAfterTheSignIn)
{
    Service().InitFullGame(true);
    // Asking for an id is what registers it, so the answers are not looked at. The order of asking
    // becomes the order of the walk.
    for (int id : {501, 502, 503})
        Service().IsAchivementUnlocked(id);
    // This also unlocks 503 on the game centre, where it outlives the clearing of the marks at the
    // sign-in, so the walk can find it again.
    Service().SetUnlocked(503);
    SignIn(42);
    EXPECT_FLOAT_EQ(Service().GetCheckDelay(), 1.0f);
    EXPECT_EQ(Service().GetLastResetUser().GetID(), 42);
    EXPECT_EQ(Marks(), "501:0 502:0 503:0") << "the first user clears the marks";
    // A second passes without any check.
    for (int i = 0; i < 3; ++i) {
        // Three frames of 0.3 make 0.9 of the one second; the fourth makes 1.2 and leaves the
        // delay at about -0.2. Even the frame that uses up the delay does not start a check yet.
        Step(0.3);
        EXPECT_FALSE(Service().GetCheckProcess());
    }
    Step(0.3);
    EXPECT_LT(Service().GetCheckDelay(), 0.0f) << "a frame longer than the rest leaves it below 0";
    EXPECT_FALSE(Service().GetCheckProcess());
    bool jumped = false;
    // 502 was reported in SetUp and 503 by the unlock above, so 501 is the one that stays
    // unmarked.
    EXPECT_EQ(WalkToEnd(0.3, jumped), (std::vector<int>{501, 502, 503}));
    EXPECT_FALSE(jumped);
    EXPECT_EQ(Marks(), "501:0 502:1 503:1") << "503 was unlocked on the game centre before the sign-in";

    // An id appended later is taken up where the walk waits.
    Service().IsAchivementUnlocked(504);
    // The index had reached the count of three; the fourth entry puts it below the count again, so
    // the walk goes on without a new sign-in.
    EXPECT_EQ(WalkToEnd(0.3, jumped), (std::vector<int>{504}));
}

TEST_F(AchievementService, TheSameUserAgainKeepsTheMarksAnotherClearsThem)
{
    Service().InitFullGame(true);
    SignIn(42);
    // 1.5 seconds use up the delay while the list is still empty, so the walk has nothing to check
    // yet.
    Steps(5, 0.3);
    Service().SetUnlocked(501);
    Service().IsAchivementUnlocked(502);
    const int index = Service().GetCheckIndex();
    SignOut();
    EXPECT_FALSE(Service().GetCurrentUser().IsValid());
    // Three seconds would be ample for the walk to move past 501, were it not paused.
    Steps(10, 0.3);
    EXPECT_EQ(Service().GetCheckIndex(), index) << "the walk pauses while nobody is signed in";

    SignIn(42);
    // The marks were last cleared for 42, so signing out and in again as 42 keeps them. The delay,
    // however, starts afresh.
    EXPECT_EQ(Marks(), "501:1 502:0");
    EXPECT_FLOAT_EQ(Service().GetCheckDelay(), 1.0f);
    bool jumped = false;
    // 501 is marked already and is passed over without a check, so 502 is the one id asked.
    EXPECT_EQ(WalkToEnd(0.25, jumped), (std::vector<int>{502})) << "resumed where it stopped";

    const int counter = Service().GetChangeCounter();
    // For another user the marks go to 0, but the ids stay in the list and the walk starts again
    // at index 0.
    SignIn(43);
    EXPECT_EQ(Marks(), "501:0 502:0") << "cleared at once";
    EXPECT_EQ(Service().GetCheckIndex(), 0);
    EXPECT_GT(Service().GetChangeCounter(), counter);
}

TEST_F(AchievementService, AnUnlockStartsBothUnlocksAndFiresOnlyForANewMark)
{
    Service().InitFullGame(true);
    cFacebookAchievementProcess::Settings().m_PagesAddress = "https://pages.example/";
    std::vector<int> fired;
    struct Listener {
        std::vector<int>* fired;
        void On(int id) { fired->push_back(id); }
    } listener{&fired};
    // The delegate holds the listener's address. Declared after the listener, the handler is
    // destroyed before it.
    PlatformLib::EventHandler<void(int)> handler(
        Service().m_UnlockedEvent, Qv::Delegate<void(int)>::create<&Listener::On>(&listener));

    Service().IsAchivementUnlocked(501);
    int counter = Service().GetChangeCounter();
    cZoruzozAchievementHandler::Get().SetUnlocked(501);
    Service().SetUnlocked(777); // not known: appended unlocked
    // One change for the new mark of 501 and one for the appended 777.
    EXPECT_EQ(Service().GetChangeCounter(), counter + 2);
    counter = Service().GetChangeCounter();
    Service().SetUnlocked(501);
    Service().SetUnlockedIfNot(501);
    // The counter rises even for a repeated SetUnlocked, although the event does not fire again;
    // so a changed counter does not prove a new mark.
    EXPECT_EQ(Service().GetChangeCounter(), counter + 1) << "SetUnlockedIfNot of a marked id does nothing";
    EXPECT_EQ(fired, (std::vector<int>{501, 777}));
    EXPECT_EQ(Recorded("cZoruzozAchievementEventBase"),
              (std::vector<std::string>{"cZoruzozAchievementEventBase::Trigger 501",
                                        "cZoruzozAchievementEventBase::Trigger 777"}));
    EXPECT_EQ(Marks(), "501:1 777:1");
    // The unlocks run as processes, so their results on the two services are looked at after some
    // frames.
    Steps(4);
    // Three unlocks on each service: the marked one again too.
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(501));
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(777));
    int posts = 0;
    // 501, 777 and 501 again make three posts; SetUnlockedIfNot of the marked id adds none.
    for (const std::string& request : SocialNetwork::Client::Get().GetRequests())
        posts += request.rfind("POST me/achievements", 0) == 0 ? 1 : 0;
    EXPECT_EQ(posts, 3);
    cFacebookAchievementProcess::Settings().m_PagesAddress.clear();
}

TEST_F(AchievementService, TheSocialReadMergesAndTheFirstSignInClearsWhatItMerged)
{
    // The reply names the application "app77" while SetUp set "APP77", so the match must ignore
    // case. The achievement's id comes from the name of its page: achi_e_12.html gives 12.
    SocialNetwork::Client::Get().ScriptGraphReply(
        "me/achievements", "GET", {},
        SocialNetwork::Value::Dictionary({{"data", SocialNetwork::Value::List({SocialNetwork::Value::Dictionary(
                                                       {{"application", SocialNetwork::Value::Dictionary(
                                                                            {{"id", SocialNetwork::Value::Text("app77")}})},
                                                        {"data", SocialNetwork::Value::Dictionary(
                                                                     {{"achievement", SocialNetwork::Value::Dictionary(
                                                                                          {{"url", SocialNetwork::Value::Text(
                                                                                                       "p/achi_e_12.html")}})}})}})})}}));
    // Set before InitFullGame, which starts the social read at once when the player is already
    // connected.
    cFacebookHandler::Get()->SetStateForTest(true, cFacebookHandler::SignedIn);
    Service().InitFullGame(true);
    ASSERT_TRUE(Service().GetSocialReadProcess()) << "connected at the full game's start";
    // 5 is registered while the read is still running and is not in the reply, so it must stay
    // unmarked. The counter is read after it, so that the merge alone accounts for the rise by
    // one.
    Service().IsAchivementUnlocked(5);
    const int counter = Service().GetChangeCounter();
    for (int i = 0; i < 10 && Service().GetSocialReadProcess(); ++i)
        Step();
    EXPECT_FALSE(Service().GetSocialReadProcess());
    EXPECT_EQ(Marks(), "5:0 12:1") << "an id not in the list is appended unlocked";
    EXPECT_EQ(Service().GetChangeCounter(), counter + 1);

    SignIn(42);
    // The first game-server user clears the mark of 12 as well, but its id stays in the list.
    EXPECT_EQ(Marks(), "5:0 12:0");
    // A social sign-in reads again and marks it anew.
    cFacebookHandler::Get()->m_ConnectionEvent.Trigger(true);
    ASSERT_TRUE(Service().GetSocialReadProcess());
    for (int i = 0; i < 10 && Service().GetSocialReadProcess(); ++i)
        Step();
    EXPECT_EQ(Marks(), "5:0 12:1");
}

TEST_F(AchievementService, AnEventKindThatDoesNotExistIsIgnoredWithOneLogLine)
{
    zztest::LogCapture log(log_achievements);
    // Called directly, since the fixture's sign-in and sign-out send other kinds.
    Service().OnUserEvent(4);
    EXPECT_EQ(log.countContaining("unknown kind 4"), 1);
}

TEST_F(AchievementService, ResetCancelsTheRunningCheckAndStartsTheWalkAgain)
{
    Service().InitFullGame(true);
    for (int id : {501, 502})
        Service().IsAchivementUnlocked(id);
    SignIn(42);
    // Four frames of 0.3 make 1.2 seconds and so use up the delay of one second.
    Steps(4, 0.3);
    // The game centre answers in the process's first step, so the walk is
    // caught with its check held.
    for (int i = 0; i < 10 && !Service().GetCheckProcess(); ++i)
        Step(0.3);
    // This second pointer keeps the process alive after the service lets go of it, so that its
    // state can still be read after the reset.
    PPtr<cZoruzozCheckAchiProcess> check = Service().GetCheckProcess();
    ASSERT_TRUE(check);
    // Gives the reset a mark to clear; without it 502 could read 0 whether or not the marks were
    // touched.
    Service().SetUnlocked(502);
    cZoruzozAchievementHandler::Get().Reset();
    EXPECT_FALSE(Service().GetCheckProcess());
    EXPECT_TRUE(check->IsCanceled() || check->IsEnded());
    EXPECT_EQ(Service().GetCheckIndex(), 0);
    EXPECT_EQ(Marks(), "501:0 502:0");
}

TEST_F(AchievementService, ATablesSessionRegistersItsAchievementsAndTheWarningFollowsTheService)
{
    Service().InitFullGame(true);
    TableInfo info;
    // -1 stands for an unused slot. Slots 0 and 2 are filled below and slot 1 stays unused, so a
    // gap must not end the registration.
    for (Qv::s32& id : info.systemAchievements)
        id = -1;
    info.systemAchievements[0] = 501;
    info.systemAchievements[2] = 503;
    {
        // The flow lives only in this block; the ids it registered must remain in the service
        // after it has gone.
        GameFlowObject_Table flow;
        ASSERT_TRUE(flow.setMetaInfo(info, 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
    }
    EXPECT_EQ(Marks(), "501:0 503:0");
    EXPECT_TRUE(Recorded("cZoruzozAchievementHandler").empty()) << "the service answered, not the handler's own marks";
    // The table shows its warning while the service is off: no game-centre
    // player.
    EXPECT_FALSE(cZoruzozAchievementHandler::Get().AchievementsEnabled());
    cMEKGame::Get().OnThirdPartyUserEvent(cMEKGame::ThirdPartyUserSignedIn);
    EXPECT_TRUE(cZoruzozAchievementHandler::Get().AchievementsEnabled());
}

// --- the trophy list -------------------------------------------------------

// A picture of one pixel in the engine's plane texture form.
std::string OnePixelPicture()
{
    std::string bytes;
    // Puts the low byte first whatever the machine's own order: 22 becomes the bytes 16 00 00 00
    // in hex.
    auto u32 = [&bytes](Qv::u32 v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    u32(0xCD1A5651u);
    u32(16);
    u32(22);
    u32(1);
    u32(1);
    u32(1);
    // The pixel's four bytes follow six numbers of four bytes each, which makes 28 bytes in all.
    bytes += std::string("\xFF\x80\x40\xFF", 4);
    return bytes;
}

class TrophyList : public AchievementService {
protected:
    // The list in a package of its own, the pictures in another.
    std::string Write(const std::string& list)
    {
        const std::string pictures = m_Dir.file("pictures.qvp");
        zztest::writePackage(pictures, std::vector<std::pair<std::string, std::string>>{
                                          {"one.pxt", OnePixelPicture()}, {"two.pxt", OnePixelPicture()}});
        std::string text = list;
        // Each "@" becomes the path of the picture package and a bar, so "@one.pxt" ends up as
        // "pictures.qvp|one.pxt" with the folder in front. The search starts from the front each
        // time, so the path put in must hold no "@" itself.
        for (size_t at = text.find("@"); at != std::string::npos; at = text.find("@"))
            text.replace(at, 1, pictures + "|");
        const std::string package = m_Dir.file("game_cfg.qvp");
        zztest::writePackage(package, std::vector<std::pair<std::string, std::string>>{{"SocialTrophyList.cfg", text}});
        // The part before the bar names the package, the part after it the file inside. A second
        // call in the same test overwrites both packages.
        return package + "|SocialTrophyList.cfg";
    }
    zztest::TempDir m_Dir;
};

// There are three groups, the last an incomplete one. 9001 stands in A and in B, -3 is a negative
// id that must be kept, "plain" is an item that is no trophy, N2 has no UnlockedDesc, and C has
// neither an ID nor a real list.
const char* const kTwoGroups = R"(
A = { Class = cZoruzozSocialTrophyGroup ID = 7 TextureName = "@one.pxt"
  Trophies = [
    { SystemID = 9001 Name = N1 Desc = D1 UnlockedDesc = U1 Texture = t1.pxt }
    { SystemID = -3 Name = N2 Desc = D2 Texture = t2.pxt }
    plain
  ] }
B = { Class = cZoruzozSocialTrophyGroup ID = 8 TextureName = "@two.pxt"
  Trophies = [ { SystemID = 9001 Name = N3 Desc = D3 Texture = t3.pxt } ] }
C = { Class = cZoruzozSocialTrophyGroup TextureName = "@two.pxt" Trophies = notalist }
)";

TEST_F(TrophyList, TwoGroupsTheirDefaultsAndTheFirstGroupsIdForATrophyInBoth)
{
    Service().Init(Qv::PureString(Write(kTwoGroups).c_str()));
    const auto& groups = Service().GetTrophyGroups();
    ASSERT_EQ(groups.getCount(), 3);
    // C has no ID and gets -1; its Trophies value is not a list, which leaves the group in place
    // but empty.
    EXPECT_EQ(groups[2]->GetID(), -1);
    EXPECT_EQ(groups[2]->GetTrophies().getCount(), 0);
    const auto& first = groups[0]->GetTrophies();
    // The item "plain" is left out, and the two real trophies keep their order.
    ASSERT_EQ(first.getCount(), 2);
    EXPECT_EQ(first[0].m_UnlockedDescription.view(), Qv::PureString("U1"));
    EXPECT_EQ(first[1].m_SystemID, -3);
    EXPECT_EQ(first[1].m_UnlockedDescription.view(), Qv::PureString("D2")) << "no UnlockedDesc: the Desc key";
    EXPECT_EQ(first[1].m_Texture.view(), Qv::PureString("t2.pxt"));
    for (const cZoruzozSocialTrophyGroup* group : groups) {
        ASSERT_NE(group->GetTexture(), nullptr);
        EXPECT_NE(group->GetTexture()->GetTexture(), nullptr) << "the picture loaded";
    }

    // -9 is neither a group id nor an index here, so a search that did not write its results would
    // show.
    int groupId = -9, index = -9;
    ASSERT_TRUE(Service().FindSocialTrophy(9001, groupId, index));
    // 9001 is in A and in B; the groups' order decides, so A's id 7 and the position 0 within A
    // come back.
    EXPECT_EQ(groupId, 7);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(Service().FindSocialTrophy(1234, groupId, index));
    EXPECT_EQ(groupId, 7) << "untouched";
    // This search returns the position in the list, not the id: group 8 is the second, so 1. An id
    // that is not found gives -1.
    EXPECT_EQ(Service().FindSocialTrophyGrp(8), 1);
    EXPECT_EQ(Service().FindSocialTrophyGrp(99), -1);

    // The screens read the same through the handler.
    cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
    ASSERT_EQ(handler.m_SocialTrophyGroups.size(), 3u);
    EXPECT_EQ(handler.FindSocialTrophyGrp(8), 1);
    ASSERT_TRUE(handler.FindSocialTrophy(9001, groupId, index));
    EXPECT_EQ(groupId, 7);
    const cZoruzozAchievementHandler::sSocialTrophyGroup* record = handler.GetSocialTrophyGrp(0);
    ASSERT_NE(record, nullptr);
    // The handler's record points at the very picture object of the service's group, not at a
    // copy.
    EXPECT_EQ(record->m_Picture, groups[0]->GetTexture());
    // N2 has no UnlockedDesc; its Desc has already been put in here, so a reader of the record
    // need not repeat that choice.
    EXPECT_EQ(record->m_Trophies[1].m_DoneKey, "D2");
    EXPECT_EQ(record->m_IconPaths, (std::vector<std::string>{"t1.pxt", "t2.pxt"}));
}

// The program's own list: the product's trophy screen shows every trophy of
// every group one below the other, so a trophy in two groups would show
// twice.
TEST_F(TrophyList, TheBundledListHoldsEachTrophyOnce)
{
    // Reads the program's real list and packs it anew with Write, so a change to that file may
    // need a change to the ids expected below.
    Service().Init(Qv::PureString(
        Write(zztest::readFile(std::string(ZZ_TEST_DATA_DIR) + "/../../data/remote/game_cfg/SocialTrophyList.cfg")).c_str()));
    std::vector<Qv::s32> ids;
    for (const cZoruzozSocialTrophyGroup* group : Service().GetTrophyGroups())
        for (Qv::s32 i = 0; i < group->GetTrophies().getCount(); ++i)
            ids.push_back(group->GetTrophies()[i].m_SystemID);
    // Compared as a whole and in order: a trophy in two groups would make the list longer than
    // three.
    EXPECT_EQ(ids, (std::vector<Qv::s32>{9001, 9002, 9003}));
}

TEST_F(TrophyList, ALongTextIsCutOnACharacterBoundaryWithOneLineForTheFile)
{
    // 31 letters and a two-byte character: the character does not fit.
    const std::string name = std::string(31, 'n') + "\xC3\xA9" + "tail";
    zztest::LogCapture log(log_achievements);
    Service().Init(Qv::PureString(Write("A = { Class = cZoruzozSocialTrophyGroup ID = 1 Trophies = [\n"
                                        "  { SystemID = 1 Name = \"" + name + "\" Desc = \"" + std::string(40, 'd') +
                                        "\" Texture = t.pxt } ] }\n")
                                      .c_str()));
    ASSERT_EQ(Service().GetTrophyGroups().getCount(), 1);
    const auto& trophy = Service().GetTrophyGroups()[0]->GetTrophies()[0];
    // 31 letters and the two bytes of the next character make 33, one more than the 32 that fit.
    // The cut goes back to 31, as 32 would leave half a character.
    EXPECT_EQ(trophy.m_Name.view(), Qv::PureString(std::string(31, 'n').c_str()));
    // Forty one-byte letters can be cut at any place, so the full 32 are kept.
    EXPECT_EQ(trophy.m_Description.length(), 32);
    // Both the name and the description are cut, yet the file gets a single line.
    EXPECT_EQ(log.countContaining("is cut"), 1);
}

TEST_F(TrophyList, AMissingListLeavesNoGroupsAndAFaultyTrophyIsLeftOutWithOneLogLine)
{
    // The package itself does not exist; afterwards neither the service nor the handler may hold a
    // group.
    Service().Init(Qv::PureString(m_Dir.file("absent.qvp|SocialTrophyList.cfg").c_str()));
    EXPECT_EQ(Service().GetTrophyGroups().getCount(), 0);
    EXPECT_TRUE(cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.empty());
    // Capturing starts after the first Init, so that messages about the absent package stay out of
    // the counts below.
    zztest::LogCapture log(log_achievements);
    // The first trophy has no Name, the second has "x" where a number belongs, and the third is
    // whole. A faulty trophy must not take its neighbours or its group with it.
    const std::string file = Write("A = { Class = cZoruzozSocialTrophyGroup Trophies = [ { SystemID = 1 Desc = D Texture = t }\n"
                                   "  { SystemID = x Name = N Desc = D Texture = t }\n"
                                   "  { SystemID = 3 Name = N Desc = D Texture = t } ] }\n");
    Service().Init(Qv::PureString(file.c_str()));
    ASSERT_EQ(Service().GetTrophyGroups().getCount(), 1);
    const auto& trophies = Service().GetTrophyGroups()[0]->GetTrophies();
    ASSERT_EQ(trophies.getCount(), 1);
    EXPECT_EQ(trophies[0].m_SystemID, 3);
    EXPECT_EQ(log.countContaining("SocialTrophyList.cfg: a trophy has no \"Name\"; the trophy is left out"), 1);
    EXPECT_EQ(log.countContaining("no 32-bit number"), 1);
}

} // namespace
