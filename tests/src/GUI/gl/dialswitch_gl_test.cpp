// A dial switch on a screen, headless, driven as a person does: mouse drags
// through the display layer, the GUI input and the screen's touch handler,
// taps on three buttons below it (previous, next, confirm) that an area
// layout places in a row, and the arrow keys through the desktop input and
// the focus layout. Each motion ends on
// the expected option, which the switch reports to the screen's handler.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Components/dialswitchtest.h"
#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUITouchButton.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "Movie/movietest.h"
#include "scene/camera.h"
#include "screentest.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "viewsize.h"

namespace {

using namespace dialswitchtest;

using guigltest::kHeight;
using guigltest::kWidth;
// 40 pixels a unit; the strip is 6 x 1 at y = 1.5. The buttons' areas, 1 x
// 1, all sit in the middle of the 6 x 1 row at y = -1.5 until the layout
// places them a unit apart at x = -2, 0 and 2.
constexpr int kStripY = 60;
constexpr int kButtonY = 180;
constexpr int kTapEvent = 1;
constexpr int kSelectedEvent = 100; // + the option the switch rests on
enum { kPrevButton = 0, kNextButton = 1, kConfirmButton = 2, kSwitchId = 9 };

const char* const kScreenModel = "rectangle Strip 6 1 at 0 1.5 0\n"
                                 "rectangle Row 6 1 at 0 -1.5 0\n"
                                 "rectangle R0 1 1 at 0 -1.5 0\n"
                                 "rectangle R1 1 1 at 0 -1.5 0\n"
                                 "rectangle R2 1 1 at 0 -1.5 0\n";
const char* const kScreen = "Root = { Class = cGUIQVModelNode File = dial_screen.qvm\n"
                            "  Switch = { Class = cGUIQVGroupNode\n"
                            "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = Strip } }\n"
                            "  B0 = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = R0 } }\n"
                            "  B1 = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = R1 } }\n"
                            "  B2 = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = R2 } }\n"
                            "  Row = { Class = cGUIQVRectangleAreaNode Rectangle = Row } }\n";

// The switch as an application's chooser: the horizontal arrows step it,
// and where it comes to rest is reported as an event.
class ChooserSwitch : public DialSwitch {
public:
    using DialSwitch::DialSwitch;
    bool OnButtonEvent(GUI::sButtonEventData& event) override
    {
        if (event.m_Type != GUI::sButtonEventData::Pressed)
            return false;
        if (event.m_Button == GUI::GUI_BUTTON_RIGHT)
            Next();
        else if (event.m_Button == GUI::GUI_BUTTON_LEFT)
            Prev();
        else
            return false;
        return true;
    }
    void OnScrollFinished() override
    {
        DialSwitch::OnScrollFinished();
        for (int i = 0; i < 5; ++i) {
            if (std::fabs(std::remainder(GetPosition() - kOptions[i].centre, GetPeriod())) < 2e-3f)
                GenerateEvent(kSelectedEvent + i);
        }
    }
};

// A tap button on its movie node.
class TapButton : public cBasicNavComponent, public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    TapButton(GUI::cGUIComponentGroup* group, int id, const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
        : cBasicNavComponent(group, movie, Qv::PureString(path), id)
    {
    }
    void SetupNodes() override
    {
        m_Button.SetupNode(m_Owner.GetMovie(), m_Owner.GetNode());
        m_Button.SetTarget(this);
        m_Button.SetClickOnRelease(true);
    }
    void Activate() override
    {
        m_Flags |= FlagActive;
        m_Button.Activate();
    }
    void Deactivate() override
    {
        m_Flags &= ~FlagActive;
        m_Button.Deactivate();
    }
    void Deactivated() override { m_Flags &= ~FlagActive; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void AddTo(GUI::cGUITouchHandler* handler) override
    {
        if (handler)
            handler->AddEventHandler(&m_Button);
    }
    void OnClick(int) override { GenerateEvent(kTapEvent); }
    bool IsEnabled() const override { return true; }

    cGUITouchButton m_Button;
};

// A button's place in the layout: one unit square, moved to the middle of
// the place it is given (the row is not rotated).
class ButtonPlace : public GUI::cGUILayoutObjectInterface {
public:
    void OnMeasure(const GUI::sGUILayoutMeasureParam&) override
    {
        m_MeasuredWidth = 100;
        m_MeasuredHeight = 100;
    }
    void OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize& size) override
    {
        ASSERT_NE(position.m_Space, nullptr);
        Qv::Matrix_float world = Qv::Matrix_float::identity;
        world[12] = position.m_Space->getWorldMatrix()[12] + static_cast<float>(position.m_X + size.m_Width / 2) / 100.0f;
        world[13] = position.m_Space->getWorldMatrix()[13] + static_cast<float>(position.m_Y + size.m_Height / 2) / 100.0f;
        m_Button->GetOwner().SetWorldMatrix(world);
    }
    GUI::cGUILayoutParam* GetParams() const override { return const_cast<GUI::cGUILayoutParam*>(&m_Params); }

    cBasicGUIComponent* m_Button = nullptr;
    GUI::cGUILayoutParam m_Params;
};

class DialSwitchGlTest : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_Holder->width = kWidth;
        m_Holder->height = kHeight;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        movietest::WriteModel("dial_screen.qvm", kScreenModel);
        guitest::writeTempFile("dial_screen.cfg", kScreen);
        m_Camera.set(Qv::Fp::OrthoFrustum(-4.0f, 4.0f, -3.0f, 3.0f, -10.0f, 10.0f));
        m_Scene.setCurrentCamera(m_Scene.add(m_Camera));

