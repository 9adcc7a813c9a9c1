#pragma once
// PendulumBallConstraint: holds a ball at a distance between a minimum and a
// maximum length from a centre, like a ball on a string. The centre is a node
// of the table's model, which the constraint turns towards the ball (the
// string or arm that holds it), or another ball, in which case both balls
// are corrected symmetrically about their midpoint. Within the range the ball
// moves freely; at its ends it slides along the sphere of that length.
//
// Also here: the bounded attaching of constraints to balls (at most four per
// ball).
#include "Physics/ball.h"

namespace Physics {

// Appends the constraint to the ball's list; false, and nothing changes,
// when the ball already holds the most it can.
bool addBallConstraint(Ball &ball, BallConstraint &constraint);
// The same for the scene's ball with the index; false also when the index
// names no ball.
bool addBallConstraint(Scene &scene, int ballIndex, BallConstraint &constraint);
// Removes the constraint from the ball's list, keeping the order of the
// others; false when the ball does not hold it.
bool removeBallConstraint(Ball &ball, BallConstraint &constraint);

// The unit vector across the unit vector n nearest to y: y without its part
// along n, or, when that is too short, one chosen by n's smallest component.
Qv::Vector3_float getPerpendicular(const Qv::Vector3_float &n, const Qv::Vector3_float &y);

} // namespace Physics

class PendulumBallConstraint : public Physics::BallConstraint
{
public:
    // The centre is the node; its local y axis as it is now keeps its roll.
    void setCenter(Qv::Fp::Transformable &node);
    // The centre is the ball (no centre node).
    void setCenter(Physics::Ball &ball);

    void apply(Physics::Ball &ball) override;
    void actualize(Physics::Ball &ball) override;

    Qv::Fp::Transformable *m_centerNode = nullptr;
    Qv::Vector3_float m_referenceAxis{0.0f, 1.0f, 0.0f};
    Physics::Ball *m_centerBall = nullptr;
    // Metres.
    float m_minimumLength = 0.0f;
    float m_maximumLength = 0.0f;

private:
    void applyWithNode(Physics::Ball &ball);
    void applyWithBall(Physics::Ball &ball);
};
