/*
 * Connects the audio, visual and effects settings menus to the player profile through properties
 * and functions that each InitClass registers by name. Audio and visual setters write to the
 * profile at once, while the effects screen edits member copies, filled by LoadWorkingCopies and
 * stored by SaveWorkingCopies on closing. A deactivation with ReactivationParam skips the saving,
 * because the layer will bring the screen back. The screens listen for a loaded profile between
 * StartActivation and Deactivated, and RefreshMenu makes the widgets read their values again after
 * a load or a reset.
 */
#include "TOV_GUI/Screens/ZIR2/SettingsScreens.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/UserProfileHandler.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"
#include "base/log.h"
#include "platform_glue.h"
#include "sfx_manager.h"
#include "table_hud_layout.h"
#include "user_profile.h"

namespace SettingsScreens {

namespace {
// Null means nothing is forced. The pointer itself is kept, not the value, so the bool must
// outlive the forcing, and a change to it shows at the next NotchedMode call.
const bool* gForcedNotched = nullptr;
bool (*gNotchedQuery)() = nullptr;
} // namespace

// The word is cut to its low 16 bits before it is split into fields.
int DMSizeOf(int hudWord)
{
    TableHudLayout layout;
    layout.set(static_cast<Qv::u16>(hudWord));
    return layout.dmdSize;
}

// Loads the whole word first so that the other layout fields survive, then replaces the size
// alone. A size of 5 is stored as 3 and -1 as 0.
int WithDMSize(int hudWord, int size)
{
    TableHudLayout layout;
    layout.set(static_cast<Qv::u16>(hudWord));
    layout.dmdSize = size < 0 ? 0 : (size > DMSizeMax ? DMSizeMax : size);
    return layout.get();
}

// Passing an end lands on the opposite end whatever the step, it is not a modulo: with n = 4,
// index 3 and step 2 give 5, which becomes 0 and not 1. The result is a valid index only for n of
// 1 or more, so callers check the option count first.
int WrapIndex(int index, int step, int n)
{
    const int next = index + step;
    if (next < 0)
        return n - 1;
    if (next >= n)
        return 0;
    return next;
}

bool NotchedMode()
{
    // A forced value wins over the query, even when it is false.
    if (gForcedNotched)
        return *gForcedNotched;
    return gNotchedQuery && gNotchedQuery();
}

void SetNotchedModeQuery(bool (*query)()) { gNotchedQuery = query; }

void ForceNotchedMode(const bool* forced) { gForcedNotched = forced; }

} // namespace SettingsScreens

namespace {

using namespace SettingsScreens;

// The user data of a chooser's option.
int OptionValue(const cGUIChooserBase* chooser, int index) { return chooser->m_Options[index].m_UserData; }

// A size written from outside 0..3 is kept within it (one log line).
int CheckedDMSize(int size)
{
    // WithDMSize limits the size as well; this check exists to log the bad value before it is
    // changed.
    if (size >= 0 && size <= DMSizeMax)
        return size;
    GUI::log_gui.log_(Qv::LogWarning, "settings: dot-matrix size %n is outside 0-3, kept within", size);
    return size < 0 ? 0 : DMSizeMax;
}

} // namespace

// ---------------------------------------------------------------------------
// cSettingsScreenBase

RTI_DEFINE_CLASS(cSettingsScreenBase)
void cSettingsScreenBase::InitClass(cClassRTIBase* rti, cSettingsScreenBase* p)
{
    rti->AddParent<cMenuScreen>(p);
    rti->AddProperty(RTIFunctionProperty<&cSettingsScreenBase::IsPauseMenuFn>("IsPauseMenu", p));
}

// The event holds a delegate to this object, so a screen destroyed without Deactivated must still
// be taken off it, or the next profile load would call a dead object. After a normal Deactivated
// this does nothing.
cSettingsScreenBase::~cSettingsScreenBase() { Unsubscribe(); }

void cSettingsScreenBase::RefreshMenu()
{
    if (cGUIMenuSet* set = GetMenuSet())
        set->Refresh();
}

