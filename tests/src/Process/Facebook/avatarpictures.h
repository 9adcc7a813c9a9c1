#pragma once
// PNG pictures for the avatar tests, made in memory: one colour with a
// different top-left pixel.
#include <stb/stb_image_write.h>

#include <array>
#include <string>
#include <vector>

namespace avatartest {

inline void AppendPngBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

inline std::string Png(int width, int height, std::array<unsigned char, 4> colour,
                       std::array<unsigned char, 4> corner)
{
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            rgba[i + c] = colour[c];
    for (size_t c = 0; c < 4; ++c)
        rgba[c] = corner[c];
    std::string out;
    stbi_write_png_to_func(&AppendPngBytes, &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

} // namespace avatartest
