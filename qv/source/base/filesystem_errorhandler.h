#pragma once
// The error handler that the application's start-up installs into the global
// file system, before the title configuration is read.
//
// Its onError does nothing, so a must-succeed file operation that fails goes
// on at once to the orderly stop. It stands in until the application shell's
// start-up object brings its own handler (whose onError is likewise empty);
// until then start-up code and tests install this one.
#include "base/inputstream.h"

namespace Qv {

class FileSystem;

class StartupErrorHandler : public InputStreamErrorHandler {
public:
    void onError() override;
};

extern StartupErrorHandler startupErrorHandler;

// Makes startupErrorHandler the error handler of the file system (the global
// one when null).
void installStartupErrorHandler(FileSystem* fileSystem = nullptr);

} // namespace Qv
