/*
 * Declares the properties, slots and signals of the cast nodes and implements the conversions that
 * are not inline in the header. A value enters through a slot, is converted and leaves through
 * EmitSignal in the same call. The number-to-text casts look up their format, expand it with the
 * value into an FRCastText buffer and emit the result; the integer and float expansions share one
 * set of percent-sign rules. The engine's logic version selects older behaviour in two places: how
 * unset trigger values are read, and how many conversions a format may hold.
 */
#include "CFrond/Common/Nodes/Casts.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/Nodes/NodeText.h"
#include "CFrond/Common/Nodes/UnsetValues.h"
#include "CFrond/Common/Point2Str.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

// The composed text of the number casts.
class FRCastText {
public:
    // Counted in units, not bytes; no terminator is stored.
    enum { kCapacity = 1024 };

    void Append(FRUcs2::Unit unit)
    {
        // Units beyond the capacity are dropped, so a long text is cut at 1024 units. This also
        // keeps m_Length within the array and Room() from going negative.
        if (m_Length < kCapacity)
            m_Units[m_Length++] = unit;
    }
    void Append(const Qv::PureString& text)
    {
        // Each byte becomes one unit. Going through unsigned char keeps bytes from 0x80 up
        // positive where char is signed; 0xE9 becomes 233, not a sign-extended value.
        for (Qv::s32 i = 0; i < text.length(); ++i)
            Append(static_cast<FRUcs2::Unit>(static_cast<unsigned char>(text.chars()[i])));
    }
    int Room() const { return kCapacity - m_Length; }
    FRUcs2 Get() const
    {
        FRUcs2 text;
        // The length is passed explicitly because m_Units has no terminator.
        text.Set(m_Units, static_cast<unsigned>(m_Length));
        return text;
    }

private:
    FRUcs2::Unit m_Units[kCapacity];
    int m_Length = 0;
};

// Lets both expansions return a format without a percent sign unchanged, which also spares it the
// 1024-unit cut of FRCastText.
bool frHasPercent(const FRUcs2& text)
{
    for (unsigned i = 0; i < text.GetLength(); ++i) {
        if (text.GetText()[i] == '%')
            return true;
    }
    return false;
}

bool frIsDigit(FRUcs2::Unit u)
{
    return u >= '0' && u <= '9';
}

// The percent-sign rules both number casts share. Returns true when the
// percent sign at i was handled as text (i moved on), false when a conversion
// starts there.
bool frPercentAsText(const FRUcs2& format, unsigned& i, int conversions, bool firstOnly, FRCastText& out)
{
    const FRUcs2::Unit* f = format.GetText();
    const unsigned n = format.GetLength();
    // A percent sign at the very end starts nothing and is written as it is. Both callers rely on
    // this test: once false is returned, the unit at i + 1 exists and can be read without another
    // bounds check.
    if (i + 1 >= n) {
        out.Append('%');
        ++i;
        return true;
    }
    // Tested before the firstOnly rule, so "%%" shrinks to one percent sign even after the first
    // conversion.
    if (f[i + 1] == '%') {
        out.Append('%');
        i += 2;
        return true;
    }
    // With firstOnly, "%d of %d" and the value 3 give "3 of %d": the second percent sign is copied
    // alone, and the caller then copies the "d" as ordinary text.
    if (conversions > 0 && firstOnly) {
        out.Append('%');
        ++i;
        return true;
    }
    return false;
}

} // namespace

