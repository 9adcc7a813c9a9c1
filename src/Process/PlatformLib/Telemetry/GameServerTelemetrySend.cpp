// The sending half of the telemetry service: events are written into the
// open event buffer, a full buffer is closed into a group at the tail of the
// send queue, the head group goes to the game server on channel 'M' and
// leaves the queue when the server acknowledges it (or after its 17th
// failure).
//
// Event buffers are stretches of the 64 KiB pages of m_EventBuffers; a group
// shares its buffer, and the ring's bytes in use (what queued groups and the
// open buffer hold) bound the queue. The ring takes back the space of
// acknowledged groups before every comparison with the limit, so closing
// resumes once the server has caught up.
//
// Only one group is in flight. A group's "Hash" is computed again after every
// change of its head, so the server can check every group it receives.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Time.h"
#include "base/format.h"

namespace PlatformLib {

namespace {

// The telemetry format version in front of every group message.
constexpr Qv::u8 kGroupMessageVersion = 12;
// A group failing more often than this is dropped at its next failure.
constexpr int kMaxRetries = 15;
// A gap longer than this between two send checks: the program was away.
constexpr double kLongGap = 10.0;
// After such a gap the next unforced sending waits this long.
constexpr double kHoldAfterGap = 1.0;
// The largest open buffer whose group still fits one frame of the link
// (34 bytes of message head and the link's padding beside it).
constexpr int kMaxPacketSize = 65485;

// Bytes the buffer can still take without growing.
int FreeRoom(const WriteBuffer* buffer)
{
    return buffer ? buffer->GetMaxLength() - buffer->GetWritePosition() : 0;
}

// The head group of the queue, or null when it is empty; the caller holds
// the telemetry lock.
TelemetryDataSectionClient* Head(TelemetrySendQueue& queue)
{
    if (queue.IsEmpty())
        return nullptr;
    TelemetrySendQueue::Iterator it(&queue);
    it.First();
    return &it.GetValue();
}

// The open buffer's size: the configured packet size within what one frame
// of the link carries.
int EventBufferSize(int packetSize)
{
    return packetSize < 0 ? 0 : (packetSize > kMaxPacketSize ? kMaxPacketSize : packetSize);
}

// The low 16 bits of the number the connection was opened with; 0 (filled
// in at sending) while there is no connection or it has not been opened with
// a number yet (-1).
Qv::u16 TelemetryVersionOf(const GameServerConnection* connection)
{
    if (!connection || connection->GetParams().m_MetricVersion < 0)
        return 0;
    return Qv::u16(connection->GetParams().m_MetricVersion);
}

// Test hook: the event just written, read back from its bytes.
void RecordWrittenEvent(GameServerTelemetry& service, const GameServerEventType& type, const char* bytes, int length)
{
    ReadBuffer in = ReadBuffer::Attach(bytes, length);
    GameServerEventRecord read;
    if (!read.Read(in))
        return;
    GameServerTelemetry::RecordedEvent recorded;
    recorded.typeId = type.GetId();
    recorded.typeName = type.GetName();
    recorded.category = type.GetCategory();
    recorded.number = read.number;
    recorded.timeStamp = read.timeStamp;
    recorded.parameters = read.parameters;
    service.KeepRecordedEvent(recorded);
}

} // namespace

void GameServerTelemetry::SendEvent(const GameServerEvent& event)
{
    ScopedLock<PLock> lock(m_Lock);
    const int size = event.GetDataSize();
    // A state read from a file may come without an open buffer: without
    // one no event could ever be written again. Events it counted are gone
    // (the server sees the gap in "PreviousEvents").
    if (!m_State.GetEventBuffer()) {
        m_State.SetEventNum(0);
        m_State.SetEventBuffer(m_EventBuffers.GetBuffer(EventBufferSize(m_PacketSize), 1));
    }
    if (FreeRoom(m_State.GetEventBuffer().Get()) < size)
        AddEventsToSendQueue();
    WriteBuffer* open = m_State.GetEventBuffer().Get();
    // Too large for an empty buffer, or the queue at its limit: dropped.
    if (FreeRoom(open) < size)
        return;

    const Qv::u32 number = TakeEventNumber(event.GetType().GetId());
    const int start = open->GetWritePosition();
    event.Write(number, *open);
    m_State.SetEventNum(Qv::u16(m_State.GetEventNum() + 1));
    m_State.SetNextEventID(m_State.GetNextEventID() + 1);
    if (m_RecordingEvents)
        RecordWrittenEvent(*this, event.GetType(), open->GetData() + start, open->GetWritePosition() - start);
}

void GameServerTelemetry::AddEventsToSendQueue()
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_State.GetEventNum() == 0)
        return;
    // What acknowledged groups let go counts as free before the comparison.
    m_EventBuffers.CollectGarbage();
    const Qv::s64 limit = Qv::s64(m_MaxQueueSizeKB) * 1024;
    if (limit <= 0 || m_EventBuffers.GetBytesInUse() >= Qv::u64(limit))
        return;

    TelemetryDataSectionClient group;
    group.SetGroupID(m_State.GetNextGroupID());
    group.SetRetryCount(0);
    group.SetUserID(GetCurrentUserID());
    group.SetTelemetryVersion(TelemetryVersionOf(Connection()));
    group.SetConnectionType(GetConnectionType());
    group.SetPreviousEvents(m_State.GetPreviousEvents());
    group.SetEventNum(m_State.GetEventNum());
    group.SetData(RCOReference<DataBuffer>(m_State.GetEventBuffer().Get()));
    group.SetSectionHash();
    m_State.GetSendQueue().Push(group);

    m_State.SetPreviousEvents(m_State.GetNextEventID());
    m_State.SetNextGroupID(m_State.GetNextGroupID() + 1);
    m_State.SetEventBuffer(m_EventBuffers.GetBuffer(EventBufferSize(m_PacketSize), 1));
    m_State.SetEventNum(0);
}

