#pragma once
// The table logic's way to its audits: small nodes, each bound to one audit
// by its "Booking" property, that turn the logic's signals into the settings
// handler's write operations and report the audit's values back as signals.
// A node whose "Booking" is unset, or whose audit no handler has bound,
// does nothing (its "get" emits nothing); an unset one is logged once, at
// initialisation.
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class BookingINT;
class BookingString;
class BookingTIME;

// Integer audits: "inc", "add", "set", "setMax"; "get" emits "valueActual"
// (since the last reset), then "valueAllTime".
class BookingInterface_INT : public FRTarget {
    FR_NODE(BookingInterface_INT, FRTarget);

    void Initialize() override;
    void Oninc();
    void Onadd(const Qv::s64& value);
    void Onset(const Qv::s64& value);
    void OnsetMax(const Qv::s64& value);
    void Onget();

    BookingINT* booking = nullptr;

    static inline int s_valueActual = -1;
    static inline int s_valueAllTime = -1;
};

// Text audits: "set"; "get" emits the two texts as the integer one does.
class BookingInterface_String : public FRTarget {
    FR_NODE(BookingInterface_String, FRTarget);

    void Initialize() override;
    void Onset(const FRUcs2& value);
    void Onget();

    BookingString* booking = nullptr;

    static inline int s_valueActual = -1;
    static inline int s_valueAllTime = -1;
};

// Time audits in seconds: "add"; "startTimer" marks the table's logic time,
// "addTimeAndRestartTimer" adds the time since the mark (when it is more
// than nothing) and marks again.
class BookingInterface_Time : public FRTarget {
    FR_NODE(BookingInterface_Time, FRTarget);

    // The mark is the logic time 0.
    void Initialize() override;
    void Onadd(const float& seconds);
    void OnstartTimer();
    void OnaddTimeAndRestartTimer();

    BookingTIME* booking = nullptr;
    float timerStart = 0.0f;
};
