// The telemetry channel 'M': the server's own group codec (hash vectors, the
// state-change example, refused bodies, a fuzz run), the title
// configuration over a link, group checks, storage and scripted answers,
// and the event dump of the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "server.h"
#include "support/gameserver/rawclient.h"
#include "support/gameserver/testgameserver.h"
#include "support/testsupport.h"
#include "telemetry.h"
#include "telemetrywire.h"

using namespace GameServerTool;

namespace {

// An event of every value kind, and a state change with a dimension.
std::vector<TelemetryEvent> mixedTelemetryEvents()
{
    TelemetryEvent a;
    a.typeId = 1753;
    a.number = 0;
    // Time stamps hold seconds in the upper bits and the fraction in the lower 24. This negative
    // one is stored as not synced, the positive one below as synced.
    a.timeStamp = -(int64_t(63900000000LL) << 24);
    a.values = {TelemetryValue::ofInt(-5), TelemetryValue::ofFloat(2.5f), TelemetryValue::ofBool(true),
                TelemetryValue::ofText("No data !")};
    TelemetryEvent b;
    b.typeId = kTelemetryStateChangedType;
    b.number = 7;
    // The shift binds tighter than the OR, so 0x800000 lands in the low 24 bits: half of
    // 0x1000000, which is half a second. The utc_ms of the stored event ends in 500 for it.
    b.timeStamp = int64_t(63900000000LL) << 24 | 0x800000;
    // The id, the dimension, then the old and the new value. The empty old text checks that a text
    // of length 0 survives coding and storage.
    b.values = {TelemetryValue::ofInt(3), TelemetryValue::ofInt(3), TelemetryValue::ofText(""),
                TelemetryValue::ofText("0123456789ABCDEF0123456789ABCDEF")};
    return {a, b};
}

// A group of those events with a valid hash.
TelemetryGroup telemetryGroupOf(uint32_t groupId, uint32_t previous, const std::vector<TelemetryEvent>& events)
{
    TelemetryGroup g;
    g.groupId = groupId;
    g.userId = 42;
    // The version the server expects; another one is a finding but no refusal.
    g.telemetryVersion = 3589;
    g.connectionType = 4;
    // The number of events in the groups before this one: with two events in each, group 1 says 0
    // and group 2 says 2.
    g.previousEvents = previous;
    g.eventNum = static_cast<uint16_t>(events.size());
    // Tells present data from absent data, which is written as length -1. Even an empty data
    // string hashes differently with and without it.
    g.hasData = true;
    for (const TelemetryEvent& e : events)
        g.data += encodeTelemetryEvent(e);
    // Comes last, because the hash covers the head and the data set above. A test that changes the
    // group afterwards computes it anew, or means the group to be refused.
    g.hash = telemetryGroupHash(g);
    return g;
}

std::string telemetryGroupMessage(const TelemetryGroup& g)
{
    // The hash is sent as it stands in the group, which lets a forged one reach the server.
    return std::string{char(kTelemetryChannel), char(kTelemetryGroupCommand)} + encodeTelemetryGroup(g);
}

std::string telemetryConfigRequest(uint64_t user, uint64_t hash)
{
    // 19 bytes: channel, command, the 3, then user and hash of eight bytes each. The hash tells
    // which text the client already has; with 0 the tests below get the text itself.
    ByteWriter w;
    w.u8(kTelemetryChannel);
    w.u8(kTelemetryConfigCommand);
    w.u8(3);
    w.u64(user);
    w.u64(hash);
    return w.take();
}

// A plain link that has set its title with this device id.
bool telemetryLink(zztest::RawClient& client, const zztest::TestGameServer& server, uint64_t deviceId)
{
    if (!client.connect(server.address(LinkType::Plain), LinkType::Plain))
        return false;
    if (!client.sendMessage(zztest::setTitleMessage("ZZ", deviceId, "en")))
        return false;
    // The reply is taken here, so the next message a test receives belongs to its own request. It
    // is checked for emptiness before its first byte is read.
    const auto reply = client.receiveMessage();
    return reply && !reply->empty() && (*reply)[0] == 'U';
}

// The configuration reply as the server writes it, in hexadecimal.
std::string telemetryConfigReplyHex(uint64_t user, const std::string& text)
{
    ByteWriter w;
    w.u8(kTelemetryChannel);
    w.u8(kTelemetryConfigCommand);
    // This byte is 0 when a text follows; in the short answer for an unchanged text it is 0x0F.
    w.u8(0);
    w.u64(user);
    w.u32(static_cast<uint32_t>(text.size()));
    w.raw(text);
    return toHex(w.bytes());
}

std::vector<std::string> telemetryLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Text behind the last line feed is dropped, so counting the lines also checks that the last
    // one is ended.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string telemetryHex(const std::optional<std::string>& bytes)
{
    // Keeps no message apart from an empty one, which gives an empty string, and lets a failed
    // comparison print readable bytes.
    return bytes ? toHex(*bytes) : std::string("(none)");
}

} // namespace

