/*
 * Keeps one process-wide array of argument views, which start-up fills and the getters read
 * without locking. Setting the arguments rewrites slot 0, so the program path must be set
 * afterwards.
 */
#include "base/systemargs.h"

namespace Qv {

namespace {

// Owned array of views over the argument strings.
struct ArgumentViews {
    PureString* views = nullptr;
    s32 count = 0;

    ~ArgumentViews()
    {
        delete[] views;
        views = nullptr;
        count = 0;
    }

    void resize(s32 n)
    {
        if (n == count && views)
            return;
        delete[] views;
        views = n > 0 ? new PureString[n] : nullptr;
        count = n > 0 ? n : 0;
    }
};

ArgumentViews g_arguments;

} // namespace

void System::setArguments(s32 argc, const char* const* argv)
{
    // A null argv counts as no arguments.
    g_arguments.resize(argv ? argc : 0);
    for (s32 i = 0; i < g_arguments.count; ++i)
        g_arguments.views[i] = PureString(argv[i]);
}

void System::setProgramPath(const PureString& path)
{
    // Without arguments there is no slot 0 yet, so one is made for the path.
    if (g_arguments.count == 0)
        g_arguments.resize(1);
    g_arguments.views[0] = path;
}

s32 System::getArgumentCount()
{
    return g_arguments.count;
}

PureString System::getArgument(s32 index)
{
    if (index < 0 || index >= g_arguments.count)
        return PureString();
    return g_arguments.views[index];
}

PureString System::getProgramDirectory()
{
    const PureString path = getProgramPath();
    // For "/opt/app/run" the scan stops at index 8 and returns the first 9 characters,
    // "/opt/app/".
    for (s32 i = path.length() - 1; i >= 0; --i)
        if (path.chars()[i] == '/')
            return PureString(path.chars(), i + 1);
    // Keeps the pointer non-null, so callers get an empty string and not the null one.
    return PureString(path.chars() ? path.chars() : "", 0);
}

} // namespace Qv
