// The table-rule objects on a logic host, all in one logic file whose
// signals go to probes: the dot-matrix handler, the settings and nudge
// interfaces, the legal-state checker and achievement box, the high-score
// objects and the how-to-play interface.
#include <gtest/gtest.h>

#include <cstring>

#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/TableRuleObjects.h"
#include "CFrond/WYN/WYN.h"
#include "applet.h"
#include "game_flow.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "support/callrecord.h"
#include "string_table.h"
#include "user_profile.h"
#include "base/simplememoryfilesystem.h"
#include "CFrond/WYN/Input/controller.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "hosttest.h"
#include "play_table.h"
#include "table_info.h"
#include "support/logic/logicengine.h"
#include "support/logic/logictext.h"

using hosttest::calls;

namespace {

// The folder's table info, the profile node that fillList writes and the default-score source of a
// later test share this number. It has to agree in these places, or the host would look up a list
// the tests did not fill.
constexpr int kContextId = 10;

// Every class of the rule objects, each signal to a probe named after it.
std::vector<std::string> ruleLines()
{
    std::vector<std::string> lines = hosttest::wellKnownObjects();
    // These are lines of logic text, with a node created before its properties are set. The index
    // 4294967301 is 2^32 + 5, which the achievement test sees arrive as award 5. Entries 0 and 9
    // of dt are set and the others left alone, so a later test can tell filled entries from empty
    // ones.
    const std::vector<std::string> objects = {
        "adj = Setting('Adjustment')", "dh = DotMatrixHandler('DMDHandler')",   "ts = TableSettingsInterface('Settings')",
        "tn = TableNudgeInterface('Nudge')",     "lc = LegalStateChecker('Checker')",
        "ab = AchievementAndTrophyBox('Box')",   "ab.index = 4294967301",
        "hs = HighScoreInterface('HighScores')", "dt = DefaultHighScoreTable('Defaults')",
        "dt.Entry_0 = 'GRAND CHAMPION'",         "dt.Entry_9 = 'LAST'",
        "hp = HowToPlayInterface('Guide')",
    };
    lines.insert(lines.end(), objects.begin(), objects.end());
    // A row names the sending node, its signal, the probe slot that fits the argument type and the
    // name under which the probe reports. The spelling availailityStatus is the one the signal is
    // registered under, so the connection has to use it too.
    struct Wire {
        const char* node;
        const char* signal;
        const char* slot;
        const char* probe;
    } wires[] = {
        {"ts", "lang_ENG", "void", "ENG"},          {"ts", "lang_FR", "void", "FR"},
        {"ts", "lang_JAP", "void", "JAP"},          {"lc", "availailityStatus", "bool", "checker"},
        {"ab", "availailityStatus", "bool", "box"}, {"hs", "numOfHighScores", "int", "count"},
        {"hs", "score", "int", "score"},            {"hs", "initial", "string", "initial"},
        {"hs", "inputInitial", "int", "input"},     {"hs", "notHighScore", "void", "not"},
        {"hp", "start", "void", "start"},           {"hp", "page", "int", "page"},
        {"hp", "finish", "void", "finish"},
    };
    int n = 0;
    // The first row gives "p0 = LogicProbe('ENG')" and "ts.connect('lang_ENG', p0, 'void')", so
    // the signal shows up in the summary as ENG(). The counter keeps the ids distinct, because the
    // connection finds its probe by id.
    for (const Wire& w : wires) {
        const std::string id = "p" + std::to_string(n++);
        lines.push_back(id + " = LogicProbe('" + w.probe + "')");
        lines.push_back(std::string(w.node) + ".connect('" + w.signal + "', " + id + ", '" + w.slot + "')");
    }
    return lines;
}

// The host's list as "initials:score" entries.
std::string listOf(const FRTable& host)
{
    std::string out;
    // Units are narrowed to one byte, which is enough for the ASCII initials used here. Entries
    // are printed in list order, so a comparison with this string checks the ranking as well as
    // the content.
    for (Qv::s32 i = 0; i < host.localHighScores.getCount(); ++i) {
        const HighScoreEntry& e = host.localHighScores[i];
        out += (out.empty() ? "" : " ");
        for (Qv::s32 k = 0; k < e.name.length(); ++k)
            out += static_cast<char>(e.name.units()[k]);
        out += ":" + std::to_string(e.score);
    }
    return out;
}

// The host over the rule objects; the table is catalogue entry 10, whose
// profile list the test fills.
struct RuleTable {
    // Members are destroyed in reverse order: the scope goes before the log it refers to, and the
    // host before the folder it was made from. Keep this order when adding members.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};

