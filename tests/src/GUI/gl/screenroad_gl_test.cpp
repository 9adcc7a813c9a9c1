// The road of one tap, headless: a mouse click (SDL mouse events through the
// display layer) on the "Area" of a touch button in screen A of a screen
// collection on the GUI root reaches the screen handler as a component
// event; the handler navigates forward to B, which deactivates A, brings B
// to its active state and shows its movie. The same by arrows and Enter
// through the desktop input.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchButton.h"
#include "Movie/movietest.h"
#include "scene/camera.h"
#include "screentest.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "viewsize.h"

namespace {

using guigltest::kHeight;
using guigltest::kWidth;
constexpr int kGoEvent = 1;

// A 2 x 2 touch rectangle at the origin, facing the camera.
const char* const kButtonModel = "rectangle Box 2 2\n";
const char* const kScreenA = "Root = { Class = cGUIQVModelNode File = road_button.qvm\n"
                             "  Go = { Class = cGUIQVGroupNode\n"
                             "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = Box } } }\n";
const char* const kScreenB = "Root = { Class = cGUIQVGroupNode }\n";

// A navigation component with a touch button on its movie node: a tap on
// the button or the confirm button while it has the focus generates the
// "go" event.
class GoButton : public cBasicNavComponent, public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    GoButton(GUI::cGUIComponentGroup* group, int id, const char* path) : cBasicNavComponent(group, id), m_Path(path)
    {
    }
    void SetupNodes() override
    {
        if (cGUIQVMovieNode* node = m_Movie ? m_Movie->GetNode(Qv::PureString(m_Path)) : nullptr)
            m_Button.SetupNode(m_Movie, node);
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
    bool OnButtonEvent(GUI::sButtonEventData& event) override
    {
        if (event.m_Type != 0 || event.m_Button != 0)
            return false;
        GenerateEvent(kGoEvent);
        return true;
    }
    void AddTo(GUI::cGUITouchHandler* handler) override
    {
        if (handler)
            handler->AddEventHandler(&m_Button);
    }
    void OnClick(int) override { GenerateEvent(kGoEvent); }
    bool IsEnabled() const override { return true; }

    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    const char* m_Path;
    cGUITouchButton m_Button;
};

// A focus stop without a button of its own.
class Stop : public cBasicNavComponent {
public:
    using cBasicNavComponent::cBasicNavComponent;
    void SetupNodes() override {}
    void Activate() override { m_Flags |= FlagActive; }
    void Deactivate() override { m_Flags &= ~FlagActive; }
    void Deactivated() override { m_Flags &= ~FlagActive; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
};

class ScreenRoadGlTest : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_Holder->width = kWidth;
        m_Holder->height = kHeight;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        movietest::WriteModel("road_button.qvm", kButtonModel);
        guitest::writeTempFile("road_a.cfg", kScreenA);
        guitest::writeTempFile("road_b.cfg", kScreenB);

        // The camera looks down the z axis onto 8 x 6 units of the xy plane.
        m_Camera.set(Qv::Fp::OrthoFrustum(-4.0f, 4.0f, -3.0f, 3.0f, -10.0f, 10.0f));
        m_Scene.setCurrentCamera(m_Scene.add(m_Camera));

        m_A = new GUI::cGUIScreen(new screentest::RecordingHandler, Qv::PureString("A"),
                                  Qv::PureString("road_a.cfg"), m_Collection.get());
        m_B = new GUI::cGUIScreen(new screentest::RecordingHandler, Qv::PureString("B"),
                                  Qv::PureString("road_b.cfg"), m_Collection.get());
        m_Collection->AddScreenToList(m_A);
        m_Collection->AddScreenToList(m_B);
        m_Collection->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib());
        GUI::gGUI.GetGraphicsLib().Initialize(false);
        GUI::gGUI.GetGraphicsLib().Upload();

        // Screen A: a focus stop and the go button in a ring of two (either
        // vertical arrow moves from one to the other), the stop focused
        // first; the button registered with the touch handler.
        GUI::cGUIComponentGroup& group = m_A->GetComponentGroup();
        m_Stop = new Stop(&group, 5);
        m_Go = new GoButton(&group, 7, "Root.Go");
        m_Go->m_Movie = m_A->GetMovie();
        GUI::cGUINavigationLayout& layout = m_A->GetNavigationLayout();
        layout.SetVLink(&m_Stop->GetNavNode(), &m_Go->GetNavNode());
        layout.SetVLink(&m_Go->GetNavNode(), &m_Stop->GetNavNode());
        layout.SetDefaultNode(&m_Stop->GetNavNode());
        m_Collection->PostInitialize();
        m_A->AutoRegisterTouchableComponents(true);

