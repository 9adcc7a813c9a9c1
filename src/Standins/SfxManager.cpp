/*
 * Turns sound names into wave indices by probing a file system, and hands out music voices that
 * carry state without sounding. addWave and loadWave both go through resolve, which yields a full
 * path, and registerWave, which yields its index in m_Waves; getWavePath and playMusic take that
 * index. The manager owns the voices in m_Voices, while an SfxInstance holds just a bare pointer
 * to one. Handles must therefore not be used after reset or the manager's destruction.
 */
#include "Standins/SfxManager.h"

#include "Standins/StandinCalls.h"
#include "base/filesystem.h"
#include "base/format.h"

SfxManager sfxManager;

namespace {

// Builds the record of an operation with one number: "playMusic" and 3 give "SfxManager::playMusic
// 3".
void recordTyped(const char* operation, int value)
{
    Qv::String call;
    call.format("SfxManager::%n %n", Qv::PureString(operation), Qv::fs32(value));
    Standins::recordCall(call);
}

Qv::PureString withoutSuffix(const Qv::PureString& name, const char* suffix)
{
    const Qv::PureString s(suffix);
    return name.endsWith(s) ? name.sub(0, name.length() - s.length()) : name;
}

} // namespace

void SfxManager::addSearchPath(const Qv::PureString& path)
{
    // A path already in the list is left where it is, so its first position decides its turn in
    // resolve.
    for (const Qv::String& p : m_SearchPaths)
        if (p == path)
            return;
    m_SearchPaths.add(Qv::String(path));
}

void SfxManager::removeSearchPath(const Qv::PureString& path)
{
    for (Qv::s32 i = 0; i < m_SearchPaths.getCount(); ++i)
        if (m_SearchPaths[i] == path) {
            // addSearchPath keeps the paths unique, so one removal is enough, and returning here
            // avoids walking on over shifted elements.
            m_SearchPaths.removeAt(i);
            return;
        }
}

bool SfxManager::resolve(const Qv::PureString& name, int style, Qv::FileSystem& fileSystem, Qv::String& path) const
{
    // The order matters: "drum.xma.wav" loses ".wav", then ".xma", and becomes "drum". Stripping
    // ".xma" first would leave "drum.xma".
    const Qv::PureString base = withoutSuffix(withoutSuffix(name, ".wav"), ".xma");
    static const char* const extensions[] = {".ogg", ".wav", ".xma.wav"};
    const Qv::PureString package(style == StyleInterface ? "gui_sfx.qvp|" : "sfx.qvp|");
    // Two places are added to the search paths: the bare name at 0 and the package at the end.
    // With two paths there are four places, and 1 and 2 map to m_SearchPaths[0] and [1].
    const Qv::s32 places = m_SearchPaths.getCount() + 2;
    for (Qv::s32 place = 0; place < places; ++place) {
        Qv::PureString prefix;
        if (place > 0)
            prefix = place <= m_SearchPaths.getCount() ? Qv::PureString(m_SearchPaths[place - 1]) : package;
        for (const char* extension : extensions) {
            // Nothing is put between prefix and name, so a search path must bring its own closing
            // separator, as the package prefix does with "|".
            path.format("%n%n%n", prefix, base, Qv::PureString(extension));
            if (fileSystem.exists(path))
                return true;
        }
    }
    // path still holds the last candidate tried; it is emptied so that a failed search leaves no
    // plausible name behind.
    path.clear();
    return false;
}

// One full path has one index. Entries are appended and are removed only by reset, so an index
// stays valid until then.
int SfxManager::registerWave(const Qv::PureString& path)
{
    const int known = findWave(path);
    if (known >= 0)
        return known;
    m_Waves.add(Qv::String(path));
    return m_Waves.getCount() - 1;
}

