// The pause screen over the sample table, clicked as a person clicks: the
// left mouse button through the display layer, the controller and the GUI's
// touch handler. Each shortcut of the bottom row takes the clicks on its own
// icon and caption and no other's, and a click between two shortcuts
// selects none; the pause screen shows neither Home nor Back; a screen's
// widgets come before Home and Back; and the screen fits the windows it is
// shown in.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "CFrond/WYN/WYN.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "base/system.h"
#include "display_manager.h"
#include "render/bitmaprepository.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"
#include "string_table.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guishell.h"
#include "support/input/scriptedinput.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"

namespace {

using tablegltest::kDt;
using tablegltest::kHeight;
using tablegltest::kWidth;

// The pause screen's component events, kept in place of its actions.
struct ShortcutClicks {
    std::vector<int> ids;
    void OnComponentEvent(int event, int id)
    {
        if (event == 0)
            ids.push_back(id);
    }
};

// A point of a rectangle of the button's model, in its own frame, in the
// world.
Qv::Point3_float ShortcutWorldPoint(const Qv::Fp::Transformable_MaxRectangle& rectangle, float x)
{
    return rectangle.getWorldMatrix().transformPoint(Qv::Point3_float(x, 0.0f, 0.0f));
}

// The name of the layer's current screen.
std::string CurrentScreenName(cTOVScreenLayer& screens)
{
    const GUI::cGUIScreen* screen = screens.GetCurrentScreen();
    const Qv::PureString name = screen ? screen->GetName() : Qv::PureString("(none)");
    return std::string(name.chars(), size_t(name.length()));
}

struct ShortcutClickPoint {
    const char* what;
    int x;
    int y;
    int expected; // the id the click selects, -1 for none
};

// The sample table paused in a headless display of that size: the callback
// gets the frame step (the scripted input first) and the pause screen's
// layer once the pause screen is up.
template<class Callback>
void WithPausedSampleTable(int width, int height, Callback&& callback)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = width;
    options.height = height;
    options.glow = false;
    if (!displayManager.open(options))
        GTEST_SKIP() << "no headless OpenGL ES context";
    displayManager.m_Width = width;
    displayManager.m_Height = height;
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    {
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        GameFlowObject_Table* flow = sample.flow();
        EXPECT_NE(flow, nullptr);
        if (flow && TableFlowPauseMenu(flow)->IsGUIReady()) {
            cGUIPauseMenuObject& menu = *TableFlowPauseMenu(flow);
            zztest::ScriptedInput input;
            auto frame = [&] {
                input.step(kDt);
                flow->process(kDt);
                zztest::drawFlowFrame(*flow);
            };
            for (int i = 0; i < 10; ++i)
                frame();
            menu.OnPause();
            for (int i = 0; i < 60; ++i)
                frame();
            auto* screens = dynamic_cast<cTOVScreenLayer*>(menu.GetPauseScreenLayer());
            EXPECT_NE(screens, nullptr);
            if (screens)
                callback(input, frame, *screens);
        } else {
            ADD_FAILURE() << "the sample table's pause menu is not ready";
        }
        StringTable::destroyInstance();
    }
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
}

