// Damaged model files: every mutation of a valid file must end in a load that
// can be used, or in the orderly stop; never in a crash, a hang or a
// sanitizer report. Each case runs in a forked child whose fatal-stop hook
// exits with a known code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "fuzzsupport.h"
#include "scene/model.h"
#include "scenetestkinds.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using ModelTool::ModelDescription;
using ModelTool::NodeDescription;
using Qv::u32;
using Qv::u8;

// A file that uses every part of the format the scene library reads.
std::vector<u8> modelFuzzBaseFile()
{
    ModelDescription desc;
    desc.flags = 1;
    desc.exporterWord = 3;
    desc.exporterBlock1 = {1, 2, 3, 4, 5};
    desc.exporterBlock2 = {};
    desc.sphere[3] = 5.0f;
    desc.materials = {{scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("red", 1)},
                      {0, {}},
                      {scenetest::TestMaterial::typeId, scenetest::testMaterialRecord(nullptr, 2)}};
    desc.components = {{45311, ModelTool::rawCollectionRecord({{9, 8, 7}, {}, {1}})}, {0, {}}};
    NodeDescription tip = scenetest::testMaterialNode("tip", 2, 1);
    tip.applicationBlock = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    NodeDescription left;
    left.named("left").translated(1, 0, 0);
    left.userString = "user text";
    left.userData = {5, 6, 7};
    left.add(tip);
    NodeDescription right;
    right.named("right").translated(-1, 0, 0);
    right.hidden = true;
    right.applicationBlock = {42};
    right.add(scenetest::testMaterialNode("rightLeaf", 0, 0));
    desc.root.named("root");
    desc.root.add(left).add(right).add(NodeDescription());
    desc.rootApplicationBlock = {7, 7, 7, 7};
    return ModelTool::writeModel(desc);
}

// Reads at most eight bytes of each block; the loader skips the rest.
class ModelFuzzLoader : public Qv::Fp::ModelAppLoader
{
public:
    void load(Qv::Fp::Space &, Qv::s32 size, Qv::InputStream &stream) override
    {
        u8 bytes[8];
        stream.fread_(bytes, size < 8 ? size : 8);
    }
};

// What a load and its use came to.
struct ModelFuzzUse {
    int spaces = 0;
    int visible = 0;
    int copySpaces = 0;
    bool tipFound = false;
    bool redFound = false;
    float tipWorldX = 0.0f;
};

// Loads the bytes and uses what loaded: matrices, visibility, lookups, a
// copy with cloned materials, and the destruction of both.
ModelFuzzUse modelFuzzLoadAndUse(const std::vector<u8> &bytes, bool withLoader)
{
    ModelFuzzUse use;
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    ModelFuzzLoader loader;
    Qv::Fp::Model model;
    model.loadWithHeader("fuzz/model.qvm", stream, withLoader ? &loader : nullptr, nullptr);
    float sum = 0.0f;
    for (Qv::Fp::Space *s : model.getSpaces()) {
        sum += s->getWorldMatrix().m[12];
        sum += s->isVisibleInTree() ? 1.0f : 0.0f;
        use.visible += s->isVisibleInTree() ? 1 : 0;
    }
    use.spaces = model.getSpaces().getCount();
    if (Qv::Fp::Space *tip = model.findSpaceByName("tip")) {
        use.tipFound = true;
        use.tipWorldX = tip->getWorldMatrix().m[12];
    }
    use.redFound = model.findMaterialByName("red") != nullptr;
    Qv::Fp::Model copy;
    model.copyTo(copy, 1, true);
    for (Qv::Fp::Space *s : copy.getSpaces())
        sum += s->getWorldMatrix().m[13];
    use.copySpaces = copy.getSpaces().getCount();
    std::printf("%f\n", static_cast<double>(sum));
    return use;
}

// Values that mean something in model files: ids, counts, end markers.
const std::vector<u32> kModelFuzzInteresting = {0,     1,      255,    0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                                4096,  4097,   53248,  45311,       45056,       20480,
                                                0x1FF0, 0x5FF0, 0x10000, 3,          64,          1000};

TEST(SceneModelFuzzTest, BaseFileLoadsInProcess)
{
    // The mutations start from a file that loads whole, with or without an
    // application loader: six nodes (root, left, tip, right, rightLeaf and an
    // unnamed one), "right" hidden with its leaf, "tip" under "left" at x 1.
    const std::vector<u8> base = modelFuzzBaseFile();
    for (bool withLoader : {false, true}) {
        testing::internal::CaptureStdout();
        const ModelFuzzUse use = modelFuzzLoadAndUse(base, withLoader);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(use.spaces, 6) << withLoader;
        EXPECT_EQ(use.visible, 4) << withLoader;
        EXPECT_EQ(use.copySpaces, 6) << withLoader;
        EXPECT_TRUE(use.tipFound) << withLoader;
        EXPECT_TRUE(use.redFound) << withLoader;
        EXPECT_EQ(use.tipWorldX, 1.0f) << withLoader;
    }
}

TEST(SceneModelFuzzTest, MutatedFilesLoadOrStopInOrder)
{
    scenetest::expectMutationsEndInOrder(modelFuzzBaseFile(), kModelFuzzInteresting, 0, 120,
                                         [](const std::vector<u8> &bytes, int i) {
                                             modelFuzzLoadAndUse(bytes, (i & 1) != 0);
                                         });
}

} // namespace
