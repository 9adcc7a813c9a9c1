// Contact detection and resolution: the deepest contact of each ball among
// the later balls and the triangles of one grid cell of each near body, and
// the impulses that answer it.
#include "Physics/contact.h"

#include <cmath>

#include "Physics/nodes.h"
#include "Physics/scene.h"
#include "scene/space.h"

namespace Physics {

using Qv::Point3_float;
using Qv::s32;
using Qv::Vector3_float;

// Solves K x = b by cofactors. K is symmetric and stored as its upper triangle by rows (00, 01,
// 02, 11, 12, 22), so six cofactors are enough. The determinant must not be zero. For example, a
// diagonal of 2, 4, 5 with b = (2, 4, 5) has determinant 40 and gives (1, 1, 1).
void mulSInv(float *x, const float *k, Vector3_float b)
{
    const float a00 = k[0], a01 = k[1], a02 = k[2], a11 = k[3], a12 = k[4], a22 = k[5];
    const float c00 = a11 * a22 - a12 * a12;
    const float c01 = a02 * a12 - a01 * a22;
    const float c02 = a01 * a12 - a02 * a11;
    const float c11 = a00 * a22 - a02 * a02;
    const float c12 = a01 * a02 - a00 * a12;
    const float c22 = a00 * a11 - a01 * a01;
    const float determinant = a00 * c00 + a01 * c01 + a02 * c02;
    x[0] = (c00 * b.x + c01 * b.y + c02 * b.z) / determinant;
    x[1] = (c01 * b.x + c11 * b.y + c12 * b.z) / determinant;
    x[2] = (c02 * b.x + c12 * b.y + c22 * b.z) / determinant;
}

// Returns a vector at right angles to d, not of unit length. Crossing with the axis on which d has
// its smallest component keeps the result well away from zero: d = (0, 0, 1) picks the y axis and
// gives (-1, 0, 0).
Vector3_float getUpAcross(const Vector3_float &d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    Vector3_float axis(0.0f, 0.0f, 1.0f);
    if (ax < ay && ax < az)
        axis = Vector3_float(1.0f, 0.0f, 0.0f);
    else if (ax >= ay && ay < az)
        axis = Vector3_float(0.0f, 1.0f, 0.0f);
    return d.cross(axis);
}

namespace {

Qv::Fp::Transformable *slotNode(const Ball &ball, int slot)
{
    // A material whose particle slot is out of range simply has no emitter.
    if (slot < 0 || slot >= materialEmitterSlotCount)
        return nullptr;
    return ball.m_materialEmitters[slot].node;
}

// Sparks along the direction of the relative velocity u at a point.
void emitSparks(ParticleDriver &driver, Qv::Fp::Transformable &node, const Point3_float &point, const Vector3_float &u,
                float dt)
{
    // A zero u would divide by zero here; the callers compare its length with the slot's threshold
    // first.
    const Vector3_float direction = u / u.length();
    Qv::Matrix_float transform;
    transform.loadCamera(point, direction, getUpAcross(direction));
    driver.processEmittingAt(node, dt, transform);
}

// Adds the contact to a ball's list, or replaces the entry with the same
// other ball when the new one approaches faster.
void recordBallContact(Ball &ball, const BallContact &contact)
{
    for (BallContact &entry : ball.m_ballContacts)
        if (entry.other == contact.other) {
            if (contact.approachSpeed > entry.approachSpeed)
                entry = contact;
            return;
        }
    ball.m_ballContacts.add(contact);
}

} // namespace

// The normal points from the ball into the body, so a positive approach speed means the ball is
// moving in. The weight w scales both restitution and gravity, and at 0 it also mutes the
// collision sound. The kicking bodies call this first and add their kick to the velocity it
// leaves.
void resolveStaticContact(RigidBodyBase &, Scene &scene, Contact &c, float h, float w)
{
    Ball &b = *c.ball;
    const MaterialProperties &m = *c.material;
    const float s = c.approachSpeed;

    // 1. The frame's strongest impact.
    if (b.m_strongestImpactSpeed < s)
        b.m_strongestImpactSpeed = s;

    // 2. The loudest collision sound of the frame.
    if (w != 0.0f && s > m.soundMinimumSpeed && m.contactSoundCount >= 1) {
        float volume = m.soundMinimumVolume + (s - m.soundMinimumSpeed) * m.soundVolumeSlope;
        if (volume > 1.0f)
            volume = 1.0f;
        if (volume > b.m_collisionVolume) {
            const int count = m.contactSoundCount < 16 ? m.contactSoundCount : 16;
            // The draw is made only for a sound that beats the one held, so how often the scene's
            // generator is used depends on the order of the contacts.
            b.m_collisionSound = m.contactSounds[scene.m_random.getU16(static_cast<Qv::u16>(count - 1))];
            b.m_collisionVolume = volume;
            b.m_collisionPosition = c.point;
        }
    }

    // 3. The rolling sound, from the contact pressed hardest.
    if (m.rollingSound != -1 && s < m.rollingMaximumNormalSpeed && c.normal.y < m.rollingMaximumNormalY) {
        const float vn = b.m_velocity.dot(c.normal);
        const float vt = (b.m_velocity - c.normal * vn).length();
        if (vt > m.rollingMinimumSpeed) {
            // Refreshed by each contact that rolls fast enough, even when another contact keeps
            // the sound.
            b.m_rollingHoldCount = m.rollingHoldCount;
            if (vn > b.m_rollingNormalSpeed) {
                b.m_rollingSound = m.rollingSound;
                b.m_rollingNormalSpeed = vn;
                const float volume = (vt - m.rollingMinimumSpeed) * m.rollingVolumeSlope;
                b.m_rollingVolume = volume < m.rollingMaximumVolume ? volume : m.rollingMaximumVolume;
                const float pitch = m.rollingPitchOffset + vt * m.rollingPitchSlope;
                b.m_rollingPitch = pitch < 0.0f ? pitch : 0.0f;
            }
        }
    }

    // 4. The impulse per unit mass that stops all sliding at the point and
    // reverses the normal speed by the restitution.
    const Vector3_float r = c.point - b.m_position;
    const float k = b.m_spinFactor;
    const float e = m.restitution * w * b.m_restitutionFactor;
    // Maps an impulse p to the change of velocity at the contact point, p + k (r x p) x r, in the
    // order mulSInv expects. For a contact straight below with k times r squared = 2.5, a sideways
    // impulse of 1 changes the sliding speed by 3.5, while a vertical one of 1 changes the normal
    // speed by 1.
    const float matrix[6] = {
        1.0f + k * (r.y * r.y + r.z * r.z), -k * r.x * r.y, -k * r.x * r.z, 1.0f + k * (r.x * r.x + r.z * r.z),
        -k * r.y * r.z, 1.0f + k * (r.x * r.x + r.y * r.y),
    };
    // The change wanted at the point: all sliding gone and the normal speed s turned into -e s.
    // With s = 2 and e = 0.5 the normal speed goes from 2 to -1.
    const Vector3_float target = -(c.relativeVelocity + c.normal * (e * s));
    float p[3];
    mulSInv(p, matrix, target);
    Vector3_float impulse(p[0], p[1], p[2]);

    // 5. Outside the friction cone the contact slides.
    const float pn = impulse.dot(c.normal);
    const float pt = (impulse - c.normal * pn).length();
    // The normal part pn is negative because it pushes the ball out, hence the minus sign. With pn
    // = -3 and a static friction of 0.2, sideways impulses up to 0.6 hold.
    if (pt > -m.staticFriction * pn) {
        Vector3_float t = c.relativeVelocity - c.normal * s;
        const float t2 = t.lengthSquared();
        if (t2 > 1e-20f)
            t = t / std::sqrt(t2);
        // The normal part is -s (1 + e) and friction acts against the slide: s = 2, e = 0.5 and a
        // kinetic friction of 0.1 give 3 outwards and 0.3 backwards.
        impulse = (c.normal + t * m.kineticFriction) * (-s * (1.0f + e));
    }

    // 6.-7. The new velocities, and the sub-step's motion again with them.
    const Vector3_float before = b.m_velocity;
    b.m_velocity += impulse;
    b.m_angularVelocity += r.cross(impulse) * k;
    // Taken before the update, so that the loss of speed tested in step 9 comes from the impulse
    // alone.
    const Vector3_float after = b.m_velocity;
    b.update(h, scene.m_gravity * w);

    ParticleDriver *driver = scene.m_particleDriver;
    if (!driver)
        return;

    // 8. Sparks of the material.
    if (Qv::Fp::Transformable *node = slotNode(b, m.particleSlot)) {
        if (c.relativeVelocity.length() > b.m_materialEmitters[m.particleSlot].threshold)
            emitSparks(*driver, *node, c.point, c.relativeVelocity, h);
    }

    // 9. A hard side impact or a hard landing.
    const float speedBefore = before.length();
    const Vector3_float g = scene.m_gravity;
    // The cosine of the angle between the old velocity and gravity. Above 0.8, within about 37
    // degrees of straight down, the impact counts as a landing, otherwise as a side impact.
    const float alongGravity = (before / speedBefore).dot(g / g.length());
    for (int slot = sideImpactEmitterSlot; slot <= landingEmitterSlot; ++slot) {
        Qv::Fp::Transformable *node = b.m_materialEmitters[slot].node;
        // The threshold is a loss of speed: slowing from 3 to 1 m/s passes a threshold of 1.5.
        if (!node || !(after.length() < speedBefore - b.m_materialEmitters[slot].threshold))
            continue;
        // A burst that still has live particles is left to finish rather than restarted.
        if (driver->getLiveParticleCount(*node) != 0)
            continue;
        if (slot == sideImpactEmitterSlot && alongGravity <= 0.8f) {
            const Vector3_float direction = before / speedBefore;
            markNodeDirty(*node);
            node->m_matrix.loadCamera(c.point, direction, getUpAcross(direction));
            driver->restart(*node);
        } else if (slot == landingEmitterSlot && alongGravity > 0.8f) {
            markNodeDirty(*node);
            // Placed 2 mm off the surface, on the ball's side.
            node->m_matrix.setTranslation(c.point - c.normal * 0.002f);
            driver->restart(*node);
        }
    }
}

// Searches the later balls first, then one grid cell of each near body, and leaves at most one
// candidate of each sort in bc and c. It changes no ball, so both kinds of iteration can use it.
void Scene::getDeepestContact(int i, BallContact &bc, Contact &c)
{
    Ball &ball = *m_balls[i];
    const float r = ball.m_radius;
    bc.other = nullptr;
    // Distances run from the ball's centre to the other surface. At r the two just touch, so only
    // something nearer counts.
    float best = r * r;
    const s32 count = m_balls.getCount();
    // Starting at i + 1 lets a pair be found only from its lower index, so one pass does not
    // answer it twice.
    for (s32 j = i + 1; j < count; ++j) {
        Ball &other = *m_balls[j];
        if (!other.m_active)
            continue;
        const Vector3_float d = other.m_position - ball.m_position;
        const float distanceSquared = d.lengthSquared();
        const float touch = r + other.m_radius;
        if (!(distanceSquared < touch * touch))
            continue;
        const float distance = std::sqrt(distanceSquared);
        // With two radii of 0.0135 and centres 0.025 apart, the gap is 0.0115, an overlap of
        // 0.002.
        const float gap = distance - other.m_radius;
        if (!(gap * gap < best))
            continue;
        const Vector3_float n = d / distance;
        const float s = n.dot(ball.m_velocity - other.m_velocity);
        // Balls that overlap but already move apart are left alone; an impulse would pull them
        // back together.
        if (!(s > 0.0f))
            continue;
        bc.other = &other;
        bc.normal = n;
        bc.distanceSquared = gap * gap;
        bc.approachSpeed = s;
        best = gap * gap;
    }

    c.body = nullptr;
    c.ball = &ball;
    // The body search begins with the distance the ball search ended on, and the callers answer
    // c.body before bc.other.
    c.distanceSquared = best;
    // Takes off the same kind of offset that applySpline_ removes before it enters the rail's
    // frame.
    const Vector3_float p = ball.m_position.asVector() - m_additionalPosition;
    for (RigidBodyBase *body : ball.m_nearCandidates) {
        const Vector3_float d = p - body->m_matrix.getTranslation().asVector();
        if (d.lengthSquared() >= body->m_contactReachSquared)
            continue;
        const Qv::Matrix3x4c_float &m = body->m_matrix;
        const Point3_float local(m.getAxis(0).dot(d), m.getAxis(1).dot(d), m.getAxis(2).dot(d));
        s32 index[3];
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            const float g = local[k] - body->m_gridOrigin[k];
            // Compared as floats, so that no value converts out of range.
            const float cell = g * body->m_inverseCellSize;
            // An offset of 0.13 at 10 cells per metre gives 1.3, cell 1. The loop ends at the
            // first axis outside the grid and leaves later indices unset, so they must not be used
            // then.
            inside = g >= 0.0f && cell < static_cast<float>(body->m_cellCounts[k]);
            if (inside)
                index[k] = static_cast<s32>(cell);
        }
        if (!inside)
            continue;
        // Cells are stored with x running fastest, then y, then z: counts (4, 3, 2) and index (1,
        // 2, 1) give (1 x 3 + 2) x 4 + 1 = 21. The list's first entry is added as its number of
        // triangles.
        const Qv::u16 *list =
            body->m_cells[(index[2] * body->m_cellCounts[1] + index[1]) * body->m_cellCounts[0] + index[0]];
        m_statistics.triangleTests += list[0];
        body->getContact(c, local, list);
    }
    if (c.body) {
        // Done once for the contact that won, since the approach speed is a true speed only along
        // a unit normal.
        c.normal.normalize();
        c.approachSpeed = c.normal.dot(c.relativeVelocity);
    }
}

