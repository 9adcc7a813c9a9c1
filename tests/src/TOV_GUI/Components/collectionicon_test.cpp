// The collection icon on the program's own sample movie ("table_icon.cfg"
// in the built GUI packages) over the test catalogue: the marks of each
// kind of table, trophies, the first-place mark, the staggered selection
// counted in frames, the flash, and the touch and button input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Standins/Achievements.h"
#include "Standins/OnlineConfig.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/log.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "render/particleemitter.h"
#include "scene/space.h"
#include "scene/scene.h"
#include "support/engineenvironment.h"
#include "support/gui/guishell.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

using Catalogue = zzgui::TestCatalogue;

class RecordingGroup : public GUI::cGUIComponentGroup {
public:
    void OnComponentEvent(int event, int) override { events.push_back(event); }
    std::vector<int> events;
};

bool Shown(const cGUIQVMovieNodeOwner& owner) { return owner.IsValid() && owner.GetNode()->IsVisible(); }

class CollectionIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::TypeInfo::update();
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        m_Catalogue = std::make_unique<Catalogue>();
        m_Profile = std::make_unique<zzgui::FreshProfile>();
        cZoruzozAchievementHandler::Get().Reset();
        m_Group = std::make_unique<RecordingGroup>();
    }
    void TearDown() override
    {
        FriendsLBInfoHolder::SetLBDataForTest(Qv::SharedPointer<FriendsLBNode>());
        m_Icons.clear();
        m_Group.reset();
        for (auto& movie : m_Movies)
            movie->Hide();
        m_Movies.clear();
        m_Profile.reset();
        m_Catalogue.reset();
        m_Shell.reset();
    }

    cCollectionIconComponent* Icon(const char* file = "table_icon.cfg")
    {
        Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString(file)));
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        movie->Initialize(m_Repository, &lib, &m_Scene);
        lib.Initialize(false);
        lib.Upload();
        m_Movies.push_back(movie);
        // The group owns its components.
        auto* icon = new cCollectionIconComponent(m_Group.get(), m_Movies.back(), static_cast<int>(m_Icons.size()));
        icon->PostInitialize();
        movie->Show();
        icon->Activate();
        m_Icons.push_back(icon);
        return icon;
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    std::unique_ptr<Catalogue> m_Catalogue;
    std::unique_ptr<zzgui::FreshProfile> m_Profile;
    std::unique_ptr<RecordingGroup> m_Group;
    std::vector<Qv::SharedPointer<cGUIQVMovie>> m_Movies;
    std::vector<cCollectionIconComponent*> m_Icons;
    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
};

TEST_F(CollectionIconTest, SampleMovieBindsEveryNode)
{
    cCollectionIconComponent* icon = Icon();
    EXPECT_FALSE(icon->IsInert());
    EXPECT_EQ(icon->GetTrophyCount(), 5);
    for (const cGUIQVMovieNodeOwner* node : {&icon->m_FlashAnim, &icon->m_StatusAnim, &icon->m_Status,
                                             &icon->m_Particle, &icon->m_DarkenPlane, &icon->m_BuyBackground,
                                             &icon->m_BuyText, &icon->m_UpdateAnim}) {
        EXPECT_TRUE(node->IsValid());
    }
}

// What a kind of table shows: the status texture chosen and the buy marks.
TEST_F(CollectionIconTest, StatusAndBuyMarksFollowTheTable)
{
    struct Case {
        int table;
        bool status;
        bool buy;
        bool group;
    } const cases[] = {
        {Catalogue::ActiveTable, true, false, false},
        {Catalogue::StoreTable, true, true, false},
        {Catalogue::ComingSoonTable, false, false, false},
        {Catalogue::GroupTile, false, true, true},
        {-1, false, false, false},
    };
    cCollectionIconComponent* icon = Icon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        icon->SetTableID(c.table, nullptr, nullptr);
        EXPECT_EQ(Shown(icon->m_Status), c.status);
        EXPECT_EQ(Shown(icon->m_BuyBackground), c.buy);
        EXPECT_EQ(Shown(icon->m_BuyText), c.buy);
        EXPECT_EQ(Shown(icon->m_Group), c.group);
        EXPECT_EQ(Shown(icon->m_Icon), !c.group);
        EXPECT_EQ(icon->IsGroupEntry(), c.group);
    }
    // A group entry first, then a full version: the play status again.
    icon->SetTableID(Catalogue::GroupTile, nullptr, nullptr);
    icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    EXPECT_TRUE(Shown(icon->m_Status));
}

