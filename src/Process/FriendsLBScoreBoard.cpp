// The friends' leaderboards behind the score counter and the local score
// holder of the application shell, installed when this library loads.
#include "Process/FriendsLBData.h"
#include "score_list.h"

namespace {

class cFriendsLBScoreBoard final : public cFriendsScoreBoard {
public:
    sScores Read(int leaderboardId) const override
    {
        sScores scores;
        const Qv::SharedPointer<FriendsLBNode> node = FriendsLB::GetLBData(leaderboardId, -1.0f);
        if (!node)
            return scores;
        scores.exists = true;
        scores.fetched = node->m_HasData;
        const Qv::s32 count = node->m_Scores.getCount();
        if (node->m_Own >= 0 && node->m_Own < count)
            scores.own = node->m_Scores[node->m_Own];
        for (Qv::s32 i = 0; i < count; ++i)
            if (i != node->m_Own)
                scores.others += node->m_Scores[i];
        return scores;
    }
    void UpdateNode(int leaderboardId, long long score) const override { FriendsLB::UpdateNode(leaderboardId, score); }
};

const cFriendsLBScoreBoard s_Boards;
[[maybe_unused]] const cFriendsScoreBoard* const s_BoardsReplaced = cFriendsScoreBoard::Install(&s_Boards);

} // namespace
