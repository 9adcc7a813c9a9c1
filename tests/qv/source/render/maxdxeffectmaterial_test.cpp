// Max DX effect materials from model files: the record's fields and
// parameter kinds, resolving nodes and textures, the "//QVPASS: " lines,
// equality, copies, animation, surfaces that draw nothing and the stops of
// damaged records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peripherymodels.h"
#include "render/bitmaprepository.h"
#include "render/maxdxeffectmaterial.h"
#include "scene/model.h"
#include "support/logcapture.h"

namespace {

using effecttest::Loaded;
using ModelTool::MaxDxParameterDescription;
using peripherytest::MaxDxEffectMaterialDescription;
using peripherytest::record;
using peripherytest::withMaterials;
using Qv::MaxDxEffectMaterial;

// An existing file stands for a texture (only its name is registered).
const std::string textureFile = std::string(ZZ_TEST_DATA_DIR) + "/render/texture_cube.png";

// The common starting point: tests change one thing in it and compare. The parameters' order is
// part of the contract, because the tests address them by index: 1 is alpha, 2 diffuse, 5
// diffuseMap, 6 noMap, 7 lampPosition and 10 tint. A new parameter belongs at the end, and even
// then the count of 11 and the out-of-range index 11 used below must change.
MaxDxEffectMaterialDescription maxDx(const std::string& name, const std::string& source = "// no passes\n")
{
    MaxDxEffectMaterialDescription m;
    m.name = name;
    m.priority = 3;
    m.source = source;
    ModelTool::MaxDxTechniqueDescription t{"Main", 0x11223344u, {}};
    // Byte i holds i, so the last byte reads 15 only if the whole block was read from the right
    // place.
    for (int i = 0; i < 16; ++i)
        t.bytes[i] = Qv::u8(i);
    m.techniques = {t, {"Other", 2, {}}};
    // Index 1 picks "Other". A value other than 0 shows that the field was read and not just left
    // at zero.
    m.currentTechnique = 1;
    m.parameters = {MaxDxParameterDescription::integer("count", 5),
                    MaxDxParameterDescription::float1("alpha", 0.5f),
                    MaxDxParameterDescription::float4("diffuse", 1, 0.5f, 0.25f, 1),
                    MaxDxParameterDescription::bare("world", 5),
                    MaxDxParameterDescription::boolean("lit", true),
                    MaxDxParameterDescription::texture("diffuseMap", textureFile),
                    MaxDxParameterDescription::texture("noMap", ""),
                    MaxDxParameterDescription::node("lampPosition", 11, 1),
                    MaxDxParameterDescription::node("nobody", 9, -1),
                    MaxDxParameterDescription::float2("offset", 2, 3),
                    MaxDxParameterDescription::float3("tint", 4, 5, 6)};
    return m;
}

// The cast is unchecked, so index i must be a material that was described with maxDx.
MaxDxEffectMaterial& maxDxOf(Loaded& l, int i) { return static_cast<MaxDxEffectMaterial&>(*l.meta().m_materials[i]); }

TEST(MaxDxEffectMaterialTest, ReadsTheRecordAndResolves)
{
    Loaded l(withMaterials({record(maxDx("dx"))}));
    MaxDxEffectMaterial& m = maxDxOf(l, 0);
    EXPECT_EQ(m.getTypeId(), Qv::Fp::kTypeMaxDxEffectMaterial);
    EXPECT_EQ(m.m_source, Qv::PureString("// no passes\n"));
    ASSERT_EQ(m.m_techniques.getCount(), 2);
    EXPECT_EQ(m.m_techniques[0].m_name, Qv::PureString("Main"));
    EXPECT_EQ(m.m_techniques[0].m_value, 0x11223344u);
    EXPECT_EQ(m.m_techniques[0].m_bytes[15], 15);
    EXPECT_EQ(m.m_currentTechnique, 1);
    // The default source is a comment without the marker, so parsing it leaves no pass.
    EXPECT_TRUE(m.m_passes.isEmpty());
    ASSERT_EQ(m.m_parameters.getCount(), 11);
    const auto& p = m.m_parameters;
    EXPECT_EQ(p[0].m_words[0], 5u);
    EXPECT_EQ(p[1].floatAt(0), 0.5f);
    EXPECT_EQ(p[2].floatAt(2), 0.25f);
    EXPECT_EQ(p[3].m_type, 5);
    EXPECT_EQ(p[4].m_words[0], 1u);
    // A texture parameter keeps its repository slot in the first value word. The word is unsigned,
    // so it is cast back to signed to compare the -1 that stands for an empty name.
    EXPECT_EQ(Qv::s32(p[5].m_words[0]), Qv::bitmapRepository.findTexture(Qv::PureString(textureFile.c_str())));
    EXPECT_EQ(Qv::s32(p[6].m_words[0]), -1);
    // The description gave node number 1, which resolves to the lamp, while -1 for "nobody"
    // resolves to null.
    EXPECT_EQ(p[7].m_object, &l.model().getSpaceByName(Qv::PureString("lamp")));
    EXPECT_EQ(p[8].m_object, nullptr);
    EXPECT_EQ(p[9].floatAt(1), 3.0f);
    // A float2 fills two words; the word after them must be zero and not hold leftovers.
    EXPECT_EQ(p[9].m_words[2], 0u);
    EXPECT_EQ(p[10].floatAt(2), 6.0f);
    EXPECT_EQ(m.animatableCategory(), 0x201000);
    EXPECT_EQ(*m.animatableName(), Qv::PureString("dx"));

    // Textures: the unresolved slots reach the meta, then resolving marks
    // both texture parameters (the empty one resolves to null).
    Qv::ModelMeta meta;
    m.addTo(meta);
    // The material has two texture parameters, but the one with slot -1 is left out, so a single
    // slot arrives.
    ASSERT_EQ(meta.m_textures.getCount(), 1);
    EXPECT_EQ(meta.m_textures[0], Qv::s32(p[5].m_words[0]));
    EXPECT_EQ(meta.m_animatables.getCount(), 1);
    m.resolveBitmapReferences();
    EXPECT_TRUE(p[5].m_resolved);
    // Resolved does not mean that there is a texture: the empty name is marked too, with a null
    // object.
    EXPECT_TRUE(p[6].m_resolved);
    EXPECT_EQ(p[6].m_object, nullptr);
}

// The last three numbers are indexes into the material's parameters, with -1 for none. A pass that
// names nothing reads 0, 1, -1, -1, -1, so the depth test is on unless a directive turns it off.
struct PassCase {
    const char* source;
    std::vector<std::vector<Qv::s32>> passes; // blend, depth test, colour, colour alpha, texture
};

TEST(MaxDxEffectMaterialTest, PassLines)
{
    Loaded l(withMaterials({record(maxDx("dx"))}));
    MaxDxEffectMaterial& m = maxDxOf(l, 0);
    // In the third case the marker counts although other text stands before it, and a carriage
    // return before the line feed is accepted. "diffuse", "alpha" and "diffuseMap" become 2, 1 and
    // 5, and the second line adds a pass of its own.
    const PassCase cases[] = {
        {"float4 main() {}\n", {}},
        {"//QVPASS: blendFunction_add depthTest_disabled\n", {{2, 0, -1, -1, -1}}},
        {"x //QVPASS: color \"diffuse\" colorAlpha \"alpha\" texture \"diffuseMap\"\r\n"
         "//QVPASS: blendFunction_blend \r\n",
         {{0, 1, 2, 1, 5}, {1, 1, -1, -1, -1}}},
        // colorAlpha takes only a float parameter; an unknown texture name is -1.
        {"//QVPASS: colorAlpha \"diffuse\" texture \"missing\"\n", {{0, 1, -1, -1, -1}}},
        {"//QVPASS: colorAlpha \"missing\" texture \"noMap\"\n", {{0, 1, -1, -1, 6}}},
        // A marker cut short at the end of the text is no pass.
        {"//QVPASS:", {}},
    };
    for (const PassCase& c : cases) {
        // The cases share one material, so each parse has to replace the passes of the one before.
        // If passes piled up, the third case would count three instead of two, and the last would
        // not be empty.
        m.m_source = c.source;
        m.parsePasses();
        // Stops the test on a wrong count, because the loop below indexes the passes by the
        // expected size.
        ASSERT_EQ(size_t(m.m_passes.getCount()), c.passes.size()) << c.source;
        for (size_t i = 0; i < c.passes.size(); ++i) {
            const MaxDxEffectMaterial::PassDescription& d = m.m_passes[Qv::s32(i)];
            const std::vector<Qv::s32> got = {d.m_blendFunction, d.m_depthTest, d.m_colorParameter,
                                              d.m_colorAlphaParameter, d.m_textureParameter};
            EXPECT_EQ(got, c.passes[i]) << c.source;
            EXPECT_EQ(d.m_bytes[3], 255);
        }
    }
}

TEST(MaxDxEffectMaterialDeathTest, MalformedPassLinesStop)
{
    Loaded l(withMaterials({record(maxDx("dx"))}));
    MaxDxEffectMaterial& m = maxDxOf(l, 0);
    // The last two cases differ in what follows the marker. One line feed alone is fewer than six
    // characters, while a line feed, six spaces and another line feed are enough to be read, and
    // then fail as a directive.
    const std::pair<const char*, const char*> cases[] = {
        {"//QVPASS: color \"missing\"\n", "color names no parameter"},
        {"//QVPASS: colour \"diffuse\"\n", "an unknown directive"},
        {"//QVPASS: texture diffuseMap\n", "without its opening quote"},
        {"//QVPASS: depthTest_disabled", "without a line feed"},
        {"//QVPASS: abc", "fewer than six characters"},
        {"//QVPASS: depthTest_disabled \n//QVPASS: \n", "fewer than six characters"},
        {"//QVPASS: \n      \n", "an unknown directive"},
    };
    for (const auto& [source, message] : cases) {
        m.m_source = source;
        // The parse runs in a child process, so the material here is unharmed and can take the
        // next source.
        EXPECT_DEATH(m.parsePasses(), message) << source;
    }
    // A pass line in the file stops the load the same way.
    EXPECT_DEATH({ Loaded again(withMaterials({record(maxDx("dx", "//QVPASS: blend\n"))})); }, "an unknown directive");
}

TEST(MaxDxEffectMaterialTest, EqualityCopiesAndAnimation)
{
    MaxDxEffectMaterialDescription renamed = maxDx("dx");
    // Names and values of techniques do not count for equality, so this material must still equal
    // the first one.
    renamed.techniques[0].name = "Renamed";
    renamed.techniques[1].value = 99;
    MaxDxEffectMaterialDescription otherSource = maxDx("dx", "// other\n");
    MaxDxEffectMaterialDescription otherValue = maxDx("dx");
    // Differs from the first material only in the last of the four floats.
    otherValue.parameters[2] = MaxDxParameterDescription::float4("diffuse", 1, 0.5f, 0.25f, 0.5f);
    MaxDxEffectMaterialDescription otherTechnique = maxDx("dx");
    otherTechnique.currentTechnique = 0;
    // The order matters: the checks below take material 1 as the renamed one, then 2, 3 and 4 as
    // those with another source, value and current technique.
    Loaded l(withMaterials({record(maxDx("dx")), record(renamed), record(otherSource), record(otherValue),
                            record(otherTechnique)}));
    MaxDxEffectMaterial& m = maxDxOf(l, 0);
    EXPECT_TRUE(m.equals_(maxDxOf(l, 1)));
    EXPECT_FALSE(m.equals_(maxDxOf(l, 2)));
    EXPECT_FALSE(m.equals_(maxDxOf(l, 3)));
    EXPECT_FALSE(m.equals_(maxDxOf(l, 4)));

    // Gives the material a pass and resolved textures first, so the clone has more to carry over
    // than a fresh load would.
    m.m_source = "//QVPASS: blendFunction_add\n";
    m.parsePasses();
    m.resolveBitmapReferences();
    std::unique_ptr<Qv::Material> copy(m.clone());
    auto& c = static_cast<MaxDxEffectMaterial&>(*copy);
    EXPECT_TRUE(m.equals_(c));
    EXPECT_EQ(c.m_passes.getCount(), 1);
    EXPECT_EQ(c.m_techniques[0].m_value, 0x11223344u);
    // The copy points to the same node as the original; nodes are not cloned with the material.
    EXPECT_EQ(c.m_parameters[7].m_object, m.m_parameters[7].m_object);

    // Animation writes value words by parameter index; other indexes do nothing.
    c.animatableSet(1, 0.75f);
    EXPECT_EQ(c.m_parameters[1].floatAt(0), 0.75f);
    // The write went to the copy alone, so the original keeps 0.5 and the two are no longer equal.
    EXPECT_FALSE(m.equals_(c));
    c.animatableSet(10, Qv::Point3_float(7, 8, 9));
    EXPECT_EQ(c.m_parameters[10].floatAt(1), 8.0f);
    // With eleven parameters, 11 is the first index past the end. This call and the next one only
    // have to return.
    c.animatableSet(11, 1.0f);
    c.animatableSet(-1, Qv::Point3_float(1, 1, 1));
}

// Surfaces with such a material draw nothing: the upload says so once,
// begin gives no passes, and a texture that is not there is the missing
// texture rather than a stop.
TEST(MaxDxEffectMaterialTest, SurfacesDrawNothingAndMissingTexturesLoadAsMissing)
{
    MaxDxEffectMaterialDescription withTexture = maxDx("dx");
    withTexture.parameters.push_back(MaxDxParameterDescription::texture("map", "no/such/texture.qvt"));
    Loaded l(withMaterials({record(withTexture)}));
    MaxDxEffectMaterial& m = maxDxOf(l, 0);
    // Zeroed bytes stand in for a graphics context. This works only while the calls below need
    // nothing from it, so a material that really drew could not be tested this way.
    alignas(16) unsigned char context[256] = {};
    auto& fakeContext = reinterpret_cast<Qv::GraphicsContext&>(context);
    zztest::LogCapture log(Qv::log_qv);
    m.upload(fakeContext, false);
    EXPECT_EQ(log.countContaining("Max DX effect material \"dx\" is not drawn on this platform"), 1);
    EXPECT_EQ(m.begin(fakeContext, 0), 0);
    EXPECT_EQ(m.nPasses(fakeContext), 0);
    EXPECT_EQ(m.sceneRenderPriority(), m.getPriority() * 4);
    m.removeFrom(fakeContext);
    // The added texture is the last parameter. Its slot is valid although no such file exists,
    // because loading the material only registers the name.
    const Qv::s32 slot = Qv::s32(m.m_parameters[m.m_parameters.getCount() - 1].m_words[0]);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Qv::bitmapRepository.texture(slot), nullptr); // named, to load (and to fail as missing)
}

TEST(MaxDxEffectMaterialDeathTest, DamagedRecordsStop)
{

    MaxDxEffectMaterialDescription unsupported = maxDx("dx");
    unsupported.parameters.push_back(MaxDxParameterDescription::bare("matrix", 3));
    // Loading accepts type 3, so the load stays outside the death statement. The stop comes only
    // when equality has to compare the value.
    Loaded odd(withMaterials({record(unsupported)}));
    EXPECT_DEATH(maxDxOf(odd, 0).equals_(maxDxOf(odd, 0)), "unsupported type");

    MaxDxEffectMaterialDescription type12 = maxDx("dx");
    type12.parameters.push_back(MaxDxParameterDescription::node("light", 12, 2));
    // Type 12, unlike type 3 above, already stops the load, so here the load itself is the death
    // statement.
    EXPECT_DEATH({ Loaded bad(withMaterials({record(type12)})); }, "a parameter record of type 12");
}

} // namespace
