// The audits' logic interfaces: the names table-logic files use, an
// interface without its audit, and each kind of interface on its audit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../frstrtext.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/OpMenu/BookingInterfaces.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "menutest.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"

using menutest::MenuTable;

namespace {

using wyntest::text;

// "name:type" of the descriptor's properties, slots and signals.
std::string members(const char* type)
{
    FRTargetDesc* desc = nullptr;
    int count = 0;
    // "-" marks an unregistered type, which differs from the empty text of a registered type
    // without members.
    if (!FRTarget::FindType(Qv::PureString(type), desc, count))
        return "-";
    std::vector<std::string> out;
    // Other properties are left out, while every slot and signal is listed. The groups keep the
    // descriptor's own order, so moving a slot there changes the text.
    for (const FRPropertyDesc& p : desc->m_Properties)
        if (text(p.m_Name) == "Booking")
            out.push_back("prop " + text(p.m_Name) + ":" + text(p.m_Provider->GetSignature()));
    for (const FRSlotDesc& s : desc->m_Slots)
        out.push_back("slot " + text(s.m_Name) + ":" + text(s.m_ArgType));
    for (const FRSignalDesc& s : desc->m_Signals)
        out.push_back("signal " + text(s.m_Name) + ":" + text(s.m_ArgType));
    return menutest::joined(out);
}

} // namespace

// Logic files connect by these names and argument types, so the whole text is compared: a renamed,
// added, retyped or reordered slot or signal fails here.
TEST(AuditInterfaces, TheNamesOfTheLogicFiles)
{
    MenuTable t({}, false);
    struct Names {
        const char* type;
        const char* members;
    } names[] = {
        {"BookingInterface_INT",
         "prop Booking:BookingINT, slot inc:void, slot add:Qv::s64, slot set:Qv::s64, slot setMax:Qv::s64, "
         "slot get:void, signal valueActual:Qv::s64, signal valueAllTime:Qv::s64"},
        {"BookingInterface_String",
         "prop Booking:BookingString, slot set:FRUcs2, slot get:void, signal valueActual:FRUcs2, "
         "signal valueAllTime:FRUcs2"},
        {"BookingInterface_Time",
         "prop Booking:BookingTIME, slot add:float, slot startTimer:void, slot addTimeAndRestartTimer:void"},
    };
    for (const Names& n : names)
        EXPECT_EQ(members(n.type), n.members) << n.type;
}

TEST(AuditInterfaces, WithoutItsAuditAnInterfaceDoesNothingAndIsLoggedOnce)
{
    // The capture and the probe log have to exist before the table, because the missing audits are
    // logged while it is being built.
    zztest::LogCapture capture(log_wyn);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    MenuTable t({"games = BookingINT('Games')", "i = BookingInterface_INT('Counted')", "i.Booking = games",
                 "ui = BookingInterface_INT('Unset')", "us = BookingInterface_String('UnsetText')",
                 "ut = BookingInterface_Time('UnsetTime')", "p = LogicProbe('P')",
                 "ui.connect('valueActual', p, 'int')", "ui.connect('valueAllTime', p, 'int')",
                 "us.connect('valueActual', p, 'string')", "us.connect('valueAllTime', p, 'string')"});
    // The control case: "i" has its audit, so it must not add a fourth message to the three
    // counted next.
    EXPECT_EQ(t.node<BookingInterface_INT>("i")->booking, t.node<BookingINT>("games"));
    EXPECT_EQ(capture.countContaining("has no audit"), 3);
    // The quotes belong to the search text; without the closing one, "Unset" would also match
    // "UnsetText" and "UnsetTime". The counts are taken before any slot is called.
    for (const char* name : {"\"Unset\"", "\"UnsetText\"", "\"UnsetTime\""})
        EXPECT_EQ(capture.countContaining(name), 1) << name;
    auto& ui = *t.node<BookingInterface_INT>("ui");
    auto& us = *t.node<BookingInterface_String>("us");
    auto& ut = *t.node<BookingInterface_Time>("ut");
    // The slots are called directly, each on an interface whose audit is null. They must neither
    // crash nor emit, although the signals of "ui" and "us" are connected to a probe.
    ui.Oninc();
    ui.Onadd(2);
    ui.Onset(3);
    ui.OnsetMax(4);
    ui.Onget();
    us.Onset(FRUcs2());
    us.Onget();
    ut.Onadd(1.0f);
    // A time other than 0, so that the mark checked at the end can be told from a timer that was
    // never set.
    t.host->SetTime(2.0f);
    ut.OnaddTimeAndRestartTimer();
    EXPECT_EQ(log.summary(), "");
    // The timer still marks the time.
    EXPECT_EQ(ut.timerStart, 2.0f);
}

