#pragma once
// Stand-in of the service the frame step runs once per frame that does not
// exist yet: the metric statistics. It only counts its calls (nothing is
// allocated per frame), so tests can see that the step reached it.

// The metric statistics (a singleton): the frame time of every frame.
class cMetricStat {
public:
    static cMetricStat& Get();
    void OnUpdate(float dt);
    // Sends the statistics collected so far (counted here).
    void OnFlush() { ++flushes; }

    int updates = 0;
    double seconds = 0.0;
    int flushes = 0;
};
