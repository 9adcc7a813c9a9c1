/*
 * Turns bytes into messages and back. FrameReader::feed cuts a stream into frame bodies; the
 * decoders run a ByteReader over a body's fields; the reply functions build bodies with a
 * ByteWriter, and encodeFrame wraps a body for sending. Every ByteReader read goes through take,
 * the one place that checks bounds and sets the failure flag. A FrameReader keeps a partial frame
 * between calls, so it has to be given one stream's bytes in order.
 */
#include "wire.h"

#include <algorithm>
#include <cstring>

namespace GameServerTool {

const char* linkTypeName(LinkType type)
{
    switch (type) {
    case LinkType::Plain:
        return "plain";
    case LinkType::Aes:
        return "aes";
    case LinkType::Tls:
        return "tls";
    }
    return "?";
}

// Points p at the next n bytes and steps past them. Asking for more than is left consumes nothing
// but sets m_failed, so even a later, smaller read fails and a caller may check once at the end.
bool ByteReader::take(size_t n, const uint8_t*& p)
{
    if (m_failed || n > m_left) {
        m_failed = true;
        return false;
    }
    p = m_data;
    m_data += n;
    m_left -= n;
    return true;
}

bool ByteReader::u8(uint8_t& v)
{
    const uint8_t* p = nullptr;
    if (!take(1, p))
        return false;
    v = p[0];
    return true;
}

bool ByteReader::u16(uint16_t& v)
{
    const uint8_t* p = nullptr;
    if (!take(2, p))
        return false;
    v = static_cast<uint16_t>((p[0] << 8) | p[1]);
    return true;
}

bool ByteReader::u32(uint32_t& v)
{
    const uint8_t* p = nullptr;
    if (!take(4, p))
        return false;
    // Each byte is widened first: shifted as a promoted int, a top byte of 0x80 or more would run
    // into the sign bit.
    v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    return true;
}

bool ByteReader::u64(uint64_t& v)
{
    const uint8_t* p = nullptr;
    if (!take(8, p))
        return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return true;
}

bool ByteReader::raw(size_t n, std::string_view& v)
{
    const uint8_t* p = nullptr;
    if (!take(n, p))
        return false;
    v = std::string_view(reinterpret_cast<const char*>(p), n);
    return true;
}

bool ByteReader::s1(std::string& v)
{
    uint8_t n = 0;
    const uint8_t* p = nullptr;
    // A length byte of 5 with only 3 bytes left fails here and leaves v as it was.
    if (!u8(n) || !take(n, p))
        return false;
    v.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

bool ByteReader::s2(std::string& v)
{
    uint16_t n = 0;
    const uint8_t* p = nullptr;
    if (!u16(n) || !take(n, p))
        return false;
    v.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

void ByteWriter::u16(uint16_t v)
{
    u8(static_cast<uint8_t>(v >> 8));
    u8(static_cast<uint8_t>(v));
}

void ByteWriter::u32(uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        u8(static_cast<uint8_t>(v >> shift));
}

void ByteWriter::u64(uint64_t v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        u8(static_cast<uint8_t>(v >> shift));
}

void ByteWriter::s1(std::string_view v)
{
    const size_t n = std::min<size_t>(v.size(), 255);
    u8(static_cast<uint8_t>(n));
    m_bytes.append(v.substr(0, n));
}

void ByteWriter::s2(std::string_view v)
{
    const size_t n = std::min<size_t>(v.size(), 65535);
    u16(static_cast<uint16_t>(n));
    m_bytes.append(v.substr(0, n));
}

std::string encodeFrame(std::string_view body, bool blockPadding)
{
    if (body.empty())
        return std::string();
    size_t total = kFrameHeaderSize + body.size();
    // Rounds the whole frame up, header included: a 5-byte body makes 8, then 16, so L is 13 and P
    // is 8.
    if (blockPadding)
        total = (total + 15) / 16 * 16;
    const size_t length = total - kFrameHeaderSize;
    // Checked after padding, because the pad counts towards L: a padded frame is at most 65,536
    // bytes, which leaves 65,533 for the body.
    if (length > kMaxFrameLength)
        return std::string();
    const size_t pad = total - kFrameHeaderSize - body.size();
    std::string frame;
    frame.reserve(total);
    frame.push_back(static_cast<char>(length >> 8));
    frame.push_back(static_cast<char>(length & 0xFF));
    frame.push_back(static_cast<char>(pad));
    frame.append(body);
    frame.append(pad, '\0');
    return frame;
}

// Input may split or join frames at any byte. Each turn copies up to the next boundary, the
// header's end or the frame's end, and an incomplete frame waits in m_buffer for the next call.
FrameReader::Result FrameReader::feed(const void* data, size_t size,
                                      const std::function<bool(std::string_view body)>& onBody)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // The header first, then exactly as many bytes as the frame says.
        size_t need = kFrameHeaderSize;
        if (m_buffer.size() >= kFrameHeaderSize) {
            const uint16_t length = static_cast<uint16_t>((uint8_t(m_buffer[0]) << 8) | uint8_t(m_buffer[1]));
            need = kFrameHeaderSize + length;
        }
        const size_t n = std::min(size, need - m_buffer.size());
        m_buffer.append(p, n);
        p += n;
        size -= n;
        if (m_buffer.size() == kFrameHeaderSize) {
            const uint16_t length = static_cast<uint16_t>((uint8_t(m_buffer[0]) << 8) | uint8_t(m_buffer[1]));
            const uint8_t pad = uint8_t(m_buffer[2]);
            // Tested as soon as the third byte is in, before any body byte is stored. P below L
            // also rules out L = 0, so length - pad further down is at least 1.
            if (!validHeader(length, pad)) {
                m_buffer.clear();
                return Result::InvalidHeader;
            }
            continue;
        }
        if (m_buffer.size() < kFrameHeaderSize)
            continue;
        const uint16_t length = static_cast<uint16_t>((uint8_t(m_buffer[0]) << 8) | uint8_t(m_buffer[1]));
        if (m_buffer.size() < kFrameHeaderSize + length)
            continue;
        const uint8_t pad = uint8_t(m_buffer[2]);
        std::string frame;
        // Empties m_buffer before the callback, so the next frame starts from nothing even when
        // onBody stops the feed. The body is a view into this local string, so onBody has to copy
        // what it wants to keep.
        frame.swap(m_buffer);
        if (!onBody(std::string_view(frame).substr(kFrameHeaderSize, length - pad)))
            return Result::Stopped;
    }
    return Result::Ok;
}

// The reads need no check of their own because a failure sticks. On false, out may already hold
// the fields read before it.
bool decodeSetTitle(std::string_view fields, SetTitleRequest& out)
{
    ByteReader r(fields);
    r.s1(out.titleId);
    r.u8(out.platform);
    r.u64(out.deviceId);
    r.s1(out.language);
    return !r.failed();
}

bool decodeRegister(std::string_view fields, RegisterRequest& out)
{
    ByteReader r(fields);
    r.u8(out.version);
    r.s1(out.userName);
    r.s1(out.titleId);
    r.u8(out.authType);
    r.s1(out.authId);
    r.s1(out.authPassword);
    r.s2(out.authInfo);
    r.u8(out.platform);
    r.u8(out.clientFlag);
    return !r.failed();
}

bool decodeSignin(std::string_view fields, SigninRequest& out)
{
    ByteReader r(fields);
    r.u8(out.version);
    r.u16(out.metricVersion);
    r.s1(out.titleId);
    r.s1(out.titleVersion);
    r.u64(out.userId);
    r.s1(out.userKey);
    r.s1(out.userName);
    r.s1(out.authId);
    r.u64(out.deviceId);
    r.u8(out.platform);
    r.s1(out.language);
    r.u8(out.authType);
    r.u8(out.clientFlag);
    r.u8(out.oneShot);
    return !r.failed();
}

std::string setTitleReply(uint8_t result, std::string_view country, std::string_view region, uint32_t value,
                          std::string_view text)
{
    ByteWriter w;
    w.u8(kUserChannel);
    w.u8(result);
    w.s1(country);
    w.s1(region);
    w.u32(value);
    w.s1(text);
    return w.take();
}

std::string registerReply(uint8_t result, uint64_t userId, std::string_view userKey)
{
    ByteWriter w;
    w.u8(kUserChannel);
    w.u8(result);
    if (result == ResultOk || result == ResultAlreadyRegistered) {
        w.u64(userId);
        w.s1(userKey);
    }
    return w.take();
}

std::string signinReply(uint8_t result, std::string_view userName, uint8_t resultByte)
{
    ByteWriter w;
    w.u8(kUserChannel);
    w.u8(result);
    if (result == ResultOk) {
        w.s1(userName);
        w.u8(resultByte);
    }
    return w.take();
}

std::string keepAliveReply()
{
    // Built from a list of two chars, since a string made from a C literal would end before the
    // zero byte.
    return std::string{static_cast<char>(kEventChannel), '\0'};
}

// Takes 1 + 8 + 8 + 1 = 18 bytes and leaves the reader on the byte after them, so the caller can
// go on reading from there.
bool decodeTransactionHeader(ByteReader& reader, TransactionHeader& out)
{
    return reader.u8(out.command) && reader.u64(out.id) && reader.u64(out.nonce) && reader.u8(out.service);
}

std::string startReply(uint64_t id, uint64_t nonce, bool withAccepted, bool accepted)
{
    ByteWriter w;
    w.u8(kTransactionChannel);
    w.u8(TxStart);
    w.u64(id);
    w.u64(nonce);
    if (withAccepted)
        w.u8(accepted ? 1 : 0);
    return w.take();
}

std::string transactionReply(uint8_t command, uint64_t id, uint64_t nonce, uint8_t result, std::string_view body)
{
    ByteWriter w;
    w.u8(kTransactionChannel);
    w.u8(command);
    w.u64(id);
    w.u64(nonce);
    w.u8(result);
    w.raw(body);
    return w.take();
}

std::string streamPieceBody(uint32_t total, std::string_view piece)
{
    ByteWriter w;
    w.u32(total);
    w.u16(static_cast<uint16_t>(std::min<size_t>(piece.size(), 0xFFFF)));
    w.raw(piece.substr(0, 0xFFFF));
    return w.take();
}

std::vector<std::string> streamPieceBodies(std::string_view whole, size_t pieceSize)
{
    std::vector<std::string> pieces;
    // At least 1, or the loop would never advance; at most 65,535, or streamPieceBody would cut
    // bytes that the next step skips. Ten bytes in pieces of 4 give 4, 4 and 2, each with total
    // 10; an empty whole gives no pieces.
    pieceSize = std::clamp<size_t>(pieceSize, 1, 0xFFFF);
    for (size_t at = 0; at < whole.size(); at += pieceSize)
        pieces.push_back(streamPieceBody(static_cast<uint32_t>(whole.size()), whole.substr(at, pieceSize)));
    return pieces;
}

} // namespace GameServerTool
