/*
 * Plays the clips of one model animation: a clip index becomes a pair of stops in seconds, and
 * each frame moves the iterator towards one of them and applies the pose found there. Binding
 * comes first, since playing, seeking and stepping do nothing until there is an animation and an
 * instance. A cross-fade keeps the old pose in fromPose and mixes it with the iterator's pose by
 * blendWeight, which process raises after each frame. The stored state carries the playback but
 * not a running fade.
 */
#include "animation_player.h"

#include <cstring>

#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/outputstream.h"
#include "scene/model.h"
#include "scene/space.h"
#include "state_words.h"
#include "table_path.h"


namespace {

using StateWords::writeBeFloat;
using StateWords::writeBeU32;

} // namespace

AnimationPlayer::AnimationPlayer() = default;

AnimationPlayer::~AnimationPlayer() = default;

// ---------------------------------------------------------------------------
// Binding

void AnimationPlayer::initialize(Qv::Fp::Model& model)
{
    // With no animation isBound() is false, so only the playback fields need their resting values.
    if (!animation) {
        reset();
        return;
    }
    if (nodeName.length() > 0) {
        instance.clear();
        instance.m_length = animation->m_length;
        instance.m_rate = animation->m_rate;
        instance.m_loopMode = animation->m_loop;
        // A node the model lacks leaves the player without targets.
        Qv::Fp::Space* node = model.findSpaceByName(nodeName);
        // Only the animation's first entry is used, and its channel goes on whichever node was
        // asked for. The instance was cleared above, so it stays empty when this test fails.
        if (node && animation->m_nodes.getCount() > 0 && animation->m_nodes[0].channel)
            instance.add(*node, animation->m_nodes[0].parameter, *animation->m_nodes[0].channel);
    } else {
        model.createAnimationInstance(*animation, instance);
    }
    initializeInstance();
}

// The iterator and the poses are set up from the entries the instance has now, so this must run
// again whenever entries are removed.
void AnimationPlayer::setUpEvaluators()
{
    blendable = instance.hasStates();
    iterator.initialize(instance);
    currentPose.initialize(instance);
    blendedPose.initialize(instance);
    fromPose.initialize(instance);
}

void AnimationPlayer::initializeInstance()
{
    setUpEvaluators();
    reset();
}

void AnimationPlayer::removeAnimatableIfPossible(Qv::Animatable& target)
{
    // Backwards, so that removing an entry does not shift the ones still to be looked at. A target
    // driven on several parameters loses all its entries.
    for (Qv::s32 i = instance.getNodeCount() - 1; i >= 0; --i)
        if (instance.getNode(i).target == &target)
            instance.remove(i);
    // Before the first binding there is nothing to renew; initializeInstance does the set-up then.
    if (iterator.m_instance)
        setUpEvaluators();
}

// ---------------------------------------------------------------------------
// Playing

void AnimationPlayer::reset()
{
    playing = false;
    loopStart = -1.0f;
    endTime = -1.0f;
    rate = 1.0f;
    blendWeight = 100.0f;
    blendSpeed = 0.0f;
    clip = -1;
    playedClip = -1;
    timeStamp = -1;
    unblended = true;
}

// Guards clipStart and clipEnd, which index the clips without a check of their own.
bool AnimationPlayer::hasClip(int index) const
{
    return animation && index >= 0 && index < animation->m_clips.getCount();
}

float AnimationPlayer::clipStart(int index) const
{
    // For example, frame 45 at 30 frames per second is 1.5 seconds.
    return animation->m_clips[index].start / animation->m_rate;
}

float AnimationPlayer::clipEnd(int index) const
{
    return animation->m_clips[index].end / animation->m_rate;
}

void AnimationPlayer::moveTo(float t)
{
    // Replaying a clip or wrapping a loop goes back in time and needs the iterator set from
    // scratch; an equal time counts as forwards.
    if (t < iterator.getRequestedTime())
        iterator.setToAndApply(t);
    else
        iterator.forwardToAndApply(t);
}

void AnimationPlayer::playClip(int index)
{
    if (!isBound() || !hasClip(index))
        return;
    blendSpeed = 0.0f;
    blendWeight = 100.0f;
    playClip_(index);
    unblended = true;
}

