// The digest holder, the engine's graph snapshot and its savegame hash.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRProfiler.h"
#include "frprocessnodes.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace {

using zztest::bufferFromHex;
using zztest::hexBytes;
using zztest::TestLogicEngine;

// Goes through GetDigest, so a hash that was given no bytes prints as kZeroDigest and not as the
// SHA-256 of the empty message.
std::string snapDigestHex(const FRHash& hash)
{
    return hexBytes(hash.GetDigest(), FRHash::kDigestBytes);
}

// Feeds the whole text in one Add call, which gives the tests a reference digest to compare
// pieced, re-read or engine-made hashes with.
FRHash snapHashOf(const std::string& bytes)
{
    FRHash hash;
    hash.Add(bytes.data(), static_cast<int>(bytes.size()));
    return hash;
}

// Also stands as the first 32 bytes of the expected snapshots below: the test engine writes a zero
// digest there even when it has nodes.
const std::string kZeroDigest =
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// ---------------------------------------------------------------------------
// FRHash

TEST(FRHashTest, DigestIsTheStandardOneWithEachWordReversed)
{
    // The expected text is in memory order. The first word of the "abc" digest, ba7816bf,
    // therefore appears as BF 16 78 BA.
    struct Vector {
        std::string input;
        const char* digest; // standard SHA-256, each 4-byte group reversed
    };
    const Vector vectors[] = {
        // e3b0c442 98fc1c14 9afbf4c8 996fb924 27ae41e4 649b934c a495991b 7852b855
        {"",
         "42 C4 B0 E3 14 1C FC 98 C8 F4 FB 9A 24 B9 6F 99 E4 41 AE 27 4C 93 9B 64 1B 99 95 A4 55 B8 52 78"},
        // ba7816bf 8f01cfea 414140de 5dae2223 b00361a3 96177a9c b410ff61 f20015ad
        {"abc", "BF 16 78 BA EA CF 01 8F DE 40 41 41 23 22 AE 5D A3 61 03 B0 9C 7A 17 96 61 FF 10 B4 AD 15 00 F2"},
        // 248d6a61 d20638b8 e5c02693 0c3e6039 a33ce459 64ff2167 f6ecedd4 19db06c1
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "61 6A 8D 24 B8 38 06 D2 93 26 C0 E5 39 60 3E 0C 59 E4 3C A3 67 21 FF 64 D4 ED EC F6 C1 06 DB 19"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.input);
        if (v.input.empty()) {
            // The hash of no bytes added is the zero digest; the digest of
            // the empty message shows once something (nothing) was hashed.
            FRHash none;
            EXPECT_EQ(snapDigestHex(none), kZeroDigest);
            // FRHash cannot show this digest, so the words come straight from the hash function.
            Qv::u32 words[8];
            Qv::sha256(words, "", 0);
            std::vector<unsigned char> bytes = zztest::bytesFromHex(v.digest);
            for (int i = 0; i < 8; ++i) {
                // Puts the four bytes back together, lowest first: 42 C4 B0 E3 becomes 0xe3b0c442,
                // the first word of the standard digest.
                const Qv::u32 w = Qv::u32(bytes[4 * i]) | Qv::u32(bytes[4 * i + 1]) << 8 |
                                  Qv::u32(bytes[4 * i + 2]) << 16 | Qv::u32(bytes[4 * i + 3]) << 24;
                EXPECT_EQ(words[i], w);
            }
            continue;
        }
        EXPECT_EQ(snapDigestHex(snapHashOf(v.input)), v.digest);
        // The same bytes in pieces give the same digest.
        FRHash pieces;
        // Steps of 5 never line up with the 64-byte SHA-256 block. The 56-byte message goes in as
        // eleven pieces of 5 and one of 1, while "abc" is a single short piece, which is why the
        // length is capped by what is left.
        for (size_t i = 0; i < v.input.size(); i += 5)
            pieces.Add(v.input.data() + i, static_cast<int>(std::min<size_t>(5, v.input.size() - i)));
        EXPECT_EQ(snapDigestHex(pieces), v.digest);
    }
}

