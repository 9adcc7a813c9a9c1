#pragma once
// Helpers of the widget tests: one screen of a screen collection on the GUI
// root, over a movie of tests/data/gui/ (its models and animations written
// from their text sources into the temporary folder), seen by an orthographic
// camera through a display of 800 x 600 pixels (50 pixels a unit, the origin
// in the middle); frames that hand gamepad 0's touches and buttons to the
// GUI input, as the engine does, and then run the GUI root.
#include <functional>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "base/qvtypes.h"
#include "scene/camera.h"
#include "screentest.h"

namespace widgettest {

// The text of tests/data/gui/<name>.
std::string DataText(const std::string& name);

// A finger at a point of the camera's xy plane (world units).
struct Finger {
    int id;
    float x, y;
};

class WidgetScreenTest : public screentest::ScreenTest {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr float kPixelsPerUnit = 50.0f;

    void SetUp() override;
    void TearDown() override;

    // tests/data/gui/<source> written as <file> in the temporary folder: a
    // model from its modelgen description, an animation from its text, a
    // movie as it is.
    void WriteModel(const std::string& source, const std::string& file);
    void WriteAnimation(const std::string& source, const std::string& file);
    void WriteMovie(const std::string& source, const std::string& file);

    // A screen over the movie file with a recording handler (its component
    // events are in screentest::Calls() as "<name>.Event<event>,<id>").
    GUI::cGUIScreen* AddMovieScreen(const std::string& name, const std::string& movieFile);
    // Loads the screens and the library; then `build` makes the components
    // on the loaded movies, which are initialised, then the screens are
    // post-initialised, the touchable components of each registered, the
    // collection put on the root and the named screen activated; then one
    // frame.
    void StartScreens(const std::string& active, const std::function<void()>& build);

    // One application frame of dt: the fingers down now (others up) and the
    // buttons held become gamepad 0's state, then the GUI root's frame (its
    // layers, then the input) and its pre-render.
    void Frame(const std::vector<Finger>& fingers = {}, Qv::u32 buttons = 0, float dt = 1.0f / 60.0f);
    void Frames(int count, const std::vector<Finger>& fingers = {}, Qv::u32 buttons = 0, float dt = 1.0f / 60.0f);
    // A finger goes down at the start, moves in steps to the end, and stays
    // there for a frame.
    void Drag(int id, float fromX, float fromY, float toX, float toY, int steps);

    // The engine button bits of the GUI's confirm, up and down.
    static constexpr Qv::u32 kConfirmBit = 1u << 0;
    static constexpr Qv::u32 kUpBit = 1u << 7;
    static constexpr Qv::u32 kDownBit = 1u << 4;

    Qv::Fp::OrthoCamera m_Camera;
    bool m_OnRoot = false;
};

} // namespace widgettest
