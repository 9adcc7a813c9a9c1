// The profile service 'P' on an account database: profile integers with the
// two overflow handlings, storage slots kept as they come, the slot size cap,
// unique ids, tokens kept only as hashes and short-lived, the deletion of an
// account's data, and random bodies.
#include <gtest/gtest.h>

#include <random>

#include "accountstore.h"
#include "profile.h"
#include "scoreboards.h"
#include "support/testsupport.h"

using namespace GameServerTool;

namespace {

// The zero byte is added as a counted string because appending the literal "\0" would add nothing.
std::string z(const std::string& text)
{
    return text + std::string(1, '\0');
}

// The numbers travel as decimal text, and empty bounds mean none. In the cases below operation 0
// reads, 1 sets and 2 adds; handling 1 clamps at a bound, 2 refuses the change, and 0 goes without
// bounds.
struct RequestItem {
    uint8_t operation;
    std::string key;
    std::string value, lower, upper;
    uint8_t handling;
};

// Builds a sub-command 0 body: a header, the item count, then the items. The item {2, "Tokens",
// "3", "0", "5", 2} becomes 0, 2, "Tokens" with its zero byte, 0, then "3", "0" and "5" each with
// a zero byte, and 2. The count is one byte, so a request holds at most 255 items.
std::string profileRequest(const std::vector<RequestItem>& items)
{
    ByteWriter w;
    w.u8(9);
    w.u8(0);
    w.s1("Req");
    w.u8(static_cast<uint8_t>(items.size()));
    for (const RequestItem& i : items) {
        w.u8(0);
        w.u8(i.operation);
        w.raw(z(i.key));
        w.u8(0);
        w.raw(z(i.value) + z(i.lower) + z(i.upper));
        w.u8(i.handling);
    }
    return w.take();
}

// Builds the bodies that name an identity or a unique id: 6 claims an id, 9 looks one up, 21 asks
// for a token and 22 deletes the account.
std::string idRequest(uint8_t sub, uint8_t type, const std::string& text)
{
    ByteWriter w;
    w.u8(9);
    w.u8(sub);
    w.u8(type);
    // The form of the text depends on the sub-command, and only 6 has a byte after it. The service
    // reads a body to its exact end, so a wrong form or a byte too many would test the refusal
    // instead.
    if (sub == 6 || sub == 9)
        w.s2(text);
    else
        w.s1(text);
    if (sub == 6)
        w.u8(1);
    return w.take();
}

// Sub-command 1 writes a slot and 2 reads it; the data to write goes to handle() as a separate
// argument. The user is named in the body apart from the signed-in one, which lets a test ask for
// somebody else's slot.
std::string storageRequest(uint8_t sub, uint64_t user, uint8_t slot)
{
    ByteWriter w;
    w.u8(9);
    w.u8(sub);
    w.u64(user);
    w.u8(slot);
    return w.take();
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(store.open(temp.file("accounts.db"), error)) << error;
        ASSERT_TRUE(scoreboards.open(error)) << error;
        ASSERT_TRUE(service.open(error)) << error;
        // The service asks this function for the time, so a test moves the clock by changing now.
        service.setClock([this] { return now; });
        ASSERT_EQ(store.registerIdentity(9, "1001", "One", user), AccountStore::Outcome::Done);
        ASSERT_EQ(store.registerIdentity(9, "1002", "Two", other), AccountStore::Outcome::Done);
    }

    // The old and new values and overflow results of a profile reply.
    static std::vector<std::string> fields(const ServiceReply& reply)
    {
        // An empty body gives an empty list, which is what the refused requests are compared with.
        std::vector<std::string> out;
        if (reply.body.empty())
            return out;
        // After the count byte, each item is two zero-ended texts and one byte. A body of 1, "0",
        // "3" and 0 gives {"0", "3", "0"}.
        size_t at = 1;
        for (int i = 0; i < static_cast<uint8_t>(reply.body[0]); ++i) {
            for (int t = 0; t < 2; ++t) {
                const size_t end = reply.body.find('\0', at);
                out.push_back(reply.body.substr(at, end - at));
                at = end + 1;
            }
            out.push_back(std::to_string(static_cast<uint8_t>(reply.body[at++])));
        }
        return out;
    }

    // The order matters: the services are built from store and so come after it, and the folder
    // comes first so that it is destroyed last, after the database in it.
    zztest::TempDir temp;
    AccountStore store;
    ScoreboardService scoreboards{store};
    ProfileService service{store};
    // Microseconds since 1970; the storage test divides by 1000000 to get seconds.
    int64_t now = 1'800'000'000'000'000;
    uint64_t user = 0;
    uint64_t other = 0;
};

