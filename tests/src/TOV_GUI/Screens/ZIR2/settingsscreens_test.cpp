// The settings screens over the player profile: the volumes and the sound
// manager, the dot-matrix size (notched mode), the orientation, the score
// pop-up thresholds' stepping, the effects screen's working copies and their
// save, the resets, and on a screen layer: leaving writes the profile once,
// a turn (255) nothing, a profile loaded meanwhile, "GFXQuality" bound in a
// configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/ProfileFileIO.h"
#include "Process/UserProfileHandler.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuChooser.h"
#include "TOV_GUI/Screens/ZIR2/SettingsScreens.h"
#include "base/filesystem.h"
#include "sfx_manager.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "user_profile.h"
#include "wavwriter.h"

namespace {

// A chooser without a movie holding options with these values.
std::unique_ptr<cGUIChooser> ChooserOf(std::initializer_list<int> values)
{
    auto chooser = std::make_unique<cGUIChooser>();
    // The options share one key, so only their values and positions tell them apart. An empty list
    // gives a chooser with no options, which the stepping tests use as an edge case.
    for (int value : values)
        chooser->AddOption(Qv::PureString("SETTINGS_TEST_OPTION"), value);
    return chooser;
}

// The stepping tables below give positions in these lists, not scores. In kOrdinary 100,000 is at
// 3 and 10,000,000 at 5; kMajor has no 1 or 1,000, so there the same scores are at 1 and 3.
const std::initializer_list<int> kOrdinary = {0, 1, 1000, 100000, 1000000, 10000000};
const std::initializer_list<int> kMajor = {0, 100000, 1000000, 10000000};

class SettingsScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        userProfile.setDefaultValues();
        // The profile's files go to a folder of this test's own, so a save can't touch another
        // test's profile.
        setProfileFolder(Qv::PureString(m_Dir.path().c_str()));
    }
    void TearDown() override
    {
        // The forced mode is static and would outlive the test, so it is taken back even when an
        // assertion ended the test early.
        SettingsScreens::ForceNotchedMode(nullptr);
        // This has to come before the folder goes: m_Dir is destroyed with the fixture object,
        // after TearDown has returned.
        userProfile.finishWriting();
        userProfile.setDefaultValues();
    }

    zztest::TempDir m_Dir;
};

} // namespace

TEST_F(SettingsScreensTest, TheDotMatrixSizeIsTheWordsFieldAndShowsThreeWhenNotched)
{
    // The size is the two bits 3 and 4 of the layout word: 0x6010 holds 0x10, and 0x10 >> 3 is 2.
    // Writing 3 into 0x6000 sets 3 << 3, or 0x18, and leaves the bits around it alone.
    EXPECT_EQ(SettingsScreens::DMSizeOf(0x6010), 2);
    EXPECT_EQ(SettingsScreens::WithDMSize(0x6010, 0), 0x6000);
    EXPECT_EQ(SettingsScreens::WithDMSize(0x6000, 3), 0x6018);
    cAudioSettingsScreen audio;
    cZIR2VisualSettingsScreen visual;
    const struct {
        int stored;
        bool notched;
        int visualShows;
    } cases[] = {{0, true, 0}, {1, true, 3}, {2, true, 3}, {3, true, 3}, {1, false, 1}, {2, false, 2}};
    for (const auto& c : cases) {
        const bool notched = c.notched;
        // The mode is passed by pointer so that null can stand for "not forced". The bool it
        // points to lives until the end of the pass, beyond the last read that depends on it.
        SettingsScreens::ForceNotchedMode(&notched);
        visual.SetDMSize(c.stored);
        EXPECT_EQ(SettingsScreens::DMSizeOf(userProfile.tableHudLayout()), c.stored);
        // When notched, the visual screen shows each size but 0 as 3, while the profile keeps the
        // size that was set: a stored 1 reads 3 here and 1 on the audio screen. Only the reading
        // is mapped, so the player's choice isn't lost.
        EXPECT_EQ(visual.GetDMSize(), c.visualShows) << c.stored << " " << c.notched;
        EXPECT_EQ(audio.GetDMSize(), c.stored) << "the audio screen shows what is stored";
        EXPECT_EQ(visual.IsIphoneXMode(), c.notched);
    }
    SettingsScreens::ForceNotchedMode(nullptr);
    EXPECT_FALSE(visual.IsIphoneXMode()) << "a desktop has no notch";
    // The device's answer comes through the query the shell installs.
    SettingsScreens::SetNotchedModeQuery([] { return true; });
    // The same stored 1 reads 3 with the query installed and 1 once it is gone, without being set
    // again. The query is static too and has to be taken out before the next test.
    visual.SetDMSize(1);
    EXPECT_EQ(visual.GetDMSize(), 3);
    SettingsScreens::SetNotchedModeQuery(nullptr);
    EXPECT_EQ(visual.GetDMSize(), 1);
    // Sizes written from outside 0-3 are kept within, the other fields stay.
    zztest::LogCapture log(GUI::log_gui);
    // 7 is cut to 3, giving 0x6000 + 0x18, and -2 is raised to 0, giving 0x6000. Without the limit
    // a 7 would spill out of its two bits into the neighbouring field. Each cut logs one line.
    audio.SetDMSize(7);
    EXPECT_EQ(userProfile.tableHudLayout(), 0x6018);
    audio.SetDMSize(-2);
    EXPECT_EQ(userProfile.tableHudLayout(), 0x6000);
    EXPECT_EQ(log.countContaining("dot-matrix size"), 2);
}

