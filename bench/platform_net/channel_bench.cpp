// Channels over loopback against an echo peer of the benchmark (plain, or
// TLS with a certificate from a test CA made at run time): messages per
// second and bytes per second each way for plain, AES and TLS channels, the
// longest single process-manager update while 1 MB goes through, and the
// time a TLS channel takes to start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/TCPChannel.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "net_test_sockets.h"
#include "support/net/testcerts.h"

namespace {

using PlatformLib::CommunicationBuffer;
using PlatformLib::DefaultTCPChannel;
using PlatformLib::eConnectionType;
using PlatformLib::eProcessState;
using PlatformLib::PPtr;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::TCPChannelBase;
using PlatformLib::WriteBuffer;

// Made on first use and kept until the program ends. The CA file is set in the same step, so this
// has to be called before a TLS channel starts, as EchoLink and BM_TlsChannelStart do while they
// set up the peer.
zztest::TestCertificates& Certificates()
{
    static zztest::TestCertificates* certificates = [] {
        auto* c = new zztest::TestCertificates();
        PlatformLib::SetCAFile(Qv::PureString(c->caFile().c_str()));
        return c;
    }();
    return *certificates;
}

// A channel to an echo peer that counts what comes back.
class EchoLink {
public:
    // Starts the peer first, because the channel needs its address, then runs the process manager
    // until the channel works. The loop also ends at a state beyond Work or after 15 seconds, and
    // the constructor reports neither, so callers ask Working() before they measure.
    explicit EchoLink(eConnectionType type)
    {
        net_test::PeerTls tls;
        tls.ca = &Certificates();
        // Types 2 and 3 are the two TLS kinds; for 0 and 1 the peer gets no certificate and echoes
        // plainly.
        peer.reset(new net_test::LoopbackPeer(net_test::LoopbackPeer::Mode::Echo, type >= 2 ? &tls : nullptr));
        channel = new DefaultTCPChannel(Qv::PureString(peer->Address().c_str()), type, PlatformLib::TCPPacket_Framed);
        // The handler is bound to this object, so an EchoLink must stay in place while its channel
        // lives.
        channel->SetPacketHandler(PlatformLib::TCPPacketHandler::create<EchoLink, &EchoLink::OnPacket>(this));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (channel->GetState() < eProcessState::Work && std::chrono::steady_clock::now() < deadline)
            PlatformLib::gProcessManager.Update();
    }
    // Cancels and then updates until the channel has ended, so that no packet reaches the handler
    // of a destroyed link. The limit of 1000 updates keeps a channel that does not end from
    // hanging the run.
    ~EchoLink()
    {
        channel->Cancel();
        for (int i = 0; i < 1000 && !channel->IsEnded(); ++i)
            PlatformLib::gProcessManager.Update();
    }
    // Tests for exactly Work, so a channel that has moved on to a later state counts as failed.
    bool Working() const { return channel->GetState() == eProcessState::Work && !channel->HasError(); }
    void OnPacket(PPtr<TCPChannelBase>, ReadBuffer& message)
    {
        ++received;
        receivedBytes += message.GetLength();
    }
    // Sends count messages of size bytes (keeping within the send queue) and
    // updates until all came back; the longest single update in seconds.
    double Exchange(int count, int size)
    {
        // Relative to what has already come back, so that one link can serve many exchanges.
        const long target = received + count;
        double worst = 0.0;
        // Both loops below go through this, so updates made while waiting for room in the queue
        // count towards the worst time too.
        auto update = [&] {
            const auto begin = std::chrono::steady_clock::now();
            PlatformLib::gProcessManager.Update();
            worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        };
        for (int i = 0; i < count && Working(); ++i) {
            // Holds the queue under half the buffer's capacity, with 32 bytes to spare for each
            // message. A size that exceeds this limit by itself would wait here until the channel
            // fails, even with an empty queue.
            while (channel->GetQueuedSendBytes() + size + 32 > CommunicationBuffer::Capacity / 2 && Working())
                update();
            RCOReference<WriteBuffer> buffer = channel->CreateSendBuffer(size);
            // Length and position advance from the current write position, so that whatever the
            // new buffer already holds in front stays in the message.
            buffer->SetLength(buffer->GetWritePosition() + size);
            buffer->SetWritePosition(buffer->GetWritePosition() + size);
            channel->Send(buffer);
        }
        // Waits for the remaining echoes. The return value does not tell a full exchange from one
        // cut short by a failure, so the caller tests Working() afterwards.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (received < target && Working() && std::chrono::steady_clock::now() < deadline)
            update();
        return worst;
    }

