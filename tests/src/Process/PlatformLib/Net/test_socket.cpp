// Sockets against loopback listeners of the test (ports chosen by the
// system, bounded waits), the address split and the resolution job. Nothing
// here sends a DNS query: names come from the hosts file or are literals.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/JobQueue.h"
#include "Process/PlatformLib/Net/ResolveAddressJob.h"
#include "Process/PlatformLib/Net/Socket.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "net_test_sockets.h"

using PlatformLib::AddressType_IPv4;
using PlatformLib::AddressType_IPv6;
using PlatformLib::IPNetworkAddress;
using PlatformLib::LinuxSocket;
using PlatformLib::PPtr;
using PlatformLib::RCOReference;
using PlatformLib::SocketBase;

namespace {

using net_test::Listener;
using net_test::WaitFor;

// Gives the tests one address for a literal. A failed lookup or a count other than one is recorded
// without stopping the test: an empty list then yields a default address, and a longer one its
// first entry.
IPNetworkAddress Resolve(const std::string& text)
{
    Qv::DynamicArray<IPNetworkAddress> list;
    EXPECT_EQ(SocketBase::ResolveAddress(Qv::PureString(text.c_str()), list), 0) << text;
    EXPECT_EQ(list.getCount(), 1) << text;
    return list.isEmpty() ? IPNetworkAddress() : list[0];
}

// A non-blocking socket connected to the listener (and the accepted end).
struct Connection {
    RCOReference<LinuxSocket> socket{new LinuxSocket()};
    // -1 means there is no accepted end. A test that closes this descriptor itself must put -1
    // back, or the destructor would close the same number again, which may by then belong to
    // another open file.
    int peer = -1;
    ~Connection()
    {
        if (peer >= 0)
            close(peer);
    }
};

// Works in the order create, start, poll, accept. A failed ASSERT leaves just this function, so
// the calling test still runs on, possibly with peer at -1.
void Connect(Connection& c, Listener& listener)
{
    ASSERT_EQ(c.socket->Create(AddressType_IPv4, false), 0);
    // A result of 2 means "not yet": the connect has started, and its outcome is learned by
    // polling IsConnected.
    EXPECT_EQ(c.socket->Connect(Resolve("127.0.0.1:" + std::to_string(listener.port()))), 2);
    // Waits for any final answer instead of for success, so a refused connection ends the wait
    // early and the next check reports it.
    EXPECT_TRUE(WaitFor([&] { return c.socket->IsConnected() != 2; }));
    ASSERT_EQ(c.socket->IsConnected(), 0);
    c.peer = listener.Accept();
    ASSERT_GE(c.peer, 0);
}

} // namespace

TEST(NetSocket, SystemErrorsMapToResults)
{
    // The result codes the socket calls share: 0 is done, 2 is try again later, 3 is no descriptor
    // left, 5 is failed. EISCONN counts as done because the system reports it for a connect on a
    // socket that is already connected.
    const std::pair<int, int> cases[] = {{0, 0},          {EAGAIN, 2},       {EWOULDBLOCK, 2}, {EINPROGRESS, 2},
                                         {EISCONN, 0},    {EMFILE, 3},       {ECONNREFUSED, 5}, {EPIPE, 5},
                                         {ECONNRESET, 5}, {ENETUNREACH, 5}};
    for (const auto& [error, result] : cases)
        EXPECT_EQ(SocketBase::MapSystemError(error), result) << error;
}

