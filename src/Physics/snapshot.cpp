/*
 * Saves the state of a scene as a flat byte record and restores it. Scene::saveState() writes
 * balls, bodies, sensors, magnets and global vectors in a fixed order, with pointers turned into
 * list indices. Loading runs in two passes: SnapshotReader first copies the stream into memory
 * while checking it, then the loadState() methods read that copy. Save, check and load each spell
 * out the same layout by hand, so a change to one needs the same change in the other two. The
 * record carries no object counts, so it fits only a scene with the same lists in the same order.
 */
#include "Physics/snapshot.h"

#include <bit>
#include <cmath>

#include "Physics/ballspline.h"
#include "Physics/collidable.h"
#include "Physics/scene.h"
#include "Physics/sensor.h"
#include "base/inputstream.h"
#include "base/memoryinputstream.h"
#include "base/outputstream.h"
#include "scene/space.h"

namespace Physics {

using Qv::s32;
using Qv::u32;
using Qv::u8;

// --- writers and readers

namespace Snapshot {

void writeU8(Qv::OutputStream &stream, u8 value) { stream.writeSafe(&value, 1); }

void writeU32(Qv::OutputStream &stream, u32 value)
{
    // Low byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01. The
    // checking reader puts the bytes together the same way.
    const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
                         static_cast<u8>(value >> 24)};
    stream.writeSafe(bytes, 4);
}

void writeS32(Qv::OutputStream &stream, s32 value) { writeU32(stream, static_cast<u32>(value)); }

void writeFloat(Qv::OutputStream &stream, float value) { writeU32(stream, std::bit_cast<u32>(value)); }

void writeBeFloat(Qv::OutputStream &stream, float value)
{
    // High byte first, unlike the other writers: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
    const u32 bits = std::bit_cast<u32>(value);
    const u8 bytes[4] = {static_cast<u8>(bits >> 24), static_cast<u8>(bits >> 16), static_cast<u8>(bits >> 8),
                         static_cast<u8>(bits)};
    stream.writeSafe(bytes, 4);
}

void writeTuple(Qv::OutputStream &stream, const Qv::Tuple3_float &t)
{
    writeFloat(stream, t.x);
    writeFloat(stream, t.y);
    writeFloat(stream, t.z);
}

void writeQuaternion(Qv::OutputStream &stream, const Qv::Quaternion_float &q)
{
    writeFloat(stream, q.x);
    writeFloat(stream, q.y);
    writeFloat(stream, q.z);
    writeFloat(stream, q.w);
}

void writeMatrix(Qv::OutputStream &stream, const Qv::Matrix3x4c_float &m)
{
    // The matrix has to stay at twelve floats, 48 bytes, because checkBodyRecord() takes exactly
    // that many.
    for (float f : m.m)
        writeFloat(stream, f);
}

Qv::Point3_float readPoint(Qv::InputStream &stream)
{
    // One read per statement fixes the order x, y, z, which has to mirror writeTuple().
    const float x = stream.fread_float();
    const float y = stream.fread_float();
    const float z = stream.fread_float();
    return {x, y, z};
}

Qv::Vector3_float readVector(Qv::InputStream &stream)
{
    const float x = stream.fread_float();
    const float y = stream.fread_float();
    const float z = stream.fread_float();
    return {x, y, z};
}

Qv::Quaternion_float readQuaternion(Qv::InputStream &stream)
{
    const float x = stream.fread_float();
    const float y = stream.fread_float();
    const float z = stream.fread_float();
    const float w = stream.fread_float();
    return {x, y, z, w};
}

void readMatrix(Qv::InputStream &stream, Qv::Matrix3x4c_float &m)
{
    for (float &f : m.m)
        f = stream.fread_float();
}

} // namespace Snapshot

namespace {

// Only counts what is written to it: the size of a record without the record.
class CountingOutputStream : public Qv::OutputStream
{
public:
    void close() override {}
    // Returns the full count, so a caller that looks at the result sees a complete write.
    s32 writeRaw(const void *, s32 count) override
    {
        m_count += count;
        return count;
    }
    void writeSafe(const void *, s32 count) override { m_count += count; }
    s32 position() const override { return m_count; }

