// Damaged texture files: every mutation of a valid engine, DDS or TGA file
// must end in null, in a texture that can be used, or in the orderly stop;
// never in a crash, a hang or a sanitizer report. Each case runs in a child
// process whose fatal-stop hook exits with a known code. Read as pictures
// from outside, the same files never reach the stop.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "base/memoryinputstream.h"
#include "base/syserror.h"
#include "orderlystop.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "texturefiles.h"

namespace {

using texturetest::Bytes;
using Qv::u32;
using Qv::u8;

using texturetest::endedInOrder;
using texturetest::stopHook;

Bytes stepRamp(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = u8(i * 7 + 3);
    return b;
}

std::vector<Bytes> baseFiles()
{
    std::vector<Bytes> files;
    files.push_back(texturetest::qvtPlane(68, 8, 8, 4, stepRamp(64 + 16 * 3)));
    files.push_back(texturetest::qvtPlane(24, 3, 2, 2, stepRamp(18 + 3)));
    files.push_back(texturetest::qvtPlane(146, 8, 8, 1, stepRamp(32)));
    files.push_back(texturetest::qvtCube(64, 4, 3, stepRamp(6 * 24)));
    texturetest::DdsHeader dxt1;
    dxt1.width = 8;
    dxt1.height = 8;
    dxt1.mips = 4;
    files.push_back(texturetest::ddsFile(dxt1, stepRamp(32 + 8 * 3)));
    files.push_back(texturetest::ddsFile(texturetest::ddsBgra(3, 2), stepRamp(24)));
    texturetest::DdsHeader cube;
    cube.caps2 = 0x200 | 0x400 | 0x2000;
    files.push_back(texturetest::ddsFile(cube, stepRamp(16)));
    files.push_back(texturetest::stbTga(4, 4, 4, stepRamp(64), true));
    files.push_back(texturetest::stbTga(5, 3, 3, stepRamp(45), false));
    return files;
}

// Loads, and uses what loaded: decompression where it is defined.
void loadAndUse(const Bytes& file)
{
    std::unique_ptr<Qv::Texture> t(texturetest::load(file));
    if (!t)
        return;
    (void)t->sizeInMainMemory();
    const Qv::s32 f = t->getFormat();
    if (f == Qv::DXT1 || f == Qv::DXT3 || f == Qv::DXT5 || f == Qv::BC5 || f == Qv::ETC1 ||
        (f >= Qv::SwappedDXT1 && f <= 59) || (f >= Qv::MortonDXT1 && f <= 73 && f != 70 && f != 72) ||
        (f >= Qv::TiledABGR8 && f <= Qv::TiledETC1A4))
        t->decompress();
}

TEST(TextureFuzzTest, DamagedFilesEndInOrder)
{
    const std::vector<Bytes> bases = baseFiles();
    texturetest::Mutator mutator{12345};
    for (size_t b = 0; b < bases.size(); ++b)
        for (int round = 0; round < 40; ++round) {
            const u32 seed = mutator.state;
            const Bytes file = mutator.mutate(bases[b]);
            EXPECT_EXIT(
                {
                    Qv::setFatalStopHook(&stopHook);
                    loadAndUse(file);
                    _exit(0);
                },
                endedInOrder, "")
                << "base " << b << " round " << round << " seed " << seed;
        }
}

// Pictures from outside (downloads): the same damaged files, and each file
// cut at every length, are read through the refusing load, which never
// stops: a file the check passes loads as a plane texture, one it refuses
// gives null and its reason. Run in the test's own process: a stop ends
// the test.
TEST(TextureFuzzTest, OutsidePicturesAreRefusedNeverAStop)
{
    const std::vector<Bytes> bases = baseFiles();
    texturetest::Mutator mutator{777};
    auto check = [](const Bytes& file, const char* what) {
        const char* problem = Qv::BitmapLoader::splaneTextureProblem(file.data(), Qv::s64(file.size()));
        Qv::MemoryInputStream stream(file.data(), Qv::s32(file.size()));
        const char* refused = nullptr;
        Qv::PlaneTexture* plane = Qv::BitmapLoader::sloadOutsidePlaneTexture(stream, refused);
        EXPECT_EQ(plane != nullptr, problem == nullptr) << what << (problem ? problem : "");
        EXPECT_EQ(plane == nullptr, refused != nullptr) << what;
        if (plane) {
            EXPECT_TRUE(Qv::isUploadablePixelFormat(plane->getFormat(), false)) << what;
            Qv::Texture::destroy(plane, nullptr);
        }
        return problem == nullptr;
    };
    for (size_t b = 0; b < bases.size(); ++b) {
        SCOPED_TRACE(b);
        const bool taken = check(bases[b], "whole");
        // The DDS and TGA pictures (not the cube map) are taken whole.
        if (b == 4 || b == 5 || b == 7 || b == 8) {
            EXPECT_TRUE(taken);
        }
        for (size_t keep = 0; keep < bases[b].size(); ++keep)
            EXPECT_FALSE(check(Bytes(bases[b].begin(), bases[b].begin() + long(keep)), "cut")) << keep;
        for (int round = 0; round < 40; ++round)
            check(mutator.mutate(bases[b]), "damaged");
    }
}

} // namespace
