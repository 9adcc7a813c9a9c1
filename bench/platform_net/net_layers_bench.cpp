// Messages through the packet layer over the plain and the AES layer, in
// memory: framed and sent into a wire buffer, then fed back in random pieces
// and cut into messages again.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/AESIO.h"
#include "Process/PlatformLib/Net/NetworkIO.h"
#include "Process/PlatformLib/Net/PacketIO.h"
// Counts the allocations of the whole program, to show that a message costs
// no heap allocation once the pools have warmed up.
#include "tests/support/countingnew.h"

namespace {

using PlatformLib::NetworkIO;
using PlatformLib::RCOReference;
using PlatformLib::WriteBuffer;

// The channel's end in memory: send buffers over one reused page, sent bytes
// appended to a wire whose storage is kept.
class BenchWire : public NetworkIO {
public:
    BenchWire() : NetworkIO("BenchWire", nullptr, nullptr), m_Page(70000) { wire.reserve(1 << 22); }
    int NIOReceive(char*, int) override { return 0; }
    int NIOGetSendBufferSize(int n) override { return n; }
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override
    {
        return WriteBuffer::Attach(m_Page.data(), n <= int(m_Page.size()) ? n : 0);
    }
    int NIOCanSend(int) const override { return 1; }
    int NIOGetMaxSendSize() const override { return int(m_Page.size()); }
    int NIOSend(char* data, int len) override
    {
        wire.append(data, size_t(len));
        return 0;
    }
    int NIOIsConnected() override { return 0; }

    std::string wire;

private:
    std::vector<char> m_Page;
};

class BenchSink : public NetworkIO {
public:
    explicit BenchSink(NetworkIO* lower) : NetworkIO("BenchSink", lower, nullptr) {}
    int NIOReceive(char*, int len) override
    {
        ++messages;
        bytes += len;
        return 0;
    }
    int NIOGetSendBufferSize(int n) override { return n; }
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int) override { return RCOReference<WriteBuffer>(); }
    int NIOSend(char*, int) override { return 5; }

    long long messages = 0;
    long long bytes = 0;
};

struct Chain {
    RCOReference<BenchWire> wire{new BenchWire()};
    RCOReference<NetworkIO> crypto;
    RCOReference<PlatformLib::QanIO> qan;
    RCOReference<BenchSink> sink;

    explicit Chain(bool aes)
    {
        if (aes) {
            auto* layer = new PlatformLib::AESIO(wire, nullptr);
            layer->Create(PlatformLib::AESIO::DefaultKey());
            crypto = layer;
        } else {
            crypto = new PlatformLib::NullIO(wire, nullptr);
        }
        qan = new PlatformLib::QanIO(crypto, nullptr);
        sink = new BenchSink(qan);
    }
};

// Sends a batch of about 1 MiB of messages with the body size, then feeds the
// wire back in pieces of 1 byte to 64 KiB.
void RunLayers(benchmark::State& state, bool aes)
{
    const int bodySize = int(state.range(0));
    const int batch = bodySize >= (1 << 20) ? 1 : (1 << 20) / bodySize;
    Chain sender(aes);
    Chain receiver(aes);
    const std::string body(size_t(bodySize), 'b');
    std::mt19937 random(5u);
    std::vector<int> pieces(4096);
    for (int& piece : pieces)
        piece = 1 + int(random() % 65536);

    auto once = [&] {
        sender.wire->wire.clear();
        for (int i = 0; i < batch; ++i) {
            RCOReference<WriteBuffer> buffer = sender.qan->NIOCreateSendBuffer(bodySize);
            buffer->Write(bodySize, body.data());
            sender.qan->NIOSend(buffer->GetData(), buffer->GetWritePosition());
        }
        std::string& wire = sender.wire->wire;
        size_t at = 0;
        size_t next = 0;
        while (at < wire.size()) {
            size_t piece = size_t(pieces[next++ % pieces.size()]);
            if (piece > wire.size() - at)
                piece = wire.size() - at;
            receiver.crypto->NIOReceive(wire.data() + at, int(piece));
            at += piece;
        }
    };
    for (int i = 0; i < 3; ++i)
        once(); // warms the pools
    receiver.sink->messages = 0;
    receiver.sink->bytes = 0;
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        once();
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    if (receiver.sink->messages != (long long)state.iterations() * batch)
        state.SkipWithError("messages were lost");
    state.SetItemsProcessed(receiver.sink->messages);
    state.SetBytesProcessed(receiver.sink->bytes);
    state.counters["allocations_per_message"] =
        benchmark::Counter(double(allocations) / double(receiver.sink->messages ? receiver.sink->messages : 1));
}

void BM_Qan_over_NullIO(benchmark::State& state)
{
    RunLayers(state, false);
}
void BM_Qan_over_AESIO(benchmark::State& state)
{
    RunLayers(state, true);
}

// 16 B, 1 KiB and the largest body a frame carries on both layers (64 KiB
// less 4 bytes).
BENCHMARK(BM_Qan_over_NullIO)->Arg(16)->Arg(1024)->Arg(65532)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qan_over_AESIO)->Arg(16)->Arg(1024)->Arg(65532)->Unit(benchmark::kMillisecond);

} // namespace
