// The store button on its sample movie: the entry clip after each kind of
// delay, the exit clip, the tooltip of a resting finger against a tap,
// focus and press clips by touch and by key, the particle space, the texts
// and marks, creation by class name, and an item without its clips.
#include <gtest/gtest.h>

#include <string>

#include "GUI/GUI.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/KORStoreButton.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "base/qvstring.h"
#include "buttontest.h"
#include "indicator_kit.h"
#include "scene/space.h"
#include "tovwidgets.h"

namespace {

using Events = std::vector<std::pair<int, int>>;

// The first item's centre.
constexpr float kItemX = -2.3f;
constexpr float kItemY = -0.3f;

class StoreButton : public buttontest::ButtonTest {
public:
    StoreButton()
        : m_Strings("<UTF-8>\n[SHORTCUT_SAMPLE_SELECT]{Select}\n[SHORTCUT_SAMPLE_BACK]{Back}\n"
                    "[SHORTCUT_SAMPLE_OPTIONS]{Options}\n[STOREBUTTON_SAMPLE_TIP]{Unlocks the table for good.}\n")
    {
    }
    const char* MovieFile() const override { return "storebutton_sample.cfg"; }

    // Tests with two buttons pass another id for the second one, so that the recorded events tell
    // them apart.
    cKORStoreButton* Make(int n, float delay, int id = 21)
    {
        return new cKORStoreButton(m_Group.get(), m_Movie, PathOf(n), id, delay);
    }
    Qv::PureString PathOf(int n)
    {
        m_Paths.push_back("Root.Item" + std::to_string(n));
        return Qv::PureString(m_Paths.back().c_str());
    }
    // Looks a clip up in the button's own animation and gives -2 if there is none, so the tests
    // name clips rather than depend on their order.
    static int Clip(cKORStoreButton* b, const char* name)
    {
        cGameGUIQVAnim* anim = b->m_Anim.AsAnim();
        return anim && anim->m_Animation ? anim->m_Animation->findClipIndexByName(Qv::PureString(name)) : -2;
    }
    static cGameGUIQVAnim* Anim(cKORStoreButton* b) { return b->m_Anim.AsAnim(); }
    // The finger stays on the first item for the frames.
    void Hold(int id, int frames)
    {
        // A move to the same point goes out each frame, so the touch stays alive without
        // travelling.
        for (int i = 0; i < frames; ++i) {
            Touch(id, GUI::sTouchEventData::Move, kItemX, kItemY);
            Frame();
        }
    }
    int Count(const std::string& sound) const
    {
        int n = 0;
        for (const std::string& s : m_Sfx->plays)
            n += s == sound;
        return n;
    }
    // Counts type 0 events for all ids together, so a click on another button would show up too.
    int Clicks() const
    {
        int n = 0;
        for (const auto& e : m_Group->events)
            n += e.first == 0;
        return n;
    }
    static bool Visible(const cGUIQVMovieNodeOwner& owner) { return owner.GetNode()->IsVisible(); }

    widgetkit::TestStrings m_Strings;
};

// Shows the states the other tests rely on: 1 is waiting with the clip set but not playing, 2 is
// the clip running, 0 is at rest.
TEST_F(StoreButton, ADelayOfMinusOnePlaysInAtTheFirstUpdate)
{
    cKORStoreButton* b = Make(1, -1.0f);
    Start();
    EXPECT_EQ(b->GetState(), 1);
    cGameGUIQVAnim* anim = Anim(b);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->m_Clip, Clip(b, "in"));
    EXPECT_FALSE(anim->m_Playing);
    Frame();
    EXPECT_EQ(b->GetState(), 2);
    EXPECT_TRUE(anim->m_Playing);
    EXPECT_TRUE(b->IsProcessing());
    Settle();
    EXPECT_EQ(b->GetState(), 0);
}

TEST_F(StoreButton, ADelayBelowHalfASecondWaitsFirst)
{
    cKORStoreButton* b = Make(1, 0.3f);
    Start();
    Frames(17); // 0.283 s
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_FALSE(Anim(b)->m_Playing);
    // 19 frames make about 0.317 seconds, just past the delay of 0.3.
    Frames(2);
    EXPECT_EQ(b->GetState(), 2);
    EXPECT_TRUE(Anim(b)->m_Playing);
}

TEST_F(StoreButton, AHalfSecondDelaySkipsTheEntryClip)
{
    cKORStoreButton* b = Make(1, 0.5f);
    Start();
    // The button goes straight to state 2 with nothing playing, so the next update finds the clip
    // finished and moves on to rest.
    EXPECT_EQ(b->GetState(), 2);
    EXPECT_FALSE(Anim(b)->m_Playing);
    Frame();
    EXPECT_EQ(b->GetState(), 0);
}

