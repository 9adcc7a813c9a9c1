#pragma once
// The decompressing input stream of compressed package members.
//
// It reads a member's stored bytes from a source stream (the package file
// stream, or a memory stream over bytes read whole) and delivers the
// decompressed bytes through the ordinary input front end. The member's entry
// flags choose one of four modes (bits 0-2), mark a delta member whose blocks
// may copy ranges of a reference stream (bit 6) and add check data to every
// block (bit 7). The block formats are described in base/qvzformat.h.
//
// Damaged data never reaches memory outside the stream's buffers: a block that
// does not decode ends the read with error kind 2 (SysError::System, number 0),
// a failed check with kind 4 (SysError::ChecksumMismatch), a source that ends
// early with the source's error. After an error the stream keeps reporting it
// until the next setStream.
#include "base/inputstream.h"

namespace Qv {

class HuffmanDecoder;
class InputBitStream_Memory;

class QvzInputStream : public InputStream {
public:
    QvzInputStream();
    ~QvzInputStream() override;

    // Prepares the stream for one member: the mode from flags bits 0-2 (a
    // kind outside 1 to 4 is fatal), buffers kept while the mode stays the
    // same, remaining = size, no pending block, no reference stream, the
    // window position and the low-level position 0, the front end's window
    // empty. The source is not owned.
    void setStream(InputStream* source, s32 size, u8 flags);

    // The stream that reference-copy blocks of a delta member read from (not
    // owned); setStream clears it.
    void setReferenceStream(InputStream* reference) { m_reference = reference; }
    InputStream* getReferenceStream() const { return m_reference; }
    InputStream* getSource() const { return m_source; }
    u8 getFlags() const { return m_flags; }
    s32 getMode() const { return m_mode; }
    // Decompressed bytes not yet delivered by lread.
    s32 getRemaining() const { return m_remaining; }

    // The member's decompressed size.
    bool getSize(s64& size) override;
    // Frees the block buffer, the staging buffer and the window.
    void ldestroy() override;
    // Decodes whole blocks into the destination; a block larger than what is
    // still wanted is postponed to the next call (0 without an error when it
    // is the first).
    s32 lread(void* destination, s32 count, SysError& error) override;
    // Forward only: the bytes up to the position are decoded and dropped; a
    // position behind the decoder or past the end fails (kind 2, EINVAL).
    bool lseekSet(s64 position, SysError& error) override;
    // Fatal: the stream cannot go back to its start.
    void lsetWholeArea() override;

    // Tag 1 (LZSS over the 4 KiB window) and tag 2 (Huffman LZ77 over the
    // 32 KiB window): write exactly length bytes and update the history
    // window; false for malformed data.
    bool decompress_m1(const u8* data, s32 dataLength, u8* output, s32 length);
    bool decompress_m2(InputBitStream_Memory& bits, u8* output, s32 length);

private:
    bool readSource(void* destination, s32 count, SysError& error);
    bool readBlockHeader(s32 left, SysError& error);
    bool decodeBlock(u8* destination, SysError& error);
    bool copyReference(u8* destination, s32 count, SysError& error);
    void freeModeBuffers();
    s32 fail(s32 delivered, SysError& error);

    InputStream* m_source = nullptr;
    s32 m_size = 0;
    s32 m_remaining = 0;
    s32 m_state = -1;           // -1, or the tag of a block whose header is read
    s32 m_blockLength = 0;      // decoded length of that block
    s32 m_blockStored = 0;      // its compressed length
    u32 m_blockCrc = 0;         // its CRC (checked members)
    u8* m_staging = nullptr;
    u8* m_window = nullptr;
    u64 m_windowPosition = 0;   // bytes written to the window since setStream
    u8 m_flags = 0;
    s32 m_mode = 0;             // mode of the allocated buffers; 0 for none
    InputStream* m_reference = nullptr;
    s64 m_referencePending = 0; // bytes of a reference copy still to deliver
    HuffmanDecoder* m_literals = nullptr;  // mode 3 work space
    HuffmanDecoder* m_distances = nullptr;
    SysError m_failure;         // sticky error of a damaged member
};

} // namespace Qv
