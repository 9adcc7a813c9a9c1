// Textures on a headless Mesa context: filters and wraps, level skipping,
// counted uploads, direct creation, locked and replaced levels, the PVRTC
// placeholder, and textured quads drawn through a shader program against
// their reference images.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/bitmaprepository.h"
#include "render/dxt.h"
#include "render/graphicscontext.h"
#include "render/shaderprogram.h"
#include "render/texture.h"
#include "support/gl/headlessgl.h"
#include "support/gl/texturedraw.h"

namespace {

using Qv::u8;
using zztest::gl::drawQuad;
using zztest::gl::HeadlessContext;
using zztest::gl::planeFragmentSource;
using zztest::gl::readTexture;

// A texture with a slot in the global repository for the test's lifetime.
template<class T>
class Slotted {
public:
    // The wrapper takes its own reference before registering the texture. Registration gives the
    // texture the slot under which each context's bitmap manager keeps its record.
    Slotted() : m_texture(new T())
    {
        m_texture->addReference();
        Qv::bitmapRepository.add(*m_texture, true);
    }
    // The texture leaves the repository before the reference is dropped, since it may be deleted
    // right after. In tests that declare the context first, this runs while the context is still
    // alive.
    ~Slotted()
    {
        Qv::bitmapRepository.remove(*m_texture);
        if (m_texture->dropReference())
            delete m_texture;
    }
    // A copy would remove the same texture from the repository and drop its reference a second
    // time.
    Slotted(const Slotted&) = delete;
    Slotted& operator=(const Slotted&) = delete;

