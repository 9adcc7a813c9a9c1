#pragma once
// The game-server records: the scoreboard, matchup, score-pool and news-feed
// vocabulary the client shares with the server, as sections (Section.h) whose
// fields use the property kinds of Properties.h. No operation of the program
// sends or receives them; they are reachable through the section registry.
//
// This header holds what the records have in common:
//   - the enumerations their fields carry, each with its wrapper and its
//     table of names (one byte in the binary form, the name in text);
//   - the helper that describes a record from one list of its fields;
//   - the order in which the records register at start.
//
// Describing a record. A record's fields are one list macro, one line per
// field: the field name, its property kind and its default.
//
//   #define PLATFORMLIB_EXAMPLE_FIELDS(F) (continued on each line)
//       F(Priority, UInt32Property, 1000000)
//       F(Operator, EnumProperty<EnumScoreboardFilterOperator>, eScoreboardFilterOperator_Equal)
//
//   class ExampleSection : public Section {
//       PLATFORMLIB_RECORD_BODY(ExampleSection, PLATFORMLIB_EXAMPLE_FIELDS)
//   };
//
//   // in the .cpp, in registration order:
//   PLATFORMLIB_RECORD_DEFINE(ExampleSection, "Example", PLATFORMLIB_EXAMPLE_FIELDS)
//
// From a field Name of kind Kind the record gets the member m_Name (of
// Kind::ValueType, zero, empty or null until reset or set), the setter
// SetName (a copy; a fixed array copies at most its capacity), the getter
// GetName, and the descriptor p_Name, created once when the description is
// built, with the field's position as its id, the versions 0 to 65535, not
// optional, and the default (a date default such as DateTime::GetUTCTime() is
// taken at that moment). A kind whose name holds a comma goes through an
// alias (see the array aliases below), a default with a comma in
// parentheses. A field named Name hides the section's own GetName, SetName
// and m_Name in its class; the instance name stays Section::GetName().
//
// The record's description has version 1 and the record's registered name;
// the class gets Register, GetDescStatic, SetupSectionDesc, Create, a
// constructor (instance name, reset flag; both optional) and the flag
// m_<Class>Registered, which static initialisation sets from Register.
// Static initialisation within one file runs in the order of definition, so
// the records are defined in one file in the order of
// GameServerRecordNames().
#include "Process/PlatformLib/Properties.h"
#include "Process/PlatformLib/Section.h"
#include "base/fixedarrays.h"
#include "base/purestring.h"

