// The achievement notices on the program's own movie: notices in turn for
// the whole animation, the queue of ten, Deactivate dropping what waits,
// input swallowed while shown, and where the icons come from (a social
// trophy group, else the table's own data); and the celebration layer that
// stays inactive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "achievement_handler.h"
#include "TOV_GUI/Layers/GUIAchiFlipLayer.h"
#include "TOV_GUI/Layers/GUICelebrationLayer.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "base/loadrepository.h"
#include "render/bitmaprepository.h"
#include "layerstart.h"
#include "support/gui/guishell.h"
#include "table_info_holder.h"
#include "../tovguitext.h"

namespace {

// Ends with the bar that separates a package from its member, so a member's path can be appended
// directly, as in the expected icon paths below.
const std::string kSamplePackage = std::string(ZZ_PROGRAM_DATA_DIR) + "tables/SampleTable.qvp|";
constexpr int kTable = 7;
// One Process() step of this length advances a 30-per-second animation by one frame, so counted
// steps can be compared with its length in frames.
constexpr float kAchiFlipFrame = 1.0f / 30.0f;

using tovguitest::text;

// Runs one notice layer on the program's own movie, with a table catalogue that holds just the
// sample table. The catalogue and the trophy groups are global, so both ends of the fixture take
// care of clearing what a test could leave to the next.
class AchiFlipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        // Emptied before the table is entered, so that lookups of other ids, such as 42, find
        // nothing left by an earlier test.
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(kTable).get();
        table->hasLocalData = true;
        table->local.rootPath = Qv::String(Qv::PureString(kSamplePackage.c_str()));
        // Indexes 0 to 12 get the ids 100 to 112. Index 12 is thus the last achievement of the
        // table and 13 the first it lacks, which the icon path cases rely on.
        for (int i = 0; i < 13; ++i)
            table->local.systemAchievements[i] = 100 + i;
        m_Layer = Qv::SharedPointer<cGUIAchiFlipLayer>(new cGUIAchiFlipLayer);
        m_Layer->SetMovie(Qv::String("achi_flip.cfg"));
        layerstart::StartLayer(*m_Layer, m_Repository);
        ASSERT_TRUE(m_Layer->GetMovie()->IsLoaded());
    }
    // The layer is destroyed and released before the repository is emptied, and the shell goes
    // last because it was there before both of them were used.
    void TearDown() override
    {
        m_Layer->Destroy();
        m_Layer = Qv::SharedPointer<cGUIAchiFlipLayer>();
        cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.clear();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        m_Repository.removeAll();
        m_Shell.reset();
    }
    // Frames until the layer has taken the next notice from the queue or
    // gone inactive; the frames that took.
    int FramesOfNotice()
    {
        // The last notice leaves the count at 0 from start to end, so the count alone would miss
        // its finish; the layer going inactive marks that one.
        const int queued = m_Layer->GetQueueCount();
        // The bound of 600 steps is 20 seconds of animation, so a layer that gets stuck ends the
        // loop instead of hanging the test.
        for (int i = 1; i <= 600; ++i) {
            m_Layer->Process(kAchiFlipFrame);
            if (!m_Layer->IsActive() || m_Layer->GetQueueCount() != queued)
                return i;
        }
        // Negative, so that it fails the callers' lower limits of 59 and of more than 0.
        return -1;
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    Qv::LoadRepository m_Repository;
    Qv::SharedPointer<cGUIAchiFlipLayer> m_Layer;
};