TEST_F(CollectionIconTest, PackSelectionIsStaggeredInFrames)
{
    cCollectionIconComponent* icons[3] = {Icon(), Icon(), Icon()};
    for (int i = 0; i < 3; ++i)
        icons[i]->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        icons[i]->OnSelect(i, 3);
    // OnSelect runs one update at once: the first starts at once.
    EXPECT_EQ(icons[0]->GetState(), cCollectionIconComponent::StateSelecting);
    EXPECT_EQ(icons[1]->GetState(), cCollectionIconComponent::StateWaiting);
    EXPECT_EQ(icons[1]->GetDelay(), 6 - 1);
    EXPECT_EQ(icons[2]->GetDelay(), 12 - 1);
    EXPECT_EQ(icons[0]->GetOrder(), 3);
    EXPECT_EQ(icons[1]->GetOrder(), 2);
    EXPECT_EQ(icons[2]->GetOrder(), 1);
    EXPECT_FALSE(Shown(icons[0]->m_Selection));
    EXPECT_TRUE(Shown(icons[0]->m_PackSelection));
    // Icon 1 starts on the sixth frame after, icon 2 on the twelfth.
    for (int frame = 1; frame <= 12; ++frame) {
        for (auto* icon : icons)
            icon->Update(0.0f);
        if (frame == 5) {
            EXPECT_EQ(icons[1]->GetState(), cCollectionIconComponent::StateWaiting);
        }
        if (frame == 6) {
            EXPECT_NE(icons[1]->GetState(), cCollectionIconComponent::StateWaiting);
        }
    }
    EXPECT_NE(icons[2]->GetState(), cCollectionIconComponent::StateWaiting);

    for (int i = 0; i < 3; ++i)
        icons[i]->OnDeselect(i, 3);
    EXPECT_EQ(icons[2]->GetState(), cCollectionIconComponent::StateDeselecting);
    EXPECT_EQ(icons[1]->GetDelay(), 3 - 1);
    EXPECT_EQ(icons[0]->GetDelay(), 6 - 1);
}

TEST_F(CollectionIconTest, SingleSelectionFlashesEveryFiveSeconds)
{
    cCollectionIconComponent* icon = Icon();
    icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    icon->OnSelect(0, 1);
    EXPECT_TRUE(Shown(icon->m_Selection));
    EXPECT_TRUE(Shown(icon->m_DarkenPlane));
    for (int i = 0; i < 120 && icon->GetState() != cCollectionIconComponent::StateIdle; ++i)
        icon->Update(1.0f / 30.0f);
    ASSERT_EQ(icon->GetState(), cCollectionIconComponent::StateIdle);
    icon->Update(4.9f);
    cGameGUIQVAnim* flash = icon->m_FlashAnim.AsAnim();
    ASSERT_NE(flash, nullptr);
    flash->m_Playing = false;
    icon->Update(0.0f);
    EXPECT_FALSE(flash->m_Playing);
    icon->Update(0.2f);
    EXPECT_TRUE(flash->m_Playing);
    EXPECT_FLOAT_EQ(icon->GetFlashTimer(), 5.0f);
}

