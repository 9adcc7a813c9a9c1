// PNG frames through stb_image.
#include <stb_image.h>

#include "dmdfiles.h"

namespace DmdTool {

// Turns PNG pixels into dots: imageFromPng loads the file through stb_image and passes each pixel
// to dotFromPixel.
uint8_t dotFromPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (a < 128)
        return 3;
    // The weights add up to 1000 and the 500 rounds to nearest: pure green gives (149685 + 500) /
    // 1000 = 150, half.
    const unsigned grey = (299u * r + 587u * g + 114u * b + 500u) / 1000u;
    return grey >= 170 ? 2 : grey >= 85 ? 1 : 0;
}

bool imageFromPng(const std::string& path, Image& image, std::string& error)
{
    image = Image();
    int w = 0, h = 0, channels = 0;
    // The 4 asks stb_image for RGBA whatever the file holds, hence the step of 4 below.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = path + ": " + (reason ? reason : "cannot read");
        return false;
    }
    // The product is taken in 64 bits so that it cannot overflow before the comparison.
    if (int64_t(w) * h > maxImageDots) {
        stbi_image_free(pixels);
        error = path + ": more than 2^24 pixels";
        return false;
    }
    image.width = w;
    image.height = h;
    image.dots.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < image.dots.size(); ++i) {
        const stbi_uc* p = pixels + 4 * i;
        image.dots[i] = dotFromPixel(p[0], p[1], p[2], p[3]);
    }
    stbi_image_free(pixels);
    return true;
}

} // namespace DmdTool
