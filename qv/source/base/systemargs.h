#pragma once
// The program arguments as the engine keeps them: views over the argument
// strings, whose first is the program path. Relative file names resolve
// against the directory of that path (Qv::FilenameNormalizer).
//
// Start-up stores them once on the main thread, before other threads run;
// afterwards they are read-only.
#include "base/purestring.h"

namespace Qv {

class System {
public:
    // The fixed start-up and shutdown steps of the engine (base/system.h);
    // Qv::initializeSystem and Qv::shutdownSystem run them.
    static void initialize();
    static void shutdown();

    // Stores views of the arguments; the strings must live as long as they are
    // used. The view array is reused when the count is unchanged.
    static void setArguments(s32 argc, const char* const* argv);
    // Replaces the program path (argument 0) with a view of path, which must
    // live until the process ends. On Linux the process entry passes the
    // absolute executable path here, so that relative names never depend on the
    // working directory.
    static void setProgramPath(const PureString& path);

    static s32 getArgumentCount();
    // The null string for an index outside the arguments.
    static PureString getArgument(s32 index);
    static PureString getProgramPath() { return getArgument(0); }
    // Everything up to and including the last '/' of the program path; the
    // empty string when there is none.
    static PureString getProgramDirectory();
};

} // namespace Qv
