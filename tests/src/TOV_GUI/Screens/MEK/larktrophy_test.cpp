// The product's trophy screen on the program's own movie
// ("trophy_list_screen.cfg") over a trophy list of three groups of these
// tests: every trophy in the list's order with the unlocked text and the
// picture only once unlocked, the list taken again at each activation,
// the slots past the last trophy keeping what they showed, an empty list,
// buttons 30 and 31 and the menu's up and down wherever the focus is, the
// GUI skin on leaving, a movie
// without row slots, and the program's bindings of "TrophyScreen".
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "achievement_handler.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/LarkTrophyIconComponent.h"
#include "TOV_GUI/Screens/MEK/LarkTrophyScreen.h"
#include "base/memoryinputstream.h"
#include "TOV_GUI/gui_skin.h"
#include "producttestkit.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace larktrophytest {

// The two tables of these tests are 100 and 101. SetUp makes 101 the active one, which leaves 100
// as the other table for the skin test.
constexpr int kTable = 100;

// A file that cannot be opened gives an empty text and no error, so it shows up later, where a
// test looks for something in it.
std::string SourceText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The search goes on behind the text just put in, so a replacement that contains the searched text
// is not replaced again. The searched text must have at least one character.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each unit is cut down to a char, which is enough for the plain ASCII texts below.
std::string Ascii(const Qv::Ucs2& text)
{
    std::string s;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        s += static_cast<char>(text.units()[i]);
    return s;
}

// "Main" is only a place to come from and go back to, since the trophy screen takes its list at
// each activation. "NoSlots" has the same handler on the movie whose slots are renamed in
// Packages.
const char* const kMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  Main = { Movie = trophy_list_screen.cfg Handler = { Class = cDelayedActivationScreen } }
  TrophyScreen = { Movie = trophy_list_screen.cfg Handler = { Class = cLarkTrophyScreen } }
  NoSlots = { Movie = trophy_noslots.cfg Handler = { Class = cLarkTrophyScreen } }
}
)";

// B1 and B2 have no unlocked text here, matching group B, whose trophies name their description
// key twice.
const char* const kTexts = "<UTF-8>\n"
                           "[A1_N]{One}\n[A1_D]{Do one}\n[A1_U]{Did one}\n"
                           "[A2_N]{Two}\n[A2_D]{Do two}\n[A2_U]{Did two}\n"
                           "[B1_N]{Three}\n[B1_D]{Do three}\n"
                           "[B2_N]{Four}\n[B2_D]{Do four}\n"
                           "[C1_N]{Five}\n[C1_D]{Do five}\n[C1_U]{Did five}\n"
                           "[C2_N]{Six}\n[C2_D]{Do six}\n[C2_U]{Did six}\n"
                           "[C3_N]{Seven}\n[C3_D]{Do seven}\n[C3_U]{Did seven}\n";

// Three groups; group B's trophies have no unlocked text, so the list
// carries their description key in its place (as the achievements service
// fills it). Pictures are preloaded GUI pictures of the program.
void ThreeGroups()
{
    auto& groups = cZoruzozAchievementHandler::Get().m_SocialTrophyGroups;
    groups.clear();
    cZoruzozAchievementHandler::sSocialTrophyGroup a;
    a.m_Id = 1;
    // Each trophy has its ID, the keys of its name, description and unlocked text, and its
    // picture. The pictures of 101 and 102 differ, so a test can tell which trophy a slot's
    // picture belongs to.
    a.m_Trophies = {{101, "A1_N", "A1_D", "A1_U", "icon_kor.qvt"}, {102, "A2_N", "A2_D", "A2_U", "icon_hol.qvt"}};
    cZoruzozAchievementHandler::sSocialTrophyGroup b;
    b.m_Id = 2;
    b.m_Trophies = {{201, "B1_N", "B1_D", "B1_D", "icon_cnd.qvt"}, {202, "B2_N", "B2_D", "B2_D", "icon_cnd.qvt"}};
    cZoruzozAchievementHandler::sSocialTrophyGroup c;
    c.m_Id = 3;
    c.m_Trophies = {{301, "C1_N", "C1_D", "C1_U", "icon_kor.qvt"},
                    {302, "C2_N", "C2_D", "C2_U", "icon_kor.qvt"},
                    {303, "C3_N", "C3_D", "C3_U", "icon_kor.qvt"}};
    groups = {a, b, c};
}

