#pragma once
// PNG files of RGBA images (screenshots and test references).
#include <string>
#include <vector>

#include "base/qvtypes.h"

namespace Qv {

// Writes width x height pixels of 4 bytes (RGBA), top row first; false with
// the reason when the file cannot be written.
bool writePngFile(const char* path, s32 width, s32 height, const u8* rgba, std::string& reason);
// Reads a PNG file as RGBA, top row first; false with the reason.
bool readPngFile(const char* path, s32& width, s32& height, std::vector<u8>& rgba, std::string& reason);

} // namespace Qv
