#pragma once
// The game-server transaction tokens of pack credits whose store transaction
// is not finished yet, by store transaction id. A credit draws its token
// before its first request and keeps it here until the store transaction is
// consumed, so a retry, or a delivery of the same transaction in a later
// run, sends the same token and the server applies it once. Kept in a file
// of the data folder (mode 0600, replaced through a rename); without a
// folder only for the run. Main thread only.
#include <string>

#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "base/qvtypes.h"

namespace MEKBoosterGrantTokens {
// Reads the folder's file (a damaged line is skipped with one log line);
// an empty folder keeps the tokens in memory only.
void Configure(const std::string& dataFolder);
// The token kept for the transaction; 0 when none is.
Qv::u64 Find(const std::string& transactionId);
// Keeps the token for the transaction (nothing for an empty id or token).
void Remember(const std::string& transactionId, Qv::u64 token);
// The transaction was consumed: its token goes.
void Forget(const std::string& transactionId);
} // namespace MEKBoosterGrantTokens


// A credit of a pack on the game server: its profile request carried by a
// complex transaction with the credit's token, so that the server applies a
// repeat of the same token once.
struct sMEKBoosterGrant {
    PlatformLib::PPtr<PlatformLib::GameServerComplexTransaction> transaction;
    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> request;

    // The request to fill, before Send; false without a game-server link.
    bool Create(Qv::u64 token);
    // Hands the filled request to the transaction; the caller polls IsDone.
    void Send();
    bool IsDone() const;
    // 0 on success, else the server's code (the request's own where it
    // has one).
    int ErrorCode() const;
    // Cancels what still runs and lets both go.
    void Drop();
};
