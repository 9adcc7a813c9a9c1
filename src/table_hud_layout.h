#pragma once
// The player's arrangement of the table screen, packed into the 16-bit word
// that the profile keeps, and the screen positions of the head-up display
// computed from it: the dot-matrix display (DMD), the camera and pause icons,
// the launch button and the multiplayer bar.
//
// The word: bits 0-2 layoutType, 3-4 dmdSize, 9 pipFixedViewport, 10-11
// counterSize, 12-13 pipMode, 14 notifyWindow; bits 5-8 and 15 are zero.
// The default word 0x6010 is layout 0, DMD size 2, picture-in-picture mode 2
// and the notification window on.
#include "base/qvtypes.h"

// The target of a table frame.
enum TableRenderTarget {
    TableRenderTarget_Screen = 0,      // the device screen
    TableRenderTarget_ScreenLeft = 1,  // its left half (split play)
    TableRenderTarget_ScreenRight = 2, // its right half
    TableRenderTarget_Fixed = 3,       // a fixed 854 x 480 frame
    TableRenderTarget_FixedLeft = 4,
    TableRenderTarget_FixedRight = 5,
};

// Where the table logic puts an on-screen button.
enum OSBPosition : Qv::s32 {
    OSBPosition_Default = 0,
    OSBPosition_Left = 1,
    OSBPosition_Right = 2,
    OSBPosition_Top = 3,
    OSBPosition_Bottom = 4,
    OSBPosition_Special1Default = 5,
};

// The launch button's position, as the in-game GUI last received it from the
// table logic.
extern OSBPosition launchButtonPos;

// 42 screen coordinates (origin top left, y down). The HUD reads these (x, y)
// pairs; the other words are unused and hold the hidden mark.
struct TableHudLayoutData {
    enum Word {
        DotMatrixX = 0,
        DotMatrixY = 1,
        MultiBarX = 9,
        MultiBarY = 10,
        TextPlaneX = 20, // the DMD text plane, scaled by multiScale
        TextPlaneY = 21,
        CameraIconX = 26,
        CameraIconY = 27,
        PauseIconX = 28,
        PauseIconY = 29,
        LaunchButtonX = 30,
        LaunchButtonY = 31,
        ThirdIconX = 32, // a touch area only, no node
        ThirdIconY = 33,
        Count = 42
    };
    // The bit pattern of the float -2.0: the element is hidden.
    static constexpr Qv::s32 hidden = -1073741824;

    Qv::s32 words[Count];
};

struct TableHudLayout {
    // Layout types (layoutType): the five the player cycles through, and the
    // centred one the HUD uses for the operator menu.
    enum {
        TopLeft = 0,
        TopCentre = 1,
        TopRight = 2,
        BottomLeft = 3,
        BottomRight = 4,
        Centred = -1,
    };
    // Screen units at a HUD scale of 1.0, by DMD size 0..3.
    static const Qv::s32 dotMatrixWidths[4];
    static const Qv::s32 dotMatrixHeights[4];
    // The word of a new profile.
    static constexpr Qv::u16 defaultWord = 0x6010;

    // Percentages of the frame's width and height; not part of the word.
    float safeFrameX = 0.0f;
    float safeFrameY = 0.0f;
    Qv::s32 layoutType = 0;
    Qv::s32 dmdSize = 0;     // 0 = no DMD
    Qv::s32 counterSize = 0; // kept in the word, read by nobody
    Qv::s32 pipMode = 0;     // 0 off, 1 guide only, 2 guide and effects, 3 permanent
    Qv::s32 pipFixedViewport = 0;
    Qv::s32 notifyWindow = 0;

    // Unpacks the word into the six word fields (the safe frames stay).
    void set(Qv::u16 word);
    // Packs the word fields, each cut to its bits.
    Qv::u16 get() const;
    // The DMD text plane's scale: the DMD width of dmdSize over 512.
    float multiScale() const;
    // The multiplayer bar's anchors stay where they are.
    void rotate(Qv::s32 x, Qv::s32 y, Qv::s32& xOut, Qv::s32& yOut) const;

    // The anchors of the HUD in the frame of the render target:
    // dmdVisible: the table scene shows its DMD; multiplayer: a multiplayer
    // meta game runs; gameType: the game's WYNMultiplayerMode (-1..4);
    // offset: the operator-menu layer is up (the DMD moves in by 100 units);
    // noShift: no room is made for the multiplayer rows. The edge-pad and
    // side flags, the counter mask and the edge-anchor mask change nothing
    // that is read. Layout types 5-7 are placed as type 0.
    void get(TableHudLayoutData& out, TableRenderTarget target, bool dmdVisible, bool edgePad, bool side,
             bool multiplayer, Qv::s32 gameType, Qv::s32 counterMask, bool offset, Qv::u8 edgeAnchorMask,
             bool noShift) const;
};
