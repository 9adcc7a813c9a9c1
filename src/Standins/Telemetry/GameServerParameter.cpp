/*
 * Ties a parameter's registration with the telemetry service to its lifetime.
 */
#include "Standins/Telemetry/GameServerParameter.h"

#include "Standins/GameServerTelemetry.h"

namespace PlatformLib {

GameServerParameterBase::GameServerParameterBase(const Qv::PureString& name, int id, int qualifier, Type type)
    : m_Name(name), m_Id(id), m_Qualifier(qualifier), m_Type(type)
{
    // Runs before the derived class has set its default and value, so registration must not read
    // them.
    GameServerTelemetry::Get()->RegisterParameter(*this);
}

GameServerParameterBase::~GameServerParameterBase()
{
    GameServerTelemetry::Get()->UnregisterParameter(*this);
}

} // namespace PlatformLib