TEST(NetSocket, AddressSplitsIntoHostAndService)
{
    struct Case {
        const char* address;
        const char* host;
        const char* service;
    };
    // The last colon outside brackets parts host from service, and without one the service is "0".
    // So "::1" splits into "::" and "1", and an IPv6 literal keeps its last group only inside
    // brackets. "name:" does have the colon, which makes its service empty instead of "0".
    const Case cases[] = {
        {"name:80", "name", "80"},       {"[::1]:443", "::1", "443"}, {"[::1]", "::1", "0"},
        {"::1", "::", "1"},              {"name", "name", "0"},       {"127.0.0.1:8080", "127.0.0.1", "8080"},
        {"name:", "name", ""},           {"fe80::1", "fe80::", "1"},           {"", "", "0"},               {"[]", "", "0"},
    };
    for (const Case& c : cases) {
        Qv::PureString host;
        Qv::PureString service;
        SocketBase::SplitAddress(Qv::PureString(c.address), host, service);
        EXPECT_EQ(std::string(host.chars(), size_t(host.length())), c.host) << c.address;
        EXPECT_EQ(std::string(service.chars(), size_t(service.length())), c.service) << c.address;
    }
}

TEST(NetSocket, LiteralsResolveWithTheirPorts)
{
    const IPNetworkAddress v6 = Resolve("[::1]:443");
    EXPECT_EQ(v6.GetType(), AddressType_IPv6);
    EXPECT_EQ(v6.GetPort(), 443);
    const IPNetworkAddress bare = Resolve("[::1]");
    EXPECT_EQ(bare.GetPort(), 0);
    // The unbracketed form follows the split rule: host "::" with port 1. It still resolves,
    // because "::" is itself an IPv6 address.
    const IPNetworkAddress split = Resolve("::1");
    EXPECT_EQ(split.GetType(), AddressType_IPv6);
    EXPECT_EQ(split.GetPort(), 1);
    const IPNetworkAddress v4 = Resolve("127.0.0.1:80");
    EXPECT_EQ(v4.GetType(), AddressType_IPv4);
    // The length has to match the family, since system calls such as connect take it together with
    // the address pointer.
    EXPECT_EQ(v4.GetSockAddrLength(), socklen_t(sizeof(sockaddr_in)));
    Qv::DynamicArray<IPNetworkAddress> none;
    // A service that is neither a number nor a known name fails the whole lookup. The list stays
    // empty, so no caller can pick up the host with a wrong port.
    EXPECT_NE(SocketBase::ResolveAddress("127.0.0.1:notaport", none), 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST(NetSocket, NewAddressIsIPv6LoopbackPortZero)
{
    const IPNetworkAddress address;
    EXPECT_EQ(address.GetType(), AddressType_IPv6);
    EXPECT_EQ(address.GetPort(), 0);
    // Reading the bytes as sockaddr_in6 fits only an address of the IPv6 type, which the first
    // check of this test covers.
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address.GetSockAddr());
    EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr));
    EXPECT_EQ(sizeof(sockaddr_storage), 128u);
}

namespace {

// Records the thread of each step of a resolution.
class RecordingResolveJob : public PlatformLib::ResolveAddressJob {
public:
    // The delegate captures this object before its own members are initialised. It must not be
    // called during construction, because the initialisers below would then overwrite what Done
    // stored.
    explicit RecordingResolveJob(const char* address)
        : ResolveAddressJob(address, CompletionDelegate::create<RecordingResolveJob, &RecordingResolveJob::Done>(this))
    {
    }
    // Records the thread first and then lets the base class do the lookup, so both values are in
    // place before the job can complete.
    void OnRun() override
    {
        // Linux limits a thread name to 16 bytes with its terminator, so 32 bytes hold any name
        // uncut. "ResolveAddress" has 14 characters and fits the limit.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        runThreadName = name;
        runThread = pthread_self();
        ResolveAddressJob::OnRun();
    }
    // Expected on the thread that also polls done, which is why a plain bool is enough here.
    void Done(PlatformLib::Job*)
    {
        doneThread = pthread_self();
        done = true;
    }
    std::string runThreadName;
    pthread_t runThread{};
    pthread_t doneThread{};
    bool done = false;
};

} // namespace