// Runs the trophy screen inside a real screen layer: Start brings up the menu on "Main", Show and
// Leave go to the trophy screen and back, and the static helpers read what its row slots show.
// SetUp prepares only data, so a test can unlock or remove trophies before Start.
class LarkTrophyTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        // Built at the first call and kept for the rest of the program, because collecting and
        // writing the packages once is enough for all tests here. Nothing changes them afterwards.
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            const std::string movie = SourceText(std::string(ZZ_GUI_SOURCE_DIR) + "configs/trophy_list_screen.cfg");
            p->config["trophy_list_screen.cfg"] = movie;
            // The same movie with its slot nodes under another name, so that the screen finds no
            // rows in it while everything else stays as in the program.
            p->config["trophy_noslots.cfg"] = Replaced(movie, "Trophy0", "Slot0");
            p->config["lark_trophy_menu.cfg"] = kMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        // The table list is global, so it is emptied before the two tables of this test go in; the
        // holder's Init comes after they are added.
        eraseTableInfo(tableInfo);
        for (int n = 0; n < 2; ++n) {
            TableInfo info;
            info.contextId = kTable + n;
            // The two tables differ in their GUI index, which is what lets the skin test tell
            // their skins apart.
            info.guiIndex = n;
            info.appVersion = 60;
            info.shortName = Qv::String(Qv::PureString(n == 0 ? "T0" : "T1"));
            info.rootPath = Qv::String(Qv::PureString(n == 0 ? "/tables/t0/" : "/tables/t1/"));
            tableInfo.add(info);
        }
        gTableInfoHolder.Init();
        gActiveTableID = kTable + 1;
        // Forgets which trophies were unlocked in an earlier test; the groups are filled after it.
        cZoruzozAchievementHandler::Get().Reset();
        ThreeGroups();
        Qv::MemoryInputStream stream(kTexts, Qv::s32(std::strlen(kTexts)));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        // The global pointer is lent to m_Strings for the test and put back in TearDown, before
        // that member is destroyed.
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
    }
    void Start()
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is kept and asserted only after the driver has been given the menu.
        const bool created = menu->CreateFrom(Qv::PureString("lark_trophy_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Layer->Activate(Qv::PureString("Main"), 0);
        ASSERT_TRUE(Until("Main"));
    }
    void TearDown() override
    {
        // The driver goes first, while the strings, trophies and tables that its screens use are
        // still there.
        m_Driver.reset();
        StringTable::sInstance = m_SavedStrings;
        cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.clear();
        cZoruzozAchievementHandler::Get().Reset();
        eraseTableInfo(tableInfo);
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gActiveTableID = -1;
    }
    // Runs up to 200 frames until the named screen is both the current one and active. Being
    // current alone is not enough, since a screen on its way in is not active yet.
    bool Until(const char* name)
    {
        for (int i = 0; i < 200; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    // Goes to a screen and returns its handler, or null when the screen does not become active or
    // its handler is of another class. Later visits return the same object, which the tests check,
    // so what a slot keeps between visits can be observed.
    cLarkTrophyScreen* Show(const char* name = "TrophyScreen")
    {
        m_Layer->NavForward(Qv::PureString(name), 0, 0);
        if (!Until(name))
            return nullptr;
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<cLarkTrophyScreen*>(screen->GetHandler()) : nullptr;
    }
    // The deactivation code is handed through to the screen being left; the skin test uses it to
    // leave as for an orientation change.
    bool Leave(unsigned int deactivation = 0)
    {
        m_Layer->NavBack(1, 0, deactivation);
        return Until("Main");
    }
    static cAchiRowDefaultRow* Row(cLarkTrophyScreen* screen, int slot)
    {
        // Slot 0 is the spare row above the window, so the visible rows begin at 1.
        return dynamic_cast<cAchiRowDefaultRow*>(screen->GetData()->GetRow(slot));
    }
    // The names the visible slots (1 to 3) show.
    static std::vector<std::string> VisibleNames(cLarkTrophyScreen* screen)
    {
        std::vector<std::string> names;
        for (int slot = 1; slot <= 3; ++slot)
            names.push_back(Ascii(Row(screen, slot)->GetShown().name));
        return names;
    }
    static cGUIQVTexture* IconOf(cLarkTrophyScreen* screen, int slot)
    {
        // Null when the slot's icon is not a plane node. Expected pictures are therefore first
        // checked to exist, as two nulls would compare equal.
        cGUIQVPlaneNode* plane = Row(screen, slot)->m_Icon.AsPlane();
        return plane ? plane->GetCurrentTexture() : nullptr;
    }
    static bool ShowsDefaultIcon(cLarkTrophyScreen* screen, int slot)
    {
        cGUIQVPlaneNode* plane = Row(screen, slot)->m_Icon.AsPlane();
        return plane && plane->GetTextureState() == cGUIQVPlaneNode::eTexture_Default;
    }

    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
};

} // namespace larktrophytest

using namespace larktrophytest;

TEST_F(LarkTrophyTest, EveryTrophyInListOrderWithTheUnlockedTextAndPictureOnlyOnceUnlocked)
{
    // 101 has an unlocked text of its own, while 201 has only its description, so for 201 nothing
    // but the picture can show that it is unlocked. Both are set before Start and are there at the
    // first activation.
    cZoruzozAchievementHandler::Get().SetUnlocked(101);
    cZoruzozAchievementHandler::Get().SetUnlocked(201);
    Start();
    cLarkTrophyScreen* screen = Show();
    ASSERT_NE(screen, nullptr);
    // Three visible rows and one spare at each end, slots 0 and 4, which the animated list needs
    // while it scrolls.
    ASSERT_EQ(screen->GetData()->GetRowCount(), 5);
    std::vector<std::string> shown;
    // Name, description and picture are joined into one text for each entry, so one comparison
    // covers the order and the contents. A locked trophy ends in a bar with nothing behind it, as
    // it gets no picture.
    for (const cAchiDataEntry& entry : screen->GetData()->GetEntries())
        shown.push_back(Ascii(entry.name) + "|" + Ascii(entry.description) + "|" +
                        std::string(entry.icon.chars(), size_t(entry.icon.length())));
    EXPECT_EQ(shown, (std::vector<std::string>{"One|Did one|icon_kor.qvt", "Two|Do two|", "Three|Do three|icon_cnd.qvt",
                                               "Four|Do four|", "Five|Do five|", "Six|Do six|", "Seven|Do seven|"}));
    // The slot above the window is the animated list's spare: nothing for it.
    EXPECT_EQ(VisibleNames(screen), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_TRUE(Row(screen, 0)->GetShown().name.isEmpty());
    // Without this check the next comparison would also pass if both sides were null.
    ASSERT_NE(InfoPaneParts::PreloadedPicture(Qv::PureString("icon_kor.qvt")), nullptr);
    EXPECT_EQ(IconOf(screen, 1), InfoPaneParts::PreloadedPicture(Qv::PureString("icon_kor.qvt")));
    EXPECT_TRUE(ShowsDefaultIcon(screen, 2));
    EXPECT_FALSE(ShowsDefaultIcon(screen, 1));
    EXPECT_EQ(IconOf(screen, 3), InfoPaneParts::PreloadedPicture(Qv::PureString("icon_cnd.qvt")));

    // Unlocked while the screen stands: shown at the next visit.
    cZoruzozAchievementHandler::Get().SetUnlocked(102);
    m_Driver->frames(5);
    // The slot still shows the locked text five frames after the unlocking, because the list was
    // taken at activation and is not refreshed while the screen stands.
    EXPECT_EQ(Ascii(Row(screen, 2)->GetShown().description), "Do two");
    ASSERT_TRUE(Leave());
    ASSERT_EQ(Show(), screen);
    m_Driver->frames(5);
    EXPECT_EQ(Ascii(Row(screen, 2)->GetShown().description), "Did two");
    EXPECT_EQ(IconOf(screen, 2), InfoPaneParts::PreloadedPicture(Qv::PureString("icon_hol.qvt")));
}

TEST_F(LarkTrophyTest, SlotsPastTheLastTrophyKeepWhatTheyShowedAndAnEmptyListFillsNone)
{
    // Cleared before Start, so the first visit already meets an empty list and no slot has shown a
    // trophy before.
    cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.clear();
    Start();
    cLarkTrophyScreen* screen = Show();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetData()->GetDataSize(), 0);
    // All slots are looked at here, the spare ones included; a slot that was never filled has an
    // empty name.
    for (int slot = 0; slot < screen->GetData()->GetRowCount(); ++slot)
        EXPECT_TRUE(Row(screen, slot)->GetShown().name.isEmpty()) << slot;

    ASSERT_TRUE(Leave());
    ThreeGroups();
    ASSERT_EQ(Show(), screen);
    m_Driver->frames(5);
    ASSERT_EQ(VisibleNames(screen), (std::vector<std::string>{"One", "Two", "Three"}));

    // One group of one trophy: the first slot takes it, the others keep
    // the trophies of the visit before.
    ASSERT_TRUE(Leave());
    auto& groups = cZoruzozAchievementHandler::Get().m_SocialTrophyGroups;
    // Leaves one trophy and gives it the name of another, so the new name in slot 1 proves that
    // this slot was filled again and did not just keep "One".
    groups.resize(1);
    groups[0].m_Trophies.resize(1);
    groups[0].m_Trophies[0].m_NameKey = "C3_N";
    ASSERT_EQ(Show(), screen);
    m_Driver->frames(5);
    EXPECT_EQ(screen->GetData()->GetDataSize(), 1);
    // Slots 2 and 3 have no entry in a list of one, so they are not touched and still hold the
    // names of the last visit.
    EXPECT_EQ(VisibleNames(screen), (std::vector<std::string>{"Seven", "Two", "Three"}));
}

TEST_F(LarkTrophyTest, ButtonsThirtyAndThirtyOneScrollWhereverTheFocusIsButNotWhileHeld)
{
    Start();
    cLarkTrophyScreen* screen = Show();
    ASSERT_NE(screen, nullptr);
    cGUIListBox* list = screen->GetListBox();
    ASSERT_NE(list, nullptr);
    // Takes the focus off the list, so the buttons can only work through the screen's own
    // handling.
    list->OnFocusLost();
    // Returns whether the screen took the button. The 40 frames let the list's scroll run out
    // before the selection is read or the next button comes.
    auto press = [&](Qv::u32 code, Qv::s16 type) {
        GUI::sButtonEventData event;
        event.m_Button = code;
        event.m_Type = type;
        const bool taken = screen->OnButtonEvent(event);
        m_Driver->frames(40);
        return taken;
    };
    // The checks count from wherever the selection stands at the start: one further for a press,
    // another one for a repeat, then one back.
    const int first = list->GetSelectedItem();
    EXPECT_TRUE(press(cLarkTrophyScreen::ButtonNextRow, GUI::sButtonEventData::Pressed));
    EXPECT_EQ(list->GetSelectedItem(), first + 1);
    EXPECT_TRUE(press(cLarkTrophyScreen::ButtonNextRow, GUI::sButtonEventData::Repeat));
    EXPECT_EQ(list->GetSelectedItem(), first + 2);
    // A button that is held sends this event besides its repeats. It is left alone, otherwise one
    // long press would move the list twice over.
    EXPECT_FALSE(press(cLarkTrophyScreen::ButtonNextRow, GUI::sButtonEventData::Held));
    EXPECT_EQ(list->GetSelectedItem(), first + 2);
    EXPECT_TRUE(press(cLarkTrophyScreen::ButtonPrevRow, GUI::sButtonEventData::Pressed));
    EXPECT_EQ(list->GetSelectedItem(), first + 1);
    EXPECT_FALSE(press(cLarkTrophyScreen::ButtonPrevRow, GUI::sButtonEventData::Held));
    EXPECT_FALSE(press(2, GUI::sButtonEventData::Pressed)) << "other buttons are the base's";
    EXPECT_EQ(list->GetSelectedItem(), first + 1);
}

// A keyboard player: the arrow keys reach the layer as the menu's up and
// down, wherever the focus is. Seven trophies through three rows: four
// presses of Down show the last three, the fifth is left to the navigation;
// Up comes back a row at a time.
TEST_F(LarkTrophyTest, TheMenusUpAndDownScrollTheListARowAPressAndAreTheNavigationsAtItsEnds)
{
    Start();
    cLarkTrophyScreen* screen = Show();
    ASSERT_NE(screen, nullptr);
    cGUIListBox* list = screen->GetListBox();
    ASSERT_NE(list, nullptr);
    // As in the test before, the keys must not depend on the list having the focus.
    list->OnFocusLost();
    auto key = [&](Qv::u32 code, Qv::s16 type = GUI::sButtonEventData::Pressed) {
        GUI::sButtonEventData event;
        event.m_Button = code;
        event.m_Type = type;
        const bool taken = screen->OnButtonEvent(event);
        m_Driver->frames(40);
        return taken;
    };
    // Seven trophies through three rows give 7 - 3 + 1 = 5 windows, so four steps lead from the
    // first to the last.
    const std::vector<std::vector<std::string>> windows = {{"One", "Two", "Three"},   {"Two", "Three", "Four"},
                                                           {"Three", "Four", "Five"}, {"Four", "Five", "Six"},
                                                           {"Five", "Six", "Seven"}};
    EXPECT_EQ(VisibleNames(screen), windows[0]);
    for (size_t step = 1; step < windows.size(); ++step) {
        SCOPED_TRACE(step);
        // The second step is sent as a repeat, so a key kept down scrolls the same way as single
        // presses do.
        EXPECT_TRUE(key(cLarkTrophyScreen::ButtonMenuDown, step == 2 ? GUI::sButtonEventData::Repeat
                                                                     : GUI::sButtonEventData::Pressed));
        // The top entry's number equals the steps made so far, since each press moves the window
        // by exactly one row.
        EXPECT_EQ(list->GetTop(), int(step));
        EXPECT_EQ(VisibleNames(screen), windows[step]);
    }
    EXPECT_FALSE(key(cLarkTrophyScreen::ButtonMenuDown, GUI::sButtonEventData::Held));
    // The top stands at 4 and cannot go further. The screen refuses the press, which leaves it to
    // the navigation, and the window stays as it is.
    EXPECT_FALSE(key(cLarkTrophyScreen::ButtonMenuDown)) << "at the end the navigation takes it";
    EXPECT_EQ(VisibleNames(screen), windows.back());
    EXPECT_TRUE(key(cLarkTrophyScreen::ButtonMenuUp));
    EXPECT_EQ(VisibleNames(screen), windows[3]);
    // Drag and buttons 30 and 31 go on working after the keys.
    EXPECT_TRUE(key(cLarkTrophyScreen::ButtonPrevRow));
    EXPECT_TRUE(key(cLarkTrophyScreen::ButtonPrevRow));
    // Up brought the top from 4 to 3, and the two presses of button 30 brought it to 1. Keys and
    // buttons move the same window.
    EXPECT_EQ(list->GetTop(), 1);
    EXPECT_TRUE(key(cLarkTrophyScreen::ButtonMenuUp));
    EXPECT_EQ(VisibleNames(screen), windows[0]);
    EXPECT_FALSE(key(cLarkTrophyScreen::ButtonMenuUp)) << "at the top the navigation takes it";

    // Through the layer, the way the keys come.
    auto layerKey = [&](Qv::u32 code) {
        GUI::sButtonEventData event;
        event.m_Button = code;
        event.m_Type = GUI::sButtonEventData::Pressed;
        m_Layer->OnButtonEvent(event);
        m_Driver->frames(40);
    };
    // One press more than the list needs: four reach the last window from the top, and the fifth
    // must neither scroll nor leave the screen.
    for (int n = 0; n < 5; ++n)
        layerKey(cLarkTrophyScreen::ButtonMenuDown);
    EXPECT_EQ(VisibleNames(screen), windows.back());
    // One row up after the extra press shows that the fifth press was not counted somewhere and
    // has not to be undone first.
    layerKey(cLarkTrophyScreen::ButtonMenuUp);
    EXPECT_EQ(VisibleNames(screen), windows[3]);
}

TEST_F(LarkTrophyTest, LeavingReappliesTheActiveTablesSkinExceptForAnOrientationChange)
{
    Start();
    // 255 is the code of an orientation change; 0 and 3 stand for any other way of leaving.
    for (unsigned int code : {0u, 255u, 3u}) {
        SCOPED_TRACE(code);
        ASSERT_NE(Show(), nullptr);
        // Requests the skin of table 100 although table 101 is active, so that a reapplied skin
        // can be seen as a change.
        ActivateGUISkin(kTable);
        ASSERT_EQ(gGUISkinHandler.GetRequestedSkin(), guiSkinIdOfTable(kTable));
        // If both tables had the same skin, the last check would pass whatever the screen did.
        ASSERT_NE(guiSkinIdOfTable(kTable), guiSkinIdOfTable(kTable + 1));
        ASSERT_TRUE(Leave(code));
        // After code 255 the skin of table 100 is still requested; after 0 and 3 it is back to
        // that of the active table 101.
        EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), guiSkinIdOfTable(code == 255 ? kTable : kTable + 1));
    }
}

