/*
 * Turns elapsed time into picture indices and writes the matching textures into materials that the
 * geometries share. Geometries and pictures are added first, initialize_ then binds them to model
 * nodes, materials and textures, and process afterwards advances the visible geometry alone. As
 * part j of each geometry writes to the same material j, textures are applied again whenever
 * another geometry is shown. Saving, checking and loading walk geometries and parts in one common
 * order, so a change to the record concerns all three and stateSize.
 */
#include "bigyo.h"

#include <cmath>
#include <limits>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/texture.h"
#include "render/uploadrepository.h"
#include "scene/modelmaterial.h"
#include "scene/renderable.h"
#include "table.h"
#include "table_path.h"
#include "table_stream.h"

namespace {

// Seconds per picture of a rate: 0 for a rate of 0 or below (the background
// stays), or infinity (a foreground never advances).
float frameTime(float rate, float never)
{
    // A rate of 4 gives 0.25 seconds per picture; an infinite or NaN rate counts as no rate.
    return rate > 0.0f && std::isfinite(rate) ? 1.0f / rate : never;
}

// How many pictures a time holds, taken off the time (the remainder stays).
double takeWholeFrames(float& time, float frameTime)
{
    // The negated comparisons also catch NaN, which would otherwise end up in a picture index.
    if (!(frameTime > 0.0f) || !std::isfinite(frameTime) || !(time >= frameTime))
        return 0.0;
    // One division instead of a loop, so a long time costs no more than a short one: 0.7 seconds
    // at 0.25 per picture give 2 pictures and leave 0.2.
    double frames = std::floor(double(time) / double(frameTime));
    time = float(double(time) - frames * double(frameTime));
    // Rounding may leave a whole picture or a little below zero.
    if (time >= frameTime) {
        time -= frameTime;
        frames += 1.0;
    }
    if (time < 0.0f)
        time = 0.0f;
    return frames;
}

// The texture parameter of the name, or -1 (also for a parameter of another type).
Qv::s32 textureParameter(const Qv::EffectMaterial& material, const char* name)
{
    const Qv::s32 index = material.findParameterIndexByName(Qv::PureString(name));
    return index >= 0 && material.m_parameters[index].m_type == Qv::EffectMaterial::ParameterTexture ? index : -1;
}

// Replaces the held texture; null only releases it. The new reference is taken before the old one
// is dropped, so that holding the same texture again cannot destroy it in between.
void holdTexture(Qv::Texture*& held, Qv::Texture* texture)
{
    if (texture)
        texture->addReference();
    Qv::Texture* old = held;
    held = texture;
    if (old && old->dropReference())
        Qv::Texture::destroy(old, nullptr);
}

// A parameter of -1 marks a sampler the material lacks, and nothing is set then.
void setTexture(Qv::EffectMaterial& material, Qv::s32 parameter, Qv::Texture* texture)
{
    if (parameter >= 0)
        material.setParameterValue(parameter, texture);
}

} // namespace

Bigyo::~Bigyo()
{
    for (GeometryNode& geometry : geometries) {
        for (Picture& picture : geometry.backgrounds)
            holdTexture(picture.texture, nullptr);
        for (Picture& picture : geometry.foregrounds)
            holdTexture(picture.texture, nullptr);
    }
    holdTexture(defaultTexture, nullptr);
    holdTexture(defaultTexture2, nullptr);
    // initialize_ took one reference on each of these, material 0 included, so a material the
    // model still holds survives the gadget.
    for (Qv::EffectMaterial* material : materials)
        if (material->dropReference())
            delete material;
}

Qv::s32 Bigyo::addGeometry(const Qv::PureString& stem, Qv::s32 partCount, float backgroundRate,
                           float foregroundRate, bool loop)
{
    GeometryNode& geometry = geometries.add();
    geometry.name = stem;
    geometry.parts.resize(partCount > 0 ? partCount : 0);
    // Both stand-still values, 0 and infinity, make takeWholeFrames return 0; they differ only in
    // what saveState writes.
    geometry.backgroundFrameTime = frameTime(backgroundRate, 0.0f);
    geometry.foregroundFrameTime = frameTime(foregroundRate, std::numeric_limits<float>::infinity());
    geometry.loop = loop ? 1 : 0;
    return geometries.getCount() - 1;
}

void Bigyo::addPicture(Qv::DynamicArray<Picture>& pictures, const Qv::PureString& pictureName)
{
    Picture& picture = pictures.add();
    Qv::String path;
    // Only the slot is kept for now; initialize_ turns it into a texture reference. On failure the
    // slot stays -1 and the entry remains, so later pictures keep their indices.
    if (table && joinTableFileName(table->tablePath(), pictureName, path))
        picture.slot = Qv::bitmapRepository.addTexture(path, false);
}

