// The table carousel on the program's own movie: the icons' looks from a
// scripted table list (rotation with a countdown, owned, free, egg unlock,
// offline), the turntable's turns and easing, the notification for the next
// free table, what a tap on each kind of table leads to (the decision table
// of SelectTable, with the download and the table screen after it), the
// screen-entry event once per activation, the orientation cycle and touches
// swallowed while the carousel comes and goes; a drag across the icons
// chooses no table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/KORTableIconButton.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Screens/MEK/KORTableLayer.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/loadrepository.h"
#include "base/memoryinputstream.h"
#include "render/bitmaprepository.h"
#include "scene/transformablekinds.h"
#include "string_table.h"
#include "support/gui/guishell.h"
#include "support/msgbox/msgboxfake.h"
#include "table_info_holder.h"
#include "producttestkit.h"
#include "user_profile.h"

namespace {

using Tables = cKOROnlineConfig::sKORTables;
using LayerState = cKORTableLayer::eState;

// What the fake services answer and what they were asked.
struct Fake {
    // SetUp assigns a fresh Fake before each test, so these defaults hold until a test changes
    // them: online, with the rotation running.
    bool online = true;
    bool rotationOff = false;
    Tables tables;
    std::vector<std::string> navigations;
};
// One static instance, because the service lambdas set in SetUp capture nothing and have to reach
// their answers from anywhere. Each call reads it again, so a test can change a table or a switch
// between two frames.
Fake& F()
{
    static Fake fake;
    return fake;
}

// Counts what would have gone to the device's notification centre and drops badge numbers. The
// manager holds only a pointer to it, which TearDown takes back before the fixture and this member
// are gone.
struct RecordingScheduler : cQPLocalPushNotificationManager::cScheduler {
    void SetIconBadgeNumber(int) override {}
    void Schedule(const cQPLocalPushNotificationManager::sLocalNotification&) override { ++scheduled; }
    int scheduled = 0;
};

// Units below 128 pass through and all others become '#', so an unexpected character shows up in a
// failed comparison instead of being dropped.
std::string Text(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += text.units()[i] < 128 ? char(text.units()[i]) : '#';
    return out;
}


// The owner is checked before its node is asked, so a node the movie does not have counts as not
// shown. EXPECT_FALSE(Shown(...)) therefore passes for a hidden node and for an absent one alike.
bool Shown(const cGUIQVMovieNodeOwner& owner) { return owner.IsValid() && owner.GetNode()->IsVisible(); }

const char* const kTexts = "<UTF-8>\n"
                           "[NEXT_FREE_TABLE]{Next}\n"
                           "[AVAILABLE_IN_NOTIME]{Later}\n"
                           "[REMAINING_TIME_FMT]{%n|%n|%n|%n}\n"
                           "[PLAY_FOR_FREE]{Free}\n"
                           "[WITH_ADS]{Ads}\n"
                           "[EGG_WHAT_TO_DO_TO_UNLOCK_THIS_TABLE_1STLINE]{Egg1}\n"
                           "[EGG_WHAT_TO_DO_TO_UNLOCK_THIS_TABLE_2NDLINE]{Egg2}\n"
                           "[PUSH_NOTIFICATION_ROTATION_1]{Table one is free}\n";

// Mode 0: current free table 3, next free table 1 in 90,061.4 s; table 2
// owned.
Tables RotationTables()
{
    // Entries are counted from 0 and tables from 1: entry i carries context ID i + 1, and the
    // current and next indices below are entry numbers as well.
    Tables t;
    for (int i = 0; i < 3; ++i)
        t.m_Tables[i].m_ContextID = Qv::s8(i + 1);
    t.m_Tables[1].m_Owned = 1;
    t.m_Tables[1].m_Unlocked = 1;
    t.m_Tables[2].m_Unlocked = 1;
    // The span counts microseconds: 90,061,400,000 of them are 90,061.4 s.
    t.m_Tables[0].m_TimeLeft = PlatformLib::DateTimeSpan(90061400000LL);
    t.m_Tables[2].m_TimeLeft = PlatformLib::DateTimeSpan(0);
    // Entry 2 is table 3, the free one; entry 0 below is table 1, the next to come free.
    t.m_CurrentIndex = 2;
    t.m_NextIndex = 0;
    t.m_Mode = Tables::ModeRotation;
    return t;
}

class KORTableLayerTest : public MsgBoxFixture {
protected:
    // Puts every global the carousel reads into a known state first, then builds the carousel by
    // hand, without a menu. Nothing is activated here, so a test can still change the profile, the
    // tables or the services before it calls Open.
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        // The shell started the GUI afresh: the fake box layer joins again.
        GUI::gGUI.AddGUILayer(m_Layer);
        Qv::MemoryInputStream stream(kTexts, Qv::s32(std::strlen(kTexts)));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        // The program looks texts up through this global pointer. The old table is kept so that
        // TearDown can put it back before m_Strings is destroyed.
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;

