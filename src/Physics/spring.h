#pragma once
// AnimatedSpring: the rigid body of a spring-loaded part whose shape comes
// from an animation, such as a plunger. Its pose is one point of the
// animation, its position a single number (a fraction of the animation's
// duration). Raising the target position moves the spring there at once;
// lowering it releases the spring, which travels back with a constant
// acceleration while building up a speed that it hands to the balls it
// touches as its linear velocity along the spring node's x axis. Each
// sub-step the body poses its node from the animation and takes its matrix
// from the node, so the ball meets the animated geometry.
#include "Physics/rigidbody.h"

namespace Qv {
class Animatable;
} // namespace Qv

namespace Physics {

// What an animated spring needs of the animation player that shapes it. The
// table's animation player implements it over its animation instance.
class SpringAnimation
{
public:
    virtual ~SpringAnimation();
    // The animation's duration in seconds: its length divided by its time scale.
    virtual float getDuration() const = 0;
    // The first of the animation's channels that drives the parameter of the
    // target; -1 when there is none.
    virtual int findChannel(const Qv::Animatable &target, int parameter) const = 0;
    // Applies that channel to the target at the time in seconds (the spring's
    // animation time).
    virtual void applyChannel(int channel, float time, Qv::Animatable &target, int parameter) = 0;
    // Shows the whole animation at the time in seconds, as a pose: no clip
    // plays, every channel is applied (a looping animation takes the time
    // modulo its duration) and the player's pose counts as changed.
    virtual void showPose(float seconds) = 0;
};

} // namespace Physics

class AnimatedSpring : public Physics::ProcessableRigidBody
{
public:
    AnimatedSpring();

    void setAnimationPlayer(Physics::SpringAnimation &player) { m_animationPlayer = &player; }
    // At rest at position 0, target 0.
    void initialize();
    // A target above the position moves the spring there at once, still; a
    // lower one is reached by travelling in process.
    void setTargetPosition(float target);

    // The record is six big-endian floats (strength, acceleration, target
    // position, position, speed, travel speed) in place of the body record;
    // loading shows the loaded pose at once.
    void loadState(Physics::Scene &scene, Qv::InputStream &stream) override;
    void saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const override;
    bool checkState(const Physics::Scene &scene, Physics::SnapshotReader &reader) const override;
    // Finds the channel that drives the body's node (parameter 0).
    void postInitialize() override;
    void reset() override;
    void process(float h) override;
    // Poses the animation player at the position.
    void actualize() override;

    // The animation's time of the position, seconds.
    float getAnimationTime() const;

    Physics::SpringAnimation *m_animationPlayer = nullptr;
    // Speed gained per second of travel, per square root of the acceleration.
    float m_strength = 0.0f;
    // Of the travel towards a lower target, positions per second squared.
    float m_acceleration = 0.0f;
    float m_targetPosition = 0.0f;
    // Its world x axis gives the direction of the speed.
    Qv::Fp::Transformable *m_springNode = nullptr;
    float m_position = 0.0f;
    // Handed to the balls along the spring node's x axis, m/s.
    float m_speed = 0.0f;
    // Rate of change of the position while travelling.
    float m_travelSpeed = 0.0f;
    // The player's channel that drives the body's node; -1 for none.
    int m_channel = -1;
};
