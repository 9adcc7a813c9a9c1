// The free-table rotation of the product's three tables on a fake server
// clock: the start time kept in the profile, the period, the free table's
// choice over the owned tables, the switched-off rotation and the unlock
// progress mode.
#include <gtest/gtest.h>

#include <string>

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "_linux/datafolder.h"
#include "metagame_support.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "user_profile.h"

// Checks which of three tables is free to play at a given server time. A test sets the start
// stamp, the owned flags and server parameters, moves the fake clock and asks the online config
// for its table list; the choice also reads and updates the current table and period number kept
// in the profile. That makes the order matter: the profile has to be prepared before the list is
// requested. The profile, the catalogue and the server clock are global, so the fixture resets
// them on both sides of a test.
extern Qv::Log log_onlineconfig;

namespace {

using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using Tables = cKOROnlineConfig::sKORTables;

constexpr Qv::s64 kDay = 24 * 3600;

// The device clock the server time starts from: 2020.01.01 00:00:00 UTC and
// the seconds the test adds.
Qv::s64 s_RotationClockSeconds = 0;
// Passed to the server time as a plain function pointer, so it cannot carry state and reads the
// added seconds from the global above.
Qv::s64 RotationDeviceClock()
{
    PlatformLib::DateTime base;
    base.Set(2020, 1, 1, 0, 0, 0, 0);
    return base.ToQvTime().getValue() + Qv::BigTime::fromSeconds(s_RotationClockSeconds).getValue();
}

PlatformLib::DateTime At(int year, int month, int day)
{
    PlatformLib::DateTime time;
    time.Set(Qv::u16(year), Qv::u8(month), Qv::u8(day), 0, 0, 0, 0);
    return time;
}

// The profile keeps times as unsigned numbers, with 0 standing for no start time yet.
Qv::u64 Stamp(const PlatformLib::DateTime& time) { return Qv::u64(time.ToQvTime().getValue()); }

// Fixture with three unowned tables of context ids 1 to 3, which sit at indices 0 to 2 of the
// rotation.
class TableRotation : public metagametest::MetagameTest {
protected:
    void SetUp() override
    {
        MetagameTest::SetUp();
        m_PreviousFolder = Qv::getDataFolder();
        // Points the data folder at the test's temporary directory; the old path comes back in
        // TearDown, before m_Folder is destroyed.
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        userProfile.setDefaultValues();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        for (int id = 1; id <= 3; ++id)
            gTableInfoHolder.GetCreateTableInfo(id);
        EggUnlockProgressHandler().ClearProgressForTest();
        s_RotationClockSeconds = 0;
        // The clock is set before the reset, so that the server time starts over from the fake
        // clock. TearDown uses the same order to return to the normal one.
        PlatformLib::GameServerTime::SetClock(&RotationDeviceClock);
        PlatformLib::GameServerTime::Get()->Reset();
    }
    void TearDown() override
    {
        PlatformLib::GameServerTime::SetClock(nullptr);
        PlatformLib::GameServerTime::Get()->Reset();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        userProfile.setDefaultValues();
        Qv::setDataFolder(m_PreviousFolder);
        MetagameTest::TearDown();
    }
    // The server clock moves to that many seconds after 2020.01.01.
    static void ClockAt(Qv::s64 seconds)
    {
        s_RotationClockSeconds = seconds;
        // The reset makes the server time start again from the moved device clock; changing the
        // seconds alone is not enough.
        PlatformLib::GameServerTime::Get()->Reset();
    }
    // The lookup is not checked, so contextId has to be 1, 2 or 3.
    static void Own(int contextId) { gTableInfoHolder.FindTableInfoPtrByContextID(contextId)->owned = true; }
    static sGameServerValues& Stamps() { return userProfile.m_GameServer.m_Values; }
    static Tables Rotation() { return cKOROnlineConfig::Get()->GetKORTables(); }
    // One digit per table in index order: "011" means that tables 2 and 3 can be played and table
    // 1 cannot.
    static std::string Unlocked(const Tables& t)
    {
        std::string s;
        for (const auto& e : t.m_Tables)
            s += e.m_Unlocked ? '1' : '0';
        return s;
    }

