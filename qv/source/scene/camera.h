#pragma once
// Cameras: transformable scene nodes that look down their own -z axis and
// own a frustum (scene/frustum.h).
//
// A camera's view matrix is the inverse of its world matrix, cached behind
// dirty bit 3 of the node (every transform change sets it): the accessor
// recomputes the world matrix when bit 0 is set, inverts it and clears bit 3.
// The renderer takes the world matrix, the view matrix and the projection
// that the frustum loads; scenes cull against the camera.
//
// Model files carry orthographic (type 4609) and perspective (4610) cameras.
// The oblique, stereo and stereo-margin kinds are built in code; they are
// registered with id 0, so no file can name them.
#include "base/bounds.h"
#include "base/vector.h"
#include "scene/frustum.h"
#include "scene/space.h"

namespace Qv {
namespace Fp {

class Camera_creator : public Space_creator
{
public:
    // A plain camera cannot exist: the fatal stop.
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class OrthoCamera_creator : public Camera_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class PerspectiveCamera_creator : public Camera_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
// The creator of the kinds that only code builds: the fatal stop.
class CodeOnlyCamera_creator : public Camera_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};

class Camera : public TypeInfoableDerived<kTypeCamera, Transformable, Camera, Camera_creator>
{
public:
    static constexpr u32 dirtyViewMatrix = 0x8;

    Camera();
    // Reads the transformable record (the kinds read their own after it).
    Camera(InputStream &stream, ModelMeta &meta);

    // The camera's frustum. A plain camera has none (the fatal stop).
    virtual const Frustum &frustum() const;
    // World point to normalised device coordinates, and back.
    virtual Point3_float project(Point3_float p) const;
    virtual Point3_float unproject(Point3_float p) const;
    // Culling of a world point (inside or not) and of a world sphere, or a
    // sphere given in the space of the model matrix (boundOutside,
    // boundInside, boundCrossing).
    virtual bool bound(Point3_float p) const;
    virtual s32 bound(const BoundingSphere_float &sphere) const;
    virtual s32 bound(const Matrix_float &model, const BoundingSphere_float &sphere) const;
    // The aspect ratio (width over height) changes keeping the horizontal or
    // the vertical extent of the view.
    virtual void setAspectRatio_keepHorizontal(float aspect);
    virtual void setAspectRatio_keepVertical(float aspect);

    // A camera joins the scene's camera list (instead of handing itself to
    // a renderable) and leaves it again; one that is not there is the fatal
    // stop.
    void addTo(Scene &scene) override;
    void removeFrom(Scene &scene) override;
    using Transformable::addTo;

    // The inverse of the world matrix, recomputed when stale.
    const Matrix_float &getViewMatrix() const
    {
        if (m_dirty & dirtyViewMatrix)
            calculateViewMatrix();
        return m_viewMatrix;
    }

    mutable Matrix_float m_viewMatrix;

private:
    void calculateViewMatrix() const;
};

class OrthoCamera : public TypeInfoableDerived<kTypeOrthoCamera, Camera, OrthoCamera, OrthoCamera_creator>
{
public:
    OrthoCamera() = default;
    // The transformable record, then left, right, bottom, top, near, far.
    OrthoCamera(InputStream &stream, ModelMeta &meta);

    void set(const OrthoFrustum &frustum) { m_frustum.set(frustum); }

