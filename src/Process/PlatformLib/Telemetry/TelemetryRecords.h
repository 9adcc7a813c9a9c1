#pragma once
// The telemetry records: everything the telemetry client stores in its state
// file or sends on the game server's telemetry channel, as sections
// (Section.h) over the property kinds of Properties.h.
//
//   "TelemetryClient"     the client's configuration inside a title
//                         configuration: two maps of parameter texts
//   "TelemetryDataBase"   the head of an event group
//   "TelemetryDataServer" a group head and its events as a view (the server's
//                         reading)
//   "TelemetryDataClient" a group head and its events (the send queue's and
//                         the wire's record)
//   "TelemetryValue"      an id and a data buffer
//   "TelemetryUserState"  what the client keeps per game-server user
//   "TelemetryState"      the whole persistent state (the save stream's body)
//
// Every record has version 1. Integer members are little-endian, the counts
// and lengths in front of maps, queues and buffers big-endian, and so is the
// date-time (the engine time counted from 1 January of year 1, so the
// default "LastForcedStateTime" is engine time 0).
//
// "EventIDMap" of TelemetryState exists in version-0 data only: it is neither
// written nor read at version 1.
//
// A map or queue read that fails keeps the entries read before the failure;
// callers that need all or nothing read into a fresh record.
//
// Records carry no lock: the telemetry service guards its own.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Properties.h"
#include "Process/PlatformLib/Queue.h"
#include "Process/PlatformLib/Section.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// --- connection type

// The network a group was closed on.
enum eGSConnectionType : int {
    eGSConnectionType_None = 0,
    eGSConnectionType_2G = 1,
    eGSConnectionType_3G = 2,
    eGSConnectionType_4G = 3,
    eGSConnectionType_Wifi = 4,
    eGSConnectionType_Wired = 5,
    eGSConnectionType_MobileUnknown = 6,
};

// Its names: "None", "2G", "3G", "4G", "Wifi", "Wired", "MobileUnknown".
class EnumConnectionType : public Enum<eGSConnectionType> {
public:
    using Enum<eGSConnectionType>::Enum;
    static const EnumDescriptor& GetDescriptorStatic();
    static const char* GetTypeName() { return "ConnectionType"; }
    const EnumDescriptor& GetDescriptor() const override { return GetDescriptorStatic(); }
};

using ConnectionTypeProperty = EnumProperty<EnumConnectionType>;

// --- maps that keep what they read

// A hash map whose binary read keeps the entries read before a failure (the
// framework's map empties itself instead). Each entry consumes at least one
// byte or fails, so a count larger than the data ends at the data's end.
template<class KP, class VP>
class TelemetryMapProperty : public HashMapProperty<KP, VP> {
public:
    using Base = HashMapProperty<KP, VP>;
    using K = typename KP::ValueType;
    using V = typename VP::ValueType;
    using Map = HashMap<K, V>;

    using Base::Base;
    using Base::Read;

    bool Read(ReadBuffer& reader, Map& value) const override
    {
        if (reader.GetRemaining() < 4)
            return false;
        const Qv::u32 count = reader.ReadUInt32();
        value.Init(32);
        Qv::DynamicArray<Pair<K, V>> entries;
        const int entryMin = m_KeyKind.GetMinSize() + m_ValueKind.GetMinSize();
        bool complete = true;
        for (Qv::u32 i = 0; i < count; ++i) {
            if (reader.GetRemaining() < (entryMin > 1 ? entryMin : 1)) {
                complete = false;
                break;
            }
            Pair<K, V> entry(m_KeyKind.GetDefault(), m_ValueKind.GetDefault());
            if (!m_KeyKind.Read(reader, entry.first) || !m_ValueKind.Read(reader, entry.second)) {
                complete = false;
                break;
            }
            entries.add(entry);
        }
        // Inserted from the last to the first: an entry goes to the head of
        // its chain, so the map iterates in the order of the data.
        for (Qv::s32 i = entries.getCount() - 1; i >= 0; --i)
            PropertyValueTraits<V>::Assign(value.InsertElement(entries[i].first), entries[i].second);
        return complete;
    }

private:
    KP m_KeyKind;
    VP m_ValueKind;
};

// The default "LastForcedStateTime": 0001.01.01 00:00:00.000 (engine time 0).
DateTime TelemetryFirstDay();

} // namespace PlatformLib

// --- record description
//
// A record's fields are one list macro, one line per field: name, property
// kind, default and the highest record version that holds it (the lowest is
// always 0). From a field Name the record gets m_Name, SetName (a copy;
// buffers are shared by reference count, maps and queues copied) and
// GetName, and the descriptor built once with the description.