    zztest::TempDir m_Folder;
    Qv::String m_PreviousFolder;
};

TEST_F(TableRotation, ANewPlayerStartsNowAndOneWhoWatchedAnAdAtTheServersStartTime)
{
    // No stamps: the rotation starts at the server time now, kept at once.
    const PlatformLib::DateTime start = cKOROnlineConfig::Get()->GetTableStartTime();
    EXPECT_EQ(Stamps().tableStartTime, Stamp(At(2020, 1, 1)));
    EXPECT_EQ(start, At(2020, 1, 1));
    // Kept: a later clock reads the same start.
    ClockAt(5 * kDay);
    EXPECT_EQ(cKOROnlineConfig::Get()->GetTableStartTime(), At(2020, 1, 1));

    // A watch-ad stamp: "TableStartTime" (its default, or the server's).
    struct Case {
        const char* text;
        PlatformLib::DateTime expected;
        // The text "soon" is not a date, so the start falls back to the server time now. The clock
        // stands five days after 1 January, hence 6 January and one log line.
        int logged;
    } cases[] = {{"2016.03.16 00:00:00", At(2016, 3, 16), 0},
                 {"2019.12.24 00:00:00", At(2019, 12, 24), 0},
                 {"soon", At(2020, 1, 6), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The start stamp has to be cleared for each case, because a kept one would be returned as
        // it is. The ad stamp's own value does not enter the expected dates.
        Stamps().tableStartTime = 0;
        Stamps().watchAdTimeStamp = 12345;
        ParameterValue text(Parameters::ParameterTableStartTime(), Qv::String(c.text));
        zztest::LogCapture log(log_onlineconfig);
        EXPECT_EQ(cKOROnlineConfig::Get()->GetTableStartTime(), c.expected);
        EXPECT_EQ(Stamps().tableStartTime, Stamp(c.expected));
        EXPECT_EQ(log.countContaining("TableStartTime"), c.logged);
    }
}

// The hours are cut to whole hours, then to whole days, with one day as the minimum; the period
// number is the elapsed days divided by that, rounded down. 47.9 hours become 47, so one day, and
// day 3 is period 3. 48 hours are two days, and day 3 is period 1. With 168 hours, day 20 gives 20
// / 7 = 2.
TEST_F(TableRotation, ThePeriodIsWholeDaysOfTheServersHours)
{
    Stamps().tableStartTime = Stamp(At(2020, 1, 1));
    struct Case {
        float hours;
        Qv::s64 clockDays;
        int iteration;
    } cases[] = {
        {168.0f, 6, 0}, {168.0f, 7, 1}, {168.0f, 20, 2}, // the default week
        {36.0f, 1, 1},  {36.0f, 2, 2},                   // below two days: one day
        {47.9f, 3, 3},  {48.0f, 3, 1},                   // truncated to whole hours, then days
        {0.0f, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hours) + " h, day " + std::to_string(c.clockDays));
        ParameterValue hours(Parameters::ParameterFreeTableRotationHours(), c.hours);
        // One hour past midnight keeps the clock off the exact boundary without changing the
        // number of whole days.
        ClockAt(c.clockDays * kDay + 3600);
        // No real period has the number -1, so the table has to be chosen anew instead of being
        // kept from the row before.
        userProfile.m_VIP.SetIterationNum(-1);
        const Tables t = Rotation();
        EXPECT_EQ(userProfile.m_VIP.GetIterationNum(), c.iteration);
        EXPECT_EQ(t.m_Mode, Tables::ModeRotation);
        // The free table's period started at a whole number of periods.
        const auto& free = t.m_Tables[t.m_CurrentIndex];
        EXPECT_EQ(free.m_Unlocked, 1);
        // The free table's period has already begun, so there is nothing left to wait for.
        EXPECT_EQ(free.m_TimeLeft.GetMicroseconds(), 0);
    }
}

// The candidate is the period number modulo 3, moved on past owned tables and past the one free
// last period. With nothing owned and table 2 free before, period 1 proposes index 1, which was
// just free, so index 2 is taken. If only one table is unowned it stays free again: period 5
// proposes index 2, but tables 1 and 3 are owned, so index 1 remains. When all are owned, the
// plain remainder stands, 4 mod 3 = 1.
TEST_F(TableRotation, TheFreeTableSkipsOwnedTablesAndTheOtherTablesWait)
{
    Stamps().tableStartTime = Stamp(At(2020, 1, 1));
    ParameterValue hours(Parameters::ParameterFreeTableRotationHours(), 24.0f);
    struct Case {
        const char* what;
        const char* owned; // context ids
        int previousTable; // the profile's current table
        Qv::s64 day;       // the period index
        int current;       // the current index afterwards
        // The next unowned table after the current one, or -1 when no other is left to wait for.
        int next;
        const char* unlocked;
    } cases[] = {
        {"nothing owned, period 1", "", 1, 1, 1, 2, "010"},
        {"nothing owned, the candidate was free last period", "", 2, 1, 2, 0, "001"},
        {"table 2 owned", "2", 1, 1, 2, 0, "011"},
        {"all three owned: n mod 3 stays", "123", 1, 4, 1, -1, "111"},
        {"one left unbought stays free", "13", 2, 5, 1, -1, "111"},
        {"one left unbought, taken from another", "12", 1, 3, 2, -1, "111"},
        {"a clock before the start counts as period 0", "", 3, -10, 0, 1, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int id = 1; id <= 3; ++id)
            gTableInfoHolder.FindTableInfoPtrByContextID(id)->owned = false;
        for (const char* o = c.owned; *o; ++o)
            Own(*o - '0');
        userProfile.m_VIP.SetIterationNum(-1);
        // The choice depends on the table that was free before, so each row sets it; otherwise the
        // result of the previous row would be used.
        userProfile.m_VIP.SetCurrentTableContextID(c.previousTable);
        ClockAt(c.day * kDay + 60);
        const Tables t = Rotation();
        EXPECT_EQ(t.m_CurrentIndex, c.current);
        EXPECT_EQ(t.m_NextIndex, c.next);
        EXPECT_EQ(Unlocked(t), c.unlocked);
        EXPECT_EQ(userProfile.m_VIP.GetCurrentTableContextID(), c.current + 1);
        // A clock before the start is stored as period 0, not as a negative number.
        EXPECT_EQ(userProfile.m_VIP.GetIterationNum(), c.day < 0 ? 0 : int(c.day));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.m_Tables[i].m_ContextID, i + 1);
        // The next table is free from the next period, the last one a period
        // later.
        const Qv::s64 period = c.day < 0 ? 0 : c.day;
        // Periods last one day here and the start is 1 January, so period n begins on day 1 + n.
        EXPECT_EQ(t.m_Tables[t.m_CurrentIndex].m_FreeFrom, At(2020, 1, 1 + int(period)));
        const int after = (t.m_CurrentIndex + 1) % 3;
        const int last = (t.m_CurrentIndex + 2) % 3;
        // The table after the current one waits one period if it is the next free one, otherwise
        // two. With everything owned the next index is -1, so it gets two.
        const Qv::s64 afterDays = after == t.m_NextIndex ? 1 : 2;
        EXPECT_EQ(t.m_Tables[after].m_FreeFrom, At(2020, 1, 1 + int(period + afterDays)));
        EXPECT_EQ(t.m_Tables[last].m_FreeFrom, At(2020, 1, 1 + int(period + 2)));
        // The wait is measured from the real clock, not from the period raised to 0. On day -10
        // the following table opens on day 1, so it is 11 days less the 60 seconds already past
        // midnight: 950340 seconds.
        EXPECT_EQ(t.m_Tables[after].m_TimeLeft.GetSeconds(),
                  double((period + afterDays - c.day) * kDay - 60));
    }
    // Within the same period the free table stays as it was chosen.
    const int chosen = userProfile.m_VIP.GetCurrentTableContextID();
    // The last row left table 1 chosen for period 0. Owning it now would rule it out in a new
    // choice, but the stored period number still matches, so index 0 stays.
    Own(1);
    EXPECT_EQ(Rotation().m_CurrentIndex, chosen - 1);
}

