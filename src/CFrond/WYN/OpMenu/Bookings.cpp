// Audits: their defaults, texts and computed values (Bookings.h).
#include <cstdio>

#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/GUIParent.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/OpMenu/Settings.h"

namespace {
// Wraps plain character text as the wide string that the GetValue and Convert methods return.
FRUcs2 Text(const char* ascii)
{
    FRUcs2 text;
    text.Set(ascii);
    return text;
}

bool IsMarker(float value)
{
    // Exact comparison is enough here, because the marker is a constant handed through and not the
    // result of arithmetic.
    return value == kBookingMarker;
}

// The chosen values of two audits as floats; false ("--") for an unset
// audit, a marker or a zero divisor.
bool Quotient(const Booking& owner, Booking* top, Booking* bottom, float& a, float& b)
{
    if (!top || !bottom)
        return false;
    // One view is read for both operands, so a sum since the last reset is not divided by an
    // all-time count.
    const bool allTime = owner.AllTimeView();
    const BookingValuePair x = top->Get();
    const BookingValuePair y = bottom->Get();
    a = (allTime ? x.allTime : x.sinceReset).AsFloat();
    b = (allTime ? y.allTime : y.sinceReset).AsFloat();
    // Both outputs are already written when this fails, so callers must look at the answer before
    // using them.
    return !IsMarker(a) && !IsMarker(b) && b != 0.0f;
}
} // namespace

bool Booking::AllTimeView() const
{
    const auto* host = dynamic_cast<const FRTable*>(m_Engine);
    return host && host->auditView;
}

BookingValuePair Booking::Get()
{
    if (handler)
        return handler->GetBooking(this);
    // Both halves are the same, so switching the audit view changes nothing for an unbound audit.
    const BookingValue value = GetDefault();
    return BookingValuePair(value, value);
}

FRUcs2 Booking::Convert(const BookingValue& value)
{
    return value.AsStr();
}

BookingValue Booking::GetDefault()
{
    return BookingValue::Int(0);
}

FRUcs2 Booking::GetValue()
{
    const BookingValuePair values = Get();
    return Convert(AllTimeView() ? values.allTime : values.sinceReset);
}

FRUcs2 BookingINT::Convert(const BookingValue& value)
{
    return BookingValue::Int(value.AsInt()).AsStr();
}

FRUcs2 BookingTIME::Convert(const BookingValue& value)
{
    return Sec2Time(m_Engine, value.AsFloat());
}

FRUcs2 BookingAverage::GetValue()
{
    float sum = 0.0f;
    float n = 0.0f;
    if (!Quotient(*this, summa, count, sum, n))
        return Text("--");
    // The sum audit formats the result, so an average of times reads as a time. With a BookingINT
    // sum of 10 and a count of 4, the 2.5 shows as 3.
    return summa->Convert(BookingValue::Float(sum / n));
}

FRUcs2 BookingPercent::Convert(const BookingValue& value)
{
    char text[64];
    // The width of five includes the point and both decimals: 5 gives "05.00%" and 100 gives
    // "100.00%". Even the largest float needs fewer than 64 characters.
    std::snprintf(text, sizeof text, "%05.2f%%", static_cast<double>(value.AsFloat()));
    return Text(text);
}

FRUcs2 BookingPercent::GetValue()
{
    float a = 0.0f;
    float b = 0.0f;
    if (!Quotient(*this, part, total, a, b))
        return Text("--");
    return Convert(BookingValue::Float(a * 100.0f / b));
}
