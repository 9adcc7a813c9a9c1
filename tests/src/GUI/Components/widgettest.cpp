/*
 * Steps a screen collection through frames with made-up touches and buttons. SetUp prepares the
 * display size, the input and the camera; a test then writes its files, adds its screens and calls
 * StartScreens, after which Frame, Frames and Drag move time on. Input passes through the global
 * gamepad 0, which outlives a test and so is cleared at both ends.
 */
#include "widgettest.h"

#include "Movie/movietest.h"
#include "base/filesystem.h"
#include "base/gamepad.h"
#include "support/testsupport.h"

namespace widgettest {

std::string DataText(const std::string& name) { return zztest::readFile(std::string(ZZ_TEST_DATA_DIR) + "/gui/" + name); }

void WidgetScreenTest::SetUp()
{
    ScreenTest::SetUp();
    m_Holder->width = kWidth;
    m_Holder->height = kHeight;
    GUI::gGUI.GetInput().Initialize(m_Holder);
    Qv::fileSystem_default.setNMaxOpenedFiles(1024);
    Qv::gamepads[0].m_current = {};
    // Looking down the z axis onto 16 x 12 units of the xy plane.
    const float halfWidth = kWidth / kPixelsPerUnit / 2.0f;
    // 800 / 50 / 2 gives 8 units and 600 / 50 / 2 gives 6, so x runs from -8 to 8 and y from -6 to
    // 6.
    const float halfHeight = kHeight / kPixelsPerUnit / 2.0f;
    m_Camera.set(Qv::Fp::OrthoFrustum(-halfWidth, halfWidth, -halfHeight, halfHeight, -10.0f, 10.0f));
    m_Scene.setCurrentCamera(m_Scene.add(m_Camera));
}

void WidgetScreenTest::TearDown()
{
    Qv::gamepads[0].m_current = {};
    if (m_OnRoot)
        GUI::gGUI.RemoveGUILayer(m_Collection.get());
    ScreenTest::TearDown();
    m_Scene.remove(m_Camera);
}

void WidgetScreenTest::WriteModel(const std::string& source, const std::string& file)
{
    movietest::WriteModel(file, DataText(source));
}

void WidgetScreenTest::WriteAnimation(const std::string& source, const std::string& file)
{
    movietest::WriteAnimation(file, DataText(source));
}

void WidgetScreenTest::WriteMovie(const std::string& source, const std::string& file)
{
    guitest::writeTempFile(file, DataText(source));
}

GUI::cGUIScreen* WidgetScreenTest::AddMovieScreen(const std::string& name, const std::string& movieFile)
{
    auto* screen = new GUI::cGUIScreen(new screentest::RecordingHandler, Qv::PureString(name.c_str()),
                                       Qv::PureString(movieFile.c_str()), m_Collection.get());
    m_Collection->AddScreenToList(screen);
    return screen;
}

void WidgetScreenTest::StartScreens(const std::string& active, const std::function<void()>& build)
{
    m_Collection->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib());
    GUI::gGUI.GetGraphicsLib().Initialize(false);
    GUI::gGUI.GetGraphicsLib().Upload();
    // Components have to be made here: the loop below initialises the component groups once,
    // before the collection's own PostInitialize.
    build();
    for (int i = 0; i < m_Collection->GetScreenCount(); ++i)
        m_Collection->GetScreenByIndex(i)->GetComponentGroup().Initialize();
    m_Collection->PostInitialize();
    for (int i = 0; i < m_Collection->GetScreenCount(); ++i)
        m_Collection->GetScreenByIndex(i)->AutoRegisterTouchableComponents(true);
    for (int i = 0; i < m_Collection->GetScreenCount(); ++i) {
        // The cast is unchecked, so each screen of the collection needs a RecordingHandler, as
        // AddMovieScreen gives it.
        auto* handler = static_cast<screentest::RecordingHandler*>(m_Collection->GetScreenByIndex(i)->GetHandler());
        handler->takeButtons = false;
        handler->takeTouches = false;
    }
    m_Collection->Activate(Qv::PureString(active.c_str()), 0);
    GUI::gGUI.AddGUILayer(m_Collection.get());
    m_OnRoot = true;
    Frame();
    screentest::TakeCalls();
}

void WidgetScreenTest::Frame(const std::vector<Finger>& fingers, Qv::u32 buttons, float dt)
{
    Qv::Gamepad::State& state = Qv::gamepads[0].m_current;
    state.buttons = buttons;
    // Counting from zero again lifts each finger that is not listed this time.
    state.touchCount = 0;
    for (const Finger& f : fingers) {
        // A quarter pixel in, so that the pixel the input truncates to is
        // the one meant.
        const float px = kWidth / 2.0f + f.x * kPixelsPerUnit + 0.25f;
        // World y points up and touch y down, hence the minus. A finger at (1, 2) lands on pixel
        // (450.25, 200.25) and is stored as a fraction of the display.
        const float py = kHeight / 2.0f - f.y * kPixelsPerUnit + 0.25f;
        state.touches[state.touchCount++] = {f.id, Qv::Gamepad::touchPhaseDown, px / kWidth, py / kHeight, 1.0f};
    }
    GUI::gGUI.Process(dt);
    GUI::gGUI.PreRender();
}

void WidgetScreenTest::Frames(int count, const std::vector<Finger>& fingers, Qv::u32 buttons, float dt)
{
    for (int i = 0; i < count; ++i)
        Frame(fingers, buttons, dt);
}

// Takes steps + 2 frames and leaves the finger down; a following Frame() without it is the
// release. From x 0 to 8 in 4 steps it passes 2, 4, 6 and 8, then holds 8.
void WidgetScreenTest::Drag(int id, float fromX, float fromY, float toX, float toY, int steps)
{
    Frame({{id, fromX, fromY}});
    for (int i = 1; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        Frame({{id, fromX + (toX - fromX) * t, fromY + (toY - fromY) * t}});
    }
    Frame({{id, toX, toY}});
}

} // namespace widgettest
