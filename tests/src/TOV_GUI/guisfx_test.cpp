// The menu sounds: which samples are registered in which order with which
// fallbacks, the four voices taken in turn, the menu music, and the GUI
// environment's sounds by slot.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "tovguiengine.h"
#include "support/gui/guipackages.h"
#include "support/gui/guishell.h"

namespace {

// A sound manager that plays nothing: sounds get ids in the order of their
// names, the names of `missing` take the fallback, plays are recorded by
// name and get a voice of their own that plays until the test ends it.
class RecordingSfx : public SfxManager {
public:
    RecordingSfx() { SfxManager::setCurrent(this); }
    ~RecordingSfx() override
    {
        gGUISFX.Reset();
        SfxManager::setCurrent(nullptr);
    }

    int addWave(const Qv::PureString& name, int style, int fallback) override
    {
        const std::string n(name.chars(), static_cast<size_t>(name.length()));
        added.push_back(n);
        styles.insert(style);
        if (missing.count(n))
            return fallback;
        auto found = ids.find(n);
        if (found != ids.end())
            return found->second;
        names.push_back(n);
        return ids[n] = static_cast<int>(names.size()) - 1;
    }
    SfxInstance play(Sfx wave, float volume, int type, bool last) override
    {
        plays.push_back(nameOf(wave));
        EXPECT_EQ(volume, 1.0f);
        EXPECT_EQ(type, VoiceEffects);
        EXPECT_TRUE(last);
        return take(wave);
    }
    using SfxManager::play;
    SfxInstance playMusic(Sfx wave) override
    {
        plays.push_back("music " + nameOf(wave));
        return take(wave);
    }
    void destroyWave(Sfx wave) override { destroyed.push_back(nameOf(wave)); }

    std::string nameOf(int wave) const { return wave >= 0 && wave < int(names.size()) ? names[size_t(wave)] : "-"; }
    // The voice of a handle ends as the mixer would end it.
    static void finish(const SfxInstance& handle)
    {
        if (handle)
            handle.node()->voice.m_playing = 0;
    }
    // The sample names playing on the four menu voices ("" for none).
    std::vector<std::string> voices() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < cGUISFX::VoiceCount; ++i) {
            const SfxInstance& v = gGUISFX.GetVoice(i);
            out.push_back(v.isPlaying() ? nameOf(v.node()->m_sound) : "");
        }
        return out;
    }

    std::vector<std::string> added;
    std::set<int> styles;
    std::vector<std::string> names;
    std::map<std::string, int> ids;
    std::set<std::string> missing;
    std::vector<std::string> plays;
    std::vector<std::string> destroyed;

private:
    SfxInstance take(Sfx wave)
    {
        SfxSourceVoiceNode& v = m_Nodes[m_Next];
        m_Next = (m_Next + 1) % 16;
        v.voice.m_playing = 1;
        v.m_sound = wave;
        return SfxInstance(&v);
    }
    SfxSourceVoiceNode m_Nodes[16];
    int m_Next = 0;
};

struct LimitedDevice {
    explicit LimitedDevice(bool limited) : saved(gApplet.IsLimitedDevice()) { gApplet.SetLimitedDevice(limited); }
    ~LimitedDevice() { gApplet.SetLimitedDevice(saved); }
    bool saved;
};

