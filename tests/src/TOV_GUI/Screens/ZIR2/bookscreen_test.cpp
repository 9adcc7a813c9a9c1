// The paged help book: the page list a key base finds in a string table
// (chapters, pictures, right-to-left order, the chapter limit, cut keys),
// the page strip's switch (options, a drag, the page sound, wrapping, page
// ratios), the picture frame's repeated request, and the screen on the
// program's sample book movie (one page, the automatic navigation's keys,
// the return after a rotation and the about page).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/RenderableTextObject.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Components/IndicatorComponents.h"
#include "TOV_GUI/Screens/ZIR2/BookPaneDialSwitch.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "support/callrecord.h"
#include "render/effectmaterial.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "scene/transformablekinds.h"
#include "applet.h"
#include "base/memoryinputstream.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/online/fakeonlineservices.h"
#include "../screentestkit.h"

// A table guide's book: no picture, and page changes are reported.
class cTestGuideBook : public cBookScreen {
    RTI_DECLARE_CLASS(cTestGuideBook)
public:
    // The flag is set in the constructor, so it already holds when the movie is built and the
    // first page is activated.
    cTestGuideBook() { m_Guide = true; }
};
RTI_DEFINE_CLASS(cTestGuideBook)
void cTestGuideBook::InitClass(cClassRTIBase* rti, cTestGuideBook* p) { rti->AddParent<cBookScreen>(p); }

// A page indicator that keeps what it is told.
class cRecordingIndicator : public cBasicGUIComponent {
    // The class does not derive from cIndicatorInterface. Its m_Interface member stands between
    // the interface and these plain methods, and the cast function registered below hands that
    // member out. The book can therefore use it through the interface, while a test reads the
    // stored fields directly.
    RTI_DECLARE_CLASS(cRecordingIndicator)
public:
    cRecordingIndicator() : m_Interface(this) {}
    void Activate() override { m_Flags |= FlagActive; }
    void Deactivate() override { m_Flags &= ~FlagActive; }
    void Deactivated() override { m_Flags &= ~FlagActive; }
    void SetupNodes() override {}
    void SetSize(Qv::u8 value) { size = value; }
    void SetLoading(bool) {}
    void SetSelected(Qv::s8 value) { selected = value; }
    // Besides the last position and range, the calls are counted, so a test can tell a position
    // reported repeatedly during a turn from one reported just at its end.
    void SetPosition(float value, float of)
    {
        position = value;
        range = of;
        ++positions;
    }
    void OnScrollFinished() {}
    void SetSizeLimit(float value) { limit = value; }

    tIndicatorInterface<cRecordingIndicator> m_Interface;
    // The starting values are ones a real page strip would not send, such as a size of -1 or a
    // selection of -2, so a field that was never told anything stands out in a failed comparison.
    int size = -1;
    int selected = -2;
    float position = -1.0f;
    float range = -1.0f;
    int positions = 0;
    float limit = -1.0f;
};
namespace {
// An empty pointer stays empty. Otherwise the static cast relies on the object being a
// cRecordingIndicator, which holds because the function is registered for that class alone. The
// returned pointer refers to a member of the object, so it must not outlive it.
cObjectPtr CastToRecordingIndicator(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    return cObjectPtr(&static_cast<cRecordingIndicator*>(object.m_Object)->m_Interface, &cIndicatorInterface::s_ClassRTI);
}
} // namespace
RTI_DEFINE_CLASS(cRecordingIndicator)
void cRecordingIndicator::InitClass(cClassRTIBase* rti, cRecordingIndicator* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    // This entry is what lets a lookup for cIndicatorInterface succeed on the class; the parent
    // line above covers just the component side.
    rti->AddInterface(new cInterfaceDefinitionBase(cIndicatorInterface::s_ClassRTI, &CastToRecordingIndicator,
                                                   cClassRTIBase::MemberOffset(p)));
}

