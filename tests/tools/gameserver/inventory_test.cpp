// The inventory service's store and wire bodies: amounts added per user,
// refusals that change nothing (empty names, the u64 range, the per-user
// limit), names that are only data, the file kept across opens, and request
// bodies cut or forged at every length.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

#include "inventory.h"
#include "support/testsupport.h"
#include "wire.h"

using namespace GameServerTool;

namespace {

InventoryItem Item(const std::string& name, uint64_t amount, uint32_t first = 0, uint32_t second = 0, uint8_t flag = 1)
{
    InventoryItem item;
    item.name = name;
    item.amount = amount;
    item.first = first;
    item.second = second;
    item.flag = flag;
    return item;
}

std::vector<std::pair<std::string, uint64_t>> Amounts(const std::vector<InventoryItem>& items)
{
    std::vector<std::pair<std::string, uint64_t>> out;
    for (const InventoryItem& item : items)
        out.emplace_back(item.name, item.amount);
    return out;
}

using Amounts_t = std::vector<std::pair<std::string, uint64_t>>;

// A part of a token request that is applied whole or not at all: the held
// changes (several parts join one) stay until the request settles them.
TEST(GameServerInventoryStore, HeldChangesStayOnlyWhenTheRequestKeepsThem)
{
    zztest::TempDir temp;
    InventoryStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("inventory.db"), error)) << error;
    std::vector<InventoryItem> inventory;
    ASSERT_EQ(store.add(1, {Item("coin", 5)}, inventory), TxResultOk);

    // Dropped: the inventory is as it was, a second held part included.
    EXPECT_EQ(store.add(1, {Item("buyin", 0, 1)}, inventory, true), TxResultOk);
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"coin", 5}, {"buyin", 0}}));
    EXPECT_EQ(store.add(1, {Item("coin", 1)}, inventory, true), TxResultOk);
    store.settle(false);
    ASSERT_TRUE(store.read(1, inventory));
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"coin", 5}}));

    // Kept: both parts stay; a settle with nothing held does nothing.
    EXPECT_EQ(store.add(1, {Item("buyin", 0, 1)}, inventory, true), TxResultOk);
    EXPECT_EQ(store.add(1, {Item("coin", 1)}, inventory, true), TxResultOk);
    store.settle(true);
    store.settle(false);
    ASSERT_TRUE(store.read(1, inventory));
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"coin", 6}, {"buyin", 0}}));
    EXPECT_EQ(inventory[1].first, 1u);

    // A held part that is refused drops what the request held before it.
    EXPECT_EQ(store.add(1, {Item("gem", 1)}, inventory, true), TxResultOk);
    EXPECT_EQ(store.add(1, {Item("coin", std::numeric_limits<uint64_t>::max())}, inventory, true), TxResultOverflow);
    store.settle(false);
    ASSERT_TRUE(store.read(1, inventory));
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"coin", 6}, {"buyin", 0}}));
}

TEST(GameServerInventoryStore, AmountsAddUpPerUserAndRefusalsChangeNothing)
{
    zztest::TempDir temp;
    InventoryStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("inventory.db"), error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(temp.file("inventory.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::vector<InventoryItem> inventory;
    EXPECT_EQ(store.add(1, {Item("coin", 5, 1, 2), Item("gem", 1)}, inventory), TxResultOk);
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"coin", 5}, {"gem", 1}}));
    // A name repeated in one request adds twice; the integers and the flag
    // take the last values sent.
    EXPECT_EQ(store.add(1, {Item("coin", 2, 7, 8, 0), Item("coin", 1, 9, 10, 0)}, inventory), TxResultOk);
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"coin", 8}, {"gem", 1}}));
    EXPECT_EQ(inventory[0].first, 9u);
    EXPECT_EQ(inventory[0].second, 10u);
    EXPECT_EQ(inventory[0].flag, 0);
    // Another user has an inventory of their own; names are bytes, never SQL.
    const std::string odd = std::string("'); DROP TABLE inventory; --\0x", 31);
    EXPECT_EQ(store.add(2, {Item(odd, 3)}, inventory), TxResultOk);
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{odd, 3}}));

    const Amounts_t before{{"coin", 8}, {"gem", 1}};
    struct Refusal {
        const char* what;
        std::vector<InventoryItem> items;
        uint8_t result;
    } const refusals[] = {
        {"an empty name", {Item("gem", 1), Item("", 1)}, TxResultInvalidParameter},
        {"past the u64 range", {Item("gem", 1), Item("coin", std::numeric_limits<uint64_t>::max() - 7)},
         TxResultOverflow},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(store.add(1, r.items, inventory), r.result);
        EXPECT_TRUE(inventory.empty());
        ASSERT_TRUE(store.read(1, inventory));
        EXPECT_EQ(Amounts(inventory), before);
    }
    // Up to the u64 maximum itself is fine.
    EXPECT_EQ(store.add(1, {Item("coin", std::numeric_limits<uint64_t>::max() - 8)}, inventory), TxResultOk);
    EXPECT_EQ(inventory[0].amount, std::numeric_limits<uint64_t>::max());

    // Kept across opens.
    store.close();
    ASSERT_TRUE(store.open(temp.file("inventory.db"), error)) << error;
    ASSERT_TRUE(store.read(2, inventory));
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{odd, 3}}));
}