TEST(PauseScreenShortcuts, EachTakesTheClicksOnItsIconAndCaptionAndNoneBetween)
{
    WithPausedSampleTable(kWidth, kHeight, [](zztest::ScriptedInput& input, auto& frame, cTOVScreenLayer& screens) {
        ASSERT_NE(screens.GetCurrentScreen(), nullptr);
        ASSERT_EQ(screens.GetCurrentScreen()->GetName(), Qv::PureString("PauseScreen"));
        ASSERT_EQ(screens.GetCurrentScreen()->GetState(), GUI::cGUIScreen::StateActive);
        auto* pause = dynamic_cast<cPauseScreen*>(screens.GetCurrentScreen()->GetHandler());
        ASSERT_NE(pause, nullptr);

        // Where the camera of the layer shows the icons, the captions' texts
        // and the gaps between the row's shortcuts.
        const Qv::Fp::Camera* camera = screens.GetCamera();
        ASSERT_NE(camera, nullptr);
        auto pixel = [&](const Qv::Point3_float& point, const char* what, int expected) {
            const Qv::Point3_float ndc = camera->project(point);
            return ShortcutClickPoint{what, int(std::lround((ndc.x + 1.0f) * 0.5f * float(displayManager.m_Width))),
                                      int(std::lround((1.0f - ndc.y) * 0.5f * float(displayManager.m_Height))),
                                      expected};
        };
        const int row[] = {cPauseScreen::HomeShortcutId, cPauseScreen::OptionsId,     cPauseScreen::TrophyId,
                           cPauseScreen::LeaderboardsId, cPauseScreen::HelpId, cPauseScreen::DashBoardId};
        std::vector<ShortcutClickPoint> points;
        int gaps = 0;
        const Qv::Fp::Transformable_MaxRectangle* before = nullptr; // the left neighbour's caption box
        float beforeEnd = 0.0f;
        for (int id : row) {
            auto* button = dynamic_cast<cPauseShortcutButton*>(pause->GetComponentGroup()->GetComponent(id));
            ASSERT_NE(button, nullptr) << id;
            ASSERT_TRUE(button->IsActive()) << id;
            const cGUIQVRectangleAreaNode* area = button->GetArea().AsArea();
            const cGUIQVTextNode* caption = button->m_Caption.AsTextNode();
            ASSERT_TRUE(area && area->GetRectangle() && caption && caption->GetRectangle() &&
                        caption->GetTextObject() && button->m_Icon.AsSpace())
                << id;
            const cRenderableTextObject& text = *caption->GetTextObject();
            const float boxLeft = text.GetBoxOffsetX();
            const float textWidth = text.GetTextInfo().m_Width;
            ASSERT_GT(textWidth, 0.0f) << id;
            points.push_back(pixel(button->m_Icon.AsSpace()->getWorldMatrix().getTranslation(), "icon", id));
            points.push_back(pixel(ShortcutWorldPoint(*caption->GetRectangle(), boxLeft + 0.5f * textWidth),
                                   "caption", id));
            points.push_back(pixel(ShortcutWorldPoint(*caption->GetRectangle(), boxLeft + 0.9f * textWidth),
                                   "caption's end", id));
            // Halfway from the end of the left neighbour's caption to the
            // left edge of this button's area, when there is room.
            if (before) {
                const ShortcutClickPoint end = pixel(ShortcutWorldPoint(*before, beforeEnd), "", -1);
                const ShortcutClickPoint start =
                    pixel(ShortcutWorldPoint(*area->GetRectangle(), -0.5f * area->GetWidth()), "", -1);
                if (start.x - end.x >= 4) {
                    points.push_back(ShortcutClickPoint{"between", (start.x + end.x) / 2, start.y, -1});
                    ++gaps;
                }
            }
            before = caption->GetRectangle();
            beforeEnd = boxLeft + textWidth;
        }
        EXPECT_GT(gaps, 0) << "no room between the shortcuts' captions and their neighbours";

        // The clicks, each a press and a release a frame apart.
        const GUI::cGUIComponentGroup::EventDelegate actions = pause->GetComponentGroup()->GetEventDelegate();
        ShortcutClicks clicks;
        pause->GetComponentGroup()->SetEventDelegate(
            GUI::cGUIComponentGroup::EventDelegate::create<ShortcutClicks, &ShortcutClicks::OnComponentEvent>(
                &clicks));
        for (const ShortcutClickPoint& point : points) {
            clicks.ids.clear();
            input.mouseDown(point.x, point.y);
            frame();
            input.mouseUp(point.x, point.y);
            frame();
            frame();
            const std::vector<int> expected =
                point.expected >= 0 ? std::vector<int>{point.expected} : std::vector<int>{};
            EXPECT_EQ(clicks.ids, expected) << point.what << " of " << point.expected << " at " << point.x << ","
                                            << point.y;
        }
        pause->GetComponentGroup()->SetEventDelegate(actions);
    });
}

