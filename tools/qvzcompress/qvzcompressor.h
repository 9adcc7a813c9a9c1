#pragma once
// Our compressor of package members: writes every block coding that the
// engine's decompressing stream (base/qvzinputstream.h) reads, in all four
// modes, with or without block checks, and delta members that copy ranges of
// a reference file. Used by the packer tools and by the tests.
#include <cstddef>
#include <string>
#include <vector>

#include "base/qvtypes.h"

namespace QvzTool {

using Qv::s32;
using Qv::s64;
using Qv::u16;
using Qv::u32;
using Qv::u64;
using Qv::u8;

// How one block of a Writer is coded.
enum class BlockCoding {
    Best,       // the smaller of the mode's compressed coding and raw/stored data
    Raw,        // modes 1 and 3: tag 0; modes 2 and 4: the mode's tag with stored sub-blocks
    Compressed, // the mode's compressed coding even when it is larger (raw when it would not fit)
};

// Writes the blocks of one member, one call per block.
class Writer {
public:
    // mode 1 to 4; level 0 (fastest) to 3 (smallest).
    Writer(s32 mode, bool checked, bool delta, s32 level = 2);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The member's entry flags: the mode, kQvzFlagDelta, kQvzFlagChecked.
    u8 getFlags() const;
    s32 getMode() const { return m_mode; }
    // The largest block addBlock takes (the decoder's block buffer).
    s32 getMaxBlockSize() const;

    // Adds one block of decoded bytes (0 to getMaxBlockSize()). False for a
    // length outside that range.
    bool addBlock(const u8* data, s32 length, BlockCoding coding = BlockCoding::Best);

    // Adds a reference copy: skip bytes forward in the reference, then copy
    // length bytes from it. Tag 64 when both fit 16 bits and wide is false,
    // else tag 65. False when the member is no delta member.
    bool addReferenceCopy(u32 length, u32 skip, bool wide = false);

    const std::vector<u8>& getBytes() const { return m_out; }
    // Decoded bytes so far (blocks and reference copies).
    u64 getSize() const { return m_size; }

    struct Impl;

private:
    void writeStoredOrRaw(const u8* data, s32 length);
    void writeCompressedBlock(u8 tag, s32 decodedLength, const std::vector<u8>& compressed);

    s32 m_mode;
    bool m_checked;
    bool m_delta;
    s32 m_level;
    u64 m_size = 0;
    std::vector<u8> m_out;
    Impl* m_impl;
};

struct Options {
    s32 mode = 2;             // 1 to 4
    bool checked = false;     // block checks and CRC-32s (flag bit 7)
    s32 level = 2;            // 0 (raw or stored blocks only) to 3
    s32 blockSize = 0;        // largest decoded block; 0 for the mode's largest
    // Delta members (flag bit 6): ranges equal to the reference, in increasing
    // reference order, become reference copies.
    bool delta = false;
    const u8* reference = nullptr;
    size_t referenceSize = 0;
    s32 minReferenceMatch = 64; // shortest range worth a reference copy
};

struct Member {
    std::vector<u8> data; // the stored bytes of the member
    u8 flags = 0;         // the entry flags
    u64 size = 0;         // the decompressed size
};

// Compresses a whole member. False (with a message) for a bad mode, level or
// block size, or a member of 2 GiB or more.
bool compress(const u8* data, size_t size, const Options& options, Member& member, std::string* error = nullptr);

// Encoders of the single block codings, for tests and tools. Each returns the
// compressed bytes of one block.
// Tag 3/4 (mode 2), self-contained; sub-blocks of subBlockSize decoded bytes.
std::vector<u8> encodeLzh(const u8* data, s32 length, s32 level = 2, bool allowStored = true,
                          s32 subBlockSize = 65536);
// Tag 13/14 (mode 4), self-contained.
std::vector<u8> encodeLzssW(const u8* data, s32 length, s32 level = 2, bool allowStored = true);

// The qvzcompress command line: arguments as given to main (argv[0]
// included); messages go to out and err. Returns the process exit code: 0
// done, 1 a file cannot be read, written, compressed or decoded, 2 bad usage.
int qvzcompressMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace QvzTool
