// Shader materials and their simple shaders from model files (fields,
// animated colours and alpha, the components each kind needs, equality and
// copies, the orderly stops of damaged records), and vertex programs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "peripherymodels.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "render/shadermaterial.h"
#include "render/vertexprogram.h"

namespace {

using effecttest::Loaded;
using peripherytest::record;
using peripherytest::shaderMaterial;
using peripherytest::solidShader;
using peripherytest::textureShader;
using peripherytest::withMaterials;
using Qv::ColorRgba4u8;
using Qv::Fp::ShaderMaterial;
using Qv::Fp::SimpleShader;
using Qv::Fp::TextureShader;

// The cast is unchecked, so the index must name a material that was built as a shader material.
ShaderMaterial& shaderMaterialOf(Loaded& l, int i) { return static_cast<ShaderMaterial&>(*l.meta().m_materials[i]); }

// Compares all four channels, alpha included, so a test can tell a colour change that touched
// alpha from one that left it alone.
bool sameColour(const ColorRgba4u8& c, Qv::u8 r, Qv::u8 g, Qv::u8 b, Qv::u8 a)
{
    return c == ColorRgba4u8{r, g, b, a};
}

TEST(ShaderMaterialTest, ReadsTheRecord)
{
    // Writes a one-material model with two shaders and reads it back. The reader must create a
    // different class for each shader entry, which the casts further down rely on.
    Loaded l(withMaterials(
        {record(shaderMaterial("plain", {solidShader(0, {10, 20, 30, 40}), textureShader("wood.qvt")}))}));
    ShaderMaterial& m = shaderMaterialOf(l, 0);
    EXPECT_EQ(m.getTypeId(), Qv::Fp::kTypeShaderMaterial);
    EXPECT_EQ(m.getName(), Qv::PureString("plain"));
    EXPECT_EQ(m.sceneRenderPriority(), 8);
    EXPECT_TRUE(m.m_depthTest);
    EXPECT_FALSE(m.m_depthWrite);
    ASSERT_EQ(m.getShaderCount(), 2);
    const auto& solid = static_cast<const SimpleShader&>(m.shader(0));
    EXPECT_EQ(solid.getTypeId(), 0x6002u);
    EXPECT_EQ(solid.m_kind, 0);
    EXPECT_EQ(solid.m_value, 7u);
    EXPECT_EQ(solid.m_faceCulling, Qv::FaceCulling_Back);
    // The colour handed to solidShader lands in colour 1. The value 7 and colour 3 are not passed
    // here, so these checks depend on what the helper fills in.
    EXPECT_TRUE(sameColour(solid.m_colors[1], 10, 20, 30, 40));
    EXPECT_TRUE(sameColour(solid.m_colors[3], 9, 10, 11, 12));
    const auto& texture = static_cast<const TextureShader&>(m.shader(1));
    EXPECT_EQ(texture.getTypeId(), 0x6003u);
    EXPECT_EQ(texture.m_parameter, 0.5f);
    // Equality alone would also hold if both sides were the same negative id, so the next check
    // makes sure that the texture name was really found.
    EXPECT_EQ(texture.m_textureId, Qv::bitmapRepository.findTexture(Qv::PureString("wood.qvt")));
    EXPECT_GE(texture.m_textureId, 0);
    // The texture is not loaded yet: resolving found none.
    EXPECT_EQ(texture.m_texture, nullptr);
    // Registering the material registers both shaders as animatables,
    // bound by index only.
    Qv::ModelMeta meta;
    // The second meta starts empty, so its counts show exactly what this one material adds: itself
    // once, then its shaders in their order.
    m.addTo(meta);
    ASSERT_EQ(meta.m_materials.getCount(), 1);
    ASSERT_EQ(meta.m_animatables.getCount(), 2);
    EXPECT_EQ(meta.m_animatables[0], &m.shader(0));
    EXPECT_EQ(meta.m_animatables[1], &m.shader(1));
    // With the unnamed category and a null name there is nothing to look a shader up by, so its
    // position in the list is what identifies it.
    EXPECT_EQ(m.shader(0).animatableCategory(), Qv::Animatable::categoryUnnamed);
    EXPECT_EQ(m.shader(0).animatableName(), nullptr);
}

TEST(ShaderMaterialTest, AnimatedColoursAndAlpha)
{
    Loaded l(withMaterials({record(shaderMaterial("m", {solidShader(0, {10, 20, 30, 40}), textureShader("t.qvt")}))}));
    auto& solid = static_cast<SimpleShader&>(shaderMaterialOf(l, 0).shader(0));
    auto& texture = static_cast<TextureShader&>(shaderMaterialOf(l, 0).shader(1));

    // Index 7 writes colour 3, rounded and clamped; its alpha stays.
    solid.animatableSet(7, Qv::Point3_float(0.5f, 1.5f, -1.0f));
    EXPECT_TRUE(sameColour(solid.m_colors[3], 128, 255, 0, 12));
    // Index 1 reaches colour 1, and 0.2 * 255 gives 51. Both indices used here fit a choice by the
    // low two bits, since 7 & 3 is 3.
    solid.animatableSet(1, Qv::Point3_float(0, 0.2f, 1));
    EXPECT_TRUE(sameColour(solid.m_colors[1], 0, 51, 255, 40));

    // A float sets the alpha of all four colours, at any index.
    solid.animatableSet(3, 0.25f);
    for (const ColorRgba4u8& c : solid.m_colors)
        EXPECT_EQ(c.a, 64);
    solid.animatableSet(-5, 2.0f);
    EXPECT_EQ(solid.m_colors[0].a, 255);

    // A texture shader takes the alpha only at index 128.
    texture.animatableSet(3, 0.25f);
    EXPECT_TRUE(sameColour(texture.m_colors[1], 10, 20, 30, 40));
    texture.animatableSet(128, 0.25f);
    EXPECT_EQ(texture.m_colors[2].a, 64);
}

TEST(ShaderMaterialTest, NeededComponentsByKind)
{
    // Indexed by shading kind. A texture shader needs the same components plus bit 4, so kind 0
    // gives 0 and 4, while kind 1 gives 2 and 6.
    const Qv::u32 expected[4] = {0, 2, 1, 1};
    for (Qv::s32 kind = 0; kind < 4; ++kind) {
        peripherytest::ShaderDescription texture = textureShader("k.qvt");
        texture.kind = kind;
        // Both shaders get the same kind in one material, so the two results differ only by what
        // the texture itself needs.
        Loaded l(withMaterials({record(shaderMaterial("m", {solidShader(kind, {1, 1, 1, 1}), texture}))}));
        EXPECT_EQ(shaderMaterialOf(l, 0).shader(0).neededComponents(), expected[kind]) << kind;
        EXPECT_EQ(shaderMaterialOf(l, 0).shader(1).neededComponents(), expected[kind] | 4u) << kind;
    }
}

TEST(ShaderMaterialTest, EqualityAndCopies)
{
    // Each description below differs from a base one in a chosen field, so a comparison shows
    // whether that field counts for the kind in question.
    peripherytest::ShaderDescription kind0 = solidShader(0, {10, 20, 30, 40});
    peripherytest::ShaderDescription kind0OtherColour0 = kind0;
    kind0OtherColour0.colours[0] = {99, 99, 99, 99};
    peripherytest::ShaderDescription kind1 = solidShader(1, {1, 1, 1, 1});
    // Changes colour 1 and also passes a parameter of 3.0; kind 1 must ignore both for the
    // materials to compare equal.
    peripherytest::ShaderDescription kind1OtherColours = solidShader(1, {2, 2, 2, 2}, 3.0f);
    peripherytest::ShaderDescription otherValue = kind0;
    otherValue.value = 8;
    peripherytest::ShaderDescription kind3 = solidShader(3, {1, 1, 1, 1}, 0.5f);
    peripherytest::ShaderDescription kind3OtherParameter = solidShader(3, {1, 1, 1, 1}, 0.25f);

    Loaded l(withMaterials({
        record(shaderMaterial("a", {kind0, kind1})),
        record(shaderMaterial("a", {kind1, kind0})),             // another order
        record(shaderMaterial("b", {kind0OtherColour0, kind1OtherColours})), // only colours their kinds ignore
        record(shaderMaterial("a", {otherValue, kind1})),
        record(shaderMaterial("a", {kind3})),
        record(shaderMaterial("a", {kind3OtherParameter})),
    }));
    ShaderMaterial& a = shaderMaterialOf(l, 0);
    EXPECT_FALSE(a.equals_(shaderMaterialOf(l, 1)));
    // The names differ too, "a" against "b", so equality covers what a material draws with and not
    // what it is called.
    EXPECT_TRUE(a.equals_(shaderMaterialOf(l, 2)));
    EXPECT_FALSE(a.equals_(shaderMaterialOf(l, 3)));
    // Kind 3 does use its parameter: 0.5 against 0.25 is the only difference between these two.
    EXPECT_FALSE(shaderMaterialOf(l, 4).equals_(shaderMaterialOf(l, 5)));

    // Switches and the material head take part.
    std::unique_ptr<Qv::Material> copy(a.clone());
    // Checking equality before the change shows that the one switch set afterwards is what breaks
    // it.
    EXPECT_TRUE(a.equals_(*copy));
    static_cast<ShaderMaterial&>(*copy).m_depthWrite = true;
    EXPECT_FALSE(a.equals_(*copy));
    // A fresh clone is needed because the first copy already differs in its depth switch, which
    // would hide the effect of the priority.
    std::unique_ptr<Qv::Material> other(a.clone());
    other->m_priority = 5;
    EXPECT_FALSE(a.equals_(*other));

    // Copies are deep: a changed copy leaves the original.
    auto& copiedShader = static_cast<SimpleShader&>(static_cast<ShaderMaterial&>(*other).shader(0));
    // The address check rules out a shared shader. Setting the copy's alphas to 0 must then leave
    // the original's colour 0 with its alpha of 4.
    EXPECT_NE(&copiedShader, &a.shader(0));
    copiedShader.animatableSet(0, 0.0f);
    EXPECT_EQ(static_cast<SimpleShader&>(a.shader(0)).m_colors[0].a, 4);
}

// One damaged material record and the text its stop must print. The name only labels a failed
// check.
struct ShaderStopCase {
    const char* name;
    std::vector<Qv::u8> record;
    const char* message;
};

TEST(ShaderMaterialDeathTest, DamagedRecordsStopInOrder)
{
    // The count field says 9 while the shader list is empty, so the count has to be refused before
    // any shader is read.
    peripherytest::ShaderMaterialDescription nine = shaderMaterial("m", {});
    nine.countField = 9;
    peripherytest::ShaderDescription empty;
    empty.typeId = 0;
    peripherytest::ShaderDescription plainSimple = solidShader(0, {1, 1, 1, 1});
    // Ids 0x6001 and 0x6000 are known to the type registry, unlike 0, but neither can be created,
    // so they stop later and with messages of their own.
    plainSimple.typeId = 0x6001;
    peripherytest::ShaderDescription root = solidShader(0, {1, 1, 1, 1});
    root.typeId = 0x6000;
    const ShaderStopCase cases[] = {
        {"nine shaders", ModelTool::shaderMaterialRecord(nine), "shader material shader count 9 is outside 0 to 8"},
        {"empty entry", ModelTool::shaderMaterialRecord(shaderMaterial("m", {empty})), "type id 0 is not registered"},
        {"plain simple shader", ModelTool::shaderMaterialRecord(shaderMaterial("m", {plainSimple})),
         "a plain simple shader cannot be created"},
        {"root shader", ModelTool::shaderMaterialRecord(shaderMaterial("m", {root})), "the root kind cannot be created"},
    };
    // The model is built and loaded inside the death statement, because loading is what stops. The
    // raw record is paired with its type id by hand, since the damaged bytes are already written.
    for (const ShaderStopCase& c : cases)
        EXPECT_DEATH({ Loaded l(withMaterials({{Qv::Fp::kTypeShaderMaterial, c.record}})); }, c.message) << c.name;
}

TEST(ShaderMaterialDeathTest, PassSetUpAndUnknownKindsStop)
{
    peripherytest::ShaderDescription kind5 = solidShader(5, {1, 1, 1, 1});
    // Loading accepts kind 5, as this line runs outside a death check. The range is tested only
    // when something depends on the kind, such as the needed components or a comparison.
    Loaded l(withMaterials({record(shaderMaterial("m", {kind5}))}));
    ShaderMaterial& m = shaderMaterialOf(l, 0);
    EXPECT_DEATH(m.shader(0).neededComponents(), "shading kind outside 0 to 3");
    EXPECT_DEATH(m.shader(0).equals_(m.shader(0)), "shading kind outside 0 to 3");
    // Aligned, zeroed bytes take the place of a real context, whose constructor is never run. That
    // suffices only while beginPass stops before it uses the context; the same goes for the
    // graphics object below.
    alignas(Qv::GraphicsContext) unsigned char context[sizeof(Qv::GraphicsContext)] = {};
    EXPECT_DEATH(m.beginPass(reinterpret_cast<Qv::GraphicsContext&>(context), 0), "pass set-up is not supported");
    alignas(Qv::Graphics) unsigned char graphics[sizeof(Qv::Graphics)] = {};
    EXPECT_DEATH(m.setPass(reinterpret_cast<Qv::Graphics&>(graphics), nullptr, nullptr, 0),
                 "pass set-up is not supported");
}

// ---------------------------------------------------------------- vertex programs

TEST(VertexProgramTest, KindsReadTheirWord)
{
    // No model is loaded in this test, so the type information is updated here, before programs
    // are created and identified by id.
    Qv::TypeInfo::update();
    const char* names[] = {"VertexProgram_ClipSpacePush", "VertexProgram_ModelSpacePush", "VertexProgram_CartoonPush"};
    for (Qv::u32 id = 0xF001; id <= 0xF003; ++id) {
        // The word differs for each kind and its four bytes differ from one another: for 0xF001 it
        // is 0x0102F305. A mixed-up byte order or a fixed value would therefore show.
        const std::vector<Qv::u8> bytes = ModelTool::vertexProgramRecord(0x01020304u + id);
        Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
        std::unique_ptr<Qv::VertexProgram> program(Qv::createVertexProgram(id, stream));
        EXPECT_EQ(program->getTypeId(), id);
        EXPECT_STREQ(program->getTypeInfo().getName(), names[id - 0xF001]);
        // The concrete kinds must also count as the base type, in addition to having ids and names
        // of their own.
        EXPECT_TRUE(program->isKindOf(Qv::VertexProgram::m_stypeInfo));
        EXPECT_EQ(program->m_parameter, 0x01020304u + id);
    }
}

TEST(VertexProgramDeathTest, RunningOrCreatingTheRootStops)
{
    Qv::TypeInfo::update();
    const std::vector<Qv::u8> bytes = ModelTool::vertexProgramRecord(5);
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    // Creation succeeds for this kind, so the stop below comes from running the program and not
    // from reading it.
    std::unique_ptr<Qv::VertexProgram> program(Qv::createVertexProgram(0xF002, stream));
    alignas(Qv::Graphics) unsigned char graphics[sizeof(Qv::Graphics)] = {};
    unsigned char vertex[16] = {};
    EXPECT_DEATH(program->run(reinterpret_cast<Qv::Graphics&>(graphics), reinterpret_cast<Qv::VerteXX&>(vertex)),
                 "running a vertex program is not supported");
    // Creating the program has read from the first stream, so a new one starts at the beginning.
    // Both checks can share it because each reads only in its child process.
    Qv::MemoryInputStream again(bytes.data(), Qv::s32(bytes.size()));
    EXPECT_DEATH(Qv::createVertexProgram(0xF000, again), "the root kind cannot be created");
    // 0xF004 is 61444, one past the last kind. It is unknown to the registry, whereas 0xF000 is
    // known but refused as the root.
    EXPECT_DEATH(Qv::createVertexProgram(0xF004, again), "type id 61444 is not registered");
    // Two bytes cannot hold the 32-bit word, so a valid kind fails while reading its record.
    Qv::MemoryInputStream shortRecord(bytes.data(), 2);
    EXPECT_DEATH(Qv::createVertexProgram(0xF001, shortRecord), "");
}

} // namespace
