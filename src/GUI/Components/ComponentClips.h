#pragma once
// The clips a component plays on one of its animation nodes: the first clip
// shows it ("in"), the second hides it ("out"). A node that is not shown,
// has nothing to play on or lacks the clip is passed over, so a movie
// without the animation leaves the component without it.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GameGUIQVAnim.h"

namespace GUIComponentClips {

// The clip player of the owner's animation node when it can play a clip of
// this index; null otherwise.
cGameGUIQVAnim* Player(const cGUIQVMovieNodeOwner& owner, int clip);
// Plays the clip from its start.
void Play(const cGUIQVMovieNodeOwner& owner, int clip);
// Plays the clip, continuing from the point that mirrors the other clip's
// progress when that one is playing; otherwise from its start.
void PlayFrom(const cGUIQVMovieNodeOwner& owner, int other, int clip);
// Stands at the clip's end at once, not playing.
void SetToEnd(const cGUIQVMovieNodeOwner& owner, int clip);
// Whether the player is still playing.
bool IsPlaying(const cGUIQVMovieNodeOwner& owner);
// The index of the clip of that name, or -1 (also when nothing can play).
int FindNamedClip(const cGUIQVMovieNodeOwner& owner, const char* name);
// Plays the clip of that name from its start; nothing without it.
void PlayNamed(const cGUIQVMovieNodeOwner& owner, const char* name);

} // namespace GUIComponentClips
