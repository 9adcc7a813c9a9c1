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
#include "Process/FriendsLBInfoHolder.h"
#include "achievement_handler.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/loadrepository.h"
#include "base/log.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "indicator_kit.h"
#include "preview_table_info.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "render/particleemitter.h"
#include "scene/space.h"
#include "scene/scene.h"
#include "support/gui/guishell.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"
#include "tovwidgets.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

using Catalogue = zzgui::TestCatalogue;

using RecordingGroup = widgetkit::EventLog;
using tovwidgets::Shown;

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

// A pack of thirty: the last icon waits 6 x 29 frames, past what 8 bits hold.
TEST_F(CollectionIconTest, ALargePackStaggersWithoutWrapping)
{
    cCollectionIconComponent* icon = Icon();
    icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    icon->OnSelect(29, 30);
    EXPECT_EQ(icon->GetState(), cCollectionIconComponent::StateWaiting);
    EXPECT_EQ(icon->GetDelay(), 6 * 29 - 1);
    for (int frame = 1; frame < 6 * 29; ++frame)
        icon->Update(0.0f);
    EXPECT_EQ(icon->GetState(), cCollectionIconComponent::StateWaiting);
    icon->Update(0.0f);
    EXPECT_NE(icon->GetState(), cCollectionIconComponent::StateWaiting);
    icon->OnDeselect(0, 60);
    EXPECT_EQ(icon->GetDelay(), 3 * 60 - 3 - 1);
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
        if (shown.empty())
            continue;
        // An unchanged counter redraws nothing; a moved one everything.
        icon->m_Trophies[shown[0]].Hide();
        icon->Update(0.0f);
        EXPECT_FALSE(Shown(icon->m_Trophies[shown[0]]));
        ++cZoruzozAchievementHandler::Get().m_ChangeCounter;
        icon->Update(0.0f);
        EXPECT_TRUE(Shown(icon->m_Trophies[shown[0]]));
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

namespace {

cPreviewTableInfo* PreviewOf(int contextId)
{
    for (cPreviewTableInfo* preview : VOZHandler::Get().m_PreviewTableInfos) {
        if (preview->ContextID == contextId)
            return preview;
    }
    return nullptr;
}

cDate* Day(int year)
{
    auto* date = new cDate;
    date->Year = static_cast<short>(year);
    date->Month = 1;
    date->Day = 1;
    return date;
}

// The catalogue's news for one test: a table marked new, an update waiting
// for the installed table, a tournament running on it. The previews go with
// the catalogue; the tournament is taken out again here.
class CatalogueNews {
public:
    ~CatalogueNews()
    {
        Qv::DynamicArray<cTournamentInfo*>& tournaments = gVOZHandler.m_Tournaments;
        for (Qv::s32 i = tournaments.getCount() - 1; i >= 0; --i) {
            if (tournaments[i] == m_Tournament) {
                tournaments.removeAt(i);
                delete m_Tournament;
            }
        }
    }
    static void MarkNew(int contextId)
    {
        cPreviewTableInfo* preview = PreviewOf(contextId);
        ASSERT_NE(preview, nullptr);
        delete preview->New;
        preview->New = Day(2999);
    }
    // An installed table whose remote preview offers a later version.
    static void OfferUpdate(int contextId)
    {
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        ASSERT_TRUE(entry && entry->hasLocalData);
        auto* preview = new cPreviewTableInfo();
        preview->ContextID = contextId;
        preview->GuiCategory = entry->guiCategory;
        preview->GroupID = entry->purchaseGroup;
        preview->UpdatetoVersion = entry->local.version + 1;
        VOZHandler::Get().m_PreviewTableInfos.add(preview);
        entry->AddDataSource(preview);
        ASSERT_TRUE(entry->IsUpdateAvailable());
    }
    void RunTournament(int contextId)
    {
        m_Tournament = new cTournamentInfo();
        m_Tournament->TableContextID = contextId;
        m_Tournament->From = Day(2000);
        m_Tournament->To = Day(2999);
        gVOZHandler.m_Tournaments.add(m_Tournament);
    }

private:
    cTournamentInfo* m_Tournament = nullptr;
};

bool Looping(const cGUIQVMovieNodeOwner& owner)
{
    const cGameGUIQVAnim* player = owner.AsAnim();
    return player && player->m_Playing && player->m_Loop;
}

// New, group-new, update and tournament marks over the catalogue: the store
// table (category 5) is new, the installed table of the same category has
// an update and a tournament, so the category's group tile shows both the
// group's new mark and the update mark.
TEST_F(CollectionIconTest, NewUpdateAndTournamentMarks)
{
    CatalogueNews news;
    CatalogueNews::OfferUpdate(Catalogue::ActiveTable);
    CatalogueNews::MarkNew(Catalogue::ActiveTable);
    CatalogueNews::MarkNew(Catalogue::StoreTable);
    CatalogueNews::MarkNew(Catalogue::GroupTile);
    news.RunTournament(Catalogue::ActiveTable);
    struct Case {
        int table;
        bool isNew;
        bool groupNew;
        bool update;
        bool tournament;
    } const cases[] = {
        // Full versions and group tiles never show "New", even with a new
        // date.
        {Catalogue::ActiveTable, false, false, true, true},
        {Catalogue::StoreTable, true, false, false, false},
        {Catalogue::GroupTile, false, true, true, false},
        {Catalogue::ComingSoonTable, false, false, false, false},
        {Catalogue::BaseTable, false, false, false, false},
    };
    cCollectionIconComponent* icon = Icon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        icon->SetTableID(c.table, nullptr, nullptr);
        EXPECT_EQ(Shown(icon->m_New), c.isNew);
        EXPECT_EQ(Shown(icon->m_GroupNew), c.groupNew);
        EXPECT_EQ(Shown(icon->m_UpdateIcon), c.update);
        EXPECT_EQ(Shown(icon->m_TournamentIcon), c.tournament);
        if (c.update) {
            EXPECT_TRUE(Looping(icon->m_UpdateAnim));
        }
    }
}

// The status picture is the play badge for a full version and the buy
// badge for a table in the store, each loaded by name.
TEST_F(CollectionIconTest, StatusPictureByName)
{
    struct Case {
        int table;
        const char* picture;
    } const cases[] = {
        {Catalogue::ActiveTable, "icon_status_play.qvt"},
        {Catalogue::StoreTable, "icon_status_buy.qvt"},
        {Catalogue::GroupTile, nullptr},
        {Catalogue::ActiveTable, "icon_status_play.qvt"},
    };
    cCollectionIconComponent* icon = Icon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        icon->SetTableID(c.table, nullptr, nullptr);
        const cGUIQVPlaneNode* plane = icon->m_Status.AsPlane();
        ASSERT_NE(plane, nullptr);
        if (!c.picture) {
            EXPECT_FALSE(Shown(icon->m_Status));
            EXPECT_EQ(plane->GetCurrentTexture(), nullptr);
            continue;
        }
        EXPECT_TRUE(Shown(icon->m_Status));
        EXPECT_EQ(plane->GetCurrentTexture(), &icon->GetStatusTexture());
        Qv::EmbeddedString<256> path;
        path.format("%n%n", GUI::gGUI.GetParamHolder()->GetGFxPath(), Qv::PureString(c.picture));
        const Qv::s32 slot = Qv::bitmapRepository.findTexture(path.view());
        EXPECT_GE(slot, 0);
        EXPECT_EQ(icon->GetStatusTexture().GetSlot(), slot);
        // Both pictures come with the icon's model: found loaded by name.
        EXPECT_NE(icon->GetStatusTexture().GetTexture(), nullptr);
    }
}

