// The sample table pickers drawn headless through the frame step, each on
// a screen of the screen layer, against reference images: the row of table
// buttons laid out with table 5 selected (the layout-button table switch),
// and the scrolling strip with five sample table pictures, the middle one
// selected.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/SPTableSwitchComponent.h"
#include "TOV_GUI/Components/TableSwitchComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/wholefile.h"
#include "support/gui/guiframedriver.h"

namespace {

// Puts the layout-button switch on the row's root.
class cSwitchRowHandler : public GUI::cGUIScreenHandler {
public:
    void OnInitialize(Qv::LoadRepository&) override
    {
        Qv::SharedPointer<cGUIQVMovie> movie = GetScreen()->GetMovie();
        m_Switch = new cSPTableSwitchComponent(GetComponentGroup(), movie, Qv::PureString("Root"), 0);
    }

    cSPTableSwitchComponent* m_Switch = nullptr;
};

// Puts the scrolling switch on the strip's root with the five sample
// pictures as its only options (tables 100 to 104), table 102 selected.
class cStripHandler : public GUI::cGUIScreenHandler {
public:
    void OnInitialize(Qv::LoadRepository&) override
    {
        Qv::SharedPointer<cGUIQVMovie> movie = GetScreen()->GetMovie();
        m_Switch = new cTableSwitchComponent(GetComponentGroup(), movie, Qv::PureString("Root"), 0);
        m_Switch->m_TableFilter = cTableSwitchComponent::eFilter_ExtraOnly;
        m_Switch->m_ExtraOptions =
            cTableSwitchComponent::ExtraOptionsDelegate::create<cStripHandler, &cStripHandler::AddPictures>(this);
        m_Switch->SetSelectedTable(102);
        const char* names[5] = {"tableswitch_table_a.qvt", "tableswitch_table_b.qvt", "tableswitch_table_c.qvt",
                                "tableswitch_table_d.qvt", "tableswitch_table_e.qvt"};
        for (int i = 0; i < 5; ++i)
            m_Pictures[i].Create(Qv::PureString(names[i]), true);
    }
    void AddPictures(cTableSwitchComponent::OptionList& options)
    {
        for (int i = 0; i < 5; ++i) {
            cTableSwitchComponent::sOption& option = options.add();
            option.m_TableId = 100 + i;
            option.m_Texture = m_Pictures[i].GetTexture();
        }
    }

