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

// Keeps the registry of live parameters and turns a title configuration into their values.
// Parameters are stored as plain pointers in two maps, by name and by id, and the getters look one
// up by name, check its type and fall back to the caller's default. OnConfigChanged merges the
// configuration's two text maps, hands each registered parameter its text, raises the change event
// and then has UpdateParameters reread the tunables used by the sending code. m_Lock guards all
// this and is taken again in nested calls, so it must stay re-entrant.
template<class P>
const P* TypedParameter(const GameServerParameterBase* parameter, GameServerParameterBase::Type type)
{
    // static_cast checks nothing, so the type tag has to match first. A parameter of another type
    // counts as missing.
    if (!parameter || parameter->GetType() != type)
        return nullptr;
    return static_cast<const P*>(parameter);
}

// A tunable in seconds: the float value + 0.5, truncated; a value that is not
// finite or does not fit 32 bits keeps the default.
Qv::s32 RoundedSeconds(const char* name, float value, Qv::s32 defaultValue)
{
    // 2.5 becomes 3.0 and gives 3; 2.4 becomes 2.9 and gives 2. Truncation goes towards zero, so
    // -2.5 gives -2.
    const double rounded = std::trunc(static_cast<double>(value) + 0.5);
    // The bounds are compared as double, which holds INT_MAX exactly; float would round it up and
    // let 2147483648 through to an undefined conversion.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX)) {
        log_telemetry.log_(Qv::LogWarning, "%n is out of range; %n applies", Qv::PureString(name), defaultValue);
        return defaultValue;
    }
    return static_cast<Qv::s32>(rounded);
}

} // namespace

void GameServerTelemetry::RegisterParameter(GameServerParameterBase& parameter)
{
    ScopedLock<PLock> lock(m_Lock);
    // A later parameter of the same name replaces the earlier entry. The maps own nothing, so a
    // parameter must be unregistered before it is destroyed.
    m_ParametersByName[parameter.GetName()] = &parameter;
    m_ParametersByID[static_cast<Qv::u16>(parameter.GetId())] = &parameter;
}

void GameServerTelemetry::UnregisterParameter(GameServerParameterBase& parameter)
{
    ScopedLock<PLock> lock(m_Lock);
    GameServerParameterBase** byName = m_ParametersByName.FindValue(parameter.GetName());
    // If another parameter has since taken this name, the entry is no longer ours and must stay.
    // The id map is checked separately, as the two can differ.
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
    // Held across both the lookup and Get, so the parameter cannot be unregistered between them.
    ScopedLock<PLock> lock(m_Lock);
    const GameServerIntParameter* parameter = TypedParameter<GameServerIntParameter>(GetParameter(name), GameServerParameterBase::TypeInt);
    return parameter ? parameter->Get() : defaultValue;
}

float GameServerTelemetry::GetFloatParameterValue(const Qv::PureString& name, float defaultValue) const
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerFloatParameter* parameter = TypedParameter<GameServerFloatParameter>(GetParameter(name), GameServerParameterBase::TypeFloat);
    return parameter ? parameter->Get() : defaultValue;
}

Qv::String GameServerTelemetry::GetStrParameterValue(const Qv::PureString& name, const Qv::PureString& defaultValue) const
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerStrParameter* parameter = TypedParameter<GameServerStrParameter>(GetParameter(name), GameServerParameterBase::TypeStr);
    return parameter ? parameter->Get() : Qv::String(defaultValue);
}

bool GameServerTelemetry::GetBoolParameterValue(const Qv::PureString& name, bool defaultValue) const
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerBoolParameter* parameter = TypedParameter<GameServerBoolParameter>(GetParameter(name), GameServerParameterBase::TypeBool);
    return parameter ? parameter->Get() : defaultValue;
}

GameServerFloatParameter* GameServerTelemetry::GetFloatParameter(const Qv::PureString& name) const
{
    // The const_cast only removes the const that TypedParameter adds; the registry stores
    // non-const pointers.
    return const_cast<GameServerFloatParameter*>(TypedParameter<GameServerFloatParameter>(GetParameter(name), GameServerParameterBase::TypeFloat));
}