// Answers a contact of two balls along the line of their centres only, without friction, so
// neither spin changes. Both balls are moved, flagged and given a record of the contact.
void Scene::resolveBallContact(Ball &bi, BallContact &bc, float h, float w)
{
    Ball &bj = *bc.other;
    const Vector3_float n = bc.normal;
    const float s = bc.approachSpeed;
    const float sum = bi.m_radius + bj.m_radius;
    const Point3_float point = bi.m_position + (bj.m_position - bi.m_position) * (bi.m_radius / sum);
    // The mask keeps each material in 0 to 3. The order of the balls matters: materials 1 and 2
    // read entry 9, while 2 and 1 read entry 6.
    const BallPairProperties &pair = m_ballPairs[(bi.m_material & 3) + 4 * (bj.m_material & 3)];
    const float impulse = s * (1.0f + pair.restitution * w);
    // Shares the impulse by inverse mass. For equal masses each ball takes half: s = 2 and a
    // weighted restitution of 0.5 give 3, so each changes by 1.5 and the approach speed goes from
    // 2 to -1.
    const float reducedMass = 1.0f / (bi.m_inverseMass + bj.m_inverseMass);

    // The relative surface velocity before the impulse drives the sparks.
    const Vector3_float u = (bi.m_velocity + bi.m_angularVelocity.cross(point - bi.m_position)) -
                            (bj.m_velocity + bj.m_angularVelocity.cross(point - bj.m_position));

    bi.m_velocity -= n * impulse * bi.m_inverseMass * reducedMass;
    bj.m_velocity += n * impulse * bj.m_inverseMass * reducedMass;
    // Both start again from their previous positions, so the sub-step's motion is replaced, not
    // added to.
    bi.m_position = bi.m_previousPosition + bi.m_velocity * h;
    bj.m_position = bj.m_previousPosition + bj.m_velocity * h;
    // The new positions may touch something else, so both balls have to be examined again.
    bi.m_contactPending = 1;
    bj.m_contactPending = 1;

    if (m_particleDriver) {
        const float speed = u.length();
        Qv::Fp::Transformable *nodeI = slotNode(bi, 32 + (bj.m_material & 3));
        // Slots 32 to 35 are chosen by the other ball's material.
        if (nodeI && speed > bi.m_materialEmitters[32 + (bj.m_material & 3)].threshold)
            emitSparks(*m_particleDriver, *nodeI, point, u, 0.1f);
        Qv::Fp::Transformable *nodeJ = slotNode(bj, 32 + (bi.m_material & 3));
        if (nodeJ && speed > bj.m_materialEmitters[32 + (bi.m_material & 3)].threshold)
            emitSparks(*m_particleDriver, *nodeJ, point, u, 0.1f);
    }

    if (w != 0.0f && pair.soundCount >= 1 && s > pair.soundMinimumSpeed) {
        // Rises in a straight line from the minimum speed: a base of 0.2, speeds of 1 and 5 and s
        // = 3 give 0.2 + 2 / 4 = 0.7.
        float volume =
            pair.soundBaseVolume + (s - pair.soundMinimumSpeed) / (pair.soundFullVolumeSpeed - pair.soundMinimumSpeed);
        if (volume > 1.0f)
            volume = 1.0f;
        // Each ball holds one collision sound, so the quieter ball takes the new one and the
        // louder sound of the other survives.
        Ball &quieter = bi.m_collisionVolume < bj.m_collisionVolume ? bi : bj;
        if (volume > quieter.m_collisionVolume) {
            const int count = pair.soundCount < 16 ? pair.soundCount : 16;
            quieter.m_collisionSound = pair.sounds[m_random.getU16(static_cast<Qv::u16>(count - 1))];
            quieter.m_collisionVolume = volume;
            quieter.m_collisionPosition = quieter.m_position;
        }
    }

    recordBallContact(bi, bc);
    BallContact mirrored = bc;
    mirrored.other = &bi;
    recordBallContact(bj, mirrored);
}