namespace PlatformLib {

// --- enumerations

// Which scoreboard property a filter tests (2, 3 and 5 are not used).
enum eScoreboardProperty : int {
    eScoreboardProperty_Name = 0,
    eScoreboardProperty_Owner = 1,
    eScoreboardProperty_Type = 4,
    eScoreboardProperty_ResetInterval = 6,
    eScoreboardProperty_ResetDate = 7,
    eScoreboardProperty_ValidFrom = 8,
    eScoreboardProperty_ValidTo = 9,
    eScoreboardProperty_Priority = 10,
    eScoreboardProperty_IntProperty0 = 11,
    eScoreboardProperty_IntProperty1 = 12,
    eScoreboardProperty_IntProperty2 = 13,
    eScoreboardProperty_IntProperty3 = 14,
    eScoreboardProperty_IntProperty4 = 15,
    eScoreboardProperty_IntProperty5 = 16,
    eScoreboardProperty_IntProperty6 = 17,
    eScoreboardProperty_IntProperty7 = 18,
    eScoreboardProperty_StrProperty0 = 19,
    eScoreboardProperty_StrProperty1 = 20,
    eScoreboardProperty_StrProperty2 = 21,
    eScoreboardProperty_StrProperty3 = 22,
    eScoreboardProperty_Size = 23,
};

// How a filter compares.
enum eScoreboardFilterOperator : int {
    eScoreboardFilterOperator_Equal = 0,
    eScoreboardFilterOperator_NotEqual = 1,
    eScoreboardFilterOperator_Greater = 2,
    eScoreboardFilterOperator_GreaterOrEqual = 3,
    eScoreboardFilterOperator_Smaller = 4,
    eScoreboardFilterOperator_SmallerOrEqual = 5,
};

enum eScoreboardVisibility : int {
    eScoreboardVisibility_Public = 0,
    eScoreboardVisibility_Friends = 1,
};

// How a scoreboard keeps scores. Its names are listed "Highest" first.
enum eScoreboardType : int {
    eScoreboardType_Latest = 0,
    eScoreboardType_Highest = 1,
    eScoreboardType_Cumulative = 2,
};

enum eScoreboardResetType : int {
    eScoreboardResetType_Permanent = 0,
    eScoreboardResetType_Periodic = 1,
    eScoreboardResetType_Tournament = 2,
    eScoreboardResetType_Matchup = 3,
};

// Which scoreboards a query wants by status: the bits 1 finished, 2 active,
// 4 upcoming (0 and 5 are not used).
enum eScoreboardStatusFilter : int {
    eScoreboardStatusFilter_Finished = 1,
    eScoreboardStatusFilter_Active = 2,
    eScoreboardStatusFilter_FinishedOrActive = 3,
    eScoreboardStatusFilter_Upcoming = 4,
    eScoreboardStatusFilter_ActiveOrUpcoming = 6,
    eScoreboardStatusFilter_All = 7,
};

enum eMatchupDifficulty : int {
    eMatchupDifficulty_Easy = 0,
    eMatchupDifficulty_Normal = 1,
    eMatchupDifficulty_Hard = 2,
};

// The wrapper Enum<Name> of e<Name>: its table (built on first use, safe
// when two threads reach it together), whose constructor lists the names in
// their order, and the short type name the field kind's signature carries
// ("Enum<Name>").
#define PLATFORMLIB_RECORD_ENUM(Name)                                                                                  \
    class Enum##Name : public Enum<e##Name> {                                                                          \
    public:                                                                                                            \
        class Enum##Name##Descriptor : public EnumDescriptor {                                                         \
        public:                                                                                                        \
            Enum##Name##Descriptor();                                                                                  \
        };                                                                                                             \
                                                                                                                       \
        using Enum<e##Name>::Enum;                                                                                     \
        static const EnumDescriptor& GetDescriptorStatic();                                                            \
        static const char* GetTypeName() { return #Name; }                                                             \
        const EnumDescriptor& GetDescriptor() const override { return GetDescriptorStatic(); }                         \
    };

PLATFORMLIB_RECORD_ENUM(ScoreboardProperty)
PLATFORMLIB_RECORD_ENUM(ScoreboardFilterOperator)
PLATFORMLIB_RECORD_ENUM(ScoreboardVisibility)
PLATFORMLIB_RECORD_ENUM(ScoreboardType)
PLATFORMLIB_RECORD_ENUM(ScoreboardResetType)
PLATFORMLIB_RECORD_ENUM(ScoreboardStatusFilter)
PLATFORMLIB_RECORD_ENUM(MatchupDifficulty)

#undef PLATFORMLIB_RECORD_ENUM

// --- field kinds whose names hold a comma

using Int64ArrayProperty8 = EmbeddedArrayProperty<Int64Property, 8>;
using ConstStringArrayProperty4 = EmbeddedArrayProperty<ConstStringProperty2L, 4>;
using StringArrayProperty4 = EmbeddedArrayProperty<StringProperty2L, 4>;
using ByteListProperty = ArrayProperty<Int8Property>;

// --- record description

// The setter's copy: a plain assignment, except that a fixed array takes at
// most its capacity of the given elements.
template<class T>
void RecordAssign(T& to, const T& from)
{
    to = from;
}

template<class T, Qv::s32 N>
void RecordAssign(Qv::EmbeddedFenceArray<T, N>& to, const Qv::EmbeddedFenceArray<T, N>& from)
{
    if (&to == &from)
        return;
    to.removeAll();
    const Qv::s32 count = from.getCount() < 0 ? 0 : (from.getCount() > N ? N : from.getCount());
    to.addArray(from.getItems(), count);
}

// The registered names of the game-server records, in the order in which
// they register at start.
const Qv::PureString* GameServerRecordNames(int& count);

} // namespace PlatformLib

// One field inside the class: setter, getter and member.
#define PLATFORMLIB_RECORD_DECLARE_FIELD(Name, Kind, Default)                                                          \
    void Set##Name(const Kind::ValueType& value) { PlatformLib::RecordAssign(m_##Name, value); }                       \
    const Kind::ValueType& Get##Name() const { return m_##Name; }                                                      \
    Kind::ValueType m_##Name{};

