/*
 * Runs a toy's numbered states as clips of one animation player. Two tables, built once from the
 * player's animation, lead from state to clip and back, so the player has to be looked up before
 * the first query. EnterState, PlayClip, GotoState, GotoBegin and SeekPercent set the state or the
 * time shown; AnimFinished then compares the state's clip with the one last played and starts the
 * missing clip or switches processing off.
 */
#include "CFrond/WYN/Mechanics.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRAnimationPVP.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "animation_player.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

// Blends closer to 0 seconds than this count as none (or, negative, as the
// toy's own blend time).
constexpr float kBlendEpsilon = 0.0001f;

// The player for an element's animation, of a ball's model when the index
// is 0 or more.
AnimationPlayer* playerFor(FRTarget& element, const FRStr& animation, Qv::s64 ball)
{
    if (ball >= 0)
        return ElementHost::BallPlayerFor(element, animation, static_cast<int>(ball));
    return ElementHost::PlayerFor(element, animation);
}

} // namespace

FR_ABSTRACT_NODE_BEGIN(MechanicsBaseBase, "MechanicsBaseBase")
FR_NODE_END()

// ---------------------------------------------------------------------------
// The toy

MechanicsBase* MechanicsBase::Of(FRTarget* node)
{
    // The type is checked first because static_cast checks nothing itself; null and foreign nodes
    // both give null.
    return node && node->IsInstanceOf("MechanicsBaseX") ? static_cast<MechanicsBase*>(node) : nullptr;
}

int MechanicsBase::Clamp(int s) const
{
    // With 8 members 9 becomes 7 and -3 becomes 0. Without members last is -1, and the final test
    // still returns 0.
    const int last = m_MemberCount - 1;
    if (s > last)
        s = last;
    return s < 0 ? 0 : s;
}

int MechanicsBase::PlayedClip() const
{
    return player ? player->playedClip : -1;
}

bool MechanicsBase::IsPlaying() const
{
    return player && player->playing;
}

int MechanicsBase::ClipOfState(Qv::s64 s)
{
    // Built on demand, as a caller may come before Initialize. An index of 0 or more is stored
    // only when there was a player, so callers that get one use player without testing it.
    BuildClipTables();
    return s >= 0 && s < stateClip.getCount() ? stateClip[static_cast<Qv::s32>(s)] : -1;
}

int MechanicsBase::StateOfClip(int c) const
{
    return c >= 0 && c < clipState.getCount() ? clipState[c] : -1;
}

float MechanicsBase::ClipDuration(int s)
{
    const int c = ClipOfState(s);
    return c >= 0 ? player->clipEnd(c) - player->clipStart(c) : 0.0f;
}

void MechanicsBase::BuildClipTables()
{
    if (clipTablesBuilt)
        return;
    clipTablesBuilt = true;
    const int states = m_MemberCount < kMaxStates ? m_MemberCount : kMaxStates;
    const Qv::Fp::Animation* animation = player ? player->animation : nullptr;
    const int clips = animation ? animation->m_clips.getCount() : 0;
    clipState.removeAll();
    stateClip.removeAll();
    // Clips that no state names stay at -1, and AnimFinished sends no signal for them.
    for (int c = 0; c < clips; ++c)
        clipState.add(-1);
    bool reported = false;
    for (int n = 0; n < states; ++n) {
        int c = -1;
        if (!clip[n].IsEmpty() && player) {
            if (animation) {
                c = FindElementClip(*this, player, Animation, clip[n]);
            } else if (!reported) {
                // One line for the whole toy, not one per state.
                reported = true;
                FindElementClip(*this, player, Animation, clip[n]);
            }
        }
        // Added even when no clip was found, so that the index stays the state number. If states 1
        // and 4 both name clip 2, both lead to it, but its end is reported as state 4.
        stateClip.add(c);
        // When two states name one clip the later one has it.
        if (c >= 0)
            clipState[c] = n;
    }
}

void MechanicsBase::SetSpeed(const float& value)
{
    if (value == Speed)
        return;
    Speed = value;
    EmitSignal(s_SpeedSetted, Speed);
    if (player)
        player->rate = value;
}