TEST(TelemetryCodec, GroupHashVectorsCoverTheHeadAndData)
{
    TelemetryGroup g;
    EXPECT_EQ(telemetryGroupHash(g), 0x1DC5BC60u);
    g.hash = 0xDEADBEEF; // the stored hash is not part of it
    EXPECT_EQ(telemetryGroupHash(g), 0x1DC5BC60u);
    g.groupId = 1;
    EXPECT_EQ(telemetryGroupHash(g), 0x2E476879u);
    // Present but empty data adds nothing, absent data one zero byte.
    g.hasData = true;
    EXPECT_NE(telemetryGroupHash(g), 0x2E476879u);
    // The default record is 31 bytes after the format byte: FF FF FF FF for no data.
    const std::string encoded = encodeTelemetryGroup(TelemetryGroup());
    ASSERT_EQ(encoded.size(), 1 + kTelemetryGroupHeadSize);
    EXPECT_EQ(toHex(encoded.substr(encoded.size() - 4)), "ffffffff");
}

TEST(TelemetryCodec, StateChangedExampleDecodes)
{
    // "PushNotificationEnabled" (id 251) from false to true, number 0.
    const std::string event = zztest::wireBytes({0x00, 0x01, 0, 0, 0, 0, 0x00, 0x00, 0x03, 0xB8, 0x2E, 0x21, 0x40,
                                                 0x00, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0x03, 0x00, 0x03, 0x01});
    // Two bytes of type, four of number, eight of time, one with the count 3, then the values,
    // each behind its tag: tag 0 with eight bytes for the id, tag 3 with one byte for each bool. 2
    // + 4 + 8 + 1 + 9 + 2 + 2 = 28.
    ASSERT_EQ(event.size(), 28u);
    TelemetryGroup g;
    g.eventNum = 1;
    g.hasData = true;
    g.data = event;
    g.hash = telemetryGroupHash(g);
    TelemetryGroup decoded;
    std::string why;
    ASSERT_TRUE(decodeTelemetryGroup(encodeTelemetryGroup(g), decoded, why)) << why;
    ASSERT_EQ(decoded.events.size(), 1u);
    const TelemetryEvent& e = decoded.events[0];
    EXPECT_EQ(e.typeId, kTelemetryStateChangedType);
    EXPECT_EQ(e.number, 0u);
    EXPECT_EQ(e.timeStamp, 0x03B82E214000LL);
    TelemetryChange change;
    ASSERT_TRUE(decodeTelemetryChange(e.values, change));
    EXPECT_EQ(change.id, 251);
    EXPECT_FALSE(change.hasDimension);
    EXPECT_EQ(change.oldValue, TelemetryValue::ofBool(false));
    EXPECT_EQ(change.newValue, TelemetryValue::ofBool(true));
    // Coding the decoded event again has to give the same 28 bytes, so nothing was lost on the
    // way.
    EXPECT_EQ(encodeTelemetryEvent(e), event);

    // With a dimension: four sub-values, the second one the dimension.
    const std::vector<TelemetryEvent> mixed = mixedTelemetryEvents();
    // The same change object is filled again, so its dimension flag has to go from false to true.
    ASSERT_TRUE(decodeTelemetryChange(mixed[1].values, change));
    EXPECT_TRUE(change.hasDimension);
    EXPECT_EQ(change.dimension, 3);
    EXPECT_EQ(change.newValue.text, "0123456789ABCDEF0123456789ABCDEF");
    // Shapes that are no change: old and new of other kinds, two values.
    EXPECT_FALSE(decodeTelemetryChange({TelemetryValue::ofInt(1), TelemetryValue::ofBool(false),
                                        TelemetryValue::ofInt(1)},
                                       change));
    EXPECT_FALSE(decodeTelemetryChange({TelemetryValue::ofInt(1), TelemetryValue::ofInt(1)}, change));
}

