/*
 * Plays sound waves on a fixed pool of voices. Waves live in slots whose index is the Sfx value
 * callers keep; play_ finds a free voice for a wave, starts it and returns a counted handle, and
 * process must run regularly to move fades and give finished voices back. A voice is given out
 * again only when its playback is over, no handle holds it and it is not paused by type. The pool
 * is split by index into ordinary voices, then reserved ones, then those kept for music. Waves are
 * freed only after the voices playing them have been stopped.
 */
#include "sfx_manager.h"

#include "game_flow.h"
#include "_linux/audio/audiooutput.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/loadrepository.h"

SfxManager sfxManager;

namespace {

SfxManager* currentManager = nullptr;
// Shared by all managers and read in initialize, so it has to be set before that call to have an
// effect there.
SfxManager::VolumeSource s_VolumeSource = nullptr;

Qv::PureString withoutSuffix(const Qv::PureString& name, const char* suffix)
{
    const Qv::PureString s(suffix);
    return name.endsWith(s) ? name.sub(0, name.length() - s.length()) : name;
}

} // namespace

// ---------------------------------------------------------------------------
// Handles

SfxInstance::SfxInstance(SfxSourceVoiceNode* node) : m_node(node)
{
    if (m_node)
        ++m_node->handles;
}

// Assigning a handle to itself is harmless: the count goes from 1 to 2 and back to 1.
SfxInstance& SfxInstance::operator=(const SfxInstance& other)
{
    // The new use is taken before the old one is released.
    SfxSourceVoiceNode* old = m_node;
    m_node = other.m_node;
    if (m_node)
        ++m_node->handles;
    if (old)
        --old->handles;
    return *this;
}

SfxInstance::~SfxInstance()
{
    release();
}

// Stopping keeps the handle's use, so the voice is not given to another sound until the handle is
// released.
void SfxInstance::stop()
{
    if (!m_node)
        return;
    m_node->voice.stop();
    m_node->m_stoppedByOwner = 1;
}

// Gives up the use without stopping the sound, which plays on to its end; the voice becomes free
// after that.
void SfxInstance::release()
{
    if (m_node)
        --m_node->handles;
    m_node = nullptr;
}

// ---------------------------------------------------------------------------
// The manager

SfxManager::SfxManager() = default;

SfxManager::~SfxManager()
{
    destroyVoices();
}

SfxManager& SfxManager::current()
{
    return currentManager ? *currentManager : sfxManager;
}

void SfxManager::setCurrent(SfxManager* manager)
{
    currentManager = manager;
}

// Handles point straight into m_Voices, so they must be released before the array is deleted; a
// later release would write to freed memory.
void SfxManager::destroyVoices()
{
    for (int i = 0; i < m_VoiceCount; ++i)
        m_Voices[i].voice.stop();
    delete[] m_Voices;
    m_Voices = nullptr;
    m_VoiceCount = 0;
}

// May be called again: the old voices go first, while loaded waves and search paths stay. With 32
// voices, 2 for music and 4 reserved, ordinary sounds use 0 to 25, reserved ones 26 to 29, and 30
// and 31 are left to music. A negative voice count gives an empty pool.
void SfxManager::initialize(int voices, int musicReserved, int reserved, bool startAudio)
{
    destroyVoices();
    m_MusicReserved = musicReserved;
    m_Reserved = reserved;
    m_VoicesDisabled = false;
    if (startAudio)
        Qv::Xbox360_::XAudio::initialize_simple();
    m_Voices = new SfxSourceVoiceNode[voices > 0 ? voices : 0];
    m_VoiceCount = voices > 0 ? voices : 0;
    for (int i = 0; i < m_VoiceCount; ++i)
        m_Voices[i].m_pitch = 1.0f;
    for (float& level : m_Volume)
        level = 1.0f;
    m_MusicFade = 1.0f;
    m_MusicFadeRate = 0.0f;
    m_MusicFadeTarget = 1.0f;
    m_ZoruzozPitch = 1.0f;
    float levels[3] = {1.0f, 1.0f, 1.0f};
    // The levels count only when the source returns true; otherwise all three types stay at 1.0.
    if (s_VolumeSource && s_VolumeSource(levels))
        for (int type = 0; type < 3; ++type)
            if (levels[type] != m_Volume[type])
                setVolume(type, levels[type]);
}

