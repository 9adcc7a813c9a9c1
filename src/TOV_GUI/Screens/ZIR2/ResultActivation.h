#pragma once
// How a finished game's result screen opens. Over a running table the
// result screens live in the pause menu's screen layer; in the main menu
// (and its tests) in "Screens". While the table's initials entry (a high
// score's name) is open the result waits, so that the keys meant for the
// entry do not reach its buttons: it opens on the first frame after the
// entry closed. A table game that goes while it waits takes the wait with
// it (one log line). A newer request replaces a waiting one.
#include "base/purestring.h"

namespace GUI {
class cGUIScreenCollection;
}

namespace ResultActivation {

// The screen layer holding the named screen: the running table's pause
// menu layer when it holds it, else the layer "Screens" when it does; null
// otherwise.
GUI::cGUIScreenCollection* FindLayer(const Qv::PureString& screen);

// Opens the named screen with the activation parameter now, or once no
// initials entry is open. True when it opened now; false when it waits or
// no layer holds the screen (one log line).
bool Request(const char* screen, unsigned int param);

// An activation waits for the initials entry.
bool IsWaiting();
// Drops a waiting activation.
void Cancel();

} // namespace ResultActivation
