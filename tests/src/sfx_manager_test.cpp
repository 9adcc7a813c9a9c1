// The sound manager over the engine's mixer: name resolution, voice regions,
// handles that keep finished voices, pause and kill by type, looping by path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "sfx_manager.h"
#include "support/testsupport.h"
#include "tablehosttest.h"
#include "wavwriter.h"
#include "xbox360/xaudio.h"

namespace {

using tablehosttest::str;

// A 44100 Hz mono WAV of the given frames, every sample `level`.
std::string wavBytes(int frames, Qv::s16 level = 1000)
{
    // Only the samples are set; the rate and the channel count are the defaults of WavTool::Sound.
    WavTool::Sound sound;
    sound.samples.assign(static_cast<size_t>(frames), level);
    const WavTool::Bytes bytes = WavTool::writeWav(sound);
    return std::string(bytes.begin(), bytes.end());
}

// Renders frames of the mix (the audio thread's work, here by hand).
std::vector<Qv::s16> mixFrames(int frames)
{
    // The scratch buffers are static and shared by all calls, so the mix may be rendered from one
    // thread at a time.
    static Qv::s16 channel[Qv::Xbox360_::XAudio::channelBufferFrames * 2];
    static Qv::s32 accumulators[Qv::Xbox360_::XAudio::mixBufferFrames * 2];
    std::vector<Qv::s16> out(static_cast<size_t>(frames) * 2);
    for (int done = 0; done < frames;) {
        // The mix is made in pieces of at most 512 frames: 1024 frames take two passes, 256 take
        // one. The output holds two samples per frame, hence the doubled offset.
        const int n = std::min(frames - done, 512);
        Qv::Xbox360_::XAudio::mixChannels(out.data() + done * 2, n, channel, accumulators);
        done += n;
    }
    return out;
}

// Each test has its own manager, repository and folder of real WAV files. Nothing advances by
// itself: mixFrames() consumes the sound data, and process() does the manager's work per frame,
// such as fades and giving back finished voices.
class SfxManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mix is the engine's one: no voice of the program's manager,
        // which the table tests play through, may sound in it.
        sfxManager.reset();
        // Of the 44 voices, 44 - 6 - 4 = 34 serve ordinary plays, at indices 0 to 33. The test on
        // voices running out relies on these numbers.
        manager.initialize(44, 6, 4, false);
        // initialize() takes the levels from whatever volume source is installed, so they are set
        // to 1 afterwards to make the expected gains hold.
        for (int type = 0; type < 3; ++type)
            manager.setVolume(type, 1.0f);
        manager.setLoadRepository(&repository);
    }
    void TearDown() override { manager.reset(); }

    // Writes a sound file under the temporary folder; its full path.
    std::string write(const std::string& name, int frames = 4410)
    {
        const std::string path = dir.file(name);
        // The name may contain folders, which have to exist before the file is written. The check
        // below is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(zztest::writeFile(path, wavBytes(frames)));
        return path;
    }
    int load(const std::string& path)
    {
        // The wave is ready to play on return, unlike one from addWave(), which waits for the
        // repository to load it.
        return manager.loadWave(Qv::PureString(path.c_str()), *Qv::fileSystem);
    }

    // Members are destroyed in reverse order, so the manager goes before the repository it was
    // given, and the folder with the files goes last.
    zztest::TempDir dir;
    Qv::LoadRepository repository;
    SfxManager manager;
};