// The body of a record class: its statics, its constructor and its fields.
#define PLATFORMLIB_RECORD_BODY(Class, FIELDS)                                                                         \
public:                                                                                                                \
    PLATFORMLIB_SECTION_STATICS()                                                                                      \
    static bool m_##Class##Registered;                                                                                 \
    Class(const Qv::PureString& name = Qv::PureString(), bool reset = true);                                           \
    FIELDS(PLATFORMLIB_RECORD_DECLARE_FIELD)

// One field's descriptor, appended to the description being built.
#define PLATFORMLIB_RECORD_DESCRIBE_FIELD(Name, Kind, Default) PLATFORMLIB_SECTION_DESCRIBE_FIELD(Name, Kind, Default, 65535)

// The definitions of a record class (in its .cpp); defining it also
// registers it, in the order of the definitions in that file.
#define PLATFORMLIB_RECORD_DEFINE(Class, TypeName, FIELDS)                                                             \
    PLATFORMLIB_SECTION_RECORD_DEFINE(Class, PlatformLib::Section, reset, TypeName, FIELDS,                            \
                                      PLATFORMLIB_RECORD_DESCRIBE_FIELD)

// --- scoreboard records

namespace PlatformLib {

// One condition on a property of a scoreboard: an element of a list query's
// "PropertyFilters".
#define PLATFORMLIB_SCOREBOARD_FILTER_FIELDS(F)                                                                        \
    F(PropertyID, EnumProperty<EnumScoreboardProperty>, eScoreboardProperty_Type)                                      \
    F(Operator, EnumProperty<EnumScoreboardFilterOperator>, eScoreboardFilterOperator_Equal)                           \
    F(Parameter, ConstStringProperty2L, Qv::ConstString(PropertyEmptyText()))

class ScoreboardFilterSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreboardFilterSection, PLATFORMLIB_SCOREBOARD_FILTER_FIELDS)
};

// A query for a list of scoreboards. "Filter" and the bytes of "Order" are
// the server's to interpret.
#define PLATFORMLIB_SCOREBOARD_LIST_REQUEST_FIELDS(F)                                                                  \
    F(OwnerID, UInt64Property, 0)                                                                                      \
    F(Visibility, EnumProperty<EnumScoreboardVisibility>, eScoreboardVisibility_Public)                                \
    F(Type, EnumProperty<EnumScoreboardType>, eScoreboardType_Highest)                                                 \
    F(ResetType, EnumProperty<EnumScoreboardResetType>, eScoreboardResetType_Permanent)                                \
    F(SBStatus, EnumProperty<EnumScoreboardStatusFilter>, eScoreboardStatusFilter_Active)                              \
    F(From, DateTimeProperty, DateTime::GetUTCTime())                                                                  \
    F(To, DateTimeProperty, DateTime::GetUTCTime())                                                                    \
    F(Priority, UInt32Property, 1000000u)                                                                              \
    F(Filter, UInt8Property, 0)                                                                                        \
    F(PropertyFilters, ArrayProperty<ObjectProperty<ScoreboardFilterSection>>, {})                                     \
    F(Order, ByteListProperty, {})                                                                                     \
    F(Offset, UInt16Property, 0)                                                                                       \
    F(Limit, UInt16Property, 0)

class ScoreboardListRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreboardListRequestSection, PLATFORMLIB_SCOREBOARD_LIST_REQUEST_FIELDS)
};