#define PLATFORMLIB_TELEMETRY_DECLARE_FIELD(Name, Kind, Default, MaxVersion)                                           \
    void Set##Name(const Kind::ValueType& value) { PlatformLib::PropertyValueTraits<Kind::ValueType>::Assign(m_##Name, value); } \
    const Kind::ValueType& Get##Name() const { return m_##Name; }                                                      \
    Kind::ValueType& Get##Name() { return m_##Name; }                                                                  \
    Kind::ValueType m_##Name{PlatformLib::PropertyValueTraits<Kind::ValueType>::MakeDefault()};

#define PLATFORMLIB_TELEMETRY_ASSIGN_FIELD(Name, Kind, Default, MaxVersion) Set##Name(other.m_##Name);

// The body of a record class derived from Parent.
#define PLATFORMLIB_TELEMETRY_RECORD_BODY(Class, Parent, FIELDS)                                                       \
public:                                                                                                                \
    PLATFORMLIB_SECTION_STATICS()                                                                                      \
    static bool m_##Class##Registered;                                                                                 \
    Class(const Qv::PureString& name = Qv::PureString(), bool reset = true);                                           \
    Class(const Class& other) = default;                                                                               \
    Class& operator=(const Class& other)                                                                               \
    {                                                                                                                  \
        if (this != &other) {                                                                                          \
            Parent::operator=(other);                                                                                  \
            FIELDS(PLATFORMLIB_TELEMETRY_ASSIGN_FIELD)                                                                 \
        }                                                                                                              \
        return *this;                                                                                                  \
    }                                                                                                                  \
    FIELDS(PLATFORMLIB_TELEMETRY_DECLARE_FIELD)