TEST_F(TableRotation, ASwitchedOffRotationUnlocksEveryTable)
{
    Stamps().tableStartTime = Stamp(At(2020, 1, 1));
    ParameterValue off(Parameters::ParameterDisableFreeTableRotation(), true);
    // Day 9 lies in period 1 of the default week, which would propose index 1. Index 0 below
    // therefore shows that the clock has no say when the rotation is off.
    ClockAt(9 * kDay);
    const Tables t = Rotation();
    EXPECT_EQ(Unlocked(t), "111");
    EXPECT_EQ(t.m_CurrentIndex, 0);
    EXPECT_EQ(t.m_NextIndex, 1);
    EXPECT_EQ(t.m_Mode, Tables::ModeRotationOff);
}

// In this mode a table is unlocked by ownership or by its progress bits, and table 2 is open even
// with neither. The two rows for table 3 differ only in the bits 0x06: while they are clear, index
// 2 is current, and once they are set, the current table goes back to index 1.
TEST_F(TableRotation, UnlockProgressKeepsTheSecondTableUnlocked)
{
    Stamps().tableStartTime = Stamp(At(2020, 1, 1));
    ParameterValue unlock(Parameters::ParameterUseEggProgressUnlock2(), true);
    struct Case {
        const char* what;
        int bits1, bits2, bits3;
        const char* owned;
        const char* unlocked;
        int current;
        int next;
    } cases[] = {
        {"no progress", 0, 0, 0, "", "010", 1, 2},
        {"table 3 unlocked by progress, its steps open", 0, 0, 0x81, "", "011", 2, 0},
        {"table 3 unlocked and done", 0, 0, 0x87, "", "011", 1, 0},
        {"table 1 owned", 0, 0, 0, "1", "110", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int id = 1; id <= 3; ++id)
            gTableInfoHolder.FindTableInfoPtrByContextID(id)->owned = false;
        for (const char* o = c.owned; *o; ++o)
            Own(*o - '0');
        // Clears what the previous row left; the loop below then writes the bits of all three
        // tables, zeros included.
        EggUnlockProgressHandler().ClearProgressForTest();
        const int bits[] = {c.bits1, c.bits2, c.bits3};
        for (int id = 1; id <= 3; ++id) {
            cKOREggUnlockProgressHandler::sTableProgress progress;
            progress.m_Bits = bits[id - 1];
            EggUnlockProgressHandler().SetProgressForTest(id, progress);
        }
        const Tables t = Rotation();
        EXPECT_EQ(t.m_Mode, Tables::ModeUnlockProgress);
        EXPECT_EQ(Unlocked(t), c.unlocked);
        EXPECT_EQ(t.m_CurrentIndex, c.current);
        EXPECT_EQ(t.m_NextIndex, c.next);
        // The state is a signed byte, so the bits are compared after the same narrowing: 0x81
        // reads as -127 and 0x87 as -121.
        EXPECT_EQ(t.m_Tables[2].m_UnlockState, Qv::s8(Qv::u8(c.bits3)));
    }
}

// Entries of a new list have the context id -1, so searching for -1 finds index 0. As a result, -1
// means that no entry matched, as for id 7.
TEST(TableRotationTables, FindTableByContextID)
{
    Tables t;
    EXPECT_EQ(t.FindTableByContextID(-1), 0);
    EXPECT_EQ(t.m_NextIndex, 1);
    t.m_Tables[2].m_ContextID = 3;
    EXPECT_EQ(t.FindTableByContextID(3), 2);
    EXPECT_EQ(t.FindTableByContextID(7), -1);
}

} // namespace
