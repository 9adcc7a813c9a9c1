// The competitions of a single game over a fake table: goals made from the
// friends' boards, the profile's bests and the unlock progress; their order,
// selection and announcement; the stored record; the counter's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/WYN.h"
#include "Game/CompetitionHandler.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "base/arrayoutputstream.h"
#include "base/inputstream.h"
#include "base/simplememoryfilesystem.h"
#include "support/callrecord.h"
#include "play_table.h"
#include "string_table.h"
#include "support/table/fakepausemenu.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "table_info.h"
#include "user_profile.h"

namespace {

using Competition = CompetitionHandler::Competition;

constexpr int kContext = 7;
constexpr int kTableBoard = 4107;
constexpr int kSuperBoard = 1;

class UnlockConfig : public cQGSOnlineConfigBase {
public:
    bool IsEggUnlockEnabled() const override { return m_Unlock; }
    bool m_Unlock = false;
};

struct Row {
    long long score;
    const char* name;
    long long id;
};

Qv::Ucs2 U(const char* text)
{
    Qv::Ucs2 u;
    u.set(text, Qv::s32(std::char_traits<char>::length(text)));
    return u;
}

std::string S(const Qv::PureUcs2& text)
{
    std::string s;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        s += char(text.units()[i]);
    return s;
}

class Competitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_SavedStrings = StringTable::sInstance;
        FriendsLBInfoHolder::ResetForTest();
        cKOREggUnlockProgressHandler::Install(nullptr);
        EggUnlockProgressHandler().ClearProgressForTest();
        cQGSOnlineConfigBase::SetCurrent(&m_Config);
        for (int id = 0; id < userProfile.nTableNodes(); ++id) {
            m_SavedBests.push_back(userProfile.tableNode(id).bestScore);
            userProfile.tableNode(id).bestScore = 0;
        }
        m_Info.contextId = kContext;
        m_Info.leaderboardIdAllTime = kTableBoard;
        m_Handler.SetTableInfo(&m_Info);
    }
    void TearDown() override
    {
        for (int id = 0; id < userProfile.nTableNodes(); ++id)
            userProfile.tableNode(id).bestScore = m_SavedBests[size_t(id)];
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        EggUnlockProgressHandler().ClearProgressForTest();
        FriendsLBInfoHolder::ResetForTest();
        StringTable::sInstance = m_SavedStrings;
    }

    // The board of the view with its rows (best first) and the player's row.
    static void Board(int view, const std::vector<Row>& rows, int own = -1)
    {
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData);
        for (const Row& row : rows)
            data->Add(PlatformLib::OnlineID(row.id), row.score, U(row.name));
        data->m_OwnIndex = own;
        const Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::FindOrCreateNode(view);
        node->SetData(data);
        node->m_HasData = true;
    }

    std::vector<std::pair<int, long long>> Goals() const
    {
        std::vector<std::pair<int, long long>> goals;
        for (const Competition& c : m_Handler.m_Competitions)
            goals.emplace_back(c.kind, c.target);
        return goals;
    }

    void Strings(const std::vector<std::pair<const char*, const char*>>& entries)
    {
        std::string list = "<UTF-8>\n";
        for (const auto& e : entries)
            list += std::string("[") + e.first + "]{" + e.second + "}";
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(1);
        files.addEntry(Qv::PureString("texts_eng.lst"), list.data(), static_cast<Qv::s32>(list.size()));
        m_Strings.initialize();
        m_Strings.addFile(files, Qv::PureString("texts"), true, false);
        StringTable::sInstance = &m_Strings;
    }

    UnlockConfig m_Config;
    TableInfo m_Info;
    CompetitionHandlerImpl m_Handler;
    StringTable m_Strings;
    std::vector<Qv::s64> m_SavedBests;
    StringTable* m_SavedStrings = nullptr;
};

using Goal = std::pair<int, long long>;

TEST_F(Competitions, FriendsAboveTheBestAndTheBestItselfAreTheGoalsInTargetOrder)
{
    Board(kTableBoard, {{8000000, "Bea", 21}, {5000000, "Al", 22}, {1000000, "Tie", 23}, {1000001, "Up", 24}});
    Board(kSuperBoard, {});
    userProfile.tableNode(kContext).bestScore = 1000000;
    m_Handler.Update(0);
    // A friend level with the best is no goal; one point above is.
    EXPECT_EQ(Goals(), (std::vector<Goal>{{0, 1000000}, {4, 1000001}, {4, 5000000}, {4, 8000000}}));
    const Competition& friendGoal = m_Handler.m_Competitions[2];
    EXPECT_EQ(S(friendGoal.name.view()), "Al");
    EXPECT_EQ(friendGoal.position, 2);
    EXPECT_EQ(friendGoal.opponent.GetID(), 22);
    EXPECT_EQ(m_Handler.m_Competitions[0].position, 0);
}

