/*
 * Turns the player's packed arrangement word into fields and back, and computes from those fields
 * where the parts of the head-up display stand in a frame. The layout get() first marks all words
 * hidden, then works out margins, DMD size and icon places, and writes just the pairs that apply,
 * so an element without a place stays hidden. It reads the screen size and HUD scales from
 * displayManager and the button side from launchButtonPos, and changes neither. The icons are
 * placed before the DMD because the top centre layout moves the DMD out of their way.
 */
#include "table_hud_layout.h"

#include <cmath>

#include "CFrond/Common/FRUtil.h"
#include "display_manager.h"

OSBPosition launchButtonPos = OSBPosition_Default;

const Qv::s32 TableHudLayout::dotMatrixWidths[4] = {0, 134, 262, 390};
const Qv::s32 TableHudLayout::dotMatrixHeights[4] = {0, 38, 70, 102};

namespace {

constexpr Qv::s32 hidden = TableHudLayoutData::hidden;

// A DMD size as a table index.
Qv::s32 sizeIndex(Qv::s32 size)
{
    return size < 0 ? 0 : (size > 3 ? 3 : size);
}

// Truncated toward zero into the 32-bit range (NaN gives 0).
Qv::s32 toS32(float v)
{
    const Qv::s64 i = FRTruncToInt64(v);
    return i < INT32_MIN ? INT32_MIN : (i > INT32_MAX ? INT32_MAX : Qv::s32(i));
}

// Relies on Word listing each y directly after its x.
void place(TableHudLayoutData& out, Qv::s32 xWord, Qv::s32 x, Qv::s32 y)
{
    out.words[xWord] = x;
    out.words[xWord + 1] = y;
}

} // namespace

void TableHudLayout::set(Qv::u16 word)
{
    layoutType = word & 7;
    dmdSize = (word >> 3) & 3;
    pipFixedViewport = (word >> 9) & 1;
    counterSize = (word >> 10) & 3;
    pipMode = (word >> 12) & 3;
    notifyWindow = (word >> 14) & 1;
}

Qv::u16 TableHudLayout::get() const
{
    // Each field is masked before its shift, so an oversized value can't spill into a neighbour.
    // Centred (-1) packs as 7 and is unpacked as 7.
    return static_cast<Qv::u16>((layoutType & 7) | (dmdSize & 3) << 3 | (pipFixedViewport & 1) << 9 |
                                (counterSize & 3) << 10 | (pipMode & 3) << 12 | (notifyWindow & 1) << 14);
}

float TableHudLayout::multiScale() const
{
    return float(dotMatrixWidths[sizeIndex(dmdSize)]) * (1.0f / 512.0f);
}

void TableHudLayout::rotate(Qv::s32 x, Qv::s32 y, Qv::s32& xOut, Qv::s32& yOut) const
{
    xOut = x;
    yOut = y;
}

