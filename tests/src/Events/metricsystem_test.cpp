// The metric system and the configured analytics listener on a title
// configuration package of the test's own, with the recording analytics
// client: what reaches the client for each event, the formats, the checks
// that stop the program at load, and the reporting switch.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Events/AppleFlurryEvent.h"
#include "Events/CommonMetricEventListener.h"
#include "Events/MEKMetricEventListener.h"
#include "Events/MetricEventListener.h"
#include "Events/MetricsLog.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "Events/MetricSystem.h"
#include "Process/PlatformLib/System.h"
#include "_linux/AnalyticsClient.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "applet.h"
#include "base/memoryinputstream.h"
#include "qvpackwriter.h"
#include "string_table.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

// The engine environment of the program is installed in events_test.cpp.

using Records = std::vector<AnalyticsClient::sRecord>;
using Params = std::vector<std::pair<std::string, std::string>>;

// Copies by pointer and length instead of stopping at a terminator, so it also serves the views
// that out.view() hands back. A null pointer with length 0 gives an empty string.
std::string str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// The listener configuration of the demonstration: a template, a named
// constant and three listeners.
const char* const kListeners = R"(
LinearHigh = 10
Templates = { Listener = { Class = cMetricEventListener } }
Match = {
  Template = Listener
  Event = cSkillzMatchStart
  EventName = "MatchStart"
  ParamList = {
    Paid = { Property = Paid Type = 1 Format = 2 Low = 0 High = LinearHigh }
    Bet = { Property = Bet Type = 3 Format = 0 }
  }
}
Session = {
  Class = cMetricEventListener
  Event = cSessionBeginEvent
  EventName = "Session_%n"
  ConcatFirstParam = 1
  ParamList = {
    Device = { Property = DeviceType Type = 4 Format = 3 }
    OS = { Property = OSVersion Type = 4 Format = 3 }
  }
}
PushToken = {
  Class = cMetricEventListener
  Event = cPushNotificationTokenReceiveFailedEvent
  EventName = "PushTokenFailed"
  ParamList = { Reason = { Property = ErrorMessage Type = 4 Format = 4 } }
}
)";

// Each test gets a fresh fixture whose data path is an empty temporary folder, so Init finds just
// the package the test wrote there. The client, the reporting switch, the data path and the string
// table are shared by the process, so SetUp puts them in a known state and TearDown puts them
// back.
class MetricSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script VM and the class registry come up first: the configuration names its listener
        // and event classes as text, and those names are looked up among the registered classes.
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        // The old path is copied before the next line replaces it; TearDown needs it to undo the
        // change for later tests.
        m_SavedPath = str(gApplet.GetGameDataPath());
        gApplet.SetGameDataPath(Qv::PureString((m_Dir.path() + "/").c_str()));
        // Recording keeps what would be sent so that records() can show it. The Clear drops
        // anything an earlier user of the client left, so index 0 is the first event of this test.
        AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::Recording);
        AnalyticsClient::Get().Clear();
        ThirdPartyReporting::setEnabled(true);
    }
    void TearDown() override
    {
        AnalyticsClient::Get().Clear();
        AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::Null);
        ThirdPartyReporting::setEnabled(true);
        gApplet.SetGameDataPath(Qv::PureString(m_SavedPath.c_str()));
        // Tests that did not call useStringTable have nothing to undo. The old table goes back in
        // place before ours is deleted, so sInstance does not point at freed memory.
        if (m_Table) {
            StringTable::sInstance = m_SavedTable;
            delete m_Table;
        }
    }

    // Writes "game_cfg.qvp" with the listener configuration and runs Init.
    void init(const std::string& listeners)
    {
        // The package has to be on disk before Init reads the folder; without it Init succeeds
        // with an empty listener list, as a later test shows.
        writePackage(listeners);
        m_System.Init();
    }
    void writePackage(const std::string& listeners) { writePackageTo(m_Dir, listeners); }
    void writePackageTo(const zztest::TempDir& dir, const std::string& listeners)
    {
        QvpTool::MemberDesc member;
        member.name = "metric_events.cfg";
        member.data.assign(listeners.begin(), listeners.end());
        std::vector<Qv::u8> bytes;
        std::string error;
        // The fatal assertions need a function that returns void, which is why the error text
        // comes back through a variable and is streamed here.
        ASSERT_TRUE(QvpTool::buildPackage({member}, QvpTool::PackOptions(), bytes, &error)) << error;
        ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("game_cfg.qvp"), bytes, &error)) << error;
    }
    // A string table of our own for the string-table format.
    void useStringTable(const std::string& list)
    {
        m_Table = new StringTable();
        Qv::MemoryInputStream stream(list.data(), Qv::s32(list.size()));
        m_Table->readList(stream);
        // The current table is remembered just before it is replaced. Call this at most once per
        // test: a second call would remember our own first table as the one to restore.
        m_SavedTable = StringTable::sInstance;
        StringTable::sInstance = m_Table;
    }
    static const Records& records() { return AnalyticsClient::Get().GetRecords(); }

    // Declared before m_System, so it is destroyed after it: the listeners are gone before the
    // folder is.
    zztest::TempDir m_Dir;
    std::string m_SavedPath;
    // Its end deletes its listeners.
    MetricSystem m_System;
    // Null means that the test did not replace the string table.
    StringTable* m_Table = nullptr;
    StringTable* m_SavedTable = nullptr;
};

