#pragma once
// What the widget drawing tests share: the bytes of the files they put into
// the GUI packages they build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace drawingtest {

// The whole file; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace drawingtest
