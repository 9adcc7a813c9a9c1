/*
 * Connects the store's transaction delivery to the processes that credit packs on the game server.
 * Start registers two functions for each product kind: a starter that makes the matching credit
 * process, and a delivery handler that checks the transaction and then has the store handler start
 * that process. Stop takes the starters back.
 */
#include "Process/MEK/MEKBoosterPurchaseServices.h"

#include "Process/MEK/MEKBoosterGrantTokens.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/MEK/MEKCommitBoosterProcess.h"
#include "Process/ProfileFileIO.h"
#include "Process/Store/AppStoreHandler.h"
#include "base/stdstring.h"

namespace {

using Delivery = iOSAppStoreHandler::eDelivery;

PlatformLib::PPtr<PlatformLib::Process> StartPackCredit(const PhoneStore::Transaction& transaction)
{
    // The purchase process makes itself for a delivery here, while the other two starters make a
    // commit and attach the transaction to it.
    return PlatformLib::PPtr<PlatformLib::Process>(cMEKBuyBoosterProcess::CreateForDelivery(transaction).Get());
}

PlatformLib::PPtr<PlatformLib::Process> StartTokenCommit(const PhoneStore::Transaction& transaction)
{
    auto* commit = new cMEKCommitBoosterProcess(1, false);
    commit->SetStoreTransaction(transaction);
    return PlatformLib::PPtr<PlatformLib::Process>(commit);
}

PlatformLib::PPtr<PlatformLib::Process> StartWizardPack(const PhoneStore::Transaction& transaction)
{
    auto* pack = new cMEKCommitWizardPackProcess();
    pack->SetStoreTransaction(transaction);
    return PlatformLib::PPtr<PlatformLib::Process>(pack);
}

// The credit runs by itself and finishes the transaction once the server
// has it; until then the store keeps it for the next start.
Delivery DeliverByCommit(const PhoneStore::Transaction& transaction)
{
    iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
    // The receipt verifies (and a wizard pack is recorded) first.
    if (handler->DeliverNonConsumable(transaction) == Delivery::Refused)
        return Delivery::Refused;
    // Kept means that the credit has started, not that it has succeeded; a credit that cannot
    // start is refused.
    return handler->StartCommit(transaction) ? Delivery::Kept : Delivery::Refused;
}

} // namespace

void MEKBoosterPurchaseServices::Start()
{
    Start(Qv::stdString(getProfileFolder()));
}

void MEKBoosterPurchaseServices::Start(const std::string& dataFolder)
{
    // The tokens come first, so that a delivery arriving once the handlers are registered finds
    // the token of its earlier attempt.
    MEKBoosterGrantTokens::Configure(dataFolder);
    iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
    handler->RegisterCommitStarter("consumable", &StartPackCredit);
    handler->RegisterCommitStarter("buyin50", &StartTokenCommit);
    handler->RegisterCommitStarter("wizpack", &StartWizardPack);
    // Registered after the starters, because DeliverByCommit depends on them through StartCommit.
    for (const char* kind : {"consumable", "buyin50", "wizpack"})
        handler->RegisterDeliveryHandler(kind, &DeliverByCommit);
}

void MEKBoosterPurchaseServices::Stop()
{
    // Looks at the pointer itself, so that stopping does nothing when there is no store handler.
    if (!ciOSAppStoreHandler::sAppStoreHandler)
        return;
    for (const char* kind : {"consumable", "buyin50", "wizpack"})
        ciOSAppStoreHandler::sAppStoreHandler->RegisterCommitStarter(kind, nullptr);
}
