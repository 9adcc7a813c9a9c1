// The result screen's friends' list drawn headless on the program's own list
// movie: a player off a board of three friends scores above them all; the
// player's row half-way up its climb with the friends' rows sliding down,
// and the list after the climb, against reference images. The rows' texts
// move by their line height times 1.15 per row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/FriendsLBInfoHolder.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "base/ucs2.h"
#include "net.h"
#include "scene/transformablekinds.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"
#include "support/online/fakeonlineservices.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::kHeight;
using zzscreensgl::kWidth;

constexpr int kBoard = 1010;
constexpr long long kPlayer = 500;

// The program's GUI data and the list's movie, a camera in front of the list and a screen layer
// with the list's screen.
zzgui::GuiPackages& ResultListPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        // The list's movie as its source gives it (the program packs it).
        std::ifstream movie(ZZ_GUI_SOURCE_DIR "configs/result_list.cfg", std::ios::binary);
        p->config["result_list.cfg"] =
            std::string((std::istreambuf_iterator<char>(movie)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(p->config["result_list.cfg"].empty());
        p->graphics["result_list_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 0.95\n");
        p->config["result_list_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = result_list_bg.qvm }\n";
        p->config["result_list_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = result_list_bg.cfg\n"
            "  List = { Movie = result_list.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

Qv::EmbeddedUcs2<32> Name(const char* text)
{
    Qv::EmbeddedUcs2<32> out;
    int i = 0;
    for (; text[i] && i < 32; ++i)
        out.buffer()[i] = Qv::u16(Qv::u8(text[i]));
    out.setLength(i);
    return out;
}

TEST(ResultListDrawing, ThePlayersRowClimbsOverThreeFriends)
{
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(ResultListPackages(), kWidth, kHeight, false, true);
    if (!driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("result_list_menu.cfg")));
    ASSERT_TRUE(driver->start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("List"), 0);
    driver->frames(2);
    GUI::cGUIScreen* screen = screens->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);

    zztest::FakeOnlineServices online;
    online.m_UserID = kPlayer;
    online.SetState(4);
    net.SetUserOnlineName(Name("You").view());
    FriendsLBInfoHolder::ResetForTest();
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    data->Add(PlatformLib::OnlineID(1), 30000, 1, Name("Ada").view());
    data->Add(PlatformLib::OnlineID(2), 20000, 2, Name("Bela").view());
    data->Add(PlatformLib::OnlineID(3), 10000, 3, Name("Cili").view());
    FriendsLBInfoHolder::FindOrCreateNode(kBoard)->SetData(data);

    Qv::SharedPointer<SingleResultLBDesc> list(new SingleResultLBDesc());
    cGUIQVMovieNodeOwner root;
    root.Set(screen->GetMovie(), Qv::PureString("Root"));
    ASSERT_EQ(list->Initialize(nullptr, nullptr, &root), 7);
    list->SetShowTop(2);
    ASSERT_TRUE(list->CheckLB(kBoard, 0, 45000));
    const auto fill = [&] {
        for (int row = 0; row < list->GetVisibleRows(); ++row)
            list->SetupRow(nullptr, row, row, false);
        list->PostUpdate();
    };
    fill();
    driver->frames(2);

    // Half-way: 30 of the climb's steps.
    const int oldRow = list->GetOldRow();
    const int newRow = list->GetNewRow();
    ASSERT_EQ(oldRow, 3);
    ASSERT_EQ(newRow, 0);
    for (int step = 0; step < 30; ++step) {
        list->MoveRow(oldRow, float(oldRow - newRow) / 60.0f);
        for (int row = newRow; row < oldRow; ++row)
            list->MoveRow(row, -1.0f / 60.0f);
    }
    // The moving row's texts stand 1.5 rows up: 1.15 line heights a row.
    const cGUIQVMovieNodeOwner* rank = list->GetRowNode(oldRow, 0);
    ASSERT_NE(rank, nullptr);
    cGUIQVTextNode* text = rank->AsTextNode();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetTextObject(), nullptr);
    const float line = text->GetRectangle()->m_extentY;
    EXPECT_NEAR(text->GetTextObject()->GetBoxOffsetY(), line * 0.5f + 1.5f * 1.15f * line, 1e-4f);
    driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_result_list_climbing"));

    list->FinishPlaceChange();
    fill();
    EXPECT_NEAR(text->GetTextObject()->GetBoxOffsetY(), line * 0.5f, 1e-4f);
    driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_result_list_after_climb"));

    FriendsLBInfoHolder::ResetForTest();
    net.SetUserOnlineName(Qv::PureUcs2());
    driver.reset();
}

} // namespace
