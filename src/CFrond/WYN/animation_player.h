#pragma once
// AnimationPlayer: plays the clips of one model animation on the table's
// model or on a ball's model (a bumper's ring, a sling shot's arm, a toy's
// moves).
//
// Logic objects never make players: an element asks its table for a player of
// a named animation file while it is added to the load repository, keeps the
// pointer and plays clips by index. The table owns every player (they are
// never moved or freed while it lives), binds each to its model when it
// initialises, advances the playing ones every frame before the physics,
// reports those that stopped in that frame and stores their playback with the
// table state.
//
// Times are seconds of animation time; a clip's limits are frames of the
// animation and become seconds by division by its frame rate. A clip plays
// forwards or, with a negative rate, backwards until it reaches its stop at
// the end (or start) of the clip, where it halts on the exact end pose; a
// loop range inside the clip makes it wrap instead. A clip may be started
// with a cross-fade from the pose shown.
//
// The fields are public: elements set and read them directly, and mechanics
// and animated springs move the time themselves.
//
// A player whose animation the table could not find (animation null) never
// plays: every operation leaves it alone. Clip indices outside the animation
// are ignored.
#include "Physics/spring.h"
#include "base/purestring.h"
#include "scene/animation.h"

namespace Qv {
class InputStream;
class OutputStream;
namespace Fp {
class Model;
} // namespace Fp
} // namespace Qv

class AnimationPlayer : public Physics::SpringAnimation {
public:
    // Bytes of one player's stored state.
    static constexpr Qv::s32 kStateSize = 33;

    AnimationPlayer();
    ~AnimationPlayer() override;
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    // --- binding

    // Binds the animation to the model: with a nodeName only that node (when
    // the model has it), with the animation's first channel; else every
    // animated node the model has. Then initialiseInstance.
    void initialize(Qv::Fp::Model& model);
    // For a table that filled the instance itself: the iterator and the
    // poses are set up on it, then reset.
    void initializeInstance();
    // Drops every entry that drives the target (none is no error) and sets
    // the iterator and poses up again.
    void removeAnimatableIfPossible(Qv::Animatable& target);

    // --- playing

    // Not playing, no clip, no stops, no loop start, rate 1, no cross-fade,
    // no time stamp. Neither the time nor the pose shown changes; loopEnd
    // and startTime keep their values.
    void reset();
    // Starts the clip without a cross-fade.
    void playClip(int index);
    // Starts the clip with a cross-fade of blendTime seconds from the pose
    // shown now; the first frame still shows that pose. A cross-fade of no
    // time (or less) is a plain start, and so is any start of an animation
    // with a channel that cannot cross-fade (logged once per player).
    void playClip(int index, float blendTime);
    // Starts the clip: at its start (rate 0 or more) or its end (negative
    // rate), the pose applied, both stops set, no loop, playing.
    void playClip_(int index);
    // Marks the clip as played without playing it: clip and playedClip, the
    // time at its end and its pose; playing stays as it was.
    void clipPlayed(int index);
    // Shows the start of the named clip (the first clip of exactly that
    // name), no clip current; false, and nothing changed, when the animation
    // has no such clip.
    bool seek(const Qv::PureString& clipName);
    // Applies the pose at time t (cross-faded while a fade runs) and takes a
    // time stamp.
    void updateTimeTo(float t);
    // Advances a playing player by the frame time dt.
    void process(float dt);

    // The animation's time now, seconds.
    float getTime() const { return iterator.getRequestedTime(); }
    // The clip's limits in seconds; the index must be one of the animation's.
    float clipStart(int index) const;
    float clipEnd(int index) const;
    // The index is a clip of the animation.
    bool hasClip(int index) const;
    // Takes the stamp counter's value as the player's time stamp.
    void takeTimeStamp() { timeStamp = (*stampCounter)++; }

    // --- stored state: kStateSize bytes, big-endian

    void saveState(Qv::OutputStream& stream) const;
    // Reads a record (which must be complete: the table checks its size),
    // shows the stored time without a cross-fade and takes a time stamp.
    void loadState(Qv::InputStream& stream);

    // --- Physics::SpringAnimation (an animated spring drives the player)

    float getDuration() const override;
    int findChannel(const Qv::Animatable& target, int parameter) const override;
    void applyChannel(int channel, float time, Qv::Animatable& target, int parameter) override;
    void showPose(float seconds) override;

    // --- fields

    // The animation played; owned by the table's data repository.
    Qv::Fp::Animation* animation = nullptr;
    // When not empty only this node of the model is animated.
    Qv::PureString nodeName;
    Qv::Fp::AnimationInstance instance;
    Qv::Fp::AnimationIterator iterator;
    bool playing = false;
    // The loop range in seconds; loopStart -1: no loop.
    float loopStart = -1.0f;
    float loopEnd = -1.0f;
    // The stops: the running clip's end (forwards) and start (backwards) in
    // seconds; -1: none.
    float endTime = -1.0f;
    float startTime = -1.0f;
    float rate = 1.0f;
    // The cross-fade's progress from 0 (old pose) to 1 (new clip); 1 or
    // more: none. blendSpeed: its increase per second.
    float blendWeight = 100.0f;
    float blendSpeed = 0.0f;
    // The running or last started clip; -1 none.
    int clip = -1;
    // The clip that last ran to its end (or was marked played); -1 none.
    int playedClip = -1;
    // The stamp counter at the player's last change; -1 since the reset.
    int timeStamp = -1;
    // The counter the stamps come from: the owning table's, one for all its
    // players, so that two tables stepping at once (split play) neither
    // lose stamps nor reset each other's; a player of no table counts on
    // its own.
    int* stampCounter = &ownStamps;
    int ownStamps = 0;
    Qv::Fp::AnimationState currentPose;
    Qv::Fp::AnimationState blendedPose;
    Qv::Fp::AnimationState fromPose;
    // The pose shown is the iterator's own (no cross-fade running).
    bool unblended = true;
    // Every channel of the instance can be sampled into the poses, so a
    // cross-fade can run; the fall-back to plain starts is logged once.
    bool blendable = true;
    bool blendLogged = false;
    // -1: the table's model; n: the model of ball n.
    int ballModel = -1;

private:
    // The iterator and the three poses on the instance as it is now.
    void setUpEvaluators();
    // Whether a cross-fade can run; the first refusal is logged.
    bool canBlend();
    // The iterator at time t: from scratch when t lies before the time now,
    // else forwards.
    void moveTo(float t);
    bool isBound() const { return animation != nullptr && iterator.m_instance != nullptr; }
};
