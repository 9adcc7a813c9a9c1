// The trophy screen on the program's trophy movie over a catalogue of six
// tables with none to five trophies: which icons show the trophies, their
// keys and picture names, unlocks while the screen is open, the done text's
// fall-back, the 45-frame table change with and without the animated
// change, the social trophy group's entry, the skin on leaving, and the
// keys that move the focus between the table strip and the trophies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/TableSwitchInterface.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/TrophyScreen.h"
#include "base/memoryinputstream.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "../screentestkit.h"

namespace {

// The catalogue: a table per trophy count (table 100 + n has n trophies,
// achievement ids 10 * n + index), short names "T0" to "T5" (table 5's in
// small letters), all installed below "/tables/t<n>/".
constexpr int kTable = 100;
// Lies outside the table ids 100 to 105, so an entry of the switch with this id can only be the
// group.
constexpr int kGroup = 900;

using zzscreens::S;
using zzscreens::SourceConfig;

// Builds the text from the stored length and does not rely on a terminating zero.
std::string K(const Qv::PureString& text) { return std::string(text.chars(), size_t(text.length())); }

// Four entries share one movie and one handler class and differ in their settings, so a test picks
// a behaviour by name. Activating another entry is also how the tests make a trophy screen leave.
const char* const kTrophyMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  Trophies = { Movie = trophy_screen.cfg Handler = { Class = cTrophyScreen } }
  Animated = { Movie = trophy_screen.cfg Handler = { Class = cTrophyScreen UseAnimatedChange = 1 } }
  Keys = { Movie = trophy_screen.cfg Handler = { Class = cTrophyScreen UseFocusToSwitch = 0 } }
  Other = { Movie = trophy_screen.cfg Handler = { Class = cTrophyScreen TableSwitch = "" } }
}
)";

// The gaps are intended by the checks: the second trophy of T3 has no DONE text, and T5 has texts
// for its fifth trophy alone, so the fall-back from done text to description can be seen on both.
const char* const kTrophyTexts = "<UTF-8>\n"
                                 "[TRP_T3_01_NAME]{Three one}\n"
                                 "[TRP_T3_01_DESC]{Do one}\n"
                                 "[TRP_T3_01_DONE]{Did one}\n"
                                 "[TRP_T3_02_NAME]{Three two}\n"
                                 "[TRP_T3_02_DESC]{Do two}\n"
                                 "[TRP_T5_05_NAME]{Five five}\n"
                                 "[TRP_T5_05_DESC]{Do five}\n"
                                 "[TRP_T5_05_DONE]{Did five}\n"
                                 "[GROUP_A_NAME]{Group a}\n"
                                 "[GROUP_A_DESC]{Group do a}\n";

class TrophyScreenTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        // Built on first use and shared by the tests of this fixture; the object is kept until the
        // program ends.
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            p->config["trophy_screen.cfg"] = SourceConfig("trophy_screen.cfg");
            p->config["trophy_menu.cfg"] = kTrophyMenu;
            // ASSERT cannot be used here, since the lambda returns a value.
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    // Empties the global catalogue, its holder and the active table. It runs before and after each
    // test, so neither earlier suites nor this one leave tables behind.
    static void ForgetCatalogue()
    {
        eraseTableInfo(tableInfo);
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gActiveTableID = -1;
    }

    void SetUp() override
    {
        ForgetCatalogue();
        for (int n = 0; n <= 5; ++n) {
            TableInfo info;
            info.contextId = kTable + n;
            info.guiIndex = n;
            info.appVersion = 60;
            // Every slot is first set to -1 and then the first n are filled, so table 2 holds 20
            // and 21 and -1 in the rest.
            for (Qv::s32& id : info.systemAchievements)
                id = -1;
            for (int i = 0; i < n; ++i)
                info.systemAchievements[i] = 10 * n + i;
            // Table 5 has a small letter so that a test can see the name turned into capitals in
            // the text keys.
            const std::string shortName = n == 5 ? "t5" : "T" + std::to_string(n);
            info.shortName = Qv::String(Qv::PureString(shortName.c_str()));
            const std::string root = "/tables/t" + std::to_string(n) + "/";
            info.rootPath = Qv::String(Qv::PureString(root.c_str()));
            tableInfo.add(info);
        }
        // Runs after the loop, when all six tables have been added.
        gTableInfoHolder.Init();
        // Table 103 is the starting point of most tests, which is why they expect the trophies 30,
        // 31 and 32 first.
        gActiveTableID = kTable + 3;

        cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
        // The unlocks live in a shared handler, so those made by one test would otherwise show up
        // in the next.
        achievements.Reset();
        cZoruzozAchievementHandler::sSocialTrophyGroup group;
        group.m_Id = kGroup;
        group.m_Trophies.push_back({701, "group_a_name", "group_a_desc", "group_a_done", "trophies/a.qvt"});
        // The name key of 70 letters is longer than the 64 an icon keeps, for the check that it is
        // cut.
        group.m_Trophies.push_back({702, std::string(70, 'k'), "group_b_desc", "group_b_done", "trophies/b.qvt"});
        achievements.m_SocialTrophyGroups.push_back(group);

        // The length leaves out the terminating zero, so the reader sees the text alone.
        Qv::MemoryInputStream stream(kTrophyTexts, Qv::s32(std::strlen(kTrophyTexts)));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;

        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        // Kept and asserted after start, so that the menu is in the driver's hands before the test
        // can stop.
        const bool created = menu->CreateFrom(Qv::PureString("trophy_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
    }
    void TearDown() override
    {
        // The driver has to go before the picture, because the group and the switch's entry hold
        // plain pointers to it and its texture. The members' own order would destroy m_Picture
        // first.
        m_Driver.reset();
        m_Picture.reset();
        StringTable::sInstance = m_SavedStrings;
        cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.clear();
        cZoruzozAchievementHandler::Get().Reset();
        ForgetCatalogue();
    }

    // Activates an entry, waits until it is active and then until its trophies are shown. It
    // returns null when the current screen is not a trophy screen, so callers check the pointer
    // before using it.
    cTrophyScreen* Show(const char* name, unsigned int param = 0)
    {
        m_Layer->Activate(Qv::PureString(name), param);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        // EXPECT, because a function that returns a value cannot use ASSERT. The null checks
        // around it keep a failed opening from crashing.
        EXPECT_TRUE(current && current->GetState() == GUI::cGUIScreen::StateActive);
        auto* screen = current ? dynamic_cast<cTrophyScreen*>(current->GetHandler()) : nullptr;
        if (screen) {
            Settle(screen);
        }
        return screen;
    }
    // Frames until the trophies are shown (at most 3 s).
    void Settle(cTrophyScreen* screen)
    {
        // Stops at once if the trophies are shown already, so it does not wait for a change that
        // is still counting down. A time-out is not reported here.
        for (int i = 0; i < 180 && screen->GetChangeState() != cTrophyScreen::eChange_Shown; ++i)
            m_Driver->frame();
    }
    // The ids of the icons that show trophies.
    static std::vector<int> ShownIcons(const cTrophyScreen* screen)
    {
        // Lists the icons' own ids, which are their places on the screen and not their order among
        // the shown ones: two trophies give 3 and 4.
        std::vector<int> ids;
        for (int i = 0; i < screen->GetShownCount(); ++i)
            ids.push_back(screen->GetShownIcon(i)->GetId());
        return ids;
    }
    // The achievement ids the shown icons stand for.
    static std::vector<int> ShownTrophies(const cTrophyScreen* screen)
    {
        std::vector<int> ids;
        for (int i = 0; i < screen->GetShownCount(); ++i)
            ids.push_back(screen->GetShownIcon(i)->GetAchievementId());
        return ids;
    }
    // The switch's step to another table, as the player's flick ends.
    static void Step(cTrophyScreen* screen, int table)
    {
        auto* strip = dynamic_cast<cTableSwitchComponent*>(
            screen->GetComponentGroup()->GetComponent(cTrophyScreen::ComponentTableSwitch));
        ASSERT_NE(strip, nullptr);
        // The selection is set first and the options are then built around it, so the dial's
        // position report finds the new table selected. The ASSERT below confirms that before the
        // screen is told.
        strip->SetSelectedTable(table);
        strip->DeactivateVisibleOptions(true);
        strip->InitOptions();
        strip->OnDialPositionChanged();
        ASSERT_EQ(strip->GetSelectedTable(), table);
        // Handed to the screen directly, so its reaction can be checked right after Step returns,
        // without a frame in between.
        screen->OnComponentEvent(4, cTrophyScreen::ComponentTableSwitch);
    }

    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // A group's own picture, as the achievements service loads it.
    std::unique_ptr<cGUIQVTexture> m_Picture;
    cTOVScreenLayer* m_Layer = nullptr;
};

} // namespace