int SfxManager::addWave(const Qv::PureString& name, int style, int fallback)
{
    Qv::String call;
    call.format("SfxManager::addWave %n", name);
    Standins::recordCall(call);
    Qv::String path;
    // The global file system is dereferenced here, so it must be set before the first addWave.
    // fallback is returned as given, without a check that it is a registered index.
    if (!resolve(name, style, *Qv::fileSystem, path))
        return fallback;
    return registerWave(path);
}

int SfxManager::loadWave(const Qv::PureString& name, Qv::FileSystem& fileSystem, int style)
{
    Qv::String call;
    call.format("SfxManager::loadWave %n", name);
    Standins::recordCall(call);
    Qv::String path;
    if (!resolve(name, style, fileSystem, path))
        return -1;
    return registerWave(path);
}

int SfxManager::findWave(const Qv::PureString& fullPath) const
{
    for (Qv::s32 i = 0; i < m_Waves.getCount(); ++i)
        if (m_Waves[i] == fullPath)
            return i;
    return -1;
}

Qv::PureString SfxManager::getWavePath(int wave) const
{
    return wave >= 0 && wave < m_Waves.getCount() ? Qv::PureString(m_Waves[wave]) : Qv::PureString();
}

SfxInstance SfxManager::playMusic(int wave)
{
    // Recorded before the checks, so a request that starts no voice still shows up among the
    // calls.
    recordTyped("playMusic", wave);
    if (wave < 0 || m_VoicesDisabled)
        return SfxInstance();
    auto* voice = new SfxVoice;
    voice->wave = wave;
    // The list owns the voice from here on; stopping it or releasing its handle does not free it.
    m_Voices.add(voice);
    return SfxInstance(voice);
}

SfxManager::~SfxManager()
{
    for (SfxVoice* voice : m_Voices)
        delete voice;
}

void SfxInstance::FadeTo(float volume, float rate, bool stopAtTarget)
{
    if (!m_Voice)
        return;
    // Only the request is stored. The voice still counts as playing, even with stopAtTarget, until
    // Stop is called.
    m_Voice->targetVolume = volume;
    m_Voice->fadeRate = rate;
    m_Voice->stopAtTarget = stopAtTarget;
    Qv::String call;
    // The volume is written as a whole percentage, cut off rather than rounded: wave 3 to 0.5 with
    // a stop gives "SfxInstance::FadeTo 3 50 stop".
    call.format("SfxInstance::FadeTo %n %n%n", Qv::fs32(m_Voice->wave), Qv::fs32(int(volume * 100.0f)),
                Qv::PureString(stopAtTarget ? " stop" : ""));
    Standins::recordCall(call);
}

void SfxInstance::Stop()
{
    if (!m_Voice)
        return;
    // The voice object stays in the manager's list, so the handle remains valid and can still
    // report its wave.
    m_Voice->playing = false;
    Qv::String call;
    call.format("SfxInstance::Stop %n", Qv::fs32(m_Voice->wave));
    Standins::recordCall(call);
}

void SfxManager::pauseAllByType(int type)
{
    // The by-type operations are only recorded; they leave the playing flag of the voices as it
    // is.
    recordTyped("pauseAllByType", type);
}

void SfxManager::resumeAllByType(int type)
{
    recordTyped("resumeAllByType", type);
}

void SfxManager::killAllByType(int type)
{
    recordTyped("killAllByType", type);
}

void SfxManager::setZoruzozPitch(float pitch)
{
    m_ZoruzozPitch = pitch;
    Qv::String call;
    call.format("SfxManager::setZoruzozPitch %n", Qv::ffloat(pitch));
    Standins::recordCall(call);
}

// Numbering of waves starts again at 0 afterwards, so indices obtained earlier must be fetched
// anew, and handles still held must be released, as their voices are deleted here.
void SfxManager::reset()
{
    m_SearchPaths.removeAll();
    m_Waves.removeAll();
    for (SfxVoice* voice : m_Voices)
        delete voice;
    m_Voices.removeAll();
    m_VoicesDisabled = false;
    m_ZoruzozPitch = 1.0f;
}
