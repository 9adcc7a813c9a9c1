/*
 * Keeps in memory what a telemetry client would manage: registered parameters, states and event
 * types, a running number per event type, and the latest recorded events. Objects register their
 * own addresses and are then found by linear search on their names. The lists, the numbers and the
 * recording flag share one mutex, which each method takes for itself. Looked-up pointers are used
 * after that lock is released, so the registered objects must still be alive then.
 */
#include "Standins/GameServerTelemetry.h"

#include <cmath>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "base/mutex.h"

namespace PlatformLib {

namespace {
// next is the number the following event of this type will get.
struct EventNumber {
    int typeId;
    Qv::u32 next;
};
} // namespace

// The pointer lists do not own their objects. A parameter or string state has to be unregistered
// before it is destroyed, or later searches would read a dead object.
struct GameServerTelemetry::State {
    mutable Qv::Mutex mutex;
    Qv::DynamicArray<GameServerParameterBase*> parameters;
    Qv::DynamicArray<const GameServerEventType*> eventTypes;
    Qv::DynamicArray<EventNumber> eventNumbers;
    Qv::DynamicArray<RecordedEvent> events;
    bool recording = false;
    Qv::DynamicArray<GameServerStrState*> strStates;
    GameServerStateCollection sysIDs{Qv::PureString("SYSID3")};
};

namespace {

// A real client sends its events and forgets them; the record keeps the
// latest ones only, so a long run (table after table) does not grow it.
GameServerTelemetry::RecordedEvent& NextRecord(Qv::DynamicArray<GameServerTelemetry::RecordedEvent>& events)
{
    // Makes room before adding, so the count never passes the limit. If the limit were 3 with
    // three events held, the oldest would go and the new one would become the third.
    while (events.getCount() >= GameServerTelemetry::kMaxRecordedEvents)
        events.removeAt(0);
    return events.add();
}

} // namespace

GameServerTelemetry::GameServerTelemetry() : m_State(new State()) {}

Qv::String GameServerTelemetry::GetStrParameterValue(const Qv::PureString& name, const Qv::PureString& defaultValue) const
{
    Qv::MutexLock lock(m_State->mutex);
    // The type check is what makes the cast below valid. A parameter of the same name but another
    // type is passed over, and the default is returned if nothing else matches.
    for (GameServerParameterBase* parameter : m_State->parameters)
        if (parameter->GetName() == name && parameter->GetType() == GameServerParameterBase::TypeStr)
            return static_cast<GameServerStrParameter*>(parameter)->Get();
    return Qv::String(defaultValue);
}

long long GameServerTelemetry::GetIntParameterValue(const Qv::PureString& name, long long defaultValue) const
{
    Qv::MutexLock lock(m_State->mutex);
    for (GameServerParameterBase* parameter : m_State->parameters)
        if (parameter->GetName() == name && parameter->GetType() == GameServerParameterBase::TypeInt)
            return static_cast<GameServerIntParameter*>(parameter)->Get();
    return defaultValue;
}

GameServerStrState* GameServerTelemetry::FindStrState(const Qv::PureString& name) const
{
    Qv::MutexLock lock(m_State->mutex);
    for (GameServerStrState* state : m_State->strStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

void GameServerTelemetry::RegisterStrState(GameServerStrState& state)
{
    Qv::MutexLock lock(m_State->mutex);
    m_State->strStates.add(&state);
}

void GameServerTelemetry::UnregisterStrState(GameServerStrState& state)
{
    Qv::MutexLock lock(m_State->mutex);
    for (Qv::s32 i = 0; i < m_State->strStates.getCount(); ++i)
        if (m_State->strStates[i] == &state) {
            // Returns at once, since removal shifts the later indices. An object that was never
            // registered is ignored.
            m_State->strStates.removeAt(i);
            return;
        }
}

GameServerStateCollection* GameServerTelemetry::GetStrCollectionState(const Qv::PureString& name) const
{
    // The state holds a single collection, so any other name gives null.
    if (m_State->sysIDs.GetName() == name)
        return &m_State->sysIDs;
    return nullptr;
}

GameServerTelemetry* GameServerTelemetry::Get()
{
    // Made once and kept to the end: parameters and event types are
    // function-local statics that unregister as late as program exit.
    static GameServerTelemetry* service = new GameServerTelemetry();
    return service;
}

Event<void(const Qv::PureString&, GameServerParameterBase*)>& GameServerTelemetry::GetParameterChangedEvent()
{
    // Kept to the end, as the service is.
    static auto* event = new Event<void(const Qv::PureString&, GameServerParameterBase*)>();
    return *event;
}

// Matches on the name alone, unlike the typed getters, so the caller has to check the type before
// casting. Of two parameters with one name, the first registered is returned.
GameServerParameterBase* GameServerTelemetry::GetParameter(const Qv::PureString& name) const
{
    Qv::MutexLock lock(m_State->mutex);
    for (GameServerParameterBase* parameter : m_State->parameters)
        if (parameter->GetName() == name)
            return parameter;
    return nullptr;
}

void GameServerTelemetry::RegisterParameter(GameServerParameterBase& parameter)
{
    Qv::MutexLock lock(m_State->mutex);
    m_State->parameters.add(&parameter);
}

void GameServerTelemetry::UnregisterParameter(GameServerParameterBase& parameter)
{
    Qv::MutexLock lock(m_State->mutex);
    for (Qv::s32 i = 0; i < m_State->parameters.getCount(); ++i)
        if (m_State->parameters[i] == &parameter) {
            m_State->parameters.removeAt(i);
            return;
        }
}

void GameServerTelemetry::RegisterEventType(const GameServerEventType& type)
{
    Qv::MutexLock lock(m_State->mutex);
    // Only the address is kept, so the type must stay alive as long as it can be looked up.
    m_State->eventTypes.add(&type);
    m_State->eventNumbers.add(EventNumber{type.GetId(), 0});
}

const GameServerEventType* GameServerTelemetry::GetEventTypeByName(const Qv::PureString& name) const
{
    Qv::MutexLock lock(m_State->mutex);
    for (const GameServerEventType* type : m_State->eventTypes)
        if (type->GetName() == name)
            return type;
    return nullptr;
}

Qv::u32 GameServerTelemetry::TakeEventNumber(int typeId)
{
    Qv::MutexLock lock(m_State->mutex);
    // Searching and counting under one lock keeps two threads from getting the same number. The
    // first call for a type returns 0 and the next returns 1.
    for (EventNumber& entry : m_State->eventNumbers)
        if (entry.typeId == typeId)
            return entry.next++;
    // A type that is not registered yet gets 0 now, and 1 is stored for its next event.
    // Registering it later adds a second entry, but the search stops at this one, so the count
    // goes on.
    m_State->eventNumbers.add(EventNumber{typeId, 1});
    return 0;
}

void GameServerTelemetry::SetEventRecording(bool on)
{
    Qv::MutexLock lock(m_State->mutex);
    // Only stores the flag. KeepRecordedEvent does not look at it.
    m_State->recording = on;
}

bool GameServerTelemetry::IsRecordingEvents() const
{
    Qv::MutexLock lock(m_State->mutex);
    return m_State->recording;
}

void GameServerTelemetry::KeepRecordedEvent(const RecordedEvent& event)
{
    Qv::String call;
    call.format("GameServerEvent %n %n", Qv::fs32(event.typeId), event.typeName);
    // Done before the lock is taken, so the mutex is not held during the call.
    Standins::recordCall(call);
    Qv::MutexLock lock(m_State->mutex);
    NextRecord(m_State->events) = event;
}

Qv::DynamicArray<GameServerTelemetry::RecordedEvent> GameServerTelemetry::GetRecordedEvents() const
{
    Qv::MutexLock lock(m_State->mutex);
    // Returns a copy, which later events do not change.
    return m_State->events;
}

void GameServerTelemetry::ClearRecordedEvents()
{
    Qv::MutexLock lock(m_State->mutex);
    // The event numbers are kept, so numbering continues after a clear.
    m_State->events.removeAll();
}

} // namespace PlatformLib
