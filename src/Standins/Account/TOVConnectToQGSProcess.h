#pragma once
// Stand-in of the sign-in process until the account library has it: an
// online operation with the sign-in's configuration that ends at once,
// without an error when the connection already has the level asked for and
// with NotConnected otherwise. Tests may hold the started processes and end
// each with the outcome they want.
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"
#include "base/delegate.h"
#include "base/dynamicarray.h"

class cTOVConnectToQGSProcess : public cQGSOnlineOperationBaseProcess {
public:
    struct sConfig : cQGSOnlineOperationBaseProcess::sConfig {
        // 0 connect only, 1 sign in, 2 sign in when possible.
        int ConnectionLevel = 1;
        // Called once when the process stops: true without an error.
        Qv::Delegate<void(bool)> FinishedCallback;
        bool NoRevokedTermsPrompt = false;
    };

    explicit cTOVConnectToQGSProcess(const sConfig& config);
    ~cTOVConnectToQGSProcess() override;

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    // Ends a held process: with code 0 as signed in, else with that error.
    void Finish(int code);

    sConfig m_ConnectConfig;

    // Tests: while set, started processes wait for Finish.
    static void SetHold(bool hold);
    // The processes started and not yet ended, oldest first.
    static const Qv::DynamicArray<cTOVConnectToQGSProcess*>& Started();

private:
    bool m_Finished = false;
    int m_FinishCode = 0;
    bool m_CallbackDone = false;
};
