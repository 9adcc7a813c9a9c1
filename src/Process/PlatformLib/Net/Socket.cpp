/*
 * Turns address texts into socket addresses and wraps a POSIX stream socket whose calls answer
 * with small result codes instead of errno. A caller resolves a text, passes one address to the
 * static Connect, polls IsConnected until it stops answering 2, and then uses Send and Receive.
 * The descriptor is the shared state: it is -1 while no socket is open, and m_Lock guards its use.
 * Methods call one another while holding that lock, so it must be one that the same thread can
 * take again.
 */
#include "Process/PlatformLib/Net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/stringzeroterminator.h"

namespace PlatformLib {

// ---------------------------------------------------------------------------
// IPNetworkAddress

IPNetworkAddress::IPNetworkAddress()
{
    std::memset(&m_Storage, 0, sizeof m_Storage);
    sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(&m_Storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
}

bool IPNetworkAddress::Set(const sockaddr* address, socklen_t length)
{
    if (!address)
        return false;
    socklen_t need = 0;
    if (address->sa_family == AF_INET)
        need = sizeof(sockaddr_in);
    else if (address->sa_family == AF_INET6)
        need = sizeof(sockaddr_in6);
    // A longer length is accepted and only the family's own size is copied, which lets Bind pass a
    // whole sockaddr_storage.
    if (need == 0 || length < need)
        return false;
    std::memset(&m_Storage, 0, sizeof m_Storage);
    std::memcpy(&m_Storage, address, need);
    return true;
}

unsigned short IPNetworkAddress::GetPort() const
{
    if (m_Storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&m_Storage)->sin_port);
    if (m_Storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_Storage)->sin6_port);
    return 0;
}

socklen_t IPNetworkAddress::GetSockAddrLength() const
{
    if (m_Storage.ss_family == AF_INET)
        return sizeof(sockaddr_in);
    if (m_Storage.ss_family == AF_INET6)
        return sizeof(sockaddr_in6);
    return sizeof(sockaddr_storage);
}

// ---------------------------------------------------------------------------
// SocketBase

SocketBase::SocketBase() : m_AddressType(AddressType_IPv6), m_Blocking(true) {}

SocketBase::~SocketBase() = default;

int SocketBase::Create(eAddressType type, bool blocking)
{
    ScopedLock<PLock> lock(m_Lock);
    m_AddressType = type;
    m_Blocking = blocking;
    return 0;
}

int SocketBase::SetBlockingMode(bool blocking)
{
    ScopedLock<PLock> lock(m_Lock);
    m_Blocking = blocking;
    return 0;
}

int SocketBase::SetBufferSizes(int)
{
    return 0;
}

int SocketBase::SetWindowSize(int)
{
    return 0;
}

int SocketBase::MapSystemError(int error)
{
    switch (error) {
    case 0:
    case EISCONN:
        return 0;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    // The usual answer of a non-blocking connect that has just begun, hence "not yet" and no
    // failure.
    case EINPROGRESS:
        return 2;
    case EMFILE:
        return 3;
    default:
        return 5;
    }
}

void SocketBase::SplitAddress(const Qv::PureString& address, Qv::PureString& host, Qv::PureString& service)
{
    host = address;
    service = Qv::PureString("0");
    if (!address.endsWith("]")) {
        const Qv::s32 colon = address.lastIndexOf(":");
        if (colon >= 0) {
            // A bare IPv6 literal such as "::1" keeps its "::" whole, which
            // leaves a host that is still an address.
            const bool pair = colon > 0 && address[colon - 1] == ':';
            host = address.sub(0, pair ? colon + 1 : colon);
            service = address.sub(colon + 1);
        }
    }
    // Brackets come off after the split: "[::1]:443" is cut at its last colon into "[::1]" and
    // "443", and the host becomes "::1".
    if (host.length() >= 2 && host[0] == '[' && host[host.length() - 1] == ']')
        host = host.sub(1, host.length() - 2);
}

int SocketBase::ResolveAddress(const Qv::PureString& address, Qv::DynamicArray<IPNetworkAddress>& out)
{
    Qv::PureString host;
    Qv::PureString service;
    SplitAddress(address, host, service);
    // The split parts are views without a terminating zero of their own, which getaddrinfo needs.
    const Qv::StringZeroTerminator<256> hostText(host);
    const Qv::StringZeroTerminator<256> serviceText(service);

    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    // Fixing the socket type keeps getaddrinfo from listing the same address once for each type it
    // supports.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(hostText, serviceText, &hints, &list);
    if (rc != 0) {
        // Only EAI_SYSTEM leaves its reason in errno. The line after keeps a failed lookup from
        // answering 0 when that errno maps to 0.
        const int result = rc == EAI_SYSTEM ? MapSystemError(errno) : 5;
        return result != 0 ? result : 5;
    }
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        IPNetworkAddress resolved;
        // Entries of other families are skipped, and addresses already in out stay in front of the
        // new ones.
        if (resolved.Set(entry->ai_addr, entry->ai_addrlen))
            out.add(resolved);
    }
    freeaddrinfo(list);
    return 0;
}