TEST_F(TrophyScreenTest, TrophyCountsChooseTheIcons)
{
    struct Case {
        int trophies;
        std::vector<int> icons;
        std::vector<int> achievements;
    };
    // Fewer than three trophies do not start at icon 0: one uses icon 1, and two use icons 3 and
    // 4. From three on the icons are filled in order.
    const Case cases[] = {
        {0, {}, {}},
        {1, {1}, {10}},
        {2, {3, 4}, {20, 21}},
        {3, {0, 1, 2}, {30, 31, 32}},
        {4, {0, 1, 2, 3}, {40, 41, 42, 43}},
        {5, {0, 1, 2, 3, 4}, {50, 51, 52, 53, 54}},
    };
    for (const Case& c : cases) {
        // Set before the screen is shown, because the screen takes its table from the active one
        // when it is activated.
        gActiveTableID = kTable + c.trophies;
        cTrophyScreen* screen = Show("Other");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(ShownIcons(screen), c.icons) << c.trophies;
        EXPECT_EQ(ShownTrophies(screen), c.achievements) << c.trophies;
        EXPECT_EQ(screen->IsNoTrophyTextShown(), c.trophies == 0) << c.trophies;
        if (c.trophies == 0) {
            // With no trophies nothing is selected and both texts are empty, so no text of the
            // previous round's table can remain.
            EXPECT_EQ(screen->GetSelectedIcon(), nullptr);
            EXPECT_EQ(S(screen->GetNameText()->GetText()), "");
            EXPECT_EQ(S(screen->GetDescriptionText()->GetText()), "");
        } else {
            // Opening selects the first shown icon, which is icon 3 for two trophies and not icon
            // 0.
            EXPECT_EQ(screen->GetSelectedIcon(), screen->GetShownIcon(0)) << c.trophies;
        }
        // Goes through all icons and not just the shown ones, so an icon left active from another
        // layout is caught.
        for (int i = 0; i < cTrophyScreen::IconCount; ++i) {
            const cTrophyIconComponent* icon = screen->GetIcon(i);
            const bool shown = std::find(c.icons.begin(), c.icons.end(), i) != c.icons.end();
            EXPECT_EQ(icon->IsActive(), shown) << c.trophies << " icon " << i;
        }
        // Moves to another entry so that the screen leaves, and the next round activates it anew
        // with its own table.
        m_Layer->Activate(Qv::PureString("Trophies"), 0);
        m_Driver->frames(60);
    }
}

TEST_F(TrophyScreenTest, KeysAndPicturesFollowTheTrophyIndex)
{
    gActiveTableID = kTable + 5;
    cTrophyScreen* screen = Show("Other");
    ASSERT_NE(screen, nullptr);
    // Five trophies fill the icons 0 to 4 in order, so icon 4 stands for the fifth, achievement
    // 54.
    const cTrophyIconComponent* fifth = screen->GetIcon(4);
    // The short name in capitals; the fifth trophy counts 05 in its keys
    // and 04 in its picture.
    EXPECT_EQ(K(fifth->GetNameKey()), "TRP_T5_05_NAME");
    EXPECT_EQ(K(fifth->GetDescriptionKey()),
              "TRP_T5_05_DESC");
    EXPECT_EQ(K(fifth->GetDoneKey()), "TRP_T5_05_DONE");
    // The path is the table's root folder followed by the picture name. The picture counts from
    // 00, so the fifth trophy uses 04 where its keys use 05.
    EXPECT_EQ(K(fifth->GetTexturePath()), "/tables/t5/meta/achievement_04.pxt");
    EXPECT_EQ(S(fifth->GetName()), "Five five");
    // The first trophy has no texts: its keys stand, the done key falls back.
    const cTrophyIconComponent* first = screen->GetIcon(0);
    // There is no TRP_T5_01_DONE text, so the done key becomes the description key. That happens
    // although the description has no text either.
    EXPECT_EQ(K(first->GetDoneKey()), "TRP_T5_01_DESC");
    // A picture that does not load leaves the locked one.
    EXPECT_FALSE(fifth->ShowsTrophyPicture());
}

