// Audits: each kind's default and texts, computed audits, and the audit
// references of the logic file.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/WYN/OpMenu/Bookings.h"
#include "menutest.h"

using namespace menutest;

namespace {

std::string str(const FRStr& text)
{
    return std::string(text.View().chars(), size_t(text.View().length()));
}

std::vector<std::string> auditLines()
{
    // "sum" and "games" stand before the computed audits that refer to them. "loose" and "lp" are
    // left without references on purpose, for the unset case.
    return {"games = BookingINT('Games')", "games.statRank = 2",          "time = BookingTIME('Time')",
            "time.measurement = 'SEC'",    "name = BookingString('Name')", "sum = Booking('Sum')",
            "avg = BookingAverage('Avg')", "avg.summa = sum",              "avg.count = games",
            "pct = BookingPercent('Pct')", "pct.part = sum",               "pct.total = games",
            "loose = BookingAverage('Loose')", "lp = BookingPercent('LoosePct')"};
}

} // namespace

TEST(Bookings, KindsDefaultsAndTexts)
{
    // Without the menu there is no settings handler, so nothing binds these audits and each one
    // falls back to its default.
    MenuTable t(auditLines(), false);
    // Unbound audits show their defaults; computed audits "--" (a zero
    // count, unset references).
    struct Shown {
        const char* id;
        const char* text;
    } shown[] = {{"games", "0"}, {"name", ""}, {"sum", "0"}, {"avg", "--"}, {"pct", "--"}, {"loose", "--"}, {"lp", "--"}};
    // Both views have to agree, since an unbound audit has no separate values for them.
    for (const Shown& s : shown)
        for (bool allTime : {false, true}) {
            t.host->auditView = allTime;
            EXPECT_EQ(utf8(t.node<Booking>(s.id)->GetValue()), s.text) << s.id;
        }
    t.host->auditView = false;
    // Compared with Sec2Time itself, so this check does not depend on how a time is written.
    EXPECT_EQ(utf8(t.node<Booking>("time")->GetValue()), utf8(Sec2Time(t.host.get(), 0.0f)));

    // The last two rows spell the same lowest finite float in two ways. It keeps a computed audit
    // without a result apart from one whose result is 0.
    struct Default {
        const char* id;
        BookingValue value;
    } defaults[] = {{"games", BookingValue::Int(0)},          {"name", BookingValue(FRUcs2())},
                    {"time", BookingValue::Float(0.0f)},      {"sum", BookingValue::Int(0)},
                    {"avg", BookingValue::Float(-FLT_MAX)},   {"pct", BookingValue::Float(-3.4028235e38f)}};
    for (const Default& d : defaults) {
        const BookingValue value = t.node<Booking>(d.id)->GetDefault();
        // The type is checked on its own, so an integer 0 cannot pass for a float 0.
        EXPECT_EQ(value.type, d.value.type) << d.id;
        EXPECT_TRUE(BookingValue::Equal(value, d.value)) << d.id;
    }

    // The integer audit rounds halves upwards, as adding 0.5 and taking the floor does: 2.5 gives
    // 3, but -2.5 gives -2. A plain audit keeps the float with six decimals. The percent audit
    // takes a value already in percent, not a fraction, and pads it to two digits before the
    // point, so 7.5 becomes "07.50%".
    struct Text {
        const char* id;
        BookingValue value;
        const char* text;
    } texts[] = {
        {"games", BookingValue::Float(2.5f), "3"},      {"games", BookingValue::Float(-2.5f), "-2"},
        {"games", BookingValue::Str("12"), "12"},        {"sum", BookingValue::Float(2.5f), "2.500000"},
        {"name", BookingValue::Str("ABC"), "ABC"},       {"pct", BookingValue::Float(100.0f / 3.0f), "33.33%"},
        {"pct", BookingValue::Float(100.0f), "100.00%"}, {"pct", BookingValue::Float(7.5f), "07.50%"},
    };
    for (const Text& c : texts)
        EXPECT_EQ(utf8(t.node<Booking>(c.id)->Convert(c.value)), c.text) << c.id;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so all three parts of the time are in use.
    EXPECT_EQ(utf8(t.node<Booking>("time")->Convert(BookingValue::Float(3725.0f))),
              utf8(Sec2Time(t.host.get(), 3725.0f)));
}

TEST(Bookings, ReferencesAndProperties)
{
    MenuTable t(auditLines(), false);
    EXPECT_EQ(t.node<BookingINT>("games")->statRank, 2);
    EXPECT_EQ(utf8(t.node<Booking>("time")->measurement), "SEC");
    // Pointers are compared, so a reference must lead to the very node of the table and not to an
    // equal one.
    EXPECT_EQ(t.node<BookingAverage>("avg")->summa, t.node<Booking>("sum"));
    EXPECT_EQ(t.node<BookingAverage>("avg")->count, t.node<BookingINT>("games"));
    EXPECT_EQ(t.node<BookingPercent>("pct")->part, t.node<Booking>("sum"));
    EXPECT_EQ(t.node<BookingPercent>("pct")->total, t.node<BookingINT>("games"));
    // The state before any binding: no slot and no handler.
    EXPECT_EQ(t.node<Booking>("sum")->slot, -1);
    EXPECT_EQ(t.node<Booking>("sum")->handler, nullptr);

    // The reference providers: names as texts, None for none, each its
    // own type text.
    FRObjectPVPBookingINT ints;
    // Writing gives the node's own name, "Games", while parsing below takes the script's name for
    // it, "games".
    EXPECT_EQ(str(ints.ToString(t.host.get(), t.node<BookingINT>("games"))), "Games");
    // The cast gives the null pointer its audit type.
    EXPECT_EQ(str(ints.ToString(t.host.get(), static_cast<BookingINT*>(nullptr))), "None");
    EXPECT_EQ(str(FRObjectPVPBooking().GetSignature()), "Booking");
    EXPECT_EQ(str(FRObjectPVPBookingString().GetSignature()), "BookingString");
    EXPECT_EQ(str(FRObjectPVPBookingTIME().GetSignature()), "BookingTIME");
    EXPECT_EQ(ints.ParseValue(t.host.get(), Qv::PureString("games")), t.node<BookingINT>("games"));
}
