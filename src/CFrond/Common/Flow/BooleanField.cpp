/*
 * Changes, reads and announces a row of on/off members packed into the bits of one integer, and
 * lets two more node types work on such a row through a base-class reference. Slots that change
 * members check the number or index and then go through Set, which writes the bit before it emits
 * anything, so handlers already read the new value. Single-member slots let Set run the full
 * check; whole-row slots hold it back to their last step. The passive interface and the controller
 * use only GetLength and GetAt, and the controller rebuilds its candidate list at every slot call
 * before moving the pointer.
 */
#include "CFrond/Common/Flow/BooleanField.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRUtil.h"

FR_NODE_BEGIN(BooleanFieldBase, "BooleanFieldBase")
FR_NODE_END()

// ---------------------------------------------------------------------------
// BooleanField

bool BooleanField::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

void BooleanField::Set(int index, bool value, bool check)
{
    // This return skips the full check too, so turning on a member of a row that is already full
    // does not repeat "allTurnedOn". The index is not checked here; callers must keep it in range.
    if (Bit(index) == value)
        return;
    const unsigned bit = 1u << index;
    // The bit work is done unsigned and cast back. With Field 5 (members 0 and 2), turning member
    // 1 on gives 5 | 2 = 7, and turning member 0 off gives 5 & ~1 = 4.
    Field = static_cast<int>(value ? static_cast<unsigned>(Field) | bit : static_cast<unsigned>(Field) & ~bit);
    const Qv::s64 position = index;
    if (value) {
        EmitSignal(s_turnOnMember + index);
        EmitSignal(s_turnOn, position);
    } else {
        EmitSignal(s_turnOffMember + index);
        EmitSignal(s_turnOff, position);
    }
    // Carries this call's value, not a fresh read: if a "turnOn" handler has already flipped the
    // member back, the nested "changed" comes first and this one follows with the older value.
    EmitSignal(s_changedMember + index, value);
    if (check)
        FullCheck();
}

void BooleanField::FullCheck()
{
    // Counted once for both tests, so a handler of "allTurnedOn" that clears the row does not
    // affect the second. Bits above the member count are counted as well: four members with Field
    // 31 give 5, which is not "all on".
    const int on = GetBitNum(Field);
    if (on == m_MemberCount)
        EmitSignal(s_allTurnedOn);
    if (on == 0)
        EmitSignal(s_allTurnedOff);
}

void BooleanField::OnsetOnMember(int number)
{
    if (InRange(number - 1))
        Set(number - 1, true, true);
}

void BooleanField::OnsetOffMember(int number)
{
    if (InRange(number - 1))
        Set(number - 1, false, true);
}

void BooleanField::OngetMember(int number)
{
    const Qv::s64 index = number - 1;
    Onget(index);
}

void BooleanField::OnsetOn(const Qv::s64& index)
{
    // The range test works on the 64-bit index before it is narrowed; otherwise 4294967296 would
    // turn into member 0.
    if (InRange(index))
        Set(static_cast<int>(index), true, true);
}

void BooleanField::OnsetOff(const Qv::s64& index)
{
    if (InRange(index))
        Set(static_cast<int>(index), false, true);
}

void BooleanField::Oninvert(const Qv::s64& index)
{
    if (InRange(index))
        Set(static_cast<int>(index), !Bit(static_cast<int>(index)), true);
}

void BooleanField::Onget(const Qv::s64& index)
{
    if (!InRange(index))
        return;
    const int i = static_cast<int>(index);
    const bool value = Bit(i);
    EmitSignal(s_valueMember + i, value);
}

void BooleanField::OnsetAll(const bool& value)
{
    if (m_MemberCount == 0)
        return;
    // Handlers run inside the loop while value is only a reference, so the copy keeps one value
    // for the whole row.
    const bool v = value;
    const int before = Field;
    for (int i = 0; i < m_MemberCount; ++i)
        Set(i, v, false);
    // The check depends on the row's net change. Setting an already full row on again emits
    // nothing at all.
    if (Field != before)
        FullCheck();
}

// Members move one place up; the top one wraps to member 0. Handlers see the
// row half shifted; only the wrapping step may run the check.
void BooleanField::OnshiftUp()
{
    const int n = m_MemberCount;
    if (n == 0)
        return;
    const bool top = Bit(n - 1);
    // Runs from the top down so that each source bit is read before it is overwritten; the top was
    // saved above for the same reason. Four members 1001 (member 0 rightmost) become 0011.
    for (int i = n - 1; i >= 1; --i)
        Set(i, Bit(i - 1), false);
    Set(0, top, true);
}