// The settings a scoreboard is created with and described by, in the order
// both records hold them.
#define PLATFORMLIB_SCOREBOARD_SETTINGS_FIELDS(F)                                                                      \
    F(Visibility, EnumProperty<EnumScoreboardVisibility>, eScoreboardVisibility_Public)                                \
    F(Type, EnumProperty<EnumScoreboardType>, eScoreboardType_Highest)                                                 \
    F(ResetType, EnumProperty<EnumScoreboardResetType>, eScoreboardResetType_Permanent)                                \
    F(ResetInterval, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                      \
    F(NextResetDate, DateTimeProperty, DateTime::GetUTCTime())                                                         \
    F(ValidFrom, DateTimeProperty, DateTime::GetUTCTime())                                                             \
    F(ValidTo, DateTimeProperty, DateTime::GetUTCTime())                                                               \
    F(Priority, UInt32Property, 1000000u)

// One scoreboard with its best score and one user's rank and score on it:
// an element of "ScoreboardList". Its texts are views into the data read.
#define PLATFORMLIB_SCOREBOARD_RESULT_FIELDS(F)                                                                        \
    F(ScoreboardID, UInt32Property, 0)                                                                                 \
    F(ScoreboardName, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                     \
    F(OwnerID, UInt64Property, 0)                                                                                      \
    F(OwnerName, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                          \
    F(Creator, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                            \
    PLATFORMLIB_SCOREBOARD_SETTINGS_FIELDS(F)                                                                          \
    F(IntProperty, Int64ArrayProperty8, {})                                                                            \
    F(StrProperty, ConstStringArrayProperty4, {})                                                                      \
    F(Size, UInt32Property, 0)                                                                                         \
    F(Season, UInt32Property, 0)                                                                                       \
    F(TopUserID, UInt64Property, 0)                                                                                    \
    F(TopUserName, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                        \
    F(TopUserScore, Int64Property, 0)                                                                                  \
    F(UserRank, UInt32Property, 0)                                                                                     \
    F(UserScore, Int64Property, 0)

class ScoreboardResultSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreboardResultSection, PLATFORMLIB_SCOREBOARD_RESULT_FIELDS)
};

// Scoreboards with a total count (16 bits, while the list's own count has 32).
#define PLATFORMLIB_SCOREBOARD_RESULT_LIST_FIELDS(F)                                                                   \
    F(TotalSize, UInt16Property, 0)                                                                                    \
    F(ScoreboardList, ArrayProperty<ObjectProperty<ScoreboardResultSection>>, {})

class ScoreboardResultListSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreboardResultListSection, PLATFORMLIB_SCOREBOARD_RESULT_LIST_FIELDS)
};

// The settings of a scoreboard to create. Its texts of "StrProperties" are
// owned; the others are views.
#define PLATFORMLIB_SCOREBOARD_CREATE_REQUEST_FIELDS(F)                                                                \
    F(Name, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                               \
    PLATFORMLIB_SCOREBOARD_SETTINGS_FIELDS(F)                                                                          \
    F(IntProperties, Int64ArrayProperty8, {})                                                                          \
    F(StrProperties, StringArrayProperty4, {})

class ScoreboardCreateRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreboardCreateRequestSection, PLATFORMLIB_SCOREBOARD_CREATE_REQUEST_FIELDS)
};

#define PLATFORMLIB_SCOREBOARD_CREATE_RESPONSE_FIELDS(F) F(ScoreboardID, UInt32Property, 0)

class ScoreboardCreateResponseSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreboardCreateResponseSection, PLATFORMLIB_SCOREBOARD_CREATE_RESPONSE_FIELDS)
};

// One score on a scoreboard: an element of "Scores". The score is unsigned
// here, unlike the signed scores of a scoreboard result.
#define PLATFORMLIB_SCORE_ENTRY_FIELDS(F)                                                                              \
    F(ScoreboardID, UInt32Property, 0)                                                                                 \
    F(Rank, UInt32Property, 0)                                                                                         \
    F(Score, UInt64Property, 0)                                                                                        \
    F(ScoreGroup, Int32Property, -2147483647 - 1)                                                                      \
    F(Data, DataProperty, {})

class ScoreEntrySection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreEntrySection, PLATFORMLIB_SCORE_ENTRY_FIELDS)
};

#define PLATFORMLIB_SCOREBOARD_GET_ALL_SCORE_RESPONSE_FIELDS(F)                                                        \
    F(Scores, ArrayProperty<ObjectProperty<ScoreEntrySection>>, {})

class ScoreboardGetAllScoreResponseSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScoreboardGetAllScoreResponseSection, PLATFORMLIB_SCOREBOARD_GET_ALL_SCORE_RESPONSE_FIELDS)
};

} // namespace PlatformLib

// --- matchup records

