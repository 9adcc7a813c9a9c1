#pragma once
// Ties the game centre's player to the signed-in game-server account (type
// 1, the id as {"Common":"<player id>"}) and hands the game server the
// player's game-centre friends. Silent. Does nothing while the player is
// logged in to the social network, or when the game centre's player or the
// game server is not signed in. Main thread only.
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Process.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace PlatformLib {
class GSUpdateFriendsTransaction;
}
class cGameCenterLocalPlayer;

class cQGSGameCenterProfileLinkSigninProcess : public PlatformLib::Process {
public:
    enum eState {
        StateCheck = 0,
        StateLookup = 1,
        StateTie = 4,
        StateLoadFriends = 5,
        StateWaitFriends = 6,
        StateSendFriends = 7,
        StateDone = 8,
    };
    // Bytes of the identity text.
    static constexpr int IdentityBytes = 1024;

    cQGSGameCenterProfileLinkSigninProcess();
    ~cQGSGameCenterProfileLinkSigninProcess() override;

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;

    // The friends' ids arrived (null: the load failed): they go to the game
    // server; ignored unless the process waits for them.
    void OnFriendsLoaded(const Qv::DynamicArray<Qv::String>* playerIDs);

    // {"Common":"<id>"}, the id escaped as a JSON string.
    static Qv::String MakeIdentityText(const Qv::PureString& playerID);

    cGameCenterLocalPlayer* m_LocalPlayer;
    int m_State = StateCheck;
    PlatformLib::PPtr<PlatformLib::GameServerSetUserUniqueID> m_SetUniqueIDTransaction;
    PlatformLib::PPtr<PlatformLib::GSUpdateFriendsTransaction> m_UpdateFriendsTransaction;
};
