#pragma once
// View volumes of cameras.
//
// A frustum describes what a camera sees, in the camera's own (view) space:
// x right, y up, the camera looking along -z. It projects view-space points
// to normalised device coordinates (-1..1 in x, y and z, z = -1 on the near
// plane and +1 on the far plane) and back, loads its projection matrix in the
// conventions of four graphics back ends (the renderer uses load_openGl),
// and culls points and spheres: 0 outside, 1 wholly inside, 3 crossing.
//
// Matrices are row-vector transforms (see base/matrix.h): element k is row
// k / 4, column k % 4.
#include "base/bounds.h"
#include "base/matrix.h"
#include "base/vector.h"

namespace Qv {
namespace Fp {

// The results of the sphere tests.
inline constexpr s32 boundOutside = 0;
inline constexpr s32 boundInside = 1;
inline constexpr s32 boundCrossing = 3;

class Frustum
{
public:
    virtual ~Frustum();
    // View space to normalised device coordinates.
    virtual Point3_float project(Point3_float p) const = 0;
    virtual Point3_float unproject(Point3_float p) const = 0;
    virtual void load_openGl(Matrix_float &m) const = 0;
    virtual void load_d3d(Matrix_float &m) const = 0;
    virtual void load_ctr(Matrix_float &m) const = 0;
    virtual void load_iPhone(Matrix_float &m) const = 0;
    // Eight corners: the near plane first, each plane (left, bottom),
    // (right, bottom), (right, top), (left, top).
    virtual void getCorners(Point3_float *corners) const = 0;
    virtual void getBoundingSphere(BoundingSphere_float &sphere) const = 0;
    virtual bool bound(const Point3_float &p) const = 0;
    virtual s32 boundSphere(const Point3_float &centre, float radius) const = 0;
    virtual void getDepthInterval(float &nearZ, float &farZ) const = 0;
};

// A box: left, right, bottom, top and the near and far distances along -z.
class OrthoFrustum : public Frustum
{
public:
    OrthoFrustum() = default;
    OrthoFrustum(float l, float r, float b, float t, float n, float f) { set(l, r, b, t, n, f); }

    void set(float l, float r, float b, float t, float n, float f)
    {
        m_left = l;
        m_right = r;
        m_bottom = b;
        m_top = t;
        m_near = n;
        m_far = f;
    }
    // The six values of another ortho frustum.
    void set(const OrthoFrustum &o) { set(o.m_left, o.m_right, o.m_bottom, o.m_top, o.m_near, o.m_far); }

    Point3_float project(Point3_float p) const override;
    Point3_float unproject(Point3_float p) const override;
    void load_openGl(Matrix_float &m) const override;
    void load_d3d(Matrix_float &m) const override;
    void load_ctr(Matrix_float &m) const override;
    void load_iPhone(Matrix_float &m) const override;
    void getCorners(Point3_float *corners) const override;
    // No sphere is defined for a box here: the fatal stop.
    void getBoundingSphere(BoundingSphere_float &sphere) const override;
    bool bound(const Point3_float &p) const override;
    s32 boundSphere(const Point3_float &centre, float radius) const override;
    void getDepthInterval(float &nearZ, float &farZ) const override;

    float m_left = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    float m_top = 0.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;
};

// A symmetric pyramid given by its full horizontal field of view, its aspect
// ratio (width over height) and the near and far distances. The scales and
// normalisers are derived: x scale = 1 / tan(fov / 2), y scale = aspect x
// scale, normaliser = sqrt(scale^2 + 1); every setter recomputes them.
class PerspectiveFrustum : public Frustum
{
public:
    PerspectiveFrustum() = default;
    PerspectiveFrustum(float fov, float aspect, float n, float f) { set(fov, aspect, n, f); }

    void set(float fov, float aspect, float n, float f);
    void setHorizontalFov(float fov);
    // The horizontal field of view stays.
    void setAspectRatio(float aspect);
    // The field of view whose vertical angle is v at the current aspect.
    void setVerticalFov(float v);
    // Copies the eight values of another perspective frustum (not what a
    // derived kind adds).
    void setPerspective(const PerspectiveFrustum &o);

