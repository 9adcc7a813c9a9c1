#pragma once
// A whole file or package member read into memory, for readers that parse
// the bytes at once.
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {

class FileSystem;

// The bytes of the file or member: the size the file system reports, then
// exactly that many bytes. False (bytes emptied) when it does not exist, is
// a folder, cannot be opened, is 2 GiB or larger, or reads short.
bool ereadWholeFile(FileSystem& files, const PureString& name, String& bytes);

} // namespace Qv
