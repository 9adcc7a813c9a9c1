/*
 * Works out where user data lives and creates that folder on demand. getDataFolder takes the
 * override left by setDataFolder or else asks getDataHome, which passes the environment's values
 * to dataHomeFrom, and then has createPrivateFolder make the path. The override and the last
 * result sit in one state object behind a mutex.
 */
#include "_linux/datafolder.h"
#include "_linux/systeminfo.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "base/mutex.h"
#include "base/stringzeroterminator.h"

namespace Qv {

const char* const dataFolderName = "zoruzoz";

namespace {

struct DataFolderState {
    Mutex mutex;
    String override;
    String folder;  // the folder last created (or found)
    bool ready = false;
};

DataFolderState& dataFolderState()
{
    // Allocated once and not deleted, so calls made during static destruction still find a live
    // mutex.
    static DataFolderState* state = new DataFolderState();
    return *state;
}

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

bool isDirectory(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

String dataHomeFrom(const char* xdgDataHome, const char* home, const char* accountHomePath)
{
    if (isAbsolute(xdgDataHome))
        return String(xdgDataHome);
    const char* base = isAbsolute(home) ? home : (isAbsolute(accountHomePath) ? accountHomePath : nullptr);
    if (!base)
        return String();
    String result(base);
    s32 length = result.length();
    // Trailing slashes go before the suffix is added: "/home/u/" gives "/home/u/.local/share", and
    // "/" gives "/.local/share".
    while (length > 0 && result[length - 1] == '/')
        --length;
    result = String(result.chars(), length);
    result += PureString("/.local/share");
    return result;
}

String getDataHome()
{
    const char* xdg = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    if (isAbsolute(xdg) || isAbsolute(home))
        return dataHomeFrom(xdg, home, nullptr);
    const String account = getAccountHome();
    StringZeroTerminator<256> accountZ(account);
    return dataHomeFrom(nullptr, nullptr, account.length() > 0 ? accountZ.get() : nullptr);
}

bool createPrivateFolder(const PureString& path)
{
    if (path.length() <= 0)
        return false;
    StringZeroTerminator<256> z(path);
    const char* full = z.get();
    if (isDirectory(full))
        return true;
    // Walk the components and make the missing ones.
    const s32 n = path.length();
    char* partial = new char[static_cast<size_t>(n) + 1];
    bool ok = true;
    // Starts at 1 to pass over a leading slash. For "/a/b" it acts at i = 2 with "/a" and at i = 4
    // with "/a/b".
    for (s32 i = 1; i <= n && ok; ++i) {
        if (i < n && full[i] != '/')
            continue;
        for (s32 k = 0; k < i; ++k)
            partial[k] = full[k];
        partial[i] = '\0';
        if (isDirectory(partial))
            continue;
        // EEXIST is accepted if the entry is a directory, since another process may create it
        // after the check above.
        if (::mkdir(partial, 0700) != 0 && !(errno == EEXIST && isDirectory(partial)))
            ok = false;
    }
    delete[] partial;
    return ok && isDirectory(full);
}

String getDataFolder()
{
    DataFolderState& state = dataFolderState();
    MutexLock lock(state.mutex);
    String wanted;
    if (state.override.length() > 0) {
        wanted = state.override;
    } else {
        const String home = getDataHome();
        if (home.length() == 0)
            return String();
        wanted = home;
        wanted += '/';
        wanted += PureString(dataFolderName);
    }
    // Creation runs when the path has changed or the last attempt failed; the path is returned
    // either way.
    if (!state.ready || !(state.folder == wanted)) {
        state.folder = wanted;
        state.ready = createPrivateFolder(wanted);
    }
    return wanted;
}

void setDataFolder(const PureString& folder)
{
    DataFolderState& state = dataFolderState();
    MutexLock lock(state.mutex);
    s32 length = folder.length();
    // Stops at one character so that the root folder "/" survives.
    while (length > 1 && folder[length - 1] == '/')
        --length;
    state.override = String(folder.chars(), length > 0 ? length : 0);
    state.ready = false;
}

} // namespace Qv
