#pragma once
// Pending scores against the local game server and the local game centre:
// the submission installed as the program's start-up installs it, the game
// centre's player signed in, the profile's score list and tables empty, the
// friends' boards heard by a recorder, and helpers
// that read what the server received and what the game centre was told.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Process/MobileSubmitScoreProcess.h"
#include "Process/SubmitScoreProcess.h"
#include "QanGameServer/scoresfixture.h"
#include "Process/FriendsLBInfoHolder.h"
#include "achievement_handler.h"
#include "support/callrecord.h"
#include "game_center.h"
#include "_linux/LocalGameCenter.h"
#include "user_profile.h"

namespace scorestest {

// Stands for the friends' leaderboard service: records each score the boards
// are told of, as "FriendsLBInfoHolder::UpdateNode <board> <score>".
class HeardFriendsBoards : public FriendsLBInfoHolderBase {
public:
    void UpdateNodeOfView(int view, long long score) override
    {
        const std::string text =
            "FriendsLBInfoHolder::UpdateNode " + std::to_string(view) + " " + std::to_string(score);
        zztest::recordCall(Qv::PureString(text.c_str()));
    }
};

class ScoreSubmissionFixture : public ScoresServerFixture {
protected:
    std::unique_ptr<HeardFriendsBoards> m_FriendsBoards;
    FriendsLBInfoHolderBase* m_ReplacedHolder = nullptr;

    struct Sent {
        int board;
        long long score;
        bool operator==(const Sent& o) const { return board == o.board && score == o.score; }
    };

    void SetUp() override
    {
        ScoresServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        FriendsLBInfoHolder::ResetForTest();
        // The recorder stands in front of the service that earlier tests of
        // the program may have started; the service comes back after.
        m_ReplacedHolder = FriendsLBInfoHolderBase::GetInstance();
        m_FriendsBoards = std::make_unique<HeardFriendsBoards>();
        GameCenter::Reset();
        LocalGameCenter::Get().Reset();
        LocalGameCenter::Get().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), true);
        cSubmitScoreProcess::SetMaker(&cMobileSubmitScoreProcess::Make);
        userProfile.m_ScoreList.Clear();
        // The tables' nodes of earlier tests are not this test's.
        for (int node = 0; node < UserProfileTablesSection::kNodes; ++node)
            userProfile.tableNodeAlt(node).Reset();
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        Steps(4);
        cSubmitScoreProcess::SetMaker(nullptr);
        LocalGameCenter::Get().Reset();
        GameCenter::Reset();
        FriendsLBInfoHolder::ResetForTest();
        if (m_FriendsBoards) {
            m_FriendsBoards.reset();
            FriendsLBInfoHolderBase::ReplaceInstance(m_ReplacedHolder);
            m_ReplacedHolder = nullptr;
        }
        userProfile.m_ScoreList.Clear();
        ScoresServerFixture::TearDown();
    }

    static void Pending(int board, long long score, unsigned int marks = 0x11)
    {
        userProfile.m_ScoreList.AddEntry(board, score, RCOReference<DataBuffer>(), INT_MIN);
        userProfile.m_ScoreList.m_Entries[userProfile.m_ScoreList.FindEntry(board)].pending = marks;
    }
    // The marks of the board's pending entry, -1 when it is not in the list.
    static long long Marks(int board)
    {
        const int i = userProfile.m_ScoreList.FindEntry(board);
        return i < 0 ? -1 : static_cast<long long>(userProfile.m_ScoreList.GetEntries()[i].pending);
    }
    static int PendingCount() { return userProfile.m_ScoreList.GetEntries().getCount(); }

    // The set-score requests the server received from the signed-in player,
    // in order, among the given boards (context value -2147483648, no data).
    std::vector<Sent> ServerReceived(const std::vector<Sent>& candidates) const
    {
        std::vector<std::pair<size_t, Sent>> found;
        const std::vector<zztest::GameServerReceivedMessage> messages = m_TestServer->receivedMessages();
        for (const Sent& s : candidates) {
            const std::string needle = SetScoreBody(s.board, gQANGameServer.GetUserID(), s.score);
            for (size_t i = 0; i < messages.size(); ++i)
                if (messages[i].body.find(needle) != std::string::npos)
                    found.emplace_back(i, s);
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Sent> sent;
        for (const auto& f : found)
            sent.push_back(f.second);
        return sent;
    }
    static std::string SetScoreBody(int board, Qv::u64 user, long long score)
    {
        std::string body;
        auto put = [&](Qv::u64 v, int bytes) {
            for (int i = bytes - 1; i >= 0; --i)
                body.push_back(char((v >> (8 * i)) & 0xff));
        };
        put(6, 1);
        put(1, 1);
        put(Qv::u32(board), 4);
        put(user, 8);
        put(Qv::u64(score), 8);
        put(0x80000000u, 4);
        put(0, 1);
        return body;
    }
    // The scores the game centre was told, in order.
    static std::vector<long long> GameCenterScores()
    {
        std::vector<long long> scores;
        for (const LocalGameCenter::ScoreReport& r : LocalGameCenter::Get().GetScoreReports())
            scores.push_back(r.value);
        return scores;
    }
    static bool Recorded(const std::string& call)
    {
        const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
        for (Qv::s32 i = 0; i < calls.getCount(); ++i)
            if (std::string(calls[i].chars(), size_t(calls[i].length())) == call)
                return true;
        return false;
    }
};

} // namespace scorestest