    explicit RuleTable(int mode = 0, const WYNTweaks& tweaks = WYNTweaks(), bool withObjects = true)
    {
        // The logic, the context id and the emptied profile node have to be in place before
        // makeHost, since the host is built from them. Without the reset a list left by an earlier
        // test could reach the new host.
        folder.addLogic("game/FR", "skeleton_00.py", withObjects ? ruleLines() : hosttest::wellKnownObjects());
        folder.info().contextId = kContextId;
        userProfile.tableNode(kContextId).Reset();
        host = zztest::makeHost(folder, mode, tweaks);
        // Signals and calls recorded while the host was being built are dropped, so a test's first
        // look shows just what its own calls caused.
        log.clear();
        zztest::clearRecordedCalls();
    }
    // The profile is a global shared with the other tests of the program, so the entries filled in
    // here must not outlive the table.
    ~RuleTable() { userProfile.tableNode(kContextId).Reset(); }

    template<class T>
    void call(const char* id, const char* slot, const T& value)
    {
        // The handler receives an untyped pointer to the value, so T has to be exactly the type
        // the slot reads: Qv::s64 for integers, float, bool or FRUcs2. A plain int would give an
        // integer slot four bytes too few. A failed assertion leaves this function but not the
        // calling test.
        FRTarget* target = host->FindObjectByShortID(id);
        ASSERT_NE(target, nullptr) << id;
        const int index = target->FindSlot(slot);
        ASSERT_GE(index, 0) << id << "." << slot;
        target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, const_cast<T*>(&value));
    }
    // For slots that take no argument; the zero merely gives the handler a valid address.
    void call(const char* id, const char* slot) { call(id, slot, Qv::s64(0)); }
    template<class T>
    T* node(const char* id)
    {
        // The cast is unchecked, so T must be the class the id was created with in ruleLines. An
        // unknown id is not reported here, unlike in call.
        return static_cast<T*>(host->FindObjectByShortID(id));
    }
    // The probes' records since the last look.
    std::string signals()
    {
        // Clearing the log here means that an expectation covers the signals since the previous
        // one, so calls to signals() cannot be moved or dropped without changing the strings that
        // follow.
        const std::string s = zztest::nodeSummary(log);
        log.clear();
        return s;
    }
    // "mode size position" of the scene's DMD placement.
    std::string placement() const
    {
        const PlayTable* s = host->GetPlayTable();
        return std::to_string(s->m_operatorMenuMode) + " " + std::to_string(s->m_dmdSizeOverride) + " " +
               std::to_string(s->m_dmdPositionOverride);
    }
    // The colour preset the DMD's palette holds, -1 for none of them.
    int preset() const
    {
        // With no DMD, device or palette the pointer is null, the loop condition fails at once and
        // the result is -1. Otherwise the whole palette is compared byte by byte and the first
        // equal preset wins.
        const DotMatrixPalette* p = host->dotMatrix && host->dotMatrix->device ? host->dotMatrix->device->palette
                                                                               : nullptr;
        for (int i = 0; p && i < dotMatrixPresetCount; ++i)
            if (std::memcmp(p->colours, DotMatrixColors[i], DotMatrixPalette::size) == 0)
                return i;
        return -1;
    }
    std::string list() const { return listOf(*host); }
    // Fills the profile's list of the table with count entries, the lowest
    // scoring `lowest`, and rebuilds the host's list.
    void fillList(int count, Qv::s64 lowest)
    {
        sTableNodeBase& node = userProfile.tableNode(kContextId);
        node.Reset();
        // Scores fall by 1000 per entry down to the lowest: fillList(4, 100) gives P0:3100,
        // P1:2100, P2:1100 and P3:100. The entries go into the profile, so the host sees them
        // after GetHighScores has run.
        for (int i = 0; i < count; ++i) {
            const std::string initials = "P" + std::to_string(i);
            FRUcs2 name;
            name.Set(initials.c_str());
            node.AddLocalHighScore(name.View(), lowest + Qv::s64(count - 1 - i) * 1000);
        }
        host->GetHighScores();
    }
};

