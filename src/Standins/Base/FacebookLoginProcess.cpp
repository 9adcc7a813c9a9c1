/*
 * Plays out the login outcome scripted in the handler. The script is read again on each work step,
 * so a pending login continues until the outcome changes.
 */
#include "Standins/FacebookLoginProcess.h"

#include "Standins/FacebookHandler.h"

cFacebookLoginProcess::cFacebookLoginProcess(bool silent)
    : PlatformLib::Process(Qv::PureString("cFacebookLoginProcess"), true), m_Silent(silent)
{
}

cFacebookLoginProcess::~cFacebookLoginProcess()
{
    cFacebookHandler* handler = cFacebookHandler::Get();
    // The handler may already point to a newer login, which must stay in place when an older
    // process is destroyed.
    if (handler->m_LoginProcess == this)
        handler->m_LoginProcess = nullptr;
}

bool cFacebookLoginProcess::OnWork(double)
{
    cFacebookHandler* handler = cFacebookHandler::Get();
    const cFacebookHandler::sLoginScript& script = handler->GetLoginScript();
    switch (script.Outcome) {
    case cFacebookHandler::eLoginOutcome::Pending:
        return false;
    case cFacebookHandler::eLoginOutcome::Succeed:
        handler->CompleteLogin(script);
        return true;
    case cFacebookHandler::eLoginOutcome::Cancel:
        Cancel();
        return false;
    case cFacebookHandler::eLoginOutcome::Fail:
    // An outcome outside the listed ones counts as a failure.
    default:
        SetError(-1);
        return true;
    }
}
