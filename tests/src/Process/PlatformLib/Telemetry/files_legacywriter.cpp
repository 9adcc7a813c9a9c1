/*
 * Turns the fixture structs into byte vectors, sending each integer through PutBE and each raw run
 * through Append. A stream's version decides which fields are written and whether events or group
 * blobs carry the telemetry, while the optional fields after the users depend only on being set.
 * LegacyStream::Write embeds what LegacyGroupBlob::Write returns behind a length, and
 * LegacyEventWire makes bytes that fit an event's wire or a group's data. No state is kept between
 * calls.
 */
#include "files_legacywriter.h"

namespace zztest {

namespace {

// Writes the low bytes of value, highest first, so 300 in 2 bytes gives 01 2C. Higher bits are
// dropped silently: a size of 70000 in 2 bytes goes out as 4464.
void PutBE(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

Bytes LegacyGroupBlob::Write() const
{
    Bytes out;
    PutBE(out, version, 1);
    if (version >= 4)
        PutBE(out, unused64, 8);
    if (version >= 5)
        PutBE(out, groupID, 4);
    PutBE(out, telemetryVersion, 2);
    PutBE(out, retryCount, 1);
    PutBE(out, userID, 8);
    PutBE(out, unused64b, 8);
    PutBE(out, unused8, 1);
    PutBE(out, connectionType, 1);
    PutBE(out, previousEvents, 4);
    PutBE(out, eventNum, 2);
    Append(out, data);
    return out;
}

Bytes LegacyStream::Write() const
{
    Bytes out;
    PutBE(out, version, 1);
    if (version < 8) {
        PutBE(out, unused32, 4);
        PutBE(out, previousEventsStart, 4);
    }
    PutBE(out, counters.size(), 2);
    for (const auto& counter : counters) {
        PutBE(out, counter.first, 2);
        PutBE(out, counter.second, 4);
    }
    if (version < 8) {
        PutBE(out, events.size(), 4);
        for (const LegacyEvent& event : events) {
            if (version >= 6) {
                PutBE(out, event.userID, 8);
            } else if (version >= 4) {
                PutBE(out, event.unused8, 1);
                PutBE(out, event.userID, 8);
            } else {
                PutBE(out, event.unused8, 1);
            }
            PutBE(out, event.statedLength ? *event.statedLength : event.wire.size(), 2);
            Append(out, event.wire);
        }
    } else {
        PutBE(out, groups.size(), 2);
        for (size_t i = 0; i < groups.size(); ++i) {
            const Bytes blob = groups[i].Write();
            PutBE(out, i == 0 && firstGroupStatedLength ? *firstGroupStatedLength : blob.size(), 2);
            Append(out, blob);
        }
    }
    if (version >= 4)
        PutBE(out, users.size(), 1);
    for (const LegacyUser& user : users) {
        if (version >= 4)
            PutBE(out, user.userID, 8);
        if (version >= 8) {
            // The size goes in front and counts the unused words too, so the body is built first:
            // a 4-byte blob in version 9 announces 12.
            Bytes inner;
            PutBE(inner, user.unused32, 4);
            if (version >= 9)
                PutBE(inner, user.unused32b, 4);
            Append(inner, user.blob);
            PutBE(out, user.statedLength ? *user.statedLength : inner.size(), 4);
            Append(out, inner);
        } else {
            Append(out, user.blob);
        }
        // Below version 4 there is neither a count nor an id to tell users apart, so only the
        // first one is written.
        if (version < 4)
            break;
    }
    if (lastForcedStateTime)
        PutBE(out, *lastForcedStateTime, 8);
    if (trailingGroup) {
        const Bytes blob = trailingGroup->Write();
        PutBE(out, blob.size(), 4);
        Append(out, blob);
    }
    if (lastValidUserID)
        PutBE(out, *lastValidUserID, 8);
    return out;
}

Bytes LegacyEventWire(std::uint16_t typeID, std::uint32_t number, std::int64_t timeStamp, std::uint8_t count,
                      const Bytes& values)
{
    Bytes out;
    PutBE(out, typeID, 2);
    PutBE(out, number, 4);
    PutBE(out, static_cast<std::uint64_t>(timeStamp), 8);
    PutBE(out, count, 1);
    Append(out, values);
    return out;
}

} // namespace zztest
