/*
 * Keeps the menu sounds as a table of sound-manager ids, one per slot, and plays them on a small
 * ring of voices. Initialize fills the table, since a slot's id is -1 until then and PlaySFX
 * ignores it; GetSFX and FindSFX turn a slot or a sample name into the id that PlaySFX takes. The
 * menu music is kept apart: it has its own voice and a wanted flag, so a start asked for before
 * the sample is registered is made good by a later CheckMenuMusic.
 */
#include "TOV_GUI/GUISFX.h"

#include "applet.h"
#include "table_pause_menu.h"
#include "base/format.h"
#include "base/qvstring.h"

cGUISFX gGUISFX;

namespace {

// A table's trophy plays the menu sounds' "trophy", from the program's start.
void playTrophy()
{
    // Looked up at each call because the id changes with Initialize and Reset; an id of -1 plays
    // nothing.
    gGUISFX.PlaySFX(gGUISFX.FindSFX(Qv::PureString("trophy")));
}
// The comma expression discards the call's result and yields true, so the hook is set during
// static initialization. gGUISFX is defined above it and is therefore constructed first.
const bool s_TrophySoundInstalled = (cTablePauseMenuInterface::SetTrophySound(&playTrophy), true);

// The sample of each slot; null for the slots that copy another's id.
const char* const kSampleNames[cGUISFX::SlotCount] = {
    "failed",          "failed02",       "gomb_navigalas", "gomb_navigalas2", "gomb_megnyomas",
    nullptr,           "popup",          "home",           "lapozas02",       "lapozas02r",
    "lapozas04",       "lapozas04r",     "hotseat_result", "hotseat_result",  "trophy",
    "settings_onoff",  nullptr,          "sligshot_right", "sr_count",        "sr_csatt2",
    "sr_csatt1",       "music",          "sfx_egg_open_1", "sfx_egg_open_2",  "sfx_egg_open_3",
    "sfx_egg_open_4",
};

// The slot whose id a missing sample takes (-1: none).
const int kFallbacks[cGUISFX::SlotCount] = {
    -1, -1, -1, cGUISFX::Navigate, -1,                        //
    -1, -1, -1, -1, cGUISFX::Page02,                          //
    cGUISFX::Page02, cGUISFX::Page04, cGUISFX::Page02, cGUISFX::HotseatResult, cGUISFX::Page02, //
    -1, -1, -1, -1, -1,                                       //
    -1, -1, -1, -1, -1,
    -1,
};

bool IsLimited() { return gApplet.IsLimitedDevice(); }

} // namespace

cGUISFX::cGUISFX()
{
    for (int& id : m_Ids)
        id = -1;
}

cGUISFX::~cGUISFX() { Reset(); }

// Forgets the ids without destroying the waves in the sound manager; Initialize has to run again
// before a slot plays.
void cGUISFX::Reset()
{
    for (SfxInstance& voice : m_Voices)
        voice.release();
    m_MusicVoice.release();
    m_MusicWanted = false;
    m_Cursor = 0;
    for (int& id : m_Ids)
        id = -1;
}

Qv::PureString cGUISFX::GetSampleName(int slot)
{
    if (slot < 0 || slot >= SlotCount || !kSampleNames[slot])
        return Qv::PureString();
    return Qv::PureString(kSampleNames[slot]);
}

