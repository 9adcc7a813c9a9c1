/*
 * Turns text into time spans and calendar fields, and converts date-times to and from fixed-point
 * time: a 64-bit count of 2^-24 s units, with whole seconds from bit 24 up. Span text is resolved
 * term by term through ParseUnit, and date text field by field through ParseNum. The base class
 * stores through the virtual Set and reads through the getters, so its conversions work in whole
 * milliseconds. The packed class does its arithmetic through ToFixed and SetFixed instead, which
 * carry the full 24-bit fraction.
 */
#include "Process/PlatformLib/DateTime.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "base/format.h"

namespace PlatformLib {

namespace {

constexpr Qv::s64 kMaxS64 = INT64_MAX;

// Overflow gives the positive maximum whatever the signs, here and in saturatingAdd, so operands
// must not be negative. DateTimeSpan::Parse keeps to this by applying its sign last.
Qv::s64 saturatingMul(Qv::s64 a, Qv::s64 b)
{
    Qv::s64 r;
    return __builtin_mul_overflow(a, b, &r) ? kMaxS64 : r;
}

Qv::s64 saturatingAdd(Qv::s64 a, Qv::s64 b)
{
    Qv::s64 r;
    return __builtin_add_overflow(a, b, &r) ? kMaxS64 : r;
}

// The fraction of a second in units of 2^-24 s for whole milliseconds.
Qv::u32 fractionFromMilliseconds(Qv::u32 milliseconds)
{
    // Widened to 64 bits because 999 << 24 does not fit in 32. The division truncates: 500 gives
    // exactly 8388608, while 1 gives 16777 instead of 16777.216.
    return Qv::u32((Qv::u64(milliseconds) << 24) / 1000u);
}

int millisecondsFromFraction(Qv::u32 fraction)
{
    // The mask lets GetMilisec pass the whole low word, whose top byte holds the second.
    return int((Qv::u64(fraction & 0xFFFFFFu) * 1000u) >> 24);
}

// Appends the text to a fixed buffer, cut at its end.
void appendText(char* buffer, Qv::s32 capacity, Qv::s32& length, const Qv::PureString& text)
{
    // No terminator is written, so length alone marks the end of the text.
    Qv::s32 n = text.length();
    if (n > capacity - length)
        n = capacity - length;
    if (n > 0) {
        std::memcpy(buffer + length, text.chars(), size_t(n));
        length += n;
    }
}

} // namespace

// ---- spans ----

Qv::s64 DateTimeSpan::_Round(double value)
{
    return Qv::s64(std::rint(value));
}

bool ParseUnit(const Qv::PureString& unit, Qv::s64& multiplier)
{
    struct UnitName {
        const char* name;
        Qv::s64 microseconds;
    };
    static const UnitName kUnits[] = {
        {"s", 1000000LL},          {"sec", 1000000LL},        {"second", 1000000LL},
        {"m", 60000000LL},         {"min", 60000000LL},       {"minute", 60000000LL},
        {"h", 3600000000LL},       {"hour", 3600000000LL},    {"d", 86400000000LL},
        {"day", 86400000000LL},    {"w", 604800000000LL},     {"week", 604800000000LL},
    };
    // Empty, unknown and over-long units all count seconds.
    multiplier = 1000000LL;
    if (unit.isEmpty() || unit.isNull())
        return true;
    for (const UnitName& u : kUnits) {
        if (unit.compareIgnoreCase(u.name) == 0) {
            multiplier = u.microseconds;
            return true;
        }
    }
    return true;
}

bool DateTimeSpan::Parse(const Qv::PureString& text)
{
    m_Microseconds = 0;
    const Qv::s32 length = text.isNull() ? 0 : text.length();
    if (length <= 0)
        return true;

    Qv::s32 i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }

    // No unit of the table is longer than this, so a longer text (cut here)
    // is never a unit either.
    constexpr Qv::s32 kUnitCapacity = 16;
    char unit[kUnitCapacity];
    Qv::s32 unitLength = 0;
    Qv::s64 number = 0;
    Qv::s64 sum = 0;

    // Closes the current term and clears it for the next. An empty term adds 0 seconds, so
    // repeated spaces change nothing. "1h 30min" adds 3600000000 and then 1800000000, giving
    // 5400000000 microseconds.
    auto addTerm = [&]() {
        Qv::s64 multiplier = 0;
        ParseUnit(Qv::PureString(unit, unitLength), multiplier);
        sum = saturatingAdd(sum, saturatingMul(number, multiplier));
        number = 0;
        unitLength = 0;
    };

    // Digits go to the number and other characters to the unit; only a space or the end closes a
    // term. "2 h" is therefore two terms, 2 seconds and 0 hours.
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            number = saturatingAdd(saturatingMul(number, 10), c - '0');
        } else if (c == ' ') {
            addTerm();
        } else if (unitLength < kUnitCapacity) {
            unit[unitLength++] = c;
        }
    }
    // The last term has no space of its own to close it.
    addTerm();
    // The sum is never negative, so its negation cannot overflow.
    m_Microseconds = negative ? -sum : sum;
    return true;
}

