/*
 * Answers the shell's online questions from state that is set by hand. The service object passes
 * queries on to the global facade or to the internet answer, and a connect request becomes a
 * process that only waits. The caller of Finish or FinishAll decides the result, which reaches the
 * requester through the configuration's callback.
 */
#include "Standins/GameServer.h"

#include "Process/PlatformLib/Online.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

cQANGameServer gQANGameServer;

void cQANGameServer::SetState(int state)
{
    if (state == m_State)
        return;
    // The new state is stored before the event fires, so a listener that calls GetState sees it.
    m_State = state;
    m_StateChangedEvent.Trigger(state);
}

void cQANGameServer::GetUserName(Qv::Ucs2& name) const
{
    if (IsSignedIn())
        name = m_UserName;
    else
        name = Qv::Ucs2();
}

namespace {

int& InternetAnswer()
{
    static int answer = -1;
    return answer;
}

bool StandinInternetAvailable()
{
    // Zero or more is a fixed answer, so 0 means no and 1 yes; -1 falls through to the network
    // type.
    if (InternetAnswer() >= 0)
        return InternetAnswer() != 0;
    return PlatformLib::Online::Get()->GetNetworkType() > PlatformLib::NetworkType_None;
}

} // namespace

void Standins::SetInternetAnswer(int answer)
{
    InternetAnswer() = answer;
}

cTOVConnectToQGSProcess::cTOVConnectToQGSProcess(const sQGSConnectConfig& config) : m_Config(config)
{
    Qv::EmbeddedString<128> bytes;
    bytes.format("%n %n %n %n %n %n", Qv::fs32(config.flag0), Qv::fs32(config.flag1), Qv::fs32(config.flag2),
                 Qv::fs32(config.flag3), Qv::fs32(config.flag4), Qv::fs32(config.flag5));
    Qv::EmbeddedString<256> text;
    text.format("cTOVConnectToQGSProcess %n %n %n %n %n", Qv::fs32(config.first), Qv::fs32(config.second),
                bytes.view(), Qv::fs32(config.mode), Qv::fbool(config.last));
    Standins::recordCall(text);
    // The list keeps the pointer, since StartConnectToGameServer drops the result of new;
    // FinishAll deletes the process later.
    Started().add(this);
}

void cTOVConnectToQGSProcess::Finish(bool result)
{
    if (m_Finished)
        return;
    // Set before the callback, so a Finish called from inside it, or a second one later, does
    // nothing.
    m_Finished = true;
    if (m_Config.callback.getObject())
        m_Config.callback(result);
}

Qv::DynamicArray<cTOVConnectToQGSProcess*>& cTOVConnectToQGSProcess::Started()
{
    static Qv::DynamicArray<cTOVConnectToQGSProcess*>* started = new Qv::DynamicArray<cTOVConnectToQGSProcess*>();
    return *started;
}

void cTOVConnectToQGSProcess::FinishAll(bool result)
{
    Qv::DynamicArray<cTOVConnectToQGSProcess*> started = Started();
    // The list is emptied before any callback runs: a callback that starts a new process adds it
    // to the live list, where this loop neither finishes nor deletes it.
    Started().removeAll();
    for (cTOVConnectToQGSProcess* process : started) {
        process->Finish(result);
        delete process;
    }
}

namespace {

class StandinOnlineServices : public cOnlineServices {
public:
    int GetGameServerState() const override { return gQANGameServer.GetState(); }
    long long GetGameServerUserID() const override { return gQANGameServer.GetUserID(); }
    void GetGameServerUserName(Qv::Ucs2& name) const override { gQANGameServer.GetUserName(name); }
    PlatformLib::Event<void(int)>& GetGameServerStateEvent() override { return gQANGameServer.m_StateChangedEvent; }
    bool IsInternetAvailable() override { return StandinInternetAvailable(); }
    void StartConnectToGameServer(const sQGSConnectConfig& config) override { new cTOVConnectToQGSProcess(config); }
};

} // namespace

cOnlineServices& Standins::onlineServices()
{
    static StandinOnlineServices* services = new StandinOnlineServices();
    return *services;
}
