// Effect materials from model files of our writer: the record, resolving
// against the components and the effect compiler, the code pool, prototype
// and instance hashes, animation writes, copies and light parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/qvstring.h"
#include "qvstrings.h"
#include "support/effects/effectmaterialmodels.h"
#include "render/bitmaprepository.h"
#include "render/effectcodepool.h"
#include "render/light.h"
#include "render/texture.h"

namespace {

using effecttest::Loaded;
using Qv::EffectMaterial;
using Qv::EffectStatePair;
using Qv::StaticArray;
using Qv::u32;
using Qv::u8;
using ModelTool::EffectMaterialDescription;
using ModelTool::EffectParameterDescription;
using ModelTool::EffectTechniqueDescription;

using stringtest::str;

// Byte view of a string for EffectCodePool::getUseCount. The pool looks code up by content, so a
// test string with the same text as a loaded program finds that program's entry although it lives
// at another address. The const is cast away to fit the element type of StaticArray<u8>.
StaticArray<u8> span(const std::string& s)
{
    return StaticArray<u8>(reinterpret_cast<u8*>(const_cast<char*>(s.data())), Qv::s32(s.size()));
}


// Copies the engine's array into a std::vector so that EXPECT_EQ can compare the pairs, order and
// count included, with a brace-written list.
std::vector<EffectStatePair> statesOf(const Qv::DynamicArray<EffectStatePair>& a)
{
    return std::vector<EffectStatePair>(a.begin(), a.end());
}

// Builds one material that has every unusual piece of the record at once and checks the loaded
// fields. The base description brings two techniques and two parameters, "diffuseColor" at 0 and
// "alpha" at 1, so the parameters pushed below take indices 2 to 7.
TEST(EffectMaterialTest, ReadsTheRecord)
{
    EffectMaterialDescription d = effecttest::material("red");
    d.headerByte = 0x5A;
    d.samplers = {{std::string("diffuseMap"), {{1, 3}, {5, 2}}}};
    EffectTechniqueDescription unnamed; // the length byte 255 and nothing more
    // Inserted between the two existing techniques, so the one named "Second" moves from index 1
    // to index 2.
    d.techniques.insert(d.techniques.begin() + 1, unnamed);
    // The values 0 to 2 are valid here because the material has three techniques after the insert.
    // In the death cases, with two techniques, an entry of 2 stops the load. The 77 in the last
    // byte would be out of range as well, so loading at all shows that this byte is not checked as
    // an entry.
    for (int i = 0; i < 16; ++i)
        d.techniques[0].modeMap[i] = u8(i < 15 ? (i % 3) : 77); // byte 15 is ignored
    // Selects "Second" at its moved position; the priority check at the end of the test depends on
    // this choice.
    d.currentTechnique = 2;
    // This parameter gets index 2 and names parameter 3, which is not yet read at that point. A
    // forward reference must therefore be accepted, and its range can be judged only against the
    // whole table.
    d.parameters.push_back(EffectParameterDescription::lightTimes("sunTimesTint", 2, 3)); // names a later one
    d.parameters.push_back(EffectParameterDescription::float3("tint", 0.5f, 1.0f, 2.0f));
    d.parameters.push_back(EffectParameterDescription::float1("alpha", 0.25f)); // the later "alpha" wins
    d.parameters.push_back(EffectParameterDescription::noValue("unset", 14));
    d.parameters.push_back(EffectParameterDescription::boolean("on", true));
    d.parameters.push_back(EffectParameterDescription::float2("uv", 3, 4));
    Loaded l(effecttest::model({d}));
    EffectMaterial& m = l.material(0);

    EXPECT_EQ(m.getTypeId(), 20552u);
    EXPECT_EQ(str(m.getName().view()), "red");
    EXPECT_EQ(m.m_headerByte, 0x5A);
    ASSERT_EQ(m.m_samplers.getCount(), 1);
    EXPECT_EQ(str(m.m_samplers[0].m_name.view()), "diffuseMap");
    EXPECT_EQ(statesOf(m.m_samplers[0].m_states), (std::vector<EffectStatePair>{{1, 3}, {5, 2}}));

    ASSERT_EQ(m.m_techniques.getCount(), 3);
    const EffectMaterial::Technique& main = m.m_techniques[0];
    EXPECT_EQ(main.m_modeMap[0], 0);
    // Entry i comes from record byte i - 1: entry 5 holds byte 4, which is 4 % 3 = 1, and entry 15
    // holds byte 14, which is 2. Entry 0 does not come from the record and is 0 for this
    // technique.
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(main.m_modeMap[i], (i - 1) % 3) << i;
    EXPECT_EQ(main.m_flags, 1u);
    ASSERT_EQ(main.m_passes.getCount(), 3);
    EXPECT_EQ(str(main.m_passes[1].m_name.view()), "P1");
    // A technique without a name keeps its place in the table, so the indices of the techniques
    // after it stay valid. It has no passes, and its mode map holds 1 throughout, which is its own
    // index.
    const EffectMaterial::Technique& placeholder = m.m_techniques[1];
    EXPECT_TRUE(placeholder.m_name.isNull());
    EXPECT_TRUE(placeholder.m_passes.isEmpty());
    EXPECT_EQ(placeholder.m_flags, 0u);
    for (u8 entry : placeholder.m_modeMap)
        EXPECT_EQ(entry, 1);
    EXPECT_EQ(m.m_currentTechnique, 2);
    EXPECT_EQ(m.m_effectSourceIndex, 0);

    ASSERT_EQ(m.m_parameters.getCount(), 8);
    // Two parameters are called "alpha", at 1 and at 4. The remembered index is the last one, and
    // its value 0.25 is checked below.
    EXPECT_EQ(m.m_alphaParameter, 4);
    // The mask has one bit per parameter index. Parameter 2 carries its own bit, 1 << 2 = 4.
    // Parameter 3 carries its own bit 8 and also bit 4, because parameter 2 uses it as a factor.
    EXPECT_EQ(m.m_parameters[2].m_dependents, 0x0004u);
    EXPECT_EQ(m.m_parameters[3].m_dependents, 0x0008u | 0x0004u);
    // Word 1 of a light-times-factor parameter keeps the index of the factor, here 3 for "tint".
    EXPECT_EQ(m.m_parameters[2].m_words[1], 3u);
    EXPECT_FLOAT_EQ(m.m_parameters[4].floatAt(0), 0.25f);
    // A parameter without a value in the record reads as zero instead of keeping leftover memory.
    EXPECT_EQ(m.m_parameters[5].m_words[0], 0u);
    EXPECT_EQ(m.m_parameters[6].m_words[0], 1u);
    EXPECT_FLOAT_EQ(m.m_parameters[7].floatAt(1), 4.0f);
    // A two-float value fills words 0 and 1; the word after it must be zero, not left undefined.
    EXPECT_EQ(m.m_parameters[7].m_words[2], 0u);
    for (const EffectMaterial::Parameter& p : m.m_parameters)
        EXPECT_EQ(p.m_weight, 1.0f);
    // blended bit of the current technique (Second) is clear
    EXPECT_EQ(m.sceneRenderPriority(), 4);
}

// Checks what the resolve step adds to the record: program bytes, file states, compiler output and
// links to nodes. The pushed parameters take indices 2 to 7. Node 1 is the space "lamp" and node 2
// is the sun light.
TEST(EffectMaterialTest, ResolvesAgainstComponentsAndTheCompiler)
{
    EffectMaterialDescription d = effecttest::material("lit");
    d.parameters.push_back(EffectParameterDescription::node("lampDirection", 9, 1));
    d.parameters.push_back(EffectParameterDescription::node("sunColor", 10, 2));
    d.parameters.push_back(EffectParameterDescription::node("lampPosition", 11, 1));
    d.parameters.push_back(EffectParameterDescription::float3("tint", 0.5f, 0.5f, 0.5f));
    // Takes its light from node 2 and its factor from parameter 5, the "tint" pushed just before
    // it.
    d.parameters.push_back(EffectParameterDescription::lightTimes("sunTint", 2, 5));
    d.parameters.push_back(EffectParameterDescription::node("nothing", 9, -1));
    Loaded l(effecttest::model({d}));
    EffectMaterial& m = l.material(0);

    const EffectMaterial::Pass& p0 = m.m_techniques[0].m_passes[0];
    // The stored code is a counted byte array, so the length is passed along instead of relying on
    // a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p0.m_vertexCode.getItems()),
                          size_t(p0.m_vertexCode.getCount())),
              "vertex program code");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p0.m_fragmentCode.getItems()),
                          size_t(p0.m_fragmentCode.getCount())),
              "fragment program code");
    // A 12-byte blob: one pair, the rest dropped; an empty blob: none.
    EXPECT_EQ(statesOf(p0.m_fileStates), (std::vector<EffectStatePair>{{2, 1}}));
    EXPECT_EQ(statesOf(m.m_techniques[0].m_passes[1].m_fileStates),
              (std::vector<EffectStatePair>{{4, 1}, {6, 0x03020303}}));
    EXPECT_TRUE(m.m_techniques[0].m_passes[2].m_fileStates.isEmpty());

    // From the compiler: shader code, functions and render states, by position.
    EXPECT_NE(str(m.m_shaderCode.view()).find("// QVBEGIN vs"), std::string::npos);
    // The function names are matched by technique and pass position. The first pass of the second
    // technique gets "vs" too, while the third pass of the first technique ends with a null vertex
    // function.
    EXPECT_EQ(str(p0.m_vertexFunction.view()), "vs");
    EXPECT_EQ(str(p0.m_pixelProfile.view()), "ps_2_0");
    // The states found by the compiler stay apart from those of the state blob: this same pass has
    // the single pair {2, 1} in m_fileStates and these three pairs here.
    EXPECT_EQ(statesOf(p0.m_glStates), (std::vector<EffectStatePair>{{4, 1}, {6, 0x03020303}, {1, 2}}));
    EXPECT_TRUE(m.m_techniques[0].m_passes[2].m_vertexFunction.isNull());
    EXPECT_EQ(str(m.m_techniques[1].m_passes[0].m_vertexFunction.view()), "vs");

    // Nodes and lights, with copies of their current values.
    const EffectMaterial::Parameter& direction = m.m_parameters[2];
    ASSERT_NE(direction.m_object, nullptr);
    EXPECT_EQ(str(direction.space()->getName().view()), "lamp");
    // A direction is cached in floats 1 to 3, so the lamp gives (0, 1, 0). A position is cached in
    // floats 4 to 6, which gives (1, 2, 3) below. Code that reads these values must use the offset
    // that belongs to the parameter's type.
    EXPECT_FLOAT_EQ(direction.floatAt(1), 0.0f);
    EXPECT_FLOAT_EQ(direction.floatAt(2), 1.0f);
    EXPECT_FLOAT_EQ(direction.floatAt(3), 0.0f);
    const EffectMaterial::Parameter& position = m.m_parameters[4];
    EXPECT_FLOAT_EQ(position.floatAt(4), 1.0f);
    EXPECT_FLOAT_EQ(position.floatAt(5), 2.0f);
    EXPECT_FLOAT_EQ(position.floatAt(6), 3.0f);
    const EffectMaterial::Parameter& sun = m.m_parameters[3];
    ASSERT_NE(sun.light(), nullptr);
    // A light's colour sits in floats 2 to 4, here (1, 0.5, 0.25), and the last value of its light
    // record in float 6.
    EXPECT_FLOAT_EQ(sun.floatAt(2), 1.0f);
    EXPECT_FLOAT_EQ(sun.floatAt(3), 0.5f);
    EXPECT_FLOAT_EQ(sun.floatAt(4), 0.25f);
    EXPECT_FLOAT_EQ(sun.floatAt(6), 2.0f);
    // The parameter with a factor points to the same light object as the plain light colour
    // parameter, since both name node 2.
    EXPECT_EQ(m.m_parameters[6].light(), sun.light());
    // A node index of -1 means no node. It leaves the object null and lets the load go on, unlike
    // an index past the components, which stops it.
    EXPECT_EQ(m.m_parameters[7].m_object, nullptr);

    EXPECT_GE(m.getRepositoryIndex(), 0);
    EXPECT_GE(m.getPrototypeIndex(), 0);
}

