// Debug keys (registration, pressing through the host) and the table debug
// interface (pause, god mode, speed, the in-memory snapshot).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/DebugKeys.h"
#include "CFrond/WYN/WYN.h"
#include "hosttest.h"
#include "play_table.h"
#include "support/logic/logicsupport.h"
#include "support/logic/logictext.h"
#include "support/table/hosttable.h"

namespace {

// A table with the well-known objects plus the script lines of the test. Start-up signals are
// dropped, so the log begins with the first key press or slot call.
struct DebugTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};

    explicit DebugTable(const std::vector<std::string>& extra)
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = zztest::makeHost(folder);
        log.clear();
    }
    ~DebugTable() { host->Shutdown(); }

    // The position of a name in this list is the index the host uses to select the key, so the
    // order matters and must not be sorted.
    std::vector<std::string> keyNames() const
    {
        std::vector<std::string> out;
        for (const Qv::String& name : host->scene->m_debugKeyNames)
            out.emplace_back(name.chars(), size_t(name.length()));
        return out;
    }
    // The host presses the key of the name's index in a frame's end.
    std::string press(const std::string& name)
    {
        const std::vector<std::string> names = keyNames();
        // Stays at -1 when the name is not registered, which the host takes as no key selected.
        int index = -1;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                index = int(i);
        host->scene->m_debugKeyIndex = index;
        host->PostProcess(1.0f / 60.0f, false);
        // Put back so that a later frame does not press the same key again.
        host->scene->m_debugKeyIndex = -1;
        const std::string heard = zztest::nodeSummary(log);
        log.clear();
        return heard;
    }
    // Calls a slot of the object dbg, which the test's script has to create. The value is the
    // address of the argument, a bool for setPause and a float for setSpeed; without one the slot
    // gets the address of a zero.
    void call(const char* slot, void* value = nullptr)
    {
        Qv::s64 none = 0;
        ASSERT_TRUE(hosttest::callSlot(*host, "dbg", slot, value ? value : &none)) << slot;
    }
};

} // namespace

TEST(DebugKeys, RegistrationAndPressing)
{
    // ks has both a key and a sequence, and the sequence is the name that gets registered. kd
    // keeps the leading space of its key and is the only one here without originalProcessEnabled,
    // so it is listed but silent at first.
    DebugTable t({"k5 = DebugKeys('Five')", "k5.Key = '5'", "k5.originalProcessEnabled = True",
                  "pp = LogicProbe('pressed5')", "k5.connect('pressed', pp, 'void')",
                  "ka = DebugKeys('LetterA')", "ka.Key = 'a'", "ka.originalProcessEnabled = True",
                  "ks = DebugKeys('Sequence')", "ks.Key = 'b'", "ks.xbox36_key_sequence_ABXYUDLR = 'ABXYUD'",
                  "ks.originalProcessEnabled = True", "ps = LogicProbe('pressedS')",
                  "ks.connect('pressed', ps, 'void')", "pr = LogicProbe('releasedS')",
                  "ks.connect('released', pr, 'void')", "kd = DebugKeys('Off')", "kd.Key = ' d'",
                  "pd = LogicProbe('pressedD')", "kd.connect('pressed', pd, 'void')"});
    // The host's own key first; Key a is upper-cased but not registered.
    EXPECT_EQ(t.keyNames(), (std::vector<std::string>{"XXXXXX", "5", "ABXYUD", " D"}));
    EXPECT_EQ(std::string(static_cast<DebugKeys*>(t.host->FindObjectByShortID("ka"))->Key.GetText()), "A");
    // Only "pressed" without a "released" listener; both with one; nothing
    // while the processing is off.
    EXPECT_EQ(t.press("5"), "pressed5()");
    EXPECT_EQ(t.press("ABXYUD"), "pressedS(), releasedS()");
    EXPECT_EQ(t.press(" D"), "");
    // Turning the processing on is enough: the same key, already in the list, now signals without
    // a new registration.
    static_cast<DebugKeys*>(t.host->FindObjectByShortID("kd"))->EnableProcess();
    EXPECT_EQ(t.press(" D"), "pressedD()");
    // Without a selected key nothing is pressed.
    EXPECT_EQ(t.press("none"), "");
}

TEST(TableDebugInterface, PauseGodModeSpeedAndTheSnapshot)
{
    DebugTable t({"dbg = TableDebugInterface('Debug')"});
    FRTable& host = *t.host;
    bool on = true;
    t.call("setPause", &on);
    EXPECT_TRUE(host.debugPause);
    // The pause was set just above, so toggling has to clear it.
    t.call("pauseToggle");
    EXPECT_FALSE(host.debugPause);
    // God mode is kept in two places, the host's field and the user flag GodMode, and both must
    // follow the toggle.
    t.call("toggleGodMode");
    EXPECT_TRUE(host.godMode);
    EXPECT_TRUE(host.CheckUserFlag(FRStr::Ref("GodMode")));
    on = false;
    t.call("setGodMode", &on);
    EXPECT_FALSE(host.godMode);
    float speed = 0.25f;
    t.call("setSpeed", &speed);
    EXPECT_EQ(host.timeScale, 0.25f);
    // These slots only have to exist and return; call() fails the test if one of them is not
    // found.
    for (const char* quiet : {"dump", "OMG", "reloadFR", "reloadFR_and_LoadLastSave"})
        t.call(quiet);

    // A load before any save changes nothing; one save restores twice.
    host.scoreBoard->Score = 10;
    // With no snapshot yet the score must stay at 10. After debugSave stores 10, the scores 20 and
    // 30 each return to 10, so loading does not use the snapshot up.
    t.call("debugLoad");
    EXPECT_EQ(host.scoreBoard->Score, 10);
    t.call("debugSave");
    host.scoreBoard->Score = 20;
    t.call("debugLoad");
    EXPECT_EQ(host.scoreBoard->Score, 10);
    host.scoreBoard->Score = 30;
    t.call("debugLoad");
    EXPECT_EQ(host.scoreBoard->Score, 10);

    // Asks the scene for the operator menu, seen here as mode 1.
    t.call("om");
    EXPECT_EQ(host.scene->m_operatorMenuMode, 1);
}
