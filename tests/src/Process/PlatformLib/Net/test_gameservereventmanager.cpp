// The server event channel 'E': hand-out by event id in registration order
// from one read position, handlers added or removed while an event is being
// handed out, and the connection's routing of the shortest 'E' message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerEventManager.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "support/process_test_clock.h"

using namespace PlatformLib;

namespace {

// Records the bytes it sees; reads `take` of them (all with -1).
class Recording : public GameServerEventHandler {
public:
    Recording(Qv::u8 id, std::vector<std::string>& log, std::string name, int take = -1)
        : GameServerEventHandler(id), m_Log(log), m_Name(std::move(name)), m_Take(take)
    {
    }
    void OnDataReceived(ReadBuffer& in) override
    {
        const int n = m_Take < 0 ? in.GetRemaining() : std::min(m_Take, in.GetRemaining());
        m_Log.push_back(m_Name + ":" + std::string(in.GetData() + in.GetPosition(), static_cast<size_t>(n)));
        in.SetPosition(in.GetPosition() + n);
        if (onCall)
            onCall();
    }
    std::function<void()> onCall;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    int m_Take;
};

void Deliver(GameServerEventManager& manager, const std::string& afterChannel, int* left = nullptr)
{
    ReadBuffer in = ReadBuffer::Attach(afterChannel.data(), static_cast<int>(afterChannel.size()));
    manager.OnDataReceived(in);
    if (left)
        *left = in.GetRemaining();
}

TEST(GameServerEventManager, HandsTheEventToItsHandlersInOrderFromOnePosition)
{
    RCOReference<GameServerEventManager> manager(new GameServerEventManager(nullptr));
    std::vector<std::string> log;
    Recording a(7, log, "a", 2), other(8, log, "other"), b(7, log, "b");
    manager->AddHandler(&a);
    manager->AddHandler(&other);
    manager->AddHandler(&b);
    EXPECT_EQ(manager->GetChannelID(), 'E');
    EXPECT_EQ(manager->GetChannelName(), Qv::PureString("GameServerEventManager"));

    int left = -1;
    Deliver(*manager, std::string("\x07") + "abcdef", &left);
    // b reads on from where a stopped.
    EXPECT_EQ(log, (std::vector<std::string>{"a:ab", "b:cdef"}));
    EXPECT_EQ(left, 0);

    // An id no handler has is consumed without effect; so is nothing at all.
    log.clear();
    Deliver(*manager, std::string("\x09") + "xyz");
    Deliver(*manager, std::string());
    EXPECT_TRUE(log.empty());
}

TEST(GameServerEventManager, HandlersAddedOrRemovedDuringAHandOut)
{
    RCOReference<GameServerEventManager> manager(new GameServerEventManager(nullptr));
    std::vector<std::string> log;
    Recording first(1, log, "first", 0), late(1, log, "late", 0), removed(1, log, "removed", 0),
        last(1, log, "last", 0);
    manager->AddHandler(&first);
    manager->AddHandler(&removed);
    manager->AddHandler(&last);
    // The first handler adds one and takes a later one off: the added one is
    // reached in the same pass, the removed one is not, none is skipped.
    first.onCall = [&] {
        manager->AddHandler(&late);
        manager->RemoveHandler(&removed);
        first.onCall = nullptr;
    };
    Deliver(*manager, std::string("\x01"));
    EXPECT_EQ(log, (std::vector<std::string>{"first:", "last:", "late:"}));
    EXPECT_EQ(manager->GetHandlerCount(), 3);

    // A handler that takes itself off during the hand-out, and one destroyed
    // while added, leave the others in order.
    log.clear();
    last.onCall = [&] { manager->RemoveHandler(&last); };
    {
        Recording gone(1, log, "gone", 0);
        manager->AddHandler(&gone);
    }
    Deliver(*manager, std::string("\x01"));
    EXPECT_EQ(log, (std::vector<std::string>{"first:", "last:", "late:"}));
    EXPECT_EQ(manager->GetHandlerCount(), 2);
    EXPECT_FALSE(manager->RemoveHandler(&last));
    EXPECT_EQ(last.GetManager(), nullptr);

    // A handler outliving its manager is simply let go.
    manager = nullptr;
    EXPECT_EQ(first.GetManager(), nullptr);
}

TEST(GameServerEventManager, TheConnectionPassesAnIdWithAnEmptyBody)
{
    process_test_clock::Install();
    RCOReference<GameServerConnection> connection(new GameServerConnection());
    RCOReference<GameServerEventManager> manager(new GameServerEventManager(connection.Get()));
    std::vector<std::string> log;
    Recording handler(0x42, log, "h");
    manager->AddHandler(&handler);
    struct Case {
        std::string body;
        std::vector<std::string> expected;
    } const cases[] = {
        {"E", {}},                  // too short: the connection drops it
        {"E\x42", {"h:"}},          // the id and an empty body
        {"E\x42" "data", {"h:data"}},
        {"E\x43", {}},              // another id
    };
    for (const Case& c : cases) {
        log.clear();
        ReadBuffer body = ReadBuffer::Attach(c.body.data(), static_cast<int>(c.body.size()));
        connection->HandleReceivedData(PPtr<TCPChannelBase>(), body);
        EXPECT_EQ(log, c.expected) << c.body;
    }
    manager = nullptr;
    EXPECT_TRUE(connection->GetChannels().isEmpty());
    connection->Cancel();
    for (int i = 0; i < 5; ++i)
        process_test_clock::Step(0.01);
    process_test_clock::Remove();
}

} // namespace
