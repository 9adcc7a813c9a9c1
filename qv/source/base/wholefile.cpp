#include "base/wholefile.h"

#include <climits>

#include "base/filesystem.h"
#include "base/filesystemfile.h"

namespace Qv {

bool ereadWholeFile(FileSystem& files, const PureString& name, String& bytes)
{
    bytes.clear();
    // A disk entry that is no regular file (a folder of that name) is not
    // asked for its size: the file systems stop on that.
    if (name.firstIndexOf(PureString("|")) < 0) {
        File file(name);
        if (file.stat() && file.getKind() != File::KindMissing && !file.isRegularFile())
            return false;
    }
    FileSystemEntryInformation information;
    files.getInformation(name, information);
    if (!information.exists || information.size < 0 || information.size >= INT_MAX)
        return false;
    InputStream* stream = files.eopen(name);
    if (!stream)
        return false;
    const s32 length = static_cast<s32>(information.size);
    if (length == 0) {
        files.close(*stream);
        bytes = PureString("", 0);
        return true;
    }
    char* data = new char[length];
    const bool ok = stream->read(data, length) == length;
    files.close(*stream);
    if (ok)
        bytes.adopt(data, length);
    else
        delete[] data;
    return ok;
}

} // namespace Qv