void TableHudLayout::get(TableHudLayoutData& out, TableRenderTarget target, bool dmdVisible, bool, bool,
                         bool multiplayer, Qv::s32 gameType, Qv::s32, bool offset, Qv::u8, bool noShift) const
{
    for (Qv::s32& w : out.words)
        w = hidden;

    // The frame and its margins.
    const bool fixedFrame = target >= TableRenderTarget_Fixed;
    const Qv::s32 W = fixedFrame ? 854 : displayManager.m_Width;
    const Qv::s32 H = fixedFrame ? 480 : displayManager.m_Height;
    // safeFrameX is a percentage shared by both sides, hence 200: 5 percent of 854 gives 4270 /
    // 200 = 21 units at each edge.
    const Qv::s32 mx = toS32(std::ceil(safeFrameX * float(W))) / 200;
    const Qv::s32 my = toS32(std::ceil(safeFrameY * float(H))) / 200;
    Qv::s32 L = mx, R = W - mx;
    const Qv::s32 B = H - my;
    if (target == TableRenderTarget_ScreenLeft || target == TableRenderTarget_FixedLeft)
        R -= W / 2;
    if (target == TableRenderTarget_ScreenRight || target == TableRenderTarget_FixedRight)
        L += W / 2;

    // The DMD: size used, whether shown, its extent; icons and offset.
    const Qv::s32 size = sizeIndex(dmdSize);
    // With the DMD not visible, size 3 is laid out as size 2; sizes 2 and up still get a text
    // plane then.
    const Qv::s32 G = size == 3 && !dmdVisible ? 2 : size;
    const bool shown = G > 0 && dmdVisible;
    const Qv::s32 k1 = displayManager.m_HudScale1;
    const Qv::s32 k2 = displayManager.m_HudScale2;
    // The HUD scales are fixed point with 256 as 1.0: at k1 = 384 a width of 262 becomes 393.
    const Qv::s32 Wd = (dotMatrixWidths[G] * k1) >> 8;
    const Qv::s32 Hd = ((dotMatrixHeights[G] * k1) >> 8) + (getMainScreenScale() == 2.0f ? 20 : 0);
    const Qv::s32 s = (k2 * 74) >> 8;
    const Qv::s32 c = offset ? (k1 * 100) >> 8 : 0;
    const Qv::s32 X = (L + R - Wd) / 2;

    // Room for the multiplayer rows below a bottom DMD.
    Qv::s32 F = 0;
    if (gameType == 1 || gameType == -1)
        F = noShift ? 0 : (size < 2 ? G * 20 : G * 40);
    else if (gameType != 0)
        F = noShift ? 0 : G * 20;
    // Only the whole part of the scale counts here: 80 units stay 80 at k1 = 384 and become 160 at
    // 512.
    F *= k1 >> 8;
    const Qv::s32 Fm = multiplayer ? F : 0;
    const Qv::s32 t0 = shown ? Hd + G : 0;

    // Icons: pause at the right margin, camera and third slot to its left;
    // layout type 2 mirrors them to the left margin.
    Qv::s32 pauseX, cameraX, thirdX;
    if (layoutType == TopRight) {
        pauseX = L;
        cameraX = L + s + 10;
        thirdX = L + 2 * s + 20;
    } else {
        pauseX = R - s;
        cameraX = R - 2 * s - 10;
        thirdX = R - 3 * s - 20;
    }
    place(out, TableHudLayoutData::PauseIconX, pauseX, my);
    place(out, TableHudLayoutData::CameraIconX, cameraX, my);
    place(out, TableHudLayoutData::ThirdIconX, thirdX, my);

    // The DMD, its text plane and the DMD y the multiplayer bar hangs from.
    Qv::s32 dmdX, dmdY, textY, barY;
    switch (layoutType) {
    case TopCentre:
        dmdX = X;
        // The DMD gives way to the icons, 10 units clear. With W = 854, no margins, both scales
        // 256 and size 3, it would span 232 to 622; the third slot starts at 612, so it moves to
        // 212.
        if (cameraX < dmdX + Wd)
            dmdX = cameraX - Wd - 10;
        if (thirdX < dmdX + Wd)
            dmdX = thirdX - Wd - 10;
        dmdY = barY = my;
        textY = my + t0;
        break;
    case TopRight:
        dmdX = R - Wd - c;
        dmdY = barY = my;
        textY = my + t0;
        break;
    case BottomLeft:
    case BottomRight:
        dmdX = layoutType == BottomLeft ? L + c : R - Wd - c;
        dmdY = B - Hd - c - Fm;
        // A shown DMD has been raised by Fm, so the bar below its bottom edge falls into that
        // room.
        barY = shown ? dmdY : B - Hd - c;
        textY = B - Hd - c;
        if (shown)
            textY = toS32(float(B - Hd - c) - (multiScale() * 90.0f - float(G)));
        break;
    case Centred:
        dmdX = X;
        dmdY = barY = (H - Hd) / 2;
        textY = dmdY + t0;
        break;
    default: // 0, and 5-7 likewise
        dmdX = L + c;
        dmdY = barY = my;
        textY = my + t0;
        break;
    }
    if (shown)
        place(out, TableHudLayoutData::DotMatrixX, dmdX, dmdY);
    if (G >= 2)
        place(out, TableHudLayoutData::TextPlaneX, dmdX, textY);
    if (multiplayer && G > 0)
        place(out, TableHudLayoutData::MultiBarX, dmdX, barY + (shown ? Hd : 0));

    // The launch button where the table logic asked for it.
    Qv::s32 launchX, launchY;
    // Only left, top and bottom have their own case; the other positions use the right side.
    switch (launchButtonPos) {
    case OSBPosition_Bottom:
        launchX = W / 2;
        launchY = B - s;
        break;
    case OSBPosition_Top:
        launchX = W / 2;
        launchY = my + s;
        break;
    case OSBPosition_Left:
        launchX = L + s + 20;
        launchY = H / 2 + 10;
        break;
    default:
        launchX = R - s - 20;
        launchY = H / 2 + 10;
        break;
    }
    if (layoutType == BottomLeft || layoutType == BottomRight)
        launchY -= 20;
    place(out, TableHudLayoutData::LaunchButtonX, launchX, launchY);
}
