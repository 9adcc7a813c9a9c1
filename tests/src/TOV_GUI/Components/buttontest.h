#pragma once
// Helpers of the button tests: the program's GUI packages on the GUI root,
// the sample button row loaded into a scene of its own, a component group
// that records the events of its members, the screen's touch handler fed
// with touches whose rays run straight into the row, and a sound manager
// that records the menu sounds and lets a test end them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIInputData.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "base/loadrepository.h"
#include "base/sharedobject.h"
#include "scene/scene.h"
#include "sfx_manager.h"
#include "support/gui/guishell.h"

namespace buttontest {

// The x of the three buttons' centres in the row (y and z are 0).
constexpr float kButtonX[3] = {-1.8f, 0.0f, 1.8f};

// A group whose events are recorded as (event, id).
class RecordingGroup : public GUI::cGUIComponentGroup {
public:
    void OnComponentEvent(int event, int id) override { events.emplace_back(event, id); }
    std::vector<std::pair<int, int>> events;
};

// Sounds get ids in the order of their names; plays are recorded by name
// and keep playing until Finish.
class RecordingSfx : public SfxManager {
public:
    RecordingSfx();
    ~RecordingSfx() override;
    int addWave(const Qv::PureString& name, int style, int fallback) override;
    SfxInstance play(Sfx wave, float volume, int type, bool last) override;
    using SfxManager::play;
    // Every voice ends, as the mixer would end them.
    void FinishAll();

    std::vector<std::string> names;
    std::vector<std::string> plays;

private:
    SfxSourceVoiceNode m_Nodes[16];
    int m_Next = 0;
};

// The texture the space's material shows in its "textureSampler".
const void* ShownTexture(Qv::Fp::Space* space);

class ButtonTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // The sample movie the fixture loads.
    virtual const char* MovieFile() const { return "button_row.cfg"; }

    // The path of button n (1-3) in the row.
    static std::string Path(int n) { return "Root.Button" + std::to_string(n); }
    Qv::PureString PathOf(int n);

    // Initialises and post-initialises the group (the buttons find their
    // nodes), registers the touchable members and activates it.
    void Start();
    // One frame: the touch handler, the group, the movie.
    void Frame(float dt = 1.0f / 60.0f);
    void Frames(int count, float dt = 1.0f / 60.0f);
    // Frames until the group's members have settled (at most 3 s).
    void Settle();

    // A touch event of the finger at x (y 0) with a ray into the row.
    bool Touch(int id, Qv::u32 type, float x, float y = 0.0f);
    void Gesture(int id, Qv::u32 kind);
    // Down, a frame, the gesture end, up: what a tap gives.
    void Tap(int id, float x);

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    std::unique_ptr<RecordingSfx> m_Sfx;
    Qv::LoadRepository m_Repository;
    std::unique_ptr<Qv::Fp::Scene> m_Scene;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    std::unique_ptr<RecordingGroup> m_Group;
    GUI::cGUITouchHandler m_Touch;
    std::vector<std::string> m_Paths;
};

} // namespace buttontest