    s32 m_count = 0;
};

} // namespace

// --- the checking reader

SnapshotReader::SnapshotReader(Qv::InputStream &stream) : m_stream(stream) {}

// Appends count bytes of the stream to m_bytes; the other take methods are built on this one and
// decode from the end of the array. Once m_failed is set, further takes are refused. A count of 0
// succeeds without touching the stream, which lets callers pass the size of an empty part.
bool SnapshotReader::take(s32 count)
{
    if (m_failed || count < 0)
        return fail();
    if (count == 0)
        return true;
    const s32 start = m_bytes.getCount();
    m_bytes.resize(start + count);
    if (m_stream.read(m_bytes.getItems() + start, count) != count) {
        // A short read is cut off again, so m_bytes holds only pieces that arrived whole.
        m_bytes.resize(start);
        return fail();
    }
    return true;
}

bool SnapshotReader::takeU8(u8 &value)
{
    if (!take(1))
        return false;
    value = m_bytes.getItems()[m_bytes.getCount() - 1];
    return true;
}

bool SnapshotReader::takeS32(s32 &value)
{
    if (!take(4))
        return false;
    // The address is fetched after take(), since growing the array may move its items.
    const u8 *p = m_bytes.getItems() + m_bytes.getCount() - 4;
    value = static_cast<s32>(u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24));
    return true;
}

bool SnapshotReader::takeCount(s32 &count)
{
    if (!takeS32(count))
        return false;
    return count >= 0 ? true : fail();
}

// Accepts 0 to limit - 1, so a limit of 3 allows 0, 1 and 2, and a limit of 0 allows nothing. The
// value is not handed back; the loader reads it again from the copied bytes and uses it as a list
// index without a further test.
bool SnapshotReader::takeIndex(s32 limit)
{
    s32 index = 0;
    if (!takeS32(index))
        return false;
    return index >= 0 && index < limit ? true : fail();
}

// Takes count floats and refuses NaN and infinity in any of them. Only the first value is returned
// through the pointer, so a caller that needs to test a value takes it by itself with a count of
// 1.
bool SnapshotReader::takeFloats(s32 count, float *first)
{
    if (!take(4 * count))
        return false;
    const u8 *p = m_bytes.getItems() + m_bytes.getCount() - 4 * count;
    for (s32 i = 0; i < count; ++i, p += 4) {
        const float value = std::bit_cast<float>(u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24));
        if (!std::isfinite(value))
            return fail();
        if (i == 0 && first)
            *first = value;
    }
    return true;
}