namespace {

using zzscreens::FillTable;
using zzscreens::S;
using zzscreens::SourceConfig;

// Builds string table source in which each key's text names the key: "B_01_1" becomes
// "[B_01_1]{B_01_1 text}" and a line end. An empty list gives an empty table.
std::string Keys(const std::vector<std::string>& keys)
{
    std::string entries;
    for (const std::string& key : keys)
        entries += "[" + key + "]{" + key + " text}\n";
    return entries;
}

// Code units from 128 up become '?', one for each unit, so the result suits comparisons of plain
// ASCII texts and keeps the length of the input.
std::string U8(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += text.units()[i] < 128 ? char(text.units()[i]) : '?';
    return out;
}

// ---------------------------------------------------------------------------
// The page list

struct BookCase {
    const char* name;
    std::vector<std::string> keys;
    const char* keyBase;
    bool rightToLeft;
    // Per page: header key, text key, picture.
    std::vector<std::vector<std::string>> pages;
};

TEST(BookInfo, PagesFromTheKeyPattern)
{
    // Two chapters, the first with two pages and the second with one, make three pages. Several
    // cases reuse this list so that they differ only in reading direction.
    const std::vector<std::string> general = {"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_1", "HTP_GENERAL_01_2",
                                              "HTP_GENERAL_02_HEAD", "HTP_GENERAL_02_1"};
    // Two of the cases show what ends the search. Without HTP_GENERAL_01_1 the first chapter gives
    // no page, even though its page 2 exists, but the search goes on to chapter 2. Without
    // HTP_GENERAL_01_HEAD the search stops at once, and the complete second chapter is not found.
    // Right to left turns the whole list round, pages within a chapter included.
    const BookCase cases[] = {
        {"two chapters",
         general,
         "HTP_GENERAL",
         false,
         {{"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_1", "htp_general_01.qvt"},
          {"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_2", "htp_general_01.qvt"},
          {"HTP_GENERAL_02_HEAD", "HTP_GENERAL_02_1", "htp_general_02.qvt"}}},
        {"a chapter without its first page",
         {"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_2", "HTP_GENERAL_02_HEAD", "HTP_GENERAL_02_1"},
         "HTP_GENERAL",
         false,
         {{"HTP_GENERAL_02_HEAD", "HTP_GENERAL_02_1", "htp_general_02.qvt"}}},
        {"no first header", {"HTP_GENERAL_01_1", "HTP_GENERAL_02_HEAD", "HTP_GENERAL_02_1"}, "HTP_GENERAL", false, {}},
        {"right to left",
         general,
         "HTP_GENERAL",
         true,
         {{"HTP_GENERAL_02_HEAD", "HTP_GENERAL_02_1", "htp_general_02.qvt"},
          {"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_2", "htp_general_01.qvt"},
          {"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_1", "htp_general_01.qvt"}}},
        {"one page right to left",
         {"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_1"},
         "HTP_GENERAL",
         true,
         {{"HTP_GENERAL_01_HEAD", "HTP_GENERAL_01_1", "htp_general_01.qvt"}}},
        {"lower case kept in the keys", {"Guide_01_HEAD", "Guide_01_1"}, "Guide", false,
         {{"Guide_01_HEAD", "Guide_01_1", "guide_01.qvt"}}},
        // A picture name must stay a plain name in the picture folder.
        {"a key base that leaves the folder", {"../UP_01_HEAD", "../UP_01_1"}, "../UP", false,
         {{"../UP_01_HEAD", "../UP_01_1", ""}}},
        {"a key base naming a package member", {"A|B_01_HEAD", "A|B_01_1"}, "A|B", false,
         {{"A|B_01_HEAD", "A|B_01_1", ""}}},
    };
    // The reading direction is a global setting that other tests also see, so it is saved here and
    // put back after the cases.
    const bool saved = DevConfig.rightToLeftText;
    for (const BookCase& c : cases) {
        StringTable table;
        FillTable(table, Keys(c.keys));
        // The direction must be set before Create, because the order of the pages is settled while
        // the list is built.
        DevConfig.rightToLeftText = c.rightToLeft;
        BookInfo book;
        // A page number other than the default shows that Create leaves the current page alone,
        // even in the case that ends with no pages.
        book.m_CurrentPage = 1;
        book.Create(Qv::PureString("gui_cfg.qvp|"), Qv::PureString("HOWTOPLAY"), Qv::PureString(c.keyBase), &table, 2,
                    3);
        ASSERT_EQ(book.GetPageCount(), int(c.pages.size())) << c.name;
        for (int i = 0; i < book.GetPageCount(); ++i) {
            EXPECT_EQ(S(book.GetPage(i).m_HeaderKey), c.pages[i][0]) << c.name << " " << i;
            EXPECT_EQ(S(book.GetPage(i).m_TextKey), c.pages[i][1]) << c.name << " " << i;
            // The picture name is the key base in lower case, the chapter number and ".qvt", so
            // pages of one chapter share it: both HTP_GENERAL_01_1 and HTP_GENERAL_01_2 give
            // htp_general_01.qvt. A base holding "../" or "|" leaves the name empty, but the page
            // itself stays in the list.
            EXPECT_EQ(S(book.GetPage(i).m_ImageName), c.pages[i][2]) << c.name << " " << i;
        }
        EXPECT_EQ(book.m_CurrentPage, 1) << c.name;
        EXPECT_EQ(S(book.m_ImagePrefix), "gui_cfg.qvp|");
        EXPECT_EQ(S(book.m_TitleKey), "HOWTOPLAY");
        EXPECT_EQ(book.m_Horizontal, 2);
        EXPECT_EQ(book.m_Vertical, 3);
    }
    DevConfig.rightToLeftText = saved;
}

TEST(BookInfo, ChaptersEndAfter255AndLongKeysAreCut)
{
    // Every chapter number a header could have: the book stops at 255.
    std::vector<std::string> keys;
    // Chapter numbers have at least two digits, so 1 gives B_01 and 100 gives B_100. The table
    // holds 256 complete chapters, one more than the book takes, so the limit and not a missing
    // key ends the search.
    for (int c = 1; c <= 256; ++c) {
        const std::string chapter = "B_" + std::string(c < 10 ? "0" : "") + std::to_string(c);
        keys.push_back(chapter + "_HEAD");
        keys.push_back(chapter + "_1");
    }
    StringTable table;
    FillTable(table, Keys(keys));
    BookInfo book;
    book.Create(Qv::PureString(""), Qv::PureString(""), Qv::PureString("B"), &table, 0, 0);
    ASSERT_EQ(book.GetPageCount(), 255);
    EXPECT_EQ(S(book.GetPage(0).m_TextKey), "B_01_1");
    // With one page to a chapter, page index 99 is chapter 100, the first whose number needs three
    // digits.
    EXPECT_EQ(S(book.GetPage(99).m_TextKey), "B_100_1");
    EXPECT_EQ(S(book.GetPage(254).m_HeaderKey), "B_255_HEAD");

    // Keys longer than their 64 bytes are cut, never written past; the
    // prefix is cut at 128 bytes. No table key matches a cut header.
    const std::string longBase(100, 'K');
    StringTable other;
    FillTable(other, Keys({longBase + "_01_HEAD", longBase + "_01_1"}));
    const std::string longPrefix(300, 'p');
    // The same book is filled again, so this also shows that Create drops the 255 pages of the
    // earlier call before it adds new ones.
    book.Create(Qv::PureString(longPrefix.c_str()), Qv::PureString(longBase.c_str()),
                Qv::PureString(longBase.c_str()), &other, 0, 0);
    EXPECT_EQ(book.GetPageCount(), 0);
    EXPECT_EQ(book.m_ImagePrefix.length(), BookInfo::PrefixCapacity);
    EXPECT_EQ(book.m_TitleKey.length(), BookInfo::KeyCapacity);
    // No table: no pages.
    book.Create(Qv::PureString(""), Qv::PureString(""), Qv::PureString("B"), nullptr, 0, 0);
    EXPECT_EQ(book.GetPageCount(), 0);
}

// ---------------------------------------------------------------------------
// The screen on the sample book movie

const char* const kBookMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  Book = { Movie = book_screen.cfg Handler = { Class = cBookScreen } }
  AutoNav = { Movie = book_screen.cfg Handler = { Class = cBookScreen UseAutoNav = 1 } }
  Half = { Movie = book_screen.cfg Handler = { Class = cBookScreen PageRatio = 0.5 } }
  Wide = { Movie = book_wide.cfg Handler = { Class = cBookScreen } }
  Portrait = { Movie = book_screen.cfg Handler = { Class = cBookScreen UseOrientationForImageName = 1 } }
  Guide = { Movie = book_screen.cfg Handler = { Class = cTestGuideBook } }
  BookScreen = { Movie = book_screen.cfg Handler = { Class = cBookScreen } }
  Indicated = { Movie = book_indicated.cfg Handler = { Class = cBookScreen Indicator = cRecordingIndicator
                IndicatorMinSize = 0.5 } }
  Whole = { Movie = book_whole.cfg Handler = { Class = cBookScreen MoveWholePage = 1 } }
  Qva = { Movie = book_qva.cfg Handler = { Class = cBookScreen DialSwitch = cBookPaneQVADialSwitch UseQVA = 1 } }
}
)";

// The key bases give books of different sizes. B has three chapters with 2, 2 and 1 pages, so five
// pages with indexes 0 to 4; S has one page; GAME_ABOUT has two chapters of one page each;
// HTP_GENERAL has the single page that the how-to-play entry finds. Many expected numbers below,
// such as the wrap from 4 to 0, depend on B having five pages.
const char* const kBookTexts = "[HOWTOPLAY]{How to play}\n"
                               "[USER_ID]{Version %n, user %n}\n"
                               "[NOT_AVAILABLE]{none}\n"
                               "[B_01_HEAD]{One}\n[B_01_1]{Page 1}\n[B_01_2]{Page 2}\n"
                               "[B_02_HEAD]{Two}\n[B_02_1]{Page 3}\n[B_02_2]{Page 4}\n"
                               "[B_03_HEAD]{Three}\n[B_03_1]{Page 5}\n"
                               "[S_01_HEAD]{Single}\n[S_01_1]{The only page}\n"
                               "[HTP_GENERAL_01_HEAD]{Flippers}\n[HTP_GENERAL_01_1]{Tap}\n"
                               "[GAME_ABOUT_01_HEAD]{About}\n[GAME_ABOUT_01_1]{Our game}\n[GAME_ABOUT_02_HEAD]{More}\n"
                               "[GAME_ABOUT_02_1]{The end}\n";

