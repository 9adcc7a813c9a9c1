#pragma once
// Layers for the network tests: the channel's two ends in memory (a bottom
// that collects the bytes sent and a top that collects whole messages), and
// the chains built from them.
#include <openssl/evp.h>

#include <functional>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/AESIO.h"
#include "Process/PlatformLib/Net/NetworkIO.h"
#include "Process/PlatformLib/Net/PacketIO.h"

namespace net_test {

using PlatformLib::NetworkIO;
using PlatformLib::RCOReference;
using PlatformLib::WriteBuffer;

// The bottom of a chain: send buffers of exactly the size asked for, sent
// bytes appended to wire.
class MemoryWire : public NetworkIO {
public:
    MemoryWire() : NetworkIO("MemoryWire", nullptr, nullptr) {}
    int NIOReceive(char*, int) override { return 0; }
    int NIOGetSendBufferSize(int n) override { return n; }
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override { return RCOReference<WriteBuffer>(new WriteBuffer(n)); }
    int NIOCanSend(int) const override { return 1; }
    int NIOGetMaxSendSize() const override { return 1 << 20; }
    int NIOSend(char* data, int len) override
    {
        wire.append(data, size_t(len));
        ++sends;
        return 0;
    }
    int NIOIsConnected() override { return 0; }

    std::string wire;
    int sends = 0;
};

// The top of a chain: every piece handed up, and an optional handler that
// runs inside the delivery.
class MessageSink : public NetworkIO {
public:
    explicit MessageSink(NetworkIO* lower) : NetworkIO("MessageSink", lower, nullptr) {}
    int NIOReceive(char* data, int len) override
    {
        ++depth;
        if (depth > maxDepth)
            maxDepth = depth;
        messages.emplace_back(data, size_t(len));
        if (onMessage)
            onMessage(messages.back());
        --depth;
        return 0;
    }
    int NIOGetSendBufferSize(int n) override { return n; }
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override { return RCOReference<WriteBuffer>(new WriteBuffer(n)); }
    int NIOSend(char*, int) override { return 5; }

    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;
    int depth = 0;
    int maxDepth = 0;
};

// The crypto layer over the wire: AES with the key, or a pass-through.
inline RCOReference<NetworkIO> MakeCryptoLayer(NetworkIO* wire, bool aes, const PlatformLib::Key128Bit& key)
{
    if (!aes)
        return RCOReference<NetworkIO>(new PlatformLib::NullIO(wire, nullptr));
    auto* layer = new PlatformLib::AESIO(wire, nullptr);
    layer->Create(key);
    return RCOReference<NetworkIO>(layer);
}

// AES-128-ECB of OpenSSL (the oracle of the AES layer), block by block, no
// padding.
inline std::string OpenSSLEcb(const std::string& in, const PlatformLib::Key128Bit& key, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.GetBytes(), nullptr, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::string out(in.size() + 16, '\0');
    int n = 0;
    int tail = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n + tail));
    return out;
}

// A sending chain: the packet layer over a crypto layer (AES with the given
// key, or none) over the wire.
struct SendChain {
    RCOReference<MemoryWire> wire{new MemoryWire()};
    RCOReference<NetworkIO> crypto;
    RCOReference<PlatformLib::QanIO> qan;

    explicit SendChain(bool aes, const PlatformLib::Key128Bit& key = PlatformLib::AESIO::DefaultKey())
        : crypto(MakeCryptoLayer(wire, aes, key)), qan(new PlatformLib::QanIO(crypto, nullptr))
    {
    }
    // Frames and sends one message the way the connection does.
    int Send(const std::string& body)
    {
        RCOReference<WriteBuffer> buffer = qan->NIOCreateSendBuffer(int(body.size()));
        buffer->Write(int(body.size()), body.data());
        return qan->NIOSend(buffer->GetData(), buffer->GetWritePosition());
    }
};

// A receiving chain: bytes fed to the crypto layer come out at the sink.
struct ReceiveChain {
    RCOReference<MemoryWire> wire{new MemoryWire()};
    RCOReference<NetworkIO> crypto;
    RCOReference<PlatformLib::QanIO> qan;
    RCOReference<MessageSink> sink;

    explicit ReceiveChain(bool aes, const PlatformLib::Key128Bit& key = PlatformLib::AESIO::DefaultKey())
        : crypto(MakeCryptoLayer(wire, aes, key)), qan(new PlatformLib::QanIO(crypto, nullptr)), sink(new MessageSink(qan))
    {
    }
    int Feed(const char* data, int len)
    {
        std::string copy(data, size_t(len)); // the layers may work in place
        return crypto->NIOReceive(copy.data(), len);
    }
    int Feed(const std::string& bytes) { return Feed(bytes.data(), int(bytes.size())); }
};

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

} // namespace net_test
