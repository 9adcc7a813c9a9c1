#pragma once
// The game centre's local player as the account operations use it: whether
// it is signed in, its alias and player id (UTF-8), and its friends' player
// ids, which arrive later, on the main thread, through a completion. Over
// the program's local game centre (_linux/LocalGameCenter.h), whose player and
// friends come from the settings or a test. Main thread only.
#include <functional>

#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace PlatformLib {
class Process;
}

class cGameCenterLocalPlayer {
public:
    // Called with the friends' player ids in the service's order, or with
    // null when the load failed.
    using FriendsCompletion = std::function<void(const Qv::DynamicArray<Qv::String>* playerIDs)>;

    // The one local player.
    static cGameCenterLocalPlayer& localPlayer();

    bool isAuthenticated() const;
    // Empty while not signed in.
    Qv::String alias() const;
    Qv::String playerID() const;

    // Asks for the friends' player ids. The completion runs on a later
    // process-manager update, on the main thread. The waiter is held until
    // then, and the completion is dropped when the waiter no longer works
    // (it ended, stopped or was canceled meanwhile).
    void loadFriendsWithCompletionHandler(PlatformLib::Process* waiter, FriendsCompletion completion);

    // Runs the completions asked for so far (the delivery process calls it
    // once per update).
    void DeliverFriends();
    int GetPendingFriendLoads() const;
    // Tests: forgets the loads asked for.
    void Reset();

private:
    struct sPendingLoad;
    Qv::DynamicArray<sPendingLoad*> m_Pending;
    PlatformLib::PPtr<PlatformLib::Process> m_Delivery;
};