TEST_F(SettingsScreensTest, AVolumeReachesTheSoundManagerOnlyWhenItDiffers)
{
    SfxManager manager;
    manager.initialize(8, 1, 1, false);
    // The screen reaches the sound manager through this global pointer. The manager is a local
    // object, so the pointer has to be cleared before the function ends.
    SfxManager::setCurrent(&manager);
    zztest::TempDir dir;
    WavTool::Sound sound;
    sound.samples.assign(4410, 1000);
    const WavTool::Bytes bytes = WavTool::writeWav(sound);
    ASSERT_TRUE(zztest::writeFile(dir.file("test.wav"), std::string(bytes.begin(), bytes.end())));
    const int wave = manager.loadWave(Qv::PureString(dir.file("test.wav").c_str()), *Qv::fileSystem);
    ASSERT_GE(wave, 0);

    cAudioSettingsScreen screen;
    // The volumes are set through the class's named properties, the way a widget bound in a
    // configuration names them, and not by calling the setters directly.
    const cObjectPtr object(&screen, screen.GetClass());
    const struct {
        const char* property;
        int type;
        float (UserProfile::*stored)() const;
    } kinds[] = {{"SFXVolume", 0, &UserProfile::sfxVolume},
                 {"PhysicalSFXVolume", 1, &UserProfile::physicalSfxVolume},
                 {"MusicVolume", 2, &UserProfile::musicVolume}};
    for (const auto& k : kinds) {
        // The cast gives null when the property's value type isn't float, so the assertion below
        // covers a changed type as well as a missing name.
        auto* property = dynamic_cast<tRTIPropertyBase<float>*>(object.GetProperty(Qv::PureString(k.property)));
        ASSERT_NE(property, nullptr) << k.property;
        // The test voice of this sound type, its gain marked.
        SfxInstance voice = manager.play(wave, 1.0f, k.type, false);
        ASSERT_TRUE(voice.IsValid());
        // The manager is put at 0.3 first while the profile still holds its default, so the next
        // write of 0.3 changes the profile but finds the manager already there.
        manager.setVolume(k.type, 0.3f);
        // 7 is only a marker. A volume change that reaches the voice computes its gain anew and
        // overwrites it, so a marker still in place proves that the voice was left alone.
        voice.node()->voice.m_volume = 7;
        property->SetProperty(object, 0.3f);
        EXPECT_FLOAT_EQ((userProfile.*k.stored)(), 0.3f) << k.property;
        EXPECT_EQ(voice.node()->voice.m_volume, 7) << k.property << ": the same level changes only the profile";
        property->SetProperty(object, 0.8f);
        EXPECT_FLOAT_EQ((userProfile.*k.stored)(), 0.8f);
        EXPECT_FLOAT_EQ(manager.getVolume(k.type), 0.8f);
        EXPECT_NE(voice.node()->voice.m_volume, 7) << k.property << ": the voice hears it at once";
        EXPECT_FLOAT_EQ(property->GetProperty(object), 0.8f);
        // Outside 0-1 kept within; not a number ignored.
        zztest::LogCapture log(GUI::log_gui);
        // 1.5 is stored as 1.0 and -0.5 as 0.0. Not-a-number fails every ordered comparison, so
        // limiting to a range needn't catch it; it leaves the 0.0 of the step before. The three
        // writes log one line each.
        property->SetProperty(object, 1.5f);
        EXPECT_FLOAT_EQ((userProfile.*k.stored)(), 1.0f);
        property->SetProperty(object, -0.5f);
        EXPECT_FLOAT_EQ((userProfile.*k.stored)(), 0.0f);
        property->SetProperty(object, std::numeric_limits<float>::quiet_NaN());
        EXPECT_FLOAT_EQ((userProfile.*k.stored)(), 0.0f);
        EXPECT_EQ(log.countContaining("volume"), 3);
        voice.stop();
    }
    // The global pointer is cleared before the manager is reset and destroyed, so that nothing can
    // reach it in between.
    SfxManager::setCurrent(nullptr);
    manager.reset();
}

