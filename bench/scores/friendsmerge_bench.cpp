// The merge of the game server's friend list into the social friends: 100
// friends and 200 records, half of them matching (each friend's digest is
// made once, when the social list is set; the merge only parses and
// compares), and the social list itself with its 100 digests.
#include <benchmark/benchmark.h>

#include <string>

#include "Process/Facebook/FacebookFriends.h"
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "crypto.h"

namespace {

struct Lists {
    Qv::DynamicArray<Qv::String> ids;
    Qv::DynamicArray<Qv::String> names;
    Qv::DynamicArray<PlatformLib::GSFriend> records;
};

Lists Make()
{
    Lists l;
    const std::string platform(cFacebookFriendsHandler::Get().GetPlatformName().chars(),
                               size_t(cFacebookFriendsHandler::Get().GetPlatformName().length()));
    for (int i = 0; i < 100; ++i) {
        const std::string id = std::to_string(100000 + i);
        l.ids.add(Qv::String(id.c_str()));
        l.names.add(Qv::String("friend"));
    }
    for (int i = 0; i < 200; ++i) {
        PlatformLib::GSFriend f;
        f.m_UserID = Qv::u64(5000 + i);
        f.m_Name = Qv::String("player");
        // Every other record is one of the friends (from the last on).
        const std::string id = std::to_string(i % 2 ? 100000 + 99 - i / 2 : 900000 + i);
        const std::string digest = GameServerTool::sha256Hex(id + "|" + platform);
        f.m_UniqueID = Qv::String(digest.c_str());
        f.m_AuthType = static_cast<PlatformLib::eGameServerAuthenticationType>(11);
        l.records.add(f);
    }
    return l;
}

void BM_MergeHundredFriendsWithTwoHundredRecords(benchmark::State& state)
{
    cFacebookFriendsHandler& handler = cFacebookFriendsHandler::Get();
    const Lists l = Make();
    handler.SetSocialFriends(l.ids, l.names);
    for (auto _ : state) {
        FacebookFriends::Merge(handler, l.records);
        benchmark::DoNotOptimize(handler.GetFriend(0).m_ID);
    }
}
BENCHMARK(BM_MergeHundredFriendsWithTwoHundredRecords);

void BM_SetHundredSocialFriends(benchmark::State& state)
{
    cFacebookFriendsHandler& handler = cFacebookFriendsHandler::Get();
    const Lists l = Make();
    for (auto _ : state) {
        handler.SetSocialFriends(l.ids, l.names);
        benchmark::DoNotOptimize(handler.GetFriend(99).m_Digest[0]);
    }
}
BENCHMARK(BM_SetHundredSocialFriends);

} // namespace
