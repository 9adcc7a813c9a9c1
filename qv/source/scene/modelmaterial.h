#pragma once
// Qv::Material: what every surface the engine draws names, an object that
// sets up the graphics pipeline for one or more passes. The material kinds
// (effect, shader and Max DX effect materials) derive from it; model files
// create them by type id below the root 20480 ("Material"), whose own creator
// is the fatal stop.
//
// Every material record of a model file starts with the same head, read by
// Material(InputStream&, ModelMeta&) before a kind reads its own fields
// (little-endian): s32 name length (-1: no name), the name's bytes, s32 scene
// render priority, u8 flags byte.
//
// Materials are shared through their intrusive reference count
// (SharedPointer<Material>). The global material repository
// (scene/materialrepository.h) gives each one a slot number, which is also
// its index in every graphics context's material manager, and holds one
// reference until its cleanup finds the material used by nothing else.
// Materials that model loads and copies create reach the repository through
// Fp::addToMaterialRepository; the repository installs itself there.
#include "base/istring.h"
#include "base/sharedobject.h"
#include "base/typeinfo.h"
#include "scene/graphicsresource.h"
#include "scene/typeids.h"

namespace Qv {

class Graphics;
class GraphicsContext;
class InputStream;
class Material;
class ModelMeta;
// The record of one pass of a material in one graphics context, which the
// scene hands to every surface drawn in the pass (the effect materials define it).
class PassParameters;
using PassParameters_ = PassParameters;

// Builds a material of one kind from its record; the root's is the fatal
// stop (a plain material cannot exist).
class Material_creator
{
public:
    virtual ~Material_creator();
    virtual Material *create(InputStream &stream, ModelMeta &meta) const;
};

class Material : public GraphicsResource,
                 public TypeInfoableRoot<Fp::kTypeMaterial, Material, Material_creator>,
                 public VSharedObject
{
public:
    // Bits of the flags word: the flags byte of the file, and the mark that
    // the instance hash no longer matches the parameters.
    static constexpr u32 flagsByteMask = 0xFFu;
    static constexpr u32 flagInstanceHashStale = 1u << 24;

    Material() = default;
    // Reads the record head (name, priority, flags byte); the instance hash
    // starts stale.
    Material(InputStream &stream, ModelMeta &meta);
    // Drops the name's reference.
    ~Material() override;
    Material(const Material &) = delete;
    Material &operator=(const Material &) = delete;

    // --- GraphicsResource: upload and removeFrom stay pure.

    // A new material of the same kind, not in the repository (index -1).
    virtual Material *clone() const = 0;
    // Priority x 4 plus two blending bits (non-zero: the material blends and
    // its surfaces are drawn far to near).
    virtual s32 sceneRenderPriority() const = 0;
    // Orders opaque surfaces of equal priority; 0 here.
    virtual u32 sortHint(GraphicsContext &context, u32 mode) const;
    virtual s32 nPasses(GraphicsContext &context) const = 0;
    // Starts drawing with the material; the number of passes.
    virtual s32 begin(GraphicsContext &context, s32 mode) const = 0;
    // The pass record that every surface drawn in the pass receives.
    virtual PassParameters_ *beginPass(GraphicsContext &context, s32 mode) const = 0;
    virtual void setPass(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 flags) const = 0;
    virtual void endPass(GraphicsContext &context, s32 mode) const = 0;
    virtual void end(GraphicsContext &context, s32 mode) const = 0;
    // Adds the material to the meta's material table.
    virtual void addTo(ModelMeta &meta);
    // Turns the numbers the record gave into references; nothing here.
    virtual void resolveReferences(ModelMeta &meta);
    // Finds the textures the material names; nothing here.
    virtual void resolveBitmapReferences();
    // Rebinds what the material refers to from the source model's tables to
    // the destination's (after a model copy with cloned materials); nothing here.
    virtual void changeReferences(const ModelMeta &source, const ModelMeta &destination);
    // Recomputes the instance hash and clears the stale bit; here nothing
    // (the bit stays set).
    virtual void calculateInstanceHash();
    virtual bool equals_(const Material &other) const = 0;

    // Equal priorities and equal flags bytes.
    bool equals__(const Material &other) const;
    // Copies prototype index, name, priority and flags word into the target
    // and marks its instance hash stale; the target's repository index and
    // instance hash stay.
    void copyTo_(Material &target) const;

    const IString &getName() const { return m_name; }
    s32 getRepositoryIndex() const { return m_repositoryIndex; }
    s32 getPrototypeIndex() const { return m_prototypeIndex; }
    s32 getPriority() const { return m_priority; }
    u8 getFlagsByte() const { return static_cast<u8>(m_flags & flagsByteMask); }
    bool isInstanceHashStale() const { return (m_flags & flagInstanceHashStale) != 0; }

    // The slot in the material repository (-1 until added) and the index in
    // every material manager.
    s32 m_repositoryIndex = -1;
    // The prototype group (-1: none): surfaces of materials with equal
    // prototype index may share one pass set-up.
    s32 m_prototypeIndex = -1;
    IString m_name;
    s32 m_priority = 0;
    u32 m_instanceHash = 0;
    u32 m_flags = 0;
};

template<>
TypeInfo_WithCreatorRoot<Material_creator> TypeInfoableRoot<Fp::kTypeMaterial, Material, Material_creator>::m_stypeInfo;

namespace Fp {

// Receives every material that a model load or copy creates; notify says
// whether the per-context material managers are told at once.
using MaterialRepositoryAddHook = void (*)(Material &material, bool notify);
void setMaterialRepositoryAddHook(MaterialRepositoryAddHook hook);
MaterialRepositoryAddHook getMaterialRepositoryAddHook();
// Hands the material to the installed hook (nothing without one).
void addToMaterialRepository(Material &material, bool notify);

} // namespace Fp
} // namespace Qv
