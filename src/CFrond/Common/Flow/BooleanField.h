#pragma once
// Boolean fields: a row of up to 20 on/off members held in the bits of one
// integer, and two node types that work on any field through a reference.
//
//   - BooleanFieldBase: what the others read of a field, its length and
//     its members (nothing here).
//   - BooleanField: "Field" (member i is bit i) and "skipHotseat"; numbered
//     and indexed slots to set, clear, flip and ask for members, whole-row
//     operations (all on, all off, from an integer, rotations) and the
//     signals of each change; "allTurnedOn" / "allTurnedOff" when a check
//     finds all 32 bits of "Field" counting up to the member count, or none.
//     Sizes 1 .. 10, 12, 18, 20 (the first without a count).
//   - BooleanFieldPassiveInterface: reads members of its "field" out on its
//     own 18 "value" signals.
//   - SemiAutomaticCircularSwitchControllOverABooleanField: moves the
//     IntNumber "pointer" among the members of "filed" whose value is
//     "selectableValue": to the next, the previous or a random one.
// The controller and the interface do nothing while a reference they need
// names no node.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/Numbers.h"

class BooleanFieldBase : public FRTarget {
    FR_NODE(BooleanFieldBase, FRTarget);

    // The number of members.
    virtual int GetLength() { return 0; }
    // The member at the index.
    virtual bool GetAt(unsigned int index) { return false; }
};

// References to a boolean field (or a node of a derived class).
FR_OBJECT_PVP(FRObjectPVPBooleanFieldBase, BooleanFieldBase, "BooleanFieldBase");

class BooleanField : public BooleanFieldBase {
    FR_NODE(BooleanField, BooleanFieldBase);

    static constexpr int kMaxMembers = 20;

    int Field = 0;
    bool skipHotseat = false;

    // Indices of the first member of each numbered family, and the others.
    static inline int s_turnOnMember = -1;
    static inline int s_turnOffMember = -1;
    static inline int s_changedMember = -1;
    static inline int s_valueMember = -1;
    static inline int s_turnOn = -1;
    static inline int s_turnOff = -1;
    static inline int s_allTurnedOn = -1;
    static inline int s_allTurnedOff = -1;
    static inline int s_intValue = -1;

    int GetLength() override { return m_MemberCount; }
    bool GetAt(unsigned int index) override { return index < 32 && Bit(static_cast<int>(index)); }
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    // The members all off, without a signal.
    void Reset() override { Field = 0; }

    // Member index (below 20) to the value: nothing when it holds it
    // already; else the bit changes, numbered then plain "turnOn" or
    // "turnOff", numbered "changed", and with check the full check.
    void Set(int index, bool value, bool check);
    // "allTurnedOn" when the set bits among all 32 number the member count,
    // "allTurnedOff" when there are none.
    void FullCheck();

    // Numbered slots: number k acts on member k - 1.
    void OnsetOnMember(int number);
    void OnsetOffMember(int number);
    void OngetMember(int number);
    // Indexed slots: an index outside 0 .. member count - 1 does nothing.
    void OnsetOn(const Qv::s64& index);
    void OnsetOff(const Qv::s64& index);
    void Oninvert(const Qv::s64& index);
    void Onget(const Qv::s64& index);
    void OnsetAllOn() { OnsetAll(true); }
    void OnsetAllOff() { OnsetAll(false); }
    void OnsetAll(const bool& value);
    void OnshiftUp();
    void OnshiftDown();
    void OngetIntValue();
    void OnsetIntValue(const Qv::s64& value);

private:
    bool Bit(int index) const { return (static_cast<unsigned>(Field) >> index) & 1u; }
    bool InRange(Qv::s64 index) const { return index >= 0 && index < m_MemberCount; }
};

class BooleanFieldPassiveInterface : public FRTarget {
    FR_NODE(BooleanFieldPassiveInterface, FRTarget);

    static constexpr int kValues = 18;

    BooleanFieldBase* field = nullptr;
    // The index of "value1".
    static inline int s_value = -1;

    void Initialize() override {}
    // "value<index + 1>" with the member, for an index below the field's
    // length that has a "value" signal.
    void Onget(const Qv::s64& index);
};

class SemiAutomaticCircularSwitchControllOverABooleanField : public FRTarget {
    FR_NODE(SemiAutomaticCircularSwitchControllOverABooleanField, FRTarget);

    BooleanFieldBase* filed = nullptr;
    IntNumber* pointer = nullptr;
    bool selectableValue = false;
    // The selectable member indices, ascending; rebuilt at every slot call.
    Qv::DynamicArray<int> m_Selectable;

    static inline int s_cantStep = -1;
    static inline int s_allCasesClosed = -1;
    static inline int s_pointerValue = -1;

    void OnsetRandom();
    void OnsetDifferentRandom();
    void OnsetNext();
    void OnsetPrev();

private:
    // Rebuilds the selectable members; false (after "allCasesClosed" when
    // there are none, or at once without both references) when the slot
    // is to stop. One member: "cantStep" first.
    bool Collect();
    // The pointer to the member at the position, then "pointerValue".
    void SetPointer(Qv::s32 position);
};
