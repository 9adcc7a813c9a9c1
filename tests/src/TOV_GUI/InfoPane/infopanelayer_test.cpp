// The info-pane layer over four test panes whose validity the tests switch:
// the pane entries of the configuration, the wait for the screen layer's
// info-pane spot, the "in" and "out" clips, the page ring, the page timer
// (20 s once, then 120 s after the player's last paging), paging away from
// a pane that became invalid, a box of one pane, Refresh, the reversal of a
// cut-short "in", and a pane that keeps its own icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/InfoPane/InfoPaneDialSwitch.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/TableIconComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "infopanekit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"
#include "table_info_holder.h"

namespace {

// At this step the half-second clips take 30 frames, which is why the tests accept 25 to 35.
constexpr float kFrame = 1.0f / 60.0f;

// Gives each test a fresh driver and menu over the shared packages. The layer pointers are plain
// borrowed ones, looked up by name once the driver has started, and are of no use after TearDown()
// has reset it.
class InfoPaneLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_SavedTable = gActiveTableID;
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(infopanekit::Packages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is kept and asserted after start(), so the menu has been handed to the driver
        // before a failed assertion can leave SetUp().
        const bool created = menu->CreateFrom(Qv::PureString("ip_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get());
        m_Single = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Single")).get());
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        ASSERT_NE(m_Single, nullptr);
        ASSERT_NE(m_Screens, nullptr);
        // The configuration holds seven entries, three of them refused. The tests index panes 0 to
        // 3 without checking, so a wrong count stops here.
        ASSERT_EQ(m_Layer->GetPaneCount(), 4);
    }
    // Runs even when an assertion ended SetUp() early, which is harmless for an empty driver
    // pointer. The table id goes back last, after the driver is gone, so that the next test starts
    // from the old value.
    void TearDown() override
    {
        m_Driver.reset();
        gActiveTableID = m_SavedTable;
    }

    // Without a layer argument this means the "InfoPane" layer. The result is null when the pane
    // is not a cTestInfoPane.
    cTestInfoPane* Pane(int index, cInfoPaneLayer* layer = nullptr) const
    {
        return dynamic_cast<cTestInfoPane*>((layer ? layer : m_Layer)->GetPane(index));
    }
    // Gives -1 when no pane is current, so comparing with an expected index fails cleanly instead
    // of following a null pointer.
    int Current(cInfoPaneLayer* layer = nullptr) const
    {
        const cInfoPane* pane = (layer ? layer : m_Layer)->GetCurrentPane();
        return pane ? pane->GetIndex() : -1;
    }
    // Frames until the layer is in the state; how many it took (-1: none
    // within the limit).
    int FramesUntil(int state, int limit = 600, cInfoPaneLayer* layer = nullptr)
    {
        cInfoPaneLayer* l = layer ? layer : m_Layer;
        // The state is checked before the frame is run. A layer already in the state returns 0 and
        // no time passes, so a caller may wait for a state that might have been reached already.
        for (int i = 0; i <= limit; ++i) {
            if (l->GetState() == state)
                return i;
            m_Driver->frame(kFrame);
        }
        return -1;
    }
    void Seconds(float seconds)
    {
        // Adding a half rounds to the nearest frame. 1.5 seconds is 90 frames, and a quotient of
        // 89.9999 would otherwise be cut to 89.
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        m_Driver->frames(frames, kFrame);
    }
    // Shown and settled.
    void Show(cInfoPaneLayer* layer = nullptr)
    {
        (layer ? layer : m_Layer)->Activate();
        // A failed assertion here leaves only this helper; the calling test carries on and reports
        // its own failures as well.
        ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown, 600, layer), 0);
    }
    // A layer whose animation node has no player counts as not playing.
    bool AnimPlaying(cInfoPaneLayer* layer = nullptr) const
    {
        const cGameGUIQVAnim* player = (layer ? layer : m_Layer)->m_Anim.AsAnim();
        return player && player->m_Playing;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cInfoPaneLayer* m_Layer = nullptr;
    cInfoPaneLayer* m_Single = nullptr;
    cTOVScreenLayer* m_Screens = nullptr;
    int m_SavedTable = -1;
};

TEST_F(InfoPaneLayerTest, PaneEntriesKeepTheirOrderAndBadEntriesAreLeftOut)
{
    const char* const names[4] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        // The name is copied with its length, so the comparison covers exactly the characters the
        // name reports.
        EXPECT_EQ(std::string(m_Layer->GetPaneScreen(i)->GetName().chars(), m_Layer->GetPaneScreen(i)->GetName().length()),
                  names[i]);
        ASSERT_NE(Pane(i), nullptr);
        EXPECT_EQ(Pane(i)->GetIndex(), i);
        EXPECT_EQ(Pane(i)->GetLayer(), m_Layer);
    }
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateHidden);
    EXPECT_FALSE(m_Layer->IsActive());
    ASSERT_NE(m_Layer->GetDialSwitch(), nullptr);
    EXPECT_NE(dynamic_cast<cInfoPaneDefaultDialSwitch*>(m_Layer->GetDialSwitch()), nullptr);
    // The dummy spaces are found in the shown box's model.
    EXPECT_EQ(m_Layer->GetDummySpaceMain(), nullptr);
    Show();
    EXPECT_NE(m_Layer->GetDummySpaceMain(), nullptr);
    EXPECT_NE(m_Layer->GetDummySpaceLeft(), nullptr);
    EXPECT_NE(m_Layer->GetDummySpaceLeft(), m_Layer->GetDummySpaceRight());
    // Every pane slides from the right space (time 0) to the left one (1),
    // relative to the main space.
    for (int i = 0; i < 4; ++i) {
        // Element 12 of the matrix is the x offset. The right space is at 4 and the main one at 0,
        // so the slide starts at 4 and ends at -4.
        EXPECT_NEAR(Pane(i)->GetModelAnimation().GetStart()[12], 4.0f, 1e-4f) << i;
        EXPECT_NEAR(Pane(i)->GetModelAnimation().GetEnd()[12], -4.0f, 1e-4f) << i;
    }
    // Time 0.5 is halfway from 4 to -4, which is x = 0: the current pane rests on the main space.
    EXPECT_NEAR(Pane(0)->GetModelAnimation().GetTime(), 0.5f, 1e-4f);
}

