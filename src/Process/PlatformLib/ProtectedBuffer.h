#pragma once
// Protected buffers: tamper-evident, encrypted blocks made from data buffers.
//
//   offset  size  content
//   0       32    checksum: the Hash of bytes 32 to the end of the block
//   32      16    random bytes (four big-endian values of Qv::goodRandom)
//   48      4     plain length, big-endian: 52 + payload length
//   52      n     payload
//   52 + n  p     zero padding to the next multiple of 16
//
// The whole block is encrypted with AES-128 in CBC mode, an all-zero
// initial chaining value and no further padding. The format is shared with
// stored files and the game server's encrypted user storage; its checksum is
// not keyed, so it detects damage and wrong keys, not forgery by someone who
// holds the key.
//
// The encrypting and checking operations are members of DataBuffer,
// WriteBuffer and ReadBuffer (DataBuffer.h); they take the key type below.
#include "Process/PlatformLib/DataBuffer.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// A 16-byte AES-128 key, passed by value.
class Key128Bit {
public:
    // All zero and not valid.
    Key128Bit();
    // From exactly 32 hexadecimal digits, byte i from the digit pair at 2i
    // (high digit first). Any other text gives a key that is all zero and not
    // valid; encrypting and decrypting refuse it.
    explicit Key128Bit(const Qv::PureString& hexDigits);
    // From 16 bytes; valid.
    explicit Key128Bit(const Qv::u8 bytes[16]);

    bool IsValid() const { return m_Valid; }
    const Qv::u8* GetBytes() const { return m_Bytes; }

private:
    Qv::u8 m_Bytes[16];
    bool m_Valid;
};

// The key of encrypted files: the Linux layer's file-key setting, whose
// default is the built-in key. Secret: never log it.
Key128Bit GetFileKey();

// Bytes before the payload in a protected block.
constexpr int ProtectedBlockHeaderSize = 52;

// The size of the protected block of a payload of n bytes: 52 + n rounded
// up to a multiple of 16.
int GetProtectedBlockSize(int payloadLength);

} // namespace PlatformLib