namespace {

// Audits of each kind with an interface each, bound by the menu's settings
// handler "sh"; the probes "Actual" and "AllTime" hear what "get" reports.
std::vector<std::string> boundLines()
{
    // Audits come before the interfaces that refer to them. The time interface has no connections
    // because it has no signals; its audit is read directly instead.
    return {"games = BookingINT('Games')",
            "name = BookingString('Name')",
            "time = BookingTIME('Time')",
            "ii = BookingInterface_INT('GamesIf')",
            "ii.Booking = games",
            "is = BookingInterface_String('NameIf')",
            "is.Booking = name",
            "it = BookingInterface_Time('TimeIf')",
            "it.Booking = time",
            "actual = LogicProbe('Actual')",
            "allTime = LogicProbe('AllTime')",
            "ii.connect('valueActual', actual, 'int')",
            "ii.connect('valueAllTime', allTime, 'int')",
            "is.connect('valueActual', actual, 'string')",
            "is.connect('valueAllTime', allTime, 'string')"};
}

// "<since the reset>/<all-time>" of an audit.
std::string values(Booking& booking)
{
    // Both halves come from one Get and are turned into text, so an integer audit at 5 in both
    // reads "5/5".
    const BookingValuePair pair = booking.Get();
    return menutest::utf8(pair.sinceReset.AsStr()) + "/" + menutest::utf8(pair.allTime.AsStr());
}

std::string heard(zztest::SignalLog& log)
{
    // Reading also empties the log, so each check covers only what was emitted since the one
    // before.
    const std::string out = log.byNode();
    log.clear();
    return out;
}

} // namespace

TEST(AuditInterfaces, IntegerAndTextAuditsAndTheOrderOfGet)
{
    zztest::SignalLog log;
    // Set up before the table and its probes, and kept until after them, since locals are
    // destroyed in reverse order.
    zztest::ProbeLogScope scope(log);
    MenuTable t(boundLines());
    auto& ii = *t.node<BookingInterface_INT>("ii");
    auto& is = *t.node<BookingInterface_String>("is");
    Booking& games = *t.node<Booking>("games");
    SettingsHandler& handler = *t.node<SettingsHandler>("sh");
    // Stops here if the menu did not bind the audit, as the writes below are made through its
    // handler.
    ASSERT_EQ(games.handler, &handler);

    // Each row works on the result of the row before, so the order counts: 0 becomes 1, then 1 + 4
    // = 5, then set to 2. setMax keeps 2 against 1 but takes 7, and 7 - 3 = 4. The value in the
    // "inc" row is unused.
    struct Write {
        const char* slot;
        Qv::s64 value;
        const char* values;
    } writes[] = {{"inc", 0, "1/1"},  {"add", 4, "5/5"},    {"set", 2, "2/2"},
                  {"setMax", 1, "2/2"}, {"setMax", 7, "7/7"}, {"add", -3, "4/4"}};
    for (const Write& w : writes) {
        const std::string slot = w.slot;
        if (slot == "inc")
            ii.Oninc();
        else if (slot == "add")
            ii.Onadd(w.value);
        else if (slot == "set")
            ii.Onset(w.value);
        else
            ii.OnsetMax(w.value);
        EXPECT_EQ(values(games), w.values) << w.slot << " " << w.value;
    }
    // Since the reset first, then all-time, even when both are equal.
    ii.Onget();
    EXPECT_EQ(heard(log), "Actual(4), AllTime(4)");
    // Returns the count since the reset to 0 and leaves the all-time 4, so the two signals now
    // carry different values and cannot be confused.
    handler.Reset(false);
    ii.Onget();
    EXPECT_EQ(heard(log), "Actual(0), AllTime(4)");

    FRUcs2 text;
    text.Set("ABC");
    // One set writes both halves of the pair, as it does for integers.
    is.Onset(text);
    EXPECT_EQ(values(*t.node<Booking>("name")), "ABC/ABC");
    is.Onget();
    EXPECT_EQ(heard(log), "Actual(ABC), AllTime(ABC)");

    // The audit modes that record nothing leave the audits alone.
    t.host->auditMode = 1;
    // The 0 and the 4 are left from the reset above; a recorded increment would have given "1/5".
    ii.Oninc();
    EXPECT_EQ(values(games), "0/4");
}

TEST(AuditInterfaces, TimeAuditsAndTheirTimer)
{
    MenuTable t(boundLines());
    auto& it = *t.node<BookingInterface_Time>("it");
    Booking& time = *t.node<Booking>("time");
    // Reads the audit anew on each call, and only its all-time half; the other half is checked for
    // its type alone.
    auto seconds = [&] { return time.Get().allTime.AsFloat(); };
    // The rows share one timer and one total. From 1.5 to 4.0 adds 2.5, giving 4.0; "add" brings
    // 4.5 without touching the timer; "start" at 10 adds nothing, so 12 adds 2 and gives 6.5.
    // Going back to 1.0 adds nothing, and 2.0 then adds 1.0 from the new mark.
    struct Step {
        const char* what;
        float time;
        float seconds;
    } steps[] = {
        // Without a start the timer counts from logic time 0.
        {"addTime", 1.5f, 1.5f},
        // Twice in one frame: the second call adds nothing.
        {"addTime", 4.0f, 4.0f},
        {"addTime", 4.0f, 4.0f},
        {"add", 4.0f, 4.5f},
        {"start", 10.0f, 4.5f},
        {"addTime", 12.0f, 6.5f},
        // A logic time that went back adds nothing but marks the time.
        {"addTime", 1.0f, 6.5f},
        {"addTime", 2.0f, 7.5f},
    };
    for (const Step& s : steps) {
        // The timer works from the host's logic time, so that has to be set before the call.
        t.host->SetTime(s.time);
        const std::string what = s.what;
        if (what == "addTime")
            it.OnaddTimeAndRestartTimer();
        else if (what == "add")
            it.Onadd(0.5f);
        else
            it.OnstartTimer();
        EXPECT_FLOAT_EQ(seconds(), s.seconds) << s.what << " at " << s.time;
        // The audit has to stay a float even after steps that add nothing.
        EXPECT_EQ(time.Get().sinceReset.type, BookingValue::kFloat);
    }
}