TEST_F(InfoPaneLayerTest, WaitsForTheSpotThenPlaysInAndShowsTheFirstValidPane)
{
    // The address of this variable is what identifies the lock's holder; its value plays no part.
    // The same address has to be passed to unlock.
    int holder = 0;
    ASSERT_TRUE(m_Screens->LockInfoPaneSpot(&holder));
    // With pane 0 invalid before the layer comes in, the first valid pane is 1, which tells
    // choosing by validity apart from simply taking the first entry.
    Pane(0)->SetValid(false);
    m_Layer->Activate();
    m_Driver->frames(30);
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateWaitingForSpot);
    EXPECT_EQ(m_Layer->GetCurrentPaneScreen(), nullptr);
    // Panes are processed while the layer waits.
    EXPECT_GT(Pane(3)->processed, 0);

    m_Screens->UnlockInfoPaneSpot(&holder);
    m_Driver->frame(kFrame);
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateMovingIn);
    EXPECT_TRUE(AnimPlaying());
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(m_Layer->GetCurrentPaneScreen()->IsActive());
    // The layer took the spot when it began to move in, so another holder is now turned away.
    EXPECT_FALSE(m_Screens->LockInfoPaneSpot(&holder));
    // "in" lasts half a second.
    const int frames = FramesUntil(cInfoPaneLayer::StateShown);
    EXPECT_GE(frames, 25);
    EXPECT_LE(frames, 35);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Pane(1)->GetPhase(), cInfoPane::PhaseSettled);
    EXPECT_TRUE(Pane(1)->IsPaneActive());
    EXPECT_FALSE(m_Layer->GetPaneScreen(0)->IsActive());
    EXPECT_FALSE(m_Layer->GetPaneScreen(2)->IsActive());
    // Four panes less the invalid one.
    EXPECT_EQ(m_Layer->GetValidPanes().getCount(), 3);
}

TEST_F(InfoPaneLayerTest, PagesOnOnceAfterTwentySecondsAndThenStays)
{
    Show();
    ASSERT_EQ(Current(), 0);
    // 19 seconds stays just short of the 20 second limit, and the 1.5 seconds below carry the
    // total to 20.5.
    Seconds(19.0f);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateShown);
    Seconds(1.5f);
    // The page may still be sliding at this point, so the test lets it settle before asking which
    // pane is current.
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 1);
    EXPECT_FALSE(m_Layer->IsLastChangeByUser());
    EXPECT_LE(m_Layer->GetPageTimer(), 0.0f);
    // Only the settled pane stays active.
    EXPECT_TRUE(m_Layer->GetVisiblePanes().isEmpty());
    EXPECT_FALSE(m_Layer->GetPaneScreen(0)->IsActive());
    // A timer that started again at 20 seconds would have paged three times in this minute.
    Seconds(60.0f);
    EXPECT_EQ(Current(), 1);
}