TEST_F(SettingsScreensTest, TheOrientationTakesZeroToThreeAndDayNightNothing)
{
    cZIR2VisualSettingsScreen screen;
    zztest::LogCapture log(GUI::log_gui);
    for (int value : {3, 1, 0}) {
        screen.SetScreenOrientation(value);
        EXPECT_EQ(userProfile.m_AA.m_Values.screenOrientation, value);
        EXPECT_EQ(screen.GetScreenOrientation(), value);
    }
    // 2 completes the range and is the value the refused ones must leave in place. As it isn't 0,
    // a fallback to the default would show.
    screen.SetScreenOrientation(2);
    // 256 would become 0 if it were cut to a byte before the range check, and so pass as valid.
    // Refused values aren't limited to the nearest end, as the dot-matrix size is: 4 leaves 2, not
    // 3.
    for (int value : {4, -1, 255, 256}) {
        screen.SetScreenOrientation(value);
        EXPECT_EQ(screen.GetScreenOrientation(), 2) << value;
    }
    EXPECT_EQ(log.countContaining("orientation"), 4);
    screen.SetDayNight(1);
    EXPECT_EQ(screen.GetDayNight(), 0);
    // "GFXQuality" reads 0 and takes nothing, one line per screen.
    for (cSettingsScreenBase* s : {static_cast<cSettingsScreenBase*>(&screen)}) {
        s->SetGFXQuality(2);
        EXPECT_EQ(s->GetGFXQuality(), 0);
        EXPECT_EQ(s->GetGFXQuality(), 0);
    }
    // One write and two reads give a single line: the screen remembers that it has logged, so a
    // widget that reads the property again and again doesn't fill the log.
    EXPECT_EQ(log.countContaining("GFXQuality"), 1);
}