// Follows three events from Trigger to the record in the client. ConcatFirstParam moves the first
// entry, Device, into the name in place of "%n", so OS is the one parameter left for the session
// event.
TEST_F(MetricSystemTest, ConfiguredListenersTurnEventsIntoAnalyticsEvents)
{
    // Format 4 treats the property's text as a key of this table: the event carries
    // NO_ERROR_MESSAGE and the client is expected to get "No message".
    useStringTable("<UTF-8>\n[NO_ERROR_MESSAGE]{No message}\n[REGISTER_SUCCESS_BUT_NO_TOKEN]{No token}\n");
    init(kListeners);
    ASSERT_EQ(m_System.GetListeners().getCount(), 3);
    m_System.SessionStart();
    PlatformLib::System& system = *PlatformLib::System::Get();
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].name, "Session_" + str(system.GetDeviceName()));
    EXPECT_EQ(records()[0].params, (Params{{"OS", str(system.GetOSVersion())}}));

    // Drops the session record, so the match and the push token are records 0 and 1 below.
    AnalyticsClient::Get().Clear();
    cSkillzMatchStart match;
    // With Low 0 and High 10, format 2 cuts the numbers into steps of 10, so 35 is sent as "30 -
    // 40". LinearHigh in the configuration stands for that 10.
    match.m_Paid = 35;
    match.m_Bet = 2.5f;
    match.Trigger();
    // Handlers of a base class hear nothing of a derived class's event, and
    // the other way round.
    cSkillzBaseEvent().Trigger();
    cPushNotificationTokenReceiveFailedEvent(Qv::String("NO_ERROR_MESSAGE")).Trigger();
    // Three events were triggered but two records are expected: the base event must not reach the
    // listener of cSkillzMatchStart.
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].name, "MatchStart");
    EXPECT_EQ(records()[0].params, (Params{{"Paid", "30 - 40"}, {"Bet", "2.500000"}}));
    EXPECT_EQ(records()[1].name, "PushTokenFailed");
    EXPECT_EQ(records()[1].params, (Params{{"Reason", "No message"}}));
}

TEST_F(MetricSystemTest, WithoutTheFileThereAreNoListenersAndTheSessionStillBegins)
{
    struct Counter {
        int heard = 0;
        void On(cObjectPtr) { ++heard; }
    } counter;
    cSessionBeginEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
        Qv::Delegate<void(cObjectPtr)>::create<&Counter::On>(&counter));
    m_System.Init();
    m_System.SessionStart();
    // The delegate holds a pointer to the local counter, so it is removed before the expectations
    // and before the counter leaves its scope.
    cSessionBeginEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&counter);
    EXPECT_EQ(m_System.GetListeners().getCount(), 0);
    EXPECT_EQ(counter.heard, 1);
    EXPECT_TRUE(records().empty());
}

