#pragma once
// Number nodes, the variables of table logic: IntNumber (signed 64-bit) and
// FloatNumber (32-bit float), with set, arithmetic and comparison slots and
// the "old", "setted" and "changed" signals of every set. Every set goes
// through the virtual Onset, which the ranged numbers (RangedRandom.h)
// override. The number bases only place them in the state-holder hierarchy.
#include "CFrond/Common/Nodes/StateHolder.h"

class NumberBase : public StateHolder {
    FR_NODE(NumberBase, StateHolder);
};
class NumberBaseINT : public NumberBase {
    FR_NODE(NumberBaseINT, NumberBase);
};
class NumberBaseFLOAT : public NumberBase {
    FR_NODE(NumberBaseFLOAT, NumberBase);
};

class IntNumber : public NumberBaseINT {
    FR_NODE(IntNumber, NumberBaseINT);

    static constexpr Qv::s64 kUnset = Qv::s64(-9223372036854775807LL - 1);

    Qv::s64 value = kUnset;
    bool skipHotseat = false;
    Qv::s64 resetValue = kUnset;

    static inline int s_equals = -1;
    static inline int s_notEquals = -1;
    static inline int s_setted = -1;
    static inline int s_old = -1;
    static inline int s_changed = -1;
    static inline int s_number = -1;
    static inline int s_Number_above_N = -1;
    static inline int s_N_above_Number = -1;
    static inline int s_max = -1;
    static inline int s_min = -1;

    void SetNumber(const Qv::s64& v) { value = v; }
    Qv::s64* GetNumber() { return &value; }
    void SetskipHotseat(const bool& v) { skipHotseat = v; }
    bool* GetskipHotseat() { return &skipHotseat; }

    void PostInitialize() override { resetValue = value; }
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override { value = resetValue; }
    Qv::s32 GetState() override { return static_cast<Qv::s32>(static_cast<Qv::u32>(static_cast<Qv::u64>(value))); }
    float GetStateF() override { return static_cast<float>(value); }

    // The set operation of every slot.
    virtual void Onset(const Qv::s64& v);

    void Ontest(const Qv::s64& n);
    void Onadd(const Qv::s64& n);
    void Onsub(const Qv::s64& n);
    void Onmul(const Qv::s64& n);
    void Onpow(const Qv::s64& n);
    void Ondiv(const Qv::s64& n);
    void Onmod(const Qv::s64& n);
    void Oninc1();
    void Ondec1();
    void Onget() { EmitSignal(s_number, value); }

    // The set of Onset without any range: store, "old", "setted", "changed".
    void PlainSet(Qv::s64 v);
};

// References to an IntNumber (or a node of a derived class).
FR_OBJECT_PVP(FRObjectPVPIntNumber, IntNumber, "IntNumber");

class FloatNumber : public NumberBaseFLOAT {
    FR_NODE(FloatNumber, NumberBaseFLOAT);

    static constexpr float kUnset = -3.40282347e+38f;

    float value = kUnset;
    bool skipHotseat = false;
    float resetValue = kUnset;

    static inline int s_equals = -1;
    static inline int s_notEquals = -1;
    static inline int s_setted = -1;
    static inline int s_old = -1;
    static inline int s_changed = -1;
    static inline int s_number = -1;
    static inline int s_Number_above_N = -1;
    static inline int s_N_above_Number = -1;
    static inline int s_max = -1;
    static inline int s_min = -1;

    void SetNumber(const float& v) { value = v; }
    float* GetNumber() { return &value; }
    void SetskipHotseat(const bool& v) { skipHotseat = v; }
    bool* GetskipHotseat() { return &skipHotseat; }

    void PostInitialize() override { resetValue = value; }
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override { value = resetValue; }
    Qv::s32 GetState() override;
    float GetStateF() override { return value; }

    virtual void Onset(const float& v);

    void Ontest(const float& n);
    void Onadd(const float& n);
    void Onsub(const float& n);
    void Onmul(const float& n);
    void Onpow(const float& n);
    void Ondiv(const float& n);
    void Onmod(const float& n);
    void Oninc1();
    void Ondec1();
    void Onget() { EmitSignal(s_number, value); }

    void PlainSet(float v);
};

// References to a FloatNumber (or a node of a derived class).
FR_OBJECT_PVP(FRObjectPVPFloatNumber, FloatNumber, "FloatNumber");
