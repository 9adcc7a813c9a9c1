/*
 * Checks how shader parameters compare and hash, and how a collection of shader programs is filled
 * by hand or read from a model file. The helpers build one parameter from six numbers and hash it,
 * so the first test can set equality beside the hash. The second test relies on that equality to
 * tell which programs count as duplicates. The last two write a record with ModelTool, then read
 * it through a whole model or straight from its bytes, where a code length that does not fit must
 * stop the read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/jenkins.h"
#include "base/memoryinputstream.h"
#include "base/typeinfo.h"
#include "render/shaderparameter.h"
#include "scene/model.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using ModelTool::ShaderParameterDescription;
using ModelTool::ShaderProgramDescription;
using Qv::u32;
using Qv::u8;

class ShaderProgramCollectionTest : public ::testing::Test {
protected:
    // gtest calls this once, before the first test of the suite, so the type information is up to
    // date when a model is loaded.
    static void SetUpTestSuite() { Qv::TypeInfo::update(); }
};

Qv::ShaderParameter parameter(const char* name, std::initializer_list<u32> values)
{
    Qv::ShaderParameter p;
    p.m_name = Qv::PureString(name);
    // The list is not checked against the size of m_values, so a caller may give at most six
    // numbers.
    int i = 0;
    for (u32 v : values)
        p.m_values[i++] = v;
    return p;
}

u32 hashOf(const Qv::ShaderParameter& p)
{
    Qv::JenkinsHasher h;
    Qv::add(h, p);
    return h.getValue();
}

TEST_F(ShaderProgramCollectionTest, ParameterEqualityLeavesOutTheMiddleValues)
{
    const auto a = parameter("radius", {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(a, parameter("radius", {1, 2, 30, 40, 5, 6}));
    // Equal parameters may hash differently: values 2 and 3 enter the hash but not the comparison,
    // so the hash cannot stand in for equality.
    EXPECT_NE(hashOf(a), hashOf(parameter("radius", {1, 2, 30, 40, 5, 6})));
    EXPECT_EQ(hashOf(a), hashOf(parameter("radius", {1, 2, 3, 4, 5, 6})));
    for (int k : {0, 1, 4, 5}) {
        auto b = a;
        // Flipping the lowest bit always changes the value, for example 1 to 0 or 6 to 7.
        b.m_values[k] ^= 1;
        EXPECT_NE(a, b) << "value " << k;
    }
    EXPECT_NE(a, parameter("Radius", {1, 2, 3, 4, 5, 6}));

    // The hash is the name's bytes, then the six values.
    Qv::JenkinsHasher h;
    h.add("radius", 6);
    for (u32 v = 1; v <= 6; ++v)
        h.add_u32(v);
    EXPECT_EQ(hashOf(a), h.getValue());
}

TEST_F(ShaderProgramCollectionTest, AddKeepsOneEntryPerCodeAndParameters)
{
    Qv::ModelComponentCollection_ShaderProgram collection;
    Qv::Array<u8> code;
    code.allocate(3);
    code[0] = 'a';
    code[1] = 'b';
    code[2] = 'c';
    Qv::Array<Qv::ShaderParameter> parameters;
    parameters.allocate(1);
    parameters[0] = parameter("radius", {1, 2, 3, 4, 5, 6});
    collection.add(code, parameters);
    collection.add(code, parameters);
    EXPECT_EQ(collection.m_programs.getCount(), 1);
    // A parameter differing only in its third value is taken as equal.
    parameters[0].m_values[2] = 99;
    collection.add(code, parameters);
    EXPECT_EQ(collection.m_programs.getCount(), 1);
    // Value 5 does count in the comparison, so this add makes the second entry.
    parameters[0].m_values[5] = 99;
    collection.add(code, parameters);
    EXPECT_EQ(collection.m_programs.getCount(), 2);
    // The entry stored before must keep its own bytes: if it saw this change, the next add would
    // match it and the final count would be 3.
    code[2] = 'd';
    collection.add(code, parameters);
    Qv::Array<Qv::ShaderParameter> none;
    collection.add(code, none);
    ASSERT_EQ(collection.m_programs.getCount(), 4);
    EXPECT_EQ(collection.m_programs[2].m_code[2], 'd');
    EXPECT_EQ(collection.m_programs[3].m_parameters.getCount(), 0);
}

TEST_F(ShaderProgramCollectionTest, RecordLoadsThroughAModelFile)
{
    ShaderProgramDescription first;
    first.code = {'v', 's', '1'};
    ShaderParameterDescription named;
    named.name = "glowAmount";
    for (u32 k = 0; k < 6; ++k)
        named.values[k] = 10 + k;
    // A nonzero reserved word must not disturb the name or the six values.
    named.reserved[0] = 0xDEAD;
    ShaderParameterDescription anonymous;
    first.parameters = {named, anonymous};
    first.flags = 1;
    ShaderProgramDescription second;
    second.code = {};
    ModelTool::ModelDescription description;
    description.components = {{Qv::Fp::kTypeModelComponentCollection_ShaderProgram,
                               ModelTool::shaderProgramCollectionRecord({first, second})}};
    description.root.named("root");
    const std::vector<u8> bytes = ModelTool::writeModel(description);

    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    // load is called directly here, so the stream first passes the eight bytes that writeModel
    // puts in front of what load reads.
    stream.skip(8);
    Qv::ModelMeta meta;
    Qv::Fp::Model model;
    model.load(stream, meta, nullptr, nullptr);
    auto& collection = static_cast<Qv::ModelComponentCollection_ShaderProgram&>(
        meta.getModelComponentByTypeId(Qv::Fp::kTypeModelComponentCollection_ShaderProgram));
    ASSERT_EQ(collection.m_programs.getCount(), 2);
    const auto& p = collection.m_programs[0];
    ASSERT_EQ(p.m_code.getCount(), 3);
    EXPECT_EQ(p.m_code[2], '1');
    ASSERT_EQ(p.m_parameters.getCount(), 2);
    EXPECT_EQ(p.m_parameters[0], parameter("glowAmount", {10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(p.m_parameters[1].m_name.isNull());
    EXPECT_EQ(collection.m_programs[1].m_code.getCount(), 0);
    EXPECT_EQ(model.getRoot()->getName(), "root");
}

TEST_F(ShaderProgramCollectionTest, DamagedCountsStop)
{
    ShaderProgramDescription program;
    program.code = {1, 2, 3};
    auto record = ModelTool::shaderProgramCollectionRecord({program});
    record[4] = 0xFF; // a code length beyond the record
    Qv::MemoryInputStream stream(record.data(), static_cast<Qv::s32>(record.size()));
    Qv::ModelMeta meta;
    EXPECT_DEATH(Qv::ModelComponentCollection_ShaderProgram(stream, meta), "code length");
}

} // namespace
