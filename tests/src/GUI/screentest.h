#pragma once
// Helpers of the screen and screen-collection tests: a handler that records
// its calls and answers its phases as told, a collection layer that records
// its background animation, and a fixture that starts the GUI root in the
// temporary folder with screens on an empty movie.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "base/loadrepository.h"
#include "guitest.h"
#include "scene/scene.h"

namespace screentest {

// Everything the recording handlers did, in order: "<screen>.<call>".
std::vector<std::string>& Calls();
// The calls since the last take, emptied.
std::vector<std::string> TakeCalls();

class RecordingHandler : public GUI::cGUIScreenHandler {
public:
    void Activate(int flags) override { Record("Activate" + std::to_string(flags)); }
    bool OnPreActivate(float) override { return preActivateFrames-- <= 0; }
    void StartActivation() override
    {
        Record("StartActivation");
        if (deactivateOnStart)
            GetScreen()->Deactivate(0);
    }
    bool OnActivate(float) override { return activateFrames-- <= 0; }
    void OnUpdate(float) override { ++updates; }
    void Deactivate(int flags) override { Record("Deactivate" + std::to_string(flags)); }
    bool OnDeactivate(float dt) override
    {
        if (deactivateFrames-- > 0)
            return false;
        return GUI::cGUIScreenHandler::OnDeactivate(dt);
    }
    void Deactivated() override { Record("Deactivated"); }
    void OnComponentEvent(int event, int id) override
    {
        Record("Event" + std::to_string(event) + "," + std::to_string(id));
        if (onEvent)
            onEvent(event, id);
    }
    bool OnButtonEvent(GUI::sButtonEventData&) override
    {
        Record("Button");
        return takeButtons;
    }
    bool OnTouchEvent(GUI::sTouchEventData&) override
    {
        Record("Touch");
        return takeTouches;
    }
    void OnGestureEvent(GUI::sGestureData&) override { Record("Gesture"); }

    void Record(const std::string& what);

    // Frames in which the phase answers "not done yet".
    int preActivateFrames = 0;
    int activateFrames = 0;
    int deactivateFrames = 0;
    bool deactivateOnStart = false;
    bool takeButtons = true;
    bool takeTouches = true;
    int updates = 0;
    std::function<void(int, int)> onEvent;
};

// A concrete collection: the orientation hooks do nothing; the background
// animation is recorded ("bg1" / "bg0").
class TestCollection : public GUI::cGUIScreenCollection {
public:
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
    void UpdateBackgroundAnimation(bool play) override { background.push_back(play); }

    std::vector<bool> background;
};

class ScreenTest : public guitest::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A screen on the empty movie with a recording handler, added to the
    // collection (not initialised).
    GUI::cGUIScreen* AddScreen(const std::string& name, bool independent = true);
    // Initialises, uploads and post-initialises the collection's screens.
    void InitializeScreens();
    RecordingHandler& Handler(const std::string& name);
    // "cur=B stack=[A B] act=[A] hist=[B]".
    std::string Describe() const;
    // The states of the screens in list order: "A0 B4".
    std::string States() const;

    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
    Qv::SharedPointer<TestCollection> m_Collection;
};

} // namespace screentest