using hosttest::ucs2;

} // namespace

// --- the dot-matrix handler

TEST(DotMatrixHandler, ChoicesWhileOffAreShownAtOnAndPresetsOnlyWhileOn)
{
    RuleTable t;
    ASSERT_EQ(t.placement(), "0 3 -1");
    // Chosen while off: the scene keeps its placement.
    t.call("dh", "DMD_size_Small");
    t.call("dh", "DMD_Position_bottomRight");
    EXPECT_EQ(t.placement(), "0 3 -1");
    // Switching on applies the two stored choices together, small as size 1 and bottom right as
    // position 4, and sets the mode to 3.
    t.call("dh", "On");
    EXPECT_EQ(t.placement(), "3 1 4");
    // While on a choice applies at once; size 0 takes the DMD off the screen.
    t.call("dh", "DMD_Position_topCenter");
    t.call("dh", "DMD_size_OFF");
    EXPECT_EQ(t.placement(), "3 0 1");
    // Switching off puts the mode back to 0 and leaves the size and position overrides as they
    // were last applied.
    t.call("dh", "Off");
    EXPECT_EQ(t.placement(), "0 0 1");

    // Presets: ignored while off, clamped while on.
    const int before = t.preset();
    t.call("dh", "setDotmatrixColorPreset", Qv::s64(5));
    EXPECT_EQ(t.preset(), before);
    t.call("dh", "On");
    // Out-of-range presets go to the nearest end: 9 becomes 7, the last one, and -2 becomes 0.
    t.call("dh", "setDotmatrixColorPreset", Qv::s64(9));
    EXPECT_EQ(t.preset(), 7);
    t.call("dh", "setDotmatrixColorPreset", Qv::s64(-2));
    EXPECT_EQ(t.preset(), 0);
    // Only the low 32 bits count: 2^32 + 3 is preset 3.
    t.call("dh", "setDotmatrixColorPreset", Qv::s64(0x100000003LL));
    EXPECT_EQ(t.preset(), 3);
    EXPECT_EQ(t.signals(), "");
}

// With no choice made, On uses size 3 and position -1. Reset returns the handler's own fields to
// these defaults but does not touch the scene, so the medium DMD at the top left stays where it is
// until something applies a new state.
TEST(DotMatrixHandler, OnAloneCentresALargeDmdAndAResetLeavesTheScene)
{
    RuleTable t;
    t.call("dh", "On");
    EXPECT_EQ(t.placement(), "3 3 -1");
    t.call("dh", "DMD_size_Medium");
    t.call("dh", "DMD_Position_topLeft");
    EXPECT_EQ(t.placement(), "3 2 0");
    auto* dh = t.node<DotMatrixHandler>("dh");
    dh->Reset();
    EXPECT_EQ(t.placement(), "3 2 0");
    EXPECT_FALSE(dh->On);
    EXPECT_EQ(dh->last_size, 3);
    EXPECT_EQ(dh->last_pos, -1);

    // A restored state is applied again unless the operator menu is open.
    dh->On = true;
    dh->last_size = 1;
    dh->last_pos = 2;
    // Mode 1 stands for the open operator menu. PostLoad then leaves size 2 and position 0 from
    // the earlier choices, and with the mode back at 0 the same restored fields give "3 1 2".
    t.host->GetPlayTable()->m_operatorMenuMode = 1;
    dh->PostLoad();
    EXPECT_EQ(t.placement(), "1 2 0");
    t.host->GetPlayTable()->m_operatorMenuMode = 0;
    dh->PostLoad();
    EXPECT_EQ(t.placement(), "3 1 2");
}

// --- settings and nudge

