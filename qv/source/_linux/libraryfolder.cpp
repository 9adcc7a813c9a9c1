/*
 * Keeps one process-wide folder text behind a mutex; the getter returns it, or builds the default
 * from the data folder while the text is empty.
 */
#include "_linux/libraryfolder.h"

#include "_linux/datafolder.h"
#include "base/mutex.h"

namespace Qv {

namespace {

struct LibraryFolderState {
    Mutex mutex;
    String folder; // empty: the default
};

LibraryFolderState& libraryFolderState()
{
    // Allocated once and not freed, so it stays usable while other statics are destroyed at exit.
    static LibraryFolderState* state = new LibraryFolderState();
    return *state;
}

} // namespace

String getLibraryFolder()
{
    {
        LibraryFolderState& state = libraryFolderState();
        MutexLock lock(state.mutex);
        if (state.folder.length() > 0)
            return state.folder;
    }
    const String data = getDataFolder();
    if (data.length() == 0)
        return String();
    String folder(data);
    folder += PureString("/Library");
    return folder;
}

void setLibraryFolder(const PureString& folder)
{
    LibraryFolderState& state = libraryFolderState();
    MutexLock lock(state.mutex);
    s32 length = folder.length();
    // "/tables//" becomes "/tables"; stopping at length 1 keeps a lone "/" as the root folder.
    while (length > 1 && folder[length - 1] == '/')
        --length;
    state.folder = String(folder.chars(), length > 0 ? length : 0);
}

} // namespace Qv
