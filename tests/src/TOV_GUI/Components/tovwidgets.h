#pragma once
// What the widget test files share whichever kit they use: the program's
// engine, the frame time they step by, whether a node is shown, and a group
// that records its members' events with their ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "support/engineenvironment.h"

namespace tovwidgets {

// The program installs its engine once: every file that needs it includes
// this header, and the inline variable is initialised once for the program.
inline ::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// One frame at 60 frames a second.
inline constexpr float kDt = 1.0f / 60.0f;

// Whether the owner has its node and the node is set visible.
inline bool Shown(const cGUIQVMovieNodeOwner& owner) { return owner.IsValid() && owner.GetNode()->IsVisible(); }

// The events the group's members raise, as "event,id".
class EventLines : public GUI::cGUIComponentGroup {
public:
    void OnComponentEvent(int event, int id) override { events.push_back(std::to_string(event) + "," + std::to_string(id)); }
    std::vector<std::string> events;
};

} // namespace tovwidgets