namespace PlatformLib {

// --- TelemetryClient

#define PLATFORMLIB_TELEMETRY_CLIENT_FIELDS(F)                                                                         \
    F(SystemParameters, PlatformLib::TelemetryTextMapProperty, PlatformLib::TelemetryTextMap(32), 65535)               \
    F(GameParameters, PlatformLib::TelemetryTextMapProperty, PlatformLib::TelemetryTextMap(32), 65535)

using TelemetryTextMapProperty = TelemetryMapProperty<ConstStringProperty, ConstStringProperty>;
using TelemetryTextMap = TelemetryTextMapProperty::Map;

// The telemetry client's part of a title configuration: the server
// parameters' texts by key, system-level and game-level.
class TelemetryClientSection : public Section {
    PLATFORMLIB_TELEMETRY_RECORD_BODY(TelemetryClientSection, Section, PLATFORMLIB_TELEMETRY_CLIENT_FIELDS)
};

// --- group heads

#define PLATFORMLIB_TELEMETRY_DATA_BASE_FIELDS(F)                                                                      \
    F(Hash, PlatformLib::UInt32LEProperty, 0u, 65535)                                                                  \
    F(GroupID, PlatformLib::UInt32LEProperty, 0u, 65535)                                                               \
    F(RetryCount, PlatformLib::UInt8Property, 0, 65535)                                                                \
    F(UserID, PlatformLib::UInt64LEProperty, 0u, 65535)                                                                \
    F(TelemetryVersion, PlatformLib::UInt16LEProperty, 0, 65535)                                                       \
    F(ConnectionType, PlatformLib::ConnectionTypeProperty, PlatformLib::eGSConnectionType_None, 65535)                 \
    F(PreviousEvents, PlatformLib::UInt32LEProperty, 0u, 65535)                                                        \
    F(EventNum, PlatformLib::UInt16LEProperty, 0, 65535)

// The head of an event group: "Hash" covers every other member
// (SetSectionHash).
class TelemetryDataSectionBase : public Section {
    PLATFORMLIB_TELEMETRY_RECORD_BODY(TelemetryDataSectionBase, Section, PLATFORMLIB_TELEMETRY_DATA_BASE_FIELDS)
};

#define PLATFORMLIB_TELEMETRY_DATA_SERVER_FIELDS(F)                                                                    \
    F(Data, PlatformLib::StaticDataProperty, PlatformLib::RCOReference<PlatformLib::DataBuffer>(), 65535)

// A group as the server reads it: its events are a view into the message.
class TelemetryDataSectionServer : public TelemetryDataSectionBase {
    PLATFORMLIB_TELEMETRY_RECORD_BODY(TelemetryDataSectionServer, TelemetryDataSectionBase,
                                      PLATFORMLIB_TELEMETRY_DATA_SERVER_FIELDS)
};

#define PLATFORMLIB_TELEMETRY_DATA_CLIENT_FIELDS(F)                                                                    \
    F(Data, PlatformLib::DataProperty, PlatformLib::RCOReference<PlatformLib::DataBuffer>(), 65535)

// A group of the send queue and of one telemetry message: the head and the
// group's events back to back.
class TelemetryDataSectionClient : public TelemetryDataSectionBase {
    PLATFORMLIB_TELEMETRY_RECORD_BODY(TelemetryDataSectionClient, TelemetryDataSectionBase,
                                      PLATFORMLIB_TELEMETRY_DATA_CLIENT_FIELDS)
};

// --- TelemetryValue

#define PLATFORMLIB_TELEMETRY_VALUE_FIELDS(F)                                                                          \
    F(ID, PlatformLib::UInt32LEProperty, 0u, 65535)                                                                    \
    F(Data, PlatformLib::DataProperty, PlatformLib::RCOReference<PlatformLib::DataBuffer>(), 65535)

class TelemetryValueSection : public Section {
    PLATFORMLIB_TELEMETRY_RECORD_BODY(TelemetryValueSection, Section, PLATFORMLIB_TELEMETRY_VALUE_FIELDS)
};

// --- TelemetryUserState

#define PLATFORMLIB_TELEMETRY_USER_STATE_FIELDS(F)                                                                     \
    F(UserID, PlatformLib::UInt64LEProperty, 0u, 65535)                                                                \
    F(LastForcedStateTime, PlatformLib::DateTimeProperty, PlatformLib::TelemetryFirstDay(), 65535)                     \
    F(ParameterAndStateDataVersion, PlatformLib::UInt8Property, 12, 65535)                                             \
    F(ParameterAndStateData, PlatformLib::DataProperty, PlatformLib::RCOReference<PlatformLib::DataBuffer>(), 65535)

// What the client keeps per game-server user: when all states were last
// sent, and the user's stored parameter and state values.
class TelemetryUserStateSection : public Section {
    PLATFORMLIB_TELEMETRY_RECORD_BODY(TelemetryUserStateSection, Section, PLATFORMLIB_TELEMETRY_USER_STATE_FIELDS)
};

// --- TelemetryState

using TelemetryEventIDMapProperty = TelemetryMapProperty<UInt32LEProperty, UInt32LEProperty>;
using TelemetryEventIDMap = TelemetryEventIDMapProperty::Map;
using TelemetryUsersProperty = TelemetryMapProperty<UInt64LEProperty, ObjectProperty<TelemetryUserStateSection>>;
using TelemetryUsers = TelemetryUsersProperty::Map;
using TelemetrySendQueueProperty = QueueProperty<ObjectProperty<TelemetryDataSectionClient>>;
using TelemetrySendQueue = TelemetrySendQueueProperty::ValueType;

#define PLATFORMLIB_TELEMETRY_STATE_FIELDS(F)                                                                          \
    F(LastValidUserID, PlatformLib::UInt64LEProperty, 0u, 65535)                                                       \
    F(PreviousEvents, PlatformLib::UInt32LEProperty, 0u, 65535)                                                        \
    F(NextEventID, PlatformLib::UInt32LEProperty, 0u, 65535)                                                           \
    F(NextGroupID, PlatformLib::UInt32LEProperty, 0u, 65535)                                                           \
    F(EventIDMap, PlatformLib::TelemetryEventIDMapProperty, PlatformLib::TelemetryEventIDMap(32), 0)                   \
    F(Users, PlatformLib::TelemetryUsersProperty, PlatformLib::TelemetryUsers(32), 65535)                              \
    F(EventBuffer, PlatformLib::WriteBufferProperty, PlatformLib::RCOReference<PlatformLib::WriteBuffer>(), 65535)     \
    F(EventNum, PlatformLib::UInt16LEProperty, 0, 65535)                                                               \
    F(SendQueue, PlatformLib::TelemetrySendQueueProperty, PlatformLib::TelemetrySendQueue(16), 65535)

// The whole persistent state of the telemetry client.
class TelemetryStateSection : public Section {
    PLATFORMLIB_TELEMETRY_RECORD_BODY(TelemetryStateSection, Section, PLATFORMLIB_TELEMETRY_STATE_FIELDS)
};

// The registered type names of the telemetry records, in registration order.
const Qv::PureString* TelemetryRecordNames(int& count);

} // namespace PlatformLib
