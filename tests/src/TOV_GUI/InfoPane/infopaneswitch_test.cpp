// The info-pane page switches and the table icon, on the layers of the
// kit: distances along the dial wrap round its total length (the first and
// last pages are neighbours), the page sound only for fast turns, the
// movie-animation switch hides the panes it has no dummy page for, and the
// table icon's texture and table-id cases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "TOV_GUI/InfoPane/InfoPaneDialSwitch.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/TableIconComponent.h"
#include "infopanekit.h"
#include "render/texture.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"

namespace {

class InfoPaneSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(infopanekit::Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("ip_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = Layer("InfoPane");
        ASSERT_NE(m_Layer, nullptr);
    }
    void TearDown() override { m_Driver.reset(); }

    static cInfoPaneLayer* Layer(const char* name)
    {
        return dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(name)).get());
    }
    void Show(cInfoPaneLayer* layer)
    {
        layer->Activate();
        for (int i = 0; i < 600 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
            m_Driver->frame();
        ASSERT_EQ(layer->GetState(), cInfoPaneLayer::StateShown);
    }
    void Settle(cInfoPaneLayer* layer)
    {
        for (int i = 0; i < 600 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
            m_Driver->frame();
        ASSERT_EQ(layer->GetState(), cInfoPaneLayer::StateShown);
    }
    static int Current(const cInfoPaneLayer* layer)
    {
        return layer->GetCurrentPane() ? layer->GetCurrentPane()->GetIndex() : -1;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cInfoPaneLayer* m_Layer = nullptr;
};

TEST_F(InfoPaneSwitchTest, OptionsAreAsWideAsTheDialAndDistancesWrap)
{
    Show(m_Layer);
    cInfoPaneDialSwitchBase* dial = m_Layer->GetDialSwitch();
    ASSERT_EQ(dial->GetOptions().getCount(), 4);
    EXPECT_FLOAT_EQ(dial->GetPeriod(), 16.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(dial->GetOptions()[i].m_Position, 2.0f + 4.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(dial->GetOptions()[i].m_Width, 4.0f);
    }
    EXPECT_EQ(dial->GetOptionMask(), 0xFu);
    struct Case {
        float dial;
        float position;
        float distance;
    };
    const Case cases[] = {{2, 2, 0}, {2, 6, 4}, {1, 17, 0}, {15, -1, 0}, {2, 20, 2}, {14, 2, 12}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(dial->WrappedDistance(c.dial, c.position), c.distance) << c.dial << " " << c.position;

    // Back from the first page is the last one.
    m_Layer->OnPrevPane(true);
    Settle(m_Layer);
    EXPECT_EQ(Current(m_Layer), 3);
    m_Layer->OnNextPane(true);
    Settle(m_Layer);
    EXPECT_EQ(Current(m_Layer), 0);
}

TEST_F(InfoPaneSwitchTest, ThePageSoundOnlyPlaysForFastTurns)
{
    zzgui::RecordingMenuSounds sounds;
    Show(m_Layer);
    cInfoPaneDialSwitchBase* dial = m_Layer->GetDialSwitch();
    struct Case {
        float speed;
        bool byUser;
        const char* sound;
    };
    const Case cases[] = {{10.0f, true, nullptr}, {15.0f, true, nullptr},         {-15.0f, true, nullptr},
                          {20.0f, true, "lapozas02r"}, {-20.0f, true, "lapozas02"}, {20.0f, false, nullptr}};
    for (const Case& c : cases) {
        sounds.plays.clear();
        m_Layer->SetFocusedPane(m_Layer->GetPaneScreen(0));
        dial->m_ScrollByUser = c.byUser;
        dial->m_Scroller.m_Speed = c.speed;
        cDialSwitchBaseComponent::sVisibleOption entry;
        entry.m_Option = 1;
        entry.m_Position = 6.0f;
        entry.m_Size = 4.0f;
        entry.m_UserData = 1;
        dial->UpdateVisibleOption(entry, 0.0f, 6.5f);
        EXPECT_EQ(Current(m_Layer), 1) << c.speed;
        if (c.sound) {
            EXPECT_EQ(sounds.plays, std::vector<std::string>{c.sound}) << c.speed;
            EXPECT_FALSE(dial->IsScrollByUser());
        } else {
            EXPECT_TRUE(sounds.plays.empty()) << c.speed;
        }
    }
}

TEST_F(InfoPaneSwitchTest, TheMovieAnimationSwitchHidesPanesBeyondItsDummyPages)
{
    cInfoPaneLayer* layer = Layer("Dials");
    ASSERT_NE(layer, nullptr);
    Show(layer);
    auto* dial = dynamic_cast<cInfoPaneQVADialSwitch*>(layer->GetDialSwitch());
    ASSERT_NE(dial, nullptr);
    ASSERT_EQ(dial->GetDummyPages().getCount(), 2);
    ASSERT_EQ(dial->GetOptions().getCount(), 3);
    // The current pane rests on the first page.
    auto* first = dynamic_cast<cGUIQVModelNode*>(dial->GetOptions()[0].m_Root.GetNode());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPositionDummy(), dial->GetDummyPages()[0]);

    // Three options on view: the third has no page and is hidden.
    dial->m_VisibleOptions.removeAll();
    for (int i = 0; i < 3; ++i) {
        cDialSwitchBaseComponent::sVisibleOption& entry = dial->m_VisibleOptions.add();
        entry.m_Option = i;
        entry.m_Position = dial->GetOptions()[i].m_Position;
        entry.m_Size = 4.0f;
        entry.m_UserData = static_cast<Qv::u32>(i);
        layer->GetPaneScreen(i)->Activate(cInfoPane::DialActivation);
    }
    dial->UpdateVisibleOption(dial->m_VisibleOptions[0], 0.0f, dial->GetOptions()[0].m_Position);
    auto* second = dynamic_cast<cGUIQVModelNode*>(dial->GetOptions()[1].m_Root.GetNode());
    auto* third = dynamic_cast<cGUIQVModelNode*>(dial->GetOptions()[2].m_Root.GetNode());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(second->GetPositionDummy(), dial->GetDummyPages()[1]);
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(third->IsVisible());
}

TEST_F(InfoPaneSwitchTest, TableIconTextureAndTableIdCases)
{
    Show(m_Layer);
    auto* icon =
        dynamic_cast<cTableIconComponent*>(m_Layer->GetComponents().GetComponent(cInfoPaneLayer::ComponentTableIcon));
    ASSERT_NE(icon, nullptr);
    auto* texture = new Qv::PlaneTexture();
    texture->addReference();

    icon->SetTableID(5);
    EXPECT_EQ(icon->GetTableID(), 5);
    // An explicit texture drops the table id and holds a reference.
    icon->SetTexture(texture);
    EXPECT_EQ(icon->GetTableID(), -1);
    EXPECT_EQ(icon->GetTexture(), texture);
    const int held = texture->getReferenceCount();
    EXPECT_GE(held, 2);
    // The texture already shown, with no table id: nothing changes.
    icon->SetTexture(texture);
    EXPECT_EQ(texture->getReferenceCount(), held);
    // A table id releases the explicit texture.
    icon->SetTableID(5);
    EXPECT_EQ(icon->GetTexture(), nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1);
    // The current id again: an explicit texture is released all the same.
    icon->SetTexture(texture);
    icon->SetTableID(-1);
    EXPECT_EQ(icon->GetTexture(), nullptr);
    EXPECT_EQ(icon->GetTableID(), -1);
    EXPECT_EQ(texture->getReferenceCount(), 1);
    // An id the catalogue does not know shows nothing and does not fail.
    icon->SetTableID(424242);
    icon->Refresh();
    EXPECT_EQ(icon->GetTableID(), 424242);

    if (texture->dropReference())
        Qv::Texture::destroy(texture, nullptr);
}

TEST_F(InfoPaneSwitchTest, ADragMakesThePaneAtTheCentreCurrentAndLeavesOnlyItActive)
{
    Show(m_Layer);
    cInfoPaneDialSwitchBase* dial = m_Layer->GetDialSwitch();
    // The finger takes the dial (as the base does when a drag starts) and
    // moves it most of the way to the second page.
    dial->m_State = cDialSwitchBaseComponent::eState_Touch;
    dial->OnScrollStarted();
    EXPECT_EQ(m_Layer->GetState(), cInfoPaneLayer::StatePaging);
    EXPECT_TRUE(m_Layer->IsLastChangeByUser());
    EXPECT_FLOAT_EQ(m_Layer->GetPageTimer(), cInfoPaneLayer::UserPageTime);
    EXPECT_TRUE(dial->IsScrollByUser());
    dial->m_Position = 5.0f;
    dial->OnDialPositionChanged();
    EXPECT_EQ(Current(m_Layer), 1);
    // Both panes are on view while the dial turns; the old one slides left.
    EXPECT_TRUE(m_Layer->GetPaneScreen(0)->IsActive());
    EXPECT_TRUE(m_Layer->GetPaneScreen(1)->IsActive());
    EXPECT_EQ(m_Layer->GetVisiblePanes().getCount(), 1);
    EXPECT_GT(m_Layer->GetPane(0)->GetModelAnimation().GetTime(), 0.5f);
    // Released: the dial snaps to the second page and settles there.
    Settle(m_Layer);
    EXPECT_EQ(Current(m_Layer), 1);
    EXPECT_FLOAT_EQ(dial->GetPosition(), 6.0f);
    EXPECT_TRUE(m_Layer->GetVisiblePanes().isEmpty());
    EXPECT_TRUE(m_Layer->GetPaneScreen(1)->IsActive());
    for (int i : {0, 2, 3})
        EXPECT_FALSE(m_Layer->GetPaneScreen(i)->IsActive()) << i;
    EXPECT_NEAR(m_Layer->GetPane(1)->GetModelAnimation().GetTime(), 0.5f, 1e-4f);
}

} // namespace
