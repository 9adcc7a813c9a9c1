/*
 * Runs the entry of a player's initials on the dot-matrix display. OngetInitial empties the entry
 * and starts processing; Process then reads the controller each time it is called, moves the
 * selection X through the character set and adds, deletes or confirms. Onrender draws the set as
 * an endless strip around the selection, or the closing text once the entry is complete. The
 * buffer initials and the property Name hold the same text and change together, and Off ends the
 * entry however it was left.
 */
#include "CFrond/WYN/Host/InitialsConsole.h"

#include <algorithm>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/Nodes/NodeText.h"
#include "CFrond/Common/Nodes/StringNode.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRFont.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Input/controller.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "base/embeddedstring.h"
#include "base/format.h"

FR_OBJECT_PVP(FRObjectPVPFRStringBase, FRStringBase, "StringBase");

namespace {

const Qv::u16 kDeleteMark = '#';
// How the delete mark shows on the strip, moved left by 3 dots.
const Qv::u16 kDeleteGlyph = 0xAB;
const Qv::u32 kNextButtons = 0x4030;
const Qv::u32 kPreviousButtons = 0x20C0;
const float kStickThreshold = 0.9f;
// The display's width in dots.
const Qv::s64 kDisplayWidth = 128;

// The engine's first node of the type.
template<class T>
T* FirstOfType(FREngine* engine, const char* type)
{
    if (!engine)
        return nullptr;
    // The cast is unchecked, so the type name passed in must be that of T.
    auto it = engine->GetTypeManager().GetIterator(Qv::PureString(type));
    FRTarget* node = nullptr;
    return it.GetNext(node) ? static_cast<T*>(node) : nullptr;
}

FRUcs2 TextOf(Qv::PureUcs2 units)
{
    FRUcs2 text;
    text.Set(units.units(), static_cast<unsigned>(units.length()));
    return text;
}

} // namespace

void InitialsConsole::Initialize()
{
    FRSuper::Initialize();
    // Cells wider than the display, or more of them on a side than it has
    // dots, would only cost time at every paint (and overflow the strip's
    // arithmetic).
    auto keepWithin = [this](const char* name, Qv::s64& value, Qv::s64 largest, Qv::s64 fallback) {
        // Both ends of the range are allowed. value refers to the property itself, so a value out
        // of range is replaced there and later readers see the fallback.
        if (value >= 0 && value <= largest)
            return;
        Qv::EmbeddedString<256> text;
        text.format("\"%n\" %n is not 0 to %n; it keeps %n", name, value, largest, fallback);
        LogElementProblem(*this, text);
        value = fallback;
    };
    keepWithin("char_width", char_width, dotMatrixWidth, kDefaultCharWidth);
    keepWithin("selector_width", selector_width, dotMatrixWidth / 2, kDefaultSelectorWidth);
    LookUpDoneText();
}

bool InitialsConsole::PostLoad()
{
    // The entry buffer is not saved: it comes back from the saved name.
    initials.set(Qv::PureUcs2(Name.GetText(), static_cast<Qv::s32>(Name.GetLength())));
    // A state saved in the middle of an entry reopens the menu mode and shows the text again,
    // without sending "activated" a second time.
    if (m_ProcessEnabled) {
        EnterMenuMode(true);
        DisplayInitial();
    }
    LookUpDoneText();
    return false;
}

void InitialsConsole::Reset()
{
    SetEntry(Qv::PureUcs2());
    X = 0;
    Pos = 0;
    if (selector)
        selector->ReInit();
    ResetProcess();
}

void InitialsConsole::LookUpDoneText()
{
    if (!FRInterface::m_Instance)
        return;
    doneText = FRInterface::m_Instance->GetStringU16(GetName().View(), initialDoneTxt.View(), FRNodeWantsEnglish(*this));
}

Qv::s32 InitialsConsole::Length() const
{
    // A negative length counts as 0 and a large one as kMaxLength. The buffers in DisplayInitial
    // are sized by this limit.
    return initialLenght < 0 ? 0 : (initialLenght > kMaxLength ? kMaxLength : static_cast<Qv::s32>(initialLenght));
}

// The last character of the set is left out while the entry is empty, so a set with a delete mark
// must end with it. "ABC#" gives 3 characters for an empty entry and 4 after the first letter.
// Because the length changes this way, X has to be checked again whenever the entry does.
Qv::PureUcs2 InitialsConsole::Chars() const
{
    if (!Chars_)
        return Qv::PureUcs2();
    const FRUcs2& set = Chars_->Get();
    Qv::s32 n = static_cast<Qv::s32>(set.GetLength());
    if (initials.isEmpty() && n > 0)
        --n;
    return Qv::PureUcs2(set.GetText(), n);
}

void InitialsConsole::DisplayInitial()
{
    // With a length of 3 and the entry "A", text becomes "A -" and cursor becomes "A_". For a
    // complete entry, text is the entry alone and cursor stays empty.
    FREmbeddedUcs2<kMaxLength + 1> cursor;
    FREmbeddedUcs2<kMaxLength + 1> text;
    text.set(initials.view());
    if (initials.length() < Length()) {
        text.Append(' ');
        while (text.length() < Length())
            text.Append('-');
        cursor.set(initials.view());
        cursor.Append('_');
    }
    EmitSignal(s_initialCrusor, TextOf(cursor.view()));
    EmitSignal(s_initial, TextOf(text.view()));
}