// A listener without entries sends the bare name, without a dictionary;
// without "ConcatFirstParam" the "%n" stays in the name and every entry is a
// parameter; entries without a property are sent empty.
TEST_F(MetricSystemTest, NamesAndParametersAreSentAsConfigured)
{
    init(R"(
Ended = { Class = cMetricEventListener Event = cSessionEndEvent EventName = "SessionEnd" }
Match = {
  Class = cMetricEventListener Event = cSkillzMatchFinished EventName = "Match_%n"
  ParamList = {
    Paid = { Property = Paid Type = 1 Format = 0 }
    Nothing = { Property = NotAProperty Type = 2 Format = 0 }
    Stamp = { Property = Paid Type = 1 Format = 1 Low = 0 High = 10 }
  }
}
)");
    // Ended has no ParamList, which is different from a list with empty values: hasParams is false
    // here, while Match below has a dictionary even though one of its values is empty.
    cSessionEndEvent().Trigger();
    cSkillzMatchFinished finished;
    finished.Trigger();
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].name, "SessionEnd");
    EXPECT_FALSE(records()[0].hasParams);
    EXPECT_EQ(records()[1].name, "Match_%n");
    EXPECT_TRUE(records()[1].hasParams);
    // Paid keeps its default of -1. Format 0 prints it as it is, while format 1 puts it in the
    // first range, "0 - 10", because values below Low are not given a range of their own. The
    // unknown property name does not refuse the listener; its entry is sent with an empty value.
    EXPECT_EQ(records()[1].params, (Params{{"Paid", "-1"}, {"Nothing", ""}, {"Stamp", "0 - 10"}}));
}

// The menus' screen events and the tutorial's end, built on the same
// pattern elsewhere, reach a configured listener by their class names.
TEST_F(MetricSystemTest, EventsOfOtherLibrariesReachConfiguredListeners)
{
    init(R"(
Screen = {
  Class = cMetricEventListener Event = cZoruzozOnEnterScreenEvent EventName = "Screen_%n" ConcatFirstParam = 1
  ParamList = { Name = { Property = ScreenName Type = 6 Format = 3 } }
}
Tutorial = { Class = cMetricEventListener Event = cTutorialEndEvent EventName = "TutorialEnd" }
)");
    cZoruzozOnEnterScreenEvent(Qv::String("CollectionScreen")).Trigger();
    cTutorialEndEvent(12.5f).Trigger();
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].name, "Screen_CollectionScreen");
    // The single entry was used up by the name, so no dictionary is left to send.
    EXPECT_FALSE(records()[0].hasParams);
    EXPECT_EQ(records()[1].name, "TutorialEnd");
}

TEST_F(MetricSystemTest, TheReportingSwitchOffKeepsEverythingFromTheClient)
{
    init(kListeners);
    // Switched off after the load, so the listeners exist and are registered: the events have to
    // be stopped on the way to the client, both through a listener and when sent directly.
    // TearDown switches it on again.
    ThirdPartyReporting::setEnabled(false);
    m_System.SessionStart();
    cSkillzMatchStart().Trigger();
    AppleFlurryEvent direct(Qv::PureString("Direct"));
    direct.Send();
    EXPECT_TRUE(records().empty());
}

// The text lives in the local buffer, so str copies it out before the function returns.
std::string intParam(int format, long long value, int low, int high)
{
    cMetricEventListener::ValueString out;
    cMetricEventListener::FormatIntParam(static_cast<Qv::s8>(format), value, low, high, out);
    return str(out.view());
}