// Resolves at most one contact for each pending ball and returns whether there was any. A resolved
// ball stays pending, because its new motion may meet another surface; the flag is cleared only
// when a search finds nothing.
bool Scene::doIteration(float h, float w)
{
    bool result = false;
    const s32 count = m_balls.getCount();
    for (s32 i = 0; i < count; ++i) {
        Ball &ball = *m_balls[i];
        if (!ball.m_contactPending)
            continue;
        BallContact bc;
        Contact c;
        getDeepestContact(i, bc, c);
        if (c.body) {
            RigidBodyBase &body = *c.body;
            // As unsigned, a negative index becomes huge and falls back to material 0 along with
            // those past the end.
            const int material = static_cast<unsigned>(c.materialIndex) < static_cast<unsigned>(materialCount)
                                     ? c.materialIndex
                                     : 0;
            c.material = &m_materials[material];
            // The body's own function decides the answer, which is how bumpers and slings add
            // their kicks.
            body.m_contactFunction(body, *this, c, h, w);
            if (c.approachSpeed > body.m_registrationSpeed)
                body.m_contacts.add(c);
            ++m_statistics.resolvedContacts;
            result = true;
        } else if (bc.other) {
            resolveBallContact(ball, bc, h, w);
            ++m_statistics.resolvedContacts;
            result = true;
        } else {
            ball.m_contactPending = 0;
        }
    }
    return result;
}