// The fixture builds its movies and configurations once and shares them among the tests, while
// each test gets its own string table, frame driver and layer. Tests usually call Open, turn pages
// through the switch, let the strip come to rest with Settle and then look at the book.
class BookScreenTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        // A static set up by a lambda runs once, at the first call, and later tests reuse the
        // written files. The object is deliberately kept until the process ends, so the reference
        // returned stays good for every test.
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            p->config["book_screen.cfg"] = SourceConfig("book_screen.cfg");
            // The same book with a strip 400 units wide.
            p->graphics["book_wide.qvm"] = zzgui::modelBytes(
                "rectangle HeaderRect 2.2 0.3 at 0.7 0.75 0.05\nrectangle SwitchRect 400 1.3 at 0.7 -0.1 0.05\n"
                "rectangle ClipRect 2.3 1.3 at 0.7 -0.1 0.03\nrectangle LeftRect 0.2 1.3 at -0.45 -0.1 0.06\n"
                "rectangle RightRect 0.2 1.3 at 1.85 -0.1 0.06\nnode ArrowLeftPos\nnode ArrowRightPos\n"
                "node dummy_list\nnode dummy_list_left at -400 0 0\nnode dummy_list_right at 400 0 0\n");
            std::string wide = p->config["book_screen.cfg"];
            const std::string panel = "File = book_panel.qvm";
            // The search text must be in the sample configuration. If it were not, find would give
            // npos and replace would throw, so a renamed panel stops the setup instead of quietly
            // testing the wrong movie. The replacement of the switch further down depends on its
            // text in the same way.
            wide.replace(wide.find(panel), panel.size(), "File = book_wide.qvm");
            p->config["book_wide.cfg"] = wide;
            // The same book on the movie-animation switch: two dummy pages
            // and five colour materials.
            std::string tint;
            // Each round adds a material and a small quad that uses it, tint1 on Q1 up to tint5 on
            // Q5. Separate materials are needed because the switch gives each one its own colour.
            for (int i = 1; i <= 5; ++i)
                tint += "material tint" + std::to_string(i) + " gui_tint.fx\nparam color float3 0 0 0\n"
                        "param alpha float 1\nparam saturation float 1\nquad Q" + std::to_string(i) + " tint" +
                        std::to_string(i) + " 0.1 0.1 at " + std::to_string(i) + " 3 0 rotate 90 0 0\n";
            p->graphics["book_qvadial.qvm"] = zzgui::modelBytes(
                tint + "node dummy_info_page01\nnode dummy_info_page02 at 2.3 0 0\n"
                       "rectangle SwitchRect 2.1 0.95 at 0 0 0.05\n");
            std::string qva = p->config["book_screen.cfg"];
            const std::string dial =
                "Switch = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = SwitchRect } }";
            std::string colours;
            // The node names ColorMat01 to ColorMat05 are tied to the quads Q1 to Q5 made above,
            // so both loops must keep the same count and numbering.
            for (int i = 1; i <= 5; ++i)
                colours += " ColorMat0" + std::to_string(i) + " = { Class = cGUIQVSpaceOwnerNode SpaceName = Q" +
                           std::to_string(i) + " }";
            qva.replace(qva.find(dial), dial.size(),
                        "Switch = { Class = cGUIQVModelNode File = book_qvadial.qvm PosDummy = dummy_list"
                        " Area = { Class = cGUIQVRectangleAreaNode Rectangle = SwitchRect }" +
                            colours + " }");
            p->config["book_qva.cfg"] = qva;
            // The same book with a header on each page.
            std::string whole = p->config["book_screen.cfg"];
            const std::string text = "Text = { Class = cGUIQVGroupNode";
            // The header goes in front of the text node, which moves the match just found about 90
            // characters on. The next search therefore starts 200 characters further; starting at
            // the old place would find the same node again and the loop would not end.
            for (size_t at = whole.find(text); at != std::string::npos; at = whole.find(text, at + 200))
                whole.insert(at, "Header = { Class = cGUIQVDynamicTextNode Rectangle = HeaderRect Font = gui_sans.fnt }\n"
                                 "      ");
            p->config["book_whole.cfg"] = whole;
            // The same book with a page indicator.
            std::string indicated = p->config["book_screen.cfg"];
            const std::string clip = "ClipArea = { Class = cGUIQVClipAreaNode Rectangle = ClipRect }";
            indicated.insert(indicated.find(clip) + clip.size(), "\n    Indicator = { Class = cGUIQVGroupNode }");
            p->config["book_indicated.cfg"] = indicated;
            // Three colours for five materials force the list to wrap, and they differ only in
            // their lowest byte, which is what the tint test reads back.
            p->config["colors.cfg"] = "Colors = [ 0x000011 0x000022 0x000033 ]\n";
            p->config["book_menu.cfg"] = kBookMenu;
            // This has to be an EXPECT: the lambda returns a pointer, and an ASSERT would try to
            // return without a value.
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        // The table is filled and made the global one before the driver and the menu exist, so
        // texts looked up while the screens are built come from it.
        FillTable(m_Strings, kBookTexts);
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("book_menu.cfg"));
        // The result of CreateFrom is kept and checked after the start, so the menu object has
        // been handed to the driver by the time a failed check leaves SetUp.
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
    }
    void TearDown() override
    {
        // The driver goes first, while the global table is still this test's own; anything that
        // looks up a text during the shutdown still finds a live table. The saved one is put back
        // afterwards, before m_Strings is destroyed.
        m_Driver.reset();
        StringTable::sInstance = m_SavedStrings;
    }

    // Gives null both for an unknown screen name and for a screen whose handler is no cBookScreen.
    cBookScreen* Book(const char* name) const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<cBookScreen*>(screen->GetHandler()) : nullptr;
    }
    // Fills the screen's book and shows the screen until it is active.
    cBookScreen* Open(const char* name, const char* keyBase, unsigned int param = 0)
    {
        // A missing book is reported with EXPECT and a null result, because ASSERT cannot be used
        // in a function that returns a value.
        cBookScreen* book = Book(name);
        EXPECT_NE(book, nullptr);
        if (!book)
            return nullptr;
        // The book must have its pages before the screen is activated, since activation puts the
        // first page on view and sets up the strip from the page count. Calling Open again with
        // another key base replaces the old pages.
        book->SetInfo(m_Driver->holder().GetConfigPath(), Qv::PureString(keyBase), &m_Strings, Qv::PureString("HOWTOPLAY"),
                      0, 0);
        Show(name, param);
        return book;
    }
    void Show(const char* name, unsigned int param = 0)
    {
        m_Layer->Activate(Qv::PureString(name), param);
        // Waits at most 120 frames. The name is checked together with the state, because the
        // screen being left may still be the current one and active. A failed ASSERT below ends
        // only this helper, not the test that called it.
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->GetState(), GUI::cGUIScreen::StateActive);
    }
    void Leave(unsigned int param = 0)
    {
        // The parameter lets a test leave as a rotation does. The 60 frames give the closing
        // animation time to finish before the next screen is opened.
        m_Layer->Deactivate(param);
        m_Driver->frames(60);
    }
    // Frames until the strip rests.
    void Settle(cBookScreen* book)
    {
        // Both conditions are needed: the book's own scrolling flag and the dial's state, where 0
        // means rest. If nothing is turning, no frame runs at all, so it is harmless after an
        // input that was refused. The limit of 600 frames keeps a strip that never stops from
        // hanging the tests.
        for (int i = 0; i < 600 && (book->IsScrolling() || book->GetSwitch()->GetState() != 0); ++i)
            m_Driver->frame();
        ASSERT_FALSE(book->IsScrolling());
    }
    // The pages come in the order the book holds them, and the comparisons below include that
    // order.
    static std::vector<int> ActivePages(const cBookScreen* book)
    {
        std::vector<int> pages;
        for (int i = 0; i < book->GetActivePageCount(); ++i)
            pages.push_back(book->GetActivePage(i).m_Page);
        return pages;
    }
    static GUI::cGUIComponent* Component(cBookScreen* book, int id)
    {
        return book->GetComponentGroup()->GetComponent(id);
    }

    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
};

