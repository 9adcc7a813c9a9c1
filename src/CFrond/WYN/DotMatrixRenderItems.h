#pragma once
// The items of render-driven layers and the manual animation controller.
//
// DMING_Text ("DMING_Text") draws its message through the calling layer's
// TextAt at every render. Its message is a key of the host's string tables,
// looked up at initialisation and after a load; a clip width left unset (any
// negative value) runs from x to the display's right edge, and setX keeps
// it so. DMING_Animation ("DMING_Animation") draws its animation's current
// frame at its position. Both return to their properties as they stood
// after initialisation when the table resets.
//
// DotmatrixAnimationManualController ("DotmatrixAnimationManualController")
// lets the logic stop, restart at a frame, rewind, query and hold an
// animation; its "play" has no effect.
//
// Table data never stops the table: a position text that must be a whole
// number and is not reads as 0 (logged once); a missing font or animation
// makes the item draw nothing and its slots do nothing.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/DotMatrixRenderLayer.h"

class DotmatrixAnimation;
class FRFont;

class DMING_Text : public FRTarget {
    FR_NODE(DMING_Text, FRTarget);

    void Initialize() override;
    // The message looked up again; false.
    bool PostLoad() override;
    // The properties as they stood after initialisation.
    void Reset() override;

    void OnsetText(const FRUcs2& text);
    void OnsetX(const Qv::s64& value);
    void OnsetY(const Qv::s64& value);
    void OnsetBlink(const bool& on) { blink = on; }
    void OnsetRightXLimit(const Qv::s64& value) { RightXLimit = static_cast<Qv::s32>(static_cast<Qv::u32>(value)); }
    void OnsetScrollTime(const float& seconds) { scroll_time = seconds; }
    void Onrender(const PDMING& layer);

    FRUcs2 msg;
    FRFont* font = nullptr;
    float scroll_time = 1.0f;
    FRStr x;
    FRStr y;
    Qv::s64 clipWidth = Qv::s64(-9223372036854775807LL - 1);
    Qv::s64 clipHeight = 32;
    bool blink = false;
    Qv::s64 RightXLimit = 0;

    // clipWidth as it stood when initialisation began: negative, automatic.
    Qv::s64 automaticWidth = 0;
    RCOReference<DataBuffer> initialState;

private:
    // The host's text of the key, upper-cased for an all-caps font.
    void LookUp();
    bool integerLogged = false;
};

class DMING_Animation : public FRTarget {
    FR_NODE(DMING_Animation, FRTarget);

    void Initialize() override;
    void Reset() override;

    void OnsetX(const Qv::s64& value);
    void OnsetY(const Qv::s64& value);
    void Onplay();
    void Onstop();
    void Onrender(const PDMING& layer);

    DotmatrixAnimation* anim = nullptr;
    FRStr x;
    FRStr y;
    RCOReference<DataBuffer> initialState;
};

class DotmatrixAnimationManualController : public FRTarget {
    FR_NODE(DotmatrixAnimationManualController, FRTarget);

    void Initialize() override {}

    void Onplay() {}
    void Onstop();
    void OnisRolls();
    void OngetNumFrames();
    void OngetCurrFrameIdx();
    void OnplayAt(const Qv::s64& frame);
    void OnReset();
    void OnlockCurrentFrame();
    void OnlockFrame(const Qv::s64& frame);
    void OnunLockCurrentFrame();

    DotmatrixAnimation* anim = nullptr;

    static inline int s_rolls = -1;
    static inline int s_numFrames = -1;
    static inline int s_curFrameIdx = -1;
};
