// The menu screen's script functions and menu-interface operations without a
// movie: the book's parameters, the custom interface by class name, the
// links, the personal-data page, the game start's call-back, the sign-in and
// table checks, the feature event; and the table screens' states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/Screens/ZIR2/TableScreen.h"
#include "applet.h"
#include "net.h"
#include "preview_table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"
#include "../../../../support/online/fakeonlineservices.h"

namespace {

// Addresses handed to the replaced openLink action, in call order, so a test can check both how
// many were opened and which ones.
std::vector<std::string> gOpened;
int gViewers = 0;
int gDashboards = 0;
// One call of the game starter, its fields in the starter's argument order because RecordStart
// fills them by position.
struct sStart {
    int table, type;
    bool offline, restart;
};
std::vector<sStart> gStarts;

// Not registered with the manager: it never finishes.
class IdleProcess : public PlatformLib::Process {
public:
    IdleProcess() : PlatformLib::Process(Qv::PureString("IdleProcess"), false) {}
    bool OnWork(double) override { return true; }
};

// Stands in for the real game start through SetStarter: it notes the arguments and returns true,
// so no game process is needed.
bool RecordStart(int table, int type, bool offline, bool restart)
{
    gStarts.push_back({table, type, offline, restart});
    return true;
}

// The screen's actions, the starter, the configuration, the applet's device flag and the table
// catalogue are all global. SetUp swaps in recorders and TearDown puts the state back, so a test
// that changes further globals has to reset them there too.
class MenuScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        gOpened.clear();
        gViewers = 0;
        gDashboards = 0;
        gStarts.clear();
        // Copied before the assignments below, which write into the shared actions themselves;
        // taken any later, the copy would hold the recorders and TearDown would restore those.
        m_Saved = cMenuScreen::Actions();
        cMenuScreen::Actions().openLink = [](const Qv::PureString& address) {
            gOpened.emplace_back(address.chars(), static_cast<std::size_t>(address.length()));
        };
        cMenuScreen::Actions().startEulaViewer = [] { ++gViewers; };
        cMenuScreen::Actions().startPersonalDataDashboard = []() -> PlatformLib::PPtr<PlatformLib::Process> {
            ++gDashboards;
            return PlatformLib::PPtr<PlatformLib::Process>(new IdleProcess);
        };
        cMEKStartGameBaseProcess::SetStarter(&RecordStart);
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        cMenuScreen::Actions() = m_Saved;
        cMEKStartGameBaseProcess::SetStarter(nullptr);
        gVOZHandler.m_Config.EULA = VOZHandler::sEULA();
        gVOZHandler.m_Config.ManageDataURL = Qv::String();
        gApplet.SetTVDevice(false);
        gActiveTableID = -1;
        // The entries point at previews that are locals of the test bodies, and these are gone by
        // the time TearDown runs. The pointers are cleared before the entries are dropped, so that
        // nothing can follow one to a dead preview.
        for (Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries)
            entry->preview = nullptr;
        gTableInfoHolder.entries.removeAll();
    }

    cMenuScreen::sActions m_Saved;
};

TEST_F(MenuScreenTest, TheBooksTextsKeepThirtyTwoBytesOfWholeCharacters)
{
    cBookScreenOpenParams params;
    EXPECT_FALSE(params.m_TableGuide);
    EXPECT_EQ(params.m_HAlign, 4);
    EXPECT_EQ(params.m_VAlign, 1);
    const std::string a31(31, 'a');
    // The limit counts bytes, not characters. In the fourth case 31 letters and a two-byte
    // character make 33 bytes; a plain cut at 32 would keep the lone lead byte C3, so 31 bytes are
    // expected. Exactly 32 bytes stay whole.
    const struct {
        std::string value;
        std::string kept;
    } cases[] = {
        {"HTP_%n_", "HTP_%n_"},
        {std::string(32, 'b'), std::string(32, 'b')},
        {std::string(33, 'c'), std::string(32, 'c')},
        // A two-byte character across the limit goes whole.
        {a31 + "\xC3\xA9", a31},
        {"", ""},
    };
    for (const auto& c : cases) {
        params.SetPrefix(Qv::String(Qv::PureString(c.value.c_str())));
        params.SetTitle(Qv::String(Qv::PureString(c.value.c_str())));
        EXPECT_EQ(std::string(params.GetPrefix().chars(), params.GetPrefix().length()), c.kept) << c.value;
        EXPECT_EQ(std::string(params.GetTitle().chars(), params.GetTitle().length()), c.kept) << c.value;
    }
}

