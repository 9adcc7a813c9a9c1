#pragma once
// The channel 'E' of the connection: messages the server pushes without a
// request. Each message is u8 event id, then the event's body; the manager
// hands it to every handler registered for that id, in registration order,
// all reading from the same position (what one handler reads moves it on for
// the next). A message whose id no handler has is dropped. Main thread only.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerEventManager;

// A receiver of one event id. The manager does not own it; a handler that
// goes away while added takes itself off its manager.
class GameServerEventHandler {
public:
    explicit GameServerEventHandler(Qv::u8 eventID) : m_EventID(eventID) {}
    virtual ~GameServerEventHandler();
    GameServerEventHandler(const GameServerEventHandler&) = delete;
    GameServerEventHandler& operator=(const GameServerEventHandler&) = delete;

    // The event's body, positioned after the event id.
    virtual void OnDataReceived(ReadBuffer& in) = 0;

    Qv::u8 GetEventID() const { return m_EventID; }
    GameServerEventManager* GetManager() const { return m_Manager; }

private:
    friend class GameServerEventManager;
    Qv::u8 m_EventID;
    GameServerEventManager* m_Manager = nullptr;
};

class GameServerEventManager : public ReferenceCountedObject, public GameServerChannel {
public:
    static constexpr Qv::u8 ChannelID = 'E';

    explicit GameServerEventManager(GameServerConnection* connection);
    ~GameServerEventManager() override;

    // Appends the handler (a handler is in at most one manager once; adding
    // it again, or to another manager, moves it to the end of this list).
    // A handler added while an event is being handed out is reached in the
    // same pass when its id matches.
    void AddHandler(GameServerEventHandler* handler);
    // Takes the handler off; false when it was not added here. A handler
    // removed while an event is being handed out is not called any more.
    bool RemoveHandler(GameServerEventHandler* handler);
    int GetHandlerCount() const;

    void OnDataReceived(ReadBuffer& in) override;

private:
    // Drops the places of handlers removed during a hand-out.
    void Compact();

    Qv::DynamicArray<GameServerEventHandler*> m_Handlers;
    int m_Dispatching = 0;
    bool m_HasGaps = false;
};

} // namespace PlatformLib
