#pragma once
// Calendar values of the runtime: signed time spans in microseconds, and a
// calendar date and time with a millisecond field that converts to and from
// the engine's wall-clock times, Unix time and seconds.
#include "base/bigtime.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// A signed span of time in microseconds.
class DateTimeSpan {
public:
    static constexpr Qv::s64 MicrosecondsPerSecond = 1000000;

    constexpr DateTimeSpan() : m_Microseconds(0) {}
    constexpr explicit DateTimeSpan(Qv::s64 microseconds) : m_Microseconds(microseconds) {}

    // The nearest integer as rint gives it (halves to even).
    static Qv::s64 _Round(double value);

    static DateTimeSpan FromSeconds(double seconds) { return DateTimeSpan(_Round(seconds * 1000000.0)); }
    double GetSeconds() const { return double(m_Microseconds) / 1000000.0; }
    constexpr Qv::s64 GetMicroseconds() const { return m_Microseconds; }
    constexpr void SetMicroseconds(Qv::s64 microseconds) { m_Microseconds = microseconds; }

    // Replaces the span with the value of a text of terms such as "1h 30min"
    // or "-2d": each term is a number followed directly by its unit, terms
    // are separated by spaces, a leading '-' negates the whole sum, and a
    // term without a unit (or with a unit that is none) counts seconds.
    // Digit runs accumulate in 64 bits and saturate. Always true.
    bool Parse(const Qv::PureString& text);

    constexpr bool operator==(const DateTimeSpan&) const = default;

private:
    Qv::s64 m_Microseconds;
};

// The microseconds of one unit ("s", "sec", "second", "m", "min", "minute",
// "h", "hour", "d", "day", "w", "week", any case; empty is seconds). A text
// that is no unit reads as seconds. Always true.
bool ParseUnit(const Qv::PureString& unit, Qv::s64& multiplier);

// One numeric field of a date pattern: the characters of text at the position
// of key in pattern, as many as key is long. A key missing from the pattern,
// or a text too short to hold the field, reads as 0 (true); a field that is
// not a decimal number gives false.
bool ParseNum(const Qv::PureString& text, const Qv::PureString& pattern, const Qv::PureString& key, int& value);

// Flags of DateTimeBase::ToString.
enum : Qv::u32 {
    DateTimeFormat_Date = 0x03,         // "YYYY.MM.DD"
    DateTimeFormat_Time = 0x1C,         // "hh:mm:ss", after a space when a date precedes
    DateTimeFormat_Milliseconds = 0x20, // ".SSS"
};

// A calendar date and time reached only through Set and the field getters.
class DateTimeBase {
public:
    virtual ~DateTimeBase();
    virtual void Set(Qv::u16 year, Qv::u8 month, Qv::u8 day, Qv::u8 hour, Qv::u8 minute, Qv::u8 second,
                     Qv::u16 milliseconds) = 0;
    virtual int GetYear() const = 0;
    virtual int GetMonth() const = 0;
    virtual int GetDay() const = 0;
    virtual int GetHour() const = 0;
    virtual int GetMinute() const = 0;
    virtual int GetSecond() const = 0;
    virtual int GetMilisec() const = 0;
    // Not computed by any date-time of the runtime: always 0.
    virtual int GetDayOfWeek() const;

    // Reads the fields named by the pattern's keys "YYYY" (or "YY": 00-49 are
    // 2000-2049, 50-99 are 1950-1999), "MM", "DD", "hh", "mm", "ss" and
    // "SSS". False for an empty text or a field that is not a number; the
    // date-time is then unchanged. Field ranges are not tested.
    bool Parse(const Qv::PureString& text, const Qv::PureString& pattern);

    // "YYYY.MM.DD", "hh:mm:ss" and ".SSS" as the flags ask (DateTimeFormat_*).
    Qv::String ToString(Qv::u32 flags) const;

    // Seconds since 1970-01-01 00:00:00 UTC, split in the local time zone.
    void FromUnixTime(Qv::u64 seconds);
    void FromQvTime(Qv::BigTime time);
    Qv::BigTime ToQvTime() const;
    // Seconds since 1 January of year 1 in millisecond steps, at the scale of
    // Time::GetTime.
    double ToDouble() const;
};

// A date-time packed into the two words of the engine's calendar value:
//   low:  bits 0-23 fraction of the second (2^-24 s), bits 24-31 second
//   high: bits 0-5 minute, 6-10 hour, 11-15 day, 16-19 month, 20-31 year
class DateTime : public DateTimeBase {
public:
    constexpr DateTime() : m_Low(0), m_High(0) {}
    constexpr DateTime(Qv::u32 low, Qv::u32 high) : m_Low(low), m_High(high) {}
    DateTime(const DateTime&) = default;
    DateTime& operator=(const DateTime&) = default;

    // Each field is cut to its bit width, and milliseconds above 999 count as
    // 999, so no field spills into its neighbour.
    void Set(Qv::u16 year, Qv::u8 month, Qv::u8 day, Qv::u8 hour, Qv::u8 minute, Qv::u8 second,
             Qv::u16 milliseconds) override;
    int GetYear() const override;
    int GetMonth() const override;
    int GetDay() const override;
    int GetHour() const override;
    int GetMinute() const override;
    int GetSecond() const override;
    // Truncates: a value stored from m milliseconds reads back as m for
    // multiples of 125 and m - 1 otherwise.
    int GetMilisec() const override;

    // The current UTC time.
    static DateTime GetUTCTime();
    // This date-time moved by the local time zone offset in force now.
    DateTime ToLocalTime() const;

    // The span is taken in seconds at single precision: whole seconds are
    // exact up to 2^24 s, finer parts are rounded.
    DateTime operator+(const DateTimeSpan& span) const;
    DateTime& operator+=(const DateTimeSpan& span);
    DateTimeSpan operator-(const DateTime& other) const;

    Qv::u32 GetLowWord() const { return m_Low; }
    Qv::u32 GetHighWord() const { return m_High; }
    bool operator==(const DateTime& other) const { return m_Low == other.m_Low && m_High == other.m_High; }

private:
    // The engine wall-clock value: whole seconds since year 1 and the fraction.
    Qv::BigTime ToFixed() const;
    void SetFixed(Qv::BigTime time);

    Qv::u32 m_Low;
    Qv::u32 m_High;
};

} // namespace PlatformLib
