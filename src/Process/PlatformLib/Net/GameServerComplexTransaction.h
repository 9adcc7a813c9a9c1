#pragma once
// Up to 16 ordinary transactions sent as one request to the server's complex
// service 'T': one transaction id, one upload (the sub-transactions' uploads
// one after another) and one time-out for all of them. The grouped
// transactions never run by themselves; each reply part goes back to the
// transaction it belongs to, which reads it as its own reply. Sub-
// transactions without a part are cancelled; callers recognise them by
// their cancelled state. Main thread only.
//
// Request body after the header (command 1, service 'T'):
//   u8 1, the name (1-byte length), u8 count, then per sub-transaction:
//   u8 error-handling mode, u32 its upload length, its own request from its
//   header on. With a transaction token: u8 2, u64 the token, then as above;
//   the server applies a token once per user and answers a repeat with
//   the current values.
// Replies: parts with result 23, each u8 sub index, u8 the sub's result,
// the sub's reply body; then a final reply (any other result), whose body is
// not read. An error in the final reply marks the sub-transactions that came
// out of their parts without an error with 22 (ParentRequestFailed).
#include "Process/PlatformLib/Net/GameServerTransaction.h"

namespace PlatformLib {

class GameServerComplexTransaction : public GameServerTransaction {
public:
    static constexpr int MaxTransactions = 16;
    static constexpr int MaxParts = 16;

    GameServerComplexTransaction(GameServerTransactionManager& manager, const Qv::PureString& name);
    ~GameServerComplexTransaction() override;

    // Stops the transaction's own process for good, keeps the mode in it
    // and appends it. A 17th is refused: false, one log line, not added.
    bool AddTransaction(const GameServerTransactionReference& transaction,
                        eGSComplexTransactionErrorHandling mode = eGSComplexTransactionErrorHandling_Default);

    // Joins the sub-transactions' uploads into this one's.
    void Initialize() override;
    RCOReference<WriteBuffer> CreateRequest() override;
    // Keeps a part (result 23), or hands the parts out (any other result).
    void ProcessResult(ReadBuffer& reply) override;
    // A complex transaction that ends without its final reply (time-out,
    // link lost) still hands out the parts it has, marks them 22 and
    // cancels the rest, so no sub-transaction looks answered when it was not.
    bool OnStop(double dt) override;

    // 0: none (the request goes in the older form).
    void SetTransactionToken(Qv::u64 token) { m_TransactionToken = token; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }

    int GetTransactionCount() const { return m_Transactions.getCount(); }
    const GameServerTransactionReference& GetTransaction(int index) const { return m_Transactions[index]; }
    int GetPartCount() const { return m_Parts.getCount(); }

private:
    void DistributeParts();

    Qv::DynamicArray<GameServerTransactionReference> m_Transactions;
    Qv::DynamicArray<RCOReference<DataBuffer>> m_Parts;
    bool m_Distributed;
    Qv::u64 m_TransactionToken = 0;
};

} // namespace PlatformLib
