/*
 * Moves RGBA images between memory and PNG files through the stb libraries. A failure is reported
 * as false with a text, and the reason is left untouched on success.
 */
#include "_linux/display/pngfile.h"

#include <cstring>
#include <stb_image.h>
#include <stb_image_write.h>

namespace Qv {

bool writePngFile(const char* path, s32 width, s32 height, const u8* rgba, std::string& reason)
{
    if (width <= 0 || height <= 0) {
        reason = "an empty image";
        return false;
    }
    // The last argument is the length of a row in bytes: rows are packed, so 800 pixels take 3200.
    if (!stbi_write_png(path, width, height, 4, rgba, width * 4)) {
        reason = std::string("cannot write ") + path;
        return false;
    }
    return true;
}

bool readPngFile(const char* path, s32& width, s32& height, std::vector<u8>& rgba, std::string& reason)
{
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb convert grey or RGB files to RGBA too.
    stbi_uc* pixels = stbi_load(path, &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        reason = std::string("cannot read ") + path + ": " + (why ? why : "unknown error");
        return false;
    }
    width = w;
    height = h;
    rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace Qv
