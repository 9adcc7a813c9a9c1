#pragma once
// Stand-in of the ball tracker until it exists: made by the table flow object
// for a table whose id the telemetry lists, with the telemetry's segment
// length as its capacity; it records nothing.
#include "Standins/LogicStandins.h"

class BallTracker : public BallTrackerInterface {
public:
    // Recorded as "BallTracker <capacity>".
    explicit BallTracker(int capacity);
    void Initialize(FRTable*) override {}
    void Process() override {}
    void OnGameEnd() override {}

    int m_Capacity;
};