TEST_F(BookScreenTest, OptionsOfFivePagesOnAStrip400Wide)
{
    cBookScreen* book = Open("Wide", "B");
    ASSERT_EQ(book->GetPageCount(), 5);
    cBookPaneDialSwitch* dial = book->GetSwitch();
    ASSERT_NE(dial, nullptr);
    ASSERT_EQ(dial->GetOptions().getCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // Each page's centre lies half a width into its own stretch, so the five centres are 200,
        // 600, 1000, 1400 and 1800.
        EXPECT_FLOAT_EQ(dial->GetOptions()[i].m_Centre, 200.0f + 400.0f * float(i)) << i;
        EXPECT_FLOAT_EQ(dial->GetOptions()[i].m_Width, 400.0f);
        EXPECT_EQ(dial->GetOptions()[i].m_Page, i);
    }
    // The period is the length of the whole strip, 5 pages of 400, after which it wraps. The
    // arrival tolerance of 600 is one and a half page widths.
    EXPECT_FLOAT_EQ(dial->GetPeriod(), 2000.0f);
    EXPECT_FLOAT_EQ(dial->m_ArrivalTolerance, 600.0f);
    // At rest on the first page, alone on the strip.
    EXPECT_EQ(book->GetCurrentPage(), 0);
    EXPECT_EQ(ActivePages(book), std::vector<int>{0});
    EXPECT_FLOAT_EQ(dial->GetPosition(), 200.0f);
}

