// The server under load, bounded by a count and a deadline each: many
// clients of the three link types at once, and a stream of malformed frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "support/gameserver/rawclient.h"
#include "support/gameserver/testgameserver.h"

using namespace GameServerTool;
using zztest::RawClient;
using zztest::TestGameServer;

namespace {

using Clock = std::chrono::steady_clock;

// Client numbers go round the link types by remainder: 0, 3 and 6 share one, 1, 4 and 7 the next.
// Four threads stepping by 4 still meet all three types, since thread 0 gets clients 0, 4 and 8
// with remainders 0, 1 and 2.
LinkType typeOf(int i)
{
    return static_cast<LinkType>(i % 3);
}

} // namespace

TEST(GameServerLoad, ManyClientsSignInAndKeepAlive)
{
    const int kClients = 256;
    const int kThreads = 4;
    const int kKeepAlives = 100;
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    const auto settings = server.clientSettings();

    // The threads only count in these atomics; the gtest checks on them wait until every thread
    // has been joined.
    std::atomic<int> connected{0};
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // thread runs; everything else is shared by reference and outlives the joins below.
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<RawClient>> clients;
            // Thread t takes clients t, t + 4, t + 8 and so on, 64 each, so no client is shared
            // and the vector needs no lock.
            for (int i = t; i < kClients; i += kThreads) {
                auto c = std::make_unique<RawClient>();
                zztest::RawTlsOptions tls;
                tls.caFile = settings.caFile;
                if (!c->connect(settings.addressForConnectionType(static_cast<int>(typeOf(i))), typeOf(i), tls)) {
                    ++failures;
                    continue;
                }
                clients.push_back(std::move(c));
                // A client adds to connected or to failures once in this phase, so the sum reaches
                // 256 even when some connects fail. Without the failures in the sum, one refused
                // client would hold all threads here until the deadline.
                ++connected;
            }
            // Every client is connected before any signs in, so all are open at once.
            while (connected.load() + failures.load() < kClients && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Clients not reached by the deadline are counted nowhere, and done then falls short
            // of 256.
            for (size_t k = 0; k < clients.size() && Clock::now() < deadline; ++k) {
                RawClient& c = *clients[k];
                // Ids stay distinct because a thread has far fewer than 1000 clients: thread 1's
                // sixth client is 101005.
                const std::string id = std::to_string(100000 + t * 1000 + static_cast<int>(k));
                if (!c.sendMessage(zztest::setTitleMessage("TITLE", 1, "us-en"))) {
                    ++failures;
                    continue;
                }
                // The title reply is taken off the link before the helper starts its own exchange
                // on it; it is judged together with the sign-in results below.
                const auto title = c.receiveMessage(10000);
                const zztest::SignedInUser user = zztest::registerAndSignIn(c, id, 10000);
                // The length is given explicitly because a string built from the bare literal
                // would end at the zero byte.
                if (!title || title->substr(0, 2) != std::string("U\0", 2) || user.registerResult != 0 ||
                    user.signinResult != 0) {
                    ++failures;
                    continue;
                }
                bool ok = true;
                // Ten requests go out before the first reply is read, so the server has to answer
                // requests that arrive back to back. Ten such batches make the 100 keep-alives,
                // with no more than ten replies outstanding per client.
                for (int batch = 0; batch < kKeepAlives / 10 && ok; ++batch) {
                    for (int j = 0; j < 10 && ok; ++j)
                        ok = c.sendMessage(std::string{'U', '\x02'});
                    for (int j = 0; j < 10 && ok; ++j) {
                        const auto reply = c.receiveMessage(10000);
                        // A missing reply makes ok false before the optional is dereferenced, and
                        // both loops then stop.
                        ok = reply && *reply == std::string("E\0", 2);
                    }
                }
                if (ok)
                    ++done;
                else
                    ++failures;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(done.load(), kClients);
    EXPECT_LT(Clock::now(), deadline);
}

TEST(GameServerLoad, MalformedFramesAreDroppedAndTheServerGoesOn)
{
    const int kThreads = 16;
    const int kFrames = 10000;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    const auto settings = server.clientSettings();

    std::atomic<int> sent{0};
    std::atomic<int> notDropped{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread owns its generator, so no lock is needed, and the fixed seeds 7000 to
            // 7015 give the threads different streams.
            std::mt19937 random(7000 + t);
            auto randomBytes = [&](size_t n) {
                std::string s(n, '\0');
                for (char& c : s)
                    c = static_cast<char>(random());
                return s;
            };
            // A step of 16 keeps the parity of i: odd threads send only on AES, even ones on plain
            // and, for 200 of the 10000 frames, on TLS.
            for (int i = t; i < kFrames && Clock::now() < deadline; i += kThreads) {
                // Mostly plain and AES; every 50th on TLS.
                const LinkType type = i % 50 == 0 ? LinkType::Tls : (i % 2 ? LinkType::Aes : LinkType::Plain);
                const int kind = static_cast<int>(random() % 5);
                std::string stream;
                // Only kinds 0, 1 and 4 must make the server hang up. The other two can look like
                // a frame still on its way, which a server may go on waiting for.
                bool closes = true; // the server must close the link by itself
                switch (kind) {
                case 0: // pad count above 15
                    // 16 + 0..239 gives 16..255, which is always above 15 and still fits the byte.
                    // With the 13 random bytes the stream is 16 bytes long.
                    stream = std::string{'\0', '\x20', static_cast<char>(16 + random() % 240)} + randomBytes(13);
                    break;
                case 1: // L <= P
                    // The length is 0..15 and the pad count is fixed at 15, so even the largest
                    // length does not exceed it.
                    stream = std::string{'\0', static_cast<char>(random() % 16), '\x0f'} + randomBytes(13);
                    break;
                case 2: // random bytes: may read as an incomplete frame
                    // The size is a whole number of 16-byte blocks, from 16 to 128 bytes.
                    stream = randomBytes(16 * (1 + random() % 8));
                    closes = false;
                    break;
                case 3: // a frame cut short, then the client goes
                    stream = encodeFrame(std::string(200, 'U'), type == LinkType::Aes).substr(0, 32);
                    closes = false;
                    break;
                default: // a whole frame whose message does not parse
                    // The framing is valid here, so the bytes get past the checks that kinds 0 and
                    // 1 fail, and the message itself has to end the link.
                    stream = encodeFrame(std::string{'U', '\x00', '\x10', '\x50', 'x'}, type == LinkType::Aes);
                    break;
                }
                RawClient client;
                zztest::RawTlsOptions tls;
                tls.caFile = settings.caFile;
                // A failed connect counts as notDropped and leaves sent one short, so both
                // expectations below report it.
                if (!client.connect(settings.addressForConnectionType(static_cast<int>(type)), type, tls, defaultChannelKey(),
                                    10000)) {
                    ++notDropped;
                    continue;
                }
                client.sendStream(stream);
                ++sent;
                // For kinds 2 and 3 there is no wait: the client goes out of scope at the end of
                // the pass, with its bytes possibly unread.
                if (closes && !client.waitClosed(10000))
                    ++notDropped;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // This also fails when the deadline cut the loops short.
    EXPECT_EQ(sent.load(), kFrames);
    EXPECT_EQ(notDropped.load(), 0);

    // Every one of them is gone, and a fresh client signs in.
    for (int i = 0; i < 500 && server.linkCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above allows about 5 seconds (500 waits of 10 ms), because the server may notice
    // the last departed clients a little later.
    EXPECT_EQ(server.linkCount(), 0);
    RawClient fresh;
    zztest::RawTlsOptions tls;
    tls.caFile = settings.caFile;
    ASSERT_TRUE(fresh.connect(settings.tlsAddress, LinkType::Tls, tls)) << fresh.error();
    const zztest::SignedInUser user = zztest::registerAndSignIn(fresh, "424242");
    EXPECT_EQ(user.registerResult, 0);
    EXPECT_EQ(user.signinResult, 0);
    EXPECT_LT(Clock::now(), deadline);
}
