/*
 * Turns a request for a question, wait or progress box into a message-box instance on channel 1
 * and waits for its outcome. Constructors only store the text and fill in the instance. The first
 * OnWork builds the text and opens the box, and later calls poll m_Open and then read m_Result.
 * The instance is the state shared with the channel, so a change to a box that may already be
 * showing also counts up m_Revision. A question box ends once its instance is closed, while a wait
 * box can also close itself after its owner has released it.
 */
#include "TOV_GUI/GUIMsgBoxProcess.h"

#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "string_table.h"

namespace {

constexpr int StandardChannel = 1;

// Without a string table no key is known, so TakeKeyOrText then treats the key as literal text.
bool StringTableKnows(const Qv::PureString& key)
{
    return StringTable::sInstance && StringTable::sInstance->getIndex(key) != -1;
}

Qv::Ucs2 StringTableText(const Qv::PureString& key)
{
    if (!StringTable::sInstance)
        return Qv::Ucs2();
    return Qv::Ucs2(StringTable::sInstance->getData(key));
}

// A key the string table knows stays a key (its text is read when the box
// opens); any other is shown as it stands. Both are cut at 64 bytes.
void TakeKeyOrText(const Qv::PureString& key, Qv::EmbeddedString<cGUIDefaultMsgBoxInstance::MaxKeyLength>& keyOut,
                   Qv::Ucs2& textOut)
{
    // The lookup uses the cut copy, because that copy is all that remains when the text is read at
    // opening time.
    keyOut.set(key);
    if (StringTableKnows(keyOut.view()))
        return;
    Qv::EmbeddedUcs2<cGUIDefaultMsgBoxInstance::MaxKeyLength> text;
    text.setAsUtf8(keyOut.chars(), keyOut.length());
    textOut = text.view();
    // The characters now live in the text, so the key is emptied and the two never both hold
    // content.
    keyOut.set(Qv::PureString());
}

void OpenOnStandardChannel(cGUIDefaultMsgBoxInstance* instance)
{
    cGUIMsgBoxHandler::Get()->OpenMsgBox(instance, StandardChannel);
}

} // namespace

// --- question box

cGUIMsgBoxProcess::cGUIMsgBoxProcess(const Qv::PureString& key, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags,
                                     cGUIDefaultMsgBoxInstance* instance)
    : PlatformLib::Process("cGUIMsgBoxProcess", true)
{
    TakeKeyOrText(key, m_Key, m_Text);
    Init(instance, tag, priority, flags);
}

cGUIMsgBoxProcess::cGUIMsgBoxProcess(const Qv::PureUcs2& text, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags,
                                     cGUIDefaultMsgBoxInstance* instance)
    : PlatformLib::Process("cGUIMsgBoxProcess", true), m_Text(text)
{
    Init(instance, tag, priority, flags);
}

cGUIMsgBoxProcess::~cGUIMsgBoxProcess() = default;

void cGUIMsgBoxProcess::Init(cGUIDefaultMsgBoxInstance* instance, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags)
{
    // From here on m_Instance is set, which is why AddFunction and OnWork use it without a test.
    // Tag, priority and flags also overwrite those of an instance the caller brought.
    m_Instance = instance ? instance : new cGUIDefaultMsgBoxInstance();
    m_Instance->m_Tag = tag;
    m_Instance->m_Priority = priority;
    m_Instance->m_Flags = flags;
}

// The order of the calls decides which result a function answers, not the type: the first call
// answers result 0, the second result 1. A fifth call returns before it touches the instance.
void cGUIMsgBoxProcess::AddFunction(const Qv::PureString& label, int type, Function function, Qv::u8 style)
{
    if (m_FunctionCount >= MaxFunctions)
        return;
    m_Functions[m_FunctionCount++] = function;
    // The standard box has room for two buttons; a further function only
    // answers a result its instance may set.
    m_Instance->AddButton(label, type, style);
}

// Without cancel the box stays open, but a button chosen afterwards finds no function, because any
// result fails the test against a count of 0. OnWork then ends with ErrorNoFunction.
void cGUIMsgBoxProcess::Invalidate(bool cancel)
{
    for (Function& function : m_Functions)
        function.clear();
    m_FunctionCount = 0;
    if (cancel)
        Cancel();
}

void cGUIMsgBoxProcess::Cancel()
{
    // Closing the instance takes it off the screen or out of the queue; the base class only deals
    // with the process itself.
    if (m_Instance)
        cGUIMsgBoxHandler::Get()->CloseMsgBox(m_Instance.Get());
    PlatformLib::Process::Cancel();
}