TEST_F(BookScreenTest, ADragFromTheSecondPageToTheThird)
{
    cBookScreen* book = Open("Book", "B");
    cBookPaneDialSwitch* dial = book->GetSwitch();
    // The tests on the sample book measure in page widths taken from the dial, so they do not
    // depend on the size of the sample's rectangle.
    const float width = dial->GetOptions()[0].m_Width;
    ASSERT_GT(width, 0.0f);
    dial->Next();
    Settle(book);
    ASSERT_EQ(book->GetCurrentPage(), 1);
    ASSERT_EQ(ActivePages(book), std::vector<int>{1});

    // The finger takes the strip (as the dial does when a drag starts).
    dial->m_State = cDialSwitchBaseComponent::eState_Touch;
    dial->OnScrollStarted();
    EXPECT_TRUE(book->IsScrolling());
    // This is 1.9 widths. The third page's centre is at 2.5, still 0.6 of a width away, so the
    // second page remains the current one although the third is already on view.
    dial->m_Position = 1.5f * width + 0.4f * width;
    dial->OnDialPositionChanged();
    EXPECT_EQ(book->GetCurrentPage(), 1) << "page 3 is not yet within half a width";
    EXPECT_EQ(ActivePages(book), (std::vector<int>{1, 2}));
    // This is 2.1 widths, now 0.4 from the third page's centre. The current page changes, but the
    // second page stays active because part of it is still visible.
    dial->m_Position = 2.5f * width - 0.4f * width;
    dial->OnDialPositionChanged();
    EXPECT_EQ(book->GetCurrentPage(), 2);
    EXPECT_EQ(ActivePages(book), (std::vector<int>{1, 2}));
    // Released: the strip snaps to page 3 and only it stays, at the centre.
    dial->FinishTouchSwitch();
    Settle(book);
    EXPECT_EQ(book->GetCurrentPage(), 2);
    ASSERT_EQ(ActivePages(book), std::vector<int>{2});
    // A page's slide runs from 0 to 1 while it crosses the screen, so time 0.5 is the page
    // standing in the middle.
    EXPECT_NEAR(book->GetActivePage(0).m_Slot->m_Slide.GetTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(dial->GetPosition(), 2.5f * width, 0.002f);
}

TEST_F(BookScreenTest, ThePageSoundOnlyForFastTurnsAndOncePerDrag)
{
    zzgui::RecordingMenuSounds sounds;
    cBookScreen* book = Open("Book", "B");
    cBookPaneDialSwitch* dial = book->GetSwitch();
    const float width = dial->GetOptions()[0].m_Width;
    struct Case {
        float velocity;
        bool pending;
        int state;
        const char* sound;
    };
    // In state 1 a sound needs both the pending flag and a speed above 15 in either direction: 15
    // is silent, 20 plays. The sign picks the sound, "lapozas04r" for positive and "lapozas04" for
    // negative speeds. In state 5 the turn is heard even though no sound is pending.
    const Case cases[] = {{10.0f, true, 1, nullptr},       {15.0f, true, 1, nullptr},
                          {-15.0f, true, 1, nullptr},      {20.0f, true, 1, "lapozas04r"},
                          {-20.0f, true, 1, "lapozas04"},  {20.0f, false, 1, nullptr},
                          {30.0f, false, 5, "lapozas04r"}, {-30.0f, false, 5, "lapozas04"}};
    for (const Case& c : cases) {
        sounds.plays.clear();
        // Going back to page 0 makes the update for page 1 a real page change in every case.
        book->SetActivePage(0);
        dial->m_SoundPending = c.pending;
        dial->m_State = c.state;
        dial->m_Scroller.m_Speed = c.velocity;
        // The entry is what the dial would pass for its second option, with page 1 standing
        // exactly at the centre. Calling UpdateVisibleOption directly keeps the chosen speed and
        // state from being altered by a running frame.
        cDialSwitchBaseComponent::sVisibleOption entry;
        entry.m_Option = 1;
        entry.m_Position = 1.5f * width;
        entry.m_Size = width;
        entry.m_UserData = 1;
        dial->UpdateVisibleOption(entry, 0.0f, 1.5f * width);
        EXPECT_EQ(book->GetCurrentPage(), 1) << c.velocity;
        if (c.sound) {
            EXPECT_EQ(sounds.plays, std::vector<std::string>{c.sound}) << c.velocity;
            // Playing the sound uses up the pending flag, which is how a drag across several pages
            // is kept to one sound.
            EXPECT_FALSE(dial->m_SoundPending);
        } else {
            EXPECT_TRUE(sounds.plays.empty()) << c.velocity;
        }
        // The same page again plays nothing.
        sounds.plays.clear();
        // The flag is raised again so that the unchanged page, and not a used-up flag, is the
        // reason for the silence.
        dial->m_SoundPending = true;
        dial->UpdateVisibleOption(entry, 0.0f, 1.5f * width);
        EXPECT_TRUE(sounds.plays.empty()) << c.velocity;
    }
    // The state was forced by hand, so it is put back to rest before the fixture shuts the screen
    // down.
    dial->m_State = 0;
}

TEST_F(BookScreenTest, NextAfterTheLastPageShowsTheFirst)
{
    cBookScreen* book = Open("Book", "B");
    cBookPaneDialSwitch* dial = book->GetSwitch();
    // The remainder gives the expected pages 1, 2, 3, 4 and then 0, so the fifth step is the one
    // that wraps.
    for (int page = 1; page <= 5; ++page) {
        dial->Next();
        Settle(book);
        EXPECT_EQ(book->GetCurrentPage(), page % 5) << page;
        EXPECT_EQ(ActivePages(book), std::vector<int>{page % 5});
    }
    // And back from the first is the last.
    dial->Prev();
    Settle(book);
    EXPECT_EQ(book->GetCurrentPage(), 4);
}

TEST_F(BookScreenTest, APageRatioOfAHalfMovesAPageAQuarterOfItsSlide)
{
    for (const char* name : {"Book", "Half"}) {
        cBookScreen* book = Open(name, "B");
        cBookPaneDialSwitch* dial = book->GetSwitch();
        const float width = dial->GetOptions()[0].m_Width;
        const float ratio = std::string(name) == "Half" ? 0.5f : 1.0f;
        // The page is activated by hand, since at rest only page 0 is active and FindActivePage
        // would give null for page 1.
        book->ActivatePage(1);
        cDialSwitchBaseComponent::sVisibleOption entry;
        entry.m_Option = 1;
        entry.m_Position = 1.5f * width;
        entry.m_Size = width;
        entry.m_UserData = 1;
        const cBookScreen::sActivePage* page = book->FindActivePage(1);
        ASSERT_NE(page, nullptr);
        // One width right of the centre, then one width left.
        dial->UpdateVisibleOption(entry, width, 0.5f * width);
        EXPECT_NEAR(page->m_Slot->m_Slide.GetTime(), 0.5f - 0.5f * ratio, 1e-5f) << name;
        dial->UpdateVisibleOption(entry, -width, 2.5f * width);
        EXPECT_NEAR(page->m_Slot->m_Slide.GetTime(), 0.5f + 0.5f * ratio, 1e-5f) << name;
        Leave();
    }
}

TEST_F(BookScreenTest, OnePagePinsTheStripAndKeepsTheArrowsAway)
{
    cBookScreen* book = Open("Book", "S");
    ASSERT_EQ(book->GetPageCount(), 1);
    cBookPaneDialSwitch* dial = book->GetSwitch();
    EXPECT_TRUE(dial->IsActive());
    EXPECT_FALSE(Component(book, cBookScreen::ComponentArrowLeft)->IsActive());
    EXPECT_FALSE(Component(book, cBookScreen::ComponentArrowRight)->IsActive());
    // Moved off, the dial comes back to the page's centre.
    dial->m_Position += 0.3f;
    dial->OnDialPositionChanged();
    EXPECT_FLOAT_EQ(dial->GetPosition(), dial->GetOptions()[0].m_Centre);
    // The page buttons and the arrows' events turn nothing.
    for (Qv::u32 code : {28u, 29u}) {
        GUI::sButtonEventData event;
        event.m_Button = code;
        EXPECT_TRUE(book->OnButtonEvent(event));
    }
    book->OnComponentEvent(0, cBookScreen::ComponentArrowRight);
    m_Driver->frames(30);
    EXPECT_EQ(book->GetCurrentPage(), 0);
    EXPECT_EQ(dial->GetState(), 0);
    // A short page leaves the focus to the menu screens' own.
    EXPECT_EQ(book->GetFocusNode(), nullptr);

    // Several pages: the arrows come up and the strip takes the focus.
    Leave();
    // The same screen is filled again with five pages, which shows that the arrows and the focus
    // are decided at each entry and not once for the screen.
    book = Open("Book", "B");
    EXPECT_TRUE(Component(book, cBookScreen::ComponentArrowLeft)->IsActive());
    EXPECT_TRUE(Component(book, cBookScreen::ComponentArrowRight)->IsActive());
    EXPECT_EQ(book->GetFocusNode(), &book->GetSwitch()->GetNavNode());
}

TEST_F(BookScreenTest, WithAutomaticNavigationLeftAndRightAreLeftWhilePageButtonsTurn)
{
    struct Case {
        const char* screen;
        Qv::u32 code;
        bool taken;
        int page;
    };
    // All cases start on page 0, so forward gives 1 and backward wraps to 4. Codes 5 and 29 go
    // forward, 6 and 28 backward. With UseAutoNav the codes 5 and 6 are returned as not taken and
    // leave the page at 0, free for the automatic navigation, while 28 and 29 still turn.
    const Case cases[] = {{"Book", 5, true, 1},     {"Book", 6, true, 4},     {"Book", 29, true, 1},
                          {"Book", 28, true, 4},    {"AutoNav", 5, false, 0}, {"AutoNav", 6, false, 0},
                          {"AutoNav", 29, true, 1}, {"AutoNav", 28, true, 4}};
    for (const Case& c : cases) {
        cBookScreen* book = Open(c.screen, "B");
        GUI::sButtonEventData event;
        event.m_Button = c.code;
        EXPECT_EQ(book->OnButtonEvent(event), c.taken) << c.screen << " " << c.code;
        Settle(book);
        EXPECT_EQ(book->GetCurrentPage(), c.page) << c.screen << " " << c.code;
        Leave();
    }
}

TEST_F(BookScreenTest, TheSamePageAfterARotationTheFirstAfterAnyOtherReturn)
{
    cBookScreen* book = Open("Book", "B");
    book->GetSwitch()->Next();
    Settle(book);
    book->GetSwitch()->Next();
    Settle(book);
    ASSERT_EQ(book->GetCurrentPage(), 2);
    Leave();
    // The parameter given on entry decides the page: ReactivationParam keeps page 2, and 0 in the
    // second return below starts the book from its first page. SetInfo is not called again in
    // between, so the page list itself is the same in both.
    Show("Book", cDelayedActivationScreen::ReactivationParam);
    EXPECT_EQ(book->GetCurrentPage(), 2);
    EXPECT_EQ(ActivePages(book), std::vector<int>{2});
    Leave();
    Show("Book", 0);
    EXPECT_EQ(book->GetCurrentPage(), 0);
    EXPECT_EQ(ActivePages(book), std::vector<int>{0});
}

TEST_F(BookScreenTest, TheAboutPageAppendsVersionUserAndDevice)
{
    zztest::FakeOnlineServices services;
    cBookScreen* book = Open("Book", "GAME_ABOUT");
    ASSERT_EQ(book->GetPageCount(), 2);
    // Only the last entry is the about page.
    EXPECT_FALSE(book->IsAboutPage(0));
    EXPECT_TRUE(book->IsAboutPage(1));
    // The about text is the page's own text, an empty line and then the USER_ID text with its
    // places filled. While nobody is signed in, the user's place takes the NOT_AVAILABLE text,
    // here "none".
    const std::string signedOut = U8(book->MakeAboutText(Qv::PureString("GAME_ABOUT_02_1")));
    EXPECT_EQ(signedOut.rfind("The end\n\nVersion ", 0), 0u) << signedOut;
    EXPECT_NE(signedOut.find(", user none/\n"), std::string::npos) << signedOut;
    book->GetSwitch()->Next();
    Settle(book);
    EXPECT_EQ(ActivePages(book), std::vector<int>{1});

    // The user number is shown in groups of four digits counted from the right, so 123456789
    // becomes 1-2345-6789.
    services.m_UserID = 123456789;
    services.SetState(4);
    const std::string signedIn = U8(book->MakeAboutText(Qv::PureString("GAME_ABOUT_02_1")));
    EXPECT_NE(signedIn.find(", user 1-2345-6789/\n"), std::string::npos) << signedIn;
}

TEST_F(BookScreenTest, ThePictureFrameAsksOnceForTheSamePicture)
{
    cBookScreen* book = Open("Book", "B");
    cBookImageHolder* holder = book->GetImageHolder();
    ASSERT_NE(holder, nullptr);
    m_Driver->frames(30);
    // The first chapter's picture was asked for when the first page came;
    // there is no such picture, so the frame keeps its default one.
    EXPECT_EQ(S(holder->GetImagePath()), S(m_Driver->holder().GetConfigPath()) + "b_01.qvt");
    EXPECT_EQ(holder->GetState(), cBookImageHolder::StateWaiting);
    // A page of the same chapter does not ask again.
    book->GetSwitch()->Next();
    Settle(book);
    // Index 1 is B_01_2, still in chapter 1, so its picture has the same name and the waiting
    // request stays as it was.
    ASSERT_EQ(book->GetCurrentPage(), 1);
    EXPECT_EQ(S(holder->GetImagePath()), S(m_Driver->holder().GetConfigPath()) + "b_01.qvt");
    EXPECT_EQ(holder->GetState(), cBookImageHolder::StateWaiting);

    // A different name starts a change, and the frame first hides what it shows. This picture
    // exists in the package, so after the frames below a real texture is on view.
    holder->ChangeTexture(m_Driver->holder().GetConfigPath(), Qv::PureString("htp_general_01.qvt"));
    EXPECT_EQ(holder->GetState(), cBookImageHolder::StateHiding);
    m_Driver->frames(30);
    // Loaded and swapped in ("in" runs or has run).
    const int state = holder->GetState();
    EXPECT_TRUE(state == cBookImageHolder::StateShowing || state == cBookImageHolder::StateIdle) << state;
    const Qv::PlaneTexture* shown = holder->GetShownTexture().GetTexture();
    ASSERT_NE(shown, nullptr);
    holder->ChangeTexture(m_Driver->holder().GetConfigPath(), Qv::PureString("htp_general_01.qvt"));
    EXPECT_EQ(holder->GetState(), state);
    EXPECT_EQ(holder->GetShownTexture().GetTexture(), shown);
}

TEST_F(BookScreenTest, TheHowToPlayEntryFillsTheBookAndGoesForward)
{
    // Another screen is shown first, so that the call below has a current screen to go forward
    // from.
    Show("Book");
    ASSERT_TRUE(cBookScreen::ShowHowToPlay(m_Layer));
    for (int i = 0; i < 120 && m_Layer->GetCurrentScreen()->GetState() != GUI::cGUIScreen::StateActive; ++i)
        m_Driver->frame();
    ASSERT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("BookScreen"));
    cBookScreen* book = Book("BookScreen");
    // The page count comes from the HTP_GENERAL keys in the global string table, which has a
    // single chapter with one page.
    ASSERT_EQ(book->GetPageCount(), 1);
    EXPECT_EQ(S(book->GetBook().m_ImagePrefix), S(m_Driver->holder().GetConfigPath()));
    EXPECT_EQ(S(book->GetBook().m_TitleKey), "HOWTOPLAY");
    EXPECT_EQ(S(book->GetTitleKey()), "HOWTOPLAY");
    EXPECT_EQ(book->GetBook().m_Horizontal, 2);
    EXPECT_EQ(book->GetBook().m_Vertical, 2);
    // Without a book screen, or without pages, nothing happens.
    EXPECT_FALSE(cBookScreen::ShowHowToPlay(nullptr));
    StringTable empty;
    // The table has the title but none of the page keys. ShowHowToPlay fills the book before it
    // checks for pages, so the call fails, the book is left with 0 pages and the layer stays on
    // its current screen.
    FillTable(empty, "[HOWTOPLAY]{How to play}\n");
    StringTable::sInstance = &empty;
    EXPECT_FALSE(cBookScreen::ShowHowToPlay(m_Layer));
    EXPECT_EQ(book->GetPageCount(), 0);
    // The empty table is local to this test, so the global pointer must leave it before the
    // function ends.
    StringTable::sInstance = &m_Strings;
    EXPECT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("BookScreen"));
}

