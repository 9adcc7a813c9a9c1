#pragma once
// File names that table data gives (names in a table's logic file, its
// display and sound resources, the entries of a library folder) are joined to
// a table's paths through joinTableFileName only. A table is a package or a
// folder; the name must stay inside it, so only plain relative names are
// joined: not empty, no leading '/' or '\', no ".." segment, no '|' (the
// package separator) and no NUL byte. Any other name counts as a missing
// file, with one log line on the channel "table".
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class Log;
}

// The table host's log channel.
extern Qv::Log log_table;

// True for a plain relative name (see above).
bool isPlainTableFileName(const Qv::PureString& name);

// path = base followed by name when the name is plain, and true. Otherwise
// path is emptied, one log line names the base and the name, and the result
// is false: the caller treats the file as missing.
bool joinTableFileName(const Qv::PureString& base, const Qv::PureString& name, Qv::String& path);

// A package file name that remote data gives for a download: a plain base
// name of letters, digits, '.', '_' and '-', not starting with '.', ending in
// ".qvp" (at most 255 bytes).
bool isPlainPackageFileName(const Qv::PureString& name);

// path = the folder, a slash and the package file name, when the name is a
// plain package file name and the joined path stays inside the folder, and
// true; otherwise path is emptied and the result is false (no log line: the
// caller reports it). Every place that puts a downloaded package into a
// folder, or looks for it there, joins through this.
bool joinPackageFilePath(const Qv::PureString& folder, const Qv::PureString& fileName, Qv::String& path);

// The package file of an installed table: its data path up to the last '|'
// ("folder/Table.qvp|" gives "folder/Table.qvp"); empty for a table that is
// a folder (no '|').
Qv::String tablePackageFileOf(const Qv::PureString& dataPath);
