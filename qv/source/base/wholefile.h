#pragma once
// A whole file or package member read into memory. A stored member's stream
// is the package's own stream, not limited to the member, so readers that
// go to the end of the data read the member this way and parse the bytes.
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {

class FileSystem;

// The bytes of the file or member: the size the file system reports, then
// exactly that many bytes. False (bytes emptied) when it does not exist, is
// a folder, cannot be opened, is 2 GiB or larger, or reads short.
bool ereadWholeFile(FileSystem& files, const PureString& name, String& bytes);

} // namespace Qv
