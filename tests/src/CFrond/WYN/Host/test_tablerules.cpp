// The table rules' service objects on a logic host: the version checkers,
// the system events, the online configuration values and metric events, the
// on-screen buttons and the table-mode checker.
#include <gtest/gtest.h>

#include <climits>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/OnScreenButtons.h"
#include "CFrond/WYN/OnlineConfig.h"
#include "CFrond/WYN/VersionCheckers.h"
#include "CFrond/WYN/WYN.h"
#include "platform_glue.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "support/callrecord.h"
#include "hosttest.h"
#include "play_table.h"
#include "support/logic/logicengine.h"
#include "support/logic/logictext.h"

using hosttest::calls;

namespace {

// "TstTextProbe": its slot "text" records the 8-bit text it receives in the
// probes' log.
class TstTextProbe : public FRTarget {
    FR_NODE(TstTextProbe, FRTarget);
    void OnText(const FRStr& text)
    {
        // The log pointer is null when no probe scope is active, and the text is then dropped.
        // Name and text are copied with their lengths into the record, so nothing refers to the
        // signal's argument afterwards.
        if (zztest::LogicProbe::log)
            zztest::LogicProbe::log->record(std::string(GetName().GetText(), GetName().GetLength()), "text",
                                            std::string(text.GetText(), text.GetLength()));
    }
};

// Registers the class under the name the logic lines use and binds the slot "text" to OnText. The
// connections made in the online configuration test depend on both names.
FR_NODE_BEGIN(TstTextProbe, "TstTextProbe")
    FR_SLOT("text", OnText);
FR_NODE_END()

// A host over the well-known objects and the lines, made on a phone or a
// tablet; the probes record into log.
struct RulesTable {
    // The scope holds a reference to the log and so is declared after it; the folder comes first
    // so that it outlives the host.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};

    explicit RulesTable(const std::vector<std::string>& extra, int phone = 1)
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        // The platform is a global, switched just while the host is made and put back before a
        // test calls any slot. The checkers still answer for the chosen platform afterwards, so
        // their selection happens during creation and not at the call.
        const int saved = applePlatform;
        applePlatform = phone;
        host = zztest::makeHost(folder);
        applePlatform = saved;
        log.clear();
    }
    FRTarget* node(const char* id) { return host->FindObjectByShortID(id); }
    // Calls the node's slot with the value, as a connected signal would.
    template<class T>
    void call(const char* id, const char* slot, const T& value)
    {
        // The slot is looked up by name and called without a connection. The handler gets a bare
        // pointer, so the type of the value has to match the slot's argument: Qv::s64(7) for an
        // integer, ucs2 text for a string, false for a bool.
        FRTarget* target = node(id);
        ASSERT_NE(target, nullptr) << id;
        const int index = target->FindSlot(slot);
        ASSERT_GE(index, 0) << id << "." << slot;
        target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, const_cast<T*>(&value));
    }
    void call(const char* id, const char* slot) { call(id, slot, Qv::s64(0)); }
    // Reading the summary does not clear the log, so the expected strings of a test hold its
    // signals from the start, in the order they were emitted.
    std::string summary() const { return zztest::nodeSummary(log); }
};

// A probe per signal: "<probe> = LogicProbe('<name>')" and the connection.
std::vector<std::string> probe(const std::string& node, const std::string& signal, const std::string& slot,
                               const std::string& name)
{
    // The counter is static and runs on through the whole program, so ids stay unique however many
    // probes a table gets. The numbers depend on which tests ran before, hence reports use the
    // probe's name and not its id.
    static int n = 0;
    const std::string id = "pr" + std::to_string(n++);
    // For probe("vx", "x360_wyn2", "void", "x360") with the counter at 4 the lines are "pr4 =
    // LogicProbe('x360')" and "vx.connect('x360_wyn2', pr4, 'void')". The probe is created first
    // because the connection refers to it.
    return {id + " = LogicProbe('" + name + "')", node + ".connect('" + signal + "', " + id + ", '" + slot + "')"};
}

void append(std::vector<std::string>& lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
}

using hosttest::ucs2;

