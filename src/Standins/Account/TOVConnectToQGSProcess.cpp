/*
 * Ends a connect operation with the connection state it finds, or with an outcome given from
 * outside. Construction puts the process on a shared list, and OnWork settles the code and reports
 * an error for a nonzero one. OnStop takes the process off the list and calls the finished
 * callback.
 */
#include "Standins/Account/TOVConnectToQGSProcess.h"

#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/QanGameServer/QANGameServer.h"

namespace {

bool s_Hold = false;

Qv::DynamicArray<cTOVConnectToQGSProcess*>& StartedList()
{
    // Allocated once and never deleted, so processes destroyed during program exit can still take
    // themselves off the list.
    static Qv::DynamicArray<cTOVConnectToQGSProcess*>* started = new Qv::DynamicArray<cTOVConnectToQGSProcess*>();
    return *started;
}

void Forget(cTOVConnectToQGSProcess* process)
{
    Qv::DynamicArray<cTOVConnectToQGSProcess*>& started = StartedList();
    for (Qv::s32 i = 0; i < started.getCount(); ++i) {
        if (started[i] == process) {
            started.removeAt(i);
            return;
        }
    }
}

} // namespace

cTOVConnectToQGSProcess::cTOVConnectToQGSProcess(const sConfig& config)
    : cQGSOnlineOperationBaseProcess(Qv::PureString("ConnectToQGS"), config), m_ConnectConfig(config)
{
    StartedList().add(this);
}

cTOVConnectToQGSProcess::~cTOVConnectToQGSProcess()
{
    Forget(this);
}

void cTOVConnectToQGSProcess::SetHold(bool hold)
{
    s_Hold = hold;
}

const Qv::DynamicArray<cTOVConnectToQGSProcess*>& cTOVConnectToQGSProcess::Started()
{
    return StartedList();
}

void cTOVConnectToQGSProcess::Finish(int code)
{
    // Only stores the outcome; the next OnWork reports it, even while the hold is still set.
    m_Finished = true;
    m_FinishCode = code;
}

bool cTOVConnectToQGSProcess::OnWork(double)
{
    if (!m_Finished) {
        if (s_Hold)
            return false;
        const bool reached = m_ConnectConfig.ConnectionLevel == 0 ? gQANGameServer.IsConnected()
                                                                  : gQANGameServer.IsSignedIn();
        m_Finished = true;
        m_FinishCode = reached ? 0 : PlatformLib::eGameServerErrorCode_NotConnected;
    }
    if (m_FinishCode != 0)
        AddError(ETLXErrorSource::GameServer, m_FinishCode, true, BufferedUcs2(), false);
    return true;
}

bool cTOVConnectToQGSProcess::OnCancel(double dt)
{
    return OnStop(dt);
}

bool cTOVConnectToQGSProcess::OnStop(double dt)
{
    Forget(this);
    if (!m_CallbackDone) {
        // Set before the call, so a stop made from inside the callback does not call it again.
        m_CallbackDone = true;
        if (m_ConnectConfig.FinishedCallback)
            m_ConnectConfig.FinishedCallback(!HasError());
    }
    return cQGSOnlineOperationBaseProcess::OnStop(dt);
}