    T* operator->() const { return m_texture; }
    T& operator*() const { return *m_texture; }

private:
    T* m_texture;
};

// An RGBA8 (or RGB8) texture whose level l is filled with colours[l].
void fillLevels(Qv::PlaneTexture& t, int width, int height, Qv::PixelFormat format, int mips,
                const std::vector<std::vector<u8>>& colours)
{
    t.createPixels(width, height, format, mips, 0);
    // The table counts bits, so RGBA8 gives 32 / 8 = 4 bytes. This holds for formats of whole
    // bytes a pixel, and each colour passed in must have at least that many entries.
    const int bytes = Qv::pixelSizeInBitsTable[format] / 8;
    for (int l = 0; l < mips; ++l) {
        u8* p = t.m_pixels + t.levelOffset(l);
        // The colours repeat when there are fewer than levels: with four colours, level 4 takes
        // colour 0 again, and a single colour fills the whole chain.
        for (int i = 0; i < t.levelWidth(l) * t.levelHeight(l); ++i)
            std::memcpy(p + i * bytes, colours[size_t(l) % colours.size()].data(), size_t(bytes));
    }
}

// The texture stays bound to the target afterwards, and callers may rely on that to query more of
// its parameters.
GLint texParameter(GLenum target, GLuint name, GLenum parameter)
{
    glBindTexture(target, name);
    GLint value = 0;
    glGetTexParameteriv(target, parameter, &value);
    return value;
}

TEST(TextureGlTest, FiltersAndWrapsFollowTheChainAndTheSizes)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    struct Case {
        int width, height, mips;
        GLint minFilter, wrap;
    };
    // Mipmapping needs the whole chain: a width of 256 takes nine levels (256, 128, down to 1), so
    // eight fall back to GL_LINEAR, as OpenGL treats a texture with missing levels as incomplete.
    // The seven levels of 100 x 64 are complete, but 100 is no power of two, for which plain
    // OpenGL ES 2.0 allows neither mipmaps nor repeat.
    const Case cases[] = {
        {1, 1, 1, GL_LINEAR, GL_REPEAT},
        {256, 64, 9, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT},
        {256, 64, 8, GL_LINEAR, GL_REPEAT},
        {100, 64, 7, GL_LINEAR, GL_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases) {
        Slotted<Qv::PlaneTexture> t;
        fillLevels(*t, c.width, c.height, Qv::RGBA8, c.mips, {{10, 20, 30, 255}});
        t->upload(gl.context(), true);
        const GLuint name = t->getTextureObject(gl.context());
        ASSERT_NE(name, 0u);
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_MIN_FILTER), c.minFilter) << c.width << "x" << c.height;
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_S), c.wrap) << c.width << "x" << c.height;
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_T), c.wrap) << c.width << "x" << c.height;
        GLfloat anisotropy = 0;
        // This reads the texture that the last texParameter call left bound.
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 2.0f);
        // Passing true to upload frees the pixels in main memory once OpenGL has them.
        EXPECT_EQ(t->m_pixels, nullptr);
        t->removeFrom(gl.context());
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureGlTest, LevelsAboveTheMaximumSizeAreSkipped)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Slotted<Qv::PlaneTexture> t;
    // 256 x 64, nine levels of their own colour; with a maximum of 64 the
    // 64 x 16 level 2 becomes OpenGL's level 0.
    fillLevels(*t, 256, 64, Qv::RGBA8, 9, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}});
    // The limit is a static member shared by all plane textures, so it is set just around this
    // upload and put back to 0 for the tests that follow.
    Qv::PlaneTexture::m_maxTextureSizeForTests = 64;
    t->upload(gl.context(), false);
    Qv::PlaneTexture::m_maxTextureSizeForTests = 0;
    const zztest::gl::Image level0 = readTexture(t->getTextureObject(gl.context()), 64, 16);
    ASSERT_EQ(level0.width, 64);
    // Blue is the colour of level 2. Red or green here would mean that too few levels were
    // skipped. The opposite corner is checked as well, so that the size of the level counts too.
    EXPECT_EQ(level0.pixelText(0, 0), "(0, 0, 255, 255)");
    EXPECT_EQ(level0.pixelText(63, 15), "(0, 0, 255, 255)");
    t->removeFrom(gl.context());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureGlTest, SecondUploadOnlyCounts)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Slotted<Qv::PlaneTexture> t;
    fillLevels(*t, 4, 4, Qv::RGBA8, 1, {{1, 2, 3, 4}});
    t->upload(gl.context(), false);
    const GLuint name = t->getTextureObject(gl.context());
    // This refers to the manager's own record, so the checks below see each change without
    // fetching it again.
    const Qv::BitmapManager::TextureRecord& record = gl.context().m_bitmapManager->record(t->m_slot);
    EXPECT_EQ(record.m_useCount, 1);
    EXPECT_EQ(t->m_graphicsResourceState, 1u);
    // The second upload frees the pixels although the texture is there already.
    t->upload(gl.context(), true);
    EXPECT_EQ(record.m_useCount, 2);
    EXPECT_EQ(t->getTextureObject(gl.context()), name);
    EXPECT_EQ(t->m_pixels, nullptr);
    // The count goes from 2 to 1 and the texture stays; the removal after that brings it to 0 and
    // deletes the name.
    t->removeFrom(gl.context());
    EXPECT_TRUE(glIsTexture(name));
    t->removeFrom(gl.context());
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(record.m_name, 0u);
    EXPECT_EQ(t->m_graphicsResourceState, 0u);
    // One removal too many changes nothing.
    t->removeFrom(gl.context());
    EXPECT_EQ(record.m_useCount, 0);
}