// Both range formats start with Low to High and include the upper bound: 10 gives "0 - 10" and 11
// gives "10 - 20". Format 1 then doubles the bound (10, 20, 40), so 35 falls in "20 - 40". Format
// 2 adds High each time (10, 20, 30, 40), so 35 falls in "30 - 40". The step is High and not High
// minus Low: with 5 and 10, the value 12 gives "10 - 20".
TEST(MetricFormats, RangesNumbersAndTexts)
{
    struct Case {
        int format;
        long long value;
        int low, high;
        std::string expected;
    };
    // 0x123456789A does not fit in 32 bits, so it shows that the value is not narrowed. For
    // INT64_MAX, doubling 5764607523034234880 would overflow, so the upper bound becomes the
    // largest value instead. Format 2 with High 10 would need about 9.2e17 single steps to get
    // there, so the range cannot be found by adding one step at a time.
    const Case cases[] = {
        {1, 5, 0, 10, "0 - 10"},
        {1, 10, 0, 10, "0 - 10"},
        {1, 11, 0, 10, "10 - 20"},
        {1, 35, 0, 10, "20 - 40"},
        {1, -7, 0, 10, "0 - 10"},
        {2, 35, 0, 10, "30 - 40"},
        {2, 40, 0, 10, "30 - 40"},
        {2, 41, 0, 10, "40 - 50"},
        {2, 7, 5, 10, "5 - 10"},
        {2, 12, 5, 10, "10 - 20"},
        {0, 0x123456789ALL, 0, 0, "78187493530"},
        {0, -1, 0, 0, "-1"},
        // Bounds that would pass the 64-bit range end the walk at the largest
        // value.
        {1, (1LL << 62) + 1, 0, 10, "2882303761517117440 - 5764607523034234880"},
        {1, INT64_MAX, 0, 10, "5764607523034234880 - 9223372036854775807"},
        {2, INT64_MAX, 0, 1000000000, "9223372036000000000 - 9223372036854775807"},
        {2, INT64_MAX, 0, 10, "9223372036854775800 - 9223372036854775807"},
        {2, INT64_MAX - 7, 0, 10, "9223372036854775790 - 9223372036854775800"},
        // A high bound of 0 (refused at load) prints the first range.
        {1, 50, 0, 0, "0 - 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intParam(c.format, c.value, c.low, c.high), c.expected) << c.format << " " << c.value;

    cMetricEventListener::ValueString out;
    const std::string long300(300, 'x');
    cMetricEventListener::FormatStringParam(3, Qv::PureString(long300.c_str()), out);
    EXPECT_EQ(out.length(), 256);
    // A cut never splits a character: 255 ASCII bytes and a two-byte one.
    const std::string accented = std::string(255, 'a') + "\xC3\xA9" + "b";
    // The accented letter would take bytes 256 and 257, one past the limit of 256. It is dropped
    // whole, and the "b" behind it does not move up, which leaves 255 bytes.
    cMetricEventListener::FormatStringParam(3, Qv::PureString(accented.c_str()), out);
    EXPECT_EQ(str(out.view()), std::string(255, 'a'));
}

// Bool properties print in capitals; a 64-bit property prints in full; the
// client receives ASCII only.
struct FlagEvent {
    // The macro declares the InitClass that is defined below the class.
    ZZ_EVENT_CLASS(FlagEvent)
public:
    virtual ~FlagEvent() = default;
    bool m_Flag = false;
    long long m_Big = 0;
    Qv::String m_Text;
};
// The names given here are the ones that a Property entry in the configuration refers to; renaming
// one without the other would send an empty value.
inline void FlagEvent::InitClass(cClassRTIBase* rti, FlagEvent* p)
{
    rti->AddProperty(RTIProperty("Flag", RTI_MEMBER(p, m_Flag)));
    rti->AddProperty(RTIProperty("Big", RTI_MEMBER(p, m_Big)));
    rti->AddProperty(RTIComplexProperty("Text", RTI_MEMBER(p, m_Text)));
}

TEST_F(MetricSystemTest, PropertyKindsPrintAsTheirTypeSays)
{
    init(R"(
Flags = {
  Class = cMetricEventListener Event = FlagEvent EventName = "Flags"
  ParamList = {
    Flag = { Property = Flag Type = 0 Format = 0 }
    Big = { Property = Big Type = 2 Format = 0 }
    Text = { Property = Text Type = 6 Format = 3 }
  }
}
)");
    FlagEvent event;
    event.m_Flag = true;
    // 2 to the power of 40 is 1099511627776, too large for a 32-bit integer, so a narrowed value
    // would show.
    event.m_Big = 1LL << 40;
    event.m_Text = Qv::String("caf\xC3\xA9");
    event.Trigger();
    event.m_Flag = false;
    // 300 bytes, so the limit of 256 is also checked on the whole path from the event to the
    // client.
    event.m_Text = Qv::String(std::string(300, 'y').c_str());
    event.Trigger();
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].params, (Params{{"Flag", "TRUE"}, {"Big", "1099511627776"}, {"Text", "caf??"}}));
    EXPECT_EQ(records()[1].params[0].second, "FALSE");
    EXPECT_EQ(records()[1].params[2].second, std::string(256, 'y'));
}

