/*
 * Supplies the fixed definition texts of the animation and clip properties and turns a clip name
 * into an index. The look-up stops at the first thing that is missing, in the order player,
 * animation, clip.
 */
#include "CFrond/WYN/FRAnimationPVP.h"

#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/ElementHost.h"
#include "animation_player.h"
#include "base/embeddedstring.h"
#include "base/format.h"

FRStr FRAnimationPVP::GetDefinition(int)
{
    return FRStr::Ref("AnimationSelector()");
}

FRStr FRClipSelectorPVPAnimation::GetDefinition(int)
{
    return FRStr::Ref("ClipSelector(\"Animation\")");
}

FRStr FRClipSelectorPVPAnimation::GetAdditionalDependency()
{
    return FRStr::Ref("Animation");
}

int FindElementClip(FRTarget& element, const AnimationPlayer* player, const FRStr& animation, const FRStr& clip)
{
    if (!player)
        return -1;
    Qv::EmbeddedString<384> text;
    if (!player->animation) {
        text.format("the table has no animation \"%n\"; it plays no clip", animation.View());
        LogElementProblem(element, text);
        return -1;
    }
    const int index = player->animation->findClipIndexByName(clip.View());
    // A failed search is logged but still reaches the return below, so the caller must treat a
    // negative result as no clip.
    if (index < 0) {
        text.format("the animation \"%n\" has no clip \"%n\"; it plays no clip", animation.View(), clip.View());
        LogElementProblem(element, text);
    }
    return index;
}
