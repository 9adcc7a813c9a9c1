/*
 * Plays the mixed sound through one SDL device that pulls frames by callback. initialize_simple
 * brings up the subsystem, the event watch and the device in that order, and closeUnits takes them
 * down with the device first. The static flags record which parts are up, so either call can be
 * repeated. Once playback runs, renderMix fills the stream while handleInterruption pauses and
 * resumes the same rioUnit.
 */
#include "_linux/audio/audiooutput.h"

#include <SDL.h>

#include <type_traits>

#include "base/bigtime.h"
#include "base/format.h"
#include "base/log.h"
#include "base/system.h"
#include "xbox360/xaudio.h"

namespace Qv {
namespace Xbox360_ {
namespace XAudio {

u32 rioUnit = 0;
AudioNotifyHandler* audioNotifyHandler = nullptr;

namespace {

// SDL's record of an audio format: the type of the wanted format that
// SDL_OpenAudioDevice takes.
template<class F>
struct WantedFormatOf;
// Matches the third parameter of SDL's own function, const SDL_AudioSpec*, and strips the pointer
// and the const, which leaves SDL_AudioSpec.
template<class R, class A1, class A2, class A3, class... Rest>
struct WantedFormatOf<R (*)(A1, A2, A3, Rest...)> {
    using type = std::remove_cv_t<std::remove_pointer_t<A3>>;
};
using AudioFormat = WantedFormatOf<decltype(&SDL_OpenAudioDevice)>::type;

// Closes the output before the engine's other exit work.
constexpr s32 exitPriority = 900;

float s_sleepSeconds = 2.0f;
bool s_subsystemStarted = false;
bool s_watchAdded = false;
bool s_exitHookAdded = false;

void sleepSeconds(float seconds)
{
    if (seconds > 0.0f)
        sleep(BigTime(static_cast<s64>(double(seconds) * double(BigTime::ONE_SECOND))));
}

// SDL's lifecycle events stand for the interruptions of a phone's audio session.
int interruptionWatch(void* handler, SDL_Event* event)
{
    if (event->type == SDL_APP_WILLENTERBACKGROUND)
        static_cast<AudioNotifyHandler*>(handler)->handleInterruption(1);
    else if (event->type == SDL_APP_DIDENTERFOREGROUND)
        static_cast<AudioNotifyHandler*>(handler)->handleInterruption(0);
    return 1;
}

void closeAtExit(void*)
{
    closeUnits();
}

} // namespace

void initialize_simple(float sleepSeconds_)
{
    s_sleepSeconds = sleepSeconds_;
    // The hook is registered before anything can fail, and only once: closeUnits leaves this flag
    // set because the registration itself stays in place.
    if (!s_exitHookAdded) {
        addAtExit(closeAtExit, nullptr, exitPriority);
        s_exitHookAdded = true;
    }
    if (!s_subsystemStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (log_audio.isLogging(LogWarning))
                log_audio.log_(LogWarning, "audio output: SDL audio does not start (%n); no sound",
                               SDL_GetError());
            // Neither the watch nor the device has been set up at this point, and the flag stays
            // false, so a later call tries the subsystem again.
            return;
        }
        s_subsystemStarted = true;
    }
    if (!audioNotifyHandler) {
        static AudioNotifyHandler handler;
        audioNotifyHandler = &handler;
    }
    if (!s_watchAdded) {
        SDL_AddEventWatch(interruptionWatch, audioNotifyHandler);
        s_watchAdded = true;
    }
    // SDL opens a device paused, so renderMix is not called until the unpause that follows the
    // sleep.
    createUnits();
    sleepSeconds(s_sleepSeconds);
    if (rioUnit)
        SDL_PauseAudioDevice(rioUnit, 0);
}

void createUnits()
{
    if (rioUnit) {
        SDL_CloseAudioDevice(rioUnit);
        rioUnit = 0;
    }
    AudioFormat wanted;
    SDL_zero(wanted);
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 256;
    wanted.callback = renderMix;
    wanted.userdata = nullptr;
    AudioFormat obtained;
    rioUnit = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (!rioUnit && log_audio.isLogging(LogWarning))
        log_audio.log_(LogWarning, "audio output: no audio device (%n); no sound", SDL_GetError());
}

void closeUnits()
{
    // The device goes first, because its callback must have ended before the audio subsystem shuts
    // down.
    if (rioUnit) {
        SDL_CloseAudioDevice(rioUnit);
        rioUnit = 0;
    }
    if (s_watchAdded) {
        // SDL removes a watch only when the function and the user pointer both match those it was
        // added with.
        SDL_DelEventWatch(interruptionWatch, audioNotifyHandler);
        s_watchAdded = false;
    }
    if (s_subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_subsystemStarted = false;
    }
}

void renderMix(void*, u8* stream, int length)
{
    renderPieces(stream, length, mixChannels);
}

void renderPieces(u8* stream, s32 length, MixFunction mixer)
{
    static s16 channelBuffer[2 * channelBufferFrames];
    static s32 mixBuffer[2 * mixBufferFrames];
    s16* out = reinterpret_cast<s16*>(stream);
    // A frame is 4 bytes, two s16 samples. With pieces of 512 frames, a length of 5000 gives 1250
    // frames, mixed as 512, 512 and 226.
    for (s32 frames = length / 4; frames > 0;) {
        const s32 n = frames < mixBufferFrames ? frames : mixBufferFrames;
        mixer(out, n, channelBuffer, mixBuffer);
        out += 2 * n;
        frames -= n;
    }
}

void AudioNotifyHandler::handleInterruption(s32 type)
{
    // Only the low byte counts, so 0x101 acts as 1.
    switch (type & 0xFF) {
    case 1:
        if (rioUnit)
            SDL_PauseAudioDevice(rioUnit, 1);
        break;
    case 0:
        // Nothing to reactivate on this platform: SDL has no audio session.
        sleepSeconds(s_sleepSeconds);
        if (rioUnit)
            SDL_PauseAudioDevice(rioUnit, 0);
        break;
    default:
        break;
    }
}

} // namespace XAudio
} // namespace Xbox360_
} // namespace Qv
