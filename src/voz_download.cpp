#include "voz_download.h"

#include <climits>

#include "platform_glue.h"

#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"

namespace {

PlatformLib::DataBuffer* loadLibraryFile(const char* format)
{
    const Qv::String library = getLibraryPath();
    Qv::String path;
    path.format(Qv::PureString(format), library);
    Qv::InputStream* stream = Qv::fileSystem->eopen(path);
    if (!stream)
        return nullptr;
    Qv::s64 size = 0;
    PlatformLib::DataBuffer* buffer = nullptr;
    if (stream->getSize(size) && size >= 0 && size <= INT_MAX) {
        buffer = new PlatformLib::DataBuffer(int(size));
        buffer->AddRef();
        if (stream->read(buffer->GetData(), int(size)) != size) {
            buffer->RemoveRef();
            buffer = nullptr;
        }
    }
    Qv::fileSystem->close(*stream);
    return buffer;
}

} // namespace

cUpdateVOZDataProcess* cUpdateVOZDataProcess::Create(int)
{
    // No endpoint address is configured in this build: no request is made.
    return nullptr;
}

PlatformLib::DataBuffer* loadCachedVoz()
{
    return loadLibraryFile("%n/VOZData.qvp");
}

PlatformLib::DataBuffer* loadCachedPushData()
{
    return loadLibraryFile("%n/PushNotifData.qvp");
}
