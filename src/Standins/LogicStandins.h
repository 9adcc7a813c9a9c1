#pragma once
// Stand-ins of the table-logic objects the table host calls before their own
// classes exist: the operator menu's settings handler and adjustments. Each
// carries the logic-visible name and the properties and operations the host
// uses, does the least its callers need, and records every call
// (Standins::recordCall, "SettingsHandler::ApplyAllSettings", ...), so
// tests can see the order of the host's steps. The real classes replace
// these one by one.
#include "CFrond/Common/FRTarget.h"
// The launcher is the real class; its users reach it through here.
#include "CFrond/WYN/Balls/Launcher.h"
// So is the stuck-ball barrier.
#include "CFrond/WYN/Balls/StickBarrier.h"
#include "base/qvtypes.h"

class Booking;
class BookingValue;
struct BookingValuePair;

class SettingsHandler : public FRTarget {
    FR_NODE(SettingsHandler, FRTarget);

    using FRTarget::Reset;
    void ApplyAllSettings();
    void OnRestart();
    // Clears the audits since the last reset, or every audit.
    void Reset(bool all);
    // Never binds an audit, so never asked; answers two integer zeros.
    BookingValuePair GetBooking(Booking* booking);
    // The audit writes: never asked either; recorded.
    void SetBooking(Booking* booking, const BookingValue& value);
    void IncBooking(Booking* booking);
    void AddBooking(Booking* booking, const BookingValue& value);
    void MaxBooking(Booking* booking, const BookingValue& value);
};

// Adjustments as the operator menu asks them whether they stand at their
// factory value; a FreeSetting never counts.
class Setting : public FRTarget {
    FR_NODE(Setting, FRTarget);

    virtual bool IsFactorySetting();

    bool factory = true;
};

class FreeSetting : public Setting {
    FR_NODE(FreeSetting, Setting);
};

