#include "TOV_GUI/GUIMsgBoxProcess.h"

cGUIMsgBoxProcess::cGUIMsgBoxProcess(const Qv::PureString& key, Qv::u32 tag, Qv::s8 priority, Qv::u8 flags,
                                     cGUIDefaultMsgBoxInstance* instance)
    : PlatformLib::Process("cGUIMsgBoxProcess", true)
{
    m_Key.set(key);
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
    m_Instance = instance ? instance : new cGUIDefaultMsgBoxInstance();
    m_Instance->m_Tag = tag;
    m_Instance->m_Priority = priority;
    m_Instance->m_Flags = flags;
}

void cGUIMsgBoxProcess::AddFunction(const Qv::PureString&, int, Function, Qv::u8) {}
void cGUIMsgBoxProcess::Invalidate(bool) {}
void cGUIMsgBoxProcess::Cancel()
{
    PlatformLib::Process::Cancel();
}
bool cGUIMsgBoxProcess::OnWork(double)
{
    return true;
}

cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(const Qv::PureString& key, float minTime, Qv::u32, Qv::s8, Qv::u8)
    : PlatformLib::Process("cGUIWaitMsgBoxProcess", true), m_Instance(new cGUIDefaultMsgBoxInstance()),
      m_MinTime(minTime)
{
    m_Key.set(key);
}

cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(const Qv::PureUcs2& text, Qv::u8, Qv::u8,
                                             cGUIDefaultMsgBoxInstance* instance)
    : PlatformLib::Process("cGUIWaitMsgBoxProcess", true),
      m_Instance(instance ? instance : new cGUIDefaultMsgBoxInstance()), m_Text(text)
{
}

cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(cGUIDefaultMsgBoxInstance* instance, const Qv::PureUcs2& text,
                                             float minTime, Qv::s8, Qv::u8)
    : PlatformLib::Process("cGUIWaitMsgBoxProcess", true), m_Instance(instance), m_MinTime(minTime), m_Text(text)
{
}

cGUIWaitMsgBoxProcess::~cGUIWaitMsgBoxProcess() = default;

void cGUIWaitMsgBoxProcess::SetCancelable(const Qv::PureString&, Function) {}
void cGUIWaitMsgBoxProcess::DisableCancel() {}
void cGUIWaitMsgBoxProcess::AddParam(const Qv::FormatParameter_Ucs2&) {}
void cGUIWaitMsgBoxProcess::ChangeParam(int, const Qv::FormatParameter_Ucs2&) {}
void cGUIWaitMsgBoxProcess::Invalidate(bool) {}
void cGUIWaitMsgBoxProcess::Cancel()
{
    PlatformLib::Process::Cancel();
}
bool cGUIWaitMsgBoxProcess::OnWork(double)
{
    return true;
}
void cGUIWaitMsgBoxProcess::BuildText() {}

void cGUIProgressWaitMsgBox::cProgressMsgBoxInstance::SetupMsgBoxText(cGUIMsgBoxLayer*, cGUIQVMovieNodeOwner&, bool) {}
Qv::Ucs2 cGUIProgressWaitMsgBox::cProgressMsgBoxInstance::FormatText() const
{
    return Qv::Ucs2();
}

cGUIProgressWaitMsgBox::cGUIProgressWaitMsgBox(const Qv::Ucs2& text, float minTime, Qv::s8 priority, Qv::u8 flags)
    : cGUIWaitMsgBoxProcess(new cProgressMsgBoxInstance(), text, minTime, priority, flags)
{
}

cGUIProgressWaitMsgBox::~cGUIProgressWaitMsgBox() = default;

void cGUIProgressWaitMsgBox::SetProgressState(float) {}

cGUIProgressWaitMsgBox::cProgressMsgBoxInstance* cGUIProgressWaitMsgBox::GetProgressInstance() const
{
    return static_cast<cProgressMsgBoxInstance*>(GetInstance());
}