// The levels of the three sound types come from the volume source at each
// start; without one, or when it has none, every level is 1.
TEST(SfxManagerVolumes, InitializeAppliesTheVolumeSourceOrLeavesEveryLevelAtOne)
{
    struct Case {
        SfxManager::VolumeSource source;
        float expected[3];
    };
    const Case cases[] = {
        {[](float levels[3]) {
             levels[0] = 0.25f;
             levels[1] = 0.0f;
             levels[2] = 0.75f;
             return true;
         },
         {0.25f, 0.0f, 0.75f}},
        {[](float levels[3]) {
             // This source writes a level and then says that it has none. The expected 1 for type
             // 0 shows that what it wrote is dropped.
             levels[0] = 0.1f;
             return false;
         },
         {1.0f, 1.0f, 1.0f}},
        {nullptr, {1.0f, 1.0f, 1.0f}},
    };
    // The source is static, shared by all managers. The earlier one is kept here and put back at
    // the end, so that other tests find it unchanged.
    const SfxManager::VolumeSource installed = SfxManager::setVolumeSource(nullptr);
    for (const Case& c : cases) {
        // The source is read during initialize(), so it has to be installed before, and every case
        // needs a newly started manager.
        SfxManager::setVolumeSource(c.source);
        SfxManager manager;
        manager.initialize(8, 2, 1, false);
        for (int type = 0; type < 3; ++type)
            EXPECT_FLOAT_EQ(manager.getVolume(type), c.expected[type]) << "type " << type;
        manager.reset();
    }
    SfxManager::setVolumeSource(installed);
}

TEST_F(SfxManagerTest, NamesResolveByPlaceThenExtension)
{
    struct Case {
        std::vector<std::string> files;
        std::string expected; // empty: nothing found
    };
    // The name "bumper.wav" with the search paths "<dir>/A/" and "<dir>/B/";
    // an absolute name "<dir>/bumper.wav" is found as it stands.
    const std::vector<Case> cases = {
        {{"A/bumper.wav", "A/bumper.ogg"}, "A/bumper.ogg"},
        {{"A/bumper.xma.wav", "B/bumper.ogg"}, "A/bumper.xma.wav"},
        {{"B/bumper.wav", "B/bumper.xma.wav"}, "B/bumper.wav"},
        {{"B/bumper.xma.wav"}, "B/bumper.xma.wav"},
        {{"A/bumper.xma", "B/bumper"}, ""},
        {{"bumper.xma.wav", "A/bumper.ogg"}, "bumper.xma.wav"},
    };
    // The cases show that the place decides before the extension: "A/bumper.xma.wav" wins over
    // "B/bumper.ogg". Within one place ".ogg" comes before ".wav", and ".wav" before ".xma.wav". A
    // bare ".xma" file or one without an extension is not accepted.
    for (const Case& c : cases) {
        zztest::TempDir caseDir;
        for (const std::string& f : c.files) {
            std::filesystem::create_directories(std::filesystem::path(caseDir.file(f)).parent_path());
            ASSERT_TRUE(zztest::writeFile(caseDir.file(f), wavBytes(8)));
        }
        // The reset comes before the new search paths, so that a case looks in its own two folders
        // and not in those of the case before.
        manager.reset();
        for (const char* place : {"A/", "B/"})
            manager.addSearchPath(Qv::PureString(caseDir.file(place).c_str()));
        // Only the last case lists a file outside A and B first, and that marks it as the one
        // asked for by its full path.
        const bool absolute = c.files[0] == "bumper.xma.wav";
        const std::string name = absolute ? caseDir.file("bumper.wav") : "bumper.wav";
        // The last argument is what comes back when no file is found; -7 cannot be confused with
        // an index.
        const int wave = manager.addWave(Qv::PureString(name.c_str()), SfxManager::StyleGame, -7);
        if (c.expected.empty()) {
            EXPECT_EQ(wave, -7);
            continue;
        }
        ASSERT_GE(wave, 0) << c.expected;
        EXPECT_EQ(str(manager.getWavePath(wave)), caseDir.file(c.expected));
        // The same path gives the same index, with or without ".xma".
        const std::string again = name.substr(0, name.size() - 4) + ".xma";
        // Cutting four characters takes off ".wav", so "bumper.wav" is asked for as "bumper.xma"
        // here. No second entry may be made for it.
        EXPECT_EQ(manager.addWave(Qv::PureString(again.c_str()), SfxManager::StyleGame, -7), wave);
        // addWave() leaves its wave with the repository, so this case's entry is taken out before
        // the next case resets the manager.
        repository.removeAll();
    }
}