void InitialsConsole::SetEntry(Qv::PureUcs2 text)
{
    initials.set(text);
    // Name is read back from the buffer, not from the argument, so the two agree on what the
    // buffer kept.
    Name = TextOf(initials.view());
}

void InitialsConsole::DeleteLast()
{
    if (initials.isEmpty())
        return;
    initials.DeleteAt(static_cast<unsigned>(initials.length() - 1), 1);
    Name = TextOf(initials.view());
    DisplayInitial();
    // The set has just lost its delete mark.
    if (X > 0 && X == Chars().length())
        X -= 1;
}

void InitialsConsole::EnterMenuMode(bool open)
{
    if (open) {
        if (auto* nudge = FirstOfType<NudgeManager>(m_Engine, "NudgeManager"))
            nudge->EnableNudge = false;
    }
    if (auto* table = dynamic_cast<FRTable*>(m_Engine))
        table->SetOperatorMenuMode(open ? 2 : 0);
}

void InitialsConsole::OngetInitial()
{
    SetEntry(Qv::PureUcs2());
    DisplayInitial();
    EnableProcess();
    // The selector and its movie are optional; if present, the movie restarts with each new entry.
    if (selector && selector->movie) {
        selector->movie->reset();
        selector->movie->playForward(0);
    }
    EmitSignal(s_activated);
    EnterMenuMode(true);
}

// A confirmed entry sends "done" from Process first, then the final name and "deactivated" from
// here. Oncancel empties the entry and comes straight here, so its receivers get an empty name and
// no "done".
void InitialsConsole::Off()
{
    EmitSignal(s_initial, Name);
    DisableProcess();
    EnterMenuMode(false);
    EmitSignal(s_deactivated);
}

void InitialsConsole::Oncancel()
{
    SetEntry(Qv::PureUcs2());
    Off();
}

void InitialsConsole::OnsetName(const FRUcs2& text)
{
    SetEntry(Qv::PureUcs2(text.GetText(), static_cast<Qv::s32>(text.GetLength())));
    DisplayInitial();
    // An empty name shortens the set by one; a selection that stood on the hidden last character
    // moves back to the one before it.
    if (X > 0 && X == Chars().length())
        X -= 1;
}

void InitialsConsole::Process(float)
{
    const Controller::Node* input = ::controller.activeNode;
    if (!input)
        return;
    const OperatorMenu* menu = FirstOfType<OperatorMenu>(m_Engine, "OperatorMenu");
    const Qv::u32 pressed = input->buttonsPressed;
    // Without an OperatorMenu node, bit 1 enters and bit 2 goes back.
    const Qv::u32 enterMask = menu ? Qv::u32(menu->navigationButtonMask[0]) : 1u;
    const Qv::u32 backMask = menu ? Qv::u32(menu->navigationButtonMask[1]) : 2u;

    if (pressed & enterMask) {
        const Qv::PureUcs2 set = Chars();
        Qv::u16 c = 0;
        if (set.length() > 0) {
            // The set may have become shorter since X was last moved, so X is brought into range
            // before it is used as an index.
            ClampSelection(set.length());
            c = set.units()[X];
        }
        // The delete mark deletes even on a complete entry; any other
        // character confirms a complete one.
        if (set.length() > 0 && c == kDeleteMark) {
            DeleteLast();
        } else if (Complete()) {
            EmitSignal(s_done);
            Off();
            // The console is closed now; returning keeps the rest of this frame's input from
            // changing the entry or the selection.
            return;
        } else if (set.length() > 0) {
            initials.Append(c);
            Name = TextOf(initials.view());
            DisplayInitial();
        }
    }
    if (pressed & backMask) {
        // Going back from an empty entry closes the console with an empty name. Otherwise it
        // deletes one character, even from a complete entry.
        if (initials.isEmpty()) {
            EmitSignal(s_initial, FRUcs2());
            EmitSignal(s_done);
            Off();
            return;
        }
        DeleteLast();
    }
    const Qv::u32 low = pressed & 0xFFFFu;
    const float axis = input->sticks[0];
    const float before = input->prevSticks[0];
    // The set is fetched again because the buttons handled above may have changed its length.
    const Qv::s32 n = Chars().length();
    if (n > 0 && !Complete()) {
        // The stick counts only when it crosses the threshold: from 0.85 to 0.95 is one step, and
        // holding it at 0.95 adds none. It has to come back to 0.9 or below before it can step
        // again.
        if ((before <= kStickThreshold && axis > kStickThreshold) || (low & kNextButtons)) {
            ClampSelection(n);
            X += 1;
            if (X >= n)
                X = 0;
            // The selection has already moved, wrapping from the last character to the first. The
            // signal carries one cell width, negative for this direction and positive for the
            // other.
            EmitSignal(s_needTextPos, -char_width);
        }
        if ((before >= -kStickThreshold && axis < -kStickThreshold) || (low & kPreviousButtons)) {
            ClampSelection(n);
            X = X <= 0 ? n - 1 : X - 1;
            EmitSignal(s_needTextPos, char_width);
        }
    }
}