void AnimationPlayer::playClip(int index, float blendTime)
{
    if (!isBound() || !hasClip(index))
        return;
    // Written as a negated comparison so that a blendTime that is not a number also becomes a
    // plain start.
    if (!(blendTime > 0.0f) || !canBlend()) {
        playClip(index);
        return;
    }
    // The pose shown now is where the fade starts.
    if (unblended)
        fromPose.set(iterator.getCurrentTime());
    else if (fromPose.m_stateSize > 0)
        std::memcpy(fromPose.m_state, blendedPose.m_state, static_cast<size_t>(fromPose.m_stateSize));
    blendWeight = 0.0f;
    // A fade of 0.5 seconds gives 2 per second: a frame of 0.125 seconds adds 0.25, and four such
    // frames complete it.
    blendSpeed = 1.0f / blendTime;
    // Must come after fromPose is taken, because it moves the iterator to the new clip and applies
    // that pose.
    playClip_(index);
    // The clip's start was applied; the old pose stays until the next frame,
    // and it is the pose a fade started before then starts from.
    fromPose.apply();
    if (blendedPose.m_stateSize > 0)
        std::memcpy(blendedPose.m_state, fromPose.m_state, static_cast<size_t>(blendedPose.m_stateSize));
    // Makes another fade started before the next frame begin from blendedPose, as the iterator
    // already stands in the new clip.
    unblended = false;
}

bool AnimationPlayer::canBlend()
{
    if (blendable)
        return true;
    // Callers have checked isBound(), so the animation's name can be read for the message.
    if (!blendLogged) {
        blendLogged = true;
        log_table.log_(Qv::LogWarning, "%n: the animation has channels that cannot cross-fade; its clips start "
                       "without one", animation->getName().view());
    }
    return false;
}

void AnimationPlayer::playClip_(int index)
{
    if (!isBound() || !hasClip(index))
        return;
    // Stays -1 until process reaches the stop, which tells a finished clip from a running one.
    playedClip = -1;
    clip = index;
    const float start = clipStart(index);
    const float end = clipEnd(index);
    moveTo(rate >= 0.0f ? start : end);
    endTime = end;
    startTime = start;
    loopStart = -1.0f;
    playing = true;
    takeTimeStamp();
}

void AnimationPlayer::clipPlayed(int index)
{
    if (!isBound() || !hasClip(index))
        return;
    clip = index;
    playedClip = index;
    moveTo(clipEnd(index));
    takeTimeStamp();
}

bool AnimationPlayer::seek(const Qv::PureString& clipName)
{
    if (!isBound())
        return false;
    const int index = animation->findClipIndexByName(clipName);
    if (index < 0)
        return false;
    clip = -1;
    playedClip = -1;
    moveTo(clipStart(index));
    unblended = true;
    takeTimeStamp();
    return true;
}

void AnimationPlayer::updateTimeTo(float t)
{
    if (!isBound())
        return;
    moveTo(t);
    // moveTo has applied the clip's own pose; during a fade the mixed pose replaces it. A weight
    // of 0.25 lies a quarter of the way from fromPose to the clip.
    if (blendWeight < 1.0f && blendable) {
        currentPose.set(iterator.getCurrentTime());
        blendedPose.setInterpolated(blendWeight, fromPose, currentPose);
        blendedPose.apply();
        unblended = false;
    } else {
        unblended = true;
    }
    takeTimeStamp();
}