TEST(TextureGlTest, CreatedOnTheContextAndDestroyedAgain)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Slotted<Qv::PlaneTexture> t;
    // No pixels are created in main memory: createOn makes the OpenGL texture from the size, level
    // count and format alone, so these must be set first.
    t->m_width = t->m_height = 4;
    t->m_mipCount = 2;
    t->m_format = Qv::RGBA8;
    t->createOn(gl.context());
    const Qv::BitmapManager::TextureRecord& record = gl.context().m_bitmapManager->record(t->m_slot);
    const GLuint name = record.m_name;
    EXPECT_EQ(record.m_useCount, 1);
    EXPECT_EQ(t->m_graphicsResourceState, 1u);
    // A 4 x 4 texture has three levels in its full chain (4, 2, 1), and two were asked for, so the
    // filter is the one without mipmaps.
    EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // Its first level takes pixels through setMipmap.
    std::vector<u8> red(4 * 16);
    // Each step of four bytes is one texel; red and alpha become 255 while green and blue keep
    // their 0.
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    t->setMipmap(gl.context(), 0, red.data());
    EXPECT_EQ(readTexture(name, 4, 4).pixelText(3, 3), "(255, 0, 0, 255)");
    t->destroyOn(gl.context());
    EXPECT_EQ(record.m_useCount, 0);
    EXPECT_EQ(t->m_graphicsResourceState, 0u);
    EXPECT_FALSE(glIsTexture(name));

    // RGBA4444 replaces its level with a sub-image.
    Slotted<Qv::PlaneTexture> packed;
    packed->m_width = packed->m_height = 2;
    packed->m_mipCount = 1;
    packed->m_format = Qv::RGBA4444;
    packed->createOn(gl.context());
    // RGBA4444 holds four bits a channel with red at the top: 0x0F0F is red 0, green F, blue 0,
    // alpha F. F widens to 255 when read back.
    const Qv::u16 green[4] = {0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F};
    packed->setMipmap(gl.context(), 0, reinterpret_cast<const u8*>(green));
    EXPECT_EQ(readTexture(packed->getTextureObject(gl.context()), 2, 2).pixelText(1, 1), "(0, 255, 0, 255)");
    packed->destroyOn(gl.context());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureGlTest, LockedLevelsGoToOpenGlOnUnlock)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Slotted<Qv::PlaneTexture> t;
    t->m_width = t->m_height = 4;
    t->m_mipCount = 4;
    t->m_format = Qv::RGBA8;
    t->createOn(gl.context());
    u8* buffer = nullptr;
    Qv::s32 pitch = 0;
    t->lock(gl.context(), 3, buffer, pitch);
    // The side of level 3 would be 4 >> 3 = 0, but a level is at least one pixel wide, so its row
    // is 4 bytes.
    EXPECT_EQ(pitch, 4);
    // While a level is locked its buffer is kept in the texture's record, one entry a level, and
    // unlocking clears the entry.
    EXPECT_EQ(gl.context().m_bitmapManager->record(t->m_slot).m_lockBuffers[3], buffer);
    t->unlock(gl.context(), 3);
    EXPECT_EQ(gl.context().m_bitmapManager->record(t->m_slot).m_lockBuffers[3], nullptr);

    t->lock(gl.context(), 0, buffer, pitch);
    EXPECT_EQ(pitch, 16);
    for (int i = 0; i < 16; ++i) {
        // Red numbers the texels in memory order, from 0 to 16 * 15 = 240, so that a pixel read
        // back tells which texel it came from.
        buffer[4 * i] = u8(16 * i);
        buffer[4 * i + 1] = 7;
        buffer[4 * i + 2] = 0;
        buffer[4 * i + 3] = 255;
    }
    t->unlock(gl.context(), 0);
    const zztest::gl::Image image = readTexture(t->getTextureObject(gl.context()), 4, 4);
    // Read back top row first: row 3 of the texture comes first.
    EXPECT_EQ(image.pixelText(1, 3), "(16, 7, 0, 255)");
    // Column 3 of the image's first row is texel 15, hence 240; column 1 of its last row, checked
    // above, is texel 1, hence 16.
    EXPECT_EQ(image.pixelText(3, 0), "(240, 7, 0, 255)");
    t->destroyOn(gl.context());

    // L8 levels of odd width: one byte a pixel, rows tightly packed.
    Slotted<Qv::PlaneTexture> grey;
    grey->m_width = 5;
    grey->m_height = 3;
    grey->m_mipCount = 1;
    grey->m_format = Qv::L8;
    grey->createOn(gl.context());
    grey->lock(gl.context(), 0, buffer, pitch);
    // Five bytes, not rounded up to eight: OpenGL's default unpack alignment of 4 would expect
    // padded rows, so the width is odd here to exercise that case. The 15 bytes filled next are
    // the whole 5 x 3 level.
    EXPECT_EQ(pitch, 5);
    std::memset(buffer, 200, 15);
    grey->unlock(gl.context(), 0);
    grey->destroyOn(gl.context());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureGlTest, PvrtcShowsAPlaceholderWithoutTheExtension)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Slotted<Qv::PlaneTexture> t;
    t->createPixels(8, 8, Qv::PVRTC4_RGBA, 4, 0);
    std::memset(t->m_pixels, 0, size_t(t->pixelsSizeInBytes()));
    t->upload(gl.context(), true);
    EXPECT_EQ(readTexture(t->getTextureObject(gl.context()), 2, 2).pixelText(0, 0), "(255, 0, 255, 255)");
    // Four levels are the full chain of 8 x 8 (8, 4, 2, 1), yet the placeholder gets the filter
    // without mipmaps.
    EXPECT_EQ(texParameter(GL_TEXTURE_2D, t->getTextureObject(gl.context()), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    t->removeFrom(gl.context());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureGlTest, TheContextMakesItsBitmapManager)
{
    // The texture is registered before the context exists, so the new manager has to make room for
    // textures that are already in the repository.
    Slotted<Qv::PlaneTexture> before;
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Qv::BitmapManager* manager = gl.context().m_bitmapManager;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->m_context, &gl.context());
    EXPECT_EQ(manager->m_referenceCount, 1);
    EXPECT_EQ(manager->getCount(), Qv::bitmapRepository.nTextures());
    EXPECT_GT(before->m_slot, -1);
    // The count is taken before the release, which must both clear the context's pointer and take
    // the manager off the repository's list. The local manager pointer is not used after that.
    const Qv::s32 managers = Qv::bitmapRepository.m_managers.getCount();
    gl.context().release();
    EXPECT_EQ(gl.context().m_bitmapManager, nullptr);
    EXPECT_EQ(Qv::bitmapRepository.m_managers.getCount(), managers - 1);
}

