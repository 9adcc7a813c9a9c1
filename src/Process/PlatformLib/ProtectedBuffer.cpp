/*
 * Turns a payload into a checksummed AES block and back, and supplies the key type that both
 * directions need. Sealing runs from DataBuffer::Encrypt, which sizes a WriteBuffer, reserves the
 * header and appends the payload, to WriteBuffer::Encrypt, which fills in length, padding and
 * checksum before it encrypts. Opening runs through ReadBuffer::Decrypt, which reverses this in
 * place and leaves the reader at the payload, from where DataBuffer::Decrypt copies it out. Bad
 * input or an invalid key yields a null reference or false.
 */
#include "Process/PlatformLib/ProtectedBuffer.h"

#include <cstring>

#include "Process/PlatformLib/Hash.h"
#include "_linux/filekey.h"
#include "base/aes.h"

namespace PlatformLib {

namespace {

constexpr int kCheckSumLength = 32;
constexpr int kLengthOffset = 48;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Expects a character that IsHexDigit has accepted; anything else would fall through to the last
// line and give a meaningless value.
Qv::u8 HexDigitValue(char c)
{
    if (c >= 'A' && c <= 'F')
        return static_cast<Qv::u8>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<Qv::u8>(c - 'a' + 10);
    return static_cast<Qv::u8>(c - '0');
}

// The checksum of bytes 32 to length of the data.
Hash ChecksumOf(const char* data, int length)
{
    Hash hash;
    if (length > kCheckSumLength)
        hash.Add(data + kCheckSumLength, length - kCheckSumLength);
    return hash;
}

} // namespace

Key128Bit::Key128Bit() : m_Valid(false)
{
    std::memset(m_Bytes, 0, sizeof m_Bytes);
}

Key128Bit::Key128Bit(const Qv::PureString& hexDigits) : Key128Bit()
{
    if (hexDigits.length() != 32)
        return;
    // All digits are checked before the first byte is stored, so a bad digit late in the text
    // cannot leave a partly filled key.
    for (int i = 0; i < 32; ++i)
        if (!IsHexDigit(hexDigits[i]))
            return;
    // The pair "3F" becomes 3 << 4 | 15 = 63.
    for (int i = 0; i < 16; ++i)
        m_Bytes[i] = static_cast<Qv::u8>(HexDigitValue(hexDigits[2 * i]) << 4 | HexDigitValue(hexDigits[2 * i + 1]));
    m_Valid = true;
}

Key128Bit::Key128Bit(const Qv::u8 bytes[16]) : m_Valid(true)
{
    std::memcpy(m_Bytes, bytes, sizeof m_Bytes);
}

Key128Bit GetFileKey()
{
    Qv::u8 bytes[16];
    Qv::getFileKey(bytes);
    const Key128Bit key(bytes);
    std::memset(bytes, 0, sizeof bytes);
    return key;
}

int GetProtectedBlockSize(int payloadLength)
{
    const int plain = ProtectedBlockHeaderSize + payloadLength;
    // An empty payload gives 52, rounded up to 64; 12 bytes fill 64 exactly, and 13 need 80.
    return (plain + 15) / 16 * 16;
}

// ---------------------------------------------------------------------------
// WriteBuffer

int WriteBuffer::GetCheckSumLength()
{
    return kCheckSumLength;
}

// Must run before the payload is written: 4 * 8 placeholder bytes, 16 random ones and a 4-byte
// zero length make up the 52-byte header. Encrypt later overwrites the placeholder and the length.
void WriteBuffer::ReserveSpaceForEncryption()
{
    for (int i = 0; i < 4; ++i)
        Write(8, "CHECKSUM");
    WriteRandom(16);
    WriteUInt32(0);
}

void WriteBuffer::SetCheckSum()
{
    const Hash hash = ChecksumOf(GetData(), GetLength());
    char bytes[Hash::kSize];
    hash.GetBytes(bytes);
    int position = 0;
    DataBuffer::Write(position, Hash::kSize, bytes);
}

bool WriteBuffer::Encrypt(Key128Bit key)
{
    const int length = GetLength();
    if (!key.IsValid() || length < ProtectedBlockHeaderSize) {
        // Nothing may leave in clear text in place of the block.
        if (GetData() && length > 0)
            std::memset(GetData(), 0, static_cast<size_t>(length));
        SetLength(0);
        SetWritePosition(0);
        return false;
    }
    // The length is stored before padding is added, so the reader can tell payload from padding.
    int position = kLengthOffset;
    DataBuffer::WriteUInt32(position, static_cast<Qv::u32>(length));
    // The padding is zeroed, so no stale storage goes out with the block.
    const int padded = (length + 15) / 16 * 16;
    SetLength(padded);
    std::memset(GetData() + length, 0, static_cast<size_t>(padded - length));
    // Comes after the length and padding are in place, because the checksum covers both, and
    // before encryption, because the reader checks it on decrypted bytes.
    SetCheckSum();
    Qv::aes128CbcCrypt(GetData(), padded, key.GetBytes());
    SetWritePosition(padded);
    return true;
}

// ---------------------------------------------------------------------------
// DataBuffer

RCOReference<DataBuffer> DataBuffer::Encrypt(const char* data, int size, Key128Bit key)
{
    // The upper limit keeps size + 68 below from overflowing an int. Null data is accepted with
    // size 0 and gives a block without payload.
    if (size < 0 || (size > 0 && !data) || !key.IsValid() || size > 0x7FFFFFFF - 68)
        return RCOReference<DataBuffer>();
    const int remainder = (ProtectedBlockHeaderSize + size) % 16;
    // For 10 bytes the remainder is 62 % 16 = 14, so the capacity is 10 + 68 - 14 = 64, room for
    // the padding too.
    const int capacity = remainder == 0 ? size + ProtectedBlockHeaderSize : size + 68 - remainder;
    RCOReference<WriteBuffer> buffer(new WriteBuffer(capacity));
    buffer->ReserveSpaceForEncryption();
    buffer->Write(size, data);
    buffer->Encrypt(key);
    return RCOReference<DataBuffer>(buffer.Get());
}

RCOReference<DataBuffer> DataBuffer::Encrypt(const RCOReference<DataBuffer>& buffer, Key128Bit key)
{
    if (!buffer)
        return RCOReference<DataBuffer>();
    return Encrypt(buffer->GetData(), buffer->GetLength(), key);
}

// Overwrites the caller's bytes with the decrypted ones, even when the checksum then fails, so the
// same memory cannot simply be tried again with another key.
RCOReference<DataBuffer> DataBuffer::Decrypt(char* data, int size, Key128Bit key)
{
    if (!data || size < 0)
        return RCOReference<DataBuffer>();
    ReadBuffer reader = ReadBuffer::Attach(data, size);
    if (!reader.Decrypt(key))
        return RCOReference<DataBuffer>();
    return Copy(data + reader.GetPosition(), reader.GetLength() - reader.GetPosition());
}

RCOReference<DataBuffer> DataBuffer::Decrypt(const RCOReference<DataBuffer>& buffer, Key128Bit key)
{
    if (!buffer)
        return RCOReference<DataBuffer>();
    return Decrypt(buffer->GetData(), buffer->GetLength(), key);
}

// ---------------------------------------------------------------------------
// ReadBuffer

int ReadBuffer::CheckChecksum()
{
    const int length = GetLength();
    if (length < kCheckSumLength || !GetData())
        return 0;
    const int position = GetPosition();
    Hash stored;
    stored.Read(*this);
    // Reading the stored hash moved the position; callers get it back unchanged. The hash is read
    // from the current position, which must therefore be 0 for a block.
    SetPosition(position);
    const Hash computed = ChecksumOf(GetData(), length);
    return Hash::Compare(stored, computed) == 0 ? 1 : 0;
}

bool ReadBuffer::Decrypt(Key128Bit key)
{
    const int total = GetLength();
    if (total < ProtectedBlockHeaderSize || total % 16 != 0 || !key.IsValid())
        return false;
    DataBuffer& window = GetSubBuffer().GetWindow();
    Qv::aes128CbcDecrypt(window.GetData(), total, key.GetBytes());
    SetPosition(0);
    if (CheckChecksum() != 1)
        return false;
    SetPosition(kLengthOffset);
    const Qv::u32 plain = ReadUInt32();
    // A stated length past the block or short of its own header is damage.
    if (plain > static_cast<Qv::u32>(total) || plain < static_cast<Qv::u32>(ProtectedBlockHeaderSize))
        return false;
    // Cuts off the padding, which had to stay until the checksum was verified. With 62 stored, the
    // payload is bytes 52 to 61.
    window.SetLength(static_cast<int>(plain));
    return true;
}

// The count is that of the whole encrypted block, header and padding included, not of the payload.
RCOReference<DataBuffer> ReadBuffer::ReadEncrypted(int count, Key128Bit key)
{
    RCOReference<DataBuffer> block = Read(count);
    if (!block)
        return RCOReference<DataBuffer>();
    return DataBuffer::Decrypt(block, key);
}

} // namespace PlatformLib
