/*
 * Implements how menu pages react to keys, pass the focus among themselves and draw. Messages and
 * questions save the focused page when they take the focus, and restore it before they emit their
 * result. Menus keep a selected index into their children; folders use the same index but hand the
 * focus straight to the selected child, whose left, right and back keys come back through the
 * parent pointer. Rendering reads this state anew on each call, and for a message it also checks
 * the time limit.
 */
#include "CFrond/WYN/OpMenu/GUIPages.h"

#include <cstdio>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "base/format.h"

namespace {

// A number as a position code.
struct NumberCode {
    // The longest 64-bit decimal has 20 characters with its sign, so the buffer holds it and the
    // length is the full one.
    explicit NumberCode(long long value) { length = std::snprintf(text, sizeof text, "%lld", value); }
    // The view points into this object. Passing it on within the same call expression is fine, but
    // it must not be kept after the temporary is gone.
    Qv::PureString View() const { return Qv::PureString(text, length); }
    char text[24];
    int length;
};

// Where a page keeps the focused page it interrupts: the one focused now,
// unless that is the page itself (taking the focus again keeps the page it
// came from, so the menu cannot stay on it for good).
void SaveFocus(const GUIParent& page, GUIParent*& saved)
{
    const OperatorMenu* menu = page.Menu();
    GUIParent* focused = menu ? menu->GetFocused() : nullptr;
    if (focused != &page)
        saved = focused;
}

void Refocus(const GUIParent& page, GUIParent* saved)
{
    if (OperatorMenu* menu = page.Menu())
        menu->SetFocused(saved);
}

} // namespace

// ---------------------------------------------------------------------------
// GUIMessage

const FRStr& GUIMessage::LineKey(int i) const
{
    // The order here must match LineBlinks, since both are indexed by the same line number.
    const FRStr* keys[kLines] = {&Line1, &Line2, &Line3, &Line4};
    return *keys[i];
}

bool GUIMessage::LineBlinks(int i) const
{
    const bool blinks[kLines] = {blink_line_1, blink_line_2, blink_line_3, blink_line_4};
    return blinks[i];
}

void GUIMessage::Initialize()
{
    GUIElement::Initialize();
    if (FRInterface::m_Instance)
        for (int i = 0; i < kLines; ++i)
            FRInterface::m_Instance->RegisterString(m_Name.View(), LineKey(i).View());
}

void GUIMessage::TakeFocus()
{
    SaveFocus(*this, savedFocus);
    // The start time is taken anew on each focus, so a message shown again gets its full MinTime
    // and MaxTime.
    startTime = m_Engine ? m_Engine->GetTime() : 0.0f;
    GUIParent::TakeFocus();
    lineCount = 0;
    for (int i = 0; i < kLines; ++i)
        lineCount += LineKey(i).View().isEmpty() ? 0 : 1;
}

float GUIMessage::Elapsed() const
{
    return m_Engine ? m_Engine->GetTime() - startTime : 0.0f;
}

void GUIMessage::GiveBack()
{
    Refocus(*this, savedFocus);
}

bool GUIMessage::KeyClose()
{
    // The comparison is strict: even with a MinTime of 0, a key in the same logic time as the
    // focus is refused.
    if (!(Elapsed() > MinTime))
        return false;
    GiveBack();
    EmitSignal(s_cancel);
    return true;
}

void GUIMessage::Render(GUIDisplay& display)
{
    display.Clear();
    // The block is eight rows per non-empty line, centred in 32. Two lines start at row 8, four at
    // row 0. Rows follow the line's index, so with only Line1 and Line3 set they stand at 8 and
    // 24.
    const int top = (32 - 8 * lineCount) / 2;
    for (int i = 0; i < kLines; ++i) {
        const FRUcs2 text = DisplayText(LineKey(i).View());
        display.TextAt("C", NumberCode(top + 8 * i).View(), text.View(), LineBlinks(i), 0.0f);
    }
    // The time limit is checked only while drawing, after the lines are out, so a message that is
    // not rendered does not expire.
    if (Elapsed() > MaxTime) {
        GiveBack();
        EmitSignal(s_done);
    }
}

// ---------------------------------------------------------------------------
// GUIQuestion

void GUIQuestion::Initialize()
{
    GUIElement::Initialize();
    if (FRInterface::m_Instance)
        for (const FRUcs2* key : {&Line1, &Line2, &TrueTxt, &FalseTxt})
            FRInterface::m_Instance->RegisterStringU16(m_Name.View(), key->View());
}

void GUIQuestion::TakeFocus()
{
    SaveFocus(*this, savedFocus);
    GUIParent::TakeFocus();
    // The offer is reset on each focus; a choice left over from an earlier showing is not kept.
    answer = Default;
}

bool GUIQuestion::Left()
{
    const bool wasTrue = answer;
    answer = false;
    return wasTrue;
}

bool GUIQuestion::Right()
{
    const bool wasFalse = !answer;
    answer = true;
    return wasFalse;
}

bool GUIQuestion::Enter()
{
    Answer(answer);
    return true;
}

