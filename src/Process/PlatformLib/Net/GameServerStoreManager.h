#pragma once
// The channel 'S' (store) of the connection and the requests that run on it.
// The manager keeps the requests in the order they were made and runs them
// strictly one at a time: once the connection is at least Connected it sends
// the oldest request's message and hands that request the next packet that
// arrives on 'S'; a request without a reply within 30 s of being queued fails
// with Timeout (13) and the next one goes. A request that is cancelled (or
// fails) ends alone: the channel goes on with the next. A packet while no request is current
// is dropped. (The channel byte 'S' is not the scoreboard service letter 'S'
// of transaction messages, which travel on 'T'.) Main thread only.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Queue.h"

namespace PlatformLib {

class GameServerStoreRequest;

class GameServerStoreManager : public Process, public GameServerChannel {
public:
    static constexpr Qv::u8 ChannelID = 'S';
    static constexpr unsigned InitialQueueCapacity = 16;

    // Registers the channel with the connection and starts as a process.
    explicit GameServerStoreManager(GameServerConnection* connection);
    ~GameServerStoreManager() override;

    // Appends the request to the queue (requests add themselves).
    void AddRequest(const PPtr<GameServerStoreRequest>& request);

    // Never finishes by itself: starts the oldest request when none is
    // current and the link is up, and waits for it to finish.
    bool OnWork(double dt) override;
    // The packet goes to the current request, which then finishes.
    void OnDataReceived(ReadBuffer& in) override;

    GameServerStoreRequest* GetCurrentRequest() const { return m_Current.Get(); }
    int GetQueuedCount() const { return m_Queue.GetCount(); }

private:
    QueueBase<PPtr<GameServerStoreRequest>, NoLock> m_Queue;
    PPtr<GameServerStoreRequest> m_Current;
};

// One request of the store channel. It queues itself with its manager when
// made and waits in its start state until the manager sends its message.
// A request kind supplies its message and its reply reader.
class GameServerStoreRequest : public Process {
public:
    static constexpr double Timeout = 30.0; // seconds from the queueing without a reply

    GameServerStoreRequest(const Qv::PureString& name, GameServerStoreManager& manager);
    ~GameServerStoreRequest() override;

    // Builds the message and sends it on the manager's connection, then
    // lets the request work (the manager's call; hides Process::Start).
    void Start();
    // Lets the request read its reply, then stops it (it finishes).
    void Finish(ReadBuffer& in);

    bool IsStarted() const { return m_Started; }
    // The time limit has passed (counted from the queueing).
    bool IsOutOfTime() const { return m_Age > Timeout; }
    GameServerStoreManager& GetManager() const { return m_Manager; }

    // Waits in the start state until the manager started it (or the time
    // limit passed).
    bool OnStart(double dt) override;
    // Waits for the reply; fails with Timeout 30 s after the queueing.
    bool OnWork(double dt) override;

protected:
    // The message for channel 'S': a buffer from the manager's
    // CreateSendBuffer (the channel byte in it), or null to send nothing.
    virtual RCOReference<WriteBuffer> CreateMessage() = 0;
    // The reply, positioned after the channel byte.
    virtual void ReadReply(ReadBuffer& in) = 0;

private:
    GameServerStoreManager& m_Manager;
    bool m_Started;
    double m_Age; // seconds since the queueing
};

} // namespace PlatformLib
