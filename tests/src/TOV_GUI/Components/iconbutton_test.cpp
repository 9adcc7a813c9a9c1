// The table icon button on its sample movie ("iconbutton.cfg"): the text
// lines and their backing planes, the eggs, the flash and loop clips, the
// random store clips (three, one and none), what activation hides, the logo
// fader at the end of the activation delay, and a movie with only a
// button's nodes.
#include <gtest/gtest.h>

#include <set>

#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/KORTableIconButton.h"
#include "buttontest.h"
#include "tovwidgets.h"

namespace {

using tovwidgets::Shown;

// Counts the units before the terminating zero itself, because set takes an explicit length. An
// empty literal gives length 0, the same as no text.
Qv::Ucs2 Text(const char16_t* text)
{
    Qv::Ucs2 s;
    int n = 0;
    while (text[n])
        ++n;
    s.set(reinterpret_cast<const Qv::u16*>(text), n);
    return s;
}

// Tests add their buttons first and call Start afterwards; none of them deletes the pointer that
// Add returns.
class IconButtonTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "iconbutton.cfg"; }

    cKORTableIconButton* Add(int n, float delay = 0.0f)
    {
        // One number picks both the movie path and the value 30 + n, so buttons 1, 2 and 3 get 31,
        // 32 and 33 and stay distinct within a test.
        return new cKORTableIconButton(m_Group.get(), m_Movie, PathOf(n), 30 + n, delay);
    }
    // The six egg nodes' visibility: open 1-3, closed 1-3.
    static std::vector<bool> Eggs(cKORTableIconButton* b)
    {
        // Egg n sits at index n when open and at n + 3 when closed, and the expected vectors below
        // rely on that order.
        std::vector<bool> v;
        for (const auto& egg : b->m_EggOpen)
            v.push_back(Shown(egg));
        for (const auto& egg : b->m_EggClosed)
            v.push_back(Shown(egg));
        return v;
    }
};

TEST_F(IconButtonTest, TheFullMovieBindsEveryNode)
{
    cKORTableIconButton* b = Add(1);
    Start();
    for (const cGUIQVMovieNodeOwner* node :
         {&b->m_StoreAnim, &b->m_CaptionTop, &b->m_CaptionMid, &b->m_CaptionBottom, &b->m_LockIcon, &b->m_UpdateIcon,
          &b->m_AdIcon, &b->m_FocusIcon, &b->m_FlashAnim, &b->m_LoopAnim, &b->m_PlaneTop, &b->m_PlaneMid,
          &b->m_PlaneBottom, &b->m_Eggs, &b->m_EggOpen[0], &b->m_EggOpen[2], &b->m_EggClosed[0],
          &b->m_EggClosed[2]}) {
        EXPECT_TRUE(node->IsValid());
    }
}

TEST_F(IconButtonTest, TheMiddleTextShowsAndHidesItsPlane)
{
    cKORTableIconButton* b = Add(1);
    Start();
    // With no text set yet, the plane has to start hidden, otherwise the check after SetTextMid
    // would prove nothing.
    EXPECT_FALSE(Shown(b->m_PlaneMid));
    b->SetTextMid(Text(u"X"));
    EXPECT_TRUE(Shown(b->m_PlaneMid));
    EXPECT_TRUE(b->m_CaptionMid.AsText()->HasText());
    // An empty string is how a line is taken away. The top and bottom planes are checked too,
    // because the middle text may touch only its own plane.
    b->SetTextMid(Qv::Ucs2());
    EXPECT_FALSE(Shown(b->m_PlaneMid));
    EXPECT_FALSE(Shown(b->m_PlaneTop));
    EXPECT_FALSE(Shown(b->m_PlaneBottom));
}

TEST_F(IconButtonTest, EggsOutsideZeroToTwoChangeNothing)
{
    cKORTableIconButton* b = Add(1);
    Start();
    // The group is shown before the eggs are picked, since showing it turns on both nodes of an
    // egg and would undo the choice.
    b->ShowEggs();
    for (int egg = 0; egg < 3; ++egg)
        b->SetEggHatched(egg, false);
    const std::vector<bool> closed = {false, false, false, true, true, true};
    EXPECT_EQ(Eggs(b), closed);
    // 3 and -1 lie just outside either end of the range, and the whole vector is compared, so a
    // write to a neighbouring egg would show.
    b->SetEggHatched(3, true);
    b->SetEggHatched(-1, true);
    EXPECT_EQ(Eggs(b), closed);
    // Hatching egg 0 swaps its pair: index 0 goes on and index 3 goes off, while eggs 1 and 2 stay
    // closed.
    b->SetEggHatched(0, true);
    EXPECT_EQ(Eggs(b), (std::vector<bool>{true, false, false, false, true, true}));
    b->HideEggs();
    EXPECT_EQ(Eggs(b), std::vector<bool>(6, false));
    // Showing the group shows every egg; the owner picks them again.
    b->ShowEggs();
    EXPECT_EQ(Eggs(b), std::vector<bool>(6, true));
}

