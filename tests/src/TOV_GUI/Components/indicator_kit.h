#pragma once
// The widget tests' movies: the program's GUI data (fonts, effects) and a
// test's own models, animations and movie configurations in the GUI test
// kit's packages, the GUI shell started on them, and movies loaded as a
// screen loads them, shown, and advanced frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "base/loadrepository.h"
#include "base/log.h"
#include "scene/scene.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "support/gui/guipackages.h"
#include "support/gui/guishell.h"

namespace widgetkit {

// Whether the owner's node is shown and set visible (the movie shows it and
// the node's visibility is on).
bool Visible(const cGUIQVMovieNodeOwner& owner);

// An animation file from its animgen text; empty, with a failure, when wrong.
std::string AnimBytes(const std::string& text);

// Collects the error lines of the GUI's log while it lives.
class ErrorCapture : public Qv::LogSink {
public:
    ErrorCapture();
    ~ErrorCapture() override;
    void write(const Qv::Log&, Qv::LogLevel level, const Qv::PureString& text) override;
    std::vector<std::string> m_Errors;

private:
    Qv::LogLevel m_Saved;
};

// The GUI's string table from a list's text ("<UTF-8>" first) while it
// lives; the table before comes back after.
class TestStrings {
public:
    explicit TestStrings(const std::string& list);
    ~TestStrings();
    TestStrings(const TestStrings&) = delete;
    TestStrings& operator=(const TestStrings&) = delete;

private:
    std::string m_List;
    StringTable m_Table;
    StringTable* m_Saved;
};

// A sound manager that plays nothing and records the names of the samples
// played; the menu sounds are registered with it while it lives.
class SoundRecorder : public SfxManager {
public:
    SoundRecorder();
    ~SoundRecorder() override;
    int addWave(const Qv::PureString& name, int style, int fallback) override;
    SfxInstance play(Sfx wave, float volume, int type, bool last) override;
    using SfxManager::play;
    SfxInstance playMusic(Sfx) override { return SfxInstance(); }
    void destroyWave(Sfx) override {}

    std::vector<std::string> m_Names;
    std::vector<std::string> m_Played;

private:
    SfxSourceVoiceNode m_Nodes[4];
    int m_Next = 0;
};

class MovieTest : public ::testing::Test {
protected:
    // Fill the packages (models, animations, movie configurations).
    virtual void Fill(zzgui::GuiPackages& packages) = 0;
    // Right-to-left texts for this test.
    virtual bool RightToLeft() const { return false; }

    void SetUp() override;
    void TearDown() override;

    // Loads, post-initialises and shows the movie configuration.
    Qv::SharedPointer<cGUIQVMovie> Load(const std::string& name);
    // Processes the loaded movies by dt, count times (their animations
    // run); `between` runs after each frame.
    void Frames(int count, float dt, const std::function<void()>& between = {});

    std::unique_ptr<zzgui::GuiPackages> m_Packages;
    std::unique_ptr<zzgui::GuiShell> m_Shell;
    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
    std::vector<Qv::SharedPointer<cGUIQVMovie>> m_Movies;
};

// A component group recording the events its components raise, in order.
class EventLog : public GUI::cGUIComponentGroup {
public:
    void OnComponentEvent(int event, int) override { events.push_back(event); }
    int Count(int event) const
    {
        int n = 0;
        for (int e : events) {
            if (e == event) {
                ++n;
            }
        }
        return n;
    }
    std::vector<int> events;
};

} // namespace widgetkit