TEST(EffectMaterialTest, OwnPassesBoundTheCompiledOnes)
{
    // One pass in the material, three in the compiled technique: only one is taken.
    EffectMaterialDescription d = effecttest::material("short");
    d.techniques[0].passes.resize(1);
    d.techniques[0].flags = 0;
    Loaded l(effecttest::model({d}));
    EffectMaterial& m = l.material(0);
    ASSERT_EQ(m.m_techniques[0].m_passes.getCount(), 1);
    EXPECT_EQ(str(m.m_techniques[0].m_passes[0].m_vertexFunction.view()), "vs");
}

// Follows the use count of one piece of code through two materials and their destruction. The
// order matters: the count must go 2, 1, 0 while the bytes stay readable for the material that is
// left.
TEST(EffectMaterialTest, CodePoolSharesEqualBytes)
{
    const std::string code = "pool test code";
    const Qv::s32 nodesBefore = Qv::EffectCodePool::getNodeCount();
    {
        std::vector<ModelTool::ShaderProgramDescription> programs = effecttest::programs();
        // A text that no other test uses, so the counts below come from these two materials alone.
        // The default program texts are shared with other tests.
        programs[0].code = effecttest::bytesOf(code);
        // One pass each, both with the same vertex program.
        EffectMaterialDescription single = effecttest::material("a");
        single.techniques.resize(1);
        single.techniques[0].passes.resize(1);
        single.techniques[0].flags = 0;
        // Differs from the first material by name alone, so both passes refer to the same vertex
        // program.
        EffectMaterialDescription other = single;
        other.name = "b";
        Loaded l(effecttest::model({single, other}, programs));
        EffectMaterial& a = l.material(0);
        EffectMaterial& b = l.material(1);
        // Compares addresses, not contents: equal code must be one block in memory, which a
        // comparison of the bytes could not show.
        EXPECT_EQ(a.m_techniques[0].m_passes[0].m_vertexCode.getItems(),
                  b.m_techniques[0].m_passes[0].m_vertexCode.getItems());
        EXPECT_EQ(Qv::EffectCodePool::getUseCount(span(code)), 2);

        // Destroying one material leaves the bytes to the other.
        Qv::SharedPointer<Qv::Material> keep(&b);
        // Lets go of the model while the pointer above still holds the second material, so just
        // the first one is destroyed and the count falls by one.
        l.release();
        EXPECT_EQ(Qv::EffectCodePool::getUseCount(span(code)), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.m_techniques[0].m_passes[0].m_vertexCode.getItems()),
                              code.size()),
                  code);
        // Gives up the last reference held by the test and then cleans the repository before the
        // count is read, so the second material's use must be gone by then.
        keep.release();
        Qv::materialRepository.cleanup();
        EXPECT_EQ(Qv::EffectCodePool::getUseCount(span(code)), 0);
    }
    const Qv::s32 nodes = Qv::EffectCodePool::getNodeCount();
    // Nodes stay allocated when their code has no more uses. The count may also be unchanged,
    // because nodes freed by earlier tests in the same process can serve this load; hence no
    // strict comparison.
    EXPECT_GE(nodes, nodesBefore);
    // The freed nodes are reused: loading the same again adds none.
    {
        Loaded l(effecttest::model({effecttest::material("c")}));
        EXPECT_EQ(Qv::EffectCodePool::getNodeCount(), nodes);
    }
}

