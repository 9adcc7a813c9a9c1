// The table's sounds end to end: a text logic file on the test table plays
// through the real sound manager into the engine's mixer, read back through
// the mixer's fill function; the sample table's sounds as the content build
// makes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CFrond/WYN/Sound.h"
#include "base/loadrepository.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"
#include "support/testsupport.h"
#include "wavwriter.h"
#include "xbox360/xaudio.h"

namespace {

// The sample rate of the fixtures: one table frame is 735 frames.
constexpr int kFrameSamples = 735;

// Renders one table frame of the mix.
std::vector<Qv::s16> mixFrame()
{
    static Qv::s16 channel[Qv::Xbox360_::XAudio::channelBufferFrames * 2];
    static Qv::s32 accumulators[Qv::Xbox360_::XAudio::mixBufferFrames * 2];
    std::vector<Qv::s16> out(kFrameSamples * 2);
    for (int done = 0; done < kFrameSamples;) {
        const int n = std::min(kFrameSamples - done, 512);
        Qv::Xbox360_::XAudio::mixChannels(out.data() + done * 2, n, channel, accumulators);
        done += n;
    }
    return out;
}

// The table as the sounds' host: music requests play on the manager's music
// voices (-1 stops the ramp's and means the table's own, which is silent
// here), and each frame ends with the groups and the positioned sounds.
class MixerTable : public zztest::TestTableHost, public TableSoundHost {
public:
    explicit MixerTable(SfxManager& sfx) : TestTableHost(15), m_sfx(sfx)
    {
        setScript([this](long long) {
            GrouppedSampleInterface::HandleGroups(this);
            DirectPositionedSoundBase::CheckStack(this);
        });
    }
    ~MixerTable() override { state.Clear(); }
    void ChangeMusic(Sfx wave) override
    {
        music.stop();
        music.release();
        if (wave >= 0)
            music = m_sfx.playMusic(wave);
    }
    PositionedSoundState& GetPositionedSoundState() override { return state; }

    PositionedSoundState state;
    SfxInstance music;

private:
    SfxManager& m_sfx;
};

TEST(PlaySoundMixer, LogicPlaysReachTheMixInOrder)
{
    zztest::TempDir dir;
    // Each sound a constant level of its own, 300 frames long at 44100 Hz.
    const std::vector<std::pair<std::string, Qv::s16>> sounds = {
        {"hit.wav", 1000}, {"group.wav", 2000}, {"voice.wav", 3000}, {"tune_LOOP.wav", 4000}};
    for (const auto& [name, level] : sounds) {
        WavTool::Sound sound;
        sound.samples.assign(300, level);
        const WavTool::Bytes bytes = WavTool::writeWav(sound);
        ASSERT_TRUE(zztest::writeFile(dir.file(name), std::string(bytes.begin(), bytes.end())));
    }
    SfxManager sfx;
    sfx.initialize(44, 6, 4, false);
    for (int type = 0; type < 3; ++type)
        sfx.setVolume(type, 1.0f);
    Qv::LoadRepository repository;
    sfx.setLoadRepository(&repository);
    sfx.addSearchPath(Qv::PureString((dir.file("")).c_str()));
    SfxManager::setCurrent(&sfx);
    {
        MixerTable t(sfx);
        ASSERT_TRUE(t.loadLogic({"s = Sample('Hit')", "s.sample = 'hit.wav'", "g = Sample('Group')",
                                 "g.sample = 'group'", "gi = GrouppedSampleInterface('GroupIf')", "gi.sample = g",
                                 "gi.soundGroup = 4", "gi.priority = 1", "v = VoiceOver('Voice')",
                                 "v.sample = 'voice'", "m = Sample('Tune')", "m.sample = 'tune_LOOP'",
                                 "j = JukeBox('Box')", "j.sample = m"}));
        // The samples registered their waves as the table loaded.
        ASSERT_TRUE(repository.load_(nullptr, true));
        EXPECT_GE(static_cast<SampleBase*>(t.node("s"))->sfx, 0);

        // Frame by frame: the sample, the grouped request (played at the end
        // of its step), the voice-over; each frame's mix holds only its sound
        // (gain = level x 0.5).
        std::vector<int> firstLevels;
        const std::vector<std::pair<std::string, std::string>> calls = {
            {"s", "play"}, {"gi", "play"}, {"v", "play"}, {"j", "play"}};
        for (const auto& [node, slot] : calls) {
            EXPECT_TRUE(zztest::call(t, node, slot));
            t.stepFrame();
            const std::vector<Qv::s16> out = mixFrame();
            firstLevels.push_back(out[0]);
            // Short sounds end within the frame.
            if (node != "j") {
                EXPECT_EQ(out[out.size() - 2], 0) << node;
            }
        }
        const std::vector<int> expected = {500, 1000, 1500, 2000};
        ASSERT_EQ(firstLevels.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(firstLevels[i], expected[i], 2) << i;
        // The music loops; "restore" gives the table's own back.
        EXPECT_NEAR(mixFrame()[600], 2000, 2);
        EXPECT_TRUE(zztest::call(t, "j", "restore"));
        EXPECT_EQ(mixFrame()[0], 0);
        // The voice-over ended: the next check reports it stopped.
        t.stepFrame();
        EXPECT_EQ(t.state.current, nullptr);
    }
    SfxManager::setCurrent(nullptr);
    sfx.reset();
}

TEST(PlaySoundMixer, TheSampleTableSoundsAreFoundInItsSoundFolder)
{
    SfxManager sfx;
    Qv::LoadRepository repository;
    sfx.setLoadRepository(&repository);
    sfx.addSearchPath(Qv::PureString(ZZ_SAMPLE_SOUNDS_DIR));
    // As the samples register them: a name without a dot gets ".xma".
    for (const char* name : {"bumper.xma", "bumper_high.xma", "sling.xma", "vo_launch.xma", "ambience_LOOP.xma",
                             "ramp_music.xma"})
        EXPECT_GE(sfx.addWave(Qv::PureString(name), SfxManager::StyleGame, -1), 0) << name;
    ASSERT_TRUE(repository.load_(nullptr, true));
    sfx.initialize(44, 6, 4, false);
    const int music = sfx.findWave(Qv::PureString(ZZ_SAMPLE_SOUNDS_DIR "ramp_music.ogg"));
    ASSERT_GE(music, 0);
    SfxInstance playing = sfx.playMusic(music);
    EXPECT_TRUE(playing.isPlaying());
    playing.stop();
    playing.release();
    sfx.reset();
}

} // namespace
