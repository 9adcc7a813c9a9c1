/*
 * Encrypts outgoing bytes in place on their way to the lower layer and turns incoming bytes, split
 * at arbitrary points, back into plaintext for the upper one. Create has to run before any
 * traffic, since both schedules are zero bytes until then. NIOReceive guards against re-entry,
 * ReceiveBytes joins split blocks through m_Carry and m_Work, and DeliverUp passes each piece on.
 * Sending keeps no state between calls, but receiving relies on the bytes coming in stream order.
 */
#include "Process/PlatformLib/Net/AESIO.h"

#include <cstring>

#include "Process/PlatformLib/Net/NetSettings.h"

namespace PlatformLib {

namespace {

int RoundUpToBlocks(int n)
{
    // For 16-byte blocks, 17 becomes 32 / 16 * 16 = 32, while 16 gives 31 / 16 * 16 = 16 and 0
    // stays 0.
    return (n + AESIO::BlockSize - 1) / AESIO::BlockSize * AESIO::BlockSize;
}

// Each whole block by itself, in place; the bytes processed.
template<void (*BlockOperation)(void*, const void*)>
int ProcessBlocks(char* data, int len, const void* schedule)
{
    if (!data || len < AESIO::BlockSize)
        return 0;
    const int whole = len / AESIO::BlockSize * AESIO::BlockSize;
    for (int i = 0; i < whole; i += AESIO::BlockSize)
        BlockOperation(data + i, schedule);
    return whole;
}

} // namespace

AESIO::AESIO(NetworkIO* lower, NetworkIO* upper)
    : NetworkIO("AES", lower, upper), m_CarryCount(0), m_Receiving(false)
{
    std::memset(m_CryptKey, 0, sizeof m_CryptKey);
    std::memset(m_DecryptKey, 0, sizeof m_DecryptKey);
    std::memset(m_Carry, 0, sizeof m_Carry);
}

AESIO::~AESIO()
{
    // The schedules are the key in another form.
    std::memset(m_CryptKey, 0, sizeof m_CryptKey);
    std::memset(m_DecryptKey, 0, sizeof m_DecryptKey);
}

void AESIO::Create(const Key128Bit& key)
{
    Qv::aes128CalculateCryptKey(key.GetBytes(), m_CryptKey);
    Qv::aes128CalculateDecryptKey(key.GetBytes(), m_DecryptKey);
}

Key128Bit AESIO::DefaultKey()
{
    return GetChannelKey();
}

int AESIO::Encrypt(char* data, int len) const
{
    return ProcessBlocks<Qv::aes128CryptWithCryptKey>(data, len, m_CryptKey);
}

int AESIO::Decrypt(char* data, int len) const
{
    return ProcessBlocks<Qv::aes128DecryptWithDecryptKey>(data, len, m_DecryptKey);
}

int AESIO::NIOGetSendBufferSize(int n)
{
    const int size = RoundUpToBlocks(n);
    return m_Lower ? m_Lower->NIOGetSendBufferSize(size) : size;
}

RCOReference<WriteBuffer> AESIO::NIOCreateSendBuffer(int n)
{
    const int size = RoundUpToBlocks(n);
    if (m_Lower)
        return m_Lower->NIOCreateSendBuffer(size);
    return RCOReference<WriteBuffer>(new WriteBuffer(size));
}

int AESIO::NIOSend(char* data, int len)
{
    if (!data || len <= 0 || len % BlockSize != 0)
        return IO_Failure;
    if (!m_Lower)
        return IO_NotConnected;
    // The caller's buffer holds ciphertext from here on, even if the lower layer then fails, so
    // the same buffer must not be sent again. The refusals above leave it untouched.
    Encrypt(data, len);
    return m_Lower->NIOSend(data, len);
}

void AESIO::DeliverUp(char* data, int len)
{
    if (m_Upper)
        m_Upper->NIOReceive(data, len);
}

void AESIO::ReceiveBytes(char* data, int len)
{
    // Complete a carried block: it goes up together with the blocks that
    // follow it, gathered in the work area.
    if (m_CarryCount > 0) {
        const int need = BlockSize - m_CarryCount;
        if (len < need) {
            std::memcpy(m_Carry + m_CarryCount, data, static_cast<size_t>(len));
            m_CarryCount += len;
            return;
        }
        std::memcpy(m_Work, m_Carry, static_cast<size_t>(m_CarryCount));
        const int room = WorkAreaSize - m_CarryCount;
        // Takes what completes the carried block plus as many whole blocks as both the input and
        // the work area allow. With 5 bytes carried and 30 new ones, need is 11 and 19 remain, of
        // which 16 fit whole blocks: take is 27, gathered is 32 and 3 bytes are left.
        const int take = need + (len - need < room - need ? len - need : room - need) / BlockSize * BlockSize;
        std::memcpy(m_Work + m_CarryCount, data, static_cast<size_t>(take));
        const int gathered = m_CarryCount + take;
        // Must be cleared here: when no bytes are left over, the last step below does not touch
        // the count, and the old carry would be used twice.
        m_CarryCount = 0;
        data += take;
        len -= take;
        Decrypt(m_Work, gathered);
        DeliverUp(m_Work, gathered);
    }
    // The rest is block-aligned in the stream again: decrypt in place.
    while (len >= BlockSize) {
        int piece = len < WorkAreaSize ? len : WorkAreaSize;
        piece = piece / BlockSize * BlockSize;
        Decrypt(data, piece);
        DeliverUp(data, piece);
        data += piece;
        len -= piece;
    }
    if (len > 0) {
        std::memcpy(m_Carry, data, static_cast<size_t>(len));
        m_CarryCount = len;
    }
}

int AESIO::NIOReceive(char* data, int len)
{
    if (!data || len <= 0)
        return IO_Done;
    if (m_Receiving) {
        // Handed in from above while plaintext goes up: these bytes follow
        // the ones still being worked on.
        m_Nested.Append(data, len);
        return IO_Done;
    }
    m_Receiving = true;
    ReceiveBytes(data, len);
    // The flag is still set, so bytes queued during these deliveries are picked up by the same
    // loop, after all earlier ones. The local reference holds the buffer while it is decrypted in
    // place.
    while (RCOReference<CommunicationBuffer> nested = m_Nested.PopFront())
        ReceiveBytes(nested->GetData(), nested->GetFill());
    m_Receiving = false;
    return IO_Done;
}

} // namespace PlatformLib
