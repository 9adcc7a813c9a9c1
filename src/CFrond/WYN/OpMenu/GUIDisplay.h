#pragma once
// The drawing context of the operator menu's pages, built anew by the menu
// for each logic step: the menu (its font and its tick counter) and the
// blink state (true while blinking text is shown).
//
// TextAt places a text on the 128 by 32 display by a horizontal and a
// vertical position code. Horizontal: a number (the column), "L" (left), "R"
// (right, ending at column 126) or "C" (centred in 126 columns); vertical: a
// number (the row), "U" or "T" (top), "D" or "B" (bottom) or "C" (centred).
// Codes are case-insensitive; an unknown horizontal code counts as far left,
// an unknown vertical one puts the text above the display (nothing shows).
// Menu text is always drawn in capitals. A text too wide for its place
// scrolls to and fro with a period of 240 ticks instead (and never blinks).
#include <initializer_list>

#include "base/purestring.h"
#include "base/qvtypes.h"

class DotMatrixDevice;
class DotMatrixText;
class DotmatrixAnimation;
class FRUcs2;
class DotMatrixMovie;
class OperatorMenu;

namespace Qv {
class PureUcs2;
class FormatParameter_Ucs2;
} // namespace Qv

// Where TextAt puts a text of w by h dots.
struct MenuTextPlacement {
    // The text's dot position; nothing shows when the row is unknown.
    Qv::s32 x = 0;
    Qv::s32 y = 0;
    bool rowKnown = false;
    // Too wide: it scrolls, drawn at drawX.
    bool scrolls = false;
    Qv::s32 drawX = 0;
    // The clip rectangle's width (its height is the text's).
    Qv::s32 clipWidth = 0;
    // The column just right of the text plus a gap.
    Qv::s32 next = 0;
};

// The placement rules of TextAt. minLeft other than 0 is the lowest column
// of right-aligned and centred text; ticks is the menu's tick counter.
MenuTextPlacement PlaceMenuText(const Qv::PureString& horizontal, const Qv::PureString& vertical, Qv::s32 w,
                                Qv::s32 h, float minLeft, int ticks);

// A text as menus show it: cut to 1024 units, a to z in capitals (as the C
// library's toupper in the default locale), whatever the unit.
FRUcs2 MenuCapitals(const Qv::PureUcs2& text);
// TextAt's work on a device with a laid-out text: placed, and drawn unless
// the row is unknown, or it is a blinking text that fits while blinkShown is
// false. Without device or text nothing is drawn and the answer is that of
// an empty text.
int DrawMenuText(DotMatrixDevice* device, const DotMatrixText* laidOut, const Qv::PureString& horizontal,
                 const Qv::PureString& vertical, bool blinkText, bool blinkShown, float minLeft, int ticks);

// A page text made by a %n pattern, cut to GUIDisplay::kMaxText units.
FRUcs2 MenuFormat(const char* pattern, std::initializer_list<Qv::FormatParameter_Ucs2> params);

// DisaplyAnim's work: the movie's current frame (floor of its position,
// limited to its frames) at the display's top left, clipped to the display;
// whether the movie plays. Nothing is drawn, and false, without device,
// movie or frames.
bool DrawMenuFrame(DotMatrixDevice* device, const DotMatrixMovie* movie);

class GUIDisplay {
public:
    // Codes longer than this are unknown; texts are cut to kMaxText units.
    enum { kMaxCode = 16, kMaxText = 1024 };

    GUIDisplay(OperatorMenu* menu, bool blink) : menu(menu), blink(blink) {}

    // Draws the text on the table's display (blinking when blinkText is set
    // and it fits) and returns the column where a following text can start.
    // Without a menu, font or display nothing is drawn and the answer is
    // that of an empty text.
    int TextAt(const Qv::PureString& horizontal, const Qv::PureString& vertical, const Qv::PureUcs2& text,
               bool blinkText, float minLeft);
    // Draws the animation's current frame over the whole display; whether its
    // movie still plays (false for none or a movie without frames).
    bool DisaplyAnim(DotmatrixAnimation* animation);
    // Clears the table's display (pages do so at the start of Render).
    void Clear();

    OperatorMenu* menu;
    bool blink;
};