TEST_F(TrophyScreenTest, UnlocksWhileOpenShowAtTheNextUpdateWithTheDoneTextOrTheDescription)
{
    cTrophyScreen* screen = Show("Other");
    ASSERT_NE(screen, nullptr);
    // Icons 0 and 1 stand for the achievements 30 and 31 of the active table.
    cTrophyIconComponent* first = screen->GetIcon(0);
    cTrophyIconComponent* second = screen->GetIcon(1);
    EXPECT_FALSE(first->IsUnlocked());
    EXPECT_EQ(S(first->GetDescription()), "Do one");
    EXPECT_EQ(S(screen->GetNameText()->GetText()), "Three one");

    // Tells the achievement handler alone. The icons keep their own unlocked state and read the
    // handler at their update, which is why the next check still finds the first one locked.
    cZoruzozAchievementHandler::Get().SetUnlocked(30);
    cZoruzozAchievementHandler::Get().SetUnlocked(31);
    EXPECT_FALSE(first->IsUnlocked()) << "not before the next update";
    m_Driver->frame();
    EXPECT_TRUE(first->IsUnlocked());
    EXPECT_TRUE(second->IsUnlocked());
    // Achievement 32 was not unlocked, so the update must look at each trophy by itself.
    EXPECT_FALSE(screen->GetIcon(2)->IsUnlocked());
    EXPECT_EQ(S(first->GetDescription()), "Did one");
    // The icon's description has changed by now; the text field of the screen is checked one frame
    // later.
    m_Driver->frame();
    EXPECT_EQ(S(screen->GetDescriptionText()->GetText()), "Did one") << "the shown trophy's text follows";
    // No done text for the second trophy: its description.
    EXPECT_EQ(S(second->GetDescription()), "Do two");

    // Choosing the second trophy shows its texts.
    screen->OnComponentEvent(cTrophyIconComponent::EventSelected, 1);
    // One frame lets the selection reach the icons and the two text fields.
    m_Driver->frame();
    EXPECT_EQ(screen->GetSelectedIcon(), second);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(first->IsSelected());
    EXPECT_EQ(S(screen->GetNameText()->GetText()), "Three two");
    EXPECT_EQ(S(screen->GetDescriptionText()->GetText()), "Do two");
}

TEST_F(TrophyScreenTest, StepsWithin45FramesChangeTheTrophiesOnce45FramesAfterTheLast)
{
    cTrophyScreen* screen = Show("Trophies");
    ASSERT_NE(screen, nullptr);
    // Longer than the 45 frames of a table change, so a countdown set off by opening would have
    // ended and shown itself by now.
    m_Driver->frames(60);
    ASSERT_EQ(ShownTrophies(screen), (std::vector<int>{30, 31, 32}));
    ASSERT_EQ(screen->GetChangeState(), cTrophyScreen::eChange_Shown) << "the switch's own first report is no change";

    // The steps come 20 frames apart and each starts the 45 frames again. At the first check below
    // 20 + 20 + 44 = 84 frames have passed since the first step, but 44 since the last, so the old
    // trophies still stand.
    Step(screen, kTable + 4);
    m_Driver->frames(20);
    Step(screen, kTable + 5);
    m_Driver->frames(20);
    Step(screen, kTable + 1);
    m_Driver->frames(44);
    EXPECT_EQ(screen->GetChangeState(), cTrophyScreen::eChange_Shown);
    EXPECT_EQ(ShownTrophies(screen), (std::vector<int>{30, 31, 32}));
    m_Driver->frame();
    EXPECT_NE(screen->GetChangeState(), cTrophyScreen::eChange_Shown) << "45 frames after the last step";
    // The new table's skin is asked for when the change begins, before its trophies are shown.
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), kTable + 1);
    Settle(screen);
    // Table 101 has the single trophy 10 on icon 1. The tables 104 and 105 passed on the way leave
    // no trace.
    EXPECT_EQ(ShownTrophies(screen), (std::vector<int>{10}));
    EXPECT_EQ(ShownIcons(screen), (std::vector<int>{1}));

    // Leaving gives the menus the active table's skin again.
    m_Layer->Activate(Qv::PureString("Other"), 0);
    m_Driver->frames(60);
    // The active table is still 103, as stepping through the switch changes the table shown and
    // not the active one.
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), kTable + 3);

    // Shown again with 255 (an orientation change) the chosen table stays;
    // any other activation starts from the active table.
    screen = Show("Trophies", 255);
    // The null check comes first because Show can return null, and the shown trophies are read
    // from the result.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ShownTrophies(screen), (std::vector<int>{10}));
    // Leaves once more, so that the following activation with 0 is a fresh one and not a repeat on
    // an open screen.
    m_Layer->Activate(Qv::PureString("Other"), 0);
    m_Driver->frames(60);
    screen = Show("Trophies", 0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ShownTrophies(screen), (std::vector<int>{30, 31, 32}));
}