TEST(NetSocket, ResolutionRunsOnItsQueueAndCompletesOnTheMainThread)
{
    // A job manager of the test's own, shut down at the end.
    auto* manager = new PlatformLib::JobManager();
    RCOReference<RecordingResolveJob> job(new RecordingResolveJob("localhost:80"));
    EXPECT_EQ(job->GetDefaultQueueName(), "ResolveAddress");
    // No queue is named in this call. The thread name checked below equals the job's default queue
    // name, which shows that the default was used.
    job->StartWith(manager, Qv::PureString());
    EXPECT_TRUE(WaitFor([&] {
        // Completion is delivered on this thread, so each turn of the wait has to run the process
        // manager. A wait without updates would leave done at false even after the lookup has
        // finished.
        PlatformLib::gProcessManager.Update();
        return job->done;
    }));
    EXPECT_EQ(job->runThreadName, "ResolveAddress");
    EXPECT_FALSE(pthread_equal(job->runThread, pthread_self()));
    EXPECT_TRUE(pthread_equal(job->doneThread, pthread_self()));
    EXPECT_FALSE(job->HasError());
    IPNetworkAddress address;
    // A hosts file may map localhost to either family or to both. The || stops at the first family
    // found, and address holds that one.
    ASSERT_TRUE(job->FindFirstAddressByType(AddressType_IPv4, address) ||
                job->FindFirstAddressByType(AddressType_IPv6, address));
    EXPECT_EQ(address.GetPort(), 80);
    for (const IPNetworkAddress& a : job->GetAddresses())
        EXPECT_TRUE(a.GetType() == AddressType_IPv4 || a.GetType() == AddressType_IPv6);

    // Shutdown begins the end of the manager, and further updates carry it to Finished.
    // Shutdown_AtExit comes after that state is reached.
    manager->Shutdown();
    EXPECT_TRUE(WaitFor([&] {
        PlatformLib::gProcessManager.Update();
        return manager->GetState() == PlatformLib::eProcessState::Finished;
    }));
    manager->Shutdown_AtExit();
}

TEST(NetSocket, FailedResolutionSetsTheJobError)
{
    RCOReference<PlatformLib::ResolveAddressJob> job(new PlatformLib::ResolveAddressJob("127.0.0.1:nosuchservice"));
    // Called directly, without a queue or manager, so the lookup runs on this thread and its error
    // can be read as soon as the call returns.
    job->OnRun();
    EXPECT_TRUE(job->HasError());
    EXPECT_EQ(job->GetErrorCode(), 5);
    IPNetworkAddress address;
    EXPECT_FALSE(job->FindFirstAddressByType(AddressType_IPv4, address));
}

TEST(NetSocket, NonBlockingConnectAnswersNotYetThenDone)
{
    Listener listener(AF_INET);
    ASSERT_TRUE(listener.ok());
    Connection c;
    Connect(c, listener);
    // A fresh connection has room to send, so the check with 2 answers 0. The check with 1 asks
    // about reading and answers 2 until the peer has sent something.
    EXPECT_EQ(c.socket->IsReady(2), 0);
    EXPECT_EQ(c.socket->IsReady(1), 2) << "nothing to read yet";
}

TEST(NetSocket, StaticConnectReturnsTheSocketToPoll)
{
    Listener listener(AF_INET);
    ASSERT_TRUE(listener.ok());
    // The call returns while the connection may still be in progress, so a valid pointer does not
    // yet mean connected; polling IsConnected decides that.
    PPtr<SocketBase> socket = SocketBase::Connect(Resolve("127.0.0.1:" + std::to_string(listener.port())), false);
    ASSERT_TRUE(socket);
    EXPECT_FALSE(socket->IsBlocking());
    EXPECT_TRUE(WaitFor([&] { return socket->IsConnected() == 0; }));
    const int peer = listener.Accept();
    EXPECT_GE(peer, 0);
    if (peer >= 0)
        close(peer);
}

