// The sending half of the telemetry service: event types, events into the
// event buffer, groups into the send queue. Events are numbered and, while
// recording is on, read back from their bytes for tests; they are not yet
// written into the open buffer, and no group goes on the wire yet.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Standins/StandinCalls.h"
#include "base/format.h"

namespace PlatformLib {

void GameServerTelemetry::RegisterEventType(const GameServerEventType& type)
{
    ScopedLock<PLock> lock(m_Lock);
    m_EventTypes.add(&type);
    m_State.GetEventIDMap()[static_cast<Qv::u32>(type.GetId())] = 0;
}

const GameServerEventType* GameServerTelemetry::GetEventTypeByName(const Qv::PureString& name) const
{
    for (const GameServerEventType* type : m_EventTypes)
        if (type->GetName() == name)
            return type;
    return nullptr;
}

Qv::u32 GameServerTelemetry::TakeEventNumber(int typeId)
{
    ScopedLock<PLock> lock(m_Lock);
    Qv::u32& next = m_State.GetEventIDMap()[static_cast<Qv::u32>(typeId)];
    return next++;
}

void GameServerTelemetry::SetEventRecording(bool on)
{
    ScopedLock<PLock> lock(m_Lock);
    m_RecordingEvents = on;
}

bool GameServerTelemetry::IsRecordingEvents() const
{
    ScopedLock<PLock> lock(m_Lock);
    return m_RecordingEvents;
}

void GameServerTelemetry::KeepRecordedEvent(const RecordedEvent& event)
{
    Qv::String call;
    call.format("GameServerEvent %n %n", Qv::fs32(event.typeId), event.typeName);
    Standins::recordCall(call);
    ScopedLock<PLock> lock(m_Lock);
    // The record keeps the latest events only, so a long run does not grow it.
    while (m_RecordedEvents.getCount() >= kMaxRecordedEvents)
        m_RecordedEvents.removeAt(0);
    m_RecordedEvents.add(event);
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

void GameServerTelemetry::SendEvent(const GameServerEvent& event)
{
    const int typeId = event.GetType().GetId();
    const Qv::u32 number = TakeEventNumber(typeId);
    if (!IsRecordingEvents())
        return;
    RCOReference<WriteBuffer> bytes(new WriteBuffer(event.GetDataSize()));
    event.Write(number, *bytes);
    ReadBuffer in{PPtr<WriteBuffer>(bytes)};
    GameServerEventRecord read;
    if (!read.Read(in))
        return;
    RecordedEvent recorded;
    recorded.typeId = typeId;
    recorded.typeName = event.GetType().GetName();
    recorded.category = event.GetType().GetCategory();
    recorded.number = read.number;
    recorded.timeStamp = read.timeStamp;
    recorded.parameters = read.parameters;
    KeepRecordedEvent(recorded);
}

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
    group.SetConnectionType(GetConnectionType());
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
