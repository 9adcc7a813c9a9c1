#pragma once
// Audits ("Booking" and its kinds): counters and records the table logic
// keeps about play. An audit holds no value of its own: its two values (since
// the last audit reset, and all-time) live in the settings handler's storage
// groups at the audit's slot, and the handler's write operations change them.
// The table's audit view (FRTable::auditView) picks which of the two an audit
// shows. Computed audits (averages, percentages) carry the marker as their
// default and are never reset or stored.
#include <cfloat>

#include "CFrond/Common/FRPermanentStorage.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/WYN/OpMenu/GUIPages.h"

class SettingsHandler;

// The default of computed audits: the most negative finite float.
constexpr float kBookingMarker = -FLT_MAX;

class Booking : public GUIFolderElement {
    FR_NODE(Booking, GUIFolderElement);

    // The page of an audit (every kind draws it the same way); left, right
    // and back go to the folder as for any folder page.
    //
    // As an element, and a measurement key is registered too.
    void Initialize() override;
    // The parent's tag and its selected index (two digits at least), with
    // nothing between them; empty without a parent.
    FRUcs2 GetTag() override;
    // Switches the table's audit view, so every audit page shows the other
    // value; accepted.
    bool Enter() override;
    // The title blinking at the top, the place at the left, which value is
    // shown below it, and the value with its measurement at the right,
    // never over the place.
    void Render(GUIDisplay& display) override;

    // Both values through the handler; the default twice while unbound.
    virtual BookingValuePair Get();
    // The text of one value.
    virtual FRUcs2 Convert(const BookingValue& value);
    // The value written at binding and at resets.
    virtual BookingValue GetDefault();
    // The text shown: the value of the table's audit view.
    virtual FRUcs2 GetValue();

    // Whether the table shows all-time values.
    bool AllTimeView() const;

    Qv::s64 statRank = 0;
    FRUcs2 measurement;
    int slot = -1;
    SettingsHandler* handler = nullptr;
};

class BookingINT : public Booking {
    FR_NODE(BookingINT, Booking);
    // The rounded integer (2.5 shows 3, -2.5 shows -2).
    FRUcs2 Convert(const BookingValue& value) override;
};

class BookingString : public Booking {
    FR_NODE(BookingString, Booking);
    BookingValue GetDefault() override { return BookingValue(FRUcs2()); }
};

class BookingTIME : public Booking {
    FR_NODE(BookingTIME, Booking);
    // Seconds as the menu's time text.
    FRUcs2 Convert(const BookingValue& value) override;
    BookingValue GetDefault() override { return BookingValue::Float(0.0f); }
};

FR_OBJECT_PVP(FRObjectPVPBooking, Booking, "Booking");
FR_OBJECT_PVP(FRObjectPVPBookingINT, BookingINT, "BookingINT");
FR_OBJECT_PVP(FRObjectPVPBookingString, BookingString, "BookingString");
FR_OBJECT_PVP(FRObjectPVPBookingTIME, BookingTIME, "BookingTIME");

// "summa" / "count", shown as the sum audit's own text; "--" for a zero
// count, a marker or an unset reference.
class BookingAverage : public Booking {
    FR_NODE(BookingAverage, Booking);
    BookingValue GetDefault() override { return BookingValue::Float(kBookingMarker); }
    FRUcs2 GetValue() override;

    Booking* summa = nullptr;
    BookingINT* count = nullptr;
};

// "part" * 100 / "total" as "%n%%" with two decimals, zero-padded to five
// characters; "--" as the average.
class BookingPercent : public Booking {
    FR_NODE(BookingPercent, Booking);
    FRUcs2 Convert(const BookingValue& value) override;
    BookingValue GetDefault() override { return BookingValue::Float(kBookingMarker); }
    FRUcs2 GetValue() override;

    Booking* part = nullptr;
    BookingINT* total = nullptr;
};