// The listener configuration can be downloaded: each rule a listener can
// break leaves that listener out with one log line naming the file, the key
// and the rule, and the listeners beside it load.
TEST_F(MetricSystemTest, ABrokenListenerIsLeftOutWithOneLogLineAndTheOthersLoad)
{
    const std::string good = "G = { Class = cMetricEventListener Event = cSkillzMatchStart EventName = \"G\" }\n";
    // Left open on purpose: each body below adds its entries and the closing brace. A body may
    // give EventName or Event again, and the expected messages rely on the later value being the
    // one that counts.
    const std::string head = "L = { Class = cMetricEventListener Event = cSkillzMatchStart EventName = \"M\" ";
    // The message is a piece of a regular expression, not plain text, so a new one must escape
    // characters such as brackets or dots where they matter.
    struct Case {
        const char* what;
        std::string body;
        std::string message;
    };
    // Each case breaks one rule and is otherwise complete, so the message can be tied to that
    // rule. The size cases sit one past the limit: 65 bytes against 64, 7 parameters against 6.
    const Case cases[] = {
        {"no property", "ParamList = { P = { Type = 1 Format = 0 } } }", "L:ParamList:P:Property: missing"},
        {"no type", "ParamList = { P = { Property = Paid Format = 0 } } }", "L:ParamList:P:Type: missing"},
        {"no format", "ParamList = { P = { Property = Paid Type = 1 } } }", "L:ParamList:P:Format: missing"},
        {"no low", "ParamList = { P = { Property = Paid Type = 1 Format = 1 High = 10 } } }",
         "L:ParamList:P:Low: missing"},
        {"no high", "ParamList = { P = { Property = Paid Type = 1 Format = 2 Low = 0 } } }",
         "L:ParamList:P:High: missing"},
        {"high 0", "ParamList = { P = { Property = Paid Type = 1 Format = 1 Low = 0 High = 0 } } }",
         "L:ParamList:P:High: a range needs"},
        {"type 7", "ParamList = { P = { Property = Paid Type = 7 Format = 0 } } }", "L:ParamList:P:Type: the type is"},
        {"format of another type", "ParamList = { P = { Property = Paid Type = 1 Format = 3 } } }",
         "L:ParamList:P:Format: the type does not take"},
        {"type of another property", "ParamList = { P = { Property = Paid Type = 4 Format = 3 } } }",
         "L:ParamList:P:Type: the property's value"},
        {"65-byte name", "EventName = \"" + std::string(65, 'n') + "\" }", "L:EventName: longer than 64"},
        {"65-byte entry name",
         "ParamList = { " + std::string(65, 'e') + " = { Property = Paid Type = 1 Format = 0 } } }",
         "ParamList:" + std::string(65, 'e') + ": the parameter name"},
        {"7 parameters",
         "ParamList = { A = { Property = Paid Type = 1 Format = 0 } B = { Property = Paid Type = 1 Format = 0 } "
         "C = { Property = Paid Type = 1 Format = 0 } D = { Property = Paid Type = 1 Format = 0 } "
         "E = { Property = Paid Type = 1 Format = 0 } F = { Property = Paid Type = 1 Format = 0 } "
         "G = { Property = Paid Type = 1 Format = 0 } } }",
         "L:ParamList: more than 6"},
        {"concat without entry", "ConcatFirstParam = 1 }", "L:ConcatFirstParam: there is no parameter"},
        {"unknown class", "Event = cNoSuchEvent }", "L:Event: missing, or names no event class"},
    };
    for (const Case& c : cases) {
        // A folder of its own each time: packages are cached by path.
        zztest::TempDir dir;
        writePackageTo(dir, good + head + c.body + "\n");
        gApplet.SetGameDataPath(Qv::PureString((dir.path() + "/").c_str()));
        // A system of its own for each case, destroyed at the end of the round with its listeners.
        // The capture starts before Init, since the warnings are written during the load.
        MetricSystem system;
        zztest::LogCapture log(log_metrics);
        system.Init();
        ASSERT_EQ(system.GetListeners().getCount(), 1) << c.what;
        auto* kept = dynamic_cast<cMetricEventListener*>(system.GetListeners()[0]);
        ASSERT_NE(kept, nullptr) << c.what;
        EXPECT_EQ(str(kept->m_EventName.view()), "G") << c.what;
        const std::vector<std::string> warnings = log.linesAtLeast(Qv::LogWarning);
        // Exactly one line: a broken listener must not be reported twice, and the good one beside
        // it must add no warning.
        ASSERT_EQ(warnings.size(), 1u) << c.what;
        EXPECT_TRUE(std::regex_search(warnings[0], std::regex("game_cfg.qvp\\|metric_events.cfg: .*" + c.message)))
            << c.what << ": " << warnings[0];
        EXPECT_NE(warnings[0].find("the listener is left out"), std::string::npos) << c.what;
    }
}