TEST_F(TrophyScreenTest, TheAnimatedChangeLetsTheIconsLeaveFirst)
{
    cTrophyScreen* screen = Show("Animated");
    ASSERT_NE(screen, nullptr);
    m_Driver->frames(60);
    ASSERT_EQ(screen->GetChangeState(), cTrophyScreen::eChange_Shown);
    // With the animated change the icons start to leave in the same call, where the plain change
    // would stay in the shown state for 45 frames.
    Step(screen, kTable + 5);
    EXPECT_EQ(screen->GetChangeState(), cTrophyScreen::eChange_Leaving) << "the icons leave at once";
    EXPECT_FALSE(screen->GetShownIcon(0)->IsActive());
    // 20 frames are enough for the icons to leave and too few for the countdown to end, so the
    // state in between can be seen.
    m_Driver->frames(20);
    EXPECT_EQ(screen->GetChangeState(), cTrophyScreen::eChange_Switching) << "then the countdown runs";
    // The state is no longer the shown one, so Settle really waits here for the countdown and the
    // new icons.
    Settle(screen);
    EXPECT_EQ(ShownTrophies(screen), (std::vector<int>{50, 51, 52, 53, 54}));
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), kTable + 5);
}

TEST_F(TrophyScreenTest, TheSocialGroupIsAnEntryOfTheSwitchWithItsTrophies)
{
    cTrophyScreen* screen = Show("Trophies");
    ASSERT_NE(screen, nullptr);
    auto* strip = dynamic_cast<cTableSwitchComponent*>(
        screen->GetComponentGroup()->GetComponent(cTrophyScreen::ComponentTableSwitch));
    ASSERT_NE(strip, nullptr);
    // Searches the entries by id and not by position, so the test does not depend on where the
    // switch puts the group.
    bool listed = false;
    for (const cTableSwitchComponent::sOption& option : strip->GetOptions())
        listed = listed || option.m_TableId == kGroup;
    EXPECT_TRUE(listed);

    Step(screen, kGroup);
    // Settle returns at once while the old trophies still count as shown, so the 45 frames have to
    // be drawn first to get the change going.
    m_Driver->frames(45);
    Settle(screen);
    // The group is no table, so it has no place in the catalogue, and -1 says so.
    EXPECT_EQ(screen->GetCatalogueIndex(), -1);
    EXPECT_EQ(ShownTrophies(screen), (std::vector<int>{701, 702}));
    // The group's two trophies use the same icons as a table with two.
    EXPECT_EQ(ShownIcons(screen), (std::vector<int>{3, 4}));
    const cTrophyIconComponent* first = screen->GetShownIcon(0);
    // The group's key is turned into capitals, from group_a_name to GROUP_A_NAME, while its
    // picture path is used as written.
    EXPECT_EQ(K(first->GetNameKey()), "GROUP_A_NAME");
    EXPECT_EQ(K(first->GetTexturePath()), "trophies/a.qvt");
    EXPECT_EQ(S(screen->GetNameText()->GetText()), "Group a");
    // Keys are cut at 64 bytes.
    EXPECT_EQ(K(screen->GetShownIcon(1)->GetNameKey()), std::string(64, 'K'));
}

