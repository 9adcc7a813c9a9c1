// The tooltip's, scrollable window's, shortcut buttons' and store buttons'
// sample movies drawn headless through the frame step, each on a screen of
// the screen layer, against small reference images: a scrolled window with
// its scroll bar, a row of shortcut buttons (one with an icon) and three
// store items (one focused, with its tooltip open).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/GUIShortcutButton.h"
#include "TOV_GUI/Components/KORStoreButton.h"
#include "TOV_GUI/Components/ScrollableScreenComponent.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/simplememoryfilesystem.h"
#include "base/wholefile.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"

namespace {

// Draws three widget samples, each from its own menu, and compares each with a stored picture. The
// packages for all three are written together on first use. A test first puts a function into
// gBuild, then calls Show; when the layer makes the screen, cSampleHandler runs that function,
// which creates the widgets on the screen's movie and hands their pointers back through captured
// locals. After a few frames the test clears gBuild, sets texts and states, lets the widgets
// settle and takes the screenshot. ProgramTexts replaces the global string table for the length of
// each test.
constexpr int kSampleWidth = 240;
// Width over height is 240 / 120 = 2, the same figure as in the camera lines built below; a change
// to one needs a change to the other.
constexpr int kSampleHeight = 120;

// The program's English texts as the GUI's string table while it lives.
class ProgramTexts {
public:
    // The former table is remembered before anything else, so that the destructor can put it back.
    ProgramTexts() : m_Saved(StringTable::sInstance)
    {
        std::ifstream in(std::filesystem::path(ZZ_TXT_SOURCE_DIR) / "gui_eng.lst", std::ios::binary);
        // If the file cannot be opened the list is simply empty; nothing is reported here.
        m_List.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The bytes are offered under a made-up file name because the string table reads from a
        // file system. This one lives only to the end of the constructor, while the bytes stay in
        // m_List.
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        files.addEntry(Qv::PureString("sample_eng.lst"), m_List.data(), Qv::s32(m_List.size()));
        m_Table.addFile(files, Qv::PureString("sample"), true, false);
        // Installed last, so that the global pointer never shows a table that is still being
        // filled.
        StringTable::sInstance = &m_Table;
    }
    ~ProgramTexts() { StringTable::sInstance = m_Saved; }
    // A copy would restore the same saved pointer a second time, and the global pointer would
    // still refer to the first object's table.
    ProgramTexts(const ProgramTexts&) = delete;
    ProgramTexts& operator=(const ProgramTexts&) = delete;

private:
    // Declared above m_Table, so the bytes are destroyed after the table that was filled from
    // them.
    std::string m_List;
    StringTable m_Table;
    StringTable* m_Saved;
};

// What the test puts on the sample's screen, run when the screen is made.
std::function<void(GUI::cGUIScreenHandler*)> gBuild;

class cSampleHandler : public GUI::cGUIScreenHandler {
public:
    // With an empty gBuild the screen stays without widgets, so a test must set the function
    // before it calls Show.
    void OnInitialize(Qv::LoadRepository&) override
    {
        if (gBuild)
            gBuild(this);
    }
};

class cSampleScreens : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cSampleScreens)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        // Nodes without a text Movie are skipped, as they name nothing to show.
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (!movie || !movie->isText())
            return;
        GetLayer()->AddScreen(new GUI::cGUIScreen(new cSampleHandler, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cSampleScreens)
void cSampleScreens::InitClass(cClassRTIBase* rti, cSampleScreens* p) { rti->AddParent<cTOVScreenLayerHandler>(p); }

// The program's GUI data and the three samples as the program packs them,
// each on a menu of its own whose camera stands back by the given distance.
zzgui::GuiPackages& Widgets12Packages()
{
    // One set serves all three tests; it is built on the first call and never freed.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // Enlarges the package manager when it is below 16 and never shrinks it.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        // All file names of a sample grow from its name: "shortcut_sample" gives
        // shortcut_sample_bg.qvm, shortcut_sample_bg.cfg and shortcut_sample_menu.cfg beside its
        // own movie.
        const struct {
            const char* name;
            const char* camera;
        } samples[] = {
            {"scrollwindow_sample", "0.3 0 2.8"},
            {"shortcut_sample", "0.3 -0.4 3.3"},
            {"storebutton_sample", "0 0.1 3.6"},
        };
        for (const auto& s : samples) {
            const std::string name = s.name;
            Qv::String movie;
            // The path takes the form package, bar, file, for example
            // "gui_cfg.qvp|shortcut_sample.cfg" below the program's data folder.
            EXPECT_TRUE(Qv::ereadWholeFile(Qv::fileSystem_default,
                                           Qv::PureString((ZZ_PROGRAM_DATA_DIR "gui_cfg.qvp|" + name + ".cfg").c_str()),
                                           movie));
            p->config[name + ".cfg"] = std::string(movie.chars(), static_cast<size_t>(movie.length()));
            // For the first sample the line reads "camera Cam_GUI 90 2 0.1 100 at 0.3 0 2.8".
            p->graphics[name + "_bg.qvm"] =
                zzgui::modelBytes(std::string("camera Cam_GUI 90 2 0.1 100 at ") + s.camera + "\n");
            p->config[name + "_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = " + name + "_bg.qvm }\n";
            // The layer is called "Screens" and the screen "Sample" in every menu, which lets Show
            // work with the sample's name alone.
            p->config[name + "_menu.cfg"] = "Screens = { Class = cTOVScreenLayer Handler = { Class = cSampleScreens }\n"
                                            "  RenderToPrimary = 1 BackgroundMovie = " +
                                            name + "_bg.cfg\n  Sample = { Movie = " + name + ".cfg } }\n";
        }
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Starts the sample's menu and shows its screen.
bool Show(zzgui::GuiFrameDriver& driver, const std::string& sample)
{
    auto* menu = new zzgui::TestMenuObject;
    // The driver is started only if the menu could be created; either failure ends in false.
    if (!menu->CreateFrom(Qv::PureString((sample + "_menu.cfg").c_str())) || !driver.start(menu))
        return false;
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    if (!screens)
        return false;
    // No frame is run after the activation, so callers must run some before they rely on the
    // widgets being ready.
    screens->Activate(Qv::PureString("Sample"), 0);
    return true;
}

// The size counts 16-bit units, not characters: a character outside the basic plane counts as two.
Qv::Ucs2 Text(const std::u16string& text)
{
    return Qv::Ucs2(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text.data()), static_cast<Qv::s32>(text.size())));
}

TEST(Widgets12Drawing, AScrolledWindowWithItsScrollBar)
{
    // Declared before the driver, so the program's texts are still installed while the driver is
    // taken down.
    ProgramTexts texts;
    zzgui::GuiFrameDriver driver(Widgets12Packages(), kSampleWidth, kSampleHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    cScrollableScreenComponent* window = nullptr;
    cGUIScrollBar* bar = nullptr;
    std::vector<cSimpleGUIButtonComponent*> buttons;
    // Static, because the widgets are given bare character pointers into these strings and may
    // outlive the function that builds them.
    static std::string paths[7];
    // The function captures locals by reference, so it must not be called after the test has
    // returned; it is cleared once the screen has been built.
    gBuild = [&](GUI::cGUIScreenHandler* h) {
        paths[0] = "Root.Window";
        paths[1] = "Root.Window.Scrollbar";
        window = new cScrollableScreenComponent(h->GetComponentGroup(), h->GetScreen()->GetMovie(),
                                                Qv::PureString(paths[0].c_str()), 1);
        bar = new cGUIScrollBar(h->GetComponentGroup(), h->GetScreen()->GetMovie(), Qv::PureString(paths[1].c_str()),
                                2);
        // Slots 0 and 1 are taken by the window and its bar, so button 1 uses slot 2 and number
        // 11, and button 5 uses slot 6 and number 15.
        for (int n = 1; n <= 5; ++n) {
            paths[n + 1] = "Root.Window.Content.Button" + std::to_string(n);
            buttons.push_back(new cSimpleGUIButtonComponent(h->GetComponentGroup(), h->GetScreen()->GetMovie(),
                                                            Qv::PureString(paths[n + 1].c_str()), 10 + n));
        }
    };
    ASSERT_TRUE(Show(driver, "scrollwindow_sample"));
    driver.frames(5);
    gBuild = nullptr;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsScrollable());
    // From here the bar and the test act on the same target, so a position set on the target moves
    // the window and shows on the bar.
    bar->SetTarget(window->GetScrollBarTarget());
    const char16_t* captions[5] = {u"First", u"Second", u"Third", u"Fourth", u"Fifth"};
    for (int i = 0; i < 5; ++i) {
        // Each caption is looked up below its own button, since all five buttons use the same node
        // name.
        cGUIQVMovieNodeOwner caption;
        caption.Set(buttons[size_t(i)]->GetOwner().GetMovie(),
                    buttons[size_t(i)]->GetOwner().FindNodeByName(Qv::PureString("Caption")));
        caption.SetScaleText(Text(captions[i]), -1.0f, 12.0f);
    }
    // The target's scale is not the window's: 0.4 here is expected to bring the window to 0.8.
    window->GetScrollBarTarget()->SetScrollPos(0.4f);
    driver.frames(10);
    EXPECT_NEAR(window->GetPosition(), 0.8f, 1e-4f);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_scrollwindow"));
}

TEST(Widgets12Drawing, ARowOfShortcutButtonsOneWithAnIcon)
{
    ProgramTexts texts;
    zzgui::GuiFrameDriver driver(Widgets12Packages(), kSampleWidth, kSampleHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    static std::string paths[5];
    cGUIShortcutButton* buttons[3] = {};
    // The layout is created in the build function and deleted at the end of the test. It keeps a
    // pointer to params, which is static and so outlasts it.
    static GUI::cGUILayoutLinear* row = nullptr;
    static GUI::cGUILayoutParam params;
    GUI::cGUIComponentGroup* group = nullptr;
    gBuild = [&](GUI::cGUIScreenHandler* h) {
        group = h->GetComponentGroup();
        for (int i = 0; i < 3; ++i) {
            paths[i] = "Root.Button" + std::to_string(i + 1);
            buttons[i] =
                new cGUIShortcutButton(group, h->GetScreen()->GetMovie(), Qv::PureString(paths[i].c_str()), i);
        }
        row = new GUI::cGUILayoutLinear;
        row->m_Params = &params;
        row->m_Orientation = GUI::cGUILayoutLinear::eHorizontal;
        row->m_Padding = 15;
        row->m_FillParent = false;
        paths[4] = "Root.Area";
        // The area takes the number 128, well apart from the buttons' 0 to 2, and is activated by
        // that number later.
        auto* area = new cGUIAreaLayoutComponent(group, h->GetScreen()->GetMovie(), Qv::PureString(paths[4].c_str()),
                                                 128, row);
        area->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    };
    ASSERT_TRUE(Show(driver, "shortcut_sample"));
    driver.frames(5);
    gBuild = nullptr;
    ASSERT_NE(group, nullptr);
    // The sample movie holds more nodes than the test fills; these are hidden to leave just the
    // row in the picture.
    for (const char* other : {"Root.Button4", "Root.Single", "Root.Broken"}) {
        cGUIQVMovieNodeOwner node;
        node.Set(group->GetComponentByIndex(0) ? buttons[0]->GetOwner().GetMovie() : Qv::SharedPointer<cGUIQVMovie>(),
                 Qv::PureString(other));
        node.Hide();
    }
    // Created and uploaded before its address is handed to the first button.
    cGUIQVTexture icon;
    icon.Create(Qv::PureString("shortcut_icon_accept.qvt"), true);
    icon.Upload();
    // These are keys and not captions, which is why the program's texts have to be installed
    // first.
    const char* keys[3] = {"SHORTCUT_SAMPLE_SELECT", "SHORTCUT_SAMPLE_BACK", "SHORTCUT_SAMPLE_OPTIONS"};
    // Only the first button gets the icon. Each button is set up before it joins the row and is
    // activated.
    for (int i = 0; i < 3; ++i) {
        buttons[i]->Setup(i == 0 ? &icon : nullptr, Qv::PureString(keys[i]), 0.5f, true);
        row->AddObject(&buttons[i]->GetLayoutObject());
        group->ActivateComponentByIndex(i);
    }
    // The area comes last, when the row already holds all three buttons with their contents.
    group->ActivateComponent(128);
    driver.frames(10);
    // The button with the icon must come out wider than its neighbour, which has text alone.
    EXPECT_GT(buttons[0]->GetWidth(), buttons[1]->GetWidth());
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_shortcut_row"));
    // The buttons are shut down while the row that lists their layout objects still exists; only
    // then is the row deleted.
    for (int i = 0; i < 3; ++i)
        buttons[i]->Deactivated();
    delete row;
    // The pointer is static, so it is cleared to keep it from referring to the deleted row.
    row = nullptr;
}

TEST(Widgets12Drawing, ThreeStoreItemsOneFocusedWithItsTooltip)
{
    ProgramTexts texts;
    zzgui::GuiFrameDriver driver(Widgets12Packages(), kSampleWidth, kSampleHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    static std::string paths[3];
    cKORStoreButton* items[3] = {};
    // The items take the numbers 20 to 22 and stand on the nodes Item1 to Item3.
    gBuild = [&](GUI::cGUIScreenHandler* h) {
        for (int i = 0; i < 3; ++i) {
            paths[i] = "Root.Item" + std::to_string(i + 1);
            items[i] = new cKORStoreButton(h->GetComponentGroup(), h->GetScreen()->GetMovie(),
                                           Qv::PureString(paths[i].c_str()), 20 + i, 0.5f);
        }
    };
    ASSERT_TRUE(Show(driver, "storebutton_sample"));
    // The items must have become active within these frames, as the loop below insists on it
    // before setting texts.
    driver.frames(30);
    gBuild = nullptr;
    const char16_t* headers[3] = {u"Starter", u"Classic", u"Galaxy"};
    const char16_t* prices[3] = {u"0.99", u"2.99", u"4.99"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(items[i], nullptr);
        ASSERT_TRUE(items[i]->IsActive()) << i;
        items[i]->SetHeaderText(Text(headers[i]));
        items[i]->SetDescText(Text(u"One more table"));
        items[i]->SetPriceText(Text(prices[i]));
        // The marks are spread so that one picture covers three looks: the first item is
        // collected, the second plain and the third the best deal.
        items[i]->SetCollectedIcon(i == 0);
        items[i]->SetBestDealVisible(i == 2);
    }
    // The sample's fourth item (one without its clips) shares the third's
    // place.
    cGUIQVMovieNodeOwner spare;
    spare.Set(items[0]->GetOwner().GetMovie(), Qv::PureString("Root.Item4"));
    spare.Hide();
    // The second item alone is focused, and the tooltip filled and opened below is its own.
    items[1]->OnFocused();
    cGUIQVMovieNodeOwner tipText;
    tipText.Set(items[1]->m_Tooltip.GetMovie(), items[1]->m_Tooltip.FindNodeByName(Qv::PureString("Text")));
    // The tooltip's text node is filled by hand from the item's own tooltip text, before the
    // pointer arrives.
    tipText.SetScaleText(items[1]->GetTooltip(), -1.0f, 12.0f);
    items[1]->OnTouchEnter(-2); // a pointer resting on it
    // Sixty frames let the item and its tooltip both reach state 3 before the picture is taken.
    driver.frames(60);
    EXPECT_EQ(items[1]->GetState(), 3);
    EXPECT_EQ(items[1]->GetTooltipState(), 3);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_store_buttons"));
}

} // namespace