void InitialsConsole::Onrender(const PDMING& layer)
{
    if (!layer)
        return;
    // Widths beyond the display show nothing more: kept to it, the strip's
    // products stay small and a paint draws a bounded number of glyphs.
    const Qv::s64 w = std::clamp<Qv::s64>(char_width, 0, kDisplayWidth);
    // The limit keeps w times s within the display: a width of 10 allows at most 12 cells on a
    // side, which gives a clip width of 10 * 25 = 250. A width of 0 is handled apart to avoid
    // dividing by it.
    const Qv::s64 s = std::clamp<Qv::s64>(selector_width, 0, w > 0 ? kDisplayWidth / w : kDisplayWidth);
    const Qv::s32 clipWidth = static_cast<Qv::s32>(w * (2 * s + 1));
    const FRStr y = DecimalText(selector_Y);
    // A complete entry takes no further characters, so the strip gives way to the text that asks
    // for confirmation.
    if (Complete()) {
        layer->TextAt(FRStr::Ref("C"), y, doneText, selectableFont, true, clipWidth, 32, 0, 1.0f);
        return;
    }
    const Qv::PureUcs2 set = Chars();
    const Qv::s32 n = set.length();
    if (n <= 0)
        return;
    ClampSelection(n);
    // The strip shows s cells on each side of the selection; the extra two on the left and one on
    // the right fill the edges while Pos shifts it. With w = 10, s = 2 and Pos = 0, k runs from -4
    // to 3 and x from -20 to 50, in a clip 50 wide.
    for (Qv::s64 k = -(s + 2); k <= s + 1; ++k) {
        // The remainder of a negative number is negative in C++: X = 0, k = -1 and n = 4 give -1,
        // corrected to 3. A set shorter than the strip simply repeats.
        Qv::s64 i = (X + k) % n;
        if (i < 0)
            i += n;
        Qv::u16 c = set.units()[i];
        Qv::s64 x = w * s + k * w - Pos;
        if (c == kDeleteMark) {
            c = kDeleteGlyph;
            x -= 3;
        }
        FRUcs2 glyph;
        glyph.Set(&c, 1);
        layer->DrawTextXYClip(DecimalText(x), y, glyph, selectableFont, 0, 0, clipWidth, 32);
    }
    // Drawn after the glyphs, half a cell left of the selected cell's position: w = 10 and s = 2
    // give 15.
    layer->DrawAnimXY(selector, static_cast<Qv::s32>(s * w - w / 2), static_cast<Qv::s32>(selector_Y));
}

FR_NODE_BEGIN(InitialsConsole, "InitialsConsole")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Name, FRUcs2PVP, FRKeepDefault(), 3);
    FR_PROP(Pos, FRIntPVP, 0, 3);
    FR_PROP(X, FRIntPVP, 0, 3);
    FR_PROP_NAMED("Chars", Chars_, FRObjectPVPFRStringBase, nullptr, 2);
    FR_PROP(selectableFont, FRObjectPVPFRFont, nullptr, 2);
    FR_PROP(selector, FRObjectPVPDotmatrixAnimation, nullptr, 2);
    FR_PROP(char_width, FRInt64PVP, InitialsConsole::kDefaultCharWidth, 2);
    FR_PROP(selector_width, FRInt64PVP, InitialsConsole::kDefaultSelectorWidth, 2);
    FR_PROP(selector_Y, FRInt64PVP, 18, 2);
    FR_PROP(Guide1, FRUcs2PVP, "Enter Initials", 2);
    FR_PROP(timeout, FRFloatPVP, 45.0f, 2);
    FR_PROP(initialLenght, FRInt64PVP, 3, 2);
    FR_PROP(initialDoneTxt, FRUcs2PVP, "Save?", 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("getInitial", OngetInitial);
    FR_SLOT("render", Onrender, "PDMING");
    FR_SLOT("textPos", OntextPos);
    FR_SLOT("cancel", Oncancel);
    FR_SLOT("setName", OnsetName);
    FR_SIGNAL(s_needTextPos, "needTextPos", "Qv::s64");
    FR_SIGNAL(s_initial, "initial", "FRUcs2");
    FR_SIGNAL(s_initialCrusor, "initialCrusor", "FRUcs2");
    FR_SIGNAL(s_activated, "activated", "void");
    FR_SIGNAL(s_deactivated, "deactivated", "void");
    FR_SIGNAL(s_done, "done", "void");
FR_NODE_END()

InitialsConsole* InitialsConsole::FindOpen(FREngine& engine)
{
    auto it = engine.GetTypeManager().GetIterator(Qv::PureString("InitialsConsole"));
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        auto* console = static_cast<InitialsConsole*>(node);
        // A console counts as open while it is processing; the first such one is returned, or null
        // when there is none.
        if (console->m_ProcessEnabled)
            return console;
    }
    return nullptr;
}