// The names come in declaration order, so an index into the result is the signal's index in the
// descriptor.
std::vector<std::string> names(const FRTargetDesc& desc)
{
    std::vector<std::string> out;
    for (int i = 0; i < desc.GetSignalCount(); ++i)
        out.emplace_back(desc.m_Signals[i].m_Name.GetText(), desc.m_Signals[i].m_Name.GetLength());
    return out;
}

// Records every state the HUD's on-screen buttons receive as
// "component:on/enabled/position/texture/disabled".
struct RecordingOSB : OSBInterface {
    // Registers itself with the global interface for as long as it lives. Tests declare it after
    // the table, which means it is unregistered before the host is destroyed, and slot calls made
    // before its declaration are not recorded.
    std::vector<std::string> received;
    RecordingOSB()
    {
        FRInterface::CreateInterface<WYNInterface>();
        FRInterface::m_Instance->RegisterComponentInterface(this);
    }
    ~RecordingOSB() override { FRInterface::m_Instance->UnregisterComponentInterface(this); }
    void SetOSBComponentState(FREngine*, int component, const OSBState& s) override
    {
        // A visible, enabled Launch button at position 0 without textures reads
        // "2:on/enabled/0//": the two empty texture names leave just their slashes.
        received.push_back(std::to_string(component) + ":" + (s.visible ? "on" : "off") + "/" +
                           (s.enabled ? "enabled" : "disabled") + "/" + std::to_string(s.position) + "/" +
                           std::string(s.texture.chars(), size_t(s.texture.length())) + "/" +
                           std::string(s.disabledTexture.chars(), size_t(s.disabledTexture.length())));
    }
    std::string all() const
    {
        std::string out;
        for (const std::string& r : received)
            out += (out.empty() ? "" : ", ") + r;
        return out;
    }
};

} // namespace

// --- version checkers

