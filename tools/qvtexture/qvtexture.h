#pragma once
// qvtexture: reads an image or texture file, prepares it for the engine (mip
// levels, DXT compression, alpha, tinted levels, a target platform's layout)
// and writes an engine texture file (".qvt") or a DDS file. Run
// "qvtexture --help" for the options.
#include <string>
#include <vector>

#include "base/qvtypes.h"

namespace Qv {
class Texture;
}

namespace QvTextureTool {

// The command line (argv[0] is the tool's name); what it prints goes to out
// and err. Exit status: 0 done, 1 a file cannot be read, decoded, converted
// or written, 2 bad usage (also a request that needs a compressor or a
// format this system lacks).
int qvtextureMain(int argc, const char* const* argv, std::string& out, std::string& err);

// The input file of the run in progress (empty outside a run), for the
// message of an orderly stop of the engine's loaders.
const std::string& currentInput();

// The bytes of an engine texture file, or of a DDS file, of the texture.
std::vector<Qv::u8> saveToBytes(const Qv::Texture& texture, bool dds);

} // namespace QvTextureTool