// Worked by the arrows, the row's focused shortcut shows its orange rim and
// the others none.
TEST(PauseScreenShortcuts, TheFocusedShortcutShowsItsRim)
{
    WithPausedSampleTable(kWidth, kHeight, [](zztest::ScriptedInput& input, auto& frame, cTOVScreenLayer& screens) {
        ASSERT_EQ(CurrentScreenName(screens), "PauseScreen");
        auto* pause = dynamic_cast<cPauseScreen*>(screens.GetCurrentScreen()->GetHandler());
        ASSERT_NE(pause, nullptr);
        const int row[] = {cPauseScreen::HomeShortcutId, cPauseScreen::OptionsId,     cPauseScreen::TrophyId,
                           cPauseScreen::LeaderboardsId, cPauseScreen::HelpId, cPauseScreen::DashBoardId};
        std::vector<int> focused;
        for (int key : {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT, SDLK_RIGHT}) {
            input.keyDown(key);
            frame();
            input.keyUp(key);
            for (int i = 0; i < 20; ++i)
                frame();
            for (int id : row) {
                auto* button = dynamic_cast<cPauseShortcutButton*>(pause->GetComponentGroup()->GetComponent(id));
                ASSERT_TRUE(button && button->m_Selection.AsSpace()) << id << " has no rim";
                const bool selected = button->GetState() == cButtonSetButton::eState_Selected;
                EXPECT_EQ(button->m_Selection.AsSpace()->getVisible(), selected) << id;
                if (selected && std::find(focused.begin(), focused.end(), id) == focused.end())
                    focused.push_back(id);
            }
        }
        EXPECT_GE(focused.size(), 2u) << "the arrows focused too few of the row's shortcuts";
    });
}

// The pause screen has its own "Main menu" and "Resume": the layer's Home
// and Back do not show over it, and come back on the screens it leads to.
TEST(PauseScreenShortcuts, TheLayersHomeAndBackDoNotShowOverThePauseScreen)
{
    WithPausedSampleTable(kWidth, kHeight, [](zztest::ScriptedInput&, auto& frame, cTOVScreenLayer& screens) {
        ASSERT_EQ(CurrentScreenName(screens), "PauseScreen");
        for (int id : {cTabletScreenLayerHandler::HomeId, cTabletScreenLayerHandler::BackId}) {
            GUI::cGUIComponent* button = screens.GetComponents().GetComponent(id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_FALSE(button->IsActive()) << "the layer's button " << id << " shows over the pause screen";
        }
        auto* pause = dynamic_cast<cPauseScreen*>(screens.GetCurrentScreen()->GetHandler());
        ASSERT_NE(pause, nullptr);
        pause->OnComponentEvent(0, cPauseScreen::OptionsId);
        for (int i = 0; i < 150 && !(CurrentScreenName(screens) == "OptionsScreen" &&
                                     screens.GetCurrentScreen()->GetState() == GUI::cGUIScreen::StateActive);
             ++i)
            frame();
        ASSERT_EQ(CurrentScreenName(screens), "OptionsScreen");
        for (int id : {cTabletScreenLayerHandler::HomeId, cTabletScreenLayerHandler::BackId})
            EXPECT_TRUE(screens.GetComponents().GetComponent(id)->IsActive()) << id;
    });
}

// The screen's widgets come before Home and Back: a click on a button of
// the options screen over which Back stands (hung in front of it here)
// goes to the button, which leads on to its settings screen; Back would
// have led back to the pause screen.
TEST(PauseScreenShortcuts, AWidgetUnderBackTakesTheClick)
{
    WithPausedSampleTable(kWidth, kHeight, [](zztest::ScriptedInput& input, auto& frame, cTOVScreenLayer& screens) {
        auto* pause = dynamic_cast<cPauseScreen*>(screens.GetCurrentScreen()->GetHandler());
        ASSERT_NE(pause, nullptr);
        pause->OnComponentEvent(0, cPauseScreen::OptionsId);
        for (int i = 0; i < 120 && !(screens.GetCurrentScreen()->GetName() == Qv::PureString("OptionsScreen") &&
                                     screens.GetCurrentScreen()->GetState() == GUI::cGUIScreen::StateActive);
             ++i)
            frame();
        ASSERT_EQ(screens.GetCurrentScreen()->GetName(), Qv::PureString("OptionsScreen"));
        for (int i = 0; i < 30; ++i)
            frame();
        auto* back = dynamic_cast<cGUIButtonComponent*>(screens.GetComponents().GetComponent(cTabletScreenLayerHandler::BackId));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->IsActive());
        // The options screen's first button, "Audio".
        cGUIQVMovieNodeOwner option;
        option.Set(screens.GetCurrentScreen()->GetMovie(), Qv::PureString("Root.Buttons.Menu01.Area"));
        ASSERT_TRUE(option.IsValid());
        Qv::Fp::Space* spot = option.AsSpace();
        ASSERT_NE(spot, nullptr);
        Qv::Matrix_float nearer = Qv::Matrix_float::identity;
        nearer.m[14] = 0.3f;
        back->SetLayoutPosition(spot, nearer);
        frame();
        const Qv::Point3_float ndc = screens.GetCamera()->project(spot->getWorldMatrix().getTranslation());
        const int x = int(std::lround((ndc.x + 1.0f) * 0.5f * float(kWidth)));
        const int y = int(std::lround((1.0f - ndc.y) * 0.5f * float(kHeight)));
        // Back covers the button's middle.
        GUI::sTouchEventData probe;
        probe.m_X = x;
        probe.m_Y = y;
        GUI::cGUIInput::ConvertTouchTo(probe, *screens.GetCamera(), kWidth, kHeight);
        ASSERT_TRUE(back->CheckTouch(probe));
        input.mouseDown(x, y);
        frame();
        input.mouseUp(x, y);
        for (int i = 0; i < 120 && screens.GetCurrentScreen()->GetName() == Qv::PureString("OptionsScreen"); ++i)
            frame();
        EXPECT_EQ(CurrentScreenName(screens), "AudioSettingsScreen");
    });
}