// An empty cell after a table with every mark: only the icon plane, with
// the empty-cell picture; selecting it shows no frame, status or sparks.
TEST_F(CollectionIconTest, EmptyCellShowsOnlyItsPicture)
{
    CatalogueNews news;
    CatalogueNews::OfferUpdate(Catalogue::ActiveTable);
    news.RunTournament(Catalogue::ActiveTable);
    gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->vip = true;
    userProfile.tableNode(Catalogue::ActiveTable).flags |= 1u;
    auto* empty = new Qv::PlaneTexture();
    empty->addReference();

    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        cCollectionIconComponent* icon = Icon();
        icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
        ASSERT_TRUE(Shown(icon->m_UpdateIcon));
        ASSERT_TRUE(Shown(icon->m_FirstPlaceIcon));
        icon->SetTableID(-1, empty, nullptr);
        EXPECT_EQ(icon->GetTableID(), -1);
        EXPECT_TRUE(Shown(icon->m_Icon));
        const cGUIQVPlaneNode* plane = icon->m_Icon.AsPlane();
        ASSERT_NE(plane, nullptr);
        ASSERT_NE(plane->GetCurrentTexture(), nullptr);
        EXPECT_EQ(plane->GetCurrentTexture()->GetTexture(), empty);

        icon->OnSelect(0, count);
        const cGUIQVMovieNodeOwner* marks[] = {
            &icon->m_Group,      &icon->m_TournamentIcon, &icon->m_FirstPlaceIcon, &icon->m_New,
            &icon->m_GroupNew,   &icon->m_UpdateIcon,     &icon->m_RestoreIcon,    &icon->m_BuyBackground,
            &icon->m_BuyText,    &icon->m_Status,         &icon->m_VIP,            &icon->m_Selection,
            &icon->m_SelectionGroup, &icon->m_PackSelection};
        for (const cGUIQVMovieNodeOwner* mark : marks) {
            EXPECT_FALSE(Shown(*mark)) << std::string(mark->GetNode()->GetName().chars(), static_cast<size_t>(mark->GetNode()->GetName().length()));
        }
        for (const auto& trophy : icon->m_Trophies) {
            EXPECT_FALSE(Shown(trophy));
        }
        auto* space = icon->m_Particle.AsSpace();
        auto* emitter = space ? dynamic_cast<Qv::Fp::ParticleEmitter*>(space->getRenderable()) : nullptr;
        ASSERT_NE(emitter, nullptr);
        EXPECT_TRUE(emitter->isEmissionStopped());
        // The board is asked for full versions only.
        EXPECT_FALSE(icon->GetFriendsBoard());
    }
    // A table without an icon picture: the plane's default picture again.
    for (auto* icon : m_Icons) {
        icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
        const cGUIQVPlaneNode* plane = icon->m_Icon.AsPlane();
        EXPECT_EQ(plane->GetCurrentTexture(), nullptr);
        EXPECT_NE(plane->GetTextureState(), cGUIQVPlaneNode::eTexture_Current);
    }
    if (empty->dropReference())
        Qv::Texture::destroy(empty, nullptr);
}

