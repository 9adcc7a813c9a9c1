#pragma once
// Small services of the menus and the table runtime: a table's trailer, web
// links, the leaderboard kind, the screen kind, and placing an object under a
// screen point.
#include "base/purestring.h"
#include "base/vector.h"

namespace Qv {
namespace Fp {
class Camera;
class Transformable;
} // namespace Fp
} // namespace Qv

// Plays the trailer of a table (-1: the active table) in the browser when the
// catalogue knows the table and it has a trailer address; otherwise shows the
// table's coming-soon message ("COMING_SOON_MESSAGE" for a table the
// catalogue does not know) with an OK button. Announces the request first
// (cZoruzozWatchTrailerEvent).
void watchTrailer(int tableId);
// The message box of a coming-soon message (the text's key) with an OK
// button. The message boxes are the GUI shell's, which installs it when its
// library loads; unset (null), the message is only logged. Returns the box it
// replaces.
using ComingSoonBox = void (*)(const Qv::PureString& key);
ComingSoonBox setComingSoonBox(ComingSoonBox box);
// Opens an http or https address in the browser.
void openLink(const Qv::PureString& address);
// Only leaderboard 1 holds super scores.
bool isSuperscoreLB(int leaderboardId);
// No display cut-outs to keep clear.
bool iphoneXMode();
// Moves the transformable so that its world position's x and y are those of
// the screen point unprojected through the camera (its z stays).
void Unproject(const Qv::Fp::Camera& camera, const Qv::Point3_float& screenPoint, Qv::Fp::Transformable& object);