void cSettingsScreenBase::OnUserProfileChanged() { RefreshMenu(); }

bool cSettingsScreenBase::IsPauseMenuFn(const Qv::PureString&) { return IsPauseMenu(); }

int cSettingsScreenBase::GetGFXQuality() const
{
    // The getter and the setter share this flag, so a screen logs one line in total, whichever is
    // called first. It is mutable because the getter is const.
    if (!m_GFXReported) {
        m_GFXReported = true;
        GUI::log_gui.log_(Qv::LogWarning, "settings: GFXQuality has no setting on this system, reads 0");
    }
    return 0;
}

void cSettingsScreenBase::SetGFXQuality(int)
{
    if (!m_GFXReported) {
        m_GFXReported = true;
        GUI::log_gui.log_(Qv::LogWarning, "settings: GFXQuality has no setting on this system, writes ignored");
    }
}

void cSettingsScreenBase::Subscribe()
{
    // Without this check a second activation with no Deactivated in between would register the
    // handler twice.
    if (m_Subscribed)
        return;
    cUserProfileHandler::Get()->m_LoadedEvent.RegisterEventHandler(
        Qv::Delegate<void()>::create<&cSettingsScreenBase::OnUserProfileChanged>(this));
    m_Subscribed = true;
}

void cSettingsScreenBase::Unsubscribe()
{
    if (!m_Subscribed)
        return;
    m_Subscribed = false;
    cUserProfileHandler::Get()->m_LoadedEvent.UnregisterEventHandler(this);
}

// ---------------------------------------------------------------------------
// cAudioSettingsScreen

RTI_DEFINE_CLASS(cAudioSettingsScreen)
void cAudioSettingsScreen::InitClass(cClassRTIBase* rti, cAudioSettingsScreen* p)
{
    rti->AddParent<cSettingsScreenBase>(p);
    // The quoted names are what the GUI configuration binds to, so a changed string breaks the
    // binding while a renamed method does not. Manual properties go through the setter and getter,
    // which lets a write be checked and stored at once.
    rti->AddProperty(RTIManualProperty("SFXVolume", p, &cAudioSettingsScreen::SetSFXVolume,
                                       &cAudioSettingsScreen::GetSFXVolume));
    rti->AddProperty(RTIManualProperty("PhysicalSFXVolume", p, &cAudioSettingsScreen::SetPhysicalSFXVolume,
                                       &cAudioSettingsScreen::GetPhysicalSFXVolume));
    rti->AddProperty(RTIManualProperty("MusicVolume", p, &cAudioSettingsScreen::SetMusicVolume,
                                       &cAudioSettingsScreen::GetMusicVolume));
    rti->AddProperty(RTIManualProperty("DMSize", p, &cAudioSettingsScreen::SetDMSize, &cAudioSettingsScreen::GetDMSize));
    rti->AddProperty(RTIManualProperty("GFXQuality", p, &cSettingsScreenBase::SetGFXQuality,
                                       &cSettingsScreenBase::GetGFXQuality));
    rti->AddProperty(RTIFunctionProperty<&cAudioSettingsScreen::PlaySFXSample>("PlaySFXSample", p));
    rti->AddProperty(RTIFunctionProperty<&cAudioSettingsScreen::PlayPhysicalSFXSample>("PlayPhysicalSFXSample", p));
    rti->AddProperty(RTIFunctionProperty<&cAudioSettingsScreen::OnSliderFocused>("OnSliderFocused", p));
    rti->AddProperty(RTIFunctionProperty<&cAudioSettingsScreen::OnResetFocused>("OnResetFocused", p));
    rti->AddProperty(RTIFunctionProperty<&cAudioSettingsScreen::OnResetToDefault>("OnResetToDefault", p));
}

GUI_MENU_INTERFACE_DEFINE(cAudioSettingsScreen)

RTI_DEFINE_CLASS(cAudioSettingsScreenInterface)
void cAudioSettingsScreenInterface::InitClass(cClassRTIBase* rti, cAudioSettingsScreenInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cAudioSettingsScreen>>(p);
}

