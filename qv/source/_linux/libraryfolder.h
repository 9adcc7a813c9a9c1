#pragma once
// The folder of installed table packages on Linux: "Library" in the data
// folder unless set otherwise. It stands where a phone keeps the user's
// library folder; downloaded packages go to its "Caches" folder. The program
// points it at the tables it brings along.
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {

// The library folder (no trailing '/'); empty when there is no data folder
// and none was set. Not created here: a missing folder lists no tables.
String getLibraryFolder();

// Uses the folder from now on (trailing '/' dropped); an empty text goes back
// to "Library" in the data folder.
void setLibraryFolder(const PureString& folder);

} // namespace Qv