TEST(FRHashTest, EmptyHashReadOnlyHashAndSums)
{
    FRHash empty;
    EXPECT_FALSE(empty.IsReadOnly());
    // The sum over an all-zero digest, so an unused hash and one read from zero bytes give the
    // same number.
    EXPECT_EQ(empty.AsInt(), 0);
    EXPECT_EQ(FRHash::Compare(empty, FRHash()), 0);

    FRHash abc = snapHashOf("abc");
    int sum = 0;
    for (int i = 0; i < 32; ++i)
        sum += abc.GetDigest()[i];
    EXPECT_EQ(abc.AsInt(), sum);
    // Shows that the sum is not cut to a byte; 32 bytes can add up to 8160 at most.
    EXPECT_GT(abc.AsInt(), 255);

    // Read takes the next 32 bytes and makes the hash read-only.
    RCOReference<DataBuffer> stored = bufferFromHex(snapDigestHex(abc) + " 77");
    // The buffer holds 33 bytes. The extra 77 is there to show that Read stops after the digest
    // and leaves the position at 32 for whatever follows.
    DataBufferIOHandler in(stored);
    FRHash read;
    read.Read(in);
    EXPECT_TRUE(read.IsReadOnly());
    EXPECT_EQ(in.GetPosition(), 32u);
    EXPECT_EQ(FRHash::Compare(read, abc), 0);
    // A read-only hash ignores further bytes: Add returns without an error and the digest stays as
    // it was read.
    read.Add("more", 4);
    EXPECT_EQ(snapDigestHex(read), snapDigestHex(abc));

    // Fewer than 32 bytes: those that are there, the rest zero.
    RCOReference<DataBuffer> shortBuffer = bufferFromHex("01 02 03");
    DataBufferIOHandler shortIn(shortBuffer);
    // Starts from a filled hash, so the zeros after 01 02 03 prove that Read clears the old digest
    // and does not just overwrite its first three bytes. The sum is then 1 + 2 + 3 = 6.
    FRHash partial = snapHashOf("abc");
    partial.Read(shortIn);
    EXPECT_EQ(shortIn.GetPosition(), 3u);
    EXPECT_EQ(snapDigestHex(partial).substr(0, 12), "01 02 03 00 ");
    EXPECT_EQ(partial.AsInt(), 6);

    // Write copies the digest bytes.
    RCOReference<DataBuffer> out(new DataBuffer(40));
    // The buffer is larger than a digest, so the position of 32 comes from Write and not from
    // running into the end.
    DataBufferIOHandler writer(out);
    abc.Write(writer);
    EXPECT_EQ(writer.GetPosition(), 32u);
    EXPECT_EQ(hexBytes(out, 32), snapDigestHex(abc));
}

TEST(FRHashTest, CompareGoesByWordsInOrder)
{
    // Word i is bytes 4i..4i+3 least significant first, so the last byte of
    // a word weighs most, and an earlier word decides over a later one.
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Row by row: word 0 is 1 against 256, so the first is smaller. 0x80000000 against 0x7FFFFFFF
    // gives 1 only if words compare as unsigned. In the third row word 0 is 0 against 0x01000000,
    // which decides before the 255 in word 1 is looked at. The last row differs in the final word
    // alone, so all eight words must take part.
    const Case cases[] = {
        {"01 00 00 00", "00 01 00 00", -1},
        {"00 00 00 80", "FF FF FF 7F", 1},
        {"00 00 00 00 FF", "00 00 00 01 00", -1},
        {"05", "05", 0},
        {"", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        FRHash a;
        FRHash b;
        // Most of these inputs are shorter than a digest and rely on Read filling the rest with
        // zeros, so "05" means 05 followed by 31 zero bytes.
        RCOReference<DataBuffer> ba = bufferFromHex(c.a);
        RCOReference<DataBuffer> bb = bufferFromHex(c.b);
        DataBufferIOHandler ha(ba);
        DataBufferIOHandler hb(bb);
        a.Read(ha);
        b.Read(hb);
        EXPECT_EQ(FRHash::Compare(a, b), c.expected);
        EXPECT_EQ(FRHash::Compare(b, a), -c.expected);
    }
}

// ---------------------------------------------------------------------------
// Snapshots

// Two tallies (the first counted to 3) and a node without saved properties.
class SnapshotFixture : public ::testing::Test {
protected:
    // Nodes are added in the order in which their data appears in the snapshot: t, u, n. The count
    // and the time are set after Initialize, so they are the state that Save sees. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        tally = engine.add("TstTally", "t");
        idle = engine.add("TstTally", "u");
        plain = engine.add("TstNoSaved", "n");
        ASSERT_NE(plain, nullptr);
        engine.Initialize();
        count(tally) = 3;
        engine.SetTime(12.5f);
    }

    // Returns a reference, so tests can assign through it. The cast is unchecked: only pass nodes
    // of type TstTally, never the plain one.
    static Qv::s64& count(FRTarget* node) { return static_cast<frproc::TstTally*>(node)->Count; }
    static Qv::s64& target(FRTarget* node) { return static_cast<frproc::TstTally*>(node)->Target; }

    // Shrinks the buffer to the bytes written, so that a later Load or hex dump ends where the
    // snapshot ends. The size is capped at the capacity, which matters when the buffer was too
    // small. The result of Save is reported only if the caller passes a pointer for it.
    RCOReference<DataBuffer> save(unsigned capacity = 256, bool* complete = nullptr)
    {
        RCOReference<DataBuffer> buffer(new DataBuffer(capacity));
        DataBufferIOHandler out(buffer);
        const bool ok = engine.Save(out);
        if (complete)
            *complete = ok;
        buffer->SetSize(out.GetPosition() < capacity ? out.GetPosition() : capacity);
        return buffer;
    }

    TestLogicEngine engine;
    FRTarget* tally = nullptr;
    FRTarget* idle = nullptr;
    FRTarget* plain = nullptr;
};

