#pragma once
// Small hooks between a table's logic and the application: "Booster" reads a
// booster's value, "UserPropertyInt" reads, writes and counts up a named
// integer that the application keeps, and "ExternalSlot"/"ExternalSignal"
// pass a call from one node out of its partner. The application side is not
// part of the program: the booster value stays 0, no store is installed and
// no slot is paired, so these nodes answer with their defaults or do
// nothing.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/qvtypes.h"

// "Booster": "Get" emits "Value" with the booster's value.
class Booster : public FRTarget {
    FR_NODE(Booster, FRTarget);

    void SlotHandlerGet();

    Qv::s64 BoosterID = 0;
    // Nothing sets it.
    Qv::s64 m_Value = 0;

    static inline int s_Value = -1;
};

// The application's store of named 32-bit integers.
class UserPropertyIntInterface {
public:
    virtual ~UserPropertyIntInterface() = default;
    virtual void Set(const FRStr& name, int value) = 0;
    // True (and the value written) when the store has the name.
    virtual bool Get(const FRStr& name, int& value) = 0;
};

// "UserPropertyInt": a named integer of the application's store; the node's
// "DefaultValue" stands in while the store lacks the name. The store takes
// the low 32 bits of every value.
class UserPropertyInt : public FRTarget {
    FR_NODE(UserPropertyInt, FRTarget);

    // "Value" with the stored int, or "DefaultValue" (all 64 bits).
    void OnGet();
    void OnSet(const Qv::s64& value);
    void SlotHandlerSetDefault();
    // The stored value plus 1, or "DefaultValue" plus 1 when the store lacks
    // the name.
    void OnInc();

    FRStr PropertyName;
    Qv::s64 DefaultValue = 0;

    // None in the program; shared by every table.
    static inline UserPropertyIntInterface* m_Interface = nullptr;
    static inline int s_Value = -1;
};

class ExternalSignal;

// "ExternalSlot": a call into one of its slots comes out of the partner's
// signal of the same name; without a partner nothing happens.
class ExternalSlot : public FRTarget {
    FR_NODE(ExternalSlot, FRTarget);

    ~ExternalSlot() override;

    void OnVoid();
    void OnBoolean(const bool& value);
    void OnInt(const Qv::s64& value);
    void OnFloat(const float& value);
    void OnString(const FRUcs2& value);

    // Pairs the two nodes (either may be null to unpair this one).
    static void Pair(ExternalSlot* slot, ExternalSignal* signal);

    ExternalSignal* m_Partner = nullptr;
};

// "ExternalSignal": the outlet of an "ExternalSlot".
class ExternalSignal : public FRTarget {
    FR_NODE(ExternalSignal, FRTarget);

    ~ExternalSignal() override;

    ExternalSlot* m_Partner = nullptr;

    static inline int s_Void = -1;
    static inline int s_Boolean = -1;
    static inline int s_Int = -1;
    static inline int s_Float = -1;
    static inline int s_String = -1;
};