    cTableSwitchComponent* m_Switch = nullptr;
    cGUIQVTexture m_Pictures[5];
};

cSwitchRowHandler* gSwitchHandler = nullptr;
cStripHandler* gStripHandler = nullptr;

// Makes the screens "Row" and "Strip" ("Movie" names a screen's movie).
class cSwitchRowScreens : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cSwitchRowScreens)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (!movie || !movie->isText())
            return;
        GUI::cGUIScreenHandler* handler = nullptr;
        if (static_cast<const Qv::PureString&>(node.name) == Qv::PureString("Strip"))
            handler = gStripHandler = new cStripHandler;
        else
            handler = gSwitchHandler = new cSwitchRowHandler;
        GetLayer()->AddScreen(new GUI::cGUIScreen(handler, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cSwitchRowScreens)
void cSwitchRowScreens::InitClass(cClassRTIBase* rti, cSwitchRowScreens* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

// The menu of one picker: the screen layer with the picker's screen, its
// background movie holding a camera far enough back for the whole picker.
struct Menu {
    const char* name;
    const char* camera;
    const char* screen;
    const char* movie;
};
constexpr Menu kRowMenu = {"tableswitch", "camera Cam_GUI 90 1.333 0.1 100 at 0 0 3.5\n", "Row",
                           "tableswitch_row.cfg"};
constexpr Menu kStripMenu = {"tableswitch_strip", "camera Cam_GUI 90 2.5 0.1 100 at 0 0 5.6\n", "Strip",
                             "tableswitch_strip.cfg"};

// The program's GUI data, the picker's movie as the program packs it and its
// menu; each picker has packages of its own, so that nothing loaded for one
// is found by the other.
zzgui::GuiPackages* MakePackages(const Menu& menu)
{
    auto* p = new zzgui::GuiPackages;
    for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        p->config[entry.path().filename().string()] = bytes;
        p->graphics[entry.path().filename().string()] = bytes;
    }
    Qv::fileSystem_default.setNMaxOpenedFiles(1024);
    if (Qv::qvpManager.getSize() < 16)
        Qv::qvpManager.setSize(16);
    const std::string movie = menu.movie;
    Qv::String text;
    EXPECT_TRUE(Qv::ereadWholeFile(Qv::fileSystem_default,
                                   Qv::PureString((ZZ_PROGRAM_DATA_DIR "gui_cfg.qvp|" + movie).c_str()), text));
    p->config[movie] = std::string(text.chars(), static_cast<size_t>(text.length()));
    const std::string name = menu.name;
    const std::string bg = movie.substr(0, movie.size() - 4) + "_bg";
    p->graphics[bg + ".qvm"] = zzgui::modelBytes(menu.camera);
    p->config[bg + ".cfg"] = "Root = { Class = cGUIQVModelNode File = " + bg + ".qvm }\n";
    p->config[name + "_menu.cfg"] = "Screens = { Class = cTOVScreenLayer Handler = { Class = cSwitchRowScreens }\n"
                                    "  RenderToPrimary = 1 BackgroundMovie = " +
                                    bg + ".cfg\n  " + menu.screen + " = { Movie = " + movie + " } }\n";
    EXPECT_TRUE(p->write());
    return p;
}

zzgui::GuiPackages& Packages(const Menu& menu)
{
    if (&menu == &kRowMenu) {
        static zzgui::GuiPackages* row = MakePackages(kRowMenu);
        return *row;
    }
    static zzgui::GuiPackages* strip = MakePackages(kStripMenu);
    return *strip;
}

// Starts the menu and shows the screen; its "in" clips play out.
cTOVScreenLayer* ShowScreen(zzgui::GuiFrameDriver& driver, const char* menuFile, const char* screen)
{
    auto* menu = new zzgui::TestMenuObject;
    EXPECT_TRUE(menu->CreateFrom(Qv::PureString(menuFile)));
    EXPECT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    if (!screens)
        return nullptr;
    screens->Activate(Qv::PureString(screen), 0);
    driver.frames(60);
    return screens;
}

TEST(TableSwitchDrawing, RowLaidOutWithOneTableSelected)
{
    zzgui::GuiFrameDriver driver(Packages(kRowMenu), 240, 120, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(ShowScreen(driver, "tableswitch_menu.cfg", "Row"), nullptr);
    ASSERT_NE(gSwitchHandler, nullptr);
    cSPTableSwitchComponent* sw = gSwitchHandler->m_Switch;
    ASSERT_TRUE(sw->IsActive());
    sw->GetNavNode().OnFocused();
    sw->SetSelectedTable(5);
    driver.frames(30);
    EXPECT_EQ(sw->GetSelectedTable(), 5);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_tableswitch_row"));
}

TEST(TableSwitchDrawing, StripOfFivePicturesWithTheMiddleOneSelected)
{
    zzgui::GuiFrameDriver driver(Packages(kStripMenu), 250, 100, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(ShowScreen(driver, "tableswitch_strip_menu.cfg", "Strip"), nullptr);
    ASSERT_NE(gStripHandler, nullptr);
    cTableSwitchComponent* sw = gStripHandler->m_Switch;
    ASSERT_TRUE(sw->IsActive());
    EXPECT_EQ(sw->GetSelectedTable(), 102);
    EXPECT_EQ(sw->GetVisibleOptions().getCount(), 5);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_tableswitch_strip"));
}

} // namespace