TEST_F(SfxManagerTest, AddedWavesLoadWithTheRepositoryAndPlay)
{
    const std::string path = write("hit.wav");
    const int wave = manager.addWave(Qv::PureString(path.c_str()), SfxManager::StyleGame, -1);
    ASSERT_GE(wave, 0);
    // Not loaded yet: nothing plays.
    EXPECT_FALSE(manager.play(wave, 1.0f, SfxManager::VoiceEffects, false));
    ASSERT_TRUE(repository.load_(nullptr, true));
    SfxInstance handle = manager.play(wave, 1.0f, SfxManager::VoiceEffects, false);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle.isPlaying());
    // Gain = volume x level x 0.5.
    const std::vector<Qv::s16> out = mixFrames(4);
    // Sample 1000 x volume 1 x level 1 x 0.5 = 500, with 2 to spare for rounding.
    EXPECT_NEAR(out[0], 500, 2);
}

TEST_F(SfxManagerTest, OrdinaryVoicesRunOutWhileMusicFindsOne)
{
    const int wave = load(write("long.wav"));
    ASSERT_GE(wave, 0);
    std::vector<SfxInstance> handles;
    // The mix is never advanced in this test, so no voice finishes and all 34 ordinary ones stay
    // taken.
    for (int i = 0; i < 34; ++i) {
        handles.push_back(manager.play(wave, 1.0f, SfxManager::VoiceEffects, false));
        ASSERT_TRUE(handles.back()) << i;
    }
    EXPECT_FALSE(manager.play(wave, 1.0f, SfxManager::VoiceEffects, false));
    // The reserved region is apart.
    SfxInstance reserved = manager.play(wave, 1.0f, SfxManager::VoiceEffects, true);
    ASSERT_TRUE(reserved);
    // The reserved region begins right after the ordinary voices, at index 34. The music below
    // then gets 35, the next free one, although the ordinary voices are used up.
    EXPECT_EQ(reserved.node(), &manager.getVoice(34));
    SfxInstance music = manager.playMusic(wave);
    ASSERT_TRUE(music);
    EXPECT_EQ(music.node(), &manager.getVoice(35));
    EXPECT_EQ(music.node()->type, SfxManager::VoiceMusic);
    EXPECT_TRUE(music.node()->voice.m_loop);
}

TEST_F(SfxManagerTest, AFinishedVoiceStaysWithItsHandle)
{
    const int wave = load(write("short.wav", 64));
    SfxInstance handle = manager.play(wave, 1.0f, SfxManager::VoicePhysical, false);
    ASSERT_TRUE(handle);
    SfxSourceVoiceNode* node = handle.node();
    // 256 frames are well past the 64 of the sound, so the voice has run out. The handle still
    // holds its node, and process() must leave the node's type as it is.
    mixFrames(256);
    EXPECT_FALSE(handle.isPlaying());
    manager.process(0.016f);
    EXPECT_EQ(node->type, SfxManager::VoicePhysical);
    // Not reused meanwhile.
    SfxInstance other = manager.play(wave, 1.0f, SfxManager::VoiceEffects, false);
    EXPECT_NE(other.node(), node);
    // A node is given back by process() once its voice has finished and no handle is left. The
    // pointer was taken earlier because the released handle no longer leads to it.
    handle.release();
    other.stop();
    manager.process(0.016f);
    EXPECT_EQ(node->type, SfxManager::VoiceNone);
    EXPECT_EQ(node->handles, 0);
}

TEST_F(SfxManagerTest, KillAfterPauseStopsExactlyThePausedVoices)
{
    const int wave = load(write("long.wav"));
    SfxInstance a = manager.play(wave, 1.0f, SfxManager::VoicePhysical, false);
    SfxInstance b = manager.play(wave, 1.0f, SfxManager::VoicePhysical, false);
    SfxInstance effect = manager.play(wave, 1.0f, SfxManager::VoiceEffects, false);
    // The pause marks the voices of this type that exist now, a and b. The later one starts
    // unmarked, and the kill goes by the mark, so it plays on.
    manager.pauseAllByType(SfxManager::VoicePhysical);
    SfxInstance later = manager.play(wave, 1.0f, SfxManager::VoicePhysical, false);
    manager.killAllByType(SfxManager::VoicePhysical);
    for (SfxInstance* stopped : {&a, &b}) {
        EXPECT_FALSE(stopped->isPlaying());
        // A killed voice is freed at once, without a process() call and although a and b still
        // hold their nodes; a voice that merely ran out waits for its handles.
        EXPECT_EQ(stopped->node()->type, SfxManager::VoiceNone);
        EXPECT_FALSE(stopped->node()->pausedByType);
    }
    EXPECT_TRUE(later.isPlaying());
    EXPECT_TRUE(effect.isPlaying());
    // Resume leaves the killed voices alone.
    manager.resumeAllByType(SfxManager::VoicePhysical);
    EXPECT_FALSE(a.isPlaying());
}

