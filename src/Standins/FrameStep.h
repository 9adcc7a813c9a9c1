#pragma once
// Stand-ins of the services the frame step runs once per frame that do not
// exist yet: the metric statistics and the GUI skins' step. Each only counts
// its calls (nothing is allocated per frame), so tests can see that the step
// reached them.

// The metric statistics (a singleton): the frame time of every frame.
class cMetricStat {
public:
    static cMetricStat& Get();
    void OnUpdate(float dt);

    int updates = 0;
    double seconds = 0.0;
};

// The GUI skins' step of a sub-step.
void guiSkinProcess();
int guiSkinProcessCount();
