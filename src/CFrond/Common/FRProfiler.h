#pragma once
// FRProfiler: the bracket the engine puts around its loaders, lifecycle
// phases and the savegame hash. Start notes the host time and a label, Stop
// ends the measurement; nothing is reported or written. Each thread keeps
// its own measurement (the loader thread and the main thread both run
// engines).

class FRProfiler {
public:
    // Notes the host's time (0 while there is no host interface) and the
    // label, and marks the measurement running.
    static void Start(const char* label, bool unused = false);
    // Marks the measurement stopped.
    static void Stop(const char* label = nullptr, int count = 0);

    static bool IsRunning();
    static const char* GetLabel();
    static float GetStartTime();
};

// Start at construction, Stop at the end of the scope.
class FRProfileScope {
public:
    explicit FRProfileScope(const char* label, const char* stopLabel = nullptr, int count = 0)
        : m_StopLabel(stopLabel), m_Count(count)
    {
        FRProfiler::Start(label);
    }
    ~FRProfileScope() { FRProfiler::Stop(m_StopLabel, m_Count); }
    FRProfileScope(const FRProfileScope&) = delete;
    FRProfileScope& operator=(const FRProfileScope&) = delete;

    void SetCount(int count) { m_Count = count; }

private:
    const char* m_StopLabel;
    int m_Count;
};