TEST(TelemetryCodec, FoldedConfigHashAndJson)
{
    // MD5 of "" is d41d8cd98f00b204 e9800998ecf8427e: the two halves read
    // little-endian and added.
    EXPECT_EQ(foldedConfigHash(""), 0x82F4F97C71959EBDull);
    EXPECT_EQ(foldedConfigHash("TelemetryClient:TelemetryClient = {\n}\n"), 0x6BFF58F51BD80758ull);
    // Bytes are escaped one by one: the line feed takes the four-digit form, and C3 A9 becomes two
    // escapes, not one for the character they form in UTF-8.
    EXPECT_EQ(jsonQuoted(std::string("a\"\\\n\xC3\xA9", 6)), "\"a\\\"\\\\\\u000a\\u00c3\\u00a9\"");
    EXPECT_EQ(TelemetryValue::ofFloat(2.5f).json(), "{\"float\":2.5}");
    // The smallest value has no positive counterpart in 64 bits, so a printer that wrote a minus
    // sign and then the negated number would fail here.
    EXPECT_EQ(TelemetryValue::ofInt(std::numeric_limits<int64_t>::min()).json(), "{\"int\":-9223372036854775808}");
}

TEST(TelemetryCodec, RefusedBodies)
{
    const TelemetryGroup good = telemetryGroupOf(1, 0, mixedTelemetryEvents());
    const std::string body = encodeTelemetryGroup(good);
    TelemetryGroup out;
    std::string why;
    // The untouched body has to decode first; otherwise the cases below could be refused for a
    // reason they all share.
    ASSERT_TRUE(decodeTelemetryGroup(body, out, why)) << why;
    ASSERT_EQ(out.events.size(), 2u);
    EXPECT_EQ(out.events[0].values, mixedTelemetryEvents()[0].values);

    // Offsets in the body: 0 format, 1 version, 2 hash, 6 group id, 10 retry,
    // 11 user, 19 telemetry version, 21 connection type, 22 previous, 26
    // event count, 28 data length, 32 the first event (its count at 46,
    // its first tag at 47).
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Overwrites bytes in place, so the length and the other fields stay those of the good body.
    auto with = [&](size_t at, std::initializer_list<int> values) {
        std::string b = body;
        size_t i = at;
        for (int v : values)
            b[i++] = static_cast<char>(v);
        return b;
    };
    // Rebuilds the record around other data, so its length field fits and reading the events is
    // what fails. The hash stays that of the good group, and the reasons expected are still about
    // the events.
    auto withEvents = [&](uint16_t count, const std::string& data) {
        TelemetryGroup g = good;
        g.eventNum = count;
        g.data = data;
        return encodeTelemetryGroup(g);
    };
    std::string nanFloat = encodeTelemetryEvent(mixedTelemetryEvents()[0]);
    // The first tag is at 47 - 32 = 15 in the event. The int takes 9 bytes and the float's tag 1,
    // and the float's four bytes lie lowest first, so the top one is at 28. With 0xC0 below it,
    // 2.5 (0x40200000) becomes 0x7FC00000, a NaN.
    nanFloat[47 - 32 + 9 + 1 + 3] = static_cast<char>(0x7F); // the float's top byte
    nanFloat[47 - 32 + 9 + 1 + 2] = static_cast<char>(0xC0);
    std::string badBool = encodeTelemetryEvent(mixedTelemetryEvents()[0]);
    // 15 to the first tag, 9 for the int, 5 for the float and 1 for the bool's own tag give 30,
    // where the bool's value lies.
    badBool[15 + 9 + 5 + 1] = 2;
    // The reasons count events from 0: a count of 3 over two events fails at event 2. Length -1
    // means absent data, so -2 is the nearest negative length that is refused. The last row joins
    // a length of -1 with a count still at 2 and fails at event 0.
    const Case cases[] = {
        {"empty", "", "no format byte"},
        {"format 11", with(0, {11}), "format byte 11"},
        {"version 2", with(1, {2}), "record version 2"},
        {"head cut", body.substr(0, 20), "cut short"},
        {"connection type 7", with(21, {7}), "connection type 7"},
        {"data length -2", with(28, {0xFF, 0xFF, 0xFF, 0xFE}), "data length -2"},
        {"data cut", body.substr(0, body.size() - 1), "announced"},
        {"a byte after the record", body + "x", "after the record"},
        {"more events than data", withEvents(3, good.data), "event 2 of 3"},
        {"fewer events than data", withEvents(1, good.data), "bytes of data after 1 events"},
        {"unknown tag", withEvents(1, zztest::wireBytes({0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0})),
         "unknown value tag 2"},
        {"count beyond the values", withEvents(1, zztest::wireBytes({0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 1})),
         "a value without its tag"},
        {"text cut", withEvents(1, zztest::wireBytes({0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 5, 'a'})),
         "text value cut short"},
        {"event head cut", withEvents(1, zztest::wireBytes({0, 9, 0, 0, 0, 0, 0, 0})), "its head is cut short"},
        {"not finite float", withEvents(1, nanFloat), "not finite"},
        {"bool 2", withEvents(1, badBool), "bool value of 2"},
        {"no data but events", with(28, {0xFF, 0xFF, 0xFF, 0xFF}).substr(0, 32), "event 0 of 2"},
    };
    for (const Case& c : cases) {
        // Emptied so that the reason of the case before cannot pass for this one's.
        why.clear();
        EXPECT_FALSE(decodeTelemetryGroup(c.bytes, out, why)) << c.name;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
    // An empty group without data is a group.
    TelemetryGroup empty;
    EXPECT_TRUE(decodeTelemetryGroup(encodeTelemetryGroup(empty), out, why)) << why;
}

TEST(TelemetryCodec, FuzzedBodiesNeverReadPastTheirEnd)
{
    std::vector<TelemetryEvent> events = mixedTelemetryEvents();
    events.insert(events.end(), events.begin(), events.end());
    const std::string body = encodeTelemetryGroup(telemetryGroupOf(9, 100, events));
    // The fixed seed repeats the same rounds on each run of a build, so the round number in a
    // failure message leads back to its bytes.
    std::mt19937 random(20261217);
    int decoded = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string bytes = body;
        switch (random() % 4) {
        case 0: // cut
            // The divisor is one more than the size, so both the empty body and the uncut one can
            // come up.
            bytes.resize(random() % (bytes.size() + 1));
            break;
        case 1: // a few bytes changed
            for (int n = 1 + random() % 4; n > 0; --n)
                bytes[random() % bytes.size()] = static_cast<char>(random());
            break;
        case 2: // changed, then cut
            // The byte is changed before the cut: a cut may leave nothing, and a remainder by a
            // size of 0 is undefined.
            bytes[random() % bytes.size()] = static_cast<char>(random());
            bytes.resize(random() % (bytes.size() + 1));
            break;
        default: // random bytes behind a plausible head
            // 32 to 95 bytes. The first 28 stay those of the good body, with a count of 4 events;
            // the data length at 28 and the data behind it are random.
            bytes.resize(32 + random() % 64);
            for (size_t i = 28; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(random());
            break;
        }
        // An exact copy on the heap: a read past its end is caught.
        std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        TelemetryGroup out;
        std::string why;
        if (!decodeTelemetryGroup(std::string_view(copy.get(), bytes.size()), out, why)) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        ++decoded;
        // What decodes writes back to the same bytes.
        std::string data;
        for (const TelemetryEvent& e : out.events)
            data += encodeTelemetryEvent(e);
        // The decoder may accept only what the encoder would write. If it took a bool byte of 2 as
        // true, the event would be written back with a 1 and fail here.
        ASSERT_EQ(data, out.data) << round;
        ASSERT_EQ(encodeTelemetryGroup(out), bytes) << round;
    }
    // Rounds that keep the full length or change only the bytes inside a value can decode. Without
    // this check a decoder that refused everything would pass.
    EXPECT_GT(decoded, 0);
}

TEST(TelemetryChannelLink, ConfigurationRequestsPushesAndText)
{
    zztest::TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    zztest::RawClient client;
    ASSERT_TRUE(telemetryLink(client, server, 77)) << client.error();

    // No text yet: the request is recorded and not answered.
    ASSERT_TRUE(client.sendMessage(telemetryConfigRequest(42, 0)));
    // Silence is the expected result, so the wait is kept short. The request still turns up below
    // as the first one recorded, with the answer None.
    EXPECT_FALSE(client.receiveMessage(300));

    const std::string text = "TelemetryClient:TelemetryClient = {\n}\n";
    server.setTelemetryConfig(text);
    // The text is 38 bytes long, which is the 0x26 in the length field of the answer.
    ASSERT_TRUE(client.sendMessage(telemetryConfigRequest(42, 0)));
    // 4D 00, an unused byte, the requesting user (u64 BE), the length, the text.
    EXPECT_EQ(telemetryHex(client.receiveMessage()), "4d0000000000000000002a00000026" + toHex(text));
    // The hash of the current text says that the client has it already, so three bytes come back
    // without the text.
    ASSERT_TRUE(client.sendMessage(telemetryConfigRequest(42, zztest::TestGameServer::telemetryConfigHash(text))));
    EXPECT_EQ(telemetryHex(client.receiveMessage()), "4d000f");
    // A request that does not parse (a fourth byte other than 3, a short
    // one) is logged and not answered; the link goes on.
    std::string other = telemetryConfigRequest(42, 0);
    other[2] = 4;
    ASSERT_TRUE(client.sendMessage(other));
    // Ten of the 19 bytes. Both bad requests go out before the one wait, so it covers the two
    // together, and neither is among the recorded requests counted at the end.
    ASSERT_TRUE(client.sendMessage(other.substr(0, 10)));
    EXPECT_FALSE(client.receiveMessage(300));

    // Pushed unasked: the header names the link's signed-in user (none yet).
    server.pushTelemetryConfig();
    EXPECT_EQ(telemetryHex(client.receiveMessage()), telemetryConfigReplyHex(0, text));
    const zztest::SignedInUser user = zztest::registerAndSignIn(client, "telemetry-77");
    ASSERT_EQ(user.signinResult, 0);
    server.pushTelemetryConfig(1);
    // A push names the user signed in on the link, while the answer to a request names the user
    // given in the request: 42 above, 5 below.
    EXPECT_EQ(telemetryHex(client.receiveMessage()), telemetryConfigReplyHex(user.userId, text));
    server.pushTelemetryMessage(zztest::wireBytes({0x00, 0x0F}));
    EXPECT_EQ(telemetryHex(client.receiveMessage()), "4d000f");

    // The data folder's file when the test's text is withdrawn.
    server.setTelemetryConfig(std::nullopt);
    // Written while the server runs, and found without a restart.
    zztest::writeFile(server.dataFolder() + "/" + kTelemetryConfigFile, "From the file");
    ASSERT_TRUE(client.sendMessage(telemetryConfigRequest(5, 1)));
    EXPECT_EQ(telemetryHex(client.receiveMessage()), telemetryConfigReplyHex(5, "From the file"));

    const auto requests = server.telemetryConfigRequests();
    // The four well-formed requests, answered or not; pushes are not counted.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].answer, TelemetryConfigRequest::Answer::None);
    EXPECT_EQ(requests[1].answer, TelemetryConfigRequest::Answer::Text);
    EXPECT_EQ(requests[2].answer, TelemetryConfigRequest::Answer::Unchanged);
    EXPECT_EQ(requests[2].userId, 42u);
    // The user of the link is recorded apart from the 5 that the request itself gave.
    EXPECT_EQ(requests[3].linkUser, user.userId);
}

TEST(TelemetryChannelLink, GroupsAreCheckedStoredAndAnswered)
{
    zztest::TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    zztest::RawClient client;
    ASSERT_TRUE(telemetryLink(client, server, 5150)) << client.error();
    const std::vector<TelemetryEvent> events = mixedTelemetryEvents();

    // Waits for the answer before it returns, so the groups reach the server one at a time and in
    // the order written, which the sequence checks rely on.
    auto send = [&](const TelemetryGroup& g) {
        EXPECT_TRUE(client.sendMessage(telemetryGroupMessage(g)));
        return telemetryHex(client.receiveMessage());
    };
    // 4D 02, status 0, then the group id in four bytes. A refusal ends after its status.
    EXPECT_EQ(send(telemetryGroupOf(1, 0, events)), "4d020000000001");
    EXPECT_EQ(send(telemetryGroupOf(2, 2, events)), "4d020000000002");
    // Its answer lost, the same group again: answered, stored once.
    EXPECT_EQ(send(telemetryGroupOf(2, 2, events)), "4d020000000002");
    // A wrong hash: status 1, logged, nothing stored.
    TelemetryGroup forged = telemetryGroupOf(3, 4, events);
    // Changed after the hash was made, so the hash still belongs to user 42.
    forged.userId = 43;
    EXPECT_EQ(send(forged), "4d0201");
    // A body that does not parse: status 1.
    EXPECT_TRUE(client.sendMessage(zztest::wireBytes({'M', 2, 12, 1, 0})));
    EXPECT_EQ(telemetryHex(client.receiveMessage()), "4d0201");
    // A gap (group 4 missing, 2 events dropped) and a foreign version are
    // findings: taken all the same.
    TelemetryGroup gap = telemetryGroupOf(5, 8, events);
    gap.telemetryVersion = 1;
    // With the old hash the changed version would get the group refused as a mismatch instead of
    // taken with findings.
    gap.hash = telemetryGroupHash(gap);
    EXPECT_EQ(send(gap), "4d020000000005");

    const auto groups = server.telemetryGroups();
    // One record for each group sent, in order, with the duplicate and the two refused ones
    // included.
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_TRUE(groups[0].stored);
    EXPECT_TRUE(groups[0].findings.empty());
    EXPECT_TRUE(groups[1].findings.empty());
    EXPECT_TRUE(groups[2].duplicate);
    EXPECT_FALSE(groups[2].stored);
    EXPECT_FALSE(groups[3].hashValid);
    EXPECT_NE(groups[3].why.find("does not match"), std::string::npos);
    EXPECT_FALSE(groups[4].parsed);
    ASSERT_EQ(groups[5].findings.size(), 3u);
    // The expectations come from group 2, the last one taken: it said 2 earlier events and held 2,
    // so 4 should have gone before. The refused group 3 does not move them.
    EXPECT_EQ(groups[5].findings[0], "GroupID 5 follows 2");
    EXPECT_EQ(groups[5].findings[1], "PreviousEvents 8, expected 4");
    EXPECT_EQ(groups[5].findings[2], "TelemetryVersion 1, expected 3589");
    // Each comparison below adds 0 or 1. The forged group and the unreadable one make two; the
    // duplicate is no refusal.
    int refusedLines = 0;
    for (const std::string& line : server.logLines())
        refusedLines += line.find("refused") != std::string::npos;
    EXPECT_EQ(refusedLines, 2);

    const auto stored = server.telemetryEvents();
    // Two events each from groups 1, 2 and 5.
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[0].user, 42u);
    EXPECT_EQ(stored[0].groupId, 1u);
    EXPECT_EQ(stored[0].typeId, 1753);
    EXPECT_EQ(stored[0].values, events[0].values);
    EXPECT_FALSE(stored[0].hasChange);
    EXPECT_EQ(stored[1].number, 7u);
    ASSERT_TRUE(stored[1].hasChange);
    EXPECT_EQ(stored[1].change.dimension, 3);
    EXPECT_EQ(stored[5].groupId, 5u);
    // Without its low 24 bits the time is 63900000000 seconds, counted from year 1. Less the
    // 62135596800 seconds up to 1970 that is 1764403200, and the half second makes it
    // 1764403200500 milliseconds. Rows count from 1, so the second event is row 2.
    EXPECT_EQ(stored[1].json(),
              "{\"row\":2,\"user\":42,\"group\":1,\"type\":1,\"number\":7,\"time\":" +
                  std::to_string(events[1].timeStamp) + ",\"utc_ms\":1764403200500,\"synced\":true,"
                  "\"values\":[{\"int\":3},{\"int\":3},{\"text\":\"\"},{\"text\":\"0123456789ABCDEF0123456789ABCDEF\"}],"
                  "\"state\":{\"id\":3,\"dim\":3,\"old\":{\"text\":\"\"},\"new\":{\"text\":\"0123456789ABCDEF0123456789ABCDEF\"}}}");
    EXPECT_NE(stored[0].json().find("\"synced\":false"), std::string::npos);

    // Another device starts its own sequence; a restart of the server keeps
    // the stored groups, so the first device's next group has no gap.
    zztest::RawClient other;
    ASSERT_TRUE(telemetryLink(other, server, 6160)) << other.error();
    ASSERT_TRUE(other.sendMessage(telemetryGroupMessage(telemetryGroupOf(40, 900, events))));
    EXPECT_EQ(telemetryHex(other.receiveMessage()), "4d020000000028");
    server.stop();
    ASSERT_TRUE(server.start()) << server.startError();
    // The device comes back on a new link with the same id, 5150; its sequence is tied to that id,
    // not to the link.
    zztest::RawClient again;
    ASSERT_TRUE(telemetryLink(again, server, 5150)) << again.error();
    // Group 5 said 8 earlier events and held 2, so 10 is expected now. The count follows what the
    // groups say, not the 6 events stored for this device.
    ASSERT_TRUE(again.sendMessage(telemetryGroupMessage(telemetryGroupOf(6, 10, events))));
    EXPECT_EQ(telemetryHex(again.receiveMessage()), "4d020000000006");
    const auto after = server.telemetryGroups();
    // The list of received groups starts empty after the restart, while the stored events last.
    ASSERT_EQ(after.size(), 1u);
    // The message is put together only when the check fails, so findings[0] is not read from an
    // empty list.
    EXPECT_TRUE(after[0].findings.empty()) << after[0].findings[0];
    // The 6 from before, 2 from the other device and 2 from group 6.
    EXPECT_EQ(server.telemetryEventCount(), 10u);
    EXPECT_EQ(server.waitForTelemetryEvents(10, 0).size(), 10u);
}