bool GUIQuestion::Back()
{
    // Default is what the question first offers, so back counts as declining it: with Default
    // true, back emits "False".
    Answer(!Default);
    return true;
}

void GUIQuestion::Answer(bool value)
{
    Refocus(*this, savedFocus);
    EmitSignal(value ? s_True : s_False);
}

void GUIQuestion::Render(GUIDisplay& display)
{
    display.Clear();
    display.TextAt("0", "0", DisplayText(Line1.View()).View(), false, 0.0f);
    display.TextAt("0", "8", DisplayText(Line2.View()).View(), false, 0.0f);
    display.TextAt("64", "22", DisplayText(TrueTxt.View()).View(), answer, 0.0f);
    display.TextAt("4", "22", DisplayText(FalseTxt.View()).View(), !answer, 0.0f);
}

// ---------------------------------------------------------------------------
// GUIMenu

void GUIMenu::SetTag()
{
    tag.Set(tagText.View().chars(), static_cast<unsigned>(tagText.View().length()));
}

void GUIMenu::TakeFocus()
{
    GUIParent::TakeFocus();
    if (defaultIndex < 0)
        return;
    const int last = children.getCount() - 1;
    // The limit is applied to the 64-bit value before it is narrowed to int. With three children a
    // default of 5 selects index 2.
    selected = last < 0 ? 0 : (defaultIndex > last ? last : static_cast<int>(defaultIndex));
}

bool GUIMenu::Enter()
{
    if (selected < 0 || selected >= children.getCount())
        return false;
    children[selected]->TakeFocus();
    return true;
}

bool GUIMenu::Left()
{
    const int count = children.getCount();
    // An empty menu is handled apart, so the wrapping helper is not called with a count of 0.
    selected = count <= 0 ? 0 : PreviousIndex(selected, count);
    return true;
}

bool GUIMenu::Right()
{
    const int count = children.getCount();
    selected = count <= 0 ? 0 : NextIndex(selected, count);
    return true;
}

bool GUIMenu::Back()
{
    // A menu without a parent has nowhere to return to; the key is still accepted and the focus
    // stays.
    if (parent)
        parent->FocusBack(this);
    return true;
}

void GUIMenu::Render(GUIDisplay& display)
{
    display.Clear();
    display.TextAt("0", "0", DisplayText(EntryName.View()).View(), false, 0.0f);
    // Each text on this row starts where the one before ended. A tag 10 wide puts the child's tag
    // at 13; if that is 12 wide, the next column is 28 and the title starts at 32.
    const int column = display.TextAt("0", "10", tag.View(), false, 0.0f);
    if (selected < 0 || selected >= children.getCount())
        return;
    GUIElement* child = children[selected];
    const int next = display.TextAt(NumberCode(column).View(), "10", child->GetTag().View(), true, 0.0f);
    const FRUcs2 title = child->DisplayText(child->EntryName.View());
    display.TextAt(NumberCode(next + 4).View(), "10", title.View(), true, 0.0f);
}

void GUIMenu::Onparent(GUIParent* const& newParent)
{
    selected = 0;
    GUIElement::Onparent(newParent);
    if (!newParent)
        return;
    // The signal carries a GUIParent pointer, the type the Onparent slots take, hence the
    // converted local.
    GUIParent* self = this;
    EmitSignal(s_Childs, self);
}

// ---------------------------------------------------------------------------
// GUIItemFolder

void GUIItemFolder::TakeFocus()
{
    // Calling the menu's Enter directly skips GUIMenu::TakeFocus, so the folder does not become
    // the focused page itself. The signal goes out even if there was no child to focus.
    GUIMenu::Enter();
    EmitSignal(s_focused);
}

bool GUIItemFolder::Left()
{
    // The selection moves first, because Enter focuses whatever is selected. From index 0 of three
    // children, left wraps to index 2 and that page takes the focus.
    GUIMenu::Left();
    return GUIMenu::Enter();
}

bool GUIItemFolder::Right()
{
    GUIMenu::Right();
    return GUIMenu::Enter();
}

void GUIItemFolder::FocusBack(GUIParent*)
{
    // Back hands the folder itself to its parent's FocusBack, so one back key on a child page
    // leaves both the page and the folder.
    Back();
}

// ---------------------------------------------------------------------------
// GUIFolderElement

bool GUIFolderElement::Left()
{
    return parent ? parent->Left() : false;
}

bool GUIFolderElement::Right()
{
    return parent ? parent->Right() : false;
}

bool GUIFolderElement::Back()
{
    if (parent)
        parent->FocusBack(this);
    return true;
}

void GUIFolderElement::Render(GUIDisplay& display)
{
    display.Clear();
    const FRUcs2 title = DisplayText(EntryName.View());
    // The position comes from the parent's selection, not from a search for this element. The two
    // agree because a folder selects a child before focusing it: index 0 of three shows "1-3".
    const Qv::fs32 position(parent ? parent->GetAct() + 1 : 1);
    const Qv::fs32 count(parent ? parent->children.getCount() : 0);
    const Qv::PureUcs2 titleView = title.View();
    display.TextAt("0", "0", MenuFormat("%n-%n : %n", {position, count, titleView}).View(), false, 0.0f);
}
