#pragma once
// Online operations made of exactly one game-server transaction. The base
// runs the transaction a subclass makes for a token, turns its failure into
// error entries (a failure of the link keeps the token so that a retry
// repeats the same request; any other failure draws a new one) and offers
// Retry, which reruns from the subclass's retry state. The connect-only
// wrapper first connects the game server itself and signs in with the
// authentication info of its configuration (the server answers requests that
// name an identity for its signed-in owner only), and disconnects at the end
// when it made the connection. Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/QanGameServer/QGSAuthInfo.h"
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"

class cQGSTransactionWrapperBaseProcess : public cQGSOnlineOperationBaseProcess {
public:
    cQGSTransactionWrapperBaseProcess(const Qv::PureString& name, const sConfig& config);
    ~cQGSTransactionWrapperBaseProcess() override;

    BufferedUcs2 GetErrorMsg() const override;

    // Starts the transaction; after it has ended the process is in state next.
    virtual void StartGSTransaction(int next);
    // Evaluates the ended transaction; next is the state for success.
    virtual void OnGSTransactionCompleted(int next);
    // The subclass's transaction for the token; none in the base.
    virtual PlatformLib::PPtr<PlatformLib::Process> CreateTransaction(unsigned long long token);
    // Reads the transaction's result; true finishes the process.
    virtual bool ProcessResult();
    // Drives the error box; true finishes the process.
    virtual bool ProcessErrorState();
    // Records a failed transaction (its code, whether it was cancelled).
    virtual void OnError(int code, bool canceled, int next);
    virtual void OnRetry();
    // The player gave up: aborted, and true.
    virtual bool OnRetryCancel();

    Qv::s8 m_State = -1;
    Qv::s8 m_RetryState = -1;
    unsigned long long m_Token = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_Transaction;
};

class cQGSConnectOnlyTransactionWrapperProcess : public cQGSTransactionWrapperBaseProcess {
public:
    struct sConfig : cQGSOnlineOperationBaseProcess::sConfig {
        // Must be valid.
        sQGSAuthInfo AuthInfo;
        // Disconnect at the end even when the operation shows no wait box.
        bool DisconnectOnStop = false;
    };

    // States of OnWork.
    enum : Qv::s8 {
        StateConnect = 0,
        StateWaitConnection = 1,
        StateStart = 2,
        StateCompleted = 3,
        StateError = 4,
        StateResult = 5,
    };
    // The metric version the connection is made with.
    static constexpr int MetricVersion = 3589;

    cQGSConnectOnlyTransactionWrapperProcess(const Qv::PureString& name, const sConfig& config);
    ~cQGSConnectOnlyTransactionWrapperProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    void OnConnectionError(int code);
    // The sign-in of the configuration's authentication info (with the
    // profile's user id and key when it has them).
    PlatformLib::GameServerConnectionParams SignInParams() const;

    PlatformLib::EventHandler<void(int)> m_ConnectionErrorHandler;
    bool m_DisconnectOnStop = false;
    bool m_ConnectionStarted = false;
    sQGSAuthInfo m_AuthInfo;
};

// Deletes the private data of the account of the configuration's
// authentication info, signed in as that account.
class cQGSDeletePrivateDataWrapperProcess : public cQGSConnectOnlyTransactionWrapperProcess {
public:
    explicit cQGSDeletePrivateDataWrapperProcess(const cQGSConnectOnlyTransactionWrapperProcess::sConfig& config);
    ~cQGSDeletePrivateDataWrapperProcess() override;

    PlatformLib::PPtr<PlatformLib::Process> CreateTransaction(unsigned long long token) override;
    bool ProcessResult() override;
};