TEST(NetSocket, Ipv6LoopbackConnects)
{
    Listener listener(AF_INET6);
    if (!listener.ok())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    RCOReference<LinuxSocket> socket(new LinuxSocket());
    ASSERT_EQ(socket->Create(AddressType_IPv6, false), 0);
    const int started = socket->Connect(Resolve("[::1]:" + std::to_string(listener.port())));
    // A loopback connect can finish within the call or shortly after it, so both "done" and "not
    // yet" are accepted here.
    EXPECT_TRUE(started == 0 || started == 2) << started;
    EXPECT_TRUE(WaitFor([&] { return socket->IsConnected() != 2; }));
    EXPECT_EQ(socket->IsConnected(), 0);
    const int peer = listener.Accept();
    EXPECT_GE(peer, 0);
    if (peer >= 0)
        close(peer);
}

TEST(NetSocket, RefusedConnectionFailsAtTheFirstPollAfterTheRefusal)
{
    // A port the system just handed out and nobody listens on.
    unsigned short port;
    {
        // The probe lives only in this block. Its end frees the port while the number is kept, so
        // the connect below meets a port without a listener.
        Listener probe(AF_INET);
        ASSERT_TRUE(probe.ok());
        port = probe.port();
    }
    RCOReference<LinuxSocket> socket(new LinuxSocket());
    ASSERT_EQ(socket->Create(AddressType_IPv4, false), 0);
    const int started = socket->Connect(Resolve("127.0.0.1:" + std::to_string(port)));
    // The refusal can arrive during the call (5) or after it (2). Only the second case has
    // anything left to wait for.
    ASSERT_TRUE(started == 2 || started == 5) << started;
    if (started == 2) {
        // Waits on the descriptor itself instead of polling IsConnected, so the first IsConnected
        // call comes after the refusal has arrived. A failed connect also wakes a wait for
        // POLLOUT.
        pollfd p{socket->GetDescriptor(), POLLOUT, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1) << "the refusal arrives";
        EXPECT_EQ(socket->IsConnected(), 5);
    }
    // The system hands out a pending socket error once and then clears it, so a repeated 5 shows
    // that the failure is not forgotten after the first answer.
    EXPECT_EQ(socket->IsConnected(), 5) << "and stays a failure";
}

TEST(NetSocket, ReceiveAfterThePeerClosedAnswersFour)
{
    Listener listener(AF_INET);
    ASSERT_TRUE(listener.ok());
    Connection c;
    Connect(c, listener);
    char buffer[64];
    int received = -1;
    // With nothing to read the call answers 2 and sets the count to 0, replacing the -1 put there
    // before.
    EXPECT_EQ(c.socket->Receive(buffer, sizeof buffer, received), 2);
    EXPECT_EQ(received, 0);
    ASSERT_EQ(send(c.peer, "hello", 5, MSG_NOSIGNAL), 5);
    EXPECT_TRUE(WaitFor([&] { return c.socket->Receive(buffer, sizeof buffer, received) != 2; }));
    EXPECT_EQ(received, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    close(c.peer);
    c.peer = -1;
    int result = 2;
    EXPECT_TRUE(WaitFor([&] { return (result = c.socket->Receive(buffer, sizeof buffer, received)) != 2; }));
    EXPECT_EQ(result, 4);
    // The system's recv returns 0 both for a closed stream and for a read of length 0, so the
    // empty read must be told apart before 0 is taken as a close.
    EXPECT_EQ(c.socket->Receive(buffer, 0, received), 0) << "an empty read is not a close";
    EXPECT_EQ(received, 0);
}

TEST(NetSocket, FullSocketBufferTakesPartThenNothing)
{
    Listener listener(AF_INET);
    ASSERT_TRUE(listener.ok());
    Connection c;
    Connect(c, listener);
    // 8,388,608 bytes, meant to exceed what the socket buffers take at once. The first send is
    // therefore partial: result 0 with a count between 0 and the full size.
    std::vector<char> data(8 << 20, 'd');
    int sent = -1;
    ASSERT_EQ(c.socket->Send(data.data(), int(data.size()), sent), 0);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, int(data.size()));
    int result = 0;
    // The peer reads nothing, so repeated sends fill the buffers until one answers 2. The limit of
    // 1,000 turns keeps a send that never does so from hanging the test.
    for (int i = 0; i < 1000 && result == 0; ++i)
        result = c.socket->Send(data.data(), int(data.size()), sent);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(sent, 0);
}

