// The exporter steps of textures on whole textures: DXT compression of a
// 512 x 512 image with its mip chain, the Morton order of target 4 on a
// 2048 x 2048 DXT5 texture and the tiled order of target 6 on 1024 x 1024
// RGBA8 with its chain. Each iteration starts from a fresh copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/texture.h"

namespace {

using Qv::s32;
using Qv::u8;

// Smooth gradients with a little grain, so that blocks are neither flat nor noise.
std::vector<u8> gradients(s32 bytes)
{
    std::vector<u8> pixels(size_t(bytes), 0);
    Qv::u32 state = 0x9E3779B9u;
    for (s32 i = 0; i < bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        pixels[size_t(i)] = u8(((i / 4) % 512) / 2 + ((i / 2048) % 256) / 2 + (state >> 29));
    }
    return pixels;
}

void prepareTexture(Qv::PlaneTexture& t, s32 side, Qv::PixelFormat format, s32 mips, const std::vector<u8>& bytes)
{
    t.createPixels(side, side, format, mips, 0);
    std::memcpy(t.m_pixels, bytes.data(), size_t(t.pixelsSizeInBytes()));
}

void BM_CompressToDxt5_512WithMips(benchmark::State& state)
{
    const s32 mips = Qv::fullMipChainLength(512, 512);
    const auto bytes = gradients(s32(Qv::planePixelsSizeInBytes(Qv::RGBA8, 512, 512, mips)));
    for (auto _ : state) {
        Qv::PlaneTexture t;
        prepareTexture(t, 512, Qv::RGBA8, mips, bytes);
        t.compressToDxt();
        benchmark::DoNotOptimize(t.m_pixels);
    }
}

void BM_Target4Morton2048Dxt5(benchmark::State& state)
{
    const auto bytes = gradients(2048 * 2048);
    Qv::Texture::ConvertParameters p;
    p.targetPlatform = 4;
    Qv::ExporterMessages messages;
    for (auto _ : state) {
        Qv::PlaneTexture t;
        prepareTexture(t, 2048, Qv::DXT5, 1, bytes);
        t.convertTo(p, messages);
        benchmark::DoNotOptimize(t.m_pixels);
    }
}

void BM_Target6Tiled1024Rgba8(benchmark::State& state)
{
    const s32 mips = Qv::fullMipChainLength(1024, 1024);
    const auto bytes = gradients(s32(Qv::planePixelsSizeInBytes(Qv::RGBA8, 1024, 1024, mips)));
    Qv::Texture::ConvertParameters p;
    p.targetPlatform = 6;
    Qv::ExporterMessages messages;
    for (auto _ : state) {
        Qv::PlaneTexture t;
        prepareTexture(t, 1024, Qv::RGBA8, mips, bytes);
        t.convertTo(p, messages);
        benchmark::DoNotOptimize(t.m_pixels);
    }
}

} // namespace

BENCHMARK(BM_CompressToDxt5_512WithMips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Target4Morton2048Dxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Target6Tiled1024Rgba8)->Unit(benchmark::kMillisecond);
