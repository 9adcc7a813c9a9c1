// Reading a file out of an engine package held in a read buffer.
#include "Process/PlatformLib/DataBuffer.h"

#include <climits>

#include "base/dynamicarray.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/qvstring.h"
#include "base/simplememoryfilesystem.h"

namespace PlatformLib {

RCOReference<DataBuffer> ReadBuffer::UnQVP(const Qv::PureString& member, int count)
{
    const int remaining = GetRemaining();
    if (count < 0 || count > remaining)
        count = remaining;

    // The bytes are served under a fixed package name by a file system of
    // our own, so package members are read as from any package file. A
    // damaged package (often a download) gives null, never a stop.
    static const Qv::PureString kPackageName("Dummy.qvp");
    Qv::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(8);
    files.addEntry(kPackageName, count > 0 ? GetData() + m_Position : "", count);

    Qv::String name(member);
    if (member.isEmpty()) {
        Qv::DynamicArray<Qv::String> list;
        if (files.getFileList(Qv::PureString("Dummy.qvp|"), list, 0) != 0 || list.getCount() == 0)
            return RCOReference<DataBuffer>();
        name = list[0];
    }
    Qv::String path;
    path.format("Dummy.qvp|%n", name);

    Qv::InputStream* stream = files.eopen(path);
    if (!stream)
        return RCOReference<DataBuffer>();
    // The member's own size: a stored member's stream is the package's, whose
    // size is the whole package. The package opened, so asking cannot stop.
    Qv::FileSystemEntryInformation information;
    files.getInformation(path, information);
    RCOReference<DataBuffer> result;
    const Qv::s64 size = information.size;
    if (information.exists && size >= 0 && size <= INT_MAX) {
        RCOReference<DataBuffer> content(new DataBuffer(static_cast<int>(size), true));
        // A short read is a damaged member.
        if (size == 0 || stream->read(content->GetData(), static_cast<Qv::s32>(size)) == size)
            result = content;
    }
    files.close(*stream);
    return result;
}

} // namespace PlatformLib
