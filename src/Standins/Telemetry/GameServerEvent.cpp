/*
 * Connects event types and events to the telemetry service: a type registers itself while it
 * lives, an event passes its values on during construction and keeps none, and a parameter writes
 * itself as a tag followed by its value.
 */
#include "Standins/Telemetry/GameServerEvent.h"

#include <cmath>

#include "Process/PlatformLib/DataBuffer.h"
#include "Standins/GameServerTelemetry.h"

namespace PlatformLib {

GameServerEventType::GameServerEventType(int id, const Qv::PureString& name, const Qv::PureString& group)
    : m_Id(id), m_Name(name), m_Group(group)
{
    GameServerTelemetry::Get()->RegisterEventType(*this);
}

GameServerEventType::~GameServerEventType()
{
    // Runs before the members are destroyed, so the service still sees a whole object.
    GameServerTelemetry::Get()->UnregisterEventType(*this);
}

void GameServerEventParameter::Write(WriteBuffer& out) const
{
    switch (m_Kind) {
    case KindInt:
        out.WriteUInt8(KindInt);
        out.WriteInt64(m_Int);
        break;
    case KindFloat:
        out.WriteUInt8(KindFloat);
        // NaN and infinities become 0; 1.5 is written unchanged.
        out.WriteFloat32(std::isfinite(m_Float) ? m_Float : 0.0f);
        break;
    case KindText:
        out.WriteUInt8(KindText);
        out.WriteQvString2L(m_Text);
        break;
    }
}

GameServerEvent::GameServerEvent(const GameServerEventType& type, int count, const GameServerEventParameter* parameters)
{
    Hand(type, count, parameters);
}

void GameServerEvent::Hand(const GameServerEventType& type, int count, const GameServerEventParameter* parameters)
{
    GameServerTelemetry::Get()->Record(type, count, parameters);
}

} // namespace PlatformLib
