#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stb/stb_image_write.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/syserror.h"
#include "orderlystop.h"
#include "qvtexture.h"
#include "render/texture.h"
#include "support/testsupport.h"
#include "texturefiles.h"

namespace {

using Qv::u8;
using texturetest::Bytes;

int run(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    return zztest::runTool(QvTextureTool::qvtextureMain, "qvtexture", args, out, err);
}

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), size_t(size));
}

// A 64 x 64 image of ours: a diagonal colour ramp with a soft disc, alpha
// rising from left to right when asked.
Bytes sampleImage(int channels)
{
    Bytes pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 40.0, y - 24.0);
            const double disc = d < 12 ? 1.0 : (d < 16 ? (16 - d) / 4 : 0.0);
            pixels.push_back(u8(4 * x * (1 - disc) + 250 * disc));
            pixels.push_back(u8(2 * (x + y) * (1 - disc) + 220 * disc));
            pixels.push_back(u8(255 - 4 * y));
            if (channels == 4)
                pixels.push_back(u8(4 * x));
        }
    return pixels;
}

std::string writePng(const zztest::TempDir& dir, const std::string& name, int channels)
{
    const Bytes pixels = sampleImage(channels);
    std::string png;
    stbi_write_png_to_func(&appendBytes, &png, 64, 64, channels, pixels.data(), 64 * channels);
    const std::string path = dir.file(name);
    zztest::writeFile(path, png);
    return path;
}

std::unique_ptr<Qv::PlaneTexture> loadPlane(const std::string& path)
{
    const std::string bytes = zztest::readFile(path);
    Qv::Texture* t = texturetest::load(Bytes(bytes.begin(), bytes.end()));
    auto* p = dynamic_cast<Qv::PlaneTexture*>(t);
    if (!p)
        delete t;
    return std::unique_ptr<Qv::PlaneTexture>(p);
}

TEST(QvTextureToolTest, HelpAndBadUsage)
{
    std::string out, err;
    EXPECT_EQ(run({"--help"}, out, err), 0);
    EXPECT_NE(out.find("Exit status: 0 done, 1"), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--bogus", "in.png", "out.qvt"}, "unknown option '--bogus'"},
        {{"in.png"}, "expected INPUT and OUTPUT"},
        {{"--target", "10", "in.png", "out.qvt"}, "--target needs a platform from 1 to 9"},
        {{"--drop-top", "x", "in.png", "out.qvt"}, "--drop-top needs a count"},
        {{"--mipmaps", "--drop-bottom", "in.png", "out.qvt"}, "exclude each other"},
        {{"--alternate-rgb", "in.png", "out.qvt"}, "need --target"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args, out, err), 2) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

TEST(QvTextureToolTest, ImagesBecomeEngineTextures)
{
    zztest::TempDir dir;
    const std::string rgba = writePng(dir, "ramp.png", 4);
    std::string out, err;
    ASSERT_EQ(run({"-v", "--mipmaps", rgba, dir.file("ramp.qvt")}, out, err), 0) << err;
    EXPECT_EQ(out, dir.file("ramp.qvt") + ": 64x64, 7 levels, RGBA8, code 22\n");
    auto t = loadPlane(dir.file("ramp.qvt"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_format, Qv::RGBA8);
    EXPECT_EQ(t->m_mipCount, 7);
    const Bytes source = sampleImage(4);
    EXPECT_EQ(Bytes(t->m_pixels, t->m_pixels + source.size()), source);

    // An image without alpha, compressed and written as DDS; the result loads.
    const std::string rgb = writePng(dir, "rgb.png", 3);
    ASSERT_EQ(run({"--dxt", rgb, dir.file("rgb.dds")}, out, err), 0) << err;
    auto dds = loadPlane(dir.file("rgb.dds"));
    ASSERT_TRUE(dds);
    EXPECT_EQ(dds->m_format, Qv::DXT1);

    // A texture file is read again and prepared further: the top level goes,
    // the levels are tinted, the target's byte order is applied.
    ASSERT_EQ(run({"--drop-top", "1", "--tint", "--dxt", "--target", "1", dir.file("ramp.qvt"), dir.file("t1.qvt")},
                  out, err),
              0)
        << err;
    auto t1 = loadPlane(dir.file("t1.qvt"));
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->m_format, 59);
    EXPECT_EQ(t1->m_width, 32);
    EXPECT_EQ(t1->m_mipCount, 6);

    // An opaque alpha channel can go before compression (DXT1, not DXT5).
    const std::string opaque = dir.file("opaque.tga");
    std::string tga;
    Bytes pixels = sampleImage(4);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    stbi_write_tga_to_func(&appendBytes, &tga, 64, 64, 4, pixels.data());
    zztest::writeFile(opaque, tga);
    ASSERT_EQ(run({"--opaque-alpha", "--dxt", opaque, dir.file("opaque.qvt")}, out, err), 0) << err;
    EXPECT_EQ(loadPlane(dir.file("opaque.qvt"))->m_format, Qv::DXT1);
}

TEST(QvTextureToolTest, Dxt1StaysCloseToTheImage)
{
    zztest::TempDir dir;
    const std::string png = writePng(dir, "ramp.png", 3);
    std::string out, err;
    ASSERT_EQ(run({"--dxt", png, dir.file("ramp.qvt")}, out, err), 0) << err;
    auto t = loadPlane(dir.file("ramp.qvt"));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->m_format, Qv::DXT1);
    t->decompress();
    ASSERT_EQ(t->m_format, Qv::RGB8);
    const Bytes source = sampleImage(3);
    double sum = 0;
    int worst = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const int d = std::abs(int(t->m_pixels[i]) - int(source[i]));
        sum += double(d) * d;
        worst = std::max(worst, d);
    }
    // What our encoder reaches on this image (3.37 levels root-mean-square
    // per channel, 19 at worst), with little room.
    EXPECT_LT(std::sqrt(sum / double(source.size())), 3.5);
    EXPECT_LE(worst, 20);
}