TEST_F(SfxManagerTest, APathWithLoopLoops)
{
    // "LOOP" in the path is the only difference between the two sounds. Both have 64 frames, so
    // after 1024 the looping one has gone round many times and the other has ended.
    const int looped = load(write("AMB_LOOP.wav", 64));
    const int once = load(write("amb.wav", 64));
    SfxInstance a = manager.play(looped, 1.0f, SfxManager::VoiceEffects, false);
    SfxInstance b = manager.play(once, 1.0f, SfxManager::VoiceEffects, false);
    mixFrames(1024);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_FALSE(b.isPlaying());
    a.stop();
    // Stopping through the handle leaves a mark on the node.
    EXPECT_EQ(a.node()->m_stoppedByOwner, 1);
}

TEST_F(SfxManagerTest, FadesStopAtTheirTargetAndVoicesCanBeDisabled)
{
    const int wave = load(write("long.wav"));
    SfxInstance handle = manager.play(wave, 1.0f, SfxManager::VoiceEffects, false);
    handle.node()->m_targetVolume = 0.0f;
    handle.node()->m_fadeRate = 2.0f;
    handle.node()->m_stopAtTarget = 1;
    // The rate is volume per second: 1 - 2 x 0.25 = 0.5. The next step of 0.5 s would reach -0.5,
    // so the volume is held at the target 0, and m_stopAtTarget ends the voice there.
    manager.process(0.25f);
    EXPECT_FLOAT_EQ(handle.node()->volume, 0.5f);
    EXPECT_TRUE(handle.isPlaying());
    manager.process(0.5f);
    EXPECT_FLOAT_EQ(handle.node()->volume, 0.0f);
    EXPECT_FALSE(handle.isPlaying());

    manager.m_VoicesDisabled = true;
    EXPECT_FALSE(manager.play(wave, 1.0f, SfxManager::VoiceEffects, false));
    EXPECT_FALSE(manager.playMusic(wave));
    // Unknown and destroyed waves play nothing.
    manager.m_VoicesDisabled = false;
    EXPECT_FALSE(manager.play(99, 1.0f, SfxManager::VoiceEffects, false));
    // After this the index plays nothing and the path is no longer found, so findWave() gives -1.
    manager.destroyWave(wave);
    EXPECT_FALSE(manager.play(wave, 1.0f, SfxManager::VoiceEffects, false));
    EXPECT_EQ(manager.findWave(Qv::PureString(dir.file("long.wav").c_str())), -1);
}

TEST_F(SfxManagerTest, PhysicsVoicesAreHeldUntilReleased)
{
    const int wave = load(write("short.wav", 64));
    // The physics side gets a plain voice pointer and no SfxInstance. play() counts one handle on
    // its behalf, and that count keeps the finished node in place until release().
    Physics::SoundVoice* voice = manager.physicsSounds().play(wave, 1.0f, 1, false, Qv::Point3_float(0, 0, 0));
    ASSERT_NE(voice, nullptr);
    SfxSourceVoiceNode* node = static_cast<SfxSourceVoiceNode*>(voice);
    EXPECT_EQ(node->handles, 1);
    mixFrames(256);
    manager.process(0.016f);
    EXPECT_EQ(node->type, SfxManager::VoicePhysical);
    manager.physicsSounds().release(*voice);
    // release() only gives up the hold; the node becomes free in the next process().
    manager.process(0.016f);
    EXPECT_EQ(node->type, SfxManager::VoiceNone);
}

} // namespace
