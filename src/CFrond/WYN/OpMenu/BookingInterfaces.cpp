// The audits' logic interfaces (BookingInterfaces.h).
#include "CFrond/WYN/OpMenu/BookingInterfaces.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/Settings.h"

namespace {

// The handler that bound the audit; null for none or an unbound one.
SettingsHandler* HandlerOf(Booking* booking)
{
    // Read anew for each signal, so an audit that is bound after this node's initialisation works
    // from then on.
    return booking ? booking->handler : nullptr;
}

void LogUnset(const FRTarget& node, const Booking* booking)
{
    // An audit that is set but has no handler is not logged; its signals are dropped silently.
    if (!booking)
        LogElementProblem(node, Qv::PureString("has no audit (\"Booking\"); its signals change nothing"));
}

} // namespace

// ---------------------------------------------------------------------------
// BookingInterface_INT

void BookingInterface_INT::Initialize()
{
    FRTarget::Initialize();
    LogUnset(*this, booking);
}

void BookingInterface_INT::Oninc()
{
    if (SettingsHandler* handler = HandlerOf(booking))
        handler->IncBooking(booking);
}

void BookingInterface_INT::Onadd(const Qv::s64& value)
{
    if (SettingsHandler* handler = HandlerOf(booking))
        handler->AddBooking(booking, BookingValue::Int(value));
}

void BookingInterface_INT::Onset(const Qv::s64& value)
{
    if (SettingsHandler* handler = HandlerOf(booking))
        handler->SetBooking(booking, BookingValue::Int(value));
}

void BookingInterface_INT::OnsetMax(const Qv::s64& value)
{
    if (SettingsHandler* handler = HandlerOf(booking))
        handler->MaxBooking(booking, BookingValue::Int(value));
}

void BookingInterface_INT::Onget()
{
    SettingsHandler* handler = HandlerOf(booking);
    if (!handler)
        return;
    // Both values are taken before the first signal goes out. Logic that changes the audit in
    // answer to "valueActual" does not alter the "valueAllTime" that follows.
    const BookingValuePair values = handler->GetBooking(booking);
    EmitSignal(s_valueActual, values.sinceReset.AsInt());
    EmitSignal(s_valueAllTime, values.allTime.AsInt());
}

// ---------------------------------------------------------------------------
// BookingInterface_String

void BookingInterface_String::Initialize()
{
    FRTarget::Initialize();
    LogUnset(*this, booking);
}

void BookingInterface_String::Onset(const FRUcs2& value)
{
    if (SettingsHandler* handler = HandlerOf(booking))
        handler->SetBooking(booking, BookingValue(value));
}

void BookingInterface_String::Onget()
{
    SettingsHandler* handler = HandlerOf(booking);
    if (!handler)
        return;
    // One copy of both texts serves the two signals, as in the integer interface.
    const BookingValuePair values = handler->GetBooking(booking);
    EmitSignal(s_valueActual, values.sinceReset.AsStr());
    EmitSignal(s_valueAllTime, values.allTime.AsStr());
}

// ---------------------------------------------------------------------------
// BookingInterface_Time

void BookingInterface_Time::Initialize()
{
    FRTarget::Initialize();
    // Without a "startTimer", the first "addTimeAndRestartTimer" counts from logic time 0: at time
    // 12.5 it adds 12.5 seconds.
    timerStart = 0.0f;
    LogUnset(*this, booking);
}

void BookingInterface_Time::Onadd(const float& seconds)
{
    if (SettingsHandler* handler = HandlerOf(booking))
        handler->AddBooking(booking, BookingValue::Float(seconds));
}

void BookingInterface_Time::OnstartTimer()
{
    // Marking again discards the time since the former mark without adding it.
    timerStart = m_Engine ? m_Engine->GetTime() : 0.0f;
}

void BookingInterface_Time::OnaddTimeAndRestartTimer()
{
    // The clock is read once, and the same value ends this span and starts the next, so no time is
    // lost or counted twice between them.
    const float now = m_Engine ? m_Engine->GetTime() : 0.0f;
    // With the mark at 10 and the time at 14.5, 4.5 seconds are added. If the time has gone back
    // to 2, the difference is -8 and is skipped.
    const float elapsed = now - timerStart;
    // A logic time that went back (a reset) or stood still adds nothing.
    if (elapsed > 0.0f)
        Onadd(elapsed);
    // The mark moves even when nothing was added. Left at 10 after the time went back to 2, it
    // would swallow the next eight seconds. It also moves when the audit is unbound and Onadd
    // drops the time.
    timerStart = now;
}
