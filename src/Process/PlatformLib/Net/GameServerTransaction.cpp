/*
 * Runs request-and-reply exchanges with the game server as a state machine driven from two sides.
 * OnWork sends the next message and enters a waiting state; the manager's OnDataReceived passes
 * the reply to OnStartAccepted or OnResponseReceived, which choose the state the next step acts
 * on. A start reply names no sender, so it goes to the one transaction in the manager's pending
 * slot, while later replies are matched by id and nonce in the started list. Ending only raises a
 * flag; OnStop then sends the finish message and leaves both lists.
 */
#include "Process/PlatformLib/Net/GameServerTransaction.h"

#include <algorithm>

#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Time.h"

namespace PlatformLib {

const Qv::PureStaticString GSTransactionStateNames[eGSTransactionState_Count] = {
    "Initialize", "SendStartMsg", "WaitForStart", "Upload", "WaitForUpload", "SendRequest", "WaitForResponse",
    "Finish",
};

Qv::PureString GetGSTransactionStateName(int state)
{
    if (state < 0 || state >= eGSTransactionState_Count)
        return Qv::PureString("<INVALID>");
    return GSTransactionStateNames[state];
}

// ---------------------------------------------------------------------------
// The transaction

GameServerTransaction::GameServerTransaction(GameServerTransactionManager& manager, char service,
                                             const Qv::PureString& name, Qv::u64 startUserID, bool needsSignin,
                                             bool successOnly)
    : Process(name, true),
      m_Manager(&manager),
      m_Service(service),
      m_StartUserID(startUserID),
      m_NeedsSignin(needsSignin),
      m_SuccessOnly(successOnly),
      m_BuildsLocally(false),
      m_Ended(false),
      m_TransactionID(0),
      m_Nonce(0),
      m_TransactionState(eGSTransactionState_Initialize),
      m_PreviousTransactionState(eGSTransactionState_Initialize),
      m_LastProgress(Time::GetTime()),
      m_UploadPosition(0),
      m_ErrorHandling(eGSComplexTransactionErrorHandling_Default)
{
    // The list holds a bare pointer, which does not keep the transaction alive, so the destructor
    // has to take it out again.
    manager.m_Made.add(this);
}

GameServerTransaction::~GameServerTransaction()
{
    if (m_Manager)
        for (Qv::s32 i = m_Manager->m_Made.getCount() - 1; i >= 0; --i)
            if (m_Manager->m_Made[i] == this)
                m_Manager->m_Made.removeAt(i);
}

void GameServerTransaction::SetError(int code)
{
    if (code == 0)
        Process::ClearError();
    else
        Process::SetError(code);
}

void GameServerTransaction::ClearError()
{
    Process::ClearError();
}

bool GameServerTransaction::HasRequest()
{
    return true;
}

bool GameServerTransaction::CanStart()
{
    return true;
}

void GameServerTransaction::Initialize() {}

RCOReference<WriteBuffer> GameServerTransaction::CreateRequest()
{
    return CreateSpecSendBuffer(eGSTransactionCommand_Request, m_Service, 0);
}

void GameServerTransaction::ProcessResult(ReadBuffer&) {}

GameServerConnection* GameServerTransaction::GetConnection() const
{
    return m_Manager ? m_Manager->GetConnection() : nullptr;
}

eGameServerConnectionState GameServerTransaction::GetConnectionState() const
{
    const GameServerConnection* connection = GetConnection();
    return connection ? connection->GetConnectionState() : eGameServerConnectionState_Disconnected;
}

bool GameServerTransaction::IsReady() const
{
    const eGameServerConnectionState state = GetConnectionState();
    if (m_NeedsSignin)
        return state == eGameServerConnectionState_SignedIn;
    // The comparison relies on the enum's order: SigningIn (3) lies above Connected (2), so a
    // transaction without sign-in runs on while the sign-in is under way.
    return state >= eGameServerConnectionState_Connected;
}

int GameServerTransaction::GetUploadRemaining() const
{
    if (!m_UploadData)
        return 0;
    return std::max(0, m_UploadData->GetLength() - m_UploadPosition);
}

void GameServerTransaction::SetUploadData(const RCOReference<DataBuffer>& data)
{
    m_UploadData = data;
    m_UploadPosition = 0;
}

RCOReference<WriteBuffer> GameServerTransaction::CreateSpecSendBuffer(Qv::u8 command, char service, int sizeHint)
{
    // The id and nonce written below are those held now, 0 until OnStartAccepted, so a message
    // must be built after the start reply. An upload chunk of 65,000 bytes gives a hint of 65,006
    // and a size of 65,024; a local buffer adds one byte for the channel id.
    const int size = HeaderSize + std::max(0, sizeHint);
    RCOReference<WriteBuffer> buffer;
    if (m_BuildsLocally) {
        buffer = new WriteBuffer(size + 1);
        buffer->WriteUInt8(GameServerTransactionManager::ChannelID);
    } else {
        buffer = m_Manager->CreateSendBuffer(size);
    }
    buffer->WriteUInt8(command);
    buffer->WriteUInt64(m_TransactionID);
    buffer->WriteUInt64(m_Nonce);
    buffer->WriteUInt8(static_cast<Qv::u8>(service));
    return buffer;
}

void GameServerTransaction::Report(int code)
{
    ReportError(GetName(), static_cast<eGameServerErrorCode>(code), GetGSTransactionStateName(m_TransactionState),
                GetConnection());
}

void GameServerTransaction::End()
{
    m_Ended = true;
}

bool GameServerTransaction::OnWork(double)
{
    if (m_Ended)
        return true;
    // The clock starts at construction and restarts with an accepted start or a reply, not with a
    // send, so time spent queued in Initialize counts too.
    if (Time::GetTime() - m_LastProgress > Timeout) {
        Report(eGameServerErrorCode_Timeout);
        SetError(eGameServerErrorCode_Timeout);
        End();
        return true;
    }
    // A null manager reads as Disconnected and stops here, so the code below may follow m_Manager
    // without a check.
    if (!IsReady()) {
        if (m_TransactionState == eGSTransactionState_Initialize) {
            // Before the start a link that is merely down gets a short grace;
            // one in the middle of connecting or signing in fails at once.
            const eGameServerConnectionState state = GetConnectionState();
            const bool settling =
                state == eGameServerConnectionState_Connecting || state == eGameServerConnectionState_SigningIn;
            // With sign-in needed, a link that is Connected but not signing in also gets this
            // wait. Past Initialize there is no wait.
            if (!settling && GetTimeInState() < ConnectionWait)
                return false;
        }
        SetError(m_NeedsSignin ? eGameServerErrorCode_NotSignedIn : eGameServerErrorCode_NotConnected);
        End();
        return true;
    }
    // One step can pass through several states, so this keeps the state the step began in: a
    // successful first step goes from Initialize to WaitForStart and leaves Initialize here.
    m_PreviousTransactionState = m_TransactionState;
    switch (m_TransactionState) {
    case eGSTransactionState_Initialize:
        // Checking the slot and taking it below happen in the same step, so no other transaction
        // can slip in between.
        if (!CanStart() || !m_Manager->CanCreateNewGameServerTransaction())
            return false;
        m_TransactionState = eGSTransactionState_SendStartMsg;
        [[fallthrough]];
    case eGSTransactionState_SendStartMsg:
        m_Manager->AddStartedTransaction(this);
        Initialize();
        // A subclass signals this by moving to another state. The pending slot is already taken
        // here; OnStop gives it back, or CanCreateNewGameServerTransaction once the transaction
        // counts as ended.
        if (m_TransactionState != eGSTransactionState_SendStartMsg) {
            // Initialize found the transaction cannot run.
            End();
            return true;
        }
        SendStart();
        m_TransactionState = eGSTransactionState_WaitForStart;
        return false;
    case eGSTransactionState_WaitForStart:
    case eGSTransactionState_WaitForUpload:
    case eGSTransactionState_WaitForResponse:
        return false;
    case eGSTransactionState_Upload:
        // One chunk is under way at a time, as the reply to it brings the state back to Upload.
        // 150,000 bytes go out as 65,000, 65,000 and 20,000, and the step after the third reply
        // finds 0 left and sends the request. Without upload data the request follows at once.
        if (GetUploadRemaining() > 0) {
            GameServerConnection* connection = GetConnection();
            if (connection && connection->IsSending())
                return false;
            SendNextChunk();
            m_TransactionState = eGSTransactionState_WaitForUpload;
            return false;
        }
        m_TransactionState = eGSTransactionState_SendRequest;
        [[fallthrough]];
    case eGSTransactionState_SendRequest: {
        if (!HasRequest()) {
            End();
            return true;
        }
        RCOReference<WriteBuffer> request = CreateRequest();
        if (!request) {
            SetError(eGameServerErrorCode_InvalidParameter);
            End();
            return true;
        }
        m_Manager->Send(request);
        m_TransactionState = eGSTransactionState_WaitForResponse;
        return false;
    }
    case eGSTransactionState_Finish:
        End();
        return true;
    default:
        // No other state is ever set; should one appear, the transaction
        // ends with an error rather than waiting for ever.
        SetError(eGameServerErrorCode_InvalidPacket);
        End();
        return true;
    }
}

void GameServerTransaction::SendStart()
{
    RCOReference<WriteBuffer> buffer = m_Manager->CreateSendBuffer(9);
    buffer->WriteUInt8(eGSTransactionCommand_Start);
    buffer->WriteUInt64(m_StartUserID);
    m_Manager->Send(buffer);
}

void GameServerTransaction::SendNextChunk()
{
    // The 6 extra bytes are the u32 total and the u16 chunk length; 65,000 fits the latter. The
    // total is the whole upload's length in each chunk, not what is left.
    const int chunk = std::min(GetUploadRemaining(), MaxUploadChunk);
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(eGSTransactionCommand_Upload, m_Service, 6 + chunk);
    buffer->WriteUInt32(static_cast<Qv::u32>(m_UploadData->GetLength()));
    buffer->WriteUInt16(static_cast<Qv::u16>(chunk));
    buffer->Write(chunk, m_UploadData->GetData() + m_UploadPosition);
    m_UploadPosition += chunk;
    m_Manager->Send(buffer);
}

void GameServerTransaction::SendFinish()
{
    // Only a transaction the server opened has anything to finish.
    if (m_TransactionID == 0 || GetConnectionState() != eGameServerConnectionState_SignedIn)
        return;
    m_Manager->Send(CreateSpecSendBuffer(eGSTransactionCommand_Finish, m_Service, 0));
}

bool GameServerTransaction::OnStop(double)
{
    m_Ended = true;
    SendFinish();
    if (m_Manager)
        m_Manager->FinishGameServerTransaction(this);
    m_Stream = nullptr;
    return true;
}

bool GameServerTransaction::OnCancel(double dt)
{
    return OnStop(dt);
}

void GameServerTransaction::OnStartAccepted(Qv::u64 id, Qv::u64 nonce)
{
    if (m_Ended)
        return;
    m_TransactionID = id;
    m_Nonce = nonce;
    m_LastProgress = Time::GetTime();
    if (m_TransactionState == eGSTransactionState_WaitForStart)
        m_TransactionState = eGSTransactionState_Upload;
}

void GameServerTransaction::OnResponseReceived(ReadBuffer& reply, int code)
{
    if (m_Ended)
        return;
    m_LastProgress = Time::GetTime();
    switch (m_TransactionState) {
    case eGSTransactionState_WaitForResponse:
        HandleResponse(reply, code);
        // MoreData (23) and Stream (26) announce further replies, so the state stays and each part
        // gets a fresh 30 seconds.
        if (code != eGameServerErrorCode_MoreData && code != eGameServerErrorCode_Stream)
            m_TransactionState = eGSTransactionState_Finish;
        break;
    case eGSTransactionState_WaitForUpload:
        // A failed chunk is recorded but does not stop the upload; a later reply to the request
        // replaces the code.
        if (code != 0)
            HandleError(reply, code);
        m_TransactionState = eGSTransactionState_Upload;
        break;
    case eGSTransactionState_WaitForStart:
        // A refused or unreadable start ends the transaction with its code
        // at once; waiting for the time-out would only hide it.
        if (code != 0) {
            SetError(code);
            m_TransactionState = eGSTransactionState_Finish;
        }
        break;
    default:
        break;
    }
}

void GameServerTransaction::HandleResponse(ReadBuffer& reply, int code)
{
    SetError(code);
    if (code == eGameServerErrorCode_OK || code == eGameServerErrorCode_MoreData) {
        if (m_Stream) {
            // The stream is detached before ProcessResult runs, so a following stream starts
            // empty, while the local reference keeps the bytes alive for the reader.
            RCOReference<WriteBuffer> stream = m_Stream;
            m_Stream = nullptr;
            // Complete means filled to the announced total: 60,000 and 40,000 bytes complete
            // 100,000. The closing reply's own body is then not read; if bytes are missing, it
            // goes to ProcessResult with InvalidPacket set, unless only successes are wanted.
            if (stream->GetLength() == stream->GetMaxLength()) {
                ReadBuffer whole{PPtr<WriteBuffer>(stream)};
                ProcessResult(whole);
                return;
            }
            SetError(eGameServerErrorCode_InvalidPacket);
            if (m_SuccessOnly)
                return;
        }
        ProcessResult(reply);
    } else if (code == eGameServerErrorCode_Stream) {
        if (!ProcessStream(reply)) {
            m_Stream = nullptr;
            SetError(eGameServerErrorCode_InvalidPacket);
            // OnResponseReceived leaves the state alone for a Stream code, so a bad piece has to
            // end the transaction here.
            m_TransactionState = eGSTransactionState_Finish;
        }
    } else {
        HandleError(reply, code);
    }
}

bool GameServerTransaction::ProcessStream(ReadBuffer& reply)
{
    if (reply.GetRemaining() < 6)
        return false;
    const Qv::u32 total = reply.ReadUInt32();
    const int length = reply.ReadUInt16();
    // The first piece fixes the total and every later one must repeat it. The long long keeps a
    // huge u32 total from turning negative in the comparison.
    if (!m_Stream) {
        // The announced total is checked before any room is made for it.
        if (static_cast<long long>(total) > GetGameServerStreamLimit())
            return false;
        m_Stream = new WriteBuffer(static_cast<int>(total));
        if (m_Stream->GetMaxLength() != static_cast<int>(total))
            return false;
    } else if (static_cast<long long>(total) != m_Stream->GetMaxLength()) {
        return false;
    }
    // Exactly the bytes the piece states, and only when they are all there
    // and fit the room left.
    if (length > reply.GetRemaining() || length > m_Stream->GetMaxLength() - m_Stream->GetLength())
        return false;
    m_Stream->Write(length, reply.GetData() + reply.GetPosition());
    reply.SetPosition(reply.GetPosition() + length);
    return true;
}

void GameServerTransaction::HandleError(ReadBuffer& reply, int code)
{
    if (code == 208 || code == eGameServerErrorCode_Timeout)
        Report(code);
    SetError(code);
    if (!m_SuccessOnly)
        ProcessResult(reply);
}

// ---------------------------------------------------------------------------
// The manager

GameServerTransactionManager::GameServerTransactionManager(GameServerConnection* connection)
    : Process(Qv::PureString("GameServerTransactionManager"), true),
      GameServerChannel(connection, ChannelID, Qv::PureString("GameServerTransactionManager"))
{
}

GameServerTransactionManager::~GameServerTransactionManager()
{
    // The members are destroyed after this body, and releasing m_Pending and m_Started may destroy
    // transactions. With m_Manager null their destructors do not touch m_Made, which is gone by
    // then; surviving ones read as Disconnected.
    for (GameServerTransaction* transaction : m_Made)
        transaction->m_Manager = nullptr;
}

bool GameServerTransactionManager::OnWork(double)
{
    return false;
}

bool GameServerTransactionManager::CanCreateNewGameServerTransaction()
{
    // A transaction can end before its start reply arrives, and its slot would otherwise block
    // every later start.
    if (m_Pending && m_Pending->IsEnded())
        FinishGameServerTransaction(m_Pending.Get());
    return !m_Pending;
}

void GameServerTransactionManager::FinishGameServerTransaction(GameServerTransaction* transaction)
{
    if (m_Pending.Get() == transaction)
        m_Pending = nullptr;
    for (Qv::s32 i = m_Started.getCount() - 1; i >= 0; --i)
        if (m_Started[i].Get() == transaction)
            m_Started.removeAt(i);
}

void GameServerTransactionManager::AddStartedTransaction(GameServerTransaction* transaction)
{
    m_Pending = transaction;
    m_Started.add(GameServerTransactionReference(transaction));
}

GameServerTransaction* GameServerTransactionManager::FindTransaction(Qv::u64 id, Qv::u64 nonce) const
{
    // An id match settles the search: a wrong nonce gives null, not a look further down the list.
    for (const GameServerTransactionReference& t : m_Started)
        if (t->GetTransactionID() == id)
            return t->GetNonce() == nonce ? t.Get() : nullptr;
    return nullptr;
}

void GameServerTransactionManager::OnDataReceived(ReadBuffer& in)
{
    if (in.GetRemaining() < 1)
        return;
    switch (in.ReadUInt8()) {
    case eGSTransactionCommand_Start:
        ProcessStartResponse(in);
        break;
    case eGSTransactionCommand_Request:
    case eGSTransactionCommand_Upload:
        ProcessRequestResponse(in);
        break;
    default:
        break;
    }
}

void GameServerTransactionManager::ProcessStartResponse(ReadBuffer& in)
{
    // The slot is freed before the reply is read, so another transaction can start while this one
    // uploads, and a damaged reply cannot hold it. The local reference keeps the transaction alive
    // meanwhile.
    GameServerTransactionReference pending = m_Pending;
    m_Pending = nullptr;
    if (in.GetRemaining() < 16) {
        if (pending)
            pending->OnResponseReceived(in, eGameServerErrorCode_InvalidPacket);
        return;
    }
    const Qv::u64 id = in.ReadUInt64();
    const Qv::u64 nonce = in.ReadUInt64();
    // The verdict byte is optional: 16 bytes mean accepted, and a 17th refuses when it is 0.
    const bool accepted = in.GetRemaining() < 1 || in.ReadUInt8() != 0;
    if (!pending)
        return;
    if (accepted)
        pending->OnStartAccepted(id, nonce);
    else
        pending->OnResponseReceived(in, eGameServerErrorCode_Token_AlreadyUsed);
}

void GameServerTransactionManager::ProcessRequestResponse(ReadBuffer& in)
{
    if (in.GetRemaining() < 17) {
        // Without a full id, nonce and result (8 + 8 + 1 bytes) no transaction can be named, so
        // the error goes to the manager.
        SetError(eGameServerErrorCode_InvalidPacket);
        return;
    }
    const Qv::u64 id = in.ReadUInt64();
    const Qv::u64 nonce = in.ReadUInt64();
    const int code = in.ReadUInt8();
    GameServerTransactionReference transaction(FindTransaction(id, nonce));
    if (transaction)
        transaction->OnResponseReceived(in, code);
}

} // namespace PlatformLib