PPtr<SocketBase> SocketBase::Connect(const IPNetworkAddress& address, bool blocking)
{
    PPtr<SocketBase> socket(new LinuxSocket());
    // The results of both calls are dropped on purpose of the polling contract: if no descriptor
    // could be opened, Connect answers 4 and the caller's first IsConnected answers 5.
    socket->Create(address.GetType(), blocking);
    socket->Connect(address);
    return socket;
}

void SocketBase::CheckInitialize()
{
    static std::once_flag once;
    // Ignoring SIGPIPE affects the whole process; call_once makes concurrent first callers wait
    // until it is in place.
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// ---------------------------------------------------------------------------
// LinuxSocket

LinuxSocket::LinuxSocket() : m_Descriptor(-1) {}

LinuxSocket::~LinuxSocket()
{
    Close(false);
}

int LinuxSocket::Create(eAddressType type, bool blocking)
{
    CheckInitialize();
    ScopedLock<PLock> lock(m_Lock);
    // The base version only records the values; Bind later picks its address layout from the
    // recorded family. Close gets true because the lock is already held here.
    SocketBase::Create(type, blocking);
    Close(true);
    m_Descriptor = socket(type, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Descriptor < 0) {
        const int result = MapSystemError(errno);
        m_Descriptor = -1;
        return result != 0 ? result : 5;
    }
    const int on = 1;
    // Lets Bind take a local port that still has old connections in TIME_WAIT.
    if (setsockopt(m_Descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        const int result = GetPendingError();
        Close(true);
        return result != 0 ? result : 5;
    }
    return SetBlockingMode(blocking);
}

int LinuxSocket::SetBlockingMode(bool blocking)
{
    ScopedLock<PLock> lock(m_Lock);
    SocketBase::SetBlockingMode(blocking);
    // Without a socket only the flag is recorded, and that counts as success.
    if (m_Descriptor < 0)
        return 0;
    const int flags = fcntl(m_Descriptor, F_GETFL, 0);
    if (flags < 0)
        return GetPendingError();
    // Only the O_NONBLOCK bit changes, so other status flags survive, and fcntl is not called
    // again when the mode already fits.
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (wanted != flags && fcntl(m_Descriptor, F_SETFL, wanted) != 0)
        return GetPendingError();
    return 0;
}

int LinuxSocket::Connect(const IPNetworkAddress& address)
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_Descriptor < 0)
        return 4;
    int rc;
    do {
        // A blocking connect is repeated after a signal. The repeated call may find the connection
        // already made, which is why EISCONN counts as success below.
        rc = connect(m_Descriptor, address.GetSockAddr(), address.GetSockAddrLength());
    } while (rc != 0 && errno == EINTR && m_Blocking);
    if (rc != 0 && errno != EISCONN) {
        // An interrupted non-blocking connect carries on in the background.
        return errno == EINTR ? 2 : MapSystemError(errno);
    }
    m_Address = address;
    return 0;
}

// Reading SO_ERROR also clears it, so an error is seen once and a second call can answer 0.
// Callers that already know of a failure therefore turn 0 into 5.
int LinuxSocket::GetPendingError()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (m_Descriptor < 0)
        return 5;
    if (getsockopt(m_Descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return MapSystemError(errno);
    return MapSystemError(error);
}

// The caller must hold m_Lock, and must look at errno straight away when the answer is -1.
int LinuxSocket::PollEvents(short events)
{
    pollfd entry;
    entry.fd = m_Descriptor;
    entry.events = events;
    entry.revents = 0;
    const int rc = poll(&entry, 1, 0);
    if (rc < 0)
        return -1;
    return rc == 0 ? 0 : entry.revents;
}

int LinuxSocket::IsReady(int mode)
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_Descriptor < 0)
        return 4;
    // Mode 3 asks for POLLIN and POLLOUT together, and one of them alone gives 2. poll reports
    // POLLERR and POLLHUP unasked, so either one breaks the equality test below.
    const short wanted = static_cast<short>(((mode & 1) ? POLLIN : 0) | ((mode & 2) ? POLLOUT : 0));
    const int events = PollEvents(wanted);
    if (events < 0)
        return errno == EINTR ? 2 : MapSystemError(errno);
    return events == wanted ? 0 : 2;
}

