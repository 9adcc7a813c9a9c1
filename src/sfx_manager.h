#pragma once
// The application's sound front end (the global sfxManager) over the
// engine's mixer voices (xbox360/xaudio.h). It owns the loaded sounds (waves,
// addressed by their Sfx index), a fixed array of voices in three regions,
// the volume levels of the three sound types, the music fade and per-voice
// fades. Table sounds, menu sounds, voice-overs, the physics' collision
// sounds and music all play through it; everything runs on the main thread
// while the mixer renders the voices on the audio thread.
//
// Voice regions with N voices, R1 and R2 reserved: the ordinary region is
// voices 0 to N - R1 - R2 - 1, the reserved region the next R2 voices, and
// the last R1 voices are taken only by music (which searches all voices).
// The by-type operations (pause, resume, kill) look at the ordinary region.
//
// Names resolve (a trailing ".wav", then ".xma", dropped) by trying ".ogg",
// ".wav" and ".xma.wav" after the name itself, after each search path in the
// order added, then after the style's package ("gui_sfx.qvp|" for interface
// sounds, "sfx.qvp|" for the others); the first file that exists wins.
#include "Physics/sfx.h"
#include "base/dynamicarray.h"
#include "base/pagearray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "xbox360/xaudio.h"
#include "audio/oggvorbis.h"
#include "audio/simplewav.h"

namespace Qv {
class FileSystem;
class LoadRepository;
} // namespace Qv

using Physics::Sfx;

// One voice of the manager. The physics' voice record carries the sound
// (m_sound), the fade target and rate, the pitch, the owner's stopped flag
// and the stop-at-target flag.
struct SfxSourceVoiceNode : public Physics::SoundVoice {
    bool isPlaying() const override { return voice.isPlaying(); }
    void stop() override { voice.stop(); }

    // SfxInstance handles (and physics holds) on the voice; a voice with
    // handles is never reused.
    int handles = 0;
    // Sound type; 3 when free.
    int type = 3;
    float volume = 0.0f;
    // Set until the voice plays for the first time: an idle voice is not resumed.
    bool idle = true;
    bool pausedByType = false;
    // Taken from the ordinary region.
    bool ordinary = false;
    Qv::Xbox360_::XAudio::SourceVoice voice;
};

// A counted handle on a voice: copying takes a use, destroying releases it.
// An empty handle means that nothing was played.
class SfxInstance {
public:
    SfxInstance() = default;
    explicit SfxInstance(SfxSourceVoiceNode* node);
    SfxInstance(const SfxInstance& other) : SfxInstance(other.m_node) {}
    SfxInstance& operator=(const SfxInstance& other);
    ~SfxInstance();

    bool IsValid() const { return m_node != nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    SfxSourceVoiceNode* node() const { return m_node; }
    // The voice still plays (false for an empty handle).
    bool isPlaying() const { return m_node && m_node->voice.isPlaying(); }
    // Stops the voice and sets its stopped flag; the handle stays.
    void stop();
    // Drops the use.
    void release();

private:
    SfxSourceVoiceNode* m_node = nullptr;
};

class SfxManager;

// The physics' view of the manager: collision and rolling sounds as voices
// the physics holds until it releases them.
class SfxPhysicsSounds : public Physics::SoundManager {
public:
    explicit SfxPhysicsSounds(SfxManager& manager) : m_Manager(manager) {}
    Physics::SoundVoice* play(Sfx sound, float volume, int voiceType, bool loop, Qv::Point3_float position) override;
    void release(Physics::SoundVoice& voice) override;

private:
    SfxManager& m_Manager;
};

class SfxManager {
public:
    // Sound types of voices.
    enum SourceVoiceType { VoiceEffects = 0, VoicePhysical = 1, VoiceMusic = 2, VoiceNone = 3 };
    // Sound styles: 0 interface sounds (found in "gui_sfx.qvp"), others game
    // sounds ("sfx.qvp").
    enum { StyleInterface = 0, StyleGame = 1 };

    SfxManager();
    virtual ~SfxManager();
    SfxManager(const SfxManager&) = delete;
    SfxManager& operator=(const SfxManager&) = delete;

    // The manager the table sounds play through: the global one unless a
    // test puts another in place (null: the global one again).
    static SfxManager& current();
    static void setCurrent(SfxManager* manager);

    // N voices, R1 kept for music, R2 reserved. Starts the engine audio
    // (unless told not to: tests mix by hand) and applies the player's
    // volumes (the volume source's).
    void initialize(int voices, int musicReserved, int reserved, bool startAudio = true);
    // The levels of the three sound types that initialize applies: the
    // player's, which the profile installs; none by default (every level
    // stays at 1). The source answers false to leave them. Returns the
    // source it replaces.
    using VolumeSource = bool (*)(float levels[3]);
    static VolumeSource setVolumeSource(VolumeSource source);
    int getVoiceCount() const { return m_VoiceCount; }
    SfxSourceVoiceNode& getVoice(int index) { return m_Voices[index]; }

