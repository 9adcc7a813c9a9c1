#pragma once
// Interpolators move a float position towards a goal at a bounded speed, one
// step per processing pass of queue 4, and emit every new position. Speeds
// are per frame of a 60 frames-per-second clock. "Interpolator" works on an
// unbounded line; "InterpolatorNG" adds a range with a metric (Metrics.h),
// counting modes and manual control.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/Nodes/Metrics.h"

class Interpolator : public FRProcessableTarget<4> {
    FR_NODE(Interpolator, FRProcessableTarget<4>);

    float Position = 0.0f;
    float Goal = 0.0f;
    float LastDelta = 0.0f;
    float Delta = 0.0f;
    bool skipHotSeat = false;
    bool PositionVsHotseat_SmartWorkaround = true;
    float startingPosition = 0.0f;
    float epsilon = 0.001f;
    float startingDeltaPerFrame = 0.0f;
    bool smoothStop = false;

    static inline int s_position = -1;
    static inline int s_goalReached = -1;

    void Initialize() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override;
    void Process(float dt) override;

    void Check();
    void GoalReached();

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnsetPosition(const float& x);
    void OnsetGoal(const float& x);
    void OnsetMaxDeltaPerFrame(const float& x);
};

class InterpolatorNG : public FRProcessableTarget<4> {
    FR_NODE(InterpolatorNG, FRProcessableTarget<4>);
    ~InterpolatorNG() override;

    enum : Qv::s64 { kModeGoal = 0, kModeUp = 1, kModeDown = -1, kModeManual = 1000000 };
    static constexpr Qv::s64 kModeIdle = Qv::s64(-9223372036854775807LL - 1);

    float Position = 0.0f;
    float Goal = 0.0f;
    float LastDelta = 0.0f;
    float Delta = 0.0f;
    Qv::s64 Mode = 0;
    float orig_range_min = 0.0f;
    float orig_range_max = 0.0f;
    bool skipHotSeat = false;
    bool PositionVsHotseat_SmartWorkaround = true;
    float startingPosition = 0.0f;
    float epsilon = 0.001f;
    float startingDeltaPerFrame = 0.0f;
    bool smoothStop = false;
    float range_min = 0.0f;
    float range_max = 1.0f;
    Metric* m_Metric = nullptr; // the prototype chosen by label
    FRPtr<Metric> metricInstance;

    static inline int s_position = -1;
    static inline int s_goalReached = -1;
    static inline int s_goalAlreadySetted = -1;
    static inline int s_goalAlreadyReached = -1;

    void Initialize() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override;
    void Process(float dt) override;

    void Check();
    void GoalReached();

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnsetPosition(const float& x);
    void OnsetPosition_and_check(const float& x);
    void OnsetGoal(const float& x);
    void OnsetMaxDeltaPerFrame(const float& x);
    void OnmanualControll();
    void OnsetMin(const float& x);
    void OnsetMax(const float& x);
    void OnsetLastDelta(const float& x);
    void OncountUp();
    void OncountDown();

private:
    // A fresh instance of the chosen metric ("Linear" when the label named
    // none) over the current range.
    void MakeMetricInstance();
    void RangeChanged();
};