TEST(TableSettingsInterface, LanguageSignalNamedByTheStringTable)
{
    RuleTable t;
    // No "LANG_LANG" at all: the key itself names no signal.
    t.call("ts", "getSystemLanguage");
    t.call("ts", "getDotmatrixLanguage");
    EXPECT_EQ(t.signals(), "ENG(), ENG()");

    // Replaces a table's content with a single text list held in memory. The file is stored as
    // texts_eng.lst while addFile is given the bare name texts. Initialising first removes the
    // entries of the previous load, so the second load of tableStringTable does not meet the old
    // LANG_LANG.
    auto load = [](StringTable& table, const std::string& list) {
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(1);
        files.addEntry(Qv::PureString("texts_eng.lst"), list.data(), static_cast<Qv::s32>(list.size()));
        table.initialize();
        table.addFile(files, Qv::PureString("texts"), true, false);
    };
    // The host's own interface answers here, whatever an earlier test of the
    // program left installed; the earlier one comes back at the end.
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    // The two tables are given different answers on purpose of telling them apart: FR in a result
    // means that tableStringTable was read, ENG that the English table or the fallback was used.
    gApplet.SetLanguageCode(Qv::PureString("fr"));
    load(tableStringTable, "<UTF-8>\n[LANG_LANG]{lang_FR}");
    load(tableStringTable_eng, "<UTF-8>\n[LANG_LANG]{lang_ENG}");
    t.call("ts", "getSystemLanguage");
    // The DMD follows the application's language while the table lets it
    // (the engine starts so) ...
    t.call("ts", "getDotmatrixLanguage");
    t.call("ts", "setDotmatrixLocalisation", false);
    t.call("ts", "getDotmatrixLanguage");
    EXPECT_EQ(t.signals(), "FR(), FR(), ENG()");
    // ... and the application's language is one it localises.
    t.call("ts", "setDotmatrixLocalisation", true);
    // The system language still comes from tableStringTable and stays FR. The DMD does not
    // localise "kor", so it answers ENG even though localisation is switched on.
    gApplet.SetLanguageCode(Qv::PureString("kor"));
    t.call("ts", "getDotmatrixLanguage");
    t.call("ts", "getSystemLanguage");
    EXPECT_EQ(t.signals(), "ENG(), FR()");
    // A text that matches none of the language signals falls back to ENG, just as the absent key
    // did at the start.
    load(tableStringTable, "<UTF-8>\n[LANG_LANG]{Klingon}");
    t.call("ts", "getSystemLanguage");
    EXPECT_EQ(t.signals(), "ENG()");
    // String tables, language code and interface instance are globals, so they are put back for
    // the tests that follow. The interface made above is deleted before the earlier pointer is
    // restored, while m_Instance still refers to it.
    tableStringTable.initialize();
    tableStringTable_eng.initialize();
    gApplet.SetLanguageCode(Qv::PureString("eng"));
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
}

TEST(TableSettingsInterface, HighScoreEntriesPresetsAndSettings)
{
    RuleTable t;
    t.fillList(2, 500);
    auto* ts = t.node<TableSettingsInterface>("ts");
    // Empty initials add nothing and still clear the score.
    t.call("ts", "registerHighscore", Qv::s64(9000));
    t.call("ts", "AddLocalHighScore");
    EXPECT_EQ(ts->Score, 0);
    EXPECT_EQ(t.list(), "P0:1500 P1:500");
    // Initials keep three characters; the host's list is rebuilt.
    t.call("ts", "registerHighscore", Qv::s64(1000));
    t.call("ts", "registerInitial", ucs2("ABCDEFG"));
    t.call("ts", "AddLocalHighScore");
    EXPECT_EQ(t.list(), "P0:1500 ABC:1000 P1:500");
    EXPECT_TRUE(ts->Initial.IsEmpty());
    EXPECT_EQ(ts->Score, 0);
    EXPECT_TRUE(userProfile.IsDirty());

    // A preset after a player colour waits for the next host reset.
    t.call("ts", "setDotmatrixColorPreset", Qv::s64(4));
    EXPECT_EQ(t.preset(), 4);
    // The player colour shows as preset 6 and blocks the preset 5 that follows. After the reset
    // the test sends 5 again, so it does not depend on the blocked request being remembered.
    t.host->SetMultiDotmatrixColor(1);
    EXPECT_EQ(t.preset(), 6);
    t.call("ts", "setDotmatrixColorPreset", Qv::s64(5));
    EXPECT_EQ(t.preset(), 6);
    t.host->Reset();
    t.call("ts", "setDotmatrixColorPreset", Qv::s64(5));
    EXPECT_EQ(t.preset(), 5);

    t.call("ts", "setBallCollisionNudgeLimit", 2.75f);
    EXPECT_EQ(t.host->vibrationSpeedThreshold, 2.75f);
    t.call("ts", "setDotmatrixSubtitles", true);
    EXPECT_TRUE(t.host->subtitles);
    t.call("ts", "setDetailedScoreFeedback", true);
    EXPECT_TRUE(t.host->ballManager->Spec);
    t.call("ts", "setDetailedScoreFeedback", false);
    EXPECT_FALSE(t.host->ballManager->Spec);
}