    void addSearchPath(const Qv::PureString& path);
    void removeSearchPath(const Qv::PureString& path);

    // Resolves the name and registers the sound with the load repository
    // (the game flow's unless set): its index, the index it already had, or
    // the fallback when no file is found.
    virtual int addWave(const Qv::PureString& name, int style, int fallback);
    // The same loaded at once through the file system; -1 when nothing is
    // found or the file cannot be opened.
    int loadWave(const Qv::PureString& name, Qv::FileSystem& fileSystem, int style = StyleGame);
    // The index of the sound registered under this full path, or -1.
    int findWave(const Qv::PureString& fullPath) const;
    // The full path of a registered sound (empty for other indices).
    Qv::PureString getWavePath(int wave) const;
    int getWaveCount() const { return m_Waves.getCount(); }
    // Stops every voice playing it, then frees its path and data.
    virtual void destroyWave(Sfx wave);
    // Frees every game sound that no voice plays or holds.
    void cleanupNonGui();
    void setLoadRepository(Qv::LoadRepository* repository) { m_Repository = repository; }

    // Plays on the ordinary region (the reserved one when asked), looped
    // when asked or when the sound's path contains "LOOP"; an empty handle
    // when no voice is free or the sound has no data.
    virtual SfxInstance play(Sfx wave, float volume, int type, bool reserved);
    // The same; the position is accepted and not applied.
    virtual SfxInstance play(Sfx wave, float volume, int type, bool reserved, Qv::Point3_float position);
    // The same; the eight channel volumes are accepted and not applied.
    virtual SfxInstance play(Sfx wave, float volume, int type, bool reserved, float frontLeft, float frontRight,
                             float frontCenter, float lowFrequency, float rearLeft, float rearRight, float extraLeft,
                             float extraRight);
    // Music, looped, on the first free voice of all, at full voice volume.
    virtual SfxInstance playMusic(Sfx wave);

    void pauseAllByType(int type);
    void resumeAllByType(int type);
    void killAllByType(int type);
    void setVolume(int type, float level);
    float getVolume(int type) const { return m_Volume[type]; }
    void setZoruzozPitch(float pitch) { m_ZoruzozPitch = pitch; }
    float getZoruzozPitch() const { return m_ZoruzozPitch; }
    // The music fade (the frame step moves its target).
    void setMusicFade(float target, float rate)
    {
        m_MusicFadeTarget = target;
        m_MusicFadeRate = rate;
    }
    float getMusicFade() const { return m_MusicFade; }

    // Fades, stops at targets and frees finished voices.
    void process(float dt);

    // What the physics scene plays its sounds through.
    Physics::SoundManager& physicsSounds() { return m_PhysicsSounds; }
    // A voice of the ordinary region, looped when asked.
    SfxInstance playOrdinary(Sfx wave, float volume, int type, bool loop);

    // No new voice starts while set.
    bool m_VoicesDisabled = false;
    bool m_MusicMuted = false;

    // Stops every voice and forgets every sound and search path.
    void reset();

private:
    struct WaveNode {
        Qv::String path;
        Qv::LoadableSimpleWav wav;
        Qv::LoadableOggVorbis ogg;
        int style = 0;
        bool isOgg = false;
    };

    bool resolve(const Qv::PureString& name, int style, Qv::FileSystem& fileSystem, Qv::String& path) const;
    int takeNode(const Qv::PureString& path, int style);
    int getFreeSourceVoiceIndex(int first, int end);
    SfxInstance play_(Sfx wave, float volume, int type, int first, int end, bool ordinary, bool loop);
    void freeVoice(SfxSourceVoiceNode& node);
    float gainOf(const SfxSourceVoiceNode& node) const;
    void destroyVoices();

    Qv::PageArray<WaveNode> m_Waves;
    SfxSourceVoiceNode* m_Voices = nullptr;
    int m_VoiceCount = 0;
    int m_MusicReserved = 0;
    int m_Reserved = 0;
    Qv::DynamicArray<Qv::String> m_SearchPaths;
    float m_Volume[3] = {1.0f, 1.0f, 1.0f};
    float m_MusicFade = 1.0f;
    float m_MusicFadeRate = 0.0f;
    float m_MusicFadeTarget = 1.0f;
    float m_ZoruzozPitch = 1.0f;
    Qv::LoadRepository* m_Repository = nullptr;
    SfxPhysicsSounds m_PhysicsSounds{*this};
};

extern SfxManager sfxManager;