TEST_F(SettingsScreensTest, OrdinaryThresholdsAboveTheMajorOneAreSkippedBothWays)
{
    const std::unique_ptr<cGUIChooser> chooser = ChooserOf(kOrdinary);
    const struct {
        int major, from, step, to, popup, majorAfter;
    } cases[] = {
        // Major 1,000,000: 10,000,000 is skipped, forward wrapping to 0.
        {1000000, 4, 1, 0, 0, 0},
        {1000000, 0, -1, 4, 1000000, 1000000},
        {1000000, 2, 1, 3, 100000, 1000000},
        // Major off: every threshold.
        {0, 4, 1, 5, 10000000, 0},
        {0, 0, -1, 5, 10000000, 0},
        // Major 100,000 from 100,000 forward: three skipped, round to 0.
        {100000, 3, 1, 0, 0, 0},
        {100000, 1, -1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A new screen for each case, because a step that lands on 0 also clears the major
        // threshold, which would carry over to the next case.
        cAFXSettingScreen screen;
        screen.m_PopupScoreMajor = c.major;
        // The step returns the new position and stores that option's value in m_PopupScore. From
        // position 4 with a major of 1,000,000 the walk passes 10,000,000 at 5, wraps to 0 and
        // stores 0. A threshold equal to the major one is allowed; only larger ones are skipped.
        EXPECT_EQ(screen.OnPopupScoreStep(c.from, c.step, chooser.get()), c.to) << c.major << " " << c.from;
        EXPECT_EQ(screen.m_PopupScore, c.popup);
        EXPECT_EQ(screen.m_PopupScoreMajor, c.majorAfter) << "0 turns the major pop-ups off too";
    }
    // Only thresholds above the major one: the walk ends where it began.
    const std::unique_ptr<cGUIChooser> high = ChooserOf({5000, 6000});
    cAFXSettingScreen screen;
    // From 0 the walk skips 6000 at 1 and comes round to 0, where it stops though 5000 is above
    // the major 1000 too. The full round is the limit that keeps a list without a valid option
    // from looping for ever.
    screen.m_PopupScoreMajor = 1000;
    EXPECT_EQ(screen.OnPopupScoreStep(0, 1, high.get()), 0);
    EXPECT_EQ(screen.m_PopupScore, 5000);
    // No options: the index stays.
    const std::unique_ptr<cGUIChooser> empty = ChooserOf({});
    // With no options there is no position to wrap to, so the given one comes back unchanged, even
    // one such as 3 that fits no option. A null chooser is treated the same way.
    EXPECT_EQ(screen.OnPopupScoreStep(3, 1, empty.get()), 3);
    EXPECT_EQ(screen.OnMajorPopupScoreStep(2, -1, empty.get()), 2);
    EXPECT_EQ(screen.OnPopupScoreStep(1, 1, nullptr), 1);
}

TEST_F(SettingsScreensTest, TheMajorChooserSkipsThresholdsBelowTheOrdinaryOne)
{
    const std::unique_ptr<cGUIChooser> chooser = ChooserOf(kMajor);
    const struct {
        int popup, from, step, to;
        bool disabled;
    } cases[] = {
        {0, 2, 1, 0, true},        {0, 0, -1, 0, true},     {100000, 0, 1, 1, false},
        {1000000, 0, 1, 2, false}, {1000000, 2, -1, 0, false}, {1000000, 0, -1, 3, false},
        {1, 3, 1, 0, false},       {20000000, 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        cAFXSettingScreen screen;
        screen.m_PopupScore = c.popup;
        // With an ordinary threshold of 1,000,000 a step forward from 0 skips 100,000 at 1 and
        // lands on the equal 1,000,000 at 2; a step back from 2 skips 100,000 again and reaches 0.
        // The option 0 is never skipped, since it means off.
        EXPECT_EQ(screen.OnMajorPopupScoreStep(c.from, c.step, chooser.get()), c.to) << c.popup << " " << c.from;
        // Only an ordinary threshold of 0 disables the major chooser, and then each step gives
        // position 0, wherever it began: from 2 forward the result is 0, not 3.
        EXPECT_EQ(screen.IsMajorPopupScoreDisabled(Qv::PureString("PopupScoreMajor")), c.disabled);
        EXPECT_EQ(screen.m_PopupScore, c.popup) << "nothing stored";
    }
    // Every non-zero threshold below the ordinary one: back where it began.
    const std::unique_ptr<cGUIChooser> low = ChooserOf({10, 20});
    cAFXSettingScreen screen;
    screen.m_PopupScore = 1000;
    // Unlike the list above, this one has no 0 to land on. 20 and 10 are both below 1000, so one
    // full round ends at the starting position.
    EXPECT_EQ(screen.OnMajorPopupScoreStep(0, 1, low.get()), 0);
}

TEST_F(SettingsScreensTest, TheWorkingCopiesMapTheMajorOffAndKeepTheCompetitionSwitch)
{
    // Off has two forms: the profile stores 2147483647, the largest int, and the screen shows 0.
    // Loading maps the first to the second and saving maps it back. A real threshold such as
    // 100,000 passes through unchanged.
    const struct {
        bool setIGC;
        int storedMajor, shownMajor;
        int savedMajorFromZero;
        bool igcSaved;
    } cases[] = {{false, 2147483647, 0, 2147483647, false}, {true, 100000, 100000, 2147483647, true}};
    for (const auto& c : cases) {
        userProfile.setDefaultValues();
        userProfile.setMajorPopupScore(c.storedMajor);
        // Both switches are set by hand to opposite values, so that loading one into the other's
        // copy would be noticed.
        userProfile.setBallTrailEnabled(false);
        userProfile.setCompetitionNotifyEnabled(true);
        cAFXSettingScreen screen;
        screen.m_SetIGC = c.setIGC;
        screen.LoadWorkingCopies();
        EXPECT_TRUE(screen.IsLoaded());
        EXPECT_EQ(screen.m_PopupScoreMajor, c.shownMajor);
        EXPECT_EQ(screen.m_BallTrail, 0);
        EXPECT_EQ(screen.m_IGC, 1);
        screen.m_PopupScoreMajor = 0;
        screen.m_PopupScore = 1000;
        // The copy is an int and the profile's value a bool; 5 checks that any non-zero number is
        // saved as on, not just 1.
        screen.m_BallTrail = 5;
        screen.m_IGC = 0;
        screen.SaveWorkingCopies();
        EXPECT_EQ(userProfile.majorPopupScore(), c.savedMajorFromZero);
        EXPECT_EQ(userProfile.popupScore(), 1000);
        EXPECT_TRUE(userProfile.ballTrailEnabled());
        // The copy m_IGC is loaded either way, but it is saved only with m_SetIGC. Without it the
        // 0 set above is dropped and the profile keeps its true.
        EXPECT_EQ(userProfile.competitionNotifyEnabled(), !c.igcSaved);
        // The next visit shows 0 again.
        screen.LoadWorkingCopies();
        EXPECT_EQ(screen.m_PopupScoreMajor, 0);
        // The reset: 1 and 1,000,000, the trail on; the competition switch
        // only with "SetIGC".
        userProfile.setCompetitionNotifyEnabled(false);
        // The reset changes the profile and the working copies together. If the copies kept their
        // old values, the save on leaving would write those over the defaults.
        screen.OnResetToDefault(0);
        EXPECT_EQ(userProfile.popupScore(), 1);
        EXPECT_EQ(userProfile.majorPopupScore(), 1000000);
        EXPECT_EQ(screen.m_PopupScore, 1);
        EXPECT_EQ(screen.m_PopupScoreMajor, 1000000);
        EXPECT_EQ(screen.m_BallTrail, 1);
        EXPECT_EQ(userProfile.competitionNotifyEnabled(), c.setIGC);
    }
}

TEST_F(SettingsScreensTest, TheAudioAndVisualResetsGiveTheDefaults)
{
    userProfile.setSfxVolume(0.1f);
    userProfile.setPhysicalSfxVolume(0.2f);
    userProfile.setMusicVolume(0.9f);
    // 0x1234 already holds the default dot-matrix size, since (0x1234 >> 3) & 3 is 2. The 0x6010
    // expected below therefore shows that the reset puts back the whole word and not the size
    // field alone.
    userProfile.setTableHudLayout(0x1234);
    userProfile.m_AA.m_Values.screenOrientation = 3;
    cAudioSettingsScreen audio;
    audio.OnResetToDefault(0);
    EXPECT_FLOAT_EQ(userProfile.sfxVolume(), 0.5f);
    EXPECT_FLOAT_EQ(userProfile.physicalSfxVolume(), 0.5f);
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.5f);
    EXPECT_EQ(userProfile.tableHudLayout(), 0x6010);
    EXPECT_EQ(userProfile.m_AA.m_Values.screenOrientation, 3) << "the audio reset keeps the orientation";
    // The audio reset has already restored the layout, so it is changed again; otherwise the
    // visual reset would have nothing to prove here.
    userProfile.setTableHudLayout(0x1234);
    cZIR2VisualSettingsScreen visual;
    visual.OnResetToDefault(0);
    EXPECT_EQ(userProfile.tableHudLayout(), 0x6010);
    EXPECT_EQ(userProfile.m_AA.m_Values.screenOrientation, 0);
}

namespace {

// Builds the movie node of one chooser: a panel with a fixed name, a text for the current option
// and an animation. The result is pasted inside the Buttons group, so its braces have to balance.
std::string ChooserNode(const char* name)
{
    return std::string("    ") + name +
           " = { Class = cGUIQVModelNode File = set_panel.qvm\n"
           "      Name = { Class = cGUIQVStaticTextNode Rectangle = NameRect Text = \"SET_NAME\" Font = gui_sans.fnt "
           "FontSize = 20 }\n"
           "      Option = { Class = cGUIQVDynamicTextNode Rectangle = NameRect Font = gui_sans.fnt FontSize = 20 }\n"
           "      Anim = { Class = cGUIQVAnimNode File = chooser_sample_clips.qva } }\n";
}

// The slider counterpart: the panel carries the scroll animation and the area to slide in.
// AreaRect and the Knob that the animation moves both come from set_panel.qvm.
std::string SliderNode(const char* name)
{
    return std::string("    ") + name +
           " = { Class = cGUIQVModelNode File = set_panel.qvm\n"
           "      ScrollAnim = { Class = cGUIQVAnimNode File = set_scroll.qva }\n"
           "      SlideArea = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect } }\n";
}

// Each settings screen with one menu: the effects screen's two threshold
// choosers, the audio screen's music slider and a chooser bound to
// "GFXQuality", the visual screen's orientation chooser.
const char* const kSettingsMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }
  LandscapeMovie = set_bg.cfg PortraitMovie = set_bg.cfg
  Root = { Movie = set_plain.cfg Handler = { Class = cDelayedActivationScreen } }
  Effects = { Movie = set_screen.cfg Handler = { Class = cAFXSettingScreen SetIGC = 0
    MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 6 DummyNumP = 6 AlignCenter = 0 DummyNameFormat = "Dummy%n"
      Menu = [ { Class = cGUIMenuList Options = [
        { Class = cGUIMenuChooser Target = cAFXSettingScreen Property = PopupScore StepCallback = OnPopupScoreStep
          Options = [ { Key = A UserData = 0 } { Key = B UserData = 1 } { Key = C UserData = 1000 }
                      { Key = D UserData = 100000 } { Key = E UserData = 1000000 } { Key = F UserData = 10000000 } ] }
        { Class = cGUIMenuChooser Target = cAFXSettingScreen Property = PopupScoreMajor StepCallback = OnMajorPopupScoreStep
          Options = [ { Key = A UserData = 0 } { Key = D UserData = 100000 } { Key = E UserData = 1000000 }
                      { Key = F UserData = 10000000 } ] } ] } ] } } }
  Audio = { Movie = set_screen.cfg Handler = { Class = cAudioSettingsScreen
    MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 6 DummyNumP = 6 AlignCenter = 0 DummyNameFormat = "Dummy%n"
      Menu = [ { Class = cGUIMenuList Options = [
        { Class = cGUIMenuSlider Target = cAudioSettingsScreen Property = MusicVolume }
        { Class = cGUIMenuChooser Target = cAudioSettingsScreen Property = GFXQuality
          Options = [ { Key = A UserData = 0 } { Key = B UserData = 1 } ] } ] } ] } } }
  Visual = { Movie = set_screen.cfg Handler = { Class = cZIR2VisualSettingsScreen
    MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 6 DummyNumP = 6 AlignCenter = 0 DummyNameFormat = "Dummy%n"
      Menu = [ { Class = cGUIMenuList Options = [
        { Class = cGUIMenuChooser Target = cZIR2VisualSettingsScreen Property = ScreenOrientation
          Options = [ { Key = A UserData = 0 } { Key = B UserData = 1 } ] } ] } ] } } } }
)";