// A prototype groups materials that share their structure. The material's name and its parameter
// values do not take part, while the pass states and the parameter names do. Materials 0 and 1
// must therefore share an index, and 2 and 3 must each get another one.
TEST(EffectMaterialTest, PrototypeGrouping)
{
    EffectMaterialDescription other = effecttest::material("other");
    other.parameters[0] = EffectParameterDescription::float4("diffuseColor", 0, 1, 0, 1); // a value: same prototype
    EffectMaterialDescription states = effecttest::material("states");
    states.techniques[0].passes[0].stateBlob = 3; // other file states: another prototype
    EffectMaterialDescription named = effecttest::material("named");
    named.parameters[1].name = "beta"; // another parameter name: another prototype
    Loaded l(effecttest::model({effecttest::material("a"), other, states, named}));
    EXPECT_EQ(l.material(0).getPrototypeIndex(), l.material(1).getPrototypeIndex());
    EXPECT_EQ(l.material(0).m_prototypeHash, l.material(1).m_prototypeHash);
    // The full comparison is checked beside the hash, because equal hashes alone do not prove that
    // two materials are equal.
    EXPECT_TRUE(l.material(0).prototypeEquals(l.material(1)));
    EXPECT_NE(l.material(0).getPrototypeIndex(), l.material(2).getPrototypeIndex());
    EXPECT_FALSE(l.material(0).prototypeEquals(l.material(2)));
    EXPECT_NE(l.material(0).getPrototypeIndex(), l.material(3).getPrototypeIndex());
    EXPECT_NE(l.material(2).getPrototypeIndex(), l.material(3).getPrototypeIndex());
}