TEST_F(MenuScreenTest, TheCustomInterfaceMustBeAMenuInterfaceClass)
{
    // A class that exists but is no menu interface, a name without a class, and an empty name:
    // each must leave the custom interface null.
    for (const char* name : {"cMenuScreen", "NoSuchClass", ""}) {
        cMenuScreen screen;
        screen.SetCustomInterfaceClass(Qv::String(Qv::PureString(name)));
        EXPECT_EQ(screen.GetCustomInterface(), nullptr) << name;
    }
    cMenuScreen screen;
    screen.SetCustomInterfaceClass(Qv::String(Qv::PureString("cMenuScreenInterface")));
    ASSERT_NE(screen.GetCustomInterface(), nullptr);
    EXPECT_EQ(screen.GetCustomInterface()->GetClass(), &cMenuScreenInterface::s_ClassRTI);
    // Options targeting the menu screen reach this one.
    EXPECT_EQ(GUIMenuResolveTarget(screen.GetCustomInterface(), &cMenuScreen::s_ClassRTI).m_Object,
              static_cast<void*>(&screen));
}

TEST_F(MenuScreenTest, OnlyWebAddressesOfPrintableAsciiOpen)
{
    // Refused are an empty link, other schemes, the control character 7F, bytes above ASCII and a
    // space inside the address. A query with "?", "=" and "&" passes.
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://example.org/privacy", true}, {"http://example.org/p?a=1&b=2", true},
        {"", false},                            {"javascript:x", false},
        {"file:///etc/passwd", false},          {"https://example.org/\x7F", false},
        {"https://example.org/\xC3\xA9", false}, {"https://exa mple.org", false},
    };
    cMenuScreen screen;
    for (const auto& c : cases) {
        gOpened.clear();
        gVOZHandler.m_Config.EULA.PrivacyPolicyLink = Qv::String(Qv::PureString(c.link));
        gVOZHandler.m_Config.EULA.CodeOfConductLink = Qv::String(Qv::PureString(c.link));
        screen.OpenPrivacyPolicy();
        screen.OpenCodeOfConduct();
        // Both links hold the same address, so an accepted one is recorded twice, once by each
        // function, and a refused one not at all.
        EXPECT_EQ(gOpened.size(), c.opens ? 2u : 0u) << c.link;
        if (c.opens) {
            EXPECT_EQ(gOpened[0], c.link);
        }
    }
}

TEST_F(MenuScreenTest, TheAgreementOpensOnlineAndInTheViewerOffline)
{
    zztest::FakeOnlineServices online;
    // The link is set before the first call, so what sends that call to the viewer is the lack of
    // a connection and not a missing address.
    gVOZHandler.m_Config.EULA.EulaLink = Qv::String(Qv::PureString("https://example.org/eula"));
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    menuInterface.OpenEula();
    EXPECT_TRUE(gOpened.empty());
    EXPECT_EQ(gViewers, 1);
    online.SetInternet(true);
    menuInterface.OpenEula();
    EXPECT_EQ(gOpened, std::vector<std::string>({"https://example.org/eula"}));
    EXPECT_EQ(gViewers, 1);
}

