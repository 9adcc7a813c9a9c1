/*
 * Decides how bright each lamp is and runs the light patterns behind it. A program such as a flash
 * or a running light only fills records in a SimpleLightController, one per lamp; the controller's
 * process then steps each record through its wait, its on and off phases and its final hold or
 * release. A lamp takes its power from the active controller of highest priority, moves its own
 * brightness towards it and writes that to its materials. The choice is cached in the lamp until
 * currentIndex becomes -1. Lamps must be added before the controller's initialize, which registers
 * them and sizes the records.
 */
#include "light.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/outputstream.h"
#include "render/effectmaterial.h"
#include "scene/space.h"
#include "state_words.h"

namespace {

using StateWords::writeBeFloat;
using StateWords::writeBeU32;

float readBeFloat(const Qv::u8* p)
{
    // Built byte by byte, so the result does not depend on the host's byte order: 3F 80 00 00
    // gives 1.0.
    const Qv::u32 bits = Qv::u32(p[0]) << 24 | Qv::u32(p[1]) << 16 | Qv::u32(p[2]) << 8 | Qv::u32(p[3]);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void writeBool(Qv::OutputStream& stream, bool value)
{
    const Qv::u8 byte = value ? 1 : 0;
    stream.writeSafe(&byte, 1);
}

// The parameter a lamp drives; -1 (logged) when the material has none.
int drivenParameter(const Qv::EffectMaterial& material)
{
    // The order is the preference: a material with both "amount" and "alpha" is driven through
    // "amount".
    static const char* const names[] = {"additiveAmount", "amount", "alpha"};
    for (const char* name : names) {
        const int index = material.findParameterIndexByName(Qv::PureString(name));
        if (index >= 0)
            return index;
    }
    log_wyn.log_(Qv::LogWarning,
                 Qv::PureString("lamp material \"%n\" has no parameter \"additiveAmount\", \"amount\" or "
                                "\"alpha\"; the lamp does not drive it"),
                 material.m_name.view());
    return -1;
}

// The wait of a running light's lamp: a distance over a speed. A speed of 0
// leaves the lamp waiting for ever, at any distance.
float waitFor(float distance, float speed)
{
    // 5 / 0 is already infinite, but 0 / 0 is not a number, so a lamp right at the start point
    // needs the replacement below.
    const float wait = distance / speed;
    return std::isnan(wait) ? std::numeric_limits<float>::infinity() : wait;
}

void setParameter(Qv::EffectMaterial* material, int index, float value)
{
    // Lamps without a material or a driven parameter take the same path and end here.
    if (material && index >= 0)
        material->animatableSet(index, value);
}

} // namespace

Processable::~Processable() = default;

// Reads nothing, as saveState below writes nothing. A type that overrides one needs the other too,
// because both must agree on the bytes.
void Processable::loadState(Qv::InputStream&)
{
}

void Processable::saveState(Qv::OutputStream&) const
{
}

bool Processable::stateSane(const Qv::u8*) const
{
    return true;
}

// ---------------------------------------------------------------------------
// Light

void Light::addController(LightController& controller, int index)
{
    // The index is part of the identity: a lamp standing at 0 and 2 of one list is registered
    // twice, while initialising the controller again adds nothing.
    for (const Data& d : controllers)
        if (d.controller == &controller && d.index == index)
            return;
    controllers.add(Data{&controller, index});
}

void Light::updateCurrentController()
{
    ++selections;
    currentController = nullptr;
    // Index 0 also stands when no controller is found, so the lamp does not search again until
    // something sets it back to -1.
    currentIndex = 0;
    int best = INT_MIN;
    for (const Data& d : controllers) {
        LightController* c = d.controller;
        // Strictly greater, so among equal priorities the controller registered first wins. With
        // 7, 9 and 9, where the first 9 is off, the second 9 is chosen.
        if (c->priority > best && c->on && c->isActive(d.index)) {
            best = c->priority;
            currentController = c;
            currentIndex = d.index;
        }
    }
}

float Light::powerFromController()
{
    if (currentIndex < 0)
        updateCurrentController();
    // With no controller the lamp keeps the last power it was given; it does not go dark.
    if (currentController)
        power = currentController->power(currentIndex);
    return power;
}

// ---------------------------------------------------------------------------
// Light1

Light1* CreateLight(const FRStr&)
{
    // Nothing here keeps the new lamp, so the caller has to take ownership.
    return new Light1();
}

void Light1::setMaterial(Qv::EffectMaterial& first)
{
    const int index = drivenParameter(first);
    // Without a parameter to drive, the material is dropped as well, and the lamp still runs its
    // brightness.
    material = index >= 0 ? &first : nullptr;
    parameterIndex = index;
    secondMaterial = nullptr;
    secondParameterIndex = -1;
}

void Light1::setMaterial(Qv::EffectMaterial& first, Qv::EffectMaterial& second)
{
    // Has to come first, because the single form clears the second material.
    setMaterial(first);
    const int index = drivenParameter(second);
    secondMaterial = index >= 0 ? &second : nullptr;
    secondParameterIndex = index;
}

void Light1::process(float dt)
{
    const float target = powerFromController();
    // A frame of no time leaves the brightness alone. Otherwise a riseRate of 4 per second and a
    // dt of 0.125 add 0.5, clamped at the target so that it never overshoots.
    if (dt > 0.0f) {
        if (current < target) {
            current = std::isinf(riseRate) && riseRate > 0.0f ? target : current + riseRate * dt;
            if (current > target)
                current = target;
        } else {
            current = std::isinf(fallRate) && fallRate > 0.0f ? target : current - fallRate * dt;
            if (current < target)
                current = target;
        }
        // A rate that is not a number must not reach the material.
        if (std::isnan(current))
            current = target;
    }
    // The materials are written only when the brightness differs from what was last applied, so a
    // settled lamp costs no parameter writes.
    if (applied != current)
        setPowerOnMaterial();
}

void Light1::setPowerOnMaterial()
{
    applied = current;
    // Linear between the two ends: offValue 0.5, onValue 1.5 and a brightness of 0.5 give 1.0. A
    // brightness of 0 gives offValue, which need not be 0.
    const float value = offValue + (onValue - offValue) * current;
    setParameter(material, parameterIndex, value);
    setParameter(secondMaterial, secondParameterIndex, value);
    if (autoHide && node)
        node->setVisible(current != 0.0f);
}

void Light1::loadState(Qv::InputStream& stream)
{
    // The controllers may be restored as well, so the cached choice is given up and made afresh at
    // the next process.
    currentIndex = -1;
    current = stream.fread_be_float();
    if (std::isnan(current))
        current = 0.0f;
    setPowerOnMaterial();
}

void Light1::saveState(Qv::OutputStream& stream) const
{
    writeBeFloat(stream, current);
}

bool Light1::stateSane(const Qv::u8* record) const
{
    // Reads four bytes, so the record must hold at least that many. Infinity is refused here too,
    // while loadState by itself replaces only a value that is not a number.
    return std::isfinite(readBeFloat(record));
}

// ---------------------------------------------------------------------------
// LightController

LightController::~LightController() = default;

void LightController::setPriority(int value)
{
    if (value == priority)
        return;
    // Only a real change gets this far, so setting the same priority again does not make the lamps
    // repeat their search.
    setLightsDirty();
    priority = value;
}

void LightController::setOn(bool value)
{
    if (value == on)
        return;
    setLightsDirty();
    on = value;
}

void LightController::addLight(Light& lamp)
{
    lights.add(&lamp);
    // The lamp learns of this controller only in initialize; until then a new search cannot find
    // it.
    lamp.currentIndex = -1;
}

void LightController::initialize()
{
    // The index registered is the lamp's place in this list and the number of its record, so the
    // list must keep its order afterwards.
    for (int i = 0; i < lights.getCount(); ++i)
        lights[i]->addController(*this, i);
}

void LightController::setLightsDirty()
{
    for (Light* lamp : lights)
        lamp->currentIndex = -1;
}

// ---------------------------------------------------------------------------
// SimpleLightController

void SimpleLightController::initialize()
{
    LightController::initialize();
    running = true;
    // One record per lamp is what lets a lamp's index be used on data.
    if (data.getCount() != lights.getCount())
        data.resize_tight(lights.getCount());
    // Initialising again therefore drops any running program.
    for (Data& r : data)
        r = Data{};
}

void SimpleLightController::setFlashing(int lamp, float onTime, float offTime, int count, bool isOnAtBegin,
                                        float wait, bool hold)
{
    if (!inRange(lamp))
        return;
    Data& r = data[lamp];
    // A phase that is no number lasts no time, and a wait that is none
    // lasts for ever (as a running light's wait at no speed): the records
    // stay storable.
    if (std::isnan(onTime))
        onTime = 0.0f;
    if (std::isnan(offTime))
        offTime = 0.0f;
    if (std::isnan(wait))
        wait = std::numeric_limits<float>::infinity();
    r.onTime = onTime;
    r.offTime = offTime;
    r.count = count;
    // No wait: the pattern starts now, and the controller claims the lamp at once.
    if (wait == 0.0f) {
        r.lit = isOnAtBegin;
        if (!r.active) {
            r.active = true;
            mark(lamp);
        }
        r.time = 0.0f;
    } else {
        // While waiting, the record is inactive, so a controller of lower priority can show the
        // lamp until this pattern starts.
        if (r.active) {
            r.active = false;
            mark(lamp);
        }
        // The lamp's start toggles it back.
        r.lit = !isOnAtBegin;
    }
    r.hold = hold;
    r.wait = wait;
}

void SimpleLightController::setRunningLight_idx(float onTime, float offTime, int count, bool isOnAtBegin,
                                                float delta, bool hold)
{
    for (int i = 0; i < data.getCount(); ++i)
        setFlashing(i, onTime, offTime, count, isOnAtBegin, float(i) * delta, hold);
}

Qv::Point3_float SimpleLightController::lampPosition(int lamp) const
{
    const Qv::Fp::Space* node = lights[lamp]->node;
    // A lamp without a node counts as standing at the origin, which also gives it a place in the
    // running order.
    return node ? node->getWorldMatrix().getTranslation() : Qv::Point3_float(0.0f, 0.0f, 0.0f);
}

void SimpleLightController::setRunningLight_radial(float onTime, float offTime, int count, bool isOnAtBegin,
                                                   const Qv::Point3_float& centre, float speed, bool hold)
{
    const int n = data.getCount();
    auto distance = [&](int i) {
        const Qv::Point3_float p = lampPosition(i);
        const Qv::Vector3_float d(p.x - centre.x, p.y - centre.y, p.z - centre.z);
        return d.length();
    };
    // Outward, the wait is distance over speed: a lamp 10 units away at speed 5 starts after 2
    // seconds. A speed that is not a number comes here too, and its waits become infinite.
    if (speed >= 0.0f || std::isnan(speed)) {
        for (int i = 0; i < n; ++i)
            setFlashing(i, onTime, offTime, count, isOnAtBegin, waitFor(distance(i), speed), hold);
        return;
    }
    // Inward: the farthest lamps start first.
    float farthest = 0.0f;
    for (int i = 0; i < n; ++i)
        farthest = std::max(farthest, distance(i));
    // With the farthest lamp at 10 and a speed of -3, a lamp at 4 waits (4 - 10) / -3 = 2 seconds
    // and the farthest starts at once.
    for (int i = 0; i < n; ++i)
        setFlashing(i, onTime, offTime, count, isOnAtBegin, std::max(waitFor(distance(i) - farthest, speed), 0.0f),
                    hold);
}

void SimpleLightController::setRunningLight_linear(float onTime, float offTime, int count, bool isOnAtBegin,
                                                   const Qv::Vector3_float& direction, float speed, bool hold)
{
    const int n = data.getCount();
    auto projection = [&](int i) { return Qv::Vector3_float(lampPosition(i)).dot(direction); };
    // Waits count from the lamp that lies first along the direction, so that one starts without
    // delay: projections of 2, 5 and 8 at speed 3 give 0, 1 and 2 seconds.
    float nearest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
        nearest = std::min(nearest, projection(i));
    for (int i = 0; i < n; ++i)
        setFlashing(i, onTime, offTime, count, isOnAtBegin, std::max(waitFor(projection(i) - nearest, speed), 0.0f),
                    hold);
}

bool SimpleLightController::power_old(int lamp, float& out) const
{
    // On false, out keeps the caller's value.
    if (!inRange(lamp) || !data[lamp].active)
        return false;
    out = data[lamp].lit ? 1.0f : 0.0f;
    return true;
}

float SimpleLightController::power(int lamp) const
{
    // The active flag is not looked at: a lamp asks the controller it has selected, and the
    // selection has tested isActive already.
    return inRange(lamp) && data[lamp].lit ? 1.0f : 0.0f;
}

bool SimpleLightController::isActive(int lamp) const
{
    return inRange(lamp) && data[lamp].active;
}

void SimpleLightController::setActive(int lamp)
{
    if (!inRange(lamp))
        return;
    data[lamp].active = true;
    // Needed along with active: once the count is 0, process gives active the value of hold and
    // would release the lamp again.
    data[lamp].hold = true;
}

void SimpleLightController::setActive()
{
    for (Data& r : data) {
        r.active = true;
        r.hold = true;
    }
}

bool SimpleLightController::isFinished(int lamp) const
{
    // An index outside the list counts as finished, so nobody waits for a lamp that is not there.
    return !inRange(lamp) || data[lamp].count == 0;
}

bool SimpleLightController::isFinished() const
{
    // Only a positive count holds this back; an endless pattern, whose count is negative, does
    // not.
    for (const Data& r : data)
        if (r.count > 0)
            return false;
    return true;
}

bool SimpleLightController::hasControlledLights() const
{
    // Any wait other than 0 counts, an infinite one included, because such a lamp may still be
    // claimed later.
    for (const Data& r : data)
        if (r.active || r.wait != 0.0f)
            return true;
    return false;
}

void SimpleLightController::process(float dt)
{
    if (on) {
        running = true;
    } else {
        // Switching off does not stop the records: they are stepped on until no lamp is held or
        // waiting. After that, running stays false and the frame costs nothing until the
        // controller is on again.
        if (!running)
            return;
        running = hasControlledLights();
        if (!running)
            return;
    }
    for (int i = 0; i < data.getCount(); ++i) {
        Data& r = data[i];
        if (r.wait > 0.0f) {
            // For example, with 0.25 seconds left and a dt of 0.75, time becomes -0.25, and adding
            // dt below leaves 0.5 seconds spent in the first phase.
            const float before = r.wait;
            r.wait -= dt;
            if (r.wait > 0.0f)
                continue;
            // time keeps the part of the frame beyond the wait.
            r.time = -before;
            r.wait = 0.0f;
            r.lit = !r.lit;
            if (!r.active) {
                r.active = true;
                mark(i);
            }
        } else if (r.wait < 0.0f) {
            // A negative wait never runs down, so the lamp's pattern does not start.
            continue;
        }
        if (r.count != 0) {
            r.time += dt;
            // A lamp shows at most one whole on/off cycle a frame, so phases
            // shorter than a frame (or of no time at all, or a huge count)
            // cannot keep the frame here: a cycle that takes no time changes
            // once a frame, any other at most twice, and the rest of the
            // frame is dropped.
            const int maxChanges = r.onTime + r.offTime > 0.0f ? 2 : 1;
            int changes = 0;
            bool ended = false;
            for (;;) {
                // The count is the number of changes still to come. Starting lit with a count of 3
                // and phases of 0.1 seconds, the lamp goes off, on and off again at 0.1, 0.2 and
                // 0.3 seconds, and ends dark.
                const float phase = r.lit ? r.onTime : r.offTime;
                if (r.time < phase)
                    break;
                if (changes == maxChanges) {
                    r.time = 0.0f;
                    break;
                }
                r.lit = !r.lit;
                r.time -= phase;
                ++changes;
                // INT_MIN marks an endless pattern; counting it down would overflow. Other
                // negative counts do not reach 0 either.
                if (r.count != INT_MIN)
                    --r.count;
                if (r.count == 0) {
                    ended = true;
                    break;
                }
            }
            if (!ended)
                continue;
        }
        // Reached in each frame once the count is 0. With hold the lamp stays claimed in its last
        // state; without it the record turns inactive and the lamp is free for other controllers.
        if (r.active != r.hold) {
            r.active = r.hold;
            mark(i);
        }
    }
}

void SimpleLightController::saveState(Qv::OutputStream& stream) const
{
    writeBool(stream, on);
    // The record's length varies: a controller that is off stores one byte, and its patterns are
    // not kept.
    if (!on)
        return;
    // Each lamp takes five 4-byte values and three flags, 23 bytes; stateSane steps through them
    // by kRecordSize, so a new field must be added in all three places.
    for (const Data& r : data) {
        writeBeFloat(stream, r.onTime);
        writeBeFloat(stream, r.offTime);
        writeBeU32(stream, static_cast<Qv::u32>(r.count));
        writeBeFloat(stream, r.time);
        writeBeFloat(stream, r.wait);
        writeBool(stream, r.lit);
        writeBool(stream, r.active);
        writeBool(stream, r.hold);
    }
}

bool SimpleLightController::stateSane(const Qv::u8* record) const
{
    // An off record ends after this byte, so nothing behind it may be read.
    if (record[0] == 0)
        return true;
    for (int i = 0; i < data.getCount(); ++i) {
        const Qv::u8* r = record + 1 + kRecordSize * i;
        const float onTime = readBeFloat(r), offTime = readBeFloat(r + 4), time = readBeFloat(r + 12),
                    wait = readBeFloat(r + 16);
        // Infinite phases and waits are legitimate, as a wait at speed 0 shows, but the running
        // time must be finite. The count, at offset 8, can have any value.
        if (std::isnan(onTime) || std::isnan(offTime) || !std::isfinite(time) || std::isnan(wait))
            return false;
    }
    return true;
}

void SimpleLightController::loadState(Qv::InputStream& stream)
{
    if (stream.fread_u8() == 0) {
        // The patterns in memory are left as they are; only the switch is restored.
        setOn(false);
        return;
    }
    // The number of lamps is not stored, so the controller must have the same lamps as when it was
    // saved.
    for (Data& r : data) {
        r.onTime = stream.fread_be_float();
        r.offTime = stream.fread_be_float();
        r.count = stream.fread_be_s32();
        r.time = stream.fread_be_float();
        r.wait = stream.fread_be_float();
        r.lit = stream.fread_u8() != 0;
        r.active = stream.fread_u8() != 0;
        r.hold = stream.fread_u8() != 0;
    }
    // The records' active flags may change the lamps' selection.
    setLightsDirty();
    // When the controller is already on, setOn returns without marking the lamps, which is why
    // they are marked separately above.
    setOn(true);
}

// ---------------------------------------------------------------------------
// Light programs

void LampFx::Apply(SimpleLightController*, bool)
{
}

bool LampFx::IsMultiLamp()
{
    return true;
}

// A program with nothing to run counts as finished, so that waiting for it cannot last for ever.
bool LampFx::IsFinished(SimpleLightController*)
{
    return true;
}

void LampFx::TurnOn(SimpleLightController*)
{
}

void Flash::Apply(SimpleLightController* controller, bool hold)
{
    if (controller)
        controller->setFlashing(Index(), onTime, offTime, Count(), isOnAtBegin, wait, hold);
}

bool Flash::IsMultiLamp()
{
    return false;
}

bool Flash::IsFinished(SimpleLightController* controller)
{
    // Without a controller nothing can still be running, so the answer is finished.
    return !controller || controller->isFinished(Index());
}

void Flash::TurnOn(SimpleLightController* controller)
{
    if (controller)
        controller->setActive(Index());
}

void RunningLight_idx::Apply(SimpleLightController* controller, bool hold)
{
    if (controller)
        controller->setRunningLight_idx(onTime, offTime, Count(), isOnAtBegin, delta, hold);
}

bool RunningLight_idx::IsFinished(SimpleLightController* controller)
{
    return !controller || controller->isFinished();
}

void RunningLight_idx::TurnOn(SimpleLightController* controller)
{
    if (controller)
        controller->setActive();
}

void RunningLight_radial::PostInitialize()
{
    ElementHost* host = ElementHost::Of(m_Engine);
    // A missing host and a missing node end the same way: hasCentre is false, the problem is
    // logged, and Apply does nothing.
    Qv::Fp::Transformable* node = host ? host->FindTransformable(center.View()) : nullptr;
    hasCentre = node != nullptr;
    if (!node) {
        Qv::EmbeddedString<384> text;
        text.format("the table has no node \"%n\" for \"center\"; the program applies nothing", center.View());
        LogElementProblem(*this, text);
        return;
    }
    // The position is taken once, so a node that moves later does not carry the centre along.
    centre = node->getWorldMatrix().getTranslation();
}

void RunningLight_radial::Apply(SimpleLightController* controller, bool hold)
{
    if (controller && hasCentre)
        controller->setRunningLight_radial(onTime, offTime, Count(), isOnAtBegin, centre, speed, hold);
}

bool RunningLight_radial::IsFinished(SimpleLightController* controller)
{
    return !controller || controller->isFinished();
}

void RunningLight_radial::TurnOn(SimpleLightController* controller)
{
    if (controller)
        controller->setActive();
}

void RunningLight_linear::PostInitialize()
{
    // The vector is not normalised: doubling its length doubles the projections and therefore the
    // waits.
    directionVector = Qv::Vector3_float(X, Y, Z);
}

void RunningLight_linear::Apply(SimpleLightController* controller, bool hold)
{
    if (controller)
        controller->setRunningLight_linear(onTime, offTime, Count(), isOnAtBegin, directionVector, speed, hold);
}

FR_NODE_BEGIN(LampFx, "LampFx")
    FR_PROP(onTime, FRFloatPVP, 0.1f, 0);
    FR_PROP(offTime, FRFloatPVP, 0.1f, 0);
    FR_PROP(count, FRInt64PVP, 1, 0);
    FR_PROP(isOnAtBegin, FRBoolPVP, true, 0);
FR_NODE_END()

FR_NODE_BEGIN(Flash, "Flash")
    FR_PROP(idx, FRInt64PVP, 0, 0);
    FR_PROP(wait, FRFloatPVP, 0.0f, 0);
FR_NODE_END()

FR_NODE_BEGIN(RunningLight_idx, "RunningLight_idx")
    FR_PROP(delta, FRFloatPVP, 0.0f, 0);
// With delta at 0 the lamps all start together.
FR_NODE_END()

FR_NODE_BEGIN(RunningLight_radial, "RunningLight_radial")
    FR_PROP(center, FRGeometryPVPTable, "", 0);
    // The sign chooses outward or inward, and at 0 the waits are infinite, so table data has to
    // give a speed for the lamps to start.
    FR_PROP(speed, FRFloatPVP, 0.0f, 0);
FR_NODE_END()

FR_NODE_BEGIN(RunningLight_linear, "RunningLight_linear")
    FR_PROP(direction, FRGeometryPVPTable, "", 0);
    FR_PROP(X, FRFloatPVP, 0.0f, 0);
    FR_PROP(Y, FRFloatPVP, 0.0f, 0);
    FR_PROP(Z, FRFloatPVP, 0.0f, 0);
    FR_PROP(speed, FRFloatPVP, 0.0f, 0);
FR_NODE_END()
