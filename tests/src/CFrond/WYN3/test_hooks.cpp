// Upgrades, presets, boosters, user properties and external slots on text
// logic files, with recording fakes standing in for the application's
// interfaces.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/WYN3/ScriptHooks.h"
#include "CFrond/WYN3/Upgrade.h"
#include "base/memoryinputstream.h"
#include "support/logic/logicinterface.h"
#include "support/logic/logictext.h"

using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

struct HookRig {
    // The log scope is opened in the initialiser list and the nodes are loaded in the body, so
    // signals sent during loading would be logged as well.
    explicit HookRig(const std::vector<std::string>& lines) : scope(log)
    {
        loaded = zztest::loadLogic(engine, lines);
    }
    bool call(const std::string& node, const std::string& slot) { return zztest::call(engine, node, slot); }

    SignalLog log;
    ProbeLogScope scope;
    TestLogicEngine engine;
    bool loaded = false;
};

// `u` connects Value before IntValue and still emits IntValue first, so the order is that of the
// node and not of the connections. `w` connects all four in the reverse of the order expected:
// IntValue, Value, FloatValue, BoolValue.
TEST(Upgrade, GetEmitsOnlyItsConnectedSignalsIntValueFirst)
{
    HookRig rig({"u = Upgrade('Mult')", "u.UpgradeType = \"BumperScoreMultiplier\"", "i = LogicProbe('int')",
                 "v = LogicProbe('value')", "u.connect('Value', v, 'int')", "u.connect('IntValue', i, 'int')",
                 "w = Upgrade('All')", "a = LogicProbe('a')", "b = LogicProbe('b')", "c = LogicProbe('c')",
                 "d = LogicProbe('d')", "w.connect('BoolValue', a, 'bool')", "w.connect('FloatValue', b, 'float')",
                 "w.connect('Value', c, 'int')", "w.connect('IntValue', d, 'int')"});
    ASSERT_TRUE(rig.loaded);
    EXPECT_EQ(static_cast<Upgrade*>(rig.engine.node("u"))->UpgradeType, int(UpgradeTypeEnum::BumperScoreMultiplier));
    ASSERT_TRUE(rig.call("u", "Get"));
    EXPECT_EQ(zztest::nodeSummary(rig.log), "int(0), value(0)");
    rig.log.clear();
    ASSERT_TRUE(rig.call("w", "Get"));
    EXPECT_EQ(zztest::nodeSummary(rig.log), "d(0), c(0), b(0), a(false)");
}

TEST(Upgrade, TheTypeLabelsAndAnUnknownLabelsReport)
{
    const char* const labels[] = {"Invalid",
                                  "StartingKickback",
                                  "ComboTimerMultiplier",
                                  "SkillshotScoreMultiplier",
                                  "SlingshotScoreMultiplier",
                                  "BumperScoreMultiplier",
                                  "BalloutBonusMultiplier",
                                  "BallSaveMultiplier",
                                  "MultiballScoreMultiplier"};
    // The table has nine entries for the indexes 0 to 8, and a new enum value needs a label here,
    // or this loop reads past its end. Index 9 below is the first one outside and gives an empty
    // label.
    for (unsigned i = 0; i < UpgradeTypeEnum::kCount; ++i)
        EXPECT_EQ(std::string(UpgradeTypeEnum::GetLabel(i).GetText()), labels[i]);
    EXPECT_EQ(UpgradeTypeEnum::GetLabel(9).GetLength(), 0u);

    TestLogicEngine engine;
    const std::string text = zztest::logicText({"u = UpgradeProgress('P')", "u.UpgradeType = \"Turbo\""});
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    FRLoadReport report;
    // An unknown label does not make the load fail. It is told in the report, and the property
    // gets INT32_MIN, which is no index of the enum.
    ASSERT_TRUE(engine.ParseTxt(stream, false, &report));
    const std::string messages(report.GetMessages().chars(), size_t(report.GetMessages().length()));
    EXPECT_NE(messages.find("Invalid enum value : Turbo\nEnum definition:\nStringListProvider([\"Invalid\", "
                            "\"StartingKickback\", \"ComboTimerMultiplier\""),
              std::string::npos)
        << messages;
    EXPECT_EQ(static_cast<UpgradeProgress*>(engine.node("u"))->UpgradeType, INT32_MIN);
}

