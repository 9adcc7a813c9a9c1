#pragma once
// The ball-registration list: logic balls waiting for their physics ball,
// and the number of physics balls made so far. A ball is made only when
// every lower index has its own, so the physics balls come in index order
// whatever the order of the logic file (ball i gets mask bit 1 << i).
#include "base/fixedarrays.h"

class FRBall;

class BallRegistrationList {
public:
    // Appends the ball and makes every physics ball now due.
    void Add(FRBall* ball);
    // Makes the physics ball of every waiting ball whose index is next, in
    // index order, until the list is empty or the next index is missing.
    void RegisterDue();
    // No ball waiting, none made (a new logic graph).
    void Clear();
    int Registered() const { return next; }
    // Whether the ball still waits (an index above a gap).
    bool IsPending(const FRBall* ball) const;

private:
    Qv::DynamicArray<FRBall*> pending;
    int next = 0;
};