        m_Screen = new GUI::cGUIScreen(new screentest::RecordingHandler, Qv::PureString("Dial"),
                                       Qv::PureString("dial_screen.cfg"), m_Collection.get());
        m_Collection->AddScreenToList(m_Screen);
        m_Collection->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib());
        GUI::gGUI.GetGraphicsLib().Initialize(false);
        GUI::gGUI.GetGraphicsLib().Upload();

        GUI::cGUIComponentGroup& group = m_Screen->GetComponentGroup();
        m_Switch = new ChooserSwitch(m_Screen->GetMovie(), "Root.Switch", &group, kSwitchId);
        const char* paths[3] = {"Root.B0", "Root.B1", "Root.B2"};
        for (int i = 0; i < 3; ++i)
            m_Buttons[i] = new TapButton(&group, i, m_Screen->GetMovie(), paths[i]);
        // A row with a unit between the buttons, centred in the area.
        m_Row.m_Orientation = GUI::cGUILayoutLinear::eHorizontal;
        m_Row.m_HAlign = GUI::cGUILayoutLinear::eAlign_Centre;
        m_Row.m_Padding = 100;
        for (int i = 0; i < 3; ++i) {
            m_Places[i].m_Button = m_Buttons[i];
            m_Row.AddObject(&m_Places[i]);
        }
        new cGUIAreaLayoutComponent(&group, m_Screen->GetMovie(), Qv::PureString("Root.Row"), 20, &m_Row);
        GUI::cGUINavigationLayout& layout = m_Screen->GetNavigationLayout();
        layout.SetDefaultNode(&m_Switch->GetNavNode());
        m_Collection->PostInitialize();
        m_Screen->AutoRegisterTouchableComponents(true);

        auto& handler = *static_cast<screentest::RecordingHandler*>(m_Screen->GetHandler());
        handler.takeButtons = false;
        handler.takeTouches = false;
        handler.onEvent = [this](int event, int id) {
            if (event >= kSelectedEvent)
                m_Selected.push_back(event - kSelectedEvent);
            else if (event == kTapEvent && id == kPrevButton)
                m_Switch->Prev();
            else if (event == kTapEvent && id == kNextButton)
                m_Switch->Next();
            else if (event == kTapEvent && id == kConfirmButton)
                m_Confirmed.push_back(m_Selected.empty() ? -1 : m_Selected.back());
        };
        m_Collection->Activate(Qv::PureString("Dial"), 0);
        GUI::gGUI.AddGUILayer(m_Collection.get());
    }
    void TearDown() override
    {
        GUI::gGUI.RemoveGUILayer(m_Collection.get());
        ScreenTest::TearDown();
        m_Scene.remove(m_Camera);
    }
    void Frame(zztest::ScriptedInput& input)
    {
        input.step();
        GUI::gGUI.Process(1.0f / 60.0f);
        GUI::gGUI.PreRender();
        EXPECT_TRUE(std::isfinite(m_Switch->GetPosition()));
    }
    // Frames until the switch rests (at most 5 s).
    void Settle(zztest::ScriptedInput& input)
    {
        for (int i = 0; i < 300 && (i < 2 || m_Switch->GetState() != 0); ++i)
            Frame(input);
        EXPECT_EQ(m_Switch->GetState(), 0);
    }
    // The mouse pressed on the strip, moved by dx pixels in even steps a
    // frame apart (centred on the strip's middle), held still, then
    // released.
    void Drag(zztest::ScriptedInput& input, int dx, int steps, bool reactivate = false)
    {
        const int from = kWidth / 2 - dx / 2;
        input.mouseDown(from, kStripY);
        Frame(input);
        for (int i = 1; i <= steps; ++i) {
            input.mouseMove(from + dx * i / steps, kStripY);
            Frame(input);
            if (reactivate && i == steps / 2)
                m_Screen->Activate(0);
        }
        for (int i = 0; i < 20; ++i)
            Frame(input);
        input.mouseUp(from + dx, kStripY);
        Settle(input);
    }
    void Tap(zztest::ScriptedInput& input, int button)
    {
        const int x = kWidth / 2 + (button - 1) * 80;
        input.mouseDown(x, kButtonY);
        Frame(input);
        input.mouseUp(x, kButtonY);
        Frame(input);
        Settle(input);
    }
    void Key(zztest::ScriptedInput& input, int key)
    {
        input.keyDown(key);
        Frame(input);
        input.keyUp(key);
        Settle(input);
    }
    int Last() const { return m_Selected.empty() ? -1 : m_Selected.back(); }

    Qv::Fp::OrthoCamera m_Camera;
    GUI::cGUIScreen* m_Screen = nullptr;
    ChooserSwitch* m_Switch = nullptr;
    TapButton* m_Buttons[3] = {};
    GUI::cGUILayoutLinear m_Row;
    ButtonPlace m_Places[3];
    std::vector<int> m_Selected;
    std::vector<int> m_Confirmed;
};