// The application's receiver of upgrade progress, as calls.
class RecordingUpgradeProgress : public UpgradeProgressInterface {
public:
    // Registered with the test's application interface for the lifetime of the object, so the part
    // of a test before its construction runs without a receiver.
    RecordingUpgradeProgress() { zztest::testInterface().RegisterComponentInterface(this); }
    ~RecordingUpgradeProgress() override { zztest::testInterface().UnregisterComponentInterface(this); }
    void Enable(int type) override { calls.push_back("Enable " + std::to_string(type)); }
    void Disable(int type) override { calls.push_back("Disable " + std::to_string(type)); }
    void Inc(int type, Qv::s64 amount) override
    {
        calls.push_back("Inc " + std::to_string(type) + " " + std::to_string(amount));
    }
    std::vector<std::string> calls;
};

// The type arrives as the index of its label: BallSaveMultiplier is entry 7 of the enum, hence the
// 7 in the expected calls.
TEST(UpgradeProgress, OnlyRealChangesReachTheInterfaceAndIncAlways)
{
    HookRig rig({"p = UpgradeProgress('Progress')", "p.UpgradeType = \"BallSaveMultiplier\""});
    ASSERT_TRUE(rig.loaded);
    // Without the interface the node only keeps its flag.
    ASSERT_TRUE(rig.call("p", "Disable"));
    EXPECT_TRUE(static_cast<UpgradeProgress*>(rig.engine.node("p"))->Disabled);
    // The reset enables the node again, so that the first "Enable" after the receiver appears
    // changes nothing.
    rig.engine.Reset();
    EXPECT_FALSE(static_cast<UpgradeProgress*>(rig.engine.node("p"))->Disabled);

    RecordingUpgradeProgress receiver;
    EXPECT_TRUE(rig.call("p", "Enable")); // already enabled
    EXPECT_TRUE(rig.call("p", "Disable"));
    EXPECT_TRUE(rig.call("p", "Disable"));
    // Made while the node is disabled: "Inc" is passed on whatever the flag says, and a negative
    // amount goes through unchanged as well.
    EXPECT_TRUE(zztest::callInt(rig.engine, "p", "Inc", 40));
    EXPECT_TRUE(rig.call("p", "Enable"));
    EXPECT_TRUE(zztest::callInt(rig.engine, "p", "Inc", -3));
    // Six calls leave four entries: the "Enable" of an enabled node and the second "Disable" are
    // missing.
    const std::vector<std::string> expected = {"Disable 7", "Inc 7 40", "Enable 7", "Inc 7 -3"};
    EXPECT_EQ(receiver.calls, expected);
    // The engine's reset enables again without telling the interface.
    rig.call("p", "Disable");
    // Forgets the "Disable" just made, so that anything listed afterwards would come from the
    // reset.
    receiver.calls.clear();
    rig.engine.Reset();
    EXPECT_TRUE(receiver.calls.empty());
}

// The booster's ID of 12 does not show in the answer; both nodes emit 0.
TEST(ScriptHooks, PresetAndBoosterAnswerZero)
{
    HookRig rig({"p = PreSet('Preset')", "b = Booster('Boost')", "b.BoosterID = 12", "o = LogicProbe('preset')",
                 "q = LogicProbe('booster')", "p.connect('Value', o, 'int')", "b.connect('Value', q, 'int')"});
    ASSERT_TRUE(rig.loaded);
    EXPECT_TRUE(rig.call("p", "Get"));
    EXPECT_TRUE(rig.call("b", "Get"));
    EXPECT_EQ(zztest::nodeSummary(rig.log), "preset(0), booster(0)");
}

// The application's store of named ints.
class FakeStore : public UserPropertyIntInterface {
public:
    FakeStore() { UserPropertyInt::m_Interface = this; }
    ~FakeStore() override { UserPropertyInt::m_Interface = nullptr; }
    void Set(const FRStr& name, int value) override
    {
        const std::string n(name.GetText(), name.GetLength());
        values[n] = value;
        calls.push_back("Set " + n + " " + std::to_string(value));
    }
    // False tells the caller that the name is unknown and leaves `value` untouched; the node then
    // uses its default.
    bool Get(const FRStr& name, int& value) override
    {
        const auto found = values.find(std::string(name.GetText(), name.GetLength()));
        if (found == values.end())
            return false;
        value = found->second;
        return true;
    }
    std::map<std::string, int> values;
    std::vector<std::string> calls;
};