SfxManager::VolumeSource SfxManager::setVolumeSource(VolumeSource source)
{
    const VolumeSource previous = s_VolumeSource;
    s_VolumeSource = source;
    return previous;
}

// The path is put directly in front of the file name, so it must bring its own ending separator.
// The order of adding is the order of searching, and a path already present keeps its place.
void SfxManager::addSearchPath(const Qv::PureString& path)
{
    for (const Qv::String& p : m_SearchPaths)
        if (p == path)
            return;
    m_SearchPaths.add(Qv::String(path));
}

void SfxManager::removeSearchPath(const Qv::PureString& path)
{
    for (Qv::s32 i = 0; i < m_SearchPaths.getCount(); ++i)
        if (m_SearchPaths[i] == path) {
            m_SearchPaths.removeAt(i);
            return;
        }
}

bool SfxManager::resolve(const Qv::PureString& name, int style, Qv::FileSystem& fileSystem, Qv::String& path) const
{
    // ".wav" has to go first: "a.xma.wav" becomes "a.xma" and then "a". In the other order ".xma"
    // would remain.
    const Qv::PureString base = withoutSuffix(withoutSuffix(name, ".wav"), ".xma");
    static const char* const extensions[] = {".ogg", ".wav", ".xma.wav"};
    const Qv::PureString package(style == StyleInterface ? "gui_sfx.qvp|" : "sfx.qvp|");
    const Qv::s32 places = m_SearchPaths.getCount() + 2;
    // Place 0 is the bare name, the next ones are the search paths and the last is the package for
    // the style. All three extensions are tried in one place before the next, so a .wav in an
    // early place wins over an .ogg in a later one.
    for (Qv::s32 place = 0; place < places; ++place) {
        Qv::PureString prefix;
        if (place > 0)
            prefix = place <= m_SearchPaths.getCount() ? Qv::PureString(m_SearchPaths[place - 1]) : package;
        for (const char* extension : extensions) {
            path.format("%n%n%n", prefix, base, Qv::PureString(extension));
            if (fileSystem.exists(path))
                return true;
        }
    }
    path.clear();
    return false;
}

// An empty path marks a free slot. Slots are reused but not removed one by one, because the
// indices of the others are in callers' hands.
int SfxManager::takeNode(const Qv::PureString& path, int style)
{
    int index = -1;
    for (Qv::s32 i = 0; i < m_Waves.getCount() && index < 0; ++i)
        if (m_Waves[i].path.length() == 0)
            index = i;
    if (index < 0) {
        m_Waves.add();
        index = m_Waves.getCount() - 1;
    }
    WaveNode& node = m_Waves[index];
    node.path = Qv::String(path);
    node.style = style;
    node.isOgg = path.endsWith(Qv::PureString(".ogg"));
    return index;
}

// Hands the wave to the load repository, the manager's own if set, else the game flow's. The slot
// has its path at once, so asking again for the same file returns the same index; play_ returns an
// empty handle as long as the wave has no data.
int SfxManager::addWave(const Qv::PureString& name, int style, int fallback)
{
    Qv::String path;
    if (!resolve(name, style, *Qv::fileSystem, path))
        return fallback;
    const int known = findWave(path);
    if (known >= 0)
        return known;
    const int index = takeNode(path, style);
    WaveNode& node = m_Waves[index];
    Qv::LoadRepository& repository = m_Repository ? *m_Repository : gameFlow.getLoadRepository();
    if (node.isOgg)
        repository.add(Qv::ConstString(path), node.ogg);
    else
        repository.add(Qv::ConstString(path), node.wav);
    return index;
}