TEST(MenuSounds, SamplesAreRegisteredInTheirOrderAsInterfaceSounds)
{
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited device" : "full device");
        LimitedDevice device(limited);
        RecordingSfx sfx;
        gGUISFX.Initialize();
        std::vector<std::string> expected = {
            "failed", "failed02", "gomb_navigalas", "gomb_navigalas2", "gomb_megnyomas", "lapozas02", "lapozas02r",
            "lapozas04", "lapozas04r", "hotseat_result", "hotseat_result", "trophy", "settings_onoff",
            "sfx.qvp|sligshot_right", "sr_count", "sr_csatt2", "sr_csatt1", "music", "popup", "home",
            "sfx_egg_open_1", "sfx_egg_open_2", "sfx_egg_open_3", "sfx_egg_open_4"};
        if (limited)
            expected.erase(expected.begin() + 17);
        EXPECT_EQ(sfx.added, expected);
        EXPECT_EQ(sfx.styles, std::set<int>{SfxManager::StyleInterface});
        // Slot n is member n + 1; the pause and second press slots copy the press.
        const std::map<int, std::string> slots = {
            {cGUISFX::Failed, "failed"},          {cGUISFX::Navigate, "gomb_navigalas"},
            {cGUISFX::Press, "gomb_megnyomas"},   {cGUISFX::Pause, "gomb_megnyomas"},
            {cGUISFX::Popup, "popup"},            {cGUISFX::Home, "home"},
            {cGUISFX::HotseatResult2, "hotseat_result"}, {cGUISFX::Trophy, "trophy"},
            {cGUISFX::SettingsOnOff, "settings_onoff"}, {cGUISFX::Press2, "gomb_megnyomas"},
            {cGUISFX::Slingshot, "sfx.qvp|sligshot_right"}, {cGUISFX::EggOpen3, "sfx_egg_open_3"},
            {cGUISFX::EggOpen4, "sfx_egg_open_4"},
            {cGUISFX::Music, limited ? "-" : "music"}};
        for (const auto& [slot, name] : slots)
            EXPECT_EQ(sfx.nameOf(gGUISFX.GetSFX(slot)), name) << slot;
        EXPECT_EQ(gGUISFX.GetSFX(-1), -1);
        EXPECT_EQ(gGUISFX.GetSFX(cGUISFX::SlotCount), -1);
        EXPECT_EQ(gGUISFX.FindSFX(Qv::PureString("trophy")), gGUISFX.GetSFX(cGUISFX::Trophy));
        EXPECT_EQ(gGUISFX.FindSFX(Qv::PureString("Trophy")), -1);
    }
}

TEST(MenuSounds, AMissingSampleTakesItsFallbackSlotsSound)
{
    struct Case {
        std::set<std::string> missing;
        int slot;
        std::string plays; // "-" for nothing
    };
    const std::vector<Case> cases = {
        {{"gomb_navigalas2"}, cGUISFX::Navigate2, "gomb_navigalas"},
        {{"lapozas04"}, cGUISFX::Page04, "lapozas02"},
        {{"lapozas04r"}, cGUISFX::Page04R, "lapozas04"},
        {{"lapozas04", "lapozas04r"}, cGUISFX::Page04R, "lapozas02"},
        {{"lapozas02r"}, cGUISFX::Page02R, "lapozas02"},
        {{"trophy"}, cGUISFX::Trophy, "lapozas02"},
        {{"hotseat_result"}, cGUISFX::HotseatResult2, "lapozas02"},
        {{"failed"}, cGUISFX::Failed, "-"},
        {{"sfx_egg_open_2"}, cGUISFX::EggOpen2, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        RecordingSfx sfx;
        sfx.missing = c.missing;
        gGUISFX.Initialize();
        EXPECT_EQ(sfx.nameOf(gGUISFX.GetSFX(c.slot)), c.plays);
        gGUISFX.PlaySlot(c.slot);
        EXPECT_EQ(sfx.plays, c.plays == "-" ? std::vector<std::string>{} : std::vector<std::string>{c.plays});
    }
}

TEST(MenuSounds, FourVoicesAreTakenInTurn)
{
    RecordingSfx sfx;
    gGUISFX.Initialize();
    auto id = [](int slot) { return gGUISFX.GetSFX(slot); };
    const int failed = id(cGUISFX::Failed), nav = id(cGUISFX::Navigate), press = id(cGUISFX::Press),
              popup = id(cGUISFX::Popup), home = id(cGUISFX::Home);

    // Four different sounds, none finishing, then a fifth: it replaces the
    // cursor's voice (the first) and the cursor moves on.
    for (int sound : {failed, nav, press, popup})
        gGUISFX.PlaySFX(sound);
    EXPECT_EQ(sfx.voices(), (std::vector<std::string>{"failed", "gomb_navigalas", "gomb_megnyomas", "popup"}));
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 0);
    EXPECT_EQ(gGUISFX.PlaySFX(home), 0);
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 1);
    EXPECT_EQ(sfx.voices(), (std::vector<std::string>{"home", "gomb_navigalas", "gomb_megnyomas", "popup"}));
    EXPECT_FALSE(gGUISFX.IsSFXPlaying(failed)) << "the replaced sound";
    EXPECT_TRUE(gGUISFX.IsSFXPlaying(home));

    // The cursor's voice (1) and another (3) play other sounds than the one
    // asked for, voice 2 plays it: that voice is replaced, the cursor stays.
    EXPECT_EQ(gGUISFX.PlaySFX(press), 2);
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 1);
    // The cursor's voice and another both play it: the cursor's is replaced.
    EXPECT_EQ(gGUISFX.PlaySFX(nav), 1) << "only the cursor's voice plays it";
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 2);
    EXPECT_EQ(gGUISFX.PlaySFX(press), 2) << "the cursor's voice plays it";
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 3);
    EXPECT_EQ(gGUISFX.PlaySFX(nav), 1) << "voice 1 plays it, the cursor's (3) plays popup";
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 3);

    // A voice that ended is taken first when the cursor's plays.
    RecordingSfx::finish(gGUISFX.GetVoice(0));
    EXPECT_EQ(gGUISFX.PlaySFX(nav), 0);
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 3);
    EXPECT_EQ(sfx.voices(), (std::vector<std::string>{"gomb_navigalas", "gomb_navigalas", "gomb_megnyomas", "popup"}));
    EXPECT_EQ(gGUISFX.PlaySFX(popup), 3);
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 0);
    // The cursor's voice (0) and voice 1 both play it: the cursor's is
    // replaced and the cursor advances.
    EXPECT_EQ(gGUISFX.PlaySFX(nav), 0);
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 1);
    // The cursor's voice ended: it is taken.
    RecordingSfx::finish(gGUISFX.GetVoice(1));
    EXPECT_EQ(gGUISFX.PlaySFX(failed), 1);
    EXPECT_EQ(gGUISFX.GetVoiceCursor(), 2);
    EXPECT_EQ(gGUISFX.PlaySFX(-1), -1);
    EXPECT_EQ(sfx.plays.size(), 13u);
}

