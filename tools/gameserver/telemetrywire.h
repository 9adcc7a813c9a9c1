#pragma once
// The telemetry channel 'M' as this server reads it: its own codec of the
// event group a client sends (the group head, its events and their tagged
// values), the group hash, the folded MD5 of a configuration text, and the
// JSON form of decoded values. It shares no code with the game's client.
//
// Byte orders: message-level integers and every count and length are
// big-endian; the group head's integers are little-endian; an event's
// integers are big-endian and its floats little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GameServerTool {

constexpr uint8_t kTelemetryChannel = 'M';
// Commands (the byte after 'M').
constexpr uint8_t kTelemetryConfigCommand = 0;
constexpr uint8_t kTelemetryGroupCommand = 2;
// The byte after command 0 in a request, and the whole reply that says the
// client's configuration is the current one.
constexpr uint8_t kTelemetryConfigRequestByte = 3;
constexpr uint8_t kTelemetryConfigUnchanged = 15;
// The format byte after command 2 in a group message.
constexpr uint8_t kTelemetryGroupFormat = 12;
// The event types of the client itself: a state's change and a parameter's.
constexpr uint16_t kTelemetryStateChangedType = 1;
constexpr uint16_t kTelemetryParamChangedType = 2;
// The fixed head of one event: type, number, time stamp, sub-value count.
constexpr size_t kTelemetryEventHeadSize = 15;
// A group head without its data (the version byte included) and with the
// absent data's length.
constexpr size_t kTelemetryGroupHeadSize = 31;

// One tagged value of an event: tag 0 Int64, 1 Float32, 3 bool, 4 text.
struct TelemetryValue {
    enum class Kind : uint8_t { Int = 0, Float = 1, Bool = 3, Text = 4 };
    Kind kind = Kind::Int;
    int64_t i = 0;
    float f = 0;
    bool b = false;
    std::string text;

    static TelemetryValue ofInt(int64_t v);
    static TelemetryValue ofFloat(float v);
    static TelemetryValue ofBool(bool v);
    static TelemetryValue ofText(std::string_view v);

    bool operator==(const TelemetryValue& other) const;
    // {"int":N}, {"float":X}, {"bool":true} or {"text":"..."}.
    std::string json() const;
};

struct TelemetryEvent {
    uint16_t typeId = 0;
    uint32_t number = 0;
    int64_t timeStamp = 0; // negative: taken before the client's clock was synchronised
    std::vector<TelemetryValue> values;
    std::string valueBytes; // the tagged values as they came
};

struct TelemetryGroup {
    uint32_t hash = 0;
    uint32_t groupId = 0;
    uint8_t retryCount = 0;
    uint64_t userId = 0;
    uint16_t telemetryVersion = 0;
    uint8_t connectionType = 0; // 0 "None" to 6 "MobileUnknown"
    uint32_t previousEvents = 0;
    uint16_t eventNum = 0;
    bool hasData = false; // false: the data length was -1
    std::string data;     // the events back to back
    std::vector<TelemetryEvent> events;
};

// Decodes the bytes after 'M' and the command byte 2: the format byte 12
// and one group record, nothing after it, and every event of its data
// ("EventNum" of them, filling the data exactly). False with the reason in
// why; it never reads past the bytes given. The hash is not checked here.
bool decodeTelemetryGroup(std::string_view bytes, TelemetryGroup& out, std::string& why);
// Decodes count tagged values filling bytes exactly.
bool decodeTelemetryValues(std::string_view bytes, size_t count, std::vector<TelemetryValue>& out,
                           std::string& why);

// The group hash over its head (without "Hash") and its data: the XOR of
// the eight big-endian words of the SHA-256.
uint32_t telemetryGroupHash(const TelemetryGroup& group);

// Writers for tests and tools: a value, an event, and the bytes after 'M'
// and the command (format byte and record; events are taken from data).
void encodeTelemetryValue(std::string& out, const TelemetryValue& value);
std::string encodeTelemetryEvent(const TelemetryEvent& event);
std::string encodeTelemetryGroup(const TelemetryGroup& group);

// A change event of the client's own types: (id, [dimension], old, new),
// the id and dimension Int64, old and new of one kind.
struct TelemetryChange {
    int64_t id = 0;
    bool hasDimension = false;
    int64_t dimension = 0;
    TelemetryValue oldValue;
    TelemetryValue newValue;
};
// False when the values do not have that shape.
bool decodeTelemetryChange(const std::vector<TelemetryValue>& values, TelemetryChange& out);

// The MD5 of a configuration text folded to 64 bits: the sum of its two
// halves, each read as a little-endian number.
uint64_t foldedConfigHash(std::string_view text);

// A JSON string literal of bytes: bytes outside printable ASCII as \u00XX.
std::string jsonQuoted(std::string_view bytes);

} // namespace GameServerTool