TEST(TelemetryChannelLink, ScriptedAnswers)
{
    zztest::TestGameServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError();
    zztest::RawClient client;
    ASSERT_TRUE(telemetryLink(client, server, 1)) << client.error();
    const std::vector<TelemetryEvent> events = mixedTelemetryEvents();

    struct Case {
        TelemetryAck ack;
        const char* answer; // "" for none within a short wait
        bool stored;
    };
    // Every row sends group 1 with the same events. A failure stores nothing, so the group is
    // still new in the third row and is stored there; from then on the count stays. The id in the
    // answer can be scripted too: 0xFFFFFFFF goes out although the group is 1.
    const Case cases[] = {
        {TelemetryAck::failure(), "4d0201", false},
        {TelemetryAck::failure(9), "4d0209", false},
        {TelemetryAck::successWithoutId(), "4d0200", true},
        {TelemetryAck::successWithId(0xFFFFFFFF), "4d0200ffffffff", false}, // the same group again: no second copy
        {TelemetryAck::successWithId(), "4d020000000001", false},
        {TelemetryAck::silence(), "", false},
        {TelemetryAck::verdict().after(0.2), "4d020000000001", false},
    };
    std::vector<TelemetryAck> acks;
    for (const Case& c : cases)
        acks.push_back(c.ack);
    // Queued in one go before the first group; each group then uses up one, in order.
    server.queueTelemetryAcks(acks);
    size_t storedBefore = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(client.sendMessage(telemetryGroupMessage(telemetryGroupOf(1, 0, events))));
        // An empty answer string picks the short wait. The long one leaves room for the last row,
        // whose answer comes late.
        const auto reply = client.receiveMessage(*c.answer ? 5000 : 300);
        EXPECT_EQ(telemetryHex(reply), *c.answer ? c.answer : "(none)");
        // Read right after the answer, so the check needs the server to store a group before it
        // answers.
        const size_t storedNow = server.telemetryEvents().size();
        EXPECT_EQ(storedNow > storedBefore, c.stored) << c.answer;
        storedBefore = storedNow;
    }

    // Held answers leave when the test lets them go; the default applies
    // to every later group.
    server.setTelemetryAckDefault(TelemetryAck::hold());
    ASSERT_TRUE(client.sendMessage(telemetryGroupMessage(telemetryGroupOf(2, 2, events))));
    EXPECT_FALSE(client.receiveMessage(300));
    // Holding back the answer does not hold back the storing: two events from group 1 and two from
    // group 2 are there already.
    EXPECT_EQ(server.telemetryEvents().size(), 4u);
    server.releaseTelemetryAcks();
    EXPECT_EQ(telemetryHex(client.receiveMessage()), "4d020000000002");
    const auto groups = server.telemetryGroups();
    // Seven scripted groups and the held one.
    ASSERT_EQ(groups.size(), 8u);
    EXPECT_EQ(groups.back().answer, TelemetryAck::Kind::Hold);
    // The recorded bytes leave out the channel byte 4D that the client sees in front.
    EXPECT_EQ(toHex(groups.back().answerBytes), "020000000002");
}

