#pragma once
// What a person sees of the menus, told in the log at the info level
// (channel "screens") as it changes: the screen each active screen layer
// shows, the component that holds the focus there (and whether its focus is
// drawn), the text of the message box that shows, and on the table the
// game's start and end and the initials entry's opening and closing. A run with
// --log-level info can so be followed by its log alone, whatever drives it
// (a person's keys, the mouse, the road's driver).
#include <map>
#include <string>

class ScreenReport {
public:
    // After each frame.
    void afterFrame();

private:
    // What was told last, by layer name; and the box's text.
    std::map<std::string, std::string> m_Screens;
    std::map<std::string, std::string> m_Focus;
    std::string m_Box;
    bool m_Game = false;
    bool m_Initials = false;
};