// Writes the value in decimal at each conversion. For "%3d" no flag is found, so the padding mode
// stays "before", the digit gives width 3 and the "d" is skipped; "%05d" selects zero padding and
// width 5.
FRUcs2 FRExpandIntFormat(const FRUcs2& format, Qv::s64 value, bool firstOnly)
{
    if (!frHasPercent(format))
        return format;
    const FRUcs2::Unit* f = format.GetText();
    const unsigned n = format.GetLength();
    FRCastText out;
    int conversions = 0;
    unsigned i = 0;
    while (i < n) {
        if (f[i] != '%') {
            out.Append(f[i++]);
            continue;
        }
        if (frPercentAsText(format, i, conversions, firstOnly, out))
            continue;
        unsigned j = i + 1;
        Qv::s32 mode = Qv::FormatPad::before;
        if (f[j] == '0') {
            mode = Qv::FormatPad::zero;
            ++j;
        } else if (f[j] == '-') {
            mode = Qv::FormatPad::after;
            ++j;
        }
        // Widths beyond the room left cannot show anyway.
        Qv::s32 width = 0;
        while (j < n && frIsDigit(f[j])) {
            // Accumulation stops once the width exceeds 1024, so it can reach at most 10249 and a
            // long run of digits cannot overflow it. The remaining digits are still consumed and
            // do not show up in the text.
            if (width <= FRCastText::kCapacity)
                width = width * 10 + (f[j] - '0');
            ++j;
        }
        if (width > out.Room())
            width = out.Room();
        // A format that ends after its width, such as "%3", has no letter to skip; the value is
        // written all the same.
        if (j < n)
            ++j; // the conversion letter, whatever it is
        // The width is at most 1024 by now, so the padding fits this buffer.
        Qv::EmbeddedString<2048> number;
        number.format("%n", Qv::fs64(value, width, mode, 10));
        out.Append(number.view());
        ++conversions;
        i = j;
    }
    return out.Get();
}

// In "%0.2f" the scan takes "0" as a flag, finds no width digits, takes ".2" as the precision and
// stops on "f". The four units after the percent sign are then passed on as the conversion.
FRUcs2 FRExpandFloatFormat(const FRUcs2& format, float value, bool firstOnly)
{
    if (!frHasPercent(format))
        return format;
    const FRUcs2::Unit* f = format.GetText();
    const unsigned n = format.GetLength();
    FRCastText out;
    int conversions = 0;
    unsigned i = 0;
    while (i < n) {
        if (f[i] != '%') {
            out.Append(f[i++]);
            continue;
        }
        if (frPercentAsText(format, i, conversions, firstOnly, out))
            continue;
        // Formats come from string tables, which are downloaded data: only a
        // plain float conversion (flags, width, precision, an optional 'l',
        // then e, f or g) is handed to printf; anything else stays text.
        unsigned j = i + 1;
        while (j < n && (f[j] == '-' || f[j] == '+' || f[j] == ' ' || f[j] == '#' || f[j] == '0'))
            ++j;
        while (j < n && frIsDigit(f[j]))
            ++j;
        if (j < n && f[j] == '.') {
            ++j;
            while (j < n && frIsDigit(f[j]))
                ++j;
        }
        if (j < n && f[j] == 'l')
            ++j;
        // At this point j is on the conversion letter, and j - i is the number of units that will
        // be copied. The limit of 10 keeps them within conversion[12].
        const bool valid = j < n && (f[j] == 'e' || f[j] == 'f' || f[j] == 'g') && j - i <= 10;
        if (!valid) {
            // Just the percent sign is written; the units after it are scanned again as ordinary
            // text. The conversion count stays as it was, so with firstOnly set "%d %f" still
            // expands the "%f".
            out.Append('%');
            ++i;
            continue;
        }
        char conversion[12];
        unsigned length = 0;
        for (unsigned k = i + 1; k <= j; ++k)
            conversion[length++] = static_cast<char>(f[k]);
        Qv::EmbeddedString<128> number;
        number.format("%n", Qv::ffloat(value, Qv::PureString(conversion, static_cast<Qv::s32>(length))));
        out.Append(number.view());
        ++conversions;
        // Here j is still on the letter, unlike in the integer expansion, where it has already
        // moved past it.
        i = j + 1;
    }
    return out.Get();
}

// ---------------------------------------------------------------------------

FR_NODE_BEGIN(VOID2BOOL, "VOID2BOOL")
    FR_SLOT("true", Ontrue);
    FR_SLOT("false", Onfalse);
    FR_SIGNAL(s_out, "out", "bool");
FR_NODE_END()

