/*
 * Builds and tears down off-screen render targets. The two textures hold their repository slots
 * from constructor to destructor, while the OpenGL objects come and go with initialize and
 * releaseObjects. The slot ties the parts together: a context's bitmap manager keeps its record of
 * a texture under that number, and the depth render buffer's name lives in such a record. A set
 * m_context marks an initialised frame buffer, so the destructor, resize and the depth query test
 * it first.
 */
#include "render/framebuffer.h"

#include "base/format.h"
#include "base/log.h"
#include "render/bitmaprepository.h"
#include "render/gles.h"
#include "render/graphicscontext.h"

namespace Qv {

namespace {

// The texture joins the repository with a reference of the frame buffer's
// own, so that no cleanup of the repository deletes it.
void addToRepository(PlaneTexture& texture)
{
    texture.addReference();
    bitmapRepository.add(texture, true);
}

void removeFromRepository(PlaneTexture& texture)
{
    // The repository may have been emptied already (engine shutdown).
    const s32 slot = texture.m_slot;
    // After an emptying the old number may be out of range or belong to another texture, so the
    // entry must be this very texture before it is removed.
    if (slot >= 0 && slot < bitmapRepository.nTextures() && bitmapRepository.texture(slot) == &texture)
        bitmapRepository.remove(texture);
    texture.m_slot = -1;
    // The texture is a member: nobody deletes it through its count.
    texture.m_referenceCount = 0;
}

BitmapManager::TextureRecord* recordOf(GraphicsContext& context, const PlaneTexture& texture)
{
    BitmapManager* manager = context.getBitmapManager();
    // Callers have to accept null: a slot at or past the manager's count has no record on this
    // context.
    if (!manager || texture.m_slot < 0 || texture.m_slot >= manager->getCount())
        return nullptr;
    return &manager->record(texture.m_slot);
}

// An incomplete framebuffer draws nothing; debug builds say so at once.
void checkCompleteness(const FrameBuffer& frameBuffer)
{
#ifndef NDEBUG
    // The check applies to whichever framebuffer is bound, so it has to run while initialize still
    // has the new one bound.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        log_qv.log_(LogError, "a frame buffer of width %n is incomplete (status 0x%n)", frameBuffer.m_width,
                    fu32(u32(status), 4, FormatPad::zero, 16));
#else
    (void)frameBuffer;
#endif
}

} // namespace

FrameBuffer::FrameBuffer()
{
    addToRepository(m_colorTexture);
    addToRepository(m_depthTexture);
}

FrameBuffer::~FrameBuffer()
{
    // The OpenGL objects go first: releaseObjects finds the depth render buffer through the
    // texture's slot, which removeFromRepository sets to -1.
    if (m_context)
        releaseObjects();
    removeFromRepository(m_colorTexture);
    removeFromRepository(m_depthTexture);
}

void FrameBuffer::initialize(GraphicsContext& context, const FrameBufferConfig& config)
{
    m_context = &context;
    m_width = config.width;
    m_height = config.height;
    context.makeCurrent();
    // This overwrites the previous name, so an initialised frame buffer must go through
    // releaseObjects before it comes here again, as resize does.
    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);

    // Stored even when it is -1, because hasColor and resize later read the format from the
    // texture.
    m_colorTexture.m_format = config.colorFormat;
    if (config.colorFormat != -1) {
        m_colorTexture.m_width = config.width;
        m_colorTexture.m_height = config.height;
        m_colorTexture.m_mipCount = 1;
        m_colorTexture.createOn(context);
        const u32 name = m_colorTexture.getTextureObject(context);
        glBindTexture(GL_TEXTURE_2D, name);
        // The texture has a single level, so a minification filter that reads mipmaps would make
        // it incomplete. OpenGL ES 2.0 also needs clamping for sizes that are not powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    }

    m_depthTexture.m_format = config.depthFormat;
    if (config.depthFormat != -1) {
        m_depthTexture.m_width = config.width;
        m_depthTexture.m_height = config.height;
        m_depthTexture.m_mipCount = 1;
        GLuint renderBuffer = 0;
        glGenRenderbuffers(1, &renderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, config.width, config.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderBuffer);
        // The record keeps the name for later: getDepthRenderBuffer and releaseObjects both read
        // it from there.
        if (BitmapManager::TextureRecord* record = recordOf(context, m_depthTexture))
            record->m_name = renderBuffer;
    }
    checkCompleteness(*this);
}

void FrameBuffer::resize(s32 width, s32 height)
{
    if (!m_context)
        return;
    // Context and formats are collected before the release, because releaseObjects sets m_context
    // to null.
    GraphicsContext& context = *m_context;
    const FrameBufferConfig config = {width, height, 0, m_colorTexture.m_format, m_depthTexture.m_format};
    releaseObjects();
    initialize(context, config);
}

u32 FrameBuffer::getDepthRenderBuffer() const
{
    if (!m_context || !hasDepth())
        return 0;
    const BitmapManager::TextureRecord* record = recordOf(*m_context, m_depthTexture);
    return record ? record->m_name : 0;
}

// Deletes the framebuffer object, the colour texture's object and the depth
// render buffer. A context that gave its objects back already took them.
void FrameBuffer::releaseObjects()
{
    GraphicsContext& context = *m_context;
    // Cleared before the early return too, so that the destructor does not try a second release.
    m_context = nullptr;
    if (!context.m_active)
        return;
    context.makeCurrent();
    // A frame buffer that is still current is unset first, so that the context is not left
    // pointing at it.
    if (context.getCurrentFrameBuffer() == this)
        context.setCurrentFrameBuffer(nullptr, 0);
    glDeleteFramebuffers(1, &m_frameBuffer);
    m_frameBuffer = 0;
    if (hasColor())
        m_colorTexture.destroyOn(context);
    if (hasDepth()) {
        if (BitmapManager::TextureRecord* record = recordOf(context, m_depthTexture)) {
            glDeleteRenderbuffers(1, &record->m_name);
            record->m_name = 0;
        }
    }
}

// ---------------------------------------------------------------- GraphicsContext

FrameBuffer* GraphicsContext::addFrameBuffer(const FrameBufferConfig& config)
{
    FrameBuffer* frameBuffer = new FrameBuffer();
    frameBuffer->initialize(*this, config);
    return frameBuffer;
}

void GraphicsContext::removeFrameBuffer(FrameBuffer& frameBuffer)
{
    // The destructor does the whole release; the reference is dead after this call.
    delete &frameBuffer;
}

void GraphicsContext::setFrameBuffer(FrameBuffer& frameBuffer)
{
    setCurrentFrameBuffer(&frameBuffer, frameBuffer.m_height);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer.m_frameBuffer);
}

} // namespace Qv
