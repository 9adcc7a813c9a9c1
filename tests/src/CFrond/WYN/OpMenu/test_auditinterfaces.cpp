// The audits' logic interfaces: the names table-logic files use, and an
// interface without its audit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/OpMenu/BookingInterfaces.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "menutest.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"

using menutest::MenuTable;

namespace {

std::string text(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

// "name:type" of the descriptor's properties, slots and signals.
std::string members(const char* type)
{
    FRTargetDesc* desc = nullptr;
    int count = 0;
    if (!FRTarget::FindType(Qv::PureString(type), desc, count))
        return "-";
    std::vector<std::string> out;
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
    zztest::LogCapture capture(log_wyn);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    MenuTable t({"games = BookingINT('Games')", "i = BookingInterface_INT('Counted')", "i.Booking = games",
                 "ui = BookingInterface_INT('Unset')", "us = BookingInterface_String('UnsetText')",
                 "ut = BookingInterface_Time('UnsetTime')", "p = LogicProbe('P')",
                 "ui.connect('valueActual', p, 'int')", "ui.connect('valueAllTime', p, 'int')",
                 "us.connect('valueActual', p, 'string')", "us.connect('valueAllTime', p, 'string')"});
    EXPECT_EQ(t.node<BookingInterface_INT>("i")->booking, t.node<BookingINT>("games"));
    EXPECT_EQ(capture.countContaining("has no audit"), 3);
    for (const char* name : {"\"Unset\"", "\"UnsetText\"", "\"UnsetTime\""})
        EXPECT_EQ(capture.countContaining(name), 1) << name;
    auto& ui = *t.node<BookingInterface_INT>("ui");
    auto& us = *t.node<BookingInterface_String>("us");
    auto& ut = *t.node<BookingInterface_Time>("ut");
    ui.Oninc();
    ui.Onadd(2);
    ui.Onset(3);
    ui.OnsetMax(4);
    ui.Onget();
    us.Onset(FRUcs2());
    us.Onget();
    ut.Onadd(1.0f);
    t.host->SetTime(2.0f);
    ut.OnaddTimeAndRestartTimer();
    EXPECT_EQ(log.summary(), "");
    // The timer still marks the time.
    EXPECT_EQ(ut.timerStart, 2.0f);
}
