#pragma once
// The item kinds of the flow-control nodes that hold items (arrays, state
// arrays), conversions between the value kinds of the flow-control nodes that hold
// items of one kind and hand them out as another (arrays, the nodes that
// read arrays), and the log channel of the table logic.
//
// Texts read as numbers come from table data (logic files, stored states,
// strings set by the table's rules): a text that is not wholly a number never
// stops the program; it reads as 0, with one log line naming the node.
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/Flow/FlowCommon.h"
#include "base/log.h"
#include "base/qvtypes.h"

class FRTarget;
class FRTargetDesc;

// Text items: the null text (no item) and a set empty text (an item of no
// characters) are different values, so a set empty item is stored with the
// graph state and comes back as one.
class FRUcs2ItemPVP : public FRUcs2PVP {
public:
    FR_PVP_OVERLOADS(FRUcs2PVP);

    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRUcs2& value, unsigned version) override;
    int Compare(const FRUcs2& a, const FRUcs2& b) override;
};

// The empty item of each kind (the lowest integer, the lowest float, the
// null text), which is also the default of item properties, and the
// provider of those properties.
constexpr Qv::s64 kFREmptyInt = Qv::s64(-9223372036854775807LL - 1);
template<class T>
struct FRItemKind;
template<>
struct FRItemKind<Qv::s64> {
    typedef FRInt64PVP Provider;
    static Qv::s64 Empty() { return kFREmptyInt; }
};
template<>
struct FRItemKind<float> {
    typedef FRFloatPVP Provider;
    static float Empty() { return kFRLowestFloat; }
};
template<>
struct FRItemKind<FRUcs2> {
    typedef FRUcs2ItemPVP Provider;
    static FRUcs2 Empty() { return FRUcs2(); }
};

// The channel "logic" (under the root): table data the logic could not use.
extern Qv::Log log_logic;

// The text as an integer: C's strtol with base 0 (so "0x10" is 16 and "010"
// is 8), saturated to the 32-bit range. The empty text is 0; a text that is
// not wholly a number (or holds a character beyond ASCII) is 0 and logs a
// line naming the node.
Qv::s32 FRTextAsS32(const FRTarget& node, const Qv::PureUcs2& text);
// The text as a float (C's strtod, narrowed); 0 for the empty text and, with
// a log line, for a text that is not wholly a number.
float FRTextAsFloat(const FRTarget& node, const Qv::PureUcs2& text);

// A float plus 0.5, truncated toward zero (2.5 gives 3, -2.5 gives -2, -1.7
// gives -1), saturating to the signed 64-bit range; NaN gives 0. The lowest
// float, the empty float item, gives the lowest integer, the empty integer
// item.
Qv::s64 FRRoundHalfUp(float x);

// The decimal text of an integer ("-12") and the "%f" text of a float
// ("1.500000"), each in a string of its own (pooled, freed with it).
FRUcs2 FRIntText(Qv::s64 value);
FRUcs2 FRFloatText(float value);

// A copy of the text in a buffer of the destination's own, so that a stored
// item never borrows the memory of whoever sent it; a null text stays null
// and a set empty text stays a set empty text.
void FRCopyText(FRUcs2& destination, const FRUcs2& text);
// Whether a text was never set (or was set from nothing): the null text.
inline bool FRIsNullText(const FRUcs2& text)
{
    return text.GetStorage() == FRStorage_Empty;
}

// Gives the properties from index first to the end of the descriptor's list
// the snapshot versions min to max (both inclusive); for numbered families,
// which the declaration helper appends with every version.
void FRSetPropertyVersions(FRTargetDesc& desc, int first, unsigned minVersion, unsigned maxVersion);
