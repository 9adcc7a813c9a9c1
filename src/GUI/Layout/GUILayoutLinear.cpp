/*
 * Measures and places a row or column of children. OnMeasure first lets the children take what
 * they want along the main axis, and when that does not fit a limit it hands over to
 * MeasureObjectsLinear, which shares the axis out by weight. OnLayout reads the sizes those calls
 * left in the children, so a measure has to come before it. Both go through MainAxis for the axis
 * and share m_Busy, which stops a layout that contains itself. Bad settings are replaced where
 * they are read, and CheckConfiguration reports them from the raw values.
 */
#include "GUI/Layout/GUILayoutLinear.h"

#include <algorithm>
#include <cmath>

#include "base/embeddedstring.h"
#include "base/format.h"

#include "GUI/GUI.h"

namespace GUI {

RTI_DEFINE_CLASS_WITH(cGUILayoutLinear, tGUILayoutClassRTI)
void cGUILayoutLinear::InitClass(cClassRTIBase* rti, cGUILayoutLinear* p)
{
    rti->AddParent<cGUILayoutContainer>(p);
    rti->AddProperty(new tGUILayoutObjPtrRTIProperty<cGUILayoutParam>(
        Qv::PureString("Params"), cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Params)),
        cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Owned))));
    rti->AddProperty(RTIProperty("Orientation", RTI_MEMBER(p, m_Orientation)));
    rti->AddProperty(RTIProperty("VAlign", RTI_MEMBER(p, m_VAlign)));
    rti->AddProperty(RTIProperty("HAlign", RTI_MEMBER(p, m_HAlign)));
    rti->AddProperty(RTIProperty("Padding", RTI_MEMBER(p, m_Padding)));
    rti->AddProperty(RTIProperty("FillParent", RTI_MEMBER(p, m_FillParent)));
}

