#pragma once
// Qv::Graphics: the drawing front end over one graphics context.
//
// The application shell makes one at start-up and locks it around each
// frame's rendering (lock makes the context current and sets the default
// state the first time this front end becomes the active one; every lock
// applies the viewport; it excludes nobody). Callers set the viewport, the
// clear colour, the camera and the model matrix through it; it keeps the
// matrices (row-vector form, model first: model-view = model x view) and
// chooses the culled face so that mirroring transforms keep their front
// faces.
//
// The viewport's y counts from the top edge of the render target; OpenGL's
// from the bottom. This target has no immediate-mode drawing: the vertex
// calls are fatal stops. Main thread only.
#include "base/colorrgba4u8.h"
#include "base/matrix.h"
#include "render/graphicscontext.h"

namespace Qv {

class Texture;

namespace Fp {
class Camera;
class Frustum;
} // namespace Fp

// The immediate-mode vertex layout of the front end (no buffer is ever
// allocated on this target).
class SimpleGraphicsStreamer {
public:
    SimpleGraphicsStreamer() : m_locked(0), m_lockedCount(0) {}

    // Lays a vertex out from the buffer start for the format: a position of
    // three floats for any of bits 0x180, a normal of three floats for any
    // of 0x60, a colour of four bytes for 0x10, a texture coordinate of two
    // floats for any of 0x3.
    void begin(bool flag, u32 format);

    u32 m_format = 0;
    u8* m_vertexBuffer = nullptr;
    s32 m_stride = 0;
    s32 m_vertexCount = 0;
    u8* m_position = nullptr;
    u8* m_normal = nullptr;
    u8* m_texCoord = nullptr;
    u8* m_color = nullptr;
    s32 m_locked;
    s32 m_lockedCount;
    bool m_flag = false;
};

class Graphics {
public:
    enum FillMode : s32 {
        FillMode_Solid = 0,
        FillMode_Wireframe = 1,
    };

    // Bit 0 of the matrix dirty bits: the model-view matrix changed.
    static constexpr u32 dirtyModelView = 0x1;

    // Viewport 0, 0 and the display's size; identity matrices.
    explicit Graphics(GraphicsContext& context);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void lock();
    void unlock() {}

    // glClearColor with the bytes scaled by 1/255.
    void setClearColor(const ColorRgba4u8& colour);
    // Bit 0 colour, bit 1 depth, bit 2 stencil. The depth buffer is cleared
    // even while depth writes are off (they stay off).
    void clear(u32 mask);
    void setViewport(s32 x, s32 y, s32 width, s32 height);
    void setCamera(const Fp::Camera& camera);
    // Model-view = model x view; the requested culling is applied again.
    void setModelMatrix(const Matrix_float& model);
    // The culling for unmirrored geometry: under a mirroring model-view
    // (negative determinant) back and front swap.
    void setFaceCulling(FaceCulling mode);
    void setColor(const ColorRgba4u8& colour) { m_color = colour; }
    // Makes the texture current: unless it already is, it is bound to
    // GL_TEXTURE_2D by the context's name for it (null binds nothing).
    void setTexture(const Texture* texture);
    void setFillMode(FillMode) {}
    void setVertexAttribArrayEnable(u32 mask) { m_context->setVertexAttribArrayEnable(mask); }

    // Immediate-mode vertices: not supported on this target (fatal stops).
    void texCoord0_float(float u, float v);
    void normal_float(float x, float y, float z);
    void position_float(float x, float y, float z);
    void end() {}

    GraphicsContext& getContext() const { return *m_context; }
    s32 getViewportX() const { return m_viewportX; }
    s32 getViewportY() const { return m_viewportY; }
    s32 getViewportWidth() const { return m_viewportWidth; }
    s32 getViewportHeight() const { return m_viewportHeight; }
    const Matrix_float& getModelViewMatrix() const { return m_modelViewMatrix; }
    const Matrix_float& getModelMatrix() const { return m_modelMatrix; }
    const Matrix_float& getCameraMatrix() const { return m_cameraMatrix; }
    const Matrix_float& getViewMatrix() const { return m_viewMatrix; }
    const Matrix_float& getProjectionMatrix() const { return m_projectionMatrix; }
    const Fp::Frustum* getFrustum() const { return m_frustum; }
    FaceCulling getFaceCulling() const { return m_faceCulling; }

    // The front end locked last (null at start).
    static Graphics* m_activeGraphics;

    // --- fields
    GraphicsContext* m_context;
    s32 m_viewportX = 0;
    s32 m_viewportY = 0;
    s32 m_viewportWidth;
    s32 m_viewportHeight;
    const Texture* m_texture = nullptr;
    s32 m_shadingMode = 0;
    ColorRgba4u8 m_color = {0, 0, 0, 0};
    Matrix_float m_modelViewMatrix = Matrix_float::identity;
    FaceCulling m_faceCulling = FaceCulling_None;
    Matrix_float m_modelMatrix = Matrix_float::identity;
    Matrix_float m_cameraMatrix = Matrix_float::identity;
    Matrix_float m_viewMatrix = Matrix_float::identity;
    Matrix_float m_projectionMatrix = Matrix_float::identity;
    const Fp::Frustum* m_frustum = nullptr;
    u32 m_matrixDirty = 0xFFFFFFFFu;
    bool m_defaultState = false;
    SimpleGraphicsStreamer m_streamer;

private:
    void applyViewport();
    void applyFaceCulling();
};

} // namespace Qv