// A press that begins on a widget of the screen stays the screen's: slid
// from the options screen's "Audio" onto Back and let go there, it leads
// nowhere (Back would have led back to the pause screen).
TEST(PauseScreenShortcuts, APressFromAWidgetSlidOntoBackIsNotBacks)
{
    WithPausedSampleTable(kWidth, kHeight, [](zztest::ScriptedInput& input, auto& frame, cTOVScreenLayer& screens) {
        auto* pause = dynamic_cast<cPauseScreen*>(screens.GetCurrentScreen()->GetHandler());
        ASSERT_NE(pause, nullptr);
        pause->OnComponentEvent(0, cPauseScreen::OptionsId);
        for (int i = 0; i < 150 && !(screens.GetCurrentScreen()->GetName() == Qv::PureString("OptionsScreen") &&
                                     screens.GetCurrentScreen()->GetState() == GUI::cGUIScreen::StateActive);
             ++i)
            frame();
        ASSERT_EQ(screens.GetCurrentScreen()->GetName(), Qv::PureString("OptionsScreen"));
        for (int i = 0; i < 30; ++i)
            frame();
        auto* back = dynamic_cast<cGUIButtonComponent*>(
            screens.GetComponents().GetComponent(cTabletScreenLayerHandler::BackId));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->IsActive());
        cGUIQVMovieNodeOwner option;
        option.Set(screens.GetCurrentScreen()->GetMovie(), Qv::PureString("Root.Buttons.Menu01.Area"));
        ASSERT_TRUE(option.IsValid() && option.AsSpace() && back->GetArea().AsSpace());
        auto pixelOf = [&](const Qv::Fp::Space& space, int& x, int& y) {
            const Qv::Point3_float ndc = screens.GetCamera()->project(space.getWorldMatrix().getTranslation());
            x = int(std::lround((ndc.x + 1.0f) * 0.5f * float(kWidth)));
            y = int(std::lround((1.0f - ndc.y) * 0.5f * float(kHeight)));
        };
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        pixelOf(*option.AsSpace(), x0, y0);
        pixelOf(*back->GetArea().AsSpace(), x1, y1);
        input.mouseDown(x0, y0);
        frame();
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            input.mouseMove(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
            frame();
        }
        input.mouseUp(x1, y1);
        for (int i = 0; i < 60; ++i)
            frame();
        EXPECT_EQ(CurrentScreenName(screens), "OptionsScreen");
    });
}

