// The display as a picture: the engine's own device, font, movie and
// display conversion, so that the picture shows what a table shows.
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/memoryinputstream.h"
#include "base/ucs2.h"
#include "dmdfiles.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "CFrond/WYN/Display/dotmatrix_text.h"

namespace DmdTool {

namespace {

// Draws a display picture from a built font or movie file. textPicture and framePicture first
// decode the bytes with the tool's own reader, which supplies the error text, then load the same
// bytes again through the engine's classes and draw into a DotMatrixDevice. pictureOf turns that
// device's present buffer into RGBA, so drawing must be finished before it is called.
// writePicturePng stores such a picture and needs nothing else from the drawing.
DisplayPicture pictureOf(const Qv::u8* dots, const PictureOptions& options)
{
    // The preset indexes the colour table directly, so it must already lie in 0..7; the command
    // line checks that range.
    DotMatrixPalette palette;
    std::memcpy(palette.colours, DotMatrixColors[options.preset], DotMatrixPalette::size);
    DotMatrixPicture shown = dotMatrixPicture(dots, palette, options.mode);
    DisplayPicture picture;
    picture.width = shown.width;
    picture.height = shown.height;
    picture.rgba = std::move(shown.rgba);
    return picture;
}

} // namespace

bool textPicture(const Bytes& fontFile, const std::string& utf8, const PictureOptions& options, DisplayPicture& picture,
                 std::string& error)
{
    // The decoded font serves only as a check with a clear message; the drawing below reads
    // fontFile again.
    Font checked;
    if (!decodeFont(fontFile, checked, error))
        return false;
    Qv::Ucs2 text;
    if (!text.set(utf8.data(), Qv::s32(utf8.size()))) {
        error = "the text is not UTF-8";
        return false;
    }
    DotMatrixDevice device;
    device.clearPresentBuffer(0);
    {
        // The font takes the device's safeDump, so the device is declared outside this block and
        // outlives it.
        DotMatrixFont font(device.safeDump, options.letterSpacing, options.spaceWidth, Qv::u8(options.border));
        Qv::MemoryInputStream stream(fontFile.data(), Qv::s32(fontFile.size()));
        font.loadableLoad(Qv::PureString("font"), stream, nullptr);
        DotMatrixText laid;
        font.getText(laid, text);
        // Half the leftover goes before the text: on 128 dots a text 51 wide starts at 77 / 2 =
        // 38. A wider text gets a negative start, 140 giving -6.
        device.drawText(laid, (dotMatrixWidth - laid.width) / 2, (dotMatrixHeight - laid.height) / 2, 0, 0,
                        dotMatrixWidth, dotMatrixHeight);
    }
    picture = pictureOf(device.presentBuffer, options);
    return true;
}

bool framePicture(const Bytes& movieFile, int frame, const PictureOptions& options, DisplayPicture& picture,
                  std::string& error)
{
    Movie checked;
    if (!decodeMovie(movieFile, checked, error))
        return false;
    // A negative frame can come from the command line, whose number parser accepts "-1".
    if (frame < 0 || size_t(frame) >= checked.frames.size()) {
        error = "frame " + std::to_string(frame) + ": the movie has " + std::to_string(checked.frames.size()) +
                " frames";
        return false;
    }
    DotMatrixDevice device;
    device.clearPresentBuffer(0);
    {
        DmxProcessDump playing, idle;
        DotMatrixMovie movie(playing, idle, 0.0f);
        Qv::MemoryInputStream stream(movieFile.data(), Qv::s32(movieFile.size()));
        movie.loadableLoad(Qv::PureString("movie"), stream, nullptr);
        // The frame count is a 16-bit number, so a float holds every valid index exactly.
        movie.position = float(frame);
        device.drawImage(movie.currentFrame(), 0, 0, 0, 0, dotMatrixWidth, dotMatrixHeight);
    }
    picture = pictureOf(device.presentBuffer, options);
    return true;
}

bool writePicturePng(const std::string& path, const DisplayPicture& picture, std::string& error)
{
    // Rows are packed without gaps, so the stride is the width times 4 bytes.
    if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4)) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

} // namespace DmdTool
