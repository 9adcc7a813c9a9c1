// The qvtexture command line (the library part, so tests can run it
// in-process).
//
// Every step is asked first whether it takes the texture's format (see
// render/textureexport.h): a request the engine would answer with the
// orderly stop, such as a PVRTC or ETC1 compression or a DDS file of plain
// pixels, is bad usage here.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stb/stb_image.h>

#include "base/arrayoutputstream.h"
#include "base/memoryinputstream.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "render/textureexport.h"
#include "qvtexture.h"

namespace QvTextureTool {

namespace {

// Takes one texture through a fixed sequence: qvtextureMain reads the arguments into Options,
// loads the input's bytes, turns them into a texture with loadInput, changes it in place with
// prepare and writes what saveToBytes returns. The helpers report trouble through an error string
// or an exit status, which qvtextureMain passes on as text in err and as its own result. The
// output is opened last, after the format checks, so a refused request leaves an existing output
// file as it was. The only changing state outside a call is g_currentInput, which holds the
// input's path just while loadInput runs.
const char* const kUsage =
    "Usage: qvtexture [options] INPUT OUTPUT\n"
    "Reads INPUT, a PNG, TGA or JPEG image (a .tga name for TGA), an engine texture\n"
    "file (.qvt) or a DDS file, prepares it in the order of the options below and\n"
    "writes OUTPUT as an engine texture file, or as a DDS file with --dds or an\n"
    "OUTPUT name ending in .dds. Images become RGBA8 textures when they have an\n"
    "alpha channel, RGB8 otherwise.\n"
    "\n"
    "  -m, --mipmaps               complete the mip chain (RGB8, ARGB8, RGBA8)\n"
    "  -d, --drop-top N            drop the N largest levels (at least one stays)\n"
    "      --drop-bottom           keep level 0 only\n"
    "      --opaque-alpha          drop an alpha channel that is 255 everywhere\n"
    "  -a, --remove-alpha          drop the alpha channel (to RGB8, DXT2-DXT5 to DXT1)\n"
    "      --tint                  tint the levels red, green and blue in turn\n"
    "  -c, --dxt                   compress to DXT: RGB to DXT1, RGBA to DXT5; sides\n"
    "                                above 4 grow to multiples of 4 (edge repeated)\n"
    "  -t, --target N              convert for target platform N (1 to 9):\n"
    "                                1 16-bit words byte-swapped, RGB8 to XRGB8,\n"
    "                                  RGBA8 to ARGB8\n"
    "                                2 back from 1 and 4, RGB8 to XRGB8\n"
    "                                4 Morton order (power-of-two sides; DXT at\n"
    "                                  most 4096)\n"
    "                                6 tiled texels, levels above 1024 dropped\n"
    "                                3, 5, 7, 8 unchanged; 9 not available\n"
    "      --alternate-rgb         target 6: RGB8 with the red byte inverted\n"
    "      --platform-compression  targets 5 and 6: the platform's ETC1 step\n"
    "      --pvrtc                 the PVRTC step (there is no PVRTC compressor:\n"
    "                              only PVRTC4 textures pass)\n"
    "      --dds                   write a DDS file (DXT1, DXT3, DXT5)\n"
    "      --name NAME             the texture's name in messages (default:\n"
    "                              INPUT's file name)\n"
    "  -v, --verbose               print the result's shape and format\n"
    "  -h, --help                  show this help\n"
    "\n"
    "Cube maps (engine texture and DDS files) take --target and .qvt output only.\n"
    "\n"
    "Exit status: 0 done, 1 when a file cannot be read, decoded, converted or\n"
    "written, 2 for bad usage (also a step that does not take the texture's\n"
    "format or needs a compressor this system lacks).\n";

// A stop inside a loader cannot see the local variables of qvtextureMain, so the path is left here
// for the hook to fetch through currentInput. Being one global, it needs runs in the same process
// to follow one another.
std::string g_currentInput;

// False and 0 mean that a step was not asked for. The order in which the options were typed is not
// kept: prepare applies them in its own order, so "--dxt --tint" still tints before it compresses.
struct Options {
    bool mipmaps = false, dropBottom = false, opaqueAlpha = false, removeAlpha = false, tint = false;
    bool dxt = false, pvrtc = false, dds = false, verbose = false;
    // Kept apart from the target platform because --pvrtc asks for a conversion without naming a
    // platform.
    bool convert = false;
    // 0 skips the step; the command line admits 1 to 30.
    long dropTop = 0;
    Qv::Texture::ConvertParameters parameters;
    std::string name;
};

// Used for messages only, so a format missing from the table is no error: its number is printed
// instead, as in "format 99". A new pixel format needs a row here to be shown by name.
std::string formatName(Qv::s32 format)
{
    static const struct {
        Qv::s32 format;
        const char* name;
    } names[] = {
        {Qv::L8, "L8"},
        {Qv::LA8, "LA8"},
        {Qv::RGBA4444, "RGBA4444"},
        {Qv::RGB8, "RGB8"},
        {Qv::XRGB8, "XRGB8"},
        {Qv::RGBX8, "RGBX8"},
        {Qv::ARGB8, "ARGB8"},
        {Qv::RGBA8, "RGBA8"},
        {Qv::DXT1, "DXT1"},
        {Qv::DXT2, "DXT2"},
        {Qv::DXT3, "DXT3"},
        {Qv::DXT4, "DXT4"},
        {Qv::DXT5, "DXT5"},
        {Qv::BC5, "BC5"},
        {Qv::PVRTC2_RGB, "PVRTC2_RGB"},
        {Qv::PVRTC2_RGBA, "PVRTC2_RGBA"},
        {Qv::PVRTC4_RGB, "PVRTC4_RGB"},
        {Qv::PVRTC4_RGBA, "PVRTC4_RGBA"},
        {Qv::ETC1, "ETC1"},
    };
    for (const auto& n : names)
        if (n.format == format)
            return n.name;
    return "format " + std::to_string(format);
}

// Only the text is lowered before comparing, so the suffix has to be given in lower case:
// "WOOD.TGA" ends with ".tga", but no text would ever end with ".TGA".
bool endsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // Without this test the iterator below would be moved to before the start of a text shorter
    // than the suffix.
    if (text.size() < n)
        return false;
    return std::equal(text.end() - long(n), text.end(), suffix,
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Reads the whole file into memory, replacing what bytes held. An empty file is a success with no
// bytes; loadInput then has to find that it matches no format.
bool readBytes(const std::string& path, std::vector<Qv::u8>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool writeBytes(const std::string& path, const std::vector<Qv::u8>& bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing before the last test matters: buffered bytes may reach the disk only now, and a
    // failure to write them shows in the stream's state, which is read next.
    if (out)
        out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Why the decoder must not see a JPEG (bytes starting FF D8): its marker
// segments are walked first, and one that runs past the file or a Huffman
// table whose 16 counts add up to more than 256 values is refused, since
// the decoder keeps 256 values per table without checking the counts.
// Null when nothing is wrong.
const char* jpegProblem(const std::vector<Qv::u8>& b)
{
    // Starts behind the FF D8 that decodeImage has already matched.
    size_t i = 2;
    // The walk goes on through the scans instead of stopping at the first one, because a
    // progressive JPEG may define further Huffman tables between scans.
    while (i < b.size()) {
        if (b[i] != 0xFF) { // entropy-coded data up to the next marker
            ++i;
            continue;
        }
        // A marker may be preceded by any number of FF fill bytes, so FF FF C4 is read as the
        // marker C4.
        while (i < b.size() && b[i] == 0xFF)
            ++i;
        if (i >= b.size())
            break;
        const Qv::u8 marker = b[i++];
        // A stuffed zero, the restart markers, TEM and SOI have no segment.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // The end-of-image marker: what follows it is not examined.
        if (marker == 0xD9)
            break;
        if (i + 2 > b.size())
            return "a JPEG marker segment is cut short";
        // The length is big-endian and counts its own two bytes but not the marker. Bytes 00 1F
        // give 31, so the next marker is looked for 31 bytes after the position of the length.
        const size_t length = size_t(b[i]) << 8 | b[i + 1];
        // A length below 2 could not even cover itself, and 0 would leave the walk standing in the
        // same place. Past this test the whole segment lies inside the file, which the table loop
        // below relies on.
        if (length < 2 || i + length > b.size())
            return "a JPEG marker segment is cut short";
        // One such segment may hold several tables in a row. Each is a byte of class and number,
        // 16 counts and then as many value bytes as the counts add up to.
        if (marker == 0xC4) {
            const size_t end = i + length;
            for (size_t p = i + 2; p < end;) {
                // The 17 bytes are the class byte and the 16 counts; checking them first keeps the
                // sum below from reading past the segment.
                if (p + 17 > end)
                    return "a JPEG Huffman table is cut short";
                size_t values = 0;
                for (size_t k = 1; k <= 16; ++k)
                    values += b[p + k];
                // Each count is a byte, so the sum can reach 16 * 255 = 4080.
                if (values > 256)
                    return "a JPEG Huffman table counts more than 256 values";
                // A table with 12 values takes 17 + 12 = 29 bytes; with the two length bytes that
                // fills a segment of length 31 exactly, and the loop ends with p equal to end.
                p += 17 + values;
                if (p > end)
                    return "a JPEG Huffman table is cut short";
            }
        }
        i += length;
    }
    return nullptr;
}

// A PNG, TGA or JPEG image as an RGB8 or RGBA8 texture with one level.
Qv::Texture* decodeImage(const std::vector<Qv::u8>& bytes, std::string& error)
{
    // The walk must come before both stb calls, since even the one that only asks for the size
    // parses the file's segments.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        if (const char* problem = jpegProblem(bytes)) {
            error = std::string("the image does not decode (") + problem + ")";
            return nullptr;
        }
    }
    // stb takes an int length, so the size is capped at 2147483647 instead of turning negative.
    const int length = int(std::min<size_t>(bytes.size(), 0x7FFFFFFF));
    int width = 0, height = 0, channels = 0;
    // Asks for the dimensions without decoding the pixels, so that an image of unusable shape is
    // refused before memory is spent on it.
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        error = std::string("the image does not decode (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    // Two channels are grey with alpha and four are colour with alpha; one and three have none.
    // Grey images are thus widened to RGB8 or RGBA8.
    const bool alpha = channels == 2 || channels == 4;
    const Qv::PixelFormat format = alpha ? Qv::RGBA8 : Qv::RGB8;
    if (const char* problem = Qv::planeTextureShapeProblem(format, width, height, 1)) {
        error = "the image is " + std::to_string(width) + "x" + std::to_string(height) + ": " + problem;
        return nullptr;
    }
    // The last argument makes stb deliver exactly the 4 or 3 bytes per pixel that the chosen
    // format has, whatever the file stores; channels still reports the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, alpha ? 4 : 3);
    if (!pixels) {
        error = std::string("the image does not decode (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto* texture = new Qv::PlaneTexture();
    texture->createPixels(width, height, format, 1, 0);
    // stb's rows follow each other without padding, top row first. A 5x3 RGB8 image is 5 * 3 * 3 =
    // 45 bytes, and the texture's single level has to be of the same size for this one copy to be
    // right.
    std::memcpy(texture->m_pixels, pixels, size_t(texture->pixelsSizeInBytes()));
    // The buffer belongs to stb and is released by its own function; the texture keeps a copy and
    // passes to the caller, who must delete it.
    stbi_image_free(pixels);
    return texture;
}

// The texture of INPUT; null with the reason when it is none.
Qv::Texture* loadInput(const std::string& path, const std::vector<Qv::u8>& bytes, std::string& error)
{
    // The content decides the format and the file name is mostly ignored: a PNG named "wood.dds"
    // is still decoded as a PNG.
    static const Qv::u8 png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const Qv::u8 jpeg[3] = {0xFF, 0xD8, 0xFF};
    auto startsWith = [&bytes](const Qv::u8* magic, size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(std::min<size_t>(bytes.size(), 0x7FFFFFFF)));
    if (Qv::bitmapLoader_qv.canLoad(stream)) {
        Qv::Texture* texture = Qv::bitmapLoader_qv.loadTexture(stream, nullptr, nullptr);
        if (!texture)
            error = "not an engine texture file this system reads (an unknown format code, a shape out of "
                    "range or cut short)";
        return texture;
    }
    if (Qv::bitmapLoader_dds.canLoad(stream))
        return Qv::bitmapLoader_dds.loadTexture(stream, nullptr, nullptr);
    // TGA files have no signature at their start, so the name is the only hint. This comes last,
    // after the formats that can be recognised by their bytes.
    if (startsWith(png, sizeof png) || startsWith(jpeg, sizeof jpeg) || endsWith(path, ".tga"))
        return decodeImage(bytes, error);
    error = "not a PNG, TGA, JPEG, engine texture or DDS file";
    return nullptr;
}

// Accepts a decimal number that fills the whole text and lies from low to high, so "3x" and an
// empty text fail. The value is written only on success, which lets a caller pass an option's
// field directly.
bool parseCount(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    // strtol sets errno when the number overflows but does not clear it on success, so an old
    // error would otherwise look like an overflow.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

// Runs the steps the options ask for, each after asking whether it takes
// the texture's format. 0 done, else the exit status with err written.
int prepare(Qv::Texture& texture, const Options& o, const std::string& input, std::string& err)
{
    auto usage = [&err](const std::string& message) {
        err += "qvtexture: " + message + "\n";
        return 2;
    };
    // Reads the format at the moment of refusal, not at the start: after --remove-alpha has turned
    // RGBA8 into RGB8, a later refusal names RGB8.
    auto refuse = [&](const char* option, const std::string& why) {
        return usage(input + ": " + option + " " + why + " (" + formatName(texture.getFormat()) + ")");
    };
    // Null for a cube map. The code below treats a texture that is not a plane as a CubeTexture.
    auto* plane = dynamic_cast<Qv::PlaneTexture*>(&texture);
    namespace X = Qv::TextureExport;
    Qv::ExporterMessages messages;
    // Refused up front so that no step is silently skipped, as the whole plane block is passed
    // over for a cube map.
    if (!plane && (o.mipmaps || o.dropTop || o.dropBottom || o.opaqueAlpha || o.removeAlpha || o.tint || o.dxt))
        return usage(input + ": a cube map takes --target and .qvt output only");
    if (plane) {
        const Qv::s32 f0 = plane->m_format;
        if (o.mipmaps && f0 != Qv::RGB8 && f0 != Qv::ARGB8 && f0 != Qv::RGBA8)
            return refuse("--mipmaps", "completes RGB8, ARGB8 and RGBA8 textures only");
        if (o.mipmaps)
            plane->generateMissingMipmaps(messages);
        if (o.dropTop && !X::canDropTopMipmap(plane->m_format))
            return refuse("--drop-top", "does not take this pixel format");
        if (o.dropTop)
            plane->dropTopMipmapIfPossible(Qv::s32(o.dropTop));
        if (o.dropBottom)
            plane->dropBottomMipmaps(messages);
        // Looked up after the levels have been dropped and before any alpha step. With no alpha
        // channel both alpha options do nothing and are not refused.
        const bool alpha = plane->hasAlphaChannel();
        if ((o.opaqueAlpha || o.removeAlpha) && alpha && X::formatWithoutAlpha(plane->m_format) < 0)
            return refuse(o.removeAlpha ? "--remove-alpha" : "--opaque-alpha", "cannot drop this alpha channel");
        // Runs ahead of compression because it decides the result: an RGBA8 image whose alpha is
        // 255 everywhere becomes RGB8 here and then DXT1, where it would have become DXT5.
        if (alpha && (o.removeAlpha || (o.opaqueAlpha && plane->isAlphaChannelFullyOpaque())))
            plane->removeAlphaChannel();
        if (o.tint && !X::canTint(plane->m_format))
            return refuse("--tint", "does not take this pixel format");
        if (o.tint)
            plane->tintMipmaps();
        // Asked before the padding, so a refused texture is not resized first.
        if (o.dxt && X::dxtFormatFor(plane->m_format) < 0)
            return refuse("--dxt", "does not take this pixel format");
        if (o.dxt) {
            // Blocks that reach past the edge are kept: the sides grow to whole blocks.
            X::padToWholeBlocks(*plane);
            plane->compressToDxt();
        }
    }
    if (o.convert) {
        // A cube map has one size for both sides, so it stands in for width and height alike.
        const Qv::s32 width = plane ? plane->m_width : static_cast<Qv::CubeTexture&>(texture).m_size;
        const Qv::s32 height = plane ? plane->m_height : width;
        // Gives the reason the engine would stop for this shape and format, or null. It must see
        // the texture as the earlier steps left it: a side of 6 has already grown to 8 if --dxt
        // was given.
        if (const char* why = X::conversionStop(!plane, texture.getFormat(), width, height, texture.getMipCount(),
                                                o.parameters))
            return refuse("--target", why);
        const bool done = texture.convertTo(o.parameters, messages);
        // The target's messages: warnings when it is done, the reason when not.
        const std::string text(messages.getText().chars() ? messages.getText().chars() : "",
                               size_t(std::max(0, messages.getText().length())));
        if (!text.empty())
            err += "qvtexture: " + input + ": " + text + (text.back() == '\n' ? "" : "\n");
        if (!done) {
            err += "qvtexture: " + input + ": the conversion for target " +
                   std::to_string(o.parameters.targetPlatform) + " failed\n";
            return 1;
        }
    }
    return 0;
}

} // namespace

const std::string& currentInput()
{
    return g_currentInput;
}

// Collects the file in memory, so a texture can be saved without touching the disk. The caller has
// to check beforehand that the chosen file type takes the format, as qvtextureMain does.
std::vector<Qv::u8> saveToBytes(const Qv::Texture& texture, bool dds)
{
    Qv::CompoundArray<char, 4096> bytes;
    Qv::ArrayOutputStream<Qv::CompoundArray<char, 4096>> sink(bytes);
    Qv::BufferedOutputStream stream;
    stream.attach(&sink, 65536, false);
    if (dds)
        texture.saveDds(stream);
    else
        texture.saveQvt(stream);
    // The stream buffers its output in front of the sink, so it is detached before the bytes are
    // counted and copied.
    stream.detach();
    std::vector<Qv::u8> out(size_t(bytes.getCount()));
    bytes.copyTo(reinterpret_cast<char*>(out.data()));
    return out;
}

int qvtextureMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    auto usage = [&err](const std::string& message) {
        err += "qvtexture: " + message + "\n";
        return 2;
    };
    auto fail = [&err](const std::string& message) {
        err += "qvtexture: " + message + "\n";
        return 1;
    };
    Options o;
    std::vector<std::string> files;
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // Only looked at here; an option that takes a value steps over it with its own increment
        // of i. A value may therefore begin with a dash, as in "--name -old".
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        if (arg == "-h" || arg == "--help") {
            out += kUsage;
            return 0;
        } else if (arg == "-m" || arg == "--mipmaps") {
            o.mipmaps = true;
        } else if (arg == "-d" || arg == "--drop-top") {
            if (!value || !parseCount(value, 1, 30, o.dropTop))
                return usage("--drop-top needs a count from 1 to 30");
            ++i;
        } else if (arg == "--drop-bottom") {
            o.dropBottom = true;
        } else if (arg == "--opaque-alpha") {
            o.opaqueAlpha = true;
        } else if (arg == "-a" || arg == "--remove-alpha") {
            o.removeAlpha = true;
        } else if (arg == "--tint") {
            o.tint = true;
        } else if (arg == "-c" || arg == "--dxt") {
            o.dxt = true;
        } else if (arg == "-t" || arg == "--target") {
            if (!value || !parseCount(value, 1, 9, n))
                return usage("--target needs a platform from 1 to 9");
            o.parameters.targetPlatform = Qv::s32(n);
            o.convert = true;
            ++i;
        } else if (arg == "--alternate-rgb") {
            o.parameters.alternateRgb = 1;
        } else if (arg == "--platform-compression") {
            o.parameters.platformCompression = 1;
        } else if (arg == "--pvrtc") {
            o.parameters.compressToPvrtc = 1;
            o.convert = true;
        } else if (arg == "--dds") {
            o.dds = true;
        } else if (arg == "--name") {
            if (!value || !*value)
                return usage("--name needs a name");
            o.name = value;
            named = true;
            ++i;
        } else if (arg == "-v" || arg == "--verbose") {
            // A lone "-" fails the length test of the next branch and counts as a file name.
            o.verbose = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option '" + arg + "' (see --help)");
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return usage("expected INPUT and OUTPUT (see --help)");
    if (o.mipmaps && o.dropBottom)
        return usage("--mipmaps and --drop-bottom exclude each other");
    // Both only adjust a platform's conversion, and --pvrtc alone names no platform.
    if ((o.parameters.alternateRgb || o.parameters.platformCompression) && o.parameters.targetPlatform == 0)
        return usage("--alternate-rgb and --platform-compression need --target");
    const std::string& input = files[0];
    const std::string& output = files[1];
    const bool dds = o.dds || endsWith(output, ".dds");
    // "art/wood.png" gives "wood.png"; a path without a slash is taken whole.
    if (!named)
        o.name = input.substr(input.find_last_of('/') == std::string::npos ? 0 : input.find_last_of('/') + 1);

    std::string error;
    std::vector<Qv::u8> bytes;
    if (!readBytes(input, bytes, error))
        return fail(error);
    // Set for the loaders alone and cleared straight after, so a stop in a later step is reported
    // without a file name.
    g_currentInput = input;
    std::unique_ptr<Qv::Texture> texture(loadInput(input, bytes, error));
    g_currentInput.clear();
    if (!texture)
        return fail(input + ": " + error);
    texture->setName(Qv::PureString(o.name.c_str(), Qv::s32(o.name.size())));

    // Status 0 goes on; prepare has already written the message for the others.
    if (const int status = prepare(*texture, o, input, err))
        return status;

    // Read after prepare, since alpha removal, compression and conversion can each change the
    // format.
    const Qv::s32 format = texture->getFormat();
    const bool plane = dynamic_cast<Qv::PlaneTexture*>(texture.get()) != nullptr;
    // An output name ending in .dds does not bring compression with it: an RGB8 result is refused
    // here unless --dxt was given too.
    if (dds && (!plane || !Qv::TextureExport::ddsFourCc(format)))
        return usage(output + ": DDS files are written of DXT1, DXT3 and DXT5 plane textures only (the result is " +
                     formatName(format) + (plane ? ")" : ", a cube map)"));
    // Plane and cube textures have separate code tables. The code may be negative for a DDS file,
    // where it is neither tested nor printed.
    const Qv::s32 code = plane ? Qv::TextureExport::qvtPlaneCode(format) : Qv::TextureExport::qvtCubeCode(format);
    if (!dds && (code < 0 || Qv::TextureExport::isHeaderOnlyQvtCode(code)))
        return usage(output + ": engine texture files have no format code for " + formatName(format) +
                     (plane ? "" : " cube maps"));
    if (!writeBytes(output, saveToBytes(*texture, dds), error))
        return fail(error);
    if (o.verbose) {
        auto* p = dynamic_cast<Qv::PlaneTexture*>(texture.get());
        const Qv::s32 width = p ? p->m_width : static_cast<Qv::CubeTexture&>(*texture).m_size;
        const Qv::s32 height = p ? p->m_height : width;
        out += output + ": " + (p ? "" : "cube map ") + std::to_string(width) + "x" + std::to_string(height) + ", " +
               std::to_string(texture->getMipCount()) + " levels, " + formatName(format) +
               (dds ? ", DDS\n" : ", code " + std::to_string(code) + "\n");
    }
    return 0;
}

} // namespace QvTextureTool