FR_NODE_BEGIN(BOOL2VOID, "BOOL2VOID")
    FR_SLOT("boolean", Onboolean);
    FR_SIGNAL(s_true, "true", "void");
    FR_SIGNAL(s_false, "false", "void");
FR_NODE_END()

FR_NODE_BEGIN(FLOAT2INT, "FLOAT2INT")
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_trunc, "trunc", "Qv::s64");
    FR_SIGNAL(s_round, "round", "Qv::s64");
FR_NODE_END()

void FLOAT2INT::Oninput(const float& x)
{
    const Qv::s64 truncated = FRTruncToInt32(x);
    EmitSignal(s_trunc, truncated);
    // Adds a half before the same conversion as above, so an input of 2.7 goes in as 3.2. "trunc"
    // is emitted before "round".
    const Qv::s64 rounded = FRTruncToInt32(x + 0.5f);
    EmitSignal(s_round, rounded);
}

FR_NODE_BEGIN(Cast_VOID_BOOL, "Cast_VOID_BOOL")
    FR_PROP_FN("data", Setdata, Getdata, FRBoolPVP, false, 0);
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "bool");
FR_NODE_END()

FR_NODE_BEGIN(Cast_VOID_INT, "Cast_VOID_INT")
    FR_PROP_FN("data", Setdata, Getdata, FRInt64PVP, FRUnset::kInt, 0);
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "Qv::s64");
FR_NODE_END()

void Cast_VOID_INT::Initialize()
{
    // The declared default marks a value the logic file did not set. Up to logic version 6 it
    // turns into 0; from version 7, or without an engine, the marker itself stays in data and is
    // what the cast emits.
    if (data == FRUnset::kInt && m_Engine && m_Engine->GetLogicVersion() <= 6)
        data = 0;
}

FR_NODE_BEGIN(Cast_VOID_FLOAT, "Cast_VOID_FLOAT")
    FR_PROP_FN("data", Setdata, Getdata, FRFloatPVP, FRUnset::kFloat, 0);
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "float");
FR_NODE_END()

void Cast_VOID_FLOAT::Initialize()
{
    // The same version rule as for the integer trigger: the unset marker becomes 0.0f up to logic
    // version 6 and is kept otherwise.
    if (data == FRUnset::kFloat && m_Engine && m_Engine->GetLogicVersion() <= 6)
        data = 0.0f;
}

FR_NODE_BEGIN(Cast_VOID_STRING, "Cast_VOID_STRING")
    FR_PROP_FN("data", Setdata, Getdata, FRUcs2PVP, "", 2);
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "FRUcs2");
FR_NODE_END()

void Cast_VOID_STRING::Initialize()
{
    FRNodeRegisterText(*this, data);
}

void Cast_VOID_STRING::Oncast()
{
    // The text is looked up anew on each cast and data itself stays unchanged, so no earlier
    // result is reused.
    const FRUcs2 text = FRNodeDisplayText(*this, data);
    EmitSignal(s_signal, text);
}

FR_NODE_BEGIN(Cast_BOOL_VOID, "Cast_BOOL_VOID")
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "void");
FR_NODE_END()

FR_NODE_BEGIN(Cast_INT_VOID, "Cast_INT_VOID")
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "void");
FR_NODE_END()

FR_NODE_BEGIN(Cast_FLOAT_VOID, "Cast_FLOAT_VOID")
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "void");
FR_NODE_END()

FR_NODE_BEGIN(Cast_STRING_VOID, "Cast_STRING_VOID")
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "void");
FR_NODE_END()

FR_NODE_BEGIN(Cast_FLOAT_INT, "Cast_FLOAT_INT")
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "Qv::s64");
FR_NODE_END()

void Cast_FLOAT_INT::Oncast(const float& x)
{
    // Uses Round rather than the add-a-half step of FLOAT2INT, so the two nodes should not be
    // assumed to agree on every input.
    const Qv::s64 rounded = Round(x);
    EmitSignal(s_signal, rounded);
}