bool cGUIMsgBoxProcess::OnWork(double)
{
    if (HasError())
        return true;
    if (m_Step == 0) {
        // A literal text wins over the key. The table is read only now, not in the constructor.
        m_Instance->m_Text = m_Text.length() > 0 ? m_Text : StringTableText(m_Key.view());
        OpenOnStandardChannel(m_Instance.Get());
        m_Step = 1;
        return false;
    }
    if (m_Step != 1) {
        SetError(ErrorNoFunction);
        return true;
    }
    // A pre-empted instance is still open, with result 7, so the process keeps waiting until the
    // box has come back and ended.
    if (m_Instance->m_Open)
        return false;
    const int result = m_Instance->m_Result;
    // With two functions, results 0 and 1 pass and call m_Functions[0] or [1]; result 2 fails the
    // count test and falls through to the error below.
    if (result >= 0 && result <= 5 && result < m_FunctionCount) {
        // The call runs on a copy because the function receives this process and may call
        // Invalidate, which clears the stored functions.
        const Function function = m_Functions[result];
        function(this);
        return true;
    }
    // Closed without a choice is a normal end: no function is called and no error is set.
    if (result == cGUIMsgBoxInstance::ResultClosed)
        return true;
    // What is left is a button without a function, or an ending such as the back button (8).
    SetError(ErrorNoFunction);
    return true;
}

// --- wait box

cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(const Qv::PureString& key, float minTime, Qv::u32 tag, Qv::s8 priority,
                                             Qv::u8 flags)
    : PlatformLib::Process("cGUIWaitMsgBoxProcess", true), m_Instance(new cGUIDefaultMsgBoxInstance()),
      m_MinTime(minTime)
{
    TakeKeyOrText(key, m_Key, m_Text);
    m_Instance->m_Tag = tag;
    m_Instance->m_Priority = priority;
    m_Instance->m_Flags = flags;
}

cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(const Qv::PureUcs2& text, Qv::u8 priority, Qv::u8 flags,
                                             cGUIDefaultMsgBoxInstance* instance)
    : PlatformLib::Process("cGUIWaitMsgBoxProcess", true),
      m_Instance(instance ? instance : new cGUIDefaultMsgBoxInstance()), m_Text(text)
{
    // The tag is not set here, so an instance the caller brought keeps its own. The minimum time
    // stays 0, so once released the box closes on the next step that has time to subtract.
    m_Instance->m_Priority = static_cast<Qv::s8>(priority);
    m_Instance->m_Flags = flags;
}

// There is no fallback here: the derived class must pass an instance, since the body uses it at
// once.
cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(cGUIDefaultMsgBoxInstance* instance, const Qv::PureUcs2& text,
                                             float minTime, Qv::s8 priority, Qv::u8 flags)
    : PlatformLib::Process("cGUIWaitMsgBoxProcess", true), m_Instance(instance), m_MinTime(minTime), m_Text(text)
{
    m_Instance->m_Priority = priority;
    m_Instance->m_Flags = flags;
}

cGUIWaitMsgBoxProcess::~cGUIWaitMsgBoxProcess() = default;

void cGUIWaitMsgBoxProcess::SetCancelable(const Qv::PureString& label, Function function)
{
    // Clearing first makes a repeated call replace the button. The box thus has one button, whose
    // choice gives result 0, the value OnWork tests; the 1 below is its type.
    m_Instance->ClearButtons();
    m_Instance->AddButton(label, 1, 0);
    ++m_Instance->m_Revision;
    m_CancelFunction = function;
}

void cGUIWaitMsgBoxProcess::DisableCancel()
{
    m_Instance->ClearButtons();
    ++m_Instance->m_Revision;
    m_CancelFunction.clear();
}

void cGUIWaitMsgBoxProcess::Release(PlatformLib::PPtr<cGUIWaitMsgBoxProcess>& box, bool cancel)
{
    if (!box)
        return;
    // This second pointer is needed because the next line empties the holder's own, through which
    // the box could no longer be reached.
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> held = box;
    box = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>();
    held->DisableCancel();
    held->Invalidate(cancel);
}

// The value is turned into text at once, so the caller need not keep it. The box text is not
// rebuilt here: a parameter added after opening shows only with the next ChangeParam.
void cGUIWaitMsgBoxProcess::AddParam(const Qv::FormatParameter_Ucs2& param)
{
    if (m_ParamCount >= MaxParams)
        return;
    m_Params[m_ParamCount++].format(Qv::PureString("%n"), param);
}

void cGUIWaitMsgBoxProcess::ChangeParam(int index, const Qv::FormatParameter_Ucs2& param)
{
    if (index < 0 || index >= MaxParams)
        return;
    // Only parameters counted by AddParam reach the text. With one added, changing index 2 stores
    // a string that BuildText does not use.
    m_Params[index].format(Qv::PureString("%n"), param);
    BuildText();
    ++m_Instance->m_Revision;
}

void cGUIWaitMsgBoxProcess::BuildText()
{
    // A literal text is the pattern of its parameters as a key's text is.
    const Qv::Ucs2 pattern = m_Text.length() > 0 ? m_Text : StringTableText(m_Key.view());
    switch (m_ParamCount) {
    case 1:
        m_Instance->m_Text.format(pattern, m_Params[0]);
        break;
    case 2:
        m_Instance->m_Text.format(pattern, m_Params[0], m_Params[1]);
        break;
    case 3:
        m_Instance->m_Text.format(pattern, m_Params[0], m_Params[1], m_Params[2]);
        break;
    // Without parameters the pattern is passed on unformatted. The progress box depends on this:
    // its %n must survive here so that the instance can fill in the percentage later.
    default:
        m_Instance->m_Text = pattern;
        break;
    }
}

