// The competitions of a running game: one rebuild of the goals (every 64th
// frame of a single game) over two full friends' boards of 101 rows and a
// profile of 128 table bests, which must stay well under a millisecond, and
// the counter's two-line progress text.
#include <benchmark/benchmark.h>

#include <string>

#include "Game/CompetitionHandler.h"
#include "Process/FriendsLBInfoHolder.h"
#include "base/simplememoryfilesystem.h"
#include "string_table.h"
#include "table_info.h"
#include "user_profile.h"

namespace {

constexpr int kContext = 7;
// Used both as the view the board is stored under and as the table's all-time leaderboard id. The
// two must be equal for the board to belong to the table.
constexpr int kTableBoard = 4107;
constexpr int kSuperBoard = 1;
constexpr int kRows = 101;

Qv::Ucs2 Name(int row)
{
    const std::string text = "Friend number " + std::to_string(row);
    Qv::Ucs2 name;
    name.set(text.data(), Qv::s32(text.size()));
    return name;
}

// A fetched board of 101 friends, best first, the player on row 50.
void FullBoard(int view, Qv::s64 top, Qv::s64 step)
{
    // Scores fall by step from row to row, so step must be positive to keep the best first. The
    // table board runs from 90,000,000 down to 40,000,000 with the player at 65,000,000; the other
    // one runs from 400 to 100 with the player at 250.
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData);
    for (int row = 0; row < kRows; ++row)
        data->Add(PlatformLib::OnlineID(static_cast<long long>(1000 + row)), top - step * row, Name(row));
    data->m_OwnIndex = 50;
    const Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::FindOrCreateNode(view);
    node->SetData(data);
    // Set by hand, since no fetch takes place here.
    node->m_HasData = true;
}

// The goals' texts as the language files give them.
struct Texts {
    Texts()
    {
        // This string lives only until the constructor returns; the table is filled from it before
        // that.
        const std::string list = "<UTF-8>\n[CH_OPPONENT_ALLTIME_0]{%n (#%n)}[CH_OPPONENT_ALLTIME_1]{%n to go}";
        files.setNMaxOpenedFiles(1);
        files.addEntry(Qv::PureString("texts_eng.lst"), list.data(), static_cast<Qv::s32>(list.size()));
        strings.initialize();
        strings.addFile(files, Qv::PureString("texts"), true, false);
        // The global instance points into this object until the destructor puts the former one
        // back. The destructor's body runs before the members are destroyed, so the global is not
        // left pointing at a dead table. A copy would restore it a second time, hence the deleted
        // copies.
        saved = StringTable::sInstance;
        StringTable::sInstance = &strings;
    }
    ~Texts() { StringTable::sInstance = saved; }
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;

    Qv::SimpleMemoryFileSystem files;
    StringTable strings;
    StringTable* saved = nullptr;
};

struct Game {
    Game()
    {
        // The boards are shared by the whole process, so they are cleared before filling and again
        // in the destructor.
        FriendsLBInfoHolder::ResetForTest();
        // Bests rise by 1000 with the table id: table 127 has 377,000, still below the 1,000,000
        // the benchmarks start from.
        for (int id = 0; id < userProfile.nTableNodes(); ++id)
            userProfile.tableNode(id).bestScore = 250000 + 1000 * id;
        FullBoard(kTableBoard, 90000000, 500000);
        FullBoard(kSuperBoard, 400, 3);
        info.contextId = kContext;
        info.leaderboardIdAllTime = kTableBoard;
        handler.SetTableInfo(&info);
    }
    ~Game() { FriendsLBInfoHolder::ResetForTest(); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The handler is given this object's address, so it is declared first and destroyed after the
    // handler.
    TableInfo info;
    CompetitionHandlerImpl handler;
};

void competitionUpdate(benchmark::State& state)
{
    Game game;
    game.handler.Update(1000000);
    game.handler.FindCompetition(1000000);
    Qv::s64 score = 1000000;
    // The score differs in every iteration. From 1,000,000 it would take 39,000 iterations to
    // reach the lowest friend's 40,000,000, so the goals can change in a long run; the counter
    // shows the number at the end.
    for (auto _ : state) {
        game.handler.Update(score);
        score += 1000;
        benchmark::DoNotOptimize(game.handler.m_Competitions.getCount());
    }
    state.counters["goals"] = double(game.handler.m_Competitions.getCount());
}
BENCHMARK(competitionUpdate)->Unit(benchmark::kMicrosecond);

void competitionProgressText(benchmark::State& state)
{
    Texts texts;
    Game game;
    game.handler.Update(1000000);
    // The last goal in the list, so the update must have produced at least one. The reference
    // stays usable because the handler is not updated again in the loop.
    const CompetitionHandler::Competition& goal = game.handler.m_Competitions[game.handler.m_Competitions.getCount() - 1];
    Qv::s64 score = 1000000;
    for (auto _ : state) {
        // The score rises by one for each call, so the same text is not asked for twice.
        Qv::Ucs2 text = CompetitionHandlerImpl::GetProgressText(goal, score);
        ++score;
        benchmark::DoNotOptimize(text.length());
    }
}
BENCHMARK(competitionProgressText);

} // namespace
