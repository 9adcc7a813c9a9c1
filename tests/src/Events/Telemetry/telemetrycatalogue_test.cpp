// The telemetry catalogue against its golden table (tests/data/telemetry/
// catalogue.tsv): what the start-up registers with the telemetry service, in
// which order, with which names, ids, types, groups and defaults; lookups by
// name; the compiled-in configuration texts; the wire-id check; and that the
// masked states keep their values out of the log and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/config.h"
#include "support/logcapture.h"
#include "support/telemetryevents.h"
#include "support/testsupport.h"

namespace {

using namespace PlatformLib;

// Compares the telemetry catalogue with a golden table and then drives its parameters, states and
// events through the service. Golden reads the expected rows, while the getter maps, expanded from
// the catalogue's own macros, lead from a name to the real object, so the tests can check that
// table, getter and service agree. Those objects live in one process-wide service, which is why
// the fixture resets values and recorded events around each test. The later tests turn event
// recording on, change a state and read the recorded events back by position. InitTelemetry comes
// first in the tests that look names up in the service.
std::string Str(const Qv::PureString& s)
{
    // Null characters become an empty literal, and the clamp keeps a negative length from turning
    // into a huge size_t.
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// One line of the golden table. The meaning of the last two fields depends on the kind, so a
// reader must filter by kind before using them.
struct GoldenRow {
    std::string kind, name;
    int id = 0;
    std::string a, b; // state: type, shape; parameter: type, default; event: group
};

// Reads the table anew on each call and keeps the rows of one kind in file order, which the event
// order check relies on. A file that can't be opened gives an empty vector and no error, so
// callers that loop over the rows need a size assertion to notice it.
std::vector<GoldenRow> Golden(const std::string& kind)
{
    std::ifstream in(std::string(ZZ_TEST_DATA_DIR) + "/telemetry/catalogue.tsv");
    std::vector<GoldenRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        GoldenRow row;
        std::string id;
        // The fields are split at tabs. When a line ends early, the remaining reads fail and leave
        // their strings empty, so an event row can stop after its group.
        std::getline(fields, row.kind, '\t');
        std::getline(fields, row.name, '\t');
        std::getline(fields, id, '\t');
        std::getline(fields, row.a, '\t');
        std::getline(fields, row.b, '\t');
        // A field that isn't a number reads as 0 here and shows up later as an id mismatch.
        row.id = std::atoi(id.c_str());
        if (row.kind == kind)
            rows.push_back(row);
    }
    return rows;
}

GameServerTelemetry& Service() { return *GameServerTelemetry::Get(); }

// Every getter of the catalogue by name, expanded from the same tables as the
// catalogue itself.
std::map<std::string, GameServerStateBase* (*)()> StateGetters()
{
    // Maps a name to a function and not to an object, so filling the map calls no getter. The
    // lambdas capture nothing, which lets them convert to plain function pointers, and they turn
    // the concrete state into its base class.
    std::map<std::string, GameServerStateBase* (*)()> getters;
#define ZZ_TEST_STATE(Class, Name, Id, Default)                                                                        \
    getters[#Name] = []() -> GameServerStateBase* { return &GameServerTelemetryStates::State##Name(); };
// A collection row has no default. The 0 merely fills the fourth macro argument, which the
// expansion ignores.
#define ZZ_TEST_COLLECTION(Class, Name, Id) ZZ_TEST_STATE(Class, Name, Id, 0)
    ZZ_TELEMETRY_STATES(ZZ_TEST_STATE, ZZ_TEST_COLLECTION)
#undef ZZ_TEST_STATE
#undef ZZ_TEST_COLLECTION
    return getters;
}

std::map<std::string, GameServerParameterBase* (*)()> ParameterGetters()
{
    // Works like StateGetters, but expands two tables into one map: the telemetry parameters and
    // those of the online configuration.
    std::map<std::string, GameServerParameterBase* (*)()> getters;
#define ZZ_TEST_PARAMETER(Kind, Name, Id, Default)                                                                     \
    getters[#Name] = []() -> GameServerParameterBase* { return &GameServerTelemetryParameters::Parameter##Name(); };
    ZZ_TELEMETRY_PARAMETERS(ZZ_TEST_PARAMETER)
    ZZ_ONLINE_CONFIG_PARAMETERS(ZZ_TEST_PARAMETER)
#undef ZZ_TEST_PARAMETER
    return getters;
}

std::map<std::string, const GameServerEventType& (*)()> EventTypeGetters()
{
    std::map<std::string, const GameServerEventType& (*)()> getters;
// GetType already has the signature the map stores, so its address is taken directly without a
// lambda. Id and Group are ignored, since the ids and groups are checked against the golden table.
#define ZZ_TEST_EVENT_TYPE(Name, Id, Group) getters[#Name] = &GameServer##Name##Event::GetType;
    // This type is entered by hand, next to those that the table macro expands.
    ZZ_TEST_EVENT_TYPE(BT_BallTracking, 1759, "balltracking")
    ZZ_TELEMETRY_EVENT_TYPES(ZZ_TEST_EVENT_TYPE)
#undef ZZ_TEST_EVENT_TYPE
    return getters;
}

// The catalogue's event types as the service lists them, in its order.
std::vector<std::string> RegisteredCatalogueTypes()
{
    // Used as a filter, so that the client's own event types in the service's list don't disturb
    // the comparison. A type registered twice would still appear twice in the result and break the
    // equality check.
    std::set<std::string> catalogue;
    for (const GoldenRow& row : Golden("event"))
        catalogue.insert(row.name);
    std::vector<std::string> names;
    for (const GameServerEventType* type : Service().m_EventTypes)
        if (catalogue.count(Str(type->GetName())))
            names.push_back(Str(type->GetName()));
    return names;
}

// Each test finds the parameters and states as a start does, whatever the
// program's other tests configured or set.
class TelemetryCatalogue : public ::testing::Test {
protected:
    // Values set by an earlier test in the same process would otherwise be read as defaults, and
    // leftover events would shift the positions the tests index.
    void SetUp() override
    {
        zztest::ForgetTelemetryValues();
        Service().ClearRecordedEvents();
    }
    // Runs after a failed ASSERT too, which leaves the test body before its own call that switches
    // recording off.
    void TearDown() override
    {
        Service().SetEventRecording(false);
        Service().ClearRecordedEvents();
    }
};

TEST_F(TelemetryCatalogue, TheStartUpRegistersTheGoldenTablesOnceInTheirOrderWhicheverGetterCameFirst)
{
    // A getter late in the tables before the start-up: the whole catalogue
    // is built in its own order all the same.
    GameServerTelemetryStates::StateTableEggState();
    // The getter above has already built the catalogue, so the count must stay the same across
    // InitTelemetry. A higher number would mean that the start-up registered types a second time.
    const int typesBefore = Service().m_EventTypes.getCount();
    InitTelemetry();
    EXPECT_EQ(Service().m_EventTypes.getCount(), typesBefore);

    // States: exactly the golden ones besides the client's own.
    const std::vector<GoldenRow> states = Golden("state");
    // An unreadable table would give no rows, and the loop below would pass without checking
    // anything. The assertion stops the test before that.
    ASSERT_EQ(states.size(), 49u);
    std::set<std::string> stateNames;
    for (const GoldenRow& row : states) {
        SCOPED_TRACE(row.name);
        stateNames.insert(row.name);
        GameServerStateBase* state = Service().GetState(Qv::PureString(row.name.c_str()));
        ASSERT_NE(state, nullptr);
        // Same address, so the service and the getter share one object. If the golden table has a
        // name without a getter, at() throws and the test fails.
        EXPECT_EQ(state, StateGetters().at(row.name)());
        EXPECT_EQ(state->GetId(), row.id);
        EXPECT_EQ(Str(state->GetCategory()), "account");
        EXPECT_EQ(state->IsCollection(), row.b == "collection");
        // Int and enum share code 0, so this check can't tell the two apart.
        const std::map<std::string, int> codes = {{"int", 0}, {"enum", 0}, {"float", 1}, {"text", 2}, {"bool", 3}};
        EXPECT_EQ(state->GetType(), codes.at(row.a));
    }
    // The loop above went from the golden table to the service; this one goes back and finds
    // states that are registered but not listed. One extra name is allowed.
    HashMap<Qv::String, GameServerStateBase*>::ConstIterator state(Service().m_StatesByName);
    while (state.Next())
        EXPECT_TRUE(stateNames.count(Str(state.GetKey())) || Str(state.GetKey()) == "ConnectionType")
            << Str(state.GetKey());

    // Parameters: the 109 and the online configuration's 13.
    const std::vector<GoldenRow> parameters = Golden("parameter");
    ASSERT_EQ(parameters.size(), 122u);
    std::set<std::string> parameterNames;
    for (const GoldenRow& row : parameters) {
        SCOPED_TRACE(row.name);
        parameterNames.insert(row.name);
        GameServerParameterBase* parameter = Service().GetParameter(Qv::PureString(row.name.c_str()));
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter, ParameterGetters().at(row.name)());
        EXPECT_EQ(parameter->GetId(), row.id);
        EXPECT_FALSE(parameter->HasDim());
        // The map is keyed by 16 bits and FindValue returns a pointer to the stored entry, hence
        // the double pointer. Comparing the entry shows that the id leads to this parameter and
        // not to another with the same low 16 bits.
        GameServerParameterBase** byId = Service().m_ParametersByID.FindValue(static_cast<Qv::u16>(row.id));
        ASSERT_NE(byId, nullptr);
        EXPECT_EQ(*byId, parameter);
        const std::map<std::string, int> codes = {{"Int", 0}, {"Float", 1}, {"Str", 2}, {"Bool", 3}};
        EXPECT_EQ(static_cast<int>(parameter->GetType()), codes.at(row.a));
    }
    HashMap<Qv::String, GameServerParameterBase*>::ConstIterator parameter(Service().m_ParametersByName);
    while (parameter.Next())
        EXPECT_TRUE(parameterNames.count(Str(parameter.GetKey()))) << Str(parameter.GetKey());

    // Event types: each once, in the tables' order, each with its counter
    // (other tests of the program may have numbered events of it already),
    // besides the client's own two.
    const std::vector<GoldenRow> types = Golden("event");
    ASSERT_EQ(types.size(), 114u);
    std::vector<std::string> order;
    for (const GoldenRow& row : types) {
        SCOPED_TRACE(row.name);
        order.push_back(row.name);
        const GameServerEventType& type = EventTypeGetters().at(row.name)();
        EXPECT_EQ(Str(type.GetName()), row.name);
        EXPECT_EQ(type.GetId(), row.id);
        EXPECT_EQ(Str(type.GetCategory()), row.a);
        EXPECT_EQ(Service().GetEventTypeByName(Qv::PureString(row.name.c_str())), &type);
        EXPECT_NE(Service().m_State.GetEventIDMap().FindValue(Qv::u32(row.id)), nullptr);
    }
    // One comparison of whole lists covers a missing type, a doubled one and a wrong order.
    EXPECT_EQ(RegisteredCatalogueTypes(), order);
    for (const GameServerEventType* type : Service().m_EventTypes) {
        const std::string name = Str(type->GetName());
        EXPECT_TRUE(EventTypeGetters().count(name) || name == "StateChanged" || name == "ParamChanged") << name;
    }
}

TEST_F(TelemetryCatalogue, EveryDefaultReadsBackThroughItsGetter)
{
    InitTelemetry();
    // A golden default that starts with "@" stands for a long compiled-in text and is looked up
    // here. The three download entries share one constant.
    const std::map<std::string, std::string> texts = {
        {"@AdSystem_IOS", GameServerTelemetryParameters::kAdSystem_IOS},
        {"@AdSystem_AMAZON", GameServerTelemetryParameters::kAdSystem_AMAZON},
        {"@AdSystem_ANDROID", GameServerTelemetryParameters::kAdSystem_ANDROID},
        {"@AdSystem_ANDROID_IRONSOURCE", GameServerTelemetryParameters::kAdSystem_ANDROID_IRONSOURCE},
        {"@DataDownloadConfig_IOS", GameServerTelemetryParameters::kDefaultDataDownloadConfig},
        {"@DataDownloadConfig_ANDROID", GameServerTelemetryParameters::kDefaultDataDownloadConfig},
        {"@DataDownloadConfig_AMAZON", GameServerTelemetryParameters::kDefaultDataDownloadConfig},
    };
    for (const GoldenRow& row : Golden("parameter")) {
        SCOPED_TRACE(row.name);
        GameServerParameterBase* parameter = ParameterGetters().at(row.name)();
        if (row.a == "Int") {
            EXPECT_EQ(static_cast<GameServerIntParameter*>(parameter)->Get(), std::atoll(row.b.c_str()));
        } else if (row.a == "Float") {
            // EXPECT_FLOAT_EQ allows a few units in the last place, so the decimal text in the
            // table needn't round to exactly the compiled value.
            EXPECT_FLOAT_EQ(static_cast<GameServerFloatParameter*>(parameter)->Get(), std::strtof(row.b.c_str(), nullptr));
        } else if (row.a == "Bool") {
            // Without this check a misspelt word would count as false and could pass by accident.
            ASSERT_TRUE(row.b == "true" || row.b == "false");
            EXPECT_EQ(static_cast<GameServerBoolParameter*>(parameter)->Get(), row.b == "true");
        } else {
            // Text defaults are either a key with "@" or a quoted text. For a quoted abc the size
            // is 5, so substr(1, 3) gives abc; for two bare quotes it is substr(1, 0), the empty
            // text. A completely empty field would make substr throw.
            std::string expected = row.b;
            if (expected[0] == '@')
                expected = texts.at(expected);
            else
                expected = expected.substr(1, expected.size() - 2); // the quotes
            EXPECT_EQ(Str(static_cast<GameServerStrParameter*>(parameter)->Get()), expected);
        }
    }
    // The states start at their zero values; the collections hold nothing.
    EXPECT_EQ(GameServerTelemetryStates::StateNudgeType().Get(), 0);
    EXPECT_EQ(GameServerTelemetryStates::StatePlayMark().Get(), 0.0f);
    EXPECT_FALSE(GameServerTelemetryStates::StateNewUser().Get());
    EXPECT_EQ(Str(GameServerTelemetryStates::StateInventorySKUs().Get()), "");
    EXPECT_EQ(GameServerTelemetryStates::StateConnectionState().Get(), ConnectionState_Default);
    EXPECT_EQ(GameServerTelemetryStates::StateAvailableAt().GetElementCount(), 0);
    EXPECT_EQ(GameServerTelemetryStates::StateTableDownloadFinishedeState().GetElementCount(), 0);
}

TEST_F(TelemetryCatalogue, LookupsByNameAreWholeAndCaseSensitiveAndMakeEventsOfTheirType)
{
    InitTelemetry();
    Service().SetEventRecording(true);
    Service().ClearRecordedEvents();
    struct Case {
        const char* name;
        int id; // 0: no type
    };
    // The near misses differ from FPS_report by case, a trailing space or a missing last letter,
    // so a lookup that trims, folds case or matches prefixes would fail here.
    const Case cases[] = {
        {"FPS_report", 983}, {"fps_report", 0}, {"FPS_report ", 0}, {"FPS_repor", 0},
        {"Tilt", 1606},      {"FrondEvent", 1130}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameServerEventType* type = Service().GetEventTypeByName(Qv::PureString(c.name));
        EXPECT_EQ(type ? type->GetId() : 0, c.id);
        // Cleared for each case, so that the count below belongs to this one CreateEvent call: 1
        // for a known name and 0 for an unknown one.
        Service().ClearRecordedEvents();
        Service().CreateEvent(Qv::PureString(c.name), 5LL);
        const auto events = Service().GetRecordedEvents();
        ASSERT_EQ(events.getCount(), c.id ? 1 : 0);
        // The list is empty when no type was expected, so the first element may be read only under
        // this condition.
        if (c.id) {
            EXPECT_EQ(events[0].typeId, c.id);
        }
    }
    // A typed creation of a scope makes one event of its type.
    Service().ClearRecordedEvents();
    GameServerGameEndEvent::Create(7LL, Qv::PureString("x"));
    const auto events = Service().GetRecordedEvents();
    ASSERT_EQ(events.getCount(), 1);
    EXPECT_EQ(events[0].typeId, 1466);
    // The number 7 and the text "x" are the two parameters.
    EXPECT_EQ(events[0].parameters.getCount(), 2);
    Service().SetEventRecording(false);
}

TEST_F(TelemetryCatalogue, TheDefaultConfigurationTextsParseIntoTheirStructures)
{
    // The ad providers: one AdMob node; Amazon without a rewarded placement.
    struct AdCase {
        const char* text;
        const char* node;
        const char* cls;
        // Whether the text is expected to carry a RewardedZoneID.
        bool rewarded;
    };
    const AdCase ads[] = {
        {GameServerTelemetryParameters::kAdSystem_IOS, "AdMob", "cAdProviderAdMob", true},
        {GameServerTelemetryParameters::kAdSystem_ANDROID, "AdMob", "cAdProviderAdMob", true},
        {GameServerTelemetryParameters::kAdSystem_AMAZON, "AdMob", "cAdProviderAdMob", false},
        {GameServerTelemetryParameters::kAdSystem_ANDROID_IRONSOURCE, "IronSource", "cAdProviderIronSource", false},
    };
    for (const AdCase& c : ads) {
        SCOPED_TRACE(c.text);
        Qv::Config config;
        Qv::TextFileMessages messages;
        ASSERT_TRUE(config.load(Qv::PureString(c.text), messages)) << Str(messages.getText());
        ASSERT_EQ(config.getCount(), 1);
        const std::string node = c.node;
        // The dotted path first names the node and then a value inside it, for example
        // AdMob.Class.
        EXPECT_EQ(Str(config.findValue(Qv::PureString((node + ".Class").c_str()))), c.cls);
        EXPECT_EQ(Str(config.findValue(Qv::PureString((node + ".Name").c_str()))), node);
        EXPECT_EQ(Str(config.findValue(Qv::PureString((node + ".Priority").c_str()))), "100");
        const std::string app = Str(config.findValue(Qv::PureString((node + ".AppID").c_str())));
        const std::string zone = Str(config.findValue(Qv::PureString((node + ".RewardedZoneID").c_str())));
        // An empty zone must go together with a row that expects no rewarded placement, and a
        // filled one with a row that does.
        EXPECT_EQ(zone.empty(), !c.rewarded);
        // Empty ids were judged above, and the digit layout below applies to AdMob alone, so the
        // other cases are skipped.
        for (const std::string& id : {app, zone}) {
            if (id.empty() || node != "AdMob")
                continue;
            // A network prefix, 16 digits, a slash and 10 digits.
            ASSERT_EQ(id.size(), 38u) << id;
            // The prefix takes 11 characters, so the 16 digits fill positions 11 to 26 and the
            // first non-digit is at 27. The last 10 digits run from 28 to 37, which makes the 38
            // characters asserted above.
            EXPECT_EQ(id.find_first_not_of("0123456789", 11), 27u) << id;
            EXPECT_EQ(id[27], '/');
            EXPECT_EQ(id.find_first_not_of("0123456789", 28), std::string::npos) << id;
        }
        if (node == "IronSource") {
            EXPECT_EQ(app.size(), 8u);
        }
    }

    // The download mirrors: 49 codes with 6 mirrors, 52 with 8, "Other" with
    // 5; every mirror a path on the game server's web side ending in "/DLC/".
    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qv::PureString(GameServerTelemetryParameters::kDataDownloadConfig_IOS), messages))
        << Str(messages.getText());
    const Qv::ConfigValue* urls = config.findConfigValue(Qv::PureString("Urls"));
    ASSERT_NE(urls, nullptr);
    ASSERT_EQ(urls->getCount(), 3);
    // Both arrays are indexed by the position of the group in Urls, so reordering the groups in
    // the text means reordering these numbers too.
    const int codes[] = {49, 52, 1};
    const int mirrors[] = {6, 8, 5};
    // Declared outside the loop so that duplicates are found across groups as well as within one.
    // In all, 49 + 52 + 1 = 102 codes and 6 + 8 + 5 = 19 mirrors must be distinct.
    std::set<std::string> allCodes, allMirrors;
    for (int i = 0; i < 3; ++i) {
        const Qv::Config* group = (*urls)[i].getStruct();
        ASSERT_NE(group, nullptr);
        const Qv::ConfigValue* countries = group->findConfigValue(Qv::PureString("Countries"));
        const Qv::ConfigValue* defaults = group->findConfigValue(Qv::PureString("Default"));
        ASSERT_TRUE(countries && defaults);
        EXPECT_EQ(countries->getCount(), codes[i]);
        EXPECT_EQ(defaults->getCount(), mirrors[i]);
        for (Qv::s32 j = 0; j < countries->getCount(); ++j) {
            const std::string code = Str((*countries)[j].getText());
            // The last group is the catch-all and holds the word "Other" in place of two-letter
            // codes.
            EXPECT_TRUE(i == 2 ? code == "Other" : code.size() == 2) << code;
            EXPECT_TRUE(allCodes.insert(code).second) << code;
        }
        for (Qv::s32 j = 0; j < defaults->getCount(); ++j) {
            const std::string url = Str((*defaults)[j].getText());
            // With a start position of 0, rfind can match only at the beginning, so this is a
            // prefix test.
            EXPECT_EQ(url.rfind("/mirror/", 0), 0u) << url;
            EXPECT_EQ(url.substr(url.size() - 5), "/DLC/") << url;
            EXPECT_TRUE(allMirrors.insert(url).second) << url;
        }
    }
    // The other two platforms have the same text, so the structure checked above holds for them as
    // well.
    EXPECT_STREQ(GameServerTelemetryParameters::kDataDownloadConfig_ANDROID,
                 GameServerTelemetryParameters::kDataDownloadConfig_IOS);
    EXPECT_STREQ(GameServerTelemetryParameters::kDataDownloadConfig_AMAZON,
                 GameServerTelemetryParameters::kDataDownloadConfig_IOS);
}

