/*
 * Runs the nickname change as a state machine in which OnWork performs one step per call. The
 * usual path is warning, keyboard, validation, sign-in, sending; a rejected name leads through an
 * error box back to the keyboard. Sign-in serves two places in that path, so DoNetworkStart stores
 * in m_NextState where to continue. Boxes suspend the process through WaitForBox, while the
 * keyboard, the sign-in and the transaction are polled. OnStop takes down what is still open, on a
 * normal end as well as on a cancel.
 */
#include "Process/QanGameServer/QGSChangeNickNameProcess.h"

#include "Process/QP/ZoruzozOSKDialogProcess.h"
#include "Process/QanGameServer/AccountBoxes.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/utf8util.h"
#include "net.h"
#include "string_table.h"

namespace {

using AccountBoxes::kResultOk;
using AccountBoxes::kWaitBoxPriority;
constexpr Qv::s8 kBoxPriority = 1;
constexpr int kResultCancel = 1;
// A box closed without a choice.
constexpr Qv::s8 kResultClosed = 6;

cZoruzozOSKDialogProcess* CreatePlatformKeyboard(const Qv::PureUcs2& title, const Qv::PureUcs2& defaultText, int lines,
                                                 int maxCharacters, bool cancelable)
{
    return new ciOSOSKDialogProcess(title, defaultText, lines, maxCharacters, cancelable);
}

// One factory shared by all instances; a function-local static is initialised on first use, so the
// order of static initialisation does not matter.
cQGSChangeNickNameProcess::KeyboardFactory& Factory()
{
    static cQGSChangeNickNameProcess::KeyboardFactory factory = &CreatePlatformKeyboard;
    return factory;
}

Qv::Ucs2 StringTableText(const char* key)
{
    // Without a string table the keyboard simply gets an empty title.
    if (!StringTable::sInstance)
        return Qv::Ucs2();
    return Qv::Ucs2(StringTable::sInstance->getData(Qv::PureString(key)));
}

} // namespace

void cQGSChangeNickNameProcess::SetKeyboardFactory(KeyboardFactory factory)
{
    // Null brings the platform keyboard back, so the factory can be called without a check.
    Factory() = factory ? factory : &CreatePlatformKeyboard;
}

cQGSChangeNickNameProcess::cQGSChangeNickNameProcess(const Qv::PureUcs2& name)
    : PlatformLib::Process(Qv::PureString("cQGSChangeNickNameProcess"), true), m_NickName(name)
{
}

cQGSChangeNickNameProcess::~cQGSChangeNickNameProcess() = default;

bool cQGSChangeNickNameProcess::OnStart(double)
{
    m_WaitMsgBox = new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, kWaitBoxPriority, 0);
    // The callback is empty because OnWork polls IsCanceled instead.
    m_WaitMsgBox->SetCancelable(Qv::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Function());
    m_State = StateStart;
    m_NextState = -1;
    return true;
}

