/*
 * Moves a toy to a wanted state, or plays a wanted clip, by breaking the way there into single
 * possibilities, each an edge from a start state to an end state. The slots set goal and clip, and
 * Check compares them with where the toy stands and signals the next step. Each arrival comes back
 * through On_stateReached, which runs Check again until the goal is met. SetupSolution has to come
 * first, because State and Check read the edge list and the solution it prepares.
 */
#include "CFrond/WYN/Resolver.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/RouteFinder.h"
#include "animation_player.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

// A state in one half of an edge entry; "none" for a negative one.
Qv::u32 edgeHalf(int state)
{
    // Start goes in the low half and end in the high half: an edge from 3 to 5 is 0x00050003. A
    // negative state becomes 0xFFFF, which EdgeStart and EdgeEnd read back as -1 through their
    // signed 16-bit cast.
    return state < 0 ? 0xFFFFu : static_cast<Qv::u32>(state) & 0xFFFFu;
}

} // namespace

MechanicsBase* SemiAbstractResolver_::Toy()
{
    return MechanicsBase::Of(mechanics);
}

bool SemiAbstractResolver_::IsPlaying()
{
    MechanicsBase* toy = Toy();
    return toy && toy->IsPlaying();
}

int SemiAbstractResolver_::MechanicsState()
{
    MechanicsBase* toy = Toy();
    return toy ? toy->GetState() : -1;
}

int SemiAbstractResolver_::State()
{
    // The toy's own state is the index of a possibility, and the resolver's state is where that
    // one ends. If possibility 1 leads from 1 to 2, a toy in state 1 stands at 2. Without a toy
    // the -1 passes through as -1.
    return EdgeEnd(MechanicsState());
}

float SemiAbstractResolver_::ClipLength(int i)
{
    MechanicsBase* toy = Toy();
    return toy ? toy->ClipDuration(i) : 0.0f;
}

// ---------------------------------------------------------------------------
// The edge list

void SemiAbstractResolver_::AddEdge(int start, int end)
{
    m_edges.add(edgeHalf(start) | (edgeHalf(end) << 16));
}

int SemiAbstractResolver_::EdgeStart(int i) const
{
    if (i < 0 || i >= m_edges.getCount())
        return -1;
    return static_cast<Qv::s16>(m_edges[i] & 0xFFFFu);
}

int SemiAbstractResolver_::EdgeEnd(int i) const
{
    if (i < 0 || i >= m_edges.getCount())
        return -1;
    return static_cast<Qv::s16>(m_edges[i] >> 16);
}

bool SemiAbstractResolver_::IsPossibility(Qv::s64 i) const
{
    // The range is tested on the 64-bit value before the cast, since 4294967296 would otherwise
    // shrink to 0 and pass as the first possibility.
    return i >= 0 && i < m_edges.getCount() && EdgeStart(static_cast<int>(i)) >= 0;
}

void SemiAbstractResolver_::SetupSolution()
{
    const int size = m_MemberCount < kMaxPossibilities ? m_MemberCount : kMaxPossibilities;
    int count = 0;
    // The first negative start ends the list, so possibilities after a gap are not counted.
    while (count < size && start_[count] >= 0)
        ++count;
    // The tables hold every state a possibility enters, and no more.
    int last = 0;
    for (int i = 0; i < count; ++i) {
        const bool usable = RouteFinder::IsState(start_[i]) && RouteFinder::IsState(end_[i]);
        if (usable) {
            last = static_cast<int>(start_[i] > last ? start_[i] : last);
            last = static_cast<int>(end_[i] > last ? end_[i] : last);
        } else if (end_[i] != kUnset) {
            Qv::EmbeddedString<256> text;
            text.format("possibility %n names a state outside 0 to %n; it is left out", i, RouteFinder::kMaxState);
            LogElementProblem(*this, text);
        }
    }
    // A solution that is already set is reused. If none can be made the pointer stays null, and
    // Check answers a needed route with "noWay".
    if (!specialSolution) {
        Qv::EmbeddedString<256> name;
        name.format("%n_Solution", GetName().View());
        FRTarget* made = m_Engine->AddObject("Solution", name, name, true);
        if (made && made->IsInstanceOf("Solution"))
            specialSolution = static_cast<Solution*>(made);
    }
    // Emptied first so that a repeated setup does not add to the old edges.
    m_edges.removeAll();
    // States count from 0, so a highest state of 4 needs tables of 5.
    if (specialSolution)
        specialSolution->SetupSolution(*this, last + 1, count);
}