void BooleanField::OnshiftDown()
{
    const int n = m_MemberCount;
    if (n == 0)
        return;
    const bool bottom = Bit(0);
    // Runs upwards, the mirror of shiftUp: member i + 1 must still hold its old value when member
    // i takes it. Four members 0011 become 1001.
    for (int i = 0; i <= n - 2; ++i)
        Set(i, Bit(i + 1), false);
    Set(n - 1, bottom, true);
}

void BooleanField::OngetIntValue()
{
    // The whole integer goes out, including bits above the member count, and it is negative when
    // bit 31 is set.
    const Qv::s64 value = Field;
    EmitSignal(s_intValue, value);
}

void BooleanField::OnsetIntValue(const Qv::s64& value)
{
    const Qv::u32 bits = static_cast<Qv::u32>(static_cast<Qv::u64>(value));
    // Only bits below the member count are taken over; higher bits of Field stay as they were.
    // With four members, 21 (binary 10101) turns on members 0 and 2 and its bit 4 is ignored.
    for (int i = 0; i < m_MemberCount; ++i)
        Set(i, (bits >> i) & 1u, false);
    // Runs even when no member changed, unlike in OnsetAll, so sending the same integer again
    // repeats "allTurnedOn" or "allTurnedOff".
    FullCheck();
}

FR_NODE_BEGIN(BooleanField, "BooleanField")
    desc.SetMultiSizes(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 20);
    FR_PROP(Field, FRIntPVP, 0, 2);
    FR_PROP(skipHotseat, FRBoolPVP, false, 2);
    FR_SLOT_FAMILY("setOn", kMaxMembers, OnsetOnMember);
    FR_SLOT_FAMILY("setOff", kMaxMembers, OnsetOffMember);
    FR_SLOT_FAMILY("get", kMaxMembers, OngetMember);
    FR_SLOT("setAllOn", OnsetAllOn);
    FR_SLOT("setAllOff", OnsetAllOff);
    FR_SLOT("setAll", OnsetAll);
    FR_SLOT("shiftUp", OnshiftUp);
    FR_SLOT("shiftDown", OnshiftDown);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("invert", Oninvert);
    FR_SLOT("get", Onget);
    FR_SLOT("getIntValue", OngetIntValue);
    FR_SLOT("setIntValue", OnsetIntValue);
    // Set and Onget reach these signals as the family's first index plus the member index, so each
    // family must cover all kMaxMembers places.
    FR_SIGNAL_FAMILY(s_turnOnMember, "turnOn", kMaxMembers, "void");
    FR_SIGNAL_FAMILY(s_turnOffMember, "turnOff", kMaxMembers, "void");
    FR_SIGNAL_FAMILY(s_changedMember, "changed", kMaxMembers, "bool");
    FR_SIGNAL_FAMILY(s_valueMember, "value", kMaxMembers, "bool");
    FR_SIGNAL(s_turnOn, "turnOn", "Qv::s64");
    FR_SIGNAL(s_turnOff, "turnOff", "Qv::s64");
    FR_SIGNAL(s_allTurnedOn, "allTurnedOn", "void");
    FR_SIGNAL(s_allTurnedOff, "allTurnedOff", "void");
    FR_SIGNAL(s_intValue, "intValue", "Qv::s64");
FR_NODE_END()

// ---------------------------------------------------------------------------
// BooleanFieldPassiveInterface

void BooleanFieldPassiveInterface::Onget(const Qv::s64& index)
{
    // Two upper limits apply: a field of 20 members has indices 18 and 19, but there are only 18
    // "value" signals, so those two are dropped.
    if (!field || index < 0 || index >= field->GetLength() || index >= kValues)
        return;
    const bool value = field->GetAt(static_cast<unsigned int>(index));
    EmitSignal(s_value + static_cast<int>(index), value);
}

FR_NODE_BEGIN(BooleanFieldPassiveInterface, "BooleanFieldPassiveInterface")
    desc.SetMultiSizes(2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 20);
    FR_PROP(field, FRObjectPVPBooleanFieldBase, nullptr, 2);
    FR_SLOT("get", Onget);
    FR_SIGNAL_FAMILY(s_value, "value", kValues, "bool");
FR_NODE_END()

// ---------------------------------------------------------------------------
// SemiAutomaticCircularSwitchControllOverABooleanField