cAudioSettingsScreen::~cAudioSettingsScreen() = default;

cGUIMenuInterface* cAudioSettingsScreen::CreateMenuInterface() { return new cAudioSettingsScreenInterface(this); }

void cAudioSettingsScreen::StartActivation()
{
    // The menus may have muted the music; the music slider is heard here.
    cBackgroundMusicHandler::UnmuteMusic();
    cMenuScreen::StartActivation();
    Subscribe();
}

void cAudioSettingsScreen::Deactivated()
{
    // The setters have already changed the profile; this writes the file right away instead of
    // waiting for the periodic save. When the layer takes the screen down itself, the write is
    // left to the real closing.
    if (!TakenDownByLayer())
        userProfile.forceWrite(true);
    cMenuScreen::Deactivated();
    Unsubscribe();
}

float cAudioSettingsScreen::GetSFXVolume() const { return userProfile.sfxVolume(); }
float cAudioSettingsScreen::GetPhysicalSFXVolume() const { return userProfile.physicalSfxVolume(); }
float cAudioSettingsScreen::GetMusicVolume() const { return userProfile.musicVolume(); }
void cAudioSettingsScreen::SetSFXVolume(float volume) { StoreVolume(SfxManager::VoiceEffects, volume); }
void cAudioSettingsScreen::SetPhysicalSFXVolume(float volume) { StoreVolume(SfxManager::VoicePhysical, volume); }
void cAudioSettingsScreen::SetMusicVolume(float volume) { StoreVolume(SfxManager::VoiceMusic, volume); }

// Shared by the three volume setters: checks the value, stores it in the profile, then brings the
// sound manager to the same level so that the slider is heard while it moves.
void cAudioSettingsScreen::StoreVolume(int type, float volume)
{
    // Written as a negated range test so that a NaN, for which every ordered comparison is false,
    // also enters this branch.
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        // Only a NaN differs from itself. It has to be caught before the clamp below, which would
        // turn it into 1.0, full volume. Ordinary values are clamped: 1.3 becomes 1.0 and -0.2
        // becomes 0.0.
        if (volume != volume) {
            GUI::log_gui.log_(Qv::LogWarning, "settings: a volume that is not a number is ignored");
            return;
        }
        GUI::log_gui.log_(Qv::LogWarning, "settings: a volume outside 0-1 is kept within");
        volume = volume < 0.0f ? 0.0f : 1.0f;
    }
    switch (type) {
    case SfxManager::VoiceEffects:
        userProfile.setSfxVolume(volume);
        break;
    case SfxManager::VoicePhysical:
        userProfile.setPhysicalSfxVolume(volume);
        break;
    // Music, and also any type other than the two above.
    default:
        userProfile.setMusicVolume(volume);
        break;
    }
    SfxManager& manager = SfxManager::current();
    if (manager.getVolume(type) != volume)
        manager.setVolume(type, volume);
}

int cAudioSettingsScreen::GetDMSize() const { return DMSizeOf(userProfile.tableHudLayout()); }

void cAudioSettingsScreen::SetDMSize(int size)
{
    // The size is one field of the HUD word, so the current word is read, changed and written back
    // whole.
    userProfile.setTableHudLayout(WithDMSize(userProfile.tableHudLayout(), CheckedDMSize(size)));
}

void cAudioSettingsScreen::PlaySFXSample(int) { gGUISFX.PlaySlot(SFXSampleSound); }

void cAudioSettingsScreen::PlayPhysicalSFXSample(int)
{
    // A negative number means there is no sound to play. The sample is played as a VoicePhysical
    // sound, the type whose level SetPhysicalSFXVolume sets, so the player hears the slider's
    // effect.
    const int sound = gGUISFX.GetSFX(PhysicalSFXSampleSound);
    if (sound >= 0)
        SfxManager::current().play(sound, 1.0f, SfxManager::VoicePhysical, false);
}

void cAudioSettingsScreen::OnSliderFocused(int) { ActivateButtonLayer(m_SliderButtons); }

