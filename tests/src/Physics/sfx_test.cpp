// Collision and rolling voices of the balls, against a sound manager double.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Physics/ball.h"
#include "Physics/scene.h"
#include "Physics/sfx.h"
#include "physicstest.h"

namespace {

// Drives a ball's collision and rolling sounds through the scene's preSfx and postSfx and checks
// what becomes of the voices. The sound manager double hands out voices that note how they were
// started, stopped and released, and it keeps them after release so that a test can still look at
// them. The fixture writes a sound request into the ball between preSfx and postSfx, which makes
// one frame. The tests then compare the ball's voice slots with the manager's list, which stands
// in order of creation.
struct SfxTestVoice : Physics::SoundVoice
{
    bool isPlaying() const override { return playing; }
    void stop() override
    {
        playing = false;
        // Kept apart from playing, so that a voice that ended by itself, which a test imitates by
        // clearing playing alone, can be told from one that was stopped.
        stopped = true;
    }
    bool playing = true;
    bool stopped = false;
    bool released = false;
    float startVolume = 0.0f;
};

class SfxTestManager : public Physics::SoundManager
{
public:
    Physics::SoundVoice *play(Physics::Sfx sound, float volume, int voiceType, bool loop,
                              Qv::Point3_float position) override
    {
        // Noted before the check for a free voice, so a refused request shows in the last values
        // too.
        lastVoiceType = voiceType;
        lastLoop = loop;
        lastPosition = position;
        if (freeVoices == 0)
            return nullptr;
        --freeVoices;
        // Each voice has its own allocation, so the pointers the ball holds stay valid when the
        // vector grows.
        voices.push_back(std::make_unique<SfxTestVoice>());
        SfxTestVoice &v = *voices.back();
        v.m_sound = sound;
        v.startVolume = volume;
        return &v;
    }
    // Only marks the voice: it is not destroyed, and freeVoices does not go up again.
    void release(Physics::SoundVoice &voice) override { static_cast<SfxTestVoice &>(voice).released = true; }

    SfxTestVoice &voice(Physics::SoundVoice *v) { return static_cast<SfxTestVoice &>(*v); }

    std::vector<std::unique_ptr<SfxTestVoice>> voices;
    int freeVoices = 1000;
    int lastVoiceType = -1;
    bool lastLoop = true;
    Qv::Point3_float lastPosition{0.0f, 0.0f, 0.0f};
};

struct PhysicsSfx : ::testing::Test
{
    PhysicsSfx()
    {
        PhysicsTest::setUpBall(ball, {0.1f, 0.2f, 0.3f});
        scene.add(ball);
        scene.m_soundManager = &sounds;
        scene.reset(false);
    }
    // One frame with a collision request of the volume.
    void hit(Physics::Sfx sound, float volume)
    {
        // The request has to be written after preSfx and before postSfx, which acts on it.
        scene.preSfx();
        ball.m_collisionSound = sound;
        ball.m_collisionVolume = volume;
        ball.m_collisionPosition = Qv::Point3_float(1.0f, 2.0f, 3.0f);
        scene.postSfx();
    }
    void roll(Physics::Sfx sound, float volume, float pitch, int hold)
    {
        scene.preSfx();
        ball.m_rollingSound = sound;
        ball.m_rollingVolume = volume;
        ball.m_rollingPitch = pitch;
        // How many sub-steps without a new request end the voice: with 5, four keep it playing and
        // the fifth stops it.
        ball.m_rollingHoldCount = hold;
        scene.postSfx();
    }