TEST_F(AchiFlipTest, NoticesOfOneFrameShowInTurnForTheWholeAnimation)
{
    EXPECT_FALSE(m_Layer->IsActive());
    // The first call shows its notice at once, without a Process() in between; only the other two
    // wait, hence the count of 2 below.
    for (int i = 0; i < 3; ++i)
        m_Layer->Activate(kTable, i);
    EXPECT_TRUE(m_Layer->IsActive());
    EXPECT_TRUE(m_Layer->GetMovie()->IsShown());
    EXPECT_EQ(m_Layer->GetQueueCount(), 2) << "the first shows";
    ASSERT_NE(m_Layer->GetAnim().AsAnim(), nullptr);
    EXPECT_TRUE(m_Layer->GetAnim().AsAnim()->m_Playing);
    // The sample table's first achievement has its picture.
    EXPECT_EQ(text(m_Layer->GetIconPath()), kSamplePackage + "meta/achievement_00.qvt");
    EXPECT_NE(m_Layer->GetIcon().GetTexture(), nullptr);
    EXPECT_TRUE(m_Layer->GetIconNode().GetNode()->IsVisible());
    // The animation is 60 frames long at 30 a second.
    for (int notice = 0; notice < 3; ++notice) {
        // The first two rounds end when the count drops from 2 to 1 and from 1 to 0, the third
        // when the layer goes inactive. One frame either way is allowed, as the steps are summed
        // in floating point.
        const int frames = FramesOfNotice();
        EXPECT_GE(frames, 59) << notice;
        EXPECT_LE(frames, 61) << notice;
    }
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_FALSE(m_Layer->GetMovie()->IsShown());
}

TEST_F(AchiFlipTest, TenWaitAndAnEleventhIsDropped)
{
    m_Layer->Activate(kTable, 0);
    // Index 0 is already showing, so 1 to 10 fill the queue and 11 finds it full. The queue keeps
    // the older notices and refuses the newest.
    for (int i = 1; i <= 11; ++i)
        m_Layer->Activate(kTable, i);
    ASSERT_EQ(m_Layer->GetQueueCount(), cGUIAchiFlipLayer::QueueCapacity);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_Layer->GetQueued(i).m_Index, i + 1) << "in order";
    // Starts at 1 for the notice already on show. Each round plays one to its end and adds 1 if
    // another took its place: ten that waited make 11, and the last round adds 0. The limit of 20
    // ends the loop if the layer stays active.
    int shown = 1;
    while (m_Layer->IsActive() && shown < 20) {
        ASSERT_GT(FramesOfNotice(), 0);
        shown += m_Layer->IsActive();
    }
    EXPECT_EQ(shown, 11);
}

TEST_F(AchiFlipTest, DeactivateDuringTheSecondDropsTheThird)
{
    for (int i = 0; i < 3; ++i)
        m_Layer->Activate(kTable, i);
    // Plays index 0 to its end, which leaves index 1 on show and index 2 waiting.
    FramesOfNotice();
    EXPECT_EQ(m_Layer->GetQueueCount(), 1) << "the second shows";
    // One step into the second notice, so that Deactivate() interrupts a running animation.
    m_Layer->Process(kAchiFlipFrame);
    m_Layer->Deactivate();
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_EQ(m_Layer->GetQueueCount(), 0);
    EXPECT_FALSE(m_Layer->GetMovie()->IsShown());
    EXPECT_EQ(m_Layer->GetIcon().GetTexture(), nullptr);
    // A further step must not bring back the dropped notice, and a second Deactivate() must leave
    // the layer inactive as well.
    m_Layer->Process(kAchiFlipFrame);
    EXPECT_FALSE(m_Layer->IsActive());
    m_Layer->Deactivate();
    EXPECT_FALSE(m_Layer->IsActive());
}