zzgui::GuiPackages& SettingsPackages()
{
    // Built on the first call and kept for the whole run, as the packages are written out only
    // once and every test of the fixture uses them. It is never deleted, so there is no order of
    // destruction to mind at exit.
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        p->graphics["set_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n"
                                                      "rectangle TitleRect 2.0 0.4 at 0 0.8 0\n");
        // One panel model serves choosers and sliders, so it holds both rectangles and the knob; a
        // chooser simply doesn't refer to AreaRect or Knob.
        p->graphics["set_panel.qvm"] = zzgui::modelBytes("rectangle NameRect 3.0 0.4\n"
                                                         "rectangle AreaRect 3.0 0.4 at 0 -0.5 0\nnode Knob\n");
        // The six nodes match FirstDummy, DummyNum and DummyNameFormat in the menu sets. Changing
        // their number or names means changing those entries too.
        p->graphics["set_dummies.qvm"] = zzgui::modelBytes("node Dummy01 at 0 0.6 0\nnode Dummy02 at 0 0.3 0\n"
                                                           "node Dummy03 at 0 0 0\nnode Dummy04 at 0 -0.3 0\n"
                                                           "node Dummy05 at 0 -0.6 0\nnode Dummy06 at 0 -0.9 0\n");
        p->graphics["set_scroll.qva"] =
            zzgui::animBytes("length 60\nrate 60\nnode space Knob 1 linear-float\n  key 0 0\n  key 60 1\n");
        p->config["set_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = set_bg.qvm\n"
                                  "  Home = { Class = cGUIQVGroupNode }\n"
                                  "  Back = { Class = cGUIQVGroupNode } }\n";
        p->config["set_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        // One movie serves all three screens: the effects menu needs two choosers, the audio menu
        // a slider and a chooser, the visual menu one chooser. A screen with more widgets of a
        // kind would need more nodes here.
        p->config["set_screen.cfg"] = "Root = { Class = cGUIQVModelNode File = set_dummies.qvm\n"
                                      "  Buttons = { Class = cGUIQVGroupNode\n" +
                                      ChooserNode("Chooser01") + ChooserNode("Chooser02") + SliderNode("Slider01") +
                                      "  } }\n";
        p->config["set_menu.cfg"] = kSettingsMenu;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class SettingsLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        userProfile.setDefaultValues();
        setProfileFolder(Qv::PureString(m_Dir.path().c_str()));
        // The capture starts before the driver and the menu, so that lines logged while the
        // configuration is read are counted as well.
        m_Log = std::make_unique<zztest::LogCapture>(GUI::log_gui);
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(SettingsPackages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is only kept here and asserted after start, so no assertion can leave SetUp
        // before the menu has been handed to the driver.
        const bool created = menu->CreateFrom(Qv::PureString("set_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        // The name is that of the block in kSettingsMenu. m_Layer is a plain pointer into the GUI
        // and owns nothing, so it mustn't be used once the driver is gone.
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
    }
    void TearDown() override
    {
        // The driver goes first, while the log still listens and the profile folder still exists;
        // only then are outstanding writes finished and the defaults put back for the next test.
        m_Driver.reset();
        m_Log.reset();
        userProfile.finishWriting();
        userProfile.setDefaultValues();
    }

    // Activates a screen by name and runs up to 120 frames until it is the current one and active,
    // since a change of screen takes several frames. It returns null if that never happens or if
    // the handler isn't a T, so callers have to check the result.
    template<class T>
    T* Show(const char* name)
    {
        m_Layer->Activate(Qv::PureString(name), 0);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive) {
                // The widgets' entry clips.
                m_Driver->frames(60);
                return dynamic_cast<T*>(current->GetHandler());
            }
            m_Driver->frame();
        }
        return nullptr;
    }
    void Leave()
    {
        // Root is a bare screen, so going there closes the settings screen by the layer's ordinary
        // path. The 30 frames let the change finish; a save count read without them could come too
        // early.
        m_Layer->NavForward(Qv::PureString("Root"), 0, 0);
        m_Driver->frames(30);
    }
    // The count runs on from test to test and from screen to screen, so only the difference
    // between two readings means something.
    int Saves() const { return cUserProfileHandler::Get()->GetSaveRequestCount(); }
    // option is the position in the screen's first menu. The result is null when that entry isn't
    // a chooser, as with position 0 of the audio screen, which is a slider.
    cGUIChooserBase* Chooser(cMenuScreen* screen, int option)
    {
        auto* chooser = dynamic_cast<cGUIMenuChooser*>(screen->GetMenuSet()->GetMenu(0)->m_Options[option]);
        return chooser ? chooser->GetChooser() : nullptr;
    }

    zztest::TempDir m_Dir;
    std::unique_ptr<zztest::LogCapture> m_Log;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
};

} // namespace

TEST_F(SettingsLayerTest, TheEffectsScreenSavesItsCopiesOnceWhenItClosesAndNotForATurn)
{
    // The off value is stored before the screen opens, because the working copies are taken from
    // the profile when it does.
    userProfile.setMajorPopupScore(2147483647);
    auto* screen = Show<cAFXSettingScreen>("Effects");
    ASSERT_NE(screen, nullptr);
    cGUIChooserBase* ordinary = Chooser(screen, 0);
    cGUIChooserBase* major = Chooser(screen, 1);
    ASSERT_NE(ordinary, nullptr);
    ASSERT_NE(major, nullptr);
    EXPECT_EQ(ordinary->GetSelectedData(), 1);
    EXPECT_EQ(major->GetSelectedData(), 0) << "the profile's off shows as 0";

    // Ordinary to 0 (a step back): the major chooser follows and stays.
    ordinary->Step(-1);
    m_Driver->frames(20);
    EXPECT_EQ(screen->m_PopupScore, 0);
    EXPECT_EQ(screen->m_PopupScoreMajor, 0);
    EXPECT_EQ(major->GetSelected(), 0);
    // With the ordinary threshold at 0 the major chooser is disabled, so a step through the widget
    // has to stay at 0 as the callback does.
    major->Step(1);
    EXPECT_EQ(major->GetSelected(), 0);
    // Ordinary 1,000,000 by two steps back through the wrap, then a major of
    // 10,000,000.
    ordinary->Step(-1);
    // From 0 the first step back wraps to 10,000,000 at 5, which is allowed because the major
    // threshold is 0 and so limits nothing; the second reaches 1,000,000 at 4.
    ordinary->Step(-1);
    EXPECT_EQ(screen->m_PopupScore, 1000000);
    major->Step(1);
    m_Driver->frames(20);
    EXPECT_EQ(screen->m_PopupScoreMajor, 1000000) << "100,000 is below the ordinary threshold";

    // A profile loaded meanwhile leaves the working copies.
    userProfile.setPopupScore(55);
    // The profile now says 55 and the screen 1,000,000. The event mustn't reload the copies, or
    // the player's unsaved choices would vanish; the two different values also show below who
    // wrote last.
    cUserProfileHandler::Get()->m_LoadedEvent.Trigger();
    EXPECT_EQ(screen->m_PopupScore, 1000000);

    // The layer turning the screen (255) writes nothing.
    const int saves = Saves();
    // The two calls close the screen by hand, as for a turn. The 55 still in the profile proves
    // that nothing was written, which the save count alone would not.
    screen->Deactivate(cDelayedActivationScreen::ReactivationParam);
    screen->Deactivated();
    EXPECT_EQ(Saves(), saves);
    EXPECT_EQ(userProfile.popupScore(), 55);
    EXPECT_FALSE(screen->IsSubscribed());
    // Opening with the same parameter has to skip the loading of the copies; a fresh load would
    // show the profile's 55 instead of 1,000,000.
    screen->Activate(cDelayedActivationScreen::ReactivationParam);
    screen->StartActivation();
    EXPECT_EQ(screen->m_PopupScore, 1000000) << "the visit's copies come back with the screen";
    // Leaving writes once; major 0 would be stored as off.
    Leave();
    EXPECT_EQ(Saves(), saves + 1);
    EXPECT_EQ(userProfile.popupScore(), 1000000);
    EXPECT_EQ(userProfile.majorPopupScore(), 1000000);
    // Once the copies are saved they count as not loaded, so the next visit starts from the
    // profile again.
    EXPECT_FALSE(screen->IsLoaded());
}

TEST_F(SettingsLayerTest, AudioAndVisualWriteTheProfileWhenTheyCloseAndBoundGFXQualityOnlyLogs)
{
    auto* audio = Show<cAudioSettingsScreen>("Audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(m_Log->countContaining("GFXQuality"), 1) << "bound in the configuration: one line, no stop";
    EXPECT_FALSE(audio->IsPauseMenuFn(Qv::PureString("")));
    EXPECT_TRUE(audio->IsSubscribed());
    int saves = Saves();
    audio->Deactivate(cDelayedActivationScreen::ReactivationParam);
    audio->Deactivated();
    EXPECT_EQ(Saves(), saves);
    // The simulated turn left the screen closed, so it is opened again by hand, this time with 0.
    // Leave then closes it as an ordinary visit, which writes once.
    audio->Activate(0);
    Leave();
    EXPECT_EQ(Saves(), saves + 1);
    EXPECT_FALSE(audio->IsSubscribed());

    auto* visual = Show<cZIR2VisualSettingsScreen>("Visual");
    ASSERT_NE(visual, nullptr);
    cGUIChooserBase* orientation = Chooser(visual, 0);
    ASSERT_NE(orientation, nullptr);
    orientation->Step(1);
    m_Driver->frames(20);
    // Checked before the screen closes: the orientation goes straight into the profile with the
    // step, without the working copies that the effects screen uses. Leaving only asks for the
    // save.
    EXPECT_EQ(userProfile.m_AA.m_Values.screenOrientation, 1);
    // A profile loaded meanwhile: the widgets follow.
    userProfile.m_AA.m_Values.screenOrientation = 0;
    // This is the reverse of the effects screen: with no copies to protect, the chooser has to
    // take up the loaded value, going from 1 back to 0.
    cUserProfileHandler::Get()->m_LoadedEvent.Trigger();
    EXPECT_EQ(orientation->GetSelected(), 0);
    // Read again because closing the audio screen has already raised the count.
    saves = Saves();
    Leave();
    EXPECT_EQ(Saves(), saves + 1);
}
