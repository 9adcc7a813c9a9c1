#pragma once
// Our package writer: builds package files (".qvp", versions 1 to 3) from
// members held in memory, storing each member plain or compressed with the
// member compressor of tools/qvzcompress. The engine only reads packages;
// every data package of the project is made with this code (through the
// qvpack command or directly from tests).
#include <string>
#include <vector>

#include "base/qvtypes.h"

namespace QvpTool {

using Qv::s32;
using Qv::s64;
using Qv::u32;
using Qv::u64;
using Qv::u8;

struct MemberDesc {
    std::string name;       // member name inside the package: 1 to 255 bytes, '/' between folders
    std::vector<u8> data;   // the member's bytes (decompressed)
    s32 mode = 0;           // 0 stored, 1 to 4 the compression modes
    bool checked = false;   // compressed blocks carry checks and CRC-32s
    s32 level = 2;          // compression effort, 0 to 3
    // Delta members: ranges equal to the reference become reference copies
    // (needs a compression mode).
    bool delta = false;
    std::vector<u8> reference;

    // Writes data unchanged as the member's stored bytes with these entry
    // flags and this decompressed size (for damaged or hand-made members);
    // mode, checked, level and delta are then ignored.
    bool verbatim = false;
    u8 verbatimFlags = 0;
    u32 verbatimSize = 0;
};

struct PackOptions {
    u32 version = 3;            // 1, 2 or 3
    u32 reservedWord = 0;       // versions 1 and 2: the word at offset 12; 2 and 3: the skipped word
    std::string comment;        // version 3: the counted bytes of the table preamble
    bool sortByName = false;    // entries in byte order of their names (else in the given order)
};

// Builds the whole package into out. False, with a message in error, for an
// unsupported version, a bad or repeated member name, a member that does not
// compress, or a package that would not fit the format (members of 2 GiB or
// more, offsets past 4 GiB).
bool buildPackage(const std::vector<MemberDesc>& members, const PackOptions& options, std::vector<u8>& out,
                  std::string* error = nullptr);

// Writes bytes to a file (created or truncated). False with a message on failure.
bool writeWholeFile(const std::string& path, const std::vector<u8>& bytes, std::string* error = nullptr);
bool readWholeFile(const std::string& path, std::vector<u8>& bytes, std::string* error = nullptr);

// The qvpack command line: arguments as given to main (argv[0] included);
// messages go to out and err. Returns the process exit code.
int qvpackMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace QvpTool