// The pause screen in the program's window (800 x 480), a 16:9 one and a
// portrait one, the feedback mail shown too: every button of the column
// and of the row stands whole in the window, no two of them overlap, and
// every caption's text fits its box.
TEST(PauseScreenShortcuts, TheScreenFitsLandscapeAndPortraitWindows)
{
    sPauseMenuPlatform& platform = sPauseMenuPlatform::Get();
    const sPauseMenuPlatform kept = platform;
    platform.canSendMail = [] { return true; };
    for (auto [width, height] : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{480, 800}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        WithPausedSampleTable(width, height, [&](zztest::ScriptedInput&, auto& frame, cTOVScreenLayer& screens) {
            for (int i = 0; i < 30; ++i)
                frame();
            auto* pause = dynamic_cast<cPauseScreen*>(screens.GetCurrentScreen()->GetHandler());
            ASSERT_NE(pause, nullptr);
            const Qv::Fp::Camera* camera = screens.GetCamera();
            ASSERT_NE(camera, nullptr);
            struct Box {
                int id;
                float left, top, right, bottom;
            };
            std::vector<Box> boxes;
            GUI::cGUIComponentGroup* group = pause->GetComponentGroup();
            bool feedback = false;
            for (int i = 0; i < group->GetComponentCount(); ++i) {
                GUI::cGUIComponent* component = group->GetComponentByIndex(i);
                const cGUIQVMovieNodeOwner* areaOwner = nullptr;
                const cGUIQVMovieNodeOwner* caption = nullptr;
                if (auto* menuButton = dynamic_cast<cMenuButtonComponent*>(component)) {
                    areaOwner = &menuButton->m_Area;
                    caption = &menuButton->m_Caption;
                } else if (auto* shortcut = dynamic_cast<cButtonSetButton*>(component)) {
                    areaOwner = &shortcut->m_Area;
                    caption = &shortcut->m_Caption;
                }
                if (!areaOwner || !component->IsActive())
                    continue;
                const int id = component->GetId();
                feedback = feedback || id == cPauseScreen::FeedbackId;
                const cGUIQVRectangleAreaNode* area = areaOwner->IsValid() ? areaOwner->AsArea() : nullptr;
                ASSERT_TRUE(area && area->GetRectangle()) << id;
                Box box{id, 1e9f, 1e9f, -1e9f, -1e9f};
                for (float sx : {-0.5f, 0.5f})
                    for (float sy : {-0.5f, 0.5f}) {
                        const Qv::Point3_float ndc = camera->project(area->GetRectangle()->getWorldMatrix().transformPoint(
                            Qv::Point3_float(sx * area->GetWidth(), sy * area->GetHeight(), 0.0f)));
                        const float x = (ndc.x + 1.0f) * 0.5f * float(width);
                        const float y = (1.0f - ndc.y) * 0.5f * float(height);
                        box = Box{id, std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                                  std::max(box.bottom, y)};
                    }
                EXPECT_TRUE(box.left >= 0.0f && box.top >= 0.0f && box.right <= float(width) &&
                            box.bottom <= float(height))
                    << "button " << id << " reaches out of the window: " << box.left << "," << box.top << " - "
                    << box.right << "," << box.bottom;
                boxes.push_back(box);
                const cGUIQVTextNode* node = caption->IsValid() ? caption->AsTextNode() : nullptr;
                ASSERT_TRUE(node && node->GetTextObject()) << "button " << id << " has no caption";
                const cRenderableTextObject& text = *node->GetTextObject();
                EXPECT_GT(text.GetTextInfo().m_Width, 0.0f) << "button " << id;
                EXPECT_LE(text.GetTextInfo().m_Width, text.GetBoxWidth() * 1.001f)
                    << "the caption of button " << id << " is wider than its box";
            }
            EXPECT_TRUE(feedback) << "the feedback mail is not shown";
            EXPECT_GE(boxes.size(), 12u) << "the column's five, the row's six and the feedback mail";
            // One pixel of a shared edge is no overlap.
            for (size_t a = 0; a < boxes.size(); ++a)
                for (size_t b = a + 1; b < boxes.size(); ++b) {
                    const float across = std::min(boxes[a].right, boxes[b].right) - std::max(boxes[a].left, boxes[b].left);
                    const float down = std::min(boxes[a].bottom, boxes[b].bottom) - std::max(boxes[a].top, boxes[b].top);
                    EXPECT_FALSE(across > 1.0f && down > 1.0f)
                        << "buttons " << boxes[a].id << " and " << boxes[b].id << " overlap";
                }
        });
    }
    platform = kept;
}

} // namespace