// Our own listener configuration routes only properties that carry no
// identifier; its format-4 keys have texts in our English string table.
TEST(SampleListeners, RouteOnlyKnownPropertiesAndTheirKeysHaveTexts)
{
    // Works without a MetricSystem: the objects are built straight from the configuration text and
    // checked, and no event is triggered. The registry must be ready before the serializer creates
    // objects by class name.
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    const std::string text = zztest::readFile(ZZ_SOURCE_DIR "/data/remote/game_cfg/metric_events.cfg");
    ASSERT_FALSE(text.empty());
    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qv::PureString(text.c_str()), messages));
    cConfigSerializer serializer;
    serializer.Create(config);
    std::set<std::string> routed;
    int common = 0;
    int product = 0;
    for (Qv::s32 i = 0; i < serializer.GetRoots().getCount(); ++i) {
        // The test owns the objects that the serializer built, so each branch of the loop deletes
        // its own.
        cObjectPtr root = serializer.GetRoots()[i];
        // The listeners written in code read nothing of the file.
        if (root.Cast<cCommonMetricEventListener>()) {
            ++common;
            root.Delete();
            continue;
        }
        if (root.Cast<cMEKMetricEventListener>()) {
            ++product;
            root.Delete();
            continue;
        }
        auto* listener = root.Cast<cMetricEventListener>();
        ASSERT_NE(listener, nullptr);
        ASSERT_TRUE(listener->CheckConfiguration(Qv::PureString("sample"), Qv::PureString("listener")));
        for (Qv::s32 p = 0; p < listener->m_Params.getCount(); ++p) {
            const auto& param = listener->m_Params[p];
            // A listener with an unknown property name still loads and sends an empty value, so
            // the null check is needed here before GetName is called.
            ASSERT_NE(param.m_Property, nullptr) << str(Qv::PureString(listener->m_EventClassName.chars(), listener->m_EventClassName.length()));
            // The " (key)" mark records that the text goes through the string table. Changing that
            // entry to format 3 would send the raw error text, and the comparison below would
            // fail.
            routed.insert(str(Qv::PureString(listener->m_EventClassName.chars(), listener->m_EventClassName.length())) + "." + str(param.m_Property->GetName()) +
                          (param.m_Format == cMetricEventListener::FormatStringTableKey ? " (key)" : ""));
        }
        delete listener;
    }
    EXPECT_EQ(common, 1);
    EXPECT_EQ(product, 1);
    // The full list of what may be routed. Any property added to the configuration fails here
    // until it is entered, which makes the addition a deliberate step.
    EXPECT_EQ(routed, (std::set<std::string>{
                          "cSessionBeginEvent.DeviceType",
                          "cSessionBeginEvent.OSVersion",
                          "cPushNotificationTokenReceiveFailedEvent.ErrorMessage (key)",
                      }));
    // The keys are searched with their brackets, as the list file writes them, so the same word
    // inside a text does not count as a key.
    const std::string table = zztest::readFile(ZZ_SOURCE_DIR "/data/txt/gui_eng.lst");
    for (const char* key : {"[NO_ERROR_MESSAGE]", "[REGISTER_SUCCESS_BUT_NO_TOKEN]"})
        EXPECT_NE(table.find(key), std::string::npos) << key;
}

} // namespace
