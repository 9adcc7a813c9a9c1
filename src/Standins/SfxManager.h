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

// The handle of a playing voice; the silent stand-in never hands out one.
class SfxInstance {
public:
    bool IsValid() const { return false; }
    explicit operator bool() const { return false; }
};

class SfxManager {
public:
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
    float m_ZoruzozPitch = 1.0f;
};

extern SfxManager sfxManager;