        // The holder is global and may carry tables from earlier tests. It starts empty, then gets
        // tables 1 to 3 as known to the store, of which only table 2 is made installed and owned.
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        for (int id = 1; id <= 3; ++id)
            gTableInfoHolder.GetCreateTableInfo(id)->state = cTableInfoBase::kInStore;
        cTableInfoBase* two = gTableInfoHolder.GetCreateTableInfo(2).get();
        two->state = cTableInfoBase::kInstalled;
        two->owned = true;
        gActiveTableID = -1;

        cKOROnlineConfig::Get();
        PlatformLib::GameServerTelemetryParameters::ParameterLocalPushEnabled().SetLocalValue(true);
        // With -1 no table counts as announced yet, so the first announcement for table 1 can be
        // seen in the scheduler and in the profile.
        userProfile.m_VIP.SetLastPushNotifTable(-1);
        // The turntable starts from what the profile stored: table 2 stands in front at seek 0.0.
        // The rotation's free table is 3, so by default a carousel that opens has a turn to make.
        userProfile.m_VIP.SetTableTarget(2);
        userProfile.m_VIP.SetTableTargetSeek(0.0f);
        cQPLocalPushNotificationManager::SetScheduler(&m_Scheduler);
        EggUnlockProgressHandler() = cKOREggUnlockProgressHandler();
        // State 4 is the connected one in the decision table further down; the taps on locked
        // tables depend on it.
        gQANGameServer.m_State = 4;

        // The fake is reset before the services are pointed at it, so no answer of an earlier test
        // is ever given to this carousel.
        F() = Fake();
        F().tables = RotationTables();
        sKORTableLayerServices& s = sKORTableLayerServices::Get();
        s.isOnline = [] { return F().online; };
        s.tables = [] { return F().tables; };
        s.serverNow = [] { return PlatformLib::DateTime(); };
        s.rotationDisabled = [] { return F().rotationOff; };
        s.navigate = [](const char* screen) { F().navigations.push_back(screen); };
        zztest::clearRecordedCalls();

        // Layer name and both movies are set before Initialize, which gets the repository and the
        // graphics library. Textures are then loaded and uploaded, and PostInitialize comes last,
        // once the movie's resources are there.
        m_Carousel = Qv::SharedPointer<cKORTableLayer>(new cKORTableLayer);
        m_Carousel->SetLayerName(Qv::PureString("KORTableLayer"));
        m_Carousel->SetLandscapeMovie(Qv::String("kor_table_layer.cfg"));
        m_Carousel->SetPortraitMovie(Qv::String("kor_table_layer_p.cfg"));
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        m_Carousel->Initialize(m_Repository, &lib);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        m_Carousel->PostInitialize();
        // Registered before any test can activate the carousel, so the very first entry event is
        // counted too.
        m_EntryHandler.Register(cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI.GetEvent(),
                                Qv::Delegate<void(cObjectPtr)>::create<&KORTableLayerTest::OnEntry>(this));
    }
    void TearDown() override
    {
        // The delegate points at this fixture, so it is taken off first, before the carousel is
        // destroyed and could still send an event.
        m_EntryHandler.Unregister();
        m_Carousel->Destroy();
        // The fixture's reference is dropped here, while the repository and the shell still stand,
        // and not when the members are destroyed.
        m_Carousel = Qv::SharedPointer<cKORTableLayer>();
        m_Repository.removeAll();
        // Takes the lambdas out again, so that later tests in the same program do not get this
        // file's fake answers.
        sKORTableLayerServices::Reset();
        cQPLocalPushNotificationManager::SetScheduler(nullptr);
        PlatformLib::GameServerTelemetryParameters::ParameterLocalPushEnabled().SetLocalValue(false);
        gQANGameServer.m_State = 0;
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gActiveTableID = -1;
        StringTable::sInstance = m_SavedStrings;
        // The base fixture is torn down while the shell is still alive, because its box layer was
        // added to the GUI that the shell started; only then does the shell go.
        MsgBoxFixture::TearDown();
        m_Shell.reset();
    }