TEST(TextureGlDeathTest, FormatsOutsideAnOperationStop)
{
    // In this style the child process starts the test program afresh instead of carrying on from a
    // fork, which matters when a graphics driver may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The context and texture are made inside the statement, so they live in the child process
    // that is expected to stop. L8 can be created on a context and locked, as an earlier test
    // does, but it cannot be uploaded from pixels.
    EXPECT_DEATH(
        {
            HeadlessContext gl;
            Slotted<Qv::PlaneTexture> t;
            t->createPixels(2, 2, Qv::L8, 1, 0);
            t->upload(gl.context(), false);
        },
        "fatal stop: texture upload: the pixel format cannot be uploaded");
    // The reverse case: RGB8 uploads from pixels but cannot be created directly on a context.
    EXPECT_DEATH(
        {
            HeadlessContext gl;
            Slotted<Qv::PlaneTexture> t;
            t->m_width = t->m_height = 2;
            t->m_format = Qv::RGB8;
            t->createOn(gl.context());
        },
        "only L8, RGBA4444 and RGBA8");
}

// --- drawn through a shader program

// The quad's texture coordinates become directions through the cube: x and
// y across, z the face the uniform picks.
const char* const cubeFragmentSource =
    "precision mediump float;\n"
    "uniform samplerCube image;\n"
    "varying mediump vec2 v_tex;\n"
    "void main() {\n"
    "  vec2 t = v_tex * 2.0 - 1.0;\n"
    "  vec2 q = fract(v_tex * 2.0) * 2.0 - 1.0;\n"
    "  vec3 d = t.x < 0.0 ? (t.y < 0.0 ? vec3(1.0, q.y, q.x) : vec3(q.x, 1.0, q.y))\n"
    "                     : (t.y < 0.0 ? vec3(q.x, q.y, 1.0) : vec3(-1.0, q.y, -q.x));\n"
    "  gl_FragColor = textureCube(image, d);\n"
    "}\n";

// 5 x 3 RGB8: every texel its own colour.
TEST(TextureGlTest, OddWidthRgb8DrawsAsItsReference)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Slotted<Qv::PlaneTexture> t;
    // A row of five RGB8 pixels is 15 bytes, not a multiple of four, so a wrong row alignment
    // would shear the picture.
    t->createPixels(5, 3, Qv::RGB8, 1, 0);
    for (int i = 0; i < 15; ++i) {
        // Red grows by column from 40 to 240, green by row from 30 to 230, and blue alternates
        // between 20 and 220. No value overflows a byte and no two texels are equal.
        t->m_pixels[3 * i] = u8(50 * (i % 5) + 40);
        t->m_pixels[3 * i + 1] = u8(100 * (i / 5) + 30);
        t->m_pixels[3 * i + 2] = u8((i % 2) * 200 + 20);
    }
    t->upload(gl.context(), true);
    drawQuad(gl, *t, planeFragmentSource);
    EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(gl.context()), "texture_rgb8_odd"));
    t->removeFrom(gl.context());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// 16 x 16 colour gradients with a stepped alpha, encoded by our DXT encoder.
