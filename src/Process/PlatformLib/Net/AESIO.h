#pragma once
// The AES layer: the byte stream cut into 16-byte blocks, each encrypted by
// itself with AES-128 (no chaining, no initialisation vector), however the
// transport splits it. The packet layer above pads every frame to whole
// blocks.
#include "Process/PlatformLib/Net/CommunicationBuffer.h"
#include "Process/PlatformLib/Net/NetworkIO.h"
#include "Process/PlatformLib/ProtectedBuffer.h"
#include "base/aes.h"

namespace PlatformLib {

class AESIO : public NetworkIO {
public:
    static constexpr int BlockSize = 16;
    // The largest piece handed up at once.
    static constexpr int WorkAreaSize = 64 * 1024;

    AESIO(NetworkIO* lower, NetworkIO* upper);
    ~AESIO() override;

    // Computes both key schedules.
    void Create(const Key128Bit& key);
    // The key of encrypted game-server channels: the channel-key setting.
    static Key128Bit DefaultKey();

    // Encrypt or decrypt every whole block in place; bytes after the last
    // whole block stay as they are. The number of bytes processed.
    int Encrypt(char* data, int len) const;
    int Decrypt(char* data, int len) const;

    // The lower neighbour's for n rounded up to whole blocks.
    int NIOGetSendBufferSize(int n) override;
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override;
    // Encrypts in place and sends; a length that is not whole blocks is
    // refused with 5 (those bytes would go out in the clear).
    int NIOSend(char* data, int len) override;
    // Decrypts every whole block of the carried bytes and the new ones and
    // hands the plaintext up in order, in pieces of at most 64 KiB; keeps the
    // 0 to 15 bytes after the last whole block. Bytes handed in while the
    // plaintext is being handed up are queued and follow in order. Always 0.
    int NIOReceive(char* data, int len) override;

    int GetCarryCount() const { return m_CarryCount; }

private:
    // Decrypts and hands up the bytes of one delivery.
    void ReceiveBytes(char* data, int len);
    void DeliverUp(char* data, int len);

    alignas(16) Qv::u8 m_CryptKey[Qv::AES128_SCHEDULE_SIZE];
    alignas(16) Qv::u8 m_DecryptKey[Qv::AES128_SCHEDULE_SIZE];
    alignas(16) char m_Carry[BlockSize];
    Qv::s32 m_CarryCount;
    bool m_Receiving;
    CommunicationQueue m_Nested;
    alignas(16) char m_Work[WorkAreaSize];
};

} // namespace PlatformLib
