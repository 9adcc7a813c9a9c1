#pragma once
// The audio output on Linux: an SDL2 audio device pulls 16-bit interleaved
// stereo frames at 44100 Hz from renderMix, which fills them with the
// software mixer (xbox360/xaudio.h). The output starts once, when the sound
// manager initialises, and runs for the whole life of the process; SDL's
// background and foreground events (where SDL sends them) stop and restart
// it, and the voices keep their state meanwhile.
//
// No audio device, or SDL's audio failing, is never a failure: one log line,
// and the game runs silent.
#include "base/qvtypes.h"

namespace Qv {
namespace Xbox360_ {
namespace XAudio {

// The SDL audio device that plays the mix; 0 while none is open.
extern u32 rioUnit;

// Starts the output: SDL's audio subsystem, the interruption handler (an SDL
// event watch; the display layer pumps the events), the device (createUnits),
// a pause of sleepSeconds, then playback. Closed again at engine shutdown.
void initialize_simple(float sleepSeconds = 2.0f);
// Opens the device into rioUnit, paused: 44100 Hz, signed 16-bit samples in
// the machine's byte order, two channels, periods of 256 frames (the nearest
// to 5 ms), renderMix as the callback. Nothing may differ: SDL converts for a
// device that does. A device already open is closed first.
void createUnits();
// Closes the device, removes the interruption handler and ends SDL's audio
// subsystem (engine shutdown; tests between cases).
void closeUnits();

// SDL's audio callback: renderPieces with the mixer.
void renderMix(void* userData, u8* stream, int length);

using MixFunction = void (*)(s16* output, s32 n, s16* channelBuffer, s32* mixBuffer);
// Fills length / 4 stereo frames (rounded down) in pieces of at most 512
// frames, each by the mixer writing straight into the stream, with the two
// static work buffers. Runs on the audio thread only (never twice at once).
void renderPieces(u8* stream, s32 length, MixFunction mixer);

// The interruption observer: type 1 (began) stops the device; type 0 (ended)
// reactivates the output, sleeps and starts the device, also when no "began"
// came first. Other types do nothing.
class AudioNotifyHandler {
public:
    void handleInterruption(s32 type);
};

// Created by the first initialize_simple; kept for the whole run.
extern AudioNotifyHandler* audioNotifyHandler;

} // namespace XAudio
} // namespace Xbox360_
} // namespace Qv