    void OnEntry(cObjectPtr) { ++m_Entries; }

    // One frame: the processes, the box layer, the carousel and its movie.
    void Step()
    {
        // Order matters to the tests: processes such as a download move first, then the carousel
        // reacts to them, then its movie plays on. A test that calls Process on the carousel alone
        // leaves the movie's clips standing.
        Frame();
        m_Carousel->Process(1.0f / 60.0f);
        if (m_Carousel->m_BackgroundMovie && m_Carousel->m_BackgroundMovie->IsShown())
            m_Carousel->m_BackgroundMovie->Process(1.0f / 60.0f);
    }
    // Gives up after 200 steps, about 3.3 s at 60 frames a second, and returns whether the state
    // was reached. The state is looked at before the first step, so a carousel already there runs
    // no frame at all.
    bool RunTo(LayerState state)
    {
        for (int i = 0; i < 200 && m_Carousel->GetState() != state; ++i)
            Step();
        return m_Carousel->GetState() == state;
    }
    // Brings the carousel to the point where it has just begun to turn: active, icons in place,
    // one frame of turning done. Tests that measure the seek count on exactly that one frame. A
    // failed assertion here leaves only this helper, and the test goes on.
    void Open()
    {
        m_Carousel->Activate(Qv::PureString("MEH"));
        ASSERT_TRUE(RunTo(LayerState::StateActive));
        // The icons' transition runs out (the turntable waits for it), then
        // the first frame of turning.
        for (int i = 0; i < 200 && TOVScreenClips::IsPlaying(m_Carousel->m_AnimTrans); ++i)
            Step();
        Step();
    }
    // Tables are numbered from 1 in these tests as on the icons, while the handler counts its
    // icons from 0.
    cKORTableIconButton& Icon(int table) { return *m_Carousel->GetHandler().GetIcon(table - 1); }
    // The text of a table's icon line (0 top, 1 middle).
    std::string L(int table, int line) { return Text(m_Carousel->GetHandler().GetLineText(table - 1, line)); }
    // Sends what a press on an icon sends: event 0 with component ID 256, 257 or 258 for tables 1
    // to 3. It skips the touch handling, which has a test of its own with real window pixels.
    void Tap(int table) { m_Carousel->GetHandler().OnComponentEvent(0, 255 + table); }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    RecordingScheduler m_Scheduler;
    Qv::LoadRepository m_Repository;
    Qv::SharedPointer<cKORTableLayer> m_Carousel;
    PlatformLib::EventHandler<void(cObjectPtr)> m_EntryHandler;
    int m_Entries = 0;
};