        auto& handler = *static_cast<screentest::RecordingHandler*>(m_A->GetHandler());
        handler.takeButtons = false;
        handler.takeTouches = false;
        handler.onEvent = [this](int event, int) {
            if (event == kGoEvent)
                m_Collection->NavForward(Qv::PureString("B"));
        };
        m_Collection->Activate(Qv::PureString("A"), 0);
        GUI::gGUI.AddGUILayer(m_Collection.get());
        screentest::TakeCalls();
    }
    void TearDown() override
    {
        GUI::gGUI.RemoveGUILayer(m_Collection.get());
        ScreenTest::TearDown();
        m_Scene.remove(m_Camera);
    }
    // One application frame: the input's step, then the GUI root's.
    void Frame(zztest::ScriptedInput& input)
    {
        input.step();
        GUI::gGUI.Process(1.0f / 60.0f);
        GUI::gGUI.PreRender();
    }
    void ExpectArrivedAtB()
    {
        EXPECT_EQ(Describe(), "cur=B stack=[A B] act=[] hist=[]");
        EXPECT_EQ(m_A->GetState(), GUI::cGUIScreen::StateInactive);
        EXPECT_FALSE(m_A->GetMovie()->IsShown());
        EXPECT_EQ(m_B->GetState(), GUI::cGUIScreen::StateActive);
        EXPECT_TRUE(m_B->GetMovie()->IsShown());
    }

    Qv::Fp::OrthoCamera m_Camera;
    GUI::cGUIScreen* m_A = nullptr;
    GUI::cGUIScreen* m_B = nullptr;
    Stop* m_Stop = nullptr;
    GoButton* m_Go = nullptr;
};

TEST_F(ScreenRoadGlTest, AMouseClickOnTheButtonAreaNavigatesForward)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;
    ASSERT_EQ(m_A->GetState(), GUI::cGUIScreen::StateActive);
    ASSERT_TRUE(m_A->GetMovie()->IsShown());

    // A click beside the area (x = 2.5 units) reaches no button.
    input.mouseDown(260, 120);
    Frame(input);
    input.mouseUp(260, 120);
    Frame(input);
    Frame(input);
    EXPECT_EQ(Describe(), "cur=A stack=[A] act=[] hist=[]");
    for (const std::string& call : screentest::TakeCalls())
        EXPECT_EQ(call.find("Event"), std::string::npos) << call;

    // A click on its middle: the tap reaches the handler as (1, 7).
    input.mouseDown(kWidth / 2, kHeight / 2);
    Frame(input);
    EXPECT_EQ(Describe(), "cur=A stack=[A] act=[] hist=[]");
    input.mouseUp(kWidth / 2, kHeight / 2);
    Frame(input);
    Frame(input);
    const std::vector<std::string> calls = screentest::TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "A.Event1,7"), calls.end());
    ExpectArrivedAtB();
}

TEST_F(ScreenRoadGlTest, ArrowsAndEnterNavigateForward)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;

    // Enter on the focus stop does nothing; the arrow down moves the focus
    // to the button, Enter there goes to B.
    Frame(input);
    input.keyDown(SDLK_RETURN);
    Frame(input);
    input.keyUp(SDLK_RETURN);
    Frame(input);
    EXPECT_TRUE(m_Stop->IsFocused());
    EXPECT_EQ(Describe(), "cur=A stack=[A] act=[] hist=[]");

    input.keyDown(SDLK_DOWN);
    Frame(input);
    input.keyUp(SDLK_DOWN);
    Frame(input);
    EXPECT_TRUE(m_Go->IsFocused());
    EXPECT_FALSE(m_Stop->IsFocused());

    input.keyDown(SDLK_RETURN);
    Frame(input);
    input.keyUp(SDLK_RETURN);
    Frame(input);
    const std::vector<std::string> calls = screentest::TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "A.Event1,7"), calls.end());
    ExpectArrivedAtB();
}

} // namespace