namespace {

s32 collidableRecordSize(const Collidable *collidable)
{
    if (!collidable)
        return 0;
    // The size is measured by saving the collidable as it is now into a counter. The stored record
    // must therefore come from a collidable that writes the same number of bytes, or everything
    // after it is read from the wrong place. Null gives 0, matching RigidBodyBase::saveState(),
    // which writes nothing for it.
    CountingOutputStream counter;
    collidable->saveState(counter);
    return counter.m_count;
}

template<class T>
s32 indexIn(const Qv::DynamicArray<T *> &list, const void *item)
{
    // A linear search, giving the first match. Saving runs it for every contact, so its cost grows
    // with contacts times list length.
    for (s32 i = 0; i < list.getCount(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

bool checkBallRecord(const Scene &scene, SnapshotReader &reader)
{
    // Every float of the record is a finite number (a ball at NaN leaves
    // the table for good); the size, the masses and the rest thresholds are
    // not negative.
    u8 flag = 0, rail = 0;
    float inverseMass = 0.0f, restSpeed = 0.0f, restSpin = 0.0f;
    // The 13 floats are position 3, orientation 4, velocity 3 and angular velocity 3. The unnamed
    // single float after the rest thresholds is the gravity factor, which may be negative.
    if (!reader.takeFloats(13) || !reader.takeFloats(1, &inverseMass) || !reader.takeFloats(1, &restSpeed) ||
        !reader.takeFloats(1, &restSpin) || !reader.takeFloats(1) || !reader.takeU8(flag) || !reader.takeU8(rail))
        return false;
    // 255 stands for no rail. With two rails, 0, 1 and 255 pass and 2 is refused, because
    // Ball::loadState() indexes m_rails directly.
    if (rail != 255 && rail >= scene.m_rails.getCount())
        return false;
    float radius = 0.0f, secondInverseMass = 0.0f;
    s32 contacts = 0;
    // The seven floats are the shadow height and the two damping arrays. Up to and including the
    // contact count a ball takes 110 bytes, and each contact adds 24: an index and five floats.
    if (!reader.takeFloats(1, &radius) || !reader.takeFloats(1, &secondInverseMass) || !reader.takeFloats(7) ||
        !reader.takeCount(contacts))
        return false;
    // Plain comparisons are enough, as takeFloats() has already ruled out NaN.
    if (inverseMass < 0.0f || restSpeed < 0.0f || restSpin < 0.0f || radius < 0.0f || secondInverseMass < 0.0f)
        return false;
    for (s32 k = 0; k < contacts; ++k)
        if (!reader.takeIndex(scene.m_balls.getCount()) || !reader.takeFloats(5))
            return false;
    return true;
}

bool checkBodyRecord(const Scene &scene, const RigidBodyBase &body, SnapshotReader &reader)
{
    // The matrix, the velocities and the contacts' values are finite.
    s32 contacts = 0;
    u8 flag = 0;
    // The seven floats are the linear velocity, the angular velocity and the registration speed.
    // The collidable's bytes sit between them and the matrix and are taken by size only, without a
    // look at their values.
    if (!reader.takeFloats(12) || !reader.take(collidableRecordSize(body.m_collidable)) || !reader.takeFloats(7) ||
        !reader.takeU8(flag) || !reader.takeCount(contacts))
        return false;
    // Each contact is 56 bytes: two indices, eleven floats and a material index. All three indices
    // are bounded here because RigidBodyBase::loadState() turns them straight into pointers.
    for (s32 k = 0; k < contacts; ++k)
        if (!reader.takeIndex(scene.m_balls.getCount()) || !reader.takeIndex(scene.m_allBodies.getCount()) ||
            !reader.takeFloats(11) || !reader.takeIndex(materialCount))
            return false;
    return true;
}

void saveSensor(const Sensor &sensor, Qv::OutputStream &stream)
{
    // There is no null test, so place() must have been called before a sensor is saved or loaded.
    // The two masks after the collidable are the 8 bytes that Scene::checkRecord() adds to its
    // size.
    sensor.m_collidable->saveState(stream);
    Snapshot::writeU32(stream, sensor.m_previousMask);
    Snapshot::writeU32(stream, sensor.m_currentMask);
}

void loadSensor(Sensor &sensor, Qv::InputStream &stream)
{
    sensor.m_collidable->loadState(stream);
    // Both masks are restored, so entered() and leaved() give the same answers as when the state
    // was saved.
    sensor.m_previousMask = stream.fread_u32();
    sensor.m_currentMask = stream.fread_u32();
}

void saveWireSensor(const WireSensor &sensor, Qv::OutputStream &stream)
{
    Snapshot::writeU32(stream, sensor.m_previousMask);
    Snapshot::writeU32(stream, sensor.m_currentMask);
    Snapshot::writeS32(stream, sensor.m_deflectionStep);
}

void loadWireSensor(WireSensor &sensor, Qv::InputStream &stream)
{
    sensor.m_previousMask = stream.fread_u32();
    sensor.m_currentMask = stream.fread_u32();
    // Only the step is restored; the node takes the matching pose when WireSensor::actualize()
    // next runs.
    sensor.m_deflectionStep = stream.fread_s32();
}

} // namespace

// --- ball record

void Ball::saveState(Scene &scene, Qv::OutputStream &stream) const
{
    using namespace Snapshot;
    writeTuple(stream, m_position);
    writeQuaternion(stream, m_orientation);
    writeTuple(stream, m_velocity);
    writeTuple(stream, m_angularVelocity);
    writeFloat(stream, m_inverseMass);
    writeFloat(stream, m_restSpeedSquared);
    writeFloat(stream, m_restSpinSquared);
    writeFloat(stream, m_gravityFactor);
    writeU8(stream, m_active);
    // A rail the scene does not know is written as none.
    const s32 rail = m_spline ? indexIn(scene.m_rails, m_spline) : -1;
    // One byte holds the index and 255 is taken for none, so 254 is the highest rail that can be
    // stored; a higher one is written as none.
    writeU8(stream, rail >= 0 && rail < 255 ? static_cast<u8>(rail) : u8(255));
    writeFloat(stream, m_radius);
    // The inverse mass goes out a second time. The check and the loader both expect it here too,
    // so dropping it would shift all that follows.
    writeFloat(stream, m_inverseMass);
    writeFloat(stream, m_shadowHeight);
    for (float f : m_linearDamping)
        writeFloat(stream, f);
    for (float f : m_angularDamping)
        writeFloat(stream, f);
    // Contacts with a ball the scene does not know are left out.
    s32 kept = 0;
    for (const BallContact &c : m_ballContacts)
        if (indexIn(scene.m_balls, c.other) >= 0)
            ++kept;
    // The count precedes the entries, hence two passes with the same filter. Of three contacts,
    // one of them with an unknown ball, it says 2 and two follow. If the filters differed, the
    // reader would lose its place.
    writeS32(stream, kept);
    for (const BallContact &c : m_ballContacts) {
        const s32 other = indexIn(scene.m_balls, c.other);
        if (other < 0)
            continue;
        writeS32(stream, other);
        writeTuple(stream, c.normal);
        writeFloat(stream, c.distanceSquared);
        writeFloat(stream, c.approachSpeed);
    }
}

// Expects a record that checkBallRecord() has passed: the rail, the contact count and the ball
// indices are used as read.
void Ball::loadState(Scene &scene, Qv::InputStream &stream)
{
    using namespace Snapshot;
    m_position = readPoint(stream);
    m_orientation = readQuaternion(stream);
    m_velocity = readVector(stream);
    m_angularVelocity = readVector(stream);
    m_inverseMass = stream.fread_float();
    m_restSpeedSquared = stream.fread_float();
    m_restSpinSquared = stream.fread_float();
    m_gravityFactor = stream.fread_float();
    // Any nonzero byte becomes 1.
    m_active = stream.fread_u8() ? 1 : 0;
    const u8 rail = stream.fread_u8();
    setSpline(rail == 255 ? nullptr : scene.m_rails[rail]);
    m_radius = stream.fread_float();
    m_inverseMass = stream.fread_float();
    m_shadowHeight = stream.fread_float();
    for (float &f : m_linearDamping)
        f = stream.fread_float();
    for (float &f : m_angularDamping)
        f = stream.fread_float();
    const s32 count = stream.fread_s32();
    m_ballContacts.resize(count);
    for (BallContact &c : m_ballContacts) {
        // The other ball may not have been loaded yet. That does no harm, as only its address is
        // taken and loading changes balls in place.
        c.other = scene.m_balls[stream.fread_s32()];
        c.normal = readVector(stream);
        c.distanceSquared = stream.fread_float();
        c.approachSpeed = stream.fread_float();
    }
    // A still ball takes its pose from its node, which a model loaded
    // afresh holds at the rest pose: the node gets the restored pose first,
    // and the ball keeps the orientation exactly as it was stored.
    const Qv::Quaternion_float orientation = m_orientation;
    if (m_modelNode)
        m_orientation.setRotationTo(m_modelNode->m_matrix);
    actualize();
    // Undoes the overwrite from the node's matrix, so the ball ends with the stored quaternion and
    // not one derived from a matrix.
    m_orientation = orientation;
}

// --- body record

void RigidBodyBase::saveState(const Scene &scene, Qv::OutputStream &stream) const
{
    using namespace Snapshot;
    writeMatrix(stream, m_matrix);
    if (m_collidable)
        m_collidable->saveState(stream);
    writeTuple(stream, m_linearVelocity);
    writeTuple(stream, m_angularVelocity);
    writeFloat(stream, m_registrationSpeed);
    writeU8(stream, m_active);
    // Contacts with a ball or body the scene does not know are left out.
    s32 kept = 0;
    for (const Contact &c : m_contacts)
        if (indexIn(scene.m_balls, c.ball) >= 0 && indexIn(scene.m_allBodies, c.body) >= 0)
            ++kept;
    writeS32(stream, kept);
    for (const Contact &c : m_contacts) {
        const s32 ball = indexIn(scene.m_balls, c.ball);
        const s32 body = indexIn(scene.m_allBodies, c.body);
        if (ball < 0 || body < 0)
            continue;
        // The pointer decides when it lies inside the scene's table: one to entry 5 is stored as
        // 5. Otherwise the contact's own index is used, and 0 if that is out of range too. The
        // result is thus always below materialCount, as checkBodyRecord() demands.
        s32 material = c.materialIndex;
        if (c.material >= scene.m_materials && c.material < scene.m_materials + materialCount)
            material = static_cast<s32>(c.material - scene.m_materials);
        else if (material < 0 || material >= materialCount)
            material = 0;
        writeS32(stream, ball);
        writeS32(stream, body);
        writeTuple(stream, c.point);
        writeTuple(stream, c.normal);
        writeTuple(stream, c.relativeVelocity);
        writeFloat(stream, c.approachSpeed);
        writeFloat(stream, c.distanceSquared);
        writeS32(stream, material);
    }
}

// Reads back the base part of a body, in the order of saveState(). It relies on checkBodyRecord()
// for the contact count and the indices, and on the body having a collidable exactly when the
// saved one did.
void RigidBodyBase::loadState(Scene &scene, Qv::InputStream &stream)
{
    using namespace Snapshot;
    readMatrix(stream, m_matrix);
    if (m_collidable)
        m_collidable->loadState(stream);
    m_linearVelocity = readVector(stream);
    m_angularVelocity = readVector(stream);
    m_registrationSpeed = stream.fread_float();
    m_active = stream.fread_u8() ? 1 : 0;
    const s32 count = stream.fread_s32();
    m_contacts.resize(count);
    for (Contact &c : m_contacts) {
        c.ball = scene.m_balls[stream.fread_s32()];
        c.body = scene.m_allBodies[stream.fread_s32()];
        c.point = readPoint(stream);
        c.normal = readVector(stream);
        c.relativeVelocity = readVector(stream);
        c.approachSpeed = stream.fread_float();
        c.distanceSquared = stream.fread_float();
        c.materialIndex = stream.fread_s32();
        // The pointer is rebuilt from the index, so it refers to this scene's table and agrees
        // with materialIndex.
        c.material = &scene.m_materials[c.materialIndex];
    }
    // Raises all eight low bits before actualize(), instead of working out which values differ
    // from the former state.
    m_changeFlags = 0xFF;
    // The qualified call runs the base class's actualize() whatever the body's own type is.
    if (m_transformable)
        RigidBodyBase::actualize();
}

// Checks the base part value by value, then takes whatever a derived body adds, by size alone.
// That size is the difference of two counted saves: 137 bytes in full and 81 for the base leave
// 56. The body's present contacts are in both counts and cancel out. A derived saveState() must
// therefore write the base part first and its own data after it, with a length that does not
// depend on the saved values. For a plain body the difference is 0.
bool RigidBodyBase::checkState(const Scene &scene, SnapshotReader &reader) const
{
    if (!checkBodyRecord(scene, *this, reader))
        return false;
    CountingOutputStream whole, base;
    saveState(scene, whole);
    RigidBodyBase::saveState(scene, base);
    return reader.take(whole.m_count - base.m_count);
}

// --- scene record

void Scene::saveState(Qv::OutputStream &stream)
{
    makeClean();
    // The sequence of these loops is the format itself; checkRecord() and loadState() repeat it
    // step by step.
    for (Ball *ball : m_balls)
        ball->saveState(*this, stream);
    for (RigidBodyBase *body : m_allBodies)
        body->saveState(*this, stream);
    for (Sensor *sensor : m_sphereSensors)
        saveSensor(*sensor, stream);
    for (Sensor *sensor : m_meshSensors)
        saveSensor(*sensor, stream);
    for (WireSensor *sensor : m_wireSensors)
        saveWireSensor(*sensor, stream);
    for (PointMagnet *magnet : m_pointMagnets) {
        Snapshot::writeFloat(stream, magnet->m_strength);
        Snapshot::writeU32(stream, magnet->m_ballMask);
    }
    Snapshot::writeTuple(stream, m_gravity);
    Snapshot::writeTuple(stream, m_additionalPosition);
    Snapshot::writeTuple(stream, m_additionalVelocity);
}

bool Scene::checkRecord(SnapshotReader &reader)
{
    makeClean();
    for (s32 i = 0; i < m_balls.getCount(); ++i)
        if (!checkBallRecord(*this, reader))
            return false;
    for (RigidBodyBase *body : m_allBodies)
        if (!body->checkState(*this, reader))
            return false;
    for (Sensor *sensor : m_sphereSensors)
        if (!reader.take(collidableRecordSize(sensor->m_collidable) + 8))
            return false;
    for (Sensor *sensor : m_meshSensors)
        if (!reader.take(collidableRecordSize(sensor->m_collidable) + 8))
            return false;
    // Each wire is two masks and a step, 12 bytes, so three wires take 36. A scene without wires
    // takes 0, which succeeds.
    if (!reader.take(12 * m_wireSensors.getCount()))
        return false;
    // The strength must be finite, while the mask is taken as raw bytes since every bit pattern is
    // valid.
    for (s32 i = 0; i < m_pointMagnets.getCount(); ++i)
        if (!reader.takeFloats(1) || !reader.take(4))
            return false;
    // The gravity and the nudge's offset and velocity.
    return reader.takeFloats(9);
}

// Consumes the record from the stream and applies none of it. To load afterwards, the caller has
// to supply the stream from the record's start again.
bool Scene::checkState(Qv::InputStream &stream)
{
    SnapshotReader reader(stream);
    return checkRecord(reader);
}

bool Scene::loadState(Qv::InputStream &stream)
{
    // The whole record is taken and checked before any of it is applied.
    SnapshotReader reader(stream);
    if (!checkRecord(reader))
        return false;

    // The stream is used up by now, so loading reads the reader's copy, and what is applied is
    // byte for byte what was checked.
    Qv::MemoryInputStream record(reader.getBytes(), reader.getSize());
    for (Ball *ball : m_balls)
        ball->loadState(*this, record);
    for (RigidBodyBase *body : m_allBodies)
        body->loadState(*this, record);
    for (Sensor *sensor : m_sphereSensors)
        loadSensor(*sensor, record);
    for (Sensor *sensor : m_meshSensors)
        loadSensor(*sensor, record);
    for (WireSensor *sensor : m_wireSensors)
        loadWireSensor(*sensor, record);
    for (PointMagnet *magnet : m_pointMagnets) {
        magnet->m_strength = record.fread_float();
        magnet->m_ballMask = record.fread_u32();
    }
    // All nine floats are read before the first setter runs, in the order in which saveState()
    // wrote them.
    const Qv::Vector3_float gravity = Snapshot::readVector(record);
    const Qv::Vector3_float position = Snapshot::readVector(record);
    const Qv::Vector3_float velocity = Snapshot::readVector(record);
    setGravity(gravity);
    setAdditionalPosition(position);
    setAdditionalVelocity(velocity);
    return true;
}

} // namespace Physics