TEST_F(BookScreenTest, PortraitPicturesWhenTheBookAsksForThem)
{
    struct Case {
        const char* screen;
        int orientation;
        const char* picture;
    };
    // With UseOrientationForImageName, orientations 1 and 3 put "_p" before the extension, while 0
    // and 2 keep the plain name. The Book screen lacks the option and uses the plain name in all
    // orientations.
    const Case cases[] = {{"Portrait", 0, "b_01.qvt"}, {"Portrait", 1, "b_01_p.qvt"}, {"Portrait", 2, "b_01.qvt"},
                          {"Portrait", 3, "b_01_p.qvt"}, {"Book", 1, "b_01.qvt"},     {"Book", 3, "b_01.qvt"}};
    for (const Case& c : cases) {
        m_Driver->setOrientation(c.orientation);
        // The new orientation takes some frames to arrive. It is checked before the screen opens,
        // because the picture's name is chosen from it when a page becomes current.
        m_Driver->frames(20);
        ASSERT_EQ(GUI::gGUI.GetCurrentOrientation(), c.orientation);
        cBookScreen* book = Open(c.screen, "B");
        book->OnSetActivePage(0);
        EXPECT_EQ(S(book->GetImageHolder()->GetImagePath()), S(m_Driver->holder().GetConfigPath()) + c.picture)
            << c.screen << " " << c.orientation;
        Leave();
    }
    // The orientation is turned back so that it does not carry over through the global gGUI
    // object.
    m_Driver->setOrientation(0);
    m_Driver->frames(20);
}

TEST_F(BookScreenTest, TheGuidesBookReportsEachNewPageAndShowsNoPicture)
{
    // The record of calls is shared by the whole program, so it is emptied before the screen
    // opens. Opening the book is what gives the first report, for page 0.
    zztest::clearRecordedCalls();
    cBookScreen* book = Open("Guide", "B");
    EXPECT_TRUE(book->IsGuide());
    EXPECT_EQ(book->GetImageHolder(), nullptr);
    book->GetSwitch()->Next();
    Settle(book);
    // The page already on view again: not reported twice.
    book->ActivatePage(1);
    std::vector<std::string> reports;
    // Other calls are recorded as well; only lines that begin with the event's name count, and the
    // number after the name is the page.
    for (const Qv::String& call : zztest::recordedCalls())
        if (S(call).rfind("cTableGuidePageChangedEvent", 0) == 0)
            reports.push_back(S(call));
    EXPECT_EQ(reports, (std::vector<std::string>{"cTableGuidePageChangedEvent 0", "cTableGuidePageChangedEvent 1"}));
}