// Pushes overlapping balls apart by position alone and leaves velocities as they are. It uses the
// pending flag as doIteration does, and true means that something was moved.
bool Scene::doSeparationIteration()
{
    bool result = false;
    const s32 count = m_balls.getCount();
    for (s32 i = 0; i < count; ++i) {
        Ball &ball = *m_balls[i];
        if (!ball.m_contactPending)
            continue;
        BallContact bc;
        Contact c;
        getDeepestContact(i, bc, c);
        if (c.body) {
            // Moves the ball back by its depth: a radius of 0.0135 with a surface at 0.0115 gives
            // 0.002 against the normal.
            ball.m_position += c.normal * -(ball.m_radius - std::sqrt(c.distanceSquared));
            result = true;
        } else if (bc.other) {
            Ball &other = *bc.other;
            const float e = ball.m_radius - std::sqrt(bc.distanceSquared);
            // The lighter ball moves farther; equal masses share an overlap of 0.002 as 0.001
            // each.
            const float reducedMass = 1.0f / (ball.m_inverseMass + other.m_inverseMass);
            ball.m_position -= bc.normal * e * ball.m_inverseMass * reducedMass;
            other.m_position += bc.normal * e * other.m_inverseMass * reducedMass;
            ball.m_contactPending = 1;
            // The other ball may have been at rest with its flag cleared, and this push can drive
            // it into something new.
            other.m_contactPending = 1;
            result = true;
        } else {
            ball.m_contactPending = 0;
        }
    }
    return result;
}

} // namespace Physics
