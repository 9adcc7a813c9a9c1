// wavgen: writes a WAV file of tones from a small text description (the
// sounds of our sample tables and the audio fixtures).
//
// One item per line, '#' starts a comment:
//   rate HZ                 frames per second (default 44100)
//   channels 1|2            (default 1)
//   pan POSITION            where the following tones sound in stereo: -1
//                           left only, 0 both (the default), 1 right only
//   format pcm16|adpcm      16-bit PCM or MS ADPCM (default pcm16)
//   blockalign BYTES        MS ADPCM block size (default 1024)
//   tone HZ SECONDS LEVEL [DECAY]
//                           a sine of that frequency and level (0 to 1), with
//                           5 ms fades at both ends; DECAY (per second) lets
//                           it die away exponentially
//   silence SECONDS
//   loop START END          a sample loop over those frames ("smpl" chunk)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "textdescription.h"
#include "wavwriter.h"

namespace {

void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: wavgen INPUT.txt OUTPUT.wav\n"
                 "\n"
                 "Writes the WAV file described by INPUT, one item per line ('#' starts a comment):\n"
                 "  rate HZ                          frames per second (8000 to 96000, default 44100)\n"
                 "  channels 1|2                     (default 1)\n"
                 "  pan POSITION                     -1 left to 1 right, for the following tones (default 0)\n"
                 "  format pcm16|adpcm               16-bit PCM or MS ADPCM (default pcm16)\n"
                 "  blockalign BYTES                 MS ADPCM block size (64 to 8192, default 1024)\n"
                 "  tone HZ SECONDS LEVEL [DECAY]    a sine, LEVEL 0 to 1, DECAY per second\n"
                 "  silence SECONDS\n"
                 "  loop START END                   a sample loop over those frames\n"
                 "Exit status: 0 done, 1 bad input, 2 bad usage.\n");
}

const double pi = 3.14159265358979323846;

