/*
 * Offers one buy-in per eligible game and tracks the process that carries it out. OnGameStarted
 * arms the offer, StartPurchase uses it up, and IsPurchaseFinished has to be polled, because it
 * also collects the result and releases the process.
 */
#include "BuyInHandler.h"

#include "CFrond/Common/FRInterface.h"
#include "Process/MEK/MEKBuyInProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "table_flow.h"
#include "table_info.h"

namespace {
BuyInHandler* MakeBuyInHandler()
{
    return new BuyInHandlerImpl;
}
} // namespace

void BuyInHandlerImpl::Install()
{
    BuyInHandler::SetFactory(&MakeBuyInHandler);
}

void BuyInHandlerImpl::Uninstall()
{
    BuyInHandler::SetFactory(nullptr);
}

BuyInHandlerImpl::BuyInHandlerImpl()
{
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterComponentInterface(this);
}

BuyInHandlerImpl::~BuyInHandlerImpl()
{
    m_Process = nullptr;
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->UnregisterComponentInterface(this);
}

void BuyInHandlerImpl::OnGameStarted(int gameType, bool offline)
{
    m_Purchased = false;
    m_Enabled = gameType == 0 && !offline;
    m_Process = nullptr;
}

void BuyInHandlerImpl::StartPurchase()
{
    if (!m_Enabled)
        return;
    // Cleared before the user check, so a restricted user's attempt uses up the offer too. No
    // process exists then, and IsPurchaseFinished returns true at once.
    m_Enabled = false;
    if (gQANGameServer.IsRestrictedUser())
        return;
    const GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    m_Process = new cMEKBuyInProcess(flow ? flow->getTableInfo().contextId : -1);
}

bool BuyInHandlerImpl::IsPurchaseFinished()
{
    if (!m_Process)
        return true;
    if (m_Process->GetState() != PlatformLib::eProcessState::Finished)
        return false;
    m_Enabled = false;
    // The result is read before the process is released. The cast holds because only StartPurchase
    // fills m_Process.
    m_Purchased = static_cast<cMEKBuyInProcess*>(m_Process.Get())->IsPurchased();
    m_Process = nullptr;
    return true;
}