TEST_F(InfoPaneLayerTest, AfterThePlayerPagesItPagesOnceMore120SecondsLater)
{
    Show();
    Seconds(5.0f);
    // Button 29 pages forward and 28, used further down, pages back.
    EXPECT_TRUE(m_Driver->sendButton(29));
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StatePaging);
    EXPECT_TRUE(m_Layer->IsLastChangeByUser());
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 1);
    // A held button pages no further and is not taken.
    EXPECT_FALSE(m_Driver->sendButton(29, GUI::sButtonEventData::Held));
    // This minute shows that the second press restarts the timer. Counted from the first press,
    // the 118 seconds below would end near 178 and the page would have turned.
    Seconds(60.0f);
    // Back: the timer starts again from this input.
    EXPECT_TRUE(m_Driver->sendButton(28));
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 0);
    Seconds(118.0f);
    EXPECT_EQ(Current(), 0);
    // 118 and 3 make 121 seconds, just past the 120.
    Seconds(3.0f);
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 1);
    // Longer than another full 120 seconds, so a timer that repeated would be caught.
    Seconds(150.0f);
    EXPECT_EQ(Current(), 1);
}

TEST_F(InfoPaneLayerTest, ScrollButtonsGoToTheCurrentPaneAsUpAndDown)
{
    Show();
    EXPECT_TRUE(m_Driver->sendButton(30));
    EXPECT_TRUE(m_Driver->sendButton(31));
    // The pane sees translated numbers, 7 for button 30 and 4 for button 31, in the order they
    // were sent.
    EXPECT_EQ(Pane(0)->buttons, (std::vector<int>{7, 4}));
    // Scrolling inside a pane counts as player input too: it sets the long page time although no
    // page was turned.
    EXPECT_FLOAT_EQ(m_Layer->GetPageTimer(), cInfoPaneLayer::UserPageTime);
    EXPECT_FALSE(m_Driver->sendButton(12));
}

TEST_F(InfoPaneLayerTest, AnInvalidCurrentPanePagesOnInTheSameFrame)
{
    Show();
    ASSERT_EQ(Current(), 0);
    Pane(0)->SetValid(false);
    m_Driver->frame(kFrame);
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StatePaging);
    // It stays a page until the layer has left it, and the dial heads for
    // the next page only.
    EXPECT_NE(m_Layer->GetDialSwitch()->GetOptionMask() & 1u, 0u);
    // Collects the largest position or target seen over the whole move. Looking only at the end
    // would miss a dial that overshot and came back.
    float farthest = 0.0f;
    for (int i = 0; i < 600 && m_Layer->GetState() != cInfoPaneLayer::StateShown; ++i) {
        m_Driver->frame(kFrame);
        const cInfoPaneDialSwitchBase* dial = m_Layer->GetDialSwitch();
        farthest = std::max({farthest, dial->GetPosition(), dial->GetScroller().m_Target});
    }
    ASSERT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateShown);
    // With pages 4 units wide the second one spans 4 to 8, and 6 is its middle. The extra 0.01
    // allows for rounding.
    EXPECT_LE(farthest, 6.01f);
    EXPECT_EQ(Current(), 1);
    // The mask is checked one frame after the layer has settled, since the left pane remains a
    // page until then.
    m_Driver->frame(kFrame);
    // 0xE has bits 1, 2 and 3 set, so panes 1 to 3 remain and pane 0 has dropped out.
    EXPECT_EQ(m_Layer->GetDialSwitch()->GetOptionMask(), 0xEu);
    EXPECT_EQ(m_Layer->GetDialSwitch()->GetOptions().getCount(), 3);
}

TEST_F(InfoPaneLayerTest, WithNoValidPaneTheFirstShowsAndPagingDoesNothing)
{
    for (int i = 0; i < 4; ++i)
        Pane(i)->SetValid(false);
    Show();
    // When nothing is valid the layer falls back to pane 0 rather than showing an empty box.
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(m_Layer->GetValidPanes().isEmpty());
    m_Layer->OnNextPane(true);
    m_Layer->OnPrevPane(true);
    // The button is still reported as taken although there is no page to go to.
    EXPECT_TRUE(m_Driver->sendButton(29));
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateShown);
    // Longer than the 20 second page time, so the timer has run out as well and must not start
    // paging either.
    Seconds(25.0f);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateShown);
}

