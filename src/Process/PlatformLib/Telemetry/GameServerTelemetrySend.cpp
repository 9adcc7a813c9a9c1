// The sending half of the telemetry service: events into the event buffer.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Standins/GameServerTelemetry.h"

namespace PlatformLib {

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

} // namespace PlatformLib
