/*
 * Plays a sequence of images by moving a fractional position forward and showing the frame it
 * falls in. Loading builds the frames in one allocated block, update advances the position and
 * handles the loop, and currentFrame turns the position into an image. The movie is linked in
 * either the playing or the idle list, and setPlaying moves it between them. Saving writes only
 * the values that are not 0, and loading a state reads the whole record before it changes the
 * movie.
 */
#include "dotmatrix_movie.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "Process/PlatformLib/BlockAllocator.h"
#include "base/inputstream.h"
#include "base/outputstream.h"
#include "base/syserror.h"
#include "dotmatrix_image.h"

namespace {

// These values are stored in the state record, so changing one makes existing records read
// wrongly.
enum StateFlags : Qv::u8 {
    flagPlaying = 1,
    flagPosition = 2,
    flagRate = 4,
    flagLoop = 8,
};

// Width and height: the least a frame record takes.
constexpr Qv::s64 frameHeadBytes = 4;

void writeBe32(Qv::OutputStream& stream, Qv::u32 v)
{
    const Qv::u8 b[4] = {Qv::u8(v >> 24), Qv::u8(v >> 16), Qv::u8(v >> 8), Qv::u8(v)};
    stream.writeSafe(b, 4);
}

Qv::u32 floatBits(float f)
{
    Qv::u32 bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

bool readBe32(Qv::InputStream& stream, Qv::u32& v)
{
    Qv::u8 b[4];
    if (stream.read(b, 4) != 4)
        return false;
    v = (Qv::u32(b[0]) << 24) | (Qv::u32(b[1]) << 16) | (Qv::u32(b[2]) << 8) | Qv::u32(b[3]);
    return true;
}

} // namespace

DotMatrixMovie::DotMatrixMovie(DmxProcessDump& playingDump, DmxProcessDump& idleDump, float rate)
    : playingDump(&playingDump), idleDump(&idleDump), rate(rate)
{
    idleDump.addNode(*this);
}

// Does not unlink the movie; destruction is left to the list that holds it.
DotMatrixMovie::~DotMatrixMovie()
{
    destroyFrames();
}

void DotMatrixMovie::destroyFrames()
{
    for (Qv::s32 i = 0; i < frameCount; ++i)
        frames[i].~DotMatrixImage();
    gameAllocator.free(frames);
    frames = nullptr;
    frameCount = 0;
}

void DotMatrixMovie::update(float dt)
{
    position += rate * dt;
    if (loopCount != 0) {
        // Added in 64 bits because loopEnd can be the largest 32-bit value. With loopStart 2 and
        // loopEnd 5, end is 6 and position 6.5 becomes 2.5.
        const float end = float(Qv::s64(loopEnd) + 1);
        while (position >= end) {
            const float next = position - end + float(loopStart);
            if (!(next < position)) {
                // The jump would not move back (the loop starts at or after
                // its end): the loop is finished.
                loopCount = 0;
                break;
            }
            position = next;
            // Negative counts go down too; INT_MIN is held, since taking one off would overflow.
            if (loopCount != INT_MIN)
                --loopCount;
            if (loopCount == 0)
                break;
        }
    }
    // Strictly above: with 10 frames, position 10 still plays and shows frame 9. setPlaying
    // relinks the movie, so a walk over the playing list must take next before calling update.
    if (position > float(frameCount) && playing)
        setPlaying(false);
}

bool DotMatrixMovie::loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents*)
{
    destroyFrames();
    DotMatrixFileReader reader(stream, name);
    Qv::s32 n = 0;
    if (!reader.readU16(n))
        n = 0;
    const Qv::s64 fit = reader.bytesLeft() / frameHeadBytes;
    // With 10 bytes left at most 2 records can follow, which also bounds the allocation below.
    if (n > fit) {
        reader.noteDamage("frame count beyond the end of the file:", n);
        n = Qv::s32(fit);
    }
    if (n > 0) {
        frames = static_cast<DotMatrixImage*>(gameAllocator.allocate(Qv::s32(n * sizeof(DotMatrixImage))));
        for (Qv::s32 i = 0; i < n; ++i) {
            DotMatrixImage* frame = new (&frames[i]) DotMatrixImage();
            // A failed frame is not in frameCount, so destroyFrames would pass it over; it is
            // destroyed here instead.
            if (!frame->readRecord(reader)) {
                frame->~DotMatrixImage();
                break;
            }
            ++frameCount;
        }
    }
    position = 0;
    rate = std::fabs(rate);
    return true;
}

