#pragma once
// The player's social friends: the friend list read from the social-network
// client (cFacebookGetFriendListProcess, this platform's
// cFacebookiOSGetFriendListProcess) and the refresh the friends handler runs
// each frame: the social list, the upload of the friends' per-platform ids
// to the game server, the read-back of the game server's friends and the
// match of their digests.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace PlatformLib {
class GSFriend;
}

class cFacebookGetFriendListProcess : public PlatformLib::Process {
public:
    enum FacebookFriendFilter { FilterAll = 0, FilterApplicationUsers = 1 };
    struct sFBFriendData {
        Qv::String m_ID;
        Qv::String m_Name;
    };

    // This platform's list (it uses neither argument).
    static PlatformLib::PPtr<cFacebookGetFriendListProcess> Create(FacebookFriendFilter filter, int count);

    cFacebookGetFriendListProcess();
    ~cFacebookGetFriendListProcess() override;

    Qv::DynamicArray<sFBFriendData> m_Friends;
};

class cFacebookiOSGetFriendListProcess : public cFacebookGetFriendListProcess {
public:
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    // The client's answer: the reply's "data" entries, whatever the error.
    void OnFriends(const void* reply);

    int m_Step = 0;
};

namespace FacebookFriends {
// One refresh step of the handler (its states 0 to 5).
void Work(cFacebookFriendsHandler& handler);
// Matches the game server's friend records to the handler's friends: records
// of type 11 with a name and a digest of exactly 64 hexadecimal digits; any
// other record is skipped (a malformed digest with one log line). A later
// record of the same friend wins.
void Merge(cFacebookFriendsHandler& handler, const Qv::DynamicArray<PlatformLib::GSFriend>& records);
} // namespace FacebookFriends