TEST_F(TrophyScreenTest, AGroupsOwnPictureIsItsEntrysPicture)
{
    m_Picture = std::make_unique<cGUIQVTexture>();
    // A file that does not load shows the repository's missing texture.
    m_Picture->Create(Qv::PureString("/nonexistent/group.pxt"), true);
    ASSERT_NE(m_Picture->GetTexture(), nullptr);
    // Set before the screen is shown, so the group has its picture when the switch lists it. The
    // group gets a plain pointer, and the fixture goes on owning the picture.
    cZoruzozAchievementHandler::Get().m_SocialTrophyGroups[0].m_Picture = m_Picture.get();
    cTrophyScreen* screen = Show("Trophies");
    ASSERT_NE(screen, nullptr);
    auto* strip = dynamic_cast<cTableSwitchComponent*>(
        screen->GetComponentGroup()->GetComponent(cTrophyScreen::ComponentTableSwitch));
    ASSERT_NE(strip, nullptr);
    // Starts as null, so a group missing from the switch fails the comparison with the texture,
    // which was asserted not to be null.
    const Qv::PlaneTexture* shown = nullptr;
    for (const cTableSwitchComponent::sOption& option : strip->GetOptions())
        if (option.m_TableId == kGroup)
            shown = option.m_Texture;
    EXPECT_EQ(shown, m_Picture->GetTexture());
}

TEST_F(TrophyScreenTest, KeysMoveTheFocusBetweenTheStripAndTheTrophies)
{
    cTrophyScreen* screen = Show("Keys");
    ASSERT_NE(screen, nullptr);
    // The Keys entry opens with both flags set, the state from which the first case starts.
    EXPECT_TRUE(screen->GetRowFlag());
    EXPECT_TRUE(screen->AreTrophiesFocused());
    // A case gives the two flags before the key, the key's code, the flags expected after it, and
    // how many row moves the key must add.
    struct Case {
        bool row;
        bool trophies;
        Qv::u32 code;
        bool rowAfter;
        bool trophiesAfter;
        int moves;
    };
    // Codes 4 to 7 leave the row flag set and 28 to 31 leave it clear. Codes 4 and 30 take the
    // focus off the trophies, 7 and 31 put it there, all without a row move. Codes 5, 6, 28 and 29
    // add one move and flip the trophy flag if the row flag changed: 5 from row clear and trophies
    // focused gives row set and trophies not focused.
    const Case cases[] = {
        {true, true, 4, true, false, 0},   {false, true, 4, true, false, 0},  {true, false, 7, true, true, 0},
        {true, true, 30, false, false, 0}, {false, false, 31, false, true, 0}, {true, true, 5, true, true, 1},
        {false, true, 5, true, false, 1},  {false, false, 6, true, true, 1},  {true, true, 29, false, false, 1},
        {false, true, 29, false, true, 1}, {true, false, 28, false, true, 1}, {false, false, 28, false, false, 1},
    };
    for (const Case& c : cases) {
        // The flags are set directly for each case, so no case depends on the result of the one
        // before.
        screen->SetFocusFlagsForTest(c.row, c.trophies);
        // The counter runs on through all cases, so the check below compares the difference and
        // not the total.
        const int moves = screen->GetRowMoves();
        GUI::sButtonEventData event;
        event.m_Button = c.code;
        EXPECT_TRUE(screen->OnButtonEvent(event)) << c.code;
        EXPECT_EQ(screen->GetRowFlag(), c.rowAfter) << c.code << " from " << c.row << c.trophies;
        EXPECT_EQ(screen->AreTrophiesFocused(), c.trophiesAfter) << c.code << " from " << c.row << c.trophies;
        EXPECT_EQ(screen->GetRowMoves() - moves, c.moves) << c.code;
    }
    GUI::sButtonEventData other;
    // A code outside the eight handled ones is not taken, so the screen reports it as unhandled.
    other.m_Button = 1;
    EXPECT_FALSE(screen->OnButtonEvent(other));

    // With the focus moving through the layout the screen takes no key.
    m_Layer->Activate(Qv::PureString("Trophies"), 0);
    // Gives the Keys entry time to leave and the Trophies entry time to open before its handler is
    // fetched.
    m_Driver->frames(60);
    cTrophyScreen* layout = Show("Trophies");
    ASSERT_NE(layout, nullptr);
    GUI::sButtonEventData down;
    // The same code that the Keys entry took above; the Trophies entry does not set
    // UseFocusToSwitch to 0 and so returns false for it.
    down.m_Button = 4;
    EXPECT_FALSE(layout->OnButtonEvent(down));
}