// Appends one tone to the interleaved samples, built frame by frame as sine times level times
// envelope, where the envelope is the decay multiplied by the two fades. It relies on the ranges
// main has checked: with level at most 1 and decay not negative, value stays within -1 to 1 and
// the result fits 16 bits. Each call starts its sine at phase zero.
void addTone(WavTool::Sound& sound, double frequency, double seconds, double level, double decay, double pan)
{
    // Pan only lowers the side it moves away from, and the other side keeps its full level: pan
    // 0.5 gives gains 0.5 and 1, pan -1 gives 1 and 0. In mono both gains stay 1, so pan has no
    // effect.
    const double gains[2] = {sound.channels == 2 && pan > 0 ? 1.0 - pan : 1.0,
                             sound.channels == 2 && pan < 0 ? 1.0 + pan : 1.0};
    const long frames = std::lround(seconds * sound.sampleRate);
    const double fade = 0.005 * sound.sampleRate;
    for (long i = 0; i < frames; ++i) {
        double envelope = std::exp(-decay * double(i) / sound.sampleRate);
        // The first and the last frame get a factor of 0, so that tones meet each other and
        // silence without a click. At 8000 frames per second a fade spans 40 frames. In a tone
        // shorter than two fades both factors apply to the same frames, and it never reaches its
        // full level.
        if (i < fade)
            envelope *= double(i) / fade;
        if (frames - 1 - i < fade)
            envelope *= double(frames - 1 - i) / fade;
        const double value = level * envelope * std::sin(2.0 * pi * frequency * double(i) / sound.sampleRate);
        for (int c = 0; c < sound.channels; ++c)
            sound.samples.push_back(std::int16_t(std::lround(value * gains[c] * 32767.0)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream in;
    // Status 0 means that help was printed, so it ends the program too; only -1 lets it go on.
    if (const int status = TextDescription::openInput(argc, argv, "wavgen", printUsage, in); status >= 0)
        return status;
    WavTool::Sound sound;
    double pan = 0.0;
    bool anySound = false;
    std::istringstream words;
    std::string kind;
    int lineNumber = 0;
    while (TextDescription::nextItem(in, words, kind, lineNumber)) {
        // Stays false for a keyword that no branch below handles, which leads to the error report
        // at the end of the loop body.
        bool ok = false;
        // The layout must be fixed before the first sample.
        const bool layout = kind == "rate" || kind == "channels" || kind == "format" || kind == "blockalign";
        // Tones and silences become samples as soon as they are read, using the rate and channel
        // count of that moment. A later change would leave the earlier samples with the wrong
        // length or interleaving.
        if (layout && anySound) {
            std::fprintf(stderr, "wavgen: %s:%d: '%s' after the first tone\n", argv[1], lineNumber, kind.c_str());
            return 1;
        }
        if (kind == "rate") {
            ok = bool(words >> sound.sampleRate) && sound.sampleRate >= 8000 && sound.sampleRate <= 96000;
        } else if (kind == "channels") {
            ok = bool(words >> sound.channels) && (sound.channels == 1 || sound.channels == 2);
        } else if (kind == "format") {
            std::string format;
            ok = bool(words >> format) && (format == "pcm16" || format == "adpcm");
            sound.adpcm = format == "adpcm";
        } else if (kind == "pan") {
            ok = bool(words >> pan) && pan >= -1.0 && pan <= 1.0;
        } else if (kind == "blockalign") {
            // The lower limit leaves room for codes behind the block header, which takes 7 bytes
            // per channel: a stereo block of 64 bytes has 50 left and holds 52 frames.
            ok = bool(words >> sound.blockAlign) && sound.blockAlign >= 64 && sound.blockAlign <= 8192;
        } else if (kind == "tone") {
            double frequency = 0, seconds = 0, level = 0, decay = 0;
            ok = bool(words >> frequency >> seconds >> level) && frequency > 0 && seconds > 0 && seconds <= 60 &&
                 level >= 0 && level <= 1;
            // A failed read is accepted only if it ran into the end of the line, as it does when
            // DECAY is left out; decay then keeps its 0. A word such as "slow" stops the read
            // earlier and makes the item bad.
            if (ok && !(words >> decay) && !words.eof())
                ok = false;
            ok = ok && decay >= 0;
            if (ok)
                addTone(sound, frequency, seconds, level, decay, pan);
            anySound = anySound || ok;
        } else if (kind == "silence") {
            double seconds = 0;
            ok = bool(words >> seconds) && seconds > 0 && seconds <= 60;
            // The new size counts values, not frames: half a second at 44100 in stereo adds 22050
            // * 2 zeros.
            if (ok)
                sound.samples.resize(sound.samples.size() +
                                         size_t(std::lround(seconds * sound.sampleRate)) * size_t(sound.channels),
                                     0);
            anySound = anySound || ok;
        } else if (kind == "loop") {
            WavTool::Loop loop;
            // Only the order of the two ends can be checked here, since a loop may be listed
            // before the tones it covers. The length check follows after the last item.
            ok = bool(words >> loop.start >> loop.end) && loop.start <= loop.end;
            if (ok)
                sound.loops.push_back(loop);
        }
        std::string rest;
        // After a good item one more word is tried, and finding one makes the line bad, as in
        // "silence 2 3". The item may already have added samples by then, but the program ends
        // without writing them.
        if (!ok || (words.clear(), words >> rest)) {
            const bool known = layout || kind == "pan" || kind == "tone" || kind == "silence" || kind == "loop";
            return TextDescription::badLine("wavgen", argv[1], lineNumber,
                                            known ? "bad values for the " + kind + " item"
                                                  : "unknown keyword '" + kind +
                                                        "' (rate, channels, pan, format, blockalign, tone, "
                                                        "silence or loop)");
        }
    }
    // Every item adds whole frames, so the division is exact. The count can be 0 even after a
    // tone, if its length rounds to no frames; ruling that out also keeps frames - 1 below from
    // wrapping around.
    const size_t frames = sound.samples.size() / size_t(sound.channels);
    if (frames == 0) {
        std::fprintf(stderr, "wavgen: %s: no tone or silence\n", argv[1]);
        return 1;
    }
    for (const WavTool::Loop& loop : sound.loops) {
        // END is itself part of the loop: with 100 frames, 99 is accepted and 100 is refused.
        if (loop.end >= frames) {
            std::fprintf(stderr, "wavgen: %s: loop end %u is past the last frame %zu\n", argv[1], loop.end, frames - 1);
            return 1;
        }
    }
    // OUTPUT is first opened here, so bad input leaves an existing file as it was.
    if (!WavTool::saveBytes(WavTool::writeWav(sound), argv[2])) {
        std::fprintf(stderr, "wavgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