TEST_F(MenuScreenTest, ThePersonalDataPageStartsOnceWhileItRuns)
{
    cMenuScreen screen;
    EXPECT_FALSE(screen.IsManagePersonalDataEnabled());
    gVOZHandler.m_Config.ManageDataURL = Qv::String(Qv::PureString("https://example.org/data?t=%n"));
    EXPECT_TRUE(screen.IsManagePersonalDataEnabled());
    screen.ManagePersonalData();
    // The second request comes through the menu interface and finds the first one's IdleProcess
    // still running, so the dashboard count stays at 1.
    tGUIMenuInterface<cMenuScreen>(&screen).ManagePersonalData();
    EXPECT_EQ(gDashboards, 1);
    ASSERT_NE(screen.GetPersonalDataProcess(), nullptr);
}

TEST_F(MenuScreenTest, TutorialAndLegalScreensAreOffOnATelevision)
{
    cMenuScreen screen;
    EXPECT_TRUE(screen.IsLegalScreenEnabled());
    // The value away from a television is not asserted, merely remembered, to check that switching
    // the device flag back restores it.
    const bool tutorial = screen.IsTutorialEnabled();
    gApplet.SetTVDevice(true);
    EXPECT_FALSE(screen.IsLegalScreenEnabled());
    EXPECT_FALSE(screen.IsTutorialEnabled());
    gApplet.SetTVDevice(false);
    EXPECT_EQ(screen.IsTutorialEnabled(), tutorial);
    EXPECT_TRUE(screen.IsCommSettingsEnabled());
    // Outside the pause menu the side may change.
    EXPECT_FALSE(screen.IsSideChangeDisabled(Qv::PureString("x")));
}

TEST_F(MenuScreenTest, TheGameStartTakesTheActiveTableAndTheConnection)
{
    zztest::FakeOnlineServices online;
    gActiveTableID = 12;
    cMenuScreen screen;
    // Types the game start does not take start nothing and are not kept.
    for (int type : {1, 5, 7, -1}) {
        // The type stays at the 0 of a new screen. That no start was recorded for these four shows
        // in the count of 2 further down, which the two StartGame calls account for.
        screen.StartLocalMultiGame(type);
        EXPECT_EQ(screen.GetGameType(), 0) << type;
    }
    screen.StartGame();
    // The first start ran in the fake's initial state and is recorded as offline; with state 4 the
    // second one is recorded as online.
    online.SetState(4);
    screen.StartGame();
    ASSERT_EQ(gStarts.size(), 2u);
    EXPECT_EQ(gStarts[0].table, 12);
    EXPECT_EQ(gStarts[0].type, 0);
    EXPECT_TRUE(gStarts[0].offline);
    EXPECT_FALSE(gStarts[0].restart);
    EXPECT_FALSE(gStarts[1].offline);
}

TEST_F(MenuScreenTest, SignedOutTheOnlineCheckStartsTheSignIn)
{
    zztest::FakeOnlineServices online;
    cMenuScreen screen;
    tGUIMenuInterface<cMenuScreen> menuInterface(&screen);
    EXPECT_EQ(menuInterface.CheckOnline(nullptr), 0);
    EXPECT_EQ(online.Started().size(), 1u);
    // Ends the pending sign-in while the screen that asked for it still exists; the locals are
    // destroyed in reverse order, the fake last.
    online.FinishAll(false);
}

struct FeatureListener {
    std::vector<int> tables;
    void OnEvent(cObjectPtr object)
    {
        if (auto* e = object.Cast<cZoruzozViewTableFeaturesEvent>())
            tables.push_back(e->tableId);
    }
};

TEST_F(MenuScreenTest, TheFeaturesOfATableOutsideTheCatalogueOnlyFireTheEvent)
{
    // No entry is made for 4242. The event must carry this active id and not the 99 passed to
    // TableFeatures.
    gActiveTableID = 4242;
    FeatureListener listener;
    auto& event = cZoruzozViewTableFeaturesEvent::s_ClassRTI.GetEvent();
    event.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&FeatureListener::OnEvent>(&listener));
    cMenuScreen screen;
    screen.TableFeatures(99);
    // The event belongs to the class and outlives this test, so the handler has to go before the
    // local listener does.
    event.UnregisterEventHandler(&listener);
    EXPECT_EQ(listener.tables, std::vector<int>({4242}));
}