std::vector<u8> encodedGradient(bool dxt5)
{
    // The encoder is initialised before the first block is compressed. This runs once for each
    // format, so it is called more than once in a test.
    Qv::Dxt::initialize();
    std::vector<u8> blocks;
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            u8 rgb[48], alpha[16], block[16];
            for (int i = 0; i < 16; ++i) {
                // Blocks go row by row, as DXT data is stored, and i runs over the 4 x 4 texels of
                // one block. For bx 1, by 0 and i 5 the texel is x = 4 + 1 = 5, y = 0 + 1 = 1.
                const int x = 4 * bx + i % 4, y = 4 * by + i / 4;
                rgb[3 * i] = u8(16 * x);
                rgb[3 * i + 1] = u8(16 * y);
                rgb[3 * i + 2] = u8(255 - 8 * (x + y));
                // The left half is opaque; in the right half alpha climbs by row from 0 to 17 * 15
                // = 255. The DXT1 branch does not use it.
                alpha[i] = u8(x < 8 ? 255 : 17 * (y % 16));
            }
            if (dxt5) {
                Qv::Dxt::compressDxt5_YCbCr(rgb, alpha, block, 0.5f);
                blocks.insert(blocks.end(), block, block + 16);
            } else {
                Qv::Dxt::compressDxt1_YCbCr(rgb, block, 0.5f);
                blocks.insert(blocks.end(), block, block + 8);
            }
        }
    return blocks;
}

TEST(TextureGlTest, DxtBlocksDrawAsTheirReferences)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    for (bool dxt5 : {false, true}) {
        Slotted<Qv::PlaneTexture> t;
        const std::vector<u8> blocks = encodedGradient(dxt5);
        t->createPixels(16, 16, dxt5 ? Qv::DXT5 : Qv::DXT1, 1, 0);
        // Sixteen blocks make 128 bytes as DXT1 and 256 as DXT5. The copy below relies on both
        // sizes being equal.
        ASSERT_EQ(size_t(t->pixelsSizeInBytes()), blocks.size());
        std::memcpy(t->m_pixels, blocks.data(), blocks.size());
        // The pixels are kept this time, because decompress needs the blocks further down.
        t->upload(gl.context(), false);
        drawQuad(gl, *t, planeFragmentSource);
        EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(gl.context()), dxt5 ? "texture_dxt5" : "texture_dxt1"));
        // Drawn one pixel a texel without anisotropy (llvmpipe spreads its
        // samples), the driver's decoding and ours agree up to their roundings.
        glBindTexture(GL_TEXTURE_2D, t->getTextureObject(gl.context()));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        drawQuad(gl, *t, planeFragmentSource, 16);
        const zztest::gl::Image drawn = zztest::gl::readBack(0, 0, 16, 16);
        // This decodes the blocks in main memory in place; the OpenGL texture has already been
        // drawn. DXT1 becomes three bytes a pixel and DXT5 four, which sets the number of channels
        // compared.
        t->decompress();
        const int bytes = dxt5 ? 4 : 3;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < bytes; ++k)
                    EXPECT_NEAR(drawn.at(x, y)[k], t->m_pixels[(y * 16 + x) * bytes + k], 1)
                        << (dxt5 ? "DXT5" : "DXT1") << " texel " << x << "," << y << " channel " << k;
        t->removeFrom(gl.context());
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Draws a 2D texture over the bottom-left w x h pixels, one pixel a texel of
// the level of that size (nearest texel of the nearest level; level 0 when
// not mipmapped), and reads them back, top row first.
zztest::gl::Image drawLevel(Qv::GraphicsContext& context, GLuint name, int w, int h, bool mipmapped)
{
    static const char* const vertexText = "attribute vec4 pos;\nattribute vec2 tex;\nvarying mediump vec2 v_tex;\n"
                                          "void main() { gl_Position = pos; v_tex = tex; }\n";
    static const char* const fragmentText = "precision mediump float;\nuniform sampler2D image;\n"
                                            "varying mediump vec2 v_tex;\n"
                                            "void main() { gl_FragColor = texture2D(image, v_tex); }\n";
    // The calls below go straight to OpenGL, past the context's cached states, so those are
    // synchronised before and again at the end.
    context.syncCachedStates();
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &vertexText, nullptr);
    glShaderSource(fs, 1, &fragmentText, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect when a program is linked, so they are bound before that and
    // match the pointers set up below.
    glBindAttribLocation(program, 0, "pos");
    glBindAttribLocation(program, 1, "tex");
    glLinkProgram(program);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    // A mipmap filter on a texture with a single level would make it incomplete and sample black,
    // hence the choice. These parameters belong to the texture and stay changed after the function
    // returns.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    // The viewport decides which level is sampled: drawing a 12 x 12 texture over 6 x 6 pixels
    // steps two texels a pixel, which selects level 1.
    glViewport(0, 0, w, h);
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    // The bottom corners take the coordinate 1 and the top ones 0, so the first texture row is
    // drawn at the top and matches the image, which is read back top row first.
    const float coordinates[] = {0, 1, 1, 1, 0, 0, 1, 0};
    // The vertices are read from these local arrays and not from a buffer. That needs no buffer
    // bound to GL_ARRAY_BUFFER, and the arrays must live until the draw call.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    zztest::gl::Image image = zztest::gl::readBack(0, 0, w, h);
    // A program in use would just be marked for deletion, so it is taken out of use first.
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    context.syncCachedStates();
    return image;
}

