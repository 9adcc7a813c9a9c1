#pragma once
// Stand-in of the application's sound manager (the global sfxManager): it
// finds and registers sounds by name like the real one but plays nothing.
// Every operation is recorded.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class FileSystem;
}

// A music voice of the stand-in: its wave, and the fade asked for last.
struct SfxVoice {
    int wave = -1;
    bool playing = true;
    float targetVolume = 1.0f;
    float fadeRate = 0.0f;
    bool stopAtTarget = false;
};

// The handle of a playing voice (empty: none). The stand-in hands out music
// voices only; they play nothing, and their fades and stops are recorded.
class SfxInstance {
public:
    SfxInstance() = default;
    explicit SfxInstance(SfxVoice* voice) : m_Voice(voice) {}
    bool IsValid() const { return m_Voice != nullptr; }
    explicit operator bool() const { return m_Voice != nullptr; }
    int GetWave() const { return m_Voice ? m_Voice->wave : -1; }
    bool IsPlaying() const { return m_Voice && m_Voice->playing; }
    // Towards the volume at the rate (volume units per second); stopped
    // there when asked.
    void FadeTo(float volume, float rate, bool stopAtTarget);
    void Stop();
    // The handle lets go of its voice.
    void Release() { m_Voice = nullptr; }

private:
    SfxVoice* m_Voice = nullptr;
};

class SfxManager {
public:
    SfxManager() = default;
    ~SfxManager();
    SfxManager(const SfxManager&) = delete;
    SfxManager& operator=(const SfxManager&) = delete;

    // Sound types of voices.
    enum SourceVoiceType { VoiceEffects = 0, VoicePhysical = 1, VoiceMusic = 2, VoiceNone = 3 };
    // Sound styles: 0 interface sounds (found in "gui_sfx.qvp"), others game
    // sounds ("sfx.qvp").
    enum { StyleInterface = 0, StyleGame = 1 };

    void addSearchPath(const Qv::PureString& path);
    void removeSearchPath(const Qv::PureString& path);

    // Finds the sound in the global file system (below) and registers it:
    // its index, the index it already had, or fallback when nothing is found.
    int addWave(const Qv::PureString& name, int style, int fallback);
    // The same through the given file system; -1 when nothing is found.
    int loadWave(const Qv::PureString& name, Qv::FileSystem& fileSystem, int style = StyleGame);
    // The index of the sound registered under this full path, or -1.
    int findWave(const Qv::PureString& fullPath) const;
    // The full path of a registered sound (empty for other indices).
    Qv::PureString getWavePath(int wave) const;
    int getWaveCount() const { return m_Waves.getCount(); }

    SfxInstance playMusic(int wave);
    void pauseAllByType(int type);
    void resumeAllByType(int type);
    void killAllByType(int type);
    void setZoruzozPitch(float pitch);
    float getZoruzozPitch() const { return m_ZoruzozPitch; }

    // No new voice starts while set.
    bool m_VoicesDisabled = false;

    // Forgets every sound and search path.
    // Also lets go of every voice handed out.
    void reset();

private:
    // A trailing ".wav", then ".xma", is dropped; ".ogg", ".wav" and
    // ".xma.wav" are tried after the name itself, after each search path in
    // the order added, then after the style's package; the first that exists
    // wins.
    bool resolve(const Qv::PureString& name, int style, Qv::FileSystem& fileSystem, Qv::String& path) const;
    int registerWave(const Qv::PureString& path);

    Qv::DynamicArray<Qv::String> m_SearchPaths;
    Qv::DynamicArray<Qv::String> m_Waves;
    Qv::DynamicArray<SfxVoice*> m_Voices;
    float m_ZoruzozPitch = 1.0f;
};

extern SfxManager sfxManager;