// A negative phase means that no nudge is running. A zero direction leaves it negative, while a
// nonzero one starts the nudge at phase 0 with the stored X and Y as the scene's X and Z
// amplitudes.
TEST(TableNudgeInterface, NudgesInTheStoredDirectionAndZeroDoesNothing)
{
    RuleTable t;
    PlayTable* scene = t.host->GetPlayTable();
    t.call("tn", "setX", 0.0f);
    t.call("tn", "setY", 0.0f);
    t.call("tn", "nudge");
    EXPECT_LT(scene->m_nudgePhase, 0.0f);
    t.call("tn", "setX", 0.25f);
    t.call("tn", "setY", -0.5f);
    t.call("tn", "nudge");
    EXPECT_EQ(scene->m_nudgePhase, 0.0f);
    EXPECT_EQ(scene->m_nudgeAmplitudeX, 0.25f);
    EXPECT_EQ(scene->m_nudgeAmplitudeZ, -0.5f);
}

// --- legal-state checker and achievement box

TEST(LegalStateChecker, AvailabilityOfSingleAndMultiplayerGames)
{
    // The value -2 marks "leave the mode alone", because -1 (split screen), 0 and 1 (online) are
    // real table modes. The expected text lists the checker first since it is called first.
    struct Case {
        const char* what;
        int mode;          // the host's multiplayer mode
        int tableMode;     // set afterwards when not -2
        Qv::s64 tilt, limit;
        int legalState;
        bool factory;
        const char* expected;
    } cases[] = {
        {"single, tilt below the limit", 0, -2, 2, 3, 0, true, "checker(false), box(true)"},
        {"hot seat of two", 2, -2, 0, 3, 0, true, "checker(false), box(false)"},
        {"tilt at the limit", 0, -2, 3, 3, 0, true, "checker(false), box(false)"},
        {"no tilt limit", 0, -2, 7, 0, 0, true, "checker(false), box(true)"},
        {"slow motion used", 0, -2, 0, 3, 1, true, "checker(false), box(false)"},
        {"operator settings changed", 0, -2, 0, 3, 0, false, "checker(false), box(false)"},
        {"online", 0, 1, 1, 3, 0, true, "checker(true), box(false)"},
        {"split screen, tilted", 0, -1, 3, 3, 0, true, "checker(false), box(false)"},
        {"split screen", 0, -1, 0, 3, 0, true, "checker(true), box(false)"},
    };
    // A new table per case keeps tilt, legal state and the changed setting from carrying over into
    // the next row.
    for (const Case& c : cases) {
        RuleTable t(c.mode);
        if (c.tableMode != -2)
            t.host->tableMode = c.tableMode;
        // The table counts as tilted once the tilt reaches a nonzero limit: 2 of 3 is still legal,
        // 3 of 3 is not, and 7 with limit 0 is legal because there is no limit to reach.
        t.host->nudgeManager->Tilt = c.tilt;
        t.host->nudgeManager->tiltLimit = c.limit;
        t.node<Setting>("adj")->Set(c.factory ? 0 : 1);
        t.host->SetLegalState(c.legalState);
        t.call("lc", "getAvailabilityStatus");
        t.call("ab", "getAvailabilityStatus");
        EXPECT_EQ(t.signals(), c.expected) << c.what;
        zztest::clearRecordedCalls();
        // The box applies its own availability when something is earned: the award reaches the
        // play table in the rows that expect box(true), and in the others no call is recorded.
        t.call("ab", "earned");
        // The low 32 bits of 2^32 + 5.
        const bool awarded = std::string(c.expected).find("box(true)") != std::string::npos;
        EXPECT_EQ(calls({"PlayTable::achievementEarned"}), awarded ? "PlayTable::achievementEarned 5" : "")
            << c.what;
    }
}

