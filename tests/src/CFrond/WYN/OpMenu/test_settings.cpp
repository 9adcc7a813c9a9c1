// The settings handler on the table host: audit writes and their event,
// ranks and the statistics list, resets, the server's switch, the binding's
// hashes, adjustments and presets, and the operator settings in the
// player's profile.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/WYN.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "support/callrecord.h"
#include "support/profile/profilefile.h"
#include "user_profile.h"
#include "menutest.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "support/logic/logictext.h"
#include "support/table/hosttable.h"
#include "table_info.h"

using menutest::utf8;

namespace {

// Games (integer, rank 2), time (rank 1), a last name, a plain sum with its
// average and percentage over games, and two adjustments.
std::vector<std::string> auditTableLines()
{
    return {"sh = SettingsHandler('SettingsHandler')",
            "games = BookingINT('Games')",     "games.EntryName = 'GAMES'",   "games.statRank = 2",
            "time = BookingTIME('Time')",      "time.EntryName = 'TIME'",     "time.statRank = 1",
            "time.measurement = 'SEC'",        "name = BookingString('Name')", "name.EntryName = 'NAME'",
            "sum = Booking('Sum')",            "sum.EntryName = 'SUM'",       "avg = BookingAverage('Avg')",
            "avg.EntryName = 'AVG'",           "avg.summa = sum",             "avg.count = games",
            "pct = BookingPercent('Pct')",     "pct.EntryName = 'PCT'",       "pct.part = sum",
            "pct.total = games",               "level = Setting('Level')",    "level.EntryName = 'LEVEL'",
            "level.NormalFactory = 2",         "level.Hard = 3",              "level.Easy = 1",
            "free = FreeSetting('Free')",      "free.EntryName = 'FREE'",     "free.NormalFactory = 4",
            "free.Hard = -1",                  "free.Easy = 5"};
}

struct AuditTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    explicit AuditTable(const std::vector<std::string>& lines = auditTableLines(), int mode = 0, int contextId = -1,
                        const char* shortName = nullptr)
    {
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        folder.info().contextId = contextId;
        if (shortName)
            folder.info().shortName = shortName;
        host = zztest::makeHost(folder, mode);
    }
    ~AuditTable() { host->Shutdown(); }
    template<class T = Booking>
    T* node(const char* id)
    {
        return static_cast<T*>(host->FindObjectByShortID(id));
    }
    SettingsHandler& handler() { return *node<SettingsHandler>("sh"); }
    std::string value(const char* id, bool allTime = false)
    {
        const bool view = host->auditView;
        host->auditView = allTime;
        const std::string text = utf8(node(id)->GetValue());
        host->auditView = view;
        return text;
    }
};

// Records the booking-changed event as "ENTRY:before>after".
struct ChangeLog {
    std::vector<std::string> events;
    PlatformLib::EventHandler<SettingsHandler::Changed> handler;

    explicit ChangeLog(SettingsHandler& settings)
    {
        handler.Register(settings.bookingChanged,
                         Qv::Delegate<SettingsHandler::Changed>::create<&ChangeLog::Changed>(this));
    }
    void Changed(const Qv::PureString& entry, const BookingValue& before, const BookingValue& after)
    {
        events.push_back(std::string(entry.chars(), size_t(entry.length())) + ":" + utf8(before.AsStr()) + ">" +
                         utf8(after.AsStr()));
    }
};

// A text of the table's string service ("" without one).
std::string localised(const char* key, bool u16 = false)
{
    if (!FRInterface::m_Instance)
        return "";
    if (!u16)
        return utf8(FRInterface::m_Instance->GetString("SettingsHandler", key, false));
    FRUcs2 text;
    text.Set(key);
    return utf8(FRInterface::m_Instance->GetStringU16("SettingsHandler", text.View(), false));
}

FRHash HashOf(const char* names)
{
    FRHash hash;
    hash.Add(names, int(std::strlen(names)));
    return hash;
}

} // namespace

