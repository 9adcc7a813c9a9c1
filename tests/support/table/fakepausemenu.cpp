/*
 * Replaces the current pause menu while it lives and logs the table's calls as text, which callsOf
 * filters for a test to compare.
 */
#include "support/table/fakepausemenu.h"

namespace tabletest {

FakePauseMenu::FakePauseMenu() : m_Previous(cTablePauseMenuInterface::GetCurrent())
{
    cTablePauseMenuInterface::SetCurrent(this);
}

FakePauseMenu::~FakePauseMenu()
{
    // If another menu has been installed since, it stays.
    if (cTablePauseMenuInterface::GetCurrent() == this)
        cTablePauseMenuInterface::SetCurrent(m_Previous);
}

void FakePauseMenu::OnPause()
{
    calls.push_back("OnPause");
    active = true;
}

void FakePauseMenu::OnPauseToAvatar()
{
    calls.push_back("OnPauseToAvatar");
    active = true;
}

void FakePauseMenu::SetNotify(const Qv::PureUcs2& text)
{
    std::string utf8;
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        const Qv::u16 unit = text.units()[i];
        // Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two.
        utf8 += unit < 0x80 ? char(unit) : '?';
    }
    calls.push_back("SetNotify " + utf8);
}

std::string FakePauseMenu::callsOf(const std::string& prefix) const
{
    std::string joined;
    for (const std::string& call : calls) {
        // This is a prefix match: "OnPause" also selects "OnPauseToAvatar".
        if (call.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += call;
    }
    return joined;
}

} // namespace tabletest