void GameServerTelemetry::FitRestoredQueue()
{
    ScopedLock<PLock> lock(m_Lock);
    TelemetrySendQueue& queue = m_State.GetSendQueue();
    const auto bytesOf = [](const TelemetryDataSectionClient& group) {
        return group.GetData() ? Qv::s64(group.GetData()->GetLength()) : Qv::s64(0);
    };
    Qv::s64 held = 0;
    TelemetrySendQueue::Iterator it(&queue);
    for (bool more = it.First(); more && it.IsValid(); more = it.Next())
        held += bytesOf(it.GetValue());

    // As while running: the queued groups stay below the limit.
    const Qv::s64 limit = Qv::s64(m_MaxQueueSizeKB) * 1024;
    int dropped = 0;
    while (!queue.IsEmpty() && held >= limit) {
        held -= bytesOf(*Head(queue));
        queue.Pop();
        ++dropped;
    }
    if (dropped > 0)
        log_telemetry.log_(Qv::LogWarning, "telemetry: the stored queue is over its limit of %n KiB; its %n oldest "
                           "groups are dropped", m_MaxQueueSizeKB, dropped);

    // Into the ring, which counts what it holds.
    TelemetrySendQueue::Iterator group(&queue);
    for (bool more = group.First(); more && group.IsValid(); more = group.Next()) {
        const RCOReference<DataBuffer> data = group.GetValue().GetData();
        if (!data)
            continue;
        RCOReference<WriteBuffer> piece = m_EventBuffers.GetBuffer(data->GetLength(), 1);
        if (data->GetLength() > 0)
            piece->Write(data->GetLength(), data->GetData());
        group.GetValue().SetData(RCOReference<DataBuffer>(piece.Get()));
    }
    if (const RCOReference<WriteBuffer> open = m_State.GetEventBuffer()) {
        RCOReference<WriteBuffer> piece = m_EventBuffers.GetBuffer(open->GetMaxLength(), 1);
        if (open->GetLength() > 0)
            piece->Write(open->GetLength(), open->GetData());
        piece->SetWritePosition(open->GetWritePosition());
        m_State.SetEventBuffer(piece);
    }
    m_EventBuffers.CollectGarbage();
}

void GameServerTelemetry::CheckSendData(bool force)
{
    ScopedLock<PLock> lock(m_Lock);
    const double now = Time::GetTime();
    const double gap = now - m_LastCheckTime;
    m_LastCheckTime = now;
    m_ResendDelayLeft -= gap;

    if (!m_SendingEnabled || m_WaitingForAck)
        return;
    GameServerConnection* connection = Connection();
    if (!connection)
        return;
    const eGameServerConnectionState state = connection->GetConnectionState();
    if (state != eGameServerConnectionState_Connected && state != eGameServerConnectionState_SignedIn)
        return;
    if (connection->IsSending())
        return;
    TelemetrySendQueue& queue = m_State.GetSendQueue();
    if (m_State.GetEventNum() == 0 && queue.IsEmpty())
        return;

    if (force) {
        SendData();
        return;
    }
    if (gap > kLongGap) {
        m_SendHold = kHoldAfterGap;
        return;
    }
    m_SendHold -= gap;
    if (!(now - m_LastAckTime > double(m_SendTimeout) || !queue.IsEmpty()))
        return;
    if (m_SendHold >= 0.0)
        return;
    const TelemetryDataSectionClient* head = Head(queue);
    if (!head || head->GetRetryCount() < 2 || m_ResendDelayLeft <= 0.0)
        SendData();
}