TEST_F(StoreButton, DeactivatedBeforeItsFirstUpdateItSkipsOut)
{
    cKORStoreButton* b = Make(1, -1.0f);
    Start();
    b->Deactivate();
    // No update has run, so the delay still stands at exactly -1 and the exit takes the short way,
    // without changing to the "out" clip.
    EXPECT_EQ(b->GetState(), 2);
    EXPECT_NE(Anim(b)->m_Clip, Clip(b, "out"));
    Frame();
    EXPECT_EQ(b->GetState(), 0);

    // After its update the countdown has run below -1: "out" waits and plays.
    cKORStoreButton* c = Make(2, -1.0f, 22);
    // This button is made after Start, so the steps of initialising and activating it are done by
    // hand, in this order.
    c->Initialize();
    c->PostInitialize();
    c->Activate();
    Frame();
    Settle();
    c->Deactivate();
    EXPECT_EQ(c->GetState(), 1);
    EXPECT_EQ(Anim(c)->m_Clip, Clip(c, "out"));
    Frame();
    EXPECT_EQ(c->GetState(), 2);
    EXPECT_TRUE(Anim(c)->m_Playing);
}

TEST_F(StoreButton, ARestingFingerOpensTheTooltipAndDoesNotPress)
{
    cKORStoreButton* b = Make(1, 0.5f);
    Start();
    Settle();
    Touch(1, GUI::sTouchEventData::Begin, kItemX, kItemY);
    Gesture(1, GUI::GESTURE_DOWN);
    Frame();
    EXPECT_EQ(b->GetTooltipState(), 1);
    // With the frame before it this makes 32 frames, about 0.53 seconds, by which time the tooltip
    // must have gone from pending (1) to open (2).
    Hold(1, 31);
    EXPECT_EQ(b->GetTooltipState(), 2);
    EXPECT_TRUE(Visible(b->m_Tooltip));
    EXPECT_EQ(Count("popup"), 1);
    // The tap comes before the finger's end, as in a normal press. Since the tooltip has opened,
    // it must give neither a click nor the press sound, and lifting the finger starts the closing
    // (state 4).
    Gesture(1, GUI::GESTURE_TAP);
    Touch(1, GUI::sTouchEventData::End, kItemX, kItemY);
    EXPECT_EQ(Clicks(), 0) << "the touch served the tooltip";
    EXPECT_EQ(Count("gomb_megnyomas"), 0);
    EXPECT_EQ(b->GetTooltipState(), 4);
    Settle();
    Frames(30);
    EXPECT_EQ(b->GetTooltipState(), 0);
    EXPECT_FALSE(Visible(b->m_Tooltip));

    // A quick tap presses, with the press sound.
    Tap(2, kItemX);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(Count("gomb_megnyomas"), 1);
    // Still the one sound from the resting finger, so the quick tap opened no tooltip.
    EXPECT_EQ(Count("popup"), 1);
}

TEST_F(StoreButton, FocusSelectsAcceptHitsAndALeavingTouchTurnsHitBack)
{
    cKORStoreButton* b = Make(1, 0.5f);
    cKORStoreButton* byKey = Make(2, 0.5f, 22);
    Start();
    Settle();
    // Makes sure that the clip exists; otherwise the comparisons below could match two failed
    // lookups.
    ASSERT_GE(Clip(b, "hit"), 0);

    byKey->OnFocused();
    EXPECT_EQ(byKey->GetState(), 3);
    EXPECT_EQ(Anim(byKey)->m_Clip, Clip(byKey, "select"));
    EXPECT_TRUE(Visible(byKey->m_Selection));
    ASSERT_NE(byKey->GetParticleSpace(), nullptr);
    EXPECT_TRUE(byKey->GetParticleSpace()->getVisible()) << "the particle space shows with the focus";
    Settle();
    GUI::sButtonEventData accept;
    // A default-made button event serves as accept. It must be handled, play "hit" in state 5 and
    // log a click for id 22.
    EXPECT_TRUE(byKey->OnButtonEvent(accept));
    EXPECT_EQ(byKey->GetState(), 5);
    EXPECT_EQ(Anim(byKey)->m_Clip, Clip(byKey, "hit"));
    EXPECT_EQ(m_Group->events.back(), std::make_pair(0, 22));
    EXPECT_EQ(Count("gomb_megnyomas"), 1);
    byKey->OnFocusLost();
    // Losing the focus ends the press at once and takes the selection mark and the particles away.
    EXPECT_EQ(byKey->GetState(), 0);
    EXPECT_FALSE(Visible(byKey->m_Selection));
    EXPECT_FALSE(byKey->GetParticleSpace()->getVisible());

    Touch(1, GUI::sTouchEventData::Begin, kItemX, kItemY);
    EXPECT_EQ(b->GetState(), 3) << "focus by touch selects";
    EXPECT_EQ(Anim(b)->m_Clip, Clip(b, "select"));
    Hold(1, 30);
    // The key is pressed while the finger still rests on the item, so the button is in its hit
    // state when the touch leaves.
    EXPECT_TRUE(b->OnButtonEvent(accept));
    EXPECT_EQ(b->GetState(), 5);
    Touch(1, GUI::sTouchEventData::End, kItemX, kItemY);
    // The button goes back to the selected state by running "hit" in reverse, not by starting
    // "select" again.
    EXPECT_EQ(b->GetState(), 3);
    EXPECT_EQ(Anim(b)->m_Clip, Clip(b, "hit"));
    EXPECT_TRUE(Anim(b)->m_Reverse) << "hit runs backwards";
}