// Only sets the target; starting the clip is left to AnimFinished. If nothing plays, EnableProcess
// calls that at once, otherwise the running clip may end first. False means the state was the same
// or its clip is the one already played, which includes -1 on both sides; in the latter case the
// state has still changed.
bool MechanicsBase::EnterState(int s)
{
    s = Clamp(s);
    if (state == s)
        return false;
    state = s;
    const int c = ClipOfState(s);
    // Already at the end of that clip.
    if (c == PlayedClip())
        return false;
    if (c < 0)
        DisableProcess();
    else
        EnableProcess();
    return true;
}

void MechanicsBase::EnableProcess()
{
    EnableProcessInternal();
    if (!IsPlaying())
        AnimFinished(false);
}

void MechanicsBase::DisableProcess()
{
    DisableProcessInternal();
}

bool MechanicsBase::NeedAnimNotification()
{
    return IsProcessActive();
}

void MechanicsBase::AnimFinished(bool finished)
{
    // Read before the signal, whose receivers may start another clip. The decisions further down
    // ask PlayedClip again for that reason.
    const int played = PlayedClip();
    const int playedState = StateOfClip(played);
    if (finished && played >= 0 && playedState >= 0)
        EmitSignal(s_AnimFinished, Qv::s64(playedState));
    if (totalManual)
        return;
    // Unlike the path below, this leaves a playing animation alone and does not switch processing
    // off for a state without a clip.
    if (m_Engine->GetLogicVersion() >= 2 && PlayedClip() == -1) {
        // Moved by a seek or a jump to a clip's beginning: the clip of the
        // state plays once nothing else does.
        if (IsPlaying() || ClipOfState(state) < 0)
            return;
        PlayClip(GetState(), 0.0f);
        return;
    }
    // Testing c < 0 here also prevents endless recursion, since PlayClip calls back into
    // AnimFinished for a state without a clip.
    const int c = ClipOfState(state);
    if (c < 0 || c == PlayedClip())
        DisableProcess(); // arrived
    else
        PlayClip(GetState(), 0.0f);
}

void MechanicsBase::PlayClip(int s, float blend)
{
    s = Clamp(s);
    const int c = ClipOfState(s);
    if (c < 0) {
        // The old state is kept and no enteringState goes out; AnimFinished settles the toy on
        // that old state, playing its clip if it was not the last one played.
        AnimFinished(false);
        return;
    }
    state = s;
    EmitSignal(s_enteringState, Qv::s64(s));
    // With a blendTime of 0.2, a blend of -1 becomes 0.2 and cross-fades, while 0 stays 0 and
    // cuts.
    if (blend < -kBlendEpsilon)
        blend = blendTime;
    if (player) {
        if (blend > kBlendEpsilon)
            player->playClip(c, blend);
        else
            player->playClip(c);
    }
    // Not the virtual EnableProcess: a player that cannot play would ask for
    // the clip again and again.
    EnableProcessInternal();
}

void MechanicsBase::GotoState(int s)
{
    s = Clamp(s);
    state = s;
    const int c = ClipOfState(s);
    // A state without a clip leaves the player untouched. Unlike PlayClip, the jump itself emits
    // no enteringState.
    if (c >= 0) {
        player->playing = false;
        player->clipPlayed(c);
    }
    DisableProcess();
}

void MechanicsBase::GotoBegin(int s)
{
    s = Clamp(s);
    state = s;
    const int c = ClipOfState(s);
    if (c < 0)
        return;
    player->playing = false;
    // With no clip marked as played, AnimFinished does not take the toy as arrived and can still
    // play the state's clip.
    player->clip = -1;
    player->playedClip = -1;
    player->updateTimeTo(player->clipStart(c));
}

void MechanicsBase::SeekPercent(float x)
{
    const int c = ClipOfState(state);
    if (c < 0)
        return;
    const float start = player->clipStart(c);
    const float end = player->clipEnd(c);
    player->clip = -1;
    player->playedClip = -1;
    // A clip from 2 to 6 with x at 0.25 gives 3. Nothing here limits x, so callers must keep it
    // within 0 to 1.
    player->updateTimeTo(start + (end - start) * x);
}

void MechanicsBase::AddToLoadRepository()
{
    player = playerFor(*this, Animation, ball_idx);
}

