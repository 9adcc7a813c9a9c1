#pragma once
// The check of a table package from outside the program (the library
// folder, downloads) before the catalogue takes it: every animation and
// texture member is read into a throwaway object and every model's header
// is read, so that a member the engine would stop on refuses the table
// instead of stopping the program at its load. The program's own packages
// are not checked: their members keep the orderly stop.
#include "base/filesystem.h"
#include "base/purestring.h"
#include "base/qvstring.h"

// True when every animation (".qva") and texture (".qvt", ".dds", ".tga")
// member below the package root ("<file>.qvp|") loads and every model
// (".qvm") has a model's header.
// Otherwise false with the first member that does not (its path inside the
// package) and why.
bool tablePackageMembersLoad(Qv::FileSystem& fileSystem, const Qv::PureString& root, Qv::String& member,
                             Qv::String& reason);
