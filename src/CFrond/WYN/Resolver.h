#pragma once
// Resolvers ("SemiAbstractResolver_", and the same as "AbstractResolver_";
// sizes 2 to 150): a coarser state machine over an animated toy.
//
// Every state i of the toy is one clip, which the resolver reads as a
// possibility: a move from the resolver state "possibility_<i>_START_state"
// to "possibility_<i>_END_state". Asked for a goal ("enterState"), the
// resolver finds the cheapest chain of possibilities (its route table,
// "specialSolution", made as "<name>_Solution" when none is given) and
// fires the first one to play ("goState"); each time the toy has arrived
// ("_stateReached", fed by a controller's "stateReached") it fires the next,
// until "stateReached" and "stateReady" report the goal. "noWay" tells that
// no chain leads there. "playClip" plays one possibility: the toy is first
// routed to its START, then "rewindState" asks for the clip. The resolver
// moves nothing itself: its possibility numbers are the toy's state numbers,
// so its signals fit a mechanics controller's "enterState", "rewind" and
// "rewind_withBlend".
//
// The resolver state of the toy is the END of the possibility the toy's
// state number names (-1 for a number no possibility has). Possibilities are
// read from 0 up to the first one whose START is unset or negative; one
// whose states are outside 0 .. 1023 is left out of the routes (one log
// line). It is a resource interface of its game mode ("Owner"), itself a
// resource, and a game mode in "PauserOwner" pauses and continues it too.
// Without "mechanics" it logs one line and does nothing.
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "base/dynamicarray.h"

class MechanicsBase;
class MechanicsBaseBase;
class Solution;

class SemiAbstractResolver_ : public StateHolder, public FRResourceInterfaceBase, public FRResource {
    FR_NODE(SemiAbstractResolver_, StateHolder);

    static constexpr int kMaxPossibilities = 150;
    static constexpr Qv::s64 kUnset = Qv::s64(-9223372036854775807LL - 1);

    // --- the processing and resource parts

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetFRTarget() override { return this; }
    FRTarget* GetProcessableTarget() override { return this; }
    void AutoDump() override { FRResource::AutoDump(); }
    // The owner (or the PauserOwner) continues: the routing step.
    void Continue() override;
    bool IsExclusive() override { return false; }

    // --- the state

    // The toy's player plays.
    virtual bool IsPlaying();
    // The resolver state of the toy; -1 when its state number names no
    // possibility.
    virtual int State();
    // The toy's state number.
    virtual int MechanicsState();
    // The seconds of the toy's clip of state i; 0.0 without one.
    virtual float ClipLength(int i);
    Qv::s32 GetState() override { return State(); }
    float GetStateF() override { return static_cast<float>(State()); }

    // --- what the route table uses

    Qv::s64 PossibilityStart(int i) const { return i >= 0 && i < kMaxPossibilities ? start_[i] : kUnset; }
    Qv::s64 PossibilityEnd(int i) const { return i >= 0 && i < kMaxPossibilities ? end_[i] : kUnset; }
    // Appends the possibility's entry to the edge list (negative states
    // stored as "none").
    void AddEdge(int start, int end);
    void ClearEdges() { m_edges.removeAll(); }
    int GetEdgeCount() const { return m_edges.getCount(); }
    // The START or END of edge i; -1 outside the list.
    int EdgeStart(int i) const;
    int EdgeEnd(int i) const;
    // Counts the possibilities, makes the route table when none is given and
    // builds it.
    void SetupSolution();
    // The routing step.
    void Check();

    // --- the lifecycle

    // Binds to the game mode of "Owner".
    void PreInitialize() override;
    void Initialize() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override;

    // --- slots

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnenterState(const Qv::s64& goalState);
    void On_stateReached();
    void OnplayClip(const Qv::s64& possibility);
    virtual void Oninstant_playClip_withBlend(const Qv::s64& possibility);

    static inline int s_stateReady = -1;
    static inline int s_stateReached = -1;
    static inline int s_goState = -1;
    static inline int s_rewindState = -1;
    static inline int s_rewindState_withBlend = -1;
    static inline int s_clipPlayed = -1;
    static inline int s_noWay = -1;

    // Properties, in their order (the possibilities interleaved).
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    FRResourceOwnerBase* Owner = nullptr;
    int goal = 0;
    int clip = 0;
    bool AutoOn = false;
    bool AutoOff = false;
    FRResourceOwnerBase* PauserOwner = nullptr;
    MechanicsBaseBase* mechanics = nullptr;
    Solution* specialSolution = nullptr;
    Qv::s64 start_[kMaxPossibilities];
    Qv::s64 end_[kMaxPossibilities];

private:
    MechanicsBase* Toy();
    // Edge i exists and names a move.
    bool IsPossibility(Qv::s64 i) const;
    // clip = the possibility; "noWay" (false) for one that is none.
    bool TakeClip(const Qv::s64& possibility);

    // START in the low 16 bits, END in the high 16 bits of each entry.
    Qv::DynamicArray<Qv::u32> m_edges;
};

// "AbstractResolver_": the same under a second name.
class AbstractResolver_ : public SemiAbstractResolver_ {
    FR_NODE(AbstractResolver_, SemiAbstractResolver_);
};