void MechanicsBase::Initialize()
{
    RegisterProcessable();
    SetPostPostLoadPriority(kPostLoadOrder);
    initialState = GetState();
    OrigSpeed = Speed;
    // The player plays at the toy's speed from the start.
    if (player)
        player->rate = Speed;
    BuildClipTables();
    ElementHost::RegisterAnimFinished(*this, player, kNoticePriority, *this);
}

void MechanicsBase::PostInitialize()
{
    GotoState(GetState());
}

void MechanicsBase::PreLoad()
{
    if (IsHotseatSaveMode())
        stateBeforeLoad = GetState();
}

bool MechanicsBase::PostLoad()
{
    // Written directly, because SetSpeed returns before touching the rate when the speed is
    // unchanged.
    if (player)
        player->rate = Speed;
    return IsHotseatSaveMode() && !skipHotseat;
}

void MechanicsBase::PostPostLoad()
{
    if (!hotseatRestoreWithAnim) {
        GotoState(GetState());
        return;
    }
    // State 2 before the load and 5 after it plays the clip of 5; an unchanged state leaves the
    // player alone.
    if (GetState() != stateBeforeLoad)
        PlayClip(GetState(), hotseatRestoreWithBlend ? kBlendTimeOfToy : 0.0f);
}

bool MechanicsBase::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

void MechanicsBase::Reset()
{
    state = initialState;
    // Set without the signal; the player (reset by the table to rate 1)
    // follows.
    Speed = OrigSpeed;
    if (player)
        player->rate = Speed;
    GotoState(initialState);
    ResetProcess();
}

#define FR_MECHANICS_SIZES() desc.SetMultiSizes(2, 4, 8, 16, 32, 64, 128, 150)

FR_NODE_BEGIN(MechanicsBase, "MechanicsBaseX")
    FR_MECHANICS_SIZES();
    FR_INTERFACE(FRResource);
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_PROP(OrigSpeed, FRFloatPVP, 1.0f, 2);
    // Bound to SetSpeed, so that a write through the property also emits SpeedSetted and updates
    // the player's rate.
    FR_PROP_FN("Speed", SetSpeed, GetSpeed, FRFloatPVP, 1.0f, 2);
    FR_PROP(ball_idx, FRInt64PVP, kUnset, 0);
    FR_PROP(Animation, FRAnimationPVP, "", 0);
    FR_PROP(Geometry, FRGeometryPVPTable, "", 0);
    // An unset value is brought into range by the Clamp in GotoState, which PostInitialize calls.
    FR_PROP(state, FRInt64PVP, kUnset, 2);
    FR_PROP(blendTime, FRFloatPVP, 0.0f, 0);
    FR_PROP(totalManual, FRBoolPVP, false, 0);
    FR_PROP(skipHotseat, FRBoolPVP, false, 0);
    FR_PROP(hotseatRestoreWithAnim, FRBoolPVP, false, 0);
    FR_PROP(hotseatRestoreWithBlend, FRBoolPVP, false, 0);
    FR_PROP_FAMILY_FROM("clip", 0, clip, FRClipSelectorPVPAnimation, "", 0);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SIGNAL(s_enteringState, "enteringState", "Qv::s64");
    FR_SIGNAL(s_AnimFinished, "AnimFinished", "Qv::s64");
    FR_SIGNAL(s_SpeedSetted, "SpeedSetted", "float");
    FR_SIGNAL(s_debug_unhandled, "debug_unhandled", "void");
FR_NODE_END()

FR_NODE_BEGIN(MechanicsBase8, "MechanicsBase")
    desc.SetMultiSizes(8);
FR_NODE_END()

FR_NODE_BEGIN(MechanicsX, "MechanicsX")
    FR_MECHANICS_SIZES();
FR_NODE_END()

FR_NODE_BEGIN(Mechanics, "Mechanics")
    desc.SetMultiSizes(8);
FR_NODE_END()

// ---------------------------------------------------------------------------
// "Animation"

void FRAnimation::AddToLoadRepository()
{
    // Chooses the player by the same ball index rule as the toy, but keeps no states or clip
    // tables.
    player = playerFor(*this, Animation, ball_idx);
}

FR_NODE_BEGIN(FRAnimation, "Animation")
    FR_PROP(ball_idx, FRInt64PVP, MechanicsBase::kUnset, 2);
    FR_PROP(Animation, FRAnimationPVP, "", 2);
FR_NODE_END()