// Pins the layout byte for byte: 32 digest bytes, 4 for the time, then for each node with saved
// properties a byte of changed bits followed by the changed values. That makes 32 + 4 + 9 + 1 = 46
// bytes. 12.5 is 0x41480000 as a float, stored lowest byte first. A change that breaks this test
// also makes existing snapshots unreadable.
TEST_F(SnapshotFixture, GoldenBytes)
{
    bool complete = false;
    RCOReference<DataBuffer> buffer = save(256, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(hexBytes(buffer, 1000), kZeroDigest +
                                          " 00 00 48 41"                // 12.5
                                          " 01 03 00 00 00 00 00 00 00" // t: Count changed
                                          " 00");                       // u: all defaults; n: nothing
}

TEST_F(SnapshotFixture, LoadTakesSavedValuesAndDefaultsForClearBits)
{
    target(tally) = 9; // saved too
    RCOReference<DataBuffer> buffer = save();
    count(tally) = 40;
    target(tally) = 5;
    count(idle) = 7; // its bit is clear: back to the default
    // This node has nothing in the snapshot, so Load must leave the field as it is and not put it
    // back to a default.
    static_cast<frproc::TstNoSaved*>(plain)->Scratch = 11;
    engine.SetTime(99.0f);

    DataBufferIOHandler in(buffer);
    EXPECT_TRUE(engine.Load(in, false));
    EXPECT_EQ(count(tally), 3);
    EXPECT_EQ(target(tally), 9);
    EXPECT_EQ(count(idle), 0);
    EXPECT_EQ(static_cast<frproc::TstNoSaved*>(plain)->Scratch, 11);
    EXPECT_FLOAT_EQ(engine.GetTime(), 99.0f); // restoreTime false
    // A load that succeeds must not go through the reset that failed loads cause.
    EXPECT_EQ(engine.resetCount, 0);

    // A new handler is needed because the first one has already moved past the snapshot.
    DataBufferIOHandler again(buffer);
    EXPECT_TRUE(engine.Load(again, true));
    EXPECT_FLOAT_EQ(engine.GetTime(), 12.5f);
}

TEST_F(SnapshotFixture, SaveIntoTooSmallBufferReportsIt)
{
    // Starts as true, so the false below can only come from Save.
    bool complete = true;
    // The digest fits; the time and the tally's value do not.
    RCOReference<DataBuffer> buffer = save(34, &complete);
    EXPECT_FALSE(complete);
}

TEST_F(SnapshotFixture, SavePassNumbersAreFreshAndLeaveTheGameRandomAlone)
{
    // Taken by value, since drawing a number moves the generator on. If both saves drew nothing
    // from the game's generator, its next number equals the next one of this copy.
    const Qv::GoodRandom before = engine.GetRandom();
    save();
    const Qv::u64 first = engine.GetSavePassNumber();
    save();
    EXPECT_NE(engine.GetSavePassNumber(), first);
    EXPECT_EQ(engine.GetRandom().getU32(), Qv::GoodRandom(before).getU32());
}

TEST_F(SnapshotFixture, EveryCutOfASnapshotIsNoticedAndResets)
{
    // The last node must have saved properties for every cut to lose
    // something.
    FRTarget* mix = engine.add("TstSnapMix", "m", true);
    // The four properties are of different kinds, text, number, link and array, so that cuts also
    // fall inside values of varying length and not only between fixed-size ones.
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Title", "'Hello'"));
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Big", "77"));
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Link", "u"));
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Numbers", "{ 5, 6 }"));
    RCOReference<DataBuffer> full = save(512);
    const unsigned size = full->GetSize();
    // Runs from no bytes at all up to one byte short of the whole. A cut of 32, for example,
    // leaves the digest but no time.
    for (unsigned cut = 0; cut < size; ++cut) {
        SCOPED_TRACE(cut);
        RCOReference<DataBuffer> part(new DataBuffer(cut));
        std::memcpy(part->GetData(), full->GetData(), cut);
        const int resets = engine.resetCount;
        DataBufferIOHandler in(part);
        EXPECT_FALSE(engine.Load(in, true));
        // Exactly one reset per failed load. The time has to be 0 afterwards, even for the longer
        // cuts where the saved 12.5 could still be read.
        EXPECT_EQ(engine.resetCount, resets + 1);
        EXPECT_FLOAT_EQ(engine.GetTime(), 0.0f);
    }
    DataBufferIOHandler in(full);
    EXPECT_TRUE(engine.Load(in, true));
}

TEST_F(SnapshotFixture, DamagedBytesNeverBreakTheEngine)
{
    FRTarget* mix = engine.add("TstSnapMix", "m", true);
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Title", "'Hello world'"));
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Tag", "'tag'"));
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Ratio", "2.5"));
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Link", "t"));
    ASSERT_TRUE(zztest::setLogicProperty(mix, "Numbers", "{ 1, 2, 3 }"));
    // Makes sure the values really arrived: with a null link or an empty array the damage would
    // miss the cases that matter here.
    ASSERT_EQ(static_cast<frproc::TstSnapMix*>(mix)->Link, tally);
    ASSERT_EQ(static_cast<frproc::TstSnapMix*>(mix)->Numbers.getCount(), 3);
    RCOReference<DataBuffer> full = save(512);
    const unsigned size = full->GetSize();
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(15);
    for (int round = 0; round < 400; ++round) {
        RCOReference<DataBuffer> damaged(new DataBuffer(size));
        std::memcpy(damaged->GetData(), full->GetData(), size);
        // Overwrites one to four positions. A position may be hit twice or receive its old value,
        // so a round is not sure to differ from the good snapshot.
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f)
            damaged->GetData()[random() % size] = static_cast<Qv::u8>(random());
        DataBufferIOHandler in(damaged);
        // The result is left unchecked because it can be either: a changed number still loads,
        // while a broken length may not. What counts is that the engine survives.
        engine.Load(in, true);
    }
    // Afterwards the engine still saves and loads a good state.
    DataBufferIOHandler in(full);
    EXPECT_TRUE(engine.Load(in, true));
    EXPECT_EQ(count(tally), 3);
}