TEST_F(BookScreenTest, TheMovieAnimationSwitchHangsPagesAndTintsByPage)
{
    cBookScreen* book = Open("Qva", "B");
    auto* dial = dynamic_cast<cBookPaneQVADialSwitch*>(book->GetSwitch());
    ASSERT_NE(dial, nullptr);
    // Two page places are enough for this switch, because the page nodes are hung on the dummies
    // of the model and moved between them as pages change.
    ASSERT_EQ(dial->GetPageSpaces().getCount(), 2);
    ASSERT_EQ(dial->GetColorMaterialCount(), 5);
    // At rest the current page hangs on the first dummy page.
    ASSERT_EQ(ActivePages(book), std::vector<int>{0});
    auto* node = dynamic_cast<cGUIQVModelNode*>(book->GetActivePage(0).m_Slot->m_Page.GetNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetPositionDummy(), dial->GetPageSpaces()[0]);
    // Three colours, five options: from index 4 the materials take colours
    // 1, 2, 0, 1, 2 of the list.
    dial->SetColors(4);
    // Material i takes colour (4 + i) % 3. For i = 0 that is colour 1, 0x000022, so the expected
    // blue is 34 / 255, about 0.133. Component 2 of the parameter is blue and component 0 is red,
    // which stays 0 for all three colours.
    for (int i = 0; i < 5; ++i) {
        auto* material = dynamic_cast<Qv::EffectMaterial*>(dial->m_ColorMaterials[i].AsMaterial(0));
        ASSERT_NE(material, nullptr) << i;
        // The parameter is looked up by the name declared in the movie's material, "color"; a
        // negative index would mean that the material has none.
        const Qv::s32 parameter = material->findParameterIndexByName(Qv::PureString("color"));
        ASSERT_GE(parameter, 0);
        const float expected = float(0x11 * ((4 + i) % 3 + 1)) / 255.0f;
        EXPECT_NEAR(material->m_parameters[parameter].floatAt(2), expected, 1e-5f) << i;
        EXPECT_NEAR(material->m_parameters[parameter].floatAt(0), 0.0f, 1e-5f) << i;
    }
}

TEST_F(BookScreenTest, KeysOfTheBooksOwnHandlerAndOfTheMenuScreensHandler)
{
    cBookScreen* book = Open("Book", "B");
    struct Case {
        bool bookHandler;
        Qv::u32 key;
        bool taken;
        int page;
    };
    // The book's own handler turns with 5 and 6; the menu screens' handler
    // passes keys 0 and 1 as left and right to the layer (which pages the
    // book); keys the book does not know are not taken.
    const Case cases[] = {{true, 5, true, 1},  {true, 6, true, 4},   {true, 9, false, 0},
                          {false, 1, true, 1}, {false, 0, true, 4}, {false, 4, false, 0}};
    for (const Case& c : cases) {
        // Leaving and entering with parameter 0 puts the book back on page 0, so the cases do not
        // build on each other.
        Leave();
        Show("Book");
        // The focus flags decide which of the two handlers hears the key, and just one is set in
        // each case. This matters because the two use different key numbers: forward is 5 for the
        // book's own handler and 1 for the menu screens' handler.
        book->GetBookKeyboardHandler().m_HasFocus = c.bookHandler;
        book->GetKeyboardHandler().m_HasFocus = !c.bookHandler;
        GUI::sButtonEventData event;
        event.m_Button = c.key;
        EXPECT_EQ(book->OnKeyEvent(event), c.taken) << c.bookHandler << " " << c.key;
        Settle(book);
        EXPECT_EQ(book->GetCurrentPage(), c.page) << c.bookHandler << " " << c.key;
        // Both flags are cleared again, so the next entry does not begin with a focus the test has
        // forced.
        book->GetBookKeyboardHandler().m_HasFocus = false;
        book->GetKeyboardHandler().m_HasFocus = false;
    }
}

TEST_F(BookScreenTest, TheHeaderFollowsTheChapterSharedOrOnEachPage)
{
    cBookScreen* book = Open("Book", "B");
    auto* header = dynamic_cast<cDynamicTextComponent*>(Component(book, cBookScreen::ComponentHeader));
    ASSERT_NE(header, nullptr);
    // Page 0 belongs to chapter 1, whose header text is "One". Two steps lead to index 2, the
    // first page of chapter 2, and the shared header then reads "Two".
    EXPECT_EQ(U8(header->GetText()), "One");
    for (int i = 0; i < 2; ++i) {
        book->GetSwitch()->Next();
        Settle(book);
    }
    ASSERT_EQ(book->GetCurrentPage(), 2);
    EXPECT_EQ(U8(header->GetText()), "Two");
    Leave();

    // Each page's own header, and no shared one.
    book = Open("Whole", "B");
    // This movie is used with MoveWholePage, so the header travels with its page and the screen
    // has no shared header component, which is why the lookup gives null.
    EXPECT_EQ(Component(book, cBookScreen::ComponentHeader), nullptr);
    ASSERT_EQ(book->GetActivePageCount(), 1);
    const cBookScreen::sBookPage& slot = *book->GetActivePage(0).m_Slot;
    ASSERT_TRUE(slot.m_Header.IsValid());
    EXPECT_TRUE(slot.m_Header.IsVisible());
    // The sample book's pages have no header of their own: hidden there.
    Leave();
    book = Open("Book", "B");
    EXPECT_FALSE(book->GetActivePage(0).m_Slot->m_Header.IsValid());
}

TEST_F(BookScreenTest, TheIndicatorFollowsTheStripAndTheCurrentPage)
{
    cBookScreen* book = Open("Indicated", "B");
    auto* indicator = dynamic_cast<cRecordingIndicator*>(Component(book, cBookScreen::ComponentIndicator));
    ASSERT_NE(indicator, nullptr);
    // The limit comes from IndicatorMinSize in the menu text. It and the page count must have
    // reached the indicator by the time the screen is active.
    EXPECT_FLOAT_EQ(indicator->limit, 0.5f);
    EXPECT_EQ(indicator->size, 5);
    EXPECT_EQ(indicator->selected, 0);
    const float width = book->GetSwitch()->GetOptions()[0].m_Width;
    // While the strip turns the indicator follows the dial; at rest it
    // stands at the page's centre out of the whole strip.
    const int before = indicator->positions;
    book->GetSwitch()->Next();
    m_Driver->frame();
    EXPECT_TRUE(book->IsScrolling());
    Settle(book);
    EXPECT_GT(indicator->positions, before + 1);
    // The second page's centre is 1.5 widths along a strip of 5 widths, and both numbers are
    // handed over in the dial's own units.
    EXPECT_NEAR(indicator->position, 1.5f * width, 0.002f);
    EXPECT_FLOAT_EQ(indicator->range, 5.0f * width);
    // A page chosen while the strip rests is selected at once.
    EXPECT_TRUE(book->SetActivePage(3));
    EXPECT_EQ(indicator->selected, 3);
    EXPECT_FALSE(book->SetActivePage(3));
}

