// The parts of the graphics context and the front end that need no OpenGL:
// extension tokens, quad indices, source keys, surface slots and the
// immediate-mode vertex layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/glslmanager.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"

namespace {

using Qv::GraphicsContext;

struct ExtensionCase {
    const char* name;
    const char* extensions;
    bool mapBuffer;
    bool anisotropic;
};

void PrintTo(const ExtensionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContextExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ContextExtensionTest, FlagsWholeTokensOnly)
{
    bool mapBuffer = true, anisotropic = true;
    GraphicsContext::parseExtensions(GetParam().extensions, mapBuffer, anisotropic);
    EXPECT_EQ(mapBuffer, GetParam().mapBuffer);
    EXPECT_EQ(anisotropic, GetParam().anisotropic);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ContextExtensionTest,
    ::testing::Values(
        ExtensionCase{"none", nullptr, false, false},
        ExtensionCase{"empty", "", false, false},
        ExtensionCase{"both", "GL_OES_mapbuffer GL_EXT_texture_filter_anisotropic", true, true},
        // The last token has no blank behind it and still counts.
        ExtensionCase{"lastToken", "GL_A GL_B GL_EXT_texture_filter_anisotropic", false, true},
        ExtensionCase{"onlyToken", "GL_OES_mapbuffer", true, false},
        // Longer names that begin with one of the two count for nothing.
        ExtensionCase{"longerNames", "GL_OES_mapbuffer_range GL_EXT_texture_filter_anisotropic2 GL_X", false, false},
        ExtensionCase{"shorterNames", "GL_OES_mapbuffe GL_EXT_texture_filter", false, false},
        ExtensionCase{"blankRuns", "  GL_OES_mapbuffer    GL_X  ", true, false}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

TEST(ContextTest, QuadIndicesRunOverEveryQuad)
{
    std::vector<Qv::u16> indices(GraphicsContext::quadIndexCount);
    GraphicsContext::fillQuadIndices(indices.data(), GraphicsContext::quadCount);
    EXPECT_EQ(indices.size() * sizeof(Qv::u16), 196608u);
    const Qv::u16 first[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[size_t(i)], first[i]);
    // The last quad starts at vertex 65532: lists of up to 65,536 vertices.
    const Qv::u16 last[6] = {65532, 65533, 65534, 65535, 65534, 65533};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[indices.size() - 6 + size_t(i)], last[i]);
    for (int q = 0; q < GraphicsContext::quadCount; q += 997)
        EXPECT_EQ(indices[size_t(6 * q + 4)], 4 * q + 2) << "quad " << q;
}

TEST(ContextTest, SourceKeysTellOneByteApart)
{
    const std::string a = "void main() { gl_FragColor = vec4(1.0); }";
    std::string b = a;
    b[b.size() - 4] = '0';
    Qv::u32 ka[4], ka2[4], kb[4];
    Qv::GlslManager::keyOf(Qv::PureString(a.c_str()), ka);
    Qv::GlslManager::keyOf(Qv::PureString(a.c_str()), ka2);
    Qv::GlslManager::keyOf(Qv::PureString(b.c_str()), kb);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ka[i], ka2[i]);
    int equal = 0;
    for (int i = 0; i < 4; ++i)
        equal += ka[i] == kb[i];
    EXPECT_EQ(equal, 0);
}

TEST(ContextTest, SurfaceSlotsReuseFreedSlotsFirst)
{
    Qv::SimpleMeshSurfaceRepository repository;
    Qv::s32 slots[4] = {-7, -7, -7, -7};
    for (Qv::s32& s : slots)
        repository.add(s);
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[3], 3);
    EXPECT_EQ(repository.getFirstFree(), -1);
    repository.remove(1);
    repository.remove(3);
    // The slot freed last is taken first, then the one before it, then a new one.
    Qv::s32 more[3];
    for (Qv::s32& s : more)
        repository.add(s);
    EXPECT_EQ(more[0], 3);
    EXPECT_EQ(more[1], 1);
    EXPECT_EQ(more[2], 4);
    EXPECT_EQ(repository.getItemCount(), 5);
}

TEST(ContextTest, StreamerLaysVerticesOutByFormat)
{
    // The buffer start stays null here, so each attribute pointer is its
    // offset in the vertex (and an absent attribute is null, like offset 0).
    struct Case {
        Qv::u32 format;
        int stride;
        std::uintptr_t position, normal, colour, texCoord;
    };
    const Case cases[] = {
        {0x0, 0, 0, 0, 0, 0},      {0x100, 12, 0, 0, 0, 0}, {0x1F3, 36, 0, 12, 24, 28},
        {0x012, 12, 0, 0, 0, 4},   {0x061, 20, 0, 0, 0, 12}, {0x090, 16, 0, 0, 12, 0},
    };
    for (const Case& c : cases) {
        Qv::SimpleGraphicsStreamer streamer;
        streamer.m_vertexCount = 9;
        streamer.begin(true, c.format);
        auto offset = [](const Qv::u8* p) { return reinterpret_cast<std::uintptr_t>(p); };
        EXPECT_EQ(streamer.m_stride, c.stride) << std::hex << c.format;
        EXPECT_EQ(offset(streamer.m_position), c.position) << std::hex << c.format;
        EXPECT_EQ(offset(streamer.m_normal), c.normal) << std::hex << c.format;
        EXPECT_EQ(offset(streamer.m_color), c.colour) << std::hex << c.format;
        EXPECT_EQ(offset(streamer.m_texCoord), c.texCoord) << std::hex << c.format;
        EXPECT_EQ(streamer.m_vertexCount, 0);
        EXPECT_TRUE(streamer.m_flag);
    }
}

} // namespace
