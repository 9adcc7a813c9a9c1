// The animated plane on its sample movie ("animplane.cfg"): a plane with
// "in" and "out" clips, one without "Anim" and one without its plane. The
// textures are plain engine textures, loaded from the start.
#include <gtest/gtest.h>

#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/AnimatedPlaneComponent.h"
#include "buttontest.h"
#include "render/texture.h"
#include "tovwidgets.h"

namespace {

// Builds one plane component per test on the shared group and movie, drives it by ChangeTexture()
// and frames, and checks its state, its clip and the texture on its node. A change runs from idle
// through out, where the old picture leaves, to in, where the new one is already on the plane, and
// back to idle. The component is added before Start() or Prepare(), which take the group through
// its life cycle.
class AnimPlaneTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "animplane.cfg"; }

    void SetUp() override
    {
        buttontest::ButtonTest::SetUp();
        // The loop variable refers to the array's pointer, so the new texture is stored in
        // m_Textures. The reference taken here belongs to the fixture and keeps the texture alive
        // when a component lets it go.
        for (Qv::PlaneTexture*& t : m_Textures) {
            t = new Qv::PlaneTexture();
            t->addReference();
        }
    }
    void TearDown() override
    {
        // The textures still exist while the base tears down, so whatever it releases there can
        // drop its references first.
        buttontest::ButtonTest::TearDown();
        for (Qv::PlaneTexture* t : m_Textures) {
            // Destroyed only when the fixture's reference was the last one.
            if (t->dropReference())
                Qv::Texture::destroy(t, nullptr);
        }
    }

    cAnimatedPlaneComponent* Add(const char* node)
    {
        // The path is stored in m_Paths first, so the characters handed on belong to the fixture
        // and not to a temporary string.
        m_Paths.push_back(std::string("Root.") + node);
        return new cAnimatedPlaneComponent(m_Group.get(), m_Movie, Qv::PureString(m_Paths.back().c_str()), 1);
    }
    // Initialised and post-initialised, not activated.
    void Prepare()
    {
        m_Group->Initialize();
        m_Group->PostInitialize();
    }
    static bool Playing(cAnimatedPlaneComponent* p)
    {
        // Null for a plane without "Anim", which counts as not playing.
        const cGameGUIQVAnim* anim = p->m_Anim.AsAnim();
        return anim && anim->m_Playing;
    }
    // Only for a plane that has "Anim", since the animation is used without a check.
    static int Clip(cAnimatedPlaneComponent* p, const char* name)
    {
        const cGameGUIQVAnim* anim = p->m_Anim.AsAnim();
        return anim->m_Animation->findClipIndexByName(Qv::PureString(name));
    }
    // Frames until the plane rests (at most 2 s).
    void Rest(cAnimatedPlaneComponent* p)
    {
        for (int i = 0; i < 120 && p->GetState() != cAnimatedPlaneComponent::StateIdle; ++i)
            Frame();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    }
    // What the plane node shows.
    static Qv::PlaneTexture* OnPlane(cAnimatedPlaneComponent* p)
    {
        const cGUIQVTexture* current = p->m_Plane.AsPlane()->GetCurrentTexture();
        return current ? current->GetTexture() : nullptr;
    }

    Qv::PlaneTexture* m_Textures[2] = {};
};

TEST_F(AnimPlaneTest, ChangeWhileShownPlaysOutSwapsAndPlaysIn)
{
    cAnimatedPlaneComponent* p = Add("WithAnim");
    Start();
    ASSERT_FALSE(p->IsInert());
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    EXPECT_FALSE(Playing(p));
    EXPECT_EQ(OnPlane(p), nullptr);

    p->ChangeTexture(m_Textures[0]);
    // The change starts the "out" clip inside the call, before any frame.
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateOut);
    EXPECT_TRUE(Playing(p));
    EXPECT_EQ(p->m_Anim.AsAnim()->m_Clip, Clip(p, "out"));
    Frame();
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateOut); // the clip still runs
    // The bound makes a clip that never ends fail at the check below instead of hanging the test.
    for (int i = 0; i < 60 && p->GetState() == cAnimatedPlaneComponent::StateOut; ++i)
        Frame();
    // The swap and the "in" clip follow in the same update.
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIn);
    EXPECT_EQ(p->m_Anim.AsAnim()->m_Clip, Clip(p, "in"));
    EXPECT_EQ(OnPlane(p), m_Textures[0]);
    Rest(p);
    EXPECT_EQ(p->GetShownTexture().GetTexture(), m_Textures[0]);
}