void cAudioSettingsScreen::OnResetFocused(int) { ActivateButtonLayer(); }

void cAudioSettingsScreen::OnResetToDefault(int)
{
    // Resets the whole table HUD layout, not just the dot-matrix size shown on this screen. The
    // refresh comes last so that the widgets read the new values.
    userProfile.resetTableHudLayoutToDefault();
    userProfile.setDefaultVolumes();
    RefreshMenu();
}

// ---------------------------------------------------------------------------
// cZIR2VisualSettingsScreen

RTI_DEFINE_CLASS(cZIR2VisualSettingsScreen)
void cZIR2VisualSettingsScreen::InitClass(cClassRTIBase* rti, cZIR2VisualSettingsScreen* p)
{
    rti->AddParent<cSettingsScreenBase>(p);
    rti->AddProperty(RTIManualProperty("DMSize", p, &cZIR2VisualSettingsScreen::SetDMSize,
                                       &cZIR2VisualSettingsScreen::GetDMSize));
    rti->AddProperty(RTIManualProperty("ScreenOrientation", p, &cZIR2VisualSettingsScreen::SetScreenOrientation,
                                       &cZIR2VisualSettingsScreen::GetScreenOrientation));
    rti->AddProperty(RTIManualProperty("GFXQuality", p, &cSettingsScreenBase::SetGFXQuality,
                                       &cSettingsScreenBase::GetGFXQuality));
    rti->AddProperty(RTIManualProperty("DayNight", p, &cZIR2VisualSettingsScreen::SetDayNight,
                                       &cZIR2VisualSettingsScreen::GetDayNight));
    rti->AddProperty(RTIFunctionProperty<&cZIR2VisualSettingsScreen::OnResetToDefault>("OnResetToDefault", p));
    rti->AddProperty(RTIFunctionProperty<&cZIR2VisualSettingsScreen::IsIphoneXMode>("IsIphoneXMode", p));
}

GUI_MENU_INTERFACE_DEFINE(cZIR2VisualSettingsScreen)

RTI_DEFINE_CLASS(cZIR2VisualSettingsScreenInterface)
void cZIR2VisualSettingsScreenInterface::InitClass(cClassRTIBase* rti, cZIR2VisualSettingsScreenInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cZIR2VisualSettingsScreen>>(p);
}

cZIR2VisualSettingsScreen::~cZIR2VisualSettingsScreen() = default;

cGUIMenuInterface* cZIR2VisualSettingsScreen::CreateMenuInterface()
{
    return new cZIR2VisualSettingsScreenInterface(this);
}

void cZIR2VisualSettingsScreen::StartActivation()
{
    cMenuScreen::StartActivation();
    Subscribe();
}

void cZIR2VisualSettingsScreen::Deactivated()
{
    // The same rule as on the audio screen: the file is written only when the screen really
    // closes.
    if (!TakenDownByLayer())
        userProfile.forceWrite(true);
    cMenuScreen::Deactivated();
    Unsubscribe();
}

int cZIR2VisualSettingsScreen::GetDMSize() const
{
    const int size = DMSizeOf(userProfile.tableHudLayout());
    // Size 0 stays 0 even in notched mode, and any other size reads as 3 there. Only the reading
    // changes: a stored 1 reads 3 in notched mode and 1 again outside it.
    return size != 0 && NotchedMode() ? DMSizeMax : size;
}

void cZIR2VisualSettingsScreen::SetDMSize(int size)
{
    userProfile.setTableHudLayout(WithDMSize(userProfile.tableHudLayout(), CheckedDMSize(size)));
}

int cZIR2VisualSettingsScreen::GetScreenOrientation() const { return userProfile.screenOrientation(); }

void cZIR2VisualSettingsScreen::SetScreenOrientation(int orientation)
{
    // An unknown orientation is dropped, not clamped like the size. The test must come before the
    // cast to a byte, which would turn 256 into a valid-looking 0.
    if (orientation < 0 || orientation >= OrientationCount) {
        GUI::log_gui.log_(Qv::LogWarning, "settings: screen orientation %n is none of 0-3, ignored", orientation);
        return;
    }
    userProfile.setScreenOrientation(static_cast<Qv::u8>(orientation));
}