// The first tap focuses, a second tap of another touch over the icon
// presses it; a tap another receiver took, or one beside the icon, does
// nothing.
TEST_F(CollectionIconTest, SecondTapPresses)
{
    zzgui::ServerParameter<bool> parameter(
        PlatformLib::GameServerTelemetryParameters::ParameterInstantEnterOnTouch(), false);
    cCollectionIconComponent* icon = Icon();
    icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    auto touch = [&](Qv::u32 id, Qv::u32 type, float x) {
        GUI::sTouchEventData event;
        event.m_Flags = GUI::sTouchEventData::FlagRayValid;
        event.m_TouchId = id;
        event.m_Type = type;
        event.m_RayOrigin[0] = x;
        event.m_RayOrigin[2] = 1.0f;
        event.m_RayDirection[2] = -1.0f;
        return icon->GetTouchNode().OnTouchEvent(event);
    };
    auto tap = [&](Qv::u32 id, Qv::u16 flags = 0) {
        GUI::sGestureData gesture;
        gesture.m_Type = GUI::GESTURE_TAP;
        gesture.m_TouchId = id;
        gesture.m_Flags = flags;
        icon->OnGesture(gesture);
        return gesture.m_Flags;
    };
    // A touch beside the icon is not taken.
    EXPECT_FALSE(touch(6, GUI::sTouchEventData::Begin, 3.0f));
    ASSERT_TRUE(touch(7, GUI::sTouchEventData::Begin, 0.1f));
    EXPECT_TRUE(icon->IsFocused());
    EXPECT_EQ(m_Group->events, std::vector<int>({1}));
    EXPECT_EQ(tap(7) & GUI::sGestureData::FlagClaimed, 0u);
    EXPECT_TRUE(touch(7, GUI::sTouchEventData::End, 0.1f));
    EXPECT_EQ(m_Group->events, std::vector<int>({1}));

    ASSERT_TRUE(touch(8, GUI::sTouchEventData::Begin, -0.2f));
    EXPECT_EQ(icon->GetTouchId(), -1) << "a focused icon remembers no touch";
    EXPECT_EQ(tap(8, GUI::sGestureData::FlagClaimed), GUI::sGestureData::FlagClaimed);
    EXPECT_EQ(m_Group->events, std::vector<int>({1}));
    EXPECT_NE(tap(8) & GUI::sGestureData::FlagClaimed, 0u);
    EXPECT_EQ(m_Group->events, std::vector<int>({1, 0}));
    touch(8, GUI::sTouchEventData::End, -0.2f);
    // A tap whose touch is not over the icon.
    tap(9);
    EXPECT_EQ(m_Group->events, std::vector<int>({1, 0}));
}

