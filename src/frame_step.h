#pragma once
// One frame of the application (Qv::step), run by the tick with the frame's
// time, in this order:
//  1. the metric statistics' update;
//  2. one sub-step of dt, or two of dt/2 when dt is above kSubStepLimit; each
//     runs the controller, the game flow, the GUI skins, the process manager
//     and the online state;
//  3. the remote data package's update, then the table catalogue's;
//  4. the music fade (out while another program plays audio, back in after);
//  5. with the display's graphics locked: its state released, the game
//     flow's prerender and render (without the draw, the prerender alone);
//  6. the profile readers and the profile's step;
//  7. the table enumeration's step;
//  8. the sound manager's step;
//  9. the display's enhancements set to what the program keeps.
// Main thread only.
namespace Qv {

// Above this a frame runs as two sub-steps of half its time.
constexpr float kSubStepLimit = 0.025f;
// The sub-steps a frame of dt seconds runs in (1 or 2); each is dt / count.
constexpr int subSteps(float dt)
{
    return dt > kSubStepLimit ? 2 : 1;
}
// The music fades at half its volume per second.
constexpr float kMusicFadeRate = 0.5f;

// One frame of dt seconds. False when a change of the game flow failed: the
// frame stops there and the caller ends the application.
bool step(float dt);

// Whether the steps draw the frame (on unless told otherwise). A run that
// nobody watches may leave a frame undrawn: the flow objects still
// prerender, and the tick presents only a drawn frame.
void setStepDraws(bool draws);
bool stepDraws();

// The parts of the frame that belong to the GUI above the shell, each called
// with the time it is given. The GUI shell installs its own when its library
// loads; a program without the GUI runs none of them (a null part is
// skipped).
struct FrameGUISteps {
    // The metric statistics' update, first in the frame, with its whole time.
    void (*metrics)(float dt) = nullptr;
    // The GUI skins' processing, in each sub-step after the game flow.
    void (*skins)(float dt) = nullptr;
    // The GUI root takes the whole frame's time before the prerender, so
    // that the movies drawn advance by it.
    void (*frameTime)(float dt) = nullptr;
};
// Installs the parts (a copy); returns the ones it replaces.
FrameGUISteps setFrameGUISteps(const FrameGUISteps& steps);

// For tests: called with each part of the frame as it runs, and the time it
// was given (null: nothing is called).
using StepTrace = void (*)(const char* part, float dt, void* user);
void setStepTrace(StepTrace trace, void* user);

} // namespace Qv
