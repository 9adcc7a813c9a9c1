/*
 * Keeps the camera, model and viewport state of a drawing front end and passes it on to OpenGL or
 * to the graphics context. lock comes first, since it makes the context current for the calls that
 * follow. setCamera and setModelMatrix each rebuild the model-view matrix, whose determinant
 * applyFaceCulling reads to pick the culled face. Viewport changes go through applyViewport, which
 * needs the height of the current render target.
 */
#include "render/graphics.h"

#include <cstdint>

#include "base/syserror.h"
#include "render/display.h"
#include "render/framebuffer.h"
#include "render/graphicscontext.h"
#include "render/gles.h"
#include "render/texture.h"
#include "scene/camera.h"

namespace Qv {

Graphics* Graphics::m_activeGraphics = nullptr;

// ---------------------------------------------------------------- SimpleGraphicsStreamer

void SimpleGraphicsStreamer::begin(bool flag, u32 format)
{
    m_flag = flag;
    m_format = format;
    m_position = m_normal = m_texCoord = m_color = nullptr;
    // Offsets from the buffer start, which stays null on this target.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(m_vertexBuffer);
    s32 offset = 0;
    // Format 0x111 puts the position at 0, the colour at 12 and the texture coordinate at 16, with
    // a stride of 24; the normal stays null. An attribute at offset 0 is null as well, so m_format
    // tells what is present.
    if (format & 0x180u) {
        m_position = reinterpret_cast<u8*>(start + std::uintptr_t(offset));
        offset += 3 * s32(sizeof(float));
    }
    if (format & 0x60u) {
        m_normal = reinterpret_cast<u8*>(start + std::uintptr_t(offset));
        offset += 3 * s32(sizeof(float));
    }
    if (format & 0x10u) {
        m_color = reinterpret_cast<u8*>(start + std::uintptr_t(offset));
        offset += 4;
    }
    if (format & 0x3u) {
        m_texCoord = reinterpret_cast<u8*>(start + std::uintptr_t(offset));
        offset += 2 * s32(sizeof(float));
    }
    m_stride = offset;
    m_vertexCount = 0;
    if (m_locked)
        m_lockedCount = 0;
}

// ---------------------------------------------------------------- Graphics

Graphics::Graphics(GraphicsContext& context)
    : m_context(&context), m_viewportWidth(context.getDisplay().getWidth()),
      m_viewportHeight(context.getDisplay().getHeight())
{
}

Graphics::~Graphics()
{
    // Otherwise a later front end at the same address would pass for the active one in lock, and
    // its context would not be made current.
    if (m_activeGraphics == this)
        m_activeGraphics = nullptr;
}

void Graphics::lock()
{
    if (m_activeGraphics != this) {
        m_context->makeCurrent();
        m_activeGraphics = this;
        if (!m_defaultState) {
            // Set directly, past the context's cache.
            glDisable(GL_CULL_FACE);
            glDisable(GL_BLEND);
            glDepthFunc(GL_LEQUAL);
            m_shadingMode = 1;
            glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
            m_defaultState = true;
        }
    }
    // Applied on every lock, because the height of the render target may have changed since the
    // last one.
    applyViewport();
}

void Graphics::applyViewport()
{
    const s32 height = m_context->getRenderTargetHeight();
    // Flips y to OpenGL's bottom origin: on a target 480 high, y 10 with height 100 gives 370.
    glViewport(m_viewportX, height - m_viewportY - m_viewportHeight, m_viewportWidth, m_viewportHeight);
}

void Graphics::setClearColor(const ColorRgba4u8& c)
{
    const float scale = 0.003921569f;
    glClearColor(float(c.r) * scale, float(c.g) * scale, float(c.b) * scale, float(c.a) * scale);
}

void Graphics::clear(u32 mask)
{
    GLbitfield bits = 0;
    if (mask & 1u)
        bits |= GL_COLOR_BUFFER_BIT;
    if (mask & 4u)
        bits |= GL_STENCIL_BUFFER_BIT;
    if (mask & 2u) {
        bits |= GL_DEPTH_BUFFER_BIT;
        // glClear obeys the depth write mask, so writes go on for the clear and off again
        // afterwards. The mask is read from OpenGL, and its old value is back on return.
        GLboolean writes = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        if (!writes) {
            glDepthMask(GL_TRUE);
            glClear(bits);
            glDepthMask(GL_FALSE);
            return;
        }
    }
    glClear(bits);
}

void Graphics::setViewport(s32 x, s32 y, s32 width, s32 height)
{
    m_viewportX = x;
    m_viewportY = y;
    m_viewportWidth = width;
    m_viewportHeight = height;
    applyViewport();
}

void Graphics::setCamera(const Fp::Camera& camera)
{
    m_cameraMatrix = camera.getWorldMatrix();
    m_viewMatrix = camera.getViewMatrix();
    // Only the address is kept, so the camera's frustum must outlive the use of getFrustum.
    m_frustum = &camera.frustum();
    m_frustum->load_openGl(m_projectionMatrix);
    multiply(&m_modelViewMatrix, &m_viewMatrix, &m_modelMatrix);
    m_matrixDirty |= dirtyModelView;
}

void Graphics::setModelMatrix(const Matrix_float& model)
{
    m_modelMatrix = model;
    multiply(&m_modelViewMatrix, &m_viewMatrix, &m_modelMatrix);
    m_matrixDirty |= dirtyModelView;
    // A new model matrix can change the sign of the determinant, and with it the face to cull.
    applyFaceCulling();
}

void Graphics::setFaceCulling(FaceCulling mode)
{
    if (mode == m_faceCulling)
        return;
    // Stores the mode as requested; the swap for mirroring is worked out anew on each application
    // and never written back.
    m_faceCulling = mode;
    applyFaceCulling();
}

void Graphics::applyFaceCulling()
{
    FaceCulling mode = m_faceCulling;
    // A scale of -1 on one axis gives a negative determinant and reverses the winding on screen,
    // so back becomes front. FaceCulling_None stays as it is.
    if (m_modelViewMatrix.getDeterminant3x3() < 0.0f) {
        if (mode == FaceCulling_Back)
            mode = FaceCulling_Front;
        else if (mode == FaceCulling_Front)
            mode = FaceCulling_Back;
    }
    m_context->setFaceCulling_(mode);
}

void Graphics::setTexture(const Texture* texture)
{
    if (texture == m_texture)
        return;
    // Recorded before the null test, so setting the same texture after a null binds it again.
    m_texture = texture;
    if (!texture)
        return;
    // One not on this context, or the render target being drawn into, shows
    // the picture of missing textures.
    GLuint name = texture->getTextureObject(*m_context);
    // Sampling a texture while drawing into it is undefined in OpenGL, so both attachments of the
    // current target are replaced.
    if (const FrameBuffer* target = m_context->getCurrentFrameBuffer())
        if (texture == &target->m_colorTexture || texture == &target->m_depthTexture)
            name = 0;
    glBindTexture(GL_TEXTURE_2D, name ? name : m_context->fallbackTexture(false));
}

void Graphics::texCoord0_float(float, float)
{
    fatalStop("graphics: immediate-mode drawing is not supported");
}

void Graphics::normal_float(float, float, float)
{
    fatalStop("graphics: immediate-mode drawing is not supported");
}

void Graphics::position_float(float, float, float)
{
    fatalStop("graphics: immediate-mode drawing is not supported");
}

} // namespace Qv
