/*
 * Hands out the address of one global handler object, which the file system stores without taking
 * ownership.
 */
#include "base/filesystem_errorhandler.h"

#include "base/filesystem.h"

namespace Qv {

StartupErrorHandler startupErrorHandler;

void StartupErrorHandler::onError() {}

void installStartupErrorHandler(FileSystem* fs)
{
    (fs ? fs : fileSystem)->setErrorHandler(&startupErrorHandler);
}

} // namespace Qv
