#pragma once
// The telemetry catalogue: the game's telemetry states, server parameters and
// event types, each reached through a getter without arguments.
//
//   PlatformLib::GameServerTelemetryStates::State<Name>()
//   PlatformLib::GameServerTelemetryParameters::Parameter<Name>()
//   PlatformLib::GameServer<Name>Event::GetType()
//
// The whole catalogue is one object built on the first call of any getter (or
// of InitTelemetry, the first step of the engine's start-up), so every state,
// parameter and type registers with the telemetry service in one fixed order,
// whichever getter runs first. After that a getter is a guard test and an
// address: no lock, no allocation. The objects live until the process exits.
//
// The rows themselves are in TelemetryCatalogueTables.h.
#include <cstddef>

#include "Events/Telemetry/TelemetryCatalogueTables.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// The link state the catalogue reports; only the default is produced.
enum ConnectionState : Qv::s32 {
    ConnectionState_Default = 0,
};

// A downloaded table's state the catalogue reports; only the default is
// produced.
enum TableState : Qv::s32 {
    TableState_Default = 0,
};

// Builds and registers every state, parameter and event type of the
// catalogue: the states in their table order, then the parameters, then the
// event types (the ball tracker's first). Runs before the telemetry service
// starts and before any thread sends an event. A second call does nothing.
// In debug and test builds a wire id used twice (among the parameters, or
// among the event types with the client's own 1 and 2) stops the program
// naming both.
void InitTelemetry();

namespace GameServerTelemetryStates {
#define ZZ_CATALOGUE_STATE(Class, Name, Id, Default) Class& State##Name();
#define ZZ_CATALOGUE_COLLECTION(Class, Name, Id) Class& State##Name();
ZZ_TELEMETRY_STATES(ZZ_CATALOGUE_STATE, ZZ_CATALOGUE_COLLECTION)
#undef ZZ_CATALOGUE_STATE
#undef ZZ_CATALOGUE_COLLECTION
} // namespace GameServerTelemetryStates

namespace GameServerTelemetryParameters {
#define ZZ_CATALOGUE_PARAMETER(Kind, Name, Id, Default) GameServer##Kind##Parameter& Parameter##Name();
ZZ_TELEMETRY_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
ZZ_ONLINE_CONFIG_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
#undef ZZ_CATALOGUE_PARAMETER

// The compiled-in configuration texts of the catalogue's defaults.
// Ad providers: one node per provider (Class, Name, AppID, RewardedZoneID,
// Priority); the ids are placeholders of the network's form.
extern const char kAdSystem_IOS[];
extern const char kAdSystem_AMAZON[];
extern const char kAdSystem_ANDROID[];
extern const char kAdSystem_ANDROID_IRONSOURCE[];
// Table download mirrors by country: a list Urls of blocks with Countries
// and Default (the mirrors, https bases ending in "/DLC/"). The three
// platforms share one text.
extern const char kDefaultDataDownloadConfig[];
extern const char* const kDataDownloadConfig_IOS;
extern const char* const kDataDownloadConfig_ANDROID;
extern const char* const kDataDownloadConfig_AMAZON;
} // namespace GameServerTelemetryParameters

// The scope of an event type: GetType() returns the one registered type;
// Create(values...) makes one event of it with up to 20 values, in order.
#define ZZ_CATALOGUE_EVENT_TYPE(Name, Id, Group)                                                                       \
    struct GameServer##Name##Event {                                                                                   \
        static const GameServerEventType& GetType();                                                                   \
        template<class... P>                                                                                           \
        static void Create(const P&... values)                                                                         \
        {                                                                                                              \
            static_assert(sizeof...(P) <= 20, "an event carries at most 20 values");                                   \
            GameServerEvent event(GetType(), values...);                                                               \
        }                                                                                                              \
    };
// The ball tracker's traces (wire id 1759, group "balltracking").
ZZ_CATALOGUE_EVENT_TYPE(BT_BallTracking, 1759, "balltracking")
ZZ_TELEMETRY_EVENT_TYPES(ZZ_CATALOGUE_EVENT_TYPE)
#undef ZZ_CATALOGUE_EVENT_TYPE

// The catalogue's rows as data, for the wire-id check, tools and tests.
struct TelemetryCatalogueRow {
    const char* name;
    int id;
    // The state's or parameter's type code (0 integer or enumeration, 1
    // float, 2 text, 3 bool); -1 for an event type.
    int typeCode;
    // True for a state collection.
    bool collection;
    // The event type's group; null for states and parameters.
    const char* group;
};
struct TelemetryCatalogueRows {
    const TelemetryCatalogueRow* rows;
    std::size_t count;
};
TelemetryCatalogueRows TelemetryCatalogueStateRows();
// The 109 of the catalogue, then the online configuration's 13.
TelemetryCatalogueRows TelemetryCatalogueParameterRows();
// The ball tracker's type, then the 113.
TelemetryCatalogueRows TelemetryCatalogueEventTypeRows();

// The first wire id that two rows share ("'A' and 'B' share the wire id N"),
// or an empty text when every id is unique. The extra rows take part too
// (the telemetry client's own types).
Qv::String FindWireIdClash(TelemetryCatalogueRows rows, TelemetryCatalogueRows extra = {nullptr, 0});

} // namespace PlatformLib