TEST_F(KORTableLayerTest, TheRotationShowsCountdownsFreeAndOwnedTablesAndTurnsToTheFreeOne)
{
    Open();
    // Checked before anything else because Icon() dereferences the pointer it gets from the
    // handler.
    for (int i = 1; i <= 3; ++i)
        ASSERT_NE(m_Carousel->GetHandler().GetIcon(i - 1), nullptr) << i;
    // Three rests one second apart make a clip of 3.0 s, a ring whose end at 3.0 shows the same
    // table as its start at 0.0.
    EXPECT_NEAR(m_Carousel->GetRotateClipLength(), 3.0f, 1e-4f);

    // Table 1, locked and the next free table: the countdown of 90,061.4 s.
    EXPECT_EQ(L(1, 0), "Next");
    // 90,061 s are 86,400 + 3,600 + 60 + 1, so one day, one hour, one minute and one second. The
    // day has no leading zero, the other units have two digits, and the 0.4 s are not shown.
    EXPECT_EQ(L(1, 1), "1|01|01|01");
    EXPECT_TRUE(Shown(Icon(1).m_LockIcon));
    // Table 2 owned: nothing on its lines, no lock.
    EXPECT_EQ(L(2, 0), "");
    EXPECT_FALSE(Shown(Icon(2).m_LockIcon));
    // Table 3 free today.
    EXPECT_EQ(L(3, 0), "Free");
    EXPECT_EQ(L(3, 1), "Ads");
    EXPECT_FALSE(Shown(Icon(3).m_LockIcon));
    // One notification for table 1, however many frames ask.
    EXPECT_EQ(m_Scheduler.scheduled, 1);
    // The profile now holds table 1 in place of the -1 from SetUp.
    EXPECT_EQ(userProfile.m_VIP.GetLastPushNotifTable(), 1);

    // Stored at table 2 / 0.0, the free table 3: the turntable stands at 0
    // and eases towards 1.0 by 0.08 of the rest each frame.
    EXPECT_EQ(userProfile.m_VIP.GetTableTarget(), 3);
    // Table and seek are stored as soon as the turn starts, not when it ends: the turntable itself
    // has only just left 0.0 at this point.
    EXPECT_FLOAT_EQ(userProfile.m_VIP.GetTableTargetSeek(), 1.0f);
    EXPECT_FLOAT_EQ(m_Carousel->GetTargetSeek(), 1.0f);
    const float before = m_Carousel->GetCurrentSeek();
    m_Carousel->Process(1.0f / 60.0f);
    // Open left the turntable at 0.08, so this frame adds 0.92 * 0.08 = 0.0736 and brings it to
    // 0.1536. The step is measured as a difference, so the check does not depend on how many
    // frames Open needed.
    EXPECT_NEAR(m_Carousel->GetCurrentSeek() - before, (1.0f - before) * 0.08f, 1e-5f);
    // Each frame leaves 0.92 of the rest, and 60 of them leave 0.92^60, about 0.0067. Of the
    // remaining 0.8464 that is about 0.006, inside the tolerance of 0.01. Easing by time would
    // give another result with these half-second frames.
    for (int i = 0; i < 60; ++i)
        m_Carousel->Process(0.5f);  // the frame time does not matter
    EXPECT_NEAR(m_Carousel->GetCurrentSeek(), 1.0f, 0.01f);
}