bool SemiAutomaticCircularSwitchControllOverABooleanField::Collect()
{
    if (!filed || !pointer)
        return false;
    m_Selectable.removeAll();
    const int length = filed->GetLength();
    for (int i = 0; i < length; ++i) {
        if (filed->GetAt(static_cast<unsigned int>(i)) == selectableValue)
            m_Selectable.add(i);
    }
    if (m_Selectable.getCount() == 0) {
        EmitSignal(s_allCasesClosed);
        return false;
    }
    // Only a notice: the result is still true, so the calling slot goes on and sets the pointer to
    // the single candidate.
    if (m_Selectable.getCount() == 1)
        EmitSignal(s_cantStep);
    return true;
}

void SemiAutomaticCircularSwitchControllOverABooleanField::SetPointer(Qv::s32 position)
{
    const Qv::s64 member = m_Selectable[position];
    // The local keeps one node for both the call and the read after it, even if a handler run by
    // Onset points the property elsewhere. The signal reports what the number then holds, not the
    // member asked for.
    IntNumber* number = pointer;
    number->Onset(member);
    EmitSignal(s_pointerValue, number->value);
}

void SemiAutomaticCircularSwitchControllOverABooleanField::OnsetRandom()
{
    if (!Collect())
        return;
    // Collect returned true, so there is at least one candidate and the subtraction cannot wrap.
    const Qv::u32 last = static_cast<Qv::u32>(m_Selectable.getCount() - 1);
    SetPointer(static_cast<Qv::s32>(m_Engine->GetRandom().getU32(last)));
}

void SemiAutomaticCircularSwitchControllOverABooleanField::OnsetDifferentRandom()
{
    if (!Collect())
        return;
    // With a single candidate that the pointer already holds, the redraw loop below would never
    // end.
    if (m_Selectable.getCount() == 1) {
        SetPointer(0);
        return;
    }
    // The members are distinct, so at most one position holds the pointer's
    // value and some draw always differs.
    const Qv::u32 last = static_cast<Qv::u32>(m_Selectable.getCount() - 1);
    const Qv::s64 current = pointer->value;
    Qv::s32 position;
    do
        position = static_cast<Qv::s32>(m_Engine->GetRandom().getU32(last));
    while (m_Selectable[position] == current);
    SetPointer(position);
}

// The pointer's value as the steps compare it: its low 32 bits, signed.
static int frPointerPosition(const IntNumber& number)
{
    return static_cast<Qv::s32>(static_cast<Qv::u32>(static_cast<Qv::u64>(number.value)));
}

void SemiAutomaticCircularSwitchControllOverABooleanField::OnsetNext()
{
    if (!Collect())
        return;
    const int current = frPointerPosition(*pointer);
    // Position 0 is the wrap-around, kept when no candidate lies above the pointer. With
    // candidates 1, 4, 6, a pointer of 4 moves to 6, 6 wraps to 1, and 5, itself no candidate,
    // moves to 6.
    Qv::s32 position = 0;
    for (Qv::s32 p = 0; p < m_Selectable.getCount(); ++p) {
        if (m_Selectable[p] > current) {
            position = p;
            break;
        }
    }
    SetPointer(position);
}

void SemiAutomaticCircularSwitchControllOverABooleanField::OnsetPrev()
{
    if (!Collect())
        return;
    const int current = frPointerPosition(*pointer);
    // Starts at the last candidate as the wrap-around. With candidates 1, 4, 6, a pointer of 5
    // moves to 4 and 1 wraps to 6.
    Qv::s32 position = m_Selectable.getCount() - 1;
    for (Qv::s32 p = m_Selectable.getCount() - 1; p >= 0; --p) {
        if (m_Selectable[p] < current) {
            position = p;
            break;
        }
    }
    SetPointer(position);
}

FR_NODE_BEGIN(SemiAutomaticCircularSwitchControllOverABooleanField,
              "SemiAutomaticCircularSwitchControllOverABooleanField")
    FR_PROP(filed, FRObjectPVPBooleanFieldBase, nullptr, 2);
    FR_PROP(pointer, FRObjectPVPIntNumber, nullptr, 2);
    FR_PROP(selectableValue, FRBoolPVP, false, 2);
    FR_SLOT("setRandom", OnsetRandom);
    FR_SLOT("setDifferentRandom", OnsetDifferentRandom);
    FR_SLOT("setNext", OnsetNext);
    FR_SLOT("setPrev", OnsetPrev);
    FR_SIGNAL(s_cantStep, "cantStep", "void");
    FR_SIGNAL(s_allCasesClosed, "allCasesClosed", "void");
    FR_SIGNAL(s_pointerValue, "pointerValue", "Qv::s64");
FR_NODE_END()
