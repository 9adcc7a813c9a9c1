#pragma once
// Engine clock: fixed-point times, calendar dates and the frame-time step.
#include <compare>

#include "base/qvtypes.h"

namespace Qv {

// A time or duration in units of 2^-24 s (40 integer bits, 24 fraction bits).
// Uptime values count from initializeUptimeCounter; wall-clock values count
// seconds since 00:00:00 of 1 January of year 1 (proleptic Gregorian).
class BigTime {
public:
    static constexpr s64 ONE_SECOND = s64(1) << 24;

    constexpr BigTime() : m_value(0) {}
    constexpr explicit BigTime(s64 value) : m_value(value) {}

    static constexpr BigTime fromSeconds(s64 seconds) { return BigTime(seconds * ONE_SECOND); }
    static constexpr BigTime fromMilliseconds(s64 ms) { return BigTime(ms * ONE_SECOND / 1000); }

    // Records the origin of every later uptime reading (system start-up).
    static void initializeUptimeCounter();

    void setToUptime();
    void setToLocalTime();
    void setToUtcTime();

    constexpr s64 getValue() const { return m_value; }
    constexpr void setValue(s64 value) { m_value = value; }
    constexpr s64 getSeconds() const { return m_value >> 24; }
    constexpr u32 getFraction() const { return u32(m_value) & 0xFFFFFFu; }
    float toFloatSeconds() const { return float(m_value) * (1.0f / 16777216.0f); }
    double toDoubleSeconds() const { return double(m_value) * (1.0 / 16777216.0); }

    constexpr BigTime operator+(BigTime o) const { return BigTime(m_value + o.m_value); }
    constexpr BigTime operator-(BigTime o) const { return BigTime(m_value - o.m_value); }
    constexpr BigTime& operator+=(BigTime o) { m_value += o.m_value; return *this; }
    constexpr BigTime& operator-=(BigTime o) { m_value -= o.m_value; return *this; }
    constexpr bool operator==(const BigTime&) const = default;
    constexpr auto operator<=>(const BigTime&) const = default;

    s64 m_value;
};

// A short duration or budget in units of 2^-24 s (signed 32-bit); a negative
// value stands for "no limit" where a budget is expected.
class SmallTime {
public:
    static constexpr s32 ONE_SECOND = s32(1) << 24;

    constexpr SmallTime() : m_value(0) {}
    constexpr explicit SmallTime(s32 value) : m_value(value) {}

    constexpr s32 getValue() const { return m_value; }
    constexpr void setValue(s32 value) { m_value = value; }
    constexpr bool isUnlimited() const { return m_value < 0; }
    constexpr BigTime toBigTime() const { return BigTime(m_value); }
    float toFloatSeconds() const { return float(m_value) * (1.0f / 16777216.0f); }

    constexpr bool operator==(const SmallTime&) const = default;
    constexpr auto operator<=>(const SmallTime&) const = default;

    s32 m_value;
};

// Days since 1 January of year 1 (day 0). Months outside 1..12 are carried
// into the year, so every input gives a defined day.
s32 daysSinceEpoch(s32 year, s32 month, s32 day);
// The inverse of daysSinceEpoch.
void toDateFromDaysSinceEpoch(s32 days, s32& year, s32& month, s32& day);

// A calendar date and time packed into two words.
//   low:  bits 0-23 fraction of the second (2^-24 s), bits 24-31 second
//   high: bits 0-5 minute, 6-10 hour, 11-15 day, 16-19 month, 20-31 year
class DateTime {
public:
    constexpr DateTime() : m_low(0), m_high(0) {}
    constexpr DateTime(u32 low, u32 high) : m_low(low), m_high(high) {}

    // Splits a wall-clock time into calendar fields.
    void set(BigTime t);
    // Stores the fields as they are (each cut to its bit width).
    void set(s32 year, s32 month, s32 day, s32 hour, s32 minute, s32 second, u32 fraction = 0);

    // Whole seconds since 1 January of year 1; the fraction is dropped.
    u64 secondsSinceEpoch() const;

    constexpr s32 getYear() const { return s32(m_high >> 20); }
    constexpr s32 getMonth() const { return s32((m_high >> 16) & 0xF); }
    constexpr s32 getDay() const { return s32((m_high >> 11) & 0x1F); }
    constexpr s32 getHour() const { return s32((m_high >> 6) & 0x1F); }
    constexpr s32 getMinute() const { return s32(m_high & 0x3F); }
    constexpr s32 getSecond() const { return s32(m_low >> 24); }
    constexpr u32 getFraction() const { return m_low & 0xFFFFFFu; }

    constexpr bool operator==(const DateTime&) const = default;

    u32 m_low;
    u32 m_high;
};

// The clamped time step between frames.
class DeltaTimeCalculator {
public:
    DeltaTimeCalculator();
    // Seconds since the previous call, raised to m_minStep, then cut to m_maxStep.
    float calculate();

    BigTime m_last;
    float m_minStep;
    float m_maxStep;
};

// Blocks the calling thread for at least the duration (nothing for <= 0).
void sleep(BigTime duration);

} // namespace Qv
