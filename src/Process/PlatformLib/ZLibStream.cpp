/*
 * Runs one zlib stream, compressing or inflating, from input buffers into a write buffer that
 * grows as needed. After Init, the owner alternates AddInputBuffer and Process, marking the last
 * input before the final Process. zlib reads straight from the input buffer's memory, so the
 * object keeps a reference to it until the bytes are used up. A failure is remembered and blocks
 * Process until a new Init.
 */
#include "Process/PlatformLib/ZLibStream.h"

#include <cstring>
#include <zlib.h>

namespace PlatformLib {

ZLibStream::ZLibStream(bool compress, int level, bool raw)
    : m_Stream(new z_stream), m_Compress(compress), m_Raw(raw), m_LastInput(false), m_Initialised(false),
      m_Failed(false), m_Finished(false), m_LastResult(Z_OK)
{
    std::memset(m_Stream, 0, sizeof(z_stream));
    Init(compress, level);
}

ZLibStream::~ZLibStream()
{
    Close();
    m_Input = nullptr;
    delete m_Stream;
}

bool ZLibStream::Init(bool compress, int level)
{
    Close();
    // Close has to come first, since clearing a live stream would lose zlib's internal state. The
    // zeroed allocator fields select zlib's own allocation functions.
    std::memset(m_Stream, 0, sizeof(z_stream));
    m_Compress = compress;
    m_Finished = false;
    m_Input = nullptr;
    // Negative window bits mean raw deflate data without a header. m_Raw matters only for
    // inflating; compression produces the zlib format.
    if (compress)
        m_LastResult = deflateInit_(m_Stream, level, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    else
        m_LastResult = inflateInit2_(m_Stream, m_Raw ? -15 : 15, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    m_Initialised = m_LastResult == Z_OK;
    m_Failed = !m_Initialised;
    return m_Initialised;
}

void ZLibStream::AddInputBuffer(const PPtr<DataBuffer>& buffer)
{
    // next_in points into this buffer, so the reference must last as long as input is pending.
    // Adding another buffer replaces input not yet used up.
    m_Input = buffer;
    m_Stream->next_in = buffer ? reinterpret_cast<Bytef*>(buffer->GetData()) : nullptr;
    m_Stream->avail_in = buffer ? static_cast<uInt>(buffer->GetLength()) : 0u;
}

bool ZLibStream::Process(const PPtr<WriteBuffer>& output, bool flush)
{
    if (!output)
        return false;
    WriteBuffer& out = *output;
    out.SetLength(0);
    out.SetWritePosition(0);
    if (!m_Initialised || m_Failed)
        return false;

    const int mode = m_LastInput ? Z_FINISH : (flush ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    if (m_Compress) {
        // Enough for everything the pending input and zlib's own backlog
        // can become, so one call normally finishes the step.
        unsigned pendingBytes = 0;
        int pendingBits = 0;
        deflatePending(m_Stream, &pendingBytes, &pendingBits);
        const uLong bound = deflateBound(m_Stream, m_Stream->avail_in) + pendingBytes + 16;
        out.CheckSize(bound > 0x7FFFFFFFul ? 0x7FFFFFFF : static_cast<int>(bound));
    } else if (out.GetMaxLength() == 0) {
        out.CheckSize(4096);
    }

    int produced = 0;
    // Each round offers the space behind the bytes produced so far. If 4096 bytes of room fill up
    // completely, the buffer is asked for at least 4097 and zlib goes on at offset 4096.
    for (;;) {
        const int room = out.GetMaxLength() - produced;
        m_Stream->next_out = reinterpret_cast<Bytef*>(out.GetData() + produced);
        m_Stream->avail_out = static_cast<uInt>(room);
        m_LastResult = m_Compress ? deflate(m_Stream, mode) : inflate(m_Stream, mode);
        produced += room - static_cast<int>(m_Stream->avail_out);
        if (m_LastResult == Z_STREAM_END) {
            m_Finished = true;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible in this call, so it is not a
        // failure.
        if (m_LastResult != Z_OK && m_LastResult != Z_BUF_ERROR) {
            m_Failed = true;
            break;
        }
        if (m_Stream->avail_out != 0)
            break;
        // The room ran out while zlib had more to give.
        if (out.GetMaxLength() == 0x7FFFFFFF) {
            m_Failed = true;
            break;
        }
        out.SetLength(produced);
        out.CheckSize(produced + 1);
    }
    // After the last input a stream that did not reach its end is cut short.
    if (mode == Z_FINISH && !m_Finished)
        m_Failed = true;

    out.SetLength(produced);
    out.SetWritePosition(produced);
    if (m_Stream->avail_in == 0)
        m_Input = nullptr;
    return !m_Failed && produced > 0;
}

void ZLibStream::Close()
{
    if (!m_Initialised)
        return;
    // The end call must match the init call, which is why Init changes m_Compress only after
    // Close.
    if (m_Compress)
        deflateEnd(m_Stream);
    else
        inflateEnd(m_Stream);
    m_Initialised = false;
}

} // namespace PlatformLib