namespace PlatformLib {

// The matchup requests that name one matchup or score pool by a text.
#define PLATFORMLIB_MATCHUP_ID_FIELDS(F) F(MatchupID, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))
#define PLATFORMLIB_MATCHUP_POOL_ID_FIELDS(F) F(PoolID, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))

class MatchupGetUserInfoRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupGetUserInfoRequestSection, PLATFORMLIB_MATCHUP_ID_FIELDS)
};

// A user's matchup standing. Its scoreboard id has 16 bits (the scoreboard
// records carry 32) and its data are a data buffer (a text in the start and
// finish replies).
#define PLATFORMLIB_MATCHUP_GET_USER_INFO_RESPONSE_FIELDS(F)                                                           \
    F(Level, UInt8Property, 0)                                                                                         \
    F(MaxLevel, UInt8Property, 0)                                                                                      \
    F(ScoreboardID, UInt16Property, 0)                                                                                 \
    F(Points, UInt32Property, 0)                                                                                       \
    F(Rank, UInt32Property, 0)                                                                                         \
    F(Data, DataProperty, {})                                                                                          \
    F(ScoreboardGroupSize, UInt32Property, 0)                                                                          \
    F(Season, UInt32Property, 0)                                                                                       \
    F(NextResetDate, DateTimeProperty, DateTime::GetUTCTime())                                                         \
    F(RisePercent, UInt16Property, 0)                                                                                  \
    F(FallPercent, UInt16Property, 0)

class MatchupGetUserInfoResponseSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupGetUserInfoResponseSection, PLATFORMLIB_MATCHUP_GET_USER_INFO_RESPONSE_FIELDS)
};

class MatchupStartRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupStartRequestSection, PLATFORMLIB_MATCHUP_POOL_ID_FIELDS)
};

// One opponent of a matchup: an element of "Opponents".
#define PLATFORMLIB_MATCHUP_OPPONENT_FIELDS(F)                                                                         \
    F(Difficulty, EnumProperty<EnumMatchupDifficulty>, eMatchupDifficulty_Normal)                                      \
    F(ID, UInt64Property, 0)                                                                                           \
    F(Name, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                               \
    F(Score, Int64Property, 0)

class MatchupOpponentSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupOpponentSection, PLATFORMLIB_MATCHUP_OPPONENT_FIELDS)
};

#define PLATFORMLIB_MATCHUP_START_RESPONSE_FIELDS(F)                                                                   \
    F(Level, UInt8Property, 0)                                                                                         \
    F(MaxLevel, UInt8Property, 0)                                                                                      \
    F(Points, UInt32Property, 0)                                                                                       \
    F(Data, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                               \
    F(Season, UInt32Property, 0)                                                                                       \
    F(RisePercent, UInt16Property, 0)                                                                                  \
    F(FallPercent, UInt16Property, 0)                                                                                  \
    F(Opponents, ArrayProperty<ObjectProperty<MatchupOpponentSection>>, {})

class MatchupStartResponseSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupStartResponseSection, PLATFORMLIB_MATCHUP_START_RESPONSE_FIELDS)
};

#define PLATFORMLIB_MATCHUP_FINISH_REQUEST_FIELDS(F)                                                                   \
    F(PoolID, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                             \
    F(OpponentScore, Int64Property, 0)                                                                                 \
    F(UserScore, Int64Property, 0)                                                                                     \
    F(Difficulty, EnumProperty<EnumMatchupDifficulty>, eMatchupDifficulty_Normal)                                      \
    F(Season, UInt32Property, 0)

class MatchupFinishRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupFinishRequestSection, PLATFORMLIB_MATCHUP_FINISH_REQUEST_FIELDS)
};

// One line of a finished matchup's details: an element of "Details".
#define PLATFORMLIB_MATCHUP_DETAILS_FIELDS(F)                                                                          \
    F(NameKey, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                            \
    F(ValueKey, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                           \
    F(Value, Float32Property, 0.0f)

class MatchupDetailsSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupDetailsSection, PLATFORMLIB_MATCHUP_DETAILS_FIELDS)
};