TEST_F(Profile, IntegersWithTheOverflowHandlings)
{
    // The cases run in order on one database, and each starts from what the earlier ones left:
    // Tokens goes 0, 3, 3, 2, 5. Moving or removing one changes the old values that later cases
    // expect.
    struct Case {
        const char* what;
        std::vector<RequestItem> items;
        // A change stopped by a bound is still result 0, with the overflow byte 1 in the reply.
        // Leaving the 64-bit range with handling 0 fails the whole request with TxResultOverflow
        // and no body.
        uint8_t result;
        // Three texts per item: the old value, the new value and the overflow byte.
        std::vector<std::string> reply;
    } cases[] = {
        {"a read of a new key", {{0, "Tokens", "0", "", "", 0}}, 0, {"0", "0", "0"}},
        {"an add within 0..5 refusing outside", {{2, "Tokens", "3", "0", "5", 2}}, 0, {"0", "3", "0"}},
        {"an add past 5 refused", {{2, "Tokens", "4", "0", "5", 2}}, 0, {"3", "3", "1"}},
        {"-1 with bounds 0 and 5, refusing", {{2, "Tokens", "-1", "0", "5", 2}}, 0, {"3", "2", "0"}},
        {"an add past 5 clamped", {{2, "Tokens", "9", "0", "5", 1}}, 0, {"2", "5", "1"}},
        {"a set and an add of the same key", {{1, "Gems", "-7", "", "", 0}, {2, "Gems", "2", "", "", 0}}, 0,
         {"0", "-7", "0", "-7", "-5", "0"}},
        {"past the 64-bit range, clamped",
         {{1, "Big", "9223372036854775807", "", "", 0}, {2, "Big", "1", "0", "9223372036854775807", 1}}, 0,
         {"0", "9223372036854775807", "0", "9223372036854775807", "9223372036854775807", "1"}},
        {"past the 64-bit range, refusing", {{2, "Big", "1", "", "", 0}}, TxResultOverflow, {}},
        {"not a number", {{2, "Gems", "1x", "", "", 0}}, TxResultInvalidParameter, {}},
        {"bounds without a handling", {{2, "Gems", "1", "0", "5", 0}}, TxResultInvalidParameter, {}},
        {"a lower bound above the upper", {{2, "Gems", "1", "6", "5", 1}}, TxResultInvalidParameter, {}},
        {"handling 3", {{2, "Gems", "1", "0", "5", 3}}, TxResultInvalidParameter, {}},
        // A value held outside the bounds: a bound limits the change only.
        {"50 held, bounds 0 and 9: a clamped grant keeps them",
         {{1, "Held", "50", "", "", 0}, {2, "Held", "1", "0", "9", 1}}, 0, {"0", "50", "0", "50", "50", "1"}},
        {"a spend of one goes through", {{2, "Held", "-1", "0", "9", 2}}, 0, {"50", "49", "0"}},
        {"a refused grant past them", {{2, "Held", "1", "0", "9", 2}}, 0, {"49", "49", "1"}},
        {"a clamped fall toward them", {{2, "Held", "-45", "0", "9", 1}}, 0, {"49", "4", "0"}},
        {"below the lower bound: a grant toward it", {{1, "Held", "-3", "", "", 0}, {2, "Held", "1", "0", "9", 1}},
         0, {"4", "-3", "0", "-3", "-2", "0"}},
        {"a spend further below refused", {{2, "Held", "-1", "0", "9", 2}}, 0, {"-2", "-2", "1"}},
        {"a clamped spend further below", {{2, "Held", "-1", "0", "9", 1}}, 0, {"-2", "-2", "1"}},
        {"past the 64-bit range with a value above the bounds",
         {{1, "Big2", "9223372036854775807", "", "", 0}, {2, "Big2", "5", "0", "9", 1}}, 0,
         {"0", "9223372036854775807", "0", "9223372036854775807", "9223372036854775807", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Held cases show that a clamp never moves a value against the direction of the
        // change. With 50 held and bounds 0 and 9, adding 1 keeps 50 instead of dropping to 9;
        // taking 1 gives 49, and taking 45 gives 4. From -3, adding 1 gives -2 although that is
        // still below 0.
        const ServiceReply reply = service.handle(user, profileRequest(c.items), {});
        EXPECT_EQ(reply.result, c.result);
        EXPECT_EQ(fields(reply), c.reply);
    }
    // The refused requests changed nothing; the other user's keys are apart.
    EXPECT_EQ(fields(service.handle(user, profileRequest({{0, "Gems", "0", "", "", 0}}), {})),
              (std::vector<std::string>{"-5", "-5", "0"}));
    EXPECT_EQ(fields(service.handle(other, profileRequest({{0, "Tokens", "0", "", "", 0}}), {})),
              (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(Profile, StorageSlotsAreKeptAsTheyComeUpToTheirCap)
{
    // Nine bytes with a zero first and 0xff last, so a store that treated the blob as text would
    // lose it. The explicit length keeps the leading zero.
    const std::string blob("\x00\x01opaque\xff", 9);
    EXPECT_EQ(service.handle(user, storageRequest(1, user, 0x80), blob).result, TxResultOk);
    const ServiceReply read = service.handle(user, storageRequest(2, user, 0x80), {});
    ASSERT_EQ(read.result, TxResultOk);
    // A read puts eight bytes of time before the data.
    ASSERT_EQ(read.body.size(), 8 + blob.size());
    EXPECT_EQ(read.body.substr(8), blob);
    // The time: the clock's second since year 1, times 2^24.
    uint64_t stamp = 0;
    // The time is big-endian: each step shifts the earlier bytes up by 8 bits and adds the next
    // one.
    for (int i = 0; i < 8; ++i)
        stamp = stamp << 8 | static_cast<uint8_t>(read.body[i]);
    // The shift drops the 24 fraction bits, so only whole seconds are compared: 1800000000 +
    // 62135596800 = 63935596800. The added number is the seconds from year 1 to 1970.
    EXPECT_EQ(stamp >> 24, uint64_t(now / 1000000 + 62135596800));
    // An empty slot, another user's slot, and a blob past the cap.
    EXPECT_EQ(service.handle(user, storageRequest(2, user, 1), {}).body, std::string(8, '\0'));
    // The results tell two refusals apart: 17 for a signed-in user who names another's slot, and 3
    // below for user 0, a link without a sign-in. An empty slot is no failure and reads as a zero
    // time without data.
    EXPECT_EQ(service.handle(user, storageRequest(2, other, 0x80), {}).result, 17);
    EXPECT_EQ(service.handle(user, storageRequest(1, user, 2), std::string(kMaxStorageSlotBytes + 1, 'b')).result,
              TxResultOverflow);
    EXPECT_EQ(service.handle(0, storageRequest(2, user, 0x80), {}).result, 3);
}

TEST_F(Profile, UniqueIdsTokensAndTheDeletion)
{
    EXPECT_EQ(service.handle(user, idRequest(6, 1, "G:one"), {}).result, TxResultOk);
    // An id belongs to the first user who claims it; a second claim gets 64.
    EXPECT_EQ(service.handle(other, idRequest(6, 1, "G:one"), {}).result, 64);
    // The lookup accepts the id wrapped in a JSON object and finds the one claimed as plain text.
    // Any signed-in user may look it up, not just its owner.
    ServiceReply found = service.handle(other, idRequest(9, 1, "{\"Common\":\"G:one\"}"), {});
    ASSERT_EQ(found.result, TxResultOk);
    // Behind the first eight bytes stands the owner's name with its length, 3 and "One".
    EXPECT_EQ(found.body.substr(8), std::string("\x03One", 4));
    EXPECT_EQ(service.handle(other, idRequest(9, 1, "G:two"), {}).result, 66);
    const ServiceReply list = service.handle(user, std::string("\x09\x0C", 2), {});
    // A count of 2, then type, length and text for each: 1, 5, "G:one" and 9, 4, "1001", which
    // makes 14 bytes. The literal is split before "1001" because the digits would otherwise be
    // read as part of the hex escape.
    EXPECT_EQ(list.body, std::string("\x02\x01\x05G:one\x09\x04" "1001", 14));

    // A token works for its owner until it expires; only its hash is kept.
    // Only the signed-in owner of the identity gets one.
    EXPECT_EQ(service.handle(0, idRequest(21, 9, "1001"), {}).result, 3);
    EXPECT_EQ(service.handle(other, idRequest(21, 9, "1001"), {}).result, 17);
    const ServiceReply token = service.handle(user, idRequest(21, 9, "1001"), {});
    ASSERT_EQ(token.result, TxResultOk);
    // Two bytes of length, then 64 characters of token.
    ASSERT_EQ(token.body.size(), 2u + 64u);
    const std::string text = token.body.substr(2);
    uint64_t owner = 0;
    EXPECT_TRUE(service.tokenValid(text, owner));
    EXPECT_EQ(owner, user);
    // The clock moves by exactly the token's lifetime, so the token must already be invalid at
    // that very moment, not one tick later.
    now += kWebTokenSeconds * 1000000;
    EXPECT_FALSE(service.tokenValid(text, owner));
    EXPECT_EQ(service.handle(user, idRequest(21, 9, "nobody"), {}).result, 66);

    // The deletion removes the account with its data, for its signed-in
    // owner only: a link that never signed in, or another user, naming the
    // identity (a device id may be seen by anyone) deletes nothing.
    service.handle(user, profileRequest({{1, "Gems", "4", "", "", 0}}), {});
    service.handle(user, storageRequest(1, user, 3), "blob");
    AccountStore::Account account;
    EXPECT_EQ(service.handle(0, idRequest(22, 9, "1001"), {}).result, 3);
    EXPECT_EQ(service.handle(other, idRequest(22, 9, "1001"), {}).result, 17);
    // Both refusals must leave the account and its integers whole, which is checked before the
    // real deletion.
    EXPECT_EQ(store.findAccount(user, account), AccountStore::Outcome::Done);
    EXPECT_EQ(fields(service.handle(user, profileRequest({{0, "Gems", "0", "", "", 0}}), {})),
              (std::vector<std::string>{"4", "4", "0"}));
    EXPECT_EQ(service.handle(user, idRequest(22, 9, "1001"), {}).result, TxResultOk);
    EXPECT_EQ(store.findAccount(user, account), AccountStore::Outcome::NotFound);
    // The unique id goes with the account, so a lookup now finds nothing. Deleting again also
    // gives 66, not found, where it gave 17 while the identity had an owner.
    EXPECT_EQ(service.handle(other, idRequest(9, 1, "G:one"), {}).result, 66);
    EXPECT_EQ(service.handle(other, idRequest(22, 9, "1001"), {}).result, 66);
    // A new account that takes the identity starts empty.
    uint64_t again = 0;
    // The identity can be registered again, and Gems reads 0 and not the old 4, so nothing passes
    // from the old account to the new one.
    ASSERT_EQ(store.registerIdentity(9, "1001", "Again", again), AccountStore::Outcome::Done);
    EXPECT_EQ(fields(service.handle(again, profileRequest({{0, "Gems", "0", "", "", 0}}), {})),
              (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(Profile, ShortLongAndWrongRequests)
{
    // The results separate a body that breaks off or runs on (invalid packet) from a readable one
    // with a wrong value (invalid parameter) and from a sub-command nobody handles. Literals such
    // as "\x05" "abc" are split because a, b and c are hex digits and would extend the escape.
    struct Case {
        const char* what;
        std::string body;
        uint8_t result;
    } cases[] = {
        {"empty", "", TxResultInvalidPacket},
        {"not 9", std::string("\x08\x04", 2), TxResultInvalidParameter},
        {"unknown sub-command", std::string("\x09\x63", 2), TxResultUnknownOperation},
        {"a byte too many", std::string("\x09\x04\x00", 3), TxResultInvalidPacket},
        {"extra data cut short", std::string("\x09\x03\x00\x05" "abc", 7), TxResultInvalidPacket},
        {"a key without its zero byte", std::string("\x09\x00\x00\x01\x00\x00" "Key", 9), TxResultInvalidPacket},
        {"an empty name", std::string("\x09\x05\x00", 3), TxResultInvalidParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ServiceReply reply = service.handle(user, c.body, {});
        EXPECT_EQ(reply.result, c.result);
        EXPECT_EQ(reply.body, "");
    }
}

TEST_F(Profile, RandomBodiesGetAnAnswerAndMeasureAgreesWithTheReader)
{
    std::mt19937 random(11);
    // 22, the deletion, has to stay last: the index below is random() % 10, which reaches the
    // first ten entries only.
    const uint8_t subs[] = {0, 1, 2, 3, 4, 5, 6, 9, 12, 21, 22};
    for (int i = 0; i < 20000; ++i) {
        // Bodies of 0 to 39 bytes. Three bytes in four are 0..7, so that counts and lengths are
        // often small enough for the reader to get past them.
        std::string body(random() % 40, '\0');
        for (char& c : body)
            c = static_cast<char>(random() % 4 == 0 ? random() : random() % 8);
        // Seven in eight of the bodies with two bytes or more get a valid start; the rest test the
        // first checks.
        if (body.size() >= 2 && random() % 8 != 0) {
            body[0] = 9;
            // Never a deletion of the accounts this test uses.
            body[1] = static_cast<char>(subs[random() % 10]);
        }
        const ServiceReply reply = service.handle(user, body, {});
        // measure() has to return for every body, but its value is compared only when the service
        // accepted the body: it must then be the exact length the reader consumed.
        const size_t measured = ProfileService::measure(body);
        if (reply.result == TxResultOk) {
            EXPECT_EQ(measured, body.size());
        }
        if (reply.result != TxResultOk) {
            EXPECT_EQ(reply.body, "");
        }
    }
}

TEST(ProfileUnwrap, CommonIdsComeOutOfTheirJSONObject)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"{\"Common\":\"abc\"}", "abc"},
        {"{\"Common\":\"a\\\"b\\\\c\"}", "a\"b\\c"},
        {"{\"Common\":\"\\u0041\"}", "A"},
        {"{\"Common\":\"a\"b\"}", "{\"Common\":\"a\"b\"}"},
        {"{\"Common\":\"\\u00\"}", "{\"Common\":\"\\u00\"}"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unwrapCommonId(c.in), c.out) << c.in;
}

} // namespace
