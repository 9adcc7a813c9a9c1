// The operator settings store: typed values, the layout-hashed blob and its
// handling of foreign, legacy and damaged blobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRPermanentStorage.h"
#include "CFrond/Common/FRStringPool.h"
#include "support/logic/logicsupport.h"

namespace {

// Narrows each two-byte unit to one char, so the result is right only for ASCII texts such as the
// ones compared here.
std::string psText(const FRUcs2& text)
{
    std::string out;
    for (unsigned k = 0; k < text.GetLength(); ++k)
        out += static_cast<char>(text.GetText()[k]);
    return out;
}

// Hashes the characters without the terminating zero. The call adds to what the hash already
// holds, so the same texts must be added in the same order to reach the same digest.
void psAddHash(FRHash& hash, const char* text)
{
    hash.Add(text, static_cast<int>(std::strlen(text)));
}

// "settings" with two integers and "booking" with one float, layout hashes
// named after the value counts.
void psDefine(PermanentStorage& store, int settingsCount = 2)
{
    PermanentStorageGroup* settings = store.GetSettings(FRStr::Ref("settings"));
    settings->Grow(settingsCount);
    // The count is part of the hashed text, so psDefine(store, 3) gives another layout than
    // psDefine(store, 2). The blob tests rely on this to make stores that do not match.
    const std::string layout = "settings:" + std::to_string(settingsCount);
    psAddHash(settings->hash, layout.c_str());
    psAddHash(settings->legacyHash, ("legacy-" + layout).c_str());
    PermanentStorageGroup* booking = store.GetSettings(FRStr::Ref("booking"));
    // The one value starts as float zero. The damage test counts on that 0.0 to see that a refused
    // blob left the group alone.
    booking->Grow(1);
    (*booking)[0] = BookingValue::Float(0.0f);
    psAddHash(booking->hash, "booking:1");
    psAddHash(booking->legacyHash, "legacy-booking:1");
}

std::string psHex(const FRHash& hash)
{
    return zztest::hexBytes(hash.GetDigest(), FRHash::kDigestBytes);
}

// Pins the stored format byte by byte. A record is a type byte and its payload: 01 with four bytes
// for a float, 00 with eight bytes for an integer, low byte first. A change that breaks this
// comparison also makes blobs that are already stored unreadable.
TEST(PermanentStorageTest, SavesTheGoldenBlobAndLoadsItBack)
{
    PermanentStorage store;
    psDefine(store);
    (*store.GetSettings(FRStr::Ref("settings")))[0] = BookingValue::Int(3);
    (*store.GetSettings(FRStr::Ref("settings")))[1] = BookingValue::Int(-1);
    (*store.GetSettings(FRStr::Ref("booking")))[0] = BookingValue::Float(1.5f);

    // The expected layout hash: the group digests in name order.
    FRHash bookingHash;
    psAddHash(bookingHash, "booking:1");
    FRHash settingsHash;
    psAddHash(settingsHash, "settings:2");
    FRHash layout;
    // The 32 raw digest bytes go in, not their hex text. Booking comes before settings although
    // psDefine asks for settings first, so the order of the calls does not matter but the names
    // do.
    layout.Add(reinterpret_cast<const char*>(bookingHash.GetDigest()), 32);
    layout.Add(reinterpret_cast<const char*>(settingsHash.GetDigest()), 32);
    EXPECT_EQ(psHex(store.GetHash()), psHex(layout));

    RCOReference<DataBuffer> buffer;
    // The reference is still empty here, so Save has to supply the buffer itself; the capacity
    // checked below is the one it picks.
    ASSERT_TRUE(store.Save(44, buffer));
    ASSERT_NE(buffer.Get(), nullptr);
    EXPECT_EQ(buffer->GetCapacity(), 65536u);
    EXPECT_TRUE(buffer->IsFilled());
    // Two version bytes, 32 digest bytes, one float record of 5 and two integer records of 9: 2 +
    // 32 + 5 + 18 = 57.
    ASSERT_EQ(buffer->GetSize(), 57u);
    // 44 is 0x2c, written as 2c 00. Float 1.5 is 0x3fc00000 and appears as 00 00 c0 3f; integer -1
    // fills its eight bytes with ff.
    const std::string expected = "2c 00 " + psHex(layout) +
                                 " 01 00 00 c0 3f"
                                 " 00 03 00 00 00 00 00 00 00"
                                 " 00 ff ff ff ff ff ff ff ff";
    EXPECT_EQ(zztest::hexBytes(buffer, 57), zztest::hexBytes(zztest::bufferFromHex(expected), 57));

    PermanentStorage other;
    // The blob holds no group names or value counts, only the layout hash, so the reading store
    // must be defined the same way before Load can place the records.
    psDefine(other);
    ASSERT_EQ(other.Load(buffer), PermanentStorage::kLoaded);
    EXPECT_EQ((*other.GetSettings(FRStr::Ref("settings")))[0].AsInt(), 3);
    EXPECT_EQ((*other.GetSettings(FRStr::Ref("settings")))[1].AsInt(), -1);
    // AsFloat also converts other types, so the type is checked on its own to show that the record
    // came back as a float.
    EXPECT_EQ((*other.GetSettings(FRStr::Ref("booking")))[0].type, BookingValue::kFloat);
    EXPECT_EQ((*other.GetSettings(FRStr::Ref("booking")))[0].AsFloat(), 1.5f);
}

TEST(PermanentStorageTest, IgnoresABlobOfAnotherLayout)
{
    PermanentStorage store;
    psDefine(store);
    (*store.GetSettings(FRStr::Ref("settings")))[0] = BookingValue::Int(9);
    RCOReference<DataBuffer> buffer;
    ASSERT_TRUE(store.Save(44, buffer));

    PermanentStorage wider;
    psDefine(wider, 3);
    // 100, 101 and 102 differ from the stored 9, so even one value taken from the foreign blob
    // would show.
    for (int k = 0; k < 3; ++k)
        (*wider.GetSettings(FRStr::Ref("settings")))[k] = BookingValue::Int(100 + k);
    EXPECT_EQ(wider.Load(buffer), PermanentStorage::kLoadOtherLayout);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ((*wider.GetSettings(FRStr::Ref("settings")))[k].AsInt(), 100 + k);
}

// A logic file cut short binds fewer values: its layout is another one, and
// the stored blob (the player's audits and adjustments) is never written over
// with the shorter one; a blob of the current layout or a damaged one is.
TEST(PermanentStorageTest, AStoredBlobOfAnotherLayoutIsNeverWrittenOver)
{
    PermanentStorage whole;
    psDefine(whole, 3);
    (*whole.GetSettings(FRStr::Ref("settings")))[2] = BookingValue::Int(77);
    RCOReference<DataBuffer> stored;
    ASSERT_TRUE(whole.Save(44, stored));

    PermanentStorage cut;
    psDefine(cut, 1);
    ASSERT_EQ(cut.Load(stored), PermanentStorage::kLoadOtherLayout);
    EXPECT_TRUE(cut.KeepsStoredBlob());
    RCOReference<DataBuffer> next;
    // The refusal comes from the Load before it, not from the values or the room. The check after
    // it accepts either no buffer or one that is not marked filled.
    EXPECT_FALSE(cut.Save(44, next));
    EXPECT_TRUE(!next.Get() || !next->IsFilled());

    // A blob of its own layout (or none, or a damaged one) is replaced as ever.
    RCOReference<DataBuffer> own;
    PermanentStorage same;
    // One settings value as in cut, so both stores have the same layout hash and cut can load this
    // blob.
    psDefine(same, 1);
    ASSERT_TRUE(same.Save(44, own));
    ASSERT_EQ(cut.Load(own), PermanentStorage::kLoaded);
    EXPECT_FALSE(cut.KeepsStoredBlob());
    EXPECT_TRUE(cut.Save(44, next));
    // Two bytes hold a version but no digest, which counts as damaged and not as another layout.
    // The store therefore does not hold on to the blob, and the next Save goes through.
    ASSERT_EQ(cut.Load(zztest::bufferFromHex("2c 00")), PermanentStorage::kLoadDamaged);
    EXPECT_FALSE(cut.KeepsStoredBlob());
    RCOReference<DataBuffer> again;
    EXPECT_TRUE(cut.Save(44, again));
}

TEST(PermanentStorageTest, AcceptsALegacyBlobWithoutVersion)
{
    PermanentStorage store;
    psDefine(store);
    // The legacy form starts with the legacy digest, with no version before it. Its records look
    // like the current ones: 00 00 20 40 is 0x40200000, or 2.5, and a text is type 02, a count of
    // units, then two bytes for each unit.
    const std::string legacy = psHex(store.GetLegacyHash()) +
                               " 01 00 00 20 40"              // booking: 2.5
                               " 00 07 00 00 00 00 00 00 00"  // settings: 7
                               " 02 02 68 00 69 00";          // settings: "hi"
    ASSERT_EQ(store.Load(zztest::bufferFromHex(legacy)), PermanentStorage::kLoaded);
    EXPECT_EQ((*store.GetSettings(FRStr::Ref("booking")))[0].AsFloat(), 2.5f);
    EXPECT_EQ((*store.GetSettings(FRStr::Ref("settings")))[0].AsInt(), 7);
    // The type comes from the record and not from the definition, so a settings value can come
    // back as a text beside an integer.
    EXPECT_EQ(psText((*store.GetSettings(FRStr::Ref("settings")))[1].AsStr()), "hi");

    // A versioned blob below 27 carries the legacy hash after its version.
    PermanentStorage old;
    psDefine(old);
    // 1a 00 is version 26, just below the limit of 27. The digest after it is still the legacy
    // one, so the version decides which of the two hashes the blob must match.
    ASSERT_EQ(old.Load(zztest::bufferFromHex("1a 00 " + legacy)), PermanentStorage::kLoaded);
    EXPECT_EQ((*old.GetSettings(FRStr::Ref("settings")))[0].AsInt(), 7);
}

TEST(PermanentStorageTest, ADamagedBlobChangesNothing)
{
    PermanentStorage store;
    psDefine(store);
    const std::string head = "2c 00 " + psHex(store.GetHash());
    // booking 1.0, settings 5 and 6, whole.
    const std::string whole = " 01 00 00 80 3f 00 05 00 00 00 00 00 00 00 00 06 00 00 00 00 00 00 00";
    // A row gives only the blob and the result; the values expected afterwards follow from the
    // result, the new ones on kLoaded and the old ones otherwise.
    struct Case {
        std::string blob;
        PermanentStorage::LoadResult result;
    } cases[] = {
        {head + whole, PermanentStorage::kLoaded},
        // An unknown type byte.
        {head + " 01 00 00 80 3f 07 00 05 00 00 00 00 00 00 00", PermanentStorage::kLoadDamaged},
        // Cut inside the float, inside a text, after the last whole record,
        // and only the header.
        {head + " 01 00 00", PermanentStorage::kLoadDamaged},
        {head + " 01 00 00 80 3f 02 05 41 00", PermanentStorage::kLoadDamaged},
        {head + " 01 00 00 80 3f 00 05 00 00 00 00 00 00 00", PermanentStorage::kLoadDamaged},
        {head, PermanentStorage::kLoadDamaged},
        // Shorter than its own header.
        {"2c", PermanentStorage::kLoadDamaged},
        {"2c 00 " + psHex(FRHash()) + whole, PermanentStorage::kLoadOtherLayout},
    };
    for (const Case& c : cases) {
        // A fresh store for each row keeps one row's outcome from hiding another's. 11 and 12
        // stand for the old settings and differ from the 5 and 6 in the blobs.
        PermanentStorage target;
        psDefine(target);
        (*target.GetSettings(FRStr::Ref("settings")))[0] = BookingValue::Int(11);
        (*target.GetSettings(FRStr::Ref("settings")))[1] = BookingValue::Int(12);
        EXPECT_EQ(target.Load(zztest::bufferFromHex(c.blob)), c.result) << c.blob;
        const bool loaded = c.result == PermanentStorage::kLoaded;
        // In several damaged rows the booking record is whole and stands before the damage. That
        // it still reads 0.0 shows that Load applies nothing until the entire blob has been
        // parsed.
        EXPECT_EQ((*target.GetSettings(FRStr::Ref("booking")))[0].AsFloat(), loaded ? 1.0f : 0.0f) << c.blob;
        EXPECT_EQ((*target.GetSettings(FRStr::Ref("settings")))[0].AsInt(), loaded ? 5 : 11) << c.blob;
        EXPECT_EQ((*target.GetSettings(FRStr::Ref("settings")))[1].AsInt(), loaded ? 6 : 12) << c.blob;
    }
    PermanentStorage none;
    // An empty reference means there is nothing stored, which is reported apart from damage.
    EXPECT_EQ(none.Load(RCOReference<DataBuffer>()), PermanentStorage::kLoadNone);
}

TEST(PermanentStorageTest, SaveReportsABlobThatDoesNotFit)
{
    PermanentStorage store;
    psDefine(store);
    // The header takes 34 of the 40 bytes and the booking float 5 more. The one byte left cannot
    // hold two settings records, so Save must fail part of the way through.
    RCOReference<DataBuffer> buffer(new DataBuffer(40));
    EXPECT_FALSE(store.Save(44, buffer));
    EXPECT_FALSE(buffer->IsFilled());
}

TEST(PermanentStorageTest, LongTextsAreCutTo255Units)
{
    PermanentStorage store;
    PermanentStorageGroup* group = store.GetSettings(FRStr::Ref("perm_booking"));
    // No text is added to this group's hash in either store, so the two layouts match without
    // psDefine.
    group->Grow(2);
    (*group)[0] = BookingValue::Str(std::string(300, 'x').c_str());
    (*group)[1] = BookingValue::Int(5);
    RCOReference<DataBuffer> buffer;
    ASSERT_TRUE(store.Save(44, buffer));
    // Version, digest, type and length byte, 255 units of two bytes, then the integer record: 555
    // bytes in all.
    EXPECT_EQ(buffer->GetSize(), 2u + 32u + 2u + 510u + 9u);
    PermanentStorage other;
    other.GetSettings(FRStr::Ref("perm_booking"))->Grow(2);
    ASSERT_EQ(other.Load(buffer), PermanentStorage::kLoaded);
    EXPECT_EQ((*other.GetSettings(FRStr::Ref("perm_booking")))[0].str.GetLength(), 255u);
    // The integer behind the text shows that the length byte agrees with the units written. A
    // length of 300 squeezed into one byte would be 44, and reading would go on in the middle of
    // the text.
    EXPECT_EQ((*other.GetSettings(FRStr::Ref("perm_booking")))[1].AsInt(), 5);
}

TEST(BookingValueTest, ComparesConvertsAndAdds)
{
    const BookingValue two = BookingValue::Int(2);
    // Two numbers compare by value, but as soon as one side is a text both compare as texts. So 2
    // equals "2" and not "2.0", and "10" is less than 9 because '1' sorts before '9'.
    EXPECT_TRUE(BookingValue::Equal(two, BookingValue::Float(2.0f)));
    EXPECT_TRUE(BookingValue::Equal(two, BookingValue::Str("2")));
    EXPECT_FALSE(BookingValue::Equal(two, BookingValue::Str("2.0")));
    EXPECT_TRUE(BookingValue::Less(BookingValue::Str("10"), BookingValue::Int(9)));
    EXPECT_TRUE(BookingValue::Less(BookingValue::Str("ab"), BookingValue::Str("abc")));
    EXPECT_FALSE(BookingValue::Less(BookingValue::Int(3), BookingValue::Float(2.5f)));

    // The wider type wins in a sum: integer with float gives a float, two integers stay an
    // integer, and a text with a number is joined to it.
    const BookingValue sum = BookingValue::Int(1) + BookingValue::Float(0.5f);
    EXPECT_EQ(sum.type, BookingValue::kFloat);
    EXPECT_EQ(sum.f, 1.5f);
    const BookingValue isum = BookingValue::Int(1) + BookingValue::Int(4);
    EXPECT_EQ(isum.type, BookingValue::kInteger);
    EXPECT_EQ(isum.i, 5);
    const BookingValue text = BookingValue::Str("ab") + BookingValue::Int(3);
    EXPECT_EQ(text.type, BookingValue::kString);
    EXPECT_EQ(psText(text.str), "ab3");

    // Halves round upwards and not away from zero: 2.5 gives 3, but -2.5 gives -2.
    EXPECT_EQ(BookingValue::Float(2.5f).AsInt(), 3);
    EXPECT_EQ(BookingValue::Float(-2.5f).AsInt(), -2);
    EXPECT_EQ(BookingValue::Str("-17").AsInt(), -17);
    EXPECT_EQ(BookingValue::Str("0.25").AsFloat(), 0.25f);
    // Texts from profile data that are not numbers give 0.
    EXPECT_EQ(BookingValue::Str("abc").AsInt(), 0);
    EXPECT_EQ(BookingValue::Str("").AsFloat(), 0.0f);
    // The number would fit the 64-bit result but is beyond 32 bits. Such a text gives 0 and is not
    // clamped, unlike the floats in the saturation test.
    EXPECT_EQ(BookingValue::Str("99999999999").AsInt(), 0);
    EXPECT_EQ(psText(BookingValue::Int(-12).AsStr()), "-12");
}

TEST(BookingValueTest, ConvertsAndAddsWithSaturation)
{
    const Qv::s64 kMax = INT64_MAX;
    const Qv::s64 kMin = INT64_MIN;
    // A plain cast of NaN or of a float outside the 64-bit range is undefined in C++, so these
    // must be caught first. The limit is about 9.22e18, which 9.3e18 just passes.
    struct {
        float stored;
        Qv::s64 expected;
    } conversions[] = {
        {std::nanf(""), 0}, {1e30f, kMax}, {-1e30f, kMin}, {9.3e18f, kMax}, {-9.3e18f, kMin},
        {INFINITY, kMax}, {-INFINITY, kMin}, {2.5f, 3}, {-2.5f, -2},
    };
    for (const auto& c : conversions)
        EXPECT_EQ(BookingValue::Float(c.stored).AsInt(), c.expected) << c.stored;

    // Only operands of the same sign can overflow, and they stop at the nearer limit. The largest
    // and the smallest value together give an exact -1.
    struct {
        Qv::s64 a, b, sum;
    } sums[] = {
        {kMax, 1, kMax}, {kMax, kMax, kMax}, {kMin, -1, kMin}, {kMin, kMin, kMin}, {kMax, kMin, -1}, {-5, 3, -2},
    };
    for (const auto& c : sums) {
        const BookingValue sum = BookingValue::Int(c.a) + BookingValue::Int(c.b);
        EXPECT_EQ(sum.type, BookingValue::kInteger);
        EXPECT_EQ(sum.i, c.sum) << c.a << " + " << c.b;
    }
}

TEST(BookingValueTest, ConcatenationReturnsEveryPoolBuffer)
{
    // The count is compared with itself and not with zero, since other live strings may hold
    // buffers. One buffer lost in each round would leave it 1000 higher.
    const Qv::s32 before = FRStringPool::Get()->GetLiveCount();
    for (int k = 0; k < 1000; ++k) {
        const BookingValue text = BookingValue::Str("ab") + BookingValue::Int(k);
        ASSERT_EQ(psText(text.str), "ab" + std::to_string(k));
    }
    EXPECT_EQ(FRStringPool::Get()->GetLiveCount(), before);
}

TEST(BookingValueTest, ProviderPrintsParsesAndOrders)
{
    FRBookingValuePVP pvp;
    EXPECT_EQ(std::string(pvp.GetSignature().GetText()), "BookingValue");
    // Parsing keeps the text as it is: "12" becomes a string value and not the integer 12.
    const BookingValue parsed = pvp.ParseValue(nullptr, "12");
    EXPECT_EQ(parsed.type, BookingValue::kString);
    EXPECT_EQ(psText(parsed.str), "12");
    const FRStr none = pvp.ToString(nullptr, *static_cast<BookingValue*>(pvp.GetInvalidValue()));
    EXPECT_EQ(std::string(none.GetText(), none.GetLength()), "None");
    const FRStr seven = pvp.ToString(nullptr, BookingValue::Int(7));
    EXPECT_EQ(std::string(seven.GetText(), seven.GetLength()), "7");
    // The sign is the reverse of strcmp: 1 means that the first value is the smaller one.
    EXPECT_EQ(pvp.Compare(BookingValue::Int(1), BookingValue::Int(2)), 1);
    EXPECT_EQ(pvp.Compare(BookingValue::Int(2), BookingValue::Int(1)), -1);
    EXPECT_EQ(pvp.Compare(BookingValue::Int(2), BookingValue::Float(2.0f)), 0);
}

TEST(BookingValueDeathTest, UnknownTypeInMemoryStops)
{
    BookingValue bad;
    // The types in the blobs are 0, 1 and 2. An unknown type byte in a blob is only refused as
    // damaged, while one in memory ends the process.
    bad.type = 5;
    EXPECT_DEATH(bad.AsInt(), "");
    // 16 bytes are more than a 9-byte integer record needs, so lack of room is not what stops the
    // save.
    RCOReference<DataBuffer> buffer(new DataBuffer(16));
    DataBufferIOHandler handler(buffer);
    EXPECT_DEATH(FRBookingValuePVP::SaveRecord(handler, bad), "");
}

} // namespace
