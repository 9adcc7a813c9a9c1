/*
 * Moves points between view space and normalised device coordinates, fills projection matrices and
 * culls points and spheres, for a box, a pyramid, a pyramid with a margin and a pyramid with a
 * free near plane. The pyramid's setters derive scales and normalisers from angle and aspect;
 * projection, corners and culling read those derived values, while the matrix loaders start again
 * from angle and aspect. The margin kind loosens the culling over the same values. The oblique
 * kind holds a whole pyramid, has it load the matrix, then rewrites the depth column, and hands
 * sphere culling and the depth interval to it.
 */
#include "scene/frustum.h"

#include <cmath>

#include "base/syserror.h"

namespace Qv {
namespace Fp {

namespace {

// Zero gives 0, which does no harm in makeOblique: each sign is multiplied there by the plane
// component it came from, so a zero component drops out whichever corner is picked.
float signOf(float x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

} // namespace

Frustum::~Frustum() = default;

// ---------------------------------------------------------------- OrthoFrustum

Point3_float OrthoFrustum::project(Point3_float p) const
{
    // The depth mirrors unproject: the near plane (z = -near) gives -1, the
    // far plane +1, as the perspective pair does.
    return {2.0f * ((p.x - m_left) / (m_right - m_left) - 0.5f), 2.0f * ((p.y - m_bottom) / (m_top - m_bottom) - 0.5f),
            2.0f * (p.z + m_near) / (m_near - m_far) - 1.0f};
}

Point3_float OrthoFrustum::unproject(Point3_float p) const
{
    // Depth is linear here, unlike the perspective pair: with near 1 and far 5, depth 0 gives -4 *
    // 0.5 - 1 = -3, halfway between the planes.
    return {m_left + (m_right - m_left) * (p.x * 0.5f + 0.5f), m_bottom + (m_top - m_bottom) * (p.y * 0.5f + 0.5f),
            (m_near - m_far) * (p.z * 0.5f + 0.5f) - m_near};
}

void OrthoFrustum::load_openGl(Matrix_float &m) const { m.loadOrtho_openGl(m_left, m_right, m_bottom, m_top, m_near, m_far); }
void OrthoFrustum::load_d3d(Matrix_float &m) const { m.loadOrtho_d3d(m_left, m_right, m_bottom, m_top, m_near, m_far); }
void OrthoFrustum::load_ctr(Matrix_float &m) const { m.loadOrtho_ctr(m_left, m_right, m_bottom, m_top, m_near, m_far); }
void OrthoFrustum::load_iPhone(Matrix_float &m) const { m.loadOrtho_iPhone(m_left, m_right, m_bottom, m_top, m_near, m_far); }

void OrthoFrustum::getCorners(Point3_float *c) const
{
    // Near and far are distances, but the camera looks along -z, so they are negated to become
    // view-space z.
    const float depth[2] = {-m_near, -m_far};
    for (int i = 0; i < 2; ++i) {
        c[4 * i + 0] = {m_left, m_bottom, depth[i]};
        c[4 * i + 1] = {m_right, m_bottom, depth[i]};
        c[4 * i + 2] = {m_right, m_top, depth[i]};
        c[4 * i + 3] = {m_left, m_top, depth[i]};
    }
}

void OrthoFrustum::getBoundingSphere(BoundingSphere_float &) const
{
    fatalStop("orthographic frustum: no bounding sphere");
}

bool OrthoFrustum::bound(const Point3_float &p) const
{
    return m_left <= p.x && p.x <= m_right && m_bottom <= p.y && p.y <= m_top && -m_far <= p.z && p.z <= -m_near;
}

s32 OrthoFrustum::boundSphere(const Point3_float &c, float s) const
{
    // One plane that the sphere lies wholly behind is enough to reject it. The comparisons are
    // strict, so a sphere that just touches a plane from outside counts as crossing: with right =
    // 2, centre x = 3 and radius 1, 2 < 2 is false. A sphere off an edge or corner can also pass
    // as crossing without touching the box.
    if (m_left > c.x + s || m_right < c.x - s || m_bottom > c.y + s || m_top < c.y - s || c.z - s > -m_near ||
        c.z + s < -m_far)
        return boundOutside;
    if (m_left <= c.x - s && c.x + s <= m_right && m_bottom <= c.y - s && c.y + s <= m_top && c.z + s <= -m_near &&
        c.z - s >= -m_far)
        return boundInside;
    return boundCrossing;
}

void OrthoFrustum::getDepthInterval(float &nearZ, float &farZ) const
{
    nearZ = m_near;
    farZ = m_far;
}

// ---------------------------------------------------------------- PerspectiveFrustum

void PerspectiveFrustum::recompute()
{
    // A half angle of 90 degrees or more has no valid scale, so the full angle must lie between 0
    // and 180 degrees. For 90 degrees and aspect 2 the scales are 1 and 2, the normalisers about
    // 1.414 and 2.236.
    m_xScale = 1.0f / std::tan(0.5f * m_fov);
    m_yScale = m_aspect * m_xScale;
    m_xNormalizer = std::sqrt(m_xScale * m_xScale + 1.0f);
    m_yNormalizer = std::sqrt(m_yScale * m_yScale + 1.0f);
}

void PerspectiveFrustum::set(float fov, float aspect, float n, float f)
{
    m_fov = fov;
    m_aspect = aspect;
    m_near = n;
    m_far = f;
    recompute();
}

void PerspectiveFrustum::setHorizontalFov(float fov)
{
    m_fov = fov;
    recompute();
}

void PerspectiveFrustum::setAspectRatio(float aspect)
{
    m_aspect = aspect;
    recompute();
}

void PerspectiveFrustum::setVerticalFov(float v)
{
    // t is the tangent of half the horizontal angle, so the scale follows from it without a call
    // to recompute; the formulas below must stay in step with that method. With aspect 2 and v =
    // 90 degrees, t = 2, the horizontal angle is about 126.9 degrees and the scales are 0.5 and 1.
    // Set the aspect first: changing it later keeps the horizontal angle and alters the vertical
    // one.
    const float t = m_aspect * std::tan(0.5f * v);
    m_fov = 2.0f * std::atan(t);
    m_xScale = 1.0f / t;
    m_yScale = m_aspect * m_xScale;
    m_xNormalizer = std::sqrt(m_xScale * m_xScale + 1.0f);
    m_yNormalizer = std::sqrt(m_yScale * m_yScale + 1.0f);
}

void PerspectiveFrustum::setPerspective(const PerspectiveFrustum &o)
{
    m_fov = o.m_fov;
    m_aspect = o.m_aspect;
    m_near = o.m_near;
    m_far = o.m_far;
    // The derived values are copied, not recomputed, so a default-constructed source passes on its
    // zero scales instead of a division by tan(0).
    m_xScale = o.m_xScale;
    m_yScale = o.m_yScale;
    m_xNormalizer = o.m_xNormalizer;
    m_yNormalizer = o.m_yNormalizer;
}

float PerspectiveFrustum::getVerticalFov() const
{
    return 2.0f * std::atan(std::tan(0.5f * m_fov) / m_aspect);
}

Point3_float PerspectiveFrustum::project(Point3_float p) const
{
    // The divisor is the distance in front of the camera, so p.z must not be 0, and a point behind
    // the camera comes out mirrored.
    const float w = -1.0f / p.z;
    const float n = m_near, f = m_far;
    return {m_xScale * p.x * w, m_yScale * p.y * w, (2.0f * f * n + p.z * (n + f)) / (p.z * (f - n))};
}

Point3_float PerspectiveFrustum::unproject(Point3_float p) const
{
    const float n = m_near, f = m_far;
    // w is the distance that project divided by, recovered from the depth. With near 1 and far 3,
    // depths -1, 0 and 1 give 1, 1.5 and 3: depth 0 lies nearer to the near plane than halfway.
    const float w = 2.0f * f * n / (f + n + p.z * (n - f));
    return {p.x * w / m_xScale, p.y * w / m_yScale, -w};
}

// The loaders take the angle, not the cached scales, so a setter that changes the scales must also
// keep m_fov in step.
void PerspectiveFrustum::load_openGl(Matrix_float &m) const { m.loadPerspective_openGl(m_fov, m_aspect, m_near, m_far); }
void PerspectiveFrustum::load_d3d(Matrix_float &m) const { m.loadPerspective_d3d(m_fov, m_aspect, m_near, m_far); }
void PerspectiveFrustum::load_ctr(Matrix_float &m) const { m.loadPerspective_ctr(m_fov, m_aspect, m_near, m_far); }
void PerspectiveFrustum::load_iPhone(Matrix_float &m) const { m.loadPerspective_iPhone(m_fov, m_aspect, m_near, m_far); }

void PerspectiveFrustum::getCorners(Point3_float *c) const
{
    const float depth[2] = {m_near, m_far};
    for (int i = 0; i < 2; ++i) {
        const float d = depth[i];
        // Dividing the distance by a scale gives the half extent there: at d = 3 with scales 1 and
        // 2, x = 3 and y = 1.5.
        const float x = d / m_xScale, y = d / m_yScale;
        c[4 * i + 0] = {-x, -y, -d};
        c[4 * i + 1] = {x, -y, -d};
        c[4 * i + 2] = {x, y, -d};
        c[4 * i + 3] = {-x, y, -d};
    }
}

void PerspectiveFrustum::getBoundingSphere(BoundingSphere_float &sphere) const
{
    const float n = m_near, f = m_far;
    const float t = 1.0f / (m_xScale * m_xScale) + 1.0f / (m_yScale * m_yScale);
    // t is the squared half diagonal of the cross-section at distance 1. For near < far the test
    // holds when the centre c0 below is no farther than the far plane. With near 1, far 3 and t =
    // 0.25, c0 = 2.5 and the squared radius is 2.5, which reaches both rectangles; with t = 2, c0
    // would be 6, so the far rectangle alone decides.
    if ((n - f) * (n - f) + n * n * t >= f * f * t) {
        // The sphere through the near and the far corners.
        const float c0 = (t + 1.0f) * (f + n) * 0.5f;
        sphere.centre = {0.0f, 0.0f, -c0};
        sphere.radius = std::sqrt((t + 1.0f) * f * f - 2.0f * f * c0 + c0 * c0);
    } else {
        // The sphere around the far rectangle.
        sphere.centre = {0.0f, 0.0f, -f};
        sphere.radius = std::sqrt(t) * f;
    }
}

bool PerspectiveFrustum::bound(const Point3_float &p) const
{
    // Scaling x and y makes the side planes z = -|x| and z = -|y|, so the four side tests need no
    // trigonometry.
    const float x = m_xScale * p.x, y = m_yScale * p.y;
    return -m_far <= p.z && p.z <= -m_near && p.z <= -x && p.z <= x && p.z <= -y && p.z <= y;
}

s32 PerspectiveFrustum::boundSphere(const Point3_float &c, float s) const
{
    const float x = m_xScale * c.x, y = m_yScale * c.y;
    // The scaled side planes are not of unit length, so the radius is multiplied by the normaliser
    // to compare it with z - x and the like. At 90 degrees a radius of 1 becomes about 1.414.
    const float sx = s * m_xNormalizer, sy = s * m_yNormalizer;
    if (c.z > s - m_near || c.z < -s - m_far || x < c.z - sx || -x < c.z - sx || y < c.z - sy || -y < c.z - sy)
        return boundOutside;
    if (c.z <= -s - m_near && c.z >= s - m_far && x >= c.z + sx && -x >= c.z + sx && y >= c.z + sy && -y >= c.z + sy)
        return boundInside;
    return boundCrossing;
}

void PerspectiveFrustum::getDepthInterval(float &nearZ, float &farZ) const
{
    nearZ = m_near;
    farZ = m_far;
}

// ---------------------------------------------------------------- MarginPerspectiveFrustum

bool MarginPerspectiveFrustum::bound(const Point3_float &p) const
{
    const float x = m_xScale * p.x, y = m_yScale * p.y;
    const float zx = p.z - m_margin * m_xNormalizer, zy = p.z - m_margin * m_yNormalizer;
    return -m_margin - m_far <= p.z && p.z <= m_margin - m_near && zx <= -x && zx <= x && zy <= -y && zy <= y;
}

s32 MarginPerspectiveFrustum::boundSphere(const Point3_float &c, float s) const
{
    // The qualified call is needed: an unqualified one would come back to this override without
    // end.
    return PerspectiveFrustum::boundSphere(c, s + m_margin);
}

// ---------------------------------------------------------------- ObliquePerspectiveFrustum

namespace {

// The near plane of the projection m replaced by the clip plane c; scale is 2
// for the OpenGL depth range and 1 for D3D's, and one is what OpenGL adds to
// the new depth row.
void makeOblique(Matrix_float &m, const Tuple4_float &c, float scale, float one)
{
    const float a = c.x, b = c.y, cz = c.z, d = c.w;
    // The divisor is the clip plane's value at the far corner on the side its signs point to,
    // taken back through the loaded matrix; k puts that corner at depth 1. It must be computed
    // before elements 10 and 14 are overwritten, and the plane must not give 0 there. Doubling the
    // plane halves k, so it need not be normalised.
    const float k = scale / (a * (m.m[8] + signOf(a)) / m.m[0] + b * (m.m[9] + signOf(b)) / m.m[5] - cz +
                             d * (m.m[10] + 1.0f) / m.m[14]);
    m.m[2] = k * a;
    m.m[6] = k * b;
    m.m[10] = k * cz + one;
    m.m[14] = k * d;
}

} // namespace

Point3_float ObliquePerspectiveFrustum::project(Point3_float) const
{
    // Nothing is returned after the stop, here and in bound, so both depend on fatalStop not
    // coming back.
    fatalStop("oblique frustum: project is not supported");
}

Point3_float ObliquePerspectiveFrustum::unproject(Point3_float) const
{
    fatalStop("oblique frustum: unproject is not supported");
}

void ObliquePerspectiveFrustum::load_openGl(Matrix_float &m) const
{
    m_perspective.load_openGl(m);
    makeOblique(m, m_clipPlane, 2.0f, 1.0f);
}

void ObliquePerspectiveFrustum::load_d3d(Matrix_float &m) const
{
    m_perspective.load_d3d(m);
    makeOblique(m, m_clipPlane, 1.0f, 0.0f);
}

void ObliquePerspectiveFrustum::load_ctr(Matrix_float &) const
{
    fatalStop("oblique frustum: the ctr projection is not supported");
}

void ObliquePerspectiveFrustum::load_iPhone(Matrix_float &) const
{
    fatalStop("oblique frustum: the iPhone projection is not supported");
}

void ObliquePerspectiveFrustum::getCorners(Point3_float *) const
{
    fatalStop("oblique frustum: corners are not supported");
}

void ObliquePerspectiveFrustum::getBoundingSphere(BoundingSphere_float &) const
{
    fatalStop("oblique frustum: no bounding sphere");
}

bool ObliquePerspectiveFrustum::bound(const Point3_float &) const
{
    fatalStop("oblique frustum: point culling is not supported");
}

s32 ObliquePerspectiveFrustum::boundSphere(const Point3_float &centre, float radius) const
{
    // The clip plane is not consulted: a sphere behind it but within the embedded pyramid still
    // counts as visible.
    return m_perspective.boundSphere(centre, radius);
}

void ObliquePerspectiveFrustum::getDepthInterval(float &nearZ, float &farZ) const
{
    m_perspective.getDepthInterval(nearZ, farZ);
}

} // namespace Fp
} // namespace Qv