#define PLATFORMLIB_MATCHUP_FINISH_RESPONSE_FIELDS(F)                                                                  \
    F(Level, UInt8Property, 0)                                                                                         \
    F(Points, UInt32Property, 0)                                                                                       \
    F(LevelGained, UInt8Property, 0)                                                                                   \
    F(PointsGained, UInt32Property, 0)                                                                                 \
    F(NewRank, UInt32Property, 0)                                                                                      \
    F(ScoreboardSize, UInt32Property, 0)                                                                               \
    F(Data, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                               \
    F(Details, ArrayProperty<ObjectProperty<MatchupDetailsSection>>, {})

class MatchupFinishResponseSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupFinishResponseSection, PLATFORMLIB_MATCHUP_FINISH_RESPONSE_FIELDS)
};

class MatchupGetActiveScorePoolListRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupGetActiveScorePoolListRequestSection, PLATFORMLIB_MATCHUP_ID_FIELDS)
};

class MatchupGetScorePoolListRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupGetScorePoolListRequestSection, PLATFORMLIB_MATCHUP_ID_FIELDS)
};

class MatchupSeasonInfoRequestSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupSeasonInfoRequestSection, PLATFORMLIB_MATCHUP_ID_FIELDS)
};

// The season here is signed (unsigned in the user-info, start and finish
// records).
#define PLATFORMLIB_MATCHUP_SEASON_INFO_RESPONSE_FIELDS(F)                                                             \
    F(Season, Int32Property, 0)                                                                                        \
    F(NextResetDate, DateTimeProperty, DateTime::GetUTCTime())

class MatchupSeasonInfoResponseSection : public Section {
    PLATFORMLIB_RECORD_BODY(MatchupSeasonInfoResponseSection, PLATFORMLIB_MATCHUP_SEASON_INFO_RESPONSE_FIELDS)
};

// --- score-pool and news-feed records

// A score pool: an element of "ScorePools".
#define PLATFORMLIB_SCORE_POOL_FIELDS(F)                                                                               \
    F(Name, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                               \
    F(Description, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                        \
    F(Active, BoolProperty, false)

class ScorePoolSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScorePoolSection, PLATFORMLIB_SCORE_POOL_FIELDS)
};

#define PLATFORMLIB_SCORE_POOL_LIST_FIELDS(F)                                                                          \
    F(NextResetDate, DateTimeProperty, DateTime::GetUTCTime())                                                         \
    F(ValidFrom, DateTimeProperty, DateTime::GetUTCTime())                                                             \
    F(ValidTo, DateTimeProperty, DateTime::GetUTCTime())                                                               \
    F(ScorePools, ArrayProperty<ObjectProperty<ScorePoolSection>>, {})

class ScorePoolListSection : public Section {
    PLATFORMLIB_RECORD_BODY(ScorePoolListSection, PLATFORMLIB_SCORE_POOL_LIST_FIELDS)
};

// In both news-feed event records the event's name has a one-byte length and
// its parameters a two-byte length.
#define PLATFORMLIB_CREATE_NEWS_FEED_EVENT_FIELDS(F)                                                                   \
    F(EventName, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                          \
    F(Parameters, ConstStringProperty2L, Qv::ConstString(PropertyEmptyText()))

class CreateNewsFeedEventSection : public Section {
    PLATFORMLIB_RECORD_BODY(CreateNewsFeedEventSection, PLATFORMLIB_CREATE_NEWS_FEED_EVENT_FIELDS)
};

// One event of a news feed: an element of "Events".
#define PLATFORMLIB_NEWS_FEED_EVENT_FIELDS(F)                                                                          \
    F(SenderID, UInt64Property, 0)                                                                                     \
    F(SenderName, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                         \
    F(EventName, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                          \
    F(Parameters, ConstStringProperty2L, Qv::ConstString(PropertyEmptyText()))                                         \
    F(ExpirationDate, DateTimeProperty, DateTime::GetUTCTime())

class NewsFeedEventSection : public Section {
    PLATFORMLIB_RECORD_BODY(NewsFeedEventSection, PLATFORMLIB_NEWS_FEED_EVENT_FIELDS)
};

// A news feed, registered as "NewsFeedData" (the one record whose registered
// name is not its class name without "Section").
#define PLATFORMLIB_NEWS_FEED_FIELDS(F) F(Events, ArrayProperty<ObjectProperty<NewsFeedEventSection>>, {})

class NewsFeedSection : public Section {
    PLATFORMLIB_RECORD_BODY(NewsFeedSection, PLATFORMLIB_NEWS_FEED_FIELDS)
};

} // namespace PlatformLib