TEST(FRSnapshot, SaveAndLoadPhasesRunInTheirOrder)
{
    // All nodes write to one shared log, so it is emptied before the first phase and again between
    // saving and loading.
    frproc::snapPhaseLog().clear();
    TestLogicEngine engine;
    const char* names[] = {"late", "early", "none", "mid"};
    // The priorities are deliberately not in the order in which the nodes are added, so the two
    // orders can be told apart in the log.
    const char* priorities[] = {"110", "42", "0", "100"};
    for (int i = 0; i < 4; ++i) {
        FRTarget* node = engine.add("TstSnapPhases", names[i]);
        ASSERT_TRUE(zztest::setLogicProperty(node, "Priority", priorities[i]));
        ASSERT_TRUE(zztest::setLogicProperty(node, "WantsPostPostLoad", i == 2 ? "False" : "True"));
    }
    engine.Initialize();
    RCOReference<DataBuffer> buffer(new DataBuffer(256));
    DataBufferIOHandler out(buffer);
    ASSERT_TRUE(engine.Save(out));
    // Each phase runs through all nodes before the next begins, in the order they were added;
    // priority plays no part in saving.
    EXPECT_EQ(frproc::snapPhaseLog(), (std::vector<std::string>{"late:PreSave", "early:PreSave", "none:PreSave",
                                                                "mid:PreSave", "late:PostSave", "early:PostSave",
                                                                "none:PostSave", "mid:PostSave"}));
    frproc::snapPhaseLog().clear();
    DataBufferIOHandler in(buffer);
    ASSERT_TRUE(engine.Load(in, true));
    // Only the last phase sorts by priority, lowest first: 42, 100, 110. The node "none" is
    // missing from it because its WantsPostPostLoad is False, not because its priority is 0.
    EXPECT_EQ(frproc::snapPhaseLog(),
              (std::vector<std::string>{"late:PreLoad", "early:PreLoad", "none:PreLoad", "mid:PreLoad",
                                        "late:PostLoad", "early:PostLoad", "none:PostLoad", "mid:PostLoad",
                                        "early:PostPostLoad", "mid:PostPostLoad", "late:PostPostLoad"}));
    frproc::snapPhaseLog().clear();
}

