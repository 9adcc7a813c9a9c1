// Texture paths: DXT decoding of a 1024 x 1024 texture against a plain
// per-pixel decoder, mip generation of 2048 x 2048 RGBA8, DXT encoding of a
// 256 x 256 image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/dxt.h"
#include "render/texture.h"

namespace {

using Qv::u8;
using Qv::u32;

// The seed is fixed, so equal sizes give equal bytes. The texture decoder and the reference are
// thus timed on the same blocks.
std::vector<u8> noise(size_t n)
{
    std::vector<u8> bytes(n);
    u32 state = 0x12345678;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after very few steps;
        // the lowest one merely alternates.
        b = u8(state >> 24);
    }
    return bytes;
}

// The colour of one pixel of a DXT colour half, decoded on its own.
void referencePixel(const u8* block, int i, u8* rgb)
{
    const int c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    // Widens 5:6:5 colours to 8 bits by repeating the top bits at the bottom, so that full
    // intensity stays full: 31 becomes 248 | 7 = 255, and a green of 63 becomes 252 | 3 = 255.
    const int e[2][3] = {{((c0 >> 11) << 3) | (c0 >> 13), (((c0 >> 5) & 63) << 2) | (((c0 >> 5) & 63) >> 4),
                          ((c0 & 31) << 3) | ((c0 & 31) >> 2)},
                         {((c1 >> 11) << 3) | (c1 >> 13), (((c1 >> 5) & 63) << 2) | (((c1 >> 5) & 63) >> 4),
                          ((c1 & 31) << 3) | ((c1 & 31) >> 2)}};
    const u32 bits = u32(block[4]) | (u32(block[5]) << 8) | (u32(block[6]) << 16) | (u32(block[7]) << 24);
    // Two bits per pixel, starting from the lowest: pixel 5 uses bits 10 and 11.
    const int index = (bits >> (2 * i)) & 3;
    for (int k = 0; k < 3; ++k) {
        int v;
        // Indices 0 and 1 are the end colours. The order of c0 and c1 selects the rest: if c0 is
        // greater, 2 and 3 are the thirds between them, so ends of 255 and 0 give 170 and 85.
        // Otherwise 2 is the midpoint, 127, and 3 is black.
        if (index < 2)
            v = e[index][k];
        else if (c0 > c1)
            v = index == 2 ? (2 * e[0][k] + e[1][k]) / 3 : (e[0][k] + 2 * e[1][k]) / 3;
        else
            v = index == 2 ? (e[0][k] + e[1][k]) >> 1 : 0;
        rgb[k] = u8(v);
    }
}

// The alpha of one pixel of a DXT5 alpha half, decoded on its own.
u8 referenceAlpha(const u8* block, int i)
{
    const int a0 = block[0], a1 = block[1];
    Qv::u64 bits = 0;
    // Runs from the last byte down so that byte 2 ends up lowest. The sixteen 3-bit indices fill
    // 48 bits, hence the 64-bit type.
    for (int k = 5; k >= 0; --k)
        bits = (bits << 8) | block[2 + k];
    const int index = int((bits >> (3 * i)) & 7);
    if (index == 0)
        return u8(a0);
    if (index == 1)
        return u8(a1);
    // Six steps between the ends: for a0 = 255 and a1 = 0, index 2 gives 6 * 255 / 7 = 218 and
    // index 7 gives 36.
    if (a0 > a1)
        return u8(((8 - index) * a0 + (index - 1) * a1) / 7);
    if (index == 6)
        return 0;
    if (index == 7)
        return 255;
    // Only indices 2 to 5 get here, four steps between the ends: for a0 = 0 and a1 = 255, index 2
    // gives 255 / 5 = 51.
    return u8(((6 - index) * a0 + (index - 1) * a1) / 5);
}

constexpr int kSide = 1024;

void referenceDecode(const std::vector<u8>& blocks, std::vector<u8>& out, bool dxt5)
{
    const int blockBytes = dxt5 ? 16 : 8, pixelBytes = dxt5 ? 4 : 3, blocksWide = kSide / 4;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Pixel x = 5, y = 9 lies in block 2 * 256 + 1 = 513 and is number 5 within it.
            const u8* block = blocks.data() + size_t((y / 4) * blocksWide + x / 4) * blockBytes;
            const int i = (y % 4) * 4 + x % 4;
            u8* p = out.data() + (size_t(y) * kSide + x) * pixelBytes;
            // A DXT5 block holds 8 bytes of alpha before its colour half.
            referencePixel(dxt5 ? block + 8 : block, i, p);
            if (dxt5)
                p[3] = referenceAlpha(block, i);
        }
}

