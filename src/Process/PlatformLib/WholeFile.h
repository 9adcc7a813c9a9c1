#pragma once
// Whole-file reads and crash-safe whole-file writes of the program's own
// small files (the player's profile files, the local services' records).
//
// A write goes to "<name>.<process id>.tmp" (created anew with mode 0600,
// never through a link; another process never writes the same one), is
// synced, renamed over "<name>" and the rename is synced in the
// folder (created 0700 when missing), so a crash or power loss at any moment
// leaves either the old file or the new one whole. A failed write keeps the
// old file.
#include <functional>
#include <string>

#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// Files larger than this are never read whole.
constexpr unsigned kMaxWholeFileBytes = 64u << 20;

enum class WholeFileRead { Read, Missing, Empty, Unreadable };

// Reads the whole regular file at path into the room that room(size) gives
// for its size bytes (asked once, only for a file of 1 to kMaxWholeFileBytes
// bytes; null refuses it). Missing, empty, oversized or unreadable files,
// and a file that shrank while it was read, are not Read: what the room
// holds then is not the file's.
WholeFileRead ReadWholeFile(const Qv::PureString& path, const std::function<Qv::u8*(unsigned size)>& room);
// The same into bytes (empty unless Read).
WholeFileRead ReadWholeFile(const Qv::PureString& path, std::string& bytes);

// Writes the bytes as the whole new content of path (see above). False with a
// reason in error when the old file (if any) stays.
bool WriteWholeFile(const Qv::PureString& path, const void* data, unsigned size, Qv::String& error);

// The temporary file this process writes path through.
Qv::String TemporaryPath(const Qv::PureString& path);

} // namespace PlatformLib