TEST_F(TelemetryCatalogue, WireIdsAreUniqueAndAClashNamesBoth)
{
    // An empty text means that no two rows share an id.
    EXPECT_EQ(Str(FindWireIdClash(TelemetryCatalogueParameterRows())), "");
    EXPECT_EQ(Str(FindWireIdClash(TelemetryCatalogueStateRows())), "");
    // The client's own two event types, which aren't among the catalogue's rows. They are passed
    // as a second set so that a clash between the two sets is found too.
    const TelemetryCatalogueRow own[] = {{"StateChanged", 1, -1, false, "State"},
                                         {"ParamChanged", 2, -1, false, "Parameter"}};
    EXPECT_EQ(Str(FindWireIdClash(TelemetryCatalogueEventTypeRows(), {own, 2})), "");
    // The same counts as the golden table's rows, so a row added to the catalogue needs both
    // numbers changed.
    EXPECT_EQ(TelemetryCatalogueStateRows().count, 49u);
    EXPECT_EQ(TelemetryCatalogueParameterRows().count, 122u);
    EXPECT_EQ(TelemetryCatalogueEventTypeRows().count, 114u);

    struct Case {
        std::vector<TelemetryCatalogueRow> rows;
        std::string clash;
    };
    // The message names the earlier row first and gives the id after it is cut to 16 bits: 65537
    // is 65536 + 1, so it clashes with 1 and is reported as 1.
    const Case cases[] = {
        {{{"A", 5, 0, false, nullptr}, {"B", 6, 0, false, nullptr}}, ""},
        {{{"A", 5, 0, false, nullptr}, {"B", 6, 0, false, nullptr}, {"C", 5, 0, false, nullptr}},
         "'A' and 'C' share the wire id 5"},
        // The service keys ids by their low 16 bits.
        {{{"Low", 1, 0, false, nullptr}, {"High", 65537, 0, false, nullptr}}, "'Low' and 'High' share the wire id 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(FindWireIdClash({c.rows.data(), c.rows.size()})), c.clash);
    // A catalogue type against the client's own ids.
    const TelemetryCatalogueRow stray[] = {{"Stray", 2, -1, false, "ui_"}};
    EXPECT_EQ(Str(FindWireIdClash({stray, 1}, {own, 2})), "'Stray' and 'ParamChanged' share the wire id 2");
}

TEST_F(TelemetryCatalogue, MaskedStatesKeepTheirInputsDigestsAndTextsOutOfTheLogAndTextForms)
{
    InitTelemetry();
    using namespace GameServerTelemetryStates;
    EXPECT_TRUE(StateSYSID3().IsMasked());
    EXPECT_TRUE(StateFB_json().IsMasked());
    EXPECT_TRUE(StatePushNotificationToken().IsMasked());
    EXPECT_FALSE(StateLanguage().IsMasked());

    // The capture has to start before any value is set, because setting one may write a log line
    // as well.
    zztest::LogCapture capture(Qv::log);
    std::vector<std::string> secrets;
    const int ids[] = {2, 3, 10, 12, 13};
    for (int id : ids) {
        const std::string input = "secret-account-" + std::to_string(id);
        secrets.push_back(input);
        // The call stores a digest of the input in the element of StateSYSID3 whose key is the id,
        // which is read back next. Input and digest both go on the list of texts that must not
        // appear.
        GameServerConnection::SetSysID(static_cast<eMetricSystemID>(id), Qv::PureString(input.c_str()));
        GameServerStrState* element = StateSYSID3().GetState(id);
        const std::string digest = Str(element->Get());
        // The digest is 32 upper-case hexadecimal digits. The check also makes sure that the
        // search below doesn't look for an empty text, which would be found in any line.
        ASSERT_EQ(digest.size(), 32u);
        EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        secrets.push_back(digest);
    }
    const std::string json = "{\"id\":\"4242\",\"name\":\"Secret Person\"}";
    const std::string token = "push-token-0123456789";
    StateFB_json().Set(Qv::PureString(json.c_str()));
    StatePushNotificationToken().Set(Qv::PureString(token.c_str()));
    secrets.push_back(json);
    secrets.push_back(token);

    // The full report of every state, then every text form a dump or a
    // report line could show.
    {
        HashMap<Qv::String, GameServerStateBase*>::ConstIterator report(Service().m_StatesByName);
        while (report.Next())
            report.GetValue()->CreateTelemetryEvent();
    }
    // Taken after the report loop, so that lines written while reporting are included. The text
    // forms are then appended to the same list.
    std::vector<std::string> shown = capture.linesAtLeast(Qv::LogDebug);
    HashMap<Qv::String, GameServerStateBase*>::ConstIterator it(Service().m_StatesByName);
    while (it.Next())
        shown.push_back(Str(it.GetValue()->ToString()));
    // Elements of a collection aren't registered under a name, so the loop over m_StatesByName
    // misses them and they are fetched by key.
    for (int id : ids)
        shown.push_back(Str(StateSYSID3().GetState(id)->ToString()));
    // Five inputs, five digests, the JSON text and the token make 12 texts, and each is searched
    // for in each shown line.
    for (const std::string& line : shown)
        for (const std::string& secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(TelemetryCatalogue, ARandomRangeGivesAReportWindowOneStableValue)
{
    InitTelemetry();
    GameServerFloatParameter& window = GameServerTelemetryParameters::ParameterFPS_report_window_length();
    const Qv::PureString text("$RandomRange(10, 20, 1)");
    // The second argument is the version of the value. The text is a range expression, so Get
    // gives a number drawn from it and not a literal.
    window.UpdateCache(&text, 1001);
    const float first = window.Get();
    EXPECT_GE(first, 10.0f);
    EXPECT_LE(first, 20.0f);
    // The same text again under another version: the same draw.
    const Qv::PureString other("3600");
    // Another text comes in between, so the next call is a real change back to the range and not a
    // repeat of the text already held.
    window.UpdateCache(&other, 1002);
    window.UpdateCache(&text, 1003);
    // Exact equality is intended: the draw must depend on the text and not on the version, which
    // went from 1001 to 1003.
    EXPECT_EQ(window.Get(), first);
}

TEST_F(TelemetryCatalogue, CatalogueStatesReportEachChangeOnceWithTheirWireIdAndKey)
{
    InitTelemetry();
    using namespace GameServerTelemetryStates;
    Service().SetEventRecording(true);
    Service().ClearRecordedEvents();
    // Three equal values before the user's data: one change once it loads.
    for (int i = 0; i < 3; ++i)
        StatePopupScore().Set(3);
    EXPECT_EQ(StatePopupScore().Get(), 3);
    // Changes made before this call are held back and reported by it. The Set after it repeats the
    // value 3 and so adds no event.
    StatePopupScore().OnInitialized();
    StatePopupScore().Set(3);
    // An element of a collection carries its key.
    StateTableDownloaded().OnInitialized();
    StateTableDownloaded().GetState(85)->Set(true);

    const auto events = Service().GetRecordedEvents();
    // One event for the score and one for the element with key 85.
    ASSERT_EQ(events.getCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(events[i].typeId, 1);
    ASSERT_EQ(events[0].parameters.getCount(), 3);
    // A single state reports its wire id, the old value and the new one: 270, 0, 3.
    EXPECT_EQ(events[0].parameters[0].GetInt(), 270);
    EXPECT_EQ(events[0].parameters[1].GetInt(), 0);
    EXPECT_EQ(events[0].parameters[2].GetInt(), 3);
    ASSERT_EQ(events[1].parameters.getCount(), 4);
    // For an element the key comes second and moves the old and new values one place on: 276, 85,
    // false, true.
    EXPECT_EQ(events[1].parameters[0].GetInt(), 276);
    EXPECT_EQ(events[1].parameters[1].GetInt(), 85);
    EXPECT_FALSE(events[1].parameters[2].GetBool());
    EXPECT_TRUE(events[1].parameters[3].GetBool());

    // A value, another and the first again before the data: the state ends
    // at the first, and each step is reported in order.
    Service().ClearRecordedEvents();
    // The last value equals the first, so merging the waiting changes by their value would lose a
    // step.
    for (float volume : {0.5f, 0.7f, 0.5f})
        StateVolume().Set(volume);
    EXPECT_EQ(StateVolume().Get(), 0.5f);
    StateVolume().OnInitialized();
    EXPECT_EQ(StateVolume().Get(), 0.5f);
    const auto volumes = Service().GetRecordedEvents();
    // Pairs of old and new value. Each row starts where the one before it ended, beginning at the
    // default 0.
    const float steps[][2] = {{0.0f, 0.5f}, {0.5f, 0.7f}, {0.7f, 0.5f}};
    ASSERT_EQ(volumes.getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(volumes[i].parameters.getCount(), 3);
        EXPECT_EQ(volumes[i].parameters[0].GetInt(), 261);
        // The floats are stored and returned without arithmetic, so an exact comparison is right
        // here.
        EXPECT_EQ(volumes[i].parameters[1].GetFloat(), steps[i][0]);
        EXPECT_EQ(volumes[i].parameters[2].GetFloat(), steps[i][1]);
    }
    Service().SetEventRecording(false);
}

TEST_F(TelemetryCatalogue, TheFullReportCarriesUnsetStatesWithTheirDefaultsAndNoElementOfEmptyCollections)
{
    InitTelemetry();
    using namespace GameServerTelemetryStates;
    Service().SetEventRecording(true);
    Service().ClearRecordedEvents();
    StateAvailableAt().CreateTelemetryEvent();
    StateHWInfo_CPUID().CreateTelemetryEvent();
    // Both states above are collections without elements, and a collection reports its elements,
    // so nothing is recorded.
    EXPECT_EQ(Service().GetRecordedEvents().getCount(), 0);
    // A single state is reported even if it was never set. Its value is then the default: 0 at
    // position 2 here, and an empty text for the next one.
    StateNoFriends().CreateTelemetryEvent();
    StateHWInfo_MotherboardUID().CreateTelemetryEvent();
    const auto events = Service().GetRecordedEvents();
    ASSERT_EQ(events.getCount(), 2);
    ASSERT_EQ(events[0].parameters.getCount(), 3);
    EXPECT_EQ(events[0].parameters[0].GetInt(), 280);
    EXPECT_EQ(events[0].parameters[2].GetInt(), 0);
    ASSERT_EQ(events[1].parameters.getCount(), 3);
    EXPECT_EQ(events[1].parameters[0].GetInt(), 434);
    EXPECT_EQ(Str(events[1].parameters[2].GetText()), "");
    Service().SetEventRecording(false);
}

TEST_F(TelemetryCatalogue, AfterAConfigurationTheClientTakesItsSendTuningFromTheCatalogue)
{
    InitTelemetry();
    // The catalogue's defaults; before any configuration the client keeps
    // its own (a forced state report every 86400 s).
    Service().UpdateParameters();
    // 72000 s is 20 hours, against the 24 hours the client uses on its own, so the check can tell
    // the two sources apart.
    EXPECT_EQ(Service().m_ForceStateSendFreq, 72000);
    EXPECT_EQ(Service().m_MaxQueueSizeKB, 1024);
    EXPECT_EQ(Service().m_SendTimeout, 30);
    EXPECT_EQ(Service().m_PacketSize, 10240);
    EXPECT_EQ(Service().m_ResendDelay, 5);
}

} // namespace