void decodeTexture(benchmark::State& state, Qv::PixelFormat format)
{
    const auto blocks = noise(size_t(Qv::planePixelsSizeInBytes(format, kSide, kSide, 1)));
    Qv::PlaneTexture texture;
    for (auto _ : state) {
        // decompress() leaves decoded pixels in the texture, so each iteration has to set up the
        // compressed blocks again. That allocation and copy are part of the measured time.
        texture.createPixels(kSide, kSide, format, 1, 0);
        std::memcpy(texture.m_pixels, blocks.data(), blocks.size());
        texture.decompress();
        benchmark::DoNotOptimize(texture.m_pixels);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Dxt1Decode1024(benchmark::State& state) { decodeTexture(state, Qv::DXT1); }
void BM_Dxt5Decode1024(benchmark::State& state) { decodeTexture(state, Qv::DXT5); }

void referenceTexture(benchmark::State& state, bool dxt5)
{
    const auto blocks = noise(size_t(kSide / 4) * (kSide / 4) * (dxt5 ? 16 : 8));
    std::vector<u8> out(size_t(kSide) * kSide * (dxt5 ? 4 : 3));
    // Both decoders must agree.
    referenceDecode(blocks, out, dxt5);
    Qv::PlaneTexture texture;
    texture.createPixels(kSide, kSide, dxt5 ? Qv::DXT5 : Qv::DXT1, 1, 0);
    std::memcpy(texture.m_pixels, blocks.data(), blocks.size());
    texture.decompress();
    // The comparison is exact, so both decoders must also round alike. An error raised before the
    // loop keeps the loop from running, and no time is reported for a wrong decoder.
    if (std::memcmp(texture.m_pixels, out.data(), out.size()) != 0)
        state.SkipWithError("the texture decoder and the reference decoder differ");
    for (auto _ : state) {
        referenceDecode(blocks, out, dxt5);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Dxt1DecodeReference1024(benchmark::State& state) { referenceTexture(state, false); }
void BM_Dxt5DecodeReference1024(benchmark::State& state) { referenceTexture(state, true); }

void BM_Mipmaps2048(benchmark::State& state)
{
    const auto pixels = noise(size_t(2048) * 2048 * 4);
    Qv::ExporterMessages messages;
    for (auto _ : state) {
        // A new texture each time, since one that already has its mipmaps would leave nothing to
        // generate. The copy of 16 MiB is timed too.
        Qv::PlaneTexture texture;
        texture.createPixels(2048, 2048, Qv::RGBA8, 1, 0);
        std::memcpy(texture.m_pixels, pixels.data(), pixels.size());
        texture.generateMissingMipmaps(messages);
        benchmark::DoNotOptimize(texture.m_pixels);
    }
}

// A 256 x 256 image of smooth gradients with noise, block by block.
void encode(benchmark::State& state, bool dxt5)
{
    // Comes before the first compress call and outside the timed loop.
    Qv::Dxt::initialize();
    const auto grain = noise(256 * 256 * 4);
    // Room for one block of 16 pixels: three colour bytes and one alpha byte each. The 16 output
    // bytes fit DXT5; DXT1 needs only 8 of them.
    std::vector<u8> rgb(48), alpha(16), block(16);
    for (auto _ : state) {
        for (int b = 0; b < 64 * 64; ++b) {
            // Blocks go row by row, 64 to a row: b = 130 is column 2 of row 2, whose first pixel
            // is x = 8, y = 8.
            const int bx = b % 64, by = b / 64;
            for (int i = 0; i < 16; ++i) {
                const int x = 4 * bx + i % 4, y = 4 * by + i / 4;
                const u8* g = grain.data() + 4 * (y * 256 + x);
                // Adds 0 to 15 of noise to the gradient. The sum wraps in a byte near the right
                // edge: 250 + 10 is stored as 4.
                rgb[3 * i] = u8(x + (g[0] & 15));
                rgb[3 * i + 1] = u8(y + (g[1] & 15));
                rgb[3 * i + 2] = u8((x + y) / 2 + (g[2] & 15));
                alpha[i] = g[3];
            }
            if (dxt5)
                Qv::Dxt::compressDxt5_YCbCr(rgb.data(), alpha.data(), block.data(), 0.5f);
            else
                Qv::Dxt::compressDxt1_YCbCr(rgb.data(), block.data(), 0.5f);
            benchmark::DoNotOptimize(block.data());
        }
    }
    // Counts pixels, as the decoders do, so the rates can be compared. Building the input pixels
    // is included in the time.
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}

void BM_Dxt1Encode256(benchmark::State& state) { encode(state, false); }
void BM_Dxt5Encode256(benchmark::State& state) { encode(state, true); }

BENCHMARK(BM_Dxt1Decode1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt1DecodeReference1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5Decode1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5DecodeReference1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mipmaps2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt1Encode256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5Encode256)->Unit(benchmark::kMillisecond);

} // namespace
