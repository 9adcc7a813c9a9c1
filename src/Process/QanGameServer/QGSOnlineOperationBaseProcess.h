#pragma once
// The base of every online operation the player can see: a wait box while it
// runs (optionally with a cancel button), a silent mode that shows nothing
// until the operation decides the player must be involved, an error list
// whose message is shown in an error box with Retry and Cancel (or OK only),
// connecting and signing in first, and the rules by which an operation takes
// over the outcome and errors of the sub-processes it waited for. Subclasses
// write OnWork as a state machine and call ProcessErrorState in their error
// state. The smaller sub-process base keeps an error list but shows nothing.
// Main thread only.
#include "Process/PlatformLib/Process.h"
#include "Process/TOVOnlineOperationError.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"

class cQGSOnlineOperationSubProcess;

class cQGSOnlineOperationBaseProcess : public PlatformLib::Process {
public:
    struct sConfig {
        bool NoWaitMsgBox = false;
        bool NoErrorMsgBox = false;
        // The wait box opened at start offers a cancel button.
        bool CancelableWait = true;
        bool NoRetry = false;
        // 0: the signed-in user; all bits set: none.
        Qv::u64 UserID = ~Qv::u64(0);
        bool Silent = false;
        // Silence ends when an error box opens or DisableSilentMode is called.
        bool ErrorBreaksSilence = true;
    };

    static constexpr Qv::s8 WaitBoxPriority = 90;
    static constexpr Qv::s8 ErrorBoxPriority = 1;
    // Results of the error box's buttons.
    static constexpr int ResultRetry = 0;
    static constexpr int ResultCancel = 1;

    explicit cQGSOnlineOperationBaseProcess(const Qv::PureString& name);
    cQGSOnlineOperationBaseProcess(const Qv::PureString& name, const sConfig& config);
    ~cQGSOnlineOperationBaseProcess() override;

    void ClearError() override;
    bool OnStart(double dt) override;
    bool OnStop(double dt) override;

    virtual BufferedUcs2 GetErrorMsg() const;
    virtual void OnWaitMsgBoxCancelButtonClicked(cGUIWaitMsgBoxProcess* box);

    // Opens the wait box, or gives the open one a cancel button (or takes it away).
    void PopWaitMsgBox(bool cancelable);
    void CloseWaitMsgBox(bool cancel);
    bool IsErrorMsgRequired() const;
    void PopErrorMsgBox(bool retry);
    // Called each step of a subclass's error state; true finishes the
    // process (with its error). Retry stores retryState in state.
    bool ProcessErrorState(int retryState, Qv::s8& state);
    // Sets the process error to code and appends the entry; retry is kept
    // unless NoRetry forbids it.
    void AddError(ETLXErrorSource::Type source, int code, bool retry, BufferedUcs2 text, bool isMessage);

    bool CheckGSConnection() const;
    // Starts the sign-in sub-process and waits for it; always true.
    bool DoConnect(PlatformLib::PPtr<PlatformLib::Process>& out);
    // Records why the sign-in failed: -21 with internet, -22 without.
    void OnQGSConnectError();

    // True when the operation is not silent afterwards.
    bool DisableSilentMode();
    void BreakSilentMode();

    // Each of the first three is true when this process has no error afterwards.
    bool TakeoverProcessState(const PlatformLib::PPtr<cQGSOnlineOperationBaseProcess>& child);
    bool TakeoverSubProcessState(const PlatformLib::PPtr<cQGSOnlineOperationSubProcess>& child);
    bool TakeoverSimpleProcessState(const PlatformLib::PPtr<PlatformLib::Process>& child, ETLXErrorSource::Type source);
    void TakeoverComplexTransactionError(const PlatformLib::PPtr<PlatformLib::Process>& complex);

    void OnNetworkOperationTimedOut() {}
    void OnNetworkOperationCompleted() {}

    Qv::u64 GetNextTransactionToken() const;

    sConfig m_Config;
    sTLXErrorObject m_Errors;
    bool m_RetryAllowed = true;
    bool m_ErrorMsgShown = false;
    bool m_Aborted = false;
    bool m_Silent = false;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitMsgBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorMsgBox;

protected:
    // An entry whose text only tells where the error was raised (never shown).
    void AddDiagnostic(int source, int code, const char* function, const char* file, int line);

private:
    void ReplaceSignedInUser();
};

class cQGSOnlineOperationSubProcess : public PlatformLib::Process {
public:
    cQGSOnlineOperationSubProcess(Qv::u64 userID, const Qv::PureString& name);
    ~cQGSOnlineOperationSubProcess() override;

    void ClearError() override;
    virtual BufferedUcs2 GetErrorMsg() const { return m_Errors.GetErrorMsg(); }

    sTLXErrorObject m_Errors;
    Qv::u64 m_UserID = 0;
    bool m_RetryAllowed = true;
    bool m_Aborted = false;
};

// The diagnostic text "Error [source;code] in function F in FILE at line N",
// FILE as the path inside the source tree.
BufferedUcs2 QGSDiagnosticText(int source, int code, const char* function, const char* file, int line);

// Appends a diagnostic entry naming the calling function and place.
#define QGS_ADD_DIAGNOSTIC(source, code) AddDiagnostic((source), (code), __PRETTY_FUNCTION__, __FILE__, __LINE__)
