#pragma once
// The clips and optional nodes of a screen's movie, as the screens use
// them: a clip played once by name on an animation node, whether it still
// plays, and a node bound only when the movie has it. Every call on an
// unbound node, a node without an animation or a clip the animation lacks
// does nothing.
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "scene/animation.h"

namespace TOVScreenClips {

// The node's animation player when it has an animation to play.
inline cGameGUIQVAnim* Player(const cGUIQVMovieNodeOwner& owner)
{
    cGameGUIQVAnim* player = owner.IsValid() ? owner.AsAnim() : nullptr;
    return player && player->m_Animation && player->m_Iterator.m_instance ? player : nullptr;
}

// Plays the clip of that name once from its start.
inline void PlayClip(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    cGameGUIQVAnim* player = Player(owner);
    if (!player)
        return;
    const int clip = player->m_Animation->findClipIndexByName(Qv::PureString(name));
    if (clip < 0)
        return;
    player->ActivateClip(clip);
    player->m_Loop = false;
    player->m_Playing = true;
}

inline bool IsPlaying(const cGUIQVMovieNodeOwner& owner)
{
    const cGameGUIQVAnim* player = Player(owner);
    return player && player->m_Playing;
}

// Binds the node of the path, or leaves the owner empty without one.
inline void BindOptional(cGUIQVMovieNodeOwner& owner, const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
{
    owner.Invalidate();
    if (movie && movie->GetNode(Qv::PureString(path)))
        owner.Set(movie, Qv::PureString(path));
}

} // namespace TOVScreenClips