void Bigyo::addBackground(const Qv::PureString& pictureName)
{
    if (!geometries.isEmpty())
        addPicture(geometries.last().backgrounds, pictureName);
}

void Bigyo::addForeground(const Qv::PureString& pictureName)
{
    if (!geometries.isEmpty())
        addPicture(geometries.last().foregrounds, pictureName);
}

// Works in three passes: find nodes and surfaces, build one material per part index, then assign
// the materials and fetch the textures. The first pass has to finish before any clone is made,
// since it finds the largest part count.
void Bigyo::initialize_(Qv::UploadRepository& uploads)
{
    // The parts: "<stem>_00", "<stem>_01", ... and each one's first surface.
    Qv::s32 slots = 0;
    for (GeometryNode& geometry : geometries) {
        // With geometries of 2 and 5 parts slots becomes 5, and the smaller geometry uses
        // materials 0 and 1 of the five.
        slots = geometry.parts.getCount() > slots ? geometry.parts.getCount() : slots;
        for (Qv::s32 j = 0; j < geometry.parts.getCount(); ++j) {
            Node& part = geometry.parts[j];
            Qv::EmbeddedString<256> name;
            // Stem "reel" and j = 3 give "reel_03".
            name.format("%n_%n", geometry.name, Qv::fs32(j, 2, Qv::FormatPad::zero));
            part.space = table ? table->model().findSpaceByName(name) : nullptr;
            Qv::Fp::Renderable* renderable = part.space ? part.space->getRenderable() : nullptr;
            if (renderable && renderable->nSurfaces() > 0)
                part.surface = renderable->surface(0);
            else
                log_table.log_(Qv::LogWarning, "picture gadget: the table model has no mesh node \"%n\"; part left out",
                               Qv::PureString(name));
        }
    }

    // Material 0 is the first part's own; the others are clones of it.
    const Node* first = geometries.isEmpty() || geometries[0].parts.isEmpty() ? nullptr : &geometries[0].parts[0];
    // Without a surface on this one part, or with a material of another class, materials stays
    // empty and applyTextures returns at once for each part.
    auto* material0 = first && first->surface ? dynamic_cast<Qv::EffectMaterial*>(first->surface->material()) : nullptr;
    if (material0) {
        material0->addReference();
        materials.add(material0);
        textureParam = textureParameter(*material0, "textureSampler");
        texture2Param = textureParameter(*material0, "texture2Sampler");
        // The model's own textures are held because pictures will replace them in the material and
        // reset() has to put them back.
        if (textureParam >= 0)
            holdTexture(defaultTexture, material0->m_parameters[textureParam].texture());
        if (texture2Param >= 0)
            holdTexture(defaultTexture2, material0->m_parameters[texture2Param].texture());
        // A material per part index lets the parts of one geometry show different pictures at the
        // same moment. The parameter indices found in material 0 are used for the clones too.
        for (Qv::s32 j = 1; j < slots; ++j) {
            auto* clone = static_cast<Qv::EffectMaterial*>(material0->clone());
            clone->addReference();
            Qv::Fp::addToMaterialRepository(*clone, false);
            materials.add(clone);
        }
    } else if (!geometries.isEmpty()) {
        log_table.log_(Qv::LogWarning, "picture gadget \"%n\": its first part has no effect material; no pictures show",
                       Qv::PureString(geometries[0].name));
    }

    for (GeometryNode& geometry : geometries) {
        for (Qv::s32 j = 0; j < geometry.parts.getCount(); ++j) {
            Node& part = geometry.parts[j];
            if (part.surface && j < materials.getCount())
                part.surface->setMaterial(*materials[j]);
            // Hidden to agree with the visibleGeometry of -1 set at the end; setVisibleGeometry
            // hides only the geometry it believes visible.
            if (part.space)
                part.space->setVisible(false);
            part.frame = 0;
            part.time = 0.0f;
            part.playing = 0;
        }
        for (Qv::DynamicArray<Picture>* pictures : {&geometry.backgrounds, &geometry.foregrounds})
            for (Picture& picture : *pictures) {
                holdTexture(picture.texture, picture.slot >= 0 ? Qv::bitmapRepository.texture(picture.slot) : nullptr);
                if (picture.texture)
                    uploads.add(*picture.texture);
            }
        geometry.backgroundFrame = 0;
        geometry.backgroundTime = 0.0f;
    }
    visibleGeometry = -1;
}

