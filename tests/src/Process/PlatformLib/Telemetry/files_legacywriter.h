#pragma once
// Writes telemetry save streams of the older versions 0 to 11 (and their
// group blobs), field by field as older installations stored them, so tests
// can build fixtures of every shape. Integers are big-endian. Everything the
// older reader ignores is written too (as given), so a test can check that it
// is skipped. Nothing here checks the values: a test may write a stream that
// lies about its lengths.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zztest {

using Bytes = std::vector<std::uint8_t>;

// An older group blob (blob version g).
struct LegacyGroupBlob {
    std::uint8_t version = 5;
    std::uint64_t unused64 = 0; // g >= 4
    std::uint32_t groupID = 0;  // g >= 5
    std::uint16_t telemetryVersion = 0x0E05;
    std::uint8_t retryCount = 0;
    std::uint64_t userID = 0;
    std::uint64_t unused64b = 0;
    std::uint8_t unused8 = 0;
    std::uint8_t connectionType = 0;
    std::uint32_t previousEvents = 0;
    std::uint16_t eventNum = 0;
    Bytes data;

    Bytes Write() const;
};

// One event of a stream below version 8: its owner and its wire form.
struct LegacyEvent {
    LegacyEvent(std::uint64_t user, Bytes bytes) : userID(user), wire(std::move(bytes)) {}

    std::uint8_t unused8 = 0; // V < 6
    std::uint64_t userID = 0; // V >= 4
    Bytes wire;
    // When set, the length field announces this instead of the wire size.
    std::optional<std::uint16_t> statedLength;
};

struct LegacyUser {
    LegacyUser(std::uint64_t user, Bytes data) : userID(user), blob(std::move(data)) {}

    std::uint64_t userID = 0; // V >= 4
    Bytes blob;
    std::uint32_t unused32 = 0;  // V >= 8
    std::uint32_t unused32b = 0; // V >= 9
    // V >= 8: when set, the length field announces this instead.
    std::optional<std::uint32_t> statedLength;
};

struct LegacyStream {
    std::uint8_t version = 8;
    std::uint32_t unused32 = 0;          // V < 8
    std::uint32_t previousEventsStart = 0; // V < 8
    std::vector<std::pair<std::uint16_t, std::uint32_t>> counters;
    std::vector<LegacyEvent> events;       // V < 8
    std::vector<LegacyGroupBlob> groups;   // V >= 8
    // V >= 8: when set, this group length is written before the blob of
    // groups[0] instead of its size.
    std::optional<std::uint16_t> firstGroupStatedLength;
    std::vector<LegacyUser> users;       // V < 4: at most one, without id
    std::optional<std::uint64_t> lastForcedStateTime;
    std::optional<LegacyGroupBlob> trailingGroup; // 3 <= V <= 7
    std::optional<std::uint64_t> lastValidUserID; // V >= 7

    Bytes Write() const;
};

// The wire form of an event as the client writes it: type id (16 bits),
// number (32), time stamp (64), sub-value count (8), then the sub-values
// given as raw bytes.
Bytes LegacyEventWire(std::uint16_t typeID, std::uint32_t number, std::int64_t timeStamp, std::uint8_t count,
                      const Bytes& values);

} // namespace zztest