void GameServerTelemetry::OnConfigChanged(eTitleConfigSource source)
{
    ScopedLock<PLock> lock(m_Lock);
    RCOReference<TelemetryClientSection> client =
        m_Config.GetSection<TelemetryClientSection>(Qv::PureString("TelemetryClient"));
    // Without the section nothing changes: no source, no version, no event.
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
    // Parameters registered by a handler during this loop get no text in this pass. The snapshot
    // holds bare pointers, so no handler may destroy a parameter still to come.
    for (GameServerParameterBase* parameter : parameters) {
        const Qv::ConstString* text = nullptr;
        // A parameter X with dim 3 looks for "X:3" first and takes "X" if that is missing or
        // empty. An empty text under the plain name is passed on as found, and null means neither
        // key exists.
        if (parameter->HasDim()) {
            Qv::EmbeddedString<1024> key;
            key.format("%n:%n", parameter->GetName(), static_cast<Qv::s32>(parameter->GetDim()));
            text = merged.FindValue(Qv::ConstString(key.view()));
            if (text && text->isEmpty())
                text = nullptr;
        }
        if (!text)
            text = merged.FindValue(Qv::ConstString(parameter->GetName()));
        ApplyParameterText(*parameter, text, source);
    }
    // Raised after the loop, so every parameter in one pass gets the same number, one below what
    // the event's handlers find.
    ++m_ConfigVersion;

    const Serializer copy = m_Config;
    m_ConfigChangedEvent.Trigger(copy, source);
    // Must follow the loop, since the tunables are read from the values just applied. Handlers of
    // the event above still see the old tunables.
    UpdateParameters();
}

void GameServerTelemetry::ApplyParameterText(GameServerParameterBase& parameter, const Qv::PureString* text,
                                             eTitleConfigSource source)
{
    // Only the local source initializes the cache; any other source updates it.
    if (source == eTitleConfigSource_Local)
        parameter.InitializeCache(text, m_ConfigVersion);
    else
        parameter.UpdateCache(text, m_ConfigVersion);
}

void GameServerTelemetry::ReportAllParameters()
{
    ScopedLock<PLock> lock(m_Lock);
    // This walks the live map, not a snapshot, so CreateTelemetryEvent must not register or
    // unregister parameters.
    HashMap<Qv::String, GameServerParameterBase*>::ConstIterator it(m_ParametersByName);
    while (it.Next())
        it.GetValue()->CreateTelemetryEvent();
}

void GameServerTelemetry::UpdateParameters()
{
    // A limit of nothing (or one past 32 bits) would hold back every event
    // for good: the default applies.
    const long long queueKB = GetIntParameterValue(Qv::PureString("SQ_max_queue_size_kb"), 1024);
    // 2048 is kept, while 0 and 3000000000 both give 1024.
    m_MaxQueueSizeKB = queueKB > 0 && queueKB <= INT_MAX ? static_cast<Qv::s32>(queueKB) : 1024;
    if (m_MaxQueueSizeKB != queueKB)
        log_telemetry.log_(Qv::LogWarning, "SQ_max_queue_size_kb %n is out of range; %n applies",
                           static_cast<Qv::s64>(queueKB), m_MaxQueueSizeKB);
    m_SendTimeout =
        RoundedSeconds("SQ_send_timeout_sec", GetFloatParameterValue(Qv::PureString("SQ_send_timeout_sec"), 30.0f), 30);
    // A group message (its 34 bytes of framing and head and the data) must
    // fit one frame of the connection with room for its padding.
    const long long packetSize = GetIntParameterValue(Qv::PureString("SQ_packet_size_b"), 10240);
    // 65485, the same as kMaxPacketSize in the sending code; change both together.
    const long long largest = 65535 - 34 - 16;
    // Clamped rather than set to the default: 70000 gives 65485 and -5 gives 0. A new size applies
    // from the next event buffer opened.
    m_PacketSize = static_cast<Qv::s32>(packetSize < 0 ? 0 : (packetSize > largest ? largest : packetSize));
    if (m_PacketSize != packetSize)
        log_telemetry.log_(Qv::LogWarning, "SQ_packet_size_b %n is out of range; %n applies",
                           static_cast<Qv::s64>(packetSize), m_PacketSize);
    m_ForceStateSendFreq = RoundedSeconds(
        "Force_state_send_freq_sec", GetFloatParameterValue(Qv::PureString("Force_state_send_freq_sec"), 86400.0f),
        86400);
    // SendData restarts its countdown from this value, and unforced sending waits for it only once
    // the head group has failed twice.
    m_ResendDelay =
        RoundedSeconds("Resend_delay_sec", GetFloatParameterValue(Qv::PureString("Resend_delay_sec"), 5.0f), 5);
}

} // namespace PlatformLib
