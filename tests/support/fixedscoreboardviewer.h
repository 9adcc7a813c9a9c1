#pragma once
// A scoreboard viewer of fixed rows, never loading, for the leaderboard
// screens' drawings and benchmarks: places 1 to the row count, each named
// after its place with the prefix, the scores falling by the step from the
// first place (step times the row count) to the last (one step).
#include <deque>
#include <string>

#include "TOV_GUI/Screens/ZIR2/ScoreboardViewer.h"
#include "base/purestring.h"

namespace testsupport {

class FixedScoreboardViewer : public cZoruzozScoreboardViewerBase {
public:
    FixedScoreboardViewer(int rows, long long step, const std::string& prefix)
    {
        for (int i = 1; i <= rows; ++i) {
            PlatformLib::ScoreboardEntry& entry = m_Rows.emplace_back();
            entry.m_User = PlatformLib::OnlineID(100 + i);
            entry.m_Rank = Qv::u32(i);
            entry.m_Score = step * (rows + 1 - i);
            const std::string name = prefix + std::to_string(i);
            entry.m_UserName.Set(Qv::PureString(name.c_str()));
        }
    }
    bool SetScoreboardID(int id) override { return (m_Board = id), true; }
    int GetScoreboardID() const override { return m_Board; }
    bool SetFilter(int filter) override { return (m_Filter = filter), true; }
    int GetFilter() const override { return m_Filter; }
    bool SetMyCountry(bool) override { return true; }
    bool GetMyCountry() const override { return false; }
    int GetScoreboardSize() const override { return int(m_Rows.size()); }
    int GetVersion() const override { return 1; }
    bool IsLoading() const override { return false; }
    const PlatformLib::ScoreboardEntry* GetEntry(int place) const override
    {
        return place >= 1 && place <= int(m_Rows.size()) ? &m_Rows[size_t(place - 1)] : nullptr;
    }
    int GetUserRank() const override { return 0; }
    void Reset() override {}
    void Refresh() override {}

private:
    std::deque<PlatformLib::ScoreboardEntry> m_Rows;
    int m_Board = -1;
    int m_Filter = 0;
};

} // namespace testsupport