void cZIR2VisualSettingsScreen::OnResetToDefault(int)
{
    // Orientation goes back to 0 and the whole HUD layout to its default, then the widgets read
    // both again.
    userProfile.setScreenOrientation(0);
    userProfile.resetTableHudLayoutToDefault();
    RefreshMenu();
}

bool cZIR2VisualSettingsScreen::IsIphoneXMode() { return NotchedMode(); }

// ---------------------------------------------------------------------------
// cAFXSettingScreen

RTI_DEFINE_CLASS(cAFXSettingScreen)
void cAFXSettingScreen::InitClass(cClassRTIBase* rti, cAFXSettingScreen* p)
{
    rti->AddParent<cSettingsScreenBase>(p);
    // These five are bound directly to the members, with no setter between: a widget's write
    // changes the working copy, and the profile does not see it until SaveWorkingCopies.
    rti->AddProperty(RTIProperty("SetIGC", RTI_MEMBER(p, m_SetIGC)));
    rti->AddProperty(RTIProperty("PopupScore", RTI_MEMBER(p, m_PopupScore)));
    rti->AddProperty(RTIProperty("PopupScoreMajor", RTI_MEMBER(p, m_PopupScoreMajor)));
    rti->AddProperty(RTIProperty("BallTrail", RTI_MEMBER(p, m_BallTrail)));
    rti->AddProperty(RTIProperty("IGC", RTI_MEMBER(p, m_IGC)));
    rti->AddProperty(RTIFunctionProperty<&cAFXSettingScreen::OnPopupScoreStep>("OnPopupScoreStep", p));
    rti->AddProperty(RTIFunctionProperty<&cAFXSettingScreen::OnMajorPopupScoreStep>("OnMajorPopupScoreStep", p));
    rti->AddProperty(
        RTIFunctionProperty<&cAFXSettingScreen::IsMajorPopupScoreDisabled>("IsMajorPopupScoreDisabled", p));
    rti->AddProperty(RTIFunctionProperty<&cAFXSettingScreen::OnResetToDefault>("OnResetToDefault", p));
}

GUI_MENU_INTERFACE_DEFINE(cAFXSettingScreen)

RTI_DEFINE_CLASS(cAFXSettingScreenInterface)
void cAFXSettingScreenInterface::InitClass(cClassRTIBase* rti, cAFXSettingScreenInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cAFXSettingScreen>>(p);
}

cAFXSettingScreen::~cAFXSettingScreen() = default;

cGUIMenuInterface* cAFXSettingScreen::CreateMenuInterface() { return new cAFXSettingScreenInterface(this); }

void cAFXSettingScreen::LoadWorkingCopies()
{
    m_PopupScore = userProfile.popupScore();
    const int major = userProfile.majorPopupScore();
    // The profile marks off with the largest int, the screen with 0. The step callbacks rely on
    // the 0 when they test whether the major threshold is on, so the raw value must not get into
    // the member.
    m_PopupScoreMajor = major == MajorOffInProfile ? 0 : major;
    m_BallTrail = userProfile.ballTrailEnabled() ? 1 : 0;
    m_IGC = userProfile.competitionNotifyEnabled() ? 1 : 0;
    m_Loaded = true;
}

void cAFXSettingScreen::SaveWorkingCopies()
{
    userProfile.setPopupScore(m_PopupScore);
    // The reverse of the mapping in LoadWorkingCopies: 0 goes back as 2147483647, and any other
    // threshold, such as 1000000, unchanged.
    userProfile.setMajorPopupScore(m_PopupScoreMajor == 0 ? MajorOffInProfile : m_PopupScoreMajor);
    userProfile.setBallTrailEnabled(m_BallTrail != 0);
    // m_IGC is loaded whatever m_SetIGC says, but without m_SetIGC the profile keeps its own
    // notice setting.
    if (m_SetIGC)
        userProfile.setCompetitionNotifyEnabled(m_IGC != 0);
    userProfile.forceWrite(true);
}