namespace {

// Saturates instead of wrapping, which is why the sums are built in 64 bits first: 2147483647 + 10
// stays 2147483647.
Qv::s32 Clamp32(Qv::s64 v) { return static_cast<Qv::s32>(std::clamp<Qv::s64>(v, INT32_MIN, INT32_MAX)); }

// A child's weight as shared out: the default without parameters; one that
// is no usable number (negative, infinite, not a number) counts as 0.
double WeightOf(const cGUILayoutObjectInterface* child)
{
    const cGUILayoutParam* params = child->GetParams();
    const float w = params ? params->m_Weight : cGUILayoutParam::DefaultWeight;
    return std::isfinite(w) && w > 0.0f ? static_cast<double>(w) : 0.0;
}

// One line naming the layout.
template<class... Args>
void Warn(const Qv::PureString& name, const char* pattern, const Args&... args)
{
    Qv::EmbeddedString<256> text;
    // A pattern without arguments goes through set, so format is instantiated with at least one
    // argument.
    if constexpr (sizeof...(Args) == 0)
        text.set(Qv::PureString(pattern));
    else
        text.format(Qv::PureString(pattern), args...);
    log_gui.log_(Qv::LogWarning, "GUI layout %n: %n", name, text.view());
}

// A plain range test, which holds as long as the eAlign values run from 0 to 3 without a gap.
bool ValidAlign(int value) { return value >= cGUILayoutLinear::eAlign_Start && value <= cGUILayoutLinear::eAlign_End; }

// Guards a layout against measuring or placing itself inside itself.
class BusyScope {
public:
    // m_Entered has to take the old state before the body sets the flag. An inner scope finds the
    // flag set and reports that it did not enter.
    explicit BusyScope(bool& busy) : m_Busy(busy), m_Entered(!busy) { m_Busy = true; }
    ~BusyScope()
    {
        // Only the scope that set the flag clears it. If an inner scope did so on its way out, the
        // outer call would lose its guard halfway through its children.
        if (m_Entered)
            m_Busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool Entered() const { return m_Entered; }

private:
    bool& m_Busy;
    bool m_Entered;
};

} // namespace

// Gives the index used for sizes, positions and Measured: 0 horizontal, 1 vertical. Anything but
// eVertical counts as horizontal, so the result is usable as an index whatever the setting holds.
int cGUILayoutLinear::MainAxis() const { return m_Orientation == eVertical ? 1 : 0; }

int cGUILayoutLinear::MainAlign() const
{
    const int align = MainAxis() == 0 ? m_HAlign : m_VAlign;
    return ValidAlign(align) ? align : eAlign_Start;
}

// Spreading needs neighbours along the axis, so across it counts as a start alignment: with
// Orientation 0 and VAlign 2, the children stand at the top edge of the row.
int cGUILayoutLinear::CrossAlign() const
{
    const int align = MainAxis() == 0 ? m_VAlign : m_HAlign;
    return ValidAlign(align) && align != eAlign_Spread ? align : eAlign_Start;
}

void cGUILayoutLinear::CheckConfiguration()
{
    // The early return skips the base class's check at the end as well.
    if (m_Checked)
        return;
    const Qv::PureString name = m_Name.isEmpty() ? Qv::PureString("(unnamed)") : Qv::PureString(m_Name);
    if (m_Orientation != eHorizontal && m_Orientation != eVertical)
        Warn(name, "Orientation %n is none of 0 and 1, 0 is used",
                     Qv::fs32(m_Orientation));
    const char* mainKey = MainAxis() == 0 ? "HAlign" : "VAlign";
    const char* crossKey = MainAxis() == 0 ? "VAlign" : "HAlign";
    // Read straight from the members: MainAlign and CrossAlign have already replaced a bad value,
    // so there would be nothing left to report.
    const int main = MainAxis() == 0 ? m_HAlign : m_VAlign;
    const int cross = MainAxis() == 0 ? m_VAlign : m_HAlign;
    if (!ValidAlign(main))
        Warn(name, "%n %n is none of 0 to 3, 0 is used", mainKey,
                     Qv::fs32(main));
    if (!ValidAlign(cross) || cross == eAlign_Spread)
        Warn(name, "%n %n is none of 0, 1 and 3 across, 0 is used", crossKey,
                     Qv::fs32(cross));
    int count = 0, withoutParams = 0, badWeights = 0;
    double total = 0.0;
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i) {
        const cGUILayoutObjectInterface* child = m_Objects[i];
        if (!child)
            continue;
        ++count;
        const cGUILayoutParam* params = child->GetParams();
        withoutParams += params ? 0 : 1;
        // A weight of exactly 0 is a valid setting and is not counted; a NaN fails isfinite and
        // is.
        badWeights += params && !(std::isfinite(params->m_Weight) && params->m_Weight >= 0.0f) ? 1 : 0;
        total += WeightOf(child);
    }
    if (withoutParams > 0)
        Warn(name, "%n children without Params take the weight 1",
                     Qv::fs32(withoutParams));
    if (badWeights > 0)
        log_gui.log_(Qv::LogWarning, "GUI layout %n: %n children with a Weight below 0 or no number count as 0",
                     name, Qv::fs32(badWeights));
    // WeightOf gives nothing below 0, so the total is 0 only when every child weighs 0.
    if (count > 0 && total <= 0.0)
        Warn(name, "the total Weight is 0, the children share equally");
    if (count > MaxDistributed)
        Warn(name, "%n children, those beyond %n get no space when shared",
                     Qv::fs32(count), Qv::fs32(MaxDistributed));
    cGUILayoutContainer::CheckConfiguration();
}