    Physics::Scene scene;
    Physics::Ball ball;
    SfxTestManager sounds;
};

TEST_F(PhysicsSfx, CollisionVoicesPlayOnTheirOwnAndAFourthStealsTheQuietest)
{
    hit(11, 0.5f);
    hit(12, 0.2f);
    hit(13, 0.8f);
    ASSERT_EQ(sounds.voices.size(), 3u);
    EXPECT_EQ(sounds.lastVoiceType, 1);
    EXPECT_FALSE(sounds.lastLoop);
    EXPECT_FLOAT_EQ(sounds.lastPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(sounds.voices[1]->startVolume, 0.2f);

    // Every voice plays: the one started most quietly gives way, even though
    // a louder one might be about to end.
    hit(14, 0.3f);
    ASSERT_EQ(sounds.voices.size(), 4u);
    // The volumes so far were 0.5, 0.2 and 0.8, so the new sound at 0.3 takes slot 1. Its voice is
    // the fourth one created, hence voices[3] in slot 1.
    SfxTestVoice &stolen = *sounds.voices[1];
    EXPECT_TRUE(stolen.stopped);
    EXPECT_EQ(stolen.m_stoppedByOwner, 1);
    EXPECT_TRUE(stolen.released);
    EXPECT_EQ(ball.m_collisionVoices[1], sounds.voices[3].get());
    EXPECT_FLOAT_EQ(ball.m_collisionVoiceVolumes[1], 0.3f);
    EXPECT_FALSE(sounds.voices[0]->stopped);
    EXPECT_FALSE(sounds.voices[2]->stopped);

    // A voice that ended frees its slot without being stopped.
    sounds.voices[0]->playing = false;
    scene.preSfx();
    scene.postSfx();
    EXPECT_EQ(ball.m_collisionVoices[0], nullptr);
    EXPECT_TRUE(sounds.voices[0]->released);
    EXPECT_EQ(sounds.voices[0]->m_stoppedByOwner, 0);
    // At 0.1 this is quieter than the voices still playing, but slot 0 is empty, so nothing has to
    // be stolen.
    hit(15, 0.1f);
    EXPECT_EQ(ball.m_collisionVoices[0], sounds.voices[4].get());
}

TEST_F(PhysicsSfx, NoFreeVoiceLeavesTheSlotEmpty)
{
    sounds.freeVoices = 0;
    hit(11, 0.5f);
    EXPECT_EQ(ball.m_collisionVoices[0], nullptr);
    roll(7, 0.4f, -0.1f, 3);
    EXPECT_EQ(ball.m_rollingVoice, nullptr);
    sounds.freeVoices = 1;
    hit(11, 0.5f);
    EXPECT_NE(ball.m_collisionVoices[0], nullptr);
}

TEST_F(PhysicsSfx, RollingVoiceFollowsTheRequestAndSurvivesShortGaps)
{
    roll(7, 0.4f, -0.1f, 5);
    ASSERT_EQ(sounds.voices.size(), 1u);
    Physics::SoundVoice *voice = ball.m_rollingVoice;
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(sounds.voice(voice).startVolume, 0.0f);
    EXPECT_FLOAT_EQ(voice->m_targetVolume, 0.4f);
    EXPECT_FLOAT_EQ(voice->m_fadeRate, 25.0f);
    EXPECT_FLOAT_EQ(voice->m_pitch, -0.1f);
    EXPECT_EQ(voice->m_stopAtTarget, 0);

    // The same sound again keeps the voice and updates it.
    roll(7, 0.6f, -0.2f, 5);
    EXPECT_EQ(ball.m_rollingVoice, voice);
    EXPECT_FLOAT_EQ(voice->m_targetVolume, 0.6f);

    // A gap of fewer sub-steps than the hold count keeps it playing.
    scene.preSfx();
    // The last request set the hold to 5, so these four sub-steps leave 1 and the fifth, further
    // down, uses it up.
    for (int k = 0; k < 4; ++k)
        scene.processA(0.0012f);
    scene.postSfx();
    EXPECT_EQ(ball.m_rollingVoice, voice);
    EXPECT_FALSE(sounds.voice(voice).stopped);

    // Once the hold runs out the voice stops.
    scene.preSfx();
    scene.processA(0.0012f);
    scene.postSfx();
    EXPECT_EQ(ball.m_rollingVoice, nullptr);
    EXPECT_TRUE(sounds.voice(voice).stopped);
    EXPECT_EQ(voice->m_stoppedByOwner, 1);
    EXPECT_TRUE(sounds.voice(voice).released);
}

TEST_F(PhysicsSfx, AnotherRollingSoundRestartsTheVoiceAndAnInactiveBallFallsSilent)
{
    roll(7, 0.4f, 0.0f, 5);
    Physics::SoundVoice *first = ball.m_rollingVoice;
    roll(8, 0.5f, 0.0f, 5);
    ASSERT_NE(ball.m_rollingVoice, nullptr);
    EXPECT_NE(ball.m_rollingVoice, first);
    EXPECT_TRUE(sounds.voice(first).stopped);
    EXPECT_EQ(ball.m_rollingVoice->m_sound, 8);
    EXPECT_FLOAT_EQ(sounds.voice(ball.m_rollingVoice).startVolume, 0.0f);

    Physics::SoundVoice *second = ball.m_rollingVoice;
    ball.m_active = 0;
    // No sub-step has run since the hold was set to 5, so it is the inactive ball alone that ends
    // the voice here.
    scene.postSfx();
    EXPECT_EQ(ball.m_rollingVoice, nullptr);
    EXPECT_TRUE(sounds.voice(second).stopped);
    EXPECT_TRUE(sounds.voice(second).released);
}

} // namespace
