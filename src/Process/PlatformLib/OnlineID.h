#pragma once
// An online user: the user's id as text (a social or platform id, or the
// game-server id written out) and the 64-bit game-server user id. Leaderboard
// rows built from a score query carry the number only, with an empty text.
#include <cstring>

#include "base/qvstring.h"

namespace PlatformLib {

class OnlineID {
public:
    // Empty text, id 0.
    OnlineID() = default;
    // The game-server id alone; the text stays empty.
    explicit OnlineID(long long id) : m_ID(id) {}
    OnlineID(const Qv::PureString& text, long long id) : m_Text(text), m_ID(id) {}

    long long GetID() const { return m_ID; }
    const Qv::String& GetText() const { return m_Text; }

    // Nobody: the id -1 and the text "-1".
    bool IsValid() const { return m_ID != -1; }
    void SetInvalid()
    {
        m_Text = "-1";
        m_ID = -1;
    }
    // Empty text (its storage released), id 0.
    void Clear()
    {
        m_Text.clear();
        m_ID = 0;
    }

    // The same number and the same text bytes (an empty text equals a null
    // one).
    friend bool operator==(const OnlineID& a, const OnlineID& b)
    {
        if (a.m_ID != b.m_ID || a.m_Text.length() != b.m_Text.length())
            return false;
        return a.m_Text.length() <= 0 || std::memcmp(a.m_Text.chars(), b.m_Text.chars(), size_t(a.m_Text.length())) == 0;
    }
    friend bool operator!=(const OnlineID& a, const OnlineID& b) { return !(a == b); }

    Qv::String m_Text;
    long long m_ID = 0;
};

} // namespace PlatformLib