TEST_F(IconButtonTest, TheFlashDoesNotRestartAndOffRewindsIt)
{
    cKORTableIconButton* b = Add(1);
    Start();
    cGameGUIQVAnim* flash = b->m_FlashAnim.AsAnim();
    b->SetKORFlashAnim(true);
    EXPECT_TRUE(flash->m_Playing);
    EXPECT_TRUE(flash->m_Loop);
    EXPECT_EQ(flash->m_Clip, 0);
    Frames(5, 0.05f);
    const float time = flash->GetTime();
    // A time above zero is needed here: at zero, a restart by the next call could not be told from
    // no restart.
    ASSERT_GT(time, 0.0f);
    b->SetKORFlashAnim(true);
    EXPECT_FLOAT_EQ(flash->GetTime(), time);
    // Twenty more frames add a full second to the 0.25 s already played.
    Frames(20, 0.05f); // past its end: it loops
    EXPECT_TRUE(flash->m_Playing);
    b->SetKORFlashAnim(false);
    EXPECT_FALSE(flash->m_Playing);
    EXPECT_FLOAT_EQ(flash->GetTime(), 0.0f);

    // The loop stops where it is.
    cGameGUIQVAnim* loop = b->m_LoopAnim.AsAnim();
    b->SetKORLoopAnim(true);
    Frames(3, 0.05f);
    const float at = loop->GetTime();
    b->SetKORLoopAnim(false);
    EXPECT_FALSE(loop->m_Playing);
    EXPECT_FLOAT_EQ(loop->GetTime(), at);
}

TEST_F(IconButtonTest, StoreClipsPlayBackToBackAtRandomAndNoneWithoutClips)
{
    cKORTableIconButton* three = Add(1);
    cKORTableIconButton* one = Add(2);
    cKORTableIconButton* none = Add(3);
    Start();
    std::set<int> seen;
    int restarts = 0;
    // No clip has the index -2, so the first pass counts as a change.
    int last = -2;
    for (int i = 0; i < 600; ++i) {
        // A clip that ends in the movie's processing is followed by the next
        // at the button's next update.
        m_Movie->Process(0.05f);
        // The group updates after the movie, so a clip that ended in this pass already has its
        // successor when the checks below run.
        m_Group->Update(0.05f);
        const cGameGUIQVAnim* anim = three->m_StoreAnim.AsAnim();
        EXPECT_TRUE(anim->m_Playing);
        // Only a change of index is counted. The same clip drawn twice in a row goes unnoticed, so
        // the count is a lower bound on the clips started.
        if (anim->m_Clip != last)
            ++restarts;
        last = anim->m_Clip;
        seen.insert(anim->m_Clip);
        EXPECT_TRUE(one->m_StoreAnim.AsAnim()->m_Playing);
        EXPECT_EQ(one->m_StoreAnim.AsAnim()->m_Clip, 0);
        EXPECT_FALSE(none->m_StoreAnim.AsAnim()->m_Playing);
    }
    // The choice is random, so the 600 passes (30 s) are there to give each of the three clips
    // ample chance to come up.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_GT(restarts, 10);
}

TEST_F(IconButtonTest, ActivationHidesThePlanesAndEggsButKeepsTheOverlays)
{
    cKORTableIconButton* b = Add(1);
    Start();
    // Texts, eggs and icons are set before the button is closed, so that the second activation has
    // something to hide or keep.
    b->SetTextTop(Text(u"PLAY FOR FREE"));
    b->SetTextBottom(Text(u"WITH ADS"));
    b->ShowEggs();
    b->SetLockIcon(true);
    b->SetAdIcon(false);
    ASSERT_TRUE(Shown(b->m_PlaneTop));
    ASSERT_EQ(Eggs(b), std::vector<bool>(6, true));
    m_Group->Deactivate();
    Settle();
    m_Group->Deactivated();
    m_Group->Activate();
    EXPECT_FALSE(Shown(b->m_PlaneTop));
    EXPECT_FALSE(Shown(b->m_PlaneBottom));
    EXPECT_EQ(Eggs(b), std::vector<bool>(6, false));
    // One icon was set on and the other off, which tells keeping the values from resetting both to
    // the same one.
    EXPECT_TRUE(Shown(b->m_LockIcon));
    EXPECT_FALSE(Shown(b->m_AdIcon));
}

TEST_F(IconButtonTest, TheLogoFaderStartsWhenTheDelayRunsOut)
{
    cKORTableIconButton* b = Add(1, 0.3f);
    Start();
    cGameGUIQVAnim* fader = b->m_LogoFader.AsAnim();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(b->GetState(), cButtonSetButton::eState_Delay);
    // Four frames make 0.2 s, still inside the 0.3 s delay, so nothing has set the fader going
    // again yet.
    Frames(4, 0.05f); // the fader's "off" clip has ended
    EXPECT_FALSE(fader->m_Playing);
    // The group updates first and the loop leaves before the movie is processed, so the fader is
    // seen just as the state change left it. Thirty passes (1.5 s) bound the wait if the state
    // never changes.
    for (int i = 0; i < 30; ++i) {
        m_Group->Update(0.05f);
        if (b->GetState() != cButtonSetButton::eState_Delay)
            break;
        m_Movie->Process(0.05f);
    }
    // The state change set the fader going.
    EXPECT_EQ(b->GetState(), cButtonSetButton::eState_InOut);
    EXPECT_TRUE(fader->m_Playing);
}

TEST_F(IconButtonTest, OnlyAButtonsNodesMakeEverySetterANoOp)
{
    cKORTableIconButton* b = Add(2);
    Start();
    // The button counts as usable although its egg group is not bound; the setters that follow
    // have to return without needing the absent nodes.
    EXPECT_TRUE(b->IsUsable());
    EXPECT_FALSE(b->m_Eggs.IsValid());
    b->SetTextTop(Text(u"A"));
    b->SetTextMid(Text(u"B"));
    b->SetLockIcon(true);
    b->SetFocusIcon(true);
    b->SetKORFlashAnim(true);
    b->SetKORLoopAnim(false);
    b->ShowEggs();
    b->SetEggHatched(1, true);
    Settle();
    EXPECT_EQ(b->GetState(), cButtonSetButton::eState_Idle);
}

} // namespace