    const Frustum &frustum() const override { return m_frustum; }
    OrthoFrustum &orthoFrustum() { return m_frustum; }
    // Culling with an orthographic camera is not supported (the fatal stop).
    bool bound(Point3_float p) const override;
    s32 bound(const BoundingSphere_float &sphere) const override;
    s32 bound(const Matrix_float &model, const BoundingSphere_float &sphere) const override;
    // Left and right stay; bottom = left / aspect, top = right / aspect.
    void setAspectRatio_keepHorizontal(float aspect) override;
    // Bottom and top stay; left = aspect x bottom, right = aspect x top.
    void setAspectRatio_keepVertical(float aspect) override;

    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    OrthoFrustum m_frustum;
};

class ObliquePerspectiveCamera;

class PerspectiveCamera
    : public TypeInfoableDerived<kTypePerspectiveCamera, Camera, PerspectiveCamera, PerspectiveCamera_creator>
{
public:
    // The float parameter of the horizontal field of view.
    static constexpr s32 parameterHorizontalFov = 1024;

    PerspectiveCamera() = default;
    // The transformable record, then the horizontal field of view in
    // radians, the aspect ratio, near and far.
    PerspectiveCamera(InputStream &stream, ModelMeta &meta);

    // Copies the eight perspective values.
    void set(const PerspectiveFrustum &frustum) { m_frustum.setPerspective(frustum); }

    const Frustum &frustum() const override { return m_frustum; }
    // The frustum, for changing it.
    virtual PerspectiveFrustum &frustum() { return m_frustum; }
    void setAspectRatio_keepHorizontal(float aspect) override;
    void setAspectRatio_keepVertical(float aspect) override;

    // Parameter 1024 sets the horizontal field of view; the others go to the
    // transformable.
    void animatableSet(s32 parameter, float value) override;
    using Camera::animatableSet;

    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    // The camera mirrored in the plane (world space, n . p + d = 0, the
    // normal pointing into the mirror, away from this camera), with its near
    // plane on the mirror moved by offset along the normal, so that nothing
    // between the mirrored eye and the mirror is drawn.
    void getMirrored(ObliquePerspectiveCamera &out, Plane plane, float offset) const;

    PerspectiveFrustum m_frustum;
};

// Stops for what the cameras that only code builds do not support.
[[noreturn]] void stopCodeOnlyCamera(const char *what);

// The cameras that only code builds: their clone, culling and aspect
// operations are fatal stops; callers set their frustums directly.
template<class Self, class FrustumKind>
class CodeOnlyCamera : public TypeInfoableDerived<0u, Camera, Self, CodeOnlyCamera_creator>
{
public:
    const Frustum &frustum() const override { return m_frustum; }
    bool bound(Point3_float) const override { stopCodeOnlyCamera("culling"); }
    s32 bound(const BoundingSphere_float &) const override { stopCodeOnlyCamera("culling"); }
    s32 bound(const Matrix_float &, const BoundingSphere_float &) const override { stopCodeOnlyCamera("culling"); }
    void setAspectRatio_keepHorizontal(float) override { stopCodeOnlyCamera("an aspect change"); }
    void setAspectRatio_keepVertical(float) override { stopCodeOnlyCamera("an aspect change"); }
    Space *clone(u32, const ModelMeta &, ModelMeta &) const override { stopCodeOnlyCamera("a copy"); }

    FrustumKind m_frustum;
};

class ObliquePerspectiveCamera : public CodeOnlyCamera<ObliquePerspectiveCamera, ObliquePerspectiveFrustum>
{
};

template<class Self, class FrustumKind>
class StereoCamera : public CodeOnlyCamera<Self, FrustumKind>
{
public:
    // Copies the eight perspective values (not skew and shift).
    void set(const PerspectiveFrustum &frustum) { this->m_frustum.setPerspective(frustum); }
    // With the zero-parallax distance z0 and the parallax p at the far plane:
    // skew = p far / (far - z0), shift = z0 skew. z0 must stay below far.
    void setStereo_parallaxAtFarPlane(float z0, float parallax)
    {
        FrustumKind &f = this->m_frustum;
        f.m_stereoSkew = parallax * f.getFar() / (f.getFar() - z0);
        f.m_stereoShift = z0 * f.m_stereoSkew;
    }
};

class StereoPerspectiveCamera : public StereoCamera<StereoPerspectiveCamera, StereoPerspectiveFrustum>
{
};

class StereoMarginPerspectiveCamera : public StereoCamera<StereoMarginPerspectiveCamera, StereoMarginPerspectiveFrustum>
{
};

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeCamera, Fp::Transformable, Fp::Camera, Fp::Camera_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeOrthoCamera, Fp::Camera, Fp::OrthoCamera, Fp::OrthoCamera_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypePerspectiveCamera, Fp::Camera, Fp::PerspectiveCamera,
                        Fp::PerspectiveCamera_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<0u, Fp::Camera, Fp::ObliquePerspectiveCamera, Fp::CodeOnlyCamera_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<0u, Fp::Camera, Fp::StereoPerspectiveCamera, Fp::CodeOnlyCamera_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<0u, Fp::Camera, Fp::StereoMarginPerspectiveCamera, Fp::CodeOnlyCamera_creator>::m_stypeInfo;

} // namespace Qv