TEST(FRSnapshot, EmptyEngineSavesDigestAndTime)
{
    TestLogicEngine engine;
    engine.SetTime(1.0f);
    RCOReference<DataBuffer> buffer(new DataBuffer(64));
    DataBufferIOHandler out(buffer);
    ASSERT_TRUE(engine.Save(out));
    // 32 digest bytes and a 4-byte float; 1.0 is 0x3F800000, stored lowest byte first.
    EXPECT_EQ(out.GetPosition(), 36u);
    EXPECT_EQ(hexBytes(buffer, 36), kZeroDigest + " 00 00 80 3F");
}

// ---------------------------------------------------------------------------
// The savegame hash

TEST(FRSaveGameHash, CoversTypesOrderAndSavedPropertiesButNoValues)
{
    TestLogicEngine engine;
    EXPECT_EQ(snapDigestHex(engine.GetSaveGameHash(44)), kZeroDigest);
    EXPECT_FALSE(FRProfiler::IsRunning());

    engine.add("TstNoSaved", "n");
    const FRHash one = engine.GetSaveGameHash(44);
    // A node without saved properties still adds its "NextObject" mark, so adding or removing one
    // changes the hash.
    EXPECT_EQ(snapDigestHex(one), snapDigestHex(snapHashOf("NextObject")));

    FRTarget* tally = engine.add("TstTally", "t");
    const FRHash two = engine.GetSaveGameHash(44);
    // The second mark is followed by one type name for each saved property of the tally, Count and
    // Target. Property names are not part of the text.
    EXPECT_EQ(snapDigestHex(two), snapDigestHex(snapHashOf("NextObjectNextObjects64s64")));

    // Values do not count.
    static_cast<frproc::TstTally*>(tally)->Count = 12345;
    EXPECT_EQ(FRHash::Compare(engine.GetSaveGameHash(44), two), 0);

    // The order of the nodes does.
    TestLogicEngine swapped;
    swapped.add("TstTally", "t");
    swapped.add("TstNoSaved", "n");
    EXPECT_NE(FRHash::Compare(swapped.GetSaveGameHash(44), two), 0);

    // So does a type outside the version, which is left out.
    FRTargetDesc* desc = tally->GetDesc();
    const unsigned minVersion = desc->m_MinVersion;
    // Now above the 44 that is asked for, so the tally adds neither its mark nor its property
    // types, and the hash equals the one from before it was added.
    desc->m_MinVersion = 45;
    EXPECT_EQ(FRHash::Compare(engine.GetSaveGameHash(44), one), 0);
    // Put back because the descriptor describes the type and should be left as it was found.
    desc->m_MinVersion = minVersion;
}

TEST(FRSaveGameHash, ChangesWithASavedFlag)
{
    TestLogicEngine a;
    TestLogicEngine b;
    for (TestLogicEngine* e : {&a, &b}) {
        e->add("TstCountdown", "c");
        e->add("TstTally", "t");
    }
    const FRHash before = a.GetSaveGameHash(44);
    EXPECT_EQ(FRHash::Compare(before, b.GetSaveGameHash(44)), 0);

    FRTargetDesc* desc = a.node("t")->GetDesc();
    FRPropertyDesc& targetProperty = desc->m_Properties[a.node("t")->FindProperty("Target")];
    const int flags = targetProperty.m_Flags;
    // Without the flag the property's type name drops out of the hashed text, although the nodes
    // and their order stay the same.
    targetProperty.m_Flags = flags & ~FRPropertyDesc::kFlagSaved;
    const FRHash unsaved = a.GetSaveGameHash(44);
    // Restored before the checks. The last of them also shows that the hash is worked out anew
    // from the current flags on each call.
    targetProperty.m_Flags = flags;

    EXPECT_NE(FRHash::Compare(before, unsaved), 0);
    EXPECT_EQ(FRHash::Compare(before, a.GetSaveGameHash(44)), 0);
}

} // namespace

namespace {

TEST(FRSnapshot, LoadAfterShutdownTouchesNoOldNode)
{
    TestLogicEngine engine;
    engine.add("TstWorkerC", "w");
    engine.add("TstCountdown", "c");
    engine.Initialize();
    RCOReference<DataBuffer> buffer(new DataBuffer(256));
    DataBufferIOHandler out(buffer);
    ASSERT_TRUE(engine.Save(out));
    // The snapshot was taken while both nodes existed; loading it now must not reach them through
    // anything registered earlier.
    engine.Shutdown();
    EXPECT_EQ(engine.GetObjectCount(), 0);
    // The empty engine reads the digest and the time; the old nodes'
    // callbacks are gone with them.
    DataBufferIOHandler in(buffer);
    EXPECT_TRUE(engine.Load(in, true));
}

} // namespace
