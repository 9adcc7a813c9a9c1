#pragma once
// Our writer of the particle records of model files: emitter shapes, the
// particle emitter record of an emitter element (node type 16385), force
// fields (40961 to 40963) and 3D sprites (16386). Each function returns the
// bytes that follow the transformable record of its node (NodeDescription's
// kindRecord); the node helpers build whole nodes.
//
// Nothing is checked: tests write damaged records on purpose.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modelwriter.h"

namespace ModelTool {

// A curve: start and end, or keys (time, value) when there are any.
struct ParticleCurveDescription {
    float start = 0.0f;
    float end = 0.0f;
    std::vector<std::pair<float, float>> keys;
    // A record with this key count instead of keys.size() (damaged records).
    std::optional<s32> keyCountOverride;

    static ParticleCurveDescription constant(float v) { return {v, v, {}, {}}; }
    static ParticleCurveDescription line(float a, float b) { return {a, b, {}, {}}; }
    static ParticleCurveDescription keyed(std::vector<std::pair<float, float>> k) { return {0, 0, std::move(k), {}}; }
};

// A shape: its type id (8193 to 8197) and its f32 fields in record order.
struct ParticleShapeDescription {
    u32 typeId = 0x2001;
    std::vector<float> fields = {0.0f, 0.0f};

    static ParticleShapeDescription omni(float angleMin, float angleMax) { return {0x2001, {angleMin, angleMax}}; }
    static ParticleShapeDescription plane(float w, float h, float a, float b) { return {0x2002, {w, h, a, b}}; }
    static ParticleShapeDescription diskJet(float w, float h, float a, float b) { return {0x2003, {w, h, a, b}}; }
    // Negative radii switch the caps off (x the bottom, y the top).
    static ParticleShapeDescription cylinder(float rx, float ry, float h, float a, float b)
    {
        return {0x2004, {rx, ry, h, a, b}};
    }
    static ParticleShapeDescription sphere(float ra, float rb, float a, float b) { return {0x2005, {ra, rb, a, b}}; }
};

struct ParticleEmitterDescription {
    std::optional<std::string> name;
    u8 reservedBytes[3] = {0, 0, 0};
    u32 reservedWords[2] = {0, 0};
    float preWarmTime = 0.0f;
    float preWarmStep = 0.0f;
    u32 seed = 1;
    u32 material = 0;
    float duration = 1.0f;
    u32 flags = 0x10000; // looping
    s32 maximum = 16;
    ParticleShapeDescription shape;
    // The 24 curves in record order; missing ones are written as constant 0,
    // except that width, height, colour, alpha and velocity factor default to 1.
    std::vector<ParticleCurveDescription> curves;
    // Mode 0 and 2: initial angle minimum and maximum; mode 1: stretch base
    // and stretch per speed.
    float modeValues[2] = {0.0f, 0.0f};
    std::vector<u32> meshes; // modes 2 and 3
    s32 frameColumns = 1;
    s32 frameRows = 1;
    s32 frameCount = 0;
    float frameRate = 0.0f;
    s32 loopStartFrame = 0;
    s32 cyclesPerLife = 0;
    std::vector<u32> forceFields; // node indices

    // Sets curve i (growing the list with the defaults).
    ParticleEmitterDescription& curve(int i, const ParticleCurveDescription& c);
};

// The default of curve i when a description leaves it out.
ParticleCurveDescription defaultParticleCurve(int i);

void writeParticleCurve(ByteWriter& out, const ParticleCurveDescription& curve);
void writeParticleShape(ByteWriter& out, const ParticleShapeDescription& shape);
std::vector<u8> particleEmitterRecord(const ParticleEmitterDescription& emitter);

// Force fields: constant (F), quadratic decay (the 32-bit strength) and
// exponential decay (k, c).
std::vector<u8> constantForceFieldRecord(float x, float y, float z);
std::vector<u8> quadraticForceFieldRecord(u32 strength);
std::vector<u8> exponentialForceFieldRecord(float k, float c);

std::vector<u8> sprite3DRecord(u32 material, float width, float height);

// Nodes of these kinds (name and matrix as any node).
NodeDescription particleEmitterNode(const std::string& name, const ParticleEmitterDescription& emitter);
NodeDescription forceFieldNode(const std::string& name, u32 typeId, const std::vector<u8>& record);
NodeDescription sprite3DNode(const std::string& name, u32 material, float width, float height);

} // namespace ModelTool