    std::unique_ptr<net_test::LoopbackPeer> peer;
    RCOReference<DefaultTCPChannel> channel;
    long received = 0;
    long receivedBytes = 0;
};

// Indexed by the connection type, so the order has to follow the enumeration's values.
const char* const typeNames[] = {"Normal", "AES", "LegacySSL", "SSL"};

void BM_ChannelEcho(benchmark::State& state)
{
    const auto type = eConnectionType(state.range(0));
    const int size = int(state.range(1));
    EchoLink link(type);
    if (!link.Working()) {
        state.SkipWithError("the channel did not start");
        return;
    }
    // About 256 KiB per iteration but at least 16 messages: 16 bytes give 16384 messages, 1024
    // give 256, and 65520 would give 4 and is raised to 16.
    const int batch = std::max(16, (256 * 1024) / size);
    for (auto _ : state) {
        link.Exchange(batch, size);
        if (!link.Working()) {
            state.SkipWithError("the channel failed");
            return;
        }
    }
    state.SetLabel(typeNames[type]);
    // Each message is counted once although it travels both ways, so the rates are those of one
    // direction.
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * int64_t(size));
}
BENCHMARK(BM_ChannelEcho)
    ->ArgsProduct({{0, 1, 3}, {16, 1024, 65520}})
    ->ArgNames({"type", "bytes"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 1 MB each way in 64 KiB messages: the longest single update.
void BM_WorstUpdateWithOneMegabyte(benchmark::State& state)
{
    const auto type = eConnectionType(state.range(0));
    EchoLink link(type);
    if (!link.Working()) {
        state.SkipWithError("the channel did not start");
        return;
    }
    // The maximum over all iterations, so one slow update anywhere in the run sets the figure. An
    // exchange is 16 * 65520 = 1048320 bytes each way.
    double worst = 0.0;
    for (auto _ : state)
        worst = std::max(worst, link.Exchange(16, 65520));
    state.SetLabel(typeNames[type]);
    state.counters["worst_update_ms"] = worst * 1000.0;
}
BENCHMARK(BM_WorstUpdateWithOneMegabyte)->Arg(0)->Arg(1)->Arg(3)->ArgName("type")->Unit(benchmark::kMillisecond)->UseRealTime();

// From a new channel to its work state, TLS handshake included.
void BM_TlsChannelStart(benchmark::State& state)
{
    const auto type = eConnectionType(state.range(0));
    for (auto _ : state) {
        // The peer is made outside the timing, so that only the channel's own start is measured.
        state.PauseTiming();
        net_test::PeerTls tls;
        tls.ca = &Certificates();
        net_test::LoopbackPeer peer(net_test::LoopbackPeer::Mode::Echo, &tls);
        state.ResumeTiming();
        RCOReference<DefaultTCPChannel> channel(
            new DefaultTCPChannel(Qv::PureString(peer.Address().c_str()), type, PlatformLib::TCPPacket_Framed));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (channel->GetState() < eProcessState::Work && std::chrono::steady_clock::now() < deadline)
            PlatformLib::gProcessManager.Update();
        // Closing the channel is not part of its start, so the timer stops before the cancel and
        // the updates that finish it.
        state.PauseTiming();
        if (channel->HasError())
            state.SkipWithError("the channel did not start");
        channel->Cancel();
        for (int i = 0; i < 1000 && !channel->IsEnded(); ++i)
            PlatformLib::gProcessManager.Update();
        state.ResumeTiming();
    }
    state.SetLabel(typeNames[type]);
}
// Wall time, since a handshake waits for the peer and the CPU time of this thread would not show
// that.
BENCHMARK(BM_TlsChannelStart)->Arg(3)->Arg(2)->ArgName("type")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
