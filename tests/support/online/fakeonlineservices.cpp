/*
 * Holds connection requests until FinishAll answers them and passes state changes to listeners,
 * while installed as the program's online services.
 */
#include "support/online/fakeonlineservices.h"

namespace zztest {

FakeOnlineServices::FakeOnlineServices()
{
    SetOnlineServices(this);
}

FakeOnlineServices::~FakeOnlineServices()
{
    // Pending callbacks get false while this object is still the installed service.
    FinishAll(false);
    SetOnlineServices(nullptr);
}

void FakeOnlineServices::GetGameServerUserName(Qv::Ucs2& name) const
{
    if (m_State == 4)
        name = m_UserName;
    else
        name = Qv::Ucs2();
}

void FakeOnlineServices::SetState(int state)
{
    if (state == m_State)
        return;
    m_State = state;
    m_StateEvent.Trigger(state);
}

void FakeOnlineServices::FinishAll(bool result)
{
    // Swapping empties the list first, so a callback that starts another request adds to
    // m_Started, not to the vector being walked; it waits for the next FinishAll.
    std::vector<sQGSConnectConfig> started;
    started.swap(m_Started);
    for (const sQGSConnectConfig& config : started)
        if (config.callback)
            config.callback(result);
}

std::string FakeOnlineServices::Describe(const sQGSConnectConfig& config)
{
    std::string out = std::to_string(config.first) + " " + std::to_string(config.second);
    for (int flag : {config.flag0, config.flag1, config.flag2, config.flag3, config.flag4, config.flag5})
        out += " " + std::to_string(flag);
    out += " " + std::to_string(config.mode) + (config.last ? " true" : " false");
    return out;
}

} // namespace zztest