// DXT levels whose sides are not multiples of 4 store their whole blocks
// only; they still reach OpenGL (rounded-up block counts from a padded
// copy): the whole blocks draw as close to the image as our encoder gets,
// and each missing edge block repeats the last stored block of its row or
// column, where the upload used to fail and sample black.
TEST(TextureGlTest, DxtLevelsWithSidesNotMultiplesOfFourDraw)
{
    HeadlessContext gl(160, 80);
    ASSERT_TRUE(gl.ok());
    struct Case {
        int width, height, levels;
        bool dxt5;
    };
    // 130 x 66 leaves two pixels beyond 128 x 64 on each axis, and 6 x 6 leaves two beyond a
    // single block. 12 x 12 is whole itself, but its chain goes on with 6, 3 and 1, which covers a
    // partial level and two smaller than a block.
    const Case cases[] = {{130, 66, 1, false}, {6, 6, 1, true}, {12, 12, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.dxt5 ? " DXT5" : " DXT1"));
        const int bytes = c.dxt5 ? 4 : 3;
        Slotted<Qv::PlaneTexture> t;
        t->createPixels(c.width, c.height, c.dxt5 ? Qv::RGBA8 : Qv::RGB8, 1, 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                u8* p = t->m_pixels + (y * c.width + x) * bytes;
                p[0] = u8(40 + 180 * x / c.width);
                p[1] = u8(200 - 150 * y / c.height);
                p[2] = u8(90 + 100 * (x + y) / (c.width + c.height));
                if (c.dxt5)
                    p[3] = u8(255 - 120 * x / c.width);
            }
        Qv::ExporterMessages messages;
        if (c.levels > 1)
            t->generateMissingMipmaps(messages);
        ASSERT_EQ(t->m_mipCount, c.levels);
        // A copy of the uncompressed image, all levels, taken before compressToDxt replaces the
        // pixels.
        const std::vector<u8> source(t->m_pixels, t->m_pixels + t->pixelsSizeInBytes());
        // The offsets are also taken before the compression, after which levelOffset answers for
        // the DXT layout. They serve both the source copy and the decoded texture, which share the
        // uncompressed layout.
        std::vector<int> offsets;
        for (int l = 0; l < c.levels; ++l)
            offsets.push_back(int(t->levelOffset(l)));
        t->compressToDxt();
        ASSERT_EQ(t->m_format, c.dxt5 ? Qv::DXT5 : Qv::DXT1);
        // Our decoding of the stored blocks, to hold the driver's against.
        Qv::PlaneTexture decoded;
        // This texture stays in main memory: it has no slot in the repository and is not uploaded.
        decoded.createPixels(c.width, c.height, Qv::PixelFormat(t->m_format), c.levels, 0);
        std::memcpy(decoded.m_pixels, t->m_pixels, size_t(t->pixelsSizeInBytes()));
        decoded.decompress();
        t->upload(gl.context(), false);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (int l = 0; l < c.levels; ++l) {
            SCOPED_TRACE("level " + std::to_string(l));
            const int w = t->levelWidth(l), h = t->levelHeight(l);
            const zztest::gl::Image drawn = drawLevel(gl.context(), t->getTextureObject(gl.context()), w, h, c.levels > 1);
            // Whole blocks (a level below 4 pixels is one block): as our
            // decoder has them, and on the large image close to the image.
            const int wholeW = w < 4 ? w : w / 4 * 4, wholeH = h < 4 ? h : h / 4 * 4;
            // The sum of squared differences runs over the whole blocks alone: 128 x 64 of 130 x
            // 66, 4 x 4 of 6 x 6, and the full level when a side is below 4.
            double sum = 0;
            for (int y = 0; y < wholeH; ++y)
                for (int x = 0; x < wholeW; ++x)
                    for (int k = 0; k < bytes; ++k) {
                        const size_t at = size_t(offsets[size_t(l)] + (y * w + x) * bytes + k);
                        ASSERT_NEAR(drawn.at(x, y)[k], decoded.m_pixels[at], 1) << "texel " << x << "," << y;
                        const double d = double(drawn.at(x, y)[k]) - double(source[at]);
                        sum += d * d;
                    }
            const double mse = sum / (double(wholeW) * wholeH * bytes);
            // Just the 130 x 66 image is large enough for this check. A signal-to-noise ratio
            // above 32 dB means a mean squared error below about 41; an exact match counts as 99,
            // which avoids dividing by zero.
            if (w >= 64) {
                EXPECT_GT(mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0, 32.0);
            }
            // The edge beyond the whole blocks repeats the block before it.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (x < wholeW && y < wholeH)
                        continue;
                    // One block back lands in the last whole block, as the edge is at most three
                    // pixels wide: x 129 compares with 125. In a corner both axes step back, so
                    // (5, 5) of 6 x 6 compares with (1, 1). A side below 4 has no edge, so the
                    // result cannot be negative.
                    const int sx = x < wholeW ? x : x - 4, sy = y < wholeH ? y : y - 4;
                    // The repeated block decodes from the same data, so the match is exact, alpha
                    // included.
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(drawn.at(x, y)[k], drawn.at(sx, sy)[k]) << "texel " << x << "," << y;
                }
        }
        t->removeFrom(gl.context());
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureGlTest, CubeMapDrawsAsItsReference)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Slotted<Qv::CubeTexture> cube;
    // 8 x 8 DXT1 faces of their own colour (one two-colour block pattern each).
    cube->createPixels(8, Qv::DXT1, 1, 0);
    // One RGB565 colour a face: red, green, blue, yellow, cyan and magenta.
    const Qv::u16 colours[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F};
    for (int face = 0; face < 6; ++face)
        for (int b = 0; b < 4; ++b) {
            // An 8 x 8 face is four blocks of 8 bytes, hence 32 bytes a face. A block starts with
            // its two colours, low byte first; the second one is black here.
            u8* block = cube->m_pixels + 32 * face + 8 * b;
            block[0] = u8(colours[face]);
            block[1] = u8(colours[face] >> 8);
            block[2] = block[3] = 0;
            // Each byte is one row of four texels at two bits each, the lowest bits leftmost. 0x05
            // gives the first two texels colour 1, black, and the other two the face's colour. Odd
            // blocks are the right-hand ones, so each face has a black stripe that shows its
            // orientation. All four bytes are equal, so byte order does not matter to the copy.
            const Qv::u32 indices = b % 2 ? 0x05050505u : 0x00000000u;
            std::memcpy(block + 4, &indices, 4);
        }
    cube->upload(gl.context(), true);
    const GLuint name = cube->getTextureObject(gl.context());
    EXPECT_EQ(texParameter(GL_TEXTURE_CUBE_MAP, name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    drawQuad(gl, *cube, cubeFragmentSource);
    EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(gl.context()), "texture_cube"));
    cube->removeFrom(gl.context());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
