#pragma once
// Stand-in of the telemetry client as the table host uses it: the server
// parameters, held in a local map with their compiled-in defaults (no server
// ever changes them, tests may), and the telemetry events, recorded instead
// of queued for sending.
#include <climits>

#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Standins/Telemetry/GameServerState.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

template<class Sig>
class Event;

class GameServerTelemetry {
public:
    // Fired with the name and the parameter when a server parameter changes
    // (no server changes them here; tests fire it).
    Event<void(const Qv::PureString&, GameServerParameterBase*)>& GetParameterChangedEvent();

    // One event as it was written for sending, read back from its bytes.
    struct RecordedEvent {
        int typeId = 0;
        Qv::String typeName;
        Qv::String category;
        Qv::u32 number = 0;
        Qv::s64 timeStamp = 0;
        Qv::DynamicArray<GameServerEventValue> parameters; // every tagged sub-value
    };

    // The one service, made on first use.
    static GameServerTelemetry* Get();

    // The parameter of that name, or null.
    GameServerParameterBase* GetParameter(const Qv::PureString& name) const;
    void RegisterParameter(GameServerParameterBase& parameter);
    void UnregisterParameter(GameServerParameterBase& parameter);
    // Event types, in the order they registered; the first of a name wins.
    void RegisterEventType(const GameServerEventType& type);
    const GameServerEventType* GetEventTypeByName(const Qv::PureString& name) const;

    // The value of the text parameter of that name, or the default when
    // there is no text parameter of that name.
    Qv::String GetStrParameterValue(const Qv::PureString& name, const Qv::PureString& defaultValue) const;
    // The value of the integer parameter of that name, or the default when
    // there is no integer parameter of that name.
    long long GetIntParameterValue(const Qv::PureString& name, long long defaultValue) const;
    // The text state of that name, or null.
    GameServerStrState* FindStrState(const Qv::PureString& name) const;
    void RegisterStrState(GameServerStrState& state);
    void UnregisterStrState(GameServerStrState& state);
    // The text-state collection of that name ("SYSID3", the hashed account
    // ids), or null.
    GameServerStateCollection* GetStrCollectionState(const Qv::PureString& name) const;

    // An event of the type of that name with up to 20 values; nothing when
    // no type of that name registered.
    template<class... P>
    void CreateEvent(const Qv::PureString& typeName, const P&... parameters)
    {
        if (const GameServerEventType* type = GetEventTypeByName(typeName))
            GameServerEvent event(*type, parameters...);
    }
    // Writes the event for sending (what an event's constructor calls).
    void SendEvent(const GameServerEvent& event);

    // Test hook: while on, every event written for sending is read back from
    // its bytes and kept, the latest kMaxRecordedEvents of them.
    static constexpr int kMaxRecordedEvents = 1024;
    void SetEventRecording(bool on);
    // The kept events (a copy), oldest first.
    Qv::DynamicArray<RecordedEvent> GetRecordedEvents() const;
    void ClearRecordedEvents();

    // What SendEvent uses here: the next number of the type's events, and
    // the record keeping.
    Qv::u32 TakeEventNumber(int typeId);
    bool IsRecordingEvents() const;
    void KeepRecordedEvent(const RecordedEvent& event);

private:
    GameServerTelemetry();
    struct State;
    State* m_State;
};

// The service is also reached as the platform's singleton.
template<class T>
class Singleton;
template<>
class Singleton<GameServerTelemetry> {
public:
    static GameServerTelemetry* Get() { return GameServerTelemetry::Get(); }
};

// The server parameters the table host reads, each made on first use with
// its default.
namespace GameServerTelemetryParameters {
// The smallest 32-bit integer as qualifier registers a parameter with the
// telemetry service as it is made.
inline constexpr int kRegisterAtOnce = INT_MIN;
// "PorszivoFactor" (float, 1.0).
GameServerFloatParameter& ParameterPorszivoFactor();
// "BT_BallTrackinEnabled2" (text, empty): the table ids with ball tracking,
// separated by commas.
GameServerStrParameter& ParameterBT_BallTrackinEnabled2();
// "BT_BallTrackinLength" (integer, 1000): frames per ball-tracking segment.
GameServerIntParameter& ParameterBT_BallTrackinLength();
// "Game_config_url" (text, empty: nothing is fetched): the address of the
// newest title configuration. No server delivers parameters yet, so it is a
// setting of the program that tests and the demo set.
GameServerStrParameter& ParameterGame_config_url();
} // namespace GameServerTelemetryParameters

} // namespace PlatformLib
