#pragma once
// The dot-matrix display of one table: the 128 by 32 dot buffer (one byte
// per dot, row by row, values 0 off, 1 half, 2 full), drawing of images and
// laid-out texts into it with clipping and transparency, the factory of the
// display's objects (displays, palettes, fonts, movies), the per-frame
// advance of the playing movies and their state in the stored table state.
//
// The objects the device creates come from the game allocator and live until
// the device goes; fonts and movies are read by the game flow's load
// repository from the table's "dotmatrix/" folder (pathPrefix).
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "dotmatrix_misc.h"

namespace Qv {
class ConstString;
class InputStream;
class OutputStream;
}

class DotMatrixDisplay;
class DotMatrixFont;
class DotMatrixImage;
class DotMatrixMovie;
class DotMatrixPalette;
class DotMatrixText;

class DotMatrixDevice {
public:
    // Empty lists, no palette; the buffer is not cleared.
    DotMatrixDevice();
    // Destroys every object the device made.
    ~DotMatrixDevice();
    DotMatrixDevice(const DotMatrixDevice&) = delete;
    DotMatrixDevice& operator=(const DotMatrixDevice&) = delete;

    DotMatrixDisplay* createDisplay();
    // Not made current: the display controller sets palette.
    DotMatrixPalette* createPalette();
    // A stopped movie at the rate (frames per second), queued for loading
    // under pathPrefix and the file name. A name that is not a plain
    // relative file name (see table_path.h), or names no file, leaves the
    // movie without frames (one log line).
    DotMatrixMovie* createMovie(const Qv::ConstString& fileName, float rate);
    // A font queued for loading as for createMovie; the same names leave it
    // without glyphs.
    DotMatrixFont* createFont(const Qv::ConstString& fileName, int letterSpacing, int spaceWidth,
                              unsigned char border);

    // Every dot to the low byte of the value.
    void clearPresentBuffer(unsigned int value);
    // The image's top-left dot at (x, y), limited to the clip rectangle and
    // the screen; a null image draws nothing.
    void drawImage(const DotMatrixImage* image, int x, int y, int clipX, int clipY, int clipWidth, int clipHeight);
    // Every placed glyph of the text, its own top-left dot at the text's
    // position plus the glyph's (its image's frame one dot up and left).
    void drawText(const DotMatrixText& text, int x, int y, int clipX, int clipY, int clipWidth, int clipHeight);

    // Advances every playing movie by the frame's seconds.
    void process(float dt);

    // The state records of every movie, in creation order.
    void saveState(Qv::OutputStream& stream) const;
    // Reads every movie's record, then applies them; false (no movie
    // changed) when the stream ends before the last record.
    bool loadState(Qv::InputStream& stream);

    Qv::String pathPrefix;
    Qv::u8* presentBuffer;
    DmxSafeDump safeDump;
    DmxProcessDump playingDump;
    DmxProcessDump idleDump;
    DotMatrixPalette* palette = nullptr;
    Qv::DynamicArray<DotMatrixMovie*> movies;

private:
    // The path of a file of the table's display folder, or false (logged).
    bool filePath(const Qv::ConstString& fileName, Qv::String& path) const;
};
