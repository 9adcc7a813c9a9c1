/*
 * Steps a ball simulation through one frame at a time. Registration sorts pointers into one array
 * per kind of object and raises change flags, and the next reset sees the flags and rebuilds the
 * joint body list, the sensor records and the balls' candidate arrays. Reset also lists the active
 * balls and the free ones, those not on a spline. The coarse pass then gathers, once per frame,
 * the bodies and sensors each listed ball could reach, and the sub-steps narrow these to near
 * candidates, contacts and sensor mask bits. Within a sub-step the bodies move before the balls,
 * contacts are resolved after both, and sensors are tested last.
 */
#include "Physics/scene.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "Physics/ballspline.h"
#include "Physics/nodes.h"
#include "Physics/sensor.h"
#include "scene/space.h"

namespace Physics {

using Qv::Point3_float;
using Qv::s32;
using Qv::Vector3_float;

namespace {

// Room for a frame's contacts of a body that records them: a ball held on a
// flipper touches it about once a sub-step, so a frame of the default
// sub-steps stays within this and recording allocates nothing.
constexpr s32 kReservedContacts = 32;

// Empties the body's list of this frame's contacts, keeping its storage.
void clearContacts(RigidBodyBase &body)
{
    body.m_contacts.removeAll();
    // A registration speed of FLT_MAX marks a body that records no contacts, so it gets no
    // storage.
    if (body.m_registrationSpeed < FLT_MAX && body.m_contacts.getCapacity() < kReservedContacts)
        body.m_contacts.reserve(kReservedContacts);
}

} // namespace

Scene::Scene()
{
    // Each material starts with its own index as particle slot, so material 5 uses slot 5 until
    // something changes it.
    for (int i = 0; i < materialCount; ++i)
        m_materials[i].particleSlot = i;
    m_materials[0].restitution = -1.0f;
    m_materials[1].restitution = -1.0f;
    m_materials[1].staticFriction = 0.0f;
    m_materials[1].kineticFriction = 0.0f;
}

Scene::~Scene() = default;

// --- registration

bool Scene::add(Ball &ball)
{
    // The index is the ball's position in m_balls and also its bit number: the third ball has
    // index 2 and mask 1 << 2 = 4. Refusing index 32 keeps the shift inside 32 bits and keeps
    // m_coarseBalls, which has maximumBalls entries, large enough for the free balls.
    const s32 index = m_balls.getCount();
    if (index >= maximumBalls)
        return false;
    ball.m_maskBit = 1u << index;
    m_balls.add(&ball);
    m_changeFlags |= ballsChanged;
    return true;
}

// Gives a newcomer the nudge in force now, since the setters only reach bodies already registered.
// The flags make the next reset rebuild m_allBodies; until then the coarse pass does not see the
// body.
void Scene::addBody(RigidBodyBase &body)
{
    body.m_additionalPosition = m_additionalPosition;
    body.m_additionalVelocity = m_additionalVelocity;
    m_changeFlags |= ballsChanged | bodiesChanged;
}

void Scene::add(RigidBody &body)
{
    // The null test must come first because the material test reads the shape. coarseProcess later
    // uses m_collidable of each active body without asking again, so a registered body has to keep
    // its shape.
    if (!body.m_collidable || body.m_collidable->hasNoPhysicsOrSensorMaterial())
        return;
    m_staticBodies.add(&body);
    addBody(body);
}

void Scene::add(ProcessableRigidBody &body)
{
    if (!body.m_collidable || body.m_collidable->hasNoPhysicsOrSensorMaterial())
        return;
    m_processableBodies.add(&body);
    addBody(body);
}

void Scene::add(ResponsiveRigidBody &body)
{
    if (!body.m_collidable || body.m_collidable->hasNoPhysicsOrSensorMaterial())
        return;
    m_responsiveBodies.add(&body);
    // Needed here because setGravity returns early for an unchanged value and would never bring
    // this body up to date.
    body.setGravity(m_gravity);
    addBody(body);
}

void Scene::add(Effector &effector)
{
    // Every pass reads a body's shape: a body without one cannot take part.
    if (!effector.m_collidable)
        return;
    m_effectors.add(&effector);
    addBody(effector);
}

void Scene::add(Sensor &sensor)
{
    if (!sensor.m_collidable)
        return;
    // The split decides how the shape is used later: sphere sensors are read as Sphere in reset,
    // and the others are cast to Mesh without a check in coarseProcess. A shape that is not a
    // sphere must therefore be a Mesh.
    if (sensor.m_collidable->isSphere())
        m_sphereSensors.add(&sensor);
    else
        m_meshSensors.add(&sensor);
    sensor.m_previousMask = 0;
    sensor.m_currentMask = 0;
    m_changeFlags |= sensorsChanged;
}

void Scene::add(WireSensor &sensor)
{
    // No change flag is raised, because no candidate or record array is sized by the wire sensors:
    // processA walks this list directly.
    m_wireSensors.add(&sensor);
    sensor.m_previousMask = 0;
    sensor.m_currentMask = 0;
    sensor.m_deflectionStep = 0;
    sensor.m_additionalPosition = m_additionalPosition;
}

void Scene::add(PointMagnet &magnet) { m_pointMagnets.add(&magnet); }

void Scene::add(BallSpline &rail) { m_rails.add(&rail); }

void Scene::setGravity(Vector3_float gravity)
{
    if (gravity.x == m_gravity.x && gravity.y == m_gravity.y && gravity.z == m_gravity.z)
        return;
    m_gravity = gravity;
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        body->setGravity(gravity);
}

void Scene::setAdditionalPosition(Vector3_float position)
{
    // The scene keeps its own copy because the coarse and near passes add the nudge to body
    // positions themselves; the body matrices read there do not contain it.
    m_additionalPosition = position;
    for (RigidBody *body : m_staticBodies)
        body->m_additionalPosition = position;
    for (ProcessableRigidBody *body : m_processableBodies)
        body->m_additionalPosition = position;
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        body->m_additionalPosition = position;
    for (Effector *body : m_effectors)
        body->m_additionalPosition = position;
    for (WireSensor *sensor : m_wireSensors)
        sensor->m_additionalPosition = position;
}

void Scene::setAdditionalVelocity(Vector3_float velocity)
{
    m_additionalVelocity = velocity;
    for (RigidBody *body : m_staticBodies)
        body->m_additionalVelocity = velocity;
    for (ProcessableRigidBody *body : m_processableBodies)
        body->m_additionalVelocity = velocity;
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        body->m_additionalVelocity = velocity;
    for (Effector *body : m_effectors)
        body->m_additionalVelocity = velocity;
}

void Scene::postInitialize()
{
    for (ProcessableRigidBody *body : m_processableBodies)
        body->postInitialize();
}

// --- the frame

s32 Scene::getSubStepCount(float dt, float maximumSubStep)
{
    // Rounding up keeps each sub-step at or below the maximum: a frame of 0.0167 s with 0.0012 s
    // gives 13.9, so 14 sub-steps of about 0.00119 s.
    const float n = std::ceil(dt / maximumSubStep);
    // Written as a negation so that a NaN quotient also gives 0, along with zero and negative
    // frames.
    if (!(n >= 1.0f))
        return 0;
    // Saturated rather than undefined for absurd frame times.
    if (n >= 2147483520.0f)
        return INT_MAX;
    return static_cast<s32>(n);
}

s32 Scene::stepFrame(float dt, float maximumSubStep)
{
    // The order matters: reset builds the ball lists and sensor records that the coarse pass
    // reads, and the coarse pass fills the candidates that the sub-steps read. With n = 0 the
    // phases are skipped, but reset, the node update and actualize still run.
    updateRigidBodyVelocitiesAccordingToTransformables(dt);
    reset(false);
    coarseProcess(dt);
    const s32 n = getSubStepCount(dt, maximumSubStep);
    if (n >= 1) {
        const float h = dt / static_cast<float>(n);
        for (s32 k = 0; k < n; ++k) {
            process0(h);
            process1(h);
            process2(h);
            process3(h);
            process4(h);
            process5(h);
            process6(h);
            process7(h);
            process8(h);
            process9(h);
            processA(h);
        }
    }
    // After the sub-steps have advanced the matrices by h at a time, this takes them from the
    // nodes again, so small integration differences do not build up from frame to frame.
    updateRigidBodiesAccordingToTransformables();
    actualize();
    return n;
}

void Scene::restart()
{
    // The nudge is cleared before the bodies are placed, so that nothing afterwards works with an
    // old offset.
    setAdditionalVelocity(Vector3_float(0.0f, 0.0f, 0.0f));
    setAdditionalPosition(Vector3_float(0.0f, 0.0f, 0.0f));
    reset(true);
    updateRigidBodiesAccordingToTransformables();
    actualize();
}

void Scene::updateRigidBodyVelocitiesAccordingToTransformables(float dt)
{
    for (RigidBody *body : m_staticBodies)
        if (body->m_active)
            body->updateVelocitiesAccordingToTransformable_(dt);
    for (Effector *body : m_effectors)
        if (body->m_active)
            body->updateVelocitiesAccordingToTransformable_(dt);
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        if (body->m_active)
            body->updateVelocitiesAccordingToTransformable(dt);
}

void Scene::updateRigidBodiesAccordingToTransformables()
{
    for (RigidBody *body : m_staticBodies)
        if (body->m_active)
            body->setMatrixAccordingToTransformable_();
    for (Effector *body : m_effectors)
        if (body->m_active)
            body->setMatrixAccordingToTransformable_();
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        if (body->m_active)
            body->setMatrixAccordingToTransformable();
}

// Prepares a frame. A partial reset keeps motion and hands this frame's sensor masks on as the
// previous ones; a full reset also stops the node-following bodies, takes balls off their splines
// and forgets both masks.
void Scene::reset(bool full)
{
    const Vector3_float zero(0.0f, 0.0f, 0.0f);
    if (full) {
        for (RigidBody *body : m_staticBodies)
            if (body->m_active) {
                body->m_linearVelocity = zero;
                body->m_angularVelocity = zero;
            }
        for (Effector *body : m_effectors)
            if (body->m_active) {
                body->m_linearVelocity = zero;
                body->m_angularVelocity = zero;
            }
        for (Ball *ball : m_balls) {
            if (m_particleDriver)
                for (EmitterSlot &slot : ball->m_speedEmitters)
                    if (slot.node)
                        m_particleDriver->reset(*slot.node);
            // Must happen before the ball lists are filled below, so that a ball taken off its
            // spline counts as free in this same reset.
            ball->m_spline = nullptr;
            ball->m_gravityFactor = 1.0f;
        }
    }
    for (Ball *ball : m_balls) {
        ball->m_strongestImpactSpeed = 0.0f;
        ball->m_ballContacts.removeAll();
    }
    for (RigidBody *body : m_staticBodies)
        if (body->m_active)
            clearContacts(*body);
    for (ProcessableRigidBody *body : m_processableBodies)
        if (body->m_active) {
            clearContacts(*body);
            body->reset();
        }
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        if (body->m_active) {
            clearContacts(*body);
            body->reset();
            if (full)
                body->restart();
        }
    for (Effector *body : m_effectors)
        if (body->m_active)
            clearContacts(*body);
    for (Sensor *sensor : m_sphereSensors) {
        // Moving current to previous lets a reader tell entering from staying: a ball with bit 4
        // that touched last frame leaves previous = 4 and current = 0, and this frame's sub-steps
        // set the bit again if it still touches.
        sensor->m_previousMask = full ? 0 : sensor->m_currentMask;
        sensor->m_currentMask = 0;
    }
    for (Sensor *sensor : m_meshSensors) {
        sensor->m_previousMask = full ? 0 : sensor->m_currentMask;
        sensor->m_currentMask = 0;
    }
    for (WireSensor *sensor : m_wireSensors) {
        sensor->m_previousMask = full ? 0 : sensor->m_currentMask;
        sensor->m_currentMask = 0;
        sensor->m_deflectionStep = 0;
    }
    for (Effector *body : m_effectors)
        if (body->m_active)
            body->reset();
    // Has to run before the loops below, which index the record arrays by sensor number: a sensor
    // added since the last reset has no record until makeClean resizes them.
    if (m_changeFlags)
        makeClean();
    for (s32 i = 0; i < m_sphereSensors.getCount(); ++i) {
        const Sensor &sensor = *m_sphereSensors[i];
        SensorRecord &record = m_sphereSensorRecords[i];
        // The position is read once per frame, so a sensor stands still during the sub-steps even
        // if its node moves. A registered sensor needs a node here.
        record.centre = getNodeWorldPosition(*sensor.m_transformable);
        record.radius = static_cast<const Sphere *>(sensor.m_collidable)->m_radius;
    }
    for (s32 i = 0; i < m_meshSensors.getCount(); ++i) {
        const Sensor &sensor = *m_meshSensors[i];
        SensorRecord &record = m_meshSensorRecords[i];
        record.centre = getNodeWorldPosition(*sensor.m_transformable);
        record.radius = sensor.m_collidable->m_boundingRadius;
    }
    m_freeBalls.removeAll();
    m_activeBalls.removeAll();
    // A ball on a spline is active but not free: it is still tested against sensors, but the
    // coarse and near passes give it no bodies.
    for (Ball *ball : m_balls)
        if (ball->m_active) {
            m_activeBalls.add(ball);
            if (!ball->m_spline)
                m_freeBalls.add(ball);
        }
}

void Scene::giveBallsCandidateArrays()
{
    // Sized for the worst case, a ball near everything at once. Each body or sensor is added at
    // most once per filling, and the lists are emptied before they are filled again.
    const s32 bodies = m_allBodies.getCount();
    for (Ball *ball : m_balls) {
        ball->m_nearCandidates.allocate(bodies);
        ball->m_coarseCandidates.allocate(bodies);
        ball->m_sphereSensorCandidates.allocate(m_sphereSensors.getCount());
        ball->m_meshSensorCandidates.allocate(m_meshSensors.getCount());
    }
}

void Scene::makeClean()
{
    // This block comes before the ball block because giveBallsCandidateArrays takes its size from
    // m_allBodies, which must already be rebuilt. The order of the four loops is also the order in
    // which bodies enter a ball's candidate lists.
    if (m_changeFlags & bodiesChanged) {
        m_changeFlags &= ~bodiesChanged;
        m_allBodies.removeAll();
        m_allBodies.reserve(m_staticBodies.getCount() + m_processableBodies.getCount() +
                            m_responsiveBodies.getCount() + m_effectors.getCount());
        for (RigidBody *body : m_staticBodies)
            m_allBodies.add(body);
        for (ProcessableRigidBody *body : m_processableBodies)
            m_allBodies.add(body);
        for (ResponsiveRigidBody *body : m_responsiveBodies)
            m_allBodies.add(body);
        for (Effector *body : m_effectors)
            m_allBodies.add(body);
        giveBallsCandidateArrays();
    }
    if (m_changeFlags & ballsChanged) {
        m_changeFlags &= ~ballsChanged;
        giveBallsCandidateArrays();
        const s32 balls = m_balls.getCount();
        // A ball holds at most one contact per other ball: sized here, a
        // frame never grows the lists.
        for (Ball *ball : m_balls)
            ball->m_ballContacts.reserve(balls);
        m_freeBalls.reserve(balls);
        m_activeBalls.reserve(balls);
    }
    if (m_changeFlags & sensorsChanged) {
        m_changeFlags &= ~sensorsChanged;
        // One record per sensor at the same index; reset fills in the values right after this.
        m_sphereSensorRecords.resize_tight(m_sphereSensors.getCount());
        m_meshSensorRecords.resize_tight(m_meshSensors.getCount());
        for (Ball *ball : m_balls) {
            ball->m_sphereSensorCandidates.allocate(m_sphereSensors.getCount());
            ball->m_meshSensorCandidates.allocate(m_meshSensors.getCount());
        }
    }
}

namespace {

// The list of the grid cell that holds the local point, or null when the
// point lies outside the grid.
const Qv::u16 *findCell(const Point3_float &local, const Point3_float &origin, float inverseCellSize,
                        const s32 *counts, const Qv::u16 *const *cells)
{
    s32 index[3];
    for (int k = 0; k < 3; ++k) {
        const float g = local[k] - origin[k];
        // The negated comparisons here and below also turn away NaN coordinates, which would
        // otherwise reach the integer conversion.
        if (!(g >= 0.0f))
            return nullptr;
        // Compared as floats, so that no value converts out of range.
        const float cell = g * inverseCellSize;
        // The upper bound is exclusive: with 4 cells, 3.9 falls into cell 3 and 4.0 is outside. As
        // the value is not negative, the conversion rounds down.
        if (!(cell < static_cast<float>(counts[k])))
            return nullptr;
        index[k] = static_cast<s32>(cell);
    }
    // Cells are stored with x running fastest, then y, then z. With counts 4, 3, 2 the cell (1, 2,
    // 1) is entry (1 * 3 + 2) * 4 + 1 = 21 of 24.
    return cells[(index[2] * counts[1] + index[1]) * counts[0] + index[0]];
}

Point3_float toLocal(const Qv::Matrix3x4c_float &m, const Vector3_float &d)
{
    // Projecting on the three axes undoes the rotation, provided the axes are orthonormal. The
    // caller has already subtracted the translation from d.
    return {m.getAxis(0).dot(d), m.getAxis(1).dot(d), m.getAxis(2).dot(d)};
}

} // namespace

void Scene::coarseProcess(float dt)
{
    const s32 freeCount = m_freeBalls.getCount();
    for (s32 i = 0; i < freeCount; ++i) {
        Ball &ball = *m_freeBalls[i];
        // Nudge minus ball position is computed once per ball, so the body loop only adds the
        // body's translation to get the vector from ball to nudged body.
        m_coarseBalls[i].offset = m_additionalPosition - ball.m_position.asVector();
        m_coarseBalls[i].radius = ball.m_radius;
        ball.m_coarseCandidates.removeAll();
    }
    // The distance a ball covers in the whole frame at the speed limit. It widens each reach
    // below, because the candidates found here must serve every sub-step of the frame.
    const float travel = ballSpeedLimit * dt;
    for (RigidBodyBase *body : m_allBodies) {
        if (!body->m_active)
            continue;
        const Vector3_float translation = body->m_matrix.getTranslation().asVector();
        const float bodyReach = travel + body->m_collidable->m_boundingRadius;
        for (s32 i = 0; i < freeCount; ++i) {
            const Vector3_float d = translation + m_coarseBalls[i].offset;
            // Frame travel plus both radii: 0.1 of travel, a body of 0.5 and a ball of 0.03 give
            // 0.63. Comparing squares avoids a square root per pair.
            const float reach = bodyReach + m_coarseBalls[i].radius;
            if (d.lengthSquared() < reach * reach)
                m_freeBalls[i]->m_coarseCandidates.add(body);
        }
    }

    // Sensors within reach of each active ball.
    for (Ball *ball : m_activeBalls) {
        ball->m_sphereSensorCandidates.removeAll();
        ball->m_meshSensorCandidates.removeAll();
    }
    for (s32 s = 0; s < m_sphereSensors.getCount(); ++s) {
        const SensorRecord &record = m_sphereSensorRecords[s];
        for (Ball *ball : m_activeBalls) {
            const float reach = travel + record.radius + ball->m_radius;
            if ((record.centre - ball->m_position).lengthSquared() < reach * reach) {
                // Without the travel, since the sub-steps compare the ball's actual position. The
                // candidate carries the address of the sensor's mask, so a hit is written straight
                // into the sensor.
                const float touch = record.radius + ball->m_radius;
                ball->m_sphereSensorCandidates.add({record.centre, touch * touch, &m_sphereSensors[s]->m_currentMask});
            }
        }
    }
    for (s32 s = 0; s < m_meshSensors.getCount(); ++s) {
        const SensorRecord &record = m_meshSensorRecords[s];
        Sensor &sensor = *m_meshSensors[s];
        const Mesh &mesh = static_cast<const Mesh &>(*sensor.m_collidable);
        for (Ball *ball : m_activeBalls) {
            const float reach = travel + record.radius + ball->m_radius;
            if (!((record.centre - ball->m_position).lengthSquared() < reach * reach))
                continue;
            // Copies the frame's matrix and the grid description, with pointers into the mesh's
            // own arrays, so that the sub-step test need not go through the sensor and its shape.
            // Those arrays must stay in place until the next coarse pass.
            Ball::MeshSensor candidate;
            const float touch = record.radius + ball->m_radius;
            candidate.centre = record.centre;
            candidate.reachSquared = touch * touch;
            candidate.mask = &sensor.m_currentMask;
            candidate.matrix.set(sensor.m_transformable->getWorldMatrix());
            candidate.triangles = mesh.m_triangles.getItems();
            candidate.inverseCellSize = mesh.m_inverseCellSize;
            for (int k = 0; k < 3; ++k)
                candidate.cellCounts[k] = mesh.m_cellCounts[k];
            candidate.gridOrigin = mesh.m_gridOrigin;
            candidate.cells = mesh.m_cells.getItems();
            ball->m_meshSensorCandidates.add(candidate);
        }
    }
}

void Scene::process0(float h)
{
    // Phases 0 to 3 bring the bodies to the end of the sub-step before phase 4 moves the balls, so
    // that contacts compare positions of the same moment.
    for (RigidBody *body : m_staticBodies)
        if (body->m_active)
            body->updateMatrixAccordingToTransformable_(h);
}

void Scene::process1(float h)
{
    for (Effector *body : m_effectors)
        if (body->m_active)
            body->updateMatrixAccordingToTransformable_(h);
}

void Scene::process2(float h)
{
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        if (body->m_active)
            body->process(h);
}

void Scene::process3(float h)
{
    for (ProcessableRigidBody *body : m_processableBodies)
        if (body->m_active)
            body->process(h);
}

void Scene::stepBall(Ball &ball, float h)
{
    // Clearing the pending mark keeps a ball that was switched off from carrying an old request
    // into the contact passes.
    if (!ball.m_active) {
        ball.m_contactPending = 0;
        return;
    }
    ++m_statistics.ballSubSteps;
    // The start of the sub-step is saved before update moves the ball.
    ball.m_previousPosition = ball.m_position;
    ball.m_previousOrientation = ball.m_orientation;
    ball.update(h, m_gravity);
    ball.actualizeForParticleSystem();

    // Speed lost per second: a + b s + c s^2; a ball slower than one
    // sub-step's loss stops exactly.
    const float *ad = ball.m_angularDamping;
    const float spin = ball.m_angularVelocity.length();
    // The loss is worked out from the old speed and applied as a scale, so the direction stays.
    // With coefficients 0.1, 0.2, 0.05, a speed of 2 and h = 0.001 the loss is 0.7 * 0.001,
    // leaving 1.9993. The test for a speed above 0 also guards the division.
    const float newSpin = spin - (ad[0] + ad[1] * spin + ad[2] * spin * spin) * h;
    if (newSpin < 1e-8f || !(spin > 0.0f))
        ball.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    else
        ball.m_angularVelocity *= newSpin / spin;
    const float *ld = ball.m_linearDamping;
    const float speed = ball.m_velocity.length();
    float newSpeed = speed - (ld[0] + ld[1] * speed + ld[2] * speed * speed) * h;
    if (newSpeed < 1e-8f || !(speed > 0.0f)) {
        ball.m_velocity = Vector3_float(0.0f, 0.0f, 0.0f);
        newSpeed = 0.0f;
    } else {
        ball.m_velocity *= newSpeed / speed;
    }

    if (m_particleDriver)
        for (EmitterSlot &slot : ball.m_speedEmitters) {
            // The first empty slot ends the walk, so the slots in use must come first.
            if (!slot.node)
                break;
            if (newSpeed > slot.threshold)
                m_particleDriver->processEmitting(*slot.node, h);
        }
    // The spline and then the constraints act on the damped motion, before any contact is looked
    // for.
    if (ball.m_spline)
        ball.applySpline_(m_additionalPosition, m_materials);
    for (int k = 0; k < ball.m_constraintCount; ++k)
        ball.m_constraints[k]->apply(ball);
    ball.m_contactPending = 1;
    // Emptied for each active ball, but process5 refills only the free ones, so a ball on a spline
    // goes without near bodies.
    ball.m_nearCandidates.removeAll();
}

void Scene::process4(float h)
{
    for (Ball *ball : m_balls)
        stepBall(*ball, h);
}

void Scene::process5(float)
{
    for (Ball *ball : m_freeBalls) {
        // The ball is shifted back by the nudge instead of shifting each body forward; the
        // distance is the same. This runs after phase 4 so that it sees the ball's new position.
        const Vector3_float p = ball->m_position.asVector() - m_additionalPosition;
        for (RigidBodyBase *body : ball->m_coarseCandidates) {
            const Vector3_float d = p - body->m_matrix.getTranslation().asVector();
            if (d.lengthSquared() < body->m_nearReachSquared)
                ball->m_nearCandidates.add(body);
        }
    }
}

void Scene::process6(float h)
{
    // A pass that resolves nothing ends the loop early, since another pass would find the same
    // state.
    for (s32 k = 0; k < m_snappingIterations; ++k)
        if (!doIteration(h, 1.0f))
            break;
}

void Scene::process7(float h)
{
    for (Ball *ball : m_balls) {
        if (!ball->m_active)
            continue;
        // The mask selects balls by their bits: a magnet with mask 5 acts on the first and third
        // ball only.
        for (PointMagnet *magnet : m_pointMagnets)
            if (magnet->m_ballMask & ball->m_maskBit)
                magnet->update(h, *ball);
        // Gravity joins the velocity between the two contact phases, so the speed it adds towards
        // a surface is met by phase 8, whose restitution switch is 0. With gravity 9.81 and h =
        // 0.0012 that is about 0.0118 per sub-step.
        ball->m_velocity += m_gravity * h * ball->m_gravityFactor;
        // Phase 6 may have settled the ball, but its velocity has just changed, so phase 8 must
        // look at it again.
        ball->m_contactPending = 1;
    }
}

void Scene::process8(float h)
{
    for (s32 k = 0; k < m_bluntIterations; ++k)
        if (!doIteration(h, 0.0f))
            break;
}

void Scene::process9(float)
{
    for (s32 k = 0; k < m_separationIterations; ++k)
        if (!doSeparationIteration())
            break;
}

void Scene::testSensors(Ball &ball)
{
    // Bits are only set here, never cleared, so a touch in a single sub-step counts for the whole
    // frame.
    const Qv::u32 bit = ball.m_maskBit;
    for (const Ball::SphereSensor &candidate : ball.m_sphereSensorCandidates)
        if ((ball.m_position - candidate.centre).lengthSquared() < candidate.reachSquared)
            *candidate.mask |= bit;
    for (const Ball::MeshSensor &candidate : ball.m_meshSensorCandidates) {
        // A ball already noted this frame needs no further triangle tests. The distance check
        // after it turns away most of the remaining work before the transform.
        if (*candidate.mask & bit)
            continue;
        if (!((ball.m_position - candidate.centre).lengthSquared() < candidate.reachSquared))
            continue;
        const Point3_float local = toLocal(candidate.matrix, ball.m_position - candidate.matrix.getTranslation());
        const Qv::u16 *list =
            findCell(local, candidate.gridOrigin, candidate.inverseCellSize, candidate.cellCounts, candidate.cells);
        if (!list)
            continue;
        // The first entry of a cell list is its length and the triangle indices follow: 2, 7, 9
        // means triangles 7 and 9. Only the cell holding the ball's centre is searched, so a
        // triangle can be hit only from cells that list it.
        for (s32 k = 1; k <= list[0]; ++k)
            if (candidate.triangles[list[k]].hasContact(local, ball.m_radius)) {
                *candidate.mask |= bit;
                break;
            }
    }
}

void Scene::processA(float)
{
    for (Ball *ball : m_balls) {
        if (!ball->m_active) {
            ball->m_rollingHoldCount = 0;
            continue;
        }
        // While no rolling sound is requested, the hold runs down by one per sub-step and stops at
        // 0.
        if (ball->m_rollingSound == -1 && ball->m_rollingHoldCount > 0)
            --ball->m_rollingHoldCount;
        // Applied a second time because the contact and separation phases may have moved the ball
        // since phase 4. It comes before the sensor tests so that they see the corrected position.
        if (ball->m_spline)
            ball->applySpline_(m_additionalPosition, m_materials);
        for (int k = 0; k < ball->m_constraintCount; ++k)
            ball->m_constraints[k]->apply(*ball);
        testSensors(*ball);
    }
    for (WireSensor *sensor : m_wireSensors)
        for (Ball *ball : m_balls)
            if (ball->m_active && !(sensor->m_currentMask & ball->m_maskBit) && sensor->update(*ball))
                sensor->m_currentMask |= ball->m_maskBit;
}

void Scene::actualize()
{
    // Inactive balls are included here, unlike the bodies below. Static bodies and effectors are
    // absent because they take their place from their nodes.
    for (Ball *ball : m_balls)
        ball->actualize();
    for (ProcessableRigidBody *body : m_processableBodies)
        if (body->m_active)
            body->actualize();
    for (ResponsiveRigidBody *body : m_responsiveBodies)
        if (body->m_active)
            body->RigidBodyBase::actualize();
    for (WireSensor *sensor : m_wireSensors)
        sensor->actualize();
}

void Scene::preSfx()
{
    // stepFrame does not call this, so the owner must, before the sub-steps raise new requests.
    // The value -1 stands for no sound, and processA relies on it to count down the rolling hold.
    for (Ball *ball : m_balls) {
        if (!ball->m_active)
            continue;
        ball->m_collisionVolume = 0.0f;
        ball->m_collisionSound = -1;
        ball->m_rollingSound = -1;
        ball->m_rollingVolume = 0.0f;
        ball->m_rollingNormalSpeed = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// Ball-pair collision sounds

bool Scene::addBallSfx(int a, int b, Sfx sound)
{
    const int capacity = int(sizeof(BallPairProperties::sounds) / sizeof(Sfx));
    BallPairProperties &first = ballPair(a, b);
    BallPairProperties &second = ballPair(b, a);
    // Both lists are checked before either is written, so a refusal leaves no half-made entry. For
    // the pair (1, 2) these are entries 1 + 4 * 2 = 9 and 2 + 4 * 1 = 6.
    if (first.soundCount >= capacity || second.soundCount >= capacity)
        return false;
    first.sounds[first.soundCount++] = sound;
    // With a equal to b both references name the same entry, and a second append would store the
    // sound twice.
    if (a != b)
        second.sounds[second.soundCount++] = sound;
    return true;
}

namespace {
// Closes the gap by shifting later sounds down, which keeps their order, and stops after one
// match: removing A from A B A C leaves B A C.
void removeFirstSound(BallPairProperties &pair, Sfx sound)
{
    for (int i = 0; i < pair.soundCount; ++i) {
        if (pair.sounds[i] == sound) {
            for (int j = i + 1; j < pair.soundCount; ++j)
                pair.sounds[j - 1] = pair.sounds[j];
            --pair.soundCount;
            return;
        }
    }
}
} // namespace

void Scene::removeBallSfx(int a, int b, Sfx sound)
{
    removeFirstSound(ballPair(a, b), sound);
    // Without this test a pair of equal materials would lose two copies of a sound that was added
    // twice.
    if (a != b)
        removeFirstSound(ballPair(b, a), sound);
}

} // namespace Physics
