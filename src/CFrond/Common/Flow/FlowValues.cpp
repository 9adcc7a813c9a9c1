/*
 * Converts between logic texts and numbers, and keeps a null text apart from an empty one. A text
 * is narrowed to a plain character buffer for a C parser, and counts as a number only if the
 * parser used all of it; otherwise a warning is logged and 0 returned. An empty text gives 0
 * without a warning. Numbers become text through one shared formatting helper.
 */
#include "CFrond/Common/Flow/FlowValues.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTypes.h"
#include "CFrond/Common/FRUtil.h"
#include "base/embeddedstring.h"
#include "base/format.h"

Qv::Log log_logic(Qv::log, Qv::PureString("logic"), Qv::LogNotice);

namespace {

// The units of a number text as a terminated ASCII text for the C parsers;
// inline for short texts (every real number), on the heap beyond.
class NumberText {
public:
    explicit NumberText(const Qv::PureUcs2& text)
    {
        const Qv::s32 n = text.length() > 0 ? text.length() : 0;
        char* buffer = m_Inline;
        // The terminator needs a place too: 127 units still fit inline, 128 go to the heap.
        if (n + 1 > static_cast<Qv::s32>(sizeof m_Inline)) {
            m_Heap.resize(static_cast<size_t>(n) + 1);
            buffer = m_Heap.data();
        }
        for (Qv::s32 i = 0; i < n; ++i) {
            const Qv::u16 unit = text.units()[i];
            // The cast below keeps only the low byte, so unit 0x0131 would pass for the digit "1";
            // a zero unit would end the text early. Either one makes Whole fail.
            if (unit == 0 || unit >= 128)
                m_Ascii = false;
            buffer[i] = static_cast<char>(unit);
        }
        buffer[n] = '\0';
        // This may point into the object itself, so a copied NumberText would still refer to the
        // first one's buffer.
        m_Text = buffer;
        m_Length = n;
    }

    const char* Text() const { return m_Text; }
    // The parser stopped at the end, and every unit was a plain character.
    bool Whole(const char* end) const { return m_Ascii && m_Length > 0 && end == m_Text + m_Length; }

private:
    char m_Inline[128];
    std::vector<char> m_Heap;
    const char* m_Text = nullptr;
    Qv::s32 m_Length = 0;
    bool m_Ascii = true;
};

void LogNotANumber(const FRTarget& node, const Qv::PureUcs2& text)
{
    if (log_logic.isLogging(Qv::LogWarning))
        log_logic.log_(Qv::LogWarning, "%n: the text \"%n\" is not a number; 0 is taken", node.GetName().View(), text);
}

} // namespace

Qv::s32 FRTextAsS32(const FRTarget& node, const Qv::PureUcs2& text)
{
    if (text.length() <= 0)
        return 0;
    const NumberText number(text);
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x10" gives 16 and "010" gives 8. "3.5" stops at the point,
    // so it is refused as a whole and gives 0.
    const long value = std::strtol(number.Text(), &end, 0);
    if (!number.Whole(end)) {
        LogNotANumber(node, text);
        return 0;
    }
    // As on a platform whose long is 32 bits.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<Qv::s32>(value);
}

float FRTextAsFloat(const FRTarget& node, const Qv::PureUcs2& text)
{
    if (text.length() <= 0)
        return 0.0f;
    const NumberText number(text);
    char* end = nullptr;
    // Here a leading zero has no meaning, so "010" gives 10, and "1e3" gives 1000.
    const double value = std::strtod(number.Text(), &end);
    if (!number.Whole(end)) {
        LogNotANumber(node, text);
        return 0.0f;
    }
    return static_cast<float>(value);
}

Qv::s64 FRRoundHalfUp(float x)
{
    return FRTruncToInt64(x + 0.5f);
}

namespace {

template<class T>
FRUcs2 FRNumberText(T value)
{
    Qv::EmbeddedString<64> text;
    text.format("%n", value);
    FRUcs2 result;
    result.Set(text.chars(), static_cast<unsigned>(text.length()));
    return result;
}

} // namespace

FRUcs2 FRIntText(Qv::s64 value)
{
    return FRNumberText(value);
}

FRUcs2 FRFloatText(float value)
{
    return FRNumberText(value);
}

void FRUcs2ItemPVP::LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRUcs2& value, unsigned version)
{
    FRUcs2PVP::LoadValue(engine, handler, value, version);
    // Only items that were there are stored: one of no characters is a set
    // empty text.
    if (FRIsNullText(value))
        value.Set("", 0u);
}

int FRUcs2ItemPVP::Compare(const FRUcs2& a, const FRUcs2& b)
{
    const bool aNull = FRIsNullText(a);
    const bool bNull = FRIsNullText(b);
    // A null text sorts before a set one, even an empty one; two nulls go on to the base
    // comparison.
    if (aNull != bNull)
        return aNull ? -1 : 1;
    return FRUcs2PVP::Compare(a, b);
}

void FRCopyText(FRUcs2& destination, const FRUcs2& text)
{
    // Setting a text from itself would read the characters while they are being replaced.
    if (&destination == &text)
        return;
    if (FRIsNullText(text))
        destination.Clear();
    else
        destination.Set(text.GetText(), text.GetLength());
}

void FRSetPropertyVersions(FRTargetDesc& desc, int first, unsigned minVersion, unsigned maxVersion)
{
    // Properties before "first" keep their versions, so the ones to be limited must already be
    // declared when this runs.
    for (int i = first; i < desc.GetPropertyCount(); ++i)
        desc.m_Properties[i].Versions(minVersion, maxVersion);
}
