#pragma once
// The statistic modules of the metric statistics
// (TOV_GUI/Events/MetricStatistics.h):
// the frame rate gathered over a report window whose length is the server
// parameter "FPS_report_window_length", reported at the window's end as a
// cFPSStatEvent; and the running time added to the telemetry state
// "PlayMark" once per window of "PlayMark_report_window_length" seconds (10
// at the least). Each module follows its parameter's change event.
#include "TOV_GUI/Events/MetricStatistics.h"
#include "base/qvtypes.h"

class cFPSStatModule : public cMetricStatModule {
public:
    static constexpr int kCategoryCount = 7;
    struct sFPSCategory {
        Qv::s32 index = 0;
        long long frames = 0;
        float threshold = 0.0f;
    };

    cFPSStatModule() { ResetFPSCategory(); }
    ~cFPSStatModule() override;
    cFPSStatModule(const cFPSStatModule&) = delete;
    cFPSStatModule& operator=(const cFPSStatModule&) = delete;

    void OnUpdate(float dt) override;
    // The next frame closes the window, whatever time is left.
    void OnFlush() override { m_TimeLeft = 0.0f; }
    void ResetFPSCategory();
    // A new window length restarts the window and empties the categories;
    // the frames counted so far stay in the next report's average.
    void OnFPSReportWindowChanged(const float& previous, const float& current);

    bool IsInitialised() const { return m_Initialised; }
    const sFPSCategory& GetCategory(int i) const { return m_Categories[i]; }
    float GetTimeLeft() const { return m_TimeLeft; }
    float GetWindowLength() const { return m_WindowLength; }

private:
    Qv::s32 m_FrameCount = 0;
    float m_RateSum = 0.0f;
    float m_TimeLeft = 0.0f;
    float m_WindowLength = 0.0f;
    sFPSCategory m_Categories[kCategoryCount];
};

class cPlayMarkStatModule : public cMetricStatModule {
public:
    static constexpr float kShortestWindow = 10.0f;

    cPlayMarkStatModule() = default;
    ~cPlayMarkStatModule() override;
    cPlayMarkStatModule(const cPlayMarkStatModule&) = delete;
    cPlayMarkStatModule& operator=(const cPlayMarkStatModule&) = delete;

    void OnUpdate(float dt) override;
    void OnPlayMarkReportWindowChanged(const float& previous, const float& current);

    bool IsInitialised() const { return m_Initialised; }
    float GetWindowLength() const { return m_WindowLength; }

private:
    float m_WindowLength = 0.0f;
    float m_TimeLeft = 0.0f;
    float m_Accumulated = 0.0f;
};

// Adds the two modules to the metric statistics, frame rate first; once per
// process (a second call adds nothing).
void InstallMetricStatModules();
