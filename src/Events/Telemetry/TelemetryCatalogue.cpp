// The telemetry catalogue's objects and getters, expanded from the tables.
#include "Events/Telemetry/TelemetryCatalogue.h"

#include <climits>
#include <cstring>
#include <type_traits>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/log.h"

namespace PlatformLib {

namespace {

using namespace GameServerTelemetryParameters;

// A state or parameter's type code by its value type.
template<class T>
constexpr int TypeCodeOf()
{
    // The types are matched exactly and everything else falls through to 0 without a compile
    // error. A new kind of value, double for example, needs its own branch here.
    if constexpr (std::is_same_v<T, float>)
        return 1;
    else if constexpr (std::is_same_v<T, bool>)
        return 3;
    else if constexpr (std::is_same_v<T, Qv::String>)
        return 2;
    else
        return 0; // 64-bit integers and enumerations
}

// The fourth constructor argument of states and collections alike. The parameters below pass the
// same value, written out as INT_MIN.
constexpr int kTopLevel = INT_MIN;

// Every object of the catalogue, as members so that they are built in one
// fixed order (and destroyed in the reverse order at exit).
struct Catalogue {
// Members are initialised in the order they are declared, so the row order of the table is the
// build order. The row for Volume becomes GameServerFloatState m_StateVolume{"Volume", 261,
// "account", kTopLevel, 0, 999999, 0.0f}, with its texts wrapped in PureString. A class containing
// a comma would split into two macro arguments.
#define ZZ_CATALOGUE_STATE(Class, Name, Id, Default)                                                                   \
    Class m_State##Name{Qv::PureString(#Name), Id, Qv::PureString("account"), kTopLevel, 0, 999999, Default};
// A collection takes the same arguments as a state except the default.
#define ZZ_CATALOGUE_COLLECTION(Class, Name, Id)                                                                       \
    Class m_State##Name{Qv::PureString(#Name), Id, Qv::PureString("account"), kTopLevel, 0, 999999};
    ZZ_TELEMETRY_STATES(ZZ_CATALOGUE_STATE, ZZ_CATALOGUE_COLLECTION)
#undef ZZ_CATALOGUE_STATE
#undef ZZ_CATALOGUE_COLLECTION

#define ZZ_CATALOGUE_PARAMETER(Kind, Name, Id, Default)                                                                \
    GameServer##Kind##Parameter m_Parameter##Name{Qv::PureString(#Name), Id, INT_MIN,                                  \
                                                  GameServer##Kind##Parameter::ValueType(Default)};
    ZZ_TELEMETRY_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
    ZZ_ONLINE_CONFIG_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
#undef ZZ_CATALOGUE_PARAMETER

#define ZZ_CATALOGUE_EVENT_TYPE(Name, Id, Group)                                                                       \
    GameServerEventType m_Type##Name{Id, Qv::PureString(#Name), Qv::PureString(Group)};
    ZZ_CATALOGUE_EVENT_TYPE(BT_BallTracking, 1759, "balltracking")
    ZZ_TELEMETRY_EVENT_TYPES(ZZ_CATALOGUE_EVENT_TYPE)
#undef ZZ_CATALOGUE_EVENT_TYPE

