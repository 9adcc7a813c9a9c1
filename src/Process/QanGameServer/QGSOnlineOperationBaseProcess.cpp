/*
 * Gives online operations their shared handling of boxes, errors, retries and silence. OnStart
 * opens the wait box; while working, an operation draws a finished child's outcome into its own
 * error state through the Takeover methods. ProcessErrorState can then be polled to show the error
 * and learn whether to retry or give up, and OnStop closes the wait box and shows an error not yet
 * shown. m_Config sets what is allowed, while m_Silent, m_RetryAllowed, m_Aborted and
 * m_ErrorMsgShown carry the current state between these steps. Sub-processes keep errors and flags
 * but open no boxes, leaving that to their parent.
 */
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"

#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "base/random.h"
#include "net.h"

#include <string>
#include <string_view>

namespace {

// The path of a source file inside the tree: from its "src/" folder on.
std::string_view TreePath(const char* file)
{
    // The last "/src/" counts: "/b/src/x/src/A.cpp" gives "src/A.cpp". A path without that folder
    // is cut to its file name, and null gives an empty text. The view points into the caller's
    // characters, so they must outlive it.
    std::string_view path(file ? file : "");
    const size_t found = path.rfind("/src/");
    if (found != std::string_view::npos)
        return path.substr(found + 1);
    if (path.substr(0, 4) == "src/")
        return path;
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Qv::u64 SignedInUserOr(Qv::u64 userID)
{
    // An id of 0 stands for whoever is signed in and stays 0 when nobody is; other ids pass
    // through unchanged.
    if (userID == 0 && gQANGameServer.IsSignedIn())
        return gQANGameServer.GetUserID();
    return userID;
}

} // namespace

BufferedUcs2 QGSDiagnosticText(int source, int code, const char* function, const char* file, int line)
{
    const std::string text = "Error [" + std::to_string(source) + ";" + std::to_string(code) + "] in function " +
                             std::string(function ? function : "") + " in " + std::string(TreePath(file)) +
                             " at line " + std::to_string(line);
    BufferedUcs2 out;
    out.setAsUtf8(text.data(), static_cast<Qv::s32>(text.size()));
    return out;
}

// ------------------------------------------------------------------ the base

cQGSOnlineOperationBaseProcess::cQGSOnlineOperationBaseProcess(const Qv::PureString& name)
    : cQGSOnlineOperationBaseProcess(name, sConfig())
{
}

cQGSOnlineOperationBaseProcess::cQGSOnlineOperationBaseProcess(const Qv::PureString& name, const sConfig& config)
    : PlatformLib::Process(name, true), m_Config(config), m_RetryAllowed(!config.NoRetry), m_Silent(config.Silent)
{
    ReplaceSignedInUser();
}

cQGSOnlineOperationBaseProcess::~cQGSOnlineOperationBaseProcess()
{
    // A wait box still open must not call back into this operation.
    if (m_WaitMsgBox) {
        m_WaitMsgBox->DisableCancel();
        CloseWaitMsgBox(true);
    }
    m_ErrorMsgBox = nullptr;
}

void cQGSOnlineOperationBaseProcess::ReplaceSignedInUser()
{
    m_Config.UserID = SignedInUserOr(m_Config.UserID);
}

void cQGSOnlineOperationBaseProcess::AddDiagnostic(int source, int code, const char* function, const char* file,
                                                   int line)
{
    // Only adds to the list, marked as no message for the player. The process's own error code is
    // not touched, so callers set it separately with SetError.
    m_Errors.AddError(source, code, QGSDiagnosticText(source, code, function, file, line), false);
}

// Resets all that a failure leaves behind, so that a retry starts fresh and can show a new error
// box. m_Silent is kept as it is.
void cQGSOnlineOperationBaseProcess::ClearError()
{
    PlatformLib::Process::ClearError();
    m_Errors.Clear(false);
    m_ErrorMsgShown = false;
    m_Aborted = false;
    m_RetryAllowed = !m_Config.NoRetry;
}

bool cQGSOnlineOperationBaseProcess::OnStart(double)
{
    // Repeated from the constructor for a player who signed in between the two. An id filled in
    // earlier is no longer 0 and stays, even if the account has changed since.
    ReplaceSignedInUser();
    PopWaitMsgBox(m_Config.CancelableWait);
    return true;
}

bool cQGSOnlineOperationBaseProcess::OnStop(double)
{
    CloseWaitMsgBox(true);
    // The operation is ending, so the box offers no retry. An error already shown by
    // ProcessErrorState has set m_ErrorMsgShown and is not shown again.
    if (HasError() && IsErrorMsgRequired())
        PopErrorMsgBox(false);
    return true;
}

BufferedUcs2 cQGSOnlineOperationBaseProcess::GetErrorMsg() const
{
    return m_Errors.GetErrorMsg();
}

// An open wait box is reused and only its cancel button changes, so this can be called again to
// switch between cancelable and not.
void cQGSOnlineOperationBaseProcess::PopWaitMsgBox(bool cancelable)
{
    if (m_Config.NoWaitMsgBox || m_Silent)
        return;
    if (!m_WaitMsgBox) {
        const BufferedUcs2 text = TLXStringTableText("PLEASEWAIT");
        m_WaitMsgBox = new cGUIWaitMsgBoxProcess(Qv::PureUcs2(text.units(), text.length()),
                                                 static_cast<Qv::u8>(WaitBoxPriority), 0);
    }
    if (cancelable) {
        m_WaitMsgBox->SetCancelable(
            Qv::PureString("MBCANCEL"),
            cGUIWaitMsgBoxProcess::Function::create<&cQGSOnlineOperationBaseProcess::OnWaitMsgBoxCancelButtonClicked>(
                this));
    } else {
        m_WaitMsgBox->DisableCancel();
    }
}

void cQGSOnlineOperationBaseProcess::CloseWaitMsgBox(bool cancel)
{
    if (!m_WaitMsgBox)
        return;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> box = m_WaitMsgBox;
    // Emptied before Invalidate runs, so that code called back from it finds no open box and
    // cannot close it twice.
    m_WaitMsgBox = nullptr;
    box->Invalidate(cancel);
}

void cQGSOnlineOperationBaseProcess::OnWaitMsgBoxCancelButtonClicked(cGUIWaitMsgBoxProcess*)
{
    // The flags are set before Cancel, so that whatever it sets off sees an aborted operation:
    // m_Aborted keeps the error box away, and the emptied box pointer leaves CloseWaitMsgBox
    // nothing to do.
    m_WaitMsgBox = nullptr;
    m_Aborted = true;
    SetError(sTLXErrorObject::CodeCanceled);
    QGS_ADD_DIAGNOSTIC(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled);
    m_RetryAllowed = false;
    Cancel();
}

bool cQGSOnlineOperationBaseProcess::IsErrorMsgRequired() const
{
    return !m_Config.NoErrorMsgBox && !m_Aborted && !m_ErrorMsgShown && !m_Silent;
}

// Does not hold back for a silent operation: the box opens whatever m_Silent ends up as. OnStop
// and ProcessErrorState therefore check for silence before they call it.
void cQGSOnlineOperationBaseProcess::PopErrorMsgBox(bool retry)
{
    if (m_Config.NoErrorMsgBox)
        return;
    if (m_ErrorMsgBox) {
        m_ErrorMsgBox->Invalidate(false);
        m_ErrorMsgBox = nullptr;
    }
    if (m_Silent)
        m_Silent = !m_Config.ErrorBreaksSilence;
    const BufferedUcs2 text = GetErrorMsg();
    m_ErrorMsgBox = new cGUIMsgBoxProcess(Qv::PureUcs2(text.units(), text.length()), 1, ErrorBoxPriority, 0);
    if (retry) {
        m_ErrorMsgBox->AddFunction(Qv::PureString("MBRETRY"), ResultRetry);
        m_ErrorMsgBox->AddFunction(Qv::PureString("MBCANCEL"), ResultCancel);
    } else {
        m_ErrorMsgBox->AddFunction(Qv::PureString("MBOK"), ResultRetry);
    }
    m_ErrorMsgShown = true;
}

// Meant to be called again on each step while the operation is in error. False means carry on: the
// box is waiting for its answer, or the player chose a retry and state now holds retryState. True
// means give up. A first call typically opens the box and returns false, and a later one finds the
// answer. retryState must fit in eight signed bits.
bool cQGSOnlineOperationBaseProcess::ProcessErrorState(int retryState, Qv::s8& state)
{
    if (m_ErrorMsgBox) {
        const cGUIDefaultMsgBoxInstance* instance = m_ErrorMsgBox->GetInstance();
        // No instance yet, or a result of -1, means that the player has not answered.
        if (!instance || instance->m_Result == -1)
            return false;
        // The single OK button also returns ResultRetry, so the result alone is not enough;
        // without m_RetryAllowed, OK falls through to the abort below.
        if (m_RetryAllowed && instance->m_Result == ResultRetry) {
            ClearError();
            m_ErrorMsgBox = nullptr;
            state = static_cast<Qv::s8>(retryState);
            return false;
        }
        m_Aborted = true;
        return true;
    }
    if (m_Config.NoErrorMsgBox || m_Aborted || m_ErrorMsgShown || m_Silent)
        return true;
    PopErrorMsgBox(m_RetryAllowed);
    return false;
}

void cQGSOnlineOperationBaseProcess::AddError(ETLXErrorSource::Type source, int code, bool retry, BufferedUcs2 text,
                                              bool isMessage)
{
    SetError(code);
    m_Errors.AddError(source, code, text, isMessage);
    // NoRetry in the configuration overrides what the caller asks for.
    m_RetryAllowed = m_Config.NoRetry ? false : retry;
}

bool cQGSOnlineOperationBaseProcess::CheckGSConnection() const
{
    return gQANGameServer.IsConnected();
}

// Starts the connection as a child and hands it back in out. True says only that the child was
// started; whether it connected has to be read from it after the wait.
bool cQGSOnlineOperationBaseProcess::DoConnect(PlatformLib::PPtr<PlatformLib::Process>& out)
{
    cTOVConnectToQGSProcess::sConfig config;
    config.NoWaitMsgBox = true;
    config.NoErrorMsgBox = m_Config.NoErrorMsgBox;
    config.CancelableWait = m_Config.CancelableWait;
    config.NoRetry = m_Config.NoRetry;
    // All bits set is not 0, so SignedInUserOr would leave this value alone instead of filling in
    // the signed-in user.
    config.UserID = ~Qv::u64(0);
    config.Silent = m_Silent;
    config.ErrorBreaksSilence = m_Config.ErrorBreaksSilence;
    config.ConnectionLevel = 1;
    config.NoRevokedTermsPrompt = false;
    out = new cTOVConnectToQGSProcess(config);
    WaitForProcess(PlatformLib::ProcessReference(out.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
    return true;
}

void cQGSOnlineOperationBaseProcess::OnQGSConnectError()
{
    // Keeps the sign-in message from being listed twice when the connection fails again.
    if (m_Errors.FindError(ETLXErrorSource::Operation, sTLXErrorObject::CodeSignInFailedOnline))
        return;
    if (net.IsInternet())
        m_Errors.AddError(ETLXErrorSource::Operation, sTLXErrorObject::CodeSignInFailedOnline,
                          TLXStringTableText("QGS_SIGNIN_ERROR"), true);
    else
        m_Errors.AddError(ETLXErrorSource::Operation, sTLXErrorObject::CodeSignInOffline,
                          TLXStringTableText("GO_ONLINE"), true);
}

// Ends silence only where ErrorBreaksSilence permits it and returns whether the operation may now
// show boxes: a silent one without that setting stays silent and gets false.
bool cQGSOnlineOperationBaseProcess::DisableSilentMode()
{
    if (m_Silent)
        m_Silent = !m_Config.ErrorBreaksSilence;
    return !m_Silent;
}

void cQGSOnlineOperationBaseProcess::BreakSilentMode()
{
    if (!m_Silent)
        return;
    // TakeoverProcessState derives m_Silent from this setting when the child is not silent; left
    // false, the operation would fall silent again there.
    m_Config.ErrorBreaksSilence = true;
    m_Silent = false;
    // Works only after m_Silent is cleared, since PopWaitMsgBox returns at once while silent.
    if (!m_WaitMsgBox)
        PopWaitMsgBox(m_Config.CancelableWait);
}

// Copies a failed child's error, its list and its flags into this operation. Returns false if this
// operation has an error, which includes one it had before the call.
bool cQGSOnlineOperationBaseProcess::TakeoverProcessState(const PlatformLib::PPtr<cQGSOnlineOperationBaseProcess>& child)
{
    if (!child) {
        SetError(sTLXErrorObject::CodeMissing);
        m_RetryAllowed = !m_Config.NoRetry;
        QGS_ADD_DIAGNOSTIC(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing);
        return false;
    }
    m_Silent = child->m_Silent ? true : !m_Config.ErrorBreaksSilence;
    if (child->HasError()) {
        SetError(child->GetErrorCode());
        m_Errors.AddErrors(child->m_Errors);
        m_RetryAllowed = m_Config.NoRetry ? false : child->m_RetryAllowed;
        m_Aborted = child->m_Aborted;
        // If the child has already shown its error, the player does not get a second box for it
        // here.
        m_ErrorMsgShown = child->m_ErrorMsgShown;
    }
    return !HasError();
}

bool cQGSOnlineOperationBaseProcess::TakeoverSubProcessState(const PlatformLib::PPtr<cQGSOnlineOperationSubProcess>& child)
{
    if (!child) {
        SetError(sTLXErrorObject::CodeMissing);
        m_RetryAllowed = !m_Config.NoRetry;
        QGS_ADD_DIAGNOSTIC(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing);
        return false;
    }
    // Unlike a whole operation, a sub-process has no silence or shown flag to hand over, so its
    // error is still this operation's to show.
    if (child->HasError()) {
        SetError(child->GetErrorCode());
        m_Errors.AddErrors(child->m_Errors);
        m_RetryAllowed = m_Config.NoRetry ? false : child->m_RetryAllowed;
        m_Aborted = child->m_Aborted;
    }
    return !HasError();
}

bool cQGSOnlineOperationBaseProcess::TakeoverSimpleProcessState(const PlatformLib::PPtr<PlatformLib::Process>& child,
                                                                ETLXErrorSource::Type source)
{
    if (!child) {
        SetError(sTLXErrorObject::CodeMissing);
        m_RetryAllowed = !m_Config.NoRetry;
        QGS_ADD_DIAGNOSTIC(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing);
        return false;
    }
    // Checked before the error, so that a cancelled child counts as cancelled even if it also
    // holds an error code. m_Aborted then keeps the error box away.
    if (child->IsCanceled()) {
        SetError(sTLXErrorObject::CodeCanceled);
        QGS_ADD_DIAGNOSTIC(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled);
        m_Aborted = true;
        m_RetryAllowed = !m_Config.NoRetry;
    } else if (child->HasError()) {
        SetError(child->GetErrorCode());
        QGS_ADD_DIAGNOSTIC(source, child->GetErrorCode());
        m_RetryAllowed = !m_Config.NoRetry;
    }
    return !HasError();
}

// Meant for a transaction that has failed, because its code is set here without asking HasError. A
// null or different process is recorded as CodeMissing.
void cQGSOnlineOperationBaseProcess::TakeoverComplexTransactionError(const PlatformLib::PPtr<PlatformLib::Process>& complex)
{
    auto* transaction = dynamic_cast<PlatformLib::GameServerComplexTransaction*>(complex.Get());
    if (!transaction) {
        SetError(sTLXErrorObject::CodeMissing);
        m_RetryAllowed = !m_Config.NoRetry;
        QGS_ADD_DIAGNOSTIC(ETLXErrorSource::Operation, sTLXErrorObject::CodeMissing);
        return;
    }
    const int count = transaction->GetTransactionCount();
    for (int i = 0; i < count && i < PlatformLib::GameServerComplexTransaction::MaxTransactions; ++i) {
        const auto& sub = transaction->GetTransaction(i);
        // Parts that are empty, succeeded or were cancelled add no diagnostic.
        if (!sub || !sub->HasError() || sub->IsCanceled())
            continue;
        SetError(sub->GetErrorCode());
        QGS_ADD_DIAGNOSTIC(ETLXErrorSource::GameServer, sub->GetErrorCode());
    }
    // Set after the parts, so that the last code handed to SetError is the one for the transaction
    // as a whole.
    SetError(transaction->GetErrorCode());
    QGS_ADD_DIAGNOSTIC(ETLXErrorSource::GameServer, transaction->GetErrorCode());
    m_RetryAllowed = !m_Config.NoRetry;
}

// Nothing is stored and a new number is drawn on every call, so a caller that needs the same token
// twice has to keep it.
Qv::u64 cQGSOnlineOperationBaseProcess::GetNextTransactionToken() const
{
    return Qv::random.getU64();
}

// ------------------------------------------------------------ the sub-process

cQGSOnlineOperationSubProcess::cQGSOnlineOperationSubProcess(Qv::u64 userID, const Qv::PureString& name)
    : PlatformLib::Process(name, true), m_UserID(SignedInUserOr(userID))
{
}

cQGSOnlineOperationSubProcess::~cQGSOnlineOperationSubProcess() = default;

void cQGSOnlineOperationSubProcess::ClearError()
{
    PlatformLib::Process::ClearError();
    m_Errors.Clear(false);
    // There is no NoRetry setting at this level; the parent applies its own when it takes over the
    // state.
    m_RetryAllowed = true;
    m_Aborted = false;
}
