/*
 * Reads clocks into fixed-point times with 24 fraction bits, converts them to and from calendar
 * dates, measures frame steps and sleeps. Days are counted from 1 January of year 1 in the
 * Gregorian calendar, so wall-clock times use that epoch, while uptime counts from s_uptimeOrigin.
 * initializeUptimeCounter must run before uptime is read for it to mean time since start-up.
 */
#include "base/bigtime.h"

#include <cerrno>
#include <ctime>
#include <sys/time.h>

namespace Qv {

namespace {

// Set once at start-up and only read afterwards; zero until then, so an
// early reading counts from the Unix epoch instead of failing.
timeval s_uptimeOrigin = {0, 0};

// Rounds towards minus infinity where C++ division rounds towards zero: floorDiv(-1, 12) is -1,
// not 0.
constexpr s64 floorDiv(s64 a, s64 b)
{
    s64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

constexpr bool isLeapYear(s64 y)
{
    return (y % 4 == 0) && ((y % 100 != 0) || (y % 400 == 0));
}

constexpr s32 kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

s64 microsecondsToFixed(s64 us)
{
    // Multiplying before dividing keeps the fraction; the other order would turn any part of a
    // second into 0.
    return us * BigTime::ONE_SECOND / 1000000;
}

void setToWallClock(BigTime& t, bool local)
{
    timeval now;
    gettimeofday(&now, nullptr);
    time_t secs = now.tv_sec;
    tm parts;
    if (local) {
        localtime_r(&secs, &parts);
    } else {
        gmtime_r(&secs, &parts);
    }
    // The broken-down fields are counted as if they were UTC, so a local time carries its zone
    // offset in the value itself.
    s64 days = daysSinceEpoch(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    s64 seconds = days * 86400 + s64(parts.tm_hour) * 3600 + s64(parts.tm_min) * 60 + parts.tm_sec;
    t.m_value = seconds * BigTime::ONE_SECOND + microsecondsToFixed(now.tv_usec);
}

} // namespace

void BigTime::initializeUptimeCounter()
{
    gettimeofday(&s_uptimeOrigin, nullptr);
}

void BigTime::setToUptime()
{
    timeval now;
    gettimeofday(&now, nullptr);
    s64 seconds = s64(now.tv_sec) - s64(s_uptimeOrigin.tv_sec);
    // This may be negative and needs no borrow: from 10.9 s to 12.1 s gives 2 seconds and -800000
    // microseconds, which add up to 1.2 s.
    s64 micro = s64(now.tv_usec) - s64(s_uptimeOrigin.tv_usec);
    m_value = seconds * ONE_SECOND + microsecondsToFixed(micro);
}

void BigTime::setToLocalTime()
{
    setToWallClock(*this, true);
}

void BigTime::setToUtcTime()
{
    setToWallClock(*this, false);
}

s32 daysSinceEpoch(s32 year, s32 month, s32 day)
{
    s64 m0 = s64(month) - 1;
    // Months outside 1 to 12 carry into the year: month 14 of 2023 becomes February 2024, and
    // month 0 is December of the year before.
    s64 carry = floorDiv(m0, 12);
    s64 y = s64(year) + carry;
    m0 -= carry * 12;
    s64 before = y - 1;
    // Days in all the years before y, with their leap days. For 1 January 1970 this is 718685 +
    // 492 - 19 + 4 = 719162.
    s64 days = before * 365 + floorDiv(before, 4) - floorDiv(before, 100) + floorDiv(before, 400);
    days += kDaysBeforeMonth[m0];
    if (m0 >= 2 && isLeapYear(y)) {
        ++days;
    }
    days += s64(day) - 1;
    return s32(days);
}

void toDateFromDaysSinceEpoch(s32 days, s32& year, s32& month, s32& day)
{
    // Peels off 400-, 100-, 4- and 1-year periods in turn. Day 719162 gives 4, 3, 17 and 1 with 0
    // days left, so y = 1600 + 300 + 68 + 1 + 1 = 1970.
    s64 n400 = floorDiv(days, 146097);
    s64 r = s64(days) - n400 * 146097;
    s64 n100 = r / 36524;
    if (n100 == 4) {
        n100 = 3; // last day of a leap 400th year
    }
    r -= n100 * 36524;
    s64 n4 = r / 1461;
    r -= n4 * 1461;
    s64 n1 = r / 365;
    if (n1 == 4) {
        n1 = 3; // last day of a leap 4th year
    }
    r -= n1 * 365;
    s64 y = n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1;

    bool leap = isLeapYear(y);
    // Searches back from December for the last month starting on or before day r; January starts
    // at 0, so m = 0 needs no test.
    s32 m = 11;
    while (m > 0) {
        s32 start = kDaysBeforeMonth[m] + ((leap && m >= 2) ? 1 : 0);
        if (r >= start) {
            break;
        }
        --m;
    }
    s32 start = kDaysBeforeMonth[m] + ((leap && m >= 2) ? 1 : 0);
    year = s32(y);
    month = m + 1;
    day = s32(r - start) + 1;
}

void DateTime::set(BigTime t)
{
    // The shift rounds down for negative times too, which matches the fraction taken from the low
    // 24 bits.
    s64 seconds = t.m_value >> 24;
    // Floor division keeps the time of day in 0..86399 for any input.
    s64 days = floorDiv(seconds, 86400);
    s64 rem = seconds - days * 86400;
    s32 y, m, d;
    toDateFromDaysSinceEpoch(s32(days), y, m, d);
    set(y, m, d, s32(rem / 3600), s32((rem / 60) % 60), s32(rem % 60), u32(t.m_value) & 0xFFFFFFu);
}

void DateTime::set(s32 year, s32 month, s32 day, s32 hour, s32 minute, s32 second, u32 fraction)
{
    // m_low holds the second above a 24-bit fraction. m_high holds, from the bottom, minute, hour,
    // day, month and year in 6, 5, 5, 4 and 12 bits, so years above 4095 wrap.
    m_low = (fraction & 0xFFFFFFu) | (u32(second) << 24);
    m_high = (u32(minute) & 0x3Fu) | ((u32(hour) & 0x1Fu) << 6) | ((u32(day) & 0x1Fu) << 11)
        | ((u32(month) & 0xFu) << 16) | ((u32(year) & 0xFFFu) << 20);
}

u64 DateTime::secondsSinceEpoch() const
{
    s64 days = daysSinceEpoch(getYear(), getMonth(), getDay());
    s64 seconds = days * 86400 + s64(getHour()) * 3600 + s64(getMinute()) * 60 + getSecond();
    return u64(seconds);
}

DeltaTimeCalculator::DeltaTimeCalculator() : m_last(0), m_minStep(1.0f / 60.0f), m_maxStep(0.05f) {}

float DeltaTimeCalculator::calculate()
{
    BigTime now;
    now.setToUptime();
    // Subtracting as integers before converting to float keeps small steps exact however long the
    // uptime is.
    float dt = float(now.m_value - m_last.m_value) * (1.0f / 16777216.0f);
    // Stored before clamping, so time cut off or added by the limits is not carried into the next
    // step. The first call measures from 0.
    m_last = now;
    if (dt < m_minStep) {
        dt = m_minStep;
    }
    if (dt > m_maxStep) {
        dt = m_maxStep;
    }
    return dt;
}

void sleep(BigTime duration)
{
    s64 v = duration.m_value;
    if (v <= 0) {
        return;
    }
    timespec request;
    request.tv_sec = time_t(v >> 24);
    // Scales the 24-bit fraction to nanoseconds: half a second, 8388608, gives 500000000. The
    // product stays below 2^54, so it fits in 64 bits.
    request.tv_nsec = long(((v & 0xFFFFFF) * 1000000000) >> 24);
    timespec remaining;
    // A signal ends nanosleep early; the loop sleeps for the time left. Any other error ends the
    // wait.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) {
        request = remaining;
    }
}

} // namespace Qv