// Which trophy spots show for one, two and three achievements (all
// unlocked), with five spots and with four.
TEST_F(CollectionIconTest, TrophiesFollowTheAchievementCounter)
{
    struct Case {
        int achievements;
        int spots;
        std::vector<int> shown;
    } const cases[] = {
        {1, 5, {1}}, {2, 5, {3, 4}}, {2, 4, {0, 2}}, {3, 5, {0, 1, 2}}, {4, 5, {}},
    };
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->hasLocalData);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.achievements << " on " << c.spots);
        for (int i = 0; i < TableInfo::kAchievements; ++i)
            entry->local.systemAchievements[i] = i < c.achievements ? 900 + i : -1;
        cZoruzozAchievementHandler::Get().Reset();
        cCollectionIconComponent* icon = Icon(c.spots == 4 ? "collectionicon_four.cfg" : "table_icon.cfg");
        EXPECT_EQ(icon->GetTrophyCount(), c.spots);
        icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
        for (const auto& trophy : icon->m_Trophies) {
            EXPECT_FALSE(Shown(trophy));
        }
        for (int i = 0; i < c.achievements; ++i)
            cZoruzozAchievementHandler::Get().SetUnlocked(900 + i);
        // Only a moved counter redraws: the unlocks show at the next update.
        icon->Update(0.0f);
        std::vector<int> shown;
        for (int i = 0; i < cCollectionIconComponent::MaxTrophies; ++i) {
            if (Shown(icon->m_Trophies[i]))
                shown.push_back(i);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(CollectionIconTest, FirstPlaceFollowsOnlyTheShownTablesBoard)
{
    Qv::SharedPointer<FriendsLBNode> board(new FriendsLBNode(1));
    FriendsLBInfoHolder::SetLBDataForTest(board);
    cCollectionIconComponent* icon = Icon();
    // Without data the profile's bit decides.
    userProfile.tableNode(Catalogue::ActiveTable).flags |= 1u;
    icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    EXPECT_TRUE(Shown(icon->m_FirstPlaceIcon));

    board->m_Scores.add(1);
    board->m_Scores.add(0);
    board->m_Own = 0;
    board->m_HasData = true;
    board->m_UpdateTime = 1.0f;
    userProfile.tableNode(Catalogue::ActiveTable).flags &= ~1u;
    icon->Update(0.0f);
    EXPECT_TRUE(Shown(icon->m_FirstPlaceIcon));
    EXPECT_NE(userProfile.tableNode(Catalogue::ActiveTable).flags & 1u, 0u);

    board->m_Own = 1;
    board->m_UpdateTime = 2.0f;
    icon->Update(0.0f);
    EXPECT_FALSE(Shown(icon->m_FirstPlaceIcon));
    EXPECT_EQ(userProfile.tableNode(Catalogue::ActiveTable).flags & 1u, 0u);

    // A table that is not a full version drops the earlier board: its
    // later updates touch neither mark nor bit.
    userProfile.tableNode(Catalogue::StoreTable).flags |= 1u;
    icon->SetTableID(Catalogue::StoreTable, nullptr, nullptr);
    EXPECT_FALSE(icon->GetFriendsBoard());
    board->m_Own = 0;
    board->m_UpdateTime = 3.0f;
    icon->Update(0.0f);
    EXPECT_FALSE(Shown(icon->m_FirstPlaceIcon));
    EXPECT_NE(userProfile.tableNode(Catalogue::StoreTable).flags & 1u, 0u);
}

TEST_F(CollectionIconTest, ConfirmButtonPresses)
{
    cCollectionIconComponent* icon = Icon();
    GUI::sButtonEventData press;
    press.m_Button = 0;
    EXPECT_TRUE(icon->OnButtonEvent(press));
    GUI::sButtonEventData held;
    held.m_Type = GUI::sButtonEventData::Held;
    EXPECT_FALSE(icon->OnButtonEvent(held));
    EXPECT_EQ(m_Group->events, std::vector<int>({0}));
}

TEST_F(CollectionIconTest, TapsFocusThenPress)
{
    for (const bool instant : {false, true}) {
        SCOPED_TRACE(instant);
        zzgui::ServerParameter<bool> parameter(
            PlatformLib::GameServerTelemetryParameters::ParameterInstantEnterOnTouch(), instant);
        m_Group->events.clear();
        cCollectionIconComponent* icon = Icon();
        icon->OnTouchEnter(7);
        EXPECT_EQ(icon->GetTouchId(), 7);
        if (instant) {
            EXPECT_EQ(m_Group->events, std::vector<int>({1, 0}));
        } else {
            EXPECT_EQ(m_Group->events, std::vector<int>({1}));
        }
        // The tap of the focusing touch only forgets it.
        GUI::sGestureData tap;
        tap.m_Type = GUI::GESTURE_TAP;
        tap.m_TouchId = 7;
        icon->OnGesture(tap);
        EXPECT_EQ(icon->GetTouchId(), -1);
        EXPECT_EQ(tap.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
        // The touch leaving forgets only its own id.
        icon->OnTouchEnter(-2);
        icon->OnTouchLeave(3);
        EXPECT_EQ(icon->GetTouchId(), -1);
    }
}

TEST_F(CollectionIconTest, MovieWithoutRequiredNodesLeavesIconInert)
{
    Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString("menubutton.cfg")));
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    movie->Initialize(m_Repository, &lib, &m_Scene);
    lib.Initialize(false);
    lib.Upload();
    m_Movies.push_back(movie);
    auto* icon = new cCollectionIconComponent(m_Group.get(), m_Movies.back(), 0);
    icon->PostInitialize();
    EXPECT_TRUE(icon->IsInert());
    icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    icon->OnSelect(0, 1);
    icon->Update(0.1f);
    icon->Activate();
    EXPECT_FALSE(icon->IsActive());
}

} // namespace

namespace {

// VIP tables: startable ones show the VIP mark, others the restore mark with
// its looping animation.
TEST_F(CollectionIconTest, VipTablesShowVipOrRestore)
{
    struct Case {
        int table;
        bool vip;
        bool restore;
    } const cases[] = {{Catalogue::ActiveTable, true, false}, {Catalogue::StoreTable, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        gTableInfoHolder.FindTableInfoPtrByContextID(c.table)->vip = true;
        cCollectionIconComponent* icon = Icon();
        icon->SetTableID(c.table, nullptr, nullptr);
        EXPECT_EQ(Shown(icon->m_VIP), c.vip);
        EXPECT_EQ(Shown(icon->m_RestoreIcon), c.restore);
        const cGameGUIQVAnim* loop = icon->m_UpdateAnim.AsAnim();
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->m_Playing && loop->m_Loop, c.restore);
    }
}

// The selected icons come forward one after another; the sparks only for a
// single table.
TEST_F(CollectionIconTest, SelectionRaisesPriorityAndSparksForOneTable)
{
    for (const int count : {1, 2}) {
        SCOPED_TRACE(count);
        cCollectionIconComponent* icon = Icon();
        icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
        icon->OnSelect(0, count);
        ASSERT_EQ(icon->GetState(), cCollectionIconComponent::StateSelecting);
        auto* space = icon->m_Particle.AsSpace();
        auto* emitter = space ? dynamic_cast<Qv::Fp::ParticleEmitter*>(space->getRenderable()) : nullptr;
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->isEmissionStopped(), count != 1);
        int frames = 0;
        while (icon->GetState() == cCollectionIconComponent::StateSelecting && frames < 100) {
            icon->Update(1.0f / 30.0f);
            ++frames;
        }
        EXPECT_EQ(icon->GetState(), cCollectionIconComponent::StateIdle);
        EXPECT_GT(frames, 3);
    }
}

} // namespace
