/*
 * Registers both text nodes and carries out the changes and queries of the derived one. Slot
 * changes go through Onset, which stores the text and signals it; append builds the joined text
 * first and hands it over. Single characters go through EmitChar, which expects an index already
 * below the length.
 */
#include "CFrond/Common/Nodes/StringNode.h"

#include <vector>

#include "CFrond/Common/FRDeclare.h"

FR_NODE_BEGIN(FRStringBase, "StringBase")
    FR_PROP_FN("Value", SetValue, GetValue, FRUcs2PVP, "", 3);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_String, "String", "FRUcs2");
FR_NODE_END()

FR_NODE_BEGIN(FRString, "String")
    FR_SLOT("add", Onadd);
    FR_SLOT("set", Onset);
    FR_SLOT("getChar", OngetChar);
    FR_SLOT("getAllChars", OngetAllChars);
    FR_SLOT("getLength", OngetLength);
    FR_SIGNAL(s_setted, "setted", "FRUcs2");
    FR_SIGNAL(s_changed, "changed", "FRUcs2");
    FR_SIGNAL(s_length, "length", "Qv::s64");
    FR_SIGNAL(s_char, "char", "FRUcs2");
    FR_SIGNAL(s_outOfRange, "outOfRange", "void");
FR_NODE_END()

void FRString::Onset(const FRUcs2& t)
{
    // Copied first, because text is overwritten before the comparison; setting an equal text fires
    // "setted" without "changed".
    FRUcs2 before;
    before.Set(text.GetText(), text.GetLength());
    text.Set(t);
    EmitSignal(s_setted, text);
    if (!(text.View() == before.View()))
        EmitSignal(s_changed, text);
}

void FRString::Onadd(const FRUcs2& t)
{
    const unsigned a = text.GetLength();
    const unsigned b = t.GetLength();
    // The extra unit keeps the buffer from being empty when both texts are.
    std::vector<FRUcs2::Unit> units(a + b + 1);
    for (unsigned i = 0; i < a; ++i)
        units[i] = text.GetText()[i];
    for (unsigned i = 0; i < b; ++i)
        units[a + i] = t.GetText()[i];
    FRUcs2 result;
    result.Set(units.data(), a + b);
    Onset(result);
}

void FRString::EmitChar(unsigned index)
{
    FRUcs2 unit;
    unit.Set(text.GetText() + index, 1);
    EmitSignal(s_char, unit);
}

void FRString::OngetChar(const Qv::s64& index)
{
    if (index >= 0 && index < static_cast<Qv::s64>(text.GetLength()))
        EmitChar(static_cast<unsigned>(index));
    else
        EmitSignal(s_outOfRange);
}

void FRString::OngetAllChars()
{
    // The length is read again on each pass, so a handler that shortens the text ends the loop
    // early.
    for (unsigned k = 0; k < text.GetLength(); ++k)
        EmitChar(k);
}

void FRString::OngetLength()
{
    const Qv::s64 length = text.GetLength();
    EmitSignal(s_length, length);
}
