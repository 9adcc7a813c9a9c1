#pragma once
// The application's standard folders in the data folder.
#include "base/qvstring.h"

// "Documents", "Library" and "Library/Caches" in the data folder, created
// private (0700) when missing; empty without a data folder. The catalogue's
// --library folder never moves them.
Qv::String getDocumentPath();
Qv::String getLibraryPath();
Qv::String getLibraryCachesPath();
// "Library/RemoteData" in the data folder, made the same way: the cached
// downloads of the remote data and the notification data (their packages,
// the ".tmp" of a transfer, a copy set aside as ".bad"). The table scan
// reads the library folder and its caches, never this one.
Qv::String getRemoteDataPath();
// A cached download left in the library folder by an earlier version moves
// to the remote data folder (unless one is there already; then it goes),
// with its ".tmp" and ".bad": the table scan no longer meets it.
void moveDownloadOutOfLibrary(const char* fileName);
