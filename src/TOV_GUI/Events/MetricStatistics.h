#pragma once
// The metric statistics the frame step runs first in every frame, and the
// flushes of the screens and processes that change what the player does.
// The object lives with the screens, the lowest of its callers (the frame
// step and the start-game process are above them); the statistic modules
// are the metric library's, which adds them at start-up (Events/MetricStat.h).
// Without modules (a lower library's program) it only counts its calls, so
// tests can see that the step reached it. Nothing is allocated per frame.

// A statistic module: its share of every frame and of every flush.
class cMetricStatModule {
public:
    virtual ~cMetricStatModule() = default;
    virtual void OnUpdate(float dt) = 0;
    virtual void OnFlush() {}

protected:
    bool m_Initialised = false;
};

// The metric statistics (a singleton): the frame time of every frame.
class cMetricStat {
public:
    static constexpr int kMaxModules = 4;

    static cMetricStat& Get();
    // The frame's time in seconds, handed to every module in the order they
    // were added. A time of 0 or less, or not finite, reaches no module.
    void OnUpdate(float dt);
    // Closes the statistics gathered so far (each module's OnFlush).
    void OnFlush();
    // Adds a module that lives as long as the process; false when all
    // places are taken.
    bool AddModule(cMetricStatModule* module);
    int GetModuleCount() const { return m_ModuleCount; }

    int updates = 0;
    double seconds = 0.0;
    int flushes = 0;

private:
    cMetricStatModule* m_Modules[kMaxModules] = {};
    int m_ModuleCount = 0;
};