TEST_F(KORTableLayerTest, TheTurntableTakesTheOneStepWayRound)
{
    // Table 2 has two seeks, 0.0 and 3.0, table 3 has 1.0 and table 1 has 2.0. Any table is one
    // step from any other on this ring, but between 1 and 2, or from 3.0 to table 3, the way leads
    // over the seam.
    struct Case {
        int from;
        float fromSeek;
        int to;
        float jump;    // where it stands after the first frame's jump (-1: none)
        float target;
    };
    // From table 2 at 0.0 to table 1, easing straight to 2.0 would pass table 3. The turntable
    // jumps to 3.0 instead, where the same table stands in front, and eases down: the first frame
    // ends at 3.0 - 0.08 = 2.92. From 3.0 to table 3 it jumps to 0.0 and ends that frame at 0.08.
    const Case cases[] = {
        {1, 2.0f, 2, -1.0f, 3.0f}, {1, 2.0f, 3, -1.0f, 1.0f}, {2, 0.0f, 1, 3.0f, 2.0f},
        {2, 3.0f, 3, 0.0f, 1.0f},  {3, 1.0f, 1, -1.0f, 2.0f}, {3, 1.0f, 2, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        userProfile.m_VIP.SetTableTarget(c.from);
        userProfile.m_VIP.SetTableTargetSeek(c.fromSeek);
        // Naming another free table is what makes the turntable turn; the index is the table
        // number less one.
        F().tables.m_CurrentIndex = Qv::s8(c.to - 1);
        Open();
        EXPECT_FLOAT_EQ(m_Carousel->GetTargetSeek(), c.target);
        // Without a jump the way starts at the stored seek, for example 2.0 + (1.0 - 2.0) * 0.08 =
        // 1.92 from table 1 to table 3.
        const float start = c.jump >= 0.0f ? c.jump : c.fromSeek;
        // The first active frame (already run) moved 0.08 of the way.
        EXPECT_NEAR(m_Carousel->GetCurrentSeek(), start + (c.target - start) * 0.08f, 1e-4f);
        // The next case needs a new activation to start from its own stored table and seek, so the
        // carousel has to be fully inactive first.
        m_Carousel->Deactivate();
        ASSERT_TRUE(RunTo(LayerState::StateInactive));
    }
}

TEST_F(KORTableLayerTest, ARestartStandsStillAndRotationOffNeverTurns)
{
    // The profile already names the free table 3 at its own seek, so target and position agree and
    // ten more frames must not move anything.
    userProfile.m_VIP.SetTableTarget(3);
    userProfile.m_VIP.SetTableTargetSeek(1.0f);
    Open();
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_FLOAT_EQ(m_Carousel->GetCurrentSeek(), 1.0f);
    m_Carousel->Deactivate();
    ASSERT_TRUE(RunTo(LayerState::StateInactive));

    // Table 1 is made the free one at the same time. With the rotation on, this would turn the
    // table from 1.0 to 2.0, so standing still can only come from the switch.
    F().rotationOff = true;
    F().tables.m_CurrentIndex = 0;
    Open();
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_FLOAT_EQ(m_Carousel->GetCurrentSeek(), 1.0f);
    EXPECT_EQ(userProfile.m_VIP.GetTableTarget(), 3);
}

TEST_F(KORTableLayerTest, OfflineTheIconsShowOnlyOwnedOrLocked)
{
    // Only the service's answer changes; the game-server state stays at 4. Table 3 is free in the
    // table list, yet it shows a lock here, because offline that list does not count. Neither a
    // countdown nor a notification comes from it.
    F().online = false;
    Open();
    EXPECT_FALSE(Shown(Icon(2).m_LockIcon));
    EXPECT_TRUE(Shown(Icon(1).m_LockIcon));
    EXPECT_TRUE(Shown(Icon(3).m_LockIcon));
    EXPECT_EQ(L(1, 0), "");
    EXPECT_EQ(m_Scheduler.scheduled, 0);
}

TEST_F(KORTableLayerTest, EggUnlockShowsTheGoalOrTheEggs)
{
    F().tables.m_Mode = Tables::ModeUnlockProgress;
    // One bit for each egg, the lowest first: 0x5 is binary 101, so eggs 0 and 2 are open and egg
    // 1 is closed. Table 1 gets no unlock state here and shows the two lines of what to do
    // instead.
    F().tables.m_Tables[2].m_UnlockState = 0x5;
    Open();
    EXPECT_EQ(L(1, 0), "Egg1");
    EXPECT_EQ(L(1, 1), "Egg2");
    EXPECT_TRUE(Shown(Icon(3).m_Eggs));
    EXPECT_TRUE(Shown(Icon(3).m_EggOpen[0]));
    EXPECT_FALSE(Shown(Icon(3).m_EggOpen[1]));
    EXPECT_TRUE(Shown(Icon(3).m_EggOpen[2]));
    EXPECT_EQ(m_Scheduler.scheduled, 0);
}

TEST_F(KORTableLayerTest, ATapDecidesBetweenDownloadTableScreenStoreAndGoOnline)
{
    // One row of the decision table: which table is tapped in which situation, and which of the
    // three outcomes follows. A row with no navigation, no download and no box expects the tap to
    // lead nowhere.
    struct Case {
        const char* name;
        int table;
        int state;        // game-server facade state
        bool eggMode;
        bool validated;
        std::string navigation;
        bool download;
        bool box;
    };
    // Owned and startable wins over everything else, even offline or signed out. A locked table
    // goes to the store when connected and to the box otherwise, a free one that is not installed
    // starts a download, and egg mode holds a locked table back until the progress is validated.
    const Case cases[] = {
        {"owned and startable", 2, 4, false, true, "TableScreen", false, false},
        {"owned and startable, offline", 2, 0, false, true, "TableScreen", false, false},
        {"locked, connected", 1, 4, false, true, "KORStoreItemScreen", false, false},
        {"locked, offline", 1, 0, false, true, "", false, true},
        {"free, not on the device", 3, 4, false, true, "", true, false},
        {"egg mode, not validated", 1, 4, true, false, "", false, false},
        {"egg mode, owned while signed out", 2, 2, true, false, "TableScreen", false, false},
        {"egg mode, validated", 1, 4, true, true, "KORStoreItemScreen", false, false},
    };
    // The carousel opens once and stays open for all rows, so each row sets every input itself and
    // clears the recorded calls before it taps.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gQANGameServer.m_State = c.state;
        F().tables.m_Mode = c.eggMode ? Tables::ModeUnlockProgress : Tables::ModeRotation;
        EggUnlockProgressHandler().m_ProgressValidated = c.validated;
        F().navigations.clear();
        zztest::clearRecordedCalls();
        Tap(c.table);
        // The tapped table becomes the active one in every row, also where the tap leads to no
        // screen.
        EXPECT_EQ(gActiveTableID, c.table);
        // Compares the last navigation only, with an empty text when there was none.
        EXPECT_EQ(F().navigations.empty() ? "" : F().navigations.back(), c.navigation);
        EXPECT_EQ(bool(m_Carousel->GetHandler().GetDownload()), c.download);
        Frames(3);
        // The box is looked for only after three frames, as the tap does not have to put it on the
        // screen at once. The text is compared too, so another message would not pass for the one
        // to go online.
        EXPECT_EQ(m_Layer->m_Shown && m_Layer->m_Text == "GO_ONLINE", c.box);
        // The box is answered so that the next row starts without one on the screen.
        if (m_Layer->m_Shown)
            m_Layer->Answer(0);
        Frames(4);
        // A finished download that left the table not startable leads nowhere.
        for (int i = 0; i < 3; ++i)
            Step();
    }
}

