#pragma once
// The frame driver of the GUI shell's tests: the application's GUI
// environment on the GUI root, the game flow with a flow object that owns a
// menu object (its addTo and initialize run on the flow manager's loader
// thread, upload and postInitialize on this thread), frames run through the
// application's frame step (controller, game flow, process manager; drawn
// when the display manager is open), and input: keys and touches through
// the scripted input, GUI button codes straight to the active layers, taps
// and swipes at a node of a movie through the camera that shows it, and a
// screenshot of the main frame buffer against a reference image.
#include <memory>
#include <string>

#include "base/qvtypes.h"
#include "game_flow.h"
#include "scene/camera.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guipackages.h"
#include "support/gui/guishell.h"
#include "support/input/scriptedinput.h"

#include "GUI/GUIInputData.h"
#include "TOV_GUI/TOVMenuObject.h"

class cGUIQVMovieNodeOwner;

namespace zzgui {

// A model file (modelgen description; effects found in the GUI test data)
// as package member bytes; empty, with a test failure, when it is wrong.
std::string modelBytes(const std::string& description);

// A concrete menu object for tests: draws a whole frame with its flags.
class TestMenuObject : public cTOVMenuObject {
public:
    void render() override { RenderFullFrame(flags); }

    Qv::u32 flags = TOVGUIRender::Primary | TOVGUIRender::ScenePrimary | TOVGUIRender::PassPrimary;
};

// A flow object that owns a menu object and forwards its steps to it.
class MenuFlowObject : public GameFlowObject {
public:
    explicit MenuFlowObject(cTOVMenuObject* menu) : m_Menu(menu) {}
    ~MenuFlowObject() override;

    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository& repository) override;
    void upload() override { m_Menu->upload(); }
    void postInitialize() override { m_Menu->postInitialize(); }
    void removeFrom() override { m_Menu->removeFrom(); }
    void destroy() override { m_Menu->destroy(); }
    void process(float dt) override { m_Menu->process(dt); }
    void prerender() override { m_Menu->prerender(); }
    // The main frame buffer cleared, then the menu object's frame.
    void render(Qv::Graphics& graphics) override;
    void onResolutionChanged() override { m_Menu->OnResolutionChanged(); }

    cTOVMenuObject* menu() const { return m_Menu; }
    // The threads the loading steps ran on.
    bool addToOnLoader = false;
    bool initializeOnLoader = false;

private:
    cTOVMenuObject* m_Menu;
};

class GuiFrameDriver {
public:
    // Starts the GUI shell on the packages (GuiShell) with the display size
    // the environment reports (the display manager's), orientation 0. With
    // display the display manager is opened headless first (see ok()), so
    // that the frame step draws and touches reach the GUI.
    explicit GuiFrameDriver(const GuiPackages& packages, int width = 320, int height = 240,
                            bool rightToLeft = false, bool display = false);
    // False when a display was asked for and EGL could not give one.
    bool ok() const { return m_DisplayOpen || !m_WantDisplay; }
    // Ends the game flow (the menu object's layers leave the root), then the
    // GUI shell.
    ~GuiFrameDriver();
    GuiFrameDriver(const GuiFrameDriver&) = delete;
    GuiFrameDriver& operator=(const GuiFrameDriver&) = delete;

    // Changes the game flow to a flow object owning the menu object and runs
    // frames until the change is complete. False when it failed or took
    // more than a minute.
    bool start(cTOVMenuObject* menu);
    MenuFlowObject* flowObject() const { return m_Flow; }

    // One frame of dt through the frame step (scripted input first).
    void frame(float dt = 1.0f / 60.0f);
    void frames(int count, float dt = 1.0f / 60.0f);

    // The display orientation the environment reports from now on (0-3).
    void setOrientation(int orientation);

    // A GUI button event (GUI::sButtonEventData codes) offered to the active
    // layers from the top down until one takes it; whether one did.
    bool sendButton(Qv::u32 code, Qv::s16 type = GUI::sButtonEventData::Pressed);
    // A key pressed and released, one frame each (SDL key code).
    void pressKey(Qv::s32 key);
    // The pixel at which the camera shows the world point.
    void pixelOf(const Qv::Fp::Camera& camera, const Qv::Point3_float& point, int& x, int& y) const;
    // A finger down and up at the node's origin, one frame each (needs the
    // display).
    void tapNode(const Qv::Fp::Camera& camera, const cGUIQVMovieNodeOwner& node);
    // A finger from one pixel to another in the steps, one frame each.
    void swipe(int x0, int y0, int x1, int y1, int steps = 5);
    zztest::ScriptedInput& input() { return m_Input; }

    // The main frame buffer's pixels (the display must be open).
    zztest::gl::Image screenshot() const;

    cTOVGUIParamHolder& holder() const { return m_Shell->holder(); }
    int width() const { return m_Width; }
    int height() const { return m_Height; }

private:
    int m_Width;
    int m_Height;
    std::unique_ptr<GuiShell> m_Shell;
    bool openDisplay();

    bool m_WantDisplay = false;
    bool m_DisplayOpen = false;
    MenuFlowObject* m_Flow = nullptr;
    zztest::ScriptedInput m_Input;
};

} // namespace zzgui
