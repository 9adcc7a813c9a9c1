/*
 * Builds the records of particle emitters, force fields and 3D sprites, and wraps them in nodes.
 * The emitter record is the large one: it writes its fixed fields, then the shape, the curves, the
 * optional mesh list, the frame settings and the force fields, in that order. Node helpers put the
 * finished bytes in kindRecord and leave the other node fields at their defaults.
 */
#include "particlewriter.h"

namespace ModelTool {

ParticleCurveDescription defaultParticleCurve(int i)
{
    // The index is the curve's position in the record, so these cases must move with any change to
    // that order.
    switch (i) {
    case 13: // width
    case 14: // height
    case 16: // red
    case 17: // green
    case 18: // blue
    case 19: // alpha
    case 20: // velocity factor
        return ParticleCurveDescription::constant(1.0f);
    default:
        return ParticleCurveDescription::constant(0.0f);
    }
}

ParticleEmitterDescription& ParticleEmitterDescription::curve(int i, const ParticleCurveDescription& c)
{
    // Fills the gap with each position's own default, so curve(14) on an empty list makes 15
    // entries, with 13 at 1. The index must not be negative, and entries from 24 on are kept but
    // not written.
    while (static_cast<int>(curves.size()) <= i)
        curves.push_back(defaultParticleCurve(static_cast<int>(curves.size())));
    curves[static_cast<size_t>(i)] = c;
    return *this;
}

void writeParticleCurve(ByteWriter& out, const ParticleCurveDescription& curve)
{
    // The override replaces only the count; the data below still follows the real key list.
    out.s32_(curve.keyCountOverride ? *curve.keyCountOverride : static_cast<s32>(curve.keys.size()));
    // Start and end are stored only after an empty key list; with keys present they are left out.
    if (curve.keys.empty()) {
        out.f32_(curve.start);
        out.f32_(curve.end);
        return;
    }
    for (const auto& k : curve.keys) {
        out.f32_(k.first);
        out.f32_(k.second);
    }
}

// No field count is stored, so the number of fields has to suit the type id.
void writeParticleShape(ByteWriter& out, const ParticleShapeDescription& shape)
{
    out.u32_(shape.typeId);
    for (float f : shape.fields)
        out.f32_(f);
}

std::vector<u8> particleEmitterRecord(const ParticleEmitterDescription& e)
{
    ByteWriter out;
    // The emitter's own name, independent of the node name that particleEmitterNode sets.
    out.string1ln(e.name);
    for (u8 b : e.reservedBytes)
        out.u8_(b);
    out.u32_(e.reservedWords[0]);
    out.u32_(e.reservedWords[1]);
    out.f32_(e.preWarmTime);
    out.f32_(e.preWarmStep);
    out.u32_(e.seed);
    out.u32_(e.material);
    out.f32_(e.duration);
    out.u32_(e.flags);
    out.s32_(e.maximum);
    writeParticleShape(out, e.shape);
    // Writes 24 curves with no count in front, filling a short list with defaults so that the
    // later fields keep their place.
    for (int i = 0; i < 24; ++i)
        writeParticleCurve(out, i < static_cast<int>(e.curves.size()) ? e.curves[static_cast<size_t>(i)]
                                                                        : defaultParticleCurve(i));
    out.f32_(e.modeValues[0]);
    out.f32_(e.modeValues[1]);
    // The mode is held in bits 25 and 26. The default flags 0x10000 give mode 0, while 0x4000000
    // gives 2 and so adds the mesh list; below mode 2 not even its count is written.
    const u32 mode = (e.flags >> 25) & 3u;
    if (mode >= 2) {
        out.s32_(static_cast<s32>(e.meshes.size()));
        for (u32 m : e.meshes)
            out.u32_(m);
    }
    out.s32_(e.frameColumns);
    out.s32_(e.frameRows);
    out.s32_(e.frameCount);
    out.f32_(e.frameRate);
    out.s32_(e.loopStartFrame);
    out.s32_(e.cyclesPerLife);
    out.s32_(static_cast<s32>(e.forceFields.size()));
    for (u32 f : e.forceFields)
        out.u32_(f);
    return out.get();
}

std::vector<u8> constantForceFieldRecord(float x, float y, float z)
{
    ByteWriter out;
    out.f32_(x);
    out.f32_(y);
    out.f32_(z);
    return out.get();
}

// Takes the 32 bits as they are to be stored. A float passed here would be converted to an
// integer, 2.5 becoming 2.
std::vector<u8> quadraticForceFieldRecord(u32 strength)
{
    ByteWriter out;
    out.u32_(strength);
    return out.get();
}

std::vector<u8> exponentialForceFieldRecord(float k, float c)
{
    ByteWriter out;
    out.f32_(k);
    out.f32_(c);
    return out.get();
}

std::vector<u8> sprite3DRecord(u32 material, float width, float height)
{
    ByteWriter out;
    out.u32_(material);
    out.f32_(width);
    out.f32_(height);
    return out.get();
}

NodeDescription particleEmitterNode(const std::string& name, const ParticleEmitterDescription& emitter)
{
    NodeDescription node;
    node.typeId = Qv::Fp::kTypeEffectElement_ParticleEmitter;
    node.named(name);
    node.kindRecord = particleEmitterRecord(emitter);
    return node;
}

// The type id and the record come from the caller separately and must belong together.
NodeDescription forceFieldNode(const std::string& name, u32 typeId, const std::vector<u8>& record)
{
    NodeDescription node;
    node.typeId = typeId;
    node.named(name);
    node.kindRecord = record;
    return node;
}

NodeDescription sprite3DNode(const std::string& name, u32 material, float width, float height)
{
    NodeDescription node;
    node.typeId = Qv::Fp::kTypeEffectElement_Sprite3D;
    node.named(name);
    node.kindRecord = sprite3DRecord(material, width, height);
    return node;
}

} // namespace ModelTool