// A finger's way over the carousel, in window pixels: down at the first
// point, moved through the others, up at the last; a tap when it stays put.
TEST_F(KORTableLayerTest, OnlyAPressAndReleaseOnOneIconChoosesItNotADragAcross)
{
    // The turntable stands still: each icon keeps its place on the window.
    F().rotationOff = true;
    Open();
    // Gives the window pixel of a table's icon by projecting the origin of its Area node through
    // the carousel's camera. That way the touches follow the movie's layout and no pixel is
    // written down here.
    auto iconPixel = [&](int table) {
        cGUIQVMovieNodeOwner area;
        char path[64];
        std::snprintf(path, sizeof path, "Root.Tables.Button%02d.Area", table);
        area.Set(m_Carousel->m_BackgroundMovie, Qv::PureString(path));
        GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        Qv::Fp::Space* space = area.IsValid() ? area.AsSpace() : nullptr;
        EXPECT_TRUE(space && holder && m_Carousel->GetCamera()) << path;
        if (!space || !holder || !m_Carousel->GetCamera())
            return std::pair<int, int>(0, 0);
        // Projected coordinates run from -1 to 1 with y upwards, window pixels from 0 with y
        // downwards. So x = 0 becomes the middle column, y = 1 becomes row 0 and y = -1 the bottom
        // edge.
        const Qv::Point3_float ndc = m_Carousel->GetCamera()->project(space->getWorldMatrix().getTranslation());
        return std::pair<int, int>(int((ndc.x + 1.0f) * 0.5f * float(holder->GetDisplayWidth())),
                                   int((1.0f - ndc.y) * 0.5f * float(holder->GetDisplayHeight())));
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> way;
        std::string navigation;
    };
    // Taken once for all cases, which holds only because the rotation is switched off and the icon
    // does not move between them.
    const std::pair<int, int> two = iconPixel(2);
    const Case cases[] = {
        {"down and up on the owned table", {two}, "TableScreen"},
        {"a drag from table 1 onto it", {iconPixel(1), two}, ""},
        {"a drag from beside the tables onto it", {{1, 1}, two}, ""},
    };
    // Raised before each case, so the touches carry IDs 21, 22 and 23 and no case continues the
    // touch of the one before.
    Qv::u32 touchId = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F().navigations.clear();
        ++touchId;
        GUI::sTouchEventData touch;
        touch.m_TouchId = touchId;
        // A frame runs after each point, so the carousel sees the press and every move in frames
        // of their own, as it would with a real finger.
        for (size_t i = 0; i < c.way.size(); ++i) {
            touch.m_Type = i == 0 ? GUI::sTouchEventData::Begin : GUI::sTouchEventData::Move;
            touch.m_X = c.way[i].first;
            touch.m_Y = c.way[i].second;
            m_Carousel->OnTouchEvent(touch);
            Step();
        }
        GUI::sGestureData end;
        end.m_TouchId = touchId;
        // A single point means the finger stayed put and the gesture ends as a tap; with more
        // points it ends as a scroll. Both end at the last point, on table 2, so only the way
        // there can make the difference.
        end.m_Type = c.way.size() == 1 ? GUI::GESTURE_TAP : GUI::GESTURE_SCROLL_END;
        end.m_Flags = GUI::sGestureData::FlagFinal;
        end.m_X = touch.m_X;
        end.m_Y = touch.m_Y;
        m_Carousel->OnGestureEvent(end);
        touch.m_Type = GUI::sTouchEventData::End;
        m_Carousel->OnTouchEvent(touch);
        // Half a second of frames gives a late navigation the time to show up before the check
        // that there is none.
        for (int i = 0; i < 30; ++i)
            Step();
        EXPECT_EQ(F().navigations.empty() ? "" : F().navigations.back(), c.navigation);
    }
}