TEST_F(AnimPlaneTest, TheTextureInEffectOrNullWithNoneShownDoesNothing)
{
    cAnimatedPlaneComponent* p = Add("WithAnim");
    Start();
    p->ChangeTexture(nullptr); // nothing shown: null is no change
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    EXPECT_FALSE(Playing(p));

    p->ChangeTexture(m_Textures[0]);
    Rest(p);
    p->ChangeTexture(m_Textures[0]);
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    EXPECT_FALSE(Playing(p));

    // While the change runs, the texture in effect is the new one.
    p->ChangeTexture(m_Textures[1]);
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateOut);
    // Three frames leave the change part way through "out"; asking for the same texture again must
    // neither be taken as new nor disturb it.
    Frames(3);
    p->ChangeTexture(m_Textures[1]);
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateOut);
    EXPECT_EQ(p->GetNewTexture().GetTexture(), m_Textures[1]);
}

TEST_F(AnimPlaneTest, AChangeDuringTheSwapStartsAgainWithTheLatestTexture)
{
    cAnimatedPlaneComponent* p = Add("WithAnim");
    Start();
    p->ChangeTexture(m_Textures[0]);
    for (int i = 0; i < 60 && p->GetState() != cAnimatedPlaneComponent::StateIn; ++i)
        Frame();
    ASSERT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIn);
    // The first new texture is already on the plane here, so the second one needs its own "out"
    // and begins it at once, without waiting for "in" to end.
    p->ChangeTexture(m_Textures[1]);
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateOut);
    EXPECT_EQ(p->m_Anim.AsAnim()->m_Clip, Clip(p, "out"));
    Rest(p);
    EXPECT_EQ(OnPlane(p), m_Textures[1]);
}

TEST_F(AnimPlaneTest, AnInactiveChangePlaysNothingAndActivationShowsIt)
{
    cAnimatedPlaneComponent* p = Add("WithAnim");
    Prepare();
    p->ChangeTexture(m_Textures[0]);
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    EXPECT_FALSE(Playing(p));
    m_Group->Activate();
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    EXPECT_FALSE(Playing(p));
    EXPECT_EQ(OnPlane(p), m_Textures[0]);
    EXPECT_EQ(p->GetShownTexture().GetTexture(), m_Textures[0]);
    // Posed at the end of "in".
    const cGameGUIQVAnim* anim = p->m_Anim.AsAnim();
    // The same pose a played "in" clip would leave, reached without playing it.
    EXPECT_FLOAT_EQ(anim->GetTime(), anim->ClipEnd(Clip(p, "in")));
}

TEST_F(AnimPlaneTest, WithoutAnimTheFirstUpdateSwapsAndTheNextRests)
{
    cAnimatedPlaneComponent* p = Add("NoAnim");
    Start();
    EXPECT_FALSE(p->m_Anim.IsValid());
    p->ChangeTexture(m_Textures[0]);
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateOut);
    // With no clip to wait for, out and in last one update each: the first frame swaps, the second
    // ends the change.
    Frame();
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIn);
    EXPECT_EQ(OnPlane(p), m_Textures[0]);
    Frame();
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);

    // Null asks for the plane's own picture.
    p->ChangeTexture(nullptr);
    Frame();
    Frame();
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    EXPECT_NE(p->GetShownTexture().GetTexture(), m_Textures[0]);
    EXPECT_EQ(p->GetShownTexture().GetTexture(), p->m_Plane.AsPlane()->GetDefaultTexture()->GetTexture());
}

TEST_F(AnimPlaneTest, WithoutPlaneTheComponentIsInert)
{
    cAnimatedPlaneComponent* p = Add("NoPlane");
    Start();
    EXPECT_TRUE(p->IsInert());
    // An inert component drops the request: neither the state nor the new texture changes.
    p->ChangeTexture(m_Textures[0]);
    Frames(3);
    EXPECT_EQ(p->GetState(), cAnimatedPlaneComponent::StateIdle);
    EXPECT_EQ(p->GetNewTexture().GetTexture(), nullptr);
}

TEST_F(AnimPlaneTest, DeactivatedLetsTheTexturesGoAndANameLoadsAtActivation)
{
    cAnimatedPlaneComponent* p = Add("NoAnim");
    Start();
    p->ChangeTexture(m_Textures[0]);
    Frames(2);
    ASSERT_EQ(OnPlane(p), m_Textures[0]);
    m_Group->Deactivate();
    m_Group->Deactivated();
    EXPECT_EQ(OnPlane(p), nullptr);
    EXPECT_EQ(p->GetShownTexture().GetTexture(), nullptr);
    EXPECT_EQ(p->GetNewTexture().GetTexture(), nullptr);

    // Only a name is set while inactive; the texture is there right after Activate(), with no
    // frame in between.
    p->SetTextureName(Qv::PureString("gui_table_icon.qvt"));
    m_Group->Activate();
    EXPECT_NE(p->GetShownTexture().GetTexture(), nullptr);
    EXPECT_EQ(OnPlane(p), p->GetShownTexture().GetTexture());
    // A change forgets the name.
    p->ChangeTexture(m_Textures[1]);
    EXPECT_TRUE(p->GetTextureName().isEmpty());
}

} // namespace
