/*
 * Turns position codes and texts into draw calls on the table's dot matrix display. TextAt
 * capitalizes the text, lays it out in the menu's font and passes it to DrawMenuText, which asks
 * PlaceMenuText for the position and then draws or holds back the text. Placement depends only on
 * its arguments, with the menu's tick counter driving the scrolling. The returned column lets a
 * page chain several texts on one row, and it is computed even when nothing can be drawn.
 */
#include "CFrond/WYN/OpMenu/GUIDisplay.h"

#include <cmath>

#include "CFrond/Common/FRStr.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/FRFont.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/WYN.h"
#include "base/format.h"
#include "base/ucs2.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "CFrond/WYN/Display/dotmatrix_text.h"

namespace {

enum { kWidth = 128, kHeight = 32, kTextRight = 126, kScrollPeriod = 240 };
// Number codes beyond this are off the display either way; the bound keeps
// the arithmetic in range.
constexpr Qv::s32 kCodeLimit = 65536;

// The code in capitals; false (unknown) when it is longer than a code can be.
bool UpperCode(const Qv::PureString& code, char (&out)[GUIDisplay::kMaxCode + 1], Qv::PureString& view)
{
    // The length is checked before copying because the buffer holds kMaxCode characters and a
    // terminator. The resulting view points into the caller's buffer, which must outlive it.
    const Qv::s32 n = code.length();
    if (n > GUIDisplay::kMaxCode || (n > 0 && !code.chars()))
        return false;
    for (Qv::s32 i = 0; i < n; ++i) {
        const char c = code.chars()[i];
        out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[n] = 0;
    view = Qv::PureString(out, n);
    return true;
}

bool ReadNumberCode(const Qv::PureString& code, float& value)
{
    if (!code.isS32())
        return false;
    // Clamping comes before the conversion to float, so later sums with widths stay far from the
    // integer limits.
    Qv::s32 n = code.asS32();
    n = n < -kCodeLimit ? -kCodeLimit : (n > kCodeLimit ? kCodeLimit : n);
    value = static_cast<float>(n);
    return true;
}

Qv::s32 Truncate(float v)
{
    return static_cast<Qv::s32>(v);
}

} // namespace

MenuTextPlacement PlaceMenuText(const Qv::PureString& horizontal, const Qv::PureString& vertical, Qv::s32 w,
                                Qv::s32 h, float minLeft, int ticks)
{
    MenuTextPlacement p;
    char hBuffer[GUIDisplay::kMaxCode + 1];
    char vBuffer[GUIDisplay::kMaxCode + 1];
    Qv::PureString hCode;
    Qv::PureString vCode;
    const bool hKnown = UpperCode(horizontal, hBuffer, hCode);
    const bool vKnown = UpperCode(vertical, vBuffer, vCode);

    float x = 0.0f;
    // Only numbers, "R" and "C" set a column. "L" and unrecognized codes both keep the 0 set
    // above.
    if (hKnown && !ReadNumberCode(hCode, x)) {
        bool aligned = false;
        if (hCode == "R") {
            x = static_cast<float>(kTextRight - w);
            aligned = true;
        } else if (hCode == "C") {
            x = static_cast<float>(kTextRight - w) / 2.0f;
            aligned = true;
        }
        // The lower bound applies to aligned text only; a numeric column is taken as given, and a
        // minLeft of 0 means no bound.
        if (aligned && minLeft != 0.0f && minLeft > x)
            x = minLeft;
    }
    // A right-aligned text wider than 126 dots would start left of the display. A width of 200
    // gives -74, which becomes 0, so the text scrolls from the left edge.
    if (!(x >= 0.0f))
        x = 0.0f;
    x = x > float(kCodeLimit) ? float(kCodeLimit) : x;

    float y = 0.0f;
    if (vKnown) {
        if (ReadNumberCode(vCode, y))
            p.rowKnown = true;
        else if (vCode == "U" || vCode == "T")
            p.rowKnown = true, y = 0.0f;
        else if (vCode == "D" || vCode == "B")
            p.rowKnown = true, y = static_cast<float>(kHeight - h);
        else if (vCode == "C")
            p.rowKnown = true, y = static_cast<float>(kHeight - h) / 2.0f;
    }

    // Adding a half before the cut rounds the column to the nearest dot: a centred text 61 wide
    // gives 32.5 and lands on column 33.
    p.x = Truncate(x + 0.5f);
    p.y = Truncate(y + 0.5f);
    p.clipWidth = kWidth - p.x;
    p.drawX = p.x;
    // Two spare columns are required on the right. At column 0 a width of 126 still fits, while
    // 127 scrolls.
    if (p.x + w + 2 > kWidth) {
        p.scrolls = true;
        const float twoPi = 6.28318531f;
        // The quarter-turn offset starts the sine at its peak, so tick 0 shows the start of the
        // text. The factor 1.2 with the clamp below makes the text rest at both ends before it
        // turns.
        float s = 1.2f * std::sin(twoPi * (static_cast<float>(ticks) / float(kScrollPeriod) + 0.25f));
        s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        // The overflow is negative when the text is too wide. A width of 146 at column 0 gives
        // -20, so the shift runs from 0 to 20 and back.
        const Qv::s32 overflow = kWidth - p.x - (w + 2);
        const Qv::s32 shift = Truncate(0.5f + static_cast<float>(overflow) * (s - 1.0f) / 2.0f);
        p.drawX = Truncate(static_cast<float>(p.x - shift) + 0.5f);
    }
    // The gap is three columns, counted from the resting position and not from drawX, so texts
    // that follow stay put while this one scrolls. A width of 20 at column 0 gives 23.
    p.next = Truncate(x + static_cast<float>(w) + 3.0f + 0.5f);
    return p;
}

FRUcs2 MenuCapitals(const Qv::PureUcs2& text)
{
    FRUcs2 upper;
    // The cut to kMaxText keeps the loop inside the fixed buffer below.
    const Qv::s32 n = text.length() < GUIDisplay::kMaxText ? text.length() : Qv::s32(GUIDisplay::kMaxText);
    if (n <= 0 || !text.units())
        return upper;
    Qv::u16 units[GUIDisplay::kMaxText];
    for (Qv::s32 i = 0; i < n; ++i) {
        const Qv::u16 c = text.units()[i];
        units[i] = (c >= 'a' && c <= 'z') ? Qv::u16(c - 'a' + 'A') : c;
    }
    upper.Set(units, unsigned(n));
    return upper;
}

int DrawMenuText(DotMatrixDevice* device, const DotMatrixText* laidOut, const Qv::PureString& horizontal,
                 const Qv::PureString& vertical, bool blinkText, bool blinkShown, float minLeft, int ticks)
{
    const bool drawable = device && laidOut;
    const Qv::s32 w = drawable ? laidOut->width : 0;
    const Qv::s32 h = drawable ? laidOut->height : 0;
    const MenuTextPlacement p = PlaceMenuText(horizontal, vertical, w, h, minLeft, ticks);
    // Scrolling takes precedence over blinking. The clip rectangle starts at the resting column,
    // so a scrolled text does not run over what stands to its left.
    if (drawable && p.rowKnown && (p.scrolls || !blinkText || blinkShown))
        device->drawText(*laidOut, p.drawX, p.y, p.x, p.y, p.clipWidth, h);
    return p.next;
}

bool DrawMenuFrame(DotMatrixDevice* device, const DotMatrixMovie* movie)
{
    if (!device || !movie || movie->frameCount <= 0)
        return false;
    // A movie that has stopped is still drawn; only the answer tells the caller that it no longer
    // plays.
    device->drawImage(movie->currentFrame(), 0, 0, 0, 0, kWidth, kHeight);
    return movie->playing;
}

namespace {

// The table's display device; null without a table or display.
DotMatrixDevice* MenuDevice(const OperatorMenu& menu)
{
    const FRTable* table = dynamic_cast<const FRTable*>(menu.GetEngine());
    return table && table->dotMatrix ? table->dotMatrix->device : nullptr;
}

} // namespace

int GUIDisplay::TextAt(const Qv::PureString& horizontal, const Qv::PureString& vertical, const Qv::PureUcs2& text,
                       bool blinkText, float minLeft)
{
    // Placement still runs with a width of 0, so the caller gets a usable column: 3 for "L", 66
    // for "C".
    if (!menu || !menu->font)
        return DrawMenuText(nullptr, nullptr, horizontal, vertical, blinkText, blink, minLeft, 0);
    // The text is laid out before the device is looked up. If there is no device, DrawMenuText
    // counts the width as 0.
    const FRDotMatrixTextRef laidOut = DotMatrix::Text(menu->font, MenuCapitals(text));
    return DrawMenuText(MenuDevice(*menu), laidOut.Get(), horizontal, vertical, blinkText, blink, minLeft,
                        menu->GetTicks());
}

bool GUIDisplay::DisaplyAnim(DotmatrixAnimation* animation)
{
    if (!menu || !animation)
        return false;
    return DrawMenuFrame(MenuDevice(*menu), animation->movie);
}

void GUIDisplay::Clear()
{
    if (DotMatrixDevice* device = menu ? MenuDevice(*menu) : nullptr)
        device->clearPresentBuffer(0);
}

FRUcs2 MenuFormat(const char* pattern, std::initializer_list<Qv::FormatParameter_Ucs2> params)
{
    Qv::u16 units[GUIDisplay::kMaxText];
    const Qv::s32 n = Qv::Private::formatUcs2Into(units, GUIDisplay::kMaxText, Qv::PureString(pattern),
                                                  static_cast<Qv::s32>(params.size()), params.begin());
    FRUcs2 text;
    // A formatting result of zero or less leaves the returned text empty.
    if (n > 0)
        text.Set(units, static_cast<unsigned>(n));
    return text;
}