int SfxManager::loadWave(const Qv::PureString& name, Qv::FileSystem& fileSystem, int style)
{
    Qv::String path;
    if (!resolve(name, style, fileSystem, path))
        return -1;
    const int known = findWave(path);
    if (known >= 0)
        return known;
    // Opened before a slot is taken, so a file that cannot be opened leaves no slot behind.
    Qv::InputStream* stream = fileSystem.eopen(path);
    if (!stream)
        return -1;
    const int index = takeNode(path, style);
    WaveNode& node = m_Waves[index];
    // A file that is refused is logged by name and stays silent.
    if (node.isOgg)
        node.ogg.loadableLoad(path, *stream, nullptr);
    else
        node.wav.loadableLoad(path, *stream, nullptr);
    fileSystem.close(*stream);
    return index;
}

int SfxManager::findWave(const Qv::PureString& fullPath) const
{
    // Free slots have an empty path, so an empty search would otherwise match one of them.
    if (fullPath.isEmpty())
        return -1;
    for (Qv::s32 i = 0; i < m_Waves.getCount(); ++i)
        if (m_Waves[i].path == fullPath)
            return i;
    return -1;
}

Qv::PureString SfxManager::getWavePath(int wave) const
{
    return wave >= 0 && wave < m_Waves.getCount() ? Qv::PureString(m_Waves[wave].path) : Qv::PureString();
}

// Voices still using the wave are stopped before its data is freed. Their handle counts stay, so
// owners can release as usual. Slots are shared by path without a count: destroying one ends the
// wave for everyone who asked for that file.
void SfxManager::destroyWave(Sfx wave)
{
    if (wave < 0 || wave >= m_Waves.getCount())
        return;
    for (int i = 0; i < m_VoiceCount; ++i) {
        SfxSourceVoiceNode& node = m_Voices[i];
        if (node.m_sound == wave && node.type != VoiceNone) {
            node.voice.stop();
            node.voice.destroy();
            node.type = VoiceNone;
            node.pausedByType = false;
        }
    }
    WaveNode& node = m_Waves[wave];
    node.path.clear();
    node.wav.destroy();
    node.ogg.destroy();
}

void SfxManager::cleanupNonGui()
{
    for (Qv::s32 i = 0; i < m_Waves.getCount(); ++i) {
        if (m_Waves[i].path.length() == 0 || m_Waves[i].style == StyleInterface)
            continue;
        bool used = false;
        // m_sound keeps its value after a sound ends, so the voice's state decides whether it
        // still matters. A finished sound holds its wave until process has set the voice's type to
        // VoiceNone.
        for (int v = 0; v < m_VoiceCount && !used; ++v)
            used = m_Voices[v].m_sound == i &&
                   (m_Voices[v].handles > 0 || !m_Voices[v].voice.isReusable() || m_Voices[v].type != VoiceNone);
        if (!used)
            destroyWave(i);
    }
}

// Takes the first free voice in [first, end) and never cuts off a running sound; with none free
// the result is -1. The count is set to 1 so that the voice is taken at once, and the caller must
// take over that use.
int SfxManager::getFreeSourceVoiceIndex(int first, int end)
{
    if (m_VoicesDisabled)
        return -1;
    if (end > m_VoiceCount)
        end = m_VoiceCount;
    for (int i = first; i < end; ++i) {
        SfxSourceVoiceNode& node = m_Voices[i];
        if (node.voice.isReusable() && node.handles == 0 && !node.pausedByType) {
            node.handles = 1;
            node.voice.destroy();
            return i;
        }
    }
    return -1;
}

float SfxManager::gainOf(const SfxSourceVoiceNode& node) const
{
    const int type = node.type >= 0 && node.type < 3 ? node.type : 0;
    // For example, volume 0.8 at a type level of 0.5 gives 0.8 * 0.5 * 0.5 = 0.2; for music a fade
    // of 0.5 halves that to 0.1.
    float gain = node.volume * m_Volume[type] * 0.5f;
    if (node.type == VoiceMusic)
        gain *= m_MusicFade;
    return gain;
}

