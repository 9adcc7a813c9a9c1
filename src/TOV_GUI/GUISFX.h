#pragma once
// The menus' sounds (the global gGUISFX): a fixed set of interface sounds
// registered with the sound manager when the game data is loaded, played on
// four voices in turn, and the menu music.
//
// Menu sound n is slot n of the table below; the sound-manager id of each
// slot (-1 for none) is what PlaySFX and IsSFXPlaying take.
#include "base/purestring.h"
#include "base/qvtypes.h"

#include "sfx_manager.h"

class cGUISFX {
public:
    // The slots.
    enum {
        Failed = 0,
        Failed02 = 1,
        Navigate = 2,
        Navigate2 = 3,
        Press = 4,
        Pause = 5,
        Popup = 6,
        Home = 7,
        Page02 = 8,
        Page02R = 9,
        Page04 = 10,
        Page04R = 11,
        HotseatResult = 12,
        HotseatResult2 = 13,
        Trophy = 14,
        SettingsOnOff = 15,
        Press2 = 16,
        Slingshot = 17,
        SRCount = 18,
        SRClap2 = 19,
        SRClap1 = 20,
        Music = 21,
        EggOpen1 = 22,
        EggOpen2 = 23,
        EggOpen3 = 24,
        // The result screen draws one of four egg sounds by name; the fourth
        // has a slot of its own after the set's fixed ones.
        EggOpen4 = 25,
        SlotCount = 26
    };
    static constexpr int VoiceCount = 4;
    // The default step sound of the GUI's focus navigation.
    static constexpr int DefaultStepSlot = Navigate;

    cGUISFX();
    // Releases the voices.
    ~cGUISFX();
    cGUISFX(const cGUISFX&) = delete;
    cGUISFX& operator=(const cGUISFX&) = delete;

    // Registers the samples (interface style; a missing sample takes its
    // fallback slot's id, or -1) and sets the voice cursor to 0. The menu
    // music is left out on a limited device.
    void Initialize();

    // Plays the sound (a sound-manager id) on one of the four voices and
    // returns the voice's index; -1 plays nothing and gives -1.
    int PlaySFX(int sound);
    // Whether one of the four voices still plays that sound.
    bool IsSFXPlaying(int sound) const;

    // The sound-manager id of a slot (0-25); -1 for others.
    int GetSFX(int slot) const { return slot >= 0 && slot < SlotCount ? m_Ids[slot] : -1; }
    // Plays the sound of a slot; slots outside 0-25 play nothing.
    void PlaySlot(int slot) { PlaySFX(GetSFX(slot)); }
    // The id of the slot whose sample has this name; -1 when no slot has it.
    int FindSFX(const Qv::PureString& sampleName) const;
    // The sample name of a slot (empty for the copied slots).
    static Qv::PureString GetSampleName(int slot);

    void LoadMenuMusicIfNotLoaded();
    void StartMenuMusic();
    void CheckMenuMusic();
    void StopMenuMusic();
    bool IsMusicWanted() const { return m_MusicWanted; }
    const SfxInstance& GetMusicVoice() const { return m_MusicVoice; }
    const SfxInstance& GetVoice(int index) const { return m_Voices[index]; }
    int GetVoiceCursor() const { return m_Cursor; }

    // Back to the state after construction (voices released, no ids).
    void Reset();

private:
    int m_Ids[SlotCount];
    SfxInstance m_MusicVoice;
    bool m_MusicWanted = false;
    SfxInstance m_Voices[VoiceCount];
    Qv::s32 m_Cursor = 0;
};

extern cGUISFX gGUISFX;
