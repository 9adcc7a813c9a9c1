#pragma once
// Qv::Fp::Renderable: the drawable part of a scene node (a mesh, a sprite, an
// emitter, a dynamic renderable), shared through an intrusive reference
// count. The node holds one reference and hands itself to its renderable when
// it joins or leaves a scene; the renderable then lists the node among the
// scene's renderables. Each frame the scene asks the renderable for its model
// matrix and its visibility, and draws its surfaces.
//
// Qv::Fp::RenderableSurface: one drawable surface of a renderable, drawn with
// one material. Uploading a surface makes the context's per-surface nodes
// cover it and uploads its material; the kinds add their own buffers.
#include "base/matrix.h"
#include "base/sharedobject.h"
#include "scene/graphicsresource.h"

namespace Qv {

class Graphics;
class Material;
class PassParameters;
using PassParameters_ = PassParameters;
class PureString;
struct BoundingSphere_float;

namespace Fp {

class Camera;
class Frustum;
class RenderableSurface;
class Scene;
class Space;

class Renderable : public VSharedObject
{
public:
    // What getModelMatrix returns for a mirroring matrix (bit 2 of the
    // scene's flags byte).
    static constexpr s32 modelMatrixMirrors = 4;

    virtual s32 nSurfaces() const = 0;
    virtual const RenderableSurface *surface(s32 i) const = 0;
    virtual RenderableSurface *surface(s32 i) = 0;
    virtual void removeSurface(s32 i) = 0;
    // The first surface whose material has this name (equal length, and both
    // texts absent or equal bytes); no match is the fatal stop.
    virtual const RenderableSurface &getSurfaceByMaterialName(const PureString &name) const;
    virtual RenderableSurface &getSurfaceByMaterialName(const PureString &name);
    // The bounds of what the node draws, in world space.
    virtual void getBoundingSphere(const Space &space, BoundingSphere_float &sphere) const = 0;
    virtual s32 bound(const Space &space, const Camera &camera) = 0;
    // The visibility class in bits 0-1 of the renderable under the model-view
    // matrix: 0 outside the frustum, 1 inside, 3 crossing.
    virtual s32 bound(const Frustum &frustum, const Matrix_float &modelView) const = 0;
    // The segment parameter (0 to 1) of the nearest hit, with the surface
    // hit; 2.0 when the segment misses.
    virtual float intersectSegmentMin(const Space &space, const Point3_float &start, const Vector3_float &vector,
                                      const RenderableSurface *&hit) const = 0;
    // Lists the node among the scene's renderables, or takes it out.
    virtual void addTo(Space &space, Scene &scene);
    virtual void removeFrom(Space &space, Scene &scene);
    // Writes the node's world matrix (made current first); 4 when it
    // mirrors (negative determinant of its 3x3 part), else 0.
    virtual s32 getModelMatrix(const Space &space, Matrix_float &model) const;
};

} // namespace Fp

// Makes a context's per-surface nodes cover every renderable surface: the
// renderer installs its context's updateManagers here when it loads (null
// without a renderer).
using UpdateSurfaceNodes = void(GraphicsContext &context);
extern UpdateSurfaceNodes *updateSurfaceNodesOn;

// The surface side every renderer kind shares: uploading brings the
// context's per-surface nodes up to date and uploads the material.
class RenderableSurfaceBase : public GraphicsResource
{
public:
    ~RenderableSurfaceBase() override;
    // The context's updateManagers, then the material's upload.
    void upload(GraphicsContext &context, bool flag) override;
    // The material's removeFrom.
    void removeFrom(GraphicsContext &context) override;
    virtual Material *material() const = 0;
    virtual void setMaterial(Material &material) = 0;
};

namespace Fp {

class RenderableSurface : public RenderableSurfaceBase
{
public:
    // Draws the surface in one pass of its material. matrices: the model,
    // model-view and model-view-projection matrices of its node (16 floats
    // each); pass: the caller's pass selector plus the pass number, with the
    // node's flags byte (visibility class, mirroring) or-ed into bits 16-18.
    virtual void render(Graphics &graphics, PassParameters_ *parameters, const float *matrices, u32 pass) = 0;
};

} // namespace Fp
} // namespace Qv
