/*
 * Registers the camera kinds as scene node types and implements how they are read, copied,
 * projected through and culled against. A type id in a model file leads through its type info to a
 * creator, which builds the camera from the stream. World points go through the cached view matrix
 * and then the frustum, and come back through the frustum and the world matrix. Code that writes a
 * camera's matrix directly must call transformChanged before it asks for the view matrix, as
 * getMirrored does.
 */
#include "scene/camera.h"

#include <cmath>
#include <cstdio>

#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/forcelink.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"
#include "scene/scene.h"

namespace Qv {

namespace Fp {
namespace {

// Defined above the type infos that refer to them, so they are constructed first: objects with
// ordered initialisation in one source file are set up from top to bottom.
Camera_creator cameraCreator;
OrthoCamera_creator orthoCameraCreator;
PerspectiveCamera_creator perspectiveCameraCreator;
CodeOnlyCamera_creator codeOnlyCameraCreator;

} // namespace
} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeCamera, Fp::Transformable, Fp::Camera, Fp::Camera_creator>::m_stypeInfo(
        Fp::kTypeCamera, "Fp::Camera", Fp::Transformable::m_stypeInfo, Fp::cameraCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeOrthoCamera, Fp::Camera, Fp::OrthoCamera, Fp::OrthoCamera_creator>::m_stypeInfo(
        Fp::kTypeOrthoCamera, "Fp::OrthoCamera", Fp::Camera::m_stypeInfo, Fp::orthoCameraCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypePerspectiveCamera, Fp::Camera, Fp::PerspectiveCamera,
                        Fp::PerspectiveCamera_creator>::m_stypeInfo(Fp::kTypePerspectiveCamera, "Fp::PerspectiveCamera",
                                                                    Fp::Camera::m_stypeInfo,
                                                                    Fp::perspectiveCameraCreator);
// The kinds registered with id 0 still have separate type infos, because the class argument of the
// template differs. The id alone cannot tell them apart.
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<0u, Fp::Camera, Fp::ObliquePerspectiveCamera, Fp::CodeOnlyCamera_creator>::m_stypeInfo(
        0u, "Fp::ObliquePerspectiveCamera", Fp::Camera::m_stypeInfo, Fp::codeOnlyCameraCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<0u, Fp::Camera, Fp::StereoPerspectiveCamera, Fp::CodeOnlyCamera_creator>::m_stypeInfo(
        0u, "Fp::StereoPerspectiveCamera", Fp::Camera::m_stypeInfo, Fp::codeOnlyCameraCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<0u, Fp::Camera, Fp::StereoMarginPerspectiveCamera, Fp::CodeOnlyCamera_creator>::m_stypeInfo(
        0u, "Fp::StereoMarginPerspectiveCamera", Fp::Camera::m_stypeInfo, Fp::codeOnlyCameraCreator);

namespace Fp {
namespace {

// Two more code-only kinds are registered without a class of their own.
TypeInfo_WithCreatorDerived<Space_creator> obliqueStereoCameraType(0u, "Fp::ObliqueStereoPerspectiveCamera",
                                                                    Camera::m_stypeInfo, codeOnlyCameraCreator);
TypeInfo_WithCreatorDerived<Space_creator> shadowOrthoCameraType(0u, "ShadowOrthoCamera", Camera::m_stypeInfo,
                                                                  codeOnlyCameraCreator);

} // namespace

// ---------------------------------------------------------------- creators

Space *Camera_creator::create(InputStream &, ModelMeta &) const
{
    // The root kind needs a type info because the others name it as their parent, and a type info
    // needs a creator. This one only reports the bad model file.
    Fp::stopOnModelFile("a plain camera (type 4608) cannot be created");
}

Space *OrthoCamera_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new OrthoCamera(stream, meta);
}

Space *PerspectiveCamera_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new PerspectiveCamera(stream, meta);
}

Space *CodeOnlyCamera_creator::create(InputStream &, ModelMeta &) const
{
    Fp::stopOnModelFile("this camera kind is built in code and cannot be created from a file");
}

// ---------------------------------------------------------------- Camera

Camera::Camera() : m_viewMatrix(Matrix_float::identity) {}

Camera::Camera(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta), m_viewMatrix(Matrix_float::identity)
{
}

// Runs only from getViewMatrix, when the view bit is set. It is const but writes the mutable cache
// and the dirty bits, so two threads must not ask a stale camera for its view matrix at once.
void Camera::calculateViewMatrix() const
{
    getWorldMatrix().getInverse(m_viewMatrix);
    // Clears the view bit alone and leaves the others as they are: 0xC becomes 0x4.
    m_dirty &= ~dirtyViewMatrix;
}

const Frustum &Camera::frustum() const
{
    // Reached only by a kind that does not override frustum(). The projection and culling methods
    // below go through this virtual call, so a new kind that provides a frustum gets them all.
    fatalStop("camera: a plain camera has no frustum");
}

Point3_float Camera::project(Point3_float p) const
{
    return frustum().project(getViewMatrix().transformPoint(p));
}

Point3_float Camera::unproject(Point3_float p) const
{
    // The frustum gives a point in view space. The world matrix takes it on from there, since it
    // is the inverse of the view matrix used in project.
    const Point3_float v = frustum().unproject(p);
    return getWorldMatrix().transformPoint(v);
}

bool Camera::bound(Point3_float p) const
{
    return frustum().bound(getViewMatrix().transformPoint(p));
}

s32 Camera::bound(const BoundingSphere_float &sphere) const
{
    // Only the centre is transformed. The radius is passed on as it is, which presumes that the
    // camera's world matrix carries no scale.
    return frustum().boundSphere(getViewMatrix().transformPoint(sphere.centre), sphere.radius);
}

s32 Camera::bound(const Matrix_float &model, const BoundingSphere_float &sphere) const
{
    BoundingSphere_float world;
    sphere.getTransformed(model, world);
    // A virtual call, so a kind that overrides the world-sphere test changes this form as well.
    return bound(world);
}

void Camera::setAspectRatio_keepHorizontal(float)
{
    fatalStop("camera: a plain camera has no aspect ratio");
}

void Camera::setAspectRatio_keepVertical(float)
{
    fatalStop("camera: a plain camera has no aspect ratio");
}

void Camera::addTo(Scene &scene)
{
    scene.add(*this);
}

void Camera::removeFrom(Scene &scene)
{
    scene.remove(*this);
}

// ---------------------------------------------------------------- OrthoCamera

OrthoCamera::OrthoCamera(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    float v[6];
    // Read one by one into an array because the file order matters: as arguments of a single call,
    // the reads would have no fixed order. The base constructor has already consumed the
    // transformable record.
    for (float &f : v)
        f = stream.fread_float();
    m_frustum.set(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// All the culling overloads stop, but project and unproject are inherited and still work with the
// orthographic frustum.
bool OrthoCamera::bound(Point3_float) const
{
    fatalStop("orthographic camera: culling is not supported");
}

s32 OrthoCamera::bound(const BoundingSphere_float &) const
{
    fatalStop("orthographic camera: culling is not supported");
}

s32 OrthoCamera::bound(const Matrix_float &, const BoundingSphere_float &) const
{
    fatalStop("orthographic camera: culling is not supported");
}

void OrthoCamera::setAspectRatio_keepHorizontal(float aspect)
{
    // The old bottom and top play no part, so an off-centre vertical range is lost. With left -4,
    // right 4 and aspect 2 the result is bottom -2 and top 2. The aspect must not be zero.
    m_frustum.m_bottom = m_frustum.m_left / aspect;
    m_frustum.m_top = m_frustum.m_right / aspect;
}

void OrthoCamera::setAspectRatio_keepVertical(float aspect)
{
    // The same the other way round: bottom -3 and top 3 with aspect 1.5 give left -4.5 and right
    // 4.5.
    m_frustum.m_left = aspect * m_frustum.m_bottom;
    m_frustum.m_right = aspect * m_frustum.m_top;
}

Space *OrthoCamera::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    OrthoCamera *c = new OrthoCamera();
    // copyTo_ fills the part inherited from the base classes under the given flags; the frustum
    // belongs to this class and has to be copied separately.
    copyTo_(*c, flags);
    c->m_frustum.set(m_frustum);
    return c;
}

// ---------------------------------------------------------------- PerspectiveCamera

PerspectiveCamera::PerspectiveCamera(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    float v[4];
    for (float &f : v)
        f = stream.fread_float();
    m_frustum.set(v[0], v[1], v[2], v[3]);
}

void PerspectiveCamera::setAspectRatio_keepHorizontal(float aspect)
{
    m_frustum.setAspectRatio(aspect);
}

void PerspectiveCamera::setAspectRatio_keepVertical(float aspect)
{
    // The vertical angle must be read before the aspect ratio changes, because setAspectRatio
    // keeps the horizontal angle and so alters the vertical one. With both at 90 degrees and a new
    // aspect of 2, the vertical angle drops to about 53 degrees; putting 90 back widens the
    // horizontal one to about 127.
    const float v = m_frustum.getVerticalFov();
    m_frustum.setAspectRatio(aspect);
    m_frustum.setVerticalFov(v);
}

void PerspectiveCamera::animatableSet(s32 parameter, float value)
{
    if (parameter == parameterHorizontalFov) {
        m_frustum.setHorizontalFov(value);
        return;
    }
    Camera::animatableSet(parameter, value);
}

Space *PerspectiveCamera::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    PerspectiveCamera *c = new PerspectiveCamera();
    copyTo_(*c, flags);
    c->m_frustum.setPerspective(m_frustum);
    return c;
}

// Fills the caller's camera and leaves this one unchanged apart from its cached matrices. A
// reflection reverses handedness, so triangles seen through the result have the opposite winding
// on screen.
void PerspectiveCamera::getMirrored(ObliquePerspectiveCamera &out, Plane plane, float offset) const
{
    // The reflection in the same plane, written with the flipped normal.
    Matrix_float reflection;
    reflection.loadReflection(-plane.n, -plane.d);
    // This camera's world matrix first, then the reflection.
    multiply(&out.m_matrix, &reflection, &getWorldMatrix());
    // Marks the cached matrices of out as stale. Without it, getViewMatrix below could return the
    // view from an earlier call, and the clip plane would be computed in the wrong space.
    out.transformChanged();

    out.m_frustum.m_perspective.setPerspective(m_frustum);

    // The mirror plane in the mirrored camera's view space: plane
    // coefficients map as a row vector times the normal matrix.
    Matrix_float normal;
    out.getViewMatrix().getNormalMatrix(normal);
    // This plane is zero where n . p + d = offset, which is the mirror moved by offset along n.
    // Take n = (0, 0, -1), d = 0, offset 0.1 and this camera at z = 5: the plane is (0, 0, 1,
    // 0.1), giving -4.9 at the mirrored eye (z = -5) and 3.1 for an object at z = 3. The eye lies
    // on the negative side and the reflected scene on the positive side.
    const float p[4] = {-plane.n.x, -plane.n.y, -plane.n.z, offset - plane.d};
    float c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = p[0] * normal.m[j] + p[1] * normal.m[4 + j] + p[2] * normal.m[8 + j] + p[3] * normal.m[12 + j];
    out.m_frustum.m_clipPlane = {c[0], c[1], c[2], c[3]};
}

// ---------------------------------------------------------------- code-only cameras

void stopCodeOnlyCamera(const char *what)
{
    // The fixed text takes 51 characters, leaving 44 for what before snprintf cuts the message
    // short. The longest text passed by the header, "an aspect change", has 16.
    char message[96];
    std::snprintf(message, sizeof message, "camera: %s of a camera built in code is not supported", what);
    fatalStop(message);
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// A reference to this symbol from elsewhere makes the linker take this object file out of a static
// library, and with it the type registrations above, which run as static initialisers.
u8 camera = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