// 4294967301 is 2^32 + 5. The signal carries 64 bits and shows it whole, while the store takes an
// int, so writing the same default stores 5.
TEST(UserPropertyInt, TheStoreKeepsLow32BitsAndTheDefaultStandsInWhole)
{
    // 0x100000005: beyond 32 bits; its low 32 bits are 5.
    HookRig rig({"u = UserPropertyInt('Visits')", "u.PropertyName = 'visits'", "u.DefaultValue = 4294967301",
                 "o = LogicProbe('value')", "u.connect('Value', o, 'int')"});
    ASSERT_TRUE(rig.loaded);
    // Without a store: "Get" emits the whole default, the writing slots do
    // nothing.
    EXPECT_TRUE(rig.call("u", "Inc"));
    EXPECT_TRUE(zztest::callInt(rig.engine, "u", "Set", 3));
    EXPECT_TRUE(rig.call("u", "SetDefault"));
    EXPECT_TRUE(rig.call("u", "Get"));
    EXPECT_EQ(zztest::nodeSummary(rig.log), "value(4294967301)");

    rig.log.clear();
    FakeStore store;
    EXPECT_TRUE(rig.call("u", "Get")); // the store lacks the name
    // The name is still missing, so the sum starts from the default: 4294967301 + 1 keeps 6 in its
    // low 32 bits. The next "Inc" finds that 6 and stores 7.
    EXPECT_TRUE(rig.call("u", "Inc"));  // default + 1, low 32 bits; emits nothing
    EXPECT_EQ(zztest::nodeSummary(rig.log), "value(4294967301)");
    EXPECT_TRUE(rig.call("u", "Inc"));
    EXPECT_TRUE(rig.call("u", "Get"));
    // -4294967298 is -(2^32) - 2, and without the multiple of 2^32 it leaves -2.
    EXPECT_TRUE(zztest::callInt(rig.engine, "u", "Set", -4294967298LL)); // low 32 bits: -2
    EXPECT_TRUE(rig.call("u", "Get"));
    EXPECT_TRUE(rig.call("u", "SetDefault"));
    EXPECT_TRUE(zztest::callInt(rig.engine, "u", "Set", 2147483647));
    // 2147483647 + 1 does not fit an int; its low 32 bits read as -2147483648.
    EXPECT_TRUE(rig.call("u", "Inc")); // wraps like the store's int
    EXPECT_TRUE(rig.call("u", "Get"));
    const std::vector<std::string> expected = {"Set visits 6",  "Set visits 7",          "Set visits -2",
                                               "Set visits 5",  "Set visits 2147483647", "Set visits -2147483648"};
    EXPECT_EQ(store.calls, expected);
    // Four values for the four "Get" calls since the log was cleared, and none for the writing
    // slots.
    EXPECT_EQ(zztest::nodeSummary(rig.log), "value(4294967301), value(7), value(-2), value(-2147483648)");
}

// The slot node takes the calls and its paired signal node emits them. The test runs the same five
// calls unpaired, paired and unpaired again, so that a leftover link would show in the last round.
TEST(ExternalSlot, UnpairedCallsGoNowherePairedOnesComeOutOfThePartner)
{
    HookRig rig({"s = ExternalSlot('In')", "g = ExternalSignal('Out')", "v = LogicProbe('void')",
                 "b = LogicProbe('bool')", "i = LogicProbe('int')", "f = LogicProbe('float')",
                 "t = LogicProbe('string')", "g.connect('Void', v, 'void')", "g.connect('Boolean', b, 'bool')",
                 "g.connect('Int', i, 'int')", "g.connect('Float', f, 'float')", "g.connect('String', t, 'string')"});
    ASSERT_TRUE(rig.loaded);
    auto* slot = static_cast<ExternalSlot*>(rig.engine.node("s"));
    auto* signal = static_cast<ExternalSignal*>(rig.engine.node("g"));
    // One call for each type of argument. The int lies beyond 32 bits to show that it is passed on
    // in full width, and 2.5 is exact as a float, so its text is certain.
    auto callAll = [&] {
        EXPECT_TRUE(rig.call("s", "Void"));
        EXPECT_TRUE(zztest::call(rig.engine, "s", "Boolean", true));
        EXPECT_TRUE(zztest::callInt(rig.engine, "s", "Int", -9000000000LL));
        EXPECT_TRUE(zztest::callFloat(rig.engine, "s", "Float", 2.5f));
        EXPECT_TRUE(zztest::callText(rig.engine, "s", "String", "hi"));
    };
    callAll();
    EXPECT_EQ(rig.log.size(), 0u);

    // Pair is static and sets both ends in one call; the link back from the signal is checked
    // next.
    ExternalSlot::Pair(slot, signal);
    EXPECT_EQ(signal->m_Partner, slot);
    callAll();
    EXPECT_EQ(zztest::nodeSummary(rig.log), "void(), bool(true), int(-9000000000), float(2.5), string(hi)");

    // Pairing the slot with nothing unpairs both ends.
    ExternalSlot::Pair(slot, nullptr);
    EXPECT_EQ(signal->m_Partner, nullptr);
    rig.log.clear();
    // The calls are still accepted after unpairing, they just come out nowhere.
    callAll();
    EXPECT_EQ(rig.log.size(), 0u);
}

} // namespace