TEST_F(InfoPaneLayerTest, ASinglePaneIgnoresTouchesAndPagingEndsOnIt)
{
    Show(m_Single);
    EXPECT_EQ(Current(m_Single), 0);
    GUI::sTouchEventData touch;
    touch.m_X = m_Driver->width() / 2;
    touch.m_Y = m_Driver->height() / 2;
    EXPECT_FALSE(m_Single->OnTouchEvent(touch));
    ASSERT_NE(m_Single->GetDialSwitch(), nullptr);
    // One option: the dial is as long as one page.
    EXPECT_EQ(m_Single->GetDialSwitch()->GetOptions().getCount(), 1);
    // The period is the number of options times the page width, here 1 times 4.
    EXPECT_FLOAT_EQ(m_Single->GetDialSwitch()->GetPeriod(), 4.0f);
    EXPECT_FLOAT_EQ(m_Single->GetDialSwitch()->GetOptions()[0].m_Width, 4.0f);
    // Paging is not refused with one pane: the layer goes through the paging state and lands on
    // the same pane, which must still be active afterwards.
    m_Single->OnNextPane(true);
    EXPECT_EQ(m_Single->GetState(), cInfoPaneLayer::StatePaging);
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown, 600, m_Single), 0);
    EXPECT_EQ(Current(m_Single), 0);
    EXPECT_TRUE(m_Single->GetPaneScreen(0)->IsActive());
    m_Single->OnPrevPane(true);
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown, 600, m_Single), 0);
    EXPECT_EQ(Current(m_Single), 0);
}

TEST_F(InfoPaneLayerTest, RefreshPlaysOutAndComesBack)
{
    // A hidden layer stays hidden.
    m_Layer->Refresh();
    m_Driver->frames(5);
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateHidden);

    Show();
    m_Layer->Refresh();
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateMovingOut);
    EXPECT_TRUE(m_Layer->IsReactivatePending());
    // Refresh puts the timer back to the first-page value, as if the layer had just been
    // activated.
    EXPECT_FLOAT_EQ(m_Layer->GetPageTimer(), cInfoPaneLayer::IdlePageTime);
    // The "out" clip runs in full here, 30 frames, before the layer queues for the spot again.
    const int out = FramesUntil(cInfoPaneLayer::StateWaitingForSpot);
    EXPECT_GE(out, 25);
    EXPECT_LE(out, 35);
    // The pending mark is used up once the layer starts waiting, so a later Deactivate is not
    // followed by another return.
    EXPECT_FALSE(m_Layer->IsReactivatePending());
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(m_Layer->GetPaneScreen(0)->IsActive());

    // Deactivate hides it for good, and frees the spot.
    m_Layer->Deactivate();
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateHidden), 0);
    m_Driver->frames(5);
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateHidden);
    int holder = 0;
    // Getting the lock proves that the layer let go of it. It is given back at once so that no
    // holder remains pointing at a local variable.
    EXPECT_TRUE(m_Screens->LockInfoPaneSpot(&holder));
    m_Screens->UnlockInfoPaneSpot(&holder);
}

TEST_F(InfoPaneLayerTest, DeactivateDuringInReversesIt)
{
    m_Layer->Activate();
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateMovingIn), 0);
    // Nine of the clip's 30 frames, so the box is stopped well before it has arrived.
    m_Driver->frames(9);
    ASSERT_TRUE(AnimPlaying());
    m_Layer->Deactivate();
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateMovingOut);
    const cGameGUIQVAnim* player = m_Layer->m_Anim.AsAnim();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->m_Reverse);
    // It goes back the way it came: about as long as it had played.
    const int frames = FramesUntil(cInfoPaneLayer::StateHidden);
    // The upper limit of 14 is far below the 30 frames of a full "out" clip, so playing that clip
    // from its start would fail here.
    EXPECT_GE(frames, 7);
    EXPECT_LE(frames, 14);
    // Activate while moving out waits for the spot again.
    Show();
    // No frame runs between the two calls. The state has to change within Activate itself, without
    // waiting for the "out" clip to end.
    m_Layer->Deactivate();
    m_Layer->Activate();
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateWaitingForSpot);
}

TEST_F(InfoPaneLayerTest, APaneWithAnIconOverrideKeepsItsIcon)
{
    // Set before the layer comes in, so that both the icon and the pane get this id from the
    // start.
    gActiveTableID = 7;
    Show();
    auto* icon = dynamic_cast<cTableIconComponent*>(
        m_Layer->GetComponents().GetComponent(cInfoPaneLayer::ComponentTableIcon));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetTableID(), 7);
    EXPECT_EQ(Pane(0)->lastTableId, 7);
    gActiveTableID = 9;
    m_Driver->frame(kFrame);
    EXPECT_EQ(icon->GetTableID(), 9);

    Pane(0)->iconOverride = true;
    gActiveTableID = 11;
    m_Driver->frames(3);
    // The icon keeps 9, the last id it was given before the override, while the table id has
    // already moved on to 11.
    EXPECT_EQ(icon->GetTableID(), 9);
    // Paging to a pane without the override puts the table's icon back.
    m_Layer->OnNextPane(true);
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 1);
    // The id comes from the table that is active now, so the icon goes from 9 straight to 11.
    EXPECT_EQ(icon->GetTableID(), 11);
}