TEST_F(AchiFlipTest, InputDoesNotReachTheScreenBelow)
{
    m_Layer->Activate(kTable, 0);
    GUI::sTouchEventData touch;
    GUI::sButtonEventData button;
    GUI::sGestureData gesture;
    EXPECT_TRUE(m_Layer->HandleInput());
    EXPECT_TRUE(m_Layer->OnTouchEvent(touch));
    EXPECT_TRUE(m_Layer->OnButtonEvent(button));
    // The claim on a gesture is read from a flag in the event itself, not from a return value as
    // with touches and buttons.
    m_Layer->OnGestureEvent(gesture);
    EXPECT_NE(gesture.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
}

// Where each notice's picture comes from.
TEST_F(AchiFlipTest, IconPaths)
{
    cZoruzozAchievementHandler::sSocialTrophyGroup group;
    group.m_Id = 9;
    group.m_IconPaths = {"trophies/a.qvt", "trophies/b.qvt"};
    cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.push_back(group);
    cTableInfoBase* remote = gTableInfoHolder.GetCreateTableInfo(8).get();
    remote->hasLocalData = false;
    // The context id is looked up both as a trophy group and as a table; an empty path means that
    // no picture is expected.
    struct Case {
        int contextId;
        int index;
        std::string path;
    };
    // A zero is put before the index whatever its width, so 3 gives "achievement_03" and 12 gives
    // "achievement_012".
    const Case cases[] = {
        {kTable, 3, kSamplePackage + "meta/achievement_03.qvt"},
        {kTable, 12, kSamplePackage + "meta/achievement_012.qvt"},
        {kTable, 13, ""},   // the table has no achievement 13
        {kTable, -1, ""},
        {9, 1, "trophies/b.qvt"},
        {9, 2, ""},         // beyond the group, and no catalogue table 9
        {8, 0, ""},         // a catalogue table without local data
        {42, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(cGUIAchiFlipLayer::IconPath(c.contextId, c.index)), c.path) << c.contextId << "/" << c.index;

    // A notice without a picture plays with the icon hidden.
    m_Layer->Activate(8, 0);
    EXPECT_TRUE(m_Layer->IsActive());
    EXPECT_FALSE(m_Layer->GetIconNode().GetNode()->IsVisible());
    EXPECT_TRUE(m_Layer->GetAnim().AsAnim()->m_Playing);
    // A path whose picture is missing too.
    m_Layer->Deactivate();
    // With the layer inactive again this notice shows at once. Had it stayed active, the notice
    // would have queued behind the one for table 8, and the checks would have looked at the
    // earlier icon.
    m_Layer->Activate(kTable, 12);
    EXPECT_EQ(m_Layer->GetIcon().GetTexture(), nullptr);
    EXPECT_FALSE(m_Layer->GetIconNode().GetNode()->IsVisible());
}

TEST(CelebrationLayer, LoadsItsMovieAndStaysInactive)
{
    // Declared first and so destroyed last, after the layer and the repository.
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    Qv::LoadRepository repository;
    {
        // Checks that the class can be found by its name in the registry; the layer itself is
        // created directly.
        cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cGUICelebrationLayer"));
        ASSERT_NE(rti, nullptr);
        Qv::SharedPointer<cGUICelebrationLayer> layer(new cGUICelebrationLayer);
        layer->SetMovie(Qv::String("celebration.cfg"));
        layerstart::StartLayer(*layer, repository);
        ASSERT_TRUE(layer->GetMovie()->IsLoaded());
        EXPECT_TRUE(layer->m_Root.IsValid());
        EXPECT_TRUE(layer->m_Anim.IsValid());
        for (const cGUIQVMovieNodeOwner& particle : layer->m_Particles)
            EXPECT_TRUE(particle.IsValid());
        EXPECT_FALSE(layer->IsActive());
        EXPECT_FALSE(layer->HandleInput());
        GUI::sTouchEventData touch;
        GUI::sButtonEventData button;
        EXPECT_FALSE(layer->OnTouchEvent(touch));
        EXPECT_FALSE(layer->OnButtonEvent(button));
        EXPECT_TRUE(layer->IsReadyForOrientationChange());
        // Half a second of processing must not make the inactive layer show its movie.
        layer->Process(0.5f);
        EXPECT_FALSE(layer->GetMovie()->IsShown());
        // Without the pass flag nothing is drawn, and nothing asks for it.
        layer->Render(0x0400);
        EXPECT_EQ(layer->GetScene().getRenderables().getCount(), 0);
        layer->Destroy();
        EXPECT_EQ(layer->GetMovie(), nullptr);
    }
    // Runs after the block above has released the layer, so the layer's last reference here is
    // gone before the repository is emptied.
    repository.removeAll();
}

} // namespace
