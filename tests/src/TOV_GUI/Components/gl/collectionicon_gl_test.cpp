// Four table icons drawn headless through the frame step on the program's
// own icon movie, cloned as the grids clone it: an installed table (play
// badge), a table in the store (buy marks and badge), a group tile, and a
// table selected as part of a pack (its pack frame), against a small
// reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/matrix.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/wholefile.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenservices.h"

namespace {

constexpr int kIconRowWidth = 240;
constexpr int kIconRowHeight = 80;
constexpr int kIcons = 4;
// Cell pitch in world units (the icons are one unit wide).
constexpr float kPitch = 1.15f;

// Loads the icon movie as the grids do (once, on the screen movie's
// library and scene) and makes one icon on it and the others on clones.
class cIconRowHandler : public GUI::cGUIScreenHandler {
public:
    void OnInitialize(Qv::LoadRepository& repository) override
    {
        const Qv::SharedPointer<cGUIQVMovie>& screenMovie = GetScreen()->GetMovie();
        Qv::SharedPointer<cGUIQVMovie> source(new cGUIQVMovie(Qv::PureString("table_icon.cfg")));
        source->Initialize(repository, screenMovie->GetGraphicsLib(), screenMovie->GetScene());
        for (int i = 0; i < kIcons; ++i) {
            m_Movies[i] = i == 0 ? source : Qv::SharedPointer<cGUIQVMovie>(source->Clone());
            m_Icons[i] = new cCollectionIconComponent(GetComponentGroup(), m_Movies[i], i);
        }
    }

    Qv::SharedPointer<cGUIQVMovie> m_Movies[kIcons];
    cCollectionIconComponent* m_Icons[kIcons] = {};
};

cIconRowHandler* gIconRowHandler = nullptr;

class cIconRowScreens : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cIconRowScreens)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (!movie || !movie->isText())
            return;
        gIconRowHandler = new cIconRowHandler;
        GetLayer()->AddScreen(new GUI::cGUIScreen(gIconRowHandler, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cIconRowScreens)
void cIconRowScreens::InitClass(cClassRTIBase* rti, cIconRowScreens* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

std::string FromQvp(const char* member)
{
    Qv::String text;
    const std::string path = std::string(ZZ_PROGRAM_DATA_DIR "gui_cfg.qvp|") + member;
    EXPECT_TRUE(Qv::ereadWholeFile(Qv::fileSystem_default, Qv::PureString(path.c_str()), text)) << member;
    return std::string(text.chars(), static_cast<size_t>(text.length()));
}

// The program's GUI data with the icon movie as the program packs it.
zzgui::GuiPackages& IconRowPackages()
{
    static zzgui::GuiPackages* packages = [] {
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
        p->config["table_icon.cfg"] = FromQvp("table_icon.cfg");
        // A camera that frames the row of four cells.
        p->graphics["collectionicon_shot_bg.qvm"] =
            zzgui::modelBytes("camera Cam_GUI 30 3.0 0.1 100 at 0 0 10\n");
        p->config["collectionicon_shot_bg.cfg"] =
            "Root = { Class = cGUIQVModelNode File = collectionicon_shot_bg.qvm }\n";
        p->config["collectionicon_shot_row.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["collectionicon_shot.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cIconRowScreens }\n"
            "  RenderToPrimary = 1 BackgroundMovie = collectionicon_shot_bg.cfg\n"
            "  Row = { Movie = collectionicon_shot_row.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(CollectionIconDrawing, PlayBuyGroupAndSelectedPack)
{
    zzgui::GuiFrameDriver driver(IconRowPackages(), kIconRowWidth, kIconRowHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    zzgui::TestCatalogue catalogue;
    zzgui::FreshProfile profile;
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("collectionicon_shot.cfg")));
    ASSERT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Row"), 0);
    driver.frames(2);
    ASSERT_NE(gIconRowHandler, nullptr);

    cGUIQVTexture picture;
    ASSERT_TRUE(picture.Create(Qv::PureString("collectionicon_table.qvt"), true));
    const int tables[kIcons] = {zzgui::TestCatalogue::ActiveTable, zzgui::TestCatalogue::StoreTable,
                                zzgui::TestCatalogue::GroupTile, zzgui::TestCatalogue::StoreTable};
    for (int i = 0; i < kIcons; ++i) {
        cCollectionIconComponent* icon = gIconRowHandler->m_Icons[i];
        ASSERT_FALSE(icon->IsInert()) << i;
        icon->Activate();
        // The cell's place (the grids hang the icons under their area).
        Qv::Matrix_float cell = Qv::Matrix_float::identity;
        cell.setTranslation(Qv::Point3_float(kPitch * (float(i) - 1.5f), 0.0f, 0.0f));
        cGUIQVMovieNodeOwner root;
        root.Set(gIconRowHandler->m_Movies[i], gIconRowHandler->m_Movies[i]->GetRoot());
        root.SetWorldMatrix(cell);
        icon->SetTableID(tables[i], picture.GetTexture(), nullptr);
    }
    // The last icon is one of a pack of three being selected.
    gIconRowHandler->m_Icons[3]->OnSelect(0, 3);
    driver.frames(30);
    EXPECT_EQ(gIconRowHandler->m_Icons[3]->GetState(), cCollectionIconComponent::StateIdle);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "collectionicon_row", {12, 0.01}));
    for (cCollectionIconComponent* icon : gIconRowHandler->m_Icons)
        icon->Deactivated();
}

} // namespace
