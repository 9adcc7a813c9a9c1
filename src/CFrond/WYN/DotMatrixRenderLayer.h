#pragma once
// The render-driven dot-matrix layer ("DMING"): a layer without content of
// its own. Each time the controller's painting walk reaches it, it counts
// the paint, sets its blink phase (it changes every 10 paints: hidden on
// paints 1-9, shown on 10-19, ...) and emits "render" with itself (PDMING);
// the items connected to it draw during that call through TextAt,
// DrawTextXYClip and DrawAnimXY. It is always off after its initialisation
// and after a table reset ("setOn" shows it), and a reset brings back its
// saved properties as they stood at the end of its initialisation (its own
// record, kept in a buffer). The PDMING routers (DotMatrixRouters.h) hand one
// render on to several items or to a chosen one.
//
// Table data never stops the table: position texts have no length limit;
// a text that must be an integer and is not reads as 0 (logged once); a
// missing font or animation draws nothing; TextAt outside a render draws
// nothing.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotMatrixRouters.h"

class DMING;
class DotmatrixAnimation;
class FRFont;

// The render payload ("PDMING"): the painting layer, valid during the call.
typedef DMING* PDMING;

// A node's saved properties of every version written into a new buffer
// large enough for the record, and read back: what a table reset returns
// the render-driven objects to.
RCOReference<DataBuffer> SaveInitialState(FRTarget& node);
void LoadInitialState(FRTarget& node, const RCOReference<DataBuffer>& state);

class DMING_Interface : public DMInterfaceBase {
    FR_NODE(DMING_Interface, DMInterfaceBase);
};

class DMING : public DMING_Interface {
    FR_NODE(DMING, DMING_Interface);

    enum { kHiddenY = -9999999 };

    // Off, counter 0, phase shown, the priority, then the initial record.
    void Initialize() override;
    // The base's, then true.
    bool PostLoad() override;
    // The initial record read back, then PostLoad: off again.
    void Reset() override;
    // At type-check level 0 or below the priority is applied again.
    void DMInit(DotMatrix* dmd) override;
    // Counts the paint, sets the blink phase, emits "render"; stopProcess.
    bool Display(DotMatrix* dmd) override;

    void OnsetOn();
    void OnsetOff();
    void OnsetStopProcess(const bool& on) { stopProcess = on; }

    // The message in the font at the position texts (a number, or the words
    // L/R/C and U/T/D/B in either case), scrolling when it is as wide as the
    // clip or wider, else drawn (while the phase shows, with blink) clipped
    // to (x, y, clip width, clip height). Returns x + width + 1.
    Qv::s32 TextAt(const FRStr& xText, const FRStr& yText, const FRUcs2& message, FRFont* font, bool blink,
                   Qv::s32 clipWidth, Qv::s32 clipHeight, Qv::s32 rightXLimit, float scrollTime);
    // The message at the integer position, clipped to the rectangle.
    void DrawTextXYClip(const FRStr& xText, const FRStr& yText, const FRUcs2& message, FRFont* font, Qv::s32 clipX,
                        Qv::s32 clipY, Qv::s32 clipWidth, Qv::s32 clipHeight);
    // The animation's current frame at (x, y) on the whole display; whether
    // its movie plays.
    bool DrawAnimXY(DotmatrixAnimation* animation, Qv::s32 x, Qv::s32 y);
    // A position text as an integer; one that is not reads as 0 (logged
    // once per layer).
    Qv::s32 Integer(const FRStr& text);

    float StartTime = 0.0f;

    DotMatrix* currentDisplay = nullptr;
    bool blinkPhase = true;
    Qv::s32 paintCounter = 0;
    RCOReference<DataBuffer> initialState;
    // priorityDelta is not a saved property: kept apart for the reset.
    Qv::s64 initialPriorityDelta = 0;
    bool integerLogged = false;

    static inline int s_render = -1;
};

template<>
struct DMRouterTraits<PDMING> {
    static constexpr const char* kType = "PDMING";
    static constexpr const char* kReplicator = "ReplicatorDMING_Interface";
    static constexpr const char* kCase = "CaseDMING";
    static constexpr const char* kStateCase = "StateCaseDMING";
    static constexpr const char* kStateDiverter = "StateDiverterDMING";
    static constexpr const char* kGameModeSwitch = "GameModeSwitchDMING";
    enum { kReplicatorOutputs = 16, kCaseOutputs = 8, kStateCaseOutputs = 8 };

    static void Copy(PDMING& to, const PDMING& from) { to = from; }
};