// Without cancel this is only a request that OnWork acts on. A box released before its first step
// still opens and stays for its minimum time.
void cGUIWaitMsgBoxProcess::Invalidate(bool cancel)
{
    if (m_Instance && !cancel) {
        m_ReleaseRequested = true;
        return;
    }
    Cancel();
}

void cGUIWaitMsgBoxProcess::Cancel()
{
    // Cancel can run twice, for instance when the cancel function calls it and OnWork calls it
    // again afterwards; the box is closed only the first time.
    if (!IsCanceled() && m_Instance)
        cGUIMsgBoxHandler::Get()->CloseMsgBox(m_Instance.Get());
    PlatformLib::Process::Cancel();
}

bool cGUIWaitMsgBoxProcess::OnWork(double dt)
{
    if (m_Step == 0) {
        BuildText();
        OpenOnStandardChannel(m_Instance.Get());
        m_Step = 1;
        return false;
    }
    if (m_Instance->m_Open) {
        // A pre-empted box is off the screen: its time does not run.
        if (m_Instance->m_Result == cGUIMsgBoxInstance::ResultPreempted)
            return false;
        // Time runs from opening, whether or not a release was requested. With a minimum of 1.0
        // and steps of 0.25, the fourth step leaves 0.0 and the box stays; the fifth gives -0.25
        // and closes it if released. A box released long after its minimum closes on the next
        // step.
        m_MinTime -= static_cast<float>(dt);
        if (m_MinTime >= 0.0f || !m_ReleaseRequested)
            return false;
        cGUIMsgBoxHandler::Get()->CloseMsgBox(m_Instance.Get());
        return true;
    }
    // Result 0 is the cancel button. The function is copied first because it may call
    // DisableCancel, which clears the member. The process then ends by Cancel, not by returning
    // true.
    if (m_Instance->m_Result == 0) {
        const Function function = m_CancelFunction;
        function(this);
        Cancel();
        return false;
    }
    // Any other ending finishes the process without calling the cancel function.
    return true;
}

// --- progress box

void cGUIProgressWaitMsgBox::cProgressMsgBoxInstance::SetupMsgBoxText(cGUIMsgBoxLayer*, cGUIQVMovieNodeOwner& text,
                                                                      bool)
{
    cRenderableTextObject* object = text.AsText();
    cGUIQVTextNode* node = text.AsTextNode();
    if (!object || !node)
        return;
    Qv::EmbeddedUcs2<1024> shown;
    // The instance's text is still the pattern with its %n. The percentage is cut, not rounded:
    // 0.756 shows as 75.
    shown.format(m_Text, Qv::fs32(static_cast<Qv::s32>(m_Progress * 100.0f)));
    using eAlign = cRenderableTextObject::eAlign;
    // The alignment comes from the movie's text node, so the new text sits where the movie placed
    // the old one.
    object->SetText(shown.view(), static_cast<eAlign>(node->m_VAlign), static_cast<eAlign>(node->m_HAlign), 1.0f, true,
                    0.0f);
    object->SetAlpha(1.0f);
}

// Gives the same string as SetupMsgBoxText without needing a text node; keep the two formats
// alike.
Qv::Ucs2 cGUIProgressWaitMsgBox::cProgressMsgBoxInstance::FormatText() const
{
    Qv::EmbeddedUcs2<1024> shown;
    shown.format(m_Text, Qv::fs32(static_cast<Qv::s32>(m_Progress * 100.0f)));
    return Qv::Ucs2(shown.view());
}

cGUIProgressWaitMsgBox::cGUIProgressWaitMsgBox(const Qv::Ucs2& text, float minTime, Qv::s8 priority, Qv::u8 flags)
    : cGUIWaitMsgBoxProcess(new cProgressMsgBoxInstance(), text, minTime, priority, flags)
{
}

cGUIProgressWaitMsgBox::~cGUIProgressWaitMsgBox() = default;

void cGUIProgressWaitMsgBox::SetProgressState(float progress)
{
    cProgressMsgBoxInstance* instance = GetProgressInstance();
    // The comparison is with the last value taken, not the last one passed, so small steps add up:
    // from 0.500, a call with 0.505 is ignored, but 0.510 is taken.
    const float change = progress - instance->m_Progress;
    if (change > 0.009f || change < -0.009f) {
        instance->m_Progress = progress;
        ++instance->m_Revision;
    }
}

cGUIProgressWaitMsgBox::cProgressMsgBoxInstance* cGUIProgressWaitMsgBox::GetProgressInstance() const
{
    // The cast holds because the only constructor hands the base a cProgressMsgBoxInstance and the
    // base does not replace its instance later.
    return static_cast<cProgressMsgBoxInstance*>(GetInstance());
}
