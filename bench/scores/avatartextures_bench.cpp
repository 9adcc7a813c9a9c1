// The avatar textures' main-thread costs: a 256 x 256 picture decoded,
// padded into its texture and uploaded (the stall when a download ends),
// and a request to a full cache of fifteen shown pictures, found and not.
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "../qv_render/headlesstarget.h"
#include "Process/Facebook/AvatarTextures.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "user_profile.h"

namespace {

void AppendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// A picture with some structure, so that the PNG is not trivially small.
std::string Picture(int side)
{
    std::vector<unsigned char> rgba(size_t(side) * size_t(side) * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &rgba[(size_t(y) * size_t(side) + size_t(x)) * 4];
            p[0] = (unsigned char)(x * 7 + y);
            p[1] = (unsigned char)(y * 3);
            p[2] = (unsigned char)(x ^ y);
            p[3] = (unsigned char)(128 + (x & 127));
        }
    std::string out;
    stbi_write_png_to_func(&AppendBytes, &out, side, side, 4, rgba.data(), side * 4);
    return out;
}

void BM_AvatarDecodePadUpload(benchmark::State& state)
{
    benchsupport::HeadlessTarget target;
    const std::string png = Picture(256);
    for (auto _ : state) {
        PlatformLib::DecodedPNG picture;
        std::string reason;
        if (!cFacebookGetAvatarProcess::Decode(png.data(), png.size(), 2048, picture, reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
        TextureObject texture;
        AvatarTextureProcess::BuildTexture(texture, picture, Qv::PureString("1001"));
        Qv::PlaneTexture* plane = texture.GetTexture();
        Qv::bitmapRepository.updateBitmapManagers();
        plane->createOn(target.context);
        plane->setMipmap(target.context, 0, texture.GetPixels());
        plane->destroyOn(target.context);
        benchmark::DoNotOptimize(plane);
    }
}
BENCHMARK(BM_AvatarDecodePadUpload)->Unit(benchmark::kMicrosecond);

void BM_AvatarRequestToAFullCache(benchmark::State& state)
{
    // Downloads not allowed: the entries wait, as shown pictures do.
    userProfile.m_Facebook.socialState = 0;
    cAvatarTextureManager& manager = *cAvatarTextureManager::Get();
    manager.CheckEnabled();
    std::vector<Qv::SharedPointer<TextureObject>> shown;
    for (int i = 0; i < cAvatarTextureManager::HardLimit; ++i)
        shown.push_back(manager.GetAvatarIconTexture(Qv::PureString(std::to_string(1000 + i).c_str()), 1));
    const bool found = state.range(0) != 0;
    const Qv::PureString id(found ? "1014" : "2000");
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.GetAvatarIconTexture(id, 1));
    manager.Clear();
}
BENCHMARK(BM_AvatarRequestToAFullCache)->Arg(1)->Arg(0);

} // namespace