int LinuxSocket::IsConnected()
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_Descriptor < 0)
        return 5;
    // A pending connect shows its end as writability, whether it succeeded or failed; the error
    // bits and SO_ERROR tell the two apart.
    const int events = PollEvents(POLLOUT);
    if (events < 0)
        return errno == EINTR ? 2 : MapSystemError(errno);
    if (events & (POLLERR | POLLHUP | POLLNVAL)) {
        // A refused or broken attempt: its error, and a failure even when
        // the error was read before.
        const int result = GetPendingError();
        return result != 0 ? result : 5;
    }
    if (events != POLLOUT)
        return 2;
    return GetPendingError();
}

int LinuxSocket::Bind(unsigned short port)
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_Descriptor < 0)
        return 4;
    IPNetworkAddress address;
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    if (m_AddressType == AddressType_IPv4) {
        sockaddr_in* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(INADDR_ANY);
    } else {
        // With IPV6_V6ONLY off, the IPv6 socket also takes IPv4 peers, which appear as mapped
        // addresses.
        const int off = 0;
        if (setsockopt(m_Descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0)
            return 5;
        sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        in6->sin6_addr = in6addr_any;
    }
    address.Set(reinterpret_cast<sockaddr*>(&storage), sizeof storage);
    if (bind(m_Descriptor, address.GetSockAddr(), address.GetSockAddrLength()) != 0) {
        const int result = MapSystemError(errno);
        return result != 0 ? result : 5;
    }
    m_Address = address;
    return 0;
}

int LinuxSocket::Listen()
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_Descriptor < 0)
        return 4;
    if (listen(m_Descriptor, 5) != 0) {
        const int result = MapSystemError(errno);
        return result != 0 ? result : 5;
    }
    return 0;
}

// The count in sent is valid even with an error, since bytes may have gone before it. Without a
// socket sent is not written, so callers set it to 0 first.
int LinuxSocket::Send(char* data, int len, int& sent)
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_Descriptor < 0)
        return 4;
    sent = 0;
    while (sent < len) {
        // In blocking mode a partial send continues where it stopped: of 1000 bytes with 600
        // taken, the next round offers 400 from offset 600. MSG_NOSIGNAL makes a broken connection
        // answer EPIPE here.
        const ssize_t rc = send(m_Descriptor, data + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return MapSystemError(errno);
        }
        if (rc == 0)
            return 0;
        sent += static_cast<int>(rc);
        if (!m_Blocking)
            break;
    }
    return 0;
}

int LinuxSocket::Receive(char* data, int len, int& received)
{
    ScopedLock<PLock> lock(m_Lock);
    if (m_Descriptor < 0)
        return 4;
    if (!data || len <= 0) {
        // recv would answer 0, which means a closed connection.
        received = 0;
        return 0;
    }
    ssize_t rc;
    do {
        rc = recv(m_Descriptor, data, static_cast<size_t>(len), 0);
    } while (rc < 0 && errno == EINTR);
    // An orderly close by the peer; received is not written on this path, so the caller must have
    // set it.
    if (rc == 0)
        return 4;
    if (rc < 0) {
        received = 0;
        return MapSystemError(errno);
    }
    received = static_cast<int>(rc);
    return 0;
}

// Reading is done wholly in the Finish call, which has the buffer; there is nothing to prepare.
int LinuxSocket::StartIOCompletionPortRead()
{
    return 0;
}

int LinuxSocket::FinishIOCompletionPortRead(char* data, int len, int& received)
{
    return Receive(data, len, received);
}

// Writing is the other way round: the bytes go out here and the Finish call has nothing left to
// do. sent may be less than len on a non-blocking socket.
int LinuxSocket::StartIOCompletionPortWrite(char* data, int len, int& sent)
{
    return Send(data, len, sent);
}

int LinuxSocket::FinishIOCompletionPortWrite()
{
    return 0;
}

bool LinuxSocket::IsClosed()
{
    ScopedLock<PLock> lock(m_Lock);
    return m_Descriptor < 0;
}

// alreadyLocked says whether the caller holds m_Lock; a wrong value would unbalance the lock or
// skip it.
void LinuxSocket::Close(bool alreadyLocked)
{
    if (!alreadyLocked)
        m_Lock.Lock(true);
    if (m_Descriptor >= 0) {
        ::close(m_Descriptor);
        // The reset makes a second Close do nothing; otherwise it could close an unrelated file
        // that was given the same number.
        m_Descriptor = -1;
    }
    if (!alreadyLocked)
        m_Lock.Unlock();
}

} // namespace PlatformLib
