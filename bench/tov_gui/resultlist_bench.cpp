// The result screen's friends' list laying out a game's end (CheckLB) on a
// friends' board of 101 entries, once per layout: no climb with the player
// among the shown rows and far down, and the climbs within the shown rows,
// into them from below and far down. Each call starts from an empty list (as
// after a new game). Goal: nothing allocated per call (counted with the
// counting allocator); the CPU time per call is reported.
#include <benchmark/benchmark.h>

#include "Process/FriendsLBInfoHolder.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "online_services.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kBoard = 1010;
constexpr int kEntries = FriendsLBData::MaxEntries;
constexpr long long kPlayer = 777;

// The signed-in player the list asks for.
class PlayerOnline : public cOnlineServices {
public:
    int GetGameServerState() const override { return 4; }
    long long GetGameServerUserID() const override { return kPlayer; }
    void GetGameServerUserName(Qv::Ucs2& name) const override { name = Qv::Ucs2(); }
    PlatformLib::Event<void(int)>& GetGameServerStateEvent() override { return m_Event; }
    bool IsInternetAvailable() override { return true; }
    void StartConnectToGameServer(const sQGSConnectConfig&) override {}

private:
    PlatformLib::Event<void(int)> m_Event;
};

struct Layout {
    int player;         // the player's index on the board
    long long oldScore; // the player's score there
    long long newScore;
};

// Scores 1000 * (101 - index); the new scores land between two entries.
constexpr long long Score(int index) { return 1000LL * (kEntries - index); }
const Layout kLayouts[] = {
    {3, Score(3), Score(3)},           // no climb, among the shown rows
    {60, Score(60), Score(60)},        // no climb, far down
    {5, Score(5), Score(1) + 500},     // climb within the shown rows
    {60, Score(60), Score(2) + 500},   // climb into the shown rows from below
    {90, Score(90), Score(40) + 500},  // climb far down
};

void SetBoard(const Layout& layout)
{
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    data->m_ViewID = kBoard;
    static const Qv::u16 name[] = {'f', 'r', 'i', 'e', 'n', 'd'};
    for (int i = 0; i < kEntries; ++i)
        data->Add(PlatformLib::OnlineID(i == layout.player ? kPlayer : i + 1), Score(i), i + 1,
                  Qv::PureUcs2(name, 6));
    data->FindOwnIndex(kPlayer);
    FriendsLBInfoHolder::FindOrCreateNode(kBoard)->SetData(data);
}

void BM_ResultListCheckLB(benchmark::State& state)
{
    const Layout& layout = kLayouts[state.range(0)];
    PlayerOnline online;
    SetOnlineServices(&online);
    SetBoard(layout);
    Qv::SharedPointer<SingleResultLBDesc> list(new SingleResultLBDesc());
    list->SetRowCountForTest(7);
    list->SetShowTop(2);
    list->CheckLB(kBoard, layout.oldScore, layout.newScore);
    const bool climb = list->IsPlaceChangePending();

    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        list->Reset();
        benchmark::DoNotOptimize(list->CheckLB(kBoard, layout.oldScore, layout.newScore));
    }
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    state.counters["climb"] = climb ? 1 : 0;
    state.counters["entries"] = list->GetEntryCount();
    SetOnlineServices(nullptr);
    FriendsLBInfoHolder::ResetForTest();
    if (allocations != 0)
        state.SkipWithError("a layout allocated");
}
BENCHMARK(BM_ResultListCheckLB)->DenseRange(0, 4)->Unit(benchmark::kNanosecond);

} // namespace
