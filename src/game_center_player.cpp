#include "game_center_player.h"

#include "Process/PlatformLib/Process.h"
#include "_linux/LocalGameCenter.h"

namespace {

// Runs the friends' completions on the updates after they were asked for,
// and ends when none is left.
class cGameCenterFriendsDelivery : public PlatformLib::Process {
public:
    cGameCenterFriendsDelivery() : PlatformLib::Process(Qv::PureString("cGameCenterFriendsDelivery"), true) {}

    bool OnWork(double) override
    {
        cGameCenterLocalPlayer& player = cGameCenterLocalPlayer::localPlayer();
        player.DeliverFriends();
        return player.GetPendingFriendLoads() == 0;
    }
};

bool StillWorks(const PlatformLib::Process& process)
{
    return process.GetState() == PlatformLib::eProcessState::Work && !process.IsCanceled();
}

} // namespace

struct cGameCenterLocalPlayer::sPendingLoad {
    PlatformLib::ProcessReference waiter;
    FriendsCompletion completion;
};

cGameCenterLocalPlayer& cGameCenterLocalPlayer::localPlayer()
{
    // Never destroyed: what it holds must not outlive the process manager
    // at the program's end.
    static cGameCenterLocalPlayer* player = new cGameCenterLocalPlayer();
    return *player;
}

bool cGameCenterLocalPlayer::isAuthenticated() const
{
    return LocalGameCenter::Get().IsAuthenticated();
}

Qv::String cGameCenterLocalPlayer::alias() const
{
    const LocalGameCenter& service = LocalGameCenter::Get();
    return service.IsAuthenticated() ? service.GetAlias() : Qv::String();
}

Qv::String cGameCenterLocalPlayer::playerID() const
{
    const LocalGameCenter& service = LocalGameCenter::Get();
    return service.IsAuthenticated() ? service.GetPlayerID() : Qv::String();
}

void cGameCenterLocalPlayer::loadFriendsWithCompletionHandler(PlatformLib::Process* waiter,
                                                              FriendsCompletion completion)
{
    m_Pending.add(new sPendingLoad{PlatformLib::ProcessReference(waiter), std::move(completion)});
    // A delivery past its working state (it found nothing left, or was
    // canceled or shut down) is replaced.
    if (!m_Delivery || m_Delivery->GetState() > PlatformLib::eProcessState::Work || m_Delivery->IsCanceled())
        m_Delivery = new cGameCenterFriendsDelivery();
}

void cGameCenterLocalPlayer::DeliverFriends()
{
    // The loads asked for until now; a completion may ask for more, which
    // wait for the next update.
    Qv::DynamicArray<sPendingLoad*> due = m_Pending;
    m_Pending.removeAll();
    for (sPendingLoad* load : due) {
        if (load->completion && (!load->waiter || StillWorks(*load->waiter))) {
            Qv::DynamicArray<Qv::String> ids;
            const bool loaded = LocalGameCenter::Get().LoadFriends(ids);
            load->completion(loaded ? &ids : nullptr);
        }
        delete load;
    }
}

int cGameCenterLocalPlayer::GetPendingFriendLoads() const
{
    return m_Pending.getCount();
}

void cGameCenterLocalPlayer::Reset()
{
    for (sPendingLoad* load : m_Pending)
        delete load;
    m_Pending.removeAll();
    if (m_Delivery && !m_Delivery->IsEnded())
        m_Delivery->Cancel();
    m_Delivery = nullptr;
}