void AnimationPlayer::process(float dt)
{
    if (!playing || !isBound())
        return;
    float t = getTime() + rate * dt;
    const bool looping = loopStart >= 0.0f;
    bool ends = false;
    if (rate > 0.0f) {
        if (endTime >= 0.0f) {
            // With a loop from 1 to 2 seconds and a stop at 3, a time of 2.25 wraps to 1.25, so
            // the overshoot is kept. A loop that does not end before the stop never wraps; the
            // clip ends at the stop.
            if (looping && loopEnd < endTime) {
                if (t >= loopEnd)
                    t += loopStart - loopEnd;
            } else if (looping) {
                ends = t >= endTime;
            } else {
                // Strictly beyond the stop: a frame landing exactly on it shows the end pose, and
                // the clip ends on the following frame.
                ends = t > endTime;
            }
        } else if (looping && t >= loopEnd) {
            t += loopStart - loopEnd;
        }
        if (ends) {
            // Cutting the time back to the stop makes the last pose exact however long the frame
            // was.
            t = endTime;
            endTime = -1.0f;
        }
    } else {
        // The mirror image for a negative rate: in a loop from 1 to 2 seconds, stepping back to
        // 0.75 gives 1.75. A rate of 0 also takes this branch.
        if (startTime >= 0.0f) {
            if (looping && loopStart > startTime) {
                if (t <= loopStart)
                    t = loopEnd - (loopStart - t);
            } else if (looping) {
                ends = t <= startTime;
            } else {
                ends = t < startTime;
            }
        } else if (looping && t <= loopStart) {
            t = loopEnd - (loopStart - t);
        }
        if (ends) {
            t = startTime;
            startTime = -1.0f;
        }
    }
    if (ends) {
        playing = false;
        playedClip = clip;
    }
    updateTimeTo(t);
    // After this frame's pose: the first frame of a fade shows the old pose.
    blendWeight += blendSpeed * dt;
}

// ---------------------------------------------------------------------------
// Stored state

void AnimationPlayer::saveState(Qv::OutputStream& stream) const
{
    // One flag byte, five floats, two indices and the time make 1 + 8 * 4 = 33 bytes. Size and
    // order must stay in step with kStateSize and loadState.
    const Qv::u8 flag = playing ? 1 : 0;
    stream.writeSafe(&flag, 1);
    writeBeFloat(stream, loopStart);
    writeBeFloat(stream, loopEnd);
    writeBeFloat(stream, endTime);
    writeBeFloat(stream, startTime);
    writeBeFloat(stream, rate);
    writeBeU32(stream, static_cast<Qv::u32>(clip));
    writeBeU32(stream, static_cast<Qv::u32>(playedClip));
    writeBeFloat(stream, getTime());
}

void AnimationPlayer::loadState(Qv::InputStream& stream)
{
    playing = stream.fread_u8() != 0;
    loopStart = stream.fread_be_float();
    loopEnd = stream.fread_be_float();
    endTime = stream.fread_be_float();
    startTime = stream.fread_be_float();
    rate = stream.fread_be_float();
    clip = stream.fread_be_s32();
    playedClip = stream.fread_be_s32();
    const float time = stream.fread_be_float();
    unblended = true;
    blendWeight = 100.0f;
    blendSpeed = 0.0f;
    // An unbound player has still read its whole record, so the stream stands behind it either
    // way.
    if (isBound())
        iterator.setToAndApply(time);
    takeTimeStamp();
}

// ---------------------------------------------------------------------------
// The animated spring's view

float AnimationPlayer::getDuration() const
{
    // 60 frames at 30 per second last 2 seconds; a rate of 0, as in an instance never filled,
    // gives 0 instead of a division by zero.
    return instance.m_rate != 0.0f ? instance.m_length / instance.m_rate : 0.0f;
}

int AnimationPlayer::findChannel(const Qv::Animatable& target, int parameter) const
{
    // The index found is the one applyChannel takes, and it holds only until entries are removed.
    for (Qv::s32 i = 0; i < instance.getNodeCount(); ++i) {
        const Qv::Fp::AnimationInstance::Node& node = instance.getNode(i);
        if (node.target == &target && node.parameter == parameter)
            return i;
    }
    return -1;
}

void AnimationPlayer::applyChannel(int channel, float time, Qv::Animatable& target, int parameter)
{
    // Channels take key time: seconds times the animation's rate.
    if (channel >= 0 && channel < instance.getNodeCount())
        instance.getNode(channel).channel->apply(time * instance.m_rate, target, parameter);
}

void AnimationPlayer::showPose(float seconds)
{
    if (!isBound())
        return;
    // The caller moves the time itself, so process must not advance it as well.
    playing = false;
    clip = -1;
    playedClip = -1;
    moveTo(seconds);
    unblended = true;
    takeTimeStamp();
}
