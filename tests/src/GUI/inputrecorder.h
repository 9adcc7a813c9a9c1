#pragma once
// The GUI input's events as text, and a layer that writes down what it is
// offered: "press 0", "repeat 4", "held 4"; "begin 5 500,400" (touch id,
// pixels; " second" when not the primary touch), "move ...", "end ...";
// "g3 5 520,400" (gesture type, touch id, pixels; " final" on the last).
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "guitest.h"

namespace guitest {

inline std::string Pos(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

// --- what a receiver saw, as text

inline std::string Button(const GUI::sButtonEventData& e)
{
    static const char* const types[] = {"press", "repeat", "held"};
    const char* type = e.m_Type >= 0 && e.m_Type <= 2 ? types[e.m_Type] : "?";
    return std::string(type) + " " + std::to_string(e.m_Button);
}

inline std::string Touch(const GUI::sTouchEventData& e)
{
    static const char* const types[] = {"begin", "end", "move"};
    std::string s = std::string(e.m_Type <= 2 ? types[e.m_Type] : "?") + " " + std::to_string(e.m_TouchId) + " " +
                    Pos(e.m_X, e.m_Y);
    if (e.m_Flags & GUI::sTouchEventData::FlagNotPrimary)
        s += " second";
    return s;
}

inline std::string Gesture(const GUI::sGestureData& e)
{
    std::string s = "g" + std::to_string(e.m_Type) + " " + std::to_string(e.m_TouchId) + " " + Pos(e.m_X, e.m_Y);
    if (e.m_Flags & GUI::sGestureData::FlagFinal)
        s += " final";
    return s;
}

// Expected entries.
inline std::string Begin(int id, int x, int y) { return "begin " + std::to_string(id) + " " + Pos(x, y); }
inline std::string Move(int id, int x, int y) { return "move " + std::to_string(id) + " " + Pos(x, y); }
inline std::string End(int id, int x, int y) { return "end " + std::to_string(id) + " " + Pos(x, y); }
inline std::string G(int type, int id, int x, int y) { return "g" + std::to_string(type) + " " + std::to_string(id) + " " + Pos(x, y); }
inline std::string GEnd(int type, int id, int x, int y) { return G(type, id, x, y) + " final"; }

// A layer that writes down what it is offered and takes what it is told to.
class cInputLayer : public guitest::cTestLayer {
public:
    bool HandleInput() const override { return handleInput; }
    bool OnButtonEvent(GUI::sButtonEventData& e) override
    {
        seen.push_back(Button(e));
        return takeButtons;
    }
    bool OnTouchEvent(GUI::sTouchEventData& e) override
    {
        seen.push_back(Touch(e));
        return takeTouches;
    }
    void OnGestureEvent(GUI::sGestureData& e) override
    {
        seen.push_back(Gesture(e));
        if (e.m_Type < 32 && (claimTypes & (1u << e.m_Type)))
            e.m_Flags |= GUI::sGestureData::FlagClaimed;
    }

    bool handleInput = true;
    bool takeButtons = false;
    bool takeTouches = false;
    unsigned claimTypes = 0; // gesture types this layer claims, bit per type
    std::vector<std::string> seen;
};

} // namespace guitest
