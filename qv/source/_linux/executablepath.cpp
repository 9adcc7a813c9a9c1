/*
 * Looks up the running program's path once and keeps it in a static buffer; call_once makes
 * threads that arrive meanwhile wait for the result.
 */
#include "_linux/executablepath.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace Qv {

namespace {

char g_executablePath[PATH_MAX + 1];
std::once_flag g_executablePathOnce;

void findExecutablePath(const char* fallback)
{
    // readlink adds no terminating zero and cuts silently, so a length of exactly PATH_MAX is
    // treated as cut and the fallback is used.
    const ssize_t n = readlink("/proc/self/exe", g_executablePath, PATH_MAX);
    if (n > 0 && n < PATH_MAX) {
        g_executablePath[n] = 0;
        return;
    }
    g_executablePath[0] = 0;
    if (!fallback)
        return;
    char resolved[PATH_MAX];
    const char* source = realpath(fallback, resolved) ? resolved : fallback;
    std::strncpy(g_executablePath, source, PATH_MAX);
    g_executablePath[PATH_MAX] = 0;
}

} // namespace

const char* getExecutablePath(const char* fallback)
{
    // Only the first call's fallback counts; later ones are ignored.
    std::call_once(g_executablePathOnce, findExecutablePath, fallback);
    return g_executablePath;
}

} // namespace Qv