TEST(SettingsHandler, WritesChangeBothValuesAndFireTheEvent)
{
    AuditTable t;
    SettingsHandler& h = t.handler();
    ChangeLog log(h);
    struct Step {
        const char* id;
        char op; // s set, i increment, a add, m maximum
        BookingValue value;
        const char* shown;   // since the last reset
        const char* allTime; // all-time
    } steps[] = {
        {"games", 's', BookingValue::Float(2.5f), "3", "3"},
        {"games", 's', BookingValue::Float(-2.5f), "-2", "-2"},
        {"games", 'i', BookingValue(), "-1", "-1"},
        {"games", 'a', BookingValue::Int(10), "9", "9"},
        {"games", 'm', BookingValue::Int(4), "9", "9"},
        {"games", 'm', BookingValue::Int(12), "12", "12"},
        {"name", 's', BookingValue::Str("AB"), "AB", "AB"},
        {"name", 'i', BookingValue(), "AB1", "AB1"},
    };
    for (const Step& s : steps) {
        Booking* audit = t.node(s.id);
        switch (s.op) {
        case 's': h.SetBooking(audit, s.value); break;
        case 'i': h.IncBooking(audit); break;
        case 'a': h.AddBooking(audit, s.value); break;
        default: h.MaxBooking(audit, s.value); break;
        }
        EXPECT_EQ(t.value(s.id), s.shown) << s.id << " " << s.op;
        EXPECT_EQ(t.value(s.id, true), s.allTime) << s.id << " " << s.op;
    }
    ASSERT_EQ(log.events.size(), 8u);
    EXPECT_EQ(log.events[2], "GAMES:-2.500000>-1.500000");
    EXPECT_EQ(log.events[5], "GAMES:8.500000>12");
    // A time grows by one second and stays a float.
    h.IncBooking(t.node("time"));
    EXPECT_EQ(h.GetBooking(t.node("time")).allTime.type, BookingValue::kFloat);
    EXPECT_EQ(h.GetBooking(t.node("time")).allTime.AsFloat(), 1.0f);
    EXPECT_EQ(t.value("time"), utf8(Sec2Time(t.host.get(), 1.0f)));

    // The maximum is taken per value: after a reset the since-reset value
    // rises although the all-time one is larger.
    h.Reset(false);
    h.MaxBooking(t.node("games"), BookingValue::Int(4));
    EXPECT_EQ(t.value("games"), "4");
    EXPECT_EQ(t.value("games", true), "12");

    // No write and no event in split play (-1) and online play (1).
    for (int mode : {-1, 1}) {
        AuditTable other(auditTableLines(), mode);
        ChangeLog quiet(other.handler());
        other.handler().IncBooking(other.node("games"));
        other.handler().SetBooking(other.node("name"), BookingValue::Str("X"));
        other.handler().AddBooking(other.node("games"), BookingValue::Int(3));
        other.handler().MaxBooking(other.node("games"), BookingValue::Int(3));
        EXPECT_EQ(other.value("games", true), "0") << mode;
        EXPECT_EQ(other.value("name"), "") << mode;
        EXPECT_TRUE(quiet.events.empty()) << mode;
    }
}

TEST(SettingsHandler, ComputedAuditsFollowTheirSourcesAndKeepTheirMarkers)
{
    AuditTable t;
    SettingsHandler& h = t.handler();
    struct Ratio {
        float sum;
        Qv::s64 games;
        const char* percent;
        const char* average;
    } ratios[] = {{1.0f, 3, "33.33%", "0.333333"}, {100.0f, 100, "100.00%", "1.000000"}, {7.5f, 100, "07.50%", "0.075000"},
                  {5.0f, 0, "--", "--"}};
    for (const Ratio& r : ratios) {
        h.SetBooking(t.node("sum"), BookingValue::Float(r.sum));
        h.SetBooking(t.node("games"), BookingValue::Int(r.games));
        EXPECT_EQ(t.value("pct"), r.percent) << r.sum;
        EXPECT_EQ(t.value("avg"), r.average) << r.sum;
    }
    // After a since-reset clear the average shows "--" there and the
    // all-time average still; the computed slots keep the marker.
    h.SetBooking(t.node("sum"), BookingValue::Int(10));
    h.SetBooking(t.node("games"), BookingValue::Int(4));
    const int slot = t.handler().FindSlot("resetBookings");
    ASSERT_GE(slot, 0);
    t.handler().GetSlot(unsigned(slot)).m_Handler._Call(&t.handler(), FRTarget::VoidPayload());
    EXPECT_EQ(t.value("avg"), "--");
    EXPECT_EQ(t.value("avg", true), "2.500000");
    EXPECT_EQ(t.value("games", true), "4");
    for (const char* computed : {"avg", "pct"}) {
        EXPECT_EQ(h.GetBooking(t.node(computed)).sinceReset.AsFloat(), kBookingMarker);
        EXPECT_EQ(h.GetBooking(t.node(computed)).allTime.AsFloat(), kBookingMarker);
    }
    h.Reset(true);
    EXPECT_EQ(t.value("avg", true), "--");
    EXPECT_EQ(h.GetBooking(t.node("pct")).allTime.AsFloat(), kBookingMarker);
}