// Returns an empty handle when the index is out of range, the slot is free, the wave has no data
// or no voice is free, so callers must expect one.
SfxInstance SfxManager::play_(Sfx wave, float volume, int type, int first, int end, bool ordinary, bool loop)
{
    if (wave < 0 || wave >= m_Waves.getCount())
        return SfxInstance();
    WaveNode& sound = m_Waves[wave];
    const bool hasWav = sound.wav.m_data != nullptr;
    const bool hasOgg = sound.ogg.m_data != nullptr;
    if (sound.path.length() == 0 || (!hasWav && !hasOgg))
        return SfxInstance();
    const int index = getFreeSourceVoiceIndex(first, end);
    if (index < 0)
        return SfxInstance();
    SfxSourceVoiceNode& node = m_Voices[index];
    // The search took the first use; the handle takes it over.
    SfxInstance handle(&node);
    --node.handles;
    node.ordinary = ordinary;
    node.type = type;
    node.m_sound = wave;
    // A path containing "LOOP" makes the sound loop even when the caller did not ask for it.
    if (!loop)
        loop = Qv::PureString(sound.path).firstIndexOf(Qv::PureString("LOOP")) >= 0;
    bool submitted;
    if (hasWav) {
        node.voice.initialize(sound.wav);
        submitted = node.voice.submit(sound.wav, loop);
    } else {
        node.voice.initialize(sound.ogg);
        submitted = node.voice.submit(sound.ogg, loop);
    }
    // Undoes the taking of the voice, so that a sound that could not be submitted does not block
    // it.
    if (!submitted) {
        handle.release();
        node.handles = 0;
        node.type = VoiceNone;
        return SfxInstance();
    }
    node.volume = volume;
    node.m_targetVolume = volume;
    node.m_pitch = 1.0f;
    node.idle = false;
    node.pausedByType = false;
    node.m_stopAtTarget = 0;
    node.m_stoppedByOwner = 0;
    node.m_fadeRate = 0.0f;
    // gainOf reads the type and volume stored above, and the result is set before the start so
    // that the sound begins at its right level.
    node.voice.setVolume(gainOf(node));
    node.voice.start();
    return handle;
}

SfxInstance SfxManager::play(Sfx wave, float volume, int type, bool reserved)
{
    const int ordinaryEnd = m_VoiceCount - m_MusicReserved - m_Reserved;
    if (reserved)
        return play_(wave, volume, type, ordinaryEnd, ordinaryEnd + m_Reserved, false, false);
    return playOrdinary(wave, volume, type, false);
}

// The position is not used; the sound plays as without one.
SfxInstance SfxManager::play(Sfx wave, float volume, int type, bool reserved, Qv::Point3_float)
{
    return play(wave, volume, type, reserved);
}

SfxInstance SfxManager::play(Sfx wave, float volume, int type, bool reserved, float, float, float, float, float,
                             float, float, float)
{
    return play(wave, volume, type, reserved);
}

SfxInstance SfxManager::playMusic(Sfx wave)
{
    // The search starts at voice 0, so music takes a voice from the ordinary range while one is
    // free and reaches the voices kept for it last.
    SfxInstance handle = play_(wave, 1.0f, VoiceMusic, 0, m_VoiceCount, false, true);
    if (handle && m_MusicMuted)
        pauseAllByType(VoiceMusic);
    return handle;
}

// Covers the ordinary range. The flag keeps a paused voice from being given out or cleared by
// process, even when no handle holds it.
void SfxManager::pauseAllByType(int type)
{
    const int end = m_VoiceCount - m_MusicReserved - m_Reserved;
    for (int i = 0; i < end; ++i)
        if (m_Voices[i].type == type) {
            m_Voices[i].voice.pause();
            m_Voices[i].pausedByType = true;
        }
}

void SfxManager::resumeAllByType(int type)
{
    const int end = m_VoiceCount - m_MusicReserved - m_Reserved;
    for (int i = 0; i < end; ++i) {
        SfxSourceVoiceNode& node = m_Voices[i];
        if (node.type == type && node.pausedByType) {
            if (!node.idle)
                node.voice.resume();
            node.pausedByType = false;
        }
    }
}

// Ends only voices that pauseAllByType has paused; sounds of the type that are still playing go
// on.
void SfxManager::killAllByType(int type)
{
    const int end = m_VoiceCount - m_MusicReserved - m_Reserved;
    for (int i = 0; i < end; ++i) {
        SfxSourceVoiceNode& node = m_Voices[i];
        if (node.type == type && node.pausedByType) {
            node.voice.stop();
            node.type = VoiceNone;
            node.pausedByType = false;
        }
    }
}