TEST(AchievementAndTrophyBox, WithoutANudgeManagerTheTableIsNotTilted)
{
    RuleTable t;
    t.host->nudgeManager = nullptr;
    t.call("ab", "getAvailabilityStatus");
    EXPECT_EQ(t.signals(), "box(true)");
    // Logic files connect to signals by name, so the test pins this exact spelling; ruleLines
    // relies on it as well.
    const FRStr& name = AchievementAndTrophyBox::GetDescStatic().m_Signals[0].m_Name;
    EXPECT_EQ(std::string(name.GetText(), name.GetLength()), "availailityStatus");
}

// --- high scores

TEST(HighScoreInterface, WhetherAPlayersScoreEntersTheList)
{
    RuleTable t;
    // Four players, the third playing: players 0 and 1 are read from their slots.
    BallManager& bm = *t.host->ballManager;
    bm.Players = 4;
    bm.Player = 2;
    // The list holds four entries and still has free places, so even a score of 0 gets in and the
    // player is asked for initials.
    bm.slots[1].score = 0;
    t.fillList(4, 100);
    t.call("hs", "evaluateHighScore", Qv::s64(1));
    EXPECT_EQ(t.signals(), "input(1)");
    // Now the list is full with 1000000 as its lowest score. Equalling that is not enough, one
    // point more is.
    t.fillList(10, 1000000);
    bm.slots[0].score = 1000000;
    t.call("hs", "evaluateHighScore", Qv::s64(0));
    bm.slots[0].score = 1000001;
    t.call("hs", "evaluateHighScore", Qv::s64(0));
    EXPECT_EQ(t.signals(), "not(), input(0)");
    // An invalid player scores 0.
    t.call("hs", "evaluateHighScore", Qv::s64(7));
    EXPECT_EQ(t.signals(), "not()");

    t.call("hs", "getNumOfHighScores");
    // Indices -1 and 10 lie just outside the ten entries and emit nothing. Index 0 is the best
    // score, 1000000 + 9 * 1000 = 1009000, and index 9 the lowest.
    for (Qv::s64 index : {Qv::s64(-1), Qv::s64(10), Qv::s64(0), Qv::s64(9)}) {
        t.call("hs", "getScore", index);
        t.call("hs", "getInitial", index);
    }
    EXPECT_EQ(t.signals(), "count(10), score(1009000), initial(P0), score(1000000), initial(P9)");
}

TEST(HighScoreInterface, ATenthPlaceIsReplacedAndAResetGivesTheDefaults)
{
    // The source writes into the caller's arrays and returns how many entries it filled, or -1 for
    // another table or too little room. It is installed globally, so the test takes it out again
    // at its end.
    setDefaultHighScoresSource([](int contextId, Qv::String* names, Qv::s64* scores, int max) {
        if (contextId != kContextId || max < 2)
            return -1;
        names[0] = Qv::String("ZZZ");
        scores[0] = 5000;
        names[1] = Qv::String("YYY");
        scores[1] = 4000;
        return 2;
    });
    RuleTable t;
    // The ten scores run from 10000 down to 1000. The new 1500 beats the last, so P9 drops out and
    // the list stays at ten; the reset later leaves the source's two entries without padding.
    t.fillList(10, 1000);
    t.call("ts", "registerHighscore", Qv::s64(1500));
    t.call("ts", "registerInitial", ucs2("NEW"));
    t.call("ts", "AddLocalHighScore");
    EXPECT_EQ(t.list(), "P0:10000 P1:9000 P2:8000 P3:7000 P4:6000 P5:5000 P6:4000 P7:3000 P8:2000 NEW:1500");
    t.call("ts", "resetLocalHighScores");
    EXPECT_EQ(t.list(), "ZZZ:5000 YYY:4000");
    setDefaultHighScoresSource(nullptr);
}

TEST(HighScoreInterface, LocalHighScoresDisabledByTheTweaks)
{
    WYNTweaks tweaks;
    tweaks.localHighScores = false;
    RuleTable t(0, tweaks);
    // The three entries do go into the profile, but with the tweak off the host's list stays
    // empty. No score is then accepted, although an empty list would otherwise have room.
    t.fillList(3, 100);
    t.call("hs", "getNumOfHighScores");
    t.call("hs", "evaluateHighScore", Qv::s64(0));
    EXPECT_EQ(t.signals(), "count(0), not()");
    auto* defaults = t.node<DefaultHighScoreTable>("dt");
    EXPECT_EQ(defaults->Entry[0], ucs2("GRAND CHAMPION"));
    EXPECT_EQ(defaults->Entry[9], ucs2("LAST"));
    EXPECT_TRUE(defaults->Entry[5].IsEmpty());
}