// At each of the turntable's three rests the table in front stands clear
// of the two behind as the carousel's camera shows them, its rim (the
// glow round the icon's face, 1.84 across its 1.6) included.
TEST_F(KORTableLayerTest, AtEachRestTheTableInFrontStandsClearOfTheTwoBehind)
{
    // With the rotation on, the turntable would ease away from the seek that each rest sets below.
    F().rotationOff = true;
    // The pixel columns the table's rim covers.
    auto columns = [&](int table) {
        cGUIQVMovieNodeOwner area;
        char path[64];
        std::snprintf(path, sizeof path, "Root.Tables.Button%02d.Area", table);
        area.Set(m_Carousel->m_BackgroundMovie, Qv::PureString(path));
        const auto* rectangle = static_cast<const Qv::Fp::Transformable_MaxRectangle*>(
            area.IsValid() ? area.AsSpace() : nullptr);
        GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        EXPECT_TRUE(rectangle && holder && m_Carousel->GetCamera()) << path;
        if (!rectangle || !holder || !m_Carousel->GetCamera())
            return std::pair<float, float>(0.0f, 0.0f);
        // 1.84 / 1.6 = 1.15, so the rim reaches 15 per cent beyond the icon's own extents, which
        // are full widths and therefore halved below.
        const float rim = 1.84f / 1.6f;
        const float hx = rectangle->m_extentX * 0.5f * rim;
        const float hy = rectangle->m_extentY * 0.5f * rim;
        // Starts inside out, so the first corner sets both ends. All four corners are projected,
        // because on a turned table seen through the camera any of them can be the outermost.
        std::pair<float, float> span(1e9f, -1e9f);
        for (float x : {-hx, hx})
            for (float y : {-hy, hy}) {
                const Qv::Point3_float world = rectangle->getWorldMatrix().transformPoint(Qv::Point3_float(x, y, 0.0f));
                const float pixel = (m_Carousel->GetCamera()->project(world).x + 1.0f) * 0.5f *
                                    float(holder->GetDisplayWidth());
                span.first = std::min(span.first, pixel);
                span.second = std::max(span.second, pixel);
            }
        return span;
    };
    // The seek of each rest and the table then in front.
    const std::pair<float, int> rests[] = {{0.0f, 2}, {1.0f, 3}, {2.0f, 1}};
    Open();
    for (const auto& [seek, front] : rests) {
        SCOPED_TRACE("front table " + std::to_string(front));
        // Sets the seek directly instead of easing there; the step after it lets the movie take up
        // the pose before the corners are measured.
        m_Carousel->SetRotatePosition(seek);
        Step();
        const std::pair<float, float> middle = columns(front);
        for (int behind = 1; behind <= 3; ++behind) {
            if (behind == front)
                continue;
            const std::pair<float, float> other = columns(behind);
            // Clear means wholly to the left or wholly to the right. Spans that share an edge
            // fail, as both comparisons are strict.
            EXPECT_TRUE(other.second < middle.first || other.first > middle.second)
                << "table " << behind << " covers " << other.first << "-" << other.second << ", the front "
                << middle.first << "-" << middle.second;
        }
    }
}

