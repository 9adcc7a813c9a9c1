// The clip player of animation nodes: clips played forwards and backwards,
// once and looping, reversed while running and handed over to another clip
// at the mirrored position.
#include <gtest/gtest.h>

#include <cstring>

#include "GUI/Movie/GameGUIQVAnim.h"
#include "scene/model.h"

namespace {

// An animation of 10 frames a second with the clips "in" (0-2 s), "out"
// (2-4 s), "hit" (4-4.4 s) and "flash" (5-5 s, no length).
class ClipPlayerTest : public ::testing::Test {
protected:
    enum { In, Out, Hit, Flash };

    void SetUp() override
    {
        m_Animation.m_rate = 10.0f;
        m_Animation.m_length = 100.0f;
        AddClip("in", 0, 20);
        AddClip("out", 20, 40);
        AddClip("hit", 40, 44);
        AddClip("flash", 50, 50);
        m_Player.Init(m_Model, &m_Animation);
    }
    void AddClip(const char* name, float start, float end)
    {
        Qv::Fp::Animation::Clip& clip = m_Animation.m_clips.add();
        clip.nameLength = static_cast<Qv::u32>(std::strlen(name));
        std::memcpy(clip.name, name, clip.nameLength);
        clip.start = start;
        clip.end = end;
    }
    void Play(int clip)
    {
        m_Player.ActivateClip(clip);
        m_Player.m_Playing = true;
    }

    Qv::Fp::Model m_Model;
    Qv::Fp::Animation m_Animation;
    cGameGUIQVAnim m_Player;
};

TEST_F(ClipPlayerTest, InitStandsAtZeroWithNoClip)
{
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 0.0f);
    EXPECT_EQ(m_Player.m_Clip, -1);
    EXPECT_FALSE(m_Player.m_Playing || m_Player.m_Reverse || m_Player.m_Finished || m_Player.m_Loop);
    EXPECT_EQ(m_Animation.findClipIndexByName("hit"), Hit);
}

TEST_F(ClipPlayerTest, ActivatedClipRunsOnlyOncePlaying)
{
    m_Player.ActivateClip(Out);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 2.0f);
    EXPECT_EQ(m_Player.m_Clip, Out);
    m_Player.Update(0.5f);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 2.0f);
    m_Player.m_Playing = true;
    m_Player.Update(0.5f);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 2.5f);
    EXPECT_FALSE(m_Player.m_Finished);
}

TEST_F(ClipPlayerTest, ForwardClipStopsOnItsEndOrWraps)
{
    Play(In);
    m_Player.Update(1.9f);
    m_Player.Update(0.3f);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 2.0f);
    EXPECT_TRUE(m_Player.m_Finished);
    EXPECT_FALSE(m_Player.m_Playing);
    EXPECT_EQ(m_Player.m_Clip, -1);

    Play(In);
    EXPECT_FALSE(m_Player.m_Finished);
    m_Player.m_Loop = true;
    m_Player.Update(1.9f);
    m_Player.Update(0.3f);
    EXPECT_NEAR(m_Player.GetTime(), 0.2f, 1e-5f);
    EXPECT_TRUE(m_Player.m_Playing);
    EXPECT_EQ(m_Player.m_Clip, In);
}

TEST_F(ClipPlayerTest, ReversedClipStopsExactlyOnItsFirstFrame)
{
    m_Player.ActivateClipReverted(Out);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 4.0f);
    EXPECT_TRUE(m_Player.m_Reverse);
    m_Player.m_Playing = true;
    m_Player.Update(1.5f);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 2.5f);
    m_Player.Update(0.7f);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 2.0f);
    EXPECT_TRUE(m_Player.m_Finished);
    EXPECT_FALSE(m_Player.m_Reverse);
    EXPECT_FALSE(m_Player.m_Playing);
    EXPECT_EQ(m_Player.m_Clip, -1);

    // Looping backwards wraps to the clip's last frame.
    m_Player.ActivateClipReverted(Out);
    m_Player.m_Playing = true;
    m_Player.m_Loop = true;
    m_Player.Update(2.1f);
    EXPECT_NEAR(m_Player.GetTime(), 3.9f, 1e-5f);
    EXPECT_TRUE(m_Player.m_Reverse);
}

TEST_F(ClipPlayerTest, HandOverStartsTheNextClipAtTheMirroredShare)
{
    struct Case {
        bool playing;
        int active;
        float ran; // seconds into the active clip
        float expected;
    };
    const Case cases[] = {
        {false, In, 0.5f, 2.0f},  // a not playing: b from its start
        {true, Hit, 0.2f, 2.0f},  // another clip playing: b from its start
        {true, In, 0.5f, 3.5f},   // a ran 25 %: b at 75 %
        {true, In, 0.0f, 4.0f},   // a just started: b at its end
        {true, In, 1.8f, 2.2f},   // a ran 90 %: b at 10 %
    };
    for (const Case& c : cases) {
        m_Player.ActivateClip(c.active);
        m_Player.m_Playing = true;
        m_Player.Update(c.ran);
        m_Player.m_Playing = c.playing;
        m_Player.InvertClip(In, Out);
        EXPECT_NEAR(m_Player.GetTime(), c.expected, 1e-5f) << c.active << " " << c.ran;
        EXPECT_TRUE(m_Player.m_Playing);
        EXPECT_EQ(m_Player.m_Clip, Out);
        EXPECT_FALSE(m_Player.m_Reverse);
    }
    // A clip of no length hands over at the end of the next clip.
    Play(Flash);
    m_Player.InvertClip(Flash, Hit);
    EXPECT_NEAR(m_Player.GetTime(), 4.4f, 1e-5f);
}

TEST_F(ClipPlayerTest, InvertingARunningClipRunsItBackFromWhereItStands)
{
    Play(In);
    m_Player.Update(0.5f);
    m_Player.InvertClip(In);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 0.5f);
    EXPECT_TRUE(m_Player.m_Reverse);
    // Asking again does not turn it round.
    m_Player.InvertClip(In);
    EXPECT_TRUE(m_Player.m_Reverse);
    m_Player.Update(0.2f);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 0.3f);
    m_Player.Update(1.0f);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 0.0f);
    EXPECT_TRUE(m_Player.m_Finished);

    // Not playing: from the clip's last frame, and it plays.
    m_Player.InvertClip(Out);
    EXPECT_FLOAT_EQ(m_Player.GetTime(), 4.0f);
    EXPECT_TRUE(m_Player.m_Reverse);
    EXPECT_TRUE(m_Player.m_Playing);
}

TEST_F(ClipPlayerTest, WithoutAnAnimationThePlayerStandsStill)
{
    cGameGUIQVAnim player;
    player.Init(m_Model, nullptr);
    player.m_Playing = true;
    player.Update(1.0f); // no clip: end 0, it stops at once
    EXPECT_FALSE(player.m_Playing);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
}

} // namespace