// ---- pattern fields ----

bool ParseNum(const Qv::PureString& text, const Qv::PureString& pattern, const Qv::PureString& key, int& value)
{
    value = 0;
    const Qv::s32 position = pattern.firstIndexOf(key);
    if (position < 0 || text.length() < position + key.length())
        return true;
    Qv::PureString field = text.sub(position, key.length());
    // Stops at one digit, so "007" is tested as "7" and "000" still leaves "0" rather than an
    // empty field.
    while (field.length() > 1 && field[0] == '0')
        field = field.sub(1);
    if (!field.isU32())
        return false;
    value = int(field.asU32());
    return true;
}

// ---- any date-time ----

DateTimeBase::~DateTimeBase() = default;

int DateTimeBase::GetDayOfWeek() const
{
    return 0;
}

bool DateTimeBase::Parse(const Qv::PureString& text, const Qv::PureString& pattern)
{
    if (text.isEmpty())
        return false;
    int year = 0;
    if (!ParseNum(text, pattern, "YYYY", year))
        return false;
    // A year of 0 also covers a missing YYYY key or a text too short for it. YY then decides: 49
    // gives 2049, 50 gives 1950, and with neither key in the pattern the year becomes 2000.
    if (year == 0) {
        int yy = 0;
        if (!ParseNum(text, pattern, "YY", yy))
            return false;
        year = yy <= 49 ? 2000 + yy : 1900 + yy;
    }
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    if (!ParseNum(text, pattern, "MM", month) || !ParseNum(text, pattern, "DD", day)
        || !ParseNum(text, pattern, "hh", hour) || !ParseNum(text, pattern, "mm", minute)
        || !ParseNum(text, pattern, "ss", second) || !ParseNum(text, pattern, "SSS", milliseconds))
        return false;
    // The single store comes after every field has been read, which is what keeps the old value
    // when a later field fails.
    Set(Qv::u16(year), Qv::u8(month), Qv::u8(day), Qv::u8(hour), Qv::u8(minute), Qv::u8(second),
        Qv::u16(milliseconds));
    return true;
}

Qv::String DateTimeBase::ToString(Qv::u32 flags) const
{
    constexpr Qv::s32 kCapacity = 64;
    char buffer[kCapacity];
    Qv::s32 length = 0;
    Qv::EmbeddedString<32> part;
    // One bit of a group's mask is enough to select it. With fields in calendar range, all parts
    // together take 10 + 1 + 8 + 4 = 23 characters, well within the buffer.
    if (flags & DateTimeFormat_Date) {
        part.format("%n.%n.%n", Qv::fs32(GetYear(), 4, Qv::FormatPad::zero),
                    Qv::fs32(GetMonth(), 2, Qv::FormatPad::zero), Qv::fs32(GetDay(), 2, Qv::FormatPad::zero));
        appendText(buffer, kCapacity, length, part);
    }
    if (flags & DateTimeFormat_Time) {
        if (length > 0)
            appendText(buffer, kCapacity, length, " ");
        part.format("%n:%n:%n", Qv::fs32(GetHour(), 2, Qv::FormatPad::zero),
                    Qv::fs32(GetMinute(), 2, Qv::FormatPad::zero), Qv::fs32(GetSecond(), 2, Qv::FormatPad::zero));
        appendText(buffer, kCapacity, length, part);
    }
    if (flags & DateTimeFormat_Milliseconds) {
        part.format(".%n", Qv::fs32(GetMilisec(), 3, Qv::FormatPad::zero));
        appendText(buffer, kCapacity, length, part);
    }
    return Qv::String(buffer, length);
}

void DateTimeBase::FromUnixTime(Qv::u64 seconds)
{
    const time_t t = time_t(seconds);
    tm parts;
    // Gives the fields defined values in case localtime_r fails without filling them.
    std::memset(&parts, 0, sizeof parts);
    localtime_r(&t, &parts);
    // tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    Set(Qv::u16(parts.tm_year + 1900), Qv::u8(parts.tm_mon + 1), Qv::u8(parts.tm_mday), Qv::u8(parts.tm_hour),
        Qv::u8(parts.tm_min), Qv::u8(parts.tm_sec), 0);
}

void DateTimeBase::FromQvTime(Qv::BigTime time)
{
    Qv::DateTime d;
    d.set(time);
    Set(Qv::u16(d.getYear()), Qv::u8(d.getMonth()), Qv::u8(d.getDay()), Qv::u8(d.getHour()), Qv::u8(d.getMinute()),
        Qv::u8(d.getSecond()), Qv::u16(millisecondsFromFraction(d.getFraction())));
}

