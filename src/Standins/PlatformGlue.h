#pragma once
// Stand-ins of the application's folder functions the table catalogue reads.
#include "base/qvstring.h"

// The user's library folder (the Linux layer's library folder setting).
Qv::String getLibraryPath();
// getLibraryPath() followed by "/Caches"; empty when that is empty.
Qv::String getLibraryCachesPath();