FR_NODE_BEGIN(Cast_INT_FLOAT, "Cast_INT_FLOAT")
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "float");
FR_NODE_END()

FR_NODE_BEGIN(Cast_INT_STRING, "Cast_INT_STRING")
    FR_PROP_FN("formating", Setformating, Getformating, FRUcs2PVP, "%3d", 2);
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "FRUcs2");
FR_NODE_END()

void Cast_INT_STRING::Initialize()
{
    FRNodeRegisterText(*this, formating);
}

void Cast_INT_STRING::Oncast(const Qv::s64& v)
{
    // Up to logic version 7 one conversion per format is expanded. Without an engine the flag is
    // false and every conversion is.
    const bool firstOnly = m_Engine && m_Engine->GetLogicVersion() <= 7;
    // The lookup comes first, so the percent rules apply to the displayed text and not to the
    // property's raw text.
    const FRUcs2 text = FRExpandIntFormat(FRNodeDisplayText(*this, formating), v, firstOnly);
    EmitSignal(s_signal, text);
}

FRStr FloatFormatList::GetLabel(unsigned index)
{
    // The order must match the values in GetValue, since one index selects both.
    static const char* const labels[kCount] = {"%0.2f", "%0.1f", "%0.0f"};
    return FRStr::Ref(index < kCount ? labels[index] : "");
}

FRUcs2 FloatFormatList::GetValue(unsigned index)
{
    // The arrays hold exactly five units and no terminator, hence the explicit length below. An
    // index past the list gives an empty text.
    static const FRUcs2::Unit values[kCount][5] = {
        {'%', '0', '.', '2', 'f'}, {'%', '0', '.', '1', 'f'}, {'%', '0', '.', '0', 'f'}};
    return index < kCount ? FRUcs2::Ref(values[index], 5) : FRUcs2();
}

FR_NODE_BEGIN(Cast_FLOAT_STRING, "Cast_FLOAT_STRING")
    FR_PROP_FN("formating", Setformating, Getformating, FRFloatFormatPVP, FloatFormatList::GetValue(0), 2);
    FR_SLOT("cast", Oncast);
    FR_SIGNAL(s_signal, "signal", "FRUcs2");
FR_NODE_END()

void Cast_FLOAT_STRING::Initialize()
{
    FRNodeRegisterText(*this, formating);
}

void Cast_FLOAT_STRING::Oncast(const float& v)
{
    // The same version rule as in the integer cast.
    const bool firstOnly = m_Engine && m_Engine->GetLogicVersion() <= 7;
    const FRUcs2 text = FRExpandFloatFormat(FRNodeDisplayText(*this, formating), v, firstOnly);
    EmitSignal(s_signal, text);
}

// The name text here differs from the class name, unlike for the other nodes of this file.
FR_NODE_BEGIN(Point2String, "Point2Str")
    FR_PROP_FN("convertMillion", SetconvertMillion, GetconvertMillion, FRBoolPVP, true, 2);
    FR_PROP_FN("upperCase", SetupperCase, GetupperCase, FRBoolPVP, false, 2);
    FR_SLOT("point", Onpoint);
    FR_SIGNAL(s_str, "str", "FRUcs2");
FR_NODE_END()

void Point2String::Onpoint(const Qv::s64& v)
{
    FRUcs2 text = Point2Str(m_Engine, static_cast<unsigned long long>(v), convertMillion);
    if (upperCase) {
        // Only the basic Latin letters change; every other unit stays.
        FRUcs2 upper;
        upper.Set(text.GetText(), text.GetLength());
        FRUcs2::Unit* u = upper.GetBufferPointer();
        for (unsigned i = 0; i < upper.GetLength(); ++i) {
            // The range test leaves digits, separators and accented letters alone. The offset is
            // 32, so "k" (107) becomes "K" (75).
            if (u[i] >= 'a' && u[i] <= 'z')
                u[i] = static_cast<FRUcs2::Unit>(u[i] - ('a' - 'A'));
        }
        EmitSignal(s_str, upper);
        return;
    }
    EmitSignal(s_str, text);
}