Qv::BigTime DateTimeBase::ToQvTime() const
{
    // The fraction is rebuilt from GetMilisec, so anything finer than its result is dropped. A
    // DateTime set to 7 ms holds 117440 units, reads back as 6, and yields 100663 here.
    const Qv::u32 fraction = fractionFromMilliseconds(Qv::u32(GetMilisec()));
    Qv::DateTime d;
    d.set(GetYear(), GetMonth(), GetDay(), GetHour(), GetMinute(), GetSecond(), fraction);
    return Qv::BigTime(Qv::s64(d.secondsSinceEpoch() << 24) | Qv::s64(fraction & 0xFFFFFFu));
}

double DateTimeBase::ToDouble() const
{
    // The integer division comes before the conversion to double, which is what makes the result
    // move in millisecond steps.
    const Qv::s64 milliseconds = ToQvTime().getValue() / 16777;
    return double(milliseconds) / 1000.0;
}

// ---- the packed date-time ----

void DateTime::Set(Qv::u16 year, Qv::u8 month, Qv::u8 day, Qv::u8 hour, Qv::u8 minute, Qv::u8 second,
                   Qv::u16 milliseconds)
{
    // 1000 ms would convert to exactly 2^24, which would set the lowest bit of the second. 999
    // gives 16760438 and stays within the 24 bits.
    if (milliseconds > 999)
        milliseconds = 999;
    // For example, 2024-03-15 10:30 packs to 0x7E837A9E.
    m_High = (Qv::u32(year & 0xFFFu) << 20) | (Qv::u32(month & 0xFu) << 16) | (Qv::u32(day & 0x1Fu) << 11)
        | (Qv::u32(hour & 0x1Fu) << 6) | Qv::u32(minute & 0x3Fu);
    m_Low = (Qv::u32(second) << 24) | fractionFromMilliseconds(milliseconds);
}

int DateTime::GetYear() const
{
    return int(m_High >> 20);
}

int DateTime::GetMonth() const
{
    return int((m_High >> 16) & 0xFu);
}

int DateTime::GetDay() const
{
    return int((m_High >> 11) & 0x1Fu);
}

int DateTime::GetHour() const
{
    return int((m_High >> 6) & 0x1Fu);
}

int DateTime::GetMinute() const
{
    return int(m_High & 0x3Fu);
}

int DateTime::GetSecond() const
{
    return int(m_Low >> 24);
}

int DateTime::GetMilisec() const
{
    return millisecondsFromFraction(m_Low);
}

Qv::BigTime DateTime::ToFixed() const
{
    // The words are handed over as they stand, so no precision is lost to milliseconds as in
    // ToQvTime.
    const Qv::DateTime d(m_Low, m_High);
    return Qv::BigTime(Qv::s64(d.secondsSinceEpoch() << 24) | Qv::s64(d.getFraction()));
}

void DateTime::SetFixed(Qv::BigTime time)
{
    Qv::DateTime d;
    d.set(time);
    m_Low = d.m_low;
    m_High = d.m_high;
}

DateTime DateTime::GetUTCTime()
{
    Qv::BigTime now;
    now.setToUtcTime();
    DateTime result;
    result.SetFixed(now);
    return result;
}

DateTime DateTime::ToLocalTime() const
{
    // The offset comes from the clock at the time of the call, not from this date, so a winter
    // date converted in summer gets the summer offset.
    Qv::BigTime localNow;
    localNow.setToLocalTime();
    Qv::BigTime utcNow;
    utcNow.setToUtcTime();
    DateTime local;
    local.SetFixed(localNow);
    DateTime utc;
    utc.SetFixed(utcNow);
    // The two readings lie microseconds apart; zone offsets are whole
    // seconds, so the difference is rounded to them instead of shaving a
    // fraction (and with it a whole second) off every result.
    const Qv::s64 difference = local.ToFixed().getValue() - utc.ToFixed().getValue();
    const Qv::s64 one = Qv::BigTime::ONE_SECOND;
    // The negative case is mirrored because division truncates toward zero. For -18000 s, adding
    // half a second and dividing directly would give -17999.
    const Qv::s64 offset = (difference >= 0 ? (difference + one / 2) / one : -((-difference + one / 2) / one)) * one;
    DateTime result;
    result.SetFixed(Qv::BigTime(ToFixed().getValue() + offset));
    return result;
}

DateTime& DateTime::operator+=(const DateTimeSpan& span)
{
    // The narrowing to float happens in seconds, before scaling: 20000001 s becomes 20000000 s.
    const float seconds = float(double(span.GetMicroseconds()) / 1000000.0);
    const Qv::s64 add = Qv::s64(std::rint(double(seconds) * 16777216.0));
    SetFixed(Qv::BigTime(ToFixed().getValue() + add));
    return *this;
}

DateTime DateTime::operator+(const DateTimeSpan& span) const
{
    DateTime result(*this);
    result += span;
    return result;
}

DateTimeSpan DateTime::operator-(const DateTime& other) const
{
    const Qv::s64 difference = ToFixed().getValue() - other.ToFixed().getValue();
    // One microsecond is 16.777216 units, so a difference of 16777216 gives 1000000.
    return DateTimeSpan(Qv::s64(std::rint(double(difference) / 16.777216)));
}

} // namespace PlatformLib
