#pragma once
// Nudge and tilt.
//
// NudgeManager (one per table) turns the nudge gesture the controller
// adapter latched into a push of the table, counts strong nudges while a
// ball is in play, warns the logic as the count rises and tilts the table
// when it reaches the limit: every tiltable element off, the ball saver off,
// no more points, every lamp dark (the all-lamps controller on top at 10000),
// the adapter's tilted flag set so the controller interfaces go silent. The
// count drops by one whenever "tiltTimeout" seconds pass without a counted
// nudge. TiltBox objects are plain signal sources for tilt and tilt reset.
//
// The manager acts on the table host (FRTable) it finds through its engine;
// on another engine it counts nothing and pushes nothing. The host calls
// Nudge in each logic step whose adapter latched a gesture (operator menu
// closed) and Process once per logic step; the ball manager calls FullReset.
// The code lives with the host's other services (Host/Nudge.cpp).
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FRTable;
class Tiltable;
class Timer;
class TiltBox;

class NudgeManager : public FRTarget {
    FR_NODE(NudgeManager, FRTarget);

    // Strength a gesture must exceed to count and to fire "Nudge".
    static constexpr float kStrongNudge = 0.8f;

    // Keeps the host, collects the tiltable elements and tilt boxes, makes
    // the two timers; nudging on.
    void Initialize() override;
    // The adapter's tilted flag from the restored state (elements disabled
    // when tilted); asks for PostPostLoad when the count is at its limit.
    bool PostLoad() override;
    // The lamps dark again (all-lamps controller at 10000).
    void PostPostLoad() override;
    // Untilted, the count 0 and its timer cancelled, counting and nudging
    // on, scoring on, the all-lamps controller back to 1. Elements are not
    // touched.
    void Reset() override;

    // The latched gesture: push, count, warn or tilt, "Nudge".
    void Nudge();
    // The count's decay.
    void Process();
    // The tilt; silent: no "tiltReached" (a game ended by the table's
    // tweaks).
    void TiltActivated(bool silent);
    // "tiltReseted" on the tilt boxes when tilted, Reset, every element
    // enabled, "reseted".
    void FullReset();
    // The count stands at its limit.
    bool IsTilted() const { return tiltLimit >= 1 && Tilt >= tiltLimit; }

    void OnTemporaryDisable();
    void OnsetTiltLimit(const Qv::s64& limit);
    void OnresetTiltCounter();
    void OndisableTiltCounting() { Enabled = false; }
    void OnenableTiltCounting() { Enabled = true; }
    void OnenableNudge() { EnableNudge = true; }
    void OndisableNudge() { EnableNudge = false; }

    Timer* GetTiltTimer() const { return m_TiltTimer; }
    Timer* GetTemporaryDisableTimer() const { return m_DisableTimer; }

    bool EnableNudge = true;
    bool ControllerTiltActivated = true;
    bool Enabled = true;
    Qv::s64 Tilt = 0;
    Qv::s64 tiltLimit = 3;
    float tiltTimeout = 7.0f;
    float temporaryDisableTime = 1.0f;

    static inline int s_tiltWarn = -1;
    static inline int s_tiltReached = -1;
    static inline int s_reseted = -1;
    static inline int s_Nudge = -1;

private:
    // The host's adapter's tilted flag.
    void SetAdapterTilted(bool tilted);
    void SetLampPriority(int priority);
    void DisableTiltables();

    FRTable* m_Host = nullptr;
    Timer* m_TiltTimer = nullptr;
    Timer* m_DisableTimer = nullptr;
    Qv::DynamicArray<Tiltable*> m_Tiltables;
    Qv::DynamicArray<TiltBox*> m_TiltBoxes;
};

// Signals of the tilt for the logic: "tiltActivated" on every tilt (silent
// or not), "tiltReseted" when a full reset ends a tilt.
class TiltBox : public FRTarget {
    FR_NODE(TiltBox, FRTarget);

    void FireActivated() { EmitSignal(s_tiltActivated); }
    void FireReseted() { EmitSignal(s_tiltReseted); }

    static inline int s_tiltActivated = -1;
    static inline int s_tiltReseted = -1;
};