// Hears the screen entries that carry a parameter.
struct BookEntryListener {
    // Registers itself for the event while it lives, so it must be created before the screen entry
    // it is meant to hear.
    BookEntryListener()
    {
        cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&BookEntryListener::On>(this));
    }
    // The handler is removed by the object's address; without this the event would later call into
    // a destroyed listener.
    ~BookEntryListener() { cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    // Copying is ruled out because the event knows one address only. A copy would hear nothing,
    // yet its destructor would still try to unregister.
    BookEntryListener(const BookEntryListener&) = delete;
    BookEntryListener& operator=(const BookEntryListener&) = delete;
    void On(cObjectPtr object)
    {
        // The static cast rests on the registration above, which is for this one event class.
        auto* event = static_cast<cZoruzozOnEnterScreenWithParamEvent*>(object.m_Object);
        heard.push_back(S(event->GetScreenName()) + " " + S(event->GetParam()));
    }
    std::vector<std::string> heard;
};

TEST_F(BookScreenTest, EnteringTheBookNamesTheScreenAndTheTitleOnceAVisit)
{
    BookEntryListener listener;
    Open("Book", "B");
    // The entry names the screen and the book's title key, joined here by a space. The key is
    // passed, not the translated text "How to play".
    EXPECT_EQ(listener.heard, std::vector<std::string>{"Book HOWTOPLAY"});
    // The return after a rotation is the same visit; a new visit is heard.
    Leave(cDelayedActivationScreen::ReactivationParam);
    Show("Book", cDelayedActivationScreen::ReactivationParam);
    EXPECT_EQ(listener.heard.size(), 1u);
    Leave();
    Show("Book", 0);
    EXPECT_EQ(listener.heard.size(), 2u);
}

TEST_F(BookScreenTest, ATapOnASideAreaTurnsThePage)
{
    struct Case {
        const char* area;
        float dx;
        bool claimed;
        int page;
    };
    // The left area goes back from page 0 to 4 and the right one forward to 1. The last two cases
    // leave the page at 0: a tap already claimed by something else, and a ray that passes 5 units
    // beside the area.
    const Case cases[] = {{"Root.BookPanel.LeftTouchArea.Area", 0.0f, false, 4},
                          {"Root.BookPanel.RightTouchArea.Area", 0.0f, false, 1},
                          {"Root.BookPanel.RightTouchArea.Area", 0.0f, true, 0},
                          {"Root.BookPanel.RightTouchArea.Area", 5.0f, false, 0}};
    for (const Case& c : cases) {
        cBookScreen* book = Open("Book", "B");
        auto* area = dynamic_cast<cGUIQVRectangleAreaNode*>(
            m_Layer->GetScreenByName(Qv::PureString("Book"))->GetMovie()->GetNode(Qv::PureString(c.area)));
        ASSERT_NE(area, nullptr) << c.area;
        ASSERT_NE(area->GetRectangle(), nullptr);
        // The point is taken from the rectangle's world matrix, so the tap still meets the area if
        // the movie places its panel elsewhere.
        const Qv::Point3_float centre = area->GetRectangle()->getWorldMatrix().getTranslation();
        GUI::sGestureData tap;
        tap.m_Type = GUI::GESTURE_TAP;
        tap.m_Flags = GUI::sGestureData::FlagRayValid | (c.claimed ? GUI::sGestureData::FlagClaimed : 0u);
        // The ray starts one unit in front of the rectangle and runs two units back along z, so it
        // crosses the rectangle's plane halfway. Shifting x moves the whole ray sideways without
        // changing its direction.
        tap.m_RayOrigin[0] = centre.x + c.dx;
        tap.m_RayOrigin[1] = centre.y;
        tap.m_RayOrigin[2] = centre.z + 1.0f;
        tap.m_RayDirection[2] = -2.0f;
        book->OnGestureEvent(tap);
        // A refused tap starts no turn, so Settle returns at once and the page is checked as it
        // was.
        Settle(book);
        EXPECT_EQ(book->GetCurrentPage(), c.page) << c.area << " " << c.dx << " " << c.claimed;
        Leave();
    }
}

TEST_F(BookScreenTest, ThePictureFrameWaitsForTheNewestPictureAndLetsGoWhenTheBookLeaves)
{
    cBookScreen* book = Open("Book", "B");
    cBookImageHolder* holder = book->GetImageHolder();
    const Qv::PureString prefix = m_Driver->holder().GetConfigPath();
    holder->ChangeTexture(prefix, Qv::PureString("htp_general_01.qvt"));
    EXPECT_EQ(holder->GetState(), cBookImageHolder::StateHiding);
    // Asked again while hiding: the newest picture is the one loaded.
    holder->ChangeTexture(prefix, Qv::PureString("htp_general_02.qvt"));
    EXPECT_EQ(holder->GetState(), cBookImageHolder::StateHiding);
    EXPECT_EQ(S(holder->GetImagePath()), S(prefix) + "htp_general_02.qvt");
    m_Driver->frames(30);
    ASSERT_NE(holder->GetShownTexture().GetTexture(), nullptr);
    // The loaded texture is the one now shown; both holders refer to the same object after the
    // swap.
    EXPECT_EQ(holder->GetShownTexture().GetTexture(), holder->GetLoadingTexture().GetTexture());
    // A path longer than its 1024 bytes is cut, never written past.
    const std::string longName(1500, 'x');
    holder->ChangeTexture(prefix, Qv::PureString(longName.c_str()));
    // The name alone has 1500 characters, so the path fills its whole capacity. The cut name
    // matches no picture, and the frame drops the one shown before.
    EXPECT_EQ(holder->GetImagePath().length(), cBookImageHolder::PathCapacity);
    m_Driver->frames(30);
    // No picture by that name (nor by none): the frame waits with its
    // default picture.
    EXPECT_EQ(holder->GetState(), cBookImageHolder::StateWaiting);
    EXPECT_EQ(holder->GetShownTexture().GetTexture(), nullptr);
    holder->ChangeTexture(prefix, Qv::PureString(""));
    m_Driver->frames(30);
    EXPECT_EQ(holder->GetState(), cBookImageHolder::StateWaiting);
    EXPECT_EQ(holder->GetShownTexture().GetTexture(), nullptr);
    // The book leaves: the frame drops its pictures and its path.
    Leave();
    // After the screen has gone, neither the shown nor the loading holder keeps its texture. The
    // empty path also means that the next visit asks for its picture afresh, even when it is the
    // same one.
    EXPECT_FALSE(holder->IsActive());
    EXPECT_EQ(holder->GetShownTexture().GetTexture(), nullptr);
    EXPECT_EQ(holder->GetLoadingTexture().GetTexture(), nullptr);
    EXPECT_TRUE(holder->GetImagePath().isEmpty());
    EXPECT_EQ(book->GetActivePageCount(), 0);
}

} // namespace
