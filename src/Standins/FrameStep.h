#pragma once
// Stand-ins of the services the frame step runs once per frame that do not
// exist yet: the metric statistics, the GUI skins' step and the remote data
// package's update. Each only counts its calls (nothing is allocated per
// frame), so tests can see that the step reached them.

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

// The remote data package (the global gVOZHandler): its update of a frame.
class VOZHandler {
public:
    void Update(float dt);

    int updates = 0;
};

extern VOZHandler gVOZHandler;
