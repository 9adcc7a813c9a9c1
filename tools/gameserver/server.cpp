/*
 * Runs a local game server on one poll loop for plain, TLS and AES links, beside an HTTPS form
 * with its own threads. Received bytes are decrypted by link type, cut into frames and dispatched
 * by channel byte; replies are framed, encrypted and appended to the link's output buffer, which
 * goes out as the socket takes it. A transaction request runs its service inside one database
 * transaction, and its replies are queued after the commit. Other threads reach the loop through
 * lists under a mutex and a wake-up pipe. run() does nothing until start() has succeeded, and a
 * closed link stays in the list, marked dead, until the round ends.
 */
#include "server.h"

#include "reportform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "accountstore.h"
#include "certificates.h"
#include "scoreboards.h"
#include "inventory.h"
#include "profile.h"
#include "servertime.h"
#include "statementset.h"

namespace GameServerTool {

namespace {

// Length in bytes of the file server.secret; loadSecret refuses a file of another length.
constexpr size_t kSecretSize = 32;
// Buffer size for socket reads, decrypted TLS data and TLS output alike. It equals the largest
// plaintext a TLS record may carry, so one SSL_read has room for a whole record.
constexpr size_t kReadChunk = 16384;
// Reads per link and loop round, so one busy link cannot starve the others.
constexpr int kReadsPerRound = 8;

// Taken from the steady clock, so idle limits, telemetry delays and the run deadline don't jump
// when the system time is set. The values compare only with each other; they are not dates.
double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string hostPort(const std::string& host, int port)
{
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + std::to_string(port);
    return host + ":" + std::to_string(port);
}

std::string opensslError()
{
    // Takes the oldest queued error as the reason, then empties the queue, so that a later failure
    // does not report something left over from this one.
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0)
        return "no reason given";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

// A text in the engine's configuration syntax: quoted, with backslash escapes.
std::string configQuoted(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || u == 0x7F) {
            // Control bytes become \x and two uppercase hex digits: a line feed (0x0A) is written
            // as \x0A, from digits[0] and digits[10]. Bytes from 0x80 up pass through unchanged,
            // so UTF-8 text stays as it is.
            out += "\\x";
            out.push_back(digits[u >> 4]);
            out.push_back(digits[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

// The index of a link type in listenFds and ports. run() casts the numbers 0 to 2 back to
// LinkType, so the enum's values have to stay exactly those three.
int typeIndex(LinkType type)
{
    return static_cast<int>(type);
}

} // namespace

// A transaction a link opened with a start message.
struct OpenTransaction {
    // Nonzero for an open transaction. Later messages must repeat it together with the id, or
    // handleTransaction answers with an error.
    uint64_t nonce = 0;
    uint8_t service = 0;       // of the first message that named one
    bool uploading = false;    // a first chunk came
    bool uploadFailed = false; // a chunk was refused: the request is too
    // The total the first accepted chunk announced. Later chunks must name the same total, and a
    // request is taken only once upload has reached it.
    uint32_t uploadTotal = 0;
    std::string upload;
};

// One client connection and all its protocol state. The loop owns it through Impl::links;
// closeLink releases the socket and the TLS state and sets dead, while the object itself lives on
// until run() removes it, so references held further up the call chain stay valid.
struct Link {
    int fd = -1;
    LinkType type = LinkType::Plain;
    // Counts from 1 and is not reused while the server object lives, so 0 is free to mean "every
    // link" in pushes and "already sent" in sendPending.
    uint64_t serial = 0;
    // Set on AES links; null on the other types.
    std::unique_ptr<AesBlockCipher> aes;
    // Set on TLS links; null on the other types and again after closeLink.
    SSL* ssl = nullptr;
    BIO* networkIn = nullptr;  // owned by ssl
    BIO* networkOut = nullptr; // owned by ssl
    FrameReader frames;
    // Bytes ready for the socket, already framed and encrypted. The first outSent of them have
    // gone; flush drops them later in larger steps.
    std::string out;
    size_t outSent = 0;
    // A nowSeconds() value, set at the accept and at each successful read. The idle check in run()
    // counts from it, so sending alone does not keep a link open.
    double lastReceive = 0;
    // The signed-in user, 0 while nobody is. Services receive it as the caller of a request.
    uint64_t user = 0;
    // Which client the link's telemetry groups continue: its device id from
    // the set title, or the link itself before one.
    std::string telemetryClient;
    // Keyed by transaction id. A map keeps its elements in place, so the OpenTransaction reference
    // handed down to uploadChunk and request stays good until TxFinish erases the entry.
    std::map<uint64_t, OpenTransaction> transactions;
    bool readOff = false; // silent from its accept: never read
    bool muted = false;   // answers nothing more
    bool closing = false; // closes once its output has gone
    bool dead = false;
};

// Everything behind GameServer: sockets, stores, services and links. The links, their transactions
// and the hooks are used by the thread in run() without a lock; the service table and the push
// lists have mutexes because other threads may touch them.
struct GameServer::Impl {
    GameServer& owner;
    // A reference to the server's own copy, so GameServer must keep its settings alive for as long
    // as this object.
    const ServerSettings& settings;
    LogFunction log;
    int listenFds[3] = {-1, -1, -1};
    int ports[3] = {0, 0, 0};
    // Pipe that ends a poll early: other threads write a byte to wake[1], and the loop polls and
    // drains wake[0]. Both stay -1 until start() makes the pipe.
    int wake[2] = {-1, -1};
    SSL_CTX* tls = nullptr;
    CertificateFiles certificates;
    AccountStore store;
    ScoreboardService scoreboards{store}; // after the store: goes before it
    ProfileService profile{store};         // the same
    std::string secret;
    std::vector<std::unique_ptr<Link>> links;
    uint64_t serials = 0;
    FaultHook faults;
    MessageObserver observer;
    // Guards services, so setService may run on another thread while the loop looks up a handler.
    std::mutex servicesMutex;
    std::map<uint8_t, ServiceHandler> services;
    std::atomic<bool> stopRequested{false};
    // Source of the scripted faults' garbage bytes and foreign ids; the fixed seed repeats the
    // same sequence in each run. Real nonces come from randomBytes instead.
    std::mt19937 random{12345};
    bool started = false;
    int64_t startedAt = 0; // microseconds since 1970
    // The HTTPS side runs on its own threads with its own database
    // connection; it answers with status codes and does not share the log.
    std::unique_ptr<ErrorReportForm> reportForm;
    // Event messages waiting to be pushed (any thread hands them in).
    std::mutex pushMutex;
    // Pairs of a link serial (0: every link) and a finished message body, channel byte included.
    // sendPending empties the list once a round.
    std::vector<std::pair<uint64_t, std::string>> pushes;
    // The title configurations it serves; shared with the form's threads.
    std::shared_ptr<ConfigContent> content;
    // The same folder's files as download mirrors.
    std::shared_ptr<MirrorContent> mirrors;
    // The same folder's packages on the table-file server's POST.
    std::shared_ptr<TableFileContent> tableFiles;
    // The telemetry channel, its answers that wait for a time (under
    // pushMutex), those a test holds, and configurations to push.
    TelemetryChannel telemetry;
    // One telemetry reply that waits. due is a nowSeconds() time; delay is kept as well because a
    // held answer starts its delay afresh when releaseTelemetryAcks lets it go.
    struct TelemetryAnswer {
        uint64_t connection = 0;
        double due = 0;
        double delay = 0;
        std::string body;
    };
    std::vector<TelemetryAnswer> telemetryDelayed;
    std::vector<TelemetryAnswer> telemetryHeld;
    std::vector<uint64_t> telemetryConfigPushes;

    // Without a content folder in the settings it uses "content" inside the data folder: a data
    // folder of "/srv/gs" gives "/srv/gs/content".
    Impl(GameServer& o, const ServerSettings& s, LogFunction l)
        : owner(o),
          settings(s),
          log(std::move(l)),
          content(std::make_shared<ConfigContent>(s.contentFolder.empty() ? s.dataFolder + "/content"
                                                                          : s.contentFolder)),
          telemetry(s.dataFolder, s.telemetryVersion)
    {
    }

    // Closes the links without log lines, then the listeners and the pipe, and wipes the server
    // secret from memory before its string is freed. It also covers a start() that failed halfway:
    // descriptors never opened are still -1, and SSL_CTX_free accepts null.
    ~Impl()
    {
        for (auto& link : links)
            closeLink(*link, nullptr);
        for (int& fd : listenFds)
            if (fd >= 0)
                ::close(fd);
        for (int& fd : wake)
            if (fd >= 0)
                ::close(fd);
        SSL_CTX_free(tls);
        if (!secret.empty())
            OPENSSL_cleanse(secret.data(), secret.size());
    }

    void say(const std::string& line)
    {
        if (log)
            log(line);
    }

    std::string name(const Link& link) const
    {
        return "link " + std::to_string(link.serial) + " (" + linkTypeName(link.type) + ")";
    }

    bool prepareFolder(std::string& error);
    bool loadSecret(std::string& error);
    bool makeTlsContext(std::string& error);
    bool listenOn(LinkType type, int port, std::string& error);
    bool writeClientSettings(std::string& error);

    void accept(LinkType type);
    void readLink(Link& link);
    void feedPlain(Link& link, const char* data, size_t size);
    bool pumpTls(Link& link, const char* data, size_t size);
    void drainTls(Link& link);
    bool handleMessage(Link& link, std::string_view body);
    void handleTelemetry(Link& link, std::string_view body);
    void sendPending();
    int msUntilNextAnswer(double now);
    std::string handleUser(Link& link, uint8_t command, std::string_view fields, bool& stop);
    std::string signin(Link& link, const SigninRequest& request);
    std::string registerAccount(Link& link, const RegisterRequest& request);
    bool handleTransaction(Link& link, uint8_t command, std::string_view fields, const FaultAction& fault);
    void startTransaction(Link& link, const FaultAction& fault);
    void uploadChunk(Link& link, const TransactionHeader& header, ByteReader& reader, OpenTransaction& tx,
                     const FaultAction& fault);
    void request(Link& link, const TransactionHeader& header, std::string_view body, OpenTransaction& tx,
                 const FaultAction& fault);
    std::vector<ServiceReply> runService(const Link& link, uint64_t id, uint8_t service, std::string_view body,
                                         std::string_view upload, bool repeat = false, bool held = false);
    // The current request's held changes of other stores, and whether the
    // request is to be dropped whole (a part of a token request failed).
    std::vector<std::function<void(bool)>> heldSettles;
    // Set by runComplex and read by request(), which resets it before each run. When true,
    // request() rolls back the database changes but still sends the replies it was given.
    bool dropRequest = false;
    // Tells each store that held back changes whether to keep them, then forgets the callbacks so
    // that none runs again for the next request. Pass true only after the account database has
    // committed.
    void settleHeld(bool keep)
    {
        for (const std::function<void(bool)>& settle : heldSettles)
            settle(keep);
        heldSettles.clear();
    }
    std::vector<ServiceReply> runComplex(const Link& link, uint64_t id, std::string_view body,
                                         std::string_view upload, const FaultAction& fault);
    bool findService(uint8_t letter, ServiceHandler& handler);
    void queueTransactionReply(Link& link, uint8_t command, uint64_t id, uint64_t nonce, uint8_t result,
                               std::string_view body, const FaultAction& fault);
    void queueMessage(Link& link, const std::string& body, size_t cut = SIZE_MAX);
    void queueStream(Link& link, std::string bytes);
    void flush(Link& link);
    void closeLink(Link& link, const char* reason);
    FaultAction askFaults(const Link& link, int channel, int command);
};

// Creates the data folder with any missing parents, limits it to its owner (mode 0700) and checks
// that files can be made in it. It runs first in start(), since the secret, certificates and
// databases are written there.
bool GameServer::Impl::prepareFolder(std::string& error)
{
    const std::string& folder = settings.dataFolder;
    if (folder.empty()) {
        error = "no data folder given";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        error = folder + ": cannot make the data folder" + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    if (::chmod(folder.c_str(), 0700) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = folder + ": the data folder is not writable: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Reads the secret from server.secret, or makes and stores one when the file cannot be read. User
// keys and device password proofs are derived from it, so it has to stay the same from one start
// to the next.
bool GameServer::Impl::loadSecret(std::string& error)
{
    const std::string path = settings.dataFolder + "/server.secret";
    std::string bytes;
    if (readWholeFile(path, bytes)) {
        if (bytes.size() != kSecretSize) {
            // Making a new one would change every user key: refuse instead.
            error = path + ": damaged (expected " + std::to_string(kSecretSize) + " bytes)";
            return false;
        }
        ::chmod(path.c_str(), 0600);
        secret = std::move(bytes);
        return true;
    }
    bytes.resize(kSecretSize);
    std::string why;
    if (!randomBytes(bytes.data(), bytes.size())) {
        error = path + ": no random bytes for the server secret";
        return false;
    }
    // The secret is taken into use only once it is on disk; otherwise keys handed out now would no
    // longer match after a restart.
    if (!writePrivateFile(path, bytes, why)) {
        error = path + ": " + why;
        return false;
    }
    secret = std::move(bytes);
    return true;
}

// Needs certificates filled in by ensureCertificates. A failure leaves the reason in error, and
// the destructor frees the context in either case.
bool GameServer::Impl::makeTlsContext(std::string& error)
{
    tls = SSL_CTX_new(TLS_server_method());
    if (!tls) {
        error = "cannot make a TLS context: " + opensslError();
        return false;
    }
    // A version of 0 or below leaves OpenSSL's own limit in place. An explicit one that this
    // OpenSSL cannot offer stops the start instead of being ignored.
    if (settings.tlsMinVersion > 0 && SSL_CTX_set_min_proto_version(tls, settings.tlsMinVersion) != 1) {
        error = "the TLS versions offered are not available: " + opensslError();
        return false;
    }
    if (settings.tlsMaxVersion > 0 && SSL_CTX_set_max_proto_version(tls, settings.tlsMaxVersion) != 1) {
        error = "the TLS versions offered are not available: " + opensslError();
        return false;
    }
    SSL_CTX_set_options(tls, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    if (SSL_CTX_use_certificate_chain_file(tls, certificates.certificate.c_str()) != 1) {
        error = certificates.certificate + ": " + opensslError();
        return false;
    }
    // Loading the key is not enough: the check also makes sure it belongs to the certificate
    // loaded above, so a mismatched pair fails at the start and not at the first handshake.
    if (SSL_CTX_use_PrivateKey_file(tls, certificates.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(tls) != 1) {
        error = certificates.key + ": " + opensslError();
        return false;
    }
    return true;
}

// Opens one non-blocking listener and stores its descriptor and port under the link type. The host
// must be a numeric IPv4 or IPv6 address, because AI_NUMERICHOST keeps getaddrinfo from asking a
// name server.
bool GameServer::Impl::listenOn(LinkType type, int port, std::string& error)
{
    const std::string where = std::string(linkTypeName(type)) + " port " + hostPort(settings.host, port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(settings.host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = where + ": not a numeric address";
        return false;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        error = where + ": " + std::strerror(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
        error = where + ": " + std::strerror(errno);
        freeaddrinfo(found);
        ::close(fd);
        return false;
    }
    freeaddrinfo(found);
    // With port 0 the system picks a free port, so the real number is read back from the socket.
    // ports, address() and the client settings all carry this number, not the requested one.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    const int actual = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                   : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    listenFds[typeIndex(type)] = fd;
    ports[typeIndex(type)] = actual;
    return true;
}

// Writes client.cfg with the addresses a client needs. Both listeners and the HTTPS form must
// already be running, because their actual ports go into the text.
bool GameServer::Impl::writeClientSettings(std::string& error)
{
    std::string text;
    text += "# Client settings for this local game server, written at each start.\n";
    text += "# The game server over TLS, the CA that issued its certificate (relative to\n";
    text += "# this file), and the plain port for the internet check.\n";
    text += "GameServer = " + configQuoted(hostPort(settings.host, ports[typeIndex(LinkType::Tls)])) + "\n";
    text += "CAFile = " + configQuoted("ca.pem") + "\n";
    text += "ProbeAddress = " + configQuoted(hostPort(settings.host, ports[typeIndex(LinkType::Plain)])) + "\n";
    text += "# The error-report form, and the network type a machine without a default\n";
    text += "# route needs for the client to reconnect to this server.\n";
    text += "ErrorReportHost = " + configQuoted(owner.errorReportHost()) + "\n";
    text += "NetworkType = 2\n";
    text += "# The newest title configuration of the content folder (empty: none).\n";
    text += "GameConfigURL = " + configQuoted(owner.gameConfigURL()) + "\n";
    const std::string path = owner.clientSettingsFile();
    std::string why;
    if (!writePrivateFile(path, text, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// Asks the test hook what to do with a message or, with channel 0 and command -1, with a new link.
// Without a hook it returns a default FaultAction.
FaultAction GameServer::Impl::askFaults(const Link& link, int channel, int command)
{
    if (!faults)
        return FaultAction();
    FaultQuery q;
    q.connection = link.serial;
    q.linkType = link.type;
    q.channel = channel;
    q.command = command;
    return faults(q);
}

// Takes every waiting connection of one listener until accept4 would block. The new link goes into
// the list before the fault hook is asked, so that a scripted close goes through closeLink and the
// link count stays right.
void GameServer::Impl::accept(LinkType type)
{
    for (;;) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        const int fd = ::accept4(listenFds[typeIndex(type)], reinterpret_cast<sockaddr*>(&peer), &size,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // A signal, or a client that gave up while still in the queue, says nothing about the
            // listener, so the next connection is tried.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                say(std::string("accept on the ") + linkTypeName(type) + " port failed: " + std::strerror(errno));
            return;
        }
        // Over the limit the connection is accepted and closed at once, which tells the client now
        // instead of leaving it in the queue. Dead links still count here until the round ends.
        if (static_cast<int>(links.size()) >= settings.maxLinks) {
            ::close(fd);
            say("refused a connection on the " + std::string(linkTypeName(type)) + " port: " +
                std::to_string(links.size()) + " links are open");
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto link = std::make_unique<Link>();
        link->fd = fd;
        link->type = type;
        link->serial = ++serials;
        link->lastReceive = nowSeconds();
        // Serials start again at 1 with each server start, so the start time is added to keep
        // telemetry of link 1 today apart from that of link 1 in an earlier run. A set title later
        // replaces this key with the device's.
        link->telemetryClient = "link:" + std::to_string(link->serial) + "@" + std::to_string(startedAt);
        if (type == LinkType::Aes) {
            link->aes = std::make_unique<AesBlockCipher>(settings.channelKey);
        } else if (type == LinkType::Tls) {
            link->ssl = SSL_new(tls);
            link->networkIn = BIO_new(BIO_s_mem());
            link->networkOut = BIO_new(BIO_s_mem());
            // The BIOs do not belong to the SSL object until SSL_set_bio, so each part is freed by
            // itself here; the free functions accept null for the part that failed.
            if (!link->ssl || !link->networkIn || !link->networkOut) {
                BIO_free(link->networkIn);
                BIO_free(link->networkOut);
                SSL_free(link->ssl);
                ::close(fd);
                say("refused a TLS connection: " + opensslError());
                continue;
            }
            // From here SSL_free releases both BIOs too. OpenSSL never sees the socket: the loop
            // carries ciphertext between it and these memory buffers.
            SSL_set_bio(link->ssl, link->networkIn, link->networkOut);
            SSL_set_accept_state(link->ssl);
        }
        Link& added = *link;
        links.push_back(std::move(link));
        owner.m_linkCount.fetch_add(1);
        const FaultAction fault = askFaults(added, 0, -1);
        if (fault.kind == FaultAction::Kind::Close)
            closeLink(added, "scripted close at accept");
        else if (fault.kind == FaultAction::Kind::Silence)
            added.readOff = true;
    }
}

// Ends a link once; a second call does nothing, so callers need not know whether a deeper call
// already closed it. A null reason closes without a log line. The link stays in the list, so after
// any call that might close it the caller must check dead before using ssl or fd.
void GameServer::Impl::closeLink(Link& link, const char* reason)
{
    if (link.dead)
        return;
    if (reason)
        say(name(link) + " closed: " + reason);
    link.dead = true;
    if (link.ssl) {
        SSL_free(link.ssl);
        link.ssl = nullptr;
    }
    ::close(link.fd);
    link.fd = -1;
    link.out.clear();
    link.out.shrink_to_fit();
    owner.m_linkCount.fetch_sub(1);
}

// Sends as much of the output as the socket takes now; run() polls for POLLOUT while some is left.
// It is also where a disconnecting link ends: once closing is set and the buffer is empty, the
// link is closed, so replies queued earlier still go out.
void GameServer::Impl::flush(Link& link)
{
    while (!link.dead && link.outSent < link.out.size()) {
        // MSG_NOSIGNAL turns a write to a broken connection into an error return; without it
        // SIGPIPE could end the whole process.
        const ssize_t n = ::send(link.fd, link.out.data() + link.outSent, link.out.size() - link.outSent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            link.outSent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        closeLink(link, "sending failed");
        return;
    }
    if (link.dead)
        return;
    // Bounds the memory one client can hold by asking without reading. Only unsent bytes count,
    // after the socket has been offered all of them.
    if (link.out.size() - link.outSent > settings.maxPendingOutput) {
        closeLink(link, "the client does not read its replies");
        return;
    }
    if (link.outSent == link.out.size()) {
        link.out.clear();
        link.outSent = 0;
        if (link.closing)
            closeLink(link, "the client disconnected");
    } else if (link.outSent > (1u << 16)) {
        // Moving the rest to the front costs a copy, so it waits until more than 64 KiB have gone.
        // With 200000 bytes queued and 70000 sent, the first 70000 are erased, 130000 remain and
        // outSent returns to 0.
        link.out.erase(0, link.outSent);
        link.outSent = 0;
    }
}

// Appends bytes to the output in the link's encryption; sending is left to flush. Calls must come
// in the order the client should read them, and an AES link needs whole 16-byte blocks, which
// encodeFrame is asked to pad to.
void GameServer::Impl::queueStream(Link& link, std::string bytes)
{
    if (link.dead || bytes.empty())
        return;
    switch (link.type) {
    case LinkType::Plain:
        link.out += bytes;
        break;
    case LinkType::Aes:
        link.aes->encrypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        link.out += bytes;
        break;
    case LinkType::Tls:
        // A TLS write goes into the memory BIO, not to a socket, so it does not wait for the
        // client. An error here therefore means the TLS state itself cannot go on, and the link is
        // closed.
        if (SSL_write(link.ssl, bytes.data(), static_cast<int>(bytes.size())) <= 0) {
            closeLink(link, "TLS write failed");
            return;
        }
        drainTls(link);
        break;
    }
}

// Frames one message body and queues it. A cut smaller than the frame sends only its beginning,
// for scripted broken replies; the default sends it whole.
void GameServer::Impl::queueMessage(Link& link, const std::string& body, size_t cut)
{
    std::string frame = encodeFrame(body, link.type == LinkType::Aes);
    if (cut < frame.size()) {
        // AES links keep whole blocks so the cut shows at the frame, not the cipher.
        size_t keep = cut;
        // Rounds the cut up to whole blocks, but not past the frame: a cut of 20 gives (20 + 15) /
        // 16 * 16 = 32 bytes, and one of 32 stays 32.
        if (link.type == LinkType::Aes)
            keep = std::min(frame.size(), (keep + 15) / 16 * 16);
        frame.resize(keep);
    }
    queueStream(link, std::move(frame));
}

// Moves the ciphertext OpenSSL has produced into the output buffer. It has to follow each step
// that may produce some (handshake, write, read), or the bytes would stay in the BIO and the
// client would wait for them.
void GameServer::Impl::drainTls(Link& link)
{
    char buffer[kReadChunk];
    for (;;) {
        const int n = BIO_read(link.networkOut, buffer, sizeof buffer);
        if (n <= 0)
            break;
        link.out.append(buffer, static_cast<size_t>(n));
    }
}

// Adds decrypted bytes to the link's frame reader, which calls handleMessage for each whole frame
// and keeps an unfinished one for the next call. A broken header closes the link, since the start
// of the next frame can no longer be found.
void GameServer::Impl::feedPlain(Link& link, const char* data, size_t size)
{
    const FrameReader::Result r =
        link.frames.feed(data, size, [&](std::string_view body) { return handleMessage(link, body); });
    if (r == FrameReader::Result::InvalidHeader)
        closeLink(link, "invalid frame header");
}

// Gives received ciphertext to OpenSSL, advances the handshake while it is unfinished, then reads
// out all the plaintext now available. Returns false when the link is closed.
bool GameServer::Impl::pumpTls(Link& link, const char* data, size_t size)
{
    if (BIO_write(link.networkIn, data, static_cast<int>(size)) != static_cast<int>(size)) {
        closeLink(link, "TLS input failed");
        return false;
    }
    if (!SSL_is_init_finished(link.ssl)) {
        const int r = SSL_do_handshake(link.ssl);
        if (r <= 0) {
            const int e = SSL_get_error(link.ssl, r);
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
                // Queued and flushed before the close, because closeLink discards whatever output
                // is left.
                drainTls(link); // the alert, when there is one
                flush(link);
                const std::string why = "TLS handshake failed: " + opensslError();
                closeLink(link, why.c_str());
                return false;
            }
        }
        drainTls(link);
        // When this input completed the handshake, control goes on to the read loop: the client's
        // first message may have come in the same bytes, and no further socket event would
        // announce it.
        if (!SSL_is_init_finished(link.ssl))
            return true;
    }
    char plain[kReadChunk];
    // feedPlain can close the link and free its SSL object, so dead is checked before each read.
    // SSL_get_error below is reached only right after an SSL_read, with the object still there.
    while (!link.dead) {
        const int n = SSL_read(link.ssl, plain, sizeof plain);
        if (n > 0) {
            feedPlain(link, plain, static_cast<size_t>(n));
            continue;
        }
        const int e = SSL_get_error(link.ssl, n);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
            break;
        if (e == SSL_ERROR_ZERO_RETURN) {
            closeLink(link, "the client ended TLS");
            return false;
        }
        const std::string why = "TLS error: " + opensslError();
        closeLink(link, why.c_str());
        return false;
    }
    // Reading can make OpenSSL produce output of its own, such as an answer to a key update, which
    // no queued message would carry out.
    if (!link.dead)
        drainTls(link);
    return !link.dead;
}

// Reads one link for this round and sends what its messages caused. It takes at most 8 reads of
// 16384 bytes, 128 KiB; poll reports the link again in the next round when more is waiting.
void GameServer::Impl::readLink(Link& link)
{
    char chunk[kReadChunk];
    std::string plain;
    for (int round = 0; round < kReadsPerRound && !link.dead && !link.closing; ++round) {
        const ssize_t n = ::recv(link.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0) {
            closeLink(link, "closed by the client");
            return;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                closeLink(link, "receiving failed");
            break;
        }
        link.lastReceive = nowSeconds();
        switch (link.type) {
        case LinkType::Plain:
            feedPlain(link, chunk, static_cast<size_t>(n));
            break;
        case LinkType::Aes:
            plain.clear();
            link.aes->decryptStream(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(n), plain);
            feedPlain(link, plain.data(), plain.size());
            break;
        case LinkType::Tls:
            pumpTls(link, chunk, static_cast<size_t>(n));
            break;
        }
        // A read that did not fill the buffer most likely emptied the socket, so the extra recv
        // that would only say so is saved.
        if (static_cast<size_t>(n) < sizeof chunk)
            break;
    }
    // Sends the replies in the same round instead of waiting for POLLOUT, and closes a link whose
    // client has just disconnected. A link closed above is left alone.
    flush(link);
}

// Dispatches one message by its first byte, the channel; the body must hold at least that byte.
// The order is fixed: observer, scripted fault, then the channel's own handling. Returns false
// when the link is closed or closing and should get no more messages from the bytes at hand.
bool GameServer::Impl::handleMessage(Link& link, std::string_view body)
{
    if (link.dead || link.closing)
        return false;
    // After a cut reply the client is left waiting: messages are still read, which keeps the link
    // from going idle, but they are neither observed nor answered.
    if (link.muted)
        return true;
    const uint8_t channel = static_cast<uint8_t>(body[0]);
    // Stays -1 for a message without a command byte and for channels other than user, transaction
    // and telemetry; observers and fault hooks see that value.
    int command = -1;
    if (channel == kUserChannel) {
        if (body.size() < 2) {
            closeLink(link, "a user message without a command");
            return false;
        }
        command = static_cast<uint8_t>(body[1]);
    } else if ((channel == kTransactionChannel || channel == kTelemetryChannel) && body.size() >= 2) {
        command = static_cast<uint8_t>(body[1]);
    }
    // Runs before the fault is chosen, so a test also sees the messages it has scripted to be
    // ignored.
    if (observer) {
        FaultQuery q;
        q.connection = link.serial;
        q.linkType = link.type;
        q.channel = channel;
        q.command = command;
        observer(q, body);
    }
    const FaultAction fault = askFaults(link, channel, command);
    // The kinds that break out here change a reply further on, so the message is handled as usual
    // first. The others answer, drop the message or close the link without running any handler.
    switch (fault.kind) {
    case FaultAction::Kind::None:
    case FaultAction::Kind::CutReply:
    case FaultAction::Kind::ShortReply:
    case FaultAction::Kind::WrongNonce:
    case FaultAction::Kind::ForeignReply:
    case FaultAction::Kind::FinalResult:
        break;
    case FaultAction::Kind::Silence:
        return true;
    case FaultAction::Kind::Close:
        closeLink(link, "scripted close");
        return false;
    case FaultAction::Kind::Garbage: {
        // An AES link takes whole blocks only, so a request for 20 bytes sends 32 there and
        // exactly 20 on the other types.
        std::string bytes(link.type == LinkType::Aes ? (fault.bytes + 15) / 16 * 16 : fault.bytes, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xFF);
        queueStream(link, std::move(bytes));
        return !link.dead;
    }
    case FaultAction::Kind::Echo:
        queueMessage(link, std::string(body));
        return !link.dead;
    case FaultAction::Kind::ResultCode:
        if (channel == kTransactionChannel)
            break; // the transaction channel answers with the code itself
        // A keep-alive is answered on the event channel, so its scripted code goes there too. On
        // channels other than user and transaction this fault drops the message without an answer.
        if (channel == kUserChannel)
            queueMessage(link, std::string{char(command == CmdKeepAlive ? kEventChannel : kUserChannel),
                                           char(fault.code)});
        return !link.dead;
    }
    if (channel == kTransactionChannel && body.size() < 2) {
        closeLink(link, "a transaction message without a command");
        return false;
    }
    if (channel == kTransactionChannel)
        return handleTransaction(link, static_cast<uint8_t>(command), body.substr(2), fault) && !link.dead;
    if (channel == kTimeChannel) {
        // The server's UTC time plus its skew, for a time request.
        if (body.size() >= 2 && static_cast<uint8_t>(body[1]) == kTimeChannelRequest)
            queueMessage(link, encodeTimeReply(unixNow() + settings.time.skewSeconds));
        return !link.dead;
    }
    if (channel == kTelemetryChannel) {
        handleTelemetry(link, body);
        return !link.dead;
    }
    if (channel != kUserChannel)
        return true; // channels this server does not serve yet
    // Set by a disconnect: the link is still alive then, but the messages after it must not be
    // handled.
    bool stop = false;
    const std::string reply = handleUser(link, static_cast<uint8_t>(command), body.substr(2), stop);
    if (link.dead)
        return false;
    if (!reply.empty()) {
        if (fault.kind == FaultAction::Kind::CutReply) {
            queueMessage(link, reply, fault.bytes);
            // The client now holds part of a frame. Any further reply would be read as the missing
            // rest of it, so the link says nothing more.
            link.muted = true;
        } else {
            queueMessage(link, reply);
        }
    }
    return !stop && !link.dead;
}

// Passes a telemetry message on together with who sent it, and sends each answer now, later or on
// release. Waiting answers remember the link's serial, not a pointer, because the link may be gone
// when they fall due.
void GameServer::Impl::handleTelemetry(Link& link, std::string_view body)
{
    TelemetryLinkInfo info;
    info.connection = link.serial;
    info.user = link.user;
    info.clientKey = link.telemetryClient;
    const double now = nowSeconds();
    for (TelemetryOutgoing& out : telemetry.handle(info, body)) {
        // hold wins over the delay: a held answer waits for releaseTelemetryAcks however short its
        // delay is.
        if (!out.hold && out.delaySeconds <= 0) {
            queueMessage(link, out.body);
            continue;
        }
        std::lock_guard<std::mutex> lock(pushMutex);
        TelemetryAnswer answer{link.serial, now + out.delaySeconds, out.delaySeconds, std::move(out.body)};
        (out.hold ? telemetryHeld : telemetryDelayed).push_back(std::move(answer));
    }
}

// Everything other threads handed in, and the telemetry answers now due.
void GameServer::Impl::sendPending()
{
    // Runs on the loop's thread at the start of a round. The lists are walked and cleared under
    // one lock, so a message handed in meanwhile waits for the next round instead of being cleared
    // unsent.
    std::lock_guard<std::mutex> lock(pushMutex);
    // A TLS link cannot carry messages before its handshake is done, and a closing one is past its
    // last. A link that is not ready misses the push, since the lists are emptied whatever was
    // delivered.
    auto ready = [](const Link& link) {
        return !link.dead && !link.closing && (!link.ssl || SSL_is_init_finished(link.ssl));
    };
    for (const auto& [connection, message] : pushes)
        for (auto& link : links)
            if (ready(*link) && (connection == 0 || link->serial == connection))
                queueMessage(*link, message);
    pushes.clear();
    for (uint64_t connection : telemetryConfigPushes)
        for (auto& link : links)
            if (ready(*link) && (connection == 0 || link->serial == connection))
                if (const std::optional<std::string> message = telemetry.configMessage(link->user))
                    queueMessage(*link, *message);
    telemetryConfigPushes.clear();
    const double now = nowSeconds();
    for (TelemetryAnswer& answer : telemetryDelayed) {
        if (answer.due > now)
            continue;
        // A link that has gone takes its answer with it.
        for (auto& link : links)
            if (ready(*link) && link->serial == answer.connection)
                queueMessage(*link, answer.body);
        // Marks the answer as finished for the erase below. Serials start at 1, so 0 cannot be a
        // waiting answer's link.
        answer.connection = 0;
    }
    std::erase_if(telemetryDelayed, [](const TelemetryAnswer& a) { return a.connection == 0; });
}

// How long poll may sleep before the next delayed telemetry answer is due, or -1 when none waits.
int GameServer::Impl::msUntilNextAnswer(double now)
{
    std::lock_guard<std::mutex> lock(pushMutex);
    double next = -1;
    for (const TelemetryAnswer& answer : telemetryDelayed)
        if (next < 0 || answer.due < next)
            next = answer.due;
    if (next < 0)
        return -1;
    // Rounded up by adding 1, so that poll does not wake just before the time and spin: 12.5 ms
    // left gives 13. An answer already overdue gives 0.
    return std::max(0, static_cast<int>((next - now) * 1000) + 1);
}

// Runs one command of the user channel and returns the reply body. An empty string sends nothing,
// which covers a sign-out, a disconnect and a link closed here because its message did not parse.
std::string GameServer::Impl::handleUser(Link& link, uint8_t command, std::string_view fields, bool& stop)
{
    switch (command) {
    case CmdKeepAlive:
        return keepAliveReply();
    case CmdDisconnect:
        // Only marks the link: replies to earlier messages may still be in the buffer, and flush
        // closes it once they have gone.
        link.closing = true;
        stop = true;
        return std::string();
    case CmdSignout:
        if (link.user != 0)
            say(name(link) + ": user " + std::to_string(link.user) + " signed out");
        link.user = 0;
        return std::string();
    case CmdSetTitle: {
        SetTitleRequest request;
        if (!decodeSetTitle(fields, request)) {
            closeLink(link, "a set title that does not parse");
            return std::string();
        }
        // The key now names the device, so the telemetry groups of a client that reconnects
        // continue where its former link stopped.
        link.telemetryClient = "device:" + std::to_string(request.deviceId);
        return setTitleReply(ResultOk, settings.locationCountry, settings.locationRegion, settings.titleValue,
                             settings.titleText);
    }
    case CmdRegister: {
        RegisterRequest request;
        if (!decodeRegister(fields, request)) {
            closeLink(link, "a register that does not parse");
            return std::string();
        }
        return registerAccount(link, request);
    }
    case CmdSignin: {
        SigninRequest request;
        if (!decodeSignin(fields, request)) {
            closeLink(link, "a sign-in that does not parse");
            return std::string();
        }
        return signin(link, request);
    }
    default: {
        const std::string why = "unknown user command " + std::to_string(command);
        closeLink(link, why.c_str());
        return std::string();
    }
    }
}

// Creates the account for an identity, or finds the one it already has. Both answers carry the
// user's key, so a device identity's password has to be checked before registerIdentity is called.
std::string GameServer::Impl::registerAccount(Link& link, const RegisterRequest& request)
{
    // A device account's id is no secret (a player may show it): its
    // password is. A device identity keeps the proof of the password it was
    // registered with, and only that password finds the account again; one
    // registered before identities kept proofs takes the shared setting.
    std::string proof;
    if (request.authType == kAuthTypeDeviceId) {
        if (request.authPassword.empty()) {
            say(name(link) + ": a device account register without a password");
            return registerReply(ResultAuthenticationFailed, 0, {});
        }
        // Passed on to registerIdentity below, to be kept with the identity. For other
        // authentication types proof stays empty.
        proof = devicePasswordProof(secret, request.authId, request.authPassword);
        std::string kept;
        switch (store.identitySecret(request.authType, request.authId, kept)) {
        // With a proof on record the new proof must equal it; without one the password must equal
        // the shared setting. An identity not found has nothing to compare with and goes on to be
        // registered.
        case AccountStore::Outcome::Done:
            if (kept.empty() ? !constantTimeEquals(request.authPassword, settings.devicePassword)
                             : !constantTimeEquals(kept, proof)) {
                say(name(link) + ": a device account register with a wrong password");
                return registerReply(ResultAuthenticationFailed, 0, {});
            }
            break;
        case AccountStore::Outcome::NotFound:
            break;
        default:
            say(name(link) + ": register failed: " + store.lastError());
            return registerReply(ResultSqlError, 0, {});
        }
    }
    uint64_t userId = 0;
    switch (store.registerIdentity(request.authType, request.authId, request.userName, userId, proof)) {
    case AccountStore::Outcome::Done:
        say(name(link) + ": registered user " + std::to_string(userId));
        return registerReply(ResultOk, userId, deriveUserKey(secret, userId));
    case AccountStore::Outcome::Existing:
        return registerReply(ResultAlreadyRegistered, userId, deriveUserKey(secret, userId));
    default:
        say(name(link) + ": register failed: " + store.lastError());
        return registerReply(ResultSqlError, 0, {});
    }
}

// Signs a link in after four steps in order: the account exists, the key matches, the account is
// enabled, and the user is below the link limit. link.user changes only at the end, so a refused
// attempt leaves an earlier sign-in as it was.
std::string GameServer::Impl::signin(Link& link, const SigninRequest& request)
{
    AccountStore::Account account;
    switch (store.findAccount(request.userId, account)) {
    case AccountStore::Outcome::Done:
        break;
    case AccountStore::Outcome::NotFound:
        return signinReply(ResultNotRegistered, {}, 0);
    default:
        say(name(link) + ": sign-in failed: " + store.lastError());
        return signinReply(ResultSqlError, {}, 0);
    }
    // The key is not stored but derived again from the server secret and the user id. It comes
    // before the disabled check, so only a caller with the right key learns that an account is
    // disabled.
    if (!constantTimeEquals(deriveUserKey(secret, account.userId), request.userKey)) {
        say(name(link) + ": user " + std::to_string(account.userId) + " gave a wrong key");
        return signinReply(ResultAuthenticationFailed, {}, 0);
    }
    if (account.disabled) {
        // A disabled account is refused unless the request sets oneShot to 1, which enables it
        // again for good and goes on with the sign-in.
        if (request.oneShot != 1)
            return signinReply(ResultDisabled, {}, 0);
        if (store.setDisabled(account.userId, false) != AccountStore::Outcome::Done) {
            say(name(link) + ": enabling user " + std::to_string(account.userId) + " failed: " + store.lastError());
            return signinReply(ResultSqlError, {}, 0);
        }
        say(name(link) + ": user " + std::to_string(account.userId) + " enabled again");
    }
    // This link is left out of the count, so signing in again on the same link does not use up
    // another place. With a limit of 2 and two other live links signed in as the user, the sign-in
    // is refused.
    int signedIn = 0;
    for (const auto& other : links)
        if (other.get() != &link && !other->dead && other->user == account.userId)
            ++signedIn;
    if (signedIn >= settings.maxSignedInLinksPerUser) {
        say(name(link) + ": user " + std::to_string(account.userId) + " has too many links");
        return signinReply(ResultTooManyConnections, {}, 0);
    }
    link.user = account.userId;
    say(name(link) + ": user " + std::to_string(account.userId) + " signed in");
    return signinReply(ResultOk, account.name, 0);
}

// Copies the handler out under the lock. The caller runs the copy with the lock released, so a
// slow handler does not block setService, and one replaced meanwhile stays valid for the running
// call.
bool GameServer::Impl::findService(uint8_t letter, ServiceHandler& handler)
{
    std::lock_guard<std::mutex> lock(servicesMutex);
    const auto it = services.find(letter);
    if (it == services.end())
        return false;
    handler = it->second;
    return true;
}

void GameServer::Impl::queueTransactionReply(Link& link, uint8_t command, uint64_t id, uint64_t nonce,
                                             uint8_t result, std::string_view body, const FaultAction& fault)
{
    // Scripted faults spoil the identification while the rest stays right: WrongNonce flips every
    // bit of the nonce, ForeignReply flips bit 62 of the id. Either way the reply no longer
    // matches what the client sent.
    if (fault.kind == FaultAction::Kind::WrongNonce)
        nonce = ~nonce;
    else if (fault.kind == FaultAction::Kind::ForeignReply)
        id ^= uint64_t(1) << 62;
    std::string reply = transactionReply(command, id, nonce, result, body);
    // Shortens the body before framing, so the client receives a whole frame with too little in
    // it, unlike a cut reply. At least 1 byte is kept even when the script asks for 0.
    if (fault.kind == FaultAction::Kind::ShortReply && fault.bytes < reply.size())
        reply.resize(std::max<size_t>(fault.bytes, 1));
    queueMessage(link, reply);
}

// Handles a start, request, upload or finish. A message that does not parse or has an unknown
// command closes the link and returns false; a wrong id or nonce gets an error reply and the link
// goes on.
bool GameServer::Impl::handleTransaction(Link& link, uint8_t command, std::string_view fields,
                                         const FaultAction& fault)
{
    if (command == TxStart) {
        ByteReader reader(fields);
        uint64_t startUser = 0;
        if (!reader.u64(startUser)) {
            closeLink(link, "a transaction start that does not parse");
            return false;
        }
        startTransaction(link, fault);
        return true;
    }
    ByteReader reader(fields);
    TransactionHeader header;
    header.command = command;
    uint64_t id = 0, nonce = 0;
    uint8_t service = 0;
    if (!reader.u64(id) || !reader.u64(nonce) || !reader.u8(service)) {
        closeLink(link, "a transaction message that does not parse");
        return false;
    }
    header.id = id;
    header.nonce = nonce;
    header.service = service;
    if (command != TxRequest && command != TxUpload && command != TxFinish) {
        const std::string why = "unknown transaction command " + std::to_string(command);
        closeLink(link, why.c_str());
        return false;
    }
    // Looked up among this link's own transactions only, so an id opened on another link counts as
    // unknown here.
    const auto it = link.transactions.find(id);
    if (it == link.transactions.end() || it->second.nonce != nonce) {
        // Not this link's transaction (or not any more): the client learns it
        // with an error reply; nothing of another link's state is touched.
        const uint8_t code = it == link.transactions.end() ? TxResultInvalidTransactionId
                                                           : TxResultInvalidTransactionNonce;
        say(name(link) + ": a transaction message for a transaction the link does not hold");
        queueMessage(link, transactionReply(command, id, nonce, code, {}));
        return true;
    }
    OpenTransaction& tx = it->second;
    if (tx.service == 0)
        tx.service = service;
    switch (command) {
    case TxUpload:
        uploadChunk(link, header, reader, tx, fault);
        break;
    case TxRequest: {
        // The service's body starts behind the header: 8 bytes of id, 8 of nonce and 1 of service
        // have been read, so used is 17.
        const size_t used = fields.size() - reader.left();
        request(link, header, fields.substr(used), tx, fault);
        break;
    }
    case TxFinish:
        // Ends both the iterator and tx, so the code after it uses the local copy of the id. A
        // finish gets no reply; a failure in the store is only logged.
        link.transactions.erase(it);
        if (store.finishTransaction(id) == AccountStore::Outcome::Failed)
            say(name(link) + ": finishing a transaction failed: " + store.lastError());
        break;
    }
    return true;
}

// Opens a transaction and answers with its id and nonce, or with a refusal when the link has too
// many open, the store fails or no random bytes are to be had.
void GameServer::Impl::startTransaction(Link& link, const FaultAction& fault)
{
    bool accepted = true;
    // For a start the scripted code works as a flag: 0 refuses it and any other value accepts it,
    // still subject to the limit below.
    if (fault.kind == FaultAction::Kind::ResultCode)
        accepted = fault.code != 0;
    if (static_cast<int>(link.transactions.size()) >= settings.maxOpenTransactionsPerLink) {
        say(name(link) + ": a transaction start refused: " + std::to_string(link.transactions.size()) +
            " transactions are open");
        accepted = false;
    }
    uint64_t id = 0;
    uint64_t nonce = 0;
    if (accepted && fault.kind != FaultAction::Kind::ForeignReply) {
        if (store.newTransaction(id) != AccountStore::Outcome::Done) {
            say(name(link) + ": a transaction start refused: " + store.lastError());
            accepted = false;
        } else {
            // A drawn 0 is thrown away, so an open transaction has a nonzero nonce. The parts
            // inside a complex request carry 0 in that place.
            do {
                if (!randomBytes(&nonce, sizeof nonce)) {
                    say(name(link) + ": a transaction start refused: no random bytes for its nonce");
                    accepted = false;
                    break;
                }
            } while (nonce == 0);
        }
    }
    if (fault.kind == FaultAction::Kind::ForeignReply) {
        // An id and nonce this server never handed out, and nothing opened.
        id = (uint64_t(1) << 62) | (random() & 0xFFFF);
        nonce = (uint64_t(random()) << 32) | random() | 1;
    } else if (accepted) {
        // Remembers the transaction under its new id, the only state a start leaves on the link.
        // Messages that name it are accepted from here on.
        link.transactions[id].nonce = nonce;
    }
    std::string reply = startReply(id, nonce, true, accepted);
    if (fault.kind == FaultAction::Kind::ShortReply && fault.bytes < reply.size())
        reply.resize(std::max<size_t>(fault.bytes, 1));
    // The reply alone is falsified: the transaction keeps the true nonce, so messages that use the
    // one sent here are refused.
    if (fault.kind == FaultAction::Kind::WrongNonce)
        reply = startReply(id, ~nonce, true, accepted);
    queueMessage(link, reply);
}

// Adds one chunk to the transaction's upload and answers it. Any refusal but a scripted one sets
// uploadFailed, which lasts until the transaction ends: later chunks and requests in it are
// refused too, so that no service sees data with a gap.
void GameServer::Impl::uploadChunk(Link& link, const TransactionHeader& header, ByteReader& reader,
                                   OpenTransaction& tx, const FaultAction& fault)
{
    auto answer = [&](uint8_t result) {
        queueTransactionReply(link, TxUpload, header.id, header.nonce, result, {}, fault);
    };
    if (fault.kind == FaultAction::Kind::ResultCode) {
        answer(fault.code);
        return;
    }
    uint32_t total = 0;
    uint16_t length = 0;
    // Checks the announced length against both the chunk limit and the bytes really present, so
    // reader.raw below cannot come up short.
    if (!reader.u32(total) || !reader.u16(length) || length > kMaxUploadChunk || reader.left() < length) {
        tx.uploadFailed = true;
        answer(TxResultInvalidPacket);
        return;
    }
    if (tx.uploadFailed) {
        answer(TxResultInvalidParameter);
        return;
    }
    if (!tx.uploading) {
        // The cap comes before any room is made for the announced total.
        if (total > settings.maxUploadBytes) {
            say(name(link) + ": an upload of " + std::to_string(total) + " bytes refused (the cap is " +
                std::to_string(settings.maxUploadBytes) + ")");
            tx.uploadFailed = true;
            answer(TxResultOverflow);
            return;
        }
        tx.uploading = true;
        tx.uploadTotal = total;
        tx.upload.reserve(total);
    }
    // With a total of 100, chunks of 60 and 40 fit exactly (60 + 40 = 100); one more byte would
    // make 101 and is refused. The data collected so far is freed at once, since it can no longer
    // be used.
    if (total != tx.uploadTotal || tx.upload.size() + length > tx.uploadTotal) {
        tx.uploadFailed = true;
        tx.upload.clear();
        tx.upload.shrink_to_fit();
        answer(TxResultInvalidParameter);
        return;
    }
    std::string_view chunk;
    reader.raw(length, chunk);
    tx.upload += chunk;
    answer(TxResultOk);
}

// Runs one service request and returns its replies; the last one's result decides whether it
// succeeded. The body and upload are views into the caller's data, valid for the duration of the
// call.
std::vector<ServiceReply> GameServer::Impl::runService(const Link& link, uint64_t id, uint8_t service,
                                                       std::string_view body, std::string_view upload, bool repeat,
                                                       bool held)
{
    ServiceHandler handler;
    if (!findService(service, handler) || !handler.handle)
        return {ServiceReply{TxResultUnknownOperation, {}}};
    // The handler said it cannot answer a repeat without applying it, so it is not called at all,
    // and the part reads as done.
    if (repeat && !handler.answersRepeats)
        return {ServiceReply{TxResultOk, {}}};
    ServiceRequest r;
    r.connection = link.serial;
    r.transactionId = id;
    r.user = link.user;
    r.service = service;
    r.body = body;
    r.upload = upload;
    r.repeat = repeat;
    // A service that keeps its data outside the account database is told to hold its changes back;
    // its settle callback, queued next, later says whether they stay. Without a settle callback
    // there is nothing to hold.
    r.held = held && handler.settle;
    if (r.held)
        heldSettles.push_back(handler.settle);
    return handler.handle(r);
}

// Runs several service requests packed into one. The whole body is parsed and measured first, so a
// malformed part refuses the request before any service has run. Each reply becomes a part reply,
// and one final reply closes the list.
std::vector<ServiceReply> GameServer::Impl::runComplex(const Link& link, uint64_t id, std::string_view body,
                                                       std::string_view upload, const FaultAction& fault)
{
    constexpr size_t kMaxSubRequests = 16;
    const std::vector<ServiceReply> unparsed{ServiceReply{TxResultInvalidParameter, {}}};
    ByteReader reader(body);
    uint8_t version = 0, count = 0;
    uint64_t token = 0;
    std::string complexName;
    // Version 2 differs from version 1 by the 8-byte token that follows it. Any other version, or
    // more than 16 parts, is refused.
    if (!reader.u8(version) || (version != 1 && version != 2) || (version == 2 && !reader.u64(token)) ||
        !reader.s1(complexName) || !reader.u8(count) || count > kMaxSubRequests)
        return unparsed;
    struct Sub {
        uint8_t service = 0;
        uint32_t uploadLength = 0;
        std::string_view body;
    };
    std::vector<Sub> subs;
    // 64 bits wide, so that 16 lengths of up to 2^32 - 1 add up without wrapping round and
    // matching the real size by accident.
    uint64_t uploads = 0;
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t mode = 0;
        Sub sub;
        TransactionHeader header;
        // Parts have no transaction of their own: they belong to the outer one, so their id and
        // nonce must be 0 and their command a request.
        if (!reader.u8(mode) || !reader.u32(sub.uploadLength) || !decodeTransactionHeader(reader, header) ||
            header.command != TxRequest || header.id != 0 || header.nonce != 0)
            return unparsed;
        sub.service = header.service;
        ServiceHandler handler;
        // A complex request cannot contain another one, and a service without measure cannot take
        // part, because nothing else tells where its body ends.
        if (sub.service == kTransactionChannel || !findService(sub.service, handler) || !handler.measure)
            return {ServiceReply{TxResultUnknownOperation, {}}};
        const std::string_view rest = body.substr(body.size() - reader.left());
        // Parts carry no length field, so the service itself reports how many of the remaining
        // bytes are its request; the next part starts right behind them.
        const size_t length = handler.measure(rest);
        if (length == std::string_view::npos || length > rest.size())
            return unparsed;
        reader.raw(length, sub.body);
        uploads += sub.uploadLength;
        subs.push_back(sub);
    }
    // The upload lengths must cover the upload exactly. The slices taken below are then in range:
    // lengths 10, 0 and 5 need 15 bytes and start at 0, 10 and 10.
    if (uploads != upload.size())
        return unparsed;
    // A token is applied once per user: a repeat (a retry after a lost
    // reply) is answered with the current values and changes nothing.
    bool repeat = false;
    if (version == 2) {
        const AccountStore::Outcome applied =
            link.user ? store.findAppliedToken(link.user, token) : AccountStore::Outcome::NotFound;
        if (applied == AccountStore::Outcome::Failed)
            return {ServiceReply{TxResultSqlError, {}}};
        repeat = applied == AccountStore::Outcome::Existing;
        if (repeat)
            say(name(link) + ": complex request '" + complexName + "' repeats an applied token; nothing is applied");
    }
    // A token request is applied whole or not at all: were a part of it
    // kept while another failed, its retry (the token unspent) would apply
    // that part again.
    const bool whole = version == 2 && !repeat;
    std::vector<ServiceReply> replies;
    size_t uploadAt = 0;
    bool allApplied = true;
    uint8_t firstFailure = 0;
    for (size_t i = 0; i < subs.size(); ++i) {
        const Sub& sub = subs[i];
        const std::vector<ServiceReply> subReplies =
            runService(link, id, sub.service, sub.body, upload.substr(uploadAt, sub.uploadLength), repeat, whole);
        // A part counts as applied when its last reply is TxResultOk; no reply at all counts as a
        // database failure. Only the first failure is kept, as the final result of a token
        // request.
        if (subReplies.empty() || subReplies.back().result != TxResultOk) {
            if (allApplied)
                firstFailure = subReplies.empty() ? uint8_t(TxResultSqlError) : subReplies.back().result;
            allApplied = false;
        }
        uploadAt += sub.uploadLength;
        for (const ServiceReply& r : subReplies) {
            ServiceReply part;
            part.result = TxResultMoreData;
            // A part reply is the part's index, its result and its body: part 2 with result 7 and
            // the body "ab" gives the bytes 02 07 61 62.
            part.body.push_back(static_cast<char>(i));
            part.body.push_back(static_cast<char>(r.result));
            part.body += r.body;
            replies.push_back(std::move(part));
        }
    }
    // Only a request applied whole spends its token; one that failed in
    // part may be sent again.
    if (version == 2 && !repeat && allApplied && link.user &&
        store.addAppliedToken(link.user, token) == AccountStore::Outcome::Failed) {
        dropRequest = true;
        return {ServiceReply{TxResultSqlError, {}}};
    }
    if (whole && !allApplied) {
        // Nothing of it stays; the final reply says so, so the parts that
        // went through read as failed by their parent.
        dropRequest = true;
        say(name(link) + ": complex request '" + complexName + "' failed in part; nothing is applied");
        replies.push_back(ServiceReply{fault.kind == FaultAction::Kind::FinalResult ? fault.code : firstFailure, {}});
        return replies;
    }
    // Reached by requests without a token too, and by repeats, where a failed part does not undo
    // the others. The final result is 0 even then; the failure shows in that part's own reply.
    replies.push_back(ServiceReply{fault.kind == FaultAction::Kind::FinalResult ? fault.code : uint8_t(0), {}});
    return replies;
}

// Runs a request inside one database transaction and queues its replies after the commit. When the
// commit fails, the replies the service made are thrown away and a single error goes out, so the
// client is not told of changes that did not last.
void GameServer::Impl::request(Link& link, const TransactionHeader& header, std::string_view body,
                               OpenTransaction& tx, const FaultAction& fault)
{
    auto answer = [&](uint8_t result, std::string_view replyBody) {
        queueTransactionReply(link, TxRequest, header.id, header.nonce, result, replyBody, fault);
    };
    if (fault.kind == FaultAction::Kind::ResultCode) {
        answer(fault.code, {});
        return;
    }
    // Refuses a request whose upload failed or is still short of its announced total. One without
    // any upload passes, with an empty view for the service.
    if (tx.uploadFailed || (tx.uploading && tx.upload.size() != tx.uploadTotal)) {
        answer(TxResultInvalidParameter, {});
        return;
    }
    // The request's changes are one SQLite transaction, committed before
    // any reply leaves: a link that drops never leaves half of them.
    if (!store.beginRequest()) {
        say(name(link) + ": a request failed: " + store.lastError());
        answer(TxResultSqlError, {});
        return;
    }
    heldSettles.clear();
    dropRequest = false;
    std::vector<ServiceReply> replies =
        header.service == kTransactionChannel ? runComplex(link, header.id, body, tx.upload, fault)
                                              : runService(link, header.id, header.service, body, tx.upload);
    // Undoes everything the parts did, in this database and in the stores that held changes. A new
    // database transaction is then opened so that the refused request can still be recorded below.
    if (dropRequest) {
        store.rollbackRequest();
        settleHeld(false);
        if (!store.beginRequest()) {
            say(name(link) + ": a request failed: " + store.lastError());
            answer(TxResultSqlError, {});
            return;
        }
    }
    if (fault.kind == FaultAction::Kind::FinalResult && header.service != kTransactionChannel && !replies.empty())
        replies.back().result = fault.code;
    // No replies at all are recorded as -1, a value outside the one-byte results, and the client
    // then gets no answer.
    const int last = replies.empty() ? -1 : replies.back().result;
    if (store.recordRequest(header.id, header.service, last) != AccountStore::Outcome::Done ||
        !store.commitRequest()) {
        store.rollbackRequest();
        settleHeld(false);
        say(name(link) + ": a request failed: " + store.lastError());
        answer(TxResultSqlError, {});
        return;
    }
    // The held changes are kept only now, after the commit; earlier, a failed commit would leave
    // them standing without the rest of the request.
    settleHeld(true);
    // Resets the upload so that the same transaction can carry another one. The failure paths
    // return before this line, so after a database error the client can repeat the request without
    // sending its upload again.
    tx.upload.clear();
    tx.upload.shrink_to_fit();
    tx.uploading = false;
    tx.uploadTotal = 0;
    for (const ServiceReply& r : replies)
        answer(r.result, r.body);
}

// m_settings must be initialised before m_impl, because Impl keeps a reference to it and already
// reads the folders from it in its constructor.
GameServer::GameServer(ServerSettings settings, LogFunction log)
    : m_settings(std::move(settings)), m_impl(std::make_unique<Impl>(*this, m_settings, std::move(log)))
{
}

// Defined here because Impl is complete only in this file, and the unique_ptr needs the full type
// to delete it.
GameServer::~GameServer() = default;

// Brings everything up in the order of need: folder and secret, certificates, databases and
// services, then the ports, the HTTPS form and the client settings. It stops at the first failure
// with the reason in error; started is set only when all of it is up, so run() refuses a
// half-started server.
bool GameServer::start(std::string& error)
{
    Impl& s = *m_impl;
    if (s.started) {
        error = "already started";
        return false;
    }
    if (!s.prepareFolder(error) || !s.loadSecret(error))
        return false;
    if (!ensureCertificates(m_settings.dataFolder, m_settings.certificateNames, s.certificates, error))
        return false;
    // Opened before the scoreboard and profile services, which create their tables in this same
    // database.
    if (!s.store.open(m_settings.dataFolder + "/accounts.db", error))
        return false;
    // The telemetry channel's events, in a database of their own.
    if (!s.telemetry.open(error))
        return false;
    s.telemetry.setLog([&s](const std::string& line) { s.say(line); });
    s.startedAt = systemMicroseconds();
    // The scoreboard service 'S', in the account database; a handler set
    // for the letter before the start (a test's script) stays.
    if (!s.scoreboards.open(error))
        return false;
    s.scoreboards.setLog([&s](const std::string& line) { s.say(line); });
    // The callback holds its own reference to the content and asks it each time, so a changed list
    // applies without a restart.
    s.scoreboards.setBoardList([content = s.content] { return content->scoreboards(); });
    {
        std::lock_guard<std::mutex> lock(s.servicesMutex);
        // try_emplace leaves an existing entry alone, while setService replaces it; that is what
        // lets a handler set earlier win.
        s.services.try_emplace('S', s.scoreboards.handler());
    }
    // The profile service 'P', in the account database after the
    // scoreboards (a deletion removes an account's scores and friends too).
    if (!s.profile.open(error))
        return false;
    s.profile.setLog([&s](const std::string& line) { s.say(line); });
    {
        std::lock_guard<std::mutex> lock(s.servicesMutex);
        s.services.try_emplace('P', s.profile.handler());
    }
    // The timer service 'D' counts from the start; a handler set for the
    // letter before the start (a test's script) stays.
    {
        std::lock_guard<std::mutex> lock(s.servicesMutex);
        s.services.try_emplace('D', timerServiceHandler(m_settings.time));
    }
    // The inventory service 'R' keeps its items in a database of its own.
    if (!registerInventoryService(*this, m_settings.dataFolder + "/inventory.db", error))
        return false;
    if (!s.makeTlsContext(error))
        return false;
    if (!s.listenOn(LinkType::Tls, m_settings.tlsPort, error) ||
        !s.listenOn(LinkType::Plain, m_settings.plainPort, error) ||
        !s.listenOn(LinkType::Aes, m_settings.aesPort, error))
        return false;
    s.reportForm.reset(new ErrorReportForm(nullptr));
    const std::shared_ptr<ConfigContent> content = s.content;
    // Runs on the form's threads, so it captures a shared pointer to the content and nothing of
    // the server object.
    s.reportForm->addGetHandler(kConfigPathPrefix, [content](const std::string& path, std::string& body) {
        return content->serve(path, body);
    });
    s.mirrors = std::make_shared<MirrorContent>(content->folder());
    s.mirrors->setSettings(m_settings.mirrors);
    MirrorContent::attach(*s.reportForm, s.mirrors);
    s.tableFiles = std::make_shared<TableFileContent>(content->folder());
    TableFileContent::attach(*s.reportForm, s.tableFiles);
    if (!s.reportForm->start(m_settings.host, m_settings.httpsPort, s.certificates.certificate, s.certificates.key,
                             m_settings.dataFolder + "/reports.db", error))
        return false;
    if (::pipe2(s.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot make the wake-up pipe: ") + std::strerror(errno);
        return false;
    }
    // Comes last because a client may read the file as soon as it exists; every address in it
    // already answers connections by then.
    if (!s.writeClientSettings(error))
        return false;
    s.started = true;
    return true;
}

// The port really bound, which matters when the settings ask for 0. It is 0 until start() has
// opened the listener.
int GameServer::port(LinkType type) const
{
    return m_impl->ports[typeIndex(type)];
}

std::string GameServer::address(LinkType type) const
{
    return hostPort(m_settings.host, port(type));
}

std::string GameServer::caFile() const
{
    return m_settings.dataFolder + "/ca.pem";
}

int GameServer::httpsPort() const
{
    return m_impl->reportForm ? m_impl->reportForm->port() : 0;
}

std::string GameServer::errorReportHost() const
{
    return "https://" + hostPort(m_settings.host, httpsPort());
}

std::vector<std::string> GameServer::storedErrorReports() const
{
    return m_impl->reportForm ? m_impl->reportForm->storedReports() : std::vector<std::string>();
}

std::string GameServer::clientSettingsFile() const
{
    return m_settings.dataFolder + "/client.cfg";
}

std::string GameServer::contentFolder() const
{
    return m_impl->content->folder();
}

// The address of the newest title configuration on the HTTPS form, or empty when the content
// folder has none. It carries the form's real port, so it is of use only after start().
std::string GameServer::gameConfigURL() const
{
    const std::string path = m_impl->content->newestPath();
    return path.empty() ? std::string() : errorReportHost() + path;
}

void GameServer::setConfigOverride(ConfigContent::Override hook)
{
    m_impl->content->setOverride(std::move(hook));
}

// Has no effect before start(), which makes the mirrors and gives them the settings from the
// constructor.
void GameServer::setMirrorSettings(const MirrorSettings& settings)
{
    if (m_impl->mirrors)
        m_impl->mirrors->setSettings(settings);
}

std::string GameServer::mirrorURL(const std::string& name) const
{
    return errorReportHost() + kMirrorMetaPrefix + name + "/";
}

void GameServer::setTableFileSettings(const TableFileSettings& settings)
{
    if (m_impl->tableFiles)
        m_impl->tableFiles->setSettings(settings);
}

std::vector<TableFileRequest> GameServer::tableFileRequests() const
{
    return m_impl->tableFiles ? m_impl->tableFiles->requests() : std::vector<TableFileRequest>();
}

std::string GameServer::tableFilesURL() const
{
    return errorReportHost() + kTableFilesPath;
}

std::string GameServer::readyLine() const
{
    return "zoruzoz-gameserver ready: tls " + address(LinkType::Tls) + " plain " + address(LinkType::Plain) +
           " aes " + address(LinkType::Aes) + " ca " + caFile();
}

// The loop calls the hook without a lock, so set it before run() or from the thread that runs it.
// The same goes for the message observer.
void GameServer::setFaultHook(FaultHook hook)
{
    m_impl->faults = std::move(hook);
}

void GameServer::setMessageObserver(MessageObserver observer)
{
    m_impl->observer = std::move(observer);
}

// Installs or replaces the handler of a service letter, also while the loop runs. The transaction
// channel's own letter is ignored, since request() takes it for complex requests and would not ask
// the table.
void GameServer::setService(uint8_t letter, ServiceHandler handler)
{
    if (letter == kTransactionChannel)
        return;
    std::lock_guard<std::mutex> lock(m_impl->servicesMutex);
    m_impl->services[letter] = std::move(handler);
}

// Hands an event to the loop from any thread; connection 0 sends it to every link that is ready.
// Before start() there is no pipe to write to, and the message waits in the list until run()
// begins.
void GameServer::pushEvent(uint8_t eventId, std::string_view body, uint64_t connection)
{
    std::string message{static_cast<char>(kEventChannel), static_cast<char>(eventId)};
    // Limits the body so that the two bytes already there and the largest padding still fit in a
    // frame. Anything longer is cut off without an error.
    message.append(body.substr(0, kMaxFrameLength - kMaxPad - message.size()));
    {
        std::lock_guard<std::mutex> lock(m_impl->pushMutex);
        m_impl->pushes.emplace_back(connection, std::move(message));
    }
    if (m_impl->wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_impl->wake[1], &c, 1);
    }
}

// May be called from any thread. The flag is not reset, so a later run() ends before its first
// poll. The byte in the pipe wakes the loop now instead of at its next timeout.
void GameServer::stop()
{
    m_impl->stopRequested.store(true);
    if (m_impl->wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_impl->wake[1], &c, 1);
    }
}

void GameServer::setTelemetryConfig(std::optional<std::string> text)
{
    m_impl->telemetry.setConfigText(std::move(text));
}

std::optional<std::string> GameServer::telemetryConfig() const
{
    return m_impl->telemetry.configText();
}

// Asks the loop to send the configuration to one link, or with 0 to all. The text is fetched when
// it is sent, for the user signed in on that link at that moment.
void GameServer::pushTelemetryConfig(uint64_t connection)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->pushMutex);
        m_impl->telemetryConfigPushes.push_back(connection);
    }
    wakeLoop();
}

// Unlike pushEvent it adds only the channel byte, so the body has to begin with the telemetry
// command.
void GameServer::pushTelemetryMessage(std::string_view body, uint64_t connection)
{
    std::string message{static_cast<char>(kTelemetryChannel)};
    message.append(body.substr(0, kMaxFrameLength - kMaxPad - message.size()));
    {
        std::lock_guard<std::mutex> lock(m_impl->pushMutex);
        m_impl->pushes.emplace_back(connection, std::move(message));
    }
    wakeLoop();
}

void GameServer::queueTelemetryAcks(const std::vector<TelemetryAck>& acks)
{
    m_impl->telemetry.queueAcks(acks);
}

void GameServer::setTelemetryAckDefault(const TelemetryAck& ack)
{
    m_impl->telemetry.setDefaultAck(ack);
}

// Moves the held answers to the delayed ones. An answer with a delay of 2 seconds goes out 2
// seconds after this call, however long it was held, and is dropped if its link has gone by then.
void GameServer::releaseTelemetryAcks()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->pushMutex);
        const double now = nowSeconds();
        for (Impl::TelemetryAnswer& answer : m_impl->telemetryHeld) {
            answer.due = now + answer.delay;
            m_impl->telemetryDelayed.push_back(std::move(answer));
        }
        m_impl->telemetryHeld.clear();
    }
    wakeLoop();
}

std::vector<TelemetryConfigRequest> GameServer::telemetryConfigRequests() const
{
    return m_impl->telemetry.configRequests();
}

std::vector<TelemetryGroupReport> GameServer::telemetryGroups() const
{
    return m_impl->telemetry.groupReports();
}

std::vector<TelemetryEventRecord> GameServer::telemetryEvents() const
{
    return m_impl->telemetry.events();
}

size_t GameServer::telemetryEventCount() const
{
    return m_impl->telemetry.eventCount();
}

// Ends the current poll. The pipe is non-blocking, so a full one drops the byte, which does no
// harm: the bytes already in it wake the loop just as well.
void GameServer::wakeLoop()
{
    if (m_impl->wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_impl->wake[1], &c, 1);
    }
}

// The server's loop. Each round sends what is pending, polls, serves the links, accepts new ones,
// closes idle links and removes dead ones. It returns on stop(), on the external flag, after
// runForSeconds or when poll fails, and closes all links on the way out.
void GameServer::run(double runForSeconds, const std::atomic<bool>* externalStop)
{
    Impl& s = *m_impl;
    if (!s.started)
        return;
    // 0 stands for no deadline, so a runForSeconds of 0 or less runs until it is stopped.
    const double deadline = runForSeconds > 0 ? nowSeconds() + runForSeconds : 0;
    std::vector<pollfd> fds;
    std::vector<Link*> polled;
    while (!s.stopRequested.load() && !(externalStop && externalStop->load())) {
        double now = nowSeconds();
        if (deadline > 0 && now >= deadline)
            break;
        // Done before the poll list is built, so that output queued here is already seen when the
        // links' POLLOUT interest is worked out.
        s.sendPending();
        fds.clear();
        polled.clear();
        // The order of fds is relied on below: 0 is the wake-up pipe, 1 to 3 are the listeners by
        // link type, and link i of polled is at 4 + i.
        fds.push_back({s.wake[0], POLLIN, 0});
        for (int i = 0; i < 3; ++i)
            fds.push_back({s.listenFds[i], POLLIN, 0});
        for (auto& link : s.links) {
            short events = 0;
            if (!link->readOff && !link->closing)
                events |= POLLIN;
            if (link->outSent < link->out.size())
                events |= POLLOUT;
            // A link that died in sendPending has the descriptor -1, which poll skips and reports
            // with no events.
            fds.push_back({link->fd, events, 0});
            polled.push_back(link.get());
        }
        // At most 200 ms, because the external stop flag writes nothing to the pipe and idle links
        // make no event; both are noticed only when a round comes round.
        int timeout = 200;
        const int answerDue = s.msUntilNextAnswer(now);
        if (answerDue >= 0)
            timeout = std::min(timeout, answerDue);
        // Also wakes in time for the deadline, rounded up: 50.4 ms left gives 51, so the next
        // check finds it passed instead of polling again for 0 ms.
        if (deadline > 0)
            timeout = std::max(0, std::min(timeout, static_cast<int>((deadline - now) * 1000) + 1));
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        // A signal leaves ready at -1, and the round goes on to the idle check without looking at
        // any events.
        if (ready < 0 && errno != EINTR) {
            s.say(std::string("poll failed: ") + std::strerror(errno));
            break;
        }
        if (ready > 0) {
            if (fds[0].revents & POLLIN) {
                char drain[64];
                // Empties the pipe, since one byte left in it would end every following poll at
                // once. Several wake-ups may merge into one; sendPending takes the whole lists
                // anyway.
                while (::read(s.wake[0], drain, sizeof drain) > 0) {
                }
            }
            for (size_t i = 0; i < polled.size(); ++i) {
                Link& link = *polled[i];
                const short revents = fds[4 + i].revents;
                if (link.dead || revents == 0)
                    continue;
                if (revents & POLLOUT)
                    s.flush(link);
                // A hang-up or error is read as well, so that data sent before it is still handled
                // and recv reports the end. A link that is never read would be reported again each
                // round, so it is closed directly.
                if (!link.dead && (revents & (POLLIN | POLLHUP | POLLERR)) && !link.readOff)
                    s.readLink(link);
                else if (!link.dead && (revents & (POLLHUP | POLLERR)))
                    s.closeLink(link, "the connection broke");
            }
            for (int i = 0; i < 3; ++i)
                if (fds[1 + i].revents & POLLIN)
                    s.accept(static_cast<LinkType>(i));
        }
        now = nowSeconds();
        // A link counts as idle by what it received, not by what was sent to it. This also ends
        // links scripted to be silent from their accept, whose time never moves on.
        for (auto& link : s.links)
            if (!link->dead && now - link->lastReceive > m_settings.idleSeconds)
                s.closeLink(*link, "idle");
        // The only place in the loop where links are destroyed. It has to come after the events
        // are handled, because polled holds plain pointers to them.
        std::erase_if(s.links, [](const std::unique_ptr<Link>& l) { return l->dead; });
    }
    for (auto& link : s.links)
        s.closeLink(*link, nullptr);
    s.links.clear();
}

} // namespace GameServerTool