void cGUILayoutLinear::OnMeasure(const sGUILayoutMeasureParam& param)
{
    BusyScope busy(m_Busy);
    // A nested call on the same layout reports 0 by 0, which ends the recursion and adds nothing
    // to the outer measurement.
    if (!busy.Entered()) {
        m_MeasuredWidth = m_MeasuredHeight = 0;
        return;
    }
    const int o = MainAxis();
    const int c = 1 - o;
    sGUILayoutMeasureParam childParam = param;
    // Freed on the main axis only; across it, the children keep the caller's limit.
    childParam.m_Axis[o].m_Mode = sGUILayoutMeasureParam::eMode_Unconstrained;
    sGUILayoutSize largest, sum;
    MeasureObjects(childParam, largest, sum);
    int n = 0;
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i)
        n += m_Objects[i] ? 1 : 0;
    // Padding lies between neighbours, and null entries have none: three children of 200 together
    // with padding 5 need 200 + 5 * 2 = 210. The max keeps an empty layout from counting minus one
    // gap.
    const Qv::s32 content = Clamp32(static_cast<Qv::s64>(sum[o]) + static_cast<Qv::s64>(m_Padding) * std::max(n - 1, 0));
    const Qv::s32 d = param.m_Axis[o].m_Size;
    Qv::s32 size = content;
    switch (param.m_Axis[o].m_Mode) {
    case sGUILayoutMeasureParam::eMode_Exact:
        // Equal sizes go through the sharing here, while the at-most case below keeps the free
        // measurement when the content just fits.
        if (content >= d) {
            MeasureObjectsLinear(param, o, d);
            return;
        }
        size = d;
        break;
    case sGUILayoutMeasureParam::eMode_AtMost:
        if (content > d) {
            MeasureObjectsLinear(param, o, d);
            return;
        }
        size = m_FillParent ? d : content;
        break;
    default: // unconstrained, and any mode outside the table
        // Here d is a lower bound when filling, not a limit: with d 100, content of 80 gives 100
        // and content of 120 stays 120.
        size = m_FillParent ? std::max(content, d) : content;
        break;
    }
    Measured(o) = size;
    Measured(c) = largest[c];
}

// Works in passes until one passes without a child leaving; as each further pass needs a child to
// leave, there is an end. Example: d 100, no padding, two children of weight 1 that want 70 and
// 30. Both are offered 50, the second takes 30 and leaves, and the next pass offers the first the
// remaining 70.
void cGUILayoutLinear::MeasureObjectsLinear(const sGUILayoutMeasureParam& param, int o, Qv::s32 d)
{
    const int c = 1 - o;
    cGUILayoutObjectInterface* list[MaxDistributed];
    double weights[MaxDistributed];
    int listed = 0, n = 0;
    double total = 0.0;
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i) {
        cGUILayoutObjectInterface* child = m_Objects[i];
        if (!child)
            continue;
        // Counts the children beyond the limit too, since OnLayout puts padding around them as
        // well.
        ++n;
        if (listed < MaxDistributed) {
            list[listed] = child;
            weights[listed] = WeightOf(child);
            total += weights[listed];
            ++listed;
        } else {
            // Beyond what is shared out: no space on the main axis.
            sGUILayoutMeasureParam none = param;
            none.m_Axis[o].m_Mode = sGUILayoutMeasureParam::eMode_AtMost;
            none.m_Axis[o].m_Size = 0;
            child->OnMeasure(none);
            // Forced to 0 even if the child measured more, because OnLayout adds up these values.
            child->Measured(o) = 0;
        }
    }
    // Can be negative when the padding alone exceeds d; the clamp below then makes the shares 0.
    double available = static_cast<double>(d) - static_cast<double>(m_Padding) * std::max(n - 1, 0);
    bool left = true;
    while (left && listed > 0) {
        left = false;
        // Frozen for the pass, so that a child leaving early does not change the share offered to
        // those after it. What it frees is handed out in the next pass.
        const double passAvailable = available;
        const double passTotal = total;
        const int passCount = listed;
        for (int i = 0; i < listed;) {
            cGUILayoutObjectInterface* child = list[i];
            // With 200 available, weights 1 and 3 get 50 and 150; with a total weight of 0, two
            // children get 100 each.
            const double wanted = passTotal > 0.0 ? weights[i] * passAvailable / passTotal : passAvailable / passCount;
            // The cast cuts fractions off, so the shares do not add up to more than is available:
            // 100 among three equal children is 33 each, and 1 stays unused.
            const Qv::s32 share = static_cast<Qv::s32>(std::clamp(wanted, 0.0, static_cast<double>(INT32_MAX)));
            sGUILayoutMeasureParam childParam = param;
            childParam.m_Axis[o].m_Mode = sGUILayoutMeasureParam::eMode_AtMost;
            childParam.m_Axis[o].m_Size = share;
            child->OnMeasure(childParam);
            if (child->Measured(o) < share) {
                // It keeps its size and leaves the sharing.
                total -= weights[i];
                available -= child->Measured(o);
                // Closes the gap in both arrays so that child and weight stay paired. The index
                // does not advance, as the next child now stands at i.
                for (int k = i + 1; k < listed; ++k) {
                    list[k - 1] = list[k];
                    weights[k - 1] = weights[k];
                }
                --listed;
                left = true;
                continue;
            }
            ++i;
        }
    }
    // Runs over m_Objects and not list, which by now has lost the children that left the sharing.
    Qv::s32 cross = 0;
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i) {
        if (m_Objects[i])
            cross = std::max(cross, m_Objects[i]->Measured(c));
    }
    Measured(o) = d;
    Measured(c) = cross;
}