TEST(SettingsHandler, RankedAuditsMakeTheStatisticsList)
{
    std::vector<std::string> lines = auditTableLines();
    for (const char* extra : {"a = BookingINT('A')", "a.EntryName = 'A'", "a.statRank = 1", "z = BookingINT('Z')",
                              "z.statRank = 0", "n = BookingINT('N')", "n.statRank = -3",
                              "w = BookingINT('W')", "w.statRank = 4294967297"})
        lines.push_back(extra);
    AuditTable t(lines);
    SettingsHandler& h = t.handler();
    // Rank 1 in load order (time, then a; w is rank 1 in 32 bits), then
    // games; ranks 0 and below are not listed.
    ASSERT_EQ(t.host->GetStatsNum(), 4);
    const char* order[] = {"time", "a", "w", "games"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.statistics[i], t.node(order[i])) << i;
    EXPECT_EQ(utf8(t.host->GetStatName(3)), localised("GAMES"));
    EXPECT_EQ(utf8(t.host->GetStatName(4)), "");
    EXPECT_EQ(utf8(t.host->GetStatValue(4, 0)), "");

    h.SetBooking(t.node("games"), BookingValue::Int(5));
    h.Reset(false);
    // Both views through the host, the view flag as it was.
    for (bool view : {false, true}) {
        t.host->auditView = view;
        EXPECT_EQ(utf8(t.host->GetStatValue(3, 0)), "0");
        EXPECT_EQ(utf8(t.host->GetStatValue(3, 1)), "5");
        EXPECT_EQ(t.host->auditView, view);
    }
    // The unit follows the value after a blank.
    const std::string time = utf8(Sec2Time(t.host.get(), 0.0f));
    EXPECT_EQ(utf8(t.host->GetStatValue(0, 1)), FRInterface::m_Instance ? time + " " + localised("SEC", true) : time);

    // Without audits: nothing listed.
    AuditTable bare({"sh = SettingsHandler('SettingsHandler')"});
    EXPECT_EQ(bare.host->GetStatsNum(), 0);
    EXPECT_EQ(bare.handler().booking->GetCount(), 0);
    EXPECT_EQ(bare.handler().settings->GetCount(), 0);
}

TEST(SettingsHandler, TheBindingsHashesAndAHandlerTheMenuMakes)
{
    AuditTable t;
    SettingsHandler& h = t.handler();
    // Object names (hash 1) and entry names (hash 2) in slot order.
    EXPECT_EQ(FRHash::Compare(h.booking->legacyHash, HashOf("GamesTimeNameSumAvgPct")), 0);
    EXPECT_EQ(FRHash::Compare(h.booking->hash, HashOf("GAMESTIMENAMESUMAVGPCT")), 0);
    EXPECT_EQ(FRHash::Compare(h.permBooking->hash, h.booking->hash), 0);
    EXPECT_EQ(FRHash::Compare(h.settings->legacyHash, HashOf("LevelFree")), 0);
    EXPECT_EQ(FRHash::Compare(h.settings->hash, HashOf("LEVELFREE")), 0);
    EXPECT_EQ(t.node("pct")->slot, 5);
    EXPECT_EQ(t.node<Setting>("free")->slot, 1);
    // The adjustments' factory choices are the settings' defaults.
    EXPECT_EQ((*h.settings)[0].AsInt(), 2);
    EXPECT_EQ((*h.settings)[1].AsInt(), 4);
    AuditTable bare({"sh = SettingsHandler('SettingsHandler')"});
    EXPECT_EQ(FRHash::Compare(bare.handler().settings->hash, FRHash()), 0);

    // A logic without a handler: the operator menu makes one, and the host
    // uses it.
    std::vector<std::string> lines = auditTableLines();
    lines.erase(lines.begin());
    lines.push_back("om = OperatorMenu('OperatorMenu')");
    AuditTable made(lines);
    ASSERT_NE(made.host->operatorMenu, nullptr);
    SettingsHandler* handler = made.host->operatorMenu->GetSettingsHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(made.host->settingsHandler, handler);
    EXPECT_EQ(made.node("games")->handler, handler);
    handler->IncBooking(made.node("games"));
    EXPECT_EQ(made.value("games", true), "1");
    EXPECT_EQ(made.host->GetStatsNum(), 2);
}

