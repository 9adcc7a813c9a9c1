#pragma once
// The game-server tests' steps on the fake clock, and the end of the
// connections a test made.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "support/gameserver/linkwait.h"
#include "support/process_test_clock.h"

namespace net_test {

// One update of the process manager, dt seconds of fake time later; a little
// real time passes for the sockets and the HTTP transfers.
inline void Step(double dt = 0.01)
{
    process_test_clock::Step(dt);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
}

// Steps until done() holds, for at most maxSteps steps and 30 real seconds.
// While the link (null: the facade's) waits on the server the steps are
// shorter (see LinkWaitPace) and only whole ones count.
template<class F>
bool StepUntil(F done, int maxSteps = 4000, double dt = 0.01,
               const PlatformLib::GameServerConnection* link = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    zztest::LinkWaitPace pace(link);
    for (int i = 0; i < maxSteps && std::chrono::steady_clock::now() < deadline;) {
        if (done())
            return true;
        const double step = pace.Next(dt);
        Step(step);
        if (step >= dt)
            ++i;
    }
    return done();
}

// Updates the process manager with the fake clock standing still until
// done() holds, for at most realSeconds: for what only the real threads do
// (the local server reading a message, its answer on the way), which takes
// the machine's time, never the fake clock's.
template<class F>
bool WaitUntil(F done, double realSeconds = 30.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        Step(0.0);
    }
    return true;
}

// Advances the fake clock by seconds in steps of at most dt. A message the
// connection sends in a step (a keep-alive) gets its answer before the clock
// goes on, so that the link's silence limit holds however slowly the local
// server answers; a message still unanswered after 30 real seconds is left
// to the test's own checks.
inline void StepKeepingLink(const PlatformLib::GameServerConnection& link, double seconds, double dt)
{
    const double end = process_test_clock::Now() + seconds;
    while (process_test_clock::Now() < end - 1e-9) {
        const double sentBefore = link.GetSendTime();
        Step(std::min(dt, end - process_test_clock::Now()));
        if (link.GetSendTime() != sentBefore)
            WaitUntil([&] { return link.GetReceiveTime() >= link.GetSendTime(); });
    }
}

// Cancels the connections and lets their channels go. Cancelling a
// connection that waits on one of its processes (a sign-in the server was
// told to leave unanswered) ends only that process, and the connection
// carries on; it is cancelled again until it ends, so that its channel is let
// go before the next test.
inline void EndConnections(std::vector<PlatformLib::RCOReference<PlatformLib::GameServerConnection>>& connections)
{
    using PlatformLib::eProcessState;
    for (auto& c : connections)
        if (!c->IsEnded())
            c->Cancel();
    for (int i = 0; i < 500; ++i) {
        bool all = true;
        for (auto& c : connections) {
            if (c->GetState() == eProcessState::Start || c->GetState() == eProcessState::Work)
                c->Cancel();
            all = all && c->IsEnded();
        }
        if (all)
            break;
        Step(0.01);
    }
    connections.clear();
    for (int i = 0; i < 20; ++i)
        Step(0.01);
}

// Ends the game-server facade's processes and destroys it (the next Get
// makes a new one).
inline void DestroyFacade()
{
    PlatformLib::GameServer* facade = PlatformLib::GameServer::GetIfCreated();
    if (!facade)
        return;
    std::vector<PlatformLib::RCOReference<PlatformLib::GameServerConnection>> connections{
        PlatformLib::RCOReference<PlatformLib::GameServerConnection>(facade->GetConnection())};
    facade->GetStoreManager()->Cancel();
    facade->GetTransactionManager()->Cancel();
    EndConnections(connections);
    delete facade;
    for (int i = 0; i < 10; ++i)
        Step(0.01);
}

} // namespace net_test
