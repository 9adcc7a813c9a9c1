/*
 * Packs several transactions into one request and deals the replies back to them. Initialize sizes
 * a common upload, and CreateRequest has each sub-transaction build its own request and copies it
 * in behind a mode and an upload length. Replies with MoreData are only stored; the final reply,
 * or an end in error seen by OnStop, makes DistributeParts hand them out. A position in
 * m_Transactions is the index the parts name, so the order must not change once the request is
 * built.
 */
#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"

#include <algorithm>
#include <climits>

#include "base/log.h"

namespace PlatformLib {

namespace {

Qv::Log log_transaction(Qv::log, Qv::PureString("gameserver"), Qv::LogNotice);

constexpr Qv::u8 ComplexRequestVersion = 1;
constexpr Qv::u8 ComplexRequestWithTokenVersion = 2;

} // namespace

GameServerComplexTransaction::GameServerComplexTransaction(GameServerTransactionManager& manager,
                                                           const Qv::PureString& name)
    : GameServerTransaction(manager, 'T', name, 0, false, false), m_Distributed(false)
{
}

GameServerComplexTransaction::~GameServerComplexTransaction() = default;

bool GameServerComplexTransaction::AddTransaction(const GameServerTransactionReference& transaction,
                                                  eGSComplexTransactionErrorHandling mode)
{
    if (!transaction)
        return false;
    if (m_Transactions.getCount() >= MaxTransactions) {
        log_transaction.log_(Qv::LogWarning, "complex transaction %n: it holds 16 transactions already; %n is not added",
                             GetName(), transaction->GetName());
        return false;
    }
    transaction->Stop();
    transaction->SetErrorHandling(mode);
    m_Transactions.add(transaction);
    return true;
}

void GameServerComplexTransaction::Initialize()
{
    // Summed in 64 bits because the int lengths together can exceed INT_MAX, while DataBuffer
    // takes an int: two uploads of 1500000000 bytes give 3000000000 and end in InvalidParameter.
    long long total = 0;
    for (const GameServerTransactionReference& t : m_Transactions)
        total += t->GetUploadRemaining();
    if (total > INT_MAX) {
        SetError(eGameServerErrorCode_InvalidParameter);
        m_TransactionState = eGSTransactionState_Finish;
        return;
    }
    if (total == 0) {
        SetUploadData(RCOReference<DataBuffer>());
        return;
    }
    RCOReference<DataBuffer> upload(new DataBuffer(static_cast<int>(total)));
    int at = 0;
    for (const GameServerTransactionReference& t : m_Transactions) {
        const int n = t->GetUploadRemaining();
        if (n > 0)
            upload->Write(at, n, t->GetUploadData()->GetData() + t->GetUploadPosition());
    }
    SetUploadData(upload);
}

RCOReference<WriteBuffer> GameServerComplexTransaction::CreateRequest()
{
    Qv::DynamicArray<RCOReference<WriteBuffer>> requests;
    // The 3 stands for the version, the name's length byte and the count; each sub-transaction
    // adds 5 for its mode and u32 upload length. A 3-byte name, no token and one 13-byte request
    // give 3 + 3 + 5 + 12 = 23.
    int hint = GetName().length() + 3 + (m_TransactionToken ? 8 : 0);
    for (const GameServerTransactionReference& t : m_Transactions) {
        // The sub-transaction's own request, built apart: 'T' first, then
        // its header (id and nonce 0) and its body.
        t->SetBuildsLocally(true);
        RCOReference<WriteBuffer> request = t->CreateRequest();
        t->SetBuildsLocally(false);
        // An empty buffer stands in for no request, so that requests keeps the same indexes as
        // m_Transactions.
        if (!request)
            request = new WriteBuffer(1);
        requests.add(request);
        hint += 5 + std::max(0, request->GetLength() - 1);
    }
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(eGSTransactionCommand_Request, 'T', hint);
    if (m_TransactionToken) {
        buffer->WriteUInt8(ComplexRequestWithTokenVersion);
        buffer->WriteUInt64(m_TransactionToken);
    } else {
        buffer->WriteUInt8(ComplexRequestVersion);
    }
    buffer->WriteQvString1L(GetName());
    buffer->WriteUInt8(static_cast<Qv::u8>(m_Transactions.getCount()));
    for (Qv::s32 i = 0; i < m_Transactions.getCount(); ++i) {
        const GameServerTransactionReference& t = m_Transactions[i];
        buffer->WriteUInt8(t->GetErrorHandling());
        buffer->WriteUInt32(static_cast<Qv::u32>(t->GetUploadRemaining()));
        const RCOReference<WriteBuffer>& request = requests[i];
        if (request->GetLength() > 1)
            buffer->Write(request->GetLength() - 1, request->GetData() + 1);
    }
    return buffer;
}

void GameServerComplexTransaction::ProcessResult(ReadBuffer& reply)
{
    if (GetErrorCode() == eGameServerErrorCode_MoreData) {
        // A part beyond the sixteenth is not kept.
        if (m_Parts.getCount() < MaxParts)
            m_Parts.add(reply.Read(reply.GetRemaining()));
        return;
    }
    DistributeParts();
}

bool GameServerComplexTransaction::OnStop(double dt)
{
    if (!m_Distributed && HasError())
        DistributeParts();
    return GameServerTransaction::OnStop(dt);
}

void GameServerComplexTransaction::DistributeParts()
{
    if (m_Distributed)
        return;
    // Set before the work, so that OnStop does not hand the parts out again after ProcessResult
    // has.
    m_Distributed = true;
    const int count = m_Transactions.getCount();
    int highest = -1;
    for (const RCOReference<DataBuffer>& bytes : m_Parts) {
        ReadBuffer part{PPtr<DataBuffer>(bytes)};
        if (part.GetRemaining() < 2) {
            SetError(eGameServerErrorCode_InvalidPacket);
            return;
        }
        // The bytes 02 00 and a body mean result 0 for the third sub-transaction; HandleResponse
        // gets the reader standing at the body. With three sub-transactions an index of 3 is
        // already refused.
        const int index = part.ReadUInt8();
        if (index >= count) {
            SetError(eGameServerErrorCode_InvalidPacket);
            return;
        }
        const int code = part.ReadUInt8();
        const GameServerTransactionReference& t = m_Transactions[index];
        t->HandleResponse(part, code);
        highest = std::max(highest, index);
        // Tested after HandleResponse, so an error the sub-transaction got from its own part is
        // kept.
        if (HasError() && !t->HasError())
            t->SetError(eGameServerErrorCode_ParentRequestFailed);
    }
    // Without parts highest is still -1 and all are cancelled; with parts for 0 and 1 out of four,
    // 2 and 3 are.
    for (int i = highest + 1; i < count; ++i)
        m_Transactions[i]->Cancel();
}

} // namespace PlatformLib