// The instance hash is calculated on request and then goes stale when a write changes a value. The
// test recalculates it between steps, so each staleness check shows the effect of the writes since
// the last calculation.
TEST(EffectMaterialTest, InstanceHashAndAnimationWrites)
{
    Loaded l(effecttest::model({effecttest::material("a"), effecttest::material("b")}));
    EffectMaterial& a = l.material(0);
    EffectMaterial& b = l.material(1);
    EXPECT_TRUE(a.isInstanceHashStale());
    a.calculateInstanceHash();
    b.calculateInstanceHash();
    EXPECT_FALSE(a.isInstanceHashStale());
    // The materials are named "a" and "b", so equal hashes also show that the name is not part of
    // the instance.
    EXPECT_EQ(a.m_instanceHash, b.m_instanceHash);
    EXPECT_TRUE(a.instanceEquals_hashSame(b));

    // An equal value keeps the hash; a different one makes it stale.
    a.animatableSet(1, 1.0f);
    EXPECT_FALSE(a.isInstanceHashStale());
    a.animatableSet(1, 0.5f);
    EXPECT_TRUE(a.isInstanceHashStale());
    a.calculateInstanceHash();
    EXPECT_NE(a.m_instanceHash, b.m_instanceHash);
    EXPECT_FALSE(a.instanceEquals_hashSame(b));
    // Writes the value stored just before, 0.5, so the hash calculated in between stays valid.
    a.animatableSet(1, 0.5f);
    EXPECT_FALSE(a.isInstanceHashStale());
    // A bool written to a float parameter is stored as 0.0 or 1.0.
    a.animatableSet(1, false);
    EXPECT_FLOAT_EQ(a.m_parameters[1].floatAt(0), 0.0f);
    a.animatableSet(1, true);
    EXPECT_FLOAT_EQ(a.m_parameters[1].floatAt(0), 1.0f);

    // The point setter always marks it.
    a.calculateInstanceHash();
    a.animatableSet(0, Qv::Point3_float(1, 0, 0));
    EXPECT_TRUE(a.isInstanceHashStale());

    // A negative index sets the priority, rounded to the nearest (ties to
    // even), without marking the hash.
    a.calculateInstanceHash();
    // Adding a half and truncating would turn 2.5 into 3, while ties to even give 2. The next
    // value, 3.5, goes up to 4 by the same rule.
    a.animatableSet(-1, 2.5f);
    EXPECT_EQ(a.getPriority(), 2);
    a.animatableSet(-1, 3.5f);
    EXPECT_EQ(a.getPriority(), 4);
    // Truncation toward zero would give 0 here; the nearest integer is -1.
    a.animatableSet(-1, -0.75f);
    EXPECT_EQ(a.getPriority(), -1);
    EXPECT_FALSE(a.isInstanceHashStale());
    // Values past the s32 range saturate, NaN changes nothing, and the
    // scene's priority (times 4, plus the blended bit) saturates too.
    a.animatableSet(-1, 1e20f);
    EXPECT_EQ(a.getPriority(), 0x7FFFFFFF);
    // Four times 0x7FFFFFFF does not fit in 32 bits. Wrapping around would give a negative number
    // and sort the material at the wrong end.
    EXPECT_EQ(a.sceneRenderPriority(), 0x7FFFFFFF);
    a.animatableSet(-1, std::nanf(""));
    EXPECT_EQ(a.getPriority(), 0x7FFFFFFF);
    a.animatableSet(-1, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(a.getPriority(), std::numeric_limits<Qv::s32>::min());
    EXPECT_EQ(a.sceneRenderPriority(), std::numeric_limits<Qv::s32>::min());
    // Floats between 2^30 and 2^31 are 128 apart, so this is 2^31 - 128. It fits in an s32 exactly
    // and must come through unchanged, not be caught by the saturation.
    a.animatableSet(-1, 2147483520.0f); // the largest float below 2^31
    EXPECT_EQ(a.getPriority(), 2147483520);
    a.animatableSet(-1, 2.0f);

    // Writes outside the table do nothing.
    a.animatableSet(2, 9.0f);
    a.animatableSet(64, Qv::Point3_float(1, 2, 3));
    // The hash was last calculated before the priority writes, so this covers those and the two
    // ignored writes together.
    EXPECT_FALSE(a.isInstanceHashStale());
    EXPECT_EQ(a.animatableCategory(), 0x201000);
    EXPECT_EQ(a.animatableName(), &a.getName());
}

TEST(EffectMaterialTest, ClonesShareCodeAndTextures)
{
    Loaded l(effecttest::model({effecttest::material("a")}));
    EffectMaterial& a = l.material(0);
    Qv::PlaneTexture* texture = new Qv::PlaneTexture();
    texture->addReference();
    const std::string code = "vertex program code";
    // Uses are counted per pass, not per material. The count is taken before cloning, and the
    // clone must add the same number again, which gives 2 * uses.
    const Qv::s32 uses = Qv::EffectCodePool::getUseCount(span(code));
    {
        Qv::SharedPointer<Qv::Material> copy(a.clone());
        EffectMaterial& c = static_cast<EffectMaterial&>(*copy);
        EXPECT_EQ(c.getTypeId(), 20552u);
        EXPECT_EQ(c.getName(), a.getName());
        // A clone is not entered in the material repository and so has no index there, but it
        // keeps the prototype index of its source.
        EXPECT_EQ(c.getRepositoryIndex(), -1);
        EXPECT_EQ(c.getPrototypeIndex(), a.getPrototypeIndex());
        EXPECT_TRUE(c.isInstanceHashStale());
        // The clone has no effect source index, yet it carries the shader code already taken from
        // that source, as the next check shows.
        EXPECT_EQ(c.m_effectSourceIndex, -1);
        EXPECT_EQ(c.m_shaderCode, a.m_shaderCode);
        EXPECT_EQ(c.m_prototypeHash, a.m_prototypeHash);
        EXPECT_TRUE(c.prototypeEquals(a));
        EXPECT_EQ(Qv::EffectCodePool::getUseCount(span(code)), 2 * uses);
        EXPECT_EQ(c.m_techniques[0].m_passes[0].m_vertexCode.getItems(),
                  a.m_techniques[0].m_passes[0].m_vertexCode.getItems());
    }
    EXPECT_EQ(Qv::EffectCodePool::getUseCount(span(code)), uses);
    texture->dropReference();
    delete texture;
}

// Follows texture parameters from the file name to a repository slot, then to a pointer, and
// counts references on the way. Parameter 2 names a file; parameters 3 and 4 name none and differ
// by parameter name.
TEST(EffectMaterialTest, TextureParameters)
{
    EffectMaterialDescription d = effecttest::material("textured");
    d.parameters.push_back(EffectParameterDescription::texture("diffuseMap", "textures/wood.qvt"));
    d.parameters.push_back(EffectParameterDescription::noValue("qvSpecularTableSampler", 8));
    d.parameters.push_back(EffectParameterDescription::noValue("none", 8));
    Loaded l(effecttest::model({d}));
    EffectMaterial& m = l.material(0);
    // After loading, word 0 holds the slot in the bitmap repository, not a pointer;
    // resolveBitmapReferences turns it into a texture.
    const Qv::s32 slot = Qv::s32(m.m_parameters[2].m_words[0]);
    EXPECT_GE(slot, 0);
    EXPECT_EQ(Qv::bitmapRepository.findTexture("textures/wood.qvt"), slot);

    Qv::PlaneTexture* specular = new Qv::PlaneTexture();
    specular->addReference();
    Qv::Texture* savedSecond = Qv::bitmapRepository.m_secondTexture;
    // Replaces the global second texture just for the resolve call and puts the old one back right
    // after it, so later tests do not see this one.
    Qv::bitmapRepository.m_secondTexture = specular;
    m.resolveBitmapReferences();
    Qv::bitmapRepository.m_secondTexture = savedSecond;
    EXPECT_TRUE(m.m_parameters[2].isResolved());
    EXPECT_EQ(m.m_parameters[2].texture(), nullptr); // named, not loaded
    // Without a file name, the parameter's own name "qvSpecularTableSampler" selects the
    // repository's second texture. An unknown name such as "none" gives a null texture and still
    // counts as resolved.
    EXPECT_EQ(m.m_parameters[3].texture(), specular);
    // One reference belongs to the test and one to the parameter.
    EXPECT_EQ(specular->getReferenceCount(), 2);
    EXPECT_EQ(m.m_parameters[4].texture(), nullptr);
    EXPECT_TRUE(m.m_parameters[4].isResolved());

    // setParameterValue swaps references and marks the hash.
    Qv::PlaneTexture* wood = new Qv::PlaneTexture();
    wood->addReference();
    m.calculateInstanceHash();
    // Parameter 2 held no texture, so the count of wood goes from 1 to 2. The write to parameter 3
    // then raises it to 3 and gives back the reference on specular, which drops from 2 to 1.
    m.setParameterValue(2, wood);
    EXPECT_TRUE(m.isInstanceHashStale());
    EXPECT_EQ(wood->getReferenceCount(), 2);
    m.setParameterValue(3, wood);
    EXPECT_EQ(specular->getReferenceCount(), 1);
    EXPECT_EQ(wood->getReferenceCount(), 3);
    {
        Qv::SharedPointer<Qv::Material> copy(m.clone());
        // The clone takes a reference for both of its parameters that hold wood, 3 + 2 = 5, and
        // returns them when it is destroyed at the end of the block.
        EXPECT_EQ(wood->getReferenceCount(), 5);
    }
    EXPECT_EQ(wood->getReferenceCount(), 3);
    // The material has to go before the textures are deleted, because it returns its references on
    // destruction. Left to the end of the scope, it would reach into freed textures.
    l.release();
    EXPECT_EQ(wood->getReferenceCount(), 1);
    wood->dropReference();
    delete wood;
    specular->dropReference();
    delete specular;
    // Clears the slot made for "textures/wood.qvt", since the repository is global and outlives
    // this test.
    Qv::bitmapRepository.removeAll();
}

// Light parameters hold pointers into a model's spaces, so they have to be redirected when the
// material is cloned with a copy of the model or takes its lights from another one. The pushed
// parameters get indices 2, 3 and 4, the last without a node.
TEST(EffectMaterialTest, LightParametersFollowOtherModelsAndCopies)
{
    EffectMaterialDescription d = effecttest::material("lit");
    d.parameters.push_back(EffectParameterDescription::node("sunColor", 10, 2));
    d.parameters.push_back(EffectParameterDescription::node("lampPosition", 11, 1));
    d.parameters.push_back(EffectParameterDescription::node("nothing", 9, -1));
    Loaded a(effecttest::model({d}));
    ModelTool::ModelDescription other = effecttest::model({effecttest::material("plain")});
    // The first child is the space "lamp" and the second is "sun". Both get values that differ
    // from the first model's, so a changed pointer with old cached values would be noticed.
    other.root.children[0].translated(5, 6, 7);
    other.root.children[1].kindRecord = effecttest::lightRecord(0.0f, 1.0f, 0.0f, 3.0f);
    Loaded b(other);
    EffectMaterial& m = a.material(0);

    // A copy with cloned materials points its clones to its own nodes.
    {
        Qv::Fp::Model copy;
        a.model().copyTo(copy, 1, true);
        Qv::ModelMeta copyMeta;
        copy.getModelMeta(copyMeta);
        ASSERT_EQ(copyMeta.m_materials.getCount(), 1);
        EffectMaterial& clone = static_cast<EffectMaterial&>(*copyMeta.m_materials[0]);
        EXPECT_NE(&clone, &m);
        EXPECT_EQ(clone.m_parameters[2].m_object, copy.findSpaceByName("sun"));
        EXPECT_EQ(clone.m_parameters[3].m_object, copy.findSpaceByName("lamp"));
        EXPECT_EQ(clone.m_parameters[4].m_object, nullptr);
        // Redirecting the clone must leave the source material on the nodes of its own model.
        EXPECT_EQ(m.m_parameters[3].m_object, a.model().findSpaceByName("lamp"));
    }

    // Another model's spaces of the same names.
    a.model().updateMaterialLightParametersFrom(b.model());
    EXPECT_EQ(m.m_parameters[2].m_object, b.model().findSpaceByName("sun"));
    // The cached values are refreshed together with the pointer: green is now 1 in float 3, and
    // the light record's last value, 3, is in float 6.
    EXPECT_FLOAT_EQ(m.m_parameters[2].floatAt(3), 1.0f);
    EXPECT_FLOAT_EQ(m.m_parameters[2].floatAt(6), 3.0f);
    EXPECT_EQ(m.m_parameters[3].m_object, b.model().findSpaceByName("lamp"));
    EXPECT_FLOAT_EQ(m.m_parameters[3].floatAt(4), 5.0f);
    // A parameter that never had a node has no name to look up and stays null.
    EXPECT_EQ(m.m_parameters[4].m_object, nullptr);
}

// One damaged input for the parameterised test. The change is applied to a valid description, its
// programs and its blobs before the model is written.
struct DeathCase {
    // Printed on failure and also turned into the test's name, so two cases must still differ
    // after their punctuation and spaces have become underscores.
    const char* what;
    std::function<void(EffectMaterialDescription&, std::vector<ModelTool::ShaderProgramDescription>&,
                       std::vector<std::vector<u8>>&)>
        change;
    // A regular expression searched for in the error output of the dying process; a fragment of
    // the message is enough.
    const char* message;
};

// GoogleTest finds this overload by argument lookup and uses it to print the parameter; without it
// the struct would appear as raw bytes.
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.what; }