// A width x height image of ours with every channel varying, alpha when asked.
Bytes smoothImage(int width, int height, int channels)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(u8(40 + 180.0 * x / width));
            pixels.push_back(u8(60 + 60 * std::sin(y * 0.2) + 50.0 * x / width));
            pixels.push_back(u8(200 - 150.0 * y / height));
            if (channels == 4)
                pixels.push_back(u8(255 - 100.0 * (x + y) / (width + height)));
        }
    return pixels;
}

// Peak signal-to-noise ratio of the top-left width x height pixels of a
// decoded texture (of its own row length) against the image.
double psnr(const Qv::PlaneTexture& decoded, const Bytes& image, int width, int height, int channels)
{
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k) {
                const double d = double(decoded.m_pixels[(size_t(y) * size_t(decoded.m_width) + size_t(x)) * size_t(channels) + size_t(k)]) -
                                 double(image[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(k)]);
                sum += d * d;
            }
    const double mse = sum / (double(width) * height * channels);
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// Sides that are not multiples of 4 keep their edge texels: the texture grows
// to whole blocks, and decoded and cropped it is as close to the image as the
// image grown to whole blocks by hand, encoded and cropped.
TEST(QvTextureToolTest, DxtOfOddSidesKeepsTheEdgeBlocks)
{
    struct Case {
        int width, height, channels;
        Qv::PixelFormat format;
        int grownWidth, grownHeight;
        double leastPsnr; // what our encoder reaches on the image
    };
    const Case cases[] = {{130, 66, 3, Qv::DXT1, 132, 68, 41.0},
                          {6, 6, 4, Qv::DXT5, 8, 8, 26.0},
                          {3, 9, 3, Qv::DXT1, 3, 12, 26.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        zztest::TempDir dir;
        const Bytes image = smoothImage(c.width, c.height, c.channels);
        std::string png;
        stbi_write_png_to_func(&appendBytes, &png, c.width, c.height, c.channels, image.data(), c.width * c.channels);
        zztest::writeFile(dir.file("odd.png"), png);
        std::string out, err;
        ASSERT_EQ(run({"-c", dir.file("odd.png"), dir.file("odd.qvt")}, out, err), 0) << err;
        auto t = loadPlane(dir.file("odd.qvt"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->m_format, c.format);
        EXPECT_EQ(t->m_width, c.grownWidth);
        EXPECT_EQ(t->m_height, c.grownHeight);
        t->decompress();

        Qv::PlaneTexture reference;
        reference.createPixels(c.grownWidth, c.grownHeight, c.channels == 4 ? Qv::RGBA8 : Qv::RGB8, 1, 0);
        for (int y = 0; y < c.grownHeight; ++y)
            for (int x = 0; x < c.grownWidth; ++x)
                std::memcpy(reference.m_pixels + (size_t(y) * size_t(c.grownWidth) + size_t(x)) * size_t(c.channels),
                            &image[(size_t(std::min(y, c.height - 1)) * size_t(c.width) + size_t(std::min(x, c.width - 1))) *
                                   size_t(c.channels)],
                            size_t(c.channels));
        reference.compressToDxt();
        reference.decompress();
        const double tool = psnr(*t, image, c.width, c.height, c.channels);
        const double byHand = psnr(reference, image, c.width, c.height, c.channels);
        EXPECT_GE(tool, byHand - 1.0);
        EXPECT_GT(tool, c.leastPsnr);
    }
}

TEST(QvTextureToolTest, DamagedInputAndRequestsWithoutACompressor)
{
    zztest::TempDir dir;
    const std::string png = writePng(dir, "ramp.png", 4);
    std::string out, err;
    // Damaged and unknown inputs: exit 1, naming the file.
    const std::string bytes = zztest::readFile(png);
    zztest::writeFile(dir.file("cut.png"), bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(run({dir.file("cut.png"), dir.file("out.qvt")}, out, err), 1);
    EXPECT_NE(err.find(dir.file("cut.png") + ": the image does not decode"), std::string::npos) << err;
    zztest::writeFile(dir.file("text.txt"), "not a picture");
    EXPECT_EQ(run({dir.file("text.txt"), dir.file("out.qvt")}, out, err), 1);
    EXPECT_NE(err.find("not a PNG, TGA, JPEG, engine texture or DDS file"), std::string::npos) << err;
    const Bytes cutQvt = texturetest::qvtPlane(22, 4, 4, 1, Bytes(10));
    zztest::writeFile(dir.file("cut.qvt"), std::string(cutQvt.begin(), cutQvt.end()));
    EXPECT_EQ(run({dir.file("cut.qvt"), dir.file("out.qvt")}, out, err), 1);
    EXPECT_NE(err.find("not an engine texture file this system reads"), std::string::npos) << err;
    EXPECT_EQ(run({dir.file("missing.png"), dir.file("out.qvt")}, out, err), 1);
    EXPECT_NE(err.find("cannot read " + dir.file("missing.png")), std::string::npos) << err;

    // Requests the engine would stop on are bad usage, checked before the step.
    struct Case {
        std::vector<std::string> options;
        const char* output;
        const char* says;
    };
    const Case cases[] = {
        {{"--pvrtc"}, "out.qvt", "there is no PVRTC compressor"},
        {{"--remove-alpha", "--target", "5", "--platform-compression"}, "out.qvt", "there is no ETC1 compressor"},
        {{}, "out.dds", "DDS files are written of DXT1, DXT3 and DXT5 plane textures only (the result is RGBA8)"},
        {{"--target", "4"}, "out.dds", "the result is format 68"},
        {{"--remove-alpha", "--remove-alpha", "--dxt", "--dxt", "--remove-alpha"}, "out.dds", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(png);
        args.push_back(dir.file(c.output));
        EXPECT_EQ(run(args, out, err), *c.says ? 2 : 0) << c.says << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // A DXT texture has no mip levels to make.
    ASSERT_EQ(run({"--dxt", png, dir.file("dxt.qvt")}, out, err), 0);
    EXPECT_EQ(run({"--mipmaps", dir.file("dxt.qvt"), dir.file("out.qvt")}, out, err), 2);
    EXPECT_NE(err.find("--mipmaps completes RGB8, ARGB8 and RGBA8 textures only (DXT5)"), std::string::npos) << err;

    // Size rules and target 9 are the conversion's answers: exit 1 with its messages.
    EXPECT_EQ(run({"--target", "9", png, dir.file("out.qvt")}, out, err), 1);
    EXPECT_NE(err.find("ramp.png: cafe sdk is not available\n"), std::string::npos) << err;
    const Bytes wide = texturetest::qvtPlane(22, 8, 4, 1, Bytes(8 * 4 * 4));
    zztest::writeFile(dir.file("wide.qvt"), std::string(wide.begin(), wide.end()));
    EXPECT_EQ(run({"--target", "6", "--name", "wide", dir.file("wide.qvt"), dir.file("out.qvt")}, out, err), 1);
    EXPECT_NE(err.find("texture 'wide' is smaller than 8x8"), std::string::npos) << err;
}

// A JPEG whose Huffman table counts more values than the decoder keeps (the
// counts past the file read as zeros or as the bytes given) is refused
// before it is decoded: exit 1 naming the file.
TEST(QvTextureToolTest, JpegWithTooManyHuffmanValuesIsRefused)
{
    zztest::TempDir dir;
    std::string out, err;
    // Ten bytes: SOI, a DHT segment as long as it can be, class/id 0 and
    // three counts of 255.
    const std::string tenBytes("\xFF\xD8\xFF\xC4\xFF\xFF\x00\xFF\xFF\xFF", 10);
    // A complete segment: 16 counts of 17 (272 values) and their values.
    std::string whole("\xFF\xD8\xFF\xC4", 4);
    const size_t length = 2 + 1 + 16 + 272;
    whole += char(length >> 8);
    whole += char(length & 0xFF);
    whole += '\0';
    whole += std::string(16, '\x11');
    whole += std::string(272, '\x01');
    whole += "\xFF\xD9";
    for (const std::string& jpeg : {tenBytes, whole}) {
        zztest::writeFile(dir.file("bad.jpg"), jpeg);
        EXPECT_EQ(run({dir.file("bad.jpg"), dir.file("out.qvt")}, out, err), 1);
        EXPECT_NE(err.find(dir.file("bad.jpg") + ": the image does not decode (a JPEG"), std::string::npos) << err;
    }
    // A JPEG of stb_image_write still decodes.
    const Bytes image = smoothImage(16, 8, 3);
    std::string jpg;
    stbi_write_jpg_to_func(&appendBytes, &jpg, 16, 8, 3, image.data(), 90);
    zztest::writeFile(dir.file("good.jpg"), jpg);
    ASSERT_EQ(run({dir.file("good.jpg"), dir.file("good.qvt")}, out, err), 0) << err;
    auto t = loadPlane(dir.file("good.qvt"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_width, 16);
    EXPECT_EQ(t->m_format, Qv::RGB8);
}

using texturetest::endedInOrder;
using texturetest::stopHook;

// Damaged PNG, JPEG and TGA images through the whole tool (each case in a
// child, as a fatal stop ends the process): any exit status of the tool or
// the orderly stop, never a crash, a hang or a sanitizer report.
TEST(QvTextureToolTest, DamagedImagesEndInOrder)
{
    std::vector<Bytes> bases;
    for (int channels : {3, 4}) {
        const Bytes image = smoothImage(12, 10, channels);
        std::string png, jpg;
        stbi_write_png_to_func(&appendBytes, &png, 12, 10, channels, image.data(), 12 * channels);
        stbi_write_jpg_to_func(&appendBytes, &jpg, 12, 10, channels, image.data(), 80);
        bases.emplace_back(png.begin(), png.end());
        bases.emplace_back(jpg.begin(), jpg.end());
        bases.push_back(texturetest::stbTga(12, 10, channels, image, channels == 4));
    }
    texturetest::Mutator mutator{2024};
    for (size_t b = 0; b < bases.size(); ++b)
        for (int round = 0; round < 30; ++round) {
            const Qv::u32 seed = mutator.state;
            const Bytes file = mutator.mutate(bases[b]);
            zztest::TempDir dir;
            const std::string input = dir.file(b % 3 == 2 ? "in.tga" : "in.img");
            zztest::writeFile(input, std::string(file.begin(), file.end()));
            const std::string output = dir.file("out.qvt");
            const auto child = [&input, &output] {
                Qv::setFatalStopHook(&stopHook);
                std::string out;
                std::string err;
                const int status = run({"-c", "-m", input, output}, out, err);
                _exit(status == 0 || status == 1 ? 0 : 3);
            };
            EXPECT_EXIT(child(), endedInOrder, "")
                << "base " << b << " round " << round << " seed " << seed;
        }
}

#ifdef ZZ_QVTEXTURE_PATH
TEST(QvTextureToolTest, BuiltToolEndsADamagedDdsWithStatusOne)
{
    zztest::TempDir dir;
    texturetest::DdsHeader header;
    header.fourCc = "ATI2";
    const Bytes dds = texturetest::ddsFile(header, Bytes(16));
    zztest::writeFile(dir.file("bad.dds"), std::string(dds.begin(), dds.end()));
    const std::string command = std::string(ZZ_QVTEXTURE_PATH) + " " + dir.file("bad.dds") + " " +
                                dir.file("out.qvt") + " 2> " + dir.file("err.txt");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = zztest::readFile(dir.file("err.txt"));
    EXPECT_NE(err.find("qvtexture: " + dir.file("bad.dds") + ": fatal stop: texture file: the DDS four-character code"),
              std::string::npos)
        << err;
}
#endif

} // namespace
