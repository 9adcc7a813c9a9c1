/*
 * Exercises a hash map that grows by splitting one bucket at a time, and a small JSON reader and
 * writer, through their public calls. The map tests pin down exact bucket counts, chain order and
 * slot numbers, so a change to the hash, the load limit or the place where a new element is linked
 * shows up here even if lookups still work. The JSON tests compare whole output texts and token
 * counts in the same way. Helpers at the top make numbered keys, turn library strings into
 * std::string for comparison, and count live values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/JSON.h"

using PlatformLib::HashMap;

namespace {

using StringIntMap = HashMap<Qv::String, int>;
// Marks both the end of a bucket chain and a failed position lookup, so the chain walks below stop
// on it.
constexpr Qv::u32 kMapNone = StringIntMap::kNone;

Qv::String mapKey(int i)
{
    const std::string s = "key_" + std::to_string(i);
    return Qv::String(s.data(), static_cast<Qv::s32>(s.size()));
}

// Goes by the length and not by a terminator. A null string comes out as an empty one, so
// comparisons made through this helper can't tell the two apart.
std::string jsonText(const Qv::PureString& s)
{
    return s.length() > 0 ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// Keys whose hash lands in bucket 0 of a 32-bucket map, split by whether
// bit 5 sends them to bucket 32 at the first split.
void findBucketZeroKeys(std::vector<Qv::String>& stay, std::vector<Qv::String>& move, int each)
{
    // Runs until both lists are full, however unevenly the hashes fall. With 32 buckets the low
    // five bits pick the bucket; once bucket 32 exists, bit 5 decides between 0 and 32. A hash of
    // 64 stays in bucket 0, while 96 moves to bucket 32.
    for (int i = 0; static_cast<int>(stay.size()) < each || static_cast<int>(move.size()) < each; ++i) {
        Qv::String key = mapKey(i);
        const Qv::u32 h = PlatformLib::HashMapKeyTraits<Qv::String>::Hash(key);
        if ((h & 31) != 0)
            continue;
        if ((h & 32) == 0 && static_cast<int>(stay.size()) < each)
            stay.push_back(key);
        else if ((h & 32) != 0 && static_cast<int>(move.size()) < each)
            move.push_back(key);
    }
}

// Counts objects in existence: both constructors add one and the destructor takes one away.
// Assignment leaves the count alone because it neither creates nor destroys an object. Declaring
// the copy operations suppresses the implicit move ones, so moves are counted as copies.
struct CountedValue {
    static int live;
    CountedValue() { ++live; }
    CountedValue(const CountedValue&) { ++live; }
    CountedValue& operator=(const CountedValue&) = default;
    ~CountedValue() { --live; }
};
int CountedValue::live = 0;

} // namespace

TEST(PlatformHashMap, KeyHashes)
{
    // Jenkins' one-at-a-time hash.
    EXPECT_EQ(PlatformLib::OneAtATimeHash("a", 1), 0xca2e9442u);
    EXPECT_EQ(PlatformLib::OneAtATimeHash("The quick brown fox jumps over the lazy dog", 43), 0x519e91f5u);
    EXPECT_EQ(PlatformLib::HashMapKeyTraits<Qv::String>::Hash(Qv::String()), 0u);
    EXPECT_EQ(PlatformLib::HashMapKeyTraits<Qv::ConstString>::Hash(Qv::ConstString("a")), 0xca2e9442u);
    EXPECT_EQ(PlatformLib::HashMapKeyTraits<int>::Hash(-1), 0xFFFFFFFFu);
    // A 16-bit key is widened without its sign: -1 gives 0xFFFF here, where the int key above
    // gives 0xFFFFFFFF.
    EXPECT_EQ(PlatformLib::HashMapKeyTraits<Qv::s16>::Hash(-1), 0xFFFFu);
    EXPECT_EQ(PlatformLib::HashMapKeyTraits<Qv::u32>::Hash(77u), 77u);
    const Qv::u64 wide = 0x0102030405060708ull;
    EXPECT_EQ(PlatformLib::HashMapKeyTraits<Qv::u64>::Hash(wide), PlatformLib::OneAtATimeHash(&wide, 8));
    int target = 0;
    int* pointer = &target;
    // The bytes hashed are those of the pointer itself, not of the int it points to, so changing
    // the target leaves the key valid.
    EXPECT_EQ(PlatformLib::HashMapKeyTraits<int*>::Hash(pointer),
              PlatformLib::OneAtATimeHash(&pointer, static_cast<Qv::s32>(sizeof(pointer))));
    // Null and empty strings are the same key.
    EXPECT_TRUE(PlatformLib::HashMapStringKeyTraits::Equal(Qv::PureString(), Qv::PureString("", 0)));
    EXPECT_FALSE(PlatformLib::HashMapStringKeyTraits::Equal(Qv::PureString("ab"), Qv::PureString("aB")));
}

TEST(PlatformHashMap, InitLevels)
{
    // The level is the exponent of the smallest power of two that holds the expected count, with 5
    // as the floor: 33 needs 64 buckets, hence 6, and 1000 needs 1024, hence 10.
    const struct {
        Qv::u32 expected;
        int level;
    } cases[] = {{0, 5}, {1, 5}, {20, 5}, {32, 5}, {33, 6}, {64, 6}, {1000, 10}};
    for (const auto& c : cases) {
        StringIntMap map;
        map.Init(c.expected);
        EXPECT_EQ(map.GetLevel(), c.level) << c.expected;
        EXPECT_EQ(map.GetBucketCount(), 1u << c.level);
        EXPECT_EQ(map.GetIndexCapacity(), 1u << c.level);
        EXPECT_EQ(map.GetCapacity(), 1u << c.level);
        EXPECT_EQ(map.GetCount(), 0u);
    }
    // A second Init starts afresh (nothing leaks).
    StringIntMap map(8);
    map[mapKey(1)] = 1;
    map.Init(8);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_FALSE(map.Contains(mapKey(1)));
}

TEST(PlatformHashMap, TwentySixthInsertSplitsBucketZeroIntoBucket32)
{
    std::vector<Qv::String> stay;
    std::vector<Qv::String> move;
    findBucketZeroKeys(stay, move, 2);
    StringIntMap map(32);
    int value = 0;
    // Stay and move keys alternate so that the split has to unpick an interleaved chain. The
    // values run 0 to 3 in this order, which is why move[1] is later found with 3.
    for (const Qv::String& key : {stay[0], move[0], stay[1], move[1]})
        map.InsertElement(key) = value++;
    // Fill up to 25 elements with keys of other buckets.
    for (int i = 100000; map.GetCount() < 25; ++i) {
        // Keeping fillers out of bucket 0 leaves exactly the four chosen keys in its chain, so the
        // order checked after the split is known.
        const Qv::String key = mapKey(i);
        if ((PlatformLib::HashMapKeyTraits<Qv::String>::Hash(key) & 31) != 0)
            map.InsertElement(key) = value++;
    }
    EXPECT_EQ(map.GetBucketCount(), 32u);
    Qv::String last;
    for (int i = 200000; last.isNull(); ++i) {
        // The same filter keeps the triggering key out of bucket 32 too, since that bucket takes
        // hashes whose low five bits are zero.
        if ((PlatformLib::HashMapKeyTraits<Qv::String>::Hash(mapKey(i)) & 31) != 0)
            last = mapKey(i);
    }
    map.InsertElement(last) = value++;
    EXPECT_EQ(map.GetBucketCount(), 33u);
    EXPECT_EQ(map.GetLevel(), 6);
    EXPECT_EQ(map.GetIndexCapacity(), 64u);

    // Bucket 32 holds the moved keys, in reversed order; bucket 0 the others.
    std::vector<std::string> bucket32;
    for (Qv::u32 slot = map.GetBucketHead(32); slot != kMapNone; slot = map.GetNextAt(slot))
        bucket32.push_back(jsonText(map.GetKeyAt(slot)));
    // New elements go to the head, so bucket 0 read move[1], stay[1], move[0], stay[0] before the
    // split. Walking it from the head and pushing each moved key onto the head of bucket 32 turns
    // their order round; the keys that stay keep theirs.
    EXPECT_EQ(bucket32, (std::vector<std::string>{jsonText(move[0]), jsonText(move[1])}));
    std::vector<std::string> bucket0;
    for (Qv::u32 slot = map.GetBucketHead(0); slot != kMapNone; slot = map.GetNextAt(slot))
        bucket0.push_back(jsonText(map.GetKeyAt(slot)));
    EXPECT_EQ(bucket0, (std::vector<std::string>{jsonText(stay[1]), jsonText(stay[0])}));
    EXPECT_EQ(map.FindBlock(move[0]), 32u);
    int found = -1;
    EXPECT_TRUE(map.Find(move[1], found));
    EXPECT_EQ(found, 3);
}

TEST(PlatformHashMap, DuplicatesAndSlotReuse)
{
    StringIntMap map(32);
    const Qv::String key("dup");
    map.InsertElement(key) = 1;
    const Qv::u32 firstSlot = map.FindPosition(key);
    // InsertElement does not look for an existing key. The second element sits ahead of the first
    // in the chain, so lookups and removal meet the newer one, and removing it brings the older
    // one back into view.
    map.InsertElement(key) = 2;
    EXPECT_EQ(map.GetCount(), 2u);
    const Qv::u32 secondSlot = map.FindPosition(key);
    EXPECT_NE(secondSlot, firstSlot);
    EXPECT_EQ(map.GetValueAt(secondSlot), 2);

    int removed = 0;
    EXPECT_TRUE(map.Remove(key, removed));
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(map.FindPosition(key), firstSlot);
    EXPECT_EQ(map.GetCount(), 1u);

    // The removed slot is the one the next insertion takes.
    map.InsertElement(Qv::String("other")) = 3;
    EXPECT_EQ(map.FindPosition(Qv::String("other")), secondSlot);
    EXPECT_EQ(map.GetUsedSlots(), 2u);

    EXPECT_FALSE(map.Remove(Qv::String("absent")));
    EXPECT_EQ(map.FindPosition(Qv::String("absent")), kMapNone);
    // The out parameter keeps its old value when the key is not found, so callers can preload a
    // fallback.
    int out = 7;
    EXPECT_FALSE(map.Find(Qv::String("absent"), out));
    EXPECT_EQ(out, 7);

    // operator[] adds once, then finds.
    map[Qv::String("counter")] += 1;
    map[Qv::String("counter")] += 1;
    EXPECT_EQ(map[Qv::String("counter")], 2);
    // The three are the remaining "dup", "other" and a single "counter".
    EXPECT_EQ(map.GetCount(), 3u);

    // A map that was never initialised finds nothing and starts on insert.
    StringIntMap lazy;
    EXPECT_FALSE(lazy.Contains(key));
    EXPECT_FALSE(lazy.Remove(key));
    lazy[key] = 5;
    EXPECT_EQ(lazy.GetBucketCount(), 32u);
}

TEST(PlatformHashMap, HundredThousandStringKeys)
{
    constexpr int kKeys = 100000;
    StringIntMap map(32);
    Qv::u32 maxBucketsPerInsert = 0;
    for (int i = 0; i < kKeys; ++i) {
        const Qv::u32 before = map.GetBucketCount();
        map.InsertElement(mapKey(i)) = i;
        // A load of 0.8 needs 1.25 buckets per element, so one split per insertion can't keep up:
        // now and then an insertion has to make two.
        maxBucketsPerInsert = std::max(maxBucketsPerInsert, map.GetBucketCount() - before);
    }
    EXPECT_EQ(map.GetCount(), static_cast<Qv::u32>(kKeys));
    // Growth is a split or two per insertion, and the load stays at most 0.8.
    EXPECT_LE(maxBucketsPerInsert, 2u);
    EXPECT_GE(map.GetBucketCount() * 0.8, static_cast<double>(map.GetUsedSlots()));

    for (int i = 0; i < kKeys; ++i) {
        int value = -1;
        ASSERT_TRUE(map.Find(mapKey(i), value)) << i;
        ASSERT_EQ(value, i);
    }
    EXPECT_FALSE(map.Contains(Qv::String("key_100000")));

    // The iterator visits each element once.
    std::set<int> seen;
    // The iterator starts before the first element, so Next must succeed before a value is read.
    for (StringIntMap::Iterator it(map); it.Next();)
        seen.insert(it.GetValue());
    EXPECT_EQ(seen.size(), static_cast<size_t>(kKeys));

    for (int i = 0; i < kKeys; i += 2)
        ASSERT_TRUE(map.Remove(mapKey(i))) << i;
    EXPECT_EQ(map.GetCount(), static_cast<Qv::u32>(kKeys / 2));
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(map.Contains(mapKey(i)), i % 2 == 1) << i;

    // Freed slots are reused before the array grows.
    const Qv::u32 used = map.GetUsedSlots();
    // These 50000 keys start at 100000 and so match no remaining key; they fill exactly the 50000
    // slots freed above, leaving the used-slot mark where it was.
    for (int i = 0; i < kKeys / 2; ++i)
        map.InsertElement(mapKey(kKeys + i)) = i;
    EXPECT_EQ(map.GetUsedSlots(), used);

    for (int i = 1; i < kKeys; i += 2)
        ASSERT_TRUE(map.Remove(mapKey(i)));
    for (int i = 0; i < kKeys / 2; ++i)
        ASSERT_TRUE(map.Remove(mapKey(kKeys + i)));
    EXPECT_EQ(map.GetCount(), 0u);
    StringIntMap::Iterator empty(map);
    EXPECT_FALSE(empty.Next());
}

TEST(PlatformHashMap, CopyUnionDefaultsAndValueLifetimes)
{
    HashMap<int, int> a(32);
    for (int i = 0; i < 100; ++i)
        a.InsertElement(i) = i * 10;
    HashMap<int, int> copy(a);
    a.Remove(5);
    // Key 6 is already present, so this overwrites it. With 5 removed, a holds 99 elements, the
    // figure used in the union below.
    a[6] = -1;
    int v = 0;
    EXPECT_TRUE(copy.Find(5, v));
    EXPECT_EQ(v, 50);
    EXPECT_EQ(copy[6], 60);
    EXPECT_EQ(copy.GetCount(), 100u);

    HashMap<int, int> b(32);
    b.InsertElement(6) = 600;
    b.InsertElement(1000) = 1;
    // Union adds elements without matching keys, so key 6 is now listed twice and the count is the
    // plain sum, 101. Joining the map with itself must take in just the elements present at the
    // start, giving 202, and not follow its own additions.
    b.Union(a);
    EXPECT_EQ(b.GetCount(), 2u + 99u);
    b.Union(b);
    EXPECT_EQ(b.GetCount(), 2u * 101u);

    HashMap<Qv::u64, int> withDefault(32);
    withDefault.SetDefaultValue(-7);
    EXPECT_EQ(withDefault.InsertElement(1ull << 40), -7);
    // Reading an absent key through operator[] adds it with the default value, just as
    // InsertElement does.
    EXPECT_EQ(withDefault[3], -7);

    HashMap<const void*, int> byPointer;
    const int anchor[2] = {};
    byPointer[&anchor[0]] = 1;
    byPointer[&anchor[1]] = 2;
    EXPECT_EQ(byPointer[&anchor[1]], 2);

    // Values and keys are destroyed with their elements and the map.
    CountedValue::live = 0;
    {
        HashMap<Qv::String, CountedValue> values(32);
        for (int i = 0; i < 200; ++i)
            values.InsertElement(mapKey(i));
        // The extra 1 is an object the map holds besides its elements. A copied map has its own,
        // hence 2 * 199 + 2 = 400 further down.
        EXPECT_EQ(CountedValue::live, 200 + 1);
        values.Remove(mapKey(3));
        EXPECT_EQ(CountedValue::live, 199 + 1);
        HashMap<Qv::String, CountedValue> second(values);
        EXPECT_EQ(CountedValue::live, 2 * 199 + 2);
    }
    EXPECT_EQ(CountedValue::live, 0);

    // Owned pointer values.
    HashMap<int, std::string*> owned(32);
    for (int i = 0; i < 40; ++i)
        owned.InsertElement(i) = new std::string(std::to_string(i));
    owned.DeleteAll();
    EXPECT_EQ(owned.GetCount(), 0u);
    // Forty elements need at least 50 buckets at a load of 0.8, so 32 here shows that the index
    // went back to its starting size.
    EXPECT_EQ(owned.GetBucketCount(), 32u);
}

TEST(PlatformJSON, FlatObjectsNestedObjectsAndArrays)
{
    const char text[] = "{\"a\":\"1\",\"b\":{\"c\":\"2\"},\"a\":\"3\"}";
    PlatformLib::JSON json;
    int position = 0;
    json.Tokenize(Qv::PureString(text));
    // A quoted string is one token, and each brace, colon and comma is one as well: 5 up to the
    // first comma, 8 more through the second, then 4 to the end.
    EXPECT_EQ(json.GetTokens().getCount(), 17);
    EXPECT_TRUE(json.ParseObject(position));
    // The first "a" wins: the later "3" neither replaces it nor adds a pair. Nested members land
    // in the same flat map, where "b" keeps just its opening brace as its value, so the pairs are
    // a, b and c.
    EXPECT_EQ(jsonText(json.GetValue("a")), "1");
    EXPECT_EQ(jsonText(json.GetValue("b")), "{");
    EXPECT_EQ(jsonText(json.GetValue("c")), "2");
    EXPECT_EQ(json.GetValues().GetCount(), 3u);
    // Comparing addresses and not text shows that a missing key gives back the shared empty string
    // itself.
    EXPECT_EQ(json.GetValue("missing").chars(), PlatformLib::JSON::m_Empty.chars());

    PlatformLib::JSON array;
    // Arrays are not parsed, so the call fails, yet the pair read before the failure stays
    // available. A false result therefore doesn't mean an empty map.
    EXPECT_FALSE(array.Parse(Qv::PureString("{\"a\": [1, 2]}")));
    EXPECT_EQ(jsonText(array.GetValue("a")), "[");

    // Buffers; numbers and literals as text; blanks and backslashes.
    const char download[] = "{\n  \"status\" : 0,\r\n\t\"size\": 1024, \"ok\": true,\"path\":\"a\\b\", \"n\": null }";
    PlatformLib::JSON fromBuffer(PlatformLib::DataBuffer::Copy(download, static_cast<int>(std::strlen(download))));
    EXPECT_EQ(jsonText(fromBuffer.GetValue("status")), "0");
    EXPECT_EQ(jsonText(fromBuffer.GetValue("size")), "1024");
    EXPECT_EQ(jsonText(fromBuffer.GetValue("ok")), "true");
    // The text holds a single backslash before the b, and it comes through as it stands: the
    // reader does not decode escapes.
    EXPECT_EQ(jsonText(fromBuffer.GetValue("path")), "a\\b");
    EXPECT_EQ(jsonText(fromBuffer.GetValue("n")), "null");

    // Not objects.
    PlatformLib::JSON bad;
    EXPECT_FALSE(bad.Parse(Qv::PureString("")));
    EXPECT_FALSE(bad.Parse(Qv::PureString("{")));
    EXPECT_FALSE(bad.Parse(Qv::PureString("{\"a\":")));
    // Here the colon between key and value is missing; the cases above lack the object itself, its
    // closing brace and a value.
    EXPECT_FALSE(bad.Parse(Qv::PureString("{\"a\" \"b\"}")));
    EXPECT_TRUE(bad.Parse(Qv::PureString("{}")));
    EXPECT_FALSE(bad.Parse(PlatformLib::PPtr<PlatformLib::DataBuffer>()));
    // A later parse replaces the earlier pairs.
    EXPECT_TRUE(bad.Parse(Qv::PureString("{\"x\":\"1\"}")));
    EXPECT_TRUE(bad.Parse(Qv::PureString("{\"y\":\"2\"}")));
    EXPECT_TRUE(bad.GetValue("x").isEmpty());
}

TEST(PlatformJSONBuilder, ExampleBytesEscapingAndOverflow)
{
    PlatformLib::JSONBuilder builder;
    const int one = 1;
    const Qv::PureString two("2");
    builder.AddValue("a", one);
    builder.AddValue("b", two);
    EXPECT_EQ(jsonText(builder.GetData()), "{\n\t\"a\":\"1\",\n\t\"b\":\"2\"\n}");
    // The terminator lies just past the reported length and is not counted in it.
    EXPECT_EQ(builder.GetData().chars()[builder.GetData().length()], '\0');

    // A later entry reopens the text.
    builder.AddValue("c", Qv::PureString("3"));
    EXPECT_EQ(jsonText(builder.GetData()), "{\n\t\"a\":\"1\",\n\t\"b\":\"2\",\n\t\"c\":\"3\"\n}");

    PlatformLib::JSONBuilder escaped;
    const char hostile[] = "bad\",\"admin\":\"1\\\n\x01";
    escaped.AddValue("k\"", Qv::PureString(hostile));
    EXPECT_EQ(jsonText(escaped.GetData()), "{\n\t\"k\\\"\":\"bad\\\",\\\"admin\\\":\\\"1\\\\\\n\\u0001\"\n}");

    PlatformLib::JSONBuilder empty;
    EXPECT_EQ(jsonText(empty.GetData()), "{\n}");

    // Entries that do not fit are left out whole; the text never overruns.
    PlatformLib::JSONBuilder full;
    const std::string chunk(1000, 'v');
    const Qv::PureString value(chunk.data(), 1000);
    int added = 0;
    for (int i = 0; i < 10; ++i)
        added += full.AddValue("key", value) ? 1 : 0;
    // An entry takes 1010 characters plus a comma between entries, so four make 4046 with the
    // braces, and a fifth would need 5057.
    EXPECT_EQ(added, 4);
    EXPECT_EQ(full.GetCount(), 4);
    const Qv::PureString data = full.GetData();
    EXPECT_LT(data.length(), PlatformLib::JSONBuilder::kCapacity);
    // The text ends in a complete entry and the closing brace, so the six refused entries left no
    // partial output behind.
    EXPECT_EQ(jsonText(data).substr(static_cast<size_t>(data.length()) - 4), "v\"\n}");
    // A refusal is not final: a shorter entry can still use the room that is left.
    EXPECT_TRUE(full.AddValue("k", Qv::PureString("small")));
    EXPECT_EQ(full.GetCount(), 5);
}
