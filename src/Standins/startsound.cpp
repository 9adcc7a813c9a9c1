/*
 * Plays one wave of a table package on a voice that lives as long as the program. The sound and
 * the voice are statics, because playback runs on after playStartSound returns. The first sound
 * that loads also registers an exit handler, which sleeps in short steps until the voice falls
 * silent.
 */
#include "Standins/startsound.h"

#include "_linux/audio/audiooutput.h"
#include "audio/simplewav.h"
#include "base/bigtime.h"
#include "base/embeddedstring.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/system.h"
#include "xbox360/xaudio.h"

namespace {

// Before the audio output closes at shutdown.
constexpr Qv::s32 waitPriority = 800;

Qv::LoadableSimpleWav s_sound;
Qv::Xbox360_::XAudio::SourceVoice s_voice;
bool s_waitAdded = false;

void waitForTheSound(void*)
{
    if (!Qv::Xbox360_::XAudio::rioUnit || s_sound.m_sampleRate <= 0)
        return;
    // Multiplying before dividing keeps part seconds: 24000 frames at 48000 per second give half
    // of ONE_SECOND. The limit ends the wait even if the voice keeps reporting that it plays.
    const Qv::s64 limit = Qv::s64(s_sound.m_frameCount) * Qv::BigTime::ONE_SECOND / s_sound.m_sampleRate;
    const Qv::BigTime step = Qv::BigTime::fromMilliseconds(10);
    for (Qv::s64 waited = 0; waited < limit && s_voice.isPlaying(); waited += step.getValue())
        Qv::sleep(step);
}

} // namespace

void playStartSound(const Qv::PureString& package)
{
    Qv::EmbeddedString<512> name;
    name.format("%n|start.wav", package);
    Qv::InputStream* stream = Qv::fileSystem->eopen(name);
    if (!stream) {
        if (Qv::log_audio.isLogging(Qv::LogWarning))
            Qv::log_audio.log_(Qv::LogWarning, "no start sound %n", name.view());
        return;
    }
    s_sound.loadableLoad(name, *stream, nullptr);
    Qv::fileSystem->close(*stream);
    s_voice.destroy();
    s_voice.initialize(s_sound);
    s_voice.submit(s_sound, false);
    s_voice.start();
    if (!s_waitAdded) {
        Qv::addAtExit(waitForTheSound, nullptr, waitPriority);
        s_waitAdded = true;
    }
}
