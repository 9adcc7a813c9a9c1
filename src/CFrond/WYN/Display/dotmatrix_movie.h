#pragma once
// A dot-matrix movie: full images shown one after another at a rate in
// frames per second, with an optional loop range repeated a number of
// times. The device advances the playing movies every frame; the movie
// never draws itself.
//
// Movie file: an unsigned 16-bit little-endian frame count, then that many
// plain image records (width, height, width*height/4 bytes of dots).
#include "base/loadable.h"
#include "dotmatrix_misc.h"

namespace Qv {
class OutputStream;
}

class DotMatrixImage;

class DotMatrixMovie : public DmxProcessable, public Qv::Loadable {
public:
    // The playback state as the stored table state holds it.
    struct State {
        bool playing = false;
        float position = 0;
        float rate = 0;
        Qv::s32 loopStart = 0;
        Qv::s32 loopEnd = 0;
        Qv::s32 loopCount = 0;
    };

    // Stopped, at position 0, with the rate; joins the idle list.
    DotMatrixMovie(DmxProcessDump& playingDump, DmxProcessDump& idleDump, float rate);
    // Destroys the frame images; their block goes back to the game allocator.
    ~DotMatrixMovie() override;

    // position += rate * dt, then the loop jumps back while loopCount is not
    // 0 and the position reached loopEnd + 1 (each jump takes one off the
    // count; a negative count loops for ever, a jump that would not move the
    // position back ends the loop). Past the last frame the movie stops
    // itself, keeping its position.
    void update(float dt) override;

    // Reads the movie file; always true. A short or damaged file is logged
    // with its name and keeps the frames read whole. Position 0 and the rate
    // made positive.
    bool loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents* events) override;
    // Display resources go only with their device: the fatal stop.
    void loadableDestroy() override;

    // Plays on from the frame (position set to it, rate made positive).
    void playForward(int frame);
    // Position 0, rate made positive; the playing state stays.
    void reset();
    // Moves a playing movie to the idle list.
    void stop();

    // The frame shown: floor(position) limited to 0 .. frameCount - 1, or -1
    // for a movie without frames.
    Qv::s32 currentFrameIndex() const;
    // That frame's image, or null for a movie without frames.
    const DotMatrixImage* currentFrame() const;

    // The state record: a flags byte (bit 0 playing, bit 1 position not 0,
    // bit 2 rate not 0, bit 3 loopCount not 0), then big-endian 4-byte
    // position, rate, loopStart, loopEnd and loopCount, each when its flag
    // says (the loop fields with bit 3).
    void saveState(Qv::OutputStream& stream) const;
    // Reads one record and applies it; false (the movie unchanged) when the
    // stream ends inside it.
    bool loadState(Qv::InputStream& stream);
    // The two halves of loadState: fields that are absent come back as 0.
    static bool readState(Qv::InputStream& stream, State& state);
    void applyState(const State& state);

    DmxProcessDump* playingDump;
    DmxProcessDump* idleDump;
    bool playing = false;
    DotMatrixImage* frames = nullptr;
    Qv::s32 frameCount = 0;
    float position = 0;
    float rate;
    Qv::s32 loopStart = 0;
    Qv::s32 loopEnd = 0;
    Qv::s32 loopCount = 0;

private:
    void setPlaying(bool on);
    void destroyFrames();
};