// --- how to play

TEST(HowToPlayInterface, TheGuideWithAndWithoutTheObject)
{
    // Without the object the four calls must simply do nothing; the probes are left out along with
    // it. With it, page numbers pass through unchanged, even the negative one.
    for (bool withObject : {false, true}) {
        RuleTable t(0, WYNTweaks(), withObject);
        t.host->HowToPlayStart();
        t.host->HowToPlayPage(0);
        t.host->HowToPlayPage(-3);
        t.host->HowToPlayFinish();
        EXPECT_EQ(t.signals(), withObject ? "start(), page(0), page(-3), finish()" : "");
    }
}

// --- the sample table

// A score entering the list opens the initials console at the game's end;
// the score goes in under what the player enters there, once the console
// closes: Enter picks the selected letter ("A" at first) and confirms the
// full entry; Back on an empty entry leaves it without an entry.
TEST(SampleTableHighScores, TheEndOfAGameAsksForInitialsAndEntersTheScore)
{
    const struct {
        std::vector<Qv::u32> presses;
        const char* list;
    } cases[] = {
        {{1, 1, 2, 1, 1, 1}, "AAA:123456"}, // A, A, back, A, A, confirm
        {{2}, ""},
    };
    // The hosts of both cases are given a pointer to this info, so it is declared outside the loop
    // and outlives them.
    TableInfo info = hosttest::sampleTableInfo();
    info.contextId = kContextId;
    for (const auto& c : cases) {
        userProfile.tableNode(kContextId).Reset();
        FRTable host(&info, 0, WYNTweaks(), 13, 0, -1);
        ASSERT_TRUE(host.logicLoaded) << std::string(host.loadMessages.chars(), size_t(host.loadMessages.length()));
        // The host queues its files, the repository loads them, and Initialize comes last because
        // it works on what was loaded.
        host.AddToLoadRepository("table.qvm", "score.qvm");
        gameFlow.getLoadRepository().load_(nullptr, false);
        host.Initialize();
        FRTarget* settings = host.FindObjectByShortID("tableSettings");
        FRTarget* check = host.FindObjectByShortID("highScoreCheck");
        auto* console = static_cast<InitialsConsole*>(host.FindObjectByShortID("initialsConsole"));
        ASSERT_TRUE(settings && check && console);
        Qv::s64 score = 123456;
        // The score is registered before the check is cast, since the check decides on it. Both
        // slots get the address of a 64-bit value, as in RuleTable::call.
        settings->GetSlot(unsigned(settings->FindSlot("registerHighscore"))).m_Handler._Call(settings, &score);
        Qv::s64 none = 0;
        check->GetSlot(unsigned(check->FindSlot("cast"))).m_Handler._Call(check, &none);
        // The console is now running and the scene is in mode 2, but nothing has been entered yet:
        // the score waits for the initials.
        EXPECT_TRUE(console->m_ProcessEnabled);
        EXPECT_EQ(host.GetPlayTable()->m_operatorMenuMode, 2);
        EXPECT_EQ(host.localHighScores.getCount(), 0);
        Controller::Node* const before = controller.activeNode;
        // A press is a fresh controller node processed for one frame. The active node points at a
        // local of the loop body, so it has to be restored before anything else reads the
        // controller.
        for (Qv::u32 buttons : c.presses) {
            Controller::Node node{};
            node.buttonsPressed = buttons;
            controller.activeNode = &node;
            console->Process(1.0f / 60.0f);
        }
        controller.activeNode = before;
        EXPECT_FALSE(console->m_ProcessEnabled);
        EXPECT_EQ(host.GetPlayTable()->m_operatorMenuMode, 0);
        const std::string entries = c.list;
        EXPECT_EQ(listOf(host), entries);
        // The entry has to be in the profile as well as in the host's list, because the host's
        // list is rebuilt from the profile.
        const sTableNodeBase& node = userProfile.tableNode(kContextId);
        EXPECT_EQ(node.highScoreCount, entries.empty() ? 0 : 1);
        host.Shutdown();
    }
    userProfile.tableNode(kContextId).Reset();
}
