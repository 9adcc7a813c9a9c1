#pragma once
// The friends' leaderboard service against the local game server: the
// player signed in on the real connection, the online-state facade told so
// (internet, the facade's user), the service running with no nodes, and the
// node-changed events it fires recorded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/Net/UserNameString.h"
#include "QanGameServer/scoresfixture.h"
#include "net.h"
#include "support/online/fakeonlineservices.h"

namespace friendstest {

class FriendsHolderFixture : public scorestest::ScoresServerFixture {
protected:
    void SetUp() override
    {
        ScoresServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Online = std::make_unique<zztest::FakeOnlineServices>();
        net.Init();
        FriendsLBInfoHolder::ResetForTest();
        // Started and working before anybody signs in.
        StepUntil([] { return Holder().GetState() == PlatformLib::eProcessState::Work; });
        m_Changed.Register(FriendsLBInfoHolder::NodeChangedEvent(),
                           Qv::Delegate<void(int)>::create<&FriendsHolderFixture::OnChanged>(this));
    }
    void TearDown() override
    {
        m_Changed.Unregister();
        FriendsLBInfoHolder::ResetForTest();
        if (m_Online) {
            m_Online->SetState(0);
            m_Online->SetInternet(false);
            net.Update();
            m_Online.reset();
            net.Init();
        }
        userProfile.m_ScoreList.Clear();
        ScoresServerFixture::TearDown();
    }

    static FriendsLBInfoHolder& Holder() { return *FriendsLBInfoHolder::Get(); }

    // Signs in on the server and tells the facade: the service becomes
    // active.
    bool GoOnline(const char* name = "Me")
    {
        if (!SignIn())
            return false;
        Online(static_cast<long long>(gQANGameServer.GetUserID()), name);
        return Holder().GetStateValue() == FriendsLBInfoHolder::StateActive;
    }
    // The facade's user becomes this one (-1: signed out).
    void Online(long long user, const char* name = "Me")
    {
        m_Online->SetState(0);
        m_Online->SetInternet(true);
        m_Online->m_UserID = user;
        m_Online->m_UserName = Qv::Ucs2(PlatformLib::tZoruzozUserNameString<64>(Qv::PureString(name)).view());
        net.Update();
        if (user != -1)
            m_Online->SetState(4);
    }
    void OnChanged(int index) { m_ChangedNodes.push_back(index); }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }

    std::unique_ptr<zztest::FakeOnlineServices> m_Online;
    PlatformLib::EventHandler<void(int)> m_Changed;
    std::vector<int> m_ChangedNodes;
};

} // namespace friendstest
