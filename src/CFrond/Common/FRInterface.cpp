/*
 * Supplies the default behaviour of the host interface: a stream that drops its data, a clock
 * derived from system uptime, fixed answers for options, and a lookup of registered component
 * objects. Text lookups go to the pure virtual functions of the derived class, and the score
 * separator is cached after the first one.
 */
#include "CFrond/Common/FRInterface.h"

#include "base/bigtime.h"

FRInterface* FRInterface::m_Instance = nullptr;

FRComponentInterface::~FRComponentInterface() {}

FRInterface::FRInterface() : m_TimeOffset(0.0), m_NominalFrameRate(60.0f), m_ScoreSeparator(0) {}

FRInterface::~FRInterface()
{
    // An object that is not the published instance can be destroyed without unpublishing the real
    // one.
    if (m_Instance == this)
        m_Instance = nullptr;
}

// ---------------------------------------------------------------------------
// The stream

void FRInterface::close() {}

Qv::s32 FRInterface::writeRaw(const void*, Qv::s32 count)
{
    // Reporting the full count makes the discarded write look complete to the caller.
    return count;
}

void FRInterface::writeSafe(const void* data, Qv::s32 count)
{
    writeRaw(data, count);
}

Qv::s32 FRInterface::position() const
{
    return 0;
}

// ---------------------------------------------------------------------------
// Services

void FRInterface::Initialize() {}

void FRInterface::ResetTime()
{
    m_TimeOffset = 0.0;
}

void FRInterface::SetTime(float t)
{
    Qv::BigTime now;
    now.setToUptime();
    // At uptime 1000, SetTime(5) stores 995; two seconds later GetTime returns 1002 - 995 = 7.
    m_TimeOffset = now.toDoubleSeconds() - double(t);
}

float FRInterface::GetTime()
{
    Qv::BigTime now;
    now.setToUptime();
    return static_cast<float>(now.toDoubleSeconds() - m_TimeOffset);
}

int FRInterface::GetControlMethod()
{
    return 2;
}

bool FRInterface::IsLocalizationEnabled()
{
    return true;
}

bool FRInterface::IsFreeViewEnabled()
{
    return true;
}

void FRInterface::RegisterString(const Qv::PureString& section, const Qv::PureString& key)
{
    GetString(section, key, false);
}

void FRInterface::RegisterStringU16(const Qv::PureString& section, const Qv::PureUcs2& key)
{
    GetStringU16(section, key, false);
}

Qv::u16 FRInterface::GetScoreSeparatorChar()
{
    // Zero means not asked yet. A text holding a single zero character therefore falls back to the
    // comma below, so the cached value is never zero and the lookup is not repeated.
    if (m_ScoreSeparator != 0)
        return m_ScoreSeparator;
    const FRUcs2 text = GetString(Qv::PureString("", 0), Qv::PureString("Score_Separator_Char"), false);
    m_ScoreSeparator = text.GetLength() == 1 && text.GetText()[0] != 0 ? text.GetText()[0] : Qv::u16(',');
    return m_ScoreSeparator;
}

void FRInterface::OnPlayerChange(int) {}

// ---------------------------------------------------------------------------
// Component interfaces

void FRInterface::RegisterComponentInterface(FRComponentInterface* component)
{
    if (!component)
        return;
    // Unregistering asks the component for its type name again, so the name must stay the same
    // while it is registered.
    m_ComponentInterfaces.Add(component->GetComponentInterfaceType(), component);
}

void FRInterface::UnregisterComponentInterface(FRComponentInterface* component)
{
    if (!component)
        return;
    const FRStr key = component->GetComponentInterfaceType();
    // With duplicate names the search may land anywhere among the equal keys, hence the step back
    // to the first before scanning forward.
    const int found = m_ComponentInterfaces.Find(key);
    if (found < 0)
        return;
    // Entries of one key lie together once sorted; remove this object's own,
    // never another's that shares its name (the other stays registered and
    // alive).
    int first = found;
    while (first > 0 && m_ComponentInterfaces.GetKey(first - 1) == key)
        --first;
    for (int i = first; i < m_ComponentInterfaces.GetCount() && m_ComponentInterfaces.GetKey(i) == key; ++i) {
        if (m_ComponentInterfaces.GetValue(i) == component) {
            // The removal shifts the later entries, so the loop must not go on with its index.
            m_ComponentInterfaces.m_Entries.removeAt(i);
            return;
        }
    }
}

FRComponentInterface* FRInterface::GetComponentInterface(const FRStr& name)
{
    const int i = m_ComponentInterfaces.Find(name);
    return i < 0 ? nullptr : m_ComponentInterfaces.GetValue(i);
}
