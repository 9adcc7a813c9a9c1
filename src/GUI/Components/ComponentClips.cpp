/*
 * Starts, reverses and stops clips on a component's animation node. Player is the gate: the other
 * functions reach the clip player through it, so an unusable node turns them into no-ops, false or
 * -1.
 */
#include "GUI/Components/ComponentClips.h"

#include "scene/animation.h"

namespace GUIComponentClips {

cGameGUIQVAnim* Player(const cGUIQVMovieNodeOwner& owner, int clip)
{
    if (!owner.IsValid() || !owner.GetNode()->IsShown())
        return nullptr;
    cGameGUIQVAnim* player = owner.AsAnim();
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return nullptr;
    return clip >= 0 && clip < player->m_Animation->m_clips.getCount() ? player : nullptr;
}

void Play(const cGUIQVMovieNodeOwner& owner, int clip)
{
    if (cGameGUIQVAnim* player = Player(owner, clip)) {
        player->ActivateClip(clip);
        player->m_Playing = true;
    }
}

void PlayFrom(const cGUIQVMovieNodeOwner& owner, int other, int clip)
{
    // With no playable other clip there is no progress to mirror, so the clip starts from its
    // beginning.
    if (!Player(owner, other)) {
        Play(owner, clip);
        return;
    }
    if (cGameGUIQVAnim* player = Player(owner, clip))
        player->InvertClip(other, clip);
}

void SetToEnd(const cGUIQVMovieNodeOwner& owner, int clip)
{
    if (cGameGUIQVAnim* player = Player(owner, clip)) {
        player->ActivateClip(clip);
        player->m_Iterator.setToAndApply(player->ClipEnd(clip));
        // Cleared last, so the clip stands still whatever ActivateClip did to the flag.
        player->m_Playing = false;
    }
}

bool IsPlaying(const cGUIQVMovieNodeOwner& owner)
{
    // Clip 0 serves as the probe, so an animation without clips counts as not playing.
    const cGameGUIQVAnim* player = Player(owner, 0);
    return player && player->m_Playing;
}

int FindNamedClip(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    const cGameGUIQVAnim* player = Player(owner, 0);
    return player ? player->m_Animation->findClipIndexByName(Qv::PureString(name)) : -1;
}

void PlayNamed(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    const int clip = FindNamedClip(owner, name);
    if (clip >= 0)
        Play(owner, clip);
}

} // namespace GUIComponentClips