// The flash of a selected table stops while the keyboard focus is
// elsewhere and comes back with it; the sparks follow the keyboard focus.
TEST_F(CollectionIconTest, NoFlashWhileNotAllowed)
{
    cCollectionIconComponent* icon = Icon();
    icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
    icon->OnSelect(0, 1);
    for (int i = 0; i < 120 && icon->GetState() != cCollectionIconComponent::StateIdle; ++i)
        icon->Update(1.0f / 30.0f);
    ASSERT_EQ(icon->GetState(), cCollectionIconComponent::StateIdle);
    cGameGUIQVAnim* flash = icon->m_FlashAnim.AsAnim();
    ASSERT_NE(flash, nullptr);
    auto* space = icon->m_Particle.AsSpace();
    auto* emitter = space ? dynamic_cast<Qv::Fp::ParticleEmitter*>(space->getRenderable()) : nullptr;
    ASSERT_NE(emitter, nullptr);

    icon->OnLoseKeyboardFocus();
    EXPECT_FALSE(icon->IsFlashAllowed());
    EXPECT_TRUE(emitter->isEmissionStopped());
    flash->m_Playing = false;
    for (int i = 0; i < 4; ++i) {
        icon->Update(6.0f);
        EXPECT_FALSE(flash->m_Playing);
    }
    icon->OnGainKeyboardFocus();
    EXPECT_TRUE(icon->IsFlashAllowed());
    EXPECT_FALSE(emitter->isEmissionStopped());
    icon->Update(6.0f);
    EXPECT_TRUE(flash->m_Playing);

    // Not selected: the keyboard focus alone allows no flash.
    icon->OnDeselect(0, 1);
    for (int i = 0; i < 60 && icon->GetState() != cCollectionIconComponent::StateIdle; ++i)
        icon->Update(1.0f / 30.0f);
    icon->OnGainKeyboardFocus();
    EXPECT_FALSE(icon->IsFlashAllowed());
    flash->m_Playing = false;
    icon->Update(6.0f);
    EXPECT_FALSE(flash->m_Playing);
}

// The icons of a pack come forward one after another: while selecting,
// each one's priority grows with its frames, and the earlier icon (the
// higher order) stays in front.
TEST_F(CollectionIconTest, PackPrioritiesRiseOneAfterAnother)
{
    cCollectionIconComponent* icons[3] = {Icon(), Icon(), Icon()};
    auto priority = [](cCollectionIconComponent* icon) {
        cGUIQVPlaneNode* plane = icon->m_Icon.AsPlane();
        return static_cast<int>(plane->GetMaterial(0)->m_priority) - plane->m_RenderPriority;
    };
    for (int i = 0; i < 3; ++i) {
        icons[i]->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
        ASSERT_EQ(priority(icons[i]), 0);
    }
    for (int i = 0; i < 3; ++i)
        icons[i]->OnSelect(i, 3);
    int last[3] = {0, 0, 0};
    for (int frame = 1; frame <= 40; ++frame) {
        for (auto* icon : icons)
            icon->Update(1.0f / 30.0f);
        for (int i = 0; i < 3; ++i) {
            if (icons[i]->GetState() != cCollectionIconComponent::StateSelecting)
                continue;
            SCOPED_TRACE(testing::Message() << "frame " << frame << " icon " << i);
            EXPECT_GE(priority(icons[i]), last[i]);
            last[i] = priority(icons[i]);
            if (i > 0 && icons[i - 1]->GetState() == cCollectionIconComponent::StateSelecting) {
                EXPECT_GT(priority(icons[i - 1]), priority(icons[i]));
            }
        }
        // The first icon's counter is the frame number: (3 + frame / 2) x 2.
        if (frame == 4) {
            EXPECT_EQ(priority(icons[0]), (3 + 4 / 2) * 2);
        }
        // Icon 1 waited six frames and is on its first counted frame.
        if (frame == 7) {
            EXPECT_EQ(priority(icons[1]), (2 + 1 / 2) * 2);
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(icons[i]->GetState(), cCollectionIconComponent::StateIdle);
        EXPECT_GT(last[i], 0);
    }
}

// The first-place mark from the board's data: at least two entries, the
// player first with a score of 1 or more.
TEST_F(CollectionIconTest, FirstPlaceNeedsTwoEntriesAndAScore)
{
    struct Case {
        std::vector<Qv::s64> scores;
        int own;
        bool first;
    } const cases[] = {
        {{1, 0}, 0, true}, {{5}, 0, false}, {{0, 0}, 0, false}, {{7, 3}, 1, false}, {{}, -1, false},
    };
    cCollectionIconComponent* icon = Icon();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scores.size() << " entries, own " << c.own);
        Qv::SharedPointer<FriendsLBNode> board(new FriendsLBNode(1));
        for (Qv::s64 score : c.scores)
            board->m_Scores.add(score);
        board->m_Own = c.own;
        board->m_HasData = true;
        board->m_UpdateTime = 1.0f;
        FriendsLBInfoHolder::SetLBDataForTest(board);
        // The remembered bit is the opposite, so the board decides.
        if (c.first) {
            userProfile.tableNode(Catalogue::ActiveTable).flags &= ~1u;
        } else {
            userProfile.tableNode(Catalogue::ActiveTable).flags |= 1u;
        }
        icon->SetTableID(Catalogue::ActiveTable, nullptr, nullptr);
        EXPECT_EQ(Shown(icon->m_FirstPlaceIcon), c.first);
        EXPECT_EQ((userProfile.tableNode(Catalogue::ActiveTable).flags & 1u) != 0, c.first);
    }
}

} // namespace
