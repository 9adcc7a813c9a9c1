// The telemetry service's event types and events, and its send operations.
// Events are recorded for inspection instead of being written into the open
// buffer; closing the open buffer makes a group of the send queue, and no
// group goes on the wire yet.
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Standins/StandinCalls.h"
#include "base/format.h"

namespace PlatformLib {

namespace {

// The record keeps the latest events only, so a long run does not grow it.
GameServerTelemetry::RecordedEvent& NextRecordedEvent(Qv::DynamicArray<GameServerTelemetry::RecordedEvent>& events)
{
    while (events.getCount() >= GameServerTelemetry::kMaxRecordedEvents)
        events.removeAt(0);
    return events.add();
}

} // namespace

void GameServerTelemetry::RegisterEventType(const GameServerEventType& type)
{
    ScopedLock<PLock> lock(m_Lock);
    m_EventTypes.add(&type);
    m_State.GetEventIDMap()[static_cast<Qv::u32>(type.GetId())] = 0;
}

void GameServerTelemetry::UnregisterEventType(const GameServerEventType& type)
{
    ScopedLock<PLock> lock(m_Lock);
    for (Qv::s32 i = 0; i < m_EventTypes.getCount(); ++i)
        if (m_EventTypes[i] == &type) {
            m_EventTypes.removeAt(i);
            return;
        }
}

const GameServerEventType* GameServerTelemetry::GetEventTypeByName(const Qv::PureString& name) const
{
    ScopedLock<PLock> lock(m_Lock);
    for (const GameServerEventType* type : m_EventTypes)
        if (type->GetName() == name)
            return type;
    return nullptr;
}

const GameServerEventType* GameServerTelemetry::FindEventType(int id) const
{
    ScopedLock<PLock> lock(m_Lock);
    for (const GameServerEventType* type : m_EventTypes)
        if (type->GetId() == id)
            return type;
    return nullptr;
}

void GameServerTelemetry::CreateEventFromList(const Qv::PureString& typeName, int count,
                                              const GameServerEventParameter* parameters)
{
    if (count > GameServerEvent::kMaxParameters)
        count = GameServerEvent::kMaxParameters;
    if (count < 0 || !parameters)
        count = 0;
    const GameServerEventType* type = GetEventTypeByName(typeName);
    Qv::String call;
    call.format("GameServerEvent %n", typeName);
    Standins::recordCall(call);
    ScopedLock<PLock> lock(m_Lock);
    RecordedEvent& event = NextRecordedEvent(m_RecordedEvents);
    event.typeId = type ? type->GetId() : 0;
    event.typeName = typeName;
    if (type)
        event.group = type->GetGroup();
    for (int i = 0; i < count; ++i)
        event.parameters.add(parameters[i]);
}

void GameServerTelemetry::Record(const GameServerEventType& type, int count, const GameServerEventParameter* parameters)
{
    if (count > GameServerEvent::kMaxParameters)
        count = GameServerEvent::kMaxParameters;
    if (count < 0 || !parameters)
        count = 0;
    Qv::String call;
    call.format("GameServerEvent %n %n", Qv::fs32(type.GetId()), type.GetName());
    Standins::recordCall(call);
    ScopedLock<PLock> lock(m_Lock);
    RecordedEvent& event = NextRecordedEvent(m_RecordedEvents);
    event.typeId = type.GetId();
    event.typeName = type.GetName();
    event.group = type.GetGroup();
    for (int i = 0; i < count; ++i)
        event.parameters.add(parameters[i]);
}

Qv::DynamicArray<GameServerTelemetry::RecordedEvent> GameServerTelemetry::GetRecordedEvents() const
{
    ScopedLock<PLock> lock(m_Lock);
    return m_RecordedEvents;
}

void GameServerTelemetry::ClearRecordedEvents()
{
    ScopedLock<PLock> lock(m_Lock);
    m_RecordedEvents.removeAll();
}

void GameServerTelemetry::SendEvent(const GameServerEvent& event) {}

void GameServerTelemetry::AddEventsToSendQueue()
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_State.GetEventNum() == 0)
        return;
    TelemetryDataSectionClient group;
    group.SetGroupID(m_State.GetNextGroupID());
    group.SetUserID(GetCurrentUserID());
    if (const GameServerConnection* connection = Connection())
        group.SetTelemetryVersion(static_cast<Qv::u16>(connection->GetParams().m_MetricVersion));
    group.SetConnectionType(m_ConnectionType);
    group.SetPreviousEvents(m_State.GetPreviousEvents());
    group.SetEventNum(m_State.GetEventNum());
    group.SetData(RCOReference<DataBuffer>(m_State.GetEventBuffer().Get()));
    group.SetSectionHash();
    m_State.GetSendQueue().Push(group);
    m_State.SetPreviousEvents(m_State.GetNextEventID());
    m_State.SetNextGroupID(m_State.GetNextGroupID() + 1);
    m_State.SetEventBuffer(m_EventBuffers.GetBuffer(m_PacketSize, 1));
    m_State.SetEventNum(0);
}

void GameServerTelemetry::CheckSendData(bool force) {}

int GameServerTelemetry::SendData()
{
    return 0;
}

RCOReference<WriteBuffer> GameServerTelemetry::CreateSendBuffer(eTelemetryServerCommand command, int size)
{
    RCOReference<WriteBuffer> buffer = GameServerChannel::CreateSendBuffer(size + 1);
    buffer->WriteUInt8(command);
    return buffer;
}

void GameServerTelemetry::ProcessDataAck(ReadBuffer& in) {}

void GameServerTelemetry::FinishSend(Qv::u32 groupID) {}

void GameServerTelemetry::UpdateEventGroups() {}

} // namespace PlatformLib