// ---------------------------------------------------------------------------
// The table screens

struct sEntry {
    int state;
    int group; // -1: none
    bool update;
};

// Fills the catalogue entry of that id, creating it if needed, so a repeated id overwrites the
// earlier values. The entry keeps a pointer to the preview, which must therefore outlive its use.
cTableInfoBase& MakeEntry(int id, const sEntry& e, cPreviewTableInfo& preview)
{
    cTableInfoBase& entry = *gTableInfoHolder.GetCreateTableInfo(id);
    entry.state = static_cast<Qv::s8>(e.state);
    entry.purchaseGroup = static_cast<Qv::s8>(e.group);
    // The local version is set to 4 below, so 5 offers an update and 0 offers none.
    preview.UpdatetoVersion = e.update ? 5 : 0;
    entry.preview = &preview;
    entry.hasLocalData = true;
    entry.local.version = 4;
    return entry;
}

TEST_F(MenuScreenTest, EachAvailabilityHasItsMenu)
{
    // States 3 and 4 pick their menu by whether the table has a purchase group: state 3 gives 5
    // with group 7 and 4 without. State 6 picks by the update: 1 with one, 0 without. State 2 has
    // no menu, hence -1.
    const struct {
        sEntry entry;
        int menu;
    } cases[] = {
        {{3, 7, false}, 5}, {{3, -1, false}, 4}, {{4, 7, false}, 3}, {{4, -1, false}, 2},
        {{5, -1, false}, 6}, {{6, -1, true}, 1}, {{6, -1, false}, 0}, {{2, -1, false}, -1},
    };
    cPreviewTableInfo previews[2];
    for (const auto& c : cases) {
        cTableInfoBase& entry = MakeEntry(1, c.entry, previews[0]);
        // The group's second table.
        MakeEntry(2, {6, 7, false}, previews[1]);
        EXPECT_EQ(cTableScreen::TableStateOf(&entry), c.menu) << c.entry.state << " " << c.entry.group;
    }
    EXPECT_EQ(cTableScreen::TableStateOf(nullptr), -1);
}

TEST_F(MenuScreenTest, APurchaseChangesTheScriptedRecordOnlyForATableNotStartable)
{
    cPreviewTableInfo preview;
    cTableInfoBase& entry = MakeEntry(1, {6, -1, false}, preview);
    const sTableState startable = sTableState::Of(&entry, false);
    // Flipped rather than set, so the check holds whatever ownership a new entry starts with.
    entry.owned = !entry.owned;
    EXPECT_EQ(sTableState::Of(&entry, false), startable);
    entry.state = 3;
    const sTableState offered = sTableState::Of(&entry, false);
    EXPECT_TRUE(offered.purchaseable);
    EXPECT_FALSE(offered.startable);
    // The record in "offered" was taken before this flip, so for state 3 the ownership alone must
    // make the two differ.
    entry.owned = !entry.owned;
    EXPECT_NE(sTableState::Of(&entry, false), offered);
    // A table the catalogue lacks.
    const sTableState unknown = sTableState::Of(nullptr, false);
    EXPECT_FALSE(unknown.known);
    EXPECT_EQ(unknown.availability, 0);
    EXPECT_NE(unknown, offered);
}

TEST_F(MenuScreenTest, AnInactiveTableScreenIgnoresTheCatalogue)
{
    cPreviewTableInfo preview;
    MakeEntry(1, {6, -1, true}, preview);
    gActiveTableID = 1;
    // The screen is never activated. Table 1 is in state 6 with an update, which would give menu
    // 1, so the -1 below shows that the catalogue event was ignored.
    cTableScreen screen;
    screen.OnTIHDataStampEvent();
    EXPECT_EQ(screen.GetTableState(), -1);
    EXPECT_FALSE(screen.IsMenuChangePending());
}

} // namespace
