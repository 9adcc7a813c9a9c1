#pragma once
// Helpers of the touch, focus and key tests: one log of what the test
// receivers were told, events whose ray runs from (x, y, -1) through the xy
// plane, and a fixture holding one shown movie.
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "Movie/movietest.h"

namespace touchtest {

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// The log under the name the tests' receivers write to.
inline std::vector<std::string>& gLog = Log();

// The log's entries joined with single spaces.
inline std::string Joined()
{
    std::string out;
    for (const std::string& item : Log())
        out += (out.empty() ? "" : " ") + item;
    return out;
}

// A touch or gesture event of touch 1 with a valid ray from (x, y, -1)
// along (0, 0, 2).
template<class Event>
Event RayEvent(Qv::u32 type, float x, float y)
{
    Event event;
    event.m_Type = type;
    event.m_TouchId = 1;
    event.m_Flags = 1;
    event.m_RayOrigin[0] = x;
    event.m_RayOrigin[1] = y;
    event.m_RayOrigin[2] = -1.0f;
    event.m_RayDirection[2] = 2.0f;
    return event;
}

// Loads a movie over one model and shows it for the test.
class ShownMovieTest : public movietest::MovieNodeTest {
protected:
    void Show(const std::string& model, const std::string& modelText, const std::string& movie,
              const std::string& movieText)
    {
        movietest::WriteModel(model, modelText);
        m_Movie = Load(movie, movieText);
        m_Movie->Show();
    }
    void TearDown() override
    {
        if (m_Movie)
            m_Movie->Hide();
        m_Movie = Qv::SharedPointer<cGUIQVMovie>();
        MovieNodeTest::TearDown();
    }
    cGUIQVMovieNode* Node(const char* path) { return m_Movie->GetNode(Qv::PureString(path)); }

    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

} // namespace touchtest
