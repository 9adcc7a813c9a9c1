#pragma once
// Stands in for the application's sound manager until it exists: plays one
// sound of a table package, the start sound, on one voice of its own.
#include "base/purestring.h"

// Loads "<package>|start.wav" and plays it once. A missing sound leaves the
// program silent with one log line. At engine shutdown the program waits
// (at most the sound's length) for the sound to end while the output runs.
void playStartSound(const Qv::PureString& package);
