/*
 * Creates and owns the display objects, draws images and text into one byte buffer, and advances
 * the movies that play. Displays, palettes and fonts go into safeDump, while movies get the
 * playing and idle lists and are also kept in movies in order of creation. process walks only the
 * playing list; saveState and loadState walk movies, so a state can be read back properly only by
 * a device whose movies were created in the same order.
 */
#include "dotmatrix_device.h"

#include <cstring>
#include <new>

#include "Process/PlatformLib/BlockAllocator.h"
#include "game_flow.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "dotmatrix_display.h"
#include "dotmatrix_font.h"
#include "dotmatrix_image.h"
#include "dotmatrix_movie.h"
#include "dotmatrix_palette.h"
#include "dotmatrix_text.h"
#include "table_path.h"

namespace {

template<class T, class... A>
T* allocateNode(A&&... args)
{
    // Built in place in memory from gameAllocator, so these objects must not be released with
    // plain delete.
    return new (gameAllocator.allocate(int(sizeof(T)))) T(static_cast<A&&>(args)...);
}

} // namespace

DotMatrixDevice::DotMatrixDevice() : presentBuffer(new Qv::u8[dotMatrixBufferSize]) {}

DotMatrixDevice::~DotMatrixDevice()
{
    delete[] presentBuffer;
    movies.destroy();
    idleDump.liquidateNodes();
    playingDump.liquidateNodes();
    safeDump.liquidateNodes();
    pathPrefix.clear();
}

DotMatrixDisplay* DotMatrixDevice::createDisplay()
{
    DotMatrixDisplay* display = allocateNode<DotMatrixDisplay>();
    safeDump.addNode(*display);
    return display;
}

DotMatrixPalette* DotMatrixDevice::createPalette()
{
    DotMatrixPalette* created = allocateNode<DotMatrixPalette>();
    safeDump.addNode(*created);
    return created;
}

bool DotMatrixDevice::filePath(const Qv::ConstString& fileName, Qv::String& path) const
{
    if (!joinTableFileName(pathPrefix, fileName, path))
        return false;
    // A file that is not there would stop the load of the whole table.
    const Qv::String found = gameFlow.getLoadRepository().findPath(path);
    // A missing file system counts as a missing file. The resolved name serves only this test and
    // the log; callers queue the unresolved path.
    if (Qv::fileSystem && Qv::fileSystem->exists(found))
        return true;
    if (log_dotmatrix.isLogging(Qv::LogWarning))
        log_dotmatrix.log_(Qv::LogWarning, "%n: no such display file; left empty", found);
    return false;
}

DotMatrixMovie* DotMatrixDevice::createMovie(const Qv::ConstString& fileName, float rate)
{
    DotMatrixMovie* movie = allocateNode<DotMatrixMovie>(playingDump, idleDump, rate);
    Qv::String path;
    if (filePath(fileName, path))
        gameFlow.getLoadRepository().add(path, *movie);
    // Added even when no file was queued, so a missing file does not shift the order of the saved
    // states.
    movies.add(movie);
    return movie;
}

DotMatrixFont* DotMatrixDevice::createFont(const Qv::ConstString& fileName, int letterSpacing, int spaceWidth,
                                           unsigned char border)
{
    DotMatrixFont* font = allocateNode<DotMatrixFont>(safeDump, letterSpacing, spaceWidth, border);
    Qv::String path;
    if (filePath(fileName, path))
        gameFlow.getLoadRepository().add(path, *font);
    safeDump.addNode(*font);
    return font;
}

void DotMatrixDevice::clearPresentBuffer(unsigned int value)
{
    // Only the low byte counts: 0x1FF fills the buffer with 0xFF.
    std::memset(presentBuffer, int(value & 0xFF), dotMatrixBufferSize);
}

void DotMatrixDevice::drawImage(const DotMatrixImage* image, int x, int y, int clipX, int clipY, int clipWidth,
                                int clipHeight)
{
    if (image)
        drawDotMatrixImage(presentBuffer, *image, x, y, clipX, clipY, clipWidth, clipHeight);
}

void DotMatrixDevice::drawText(const DotMatrixText& text, int x, int y, int clipX, int clipY, int clipWidth,
                               int clipHeight)
{
    for (Qv::s32 i = 0; i < text.count; ++i) {
        const DotMatrixText::Entry& e = text.entries[i];
        // Entry positions count from 1, so x 10 and e.x 1 give 10. The sum is made in 64 bits and
        // clamped, so large positions cannot overflow.
        drawImage(e.image, dotMatrixClampToS32(Qv::s64(x) + e.x - 1), dotMatrixClampToS32(Qv::s64(y) + e.y - 1),
                  clipX, clipY, clipWidth, clipHeight);
    }
}

void DotMatrixDevice::process(float dt)
{
    DmxProcessDump::Node* node = playingDump.head;
    while (node) {
        // update may move the movie to the idle list.
        DmxProcessDump::Node* next = node->next;
        // The call may take its own node off the list but must leave the following one in place,
        // since next is already held.
        static_cast<DmxProcessable*>(node)->update(dt);
        node = next;
    }
}

void DotMatrixDevice::saveState(Qv::OutputStream& stream) const
{
    for (const DotMatrixMovie* movie : movies)
        movie->saveState(stream);
}

bool DotMatrixDevice::loadState(Qv::InputStream& stream)
{
    // All states are read before one is applied: if the third of three fails, the first two movies
    // stay unchanged.
    Qv::DynamicArray<DotMatrixMovie::State> states;
    states.reserve(movies.getCount());
    for (Qv::s32 i = 0; i < movies.getCount(); ++i)
        if (!DotMatrixMovie::readState(stream, states.add()))
            return false;
    for (Qv::s32 i = 0; i < movies.getCount(); ++i)
        movies[i]->applyState(states[i]);
    return true;
}