TEST(VersionCheckers, OnlyTheRunningPlatformsTagIsEmittedWithTheValueUnchanged)
{
    // The two rows differ in the platform names alone; values and version signal are the same,
    // which shows that the platform selects the signal and does not alter what is sent.
    struct Case {
        int phone;
        const char* expected;
    } cases[] = {
        {1, "iphone(), iphone(), iphone(), int(7), string(Hello), bool(false), Platform_Iphone(), "
            "version_velor()"},
        {0, "ipad(), ipad(), ipad(), int(7), string(Hello), bool(false), platform_IPad(), version_velor()"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {
            "vc = VersionCheckerNG('Checker')",         "vi = VersionCheckerNG_INT('Int')",
            "vs = VersionCheckerNG_STRING('Text')",     "vb = VersionCheckerNG_BOOL('Bool')",
            "vz = VersionChceker_OnlyForVuzIrazizi('Companion')", "vx = VersionCheckerNG('OnlyX360')",
        };
        // The probes for iPhone and iPad get short names, the others keep their tag. The other
        // tags are connected so that a wrongly emitted signal would show up in the summary.
        for (const char* tag : {"iphone_standalone", "ipad_standalone", "x360_wyn2", "osx_qp2", "apple_tv"}) {
            const std::string name = tag == std::string("iphone_standalone") ? "iphone"
                                     : tag == std::string("ipad_standalone") ? "ipad"
                                                                              : tag;
            append(lines, probe("vc", tag, "void", name));
        }
        // The three probes of a typed checker share one name. If it emitted more than one of these
        // tags, the summary would repeat the entry, for example int(7), int(7).
        for (const char* tag : {"iphone_standalone", "ipad_standalone", "x360_wyn2"}) {
            append(lines, probe("vi", tag, "int", "int"));
            append(lines, probe("vs", tag, "string", "string"));
            append(lines, probe("vb", tag, "bool", "bool"));
        }
        // This checker is connected through the x360 signal alone, so its getPlatform call is
        // expected to leave no trace.
        append(lines, probe("vx", "x360_wyn2", "void", "x360"));
        for (const char* signal : {"platform_IPad", "Platform_Iphone", "version_velor", "version_qp",
                                   "version_wyn2", "platform_OSX"})
            append(lines, probe("vz", signal, "void", signal));
        RulesTable t(lines, c.phone);
        // Three calls give three signals: the checker answers again at each request.
        for (int i = 0; i < 3; ++i)
            t.call("vc", "getPlatform");
        t.call("vi", "getPlatform", Qv::s64(7));
        t.call("vs", "getPlatform", ucs2("Hello"));
        t.call("vb", "getPlatform", false);
        t.call("vx", "getPlatform");
        // The companion has separate slots for platform and version. The platform answer depends
        // on the device, while version_velor comes out in both rows.
        t.call("vz", "getPlatform");
        t.call("vz", "getVersion");
        EXPECT_EQ(t.summary(), c.expected) << "phone " << c.phone;
    }
}

TEST(VersionCheckers, TagsInTheirOrderAndABareBaseThatDoesNothing)
{
    const std::vector<std::string> ng = names(VersionCheckerNG::GetDescStatic());
    // Positions matter here, not just names. In this untyped list osx_qp2 stands at 12, directly
    // behind ps3_qp2.
    ASSERT_EQ(ng.size(), 26u);
    EXPECT_EQ(ng[0], "x360_wyn2");
    EXPECT_EQ(ng[11], "ps3_qp2");
    EXPECT_EQ(ng[12], "osx_qp2");
    EXPECT_EQ(ng[20], "iphone_standalone");
    EXPECT_EQ(ng[25], "apple_tv");
    for (const FRTargetDesc* desc : {&VersionCheckerNG_BOOL::GetDescStatic(), &VersionCheckerNG_INT::GetDescStatic(),
                                     &VersionCheckerNG_FLOAT::GetDescStatic(),
                                     &VersionCheckerNG_STRING::GetDescStatic()}) {
        // The typed lists have the same 26 entries in number but begin with osx_qp2. That pushes
        // x360_wyn2 from 0 to 1 and ps3_qp2 from 11 to 12, so an index taken from the untyped
        // checker does not fit a typed one.
        const std::vector<std::string> typed = names(*desc);
        ASSERT_EQ(typed.size(), 26u);
        EXPECT_EQ(typed[0], "osx_qp2");
        EXPECT_EQ(typed[1], "x360_wyn2");
        EXPECT_EQ(typed[12], "ps3_qp2");
        EXPECT_EQ(typed[13], "wiiu_qp2");
        // A typed checker passes its input on unchanged, so its signal and slot have to agree on
        // the argument type.
        EXPECT_EQ(desc->m_Signals[0].m_ArgType, desc->m_Slots[0].m_ArgType);
        EXPECT_EQ(desc->m_BaseClassMark, 0);
    }
    EXPECT_EQ(std::string(VersionCheckerNG_INT::GetDescStatic().m_Name.GetText()), "VersionCheckerNG_INT");
    EXPECT_EQ(std::string(VersionCheckerNG_STRING::GetDescStatic().m_Signals[0].m_ArgType.GetText()), "FRUcs2");
    const std::vector<std::string> companion = names(VersionChceker_OnlyForVuzIrazizi::GetDescStatic());
    ASSERT_EQ(companion.size(), 20u);
    EXPECT_EQ(companion[8], "platform_IPad");
    EXPECT_EQ(companion[9], "Platform_Iphone");
    EXPECT_EQ(companion[19], "version_velor");

    const FRTargetDesc& base = VersionCheckerBase::GetDescStatic();
    // The base has no slots, signals or properties and carries the base-class mark 1, where the
    // typed checkers above carry 0.
    EXPECT_EQ(base.GetSlotCount() + base.GetSignalCount() + base.GetPropertyCount(), 0);
    EXPECT_EQ(base.m_BaseClassMark, 1);
    // An edition signal the checkers do not have is lost as unknown.
    RulesTable t({"vb = VersionCheckerBase('Bare')", "vc = VersionCheckerNG('Checker')", "p = LogicProbe('P')",
                  "vc.connect('ps5_edition', p, 'void')"});
    // The bad connection does not stop the table from loading; it is reported in the load
    // messages, and the other objects remain usable.
    EXPECT_NE(std::string(t.host->loadMessages.chars(), size_t(t.host->loadMessages.length())).find("ps5_edition"),
              std::string::npos);
    auto* bare = static_cast<VersionCheckerBase*>(t.node("vb"));
    ASSERT_NE(bare, nullptr);
    // With -1 no signal is selected. Handling input and triggering index 0 by hand must both
    // return without emitting, as the class has no signal at that index.
    EXPECT_EQ(bare->m_SelectedSignal, -1);
    Qv::s64 value = 3;
    bare->HandleInput(&value);
    bare->TriggerSignal(0, &value);
    EXPECT_EQ(t.summary(), "");
}

// --- system events

TEST(SysEvent, LaunchButtonEventsReachTheHudsButtonsExactlyAsNamed)
{
    // The types of s1 and s2 are the two exact names. The others differ by capitals, by being a
    // mere prefix, or by being left unset, and none of them may match.
    RulesTable t({"s1 = SysEvent('Start')", "s1.type = 'launchbutton_start'", "s2 = SysEvent('Stop')",
                  "s2.type = 'launchbutton_stop'", "s3 = SysEvent('Capitals')", "s3.type = 'LaunchButton_Start'",
                  "s4 = SysEvent('Prefix')", "s4.type = 'launchbutton_sta'", "s5 = SysEvent('Empty')"});
    t.call("s1", "trigger"); // no HUD: nothing happens
    RecordingOSB hud;
    for (const char* id : {"s1", "s1", "s3", "s4", "s5", "s2"})
        t.call(id, "trigger");
    // Six triggers give three records. The repeated start is sent twice and not merged, the three
    // inexact types send nothing, and the stop comes last. Component 2 is the Launch button.
    EXPECT_EQ(hud.all(), "2:on/enabled/0//, 2:on/enabled/0//, 2:off/enabled/0//");
    // The state goes to the HUD alone; the host's record stays as it was.
    EXPECT_FALSE(t.host->osbStates[2].visible);
    EXPECT_FALSE(t.host->osbStates[2].enabled);
}

// --- online configuration and metric events

TEST(OnlineConfig, GetHandsOnTheServerParameterReadAtInitialisation)
{
    // The parameters have to exist before the table is made, because the objects look them up by
    // name at initialisation. They are locals declared ahead of the table, so they also outlive
    // it.
    PlatformLib::GameServerBoolParameter flag("ZzRulesFlag", 9101, PlatformLib::GameServerParameterBase::kNoDim, true);
    PlatformLib::GameServerFloatParameter factor("ZzRulesFactor", 9102, PlatformLib::GameServerParameterBase::kNoDim,
                                                 2.5f);
    PlatformLib::GameServerStrParameter text("ZzRulesText", 9103, PlatformLib::GameServerParameterBase::kNoDim,
                                             Qv::String("hello"));
    PlatformLib::GameServerIntParameter count("ZzRulesCount", 9104, PlatformLib::GameServerParameterBase::kNoDim, -12);
    std::vector<std::string> lines;
    // The first entry leaves TitleParameter unset and the last names a parameter that does not
    // exist; both are expected to answer with Undefined.
    const char* params[] = {"", "ZzRulesFlag", "ZzRulesFactor", "ZzRulesText", "ZzRulesCount", "NoSuchParameter"};
    for (int i = 0; i < 6; ++i) {
        const std::string id = "oc" + std::to_string(i);
        lines.push_back(id + " = OnlineConfig('Config" + std::to_string(i) + "')");
        if (*params[i])
            lines.push_back(id + ".TitleParameter = '" + params[i] + "'");
        append(lines, probe(id, "Undefined", "void", "undefined"));
        append(lines, probe(id, "IntValue", "int", "int"));
        append(lines, probe(id, "FloatValue", "float", "float"));
        // StringValue carries 8-bit text, so it goes to the text probe defined above. The probe
        // object is named "string", which is what the summary prints before the value.
        lines.push_back("tp" + std::to_string(i) + " = TstTextProbe('string')");
        lines.push_back(id + ".connect('StringValue', tp" + std::to_string(i) + ", 'text')");
    }
    RulesTable t(lines);
    flag.SetLocalValue(false); // read once, when the table initialised
    for (const char* id : {"oc0", "oc1", "oc2", "oc3", "oc4", "oc5"})
        t.call(id, "Get");
    // The bool parameter arrives through IntValue as 1, its value before the local change, so Get
    // hands on the stored reading. The other kinds use the signal of their own type.
    EXPECT_EQ(t.summary(), "undefined(), int(1), float(2.5), string(hello), int(-12), undefined()");
    EXPECT_EQ(OnlineConfig::GetDescStatic().m_MinVersion, 19u);
}

TEST(MetricEvents, SendGoesToThePlayTableAsAGameplayEvent)
{
    RulesTable t({"m1 = MetricEvent('Unnamed')", "m2 = MetricEvent('Named')", "m2.Name = 'Ramp'",
                  "n1 = MetricEventNG('Default')", "n2 = MetricEventNG('Tilted')", "n2.EventName = 'Tilt'",
                  "n2.Parameter2 = 'two'", "n2.Parameter4 = 'four'"});
    zztest::clearRecordedCalls();
    // The argument lands behind the object's name in the event. For the unnamed object that gives
    // "FrondEvent||Hit||", so here an empty first field does not cut off the second, unlike in the
    // NG event further down.
    t.call("m1", "Send", ucs2("Hit"));
    // The bytes are UTF-8 for two accented letters around a t. They go in as 16-bit text and must
    // come out of the event as the same bytes.
    t.call("m2", "Send", ucs2("\xC3\xA9t\xC3\xA9"));
    t.call("n1", "Send");
    // The parameters end at the first empty one: "two" and "four" are
    // dropped behind the empty first.
    t.call("n2", "Send");
    EXPECT_EQ(calls({"cWYNGameplayEvent"}),
              "cWYNGameplayEvent FrondEvent||Hit||, cWYNGameplayEvent FrondEvent|Ramp|\xC3\xA9t\xC3\xA9||, "
              "cWYNGameplayEvent BallLaunch||||, cWYNGameplayEvent Tilt||||");
    // Setting Name fills the first field of the event and leaves EventName at its default.
    auto* named = static_cast<FRMetricEvent*>(t.node("m2"));
    EXPECT_EQ(std::string(named->EventName.GetText()), "FrondEvent");
    EXPECT_EQ(FRMetricEvent::GetDescStatic().m_MinVersion, 35u);
    EXPECT_EQ(FRMetricEventV2::GetDescStatic().m_MinVersion, 37u);
    // Something other than a "MetricEventNG" object sends nothing.
    zztest::clearRecordedCalls();
    t.host->GetPlayTable()->SendMetricEvent(named);
    EXPECT_EQ(calls({"cWYNGameplayEvent"}), "");
}

// --- on-screen buttons and the table mode

TEST(OnScreenButtons, ChangesPassTheStateTheRulesDescribe)
{
    // Launch is kind 2, the default of b1, and Back is kind 3; the position Top is sent as 3.
    // Those are the numbers to look for in the records below.
    RulesTable t({"b1 = OnScreenButtons('Launch')", "b1.Texture = 'mine'", "b1.DisabledTexture = 'mine_off'",
                  "b2 = OnScreenButtons('Back')", "b2.Type = 'Back'", "b2.Position = 'Top'",
                  "b2.Texture = 'back'", "b9 = OnScreenButtons('Outside')"});
    RecordingOSB hud;
    // "Enable" before any "State": the host's stored values, not the object's.
    t.call("b1", "Enable");
    // "State" passes the object's own values.
    t.call("b2", "On");
    // A texture change on a visible button is sent at once, and the later Disable carries the new
    // texture along with it.
    t.call("b2", "SetTexture", FRStr::Ref("back2"));
    t.call("b2", "Disable");
    t.call("b1", "Set", true);
    // The first record has no textures because Enable sent the host's stored state. The last one
    // has both, since Set(true) made b1 hand over its own values.
    EXPECT_EQ(hud.all(), "2:off/enabled/0//, 3:on/enabled/3/back/, 3:on/enabled/3/back2/, "
                         "3:on/disabled/3/back2/, 2:on/enabled/0/mine/mine_off");
    // A kind outside the host's eight reaches none of them.
    hud.received.clear();
    auto* outside = static_cast<OnScreenButtons*>(t.node("b9"));
    // Set directly on the field, past the kinds 0 to 7 that the host keeps a state for. Both the
    // switching on and the disabling have to be dropped without reaching a stored state.
    outside->Type = 9;
    t.call("b9", "On");
    t.call("b9", "Disable");
    EXPECT_EQ(hud.all(), "");
}

TEST(OnScreenButtons, GetReportsTheHostsStateAndResetSwitchesOff)
{
    // Both objects are of the default kind Launch and so share one state in the host, which is
    // what lets b2 report a change made through b1.
    std::vector<std::string> lines = {"b1 = OnScreenButtons('Launch')", "b2 = OnScreenButtons('AlsoLaunch')",
                                      "b1.Enabled = False", "b1.Texture = 'first'"};
    append(lines, probe("b2", "State", "bool", "state"));
    RulesTable t(lines);
    t.call("b2", "Get"); // a fresh table
    t.call("b1", "On");
    t.call("b2", "Get"); // the host's state of the kind, not the object's own
    EXPECT_EQ(t.summary(), "state(false), state(true)");

    auto* b1 = static_cast<OnScreenButtons*>(t.node("b1"));
    // These changes are made at run time. The reset returns the properties to what the logic text
    // gave them, Enabled to False and Texture to "first", and switches the button off in the host
    // and in the object.
    t.call("b1", "SetEnabled", true);
    t.call("b1", "SetTexture", FRStr::Ref("second"));
    t.host->Reset();
    EXPECT_FALSE(t.host->osbStates[2].visible);
    EXPECT_FALSE(b1->State);
    EXPECT_FALSE(b1->Enabled);
    EXPECT_EQ(std::string(b1->Texture.GetText()), "first");
}

TEST(TableModeChecker, CheckAnswersWhetherTheModeIsTheHosts)
{
    // The table runs in normal mode, so just m1 answers true. The default checker m0 was given no
    // mode and answers false. The probes bear the ids of the checkers, which ties each answer to
    // its object.
    std::vector<std::string> lines = {"m0 = TableModeChecker('Default')", "m1 = TableModeChecker('Normal')",
                                      "m1.ModeToCheck = 'Normal'", "m2 = TableModeChecker('AutoPlay')",
                                      "m2.ModeToCheck = 'AutoPlay'"};
    for (const char* id : {"m0", "m1", "m2"})
        append(lines, probe(id, "result", "bool", id));
    RulesTable t(lines);
    for (const char* id : {"m0", "m1", "m2"})
        t.call(id, "check");
    EXPECT_EQ(t.summary(), "m0(false), m1(true), m2(false)");
    EXPECT_EQ(static_cast<TableModeChecker*>(t.node("m2"))->ModeToCheck, 1);
}

TEST(TableRuleEnumerations, LabelsAndTheirTextForms)
{
    RulesTable t({"b = OnScreenButtons('B')", "m = TableModeChecker('M')"});
    // Finds the property by name and has its provider turn a value into text. The provider reads a
    // 64-bit integer through the pointer, so the parameter stays Qv::s64 even for small values.
    auto text = [&](const char* id, const char* property, Qv::s64 value) {
        FRTarget* node = t.node(id);
        const FRPropertyDesc& p = node->GetProperty(static_cast<unsigned>(node->FindProperty(property)));
        const FRStr s = p.m_Provider->ToString(t.host.get(), &value);
        return std::string(s.GetText(), s.GetLength());
    };
    // A known label comes back in quotes, and a kind without a use still has one ("Unused5").
    // Values below the range, such as INT_MIN or -1, give None without quotes.
    EXPECT_EQ(text("b", "Type", 2), "\"Launch\"");
    EXPECT_EQ(text("b", "Type", 4), "\"Fullscreen Launch\"");
    EXPECT_EQ(text("b", "Type", 5), "\"Unused5\"");
    EXPECT_EQ(text("b", "Type", INT_MIN), "None");
    EXPECT_EQ(text("b", "Position", 5), "\"Special1Default\"");
    EXPECT_EQ(text("m", "ModeToCheck", -1), "None");
    EXPECT_EQ(text("m", "ModeToCheck", 0), "\"Normal\"");
    EXPECT_EQ(text("m", "ModeToCheck", 1), "\"AutoPlay\"");
    EXPECT_EQ(std::string(WYNMetricEventList::GetLabel(7).GetText()), "Kickback");
}