TEST(MenuSounds, MenuMusicStartsOnceAndIsUnloadedWhenStopped)
{
    RecordingSfx sfx;
    gGUISFX.Initialize();
    const int music = gGUISFX.GetSFX(cGUISFX::Music);
    ASSERT_GE(music, 0);
    gGUISFX.StartMenuMusic();
    ASSERT_TRUE(gGUISFX.GetMusicVoice().isPlaying());
    const SfxSourceVoiceNode* voice = gGUISFX.GetMusicVoice().node();
    gGUISFX.StartMenuMusic();
    gGUISFX.CheckMenuMusic();
    EXPECT_EQ(gGUISFX.GetMusicVoice().node(), voice) << "not restarted";
    EXPECT_EQ(sfx.plays, std::vector<std::string>{"music music"});
    gGUISFX.StopMenuMusic();
    EXPECT_FALSE(gGUISFX.GetMusicVoice().isPlaying());
    EXPECT_FALSE(gGUISFX.IsMusicWanted());
    EXPECT_EQ(sfx.destroyed, std::vector<std::string>{"music"}) << "not held while a table plays";
    EXPECT_EQ(gGUISFX.GetSFX(cGUISFX::Music), -1);
    gGUISFX.CheckMenuMusic();
    EXPECT_FALSE(gGUISFX.GetMusicVoice().isPlaying());
    gGUISFX.LoadMenuMusicIfNotLoaded();
    EXPECT_GE(gGUISFX.GetSFX(cGUISFX::Music), 0);

    // A limited device never loads or plays it.
    LimitedDevice device(true);
    gGUISFX.StopMenuMusic();
    EXPECT_GE(gGUISFX.GetSFX(cGUISFX::Music), 0) << "not stopped either";
    gGUISFX.Reset();
    gGUISFX.LoadMenuMusicIfNotLoaded();
    gGUISFX.StartMenuMusic();
    EXPECT_EQ(gGUISFX.GetSFX(cGUISFX::Music), -1);
    EXPECT_FALSE(gGUISFX.IsMusicWanted());
}

TEST(MenuSounds, TheGuiEnvironmentPlaysMenuSoundsBySlot)
{
    zzgui::GuiPackages packages;
    ASSERT_TRUE(packages.write());
    zzgui::GuiShell shell(packages);
    RecordingSfx sfx;
    gGUISFX.Initialize();
    const cTOVGUIParamHolder& holder = shell.holder();
    for (int silent : {-1, int(cGUISFX::SlotCount), -2})
        holder.PlaySFX(silent);
    EXPECT_TRUE(sfx.plays.empty());
    holder.PlaySFX(cGUISFX::Press);
    holder.PlaySFX(cGUISFX::Failed);
    holder.PlayDefaultStepSFX();
    EXPECT_EQ(sfx.plays, (std::vector<std::string>{"gomb_megnyomas", "failed", "gomb_navigalas"}));
}

} // namespace
