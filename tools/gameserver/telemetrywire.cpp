/*
 * Turns telemetry event groups from wire bytes into structs and back, and computes the two hashes
 * that go with the exchange. A group is a fixed little-endian head, then a length and a data block
 * of events, whose integers the encoders write big-endian while floats stay little-endian.
 * Decoding checks structure only: the head's hash is handed over as read, and the caller compares
 * it with the one recomputed from the decoded fields. Values carry a kind that selects the wire
 * tag, the member in use and the JSON form. A refused input yields false and a reason in why.
 */
#include "telemetrywire.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "wire.h"

namespace GameServerTool {

namespace {

// Little-endian readers of the group head, on top of the checked reader.
bool readLe(ByteReader& r, size_t width, uint64_t& v)
{
    std::string_view bytes;
    if (!r.raw(width, bytes))
        return false;
    v = 0;
    // Starting from the last byte leaves the first one lowest: the bytes 34 12 give 0x1234. The
    // width must not exceed 8, or the top bytes are shifted out.
    for (size_t i = width; i-- > 0;)
        v = (v << 8) | static_cast<uint8_t>(bytes[i]);
    return true;
}

// Writes the low width bytes of v, lowest first, and drops anything above them: 0x1234 in two
// bytes becomes 34 12. A width over 8 would shift by 64 bits or more, which is undefined.
void putLe(std::string& out, uint64_t v, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The same bytes as putLe in reverse order: 0x1234 in two bytes becomes 12 34.
void putBe(std::string& out, uint64_t v, size_t width)
{
    for (size_t i = width; i-- > 0;)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads a tag byte and the payload it selects. encodeTelemetryValue writes the Kind as this tag,
// so the case numbers must agree with the enumerators. After a failure v is unchanged but the
// reader may have moved, so the caller has to stop there.
bool decodeOneTelemetryValue(ByteReader& r, TelemetryValue& v, std::string& why)
{
    uint8_t tag = 0;
    if (!r.u8(tag)) {
        why = "a value without its tag";
        return false;
    }
    switch (tag) {
    case 0: {
        uint64_t n = 0;
        if (!r.u64(n)) {
            why = "an integer value cut short";
            return false;
        }
        v = TelemetryValue::ofInt(static_cast<int64_t>(n));
        return true;
    }
    case 1: {
        uint64_t bits = 0;
        if (!readLe(r, 4, bits)) {
            why = "a float value cut short";
            return false;
        }
        // Copying the bits keeps the exact float without an aliasing cast: the bytes 00 00 80 3F
        // make the word 0x3F800000, which is 1.0.
        const uint32_t word = static_cast<uint32_t>(bits);
        float f = 0;
        std::memcpy(&f, &word, sizeof f);
        // The client writes infinities and NaN as 0.0: one on the wire is a fault.
        if (!std::isfinite(f)) {
            why = "a float value that is not finite";
            return false;
        }
        v = TelemetryValue::ofFloat(f);
        return true;
    }
    case 3: {
        uint8_t b = 0;
        if (!r.u8(b)) {
            why = "a bool value cut short";
            return false;
        }
        if (b > 1) {
            why = "a bool value of " + std::to_string(b);
            return false;
        }
        v = TelemetryValue::ofBool(b != 0);
        return true;
    }
    case 4: {
        uint16_t n = 0;
        std::string_view text;
        if (!r.u16(n) || !r.raw(n, text)) {
            why = "a text value cut short";
            return false;
        }
        v = TelemetryValue::ofText(text);
        return true;
    }
    default:
        why = "an unknown value tag " + std::to_string(tag);
        return false;
    }
}

} // namespace

// Each of these four factories sets the kind and the one member belonging to it. The others keep
// their defaults, so kind must be looked at before a member is read.
TelemetryValue TelemetryValue::ofInt(int64_t v)
{
    TelemetryValue t;
    t.kind = Kind::Int;
    t.i = v;
    return t;
}

TelemetryValue TelemetryValue::ofFloat(float v)
{
    TelemetryValue t;
    t.kind = Kind::Float;
    t.f = v;
    return t;
}

TelemetryValue TelemetryValue::ofBool(bool v)
{
    TelemetryValue t;
    t.kind = Kind::Bool;
    t.b = v;
    return t;
}

TelemetryValue TelemetryValue::ofText(std::string_view v)
{
    TelemetryValue t;
    t.kind = Kind::Text;
    t.text.assign(v);
    return t;
}

// Values of different kinds are never equal, so the integer 1 differs from the float 1.0.
bool TelemetryValue::operator==(const TelemetryValue& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::Int:
        return i == other.i;
    case Kind::Float:
        return f == other.f;
    case Kind::Bool:
        return b == other.b;
    case Kind::Text:
        return text == other.text;
    }
    return false;
}

std::string TelemetryValue::json() const
{
    switch (kind) {
    case Kind::Int:
        return "{\"int\":" + std::to_string(i) + "}";
    case Kind::Float: {
        char number[32];
        // Nine significant digits are enough to get the same float back; 0.1f prints as
        // 0.100000001. JSON has no infinity or NaN, so those become 0.
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(std::isfinite(f) ? f : 0.0f));
        return std::string("{\"float\":") + number + "}";
    }
    case Kind::Bool:
        return b ? "{\"bool\":true}" : "{\"bool\":false}";
    case Kind::Text:
        return "{\"text\":" + jsonQuoted(text) + "}";
    }
    return "{}";
}

// Expects exactly count values and nothing behind them. On failure out still holds the values
// decoded up to then, so only the result tells whether it is complete.
bool decodeTelemetryValues(std::string_view bytes, size_t count, std::vector<TelemetryValue>& out,
                           std::string& why)
{
    out.clear();
    ByteReader r(bytes);
    for (size_t i = 0; i < count; ++i) {
        TelemetryValue v;
        if (!decodeOneTelemetryValue(r, v, why))
            return false;
        out.push_back(std::move(v));
    }
    if (r.left() != 0) {
        why = std::to_string(r.left()) + " bytes after the values";
        return false;
    }
    return true;
}

// Fills out step by step, so after a failure it may already hold the head and the events before
// the bad one. That lets a refused group still be reported with its ids.
bool decodeTelemetryGroup(std::string_view bytes, TelemetryGroup& out, std::string& why)
{
    out = TelemetryGroup();
    ByteReader r(bytes);
    uint8_t format = 0, version = 0;
    if (!r.u8(format)) {
        why = "no format byte";
        return false;
    }
    if (format != kTelemetryGroupFormat) {
        why = "format byte " + std::to_string(format) + " (not 12)";
        return false;
    }
    if (!r.u8(version)) {
        why = "no record version";
        return false;
    }
    if (version != 1) {
        why = "record version " + std::to_string(version) + " (not 1)";
        return false;
    }
    uint64_t hash = 0, groupId = 0, retry = 0, user = 0, telemetryVersion = 0, type = 0, previous = 0, num = 0;
    // The reads follow the wire order and stop at the first short one. Together they take 26
    // bytes, after the format and version bytes.
    if (!readLe(r, 4, hash) || !readLe(r, 4, groupId) || !readLe(r, 1, retry) || !readLe(r, 8, user) ||
        !readLe(r, 2, telemetryVersion) || !readLe(r, 1, type) || !readLe(r, 4, previous) || !readLe(r, 2, num)) {
        why = "the group head is cut short";
        return false;
    }
    if (type > 6) {
        why = "connection type " + std::to_string(type) + " (not 0 to 6)";
        return false;
    }
    out.hash = static_cast<uint32_t>(hash);
    out.groupId = static_cast<uint32_t>(groupId);
    out.retryCount = static_cast<uint8_t>(retry);
    out.userId = user;
    out.telemetryVersion = static_cast<uint16_t>(telemetryVersion);
    out.connectionType = static_cast<uint8_t>(type);
    out.previousEvents = static_cast<uint32_t>(previous);
    out.eventNum = static_cast<uint16_t>(num);
    uint32_t lengthBits = 0;
    if (!r.u32(lengthBits)) {
        why = "no data length";
        return false;
    }
    // The length is signed: FF FF FF FF is -1 and means no data at all, while 0 means data that is
    // present but empty. telemetryGroupHash treats the two differently. Lower values are refused
    // before the cast to size_t, which would make them huge.
    const int32_t length = static_cast<int32_t>(lengthBits);
    std::string_view data;
    if (length < -1) {
        why = "data length " + std::to_string(length);
        return false;
    }
    if (length >= 0) {
        if (!r.raw(static_cast<size_t>(length), data)) {
            why = "data of " + std::to_string(length) + " bytes announced, " + std::to_string(r.left()) + " there";
            return false;
        }
        out.hasData = true;
        out.data.assign(data);
    }
    if (r.left() != 0) {
        why = std::to_string(r.left()) + " bytes after the record";
        return false;
    }
    // Without data the view is empty, so a group announcing any events then fails at the first
    // event head.
    ByteReader events(data);
    for (size_t n = 0; n < out.eventNum; ++n) {
        TelemetryEvent e;
        uint64_t stamp = 0;
        uint8_t count = 0;
        if (!events.u16(e.typeId) || !events.u32(e.number) || !events.u64(stamp) || !events.u8(count)) {
            why = "event " + std::to_string(n) + " of " + std::to_string(out.eventNum) + ": its head is cut short";
            return false;
        }
        e.timeStamp = static_cast<int64_t>(stamp);
        // Offset of the first value byte, just past the 15-byte event head (2 + 4 + 8 + 1). For
        // the first event it is 15.
        const size_t start = data.size() - events.left();
        for (uint8_t k = 0; k < count; ++k) {
            TelemetryValue v;
            std::string valueWhy;
            if (!decodeOneTelemetryValue(events, v, valueWhy)) {
                why = "event " + std::to_string(n) + " (type " + std::to_string(e.typeId) + "), value " +
                      std::to_string(k) + ": " + valueWhy;
                return false;
            }
            e.values.push_back(std::move(v));
        }
        // Keeps the values as they came, without the count. A single bool moves the reader by two
        // bytes, so valueBytes gets its tag and payload.
        e.valueBytes.assign(data.substr(start, data.size() - events.left() - start));
        out.events.push_back(std::move(e));
    }
    if (events.left() != 0) {
        why = std::to_string(events.left()) + " bytes of data after " + std::to_string(out.eventNum) + " events";
        return false;
    }
    return true;
}

// Hashes the fields in wire order, leaving out the stored hash itself. The retry count is
// included, so a resend with a higher count needs a new hash. Returns 0 when the digest fails.
uint32_t telemetryGroupHash(const TelemetryGroup& group)
{
    std::string head;
    putLe(head, group.groupId, 4);
    putLe(head, group.retryCount, 1);
    putLe(head, group.userId, 8);
    putLe(head, group.telemetryVersion, 2);
    putLe(head, group.connectionType, 4); // the enumeration adds 4 bytes
    putLe(head, group.previousEvents, 4);
    putLe(head, group.eventNum, 2);
    // A single zero byte stands in for absent data, which keeps its hash input apart from that of
    // empty data.
    if (group.hasData)
        head += group.data;
    else
        head.push_back('\0');
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(head.data(), head.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size != 32)
        return 0;
    // XORs the eight big-endian words of the digest into one; a digest starting 01 02 03 04
    // contributes 0x01020304 first.
    uint32_t folded = 0;
    for (int w = 0; w < 8; ++w)
        folded ^= (uint32_t(digest[4 * w]) << 24) | (uint32_t(digest[4 * w + 1]) << 16) |
                  (uint32_t(digest[4 * w + 2]) << 8) | uint32_t(digest[4 * w + 3]);
    return folded;
}

void encodeTelemetryValue(std::string& out, const TelemetryValue& value)
{
    out.push_back(static_cast<char>(value.kind));
    switch (value.kind) {
    case TelemetryValue::Kind::Int:
        putBe(out, static_cast<uint64_t>(value.i), 8);
        break;
    case TelemetryValue::Kind::Float: {
        uint32_t word = 0;
        std::memcpy(&word, &value.f, sizeof word);
        putLe(out, word, 4);
        break;
    }
    case TelemetryValue::Kind::Bool:
        out.push_back(value.b ? 1 : 0);
        break;
    case TelemetryValue::Kind::Text: {
        // The length field has 16 bits, so a text of 70000 bytes goes out as its first 65535, with
        // length and content still in agreement.
        const size_t n = std::min<size_t>(value.text.size(), 0xFFFF);
        putBe(out, n, 2);
        out.append(value.text, 0, n);
        break;
    }
    }
}

// Writes the event from values; valueBytes is not consulted, so an event needs its values filled
// in to be encoded.
std::string encodeTelemetryEvent(const TelemetryEvent& event)
{
    std::string out;
    putBe(out, event.typeId, 2);
    putBe(out, event.number, 4);
    putBe(out, static_cast<uint64_t>(event.timeStamp), 8);
    out.push_back(static_cast<char>(event.values.size() & 0xFF));
    for (const TelemetryValue& v : event.values)
        encodeTelemetryValue(out, v);
    return out;
}

// Writes the fields as they stand and ignores the events list. To build a group, first join the
// encoded events into data, set hasData and eventNum, and then set hash from telemetryGroupHash.
std::string encodeTelemetryGroup(const TelemetryGroup& group)
{
    std::string out;
    out.push_back(static_cast<char>(kTelemetryGroupFormat));
    out.push_back(1);
    putLe(out, group.hash, 4);
    putLe(out, group.groupId, 4);
    putLe(out, group.retryCount, 1);
    putLe(out, group.userId, 8);
    putLe(out, group.telemetryVersion, 2);
    putLe(out, group.connectionType, 1);
    putLe(out, group.previousEvents, 4);
    putLe(out, group.eventNum, 2);
    if (group.hasData) {
        putBe(out, group.data.size(), 4);
        out += group.data;
    } else {
        // Read back as a signed length this is -1, the mark for no data.
        putBe(out, 0xFFFFFFFFu, 4);
    }
    return out;
}

// Accepts (id, old, new) or (id, dimension, old, new), with integer id and dimension. On refusal
// out is left in its default state.
bool decodeTelemetryChange(const std::vector<TelemetryValue>& values, TelemetryChange& out)
{
    out = TelemetryChange();
    const bool withDimension = values.size() == 4;
    if (values.size() != 3 && !withDimension)
        return false;
    if (values[0].kind != TelemetryValue::Kind::Int)
        return false;
    if (withDimension && values[1].kind != TelemetryValue::Kind::Int)
        return false;
    // Counting from the end serves both shapes: old and new are at 1 and 2 of three values, at 2
    // and 3 of four.
    const TelemetryValue& before = values[values.size() - 2];
    const TelemetryValue& after = values[values.size() - 1];
    if (before.kind != after.kind)
        return false;
    out.id = values[0].i;
    // Tells a dimension of 0 apart from none, as dimension is 0 in both cases.
    out.hasDimension = withDimension;
    out.dimension = withDimension ? values[1].i : 0;
    out.oldValue = before;
    out.newValue = after;
    return true;
}

// Reads the 16 digest bytes as two little-endian 64-bit words and adds them, wrapping on overflow:
// 0xFFFFFFFFFFFFFFFF and 2 would give 1. Returns 0 when the digest fails.
uint64_t foldedConfigHash(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1 || size != 16)
        return 0;
    uint64_t low = 0, high = 0;
    for (int i = 7; i >= 0; --i) {
        low = (low << 8) | digest[i];
        high = (high << 8) | digest[8 + i];
    }
    return low + high;
}

std::string jsonQuoted(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : bytes) {
        // char may be signed; without the cast a byte from 0x80 up would be negative and index
        // outside digits.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || u >= 0x7F) {
            out += "\\u00";
            out.push_back(digits[u >> 4]);
            out.push_back(digits[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace GameServerTool
