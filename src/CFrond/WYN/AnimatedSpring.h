#pragma once
// "AnimatedSpring": a spring-loaded part of the playfield (a plunger, a
// kicker arm) whose visible motion is an animation and whose body moves with
// it. The logic sets a target position, a fraction of the animation of its
// "mecha" object: a higher target is taken at once, a lower one is reached by
// travelling with the constant acceleration "accleration" while the body's
// push along its node's x axis grows with "strength"; the body poses the
// animation where it stands. A reset leaves the spring where it is.
//
// Table data never stops the table: without "mecha" (or without its model
// node) the spring logs one line and does nothing; an "accleration" that is
// not a positive number keeps the one it had (16 at the start), with one
// log line.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"

class AnimatedSpring;
class FRAnimation;

class FRAnimatedSpring : public FRResourceTarget {
    FR_NODE(FRAnimatedSpring, FRResourceTarget);

    ~FRAnimatedSpring() override;

    // Makes the body on the node "geometry", posed by mecha's player, at
    // position 0.
    void InitializeGeometry() override;
    void DestroyGeometry() override;

    void OnsetTargetPosition(const float& position);
    // Stored, and given to the body.
    void OnsetStrength(const float& value);
    void OnsetAcceleration(const float& value);

    static constexpr float kDefaultAcceleration = 16.0f;

    AnimatedSpring* GetBody() const { return body; }

    FRStr geometry;
    float strength = 4.0f;
    float accleration = kDefaultAcceleration;
    FRAnimation* mecha = nullptr;

private:
    // True for a usable acceleration; otherwise one log line saying the
    // kept value.
    bool AcceptAcceleration(float value, float kept);

    AnimatedSpring* body = nullptr;
};