class EffectMaterialDeathTest : public ::testing::TestWithParam<DeathCase> {
protected:
    // In this style the child process starts the test program again and runs the test from its
    // beginning, instead of going on from a fork of a process that may have threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Numbers of a damaged record stop the load or the resolve with a message,
// never reach past a table.
TEST_P(EffectMaterialDeathTest, StopsInOrder)
{
    EffectMaterialDescription d = effecttest::material("broken");
    std::vector<ModelTool::ShaderProgramDescription> programs = effecttest::programs();
    std::vector<std::vector<u8>> blobs = effecttest::blobs();
    GetParam().change(d, programs, blobs);
    // Loading and resolving both happen in the constructor of Loaded, so this one statement covers
    // either kind of stop.
    EXPECT_DEATH({ Loaded l(effecttest::model({d}, programs, blobs)); }, GetParam().message);
}

// The base material has two techniques, so 2 is the first bad value both for a mode map entry and
// for the current technique. Node 1 is the lamp, which exists but is not a light, so that case
// passes the range check and fails on the kind of node.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffectMaterialDeathTest,
    ::testing::Values(
        DeathCase{"65 parameters",
                  [](auto& d, auto&, auto&) {
                      // A record may hold 64 parameters; 65 is the first count that is refused.
                      d.parameters.assign(65, EffectParameterDescription::float1("p", 0));
                  },
                  "parameter count 65"},
        DeathCase{"light factor outside the table",
                  [](auto& d, auto&, auto&) {
                      // The new parameter gets index 2, which makes the table three long, so
                      // factor 3 is one past its end. The same number is valid in ReadsTheRecord,
                      // where parameter 3 exists.
                      d.parameters.push_back(EffectParameterDescription::lightTimes("l", 2, 3));
                  },
                  "light factor parameter 3"},
        DeathCase{"mode map entry", [](auto& d, auto&, auto&) { d.techniques[0].modeMap[4] = 2; },
                  "mode map entry 2"},
        DeathCase{"current technique", [](auto& d, auto&, auto&) { d.currentTechnique = 2; }, "current technique 2"},
        DeathCase{"parameter type 15",
                  [](auto& d, auto&, auto&) { d.parameters.push_back(EffectParameterDescription::noValue("x", 15)); },
                  "parameter type 15"},
        DeathCase{"vertex program", [](auto& d, auto&, auto&) { d.techniques[1].passes[0].vertexProgram = 3; },
                  "vertex program 3"},
        DeathCase{"fragment program", [](auto& d, auto&, auto&) { d.techniques[1].passes[0].fragmentProgram = 7; },
                  "fragment program 7"},
        DeathCase{"state blob", [](auto& d, auto&, auto&) { d.techniques[0].passes[2].stateBlob = 4; },
                  "state blob 4"},
        DeathCase{"effect source", [](auto& d, auto&, auto&) { d.effectSourceIndex = 9; }, "effect source 9"},
        DeathCase{"node index",
                  [](auto& d, auto&, auto&) { d.parameters.push_back(EffectParameterDescription::node("n", 11, 4)); },
                  "effect material node 4"},
        DeathCase{"light that is no light",
                  [](auto& d, auto&, auto&) { d.parameters.push_back(EffectParameterDescription::node("n", 10, 1)); },
                  "not a directional light"},
        DeathCase{"effect source that does not compile",
                  [](auto&, auto&, auto& blobs) { blobs[0] = effecttest::bytesOf("technique T { }"); },
                  "no passes found"},
        DeathCase{"short record",
                  [](auto& d, auto&, auto&) { d.parameters.push_back({std::string("cut"), 2u | 0x80000000u, {1, 2}}); },
                  "fatal stop"}),
    [](const ::testing::TestParamInfo<DeathCase>& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores in a test name, so "65
        // parameters" becomes "65_parameters". The cast is needed because std::isalnum is
        // undefined for negative char values.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// An effect source that does not compile stops the load in one line that
// names the material, the compiler's message and the model file.
TEST(EffectMaterialDeathTest2, SourceThatDoesNotCompileStopsInOneLineNamingTheMaterialAndTheFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::vector<u8>> blobs = effecttest::blobs();
    // Blob 0 is the effect source of the test material. This text has a technique but no pass,
    // which the compiler refuses.
    blobs[0] = effecttest::bytesOf("technique T { }");
    // The [^\n]* parts cannot cross a line end, so the match succeeds only if the material's name,
    // the compiler's message and the file name stand in one line. The brackets and the dot of the
    // file name are escaped because the text is a regular expression.
    EXPECT_DEATH(effecttest::loadNamed(effecttest::model({effecttest::material("a")}, effecttest::programs(), blobs),
                                       "gfx/table.qvm"),
                 "fatal stop: model file: effect material \"a\": its effect source does not compile: [^\n]*"
                 "no passes found[^\n]* \\(gfx/table\\.qvm\\)\n");
}

// The find functions return -1 for an unknown name, while getParameterIndexByName stops the
// program. Callers that are not sure of a name need the find variant.
TEST(EffectMaterialDeathTest2, UnsupportedOperations)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Loaded l(effecttest::model({effecttest::material("a")}));
    EffectMaterial& m = l.material(0);
    EXPECT_EQ(m.findParameterIndexByName("alpha"), 1);
    EXPECT_EQ(m.findParameterIndexByName("beta"), -1);
    EXPECT_EQ(m.getParameterIndexByName("diffuseColor"), 0);
    EXPECT_EQ(m.findTechnique("Second"), 1);
    EXPECT_EQ(m.findTechnique("Third"), -1);
    EXPECT_DEATH(m.getParameterIndexByName("beta"), "no parameter");
    // Stops even when a material is compared with itself, so the refusal does not depend on the
    // operands; prototypeEquals and instanceEquals_hashSame are the comparisons that work.
    EXPECT_DEATH(m.equals_(m), "not supported");
}

} // namespace