// Chooses what the two samplers of material j show. With backgrounds and a second sampler, the
// background goes to the first and the foreground to the second. Without backgrounds the
// foreground goes to both. With backgrounds but no second sampler, only the foreground is set.
void Bigyo::applyTextures(GeometryNode& geometry, Qv::s32 j)
{
    if (j >= materials.getCount())
        return;
    Qv::EffectMaterial& material = *materials[j];
    const Node& part = geometry.parts[j];
    Qv::Texture* foreground = nullptr;
    if (!geometry.foregrounds.isEmpty()) {
        const Qv::s32 last = geometry.foregrounds.getCount() - 1;
        // A loaded frame may lie outside the sequence, so it is clamped: with 4 pictures, frame 9
        // shows picture 3 and frame -2 shows picture 0.
        foreground = geometry.foregrounds[part.frame < 0 ? 0 : part.frame > last ? last : part.frame].texture;
    }
    if (geometry.backgrounds.isEmpty()) {
        setTexture(material, textureParam, foreground);
        setTexture(material, texture2Param, foreground);
    } else if (texture2Param >= 0) {
        // backgroundFrame is used without a clamp; it relies on process wrapping it at the count
        // and on checkState refusing a stored index outside.
        setTexture(material, textureParam, geometry.backgrounds[geometry.backgroundFrame].texture);
        setTexture(material, texture2Param, foreground);
    } else {
        setTexture(material, textureParam, foreground);
    }
}

void Bigyo::showGeometry(Qv::s32 g, bool visible)
{
    for (Node& part : geometries[g].parts)
        if (part.space)
            part.space->setVisible(visible);
}

void Bigyo::setVisibleGeometry(Qv::s32 g)
{
    // An index out of range is ignored and does not hide anything; only -1 does that.
    if (g == visibleGeometry || g < -1 || g >= geometries.getCount())
        return;
    if (visibleGeometry >= 0)
        showGeometry(visibleGeometry, false);
    visibleGeometry = g;
    if (g < 0)
        return;
    showGeometry(g, true);
    // Another geometry may have written to the same materials meanwhile. Frames are not reset
    // here, so a geometry shown again goes on with the pictures it had.
    for (Qv::s32 j = 0; j < geometries[g].parts.getCount(); ++j)
        applyTextures(geometries[g], j);
}

void Bigyo::play(Qv::s32 part)
{
    if (visibleGeometry < 0)
        return;
    GeometryNode& geometry = geometries[visibleGeometry];
    // Only the flag changes. A part that ran to its end without looping therefore stays on its
    // last picture until reset takes it back to 0.
    if (part >= 0 && part < geometry.parts.getCount())
        geometry.parts[part].playing = 1;
}

void Bigyo::process(float dt)
{
    if (visibleGeometry < 0)
        return;
    GeometryNode& geometry = geometries[visibleGeometry];
    const Qv::s32 backgrounds = geometry.backgrounds.getCount();
    if (backgrounds > 0) {
        geometry.backgroundTime += dt;
        const double frames = takeWholeFrames(geometry.backgroundTime, geometry.backgroundFrameTime);
        // With 3 backgrounds, picture 2 and 2 pictures due, fmod(4, 3) gives picture 1. The sum is
        // wrapped as a double, before the conversion to an integer that a huge count would
        // overflow.
        geometry.backgroundFrame =
            Qv::s32(std::fmod(double(geometry.backgroundFrame) + frames, double(backgrounds)));
    }
    const Qv::s32 n = geometry.foregrounds.getCount();
    for (Node& part : geometry.parts) {
        if (!part.playing)
            continue;
        part.time += dt;
        const double frames = takeWholeFrames(part.time, geometry.foregroundFrameTime);
        const double frame = double(part.frame) + frames;
        // With 4 looping pictures, picture 3 and one more due make frame 4, and 1 + fmod(3, 3) is
        // picture 1. Without loop the last picture stays and playing ends. A single picture ends
        // too, which keeps the divisor n - 1 above zero.
        if (frame < double(n)) {
            part.frame = Qv::s32(frame);
        } else if (geometry.loop && n >= 2) {
            // From picture 1 on: picture 0 shows only at the start.
            part.frame = 1 + Qv::s32(std::fmod(frame - 1.0, double(n - 1)));
        } else {
            part.frame = n > 0 ? n - 1 : 0;
            part.playing = 0;
        }
    }
    // Parts that are not playing are written as well, since the background may have moved on for
    // all of them.
    for (Qv::s32 j = 0; j < geometry.parts.getCount(); ++j)
        applyTextures(geometry, j);
}

void Bigyo::reset()
{
    for (Qv::s32 g = 0; g < geometries.getCount(); ++g) {
        // reset(g) leaves the background alone, so it is taken back here.
        geometries[g].backgroundFrame = 0;
        geometries[g].backgroundTime = 0.0f;
        reset(g);
    }
    setVisibleGeometry(-1);
    for (Qv::EffectMaterial* material : materials) {
        setTexture(*material, textureParam, defaultTexture);
        setTexture(*material, texture2Param, defaultTexture2);
    }
}

