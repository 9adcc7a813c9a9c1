/*
 * Checks the calendar arithmetic and the clock types built on it. Days count from 1 January of
 * year 1 as day 0, and a BigTime holds seconds with 24 fraction bits, so a DateTime is filled by
 * splitting one BigTime into a date and a time of day. The calendar tests set both conversion
 * directions against fixed dates and a day-by-day count, and the packing tests then use those
 * conversions as their reference. The clock, uptime and step tests read the real clock, so they
 * compare within tolerances instead of exact values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/time.h>

#include "base/bigtime.h"

namespace {

struct TimeTestDate {
    Qv::s32 year, month, day, days;
};

} // namespace

TEST(CalendarDays, KnownDaysBothWays)
{
    // For 1970-01-01, 1969 full years give 1969 * 365 = 718685 days and 492 - 19 + 4 = 477 leap
    // days, together 719162. The rows around the end of February cover 2000, which is a leap year,
    // and 1900, which is not.
    const TimeTestDate cases[] = {
        {1, 1, 1, 0},           {1, 12, 31, 364},        {2, 1, 1, 365},         {4, 3, 1, 365 * 3 + 31 + 29},
        {1970, 1, 1, 719162},   {2000, 2, 29, 730178},   {2000, 3, 1, 730179},   {2024, 2, 29, 738944},
        {1900, 3, 1, 693654},   {9999, 12, 31, 3652058},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Qv::daysSinceEpoch(c.year, c.month, c.day), c.days) << c.year << "-" << c.month << "-" << c.day;
        Qv::s32 y = 0, m = 0, d = 0;
        Qv::toDateFromDaysSinceEpoch(c.days, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(CalendarDays, EveryDayOfYears1To9999RoundTrips)
{
    // Lengths for a common year; the loop adds the leap day. The expected count comes from this
    // table and not from the functions under test.
    static const Qv::s32 monthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    Qv::s32 expected = 0;
    for (Qv::s32 year = 1; year <= 9999; ++year) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (Qv::s32 month = 1; month <= 12; ++month) {
            Qv::s32 length = monthLength[month - 1] + ((month == 2 && leap) ? 1 : 0);
            // expected moves in step with day, so a month that is one day too long or too short
            // shows up at the first date after it.
            for (Qv::s32 day = 1; day <= length; ++day, ++expected) {
                Qv::s32 days = Qv::daysSinceEpoch(year, month, day);
                Qv::s32 y = 0, m = 0, d = 0;
                Qv::toDateFromDaysSinceEpoch(days, y, m, d);
                if (days != expected || y != year || m != month || d != day) {
                    // FAIL leaves the test at the first bad date, which avoids millions of
                    // follow-on messages.
                    FAIL() << year << "-" << month << "-" << day << " gave day " << days << " and back " << y << "-"
                           << m << "-" << d;
                }
            }
        }
    }
    // The counter has stepped past 9999-12-31, which is day 3652058, so it ends one higher.
    EXPECT_EQ(expected, 3652059);
}

TEST(CalendarDays, MonthsOutsideTheYearCarry)
{
    // Month 13 is January of the next year, month 0 December of the previous one.
    EXPECT_EQ(Qv::daysSinceEpoch(2023, 13, 1), Qv::daysSinceEpoch(2024, 1, 1));
    EXPECT_EQ(Qv::daysSinceEpoch(2024, 0, 31), Qv::daysSinceEpoch(2023, 12, 31));
    // Month 0 is December 2023, so counting back eleven more months reaches January 2023.
    EXPECT_EQ(Qv::daysSinceEpoch(2024, -11, 1), Qv::daysSinceEpoch(2023, 1, 1));
}

TEST(DateTimePacking, UnixEpoch)
{
    Qv::DateTime dt;
    dt.set(Qv::BigTime::fromSeconds(Qv::s64(719162) * 86400));
    EXPECT_EQ(dt.getYear(), 1970);
    EXPECT_EQ(dt.getMonth(), 1);
    EXPECT_EQ(dt.getDay(), 1);
    EXPECT_EQ(dt.getHour(), 0);
    EXPECT_EQ(dt.getMinute(), 0);
    EXPECT_EQ(dt.getSecond(), 0);
    EXPECT_EQ(dt.getFraction(), 0u);
    EXPECT_EQ(dt.m_low, 0u);
    // The day starts at bit 11, the month at bit 16 and the year at bit 20. Hour and minute are
    // zero here, so the bits below the day must be clear too.
    EXPECT_EQ(dt.m_high, (1970u << 20) | (1u << 16) | (1u << 11));
    EXPECT_EQ(dt.secondsSinceEpoch(), Qv::u64(719162) * 86400);
}

TEST(DateTimePacking, FieldsAndFraction)
{
    // 2024-02-29 23:59:58 and a half.
    Qv::s64 seconds = Qv::s64(738944) * 86400 + 23 * 3600 + 59 * 60 + 58;
    Qv::DateTime dt;
    // The low 24 bits are the fraction of a second, and 0x800000 is half of 2^24.
    dt.set(Qv::BigTime((seconds << 24) | 0x800000));
    EXPECT_EQ(dt.getYear(), 2024);
    EXPECT_EQ(dt.getMonth(), 2);
    EXPECT_EQ(dt.getDay(), 29);
    EXPECT_EQ(dt.getHour(), 23);
    EXPECT_EQ(dt.getMinute(), 59);
    EXPECT_EQ(dt.getSecond(), 58);
    EXPECT_EQ(dt.getFraction(), 0x800000u);
    // The low word holds the second above the 24-bit fraction.
    EXPECT_EQ(dt.m_low, (58u << 24) | 0x800000u);
    EXPECT_EQ(dt.secondsSinceEpoch(), Qv::u64(seconds));
}

TEST(DateTimePacking, EveryDayOfYears1To4095RoundTrips)
{
    // The year starts at bit 20 of the high word, and 4095 is the largest year that twelve bits
    // can hold.
    const Qv::s32 end = Qv::daysSinceEpoch(4096, 1, 1);
    for (Qv::s32 day = 0; day < end; ++day) {
        // A different time of day on each day walks every field through its range.
        Qv::s64 secondOfDay = (Qv::s64(day) * 7919) % 86400;
        // Day 11, for example, gives 11 * 7919 = 87109, less 86400 = 709 seconds, which is
        // 00:11:49.
        Qv::s64 seconds = Qv::s64(day) * 86400 + secondOfDay;
        // The product is unsigned and wraps modulo 2^32; the mask keeps the 24 bits a fraction
        // has.
        Qv::u32 fraction = Qv::u32(day * 2654435761u) & 0xFFFFFF;
        Qv::DateTime dt;
        dt.set(Qv::BigTime((seconds << 24) | fraction));
        Qv::s32 y = 0, m = 0, d = 0;
        Qv::toDateFromDaysSinceEpoch(day, y, m, d);
        if (dt.getYear() != y || dt.getMonth() != m || dt.getDay() != d
            || dt.getHour() != secondOfDay / 3600 || dt.getMinute() != (secondOfDay / 60) % 60
            || dt.getSecond() != secondOfDay % 60 || dt.getFraction() != fraction
            || dt.secondsSinceEpoch() != Qv::u64(seconds)) {
            FAIL() << "day " << day << " second " << secondOfDay;
        }
    }
}

TEST(DateTimePacking, NegativeTimeStaysWithinFields)
{
    // One second before year 1: 31 December of year 0 at 23:59:59.
    Qv::DateTime dt;
    // The split has to round down: -1 s is day -1 and second 86399. Rounding toward zero would
    // give day 0 and a negative second.
    dt.set(Qv::BigTime::fromSeconds(-1));
    EXPECT_EQ(dt.getYear(), 0);
    EXPECT_EQ(dt.getMonth(), 12);
    EXPECT_EQ(dt.getDay(), 31);
    EXPECT_EQ(dt.getHour(), 23);
    EXPECT_EQ(dt.getMinute(), 59);
    EXPECT_EQ(dt.getSecond(), 59);
}

TEST(WallClock, UtcAndLocalTimeMatchTheSystemClock)
{
    Qv::BigTime utc;
    utc.setToUtcTime();
    Qv::BigTime local;
    local.setToLocalTime();
    time_t now = time(nullptr);
    tm parts;
    localtime_r(&now, &parts);

    // The wall clock counts from year 1: Unix time plus 62135596800 s.
    Qv::s64 unixSeconds = utc.getSeconds() - Qv::s64(62135596800);
    // The clocks are read one after another, so a second may turn between the calls; a difference
    // of two is allowed.
    EXPECT_LE(std::llabs(unixSeconds - Qv::s64(now)), 2);
    Qv::s64 offset = local.getSeconds() - utc.getSeconds();
    EXPECT_LE(std::llabs(offset - Qv::s64(parts.tm_gmtoff)), 2);

    Qv::DateTime dt;
    dt.set(utc);
    EXPECT_GE(dt.getYear(), 2024);
}

TEST(Uptime, CountsFromTheCounterStart)
{
    Qv::BigTime::initializeUptimeCounter();
    Qv::BigTime a;
    a.setToUptime();
    EXPECT_GE(a.getValue(), 0);
    EXPECT_LT(a.getValue(), Qv::BigTime::ONE_SECOND);
    // The later check allows 20 units less than the request, which is about 1.2 microseconds at
    // 2^24 units a second.
    Qv::sleep(Qv::BigTime::fromMilliseconds(20));
    Qv::BigTime b;
    b.setToUptime();
    // nanosleep sleeps at least the time asked for.
    EXPECT_GE((b - a).getValue(), Qv::BigTime::fromMilliseconds(20).getValue() - 20);
}

TEST(Uptime, SleepOfNothingReturns)
{
    // A negative duration is no wait at all, not its magnitude: ten seconds
    // back would otherwise take ten seconds.
    Qv::BigTime::initializeUptimeCounter();
    Qv::BigTime before;
    before.setToUptime();
    Qv::sleep(Qv::BigTime(0));
    Qv::sleep(Qv::BigTime::fromSeconds(-10));
    Qv::BigTime after;
    after.setToUptime();
    // Five seconds lies well above the cost of the calls and well below the ten that a wait by
    // magnitude would take.
    EXPECT_LT((after - before).getValue(), Qv::BigTime::fromSeconds(5).getValue());
}

TEST(DeltaTime, ClampsToTheStepRange)
{
    Qv::DeltaTimeCalculator calc;
    EXPECT_FLOAT_EQ(calc.m_minStep, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(calc.m_maxStep, 0.05f);

    // A stall of 2 s.
    Qv::BigTime now;
    now.setToUptime();
    // Moving m_last back stands in for a real stall. calculate also brings m_last up to the
    // present, which is why the call right after this one gets the minimum step.
    calc.m_last = now - Qv::BigTime::fromSeconds(2);
    EXPECT_FLOAT_EQ(calc.calculate(), 0.05f);
    // Two calls at once.
    EXPECT_FLOAT_EQ(calc.calculate(), 1.0f / 60.0f);
    // A step inside the range passes unchanged.
    now.setToUptime();
    // A fortieth of a second is 0.025 s, between 1/60 and 0.05. The integer division rounds
    // slightly down, hence the lower bound of 0.0249.
    calc.m_last = now - Qv::BigTime(Qv::BigTime::ONE_SECOND / 40);
    float dt = calc.calculate();
    EXPECT_GE(dt, 0.0249f);
    EXPECT_LT(dt, 0.05f);
}

TEST(SmallTimeValue, BudgetUnits)
{
    // 131072 is 2^17, and 2^17 / 2^24 is 1/128 s. BigTime uses the same unit, so the conversion
    // keeps the number.
    Qv::SmallTime budget(131072);
    EXPECT_FALSE(budget.isUnlimited());
    EXPECT_FLOAT_EQ(budget.toFloatSeconds(), 1.0f / 128.0f);
    EXPECT_EQ(budget.toBigTime().getValue(), 131072);
    EXPECT_TRUE(Qv::SmallTime(-1).isUnlimited());
}
