#pragma once
// The program's own folder for user data on Linux: "zoruzoz" in the XDG data
// home. It stands where a phone keeps the application's documents folder.
//
// This layer, not the engine, reads the environment: XDG_DATA_HOME when it
// holds an absolute path, else $HOME/.local/share, else the home folder of
// the account database. Tests and the application shell may point the
// folder elsewhere with setDataFolder.
#include "base/qvstring.h"

namespace Qv {

// The name of the program's folder in the data home.
extern const char* const dataFolderName;

// The data home the XDG rules give for these values (any of them may be
// null): an absolute xdgDataHome, else home + "/.local/share", else
// accountHome + "/.local/share" (only absolute homes count). Empty when none
// of them is usable.
String dataHomeFrom(const char* xdgDataHome, const char* home, const char* accountHome);

// The data home of this process's user.
String getDataHome();

// The program's data folder (no trailing '/'), created with mode 0700 on
// first use. Empty when no home folder is known. A folder given to
// setDataFolder is used as it is.
String getDataFolder();

// Uses the folder from now on in place of the one in the data home (it is
// created on first use); an empty text goes back to the data home.
void setDataFolder(const PureString& folder);

// Creates the path and any missing parents, each new one with mode 0700.
// True when the path is a directory afterwards.
bool createPrivateFolder(const PureString& path);

} // namespace Qv
