// The qvzcompress command line (the library part, so tests can run it
// in-process).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "base/qvzformat.h"
#include "base/qvzinputstream.h"
#include "qvzcompressor.h"

namespace QvzTool {

namespace {

// Shown on standard output for --help. The numeric ranges repeat the limits that qvzcompressMain
// passes to parseNumber, so a new limit has to be changed in both places.
const char* const kUsage =
    "Usage: qvzcompress [options] INPUT OUTPUT\n"
    "Compresses INPUT into the stored bytes of one package member, written to OUTPUT.\n"
    "\n"
    "  -m, --mode N          compression mode 1 to 4 (default 2):\n"
    "                          1 LZSS over a 4 KiB window (blocks of up to 4 KiB)\n"
    "                          2 Huffman LZ77 with recent distances, 512 KiB blocks\n"
    "                          3 Huffman LZ77 over a 32 KiB window (blocks of up to 32 KiB)\n"
    "                          4 byte-oriented LZSS, 64 KiB blocks\n"
    "  -c, --checked         add block checks and CRC-32s (entry flag 0x80)\n"
    "  -r, --reference FILE  make a delta member that copies ranges of FILE (entry flag 0x40)\n"
    "  -l, --level N         effort 0 (raw or stored blocks only) to 3 (default 2)\n"
    "  -b, --block-size N    largest decoded block (default: the mode's largest)\n"
    "      --verify          decode the result again and compare it with INPUT\n"
    "  -d, --decompress      decode INPUT, the stored bytes of a member, into OUTPUT;\n"
    "                        needs --flags and --size (and --reference for delta members)\n"
    "      --flags N         the member's entry flags (with --decompress)\n"
    "      --size N          the member's decompressed size (with --decompress)\n"
    "  -h, --help            show this help\n"
    "\n"
    "On success it prints the member's entry values:\n"
    "  size <decompressed bytes> stored <stored bytes> flags 0x<entry flags>\n"
    "\n"
    "Exit status: 0 done, 1 when a file cannot be read, written, compressed or\n"
    "decoded, 2 for bad usage.\n";

// Replaces out with the whole file. It reads until fread gives nothing more and never asks for the
// size, so input without a known length, such as a pipe, works too. When opening fails, out keeps
// its old content.
bool readFile(const std::string& path, std::vector<Qv::u8>& out, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    out.clear();
    Qv::u8 buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart. It has to be asked before fclose ends the stream.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// Creates or truncates the file and writes all of data. An empty vector is a success and leaves an
// empty file; a failed write can leave a partial one.
bool writeFile(const std::string& path, const std::vector<Qv::u8>& data, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as well. fclose
    // stands first in the condition so that the file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Accepts a whole number in low..high and leaves value alone on failure. Base 0 lets the prefix
// choose the notation: "0x82" gives 130, "010" gives 8.
bool parseNumber(const char* text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 0);
    // errno catches overflow, end == text catches text without digits, and *end catches trailing
    // characters as in "64k".
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}


// Decodes a member through the engine's decompressing stream.
bool decode(const std::vector<Qv::u8>& stored, Qv::u8 flags, Qv::s32 size, const std::vector<Qv::u8>* reference,
            std::vector<Qv::u8>& out, std::string& error)
{
    Qv::MemoryInputStream source(stored.data(), Qv::s32(stored.size()));
    Qv::MemoryInputStream referenceStream;
    if (reference)
        referenceStream.setm_(reference->data(), Qv::s32(reference->size()));
    Qv::QvzInputStream stream;
    stream.setStream(&source, size, flags);
    if (reference)
        stream.setReferenceStream(&referenceStream);
    // Read in pieces: a wrong --size takes no more memory than the data gives.
    out.clear();
    Qv::s32 got = 0;
    while (got < size) {
        // At most 1 MiB per step: a size of 2500000 is read as 1048576, 1048576 and 402848 bytes.
        const Qv::s32 piece = size - got < (1 << 20) ? size - got : (1 << 20);
        out.resize(size_t(got) + size_t(piece));
        const Qv::s32 n = stream.read_(out.data() + got, piece);
        // A zero or negative result adds nothing to the count, and a result other than the full
        // piece ends the loop.
        got += n > 0 ? n : 0;
        if (n != piece)
            break;
    }
    // Cuts off the part of the last piece that was not filled, leaving just the decoded bytes.
    // With size 0 the loop never ran and this succeeds without reading the stream.
    out.resize(size_t(got));
    if (got == size)
        return true;
    switch (stream.getLastError().getKind()) {
    case Qv::SysError::ChecksumMismatch: error = "a block check failed (damaged data)"; break;
    case Qv::SysError::EndOfData: error = "the data ends early"; break;
    default: error = "the data does not decode (damaged or not of this mode)"; break;
    }
    error += " after " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
    return false;
}

} // namespace

// Works in stages: parse all arguments, check their combinations, read the input files, then
// decode or compress. OUTPUT is opened only once its full content is in memory, so a decoding or
// compression error leaves an existing file alone, and INPUT and OUTPUT may be the same path.
int qvzcompressMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    // 1: the data (a file cannot be read, written, compressed or decoded);
    // 2: the command line.
    auto fail = [&err](const std::string& message) {
        err += "qvzcompress: " + message + "\n";
        return 1;
    };
    auto usage = [&err](const std::string& message) {
        err += "qvzcompress: " + message + "\n";
        return 2;
    };
    QvzTool::Options options;
    std::string referencePath;
    std::vector<std::string> files;
    bool verify = false, decompress = false;
    // -1 means not given. The accepted ranges start at 0, so an explicit 0 stays distinguishable.
    long long flags = -1, size = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see it again. The value may itself begin with a dash. Null means the command line ended.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc)
                return nullptr;
            (void)name;
            return argv[++i];
        };
        long long n = 0;
        if (arg == "-h" || arg == "--help") {
            out += kUsage;
            return 0;
        } else if (arg == "-m" || arg == "--mode") {
            const char* v = value("mode");
            if (!v || !parseNumber(v, 1, 4, n))
                return usage("--mode needs a number from 1 to 4");
            options.mode = Qv::s32(n);
        } else if (arg == "-c" || arg == "--checked") {
            options.checked = true;
        } else if (arg == "-r" || arg == "--reference") {
            const char* v = value("reference");
            if (!v)
                return usage("--reference needs a file name");
            referencePath = v;
            // Naming a reference is what makes the member a delta member; with --decompress the
            // entry flags decide instead.
            options.delta = true;
        } else if (arg == "-l" || arg == "--level") {
            const char* v = value("level");
            if (!v || !parseNumber(v, 0, 3, n))
                return usage("--level needs a number from 0 to 3");
            options.level = Qv::s32(n);
        } else if (arg == "-b" || arg == "--block-size") {
            const char* v = value("block size");
            if (!v || !parseNumber(v, 1, 524288, n))
                return usage("--block-size needs a number from 1 to 524288");
            options.blockSize = Qv::s32(n);
        } else if (arg == "--verify") {
            verify = true;
        } else if (arg == "-d" || arg == "--decompress") {
            decompress = true;
        } else if (arg == "--flags") {
            const char* v = value("flags");
            if (!v || !parseNumber(v, 0, 255, flags))
                return usage("--flags needs a number from 0 to 255");
        } else if (arg == "--size") {
            const char* v = value("size");
            if (!v || !parseNumber(v, 0, 0x7FFFFFFF, size))
                return usage("--size needs a number from 0 to 2147483647");
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" is not an option here. It goes to the file list and is opened as a file
            // of that name.
            return usage("unknown option " + arg + " (see --help)");
        } else {
            files.push_back(arg);
        }
    }
    // Tested after the loop, so options may stand before, between or after the two file names.
    if (files.size() != 2)
        return usage("expected INPUT and OUTPUT (see --help)");
    if (decompress) {
        if (flags < 0 || size < 0)
            return usage("--decompress needs --flags and --size");
        // The entry flags hold the mode in the low bits next to the feature bits: 0xC2 is mode 2
        // with delta (0x40) and checked (0x80).
        const Qv::s32 mode = Qv::s32(flags) & Qv::kQvzFlagModeMask;
        if (mode < Qv::kQvzModeFirst || mode > Qv::kQvzModeLast)
            return usage("--flags must name a compression mode from 1 to 4 in bits 0-2");
        if ((flags & Qv::kQvzFlagDelta) != 0 && !options.delta)
            return usage("a delta member needs --reference");
    } else if (options.blockSize > Qv::kQvzModes[options.mode].blockSize) {
        return usage("--block-size must not exceed " + std::to_string(Qv::kQvzModes[options.mode].blockSize) +
                     " in mode " + std::to_string(options.mode));
    }

    std::string error;
    std::vector<Qv::u8> input, reference;
    if (!readFile(files[0], input, error))
        return fail(error);
    if (options.delta) {
        if (!readFile(referencePath, reference, error))
            return fail(error);
        // Options only points into the local vector, which must therefore stay unchanged until
        // compress has returned.
        options.reference = reference.data();
        options.referenceSize = reference.size();
    }

    if (decompress) {
        // A reference given for a member without the delta flag is read but not handed to the
        // decoder.
        const bool delta = (flags & Qv::kQvzFlagDelta) != 0;
        std::vector<Qv::u8> decoded;
        if (!decode(input, Qv::u8(flags), Qv::s32(size), delta ? &reference : nullptr, decoded, error))
            return fail(files[0] + ": " + error);
        if (!writeFile(files[1], decoded, error))
            return fail(error);
        return 0;
    }

    QvzTool::Member member;
    if (!QvzTool::compress(input.data(), input.size(), options, member, &error))
        return fail(files[0] + ": " + error);
    // Runs before the file is written, so a failed verification produces no output file.
    if (verify) {
        std::vector<Qv::u8> decoded;
        if (!decode(member.data, member.flags, Qv::s32(member.size), options.delta ? &reference : nullptr, decoded,
                    error))
            return fail("verification failed: " + error);
        if (decoded != input)
            return fail("verification failed: the decoded bytes differ");
    }
    if (!writeFile(files[1], member.data, error))
        return fail(error);
    out += "size " + std::to_string(member.size) + " stored " + std::to_string(member.data.size()) + " flags 0x";
    const char digits[] = "0123456789ABCDEF";
    // High and low hex digit of the flags byte: 0x82 prints as "82".
    out += digits[member.flags >> 4];
    out += digits[member.flags & 15];
    out += "\n";
    return 0;
}

} // namespace QvzTool