void DotMatrixMovie::loadableDestroy()
{
    Qv::fatalStop("a dot-matrix movie is destroyed only with its device");
}

void DotMatrixMovie::setPlaying(bool on)
{
    // playing tells which list holds the movie, so it changes together with the move. remNode has
    // to come before addNode, because both lists use the same two links.
    if (on == playing)
        return;
    (playing ? playingDump : idleDump)->remNode(*this);
    (on ? playingDump : idleDump)->addNode(*this);
    playing = on;
}

void DotMatrixMovie::playForward(int frame)
{
    position = float(frame);
    rate = std::fabs(rate);
    setPlaying(true);
}

void DotMatrixMovie::reset()
{
    position = 0;
    rate = std::fabs(rate);
}

void DotMatrixMovie::stop()
{
    setPlaying(false);
}

Qv::s32 DotMatrixMovie::currentFrameIndex() const
{
    if (frameCount <= 0)
        return -1;
    // Written as a negation so that NaN gives frame 0 as well; the test after it keeps the final
    // cast in range.
    if (!(position >= 1))
        return 0;
    if (position >= float(frameCount))
        return frameCount - 1;
    return Qv::s32(position);
}

const DotMatrixImage* DotMatrixMovie::currentFrame() const
{
    const Qv::s32 i = currentFrameIndex();
    return i < 0 ? nullptr : &frames[i];
}

void DotMatrixMovie::saveState(Qv::OutputStream& stream) const
{
    Qv::u8 flags = 0;
    if (playing)
        flags |= flagPlaying;
    if (position != 0)
        flags |= flagPosition;
    if (rate != 0)
        flags |= flagRate;
    // With loopCount 0 the loop range is not written and comes back as 0.
    if (loopCount != 0)
        flags |= flagLoop;
    stream.writeSafe(&flags, 1);
    if (flags & flagPosition)
        writeBe32(stream, floatBits(position));
    if (flags & flagRate)
        writeBe32(stream, floatBits(rate));
    if (flags & flagLoop) {
        writeBe32(stream, Qv::u32(loopStart));
        writeBe32(stream, Qv::u32(loopEnd));
        writeBe32(stream, Qv::u32(loopCount));
    }
}

bool DotMatrixMovie::readState(Qv::InputStream& stream, State& state)
{
    state = State();
    Qv::u8 flags = 0;
    if (stream.read(&flags, 1) != 1)
        return false;
    state.playing = (flags & flagPlaying) != 0;
    Qv::u32 v = 0;
    if (flags & flagPosition) {
        if (!readBe32(stream, v))
            return false;
        std::memcpy(&state.position, &v, 4);
    }
    if (flags & flagRate) {
        if (!readBe32(stream, v))
            return false;
        std::memcpy(&state.rate, &v, 4);
    }
    if (flags & flagLoop) {
        Qv::u32 start = 0, end = 0, count = 0;
        if (!readBe32(stream, start) || !readBe32(stream, end) || !readBe32(stream, count))
            return false;
        state.loopStart = Qv::s32(start);
        state.loopEnd = Qv::s32(end);
        state.loopCount = Qv::s32(count);
    }
    return true;
}

void DotMatrixMovie::applyState(const State& state)
{
    position = state.position;
    rate = state.rate;
    loopStart = state.loopStart;
    loopEnd = state.loopEnd;
    loopCount = state.loopCount;
    // playing is left to setPlaying, which needs the old value to find the list to unlink from.
    setPlaying(state.playing);
}

bool DotMatrixMovie::loadState(Qv::InputStream& stream)
{
    State state;
    if (!readState(stream, state))
        return false;
    applyState(state);
    return true;
}
