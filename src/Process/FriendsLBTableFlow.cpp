// The friends' scores a table game keeps while it runs: the node of the
// leaderboard from the entry points. Installed when the program loads the
// online records' library.
#include "Process/FriendsLBData.h"
#include "table_flow_services.h"

namespace {

struct InstallFriendsLBTableFlow {
    InstallFriendsLBTableFlow()
    {
        sTableFlowServices::Get().friendsScores = [](int leaderboardId, float maxAge) {
            return Qv::SharedPointer<Qv::VSharedObject>(FriendsLB::GetLBData(leaderboardId, maxAge).get());
        };
    }
} s_InstallFriendsLBTableFlow;

} // namespace
