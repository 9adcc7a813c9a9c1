#pragma once
// Ranged numbers: number nodes whose value stays between "Min" and "Max". A
// set outside the range stores the nearest bound and reports the attempt with
// "overflow" or "underflow"; the bounds move at run time (clamping the value
// at once); "setRandom" draws from the range with the engine's generator.
#include "CFrond/Common/Nodes/Numbers.h"

class IntRangedNumber : public IntNumber {
    FR_NODE(IntRangedNumber, IntNumber);

    Qv::s64 Min = 0;
    Qv::s64 Max = 0;
    Qv::s64 initialMin = 0;
    Qv::s64 initialMax = 0;

    static inline int s_overflow = -1;
    static inline int s_underflow = -1;

    void SetMin(const Qv::s64& v) { Min = v; }
    Qv::s64* GetMin() { return &Min; }
    void SetMax(const Qv::s64& v) { Max = v; }
    Qv::s64* GetMax() { return &Max; }

    void Initialize() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override;
    // Clamps into the range. Bounds crossed by the logic file (Min above
    // Max) clamp to Max.
    void Onset(const Qv::s64& v) override;

    void OnsetMinValue(const Qv::s64& m);
    void OnsetMaxValue(const Qv::s64& m);
    void OnsetMin() { const Qv::s64 v = Min; Onset(v); }
    void OnsetMax() { const Qv::s64 v = Max; Onset(v); }
    void OnsetRandom();
    void OnsetDifferentRandom();

    // One draw from the range (Min + getU64(Max - Min), wrapping).
    Qv::s64 Draw();
};

class FloatRangedNumber : public FloatNumber {
    FR_NODE(FloatRangedNumber, FloatNumber);

    float Min = 0.0f;
    float Max = 0.0f;
    float initialMin = 0.0f;
    float initialMax = 0.0f;

    static inline int s_overflow = -1;
    static inline int s_underflow = -1;

    void SetMin(const float& v) { Min = v; }
    float* GetMin() { return &Min; }
    void SetMax(const float& v) { Max = v; }
    float* GetMax() { return &Max; }

    void Initialize() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override;
    void Onset(const float& v) override;

    void OnsetMinValue(const float& m);
    void OnsetMaxValue(const float& m);
    void OnsetMin() { const float v = Min; Onset(v); }
    void OnsetMax() { const float v = Max; Onset(v); }
    void OnsetRandom();
    void OnsetDifferentRandom();

    // One draw: Min + (Max - Min) * u, u from the top 23 bits of one output.
    float Draw();
};
