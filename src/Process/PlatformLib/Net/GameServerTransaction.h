#pragma once
// Request-and-reply operations with the game server. A transaction asks the
// server for a transaction id and a nonce (the start), optionally uploads
// data in chunks, sends one request and reads one or more replies; then it
// ends with a result code (0 on success) and sends the finish message.
// Subclasses supply the request body and read the replies.
//
// The transaction manager is the connection's channel 'T': it lets one
// transaction at a time wait for its start reply and routes every later
// reply to its transaction by id and nonce. Main thread only.
//
// Messages after 'T' (big-endian):
//   start            u8 0, u64 start user id
//   start reply      u8 0, u64 id, u64 nonce [, u8 accepted (0 refuses)]
//   request          u8 1, u64 id, u64 nonce, u8 service, body
//   finish           u8 2, u64 id, u64 nonce, u8 service
//   upload chunk     u8 4, u64 id, u64 nonce, u8 service, u32 total,
//                    u16 chunk length, chunk (at most 65,000 bytes)
//   reply            u8 command (1 or 4), u64 id, u64 nonce, u8 result, body
//   stream piece     a reply with result 26: u32 total, u16 length, piece
//
// Every reply is read against the bytes it holds: whatever arrives, a
// transaction ends with a result code.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/PlatformLib/Process.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerTransactionManager;

// How the server treats a sub-transaction of a complex transaction whose
// request fails (the server reads the byte; this client sends 0).
enum eGSComplexTransactionErrorHandling : Qv::u8 {
    eGSComplexTransactionErrorHandling_Default = 0,
};

enum eGSTransactionState : Qv::u8 {
    eGSTransactionState_Initialize = 0,
    eGSTransactionState_SendStartMsg = 1,
    eGSTransactionState_WaitForStart = 2,
    eGSTransactionState_Upload = 3,
    eGSTransactionState_WaitForUpload = 4,
    eGSTransactionState_SendRequest = 5,
    eGSTransactionState_WaitForResponse = 6,
    eGSTransactionState_Finish = 7,
    eGSTransactionState_Count = 8,
};
extern const Qv::PureStaticString GSTransactionStateNames[eGSTransactionState_Count];
// The state's name; "<INVALID>" for a value without one.
Qv::PureString GetGSTransactionStateName(int state);

enum eGSTransactionCommand : Qv::u8 {
    eGSTransactionCommand_Start = 0,
    eGSTransactionCommand_Request = 1,
    eGSTransactionCommand_Finish = 2,
    eGSTransactionCommand_Upload = 4,
};

class GameServerTransaction : public Process {
public:
    static constexpr double Timeout = 30.0;          // seconds without progress
    static constexpr double ConnectionWait = 2.0;    // the longest wait for a link before the start
    static constexpr int MaxUploadChunk = 65000;
    static constexpr int HeaderSize = 18;            // command, id, nonce, service

    // Creating a transaction registers it: it runs from the next update.
    GameServerTransaction(GameServerTransactionManager& manager, char service, const Qv::PureString& name,
                          Qv::u64 startUserID, bool needsSignin, bool successOnly);
    ~GameServerTransaction() override;

    // An error code of 0 clears the error.
    void SetError(int code) override;
    void ClearError() override;
    bool OnWork(double dt) override;
    // Both end the transaction: the finish message when signed in, and off
    // the manager's lists.
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    // False: nothing to send after the upload; the transaction ends then.
    virtual bool HasRequest();
    // While false the transaction waits in Initialize.
    virtual bool CanStart();
    // Once, when the transaction takes the manager's pending slot, before
    // the start message.
    virtual void Initialize();
    // The request message (a buffer from CreateSpecSendBuffer with command
    // 1); called once, after the upload.
    virtual RCOReference<WriteBuffer> CreateRequest();
    // Each reply part: positioned after the result code, or at the start of
    // an assembled stream.
    virtual void ProcessResult(ReadBuffer& reply);

    // A message buffer of the manager's channel holding the header, with
    // room for sizeHint more bytes.
    RCOReference<WriteBuffer> CreateSpecSendBuffer(Qv::u8 command, char service, int sizeHint);
    // The upload, sent in chunks before the request. Set before the start,
    // at the latest in Initialize.
    void SetUploadData(const RCOReference<DataBuffer>& data);

    // --- the manager's entries
    // A routed reply (or a start reply's verdict) with its result code.
    void OnResponseReceived(ReadBuffer& reply, int code);
    // The accepted start reply's id and nonce.
    void OnStartAccepted(Qv::u64 id, Qv::u64 nonce);
    // A reply to this transaction's request (also a sub-transaction's part).
    void HandleResponse(ReadBuffer& reply, int code);