// Changes the counters only; the materials follow at the next applyTextures, from process or when
// the geometry is shown.
void Bigyo::reset(Qv::s32 g)
{
    if (g < 0 || g >= geometries.getCount())
        return;
    for (Node& part : geometries[g].parts) {
        part.frame = 0;
        part.time = 0.0f;
        part.playing = 0;
    }
}

Qv::s32 Bigyo::stateSize() const
{
    // The visible index takes 4 bytes, a part 4 + 4 + 1 = 9 and a geometry's tail 4 + 4 + 1 + 4 +
    // 4 = 17. Two geometries of 3 parts need 4 + 2 * (27 + 17) = 92.
    Qv::s32 size = 4;
    for (const GeometryNode& geometry : geometries)
        size += 9 * geometry.parts.getCount() + 17;
    return size;
}

void Bigyo::saveState(Qv::OutputStream& stream) const
{
    using namespace TableStream;
    writeBeS32(stream, visibleGeometry);
    for (const GeometryNode& geometry : geometries) {
        for (const Node& part : geometry.parts) {
            writeBeS32(stream, part.frame);
            writeBeFloat(stream, part.time);
            writeU8(stream, part.playing);
        }
        writeBeFloat(stream, geometry.backgroundFrameTime);
        writeBeFloat(stream, geometry.foregroundFrameTime);
        writeU8(stream, geometry.loop);
        writeBeS32(stream, geometry.backgroundFrame);
        writeBeFloat(stream, geometry.backgroundTime);
    }
}

// Consumes the bytes it checks, as many as stateSize() on success, so the stream has to return to
// the record's start before loadState.
bool Bigyo::checkState(Qv::InputStream& stream) const
{
    Qv::u8 bytes[4];
    if (stream.read(bytes, 4) != 4)
        return false;
    const Qv::s32 visible =
        Qv::s32(Qv::u32(bytes[0]) << 24 | Qv::u32(bytes[1]) << 16 | Qv::u32(bytes[2]) << 8 | Qv::u32(bytes[3]));
    if (visible < -1 || visible >= geometries.getCount())
        return false;
    // The background picture is an index into the pictures: it must lie
    // inside (a part's frame is limited where it is used).
    for (const GeometryNode& geometry : geometries) {
        for (Qv::s32 j = 0; j < geometry.parts.getCount(); ++j) {
            Qv::u8 record[9];
            if (stream.read(record, 9) != 9)
                return false;
        }
        Qv::u8 tail[17];
        if (stream.read(tail, 17) != 17)
            return false;
        // Two frame times and the loop flag come first, 4 + 4 + 1 bytes, so the background picture
        // starts at byte 9.
        const Qv::s32 background =
            Qv::s32(Qv::u32(tail[9]) << 24 | Qv::u32(tail[10]) << 16 | Qv::u32(tail[11]) << 8 | Qv::u32(tail[12]));
        // Without backgrounds any index from 0 up passes, because applyTextures does not look one
        // up then.
        if (background < 0 || (!geometry.backgrounds.isEmpty() && background >= geometry.backgrounds.getCount()))
            return false;
    }
    return true;
}

void Bigyo::loadState(Qv::InputStream& stream)
{
    // Kept aside until the frames are read, because setVisibleGeometry picks textures by them.
    const Qv::s32 visible = stream.fread_be_s32();
    for (GeometryNode& geometry : geometries) {
        for (Node& part : geometry.parts) {
            part.frame = stream.fread_be_s32();
            part.time = stream.fread_be_float();
            part.playing = stream.fread_u8() != 0 ? 1 : 0;
        }
        // The stored frame times and loop flag replace those given to addGeometry.
        geometry.backgroundFrameTime = stream.fread_be_float();
        geometry.foregroundFrameTime = stream.fread_be_float();
        geometry.loop = stream.fread_u8() != 0 ? 1 : 0;
        geometry.backgroundFrame = stream.fread_be_s32();
        geometry.backgroundTime = stream.fread_be_float();
    }
    // Exactly the stored geometry shows, with its pictures, even when it
    // showed before.
    for (Qv::s32 g = 0; g < geometries.getCount(); ++g)
        if (g != visible)
            showGeometry(g, false);
    // With the old value left in place, setVisibleGeometry would return early for an unchanged
    // geometry and leave its former pictures. For a stored -1 it does return early, but everything
    // is hidden by now.
    visibleGeometry = -1;
    setVisibleGeometry(visible);
}