    Catalogue()
    {
        // Account digests, the social network's login text and the push
        // token: their values never reach a log line, a text form or a dump.
        m_StateSYSID3.SetMasked(true);
        // The constructor body runs once all members are built and before any getter can hand a
        // state out, so no caller can set one of these while it is unmasked. A renamed row must be
        // renamed here too.
        m_StateFB_json.SetMasked(true);
        m_StatePushNotificationToken.SetMasked(true);
    }
};

Catalogue& TheCatalogue()
{
    // The language lets one thread build the static while others wait. A constructor of a state,
    // parameter or event type must not call a catalogue getter, because that would enter this
    // initialisation again from within itself.
    static Catalogue catalogue;
    return catalogue;
}

// Plain data expanded from the same table as the objects, in the same order. Reading it builds
// nothing and registers nothing.
const TelemetryCatalogueRow kStateRows[] = {
#define ZZ_CATALOGUE_STATE(Class, Name, Id, Default) {#Name, Id, TypeCodeOf<Class::ValueType>(), false, nullptr},
#define ZZ_CATALOGUE_COLLECTION(Class, Name, Id) {#Name, Id, TypeCodeOf<Class::ValueType>(), true, nullptr},
    ZZ_TELEMETRY_STATES(ZZ_CATALOGUE_STATE, ZZ_CATALOGUE_COLLECTION)
#undef ZZ_CATALOGUE_STATE
#undef ZZ_CATALOGUE_COLLECTION
};

// The telemetry parameters come first and the online configuration's follow, as in Catalogue. The
// defaults are dropped.
const TelemetryCatalogueRow kParameterRows[] = {
#define ZZ_CATALOGUE_PARAMETER(Kind, Name, Id, Default)                                                                \
    {#Name, Id, TypeCodeOf<GameServer##Kind##Parameter::ValueType>(), false, nullptr},
    ZZ_TELEMETRY_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
    ZZ_ONLINE_CONFIG_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
#undef ZZ_CATALOGUE_PARAMETER
};

// The ball tracker's row stands outside the table, so its id and group are repeated here, in
// Catalogue, at the GetType definitions and in the header. Change them together, or the id check
// reads a different id from the one registered.
const TelemetryCatalogueRow kEventTypeRows[] = {
#define ZZ_CATALOGUE_EVENT_TYPE(Name, Id, Group) {#Name, Id, -1, false, Group},
    ZZ_CATALOGUE_EVENT_TYPE(BT_BallTracking, 1759, "balltracking")
    ZZ_TELEMETRY_EVENT_TYPES(ZZ_CATALOGUE_EVENT_TYPE)
#undef ZZ_CATALOGUE_EVENT_TYPE
};

// The telemetry client's own two types, which share the event types' ids.
const TelemetryCatalogueRow kClientEventTypeRows[] = {
    {"StateChanged", 1, -1, false, "State"},
    {"ParamChanged", 2, -1, false, "Parameter"},
};

// Taking the array by reference lets the compiler deduce the count, and a bare pointer does not
// compile. The arrays are static, so the returned view stays valid.
template<std::size_t N>
TelemetryCatalogueRows RowsOf(const TelemetryCatalogueRow (&rows)[N])
{
    return {rows, N};
}

[[maybe_unused]] void LogWireIdClash(TelemetryCatalogueRows rows, TelemetryCatalogueRows extra)
{
    // One clash is reported per call, the first found; a second one shows up only after the first
    // is resolved.
    const Qv::String clash = FindWireIdClash(rows, extra);
    if (!clash.isEmpty())
        log_telemetry.log_(Qv::LogError, "telemetry catalogue: %n", Qv::PureString(clash));
}

} // namespace

void InitTelemetry()
{
#ifndef NDEBUG
    // A programming error in the tables; checked before anything registers.
    LogWireIdClash(RowsOf(kParameterRows), {nullptr, 0});
    // Parameters and event types are checked separately, so the same number may stand in both
    // lists.
    LogWireIdClash(RowsOf(kEventTypeRows), RowsOf(kClientEventTypeRows));
#endif
    // Called only for its effect of building the catalogue. On a second call the static already
    // exists and nothing registers again.
    TheCatalogue();
}

TelemetryCatalogueRows TelemetryCatalogueStateRows() { return RowsOf(kStateRows); }
TelemetryCatalogueRows TelemetryCatalogueParameterRows() { return RowsOf(kParameterRows); }
// The client's own two types are not among these rows. A caller checking ids has to pass them as
// the extra rows.
TelemetryCatalogueRows TelemetryCatalogueEventTypeRows() { return RowsOf(kEventTypeRows); }

// Compares every pair of the joined lists once, so the work grows with the square of the row
// count: 3 rows and 2 extra make 10 pairs.
Qv::String FindWireIdClash(TelemetryCatalogueRows rows, TelemetryCatalogueRows extra)
{
    const std::size_t total = rows.count + extra.count;
    auto at = [&](std::size_t i) -> const TelemetryCatalogueRow& {
        // With 3 rows, index 3 is the first extra row. A null extra list is never read, since its
        // count of 0 keeps every index within the first list.
        return i < rows.count ? rows.rows[i] : extra.rows[i - rows.count];
    };
    for (std::size_t i = 0; i < total; ++i) {
        // Starting after i keeps a row from being compared with itself.
        for (std::size_t j = i + 1; j < total; ++j) {
            // The client keeps ids as 16-bit keys: compare what it keeps.
            if (static_cast<Qv::u16>(at(i).id) != static_cast<Qv::u16>(at(j).id))
                continue;
            Qv::EmbeddedString<255> text;
            text.format("'%n' and '%n' share the wire id %n", Qv::PureString(at(i).name), Qv::PureString(at(j).name),
                        at(i).id);
            // The number shown is the full id of the earlier row. Ids 1002 and 66538 clash because
            // 66538 - 65536 = 1002, and the text then names 1002.
            return Qv::String(text.view());
        }
    }
    return Qv::String();
}

namespace GameServerTelemetryStates {
// StateVolume() returns the member m_StateVolume, and the first such call builds the whole
// catalogue. The reference holds until the catalogue is destroyed at exit.
#define ZZ_CATALOGUE_STATE(Class, Name, Id, Default)                                                                   \
    Class& State##Name() { return TheCatalogue().m_State##Name; }
// Reuses the state's getter. The 0 only fills the Default argument, which that macro ignores.
#define ZZ_CATALOGUE_COLLECTION(Class, Name, Id) ZZ_CATALOGUE_STATE(Class, Name, Id, 0)
ZZ_TELEMETRY_STATES(ZZ_CATALOGUE_STATE, ZZ_CATALOGUE_COLLECTION)
#undef ZZ_CATALOGUE_STATE
#undef ZZ_CATALOGUE_COLLECTION
} // namespace GameServerTelemetryStates

namespace GameServerTelemetryParameters {
// Both parameter lists go through this one macro, so callers reach an online configuration
// parameter just like any other.
#define ZZ_CATALOGUE_PARAMETER(Kind, Name, Id, Default)                                                                \
    GameServer##Kind##Parameter& Parameter##Name() { return TheCatalogue().m_Parameter##Name; }
ZZ_TELEMETRY_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
ZZ_ONLINE_CONFIG_PARAMETERS(ZZ_CATALOGUE_PARAMETER)
#undef ZZ_CATALOGUE_PARAMETER
} // namespace GameServerTelemetryParameters

// Defines the member that the header declares for each event scope. Create() calls it, so even an
// event sent first of all finds its type registered.
#define ZZ_CATALOGUE_EVENT_TYPE(Name, Id, Group)                                                                       \
    const GameServerEventType& GameServer##Name##Event::GetType() { return TheCatalogue().m_Type##Name; }
ZZ_CATALOGUE_EVENT_TYPE(BT_BallTracking, 1759, "balltracking")
ZZ_TELEMETRY_EVENT_TYPES(ZZ_CATALOGUE_EVENT_TYPE)
#undef ZZ_CATALOGUE_EVENT_TYPE

} // namespace PlatformLib
