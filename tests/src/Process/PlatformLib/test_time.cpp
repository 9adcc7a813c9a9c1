/*
 * Pins down the arithmetic of the runtime clock, time spans, packed dates and the 64-bit random
 * generator with exact expected values. Two scales meet here: engine time counts 2^24 ticks per
 * second, while the runtime clock takes 16777 ticks as a millisecond, so its seconds run slightly
 * fast. Dates convert to and from engine time and Unix time, and local results depend on the
 * process's time zone, which a guard object sets and restores. Most tests compare every date field
 * through one shared helper.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/Random64.h"
#include "Process/PlatformLib/Time.h"

using PlatformLib::DateTime;
using PlatformLib::DateTimeSpan;
using PlatformLib::Random64;
using PlatformLib::Time;

namespace {

std::string TimeTestText(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length()));
}

// The casts narrow silently, so values must fit the field types; 75 minutes or 1500 milliseconds
// do, and reach Set unchanged.
DateTime TimeTestDate(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    DateTime t;
    t.Set(Qv::u16(y), Qv::u8(mo), Qv::u8(d), Qv::u8(h), Qv::u8(mi), Qv::u8(s), Qv::u16(ms));
    return t;
}

void ExpectFields(const DateTime& t, int y, int mo, int d, int h, int mi, int s, int ms)
{
    EXPECT_EQ(t.GetYear(), y);
    EXPECT_EQ(t.GetMonth(), mo);
    EXPECT_EQ(t.GetDay(), d);
    EXPECT_EQ(t.GetHour(), h);
    EXPECT_EQ(t.GetMinute(), mi);
    EXPECT_EQ(t.GetSecond(), s);
    EXPECT_EQ(t.GetMilisec(), ms);
}

// Sets the time zone for one test and restores the previous one.
class TimeTestZone {
public:
    explicit TimeTestZone(const char* zone)
    {
        // The text is copied because setenv may invalidate the pointer that getenv returned.
        // m_HadOld keeps an unset variable apart from one set to an empty text.
        const char* old = std::getenv("TZ");
        m_HadOld = old != nullptr;
        if (old)
            m_Old = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; changing the variable alone need not affect later
        // conversions.
        tzset();
    }
    ~TimeTestZone()
    {
        if (m_HadOld)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_HadOld = false;
    std::string m_Old;
};

double g_timeTestClock = 0.0;
// SetClock takes a plain function, so the value to return is passed through a global.
double TimeTestClock()
{
    return g_timeTestClock;
}

TEST(PlatformTime, ElapsedSecondsCountsMillisecondsAtTheFastScale)
{
    const Qv::BigTime start(123456789);
    EXPECT_EQ(Time::ElapsedSeconds(start, start), 0.0);
    EXPECT_DOUBLE_EQ(Time::ElapsedSeconds(start, start + Qv::BigTime::fromMilliseconds(1500)), 1.5);
    // 1000 s is 16777216000 ticks; divided by 16777 that is 1000012 whole milliseconds, hence the
    // extra 0.012 s.
    EXPECT_DOUBLE_EQ(Time::ElapsedSeconds(start, start + Qv::BigTime::fromSeconds(1000)), 1000.012);
    // Truncation toward zero: less than one scaled millisecond is nothing,
    // in either direction.
    EXPECT_EQ(Time::ElapsedSeconds(start, Qv::BigTime(start.getValue() + 16776)), 0.0);
    // Rounding down instead of toward zero would give -0.001 here.
    EXPECT_EQ(Time::ElapsedSeconds(start, Qv::BigTime(start.getValue() - 16776)), 0.0);
    EXPECT_DOUBLE_EQ(Time::ElapsedSeconds(start, start - Qv::BigTime::fromSeconds(2)), -2.0);
}

TEST(PlatformTime, StartTimeIsFixedAndTheClockCanBeReplaced)
{
    const Qv::BigTime start = Time::GetStartTime();
    const double t = Time::GetTime();
    EXPECT_GE(t, 0.0);
    EXPECT_EQ(Time::GetStartTime(), start);
    g_timeTestClock = 77.25;
    Time::SetClock(&TimeTestClock);
    EXPECT_EQ(Time::GetTime(), 77.25);
    // Null brings the built-in clock back, and its time must not have fallen behind the earlier
    // reading.
    Time::SetClock(nullptr);
    EXPECT_GE(Time::GetTime(), t);
    // A loose bound that tells seconds since the start from seconds since a calendar epoch.
    EXPECT_LT(Time::GetTime(), 1.0e6);
}

TEST(PlatformSpan, ParseReadsTermsOfNumbersAndUnits)
{
    struct Case {
        const char* text;
        Qv::s64 microseconds;
    };
    // Terms add up: "1h 30min" is 3600 + 1800 = 5400 s, and the week-to-second case is 604800 +
    // 86400 + 3600 + 60 + 1 = 694861 s. An unknown unit is not an error but counts as seconds. In
    // the last case the 5 does not move a value that is already saturated.
    const Case cases[] = {
        {"90", 90000000LL},
        {"1h 30min", 5400000000LL},
        {"-2d", -172800000000LL},
        {"10MIN", 600000000LL},
        {"5 min", 5000000LL}, // the space ends the term: five seconds, then "min" alone
        {"", 0},
        {"    ", 0},
        {"  -1m", -60000000LL},
        {"1w 1d 1h 1m 1s", 694861000000LL},
        {"2days", 2000000LL},                      // no unit: seconds
        {"3averyveryverylongunit", 3000000LL},     // longer than any unit: seconds
        {"99999999999999999999999", INT64_MAX},    // saturates
        {"-99999999999999999999h 5", -INT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The starting value 42 would show through if Parse left the span alone, even for an empty
        // text.
        DateTimeSpan span(42);
        EXPECT_TRUE(span.Parse(c.text));
        EXPECT_EQ(span.GetMicroseconds(), c.microseconds);
    }
}

TEST(PlatformSpan, UnitsRoundingAndSeconds)
{
    Qv::s64 m = 0;
    EXPECT_TRUE(PlatformLib::ParseUnit("Week", m));
    EXPECT_EQ(m, 604800000000LL);
    // Reset so that the old multiplier cannot pass for the new one; an unknown word still returns
    // true and gives the multiplier of one second.
    m = 0;
    EXPECT_TRUE(PlatformLib::ParseUnit("days", m));
    EXPECT_EQ(m, 1000000LL);
    EXPECT_TRUE(PlatformLib::ParseUnit("HOUR", m));
    EXPECT_EQ(m, 3600000000LL);
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
    EXPECT_EQ(DateTimeSpan::_Round(2.5), 2);
    EXPECT_EQ(DateTimeSpan::_Round(3.5), 4);
    EXPECT_EQ(DateTimeSpan::_Round(-1.5), -2);
    EXPECT_EQ(DateTimeSpan::FromSeconds(1.25).GetMicroseconds(), 1250000);
    EXPECT_DOUBLE_EQ(DateTimeSpan(2500000).GetSeconds(), 2.5);
}

TEST(PlatformDateTime, ParseFollowsThePatternKeys)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool ok;
        int y, mo, d, h, mi, s, ms;
    };
    // Two-digit years up to 49 fall in the 2000s, and 50 falls in 1950. Text that ends before its
    // pattern still succeeds with the remaining fields at 0, and a pattern without a year gives
    // 2000.
    const Case cases[] = {
        {"2013.05.07 08:04:09", "YYYY.MM.DD hh:mm:ss", true, 2013, 5, 7, 8, 4, 9, 0},
        {"2013.05.07 08:04:09.250", "YYYY.MM.DD hh:mm:ss.SSS", true, 2013, 5, 7, 8, 4, 9, 250},
        {"13-05-07", "YY-MM-DD", true, 2013, 5, 7, 0, 0, 0, 0},
        {"49-01-01", "YY-MM-DD", true, 2049, 1, 1, 0, 0, 0, 0},
        {"50-01-01", "YY-MM-DD", true, 1950, 1, 1, 0, 0, 0, 0},
        {"2013", "YYYY.MM.DD", true, 2013, 0, 0, 0, 0, 0, 0},
        {"12:30", "hh:mm", true, 2000, 0, 0, 12, 30, 0, 0},
        {"2013.o5.07", "YYYY.MM.DD", false, 1999, 12, 31, 23, 59, 58, 0},
        {"", "YYYY.MM.DD", false, 1999, 12, 31, 23, 59, 58, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An unlikely starting date: a successful parse must overwrite every field, and a failed
        // one must leave all of them as they were.
        DateTime t = TimeTestDate(1999, 12, 31, 23, 59, 58);
        EXPECT_EQ(t.Parse(c.text, c.pattern), c.ok);
        ExpectFields(t, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    }
}

TEST(PlatformDateTime, ToStringByFlags)
{
    const DateTime t = TimeTestDate(2013, 5, 7, 8, 4, 9, 500);
    // 0x01 selects the date and 0x20 the milliseconds. The time appears with 0x08 alone and also
    // here, where 0x31 is 0x01 + 0x10 + 0x20, and separators appear only between parts that are
    // present.
    EXPECT_EQ(TimeTestText(t.ToString(0x31)), "2013.05.07 08:04:09.500");
    EXPECT_EQ(TimeTestText(t.ToString(0x01)), "2013.05.07");
    EXPECT_EQ(TimeTestText(t.ToString(0x08)), "08:04:09");
    EXPECT_EQ(TimeTestText(t.ToString(0x20)), ".500");
    EXPECT_EQ(TimeTestText(t.ToString(0x00)), "");
    // The year is padded to four digits, so 33 is written as 0033.
    EXPECT_EQ(TimeTestText(TimeTestDate(33, 1, 2, 3, 4, 5, 125).ToString(0x3F)), "0033.01.02 03:04:05.125");
}

TEST(PlatformDateTime, MillisecondsTruncateBothWaysAndFieldsStayInTheirBits)
{
    const DateTime a = TimeTestDate(2013, 5, 7, 8, 4, 9, 789);
    // The low 24 bits hold the fraction of a second: 789 * 2^24 / 1000 is 13237223.4, stored as
    // 13237223. Reading it back gives 788.99997, which truncates to 788. 500 ms is exactly 2^23
    // and survives.
    EXPECT_EQ(a.GetLowWord() & 0xFFFFFFu, 13237223u);
    EXPECT_EQ(a.GetMilisec(), 788);
    const DateTime b = TimeTestDate(2013, 5, 7, 8, 4, 9, 500);
    EXPECT_EQ(b.GetLowWord() & 0xFFFFFFu, 8388608u);
    EXPECT_EQ(b.GetMilisec(), 500);
    // Out-of-range fields do not spill into their neighbours.
    const DateTime c = TimeTestDate(2013, 5, 7, 8, 75, 9, 1500);
    EXPECT_EQ(c.GetHour(), 8);
    // 75 is 1001011 in binary; its low six bits leave 11, and the hour next to it stays 8.
    EXPECT_EQ(c.GetMinute(), 75 & 0x3F);
    EXPECT_EQ(c.GetSecond(), 9);
    EXPECT_EQ(c.GetMilisec(), 998); // 1500 counts as 999, read back truncated
    EXPECT_EQ(c.GetDayOfWeek(), 0);
}

TEST(PlatformDateTime, ConversionsToAndFromEngineTime)
{
    const DateTime epoch = TimeTestDate(1970, 1, 1, 0, 0, 0);
    // 62135596800 is the number of seconds from the start of year 1 to 1970; the shift by 24 turns
    // seconds into ticks.
    const Qv::s64 epochFixed = Qv::s64(62135596800LL) << 24;
    EXPECT_EQ(epoch.ToQvTime().getValue(), epochFixed);
    DateTime back;
    back.FromQvTime(Qv::BigTime(epochFixed + (Qv::BigTime::ONE_SECOND / 2)));
    ExpectFields(back, 1970, 1, 1, 0, 0, 0, 500);
    EXPECT_EQ(TimeTestDate(1970, 1, 1, 0, 0, 0, 500).ToQvTime().getValue(), epochFixed + Qv::BigTime::ONE_SECOND / 2);
    // Seconds since year 1 at the runtime clock's scale.
    EXPECT_DOUBLE_EQ(epoch.ToDouble(), double(epochFixed / 16777) / 1000.0);

    // FromUnixTime produces local fields, so the zone is fixed to UTC before they are compared
    // with UTC values.
    TimeTestZone zone("UTC0");
    DateTime fromUnix;
    fromUnix.FromUnixTime(1368000000ULL);
    ExpectFields(fromUnix, 2013, 5, 8, 8, 0, 0, 0);
    const DateTime utcNow = DateTime::GetUTCTime();
    DateTime unixNow;
    unixNow.FromUnixTime(Qv::u64(time(nullptr)));
    // The two clocks are read one after the other and one has whole seconds only, so up to two
    // seconds of difference is allowed.
    EXPECT_LT(std::llabs((utcNow - unixNow).GetMicroseconds()), 2000000LL);
}

TEST(PlatformDateTime, LocalFieldsFollowTheTimeZone)
{
    {
        // POSIX zone texts count hours west of Greenwich: EST5 is five hours behind, so Unix time
        // 0 falls on the evening before.
        TimeTestZone zone("EST5");
        DateTime t;
        t.FromUnixTime(0);
        ExpectFields(t, 1969, 12, 31, 19, 0, 0, 0);
        ExpectFields(TimeTestDate(2013, 5, 7, 12, 0, 0).ToLocalTime(), 2013, 5, 7, 7, 0, 0, 0);
    }
    {
        // The minus sign means two hours ahead, which carries 23:30 into the next day; the
        // milliseconds must survive the conversion.
        TimeTestZone zone("UTC-2");
        ExpectFields(TimeTestDate(2013, 5, 7, 23, 30, 0, 250).ToLocalTime(), 2013, 5, 8, 1, 30, 0, 250);
    }
}

TEST(PlatformDateTime, ArithmeticWithSpans)
{
    const DateTime noon = TimeTestDate(2013, 5, 7, 12, 0, 0);
    ExpectFields(noon + DateTimeSpan(90000000LL), 2013, 5, 7, 12, 1, 30, 0);
    // One day plus one microsecond compares equal to the next noon: the extra microsecond is lost
    // in the addition.
    EXPECT_TRUE(noon + DateTimeSpan(86400000001LL) == TimeTestDate(2013, 5, 8, 12, 0, 0));
    EXPECT_EQ((TimeTestDate(2013, 5, 7, 12, 0, 1, 500) - noon).GetMicroseconds(), 1500000LL);
    EXPECT_EQ((noon - TimeTestDate(2013, 5, 7, 12, 0, 1, 500)).GetMicroseconds(), -1500000LL);
    DateTime t = TimeTestDate(2013, 5, 31, 23, 59, 59);
    // One second has to carry through minute, hour, day and month, from 31 May to 1 June.
    t += DateTimeSpan(1000000LL);
    ExpectFields(t, 2013, 6, 1, 0, 0, 0, 0);
    ExpectFields(noon + DateTimeSpan(-43200000000LL), 2013, 5, 7, 0, 0, 0, 0);
}

TEST(PlatformRandom64, PublishedCheckValues)
{
    Random64 r(1);
    r.Initialize(5489);
    EXPECT_EQ(r.GetNext(), 14514284786278117030ULL);
    Qv::u64 value = 0;
    // Counting starts at 2 because the first number was drawn above, so value ends as the
    // ten-thousandth of the sequence.
    for (int i = 2; i <= 10000; ++i)
        value = r.GetNext();
    EXPECT_EQ(value, 9981545732273789042ULL);
    // Initialize starts the sequence over.
    r.Initialize(5489);
    EXPECT_EQ(r.GetNext(), 14514284786278117030ULL);
}

TEST(PlatformRandom64, FloatsStayInTheirRange)
{
    Random64 r(12345);
    // Each starts at the opposite end of the range, so the first draw replaces them.
    double lowest = 1.0, highest = 0.0;
    for (int i = 0; i < 100000; ++i) {
        const double f = r.GetFloat64(0.0, 1.0);
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        lowest = f < lowest ? f : lowest;
        highest = f > highest ? f : highest;
        const float g = r.GetFloat32(-1.0f, 1.0f);
        ASSERT_GE(g, -1.0f);
        ASSERT_LT(g, 1.0f);
    }
    // The range checks alone would pass for a generator stuck on one number; the draws must also
    // come close to both ends.
    EXPECT_LT(lowest, 0.001);
    EXPECT_GT(highest, 0.999);
    // An empty range returns its bound, although the upper bound is otherwise excluded.
    EXPECT_EQ(r.GetFloat64(3.5, 3.5), 3.5);
    EXPECT_EQ(r.GetFloat32(-2.0f, -2.0f), -2.0f);
    EXPECT_EQ(PlatformLib::DefaultRandom::Get(), PlatformLib::DefaultRandom::Get());
}

// The shared generator draws the game server's transaction tokens: runs that
// start alike (the uptime counts from the program's start) must not seed it alike.
TEST(PlatformRandom64, TheSharedGeneratorsSeedsDifferFromRunToRun)
{
    std::set<std::uint64_t> seeds;
    for (int i = 0; i < 64; ++i)
        seeds.insert(PlatformLib::DefaultRandom::FreshSeed());
    // The set drops duplicates, so a size of 64 means that no two seeds were equal.
    EXPECT_EQ(seeds.size(), 64u);
}

} // namespace