TEST_F(DialSwitchGlTest, MouseDragsSelectTheOptionTheStripIsLeftNearest)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;
    Frame(input);
    ASSERT_EQ(m_Screen->GetState(), GUI::cGUIScreen::StateActive);
    ASSERT_EQ(Last(), 0) << "the first activation rests on option 0";
    ASSERT_FLOAT_EQ(m_Switch->GetDialLength(), 6.0f);

    struct Case {
        int dx;       // pixels, 40 a unit; left moves the strip to later options
        int option;
    };
    // From option 0 at 1: 2 units left to 3 (option 1); 2.4 more to 5.4,
    // resting at 6 (option 2); 4.4 right to 1.6 (option 0); 1.6 right across
    // the start of the strip to 11.4, resting at 10.5 (option 4); 3.2 left
    // across its end to 1.7 (option 0).
    const Case cases[] = {{-80, 1}, {-96, 2}, {176, 0}, {64, 4}, {-128, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        m_Selected.clear();
        Drag(input, c.dx, 8);
        ASSERT_FALSE(m_Selected.empty());
        EXPECT_EQ(Last(), c.option);
    }
}

TEST_F(DialSwitchGlTest, AScreenActivatedAgainDuringADragKeepsTheSwitchFinite)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;
    Frame(input);
    Drag(input, -80, 8, true);
    EXPECT_EQ(Last(), 1);
}

TEST_F(DialSwitchGlTest, ButtonTapsAndArrowKeysStepThroughTheOptions)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;
    Frame(input);
    ASSERT_EQ(Last(), 0);

    Tap(input, kNextButton);
    EXPECT_EQ(Last(), 1);
    Tap(input, kNextButton);
    EXPECT_EQ(Last(), 2);
    Tap(input, kPrevButton);
    EXPECT_EQ(Last(), 1);
    Tap(input, kPrevButton);
    Tap(input, kPrevButton);
    EXPECT_EQ(Last(), 4) << "before option 0 comes the last";
    Tap(input, kConfirmButton);
    EXPECT_EQ(m_Confirmed, std::vector<int>{4});

    // The arrows reach the focused switch.
    Key(input, SDLK_RIGHT);
    Key(input, SDLK_RIGHT);
    EXPECT_EQ(Last(), 1) << "past the last option comes option 0";
    Key(input, SDLK_LEFT);
    EXPECT_EQ(Last(), 0);
    EXPECT_EQ(m_Screen->GetNavigationLayout().GetFocusedNode(), &m_Switch->GetNavNode());
}

} // namespace