void SemiAbstractResolver_::Check()
{
    if (!Toy())
        return;
    // A clip can only be played from its start state, so while one is wanted that state is the
    // goal, whatever goal held before.
    if (clip >= 0)
        goal = EdgeStart(clip);
    const int s = State();
    if (s == goal) {
        // If the toy is still playing, nothing is sent now; its arrival runs Check again.
        if (clip >= 0 && !IsPlaying())
            EmitSignal(s_rewindState, Qv::s64(clip));
        return;
    }
    // Only one step is signalled at a time. With possibilities 0 (0 to 1) and 1 (1 to 2), a toy at
    // 0 with goal 2 gets "goState" 0, and after arriving at 1 it gets "goState" 1.
    const int p = s >= 0 && specialSolution ? specialSolution->GetSolution(s, goal) : -1;
    if (p < 0)
        EmitSignal(s_noWay);
    else
        EmitSignal(s_goState, Qv::s64(p));
}

// ---------------------------------------------------------------------------
// The lifecycle

void SemiAbstractResolver_::PreInitialize()
{
    // The owner is "Owner"; PauserOwner is a game mode too, but no owner.
    if (Owner)
        m_CachedOwner = Owner;
    InitializeResources();
    if (!Toy())
        LogElementProblem(*this, "no \"mechanics\" is set; it does nothing");
}

void SemiAbstractResolver_::Initialize()
{
    if (Toy())
        SetupSolution();
    // State reads the edges, so this must follow SetupSolution. The toy begins at its goal and
    // nothing is routed.
    goal = State();
    clip = -1;
    if (PauserOwner)
        PauserOwner->entries.add(FRResourceEntry{nullptr, this});
}

bool SemiAbstractResolver_::IsPropertySerializable(const FRPropertyDesc& property)
{
    MechanicsBase* toy = Toy();
    return IsHotseatSerializable(property, toy && toy->skipHotseat);
}

void SemiAbstractResolver_::Reset()
{
    clip = -1;
    MechanicsBase* toy = Toy();
    // Taken from the toy's initial state, so it does not matter where the toy stands at this
    // moment.
    goal = toy ? EdgeEnd(toy->GetInitialState()) : -1;
    ResetProcess();
}

void SemiAbstractResolver_::Continue()
{
    // Signals the next step again for a goal or clip that was still open.
    Check();
}

// ---------------------------------------------------------------------------
// Slots

void SemiAbstractResolver_::OnenterState(const Qv::s64& goalState)
{
    if (!Toy())
        return;
    const int s = State();
    if (s < 0) {
        // The toy stands where no possibility ends: nothing to route from.
        EmitSignal(s_noWay);
        return;
    }
    // A request for a state replaces a waiting clip; one refused above leaves the clip in place.
    clip = -1;
    if (s == goalState) {
        goal = s;
        if (!IsPlaying())
            EmitSignal(s_stateReady, Qv::s64(goal));
        return;
    }
    // The old goal shows whether a route was still open. If it equals s there was none, so Check
    // runs at once even while the toy plays.
    const int previous = goal;
    goal = static_cast<int>(goalState);
    // A step still playing routes on when it arrives.
    if (previous == s || !IsPlaying())
        Check();
}