TEST_F(Competitions, FullBoardsWithoutThePlayerGiveTheBestAndTheFriendsAboveIt)
{
    // 101 rows each: two friends above the best, 99 at or below it; a
    // super-score board of friends without a super score yet.
    std::vector<Row> table{{8000000, "Bea", 21}, {5000000, "Al", 22}};
    std::vector<Row> super;
    for (int row = 0; row < 99; ++row)
        table.push_back({1000000 - 5000 * row, "Low", 100 + row});
    for (int row = 0; row < 101; ++row)
        super.push_back({0, "None", 300 + row});
    Board(kTableBoard, table);
    Board(kSuperBoard, super);
    ASSERT_EQ(userProfile.nTableNodes(), 128);
    for (int id = 0; id < userProfile.nTableNodes(); ++id)
        userProfile.tableNode(id).bestScore = 1000;
    userProfile.tableNode(kContext).bestScore = 1000000;
    m_Handler.Update(0);
    EXPECT_EQ(Goals(), (std::vector<Goal>{{0, 1000000}, {4, 5000000}, {4, 8000000}}));
}

TEST_F(Competitions, FindCompetitionSetsOwnGoalsFromNinetyPercentAndFriendsAtOnce)
{
    Board(kTableBoard, {{8000000, "Bea", 21}, {5000000, "Al", 22}});
    userProfile.tableNode(kContext).bestScore = 1000000;
    m_Handler.Update(0);
    m_Handler.FindCompetition(899998);
    EXPECT_FALSE(m_Handler.HasCompetition());
    m_Handler.FindCompetition(899999);
    ASSERT_TRUE(m_Handler.HasCompetition());
    EXPECT_EQ(m_Handler.GetSelected()->kind, 0);

    // Past the best, the next friend is set from any score below it.
    m_Handler.ClearSelection();
    m_Handler.FindCompetition(1000000);
    ASSERT_TRUE(m_Handler.HasCompetition());
    EXPECT_EQ(m_Handler.GetSelected()->target, 5000000);
    // An update keeps the selected goal.
    Board(kTableBoard, {{8000000, "Bea", 21}, {6000000, "Cy", 25}, {5000000, "Al", 22}});
    m_Handler.Update(1000000);
    ASSERT_TRUE(m_Handler.HasCompetition());
    EXPECT_EQ(m_Handler.GetSelected()->target, 5000000);
    // A selection beyond the list is stale: the list is emptied.
    m_Handler.m_Selected = 99;
    EXPECT_FALSE(m_Handler.HasCompetition());
    EXPECT_EQ(m_Handler.m_Competitions.getCount(), 0);
}

TEST_F(Competitions, PassedGoalsAreAnnouncedOncePerCallLowestFirst)
{
    Board(kTableBoard, {{8000000, "Bea", 21}, {5000000, "Al", 22}});
    userProfile.tableNode(kContext).bestScore = 1000000;
    m_Handler.Update(0);
    // Equal to a target passes nothing.
    m_Handler.FindBeatenCompetition(1000000);
    EXPECT_FALSE(m_Handler.HasCompetition());
    std::vector<long long> announced;
    for (int step = 0; step < 3; ++step) {
        m_Handler.FindBeatenCompetition(5000001);
        if (const Competition* c = m_Handler.GetSelected())
            announced.push_back(c->target);
    }
    EXPECT_EQ(announced, (std::vector<long long>{1000000, 5000000}));

    // The stored record carries the last passed goal: a resumed game does
    // not announce it again.
    Qv::FixedArrayOutputStream out(64);
    m_Handler.Save(out);
    ASSERT_EQ(out.getCount(), CompetitionHandler::kStateSize);
    const auto* bytes = reinterpret_cast<const Qv::u8*>(out.getData());
    EXPECT_EQ(bytes[5], 0x4c);
    EXPECT_EQ(bytes[7], 0x40);
    CompetitionHandlerImpl resumed;
    resumed.SetTableInfo(&m_Info);
    Qv::MemoryInputStream in(bytes, out.getCount());
    resumed.Load(in, CompetitionHandler::kStateSize);
    resumed.Update(5000001);
    resumed.FindBeatenCompetition(8000001);
    ASSERT_NE(resumed.GetSelected(), nullptr);
    EXPECT_EQ(resumed.GetSelected()->target, 8000000);
    // The older 4-byte word: nothing passed.
    const Qv::u8 old[4] = {0xff, 0xff, 0xff, 0xff};
    Qv::MemoryInputStream oldIn(old, 4);
    resumed.Load(oldIn, CompetitionHandler::kOldStateSize);
    EXPECT_EQ(resumed.m_LastPassedTarget, 0);
}