bool cQGSChangeNickNameProcess::OnWork(double)
{
    // Checked ahead of the switch so that a cancel counts in whichever state the process is.
    // Cancel() ends the process here, not the return value.
    if (m_WaitMsgBox && m_WaitMsgBox->IsCanceled()) {
        Cancel();
        return false;
    }
    switch (m_State) {
    case StateStart:
        // A player who is already online goes straight to the warning; otherwise the sign-in comes
        // first and leads there.
        if (net.IsUserOnline())
            PopWarningMsgBox();
        else
            DoNetworkStart(StateWarning);
        break;
    case StateWarning: {
        // WaitForBox held the process until the box finished, so its result can be read at once.
        // The warning has no Cancel button: only a missing box or one closed without a choice (6)
        // ends the run.
        const cGUIDefaultMsgBoxInstance* instance = m_MsgBox ? m_MsgBox->GetInstance() : nullptr;
        if (!m_MsgBox || (instance && instance->m_Result == kResultClosed))
            SetError(-1);
        else
            StartOSK();
        break;
    }
    case StateKeyboard:
        TakeKeyboardResult();
        break;
    case StateValidate:
        Validate();
        break;
    case StateNameError: {
        // Stricter than the warning: only OK reopens the keyboard. Cancel (1), closing the box (6)
        // and a missing instance all end the run with -1.
        const cGUIDefaultMsgBoxInstance* instance = m_MsgBox ? m_MsgBox->GetInstance() : nullptr;
        if (!instance || instance->m_Result != kResultOk)
            SetError(-1);
        else
            StartOSK();
        break;
    }
    case StateConnecting:
        if (!m_ConnectProcess) {
            SetError(-1);
            break;
        }
        // Polled rather than waited for, so OnWork keeps running and still notices a cancel in the
        // wait box.
        if (m_ConnectProcess->GetState() != PlatformLib::eProcessState::Finished)
            break;
        if (m_ConnectProcess->HasError()) {
            SetError(m_ConnectProcess->GetErrorCode());
            break;
        }
        if (m_NextState == StateSending)
            DoNameChange();
        else if (m_NextState == StateWarning)
            PopWarningMsgBox();
        else
            return true;
        break;
    case StateSending: {
        bool finished = false;
        TakeSendResult(finished);
        if (finished)
            return true;
        break;
    }
    default:
        // No step leads here; end with an error rather than stopping the program.
        SetError(-1);
        break;
    }
    // A step that called SetError ends the process in this same call; the others go on with the
    // next one.
    return HasError();
}

void cQGSChangeNickNameProcess::TakeKeyboardResult()
{
    if (!m_KeyboardProcess) {
        SetError(-1);
        return;
    }
    if (m_KeyboardProcess->GetState() != PlatformLib::eProcessState::Finished)
        return;
    if (m_KeyboardProcess->HasError()) {
        SetError(m_KeyboardProcess->GetErrorCode());
        return;
    }
    // The member is typed as a plain Process, and GetText belongs to the keyboard class.
    const auto* keyboard = dynamic_cast<const cZoruzozOSKDialogProcess*>(m_KeyboardProcess.Get());
    if (!keyboard) {
        SetError(-1);
        return;
    }
    // A result longer than the name buffer is cut to it.
    m_NickName.set(keyboard->GetText());
    m_State = StateValidate;
}

void cQGSChangeNickNameProcess::Validate()
{
    // Length is tested first, so an empty result stops here and the loop below has at least three
    // units to look at. "ab" fails here; three spaces pass and fail the next test.
    if (m_NickName.length() < 3) {
        PopNameErrorMsgBox(Qv::PureString("INVALID_NICKNAME_LESS_THAN_3_CHARS"));
        return;
    }
    // Stops at the first unit that is not U+0020: " a " clears the flag at index 1. Other kinds of
    // white space count as ordinary characters.
    bool spacesOnly = true;
    for (Qv::s32 i = 0; i < m_NickName.length() && spacesOnly; ++i)
        spacesOnly = m_NickName[i] == 0x0020;
    if (spacesOnly) {
        PopNameErrorMsgBox(Qv::PureString("INVALID_NICKNAME_SPACE_ONLY"));
        return;
    }
    // The sign-in is ensured again right before sending.
    DoNetworkStart(StateSending);
}

void cQGSChangeNickNameProcess::TakeSendResult(bool& finished)
{
    if (!m_SetUserNameTransaction) {
        ShowResultBox("NICK_CHANGE_FAIL", 1);
        finished = true;
        return;
    }
    if (m_SetUserNameTransaction->GetState() != PlatformLib::eProcessState::Finished)
        return;
    if (m_SetUserNameTransaction->HasError()) {
        // The error code is for whoever reads this process afterwards; the box is for the player.
        SetError(m_SetUserNameTransaction->GetErrorCode());
        ShowResultBox("NICK_CHANGE_FAIL", 1);
        finished = true;
        return;
    }
    ShowResultBox("NICK_CHANGE_SUCCESSFULL", 2);
    // The local name follows only after the server has accepted the new one, so the two do not
    // drift apart on a failure.
    net.SetUserOnlineName(m_NickName.view());
    finished = true;
}

