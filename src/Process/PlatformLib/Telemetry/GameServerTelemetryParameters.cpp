// The telemetry service's parameter registry, its typed getters, the
// application of a title configuration to every parameter and the tunables
// the service reads from parameters.
#include <cmath>
#include <climits>

#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace PlatformLib {

namespace {

template<class T>
const GameServerParameter<T>* TypedParameter(const GameServerParameterBase* parameter)
{
    if (!parameter || parameter->GetType() != GameServerParameterType<T>::value)
        return nullptr;
    return static_cast<const GameServerParameter<T>*>(parameter);
}

// A tunable in seconds: the float value + 0.5, truncated; a value that is not
// finite or does not fit 32 bits keeps the default.
Qv::s32 RoundedSeconds(const char* name, float value, Qv::s32 defaultValue)
{
    const double rounded = std::trunc(static_cast<double>(value) + 0.5);
    if (!std::isfinite(rounded) || rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX)) {
        log_telemetry.log_(Qv::LogWarning, "%n is out of range; %n applies", Qv::PureString(name), defaultValue);
        return defaultValue;
    }
    return static_cast<Qv::s32>(rounded);
}

// The plain typed parse of a configured text into a parameter.
bool ParseInto(GameServerParameterBase& parameter, const Qv::PureString& text)
{
    switch (parameter.GetType()) {
    case GameServerParameterBase::TypeInt: {
        if (!text.isS64())
            return false;
        auto& typed = static_cast<GameServerIntParameter&>(parameter);
        const long long value = text.asS64();
        if (typed.Get() == value)
            return false;
        typed.Set(value);
        return true;
    }
    case GameServerParameterBase::TypeFloat: {
        if (!text.isFloat())
            return false;
        auto& typed = static_cast<GameServerFloatParameter&>(parameter);
        const float value = text.asFloat();
        if (typed.Get() == value)
            return false;
        typed.Set(value);
        return true;
    }
    case GameServerParameterBase::TypeBool: {
        bool value = false;
        if (text.compareIgnoreCase("true") == 0 || text == Qv::PureString("1"))
            value = true;
        else if (text.compareIgnoreCase("false") == 0 || text == Qv::PureString("0"))
            value = false;
        else
            return false;
        auto& typed = static_cast<GameServerBoolParameter&>(parameter);
        if (typed.Get() == value)
            return false;
        typed.Set(value);
        return true;
    }
    case GameServerParameterBase::TypeStr: {
        auto& typed = static_cast<GameServerStrParameter&>(parameter);
        if (typed.Get() == text)
            return false;
        typed.Set(Qv::String(text));
        return true;
    }
    }
    return false;
}

} // namespace

void GameServerTelemetry::RegisterParameter(GameServerParameterBase& parameter)
{
    ScopedLock<PLock> lock(m_Lock);
    m_ParametersByName[parameter.GetName()] = &parameter;
    m_ParametersByID[static_cast<Qv::u16>(parameter.GetId())] = &parameter;
}

void GameServerTelemetry::UnregisterParameter(GameServerParameterBase& parameter)
{
    ScopedLock<PLock> lock(m_Lock);
    GameServerParameterBase** byName = m_ParametersByName.FindValue(parameter.GetName());
    if (byName && *byName == &parameter)
        m_ParametersByName.Remove(parameter.GetName());
    const Qv::u16 id = static_cast<Qv::u16>(parameter.GetId());
    GameServerParameterBase** byID = m_ParametersByID.FindValue(id);
    if (byID && *byID == &parameter)
        m_ParametersByID.Remove(id);
}

GameServerParameterBase* GameServerTelemetry::GetParameter(const Qv::PureString& name) const
{
    ScopedLock<PLock> lock(m_Lock);
    GameServerParameterBase* const* found = m_ParametersByName.FindValue(Qv::String(name));
    return found ? *found : nullptr;
}

long long GameServerTelemetry::GetIntParameterValue(const Qv::PureString& name, long long defaultValue) const
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerIntParameter* parameter = TypedParameter<long long>(GetParameter(name));
    return parameter ? parameter->Get() : defaultValue;
}

float GameServerTelemetry::GetFloatParameterValue(const Qv::PureString& name, float defaultValue) const
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerFloatParameter* parameter = TypedParameter<float>(GetParameter(name));
    return parameter ? parameter->Get() : defaultValue;
}

