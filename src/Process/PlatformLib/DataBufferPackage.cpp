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
    // The member's size as the file system reports it. The package opened,
    // so asking cannot stop.
    Qv::FileSystemEntryInformation information;
    files.getInformation(path, information);
    RCOReference<DataBuffer> result;
    const Qv::s64 size = information.size;
    if (information.exists && size >= 0 && size <= INT_MAX) {
        // The size is the package's word and may promise far more than its
        // bytes hold: the member is read in pieces, so only what arrives is
        // held. A short read is a damaged member.
        enum { kPiece = 65536 };
        RCOReference<DataBuffer> content(new DataBuffer());
        int total = 0;
        while (total < size) {
            const int piece = size - total < kPiece ? static_cast<int>(size - total) : int(kPiece);
            content->CheckSize(total + piece);
            if (stream->read(content->GetData() + total, piece) != piece)
                break;
            total += piece;
        }
        if (total == size) {
            content->SetLength(total);
            if (content->GetMaxLength() != total)
                content->Resize(total);
            result = content;
        }
    }
    files.close(*stream);
    return result;
}

} // namespace PlatformLib