void cQGSChangeNickNameProcess::ShowResultBox(const char* key, Qv::u32 tag)
{
    // Held in a local pointer and not in m_MsgBox, because OnStop invalidates m_MsgBox and would
    // take the message down as soon as the process ends.
    PlatformLib::PPtr<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(Qv::PureString(key), tag, kBoxPriority, 0, nullptr));
    box->AddFunction(Qv::PureString("MBOK"), kResultOk);
}

void cQGSChangeNickNameProcess::WaitForBox()
{
    // Needs m_MsgBox to be set. A cancelled box cancels this process too; otherwise the next
    // OnWork runs after the box has finished and judges its result.
    WaitForProcess(PlatformLib::ProcessReference(m_MsgBox.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
}

void cQGSChangeNickNameProcess::PopWarningMsgBox()
{
    m_MsgBox = new cGUIMsgBoxProcess(Qv::PureString("NICKNAME_WARNING"), 4, kBoxPriority, 0, nullptr);
    m_MsgBox->AddFunction(Qv::PureString("MBOK"), kResultOk);
    WaitForBox();
    m_State = StateWarning;
}

void cQGSChangeNickNameProcess::PopNameErrorMsgBox(const Qv::PureString& key)
{
    m_MsgBox = new cGUIMsgBoxProcess(key, 4, kBoxPriority, 0, nullptr);
    m_MsgBox->AddFunction(Qv::PureString("MBOK"), kResultOk);
    m_MsgBox->AddFunction(Qv::PureString("MBCANCEL"), kResultCancel);
    WaitForBox();
    m_State = StateNameError;
}

void cQGSChangeNickNameProcess::StartOSK()
{
    const Qv::Ucs2 title = StringTableText("SETTING_NICKNAME");
    // The keyboard opens with m_NickName, which after a rejected entry is the text just typed, so
    // the player can correct it.
    m_KeyboardProcess = Factory()(title, m_NickName.view(), 1, KeyboardMaxCharacters, true);
    m_State = StateKeyboard;
}

void cQGSChangeNickNameProcess::DoNetworkStart(int next)
{
    const cTOVConnectToQGSProcess::sConfig config = cTOVConnectToQGSProcess::sConfig::SilentSignIn(1);
    m_ConnectProcess = new cTOVConnectToQGSProcess(config);
    m_State = StateConnecting;
    m_NextState = next;
}

void cQGSChangeNickNameProcess::DoNameChange()
{
    char utf8[NameUtf8Bytes];
    Qv::s32 length = Qv::Utf8Util::encode(m_NickName.units(), m_NickName.length(), utf8, NameUtf8Bytes);
    // A negative result from the encoder becomes 0, so that PureString is not given a negative
    // length.
    if (length < 0)
        length = 0;
    m_SetUserNameTransaction = new PlatformLib::GameServerSetUserName(Qv::PureString(utf8, length));
    m_State = StateSending;
}

bool cQGSChangeNickNameProcess::OnStop(double)
{
    // Boxes and keyboard are forgotten once closed, so running this a second time does not touch
    // them again.
    if (m_WaitMsgBox) {
        m_WaitMsgBox->Invalidate(true);
        m_WaitMsgBox = nullptr;
    }
    if (m_KeyboardProcess) {
        m_KeyboardProcess->Cancel();
        m_KeyboardProcess = nullptr;
    }
    if (m_MsgBox) {
        m_MsgBox->Invalidate(false);
        m_MsgBox = nullptr;
    }
    if (m_ConnectProcess)
        m_ConnectProcess->Cancel();
    return true;
}

bool cQGSChangeNickNameProcess::OnCancel(double dt)
{
    return OnStop(dt);
}