TEST(SettingsHandler, AdjustmentsStoreTheirChoiceAndTakePresets)
{
    std::vector<std::string> lines = auditTableLines();
    lines.insert(lines.end(), {"om = OperatorMenu('OperatorMenu')", "pl = LogicProbe('level')",
                               "level.connect('setted', pl, 'int')", "pf = LogicProbe('free')",
                               "free.connect('setted', pf, 'int')"});
    AuditTable t(lines);
    zztest::SignalLog sent;
    zztest::ProbeLogScope scope(sent);
    Setting& level = *t.node<Setting>("level");
    Setting& free = *t.node<Setting>("free");
    EXPECT_EQ(level.GetAct(), 2);
    EXPECT_TRUE(t.host->operatorMenu->IsFactorySettings());

    // The Hard preset: each adjustment stores and sends its choice; the free
    // one keeps its choice on -1 and still sends it; the storage is
    // committed.
    zztest::clearRecordedCalls();
    t.handler().PresetSetting("Hard");
    EXPECT_EQ(sent.byNode(), "level(3), free(4)");
    EXPECT_EQ(level.GetAct(), 3);
    EXPECT_EQ((*t.handler().settings)[0].AsInt(), 3);
    EXPECT_EQ(free.GetAct(), 4);
    EXPECT_FALSE(t.host->operatorMenu->IsFactorySettings());
    EXPECT_EQ(menutest::commits(), 1);

    // An unknown preset gives choice 0; the factory preset is the factory
    // state again, also for a stored float 2.0.
    sent.clear();
    t.handler().PresetSetting("Unknown");
    EXPECT_EQ(sent.byNode(), "level(0), free(0)");
    t.handler().PresetSetting("Easy");
    EXPECT_EQ(free.GetAct(), 5);
    EXPECT_FALSE(free.IsPreset(Setting::kEasy));
    (*t.handler().settings)[0] = BookingValue::Float(2.0f);
    EXPECT_TRUE(t.host->operatorMenu->IsFactorySettings());

    // Forced factory settings send the factory choice whatever is stored
    // (free adjustments their stored one); the stored choices stay.
    level.Set(1);
    sent.clear();
    t.host->operatorMenu->SetForceFactory();
    t.handler().ApplyAllSettings();
    EXPECT_EQ(sent.byNode(), "level(2), free(5)");
    EXPECT_EQ((*t.handler().settings)[0].AsInt(), 1);
    // A graph load sends every adjustment again.
    sent.clear();
    EXPECT_FALSE(t.handler().PostLoad());
    EXPECT_EQ(sent.size(), 2u);
}

TEST(SettingsHandler, TheServersSwitchClearsAuditsAtEveryRestart)
{
    PlatformLib::GameServerIntParameter disable("DisableBooking_SAMPLE", 14120,
                                                PlatformLib::GameServerParameterBase::kNoDim, 1);
    AuditTable t;
    t.host->tableInfo->shortName = "SAMPLE";
    t.handler().SetBooking(t.node("games"), BookingValue::Int(5));
    t.host->Restart();
    EXPECT_EQ(t.value("games"), "0");
    EXPECT_EQ(t.value("games", true), "0");
    t.host->tableInfo->shortName = "OTHER";
    t.handler().SetBooking(t.node("games"), BookingValue::Int(5));
    t.host->Restart();
    EXPECT_EQ(t.value("games", true), "5");
}