TEST_F(StoreButton, TextsFitAndMarksShowAndHide)
{
    cKORStoreButton* b = Make(1, 0.5f);
    Start();
    Settle();
    const std::u16string header = u"Pack of three tables";
    const std::u16string longDesc =
        u"A description far too long for its box, which shrinks its font until it fits or reaches twelve";
    // The length is passed with the pointer, so the text is taken by count; the price below counts
    // its four characters by hand.
    b->SetHeaderText(Qv::Ucs2(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(header.data()),
                                           static_cast<Qv::s32>(header.size()))));
    b->SetDescText(Qv::Ucs2(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(longDesc.data()),
                                         static_cast<Qv::s32>(longDesc.size()))));
    b->SetPriceText(Qv::Ucs2(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(u"2.99"), 4)));
    for (const cGUIQVMovieNodeOwner* node : {&b->GetHeader(), &b->GetDesc(), &b->GetPrice()}) {
        const cRenderableTextObject* text = node->AsText();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->HasText());
        EXPECT_LE(text->GetTextInfo().m_Width, text->GetBoxWidth() + 0.01f);
        // The font shrinks to fit its box but must not go below 12, even for the long description.
        EXPECT_GE(text->GetFittedSize(), 12);
    }
    // The two texts differ in length, and the smaller size of the description shows that shrinking
    // really took place.
    EXPECT_LT(b->GetDesc().AsText()->GetFittedSize(), b->GetHeader().AsText()->GetFittedSize());

    // Going on, off and on again covers both directions, and the two marks are set opposite to
    // each other so that one cannot stand in for the other.
    for (bool shown : {true, false, true}) {
        b->SetCollectedIcon(shown);
        b->SetBestDealVisible(!shown);
        EXPECT_EQ(Visible(b->GetCollected()), shown);
        EXPECT_EQ(Visible(b->GetBestDeal()), !shown);
    }
    const Qv::PureUcs2 tip = b->GetTooltip();
    const Qv::PureUcs2 expected = GUI::gGUI.GetParamHolder()->GetText(Qv::PureString("STOREBUTTON_SAMPLE_TIP"));
    ASSERT_EQ(tip.length(), expected.length());
    // Equal lengths alone would also hold for two empty texts.
    EXPECT_GT(tip.length(), 5);
}

TEST_F(StoreButton, AnItemWithoutItsClipsStaysInert)
{
    cKORStoreButton* b = Make(4, 0.5f);
    Start();
    EXPECT_FALSE(b->IsUsable());
    EXPECT_FALSE(b->IsActive());
    // The tap falls at x 2.3, the mirrored place of the first item's centre at -2.3.
    Tap(1, 2.3f);
    EXPECT_EQ(Clicks(), 0);
    // The setters have no checks after them; the inert button just has to survive the calls.
    b->SetHeaderText(Qv::Ucs2());
    b->SetCollectedIcon(true);
}

TEST_F(StoreButton, MadeByClassNameItHasTheStoreDelayAndNavigates)
{
    const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cKORStoreButton"));
    ASSERT_NE(rti, nullptr);
    EXPECT_TRUE(rti->IsInstanceOf(&cGUIButtonComponent::s_ClassRTI));
    cObjectPtr object = rti->CreateObject();
    ASSERT_NE(object.m_Object, nullptr);
    auto* b = static_cast<cKORStoreButton*>(object.m_Object);
    EXPECT_EQ(b->GetActivationDelay(), -1.0f);
    EXPECT_NE(b->GetInterface<cTOVAutoNavInterfaceBase>(), nullptr);
    EXPECT_NE(b->GetInterface<GUI::cGUITouchInputHandler>(), nullptr);
    // The object was made through the class registry with no group to own it, so it has to be
    // destroyed the same way.
    rti->DestroyObject(object);
}

} // namespace
