/*
 * Turns an end-of-game score into a set-score transaction for the signed-in user, or a null
 * pointer when it cannot be sent.
 */
#include "Standins/Account/FinishScoreServerSender.h"

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/QanGameServer/QANGameServer.h"

cFinishScoreServerSender& cFinishScoreServerSender::Get()
{
    // Allocated once and never deleted, so the reference stays valid until the program ends.
    static cFinishScoreServerSender* sender = new cFinishScoreServerSender();
    return *sender;
}

bool cFinishScoreServerSender::IsSignedIn() const { return gQANGameServer.IsSignedIn(); }

PlatformLib::PPtr<PlatformLib::Process> cFinishScoreServerSender::SendScore(int board, long long score)
{
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    // The sign check must precede the cast to u64 below, where -1 would become the largest score.
    if (!manager || !gQANGameServer.IsSignedIn() || board < 0 || score < 0)
        return PlatformLib::PPtr<PlatformLib::Process>();
    return PlatformLib::PPtr<PlatformLib::Process>(new PlatformLib::GSSetScoreTransaction(
        *manager, board, gQANGameServer.GetUserID(), static_cast<Qv::u64>(score), 0,
        PlatformLib::RCOReference<PlatformLib::DataBuffer>()));
}