// A marker (amount 0, a count) is recorded once per user and name: a second
// one is refused whole, the items beside it included; a marker of count 0
// held, or held by another user, does not count.
TEST(GameServerInventoryStore, AMarkerIsRecordedOncePerUser)
{
    zztest::TempDir temp;
    InventoryStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("inventory.db"), error)) << error;
    std::vector<InventoryItem> inventory;
    ASSERT_EQ(store.add(1, {Item("promo", 0, 0)}, inventory), TxResultOk);
    EXPECT_EQ(store.add(1, {Item("coin", 2), Item("promo", 0, 1)}, inventory), TxResultOk);
    EXPECT_EQ(store.add(2, {Item("promo", 0, 1)}, inventory), TxResultOk);
    EXPECT_EQ(store.add(1, {Item("coin", 2), Item("promo", 0, 1)}, inventory), 36);
    EXPECT_EQ(store.add(1, {Item("promo", 0, 5)}, inventory, true), 36);
    store.settle(false);
    ASSERT_TRUE(store.read(1, inventory));
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"promo", 0}, {"coin", 2}}));
    EXPECT_EQ(inventory[0].first, 1u);
    // Items with an amount still add up under a held marker's name.
    EXPECT_EQ(store.add(1, {Item("promo", 3, 1)}, inventory), TxResultOk);
    EXPECT_EQ(Amounts(inventory), (Amounts_t{{"promo", 3}, {"coin", 2}}));
}

TEST(GameServerInventoryStore, AUserKeepsAtMostTheLimitOfDifferentItems)
{
    zztest::TempDir temp;
    InventoryStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("inventory.db"), error)) << error;
    std::vector<InventoryItem> items;
    for (size_t i = 0; i < InventoryStore::kMaxItemsPerUser; ++i)
        items.push_back(Item("item" + std::to_string(i), 1));
    std::vector<InventoryItem> inventory;
    ASSERT_EQ(store.add(5, items, inventory), TxResultOk);
    EXPECT_EQ(inventory.size(), InventoryStore::kMaxItemsPerUser);
    // The whole inventory still fits one reply.
    std::vector<InventoryItem> longest;
    for (size_t i = 0; i < InventoryStore::kMaxItemsPerUser; ++i)
        longest.push_back(Item(std::string(255, 'a'), ~uint64_t(0)));
    EXPECT_LE(encodeInventory(longest).size() + 20, kMaxFrameLength - kMaxPad);
    // A new name beyond the limit refuses the request; known names still add.
    EXPECT_EQ(store.add(5, {Item("item0", 1), Item("one more", 1)}, inventory), 30);
    ASSERT_TRUE(store.read(5, inventory));
    EXPECT_EQ(inventory.size(), InventoryStore::kMaxItemsPerUser);
    EXPECT_EQ(inventory[0].amount, 1u);
    EXPECT_EQ(store.add(5, {Item("item0", 1)}, inventory), TxResultOk);
    EXPECT_EQ(inventory[0].amount, 2u);
}

TEST(GameServerInventoryStore, RequestBodiesCutAtEveryLengthAreRefused)
{
    ByteWriter w;
    w.u8(1);
    w.u8(5);
    w.u8(2);
    for (const InventoryItem& item : {Item("coin", 5, 1, 2, 1), Item("gem", 7, 3, 4, 0)}) {
        w.s1(item.name);
        w.u64(item.amount);
        w.u32(item.first);
        w.u32(item.second);
        w.u8(item.flag);
        w.u8(0);
    }
    const std::string body = w.take();
    std::vector<InventoryItem> items;
    size_t used = 0;
    ASSERT_TRUE(decodeInventoryRequest(body, items, &used));
    EXPECT_EQ(used, body.size());
    EXPECT_EQ(Amounts(items), (Amounts_t{{"coin", 5}, {"gem", 7}}));
    EXPECT_EQ(encodeInventory(items).substr(1), body.substr(3));
    for (size_t n = 0; n < body.size(); ++n)
        EXPECT_FALSE(decodeInventoryRequest(body.substr(0, n), items)) << n;
    // Another version or command is not this service's request.
    for (const std::string& other : {std::string("\x02\x05\x00", 3), std::string("\x01\x06\x00", 3)})
        EXPECT_FALSE(decodeInventoryRequest(other, items));
    // Bytes after the items are not part of it (a complex request goes on).
    ASSERT_TRUE(decodeInventoryRequest(body + "rest", items, &used));
    EXPECT_EQ(used, body.size());
}

} // namespace
