/*
 * Builds paths below the data folder and tries to create each folder whenever its path is asked
 * for, so a getter also touches the disk. The getters share one helper, and an empty string is
 * passed up when there is no data folder. The download move renames files between two of these
 * folders.
 */
#include "data_folders.h"

#include <sys/stat.h>

#include <cstdio>

#include "_linux/datafolder.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stringzeroterminator.h"
#include "shell_log.h"

namespace {

// A folder below the data folder, created private.
Qv::String dataSubfolder(const char* name)
{
    const Qv::String data = Qv::getDataFolder();
    if (data.length() == 0)
        return Qv::String();
    Qv::String path;
    path.format("%n/%n", data, Qv::PureString(name));
    if (!Qv::createPrivateFolder(path))
        log_shell.log_(Qv::LogWarning, "folder %n: cannot be created", path);
    // A failed creation is only logged: the path still goes back, and the caller's own file access
    // then fails.
    return path;
}

} // namespace

Qv::String getDocumentPath()
{
    return dataSubfolder("Documents");
}

Qv::String getLibraryPath()
{
    return dataSubfolder("Library");
}

Qv::String getRemoteDataPath()
{
    // Asked for first because this also creates the parent of the nested folder.
    const Qv::String library = getLibraryPath();
    if (library.length() == 0)
        return library;
    return dataSubfolder("Library/RemoteData");
}

void moveDownloadOutOfLibrary(const char* fileName)
{
    const Qv::String library = getLibraryPath();
    const Qv::String folder = getRemoteDataPath();
    if (library.length() == 0 || folder.length() == 0)
        return;
    for (const char* ending : {"", ".tmp", ".bad"}) {
        Qv::String from, to;
        from.format("%n/%n%n", library, Qv::PureString(fileName), Qv::PureString(ending));
        to.format("%n/%n%n", folder, Qv::PureString(fileName), Qv::PureString(ending));
        const Qv::StringZeroTerminator<1024> fromText(from);
        const Qv::StringZeroTerminator<1024> toText(to);
        struct stat information;
        if (::stat(fromText.get(), &information) != 0)
            continue;
        // The target is checked first because rename would replace it. When it exists, or the
        // rename fails, the old copy is deleted, so none stays in the library folder.
        if (::stat(toText.get(), &information) == 0 || std::rename(fromText.get(), toText.get()) != 0)
            std::remove(fromText.get());
    }
}

Qv::String getLibraryCachesPath()
{
    const Qv::String library = getLibraryPath();
    if (library.length() == 0)
        return library;
    return dataSubfolder("Library/Caches");
}
