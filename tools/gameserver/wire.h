#pragma once
// The game server's side of the wire: big-endian field readers and writers
// that never read past the bytes they were given, the frame codec, and the
// user channel's requests and replies.
//
// Frame: u16 L (bytes after the 3-byte header), u8 P (pad count, at most 15,
// below L), L - P body bytes whose first byte names the channel, P pad bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace GameServerTool {

// The three kinds of listening port; the number is the client's connection
// type for plain and AES (TLS serves the client's types 2 and 3).
enum class LinkType : int { Plain = 0, Aes = 1, Tls = 2 };
const char* linkTypeName(LinkType type);

constexpr uint8_t kUserChannel = 'U';
constexpr uint8_t kEventChannel = 'E';
constexpr uint8_t kTransactionChannel = 'T';
constexpr size_t kMaxFrameLength = 65535; // L
constexpr size_t kFrameHeaderSize = 3;
constexpr size_t kMaxPad = 15;

// Reads fields front to back; every read checks the bytes left first and a
// failed read leaves the reader failed (every later read fails too).
class ByteReader {
public:
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_left(size) {}
    explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool u64(uint64_t& v);
    // A text with a one-byte length (s1) or a two-byte length (s2).
    bool s1(std::string& v);
    bool s2(std::string& v);
    // The next n bytes as they are (a view into the reader's bytes).
    bool raw(size_t n, std::string_view& v);

    size_t left() const { return m_left; }
    bool failed() const { return m_failed; }

private:
    bool take(size_t n, const uint8_t*& p);

    const uint8_t* m_data;
    size_t m_left;
    bool m_failed = false;
};

class ByteWriter {
public:
    void u8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    // Texts longer than the length field can say are cut to 255 or 65,535 bytes.
    void s1(std::string_view v);
    void s2(std::string_view v);
    void raw(std::string_view v) { m_bytes.append(v); }

    const std::string& bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// One framed message: the header, the body and zero padding. With
// blockPadding the whole frame is a multiple of 16 bytes (AES links),
// otherwise P = 0. An empty body or one too long for a frame gives "".
std::string encodeFrame(std::string_view body, bool blockPadding);

// Cuts a byte stream back into frame bodies. It holds at most one frame
// (3 + 65,535 bytes): bytes are taken only as far as the current frame needs.
class FrameReader {
public:
    enum class Result { Ok, InvalidHeader, Stopped };
    // Calls onBody for each complete frame in order; onBody answers false to
    // stop at once (the link is closing; the rest of the input is not read).
    Result feed(const void* data, size_t size, const std::function<bool(std::string_view body)>& onBody);
    // Bytes of the incomplete frame held now.
    size_t buffered() const { return m_buffer.size(); }

    // Checks a frame header: P <= 15 and P < L.
    static bool validHeader(uint16_t length, uint8_t pad) { return pad <= kMaxPad && pad < length; }

private:
    std::string m_buffer;
};

// User channel commands (the byte after 'U').
enum UserCommand : uint8_t {
    CmdRegister = 0,
    CmdSignin = 1,
    CmdKeepAlive = 2,
    CmdDisconnect = 3,
    CmdSetTitle = 5,
    CmdSignout = 6,
};

// Result codes the user channel answers with.
enum ResultCode : uint8_t {
    ResultOk = 0,
    ResultSqlError = 6,
    ResultAlreadyRegistered = 64,
    ResultNotRegistered = 66,
    ResultAuthenticationFailed = 67,
    ResultTooManyConnections = 69,
    ResultDisabled = 70,
};

// Result codes of the services' replies that more than one service gives.
constexpr uint8_t kResultNotSignedIn = 3;
constexpr uint8_t kResultInvalidUserId = 17;

// The device-id account type: its register must carry the device password.
constexpr uint8_t kAuthTypeDeviceId = 9;

struct SetTitleRequest {
    std::string titleId;
    uint8_t platform = 0;
    uint64_t deviceId = 0;
    std::string language;
};

struct RegisterRequest {
    uint8_t version = 0;
    std::string userName;
    std::string titleId;
    uint8_t authType = 0;
    std::string authId;
    std::string authPassword;
    std::string authInfo;
    uint8_t platform = 0;
    uint8_t clientFlag = 0;
};

struct SigninRequest {
    uint8_t version = 0;
    uint16_t metricVersion = 0;
    std::string titleId;
    std::string titleVersion;
    uint64_t userId = 0;
    std::string userKey;
    std::string userName;
    std::string authId;
    uint64_t deviceId = 0;
    uint8_t platform = 0;
    std::string language;
    uint8_t authType = 0;
    uint8_t clientFlag = 0;
    uint8_t oneShot = 0;
};

// Decoders of the bytes after 'U' and the command byte; false when a field
// is missing (bytes after the last field are allowed).
bool decodeSetTitle(std::string_view fields, SetTitleRequest& out);
bool decodeRegister(std::string_view fields, RegisterRequest& out);
bool decodeSignin(std::string_view fields, SigninRequest& out);

// Reply bodies ('U', result, fields).
std::string setTitleReply(uint8_t result, std::string_view country, std::string_view region, uint32_t value,
                          std::string_view text);
// The user id and key follow only for results 0 and 64.
std::string registerReply(uint8_t result, uint64_t userId, std::string_view userKey);
// The user name and the result byte follow only for result 0.
std::string signinReply(uint8_t result, std::string_view userName, uint8_t resultByte);
// The answer to a keep-alive: event 0 on the event channel, which no client
// handles (a 'U' body would be taken as the reply of a running request).
std::string keepAliveReply();

// --- transaction channel 'T'

// Transaction commands (the byte after 'T').
enum TransactionCommand : uint8_t {
    TxStart = 0,
    TxRequest = 1,
    TxFinish = 2,
    TxUpload = 4,
};

// Result codes of transaction replies the server itself gives.
enum TransactionResult : uint8_t {
    TxResultOk = 0,
    TxResultInvalidPacket = 4,
    TxResultSqlError = 6,
    TxResultUnknownOperation = 7,
    TxResultInvalidTransactionId = 8,
    TxResultInvalidTransactionNonce = 9,
    TxResultInvalidParameter = 10,
    TxResultOverflow = 11,
    TxResultMoreData = 23,
    TxResultStream = 26,
};

// The largest chunk a client uploads in one message.
constexpr size_t kMaxUploadChunk = 65000;
// Header of requests, finishes and upload chunks after 'T': command, id,
// nonce, service letter.
constexpr size_t kTransactionHeaderSize = 18;

struct TransactionHeader {
    uint8_t command = 0;
    uint64_t id = 0;
    uint64_t nonce = 0;
    uint8_t service = 0;
};

// The header of the bytes after 'T'; false when it is incomplete.
bool decodeTransactionHeader(ByteReader& reader, TransactionHeader& out);

// The start reply: 'T', 0, id, nonce, and the accepted byte unless
// withAccepted is false (absent means accepted).
std::string startReply(uint64_t id, uint64_t nonce, bool withAccepted = true, bool accepted = true);
// A reply to a request (command 1) or an upload chunk (command 4): 'T',
// command, id, nonce, result, body.
std::string transactionReply(uint8_t command, uint64_t id, uint64_t nonce, uint8_t result, std::string_view body);
// The body of a stream piece (result 26): u32 total, u16 piece length, piece.
std::string streamPieceBody(uint32_t total, std::string_view piece);
// A whole reply body cut into stream pieces of at most pieceSize bytes, in
// order (the final reply with result 0 follows them).
std::vector<std::string> streamPieceBodies(std::string_view whole, size_t pieceSize);

} // namespace GameServerTool