void SfxManager::setVolume(int type, float level)
{
    if (type < 0 || type > 2)
        return;
    // The level is kept for sounds started later and applied to the present voices here, since
    // process renews the gain only for music and for voices whose own volume moves.
    m_Volume[type] = level;
    for (int i = 0; i < m_VoiceCount; ++i)
        if (m_Voices[i].type == type)
            m_Voices[i].voice.setVolume(gainOf(m_Voices[i]));
}

namespace {

// Moves value toward target by step without passing it; true when it got there.
bool approach(float& value, float target, float step)
{
    if (value < target) {
        value += step;
        if (value >= target)
            value = target;
    } else if (value > target) {
        value -= step;
        if (value <= target)
            value = target;
    }
    return value == target;
}

} // namespace

void SfxManager::process(float dt)
{
    // Moved before the voices, because gainOf uses it for their gain in the same call. Rates are
    // per unit of dt: a rate of 2 with a dt of 0.1 moves the fade by 0.2.
    approach(m_MusicFade, m_MusicFadeTarget, m_MusicFadeRate * dt);
    for (int i = 0; i < m_VoiceCount; ++i) {
        SfxSourceVoiceNode& node = m_Voices[i];
        // A voice that is not playing keeps its fade where it is.
        if (!node.voice.isPlaying())
            continue;
        const float before = node.volume;
        if (approach(node.volume, node.m_targetVolume, node.m_fadeRate * dt) && node.m_stopAtTarget)
            node.voice.stop();
        if (node.type == VoiceMusic || node.volume != before)
            node.voice.setVolume(gainOf(node));
    }
    for (int i = 0; i < m_VoiceCount; ++i) {
        SfxSourceVoiceNode& node = m_Voices[i];
        if (!node.voice.isReusable())
            continue;
        // A voice still held or paused by type keeps its type, which also keeps its wave from
        // cleanupNonGui.
        if (node.handles == 0 && !node.pausedByType)
            node.type = VoiceNone;
        node.voice.destroy();
    }
}

SfxInstance SfxManager::playOrdinary(Sfx wave, float volume, int type, bool loop)
{
    const int ordinaryEnd = m_VoiceCount - m_MusicReserved - m_Reserved;
    return play_(wave, volume, type, 0, ordinaryEnd, true, loop);
}

Physics::SoundVoice* SfxPhysicsSounds::play(Sfx sound, float volume, int voiceType, bool loop, Qv::Point3_float)
{
    SfxInstance handle = m_Manager.playOrdinary(sound, volume, voiceType, loop);
    if (!handle)
        return nullptr;
    // The physics holds one use until it releases the voice.
    SfxSourceVoiceNode* node = handle.node();
    // The local handle gives up its own use on return; without this extra one the count would fall
    // to 0 and the voice could be given away while the physics still points to it.
    ++node->handles;
    return node;
}

void SfxPhysicsSounds::release(Physics::SoundVoice& voice)
{
    // The cast is valid only for voices that came from play above, which returns the node itself
    // as the physics voice.
    SfxSourceVoiceNode& node = static_cast<SfxSourceVoiceNode&>(voice);
    if (node.handles > 0)
        --node.handles;
}

// Voices go before the waves they play from. The pool, the volumes and the handle counts stay, so
// a voice still held is not free until its owner releases it; every Sfx index handed out before is
// void.
void SfxManager::reset()
{
    for (int i = 0; i < m_VoiceCount; ++i) {
        m_Voices[i].voice.stop();
        m_Voices[i].voice.destroy();
        m_Voices[i].type = VoiceNone;
        m_Voices[i].pausedByType = false;
    }
    for (Qv::s32 i = 0; i < m_Waves.getCount(); ++i) {
        m_Waves[i].path.clear();
        m_Waves[i].wav.destroy();
        m_Waves[i].ogg.destroy();
    }
    m_Waves.destroy();
    m_SearchPaths.removeAll();
    m_VoicesDisabled = false;
    m_MusicMuted = false;
    m_ZoruzozPitch = 1.0f;
}