void SemiAbstractResolver_::On_stateReached()
{
    if (!Toy())
        return;
    int played = -1;
    // The wanted clip itself has just finished. Check had set goal to the clip's start, so goal
    // moves to its end here for the arrival test to succeed.
    if (clip >= 0 && clip == MechanicsState()) {
        goal = State();
        played = clip;
    }
    const int s = State();
    // Worked out before Check and the signals, which may change goal.
    const bool arrived = s == goal;
    // Skipped after a finished clip: clip is still set, so Check would make its start the goal
    // again. Reaching the start of a waiting clip does run Check, which then sends "rewindState".
    if (played < 0 || !arrived)
        Check();
    if (played >= 0)
        EmitSignal(s_clipPlayed, Qv::s64(played));
    if (arrived) {
        EmitSignal(s_stateReached, Qv::s64(s));
        EmitSignal(s_stateReady, Qv::s64(s));
    }
}

bool SemiAbstractResolver_::TakeClip(const Qv::s64& possibility)
{
    if (!Toy())
        return false;
    // A refused possibility leaves the earlier clip and goal untouched.
    if (!IsPossibility(possibility)) {
        EmitSignal(s_noWay);
        return false;
    }
    clip = static_cast<int>(possibility);
    return true;
}

void SemiAbstractResolver_::OnplayClip(const Qv::s64& possibility)
{
    if (TakeClip(possibility))
        Check();
}

void SemiAbstractResolver_::Oninstant_playClip_withBlend(const Qv::s64& possibility)
{
    if (!TakeClip(possibility))
        return;
    // No route to the clip's start is sought, so Check is bypassed and goal is set straight to the
    // clip's end.
    goal = EdgeEnd(clip);
    EmitSignal(s_rewindState_withBlend, possibility);
}

#define FR_RESOLVER_SIZES() desc.SetMultiSizes(2, 4, 8, 16, 24, 32, 64, 128, 150)

FR_NODE_BEGIN(SemiAbstractResolver_, "SemiAbstractResolver_")
    FR_RESOLVER_SIZES();
    FR_INTERFACE(FRResource);
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_PROP(Owner, FRResourceOwnerPVP, nullptr, 2);
    FR_PROP_NAMED("Goal", goal, FRIntPVP, 0, 2);
    FR_PROP_NAMED("Clip", clip, FRIntPVP, 0, 2);
    FR_PROP(AutoOn, FRBoolPVP, false, 2);
    FR_PROP(AutoOff, FRBoolPVP, false, 2);
    FR_PROP(PauserOwner, FRResourceOwnerPVP, nullptr, 2);
    FR_PROP(mechanics, FRMechanicsBaseBasePVP, nullptr, 2);
    FR_PROP(specialSolution, FRSolutionPVP, nullptr, 0);
    // The start and end with the same number form one possibility, and that number is what the
    // signals carry.
    FR_PROP_FAMILY_FORMAT_FROM("possibility_START_state", "possibility_%n_START_state", 0, start_, FRInt64PVP,
                               kUnset, 0);
    FR_PROP_FAMILY_FORMAT_FROM("possibility_END_state", "possibility_%n_END_state", 0, end_, FRInt64PVP, kUnset, 0);
    FR_GROUP("possibility_START_state", "possibility_END_state");
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("enterState", OnenterState);
    FR_SLOT("_stateReached", On_stateReached);
    FR_SLOT("playClip", OnplayClip);
    FR_SLOT("instant_playClip_withBlend", Oninstant_playClip_withBlend);
    FR_SIGNAL(s_stateReady, "stateReady", "Qv::s64");
    FR_SIGNAL(s_stateReached, "stateReached", "Qv::s64");
    FR_SIGNAL(s_goState, "goState", "Qv::s64");
    FR_SIGNAL(s_rewindState, "rewindState", "Qv::s64");
    FR_SIGNAL(s_rewindState_withBlend, "rewindState_withBlend", "Qv::s64");
    FR_SIGNAL(s_clipPlayed, "clipPlayed", "Qv::s64");
    FR_SIGNAL(s_noWay, "noWay", "void");
FR_NODE_END()

FR_NODE_BEGIN(AbstractResolver_, "AbstractResolver_")
FR_NODE_END()