Qv::String GameServerTelemetry::GetStrParameterValue(const Qv::PureString& name, const Qv::PureString& defaultValue) const
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerStrParameter* parameter = TypedParameter<Qv::String>(GetParameter(name));
    return parameter ? parameter->Get() : Qv::String(defaultValue);
}

bool GameServerTelemetry::GetBoolParameterValue(const Qv::PureString& name, bool defaultValue) const
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerBoolParameter* parameter = TypedParameter<bool>(GetParameter(name));
    return parameter ? parameter->Get() : defaultValue;
}

GameServerFloatParameter* GameServerTelemetry::GetFloatParameter(const Qv::PureString& name) const
{
    return const_cast<GameServerFloatParameter*>(TypedParameter<float>(GetParameter(name)));
}

void GameServerTelemetry::OnConfigChanged(eTitleConfigSource source)
{
    ScopedLock<PLock> lock(m_Lock);
    RCOReference<TelemetryClientSection> client =
        m_Config.GetSection<TelemetryClientSection>(Qv::PureString("TelemetryClient"));
    if (!client)
        return;
    m_ConfigSource = source;

    // GameParameters first; a SystemParameters entry replaces one of the
    // same key.
    TelemetryTextMap merged(32);
    for (const TelemetryTextMap* map : {&client->GetGameParameters(), &client->GetSystemParameters()}) {
        TelemetryTextMap::ConstIterator it(*map);
        while (it.Next())
            merged[it.GetKey()] = it.GetValue();
    }

    // A handler of a change may register parameters: walk a snapshot.
    Qv::DynamicArray<GameServerParameterBase*> parameters;
    {
        HashMap<Qv::String, GameServerParameterBase*>::ConstIterator it(m_ParametersByName);
        while (it.Next())
            parameters.add(it.GetValue());
    }
    for (GameServerParameterBase* parameter : parameters) {
        const Qv::ConstString* text = nullptr;
        if (parameter->GetQualifier() != NoDim) {
            Qv::EmbeddedString<1024> key;
            key.format("%n:%n", parameter->GetName(), static_cast<Qv::s32>(parameter->GetQualifier()));
            text = merged.FindValue(Qv::ConstString(key.view()));
            if (text && text->isEmpty())
                text = nullptr;
        }
        if (!text)
            text = merged.FindValue(Qv::ConstString(parameter->GetName()));
        ApplyParameterText(*parameter, text, source);
    }
    ++m_ConfigVersion;

    const Serializer copy = m_Config;
    m_ConfigChangedEvent.Trigger(copy, source);
    UpdateParameters();
}

void GameServerTelemetry::ApplyParameterText(GameServerParameterBase& parameter, const Qv::PureString* text,
                                             eTitleConfigSource source)
{
    if (!text)
        return;
    const bool changed = ParseInto(parameter, *text);
    if (changed)
        m_ParameterChangedEvent.Trigger(Qv::PureString(parameter.GetName()), &parameter);
}

void GameServerTelemetry::ReportAllParameters() {}

void GameServerTelemetry::UpdateParameters()
{
    m_MaxQueueSizeKB =
        static_cast<Qv::s32>(GetIntParameterValue(Qv::PureString("SQ_max_queue_size_kb"), 1024));
    m_SendTimeout =
        RoundedSeconds("SQ_send_timeout_sec", GetFloatParameterValue(Qv::PureString("SQ_send_timeout_sec"), 30.0f), 30);
    // A group message (its 34 bytes of framing and head and the data) must
    // fit one frame of the connection with room for its padding.
    const long long packetSize = GetIntParameterValue(Qv::PureString("SQ_packet_size_b"), 10240);
    const long long largest = 65535 - 34 - 16;
    m_PacketSize = static_cast<Qv::s32>(packetSize < 0 ? 0 : (packetSize > largest ? largest : packetSize));
    if (m_PacketSize != packetSize)
        log_telemetry.log_(Qv::LogWarning, "SQ_packet_size_b %n is out of range; %n applies",
                           static_cast<Qv::s64>(packetSize), m_PacketSize);
    m_ForceStateSendFreq = RoundedSeconds(
        "Force_state_send_freq_sec", GetFloatParameterValue(Qv::PureString("Force_state_send_freq_sec"), 86400.0f),
        86400);
    m_ResendDelay =
        RoundedSeconds("Resend_delay_sec", GetFloatParameterValue(Qv::PureString("Resend_delay_sec"), 5.0f), 5);
}

} // namespace PlatformLib