    float getHorizontalFov() const { return m_fov; }
    float getAspectRatio() const { return m_aspect; }
    float getNear() const { return m_near; }
    float getFar() const { return m_far; }
    float getXScale() const { return m_xScale; }
    float getYScale() const { return m_yScale; }
    float getXNormalizer() const { return m_xNormalizer; }
    float getYNormalizer() const { return m_yNormalizer; }
    // 2 atan(tan(fov / 2) / aspect).
    float getVerticalFov() const;

    Point3_float project(Point3_float p) const override;
    Point3_float unproject(Point3_float p) const override;
    void load_openGl(Matrix_float &m) const override;
    void load_d3d(Matrix_float &m) const override;
    void load_ctr(Matrix_float &m) const override;
    void load_iPhone(Matrix_float &m) const override;
    void getCorners(Point3_float *corners) const override;
    void getBoundingSphere(BoundingSphere_float &sphere) const override;
    bool bound(const Point3_float &p) const override;
    s32 boundSphere(const Point3_float &centre, float radius) const override;
    void getDepthInterval(float &nearZ, float &farZ) const override;

protected:
    void recompute();

    float m_fov = 0.0f;
    float m_aspect = 0.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;
    float m_xScale = 0.0f;
    float m_yScale = 0.0f;
    float m_xNormalizer = 0.0f;
    float m_yNormalizer = 0.0f;
};

// A perspective frustum whose culling volume is grown by the margin on every
// plane; its projection is the plain one.
class MarginPerspectiveFrustum : public PerspectiveFrustum
{
public:
    bool bound(const Point3_float &p) const override;
    s32 boundSphere(const Point3_float &centre, float radius) const override;

    float m_margin = 0.0f;
};

// The projections of a stereo eye over a perspective kind: its matrix with
// the skew in element 8 and the shift in element 12, so that points at the
// zero-parallax distance stay and points on the far plane move by the
// parallax.
template<class Perspective>
class StereoFrustum : public Perspective
{
public:
    void load_openGl(Matrix_float &m) const override
    {
        Perspective::load_openGl(m);
        addStereo(m);
    }
    void load_d3d(Matrix_float &m) const override
    {
        Perspective::load_d3d(m);
        addStereo(m);
    }
    void load_ctr(Matrix_float &m) const override
    {
        Perspective::load_ctr(m);
        addStereo(m);
    }
    void load_iPhone(Matrix_float &m) const override
    {
        Perspective::load_iPhone(m);
        addStereo(m);
    }

    float m_stereoSkew = 0.0f;
    float m_stereoShift = 0.0f;

private:
    void addStereo(Matrix_float &m) const
    {
        m.m[8] = m_stereoSkew;
        m.m[12] = m_stereoShift;
    }
};

class StereoPerspectiveFrustum : public StereoFrustum<PerspectiveFrustum>
{
};

class StereoMarginPerspectiveFrustum : public StereoFrustum<MarginPerspectiveFrustum>
{
};

// A perspective frustum whose near plane is replaced by a clip plane
// (a x + b y + c z + d = 0 in view space), for planar reflections. Only the
// OpenGL and D3D projections exist; culling asks the embedded frustum.
class ObliquePerspectiveFrustum : public Frustum
{
public:
    Point3_float project(Point3_float p) const override;
    Point3_float unproject(Point3_float p) const override;
    void load_openGl(Matrix_float &m) const override;
    void load_d3d(Matrix_float &m) const override;
    void load_ctr(Matrix_float &m) const override;
    void load_iPhone(Matrix_float &m) const override;
    void getCorners(Point3_float *corners) const override;
    void getBoundingSphere(BoundingSphere_float &sphere) const override;
    bool bound(const Point3_float &p) const override;
    s32 boundSphere(const Point3_float &centre, float radius) const override;
    void getDepthInterval(float &nearZ, float &farZ) const override;

    PerspectiveFrustum m_perspective;
    Tuple4_float m_clipPlane = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Fp
} // namespace Qv
