#pragma once
// How the profile's save closes its temporary file: ::close, unless a test
// puts in one that fails (as a disk that fills up at the last moment does).
namespace Standins {
using CloseFunction = int (*)(int fd);
// Null puts ::close back.
void setProfileCloseFunction(CloseFunction close);
} // namespace Standins