TEST_F(LarkTrophyTest, AMovieWithoutTrophyOneHasNoRowSlots)
{
    Start();
    cLarkTrophyScreen* screen = Show("NoSlots");
    ASSERT_NE(screen, nullptr);
    // Without the first slot the screen collects no rows at all. The trophies are still taken, all
    // seven, because filling the list does not depend on there being slots to show it.
    EXPECT_EQ(screen->GetData()->GetRowCount(), 0);
    EXPECT_EQ(screen->GetData()->GetDataSize(), 7);
}

TEST(LarkTrophyIcon, IsRegisteredAsAButtonAndShowsNoTrophyUnassigned)
{
    // The class is looked up by the name under which a movie's configuration would ask for it.
    cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cLarkTrophyIconComponent"));
    ASSERT_NE(rti, nullptr);
    // Built alone, without a movie or a GUI. Group and index stay at -1 until a trophy is
    // assigned, which no real index can be.
    cLarkTrophyIconComponent icon;
    EXPECT_EQ(icon.GetGroupId(), -1);
    EXPECT_EQ(icon.GetIndex(), -1);
}

// The program's main menu and pause menu bind "TrophyScreen" to this
// screen on its movie.
TEST(LarkTrophyBinding, TheProgramsMenusBindTrophyScreenToTheList)
{
    for (const char* file : {"main_menu.cfg", "pause_menu.cfg"}) {
        SCOPED_TRACE(file);
        // Reads the menus from the program's source directory, not from the test's own packages,
        // so a changed binding in the program is noticed here.
        const std::string text = SourceText(std::string(ZZ_GUI_SOURCE_DIR) + "configs/" + file);
        const size_t at = text.find("Screens.TrophyScreen = {");
        ASSERT_NE(at, std::string::npos);
        // Cuts the text at the first "} }" behind the binding's start. The movie and the class
        // must then stand in this binding, and those of another screen further down the file
        // cannot satisfy the checks.
        const std::string binding = text.substr(at, text.find("} }", at) - at);
        EXPECT_NE(binding.find("Movie = trophy_list_screen.cfg"), std::string::npos) << binding;
        EXPECT_NE(binding.find("Class = cLarkTrophyScreen"), std::string::npos) << binding;
    }
}