// The copies are kept only if both conditions hold. With ReactivationParam but nothing loaded yet,
// they are still read from the profile.
void cAFXSettingScreen::StartActivation()
{
    // Brought back by the layer itself (an orientation change): the working
    // copies of this visit stay, to be saved when the screen really closes.
    if (!(m_Loaded && GetActivationParam() == ReactivationParam))
        LoadWorkingCopies();
    cMenuScreen::StartActivation();
    Subscribe();
}

void cAFXSettingScreen::Deactivated()
{
    // When the layer takes the screen down, m_Loaded stays true, which tells the next
    // StartActivation to keep the unsaved edits. A real closing saves and clears it, so the next
    // visit starts from the profile, and a repeated Deactivated does not save again.
    if (!TakenDownByLayer()) {
        if (m_Loaded)
            SaveWorkingCopies();
        m_Loaded = false;
    }
    cMenuScreen::Deactivated();
    Unsubscribe();
}

void cAFXSettingScreen::OnUserProfileChanged() { RefreshMenu(); }

// Step callback of the chooser: takes the current option index and returns the new one, storing
// that option's value as the threshold. While the major threshold is on, options above it are
// skipped. With option values 0, 1000, 10000, 100000 and a major threshold of 10000, a step of 1
// from index 2 meets 100000, skips it, wraps to index 0 and so switches the pop-ups off.
int cAFXSettingScreen::OnPopupScoreStep(int current, int step, cGUIChooserBase* chooser)
{
    const int n = chooser ? chooser->GetOptionCount() : 0;
    // Without a chooser or options there is nothing to step through, and OptionValue must not be
    // reached.
    if (n <= 0)
        return current;
    const int major = m_PopupScoreMajor;
    int index = WrapIndex(current, step, n);
    // At most one round: the walk stops where it started.
    for (int guard = 0; guard < n && major != 0 && OptionValue(chooser, index) > major && index != current; ++guard)
        index = WrapIndex(index, step, n);
    if (index < 0 || index >= n)
        return current;
    m_PopupScore = OptionValue(chooser, index);
    // Major pop-ups cannot stay on without the ordinary ones; this matches
    // IsMajorPopupScoreDisabled, which answers true from here on.
    if (m_PopupScore == 0)
        m_PopupScoreMajor = 0;
    // The major chooser depends on the value just stored, so its widgets have to read again too.
    RefreshMenu();
    return index;
}

// Finds the next option that is off or at least the ordinary threshold, and returns its index.
// Unlike OnPopupScoreStep it does not store the value. With option values 0, 10000, 100000,
// 1000000 and m_PopupScore at 100000, a step of -1 from index 2 skips 10000 and returns index 0.
int cAFXSettingScreen::OnMajorPopupScoreStep(int current, int step, cGUIChooserBase* chooser)
{
    // With the pop-ups off the answer is index 0, whatever the chooser holds.
    if (m_PopupScore == 0)
        return 0;
    const int n = chooser ? chooser->GetOptionCount() : 0;
    if (n <= 0)
        return current;
    int index = WrapIndex(current, step, n);
    // The count ends the walk even if current lies outside the options, where the comparison with
    // current below would never match.
    for (int guard = 0; guard < n; ++guard) {
        const int value = OptionValue(chooser, index);
        if (value == 0 || value >= m_PopupScore)
            return index;
        index = WrapIndex(index, step, n);
        // A full round found no other allowed option, so the choice stays as it was.
        if (index == current)
            return current;
    }
    return current;
}

bool cAFXSettingScreen::IsMajorPopupScoreDisabled(const Qv::PureString&) { return m_PopupScore == 0; }

void cAFXSettingScreen::OnResetToDefault(int)
{
    // The profile is reset first and the copies are then read from it. Without the reload, closing
    // the screen would write the old copies over the defaults. m_SetIGC is passed on to the reset.
    userProfile.resetArcadeFXToDefault(m_SetIGC);
    LoadWorkingCopies();
    RefreshMenu();
}