void cGUISFX::Initialize()
{
    SfxManager& manager = SfxManager::current();
    auto add = [&](int slot) {
        // Reads the fallback's id from the table, so the fallback slot must be registered earlier:
        // Page04R falls back to Page04, which itself falls back to Page02.
        const int fallback = kFallbacks[slot] >= 0 ? m_Ids[kFallbacks[slot]] : -1;
        Qv::String name;
        if (slot == Slingshot) {
            // The slingshot is the game's sound, in the game data's sound package.
            name.format("%nsfx.qvp|%n", gApplet.GetGameDataPath(), GetSampleName(slot));
        } else {
            name = GetSampleName(slot);
        }
        m_Ids[slot] = manager.addWave(name, SfxManager::StyleInterface, fallback);
    };
    for (int slot = Failed; slot <= Press; ++slot)
        add(slot);
    for (int slot = Page02; slot <= SettingsOnOff; ++slot)
        add(slot);
    for (int slot = Slingshot; slot <= SRClap1; ++slot)
        add(slot);
    if (!IsLimited())
        add(Music);
    else
        m_Ids[Music] = -1;
    add(Popup);
    add(Home);
    // Pause and Press2 have no sample of their own and share the id of Press, which must be
    // registered by now.
    m_Ids[Pause] = m_Ids[Press];
    for (int slot = EggOpen1; slot <= EggOpen4; ++slot)
        add(slot);
    m_Ids[Press2] = m_Ids[Press];
    m_Cursor = 0;
}

int cGUISFX::FindSFX(const Qv::PureString& sampleName) const
{
    // The first match wins: "hotseat_result" is named by two slots and gives the id of
    // HotseatResult.
    for (int slot = 0; slot < SlotCount; ++slot)
        if (kSampleNames[slot] && sampleName == Qv::PureString(kSampleNames[slot]))
            return m_Ids[slot];
    return -1;
}

int cGUISFX::PlaySFX(int sound)
{
    if (sound < 0)
        return -1;
    const int cursor = m_Cursor;
    int target = -1;
    if (!m_Voices[cursor].isPlaying()) {
        target = cursor;
    } else {
        int same = -1;
        // The scan starts after the cursor and ends on it. A free voice ends it; otherwise the
        // last busy voice with the same sound is cut off, or the cursor's voice if none has it.
        // With cursor 1 and voices 3 and 0 both playing the sound, the order 2, 3, 0, 1 picks
        // voice 0.
        for (int step = 1; step <= VoiceCount && target < 0; ++step) {
            const int index = (cursor + step) % VoiceCount;
            const SfxInstance& voice = m_Voices[index];
            if (!voice.isPlaying())
                target = index;
            else if (voice.node()->m_sound == sound)
                same = index;
        }
        if (target < 0)
            target = same >= 0 ? same : cursor;
    }
    SfxInstance& voice = m_Voices[target];
    if (voice) {
        voice.stop();
        voice.release();
    }
    voice = SfxManager::current().play(sound, 1.0f, SfxManager::VoiceEffects, true);
    // The cursor moves on only when its own voice was used, so it keeps pointing at the next voice
    // to take over.
    if (target == cursor)
        m_Cursor = (cursor + 1) % VoiceCount;
    return target;
}

bool cGUISFX::IsSFXPlaying(int sound) const
{
    if (sound < 0)
        return false;
    for (const SfxInstance& voice : m_Voices)
        if (voice.isPlaying() && voice.node()->m_sound == sound)
            return true;
    return false;
}

void cGUISFX::LoadMenuMusicIfNotLoaded()
{
    if (m_Ids[Music] == -1 && !IsLimited())
        m_Ids[Music] = SfxManager::current().addWave(GetSampleName(Music), SfxManager::StyleInterface, -1);
}

// The wish is recorded even when the sample has no id yet.
void cGUISFX::StartMenuMusic()
{
    if (!IsLimited())
        m_MusicWanted = true;
    CheckMenuMusic();
}

void cGUISFX::CheckMenuMusic()
{
    if (!m_MusicWanted || IsLimited() || m_MusicVoice.isPlaying() || m_Ids[Music] < 0)
        return;
    m_MusicVoice = SfxManager::current().playMusic(m_Ids[Music]);
}

void cGUISFX::StopMenuMusic()
{
    if (IsLimited())
        return;
    m_MusicWanted = false;
    if (m_MusicVoice) {
        m_MusicVoice.stop();
        m_MusicVoice.release();
    }
    // The voice is stopped first, then its wave is destroyed. With the id back at -1 the music
    // cannot start until LoadMenuMusicIfNotLoaded or Initialize registers it again.
    if (m_Ids[Music] >= 0)
        SfxManager::current().destroyWave(m_Ids[Music]);
    m_Ids[Music] = -1;
}
