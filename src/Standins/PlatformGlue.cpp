/*
 * Derives the library and caches paths from the platform's library folder.
 */
#include "Standins/PlatformGlue.h"

#include "_linux/libraryfolder.h"

Qv::String getLibraryPath()
{
    return Qv::getLibraryFolder();
}

Qv::String getLibraryCachesPath()
{
    Qv::String path = getLibraryPath();
    // An empty library path stays empty instead of becoming "/Caches" at the file system's root.
    if (path.length() > 0)
        path += Qv::PureString("/Caches");
    return path;
}