TEST(NetSocket, WritingToAClosedPeerFailsWithoutASignal)
{
    Listener listener(AF_INET);
    ASSERT_TRUE(listener.ok());
    Connection c;
    Connect(c, listener);
    close(c.peer);
    c.peer = -1;
    // With the default action a broken pipe would end this program: every
    // send must carry its own suppression.
    struct sigaction previous;
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &fallback, &previous);
    char data[1024] = {};
    int sent = 0;
    int result = 0;
    // The first send after the close can still succeed, because the peer's reset has not come back
    // yet. Sending is repeated until a result other than 0 appears.
    EXPECT_TRUE(WaitFor([&] { return (result = c.socket->Send(data, sizeof data, sent)) != 0; }));
    // Restored before the result is checked, since the signal action belongs to the whole process
    // and later tests share it.
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(result, 5);
}

TEST(NetSocket, BrokenPipeSignalIsIgnoredAfterInitialisation)
{
    SocketBase::CheckInitialize();
    struct sigaction current;
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

TEST(NetSocket, ClosedSocketAnswersFour)
{
    RCOReference<LinuxSocket> socket(new LinuxSocket());
    EXPECT_TRUE(socket->IsClosed());
    char data[4] = {};
    // A marker value: the calls on a closed socket must return 4 without touching the count,
    // unlike an open socket with nothing to read, which sets it to 0.
    int count = 7;
    EXPECT_EQ(socket->Connect(IPNetworkAddress()), 4);
    EXPECT_EQ(socket->IsConnected(), 5);
    EXPECT_EQ(socket->Bind(0), 4);
    EXPECT_EQ(socket->Listen(), 4);
    EXPECT_EQ(socket->Send(data, 4, count), 4);
    EXPECT_EQ(socket->Receive(data, 4, count), 4);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(socket->SetBufferSizes(1024), 0);
    EXPECT_EQ(socket->SetWindowSize(1024), 0);
    // The same object can be opened after all those refused calls, and closing it brings back the
    // answer 4.
    ASSERT_EQ(socket->Create(AddressType_IPv4, true), 0);
    EXPECT_FALSE(socket->IsClosed());
    socket->Close(false);
    EXPECT_TRUE(socket->IsClosed());
    EXPECT_EQ(socket->FinishIOCompletionPortRead(data, 4, count), 4);
}

TEST(NetSocket, BindAndListenOnAFreePort)
{
    for (auto type : {AddressType_IPv4, AddressType_IPv6}) {
        RCOReference<LinuxSocket> socket(new LinuxSocket());
        if (socket->Create(type, false) != 0) {
            // Only a missing IPv6 may excuse a failed Create; for IPv4 this check fails the test.
            EXPECT_EQ(type, AddressType_IPv6) << "IPv4 sockets must exist";
            continue;
        }
        EXPECT_EQ(socket->Bind(0), 0);
        EXPECT_EQ(socket->Listen(), 0);
        EXPECT_EQ(socket->GetAddress().GetType(), type);
    }
}

TEST(NetSocket, BlockingModeCanBeSwitchedBothWays)
{
    RCOReference<LinuxSocket> socket(new LinuxSocket());
    ASSERT_EQ(socket->Create(AddressType_IPv4, false), 0);
    // Asks the system for the descriptor's flags, so the test does not rely on what the object
    // says about itself.
    EXPECT_NE(fcntl(socket->GetDescriptor(), F_GETFL, 0) & O_NONBLOCK, 0);
    EXPECT_EQ(socket->SetBlockingMode(true), 0);
    EXPECT_TRUE(socket->IsBlocking());
    EXPECT_EQ(fcntl(socket->GetDescriptor(), F_GETFL, 0) & O_NONBLOCK, 0);
}
