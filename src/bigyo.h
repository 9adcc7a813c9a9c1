#pragma once
// Bigyo: the picture-sequence gadget. Parts of the table model show pictures
// that change over time: a gadget holds alternative geometries (groups of
// model nodes "<stem>_00", "<stem>_01", ...), of which at most one is
// visible; each geometry cycles a background picture sequence and, on each
// of its parts, plays a foreground sequence on request, once or looping
// (from picture 1 on, so that picture 0 shows only at the start). Only
// texture references change: part j of every geometry draws with material j
// of the gadget (material 0 is the first part's own, the others clones of
// it), whose "textureSampler" and "texture2Sampler" the gadget sets.
//
// The logic's gadget objects build it (geometries and picture names), the
// table scene registers it (Table::add), initialises it while the table
// loads, advances it every frame in which the physics ran and stores it with
// the table state.
//
// Table data never stops the program: a part node the table model lacks (or
// one without a mesh) leaves that part out, with one log line; a picture name
// that is not a plain file name of the table takes its place in the sequence
// without a texture; a rate of 0 or below never advances; play of a part the
// visible geometry lacks, or with no geometry visible, does nothing.
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace Qv {
class EffectMaterial;
class InputStream;
class OutputStream;
class Texture;
class UploadRepository;
namespace Fp {
class RenderableSurface;
class Space;
} // namespace Fp
} // namespace Qv

class Table;

class Bigyo {
public:
    // A picture: its bitmap repository slot (-1 none) until initialisation,
    // then the texture (one reference held; null when none).
    struct Picture {
        Qv::s32 slot = -1;
        Qv::Texture* texture = nullptr;
    };

    struct Node {
        Qv::Fp::Space* space = nullptr;
        Qv::Fp::RenderableSurface* surface = nullptr;
        Qv::s32 frame = 0;
        float time = 0.0f;
        Qv::u8 playing = 0;
    };

    struct GeometryNode {
        Qv::String name;
        Qv::DynamicArray<Node> parts;
        Qv::DynamicArray<Picture> backgrounds;
        Qv::DynamicArray<Picture> foregrounds;
        // Seconds per picture; 0 keeps the background, and an infinite
        // foreground time never advances.
        float backgroundFrameTime = 0.0f;
        float foregroundFrameTime = 0.0f;
        Qv::u8 loop = 0;
        Qv::s32 backgroundFrame = 0;
        float backgroundTime = 0.0f;
    };

    Bigyo() = default;
    // Releases the textures, the default textures and the materials.
    ~Bigyo();
    Bigyo(const Bigyo&) = delete;
    Bigyo& operator=(const Bigyo&) = delete;

    // --- building (the logic side)

    // A geometry of that many parts; rates in pictures per second. The index.
    Qv::s32 addGeometry(const Qv::PureString& stem, Qv::s32 partCount, float backgroundRate, float foregroundRate,
                        bool loop);
    // Pictures of the last added geometry, named by the table's file prefix
    // and the picture name (nothing without a geometry).
    void addBackground(const Qv::PureString& pictureName);
    void addForeground(const Qv::PureString& pictureName);

    // --- the table scene

    // Once, after every geometry was added: finds the parts, makes the
    // materials, resolves the pictures and lists them for upload.
    void initialize_(Qv::UploadRepository& uploads);
    void process(float dt);
    // Big-endian; see the stored state below.
    void saveState(Qv::OutputStream& stream) const;
    // Reads a stored record without must-succeed reads and checks it: false
    // when it is short or names a geometry this gadget does not have.
    bool checkState(Qv::InputStream& stream) const;
    // Reads a checked record and shows exactly the stored visible geometry.
    void loadState(Qv::InputStream& stream);

    // --- the logic side

    // -1 hides every geometry.
    void setVisibleGeometry(Qv::s32 geometry);
    // The visible geometry's part starts (or goes on) playing.
    void play(Qv::s32 part);
    // Every geometry back to its first pictures, nothing visible, the
    // materials' default textures back.
    void reset();
    // Only the parts of the geometry back to picture 0, not playing.
    void reset(Qv::s32 geometry);

    // Stored state: the visible geometry (s32); for each geometry, for each
    // part its frame (s32), time (float) and playing (u8); then the
    // geometry's background frame time, foreground frame time (floats), loop
    // (u8), background frame (s32) and background time (float). No count:
    // a reader must have the same geometries and parts.
    Qv::s32 stateSize() const;

    Table* table = nullptr;
    Qv::DynamicArray<GeometryNode> geometries;
    Qv::DynamicArray<Qv::EffectMaterial*> materials;
    Qv::s32 textureParam = -1;
    Qv::s32 texture2Param = -1;
    Qv::Texture* defaultTexture = nullptr;
    Qv::Texture* defaultTexture2 = nullptr;
    Qv::s32 visibleGeometry = -1;

private:
    void addPicture(Qv::DynamicArray<Picture>& pictures, const Qv::PureString& pictureName);
    void applyTextures(GeometryNode& geometry, Qv::s32 part);
    void showGeometry(Qv::s32 geometry, bool visible);
};
