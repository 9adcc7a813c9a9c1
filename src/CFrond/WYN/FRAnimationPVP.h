#pragma once
// The properties that name a model animation ("Animation") and one of its
// clips ("Clipname") on bumpers, sling shots and toys, and the look-up that
// turns the clip name into the clip's index when the element builds its
// geometry.
//
// Both providers are the string provider with their own definition texts
// for the table editor: any text is accepted and stored unchanged; only the
// look-up finds out whether the animation and the clip exist.
#include "CFrond/Common/FRValueProviders.h"

class AnimationPlayer;
class FRTarget;

// "AnimationSelector()".
class FRAnimationPVP : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);

    FRStr GetDefinition(int unused) override;
};

// "ClipSelector(\"Animation\")": a clip of the animation the same node's
// "Animation" names, which is its additional dependency.
class FRClipSelectorPVPAnimation : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);

    FRStr GetDefinition(int unused) override;
    FRStr GetAdditionalDependency() override;
};

// The index of the element's clip in its player's animation: the first clip
// whose name has exactly the bytes of the name (case matters, nothing is
// trimmed; an empty name finds the first clip without a name). -1 without
// a player; -1 and one log line naming the element when the table has no
// such animation file or the animation no such clip (the element then plays
// no clip).
int FindElementClip(FRTarget& element, const AnimationPlayer* player, const FRStr& animation, const FRStr& clip);
