/*
 * Builds the name tables of the record enumerations and defines the game-server records, which
 * also registers them during static initialisation. Each enumeration gets one shared descriptor,
 * filled by its constructor on the first call of GetDescriptorStatic. The record definitions at
 * the end expand the field lists of the header, and their sequence in this file is the
 * registration order. GameServerRecordNames states that same order as data, so adding, moving or
 * renaming a record means changing both places together.
 */
#include "Process/PlatformLib/Records/GameServerDataSections.h"

namespace PlatformLib {

// --- enumeration tables, each in its list order (the order of the value list
// and of every lookup)

#define PLATFORMLIB_RECORD_ENUM_TABLE(Name)                                                                            \
    const EnumDescriptor& Enum##Name::GetDescriptorStatic()                                                           \
    {                                                                                                                  \
        static const Enum##Name##Descriptor descriptor;                                                                \
        return descriptor;                                                                                             \
    }                                                                                                                  \
    Enum##Name::Enum##Name##Descriptor::Enum##Name##Descriptor()

// The macro ends with the head of the descriptor's constructor, so the braces after each use are
// that constructor's body. An entry pairs the number with its text name, and since the text form
// of a field carries the name, changing a string here changes the data format and not just a
// label.
PLATFORMLIB_RECORD_ENUM_TABLE(ScoreboardProperty)
{
    Add(eScoreboardProperty_Name, "Name");
    Add(eScoreboardProperty_Owner, "Owner");
    Add(eScoreboardProperty_Type, "Type");
    // Position and value part here, because the unused numbers 2, 3 and 5 have no entry. This is
    // the fourth entry, at position 3, but its value is 6, and the same offset of 3 holds down to
    // Size, at position 20 with value 23. A position in this table therefore can't stand in for
    // the value.
    Add(eScoreboardProperty_ResetInterval, "ResetInterval");
    Add(eScoreboardProperty_ResetDate, "ResetDate");
    Add(eScoreboardProperty_ValidFrom, "ValidFrom");
    Add(eScoreboardProperty_ValidTo, "ValidTo");
    Add(eScoreboardProperty_Priority, "Priority");
    // The numbered properties are consecutive, so IntProperty n has the value 11 + n and
    // StrProperty n the value 19 + n: IntProperty5 is 16 and StrProperty2 is 21. The two runs
    // touch, which leaves no room for an IntProperty8 without renumbering the texts.
    Add(eScoreboardProperty_IntProperty0, "IntProperty0");
    Add(eScoreboardProperty_IntProperty1, "IntProperty1");
    Add(eScoreboardProperty_IntProperty2, "IntProperty2");
    Add(eScoreboardProperty_IntProperty3, "IntProperty3");
    Add(eScoreboardProperty_IntProperty4, "IntProperty4");
    Add(eScoreboardProperty_IntProperty5, "IntProperty5");
    Add(eScoreboardProperty_IntProperty6, "IntProperty6");
    Add(eScoreboardProperty_IntProperty7, "IntProperty7");
    Add(eScoreboardProperty_StrProperty0, "StrProperty0");
    Add(eScoreboardProperty_StrProperty1, "StrProperty1");
    Add(eScoreboardProperty_StrProperty2, "StrProperty2");
    Add(eScoreboardProperty_StrProperty3, "StrProperty3");
    Add(eScoreboardProperty_Size, "Size");
}

// Values and positions agree in this table, 0 to 5. Equal is also the default operator of a
// ScoreboardFilter record.
PLATFORMLIB_RECORD_ENUM_TABLE(ScoreboardFilterOperator)
{
    Add(eScoreboardFilterOperator_Equal, "Equal");
    Add(eScoreboardFilterOperator_NotEqual, "NotEqual");
    Add(eScoreboardFilterOperator_Greater, "Greater");
    Add(eScoreboardFilterOperator_GreaterOrEqual, "GreaterOrEqual");
    Add(eScoreboardFilterOperator_Smaller, "Smaller");
    Add(eScoreboardFilterOperator_SmallerOrEqual, "SmallerOrEqual");
}

PLATFORMLIB_RECORD_ENUM_TABLE(ScoreboardVisibility)
{
    Add(eScoreboardVisibility_Public, "Public");
    Add(eScoreboardVisibility_Friends, "Friends");
}

PLATFORMLIB_RECORD_ENUM_TABLE(ScoreboardType)
{
    // Highest has the value 1 but position 0, and Latest the reverse. Sorting these lines by value
    // would change the value list and the lookup order, while the number stored for each name
    // would stay the same.
    Add(eScoreboardType_Highest, "Highest");
    Add(eScoreboardType_Latest, "Latest");
    Add(eScoreboardType_Cumulative, "Cumulative");
}

PLATFORMLIB_RECORD_ENUM_TABLE(ScoreboardResetType)
{
    Add(eScoreboardResetType_Permanent, "Permanent");
    Add(eScoreboardResetType_Periodic, "Periodic");
    Add(eScoreboardResetType_Tournament, "Tournament");
    Add(eScoreboardResetType_Matchup, "Matchup");
}

// Combined states have names of their own: FinishedOrActive is 1 | 2 = 3, ActiveOrUpcoming is 2 |
// 4 = 6 and All is 7. Finished with upcoming would be 5, which has no entry here. The entries
// ascend by value, yet value and position differ throughout, as Finished is 1 at position 0.
PLATFORMLIB_RECORD_ENUM_TABLE(ScoreboardStatusFilter)
{
    Add(eScoreboardStatusFilter_Finished, "Finished");
    Add(eScoreboardStatusFilter_Active, "Active");
    Add(eScoreboardStatusFilter_FinishedOrActive, "FinishedOrActive");
    Add(eScoreboardStatusFilter_Upcoming, "Upcoming");
    Add(eScoreboardStatusFilter_ActiveOrUpcoming, "ActiveOrUpcoming");
    Add(eScoreboardStatusFilter_All, "All");
}

// Normal, the second entry, is the default in the opponent and finish-request records, so a reset
// field doesn't hold the first value of the table.
PLATFORMLIB_RECORD_ENUM_TABLE(MatchupDifficulty)
{
    Add(eMatchupDifficulty_Easy, "Easy");
    Add(eMatchupDifficulty_Normal, "Normal");
    Add(eMatchupDifficulty_Hard, "Hard");
}

#undef PLATFORMLIB_RECORD_ENUM_TABLE

// --- registration order

const Qv::PureString* GameServerRecordNames(int& count)
{
    // Built on the first call and kept for the rest of the run, so the returned pointer stays
    // usable and the caller must not free it. Each string has to equal the type name given in the
    // matching definition below. Element records come before the records that hold lists of them,
    // for example ScoreboardFilter before ScoreboardListRequest and NewsFeedEvent before
    // NewsFeedData.
    static const Qv::PureString names[] = {
        Qv::PureString("ScoreboardFilter"),
        Qv::PureString("ScoreboardListRequest"),
        Qv::PureString("ScoreboardResult"),
        Qv::PureString("ScoreboardResultList"),
        Qv::PureString("ScoreboardCreateRequest"),
        Qv::PureString("ScoreboardCreateResponse"),
        Qv::PureString("ScoreEntry"),
        Qv::PureString("ScoreboardGetAllScoreResponse"),
        Qv::PureString("MatchupGetUserInfoRequest"),
        Qv::PureString("MatchupGetUserInfoResponse"),
        Qv::PureString("MatchupStartRequest"),
        Qv::PureString("MatchupOpponent"),
        Qv::PureString("MatchupStartResponse"),
        Qv::PureString("MatchupFinishRequest"),
        Qv::PureString("MatchupDetails"),
        Qv::PureString("MatchupFinishResponse"),
        Qv::PureString("MatchupGetActiveScorePoolListRequest"),
        Qv::PureString("MatchupGetScorePoolListRequest"),
        Qv::PureString("MatchupSeasonInfoRequest"),
        Qv::PureString("MatchupSeasonInfoResponse"),
        Qv::PureString("ScorePool"),
        Qv::PureString("ScorePoolList"),
        Qv::PureString("CreateNewsFeedEvent"),
        Qv::PureString("NewsFeedEvent"),
        Qv::PureString("NewsFeedData"),
    };
    // Taken from the array itself, currently 25, so it follows when a name is added. The array has
    // no end marker, which makes this count the caller's only bound.
    count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    return names;
}

// The records are defined below, in the order of GameServerRecordNames().

PLATFORMLIB_RECORD_DEFINE(ScoreboardFilterSection, "ScoreboardFilter", PLATFORMLIB_SCOREBOARD_FILTER_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScoreboardListRequestSection, "ScoreboardListRequest",
                          PLATFORMLIB_SCOREBOARD_LIST_REQUEST_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScoreboardResultSection, "ScoreboardResult", PLATFORMLIB_SCOREBOARD_RESULT_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScoreboardResultListSection, "ScoreboardResultList",
                          PLATFORMLIB_SCOREBOARD_RESULT_LIST_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScoreboardCreateRequestSection, "ScoreboardCreateRequest",
                          PLATFORMLIB_SCOREBOARD_CREATE_REQUEST_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScoreboardCreateResponseSection, "ScoreboardCreateResponse",
                          PLATFORMLIB_SCOREBOARD_CREATE_RESPONSE_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScoreEntrySection, "ScoreEntry", PLATFORMLIB_SCORE_ENTRY_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScoreboardGetAllScoreResponseSection, "ScoreboardGetAllScoreResponse",
                          PLATFORMLIB_SCOREBOARD_GET_ALL_SCORE_RESPONSE_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupGetUserInfoRequestSection, "MatchupGetUserInfoRequest", PLATFORMLIB_MATCHUP_ID_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupGetUserInfoResponseSection, "MatchupGetUserInfoResponse",
                          PLATFORMLIB_MATCHUP_GET_USER_INFO_RESPONSE_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupStartRequestSection, "MatchupStartRequest", PLATFORMLIB_MATCHUP_POOL_ID_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupOpponentSection, "MatchupOpponent", PLATFORMLIB_MATCHUP_OPPONENT_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupStartResponseSection, "MatchupStartResponse", PLATFORMLIB_MATCHUP_START_RESPONSE_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupFinishRequestSection, "MatchupFinishRequest", PLATFORMLIB_MATCHUP_FINISH_REQUEST_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupDetailsSection, "MatchupDetails", PLATFORMLIB_MATCHUP_DETAILS_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupFinishResponseSection, "MatchupFinishResponse",
                          PLATFORMLIB_MATCHUP_FINISH_RESPONSE_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupGetActiveScorePoolListRequestSection, "MatchupGetActiveScorePoolListRequest",
                          PLATFORMLIB_MATCHUP_ID_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupGetScorePoolListRequestSection, "MatchupGetScorePoolListRequest",
                          PLATFORMLIB_MATCHUP_ID_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupSeasonInfoRequestSection, "MatchupSeasonInfoRequest", PLATFORMLIB_MATCHUP_ID_FIELDS)
PLATFORMLIB_RECORD_DEFINE(MatchupSeasonInfoResponseSection, "MatchupSeasonInfoResponse",
                          PLATFORMLIB_MATCHUP_SEASON_INFO_RESPONSE_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScorePoolSection, "ScorePool", PLATFORMLIB_SCORE_POOL_FIELDS)
PLATFORMLIB_RECORD_DEFINE(ScorePoolListSection, "ScorePoolList", PLATFORMLIB_SCORE_POOL_LIST_FIELDS)
PLATFORMLIB_RECORD_DEFINE(CreateNewsFeedEventSection, "CreateNewsFeedEvent", PLATFORMLIB_CREATE_NEWS_FEED_EVENT_FIELDS)
PLATFORMLIB_RECORD_DEFINE(NewsFeedEventSection, "NewsFeedEvent", PLATFORMLIB_NEWS_FEED_EVENT_FIELDS)
PLATFORMLIB_RECORD_DEFINE(NewsFeedSection, "NewsFeedData", PLATFORMLIB_NEWS_FEED_FIELDS)

} // namespace PlatformLib