    eGSTransactionState GetTransactionState() const { return m_TransactionState; }
    eGSTransactionState GetPreviousTransactionState() const { return m_PreviousTransactionState; }
    Qv::u64 GetTransactionID() const { return m_TransactionID; }
    Qv::u64 GetNonce() const { return m_Nonce; }
    char GetService() const { return m_Service; }
    Qv::u64 GetStartUserID() const { return m_StartUserID; }
    bool NeedsSignin() const { return m_NeedsSignin; }
    bool IsSuccessOnly() const { return m_SuccessOnly; }
    const RCOReference<DataBuffer>& GetUploadData() const { return m_UploadData; }
    int GetUploadPosition() const { return m_UploadPosition; }
    // Upload bytes not yet sent.
    int GetUploadRemaining() const;
    eGSComplexTransactionErrorHandling GetErrorHandling() const { return m_ErrorHandling; }
    void SetErrorHandling(eGSComplexTransactionErrorHandling mode) { m_ErrorHandling = mode; }
    // The manager it was made on; null once that manager has gone (the game
    // server let its connection go), after which the transaction ends as
    // not connected.
    GameServerTransactionManager* GetManager() const { return m_Manager; }
    // The manager's connection; null without one.
    GameServerConnection* GetConnection() const;
    // The connection's public state; Disconnected without a connection.
    eGameServerConnectionState GetConnectionState() const;

protected:
    // Reports an error of this transaction (its name, the code and the
    // state's name).
    void Report(int code);
    void HandleError(ReadBuffer& reply, int code);
    // Appends a stream piece; false when the stream cannot be taken.
    bool ProcessStream(ReadBuffer& reply);
    // Builds messages in a buffer of its own, 'T' at offset 0, instead of
    // the channel's (a complex transaction takes the request's bytes).
    void SetBuildsLocally(bool local) { m_BuildsLocally = local; }
    // Moves the transaction to a state (subclasses that resume a step).
    void SetTransactionState(eGSTransactionState state) { m_TransactionState = state; }

private:
    friend class GameServerComplexTransaction;

    bool IsReady() const;
    void SendStart();
    void SendNextChunk();
    void SendFinish();
    void End();

    friend class GameServerTransactionManager;

    GameServerTransactionManager* m_Manager;
    char m_Service;
    Qv::u64 m_StartUserID;
    bool m_NeedsSignin;
    bool m_SuccessOnly;
    bool m_BuildsLocally;
    bool m_Ended;
    Qv::u64 m_TransactionID;
    Qv::u64 m_Nonce;
    eGSTransactionState m_TransactionState;
    eGSTransactionState m_PreviousTransactionState;
    double m_LastProgress;
    RCOReference<DataBuffer> m_UploadData;
    int m_UploadPosition;
    RCOReference<WriteBuffer> m_Stream;
    eGSComplexTransactionErrorHandling m_ErrorHandling;
};

using GameServerTransactionReference = RCOReference<GameServerTransaction>;

class GameServerTransactionManager : public Process, public GameServerChannel {
public:
    static constexpr Qv::u8 ChannelID = 'T';

    explicit GameServerTransactionManager(GameServerConnection* connection);
    ~GameServerTransactionManager() override;

    // Never finishes; does nothing per step.
    bool OnWork(double dt) override;

    // Frees the pending slot when its transaction has ended; true when the
    // slot is free.
    bool CanCreateNewGameServerTransaction();
    // Takes the transaction out of the pending slot and the started list.
    void FinishGameServerTransaction(GameServerTransaction* transaction);
    // Makes the transaction the pending one and appends it to the list.
    void AddStartedTransaction(GameServerTransaction* transaction);
    // The first listed transaction with the id, when its nonce matches too.
    GameServerTransaction* FindTransaction(Qv::u64 id, Qv::u64 nonce) const;

    void OnDataReceived(ReadBuffer& in) override;
    void ProcessStartResponse(ReadBuffer& in);
    void ProcessRequestResponse(ReadBuffer& in);

    GameServerTransaction* GetPendingTransaction() const { return m_Pending.Get(); }
    const Qv::DynamicArray<GameServerTransactionReference>& GetStartedTransactions() const { return m_Started; }

private:
    friend class GameServerTransaction;

    GameServerTransactionReference m_Pending;
    Qv::DynamicArray<GameServerTransactionReference> m_Started;
    // Every living transaction made on this manager, started or not, so the
    // manager can let them go when it goes first.
    Qv::DynamicArray<GameServerTransaction*> m_Made;
};

} // namespace PlatformLib
