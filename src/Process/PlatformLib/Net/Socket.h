#pragma once
// Non-blocking TCP sockets over the POSIX interface, and the resolution of
// "host:port" texts into IPv4 and IPv6 addresses.
//
// Results (shared with the IO layers): 0 done; 2 would block or still
// connecting; 3 out of descriptors; 4 no open socket, or the peer closed the
// connection; 5 any other failure. System errors map as: none 0, EAGAIN,
// EWOULDBLOCK and EINPROGRESS 2, EISCONN 0, EMFILE 3, every other 5.
#include <sys/socket.h>

#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"

namespace PlatformLib {

// The platform's address-family numbers in use.
enum eAddressType : int {
    AddressType_IPv4 = AF_INET,
    AddressType_IPv6 = AF_INET6,
};

// One socket address in the platform's layout (128 bytes of storage). A new
// one is the IPv6 loopback address with port 0.
class IPNetworkAddress {
public:
    IPNetworkAddress();
    // From a system address of either family; false (and unchanged) for
    // another family or a length too short for its family.
    bool Set(const sockaddr* address, socklen_t length);

    eAddressType GetType() const { return static_cast<eAddressType>(m_Storage.ss_family); }
    // Host byte order.
    unsigned short GetPort() const;
    const sockaddr* GetSockAddr() const { return reinterpret_cast<const sockaddr*>(&m_Storage); }
    sockaddr* GetSockAddr() { return reinterpret_cast<sockaddr*>(&m_Storage); }
    // The size of the address structure of its family.
    socklen_t GetSockAddrLength() const;

private:
    sockaddr_storage m_Storage;
};

class SocketBase : public ReferenceCountedObject {
public:
    SocketBase();
    ~SocketBase() override;

    // Records the type and the blocking flag.
    virtual int Create(eAddressType type, bool blocking);
    // Records the flag.
    virtual int SetBlockingMode(bool blocking);
    // Nothing to do on this platform: 0.
    virtual int SetBufferSizes(int size);
    virtual int SetWindowSize(int size);
    virtual int Connect(const IPNetworkAddress& address) = 0;
    // 0 connected, 2 still connecting, other values for failures.
    virtual int IsConnected() = 0;
    virtual int Bind(unsigned short port) = 0;
    virtual int Listen() = 0;
    virtual int Send(char* data, int len, int& sent) = 0;
    virtual int Receive(char* data, int len, int& received) = 0;
    // The completion-port style interface runs synchronously.
    virtual int StartIOCompletionPortRead() = 0;
    virtual int FinishIOCompletionPortRead(char* data, int len, int& received) = 0;
    virtual int StartIOCompletionPortWrite(char* data, int len, int& sent) = 0;
    virtual int FinishIOCompletionPortWrite() = 0;
    virtual bool IsClosed() = 0;
    virtual void Close(bool alreadyLocked) = 0;

    // Splits "host:port" at its last colon unless the text ends with "]";
    // without a colon (or ending with "]") the text is the host and the
    // service "0". A colon right after another one stays with the host
    // ("::1" gives "::" and "1"). A host in brackets loses them. The views
    // point into the text.
    static void SplitAddress(const Qv::PureString& address, Qv::PureString& host, Qv::PureString& service);
    // Resolves "host:port" and appends every IPv4 and IPv6 address in the
    // order the system gives them; 0, or a non-zero result on failure. Blocks:
    // the network layer runs it on a worker thread (ResolveAddressJob).
    static int ResolveAddress(const Qv::PureString& address, Qv::DynamicArray<IPNetworkAddress>& out);
    // A new socket of the address's family with its connection started;
    // returned whatever the start gave, so the caller polls IsConnected.
    static PPtr<SocketBase> Connect(const IPNetworkAddress& address, bool blocking);
    // Once for the process, before the first socket (LinuxSocket::Create
    // makes sure of it): a write to a connection the peer closed must show as
    // an error, not end the process.
    static void CheckInitialize();
    // The result of a system error number.
    static int MapSystemError(int error);

    eAddressType GetAddressType() const { return m_AddressType; }
    bool IsBlocking() const { return m_Blocking; }
    const IPNetworkAddress& GetAddress() const { return m_Address; }

protected:
    PLock m_Lock;
    eAddressType m_AddressType;
    bool m_Blocking;
    IPNetworkAddress m_Address;
};

class LinuxSocket : public SocketBase {
public:
    LinuxSocket();
    ~LinuxSocket() override;

    // Opens a stream socket of the family (closing one that was open) with
    // SO_REUSEADDR, then applies the blocking mode.
    int Create(eAddressType type, bool blocking) override;
    int SetBlockingMode(bool blocking) override;
    int Connect(const IPNetworkAddress& address) override;
    // A refused or failed attempt answers its failure at the first poll that
    // sees it.
    int IsConnected() override;
    int Bind(unsigned short port) override;
    int Listen() override;
    // Blocking: until everything went; non-blocking: one call (0 with a
    // partial count, 2 with 0 when the socket buffer is full).
    int Send(char* data, int len, int& sent) override;
    // One call: 0 with the count, 2 when nothing waits, 4 when the peer
    // closed the connection.
    int Receive(char* data, int len, int& received) override;
    int StartIOCompletionPortRead() override;
    int FinishIOCompletionPortRead(char* data, int len, int& received) override;
    int StartIOCompletionPortWrite(char* data, int len, int& sent) override;
    int FinishIOCompletionPortWrite() override;
    bool IsClosed() override;
    void Close(bool alreadyLocked) override;

    // Readiness without waiting: bit 0 of mode asks for reading, bit 1 for
    // writing. 0 when exactly the asked conditions hold, 2 otherwise (an
    // error or hang-up condition counts as not ready).
    int IsReady(int mode);

    int GetDescriptor() const { return m_Descriptor; }

private:
    // The pending error of the socket, mapped.
    int GetPendingError();
    // poll with a zero time-out; the reported events, or -1 with errno.
    int PollEvents(short events);

    int m_Descriptor;
};

} // namespace PlatformLib