void cGUILayoutLinear::OnLayout(const sGUILayoutRefPosition& position, const sGUILayoutSize& size)
{
    BusyScope busy(m_Busy);
    if (!busy.Entered())
        return;
    const int o = MainAxis();
    const int c = 1 - o;
    int n = 0;
    Qv::s64 sum = 0;
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i) {
        if (m_Objects[i]) {
            ++n;
            sum += m_Objects[i]->Measured(o);
        }
    }
    // Besides having nothing to place, an empty layout would make the n - 1 below negative.
    if (n == 0)
        return;
    const Qv::s64 padding = static_cast<Qv::s64>(m_Padding) * (n - 1);
    Qv::s64 offset = 0;
    // What is still to be handed out as gaps. By default it is the whole padding, so the loop's
    // division gives m_Padding each time.
    Qv::s64 budget = padding;
    switch (MainAlign()) {
    case eAlign_Centre:
        // Size 100, children 60 and padding 10 start at 15. Content larger than the size gives a
        // negative offset and sticks out on both sides.
        offset = (size[o] - (sum + padding)) / 2;
        break;
    case eAlign_Spread:
        // A single child has no gap to widen: the free space goes in front of it and it stands at
        // the end.
        if (n == 1) {
            offset = size[o] - sum;
            budget = 0;
        } else {
            // The free space replaces m_Padding. It is negative when the children are larger than
            // the size, and they then overlap.
            budget = size[o] - sum;
        }
        break;
    case eAlign_End:
        offset = size[o] - (sum + padding);
        break;
    default:
        break;
    }
    const int crossAlign = CrossAlign();
    int remaining = n;
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i) {
        cGUILayoutObjectInterface* child = m_Objects[i];
        if (!child)
            continue;
        sGUILayoutRefPosition at = position;
        at[o] = Clamp32(position[o] + offset);
        Qv::s64 across = 0;
        if (crossAlign == eAlign_Centre)
            across = (static_cast<Qv::s64>(size[c]) - child->Measured(c)) / 2;
        else if (crossAlign == eAlign_End)
            across = static_cast<Qv::s64>(size[c]) - child->Measured(c);
        at[c] = Clamp32(position[c] + across);
        // The child gets its own measured size, so it is aligned across the axis but not
        // stretched.
        child->OnLayout(at, child->GetMeasuredSize());
        // Dividing what is left anew spreads the rounding: 41 over the two gaps of three children
        // gives 20, then 21. After the last gap the budget is 0.
        const Qv::s64 gap = remaining >= 3 ? budget / (remaining - 1) : budget;
        offset += child->Measured(o) + gap;
        budget -= gap;
        --remaining;
    }
}

// The row refers to its parameter block by a raw pointer, and DestroyOwnedRow is the counterpart
// that deletes both.
cGUILayoutLinear* cGUILayoutLinear::MakeOwnedRow(Qv::s8 hAlign, Qv::s8 padding)
{
    auto* row = new cGUILayoutLinear();
    auto* params = new cGUILayoutParam();
    params->m_Weight = 1.0f;
    row->m_Params = params;
    row->m_Orientation = eHorizontal;
    row->m_VAlign = eAlign_Centre;
    row->m_HAlign = hAlign;
    row->m_Padding = padding;
    row->m_FillParent = true;
    return row;
}

void cGUILayoutLinear::DestroyOwnedRow(cGUILayoutLinear* row)
{
    // The test guards the read of m_Params; deleting a null row would do nothing anyway.
    if (row)
        delete row->m_Params;
    delete row;
}

} // namespace GUI
