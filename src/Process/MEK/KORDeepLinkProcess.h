#pragma once
// The one-time reward of a promotional link. Once per run, at the first
// frame the player is signed in to the game server, the attribution data of
// the link the application was installed or opened through are searched for
// the reward name of the online configuration; when one of them holds it
// and the player's inventory shows no claim of it yet, the award pop-up
// shows the reward while the tokens are credited, and the claim marker (an
// inventory item named after the reward) travels in the same server request
// as the credit, so an account gets the reward at most once: the server
// refuses the whole request when it holds the claim already (another device
// of the account claimed meanwhile), and the pop-up then goes without a
// credit. Links carry no
// signature: any attribution text that holds the name qualifies. The
// attribution texts are never logged. The process stays, idle, for the rest
// of the run. Main thread only.
#include "Process/PlatformLib/Net/GameServerInventoryTransaction.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Singleton.h"
#include <vector>

#include "base/qvstring.h"

class cMEKAwardBuyInTokenProcess;
class cMEKAwardBuyInTokenMBoxInstance;

class cKORDeepLinkProcess : public PlatformLib::Process, public PlatformLib::Singleton<cKORDeepLinkProcess> {
public:
    enum : int {
        StepLookForLink = 0,
        StepClaimedAlready = 1,
        StepReward = 2,
        StepCredit = 3,
        StepClose = 4,
        StepIdle = 5,
    };

    ~cKORDeepLinkProcess() override;

    // Never ends by itself.
    bool OnWork(double dt) override;

    // The claim marker of a reward: the item named after it, count 1.
    static PlatformLib::GameServerInventoryItem ClaimMarker(const Qv::PureString& rewardName);
    // The inventory holds a claim of the reward: an item of exactly that
    // name (byte for byte) whose count is not 0.
    static bool IsClaimed(const PlatformLib::GameServerInventoryItemList& items, const Qv::PureString& rewardName);
    // The first attribution text that holds the name anywhere; -1 when none.
    static int FindLink(const std::vector<Qv::String>& texts, const Qv::PureString& rewardName);

    int GetStep() const { return m_Step; }
    cMEKAwardBuyInTokenProcess* GetAwardProcess() const;
    cMEKAwardBuyInTokenMBoxInstance* GetAwardBox() const;

private:
    friend class PlatformLib::Singleton<cKORDeepLinkProcess>;
    cKORDeepLinkProcess();

    void LookForLink();

    int m_Step;
    PlatformLib::PPtr<PlatformLib::GameServerInventoryTransaction> m_InventoryTransaction;
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> m_AwardProcess;
    PlatformLib::PPtr<cMEKAwardBuyInTokenMBoxInstance> m_AwardBox;
    // The reward as it was granted, for the event.
    Qv::String m_RewardName;
    int m_Quantity;
};
