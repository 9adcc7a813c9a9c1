// The audit pages: the audit view switched from any page, the place texts,
// and an audit page drawn in both views in the sample table's small font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "menutest.h"
#include "support/logic/logicinterface.h"
#include "support/testsupport.h"

using menutest::kEnter;
using menutest::kRight;
using menutest::nameOf;
using menutest::OpenMenuTable;
using menutest::utf8;

namespace {

// A folder "Audits" (tag A) with the games and the play-time audits.
std::vector<std::string> auditFolder(std::vector<std::string> extra = {})
{
    std::vector<std::string> lines = {
        "f = GUIItemFolder('Audits')", "f.tag = 'A'",   "om.connect('Childs', f, 'parent')",
        "r = ReplicatorFocus('Pages')", "f.connect('Childs', r, 'input')",
        "games = BookingINT('Games')",  "games.EntryName = 'GAMES'", "r.connect('Signal1', games, 'parent')",
        "time = BookingTIME('Time')",   "time.EntryName = 'PLAY TIME'", "time.measurement = 'SEC'",
        "r.connect('Signal2', time, 'parent')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// Games 1 since the reset and 3 all-time; play time 30 s and 105 s.
void playSomeGames(OpenMenuTable& t)
{
    SettingsHandler& handler = *t.node<SettingsHandler>("sh");
    Booking* games = t.node<Booking>("games");
    Booking* time = t.node<Booking>("time");
    handler.AddBooking(games, BookingValue::Int(2));
    handler.AddBooking(time, BookingValue::Float(75.0f));
    handler.Reset(false);
    handler.IncBooking(games);
    handler.AddBooking(time, BookingValue::Float(30.0f));
}

} // namespace

TEST(AuditPages, EnterOnAnyAuditPageSwitchesAllOfThem)
{
    OpenMenuTable t(auditFolder());
    playSomeGames(t);
    Booking& games = *t.node<Booking>("games");
    Booking& time = *t.node<Booking>("time");
    ASSERT_EQ(t.focus(), "Games");
    struct Step {
        Qv::u32 key;
        const char* focus;
        bool allTime;
    } steps[] = {{kEnter, "Games", true}, {kRight, "Time", true}, {kEnter, "Time", false}, {kEnter, "Time", true}};
    for (const Step& s : steps) {
        t.step(s.key);
        EXPECT_EQ(t.focus(), s.focus) << s.key;
        EXPECT_EQ(t.host->auditView, s.allTime) << s.key;
        EXPECT_EQ(utf8(games.GetValue()), s.allTime ? "3" : "1");
        EXPECT_EQ(utf8(time.GetValue()), s.allTime ? "00:01:45" : "00:00:30");
    }
    // Enter is accepted: the menu plays its enter sound each time.
    EXPECT_EQ(menutest::joined(menutest::soundLog()), "snd_enter, snd_nav_right, snd_enter, snd_enter");
}

TEST(AuditPages, ThePlaceIsTheParentsTagAndItsItem)
{
    zztest::TestInterfaceScope ui;
    menutest::MenuTable t({"m = GUIMenu('Audits')", "m.tag = 'A'", "om.connect('Childs', m, 'parent')",
                           "games = BookingINT('Games')", "m.connect('Childs', games, 'parent')",
                           "time = BookingTIME('Time')", "time.measurement = 'SEC'", "loose = Booking('Loose')"});
    GUIMenu& menu = *t.node<GUIMenu>("m");
    Booking& games = *t.node<Booking>("games");
    struct Place {
        int item;
        const char* text;
    } places[] = {{0, "A00"}, {5, "A05"}, {12, "A12"}, {123, "A123"}};
    for (const Place& p : places) {
        menu.selected = p.item;
        EXPECT_EQ(utf8(games.GetTag()), p.text) << p.item;
    }
    EXPECT_EQ(utf8(t.node<Booking>("loose")->GetTag()), "");
    // The measurement is a text of the audit's own section; an empty one is
    // not handed over.
    std::vector<std::string> measurements;
    for (const auto& r : ui->registered)
        measurements.push_back(r.first + ":" + r.second);
    EXPECT_EQ(menutest::joined(measurements), "Time:SEC");
}

TEST(AuditPages, AnAuditPageInBothViews)
{
    zztest::TestInterfaceScope ui;
    std::vector<std::string> lines = menutest::smallFontLines();
    lines.insert(lines.end(), {"name = BookingString('Name')", "name.EntryName = 'LAST PLAYER'",
                               "r.connect('Signal3', name, 'parent')"});
    OpenMenuTable t(auditFolder(lines));
    ASSERT_TRUE(menutest::loadSmallFont(t));
    playSomeGames(t);
    // The play-time page (item 1) with the blinking title shown (the menu's
    // first ticks); Enter shows the other view.
    t.step(kRight);
    ASSERT_EQ(t.focus(), "Time");
    t.step(0, 0.0f);
    menutest::expectMenuArt(t, "audit_last_reset.txt");
    t.step(kEnter);
    t.step(0, 0.0f);
    menutest::expectMenuArt(t, "audit_all_time.txt");
    // A value too long for the room right of the place starts behind the
    // place and scrolls there.
    t.node<SettingsHandler>("sh")->SetBooking(t.node<Booking>("name"), BookingValue::Str("THE LAST PLAYER OF THE DAY"));
    t.step(kRight);
    ASSERT_EQ(t.focus(), "Name");
    t.step(0, 0.0f);
    menutest::expectMenuArt(t, "audit_long_value.txt");
}