TEST(SettingsStorage, TheCommittedSettingsComeBackFromTheProfileFileOnlyForTheSameNodes)
{
    UserProfile& profile = userProfile;
    profile.tableNodeAlt(21).data = nullptr;
    RCOReference<DataBuffer> committed;
    {
        AuditTable t(auditTableLines(), 0, 21);
        t.handler().SetBooking(t.node("games"), BookingValue::Int(12));
        t.handler().SetBooking(t.node("name"), BookingValue::Str("ACE"));
        t.node<Setting>("level")->Set(1);
        t.host->CommitPermanent();
        committed = profile.tableNodeAlt(21).data;
        ASSERT_TRUE(committed);
        EXPECT_EQ(committed->GetData()[0], 44);
        EXPECT_EQ(committed->GetData()[1], 0);
    }
    ASSERT_TRUE(zztest::saveAndReloadUserProfile());
    {
        AuditTable t(auditTableLines(), 0, 21);
        EXPECT_EQ(t.value("games", true), "12");
        EXPECT_EQ(t.value("name"), "ACE");
        EXPECT_EQ(t.node<Setting>("level")->GetAct(), 1);
    }
    // A renamed entry or another audit: every value at its default.
    for (const char* change : {"games.EntryName = 'PLAYS'", "extra = BookingINT('Extra')"}) {
        profile.tableNodeAlt(21).data = committed;
        std::vector<std::string> lines = auditTableLines();
        lines.push_back(change);
        AuditTable t(lines, 0, 21);
        EXPECT_EQ(t.value("games", true), "0") << change;
        EXPECT_EQ(t.node<Setting>("level")->GetAct(), 2) << change;
    }
    // With the server's switch on, the audits start from their defaults
    // whatever the profile kept (the switch applies after the load), and
    // again after a restart; adjustments still come back.
    {
        PlatformLib::GameServerIntParameter disable("DisableBooking_TABLE", 14121,
                                                    PlatformLib::GameServerParameterBase::kNoDim, 1);
        profile.tableNodeAlt(21).data = committed;
        AuditTable t(auditTableLines(), 0, 21, "");
        EXPECT_EQ(t.value("games", true), "0");
        EXPECT_EQ(t.value("games"), "0");
        EXPECT_EQ(t.value("name"), "");
        EXPECT_EQ(t.node<Setting>("level")->GetAct(), 1);
        t.handler().SetBooking(t.node("games"), BookingValue::Int(3));
        t.host->Restart();
        EXPECT_EQ(t.value("games", true), "0");
    }
    profile.tableNodeAlt(21).data = nullptr;
}

TEST(SettingsProviders, AuditReferencesAcrossEnginesAndCheckLevels)
{
    std::vector<std::string> lines = auditTableLines();
    lines.push_back("late = BookingINT('Late')");
    AuditTable t(lines);
    FRObjectPVPBookingINT count;
    const FRStr definition = count.GetDefinition(0);
    EXPECT_EQ(std::string(definition.GetText(), definition.GetLength()), "ObjectSelector(BookingINT,True)");
    // Saved for a node, loaded into an engine with fewer objects: no node.
    RCOReference<DataBuffer> buffer(new DataBuffer(8));
    DataBufferIOHandler out(buffer);
    count.SaveValue(out, t.node<BookingINT>("late"), 44);
    AuditTable few({"sh = SettingsHandler('SettingsHandler')"});
    DataBufferIOHandler in(buffer);
    BookingINT* loaded = t.node<BookingINT>("games");
    count.LoadValue(few.host.get(), in, loaded, 44);
    EXPECT_EQ(loaded, nullptr);
    // A node of another class never becomes the reference; from check
    // level 2 the provider also reports the mismatch.
    for (int level : {1, 2}) {
        zztest::TestLogicEngine engine(0, level);
        FRTarget* time = engine.add("BookingTIME", "t");
        FRObjectPVPBookingINT checked;
        BookingINT* parsed = checked.ParseValue(&engine, Qv::PureString("t"));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(parsed, nullptr) << level;
        EXPECT_EQ(checked.HasError(), level >= 2) << level;
        if (level >= 2) {
            const FRStr error = checked.GetErrorText();
            EXPECT_EQ(std::string(error.GetText(), error.GetLength()),
                      "Type mismatch !\nExpected type : BookingINT\nActual type : BookingTIME");
        }
        engine.Shutdown();
    }
}

TEST(SettingsHandler, UnboundAdjustmentsKeepTheirFactoryChoiceAndAPreSetterNeedsAHandler)
{
    // An engine without a table host binds nothing.
    zztest::TestLogicEngine engine(44);
    auto& level = *static_cast<Setting*>(engine.add("Setting", "level"));
    level.NormalFactory = 2;
    level.Hard = 3;
    engine.add("LogicProbe", "sent");
    ASSERT_TRUE(engine.connect("level", "setted", "sent", "int"));
    engine.add("PreSetter", "presets");
    engine.Initialize();
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    EXPECT_EQ(level.GetAct(), 2);
    level.Set(3);
    level.PresetSetting("Hard");
    EXPECT_EQ(level.GetAct(), 2);
    EXPECT_EQ(log.summary(), "int(2), int(2)");
    // Without a settings handler a preset does nothing but say so.
    zztest::LogCapture capture(log_wyn);
    EXPECT_TRUE(zztest::call(engine, "presets", "resetHardSettings"));
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(log.size(), 2u);
    engine.Shutdown();
}
