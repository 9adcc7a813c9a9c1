// The chooser sample screen drawn headless through the frame step: an
// option chooser, a bar indicator on page 2 of 4 and a thumb scroll bar
// over a target of range 4 at its middle, against their reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/IndicatorComponents.h"
#include "TOV_GUI/Components/METROScrollBarComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/simplememoryfilesystem.h"
#include "drawingtest.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"

namespace {

// Draws three components that the test itself creates on the movie of a configured screen, and
// compares the result with a stored image. The screen gets no handler of its own, so the test
// holds the component group, activates it and updates it after every frame. A local string table
// stands in for the global one meanwhile. Nested scopes set the order of teardown: the group goes
// first, then the target and movie, then the driver, and only then is the former table put back.
constexpr int kChooserWidth = 320;
constexpr int kChooserHeight = 240;

using drawingtest::FileText;

// Makes a screen of every screen node ("Movie" names its movie).
class cChooserSampleScreenHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cChooserSampleScreenHandler)
public:
    // Passes a null screen handler, so nothing here puts components on the movie; the test does
    // that later. Nodes without a struct value or a text Movie are skipped.
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cChooserSampleScreenHandler)
void cChooserSampleScreenHandler::InitClass(cClassRTIBase* rti, cChooserSampleScreenHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

// The program's GUI data (fonts, effects, the sample content's models and
// animations) and the sample screen's configurations.
zzgui::GuiPackages& ChooserSamplePackages()
{
    // Filled on the first call only and kept for the rest of the run.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            // Subdirectories and other entries that cannot be read as a file are passed over.
            if (!entry.is_regular_file())
                continue;
            const std::string bytes = FileText(entry.path());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        // Assigned after the directory loop, so the source versions replace any files of the same
        // name from the data folder.
        for (const char* name : {"chooser_sample.cfg", "chooser_sample_bg.cfg"})
            p->config[name] = FileText(std::filesystem::path(ZZ_GUI_SOURCE_DIR) / "configs" / name);
        // The test relies on two names in this text: Screens to find the layer and Sample to
        // activate the screen.
        p->config["chooser_sample_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cChooserSampleScreenHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = chooser_sample_bg.cfg\n"
            "  Sample = { Movie = chooser_sample.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// A scroll target with a fixed range and no stepping: it stores whatever position it is given and
// starts at 0.5, the middle.
class Target : public cGUIScrollBar::cScrollableInterface {
public:
    void SetScrollPos(float p) override { pos = p; }
    float GetScrollPos() const override { return pos; }
    float GetScrollRangeSize() const override { return 4.0f; }
    bool IsEnabled() const override { return true; }
    void OnNext() override {}
    void OnPrev() override {}
    float pos = 0.5f;
};

} // namespace

TEST(ChooserDrawing, ChooserIndicatorAndScrollBarOnTheSampleScreen)
{
    // The program's English texts.
    const std::string list = FileText(std::filesystem::path(ZZ_TXT_SOURCE_DIR) / "gui_eng.lst");
    StringTable table;
    {
        // The file system lives only for the load. The entry is sample_eng.lst, while addFile is
        // given just sample.
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        files.addEntry(Qv::PureString("sample_eng.lst"), list.data(), Qv::s32(list.size()));
        table.addFile(files, Qv::PureString("sample"), true, false);
    }
    // The table is a local object, so the former pointer is saved to be put back before the table
    // goes out of scope.
    StringTable* saved = StringTable::sInstance;
    StringTable::sInstance = &table;
    {
        auto driver = std::make_unique<zzgui::GuiFrameDriver>(ChooserSamplePackages(), kChooserWidth, kChooserHeight,
                                                              false, true);
        if (!driver->ok()) {
            // GTEST_SKIP returns from the test at once, so the restore at its end would not be
            // reached from here.
            StringTable::sInstance = saved;
            GTEST_SKIP() << "no OpenGL ES context";
        }
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("chooser_sample_menu.cfg")));
        ASSERT_TRUE(driver->start(menu));
        auto* screens =
            dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        screens->Activate(Qv::PureString("Sample"), 0);
        driver->frames(3);
        GUI::cGUIScreen* screen = screens->GetCurrentScreen();
        ASSERT_NE(screen, nullptr);
        // Held by a shared pointer declared outside the group's scope, so the movie outlives the
        // group built on it.
        Qv::SharedPointer<cGUIQVMovie> movie = screen->GetMovie();
        ASSERT_TRUE(movie);

        // Declared before the group, and so destroyed after it; the bar is handed this object's
        // address.
        Target target;
        {
            GUI::cGUIComponentGroup group;
            auto* chooser = new cGUIChooser(&group, movie, Qv::PureString("Root.Chooser"), {}, 1, -1.0f);
            auto* indicator = new cIndicatorHandlerComponent(&group, movie, Qv::PureString("Root.Indicator"), 2);
            auto* bar = new cMETROScrollBarComponent(&group, movie, Qv::PureString("Root.Scrollbar"), 3);
            // The casts give the list one element type, which the braces need. PostInitialize runs
            // on all three before options, pages or target are set.
            for (GUI::cGUIComponent* c : {static_cast<GUI::cGUIComponent*>(chooser),
                                          static_cast<GUI::cGUIComponent*>(indicator),
                                          static_cast<GUI::cGUIComponent*>(bar)})
                c->PostInitialize();
            chooser->AddOption(Qv::PureString("CHOOSER_SAMPLE_SLOW"), 1);
            chooser->AddOption(Qv::PureString("CHOOSER_SAMPLE_FAST"), 2);
            chooser->SetSelected(1);
            indicator->GetIndicator().SetSize(4);
            indicator->GetIndicator().SetSelected(2);
            bar->SetTarget(&target);
            group.Activate();
            // Forty rounds of one drawn frame and one update of 1/60 s, about 0.67 s in all. The
            // last update comes after the last of these frames.
            for (int i = 0; i < 40; ++i) {
                driver->frame();
                group.Update(1.0f / 60.0f);
            }
            // An idle chooser shows that its movement has ended, so the picture does not catch it
            // halfway.
            EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateIdle);
            const zztest::gl::Image image = driver->screenshot();
            EXPECT_TRUE(zztest::gl::matchesReference(image, "tov_chooser_sample_screen"));
            group.Deactivated();
        }
    }
    // Reached after the inner block has closed, so the driver and the components are torn down
    // while the local table is still installed.
    StringTable::sInstance = saved;
}