TEST_F(KORTableLayerTest, AFinishedDownloadOpensTheTableScreenWithoutAnotherTap)
{
    Open();
    // Table 3 is free but not installed, so this tap starts a download and no navigation yet.
    Tap(3);
    ASSERT_TRUE(m_Carousel->GetHandler().GetDownload());
    EXPECT_TRUE(F().navigations.empty());
    // The package arrives while the download runs.
    gTableInfoHolder.GetCreateTableInfo(3)->state = cTableInfoBase::kInstalled;
    gTableInfoHolder.GetCreateTableInfo(3)->owned = true;
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_FALSE(m_Carousel->GetHandler().GetDownload());
    // Exactly one navigation: the end of the download opens the screen by itself and does not do
    // so again in the frames after it.
    ASSERT_EQ(F().navigations.size(), 1u);
    EXPECT_EQ(F().navigations[0], "TableScreen");
}

TEST_F(KORTableLayerTest, EventsOtherThanAPressAndOtherIdsDoNothing)
{
    Open();
    // The first call has table 1's ID but not the press event, the second has the press event but
    // the ID just past table 3's 258. Each is wrong in one respect only.
    m_Carousel->GetHandler().OnComponentEvent(1, 256);
    m_Carousel->GetHandler().OnComponentEvent(0, 259);
    EXPECT_EQ(gActiveTableID, -1);
    EXPECT_TRUE(F().navigations.empty());
}

TEST_F(KORTableLayerTest, TouchesAreSwallowedWhileTheCarouselComesAndGoes)
{
    GUI::sTouchEventData touch{};
    GUI::sGestureData gesture{};
    m_Carousel->Activate(Qv::PureString("MEH"));
    // No frame has run since Activate, so the touch is swallowed from the first moment. A gesture
    // has no such return value to check and is marked as claimed through its flags instead.
    EXPECT_TRUE(m_Carousel->OnTouchEvent(touch));
    m_Carousel->OnGestureEvent(gesture);
    EXPECT_NE(gesture.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
    ASSERT_TRUE(RunTo(LayerState::StateActive));
    m_Carousel->Deactivate();
    EXPECT_EQ(m_Carousel->GetState(), LayerState::StateDeactivating);
    EXPECT_TRUE(m_Carousel->OnTouchEvent(touch));
    ASSERT_TRUE(RunTo(LayerState::StateInactive));
}

TEST_F(KORTableLayerTest, AnOutroThatIsNoLongerDrawnEndsAfterTwoSeconds)
{
    // The end of the outro normally comes from its clip. Here Process is called on the carousel
    // alone, so the clip never ends and only the time limit can finish the deactivation.
    Open();
    m_Carousel->Deactivate();
    // Processed, but its movie not drawn: the clip stands still.
    for (int i = 0; i < 110; ++i)
        m_Carousel->Process(1.0f / 60.0f);
    // 110 frames are about 1.83 s, just short of the limit; the next 20 bring the sum to about
    // 2.17 s, just past it.
    EXPECT_EQ(m_Carousel->GetState(), LayerState::StateDeactivating);
    for (int i = 0; i < 20; ++i)
        m_Carousel->Process(1.0f / 60.0f);
    EXPECT_EQ(m_Carousel->GetState(), LayerState::StateInactive);
    EXPECT_FALSE(m_Carousel->IsActive());
}

TEST_F(KORTableLayerTest, OneEntryEventPerActivationAcrossAnOrientationChange)
{
    Open();
    EXPECT_EQ(m_Entries, 1);
    m_Carousel->PrepareForOrientationChange();
    EXPECT_EQ(m_Carousel->GetState(), LayerState::StateOrientationRequested);
    // Takes the carousel to the ready state at once, without the frames of the outro, so the
    // orientation can be changed straight away.
    m_Carousel->BeReadyForOrientationChangeNow();
    EXPECT_TRUE(m_Carousel->IsReadyForOrientationChange());
    m_Carousel->ChangeOrientation(1);
    ASSERT_TRUE(RunTo(LayerState::StateActive));
    // The carousel became active a second time, but in the same activation, so no second event is
    // sent. Only a full Deactivate and a new Activate raise the count to two.
    EXPECT_EQ(m_Entries, 1);
    m_Carousel->Deactivate();
    ASSERT_TRUE(RunTo(LayerState::StateInactive));
    Open();
    EXPECT_EQ(m_Entries, 2);
}

} // namespace
