// Loading configuration texts from files of a Qv::FileSystem.
#include <climits>

#include "base/config.h"
#include "base/filesystem.h"

namespace Qv {

bool Config::loadFromFile(const PureString& name, TextFileMessages& messages, FileSystem* fs)
{
    // The parameter is called fs here, so fileSystem still names the global object used when no
    // file system is passed.
    FileSystem& files = fs ? *fs : *fileSystem;
    messages.setFileName(name);
    messages.setLine(0);
    const s64 size = files.size(name);
    // The size is narrowed to s32 below, so anything above INT_MAX (2147483647) has to stop here,
    // before the cast could change its value.
    if (size > INT_MAX)
        files.failMustSucceed("configuration file too large");
    InputStream* stream = files.open(name);
    const s32 length = static_cast<s32>(size);
    char* text = new char[length > 0 ? length : 1];
    stream->fread_(text, length);
    files.close(*stream);
    const bool ok = load(PureString(text, length), messages);
    delete[] text;
    return ok;
}

bool Config::eloadFromFile(const PureString& name, TextFileMessages& messages, FileSystem* fs)
{
    FileSystem& files = fs ? *fs : *fileSystem;
    messages.setFileName(name);
    messages.setLine(0);
    FileSystemEntryInformation information;
    files.getInformation(name, information);
    if (!information.exists) {
        messages.add("cannot get size of file");
        return false;
    }
    InputStream* stream = files.eopen(name);
    if (!stream) {
        messages.add("cannot open file");
        return false;
    }
    if (information.size > INT_MAX) {
        // The stream is already open, so this early return has to close it.
        files.close(*stream);
        messages.add("cannot read file");
        return false;
    }
    const s32 length = static_cast<s32>(information.size);
    char* text = new char[length > 0 ? length : 1];
    const s32 got = stream->read(text, length);
    files.close(*stream);
    // A short read is a failure, since the rest of text would be uninitialised bytes handed to the
    // parser.
    if (got != length) {
        delete[] text;
        messages.add("cannot read file");
        return false;
    }
    const bool ok = load(PureString(text, length), messages);
    delete[] text;
    return ok;
}

} // namespace Qv
