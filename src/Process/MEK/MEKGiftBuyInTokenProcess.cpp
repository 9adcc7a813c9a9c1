/*
 * Draws a transaction token and reads the configured gift size on construction, then finishes
 * without sending a request: OnStart and OnWork return true at once, and the getters only read
 * back what the constructor stored.
 */
#include "Process/MEK/MEKGiftBuyInTokenProcess.h"

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/QanGameServer/QANGameServer.h"

cMEKGiftBuyInTokenProcess::cMEKGiftBuyInTokenProcess()
    : PlatformLib::Process(Qv::PureString("cMEKGiftBuyInTokenProcess"), true),
      m_TransactionToken(gQANGameServer.GetNextTransactionToken()),
      m_Amount(cKOROnlineConfig::Get()->GetGiftPackSize(Qv::PureString("buyin")))
{
}

cMEKGiftBuyInTokenProcess::~cMEKGiftBuyInTokenProcess() = default;

bool cMEKGiftBuyInTokenProcess::OnStart(double)
{
    return true;
}

bool cMEKGiftBuyInTokenProcess::OnWork(double)
{
    return true;
}

// Nothing was opened or sent: nothing to close.
bool cMEKGiftBuyInTokenProcess::OnStop(double)
{
    return true;
}

bool cMEKGiftBuyInTokenProcess::OnCancel(double dt)
{
    return OnStop(dt);
}