TEST_F(Competitions, CompareOrdersByTargetKindThenNameWithAPrefixFirst)
{
    auto make = [](int kind, long long target, const char* name) {
        Competition c;
        c.kind = kind;
        c.target = target;
        c.name.set(U(name));
        return c;
    };
    struct Case {
        Competition a, b;
        int expected;
    };
    const Case cases[] = {
        {make(6, 10, "Z"), make(0, 11, "A"), -1},
        {make(0, 10, "Z"), make(4, 10, "A"), -1},
        {make(4, 10, "Ann"), make(4, 10, "Anna"), -1},
        {make(4, 10, "Anna"), make(4, 10, "Ann"), 1},
        {make(4, 10, "B"), make(4, 10, "Ab"), 1},
        {make(4, 10, "Al"), make(4, 10, "Al"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Competition::compare(c.a, c.b), c.expected) << S(c.a.name.view()) << " " << S(c.b.name.view());
    // Units compare as unsigned numbers.
    Competition high = make(4, 10, "A");
    high.name.buffer()[0] = 0xe9;
    EXPECT_EQ(Competition::compare(make(4, 10, "z"), high), -1);
}

TEST_F(Competitions, SuperScoreGoalsFollowTheOtherTablesBests)
{
    // Others: 3,000,000 on the other tables; the player's super score 5 sits
    // below two friends.
    userProfile.tableNode(1).bestScore = 2000000;
    userProfile.tableNode(2).bestScore = 1000000;
    userProfile.tableNode(kContext).bestScore = 400000;
    Board(kSuperBoard, {{9, "Top", 31}, {7, "Mid", 32}, {5, "Me", 33}, {2, "Low", 34}}, 2);
    m_Handler.Update(0);
    EXPECT_EQ(Goals(), (std::vector<Goal>{{0, 400000}, {2, 3000000}, {6, 5000000}, {6, 7000000}}));
    EXPECT_EQ(m_Handler.m_BestSuperScore, 5);
    EXPECT_EQ(m_Handler.m_Competitions[3].position, 1);

    // A super score far beyond the signed range still sums without overflow.
    Board(kSuperBoard, {{0x7fffffffffffLL, "Huge", 35}});
    m_Handler.m_BestSuperScore = -1;
    m_Handler.Update(0);
    EXPECT_EQ(Goals(), (std::vector<Goal>{{0, 400000}}));

    // An invalidated game makes no friends' or own goals.
    m_Handler.SetLegalState(1);
    m_Handler.Update(0);
    EXPECT_TRUE(Goals().empty());
}

TEST_F(Competitions, UnlockGoalsComeOnlyWithTheUnlockOnAndOneStepAtATime)
{
    cKOREggUnlockProgressHandler::sTableProgress progress;
    progress.m_RequiredCumulative = 10000000;
    progress.m_Cumulative = 100;
    progress.m_RequiredOneGame = 3000000;
    EggUnlockProgressHandler().SetProgressForTest(kContext, progress);
    // Fetched boards without rows, no bests anywhere.
    Board(kTableBoard, {});
    Board(kSuperBoard, {});
    m_Handler.Update(0);
    EXPECT_TRUE(Goals().empty());

    m_Config.m_Unlock = true;
    m_Handler.Update(0);
    EXPECT_EQ(Goals(), (std::vector<Goal>{{9, 9999900}}));
    // Progress of 100 waits for 90 % like the others ...
    m_Handler.FindCompetition(0);
    EXPECT_FALSE(m_Handler.HasCompetition());
    // ... 101 is set at once.
    progress.m_Cumulative = 101;
    EggUnlockProgressHandler().SetProgressForTest(kContext, progress);
    m_Handler.Update(0);
    m_Handler.FindCompetition(0);
    ASSERT_TRUE(m_Handler.HasCompetition());
    EXPECT_EQ(m_Handler.GetSelected()->shownValue, 10000000);

    progress.m_Bits = 1;
    EggUnlockProgressHandler().SetProgressForTest(kContext, progress);
    m_Handler.Update(0);
    EXPECT_EQ(Goals(), (std::vector<Goal>{{10, 3000000}}));
    // The third step needs the table's meta game; none runs here.
    progress.m_Bits = 3;
    EggUnlockProgressHandler().SetProgressForTest(kContext, progress);
    m_Handler.Update(0);
    EXPECT_TRUE(Goals().empty());
}

TEST_F(Competitions, NoticeAndProgressTextsFillTheKindsKeys)
{
    Strings({{"CH_CONG_OPPONENT_ALLTIME_0", "Beat %n (#%n)"},
             {"CH_CONG_OPPONENT_ALLTIME_1", "%n points"},
             {"CH_ATTEMPT_OPPONENT_ALLTIME_0", "Chase %n: %n, %n to go"},
             {"CH_ATTEMPT_OPPONENT_ALLTIME_1", "%n%n"},
             {"CH_OPPONENT_ALLTIME_0", "vs %n"},
             {"CH_OPPONENT_ALLTIME_1", "%n left"}});
    Board(kTableBoard, {{5000000, "Al", 22}});
    m_Handler.Update(0);
    m_Handler.FindCompetition(0);
    const Competition& c = *m_Handler.GetSelected();
    EXPECT_EQ(S(CompetitionHandlerImpl::GetDescTop(c, false, 1234)), "Chase Al: 5,000,000, 4,998,766 to go");
    EXPECT_EQ(S(CompetitionHandlerImpl::GetDescTop(c, true, 5000001)), "Beat Al (#0)");
    EXPECT_EQ(S(CompetitionHandlerImpl::GetDescBottom(c, true, 5000001)), "5000000 points");
    EXPECT_EQ(S(CompetitionHandlerImpl::GetProgressText(c, 4000000)), "vs Al\n1,000,000 left");

    // The counter rebuilds its text only when the score changes; a new goal
    // keeps the count running.
    CompetitionScoreCounterImpl counter;
    counter.Update(c, 10);
    counter.Update(c, 10);
    counter.Update(c, 20);
    EXPECT_EQ(counter.GetUpdateCount(), 2);
    EXPECT_EQ(S(counter.GetText()), "vs Al\n4,999,980 left");
    Competition other = c;
    other.target = 6000000;
    counter.Update(other, 20);
    EXPECT_EQ(counter.GetUpdateCount(), 3);
    counter.Reset();
    EXPECT_FALSE(counter.IsActive());
    EXPECT_EQ(counter.GetUpdateCount(), 0);

    // A progress text longer than the counter's room is cut there.
    std::string longText(1500, 'x');
    Strings({{"CH_OPPONENT_ALLTIME_0", longText.c_str()}});
    counter.Update(c, 30);
    EXPECT_EQ(counter.GetText().length(), CompetitionScoreCounter::kTextUnits);
}

int RecordedCount(const char* text)
{
    int count = 0;
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (Qv::s32 i = 0; i < calls.getCount(); ++i)
        count += std::string(calls[i].chars(), size_t(calls[i].length())) == text ? 1 : 0;
    return count;
}

// A single game on the sample table with the player's best of 1,000,000 on
// it: the table's 64-frame step rebuilds the goals, sets the best as the
// goal near it and follows it with the counter, and once the score passes
// it shows the passed notice through the pause menu and fires the own-best
// event.
TEST_F(Competitions, TheSampleGamesFrameStepSetsFollowsAndAnnouncesTheBest)
{
    Strings({{"CH_ATTEMPT_OWN_ALLTIME_0", "Chase your best%n"},
             {"CH_ATTEMPT_OWN_ALLTIME_1", "%n%n"},
             {"CH_CONG_OWN_ALLTIME_0", "Best beaten%n"},
             {"CH_CONG_OWN_ALLTIME_1", "%n"},
             {"CH_OWN_ALLTIME_0", "Best%n"},
             {"CH_OWN_ALLTIME_1", "%n to go"}});
    constexpr int kSampleContext = 10;
    userProfile.tableNode(kSampleContext).bestScore = 1000000;
    CompetitionHandlerImpl::Install();
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, nullptr);
        ASSERT_NE(sample.flow(), nullptr);
        FRTable& host = *sample.flow()->getHost();
        PlayTable& play = *host.GetPlayTable();
        tabletest::FakePauseMenu menu;
        zztest::clearRecordedCalls();
        host.ballManager->OnstartGame(1);
        ASSERT_TRUE(play.gameStarted);
        auto frames = [&](Qv::s64 score) {
            for (int frame = 0; frame < 64; ++frame) {
                host.ballManager->scoreBoard->Score = score;
                host.Process(1.0f / 60.0f);
            }
        };
        frames(950000);
        EXPECT_EQ(menu.callsOf("SetNotify"), "SetNotify Chase your best\n1,000,000");
        ASSERT_TRUE(play.m_competitionHandler->HasCompetition());
        EXPECT_EQ(play.m_competitionHandler->GetSelected()->kind, 0);
        frames(960000);
        EXPECT_TRUE(play.m_competitionScoreCounter->IsActive());
        EXPECT_EQ(S(play.m_competitionScoreCounter->GetText()), "Best\n40,000 to go");

        menu.calls.clear();
        frames(1000001);
        EXPECT_EQ(menu.callsOf("SetNotify"), "SetNotify Best beaten\n1000000");
        EXPECT_EQ(RecordedCount("cBeatOwnHighscoreEvent"), 1);
        EXPECT_FALSE(play.m_competitionHandler->HasCompetition());
        // Announced once: later steps have nothing more to pass.
        menu.calls.clear();
        frames(1000002);
        EXPECT_EQ(menu.callsOf("SetNotify"), "");
    }
    CompetitionHandlerImpl::Uninstall();
}

} // namespace
