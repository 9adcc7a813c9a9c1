#pragma once
// AnimFinishedNotificationTarget: the mix-in of logic objects that the table
// tells when a clip of an animation player reaches its end (toys, buttons,
// mechanics controllers). An object enters itself, with the player it
// watches and a priority, in its table's animation-end list
// (ElementHost::AddAnimFinishedNotification); each frame, for every player
// that stopped in that frame's animation step, the table calls AnimFinished
// with true on the objects listed for that player whose NeedAnimNotification
// answers true, lowest priority first.
class AnimFinishedNotificationTarget {
public:
    virtual ~AnimFinishedNotificationTarget() = default;
    // Whether the object wants the notice now.
    virtual bool NeedAnimNotification() { return false; }
    // finished: the table reports the end of a clip (objects also call it
    // themselves with false).
    virtual void AnimFinished(bool finished) {}
};
