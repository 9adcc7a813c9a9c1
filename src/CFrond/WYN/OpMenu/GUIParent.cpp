/*
 * Holds the focus tree of the operator menu's pages and formats their tags and texts. Elements
 * join the tree when a parent is delivered to their slot, and an element's tag is then worked out
 * by asking its parent instead of being stored. The focus itself lives in the menu node, found
 * through the engine, and pages hand themselves to it. The formatting helpers write into fixed
 * stack buffers and build the returned string from the reported length.
 */
#include "CFrond/WYN/OpMenu/GUIParent.h"

#include <cmath>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/WYN.h"
#include "base/format.h"
#include "base/ucs2.h"

namespace {

FRUcs2 FromUnits(const Qv::u16* units, Qv::s32 count)
{
    FRUcs2 text;
    if (count > 0)
        text.Set(units, static_cast<unsigned>(count));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// GUIParent

void GUIParent::PreInitialize()
{
    SetTag();
}

void GUIParent::SetTag()
{
    tag.Clear();
}

FRUcs2 GUIParent::GetTag()
{
    return tag;
}

void GUIParent::TakeFocus()
{
    if (OperatorMenu* menu = Menu())
        menu->SetFocused(this);
    // Emitted after the focus has moved, so a receiver that passes the focus on to another page
    // has the last word.
    EmitSignal(s_focused);
}

// TakeFocus is virtual, so an entry that inherits this emits "activated" without taking the focus
// and still accepts the key.
bool GUIParent::Enter()
{
    TakeFocus();
    return true;
}

bool GUIParent::Left()
{
    return false;
}

bool GUIParent::Right()
{
    return false;
}

bool GUIParent::Back()
{
    return false;
}

void GUIParent::Render(GUIDisplay&) {}

void GUIParent::Idle() {}

void GUIParent::AddChild(GUIElement* child)
{
    children.add(child);
}

void GUIParent::FocusBack(GUIParent*)
{
    if (OperatorMenu* menu = Menu())
        menu->SetFocused(this);
}

int GUIParent::GetAct()
{
    return 0;
}

OperatorMenu* GUIParent::Menu() const
{
    if (!m_Engine)
        return nullptr;
    return static_cast<OperatorMenu*>(m_Engine->GetTypeManager().GetSingleton("OperatorMenu"));
}

bool GUIParent::EnglishTexts(FREngine* engine)
{
    // The same switch as the display's other texts ("setDotmatrixLocalisation").
    const bool localised = engine && engine->IsLocalizedText() && FRInterface::m_Instance &&
                           FRInterface::m_Instance->IsLocalizationEnabled();
    return !localised;
}

FRUcs2 GUIParent::DisplayText(const Qv::PureString& key) const
{
    if (!FRInterface::m_Instance)
        return FRUcs2();
    return FRInterface::m_Instance->GetString(m_Name.View(), key, EnglishTexts(m_Engine));
}

FRUcs2 GUIParent::DisplayText(const Qv::PureUcs2& key) const
{
    if (!FRInterface::m_Instance)
        return FRUcs2();
    return FRInterface::m_Instance->GetStringU16(m_Name.View(), key, EnglishTexts(m_Engine));
}

// ---------------------------------------------------------------------------
// GUIElement

void GUIElement::Initialize()
{
    GUIParent::Initialize();
    // Wipes any earlier attachment, so this must run before the parent's "Childs" signal arrives;
    // OperatorMenu::Initialize forces that order.
    parent = nullptr;
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterString(m_Name.View(), EntryName.View());
}

FRUcs2 GUIElement::GetTag()
{
    if (!parent)
        return FRUcs2();
    // Worked out anew at each call, so it follows the parent's selection. A parent tag "A" with
    // selected index 3 gives "A  03", whichever child is asked.
    const FRUcs2 parentTag = parent->GetTag();
    return FormatTagIndex(parentTag.View(), parent->GetAct());
}

void GUIElement::Onparent(GUIParent* const& newParent)
{
    if (!newParent)
        return;
    parent = newParent;
    // Delivery order becomes child order. Nothing here looks for an earlier entry, so one delivery
    // per element is expected.
    newParent->AddChild(this);
}

// ---------------------------------------------------------------------------
// GUIEntry

FRUcs2 GUIEntry::GetTag()
{
    // The parent's tag is left out: "  %n".
    return FormatTagIndex(Qv::PureUcs2(), parent ? parent->GetAct() : 0);
}

void GUIEntry::TakeFocus()
{
    EmitSignal(s_activated);
}

// ---------------------------------------------------------------------------
// Texts

FRUcs2 FormatTagIndex(const Qv::PureUcs2& prefix, int index)
{
    // A tag is a short code; a longer parent tag is cut.
    enum { kCapacity = 256 };
    Qv::u16 units[kCapacity];
    const Qv::fs32 number(index, 2, Qv::FormatPad::zero);
    const Qv::FormatParameter_Ucs2 params[] = {prefix, number};
    const Qv::s32 n = Qv::Private::formatUcs2Into(units, kCapacity, Qv::PureString("%n  %n", 6), 2, params);
    return FromUnits(units, n);
}

FRUcs2 Sec2Time(FREngine*, float seconds)
{
    // 2^63 as a float: whole seconds from here on do not fit in 64 bits.
    const float kLimit = 9.2233720e18f;
    Qv::s64 n = 0;
    double rest = 0.0;
    // Casting NaN, an infinity or a value outside the 64-bit range is undefined, so those keep the
    // zeros set above.
    if (std::isfinite(seconds) && seconds < kLimit && seconds > -kLimit) {
        n = static_cast<Qv::s64>(seconds);
        // The integer division drops the seconds: 3725.4 gives n = 3725 and 3720 in whole minutes,
        // so rest is 5.4 and the text "01:02:05".
        rest = double(seconds) - double(n / 60 * 60);
    }
    const Qv::s64 days = n / 86400;
    const Qv::s64 hours = n / 3600 - 24 * days;
    const Qv::s64 minutes = n / 60 - 60 * (n / 3600);
    const Qv::s64 secs = static_cast<Qv::s64>(rest + 0.5);
    const Qv::fs64 h(hours, 2, Qv::FormatPad::zero);
    const Qv::fs64 m(minutes, 2, Qv::FormatPad::zero);
    const Qv::fs64 s(secs, 2, Qv::FormatPad::zero);
    enum { kCapacity = 128 };
    Qv::u16 units[kCapacity];
    Qv::s32 count;
    if (n <= 86399) {
        const Qv::FormatParameter_Ucs2 params[] = {h, m, s};
        count = Qv::Private::formatUcs2Into(units, kCapacity, Qv::PureString("%n:%n:%n", 8), 3, params);
    } else {
        FRUcs2 day;
        // Without a host interface the word stays empty, and 90061 seconds read "1  01:01:01" with
        // two blanks.
        if (FRInterface::m_Instance)
            day = FRInterface::m_Instance->GetString(Qv::PureString("Sec2Time", 8), Qv::PureString("day", 3), false);
        const Qv::PureUcs2 dayText = day.View();
        const Qv::fs64 d(days);
        const Qv::FormatParameter_Ucs2 params[] = {d, dayText, h, m, s};
        count = Qv::Private::formatUcs2Into(units, kCapacity, Qv::PureString("%n %n %n:%n:%n", 14), 5, params);
    }
    return FromUnits(units, count);
}