TEST_F(InfoPaneLayerTest, NavigationNodesOnlyWhileShown)
{
    Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256> list;
    // The layer is still hidden for this first call and must add nothing to the list.
    m_Layer->GetActiveExternalNavNodes(list);
    EXPECT_EQ(list.getCount(), 0);
    Show();
    // The box has no arrows and the test panes offer nothing.
    m_Layer->GetActiveExternalNavNodes(list);
    EXPECT_EQ(list.getCount(), 0);
}

TEST_F(InfoPaneLayerTest, KeysPageWhileShownAndOtherKeysGoToThePane)
{
    GUI::sButtonEventData key;
    key.m_Button = 5;
    // Not shown: only the pane may take it.
    EXPECT_FALSE(m_Layer->OnKeyEvent(key));
    Show();
    EXPECT_TRUE(m_Layer->OnKeyEvent(key));
    // Key 5 pages forward and key 6 back. The state changes inside the call, before any frame has
    // run.
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StatePaging);
    EXPECT_FLOAT_EQ(m_Layer->GetPageTimer(), cInfoPaneLayer::UserPageTime);
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 1);
    key.m_Button = 6;
    EXPECT_TRUE(m_Layer->OnKeyEvent(key));
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_EQ(Current(), 0);
    // Key 4 is no paging key, so it reaches the current pane with its number unchanged.
    key.m_Button = 4;
    EXPECT_TRUE(m_Layer->OnKeyEvent(key));
    EXPECT_EQ(Pane(0)->buttons, std::vector<int>{4});
}

TEST_F(InfoPaneLayerTest, AnOrientationChangeTakesTheLayerOutAndBackIn)
{
    Show();
    EXPECT_FALSE(m_Layer->IsReadyForOrientationChange());
    m_Layer->PrepareForOrientationChange();
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateMovingOut);
    EXPECT_TRUE(m_Layer->IsReactivatePending());
    // Called without a frame in between, this cuts the "out" clip short: the layer goes straight
    // from moving out to waiting for the spot, with its movie and pane switched off.
    m_Layer->BeReadyForOrientationChangeNow();
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StateWaitingForSpot);
    EXPECT_TRUE(m_Layer->IsReadyForOrientationChange());
    EXPECT_FALSE(m_Layer->GetMovie()->IsShown());
    EXPECT_FALSE(m_Layer->GetPaneScreen(0)->IsActive());
    // No Activate is needed here, because the reactivation noted by the prepare step brings the
    // layer back.
    ASSERT_GE(FramesUntil(cInfoPaneLayer::StateShown), 0);
    EXPECT_TRUE(m_Layer->GetMovie()->IsShown());
    EXPECT_EQ(Current(), 0);

    // A hidden layer stays hidden.
    m_Single->PrepareForOrientationChange();
    m_Single->BeReadyForOrientationChangeNow();
    m_Driver->frames(3);
    EXPECT_EQ(m_Single->GetState(), cInfoPaneLayer::StateHidden);
}

// Stands apart from the fixture because it loads another menu, whose only layer has 34 entries,
// two more than the mask has bits for.
TEST(InfoPaneLayerEntries, PanesPastThe32ndAreLeftOut)
{
    zzgui::GuiFrameDriver driver(infopanekit::Packages());
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("ip_many.cfg"));
    ASSERT_TRUE(driver.start(menu));
    ASSERT_TRUE(created);
    auto* layer = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Many")).get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPaneCount(), cInfoPaneLayer::MaxPanes);
    layer->Activate();
    for (int i = 0; i < 120 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
        driver.frame();
    ASSERT_EQ(layer->GetState(), cInfoPaneLayer::StateShown);
    // All 32 bits are set, one for each of P0 to P31. Accepting a 33rd pane would need a bit that
    // a 32-bit mask does not have.
    EXPECT_EQ(layer->GetDialSwitch()->GetOptionMask(), 0xFFFFFFFFu);
    EXPECT_EQ(layer->GetValidPanes().getCount(), cInfoPaneLayer::MaxPanes);
}

} // namespace