int GameServerTelemetry::SendData()
{
    ScopedLock<PLock> lock(m_Lock);
    TelemetrySendQueue& queue = m_State.GetSendQueue();
    if (queue.IsEmpty())
        AddEventsToSendQueue();
    TelemetryDataSectionClient* head = Head(queue);
    if (!head)
        return 0;
    if (head->GetEventNum() == 0) {
        queue.Pop();
        m_EventBuffers.CollectGarbage();
        return 0;
    }

    // A group closed before sign-in (or before the connection knew its
    // number) takes what is known now; its hash follows the change.
    bool changed = false;
    if (head->GetUserID() == 0) {
        head->SetUserID(GetCurrentUserID());
        changed = true;
    }
    if (head->GetTelemetryVersion() == 0) {
        head->SetTelemetryVersion(TelemetryVersionOf(Connection()));
        changed = true;
    }
    if (changed)
        head->SetSectionHash();

    RCOReference<WriteBuffer> message = CreateSendBuffer(eTelemetryServerCommand_Data, head->GetDataSize() + 1);
    message->WriteUInt8(kGroupMessageVersion);
    head->Write(*message);
    const int length = message->GetLength();
    GameServerChannel::Send(message);
    m_WaitingForAck = true;
    m_ResendDelayLeft = double(m_ResendDelay);
    return length;
}

RCOReference<WriteBuffer> GameServerTelemetry::CreateSendBuffer(eTelemetryServerCommand command, int size)
{
    RCOReference<WriteBuffer> buffer = GameServerChannel::CreateSendBuffer(size + 1);
    buffer->WriteUInt8(command);
    return buffer;
}

void GameServerTelemetry::ProcessDataAck(ReadBuffer& in)
{
    ScopedLock<PLock> lock(m_Lock);
    m_WaitingForAck = false;
    m_LastAckTime = Time::GetTime();
    const Qv::u8 status = in.GetRemaining() > 0 ? in.ReadUInt8() : Qv::u8(0);
    if (status == 0) {
        FinishSend(in.GetRemaining() >= 4 ? in.ReadUInt32() : 0xFFFFFFFFu);
        return;
    }
    TelemetryDataSectionClient* head = Head(m_State.GetSendQueue());
    if (!head)
        return;
    if (head->GetRetryCount() > kMaxRetries) {
        FinishSend(head->GetGroupID());
        return;
    }
    head->SetRetryCount(Qv::u8(head->GetRetryCount() + 1));
    head->SetSectionHash();
}

void GameServerTelemetry::FinishSend(Qv::u32 groupID)
{
    ScopedLock<PLock> lock(m_Lock);
    TelemetrySendQueue& queue = m_State.GetSendQueue();
    const TelemetryDataSectionClient* head = Head(queue);
    if (!head || head->GetGroupID() != groupID)
        return;
    queue.Pop();
    m_EventBuffers.CollectGarbage();
}

void GameServerTelemetry::UpdateEventGroups()
{
    ScopedLock<PLock> lock(m_Lock);
    TelemetrySendQueue& queue = m_State.GetSendQueue();
    const Qv::u64 user = GetCurrentUserID();
    TelemetrySendQueue::Iterator it(&queue);
    bool first = it.First();
    for (; it.IsValid(); it.Next(), first = false) {
        // The group on its way is left as it went.
        if (first && m_WaitingForAck)
            continue;
        TelemetryDataSectionClient& group = it.GetValue();
        if (group.GetUserID() != 0)
            continue;
        group.SetUserID(user);
        group.SetSectionHash();
    }
}

// ---------------------------------------------------------------- event types

void GameServerTelemetry::RegisterEventType(const GameServerEventType& type)
{
    // Types are made on whichever thread first asks for them, while events
    // of other types may be written: the numbers are guarded.
    ScopedLock<PLock> lock(m_Lock);
    m_EventTypes.add(&type);
    m_State.GetEventIDMap()[Qv::u32(type.GetId())] = 0;
}

const GameServerEventType* GameServerTelemetry::GetEventTypeByName(const Qv::PureString& name) const
{
    ScopedLock<PLock> lock(m_Lock);
    for (const GameServerEventType* type : m_EventTypes)
        if (type->GetName() == name)
            return type;
    return nullptr;
}

Qv::u32 GameServerTelemetry::TakeEventNumber(int typeId)
{
    ScopedLock<PLock> lock(m_Lock);
    Qv::u32& next = m_State.GetEventIDMap()[Qv::u32(typeId)]; // a type not seen yet starts at 0
    return next++;
}

// ---------------------------------------------------------------- recording hook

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
    ScopedLock<PLock> lock(m_Lock);
    // The latest events only, so a long run does not grow the record.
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

} // namespace PlatformLib
