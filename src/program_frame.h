#pragma once
// One presented frame of the program while it drives a flow object by hand
// (the frame step of the tick draws through the game flow instead): the
// display layer's pending events, the frame's content (without one, the
// cleared background) and the present.
namespace Qv {

class Graphics;

// What a frame shows on top of the cleared background.
class FrameContent {
public:
    virtual ~FrameContent();
    // Draws the frame with the front end, locked (a table flow object's
    // render starts and ends the display manager's frame itself).
    virtual void draw(Graphics& graphics) = 0;
};

} // namespace Qv

// The frame on the display manager's display. A display resize reaches the
// display manager first (onDisplayResized). With capture the frame's
// pixels are kept before it is presented (DisplayManager::saveCapture); a
// frame that sees the quit request keeps them too. False once quitting was
// asked (the window closed, or an interrupt); without an open display only
// that is looked at. Without draw only the events are taken, unless the
// frame sees the quit request.
bool presentProgramFrame(bool capture, Qv::FrameContent* content = nullptr, bool draw = true);