TEST(TelemetryChannelLink, DumpPrintsTheStoredEvents)
{
    zztest::TempDir temp;
    // Named by the test, so the folder outlives the server in the block below and can be handed to
    // the tool.
    const std::string folder = temp.path() + "/gs";
    {
        zztest::GameServerTestOptions options;
        options.dataFolder = folder;
        zztest::TestGameServer server(options);
        ASSERT_TRUE(server.isRunning()) << server.startError();
        zztest::RawClient client;
        ASSERT_TRUE(telemetryLink(client, server, 3)) << client.error();
        ASSERT_TRUE(client.sendMessage(telemetryGroupMessage(telemetryGroupOf(1, 0, mixedTelemetryEvents()))));
        // Waiting for the answer makes sure the group was handled before the server goes. The
        // block ends here so that the server is gone when the tool opens the same folder.
        ASSERT_TRUE(client.receiveMessage());
    }
    std::string out, err;
    EXPECT_EQ(zztest::runTool(gameserverMain, "zoruzoz-gameserver", {"--data", folder, "--dump-telemetry"}, out, err), 0)
        << err;
    const std::vector<std::string> lines = telemetryLines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0].rfind("{\"row\":1,\"user\":42,\"group\":1,\"type\":1753,", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("\"state\":{\"id\":3,\"dim\":3,"), std::string::npos) << lines[1];

    out.clear();
    // Emptied so that the path looked for below cannot come from the first run.
    err.clear();
    // A folder without a database is a failed run with status 1, and the message has to name the
    // file it missed.
    EXPECT_EQ(zztest::runTool(gameserverMain, "zoruzoz-gameserver", {"--data", temp.file("none"), "--dump-telemetry"},
                              out, err),
              1);
    EXPECT_NE(err.find(temp.file("none") + "/telemetry.db"), std::string::npos) << err;
    // The option takes no value. Giving it one is a usage error with its own status, 2, even
    // though the folder is a good one.
    EXPECT_EQ(zztest::runTool(gameserverMain, "zoruzoz-gameserver", {"--data", folder, "--dump-telemetry=yes"}, out,
                              err),
              2);
}
