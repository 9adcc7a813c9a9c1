#pragma once
// Deflate and inflate over data buffers (zlib). A stream takes input buffers
// one after another and writes what it produces into a write buffer; the
// owner marks the last input, after which Process finishes the stream.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

struct z_stream_s;

namespace PlatformLib {

class ZLibStream : public ReferenceCountedObject {
public:
    // Compress (zlib format at the level) or inflate (raw deflate data when
    // raw is set, zlib format otherwise). Init runs at once.
    ZLibStream(bool compress, int level, bool raw);
    ~ZLibStream() override;
    ZLibStream(const ZLibStream&) = delete;
    ZLibStream& operator=(const ZLibStream&) = delete;

    // Starts a new stream (ending the previous one). False when zlib refuses
    // (an invalid level, no memory); the stream has then failed.
    bool Init(bool compress, int level);
    // Keeps the buffer and makes its bytes the next input.
    void AddInputBuffer(const PPtr<DataBuffer>& buffer);
    // Set by the owner once the input is complete: the next Process finishes
    // the stream.
    void SetLastInput(bool last) { m_LastInput = last; }
    bool IsLastInput() const { return m_LastInput; }

    // Runs zlib on the pending input into the write buffer, replacing its
    // content: it is written from its start, grows until everything zlib has
    // to give for this step is out (compression first sizes it with
    // deflateBound), and its length and write position become the bytes
    // produced. Finishes the stream after the last input, otherwise flushes
    // (flush) or lets zlib hold output back. False when nothing was produced
    // or the stream failed (HasFailed tells which).
    bool Process(const PPtr<WriteBuffer>& output, bool flush);
    // Ends the zlib stream; safe to call twice.
    void Close();

    // A zlib error, or a finishing step that could not complete (truncated
    // or damaged input). Once failed, Process does nothing until Init.
    bool HasFailed() const { return m_Failed; }
    // The last result code of zlib.
    int GetLastResult() const { return m_LastResult; }
    // The stream end was reached (all output of a finished stream is out).
    bool IsFinished() const { return m_Finished; }
    bool IsCompressing() const { return m_Compress; }

private:
    z_stream_s* m_Stream;
    bool m_Compress;
    bool m_Raw;
    bool m_LastInput;
    bool m_Initialised;
    bool m_Failed;
    bool m_Finished;
    int m_LastResult;
    PPtr<DataBuffer> m_Input;
};

// A stream made in compress mode.
class ZLibCompressStream : public ZLibStream {
public:
    explicit ZLibCompressStream(int level) : ZLibStream(true, level, false) {}
};

} // namespace PlatformLib
