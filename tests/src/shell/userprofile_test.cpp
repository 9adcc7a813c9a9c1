// The player profile: byte-exact file images from an independent writer
// (zlib's CRC), damaged and legacy files, every version and size row of the
// sections, the save throttle driven by scripted frames, the table nodes, the
// pending scores and the score counter, the game-server key file, the
// take-over of the old profile file, and saves that must keep the last good
// file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/ProfileFileIO.h"
#include "Process/UserProfileHandler.h"
#include "Process/ZoruzozProfileProcess.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "_linux/datafolder.h"
#include "sfx_manager.h"
#include "shell_log.h"
#include "shelltext.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "user_profile.h"

namespace {

// ------------------------------------------------------------------ test writer

// Little-endian bytes, written field by field.
struct Bytes {
    // The bytes so far. Each writer appends to them and returns the object, so a record is written
    // as one chain in file order.
    std::string b;
    Bytes& u8(unsigned v)
    {
        // The mask lets callers pass a wider value, as u16 does with its whole argument. 24592
        // (0x6010) becomes 0x10, then 0x60.
        b.push_back(char(v & 0xFF));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(Qv::u32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Low half first at each level, so the order does not depend on the machine's own byte order.
    Bytes& u64(Qv::u64 v) { return u32(Qv::u32(v)).u32(Qv::u32(v >> 32)); }
    Bytes& f32(float f)
    {
        // Copies the bit pattern instead of converting the value: 0.5f is 0x3F000000 and is
        // written as 00 00 00 3F.
        Qv::u32 v;
        memcpy(&v, &f, 4);
        return u32(v);
    }
    Bytes& str(const std::string& s)
    {
        // The length takes one byte, so a text may have at most 255 bytes. With a longer one the
        // length would wrap and no longer match what follows.
        u8(unsigned(s.size()));
        b += s;
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        b += s;
        return *this;
    }
};

// One record: id, size of the body, the body (version first).
std::string record(unsigned id, const Bytes& body)
{
    // The size counts the body with its version but not the six bytes of id and size. A record of
    // id 2 with one 32-bit word therefore has size 4 and takes 10 bytes in the file.
    Bytes r;
    r.u16(id).u32(Qv::u32(body.b.size())).raw(body.b);
    return r.b;
}

// The file: length, CRC (zlib's), marker -1, records.
std::string image(const std::string& records, Qv::s32 marker = -1)
{
    // The marker belongs to the part that the length and the check sum cover. Both stand before
    // it, so the records start at byte 12 (4 + 4 + 4).
    Bytes tail;
    tail.u32(Qv::u32(marker)).raw(records);
    Bytes file;
    file.u32(Qv::u32(tail.b.size()))
        .u32(Qv::u32(crc32(0, reinterpret_cast<const Bytef*>(tail.b.data()), uInt(tail.b.size()))))
        .raw(tail.b);
    return file.b;
}

std::string defaultTables()
{
    // Version 3, then 128 nodes of 16 bytes each: best score (8), flags (2), multiplier (1), size
    // of the stored data (4) and number of high scores (1). With the version the body has 2 + 128
    // * 16 = 2050 bytes.
    Bytes t;
    t.u16(3);
    for (int i = 0; i < 128; ++i)
        t.u64(0).u16(0).u8(1).u32(0).u8(0);
    return record(0, t);
}

std::string defaultControls()
{
    Bytes c;
    // After the version come 24 bytes (8 + 4 + 1 + 1 + 4 + 1 + 4 + 1), the size that a version 5
    // control record must have in ControlVersionsAndSizes.
    c.u16(5).u8(10).u8(19).u8(12).u8(0).u8(2).u8(15).u8(15).u8(0).f32(0.6f).u8(1).u8(0).f32(0.05f).u8(0).f32(0.05f).u8(0);
    return record(8, c);
}

std::string defaultImage()
{
    // The result is compared byte for byte with a saved file, so the order of the records counts
    // as well as their content. It is not sorted by id: 16 comes before 12.
    std::string r = defaultTables();
    // The flags record has no version, its body is the flag word alone.
    r += record(2, Bytes().u32(0));
    r += record(3, Bytes().u16(1).u8(1).u8(1).u32(1).u32(1000000));
    r += record(4, Bytes().u16(1).f32(0.5f).f32(0.5f).f32(0.5f));
    r += record(5, Bytes().u16(1).u8(1).f32(1.0f));
    r += record(7, Bytes().u16(1).u8(1).u8(1).u16(24592));
    r += defaultControls();
    r += record(16, Bytes().u16(10).u64(0).u64(0).u64(Qv::u64(-1)).u8(0).u64(0).u64(0).u8(0).u8(0).u8(1).u8(0).u8(1)
                        .u8(1).u8(0));
    r += record(12, Bytes().u16(5).u8(0));
    r += record(17, Bytes().u16(7).u64(0).str("").str("").str("").u8(0).u32(0).u64(0).u64(0).u8(1).u32(1));
    r += record(19, Bytes().u16(3).u8(2).u8(0).u8(0).str(""));
    // With no entries the body is 38 bytes: the version and nine 32-bit values, the first of which
    // is the number of entries.
    r += record(22, Bytes().u16(2).u32(0).f32(0.0f).u32(2).u32(Qv::u32(-1)).u32(Qv::u32(-1)).u32(1).u32(1).u32(2).u32(3));
    r += record(23, Bytes().u16(1).u64(0).u32(0));
    Bytes egg;
    egg.u16(1).u16(3);
    // The three entries have the ids 1 to 3, and only the middle one starts with state 128.
    for (int i = 0; i < 3; ++i)
        egg.u16(i + 1).u8(i == 1 ? 128 : 0).u64(0).u64(0).u64(0);
    r += record(25, egg);
    return image(r);
}

// Loads one record (from its size field) into a section; where the handler
// ended.
unsigned loadRecord(UserProfileSection& section, const Bytes& body, bool* took = nullptr)
{
    // The id is left out because a section's Load starts at the size field. The four bytes behind
    // the body make an overrun visible: the position returned is 4 plus the body's size only if
    // the section consumed exactly its record.
    Bytes r;
    r.u32(Qv::u32(body.b.size())).raw(body.b).raw("tail");
    RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(r.b.size())));
    memcpy(buffer->GetData(), r.b.data(), r.b.size());
    DataBufferIOHandler io(buffer);
    const bool result = section.Load(io);
    if (took)
        *took = result;
    return io.GetPosition();
}

std::string saved(UserProfileSection& section)
{
    // The six extra bytes hold the record's id and size. The two checks below pin GetDataSize()
    // from both sides: too small a size overflows, too large a one leaves the position short of
    // the end.
    RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(section.GetDataSize() + 6)));
    DataBufferIOHandler io(buffer);
    section.Save(io);
    EXPECT_FALSE(io.HasOverflowed());
    EXPECT_EQ(io.GetPosition(), buffer->GetSize());
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetSize());
}

using shelltest::ucs2;

// Narrows each 16-bit unit to a char, which suits the ASCII names in these tests.
std::string name(const sLocalHighScore& entry)
{
    std::string s;
    for (Qv::s32 i = 0; i < entry.name.length(); ++i)
        s += char(entry.name[i]);
    return s;
}

// Counts the calls of the loaded notice. It is set back for each test, so a test can tell one
// notice from none or two.
int s_profileLoaded = 0;

// A profile of its own over a data folder of its own ("Documents" holds
// "profile.dat", "Library" the key file).
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data folder is a setting of the whole process, so the former one is kept and put
        // back in TearDown.
        m_savedData = Qv::getDataFolder();
        // The folders and services are set before fresh() builds the profile, so it never works on
        // the folders of the machine's real user.
        Qv::setDataFolder(Qv::PureString(m_dir.path().c_str()));
        ::mkdir(m_dir.file("Documents").c_str(), 0700);
        ::mkdir(m_dir.file("Library").c_str(), 0700);
        setProfileFolder(Qv::PureString(m_dir.file("Documents").c_str()));
        setProfileKeyFolder(Qv::PureString(m_dir.file("Library").c_str()));
        UserProfileServices services;
        services.onProfileLoaded = [] { ++s_profileLoaded; };
        setUserProfileServices(services);
        s_profileLoaded = 0;
        fresh();
    }
    void TearDown() override
    {
        // The order matters: a running save has to finish while its profile and folder still
        // exist. Only then does the profile go, and the folder settings are restored last.
        endSaving();
        m_profile.reset();
        gSaveProcess = nullptr;
        gLoadProcess = nullptr;
        setUserProfileServices(UserProfileServices());
        setProfileKeyFolder(Qv::PureString());
        setProfileFolder(Qv::PureString());
        Qv::setDataFolder(m_savedData);
    }
    // A new profile, as at the program's start.
    UserProfile& fresh()
    {
        // Every reference to the former profile, from m_profile or an earlier call, is dead after
        // this. Tests that call it again must go on with the newly returned one.
        endSaving();
        // The old profile goes before the new one is built. One that has loaded holds the lock on
        // the file, and a second one beside it would have its saves blocked.
        m_profile.reset();
        gSaveProcess = nullptr;
        gLoadProcess = nullptr;
        m_profile = std::make_unique<UserProfile>();
        return *m_profile;
    }
    // A save still running ends in this test's folder, before the profile
    // that started it goes: none writes into a later test.
    void endSaving()
    {
        // The count of 1000 stops a save that never ends from hanging the tests. The frames have a
        // length of 0, so the save timer does not run on meanwhile.
        for (int i = 0; i < 1000 && m_profile && gSaveProcess; ++i) {
            PlatformLib::gProcessManager.Update();
            m_profile->process(0.0f);
        }
    }
    std::string path(const char* suffix = "") const { return m_dir.file(std::string("Documents/profile.dat") + suffix); }
    // The temporary file this process saves through.
    std::string temporary() const { return path(".") + std::to_string(::getpid()) + ".tmp"; }
    std::string file() const { return zztest::readFile(path()); }
    // The ASSERT leaves only this helper when writing fails. The calling test is marked as failed
    // but runs on.
    void put(const std::string& bytes) { ASSERT_TRUE(zztest::writeFile(path(), bytes)); }
    // Saves now and runs the save to its end; the file's bytes.
    std::string save()
    {
        // Skips the wait of the save timer. When nothing has changed write_() starts no save, and
        // the bytes returned are those already in the file.
        m_profile->write_();
        m_profile->finishWriting();
        return file();
    }
    // Reads the bytes directly, without a file: no copy is set aside and no lock is taken, unlike
    // with loadNow().
    void setValues(const std::string& bytes) { m_profile->setValuesFrom(bytes.data(), int(bytes.size())); }
    // One frame of dt seconds: the processes, then the profile.
    void frame(float dt)
    {
        // The processes step first, so a save that ends in this step is seen by the profile in the
        // same frame.
        PlatformLib::gProcessManager.Update();
        m_profile->process(dt);
    }
    // Clears every node's changed mark, as a load does.
    void clearNodeMarks()
    {
        // Only the nodes are cleared. Other sections with changes of their own still cause a save.
        for (sTableNodeBase& node : m_profile->m_Tables.m_Nodes)
            node.flags &= ~sTableNodeBase::kChangedFlag;
    }

    // Declared before the profile, so it is destroyed after it and the folder outlasts its user.
    zztest::TempDir m_dir;
    Qv::String m_savedData;
    std::unique_ptr<UserProfile> m_profile;
};

// ------------------------------------------------------------------ the file

TEST_F(ProfileTest, DefaultsAreSavedByteForByteAndReloadIdentical)
{
    const std::string bytes = save();
    EXPECT_EQ(bytes, defaultImage());
    struct stat info;
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(::access(temporary().c_str(), F_OK), 0);

    // The reference names the object that save() works on, so the save at the end writes what was
    // loaded, not fresh defaults.
    UserProfile& again = fresh();
    again.loadNow();
    EXPECT_TRUE(again.isLoaded());
    EXPECT_FALSE(again.isCorrupt());
    EXPECT_EQ(s_profileLoaded, 1);
    EXPECT_EQ(save(), bytes);
}

TEST_F(ProfileTest, ChangedSettingsComeBackFromTheFile)
{
    UserProfile& p = *m_profile;
    p.setSfxVolume(0.25f);
    p.setMusicVolume(0.75f);
    p.setTableHudLayout(0x1234);
    p.setControl_nudge(7);
    p.SetControl_armSensitivity(0.5f);
    // The largest signed 32-bit value, which also stands for "no limit" when a file stores 0 here.
    p.setMajorPopupScore(2147483647);
    p.m_Flags.m_Words[0] = 0xABCD;
    p.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone] = 1;
    p.m_VIP.m_Entries.add(sVIPEntry{5, Qv::String("gold")});
    p.m_EggUnlock.m_Entries[2].values[2] = -9;
    sTableNodeBase& node = p.tableNode(10);
    // More than 32 bits can hold, so a best score cut to a word on its way would not come back.
    node.bestScore = 123456789012LL;
    node.multiplier = 3;
    node.flags |= sTableNodeBase::kDefaultSkinFlag;
    node.data = new DataBuffer(5);
    memcpy(node.data->GetData(), "abcde", 5);
    node.data->SetFilled(true);
    node.AddLocalHighScore(ucs2("XYZ"), 77);
    const std::string first = save();

    UserProfile& q = fresh();
    q.loadNow();
    EXPECT_FLOAT_EQ(q.sfxVolume(), 0.25f);
    EXPECT_FLOAT_EQ(q.musicVolume(), 0.75f);
    EXPECT_EQ(q.tableHudLayout(), 0x1234);
    EXPECT_EQ(q.control_nudge(), 7);
    EXPECT_FLOAT_EQ(q.control_armSensitivity(), 0.5f);
    EXPECT_EQ(q.majorPopupScore(), 2147483647);
    EXPECT_EQ(q.m_Flags.m_Words[0], 0xABCDu);
    EXPECT_EQ(q.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone], 1);
    ASSERT_EQ(q.m_VIP.m_Entries.getCount(), 1);
    EXPECT_EQ(q.m_VIP.m_Entries[0].name, Qv::String("gold"));
    // A negative number survives the way through the 64-bit field with its sign.
    EXPECT_EQ(q.m_EggUnlock.m_Entries[2].values[2], -9);
    const sTableNodeBase& back = q.tableNodeAlt(10);
    EXPECT_EQ(back.bestScore, 123456789012LL);
    EXPECT_EQ(back.multiplier, 3);
    EXPECT_NE(back.flags & sTableNodeBase::kDefaultSkinFlag, 0u);
    ASSERT_TRUE(back.data);
    EXPECT_TRUE(back.data->IsFilled());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data->GetData()), 5), "abcde");
    ASSERT_EQ(back.highScoreCount, 1);
    EXPECT_EQ(name(back.highScores[0]), "XYZ");
    // Comparing the whole second save with the first covers the fields that have no check of their
    // own above.
    EXPECT_EQ(save(), first);
}

TEST_F(ProfileTest, AnUnknownRecordIsSkippedByItsSize)
{
    // The reader must step over 6 + 37 bytes here. If it stopped at the unknown id, or skipped
    // another number of bytes, the values of the records behind it would be missing.
    std::string r = record(9, Bytes().raw(std::string(37, '\x7F')));
    r += record(3, Bytes().u16(1).u8(0).u8(1).u32(7).u32(0));
    // An unknown record without a body: its size of 0 still has to move the reader on by the six
    // bytes of its head.
    r += record(9, Bytes());
    r += record(7, Bytes().u16(1).u8(3).u8(4).u16(0x1111));
    setValues(image(r));
    EXPECT_FALSE(m_profile->isCorrupt());
    EXPECT_FALSE(m_profile->ballTrailEnabled());
    EXPECT_EQ(m_profile->popupScore(), 7);
    // The stored 0 does not load as 0 but as the largest 32-bit value.
    EXPECT_EQ(m_profile->majorPopupScore(), 2147483647);
    EXPECT_EQ(m_profile->safeframeX(), 3);
    EXPECT_EQ(m_profile->tableHudLayout(), 0x1111);
    EXPECT_EQ(s_profileLoaded, 1);
}

// After the version, six words (the CRC's place among them) are skipped.
std::string legacyImage(Qv::u32 version, Qv::u32 options, int tables, int highScoresOfFirst)
{
    Bytes l;
    // The second word stands where the current layout has its check sum and does not match, which
    // sends the reader to the old layout. Version and words take 28 bytes.
    l.u32(version).u32(0xDEADBEEF).u32(0).u32(0).u32(0).u32(0).u32(0);
    // Five control bytes at 28 to 32, the nudge sensitivity at 33, three more bytes, then the
    // first volume at 40. StoredSettingsOutOfRangeLoadAsTheirDefaults computes its offsets from
    // this order.
    l.u8(1).u8(2).u8(3).u8(4).u8(5).f32(0.25f).u8(0).u8(6).u8(7);
    l.f32(0.1f).f32(0.2f).f32(0.3f).u8(0).u32(options);
    l.u8(4).u8(5).u16(0x2222);
    l.u32(0).u64(0).u64(0);
    // Only version 11 has this field: the tip's count in the high half, its id (9) in the low
    // half. In version 10 everything behind it lies eight bytes earlier.
    if (version >= 11)
        l.u64((Qv::u64(3) << 32) | 9);
    l.u64(42);
    for (int i = 0; i < 8; ++i)
        l.u32(0);
    // Each table takes 25 bytes (8 + 8 + 4 + 1 + 4) without scores and data. Only the first one
    // gets high scores and the three data bytes.
    for (int t = 0; t < tables; ++t) {
        l.u64(1000 + t).u64(0).u32(2).u8(t == 0 ? highScoresOfFirst : 0);
        for (int k = 0; t == 0 && k < highScoresOfFirst; ++k)
            l.u8(8).u16('A').u16('B').u16('C').u16('D').u64(100 + k);
        l.u32(t == 0 ? 3 : 0);
        if (t == 0)
            l.raw("xyz");
    }
    return l.b;
}

TEST_F(ProfileTest, AWrongCheckSumWithASmallFirstWordIsALegacyProfile)
{
    for (Qv::u32 version : {10u, 11u}) {
        UserProfile& p = fresh();
        // The word is 0x50104. Its upper half, 5, comes back as the profile's flag word below.
        const std::string bytes = legacyImage(version, (1u << 2) | (1u << 8) | (0x5u << 16), 45, 12);
        p.setValuesFrom(bytes.data(), int(bytes.size()));
        EXPECT_FALSE(p.isCorrupt());
        EXPECT_EQ(p.control_arms(), 1);
        EXPECT_EQ(p.control_viewMode(), 5);
        EXPECT_FLOAT_EQ(p.control_nudgeSensitivity(), 0.25f);
        EXPECT_EQ(p.control_slowMotion(), 6);
        EXPECT_FLOAT_EQ(p.physicalSfxVolume(), 0.2f);
        EXPECT_EQ(p.useVibration(), 1);
        // Bit 4 clear: the arcade effects are off, but the notices are on.
        EXPECT_FALSE(p.ballTrailEnabled());
        EXPECT_TRUE(p.competitionNotifyEnabled());
        EXPECT_EQ(p.m_Flags.m_Words[0], 5u);
        EXPECT_EQ(p.tableHudLayout(), 0x2222);
        EXPECT_EQ(p.m_AA.m_Values.stampValue, 42);
        EXPECT_EQ(p.m_AA.m_Values.startTipId, version >= 11 ? 9u : 0u);
        // The last of the 45 tables, written with 1000 + 44, so the reader kept its place through
        // all of them.
        EXPECT_EQ(p.tableNodeAlt(44).bestScore, 1044);
        // Twelve stored: the ten highest stay, names cut to three.
        const sTableNodeBase& node = p.tableNodeAlt(0);
        ASSERT_EQ(node.highScoreCount, 10);
        EXPECT_EQ(node.highScores[0].score, 111);
        EXPECT_EQ(node.highScores[9].score, 102);
        EXPECT_EQ(name(node.highScores[0]), "ABC");
        ASSERT_TRUE(node.data);
        EXPECT_EQ(node.data->GetSize(), 3u);
        // The catalogue is not told about a legacy profile.
        EXPECT_EQ(s_profileLoaded, 0);
    }
}

TEST_F(ProfileTest, ACutLegacyProfileStopsWhereItEnds)
{
    const std::string whole = legacyImage(10, 0, 45, 3);
    // A table without scores takes 25 bytes, so cuts of up to 59 bytes reach through the last two
    // tables and 9 bytes into the one before.
    for (int cut = 0; cut < 60; ++cut) {
        SCOPED_TRACE(cut);
        UserProfile& p = fresh();
        // The last cut bytes are gone; bytes beyond the file's end are never
        // taken (a read past the copy is an address error).
        const std::string bytes = whole.substr(0, whole.size() - size_t(cut));
        // A heap block of exactly this size lets an address checker catch even one byte read too
        // far. A std::string has a terminating zero behind its data that would hide it.
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        memcpy(exact.get(), bytes.data(), bytes.size());
        p.setValuesFrom(exact.get(), int(bytes.size()));
        const sTableNodeBase& first = p.tableNodeAlt(0);
        const sTableNodeBase& second = p.tableNodeAlt(1);
        if (cut == 0) {
            // The whole profile reads as written.
            EXPECT_FALSE(p.isCorrupt());
            EXPECT_EQ(first.bestScore, 1000);
            EXPECT_EQ(second.bestScore, 1001);
            ASSERT_EQ(first.highScoreCount, 3);
            EXPECT_EQ(first.highScores[0].score, 102);
            EXPECT_EQ(name(first.highScores[0]), "ABC");
            ASSERT_TRUE(first.data);
            EXPECT_EQ(first.data->GetSize(), 3u);
            EXPECT_EQ(p.control_arms(), 1);
            continue;
        }
        // A cut profile: what is taken is what was written, nothing is made
        // up from the missing end.
        EXPECT_TRUE(first.bestScore == 0 || first.bestScore == 1000) << first.bestScore;
        EXPECT_TRUE(second.bestScore == 0 || second.bestScore == 1001) << second.bestScore;
        EXPECT_EQ(second.highScoreCount, 0);
        EXPECT_FALSE(second.data);
        EXPECT_LE(first.highScoreCount, 3);
        for (int k = 0; k < first.highScoreCount; ++k) {
            // The first table was written with the scores 100, 101 and 102, so a value outside
            // that range would not come from the file.
            EXPECT_GE(first.highScores[k].score, 100);
            EXPECT_LE(first.highScores[k].score, 102);
        }
        if (first.data) {
            ASSERT_EQ(first.data->GetSize(), 3u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data->GetData()), 3), "xyz");
        }
        // Tables 2 to 44 were written with 1002 to 1044, so the zeros show that none of them was
        // taken.
        for (int t = 2; t < 128; ++t)
            EXPECT_EQ(p.tableNodeAlt(t).bestScore, 0) << t;
        // A damaged profile keeps nothing of it.
        if (p.isCorrupt()) {
            EXPECT_EQ(first.bestScore, 0);
            EXPECT_EQ(second.bestScore, 0);
        }
    }
}

// Only a whole old profile is read in the old layout; a file that merely
// looks like one (a small first word under a bad check sum, a check sum that
// matches a zero length, a marker other than -1) is damaged: nothing of it is
// taken, and the load sets it aside and says so.
TEST_F(ProfileTest, OnlyAWholeLegacyProfileIsReadAsOne)
{
    const std::string whole = legacyImage(10, 0, 45, 2);
    std::string cut = whole.substr(0, whole.size() - 1);
    std::string trailing = whole + "x";
    // The check sum of no bytes is 0, so the first eight zero bytes are a length of 0 with a
    // matching check sum.
    std::string zeros(64, '\0');
    std::string versionZero = whole;
    // The lowest byte of the little-endian version 10. The other three are 0 already, so the whole
    // word becomes 0.
    versionZero[0] = 0;
    // A matching check sum around a body whose marker is not -1.
    const std::string sealedJunk = image(std::string(40, '\x11'), 7);
    // The old version word is dropped and image() puts the marker in its place, with a length and
    // a check sum that match. The case with marker 11 is built the same way, but there the marker
    // is a version of the old layout.
    const std::string sealedOddMarker = image(whole.substr(4), 0x12345678);
    struct Case {
        const char* what;
        std::string bytes;
        bool legacy;
    } cases[] = {
        {"whole, version 10", whole, true},
        {"whole under a sealed marker 11", image(legacyImage(11, 0, 45, 1).substr(4), 11), true},
        {"cut by one byte", cut, false},
        {"one byte too many", trailing, false},
        {"header only", whole.substr(0, 130), false},
        {"zero-filled", zeros, false},
        {"version 0", versionZero, false},
        {"sealed junk, marker 7", sealedJunk, false},
        {"sealed, marker 0x12345678", sealedOddMarker, false},
        {"sealed, length 2", std::string("\x02\0\0\0\0\0\0\0\xFF\xFF", 10), false},
    };
    for (const Case& c : cases) {
        UserProfile& p = fresh();
        // These two values are neither the defaults nor those in the old file (0.1 and 1000), so
        // the checks tell apart a profile left alone, one reset and one loaded.
        p.setSfxVolume(0.9f);
        p.tableNodeAlt(0).bestScore = 5;
        p.setValuesFrom(c.bytes.data(), int(c.bytes.size()));
        // Asked once per case, because isCorrupt() answers true only the first time.
        EXPECT_EQ(p.isCorrupt(), !c.legacy) << c.what;
        // Nothing of a damaged file is taken.
        EXPECT_FLOAT_EQ(p.sfxVolume(), c.legacy ? 0.1f : 0.9f) << c.what;
        EXPECT_EQ(p.tableNodeAlt(0).bestScore, c.legacy ? 1000 : 5) << c.what;
    }
    // Through the load: kept aside, said once, and the next save rewrites.
    put(zeros);
    UserProfile& p = fresh();
    p.loadNow();
    EXPECT_TRUE(p.isCorrupt());
    EXPECT_EQ(zztest::readFile(path(".damaged")), zeros);
}

// Numbers read from the file are settings only when they are numbers in
// their range: a stored effects volume of 1e6 or a nudge sensitivity of
// 1.65e19 (seen in damaged files) loads as the default, in both layouts; the
// values beside it load as stored.
TEST_F(ProfileTest, StoredSettingsOutOfRangeLoadAsTheirDefaults)
{
    const float wild[] = {1e6f, 1.65e19f, NAN, INFINITY, -INFINITY, -0.5f, 1.01f};
    for (const float bad : wild) {
        SCOPED_TRACE(bad);
        // The good value stands between two bad ones, which shows that each volume is judged on
        // its own.
        std::string r = record(4, Bytes().u16(1).f32(bad).f32(0.25f).f32(bad));
        // The stereo depth may be greater than 1 (2.5 loads in VolumesStereoHudAndFlags), so 1.01
        // would be valid here and 1e30 takes its place.
        r += record(5, Bytes().u16(1).u8(1).f32(bad == 1.01f ? 1e30f : bad));
        Bytes c;
        c.u16(5).u8(10).u8(19).u8(12).u8(0).u8(2).u8(15).u8(15).u8(0).f32(bad).u8(1).u8(0).f32(bad).u8(1).f32(bad).u8(0);
        r += record(8, c);
        UserProfile& p = fresh();
        p.setValuesFrom(image(r).data(), int(image(r).size()));
        EXPECT_FALSE(p.isCorrupt());
        EXPECT_FLOAT_EQ(p.sfxVolume(), 0.5f);
        EXPECT_FLOAT_EQ(p.physicalSfxVolume(), 0.25f);
        EXPECT_FLOAT_EQ(p.musicVolume(), 0.5f);
        EXPECT_FLOAT_EQ(p.stereoDepth(), 1.0f);
        EXPECT_FLOAT_EQ(p.control_nudgeSensitivity(), 0.6f);
        EXPECT_FLOAT_EQ(p.control_rumbleSensitivity(), 0.05f);
        EXPECT_FLOAT_EQ(p.control_armSensitivity(), 0.05f);

        // The old layout: the nudge sensitivity and the volumes.
        std::string legacy = legacyImage(10, 0, 45, 0);
        // The nudge sensitivity follows the version (4), the six words (24) and five bytes, so it
        // is at 33. The volumes follow after 4 + 1 + 2 more bytes, at 40. A change to
        // legacyImage() has to be carried over here.
        const size_t nudgeAt = 4 + 24 + 5, volumesAt = nudgeAt + 4 + 1 + 2;
        memcpy(&legacy[nudgeAt], &bad, 4);
        // Replaces the first volume only; the second keeps its 0.2, which is checked below.
        memcpy(&legacy[volumesAt], &bad, 4);
        UserProfile& q = fresh();
        q.setValuesFrom(legacy.data(), int(legacy.size()));
        EXPECT_FALSE(q.isCorrupt());
        EXPECT_FLOAT_EQ(q.control_nudgeSensitivity(), 0.6f);
        EXPECT_FLOAT_EQ(q.sfxVolume(), 0.5f);
        EXPECT_FLOAT_EQ(q.physicalSfxVolume(), 0.2f);
        // The byte right before the nudge sensitivity. It still has its value, so the bad number
        // went to the right place.
        EXPECT_EQ(q.control_viewMode(), 5);
    }
}

TEST_F(ProfileTest, ACorruptFileIsKeptAsideAndRewrittenOnce)
{
    Bytes junk;
    // The length fits the 300 bytes that follow, so the check sum alone is wrong. The first word
    // is neither 10 nor 11, so the old layout is no way out.
    junk.u32(300).u32(0x12345678);
    junk.raw(std::string(300, 'z'));
    put(junk.b);
    // Wider than a saved profile's mode, so the check further down sees that the mode is narrowed
    // when the file is set aside.
    ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
    UserProfile& p = *m_profile;
    p.tableNodeAlt(3).bestScore = 99;
    p.loadNow();
    EXPECT_TRUE(p.isCorrupt());
    // The first call has cleared the mark, so the message about a damaged profile is due only
    // once.
    EXPECT_FALSE(p.isCorrupt());
    EXPECT_EQ(zztest::readFile(path(".damaged")), junk.b);
    // Kept aside, it is the owner's only whatever mode it had.
    struct stat info;
    ASSERT_EQ(::stat(path(".damaged").c_str(), &info), 0);
    // This mask also covers the set-user, set-group and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Loading a damaged file clears the node set above, whereas setValuesFrom() on damaged bytes
    // leaves the profile's values alone.
    EXPECT_EQ(p.tableNodeAlt(3).bestScore, 0);
    // Nothing changed since, yet the next save writes the file.
    clearNodeMarks();
    p.m_ScoreList.m_Changed = false;
    const std::string bytes = save();
    ASSERT_FALSE(bytes.empty());
    UserProfile& q = fresh();
    q.loadNow();
    EXPECT_FALSE(q.isCorrupt());
}

// A profile that is there but cannot be read may hold the player's scores:
// it is said on screen like a damaged one and set aside, and when it cannot
// be set aside nothing saves over it.
TEST_F(ProfileTest, AnUnreadableFileIsKeptAsideOrNeverSavedOver)
{
    enum Kind { Folder, Oversized, NoPermission };
    for (const Kind kind : {Folder, Oversized, NoPermission}) {
        // Permission bits do not stop root, so this kind cannot be produced there.
        if (kind == NoPermission && ::geteuid() == 0)
            continue; // root reads it anyway
        for (const bool asideTaken : {false, true}) {
            SCOPED_TRACE(std::to_string(int(kind)) + (asideTaken ? " aside taken" : ""));
            // Each round starts with an empty folder, or the files set aside in the round before
            // would take the names this one needs.
            std::filesystem::remove_all(m_dir.file("Documents"));
            ASSERT_EQ(::mkdir(m_dir.file("Documents").c_str(), 0700), 0);
            if (kind == Folder) {
                ASSERT_EQ(::mkdir(path().c_str(), 0700), 0);
                ASSERT_TRUE(zztest::writeFile(path() + "/scores", "kept"));
            } else {
                put("scores");
                // Lengthening the file by truncate takes it one byte over the limit without
                // writing its content.
                if (kind == Oversized)
                    ASSERT_EQ(::truncate(path().c_str(), off_t(ProfileFiles::kMaxFileBytes) + 1), 0);
                else
                    ASSERT_EQ(::chmod(path().c_str(), 0), 0);
            }
            // Takes ".damaged" and ".damaged.1" to ".damaged.99", a hundred names in all, so no
            // name is left for setting the file aside.
            if (asideTaken) {
                ASSERT_TRUE(zztest::writeFile(path(".damaged"), "older"));
                for (int i = 1; i < 100; ++i)
                    ASSERT_TRUE(zztest::writeFile(path(".damaged.") + std::to_string(i), "older"));
            }
            struct stat before;
            ASSERT_EQ(::lstat(path().c_str(), &before), 0);
            UserProfile& p = fresh();
            p.loadNow();
            EXPECT_TRUE(p.isCorrupt());
            p.setSfxVolume(0.3f);
            p.write();
            // 200 frames of 0.1 seconds are 20 seconds, long enough for a requested save to start
            // if one were allowed.
            for (int i = 0; i < 200; ++i)
                frame(0.1f);
            p.finishWriting();
            const std::string kept = asideTaken ? path() : path(".damaged");
            struct stat after;
            ASSERT_EQ(::lstat(kept.c_str(), &after), 0);
            // The same inode and size mean that the original was renamed or left in place, neither
            // copied nor written anew.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
            // Saving is blocked only when the unreadable file still occupies the profile's name.
            // Once it is moved away, the name is free and the next save succeeds.
            EXPECT_EQ(p.isSaveBlocked(), asideTaken);
            if (!asideTaken) {
                UserProfile& q = fresh();
                q.loadNow();
                EXPECT_FALSE(q.isCorrupt());
                EXPECT_FLOAT_EQ(q.sfxVolume(), 0.3f);
            }
            if (kind == NoPermission)
                ::chmod(kept.c_str(), 0600);
        }
    }
}

TEST_F(ProfileTest, ShortAndOversizedFilesAreCorruptWithoutReadingPastThem)
{
    const std::string good = defaultImage();
    // Up to 7 bytes there is no room for the length and the check sum, which take 8.
    for (int size = 0; size < 8; ++size) {
        UserProfile& p = fresh();
        p.setSfxVolume(0.1f);
        p.setValuesFrom(good.data(), size);
        EXPECT_TRUE(p.isCorrupt()) << size;
    }
    // A length beyond the file.
    std::string longer = good;
    // The lowest byte becomes 0xFF and the highest 0x7F. The length is then about two billion,
    // still positive as a signed number and far beyond the data.
    longer[0] = char(0xFF);
    longer[3] = char(0x7F);
    UserProfile& p = fresh();
    p.setValuesFrom(longer.data(), int(longer.size()));
    EXPECT_TRUE(p.isCorrupt());
    // An empty file is no profile: defaults, not corrupt.
    put("");
    UserProfile& q = fresh();
    q.loadNow();
    // An empty file on disk counts as no profile, while zero bytes handed to setValuesFrom() in
    // the loop above count as corrupt.
    EXPECT_FALSE(q.isCorrupt());
    EXPECT_TRUE(q.isLoaded());
}

TEST_F(ProfileTest, ACutLastRecordEndsTheWalk)
{
    std::string r = record(3, Bytes().u16(1).u8(0).u8(0).u32(5).u32(6));
    std::string last = record(4, Bytes().u16(1).f32(0.1f).f32(0.2f).f32(0.3f));
    // The last record has 20 bytes (6 + 2 + 12), and each shorter length is tried. From 12 bytes
    // on the first volume is complete, yet it must not be taken, since a record counts only as a
    // whole.
    for (size_t keep = 0; keep < last.size(); ++keep) {
        UserProfile& p = fresh();
        // The size field still claims the whole record.
        const std::string bytes = image(r + last.substr(0, keep));
        p.setValuesFrom(bytes.data(), int(bytes.size()));
        EXPECT_FALSE(p.isCorrupt());
        EXPECT_EQ(p.popupScore(), 5) << keep;
        EXPECT_FLOAT_EQ(p.sfxVolume(), 0.5f) << keep;
    }
}

TEST_F(ProfileTest, ABlobLongerThanItsRecordEndsTheTableRecordOnly)
{
    Bytes t;
    t.u16(3);
    // The first node claims 1000000 bytes of data, and the record ends after five.
    t.u64(5).u16(1).u8(2).u32(1000000).raw("short");
    std::string r = record(0, t) + record(7, Bytes().u16(1).u8(9).u8(9).u16(0x0101));
    setValues(image(r));
    UserProfile& p = *m_profile;
    // What came before the data is kept; the nodes behind it are not reached and keep their
    // defaults.
    EXPECT_EQ(p.tableNodeAlt(0).bestScore, 5);
    EXPECT_FALSE(p.tableNodeAlt(0).data);
    EXPECT_EQ(p.tableNodeAlt(1).bestScore, 0);
    // The next record is found by the size of the table record, not by the place where reading the
    // nodes stopped.
    EXPECT_EQ(p.safeframeX(), 9);
}

TEST_F(ProfileTest, AHugeVIPCountStopsAtTheRecordsEnd)
{
    Bytes v;
    // The count would be negative as a signed 32-bit number. One entry is complete; the second has
    // its number but no text and is dropped.
    v.u16(2).u32(4000000000u).u32(1).str("ab").u32(2);
    setValues(image(record(22, v) + record(23, Bytes().u16(1).u64(77).u32(1))));
    EXPECT_EQ(m_profile->m_VIP.m_Entries.getCount(), 1);
    EXPECT_EQ(m_profile->m_AdSystem.gamesStarted, 77u);
}

TEST_F(ProfileTest, RandomDamageNeverReadsOutsideTheData)
{
    UserProfile& p = *m_profile;
    // Stored data, a VIP entry and a pending score give the file fields with lengths and counts,
    // whose damage is the kind that could lead a reader astray.
    p.tableNodeAlt(1).data = new DataBuffer(40);
    p.tableNodeAlt(1).data->SetFilled(true);
    p.m_VIP.m_Entries.add(sVIPEntry{1, Qv::String("x")});
    p.m_ScoreList.AddEntry(3, 10, RCOReference<DataBuffer>(new DataBuffer(4)), 1);
    const std::string good = save();
    // A constant start makes each run produce the same 300 damaged files, so a failing round can
    // be repeated.
    Qv::u32 seed = 12345;
    int taken = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            // Starts at byte 12, so length, check sum and marker stay whole and the damage reaches
            // the records. The shift drops the low bits, which repeat quickly in a generator of
            // this kind.
            const size_t at = 12 + (seed >> 8) % (bytes.size() - 12);
            bytes[at] = char(seed >> 3);
        }
        // Sealed again, so the records are walked.
        const std::string body = bytes.substr(8);
        // Taken over everything from byte 8, marker included, and written back to bytes 4 to 7, as
        // image() lays it out.
        const Qv::u32 crc = Qv::u32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
        memcpy(&bytes[4], &crc, 4);
        UserProfile& q = fresh();
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        memcpy(exact.get(), bytes.data(), bytes.size());
        q.setValuesFrom(exact.get(), int(bytes.size()));
        // Whatever of the damaged records is taken comes from the file: the
        // stored blobs together are no longer than it, the lists hold no
        // more entries than its bytes can carry, the high-score lists stay
        // within their ten places.
        size_t blobs = 0;
        for (const sTableNodeBase& node : q.m_Tables.m_Nodes) {
            if (node.data)
                blobs += node.data->GetSize();
            EXPECT_GE(node.highScoreCount, 0);
            EXPECT_LE(node.highScoreCount, int(sTableNodeBase::kMaxHighScores));
        }
        EXPECT_LE(blobs, bytes.size()) << round;
        // An entry has a 32-bit number in the file, so n entries need at least 4 * n bytes.
        EXPECT_LE(size_t(q.m_VIP.m_Entries.getCount()) * 4, bytes.size()) << round;
        EXPECT_LE(size_t(q.m_ScoreList.GetEntries().getCount()) * 8, bytes.size()) << round;
        for (const sScoreListEntry& entry : q.m_ScoreList.GetEntries())
            if (entry.data) {
                // The length of a pending score's data is stored in a single byte.
                EXPECT_LE(entry.data->GetSize(), 255u) << round;
            }
        taken += q.isCorrupt() ? 0 : 1;
    }
    // Most damage hits values, not the layout: such profiles load.
    EXPECT_GT(taken, 0);
    // Undamaged, the same bytes give back what was saved.
    UserProfile& r = fresh();
    // The same exact-size copy as for the damaged rounds, so the good file is held to the same
    // bounds.
    std::unique_ptr<char[]> exact(new char[good.size()]);
    memcpy(exact.get(), good.data(), good.size());
    r.setValuesFrom(exact.get(), int(good.size()));
    EXPECT_FALSE(r.isCorrupt());
    ASSERT_TRUE(r.tableNodeAlt(1).data);
    EXPECT_EQ(r.tableNodeAlt(1).data->GetSize(), 40u);
    ASSERT_EQ(r.m_VIP.m_Entries.getCount(), 1);
    EXPECT_EQ(r.m_VIP.m_Entries[0].name, Qv::PureString("x"));
    ASSERT_EQ(r.m_ScoreList.GetEntries().getCount(), 1);
    EXPECT_EQ(r.m_ScoreList.GetEntries()[0].score, 10);
}

// ------------------------------------------------------------------ sections

TEST(ProfileSections, ArcadeEffects)
{
    // The arguments are the record's id and the current version, as they appear in defaultImage().
    UserProfileArcadeFXSection s(3, 1);
    bool took = false;
    // 16 is the size field (4) plus the body (2 + 1 + 1 + 4 + 4).
    EXPECT_EQ(loadRecord(s, Bytes().u16(1).u8(2).u8(1).u32(5).u32(0), &took), 16u);
    EXPECT_TRUE(took);
    // The stored byte is 2 and reads as off.
    EXPECT_FALSE(s.m_Values.ballTrailEnabled);
    EXPECT_EQ(s.m_Values.majorPopupScore, 2147483647);
    EXPECT_FALSE(s.IsChanged());
    // Another version or size: defaults, and the record is still consumed.
    s.m_Values.popupScore = 9;
    EXPECT_EQ(loadRecord(s, Bytes().u16(2).u8(0).u8(0).u32(5).u32(6), &took), 16u);
    EXPECT_FALSE(took);
    EXPECT_EQ(s.m_Values.popupScore, 1);
    // One byte too many for version 1 refuses the record, but all 17 bytes are consumed, so a
    // record behind it would still be found.
    EXPECT_EQ(loadRecord(s, Bytes().u16(1).u8(0).u8(0).u32(5).u32(6).u8(0), &took), 17u);
    EXPECT_FALSE(took);
    s.ResetToDefault();
    s.DisableArcadeFX();
    // With false the reset leaves the notices as they are: the ball trail is on again, the notices
    // stay off.
    s.ResetToDefault(false);
    EXPECT_TRUE(s.m_Values.ballTrailEnabled);
    EXPECT_FALSE(s.m_Values.competitionNotifyEnabled);
    EXPECT_EQ(s.m_Values.majorPopupScore, 1000000);
}

TEST(ProfileSections, VolumesStereoHudAndFlags)
{
    UserProfileSFXSection v(4, 1);
    v.m_Volumes[0] = 0.9f;
    // Starts as the opposite of the expected answer, so a Load that returned nothing useful would
    // not pass.
    bool took = true;
    loadRecord(v, Bytes().u16(2).f32(0.1f).f32(0.1f).f32(0.1f), &took);
    EXPECT_FALSE(took);
    EXPECT_FLOAT_EQ(v.m_Volumes[0], 0.5f);
    loadRecord(v, Bytes().u16(1).f32(0.1f).f32(0.2f).f32(0.3f), &took);
    EXPECT_TRUE(took);
    EXPECT_FLOAT_EQ(v.m_Volumes[2], 0.3f);

    UserProfile3DSettingsSection d(5, 1);
    loadRecord(d, Bytes().u16(1).u8(0).f32(2.5f), &took);
    EXPECT_TRUE(took);
    EXPECT_FALSE(d.m_Stereo);
    EXPECT_FLOAT_EQ(d.m_Depth, 2.5f);

    UserProfileTableHUDSection h(7, 1);
    loadRecord(h, Bytes().u16(1).u8(2).u8(3).u16(0x8001), &took);
    // 0x8001 is 32769 as an unsigned word and 32769 - 65536 = -32767 as the signed 16-bit value
    // the section keeps.
    EXPECT_EQ(h.m_Values.tableHudLayout, -32767);
    loadRecord(h, Bytes().u16(1).u8(2).u8(3), &took);
    EXPECT_FALSE(took);
    EXPECT_EQ(h.m_Values.tableHudLayout, 24592);

    UserProfileFlagsSection<1> f(2);
    // Without a version the section takes its one word and skips the rest: 4 + 4 + 2 = 10. An
    // empty body below leaves the word at 0, not at its former value.
    EXPECT_EQ(loadRecord(f, Bytes().u32(0x80000001).u8(7).u8(7)), 10u);
    EXPECT_EQ(f.m_Words[0], 0x80000001u);
    f.m_Words[0] = 5;
    EXPECT_EQ(loadRecord(f, Bytes()), 4u);
    EXPECT_EQ(f.m_Words[0], 0u);
}

TEST(ProfileSections, ControlVersionsAndSizes)
{
    // One row per version and size, with the values expected after loading. The rumble, arm and
    // extra3 columns show which fields a version carries.
    struct Case {
        int version;
        int size; // record bytes after the version
        bool takes;
        float rumble;
        bool useRumble;
        float arm;
        int extra3;
    };
    // Versions 3, 4 and 5 are refused when their size is off by one here, while version 2 also
    // takes a record longer than its 14 bytes. Versions 1 and 6 are refused.
    const Case cases[] = {
        {5, 24, true, 0.3f, true, 0.7f, 9},   {4, 23, true, 0.3f, true, 0.7f, 42},
        {3, 19, true, 0.3f, true, 0.9f, 42},  {2, 14, true, 0.05f, false, 0.9f, 42},
        {2, 30, true, 0.05f, false, 0.9f, 42}, {5, 23, false, 0.05f, false, 0.05f, 0},
        {4, 24, false, 0.05f, false, 0.05f, 0}, {3, 20, false, 0.05f, false, 0.05f, 0},
        {1, 24, false, 0.05f, false, 0.05f, 0}, {6, 24, false, 0.05f, false, 0.05f, 0},
    };
    for (const Case& c : cases) {
        UserProfileControlSection s(8, 5);
        // Preset values that tell three outcomes apart: 0.9 and 42 stay when the version lacks the
        // field, 0.7 and 9 come from the record, and 0.05 and 0 are the defaults after a refusal.
        s.m_Values.control_armSensitivity = 0.9f;
        s.m_Values.control_extra3 = 42;
        Bytes full;
        full.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).f32(0.4f).u8(0).u8(11).f32(0.3f).u8(1).f32(0.7f).u8(9);
        // Ten bytes of padding behind the 24 real ones, so the row with size 30 has enough to cut
        // from.
        full.raw(std::string(10, '\0'));
        Bytes body;
        body.u16(unsigned(c.version)).raw(full.b.substr(0, size_t(c.size)));
        bool took = !c.takes;
        // The size field, the version and the rest are consumed whether or not the record is
        // taken.
        EXPECT_EQ(loadRecord(s, body, &took), unsigned(4 + 2 + c.size)) << c.version << "/" << c.size;
        EXPECT_EQ(took, c.takes) << c.version << "/" << c.size;
        EXPECT_EQ(s.m_Values.control_arms, c.takes ? 1 : 10);
        EXPECT_EQ(s.m_Values.control_extra2, c.takes ? 11 : 0);
        EXPECT_EQ(s.m_Values.useVibration, !c.takes);
        EXPECT_FLOAT_EQ(s.m_Values.control_rumbleSensitivity, c.rumble);
        EXPECT_EQ(s.m_Values.useRumble, c.useRumble);
        EXPECT_FLOAT_EQ(s.m_Values.control_armSensitivity, c.arm);
        EXPECT_EQ(s.m_Values.control_extra3, c.extra3);
    }
}

TEST(ProfileSections, AAVersions)
{
    UserProfileAASection s(16, 10);
    bool took = false;
    // Version 5: one signed rate-us byte, three flag bytes.
    Bytes v5;
    v5.u16(5).u64(1).u64((Qv::u64(2) << 32) | 3).u64(4).u8(0xFF).u64(5).u8(1).u8(1).u8(0).u8(1).u8(1);
    loadRecord(s, v5, &took);
    EXPECT_TRUE(took);
    // The single byte 0xFF is read as signed, -1, and widened to 64 bits, which sets all of them.
    EXPECT_EQ(s.m_Values.rateUsState, ~Qv::u64(0));
    EXPECT_EQ(s.m_Values.startTipId, 3u);
    EXPECT_EQ(s.m_Values.startTipCount, 2u);
    EXPECT_EQ(s.m_Values.lastValue, 5u);
    EXPECT_EQ(s.m_Values.flags[0], 1);
    EXPECT_EQ(s.m_Values.flags[1], 1);
    EXPECT_EQ(s.m_Values.flags[2], 0);
    EXPECT_EQ(s.m_Values.flags[3], 0); // not read: its default
    // Loaded data counts as changed until saved.
    EXPECT_TRUE(s.IsChanged());
    saved(s);
    EXPECT_FALSE(s.IsChanged());

    UserProfileAASection one(16, 10);
    loadRecord(one, Bytes().u16(1).u64(7).u64(8).u64(9), &took);
    EXPECT_TRUE(took);
    EXPECT_EQ(one.m_Values.stampValue, 9);
    // Version 1 has exactly three 64-bit values: one byte more is refused, and so are the same 24
    // bytes under version 2.
    loadRecord(one, Bytes().u16(1).u64(7).u64(8).u64(9).u8(0), &took);
    EXPECT_FALSE(took);
    loadRecord(one, Bytes().u16(10).u64(7), &took);
    EXPECT_FALSE(took);
    loadRecord(one, Bytes().u16(2).u64(7).u64(8).u64(9), &took);
    EXPECT_FALSE(took);

    UserProfileAASection tips(16, 10);
    // Tip 4 may show twice, so the third call is refused. A limit of -1 lets it show again, but
    // tip 3, lower than the one stored, is refused even then.
    EXPECT_TRUE(tips.CheckStartTip(4, 2));
    EXPECT_TRUE(tips.CheckStartTip(4, 2));
    EXPECT_FALSE(tips.CheckStartTip(4, 2));
    EXPECT_TRUE(tips.CheckStartTip(4, -1));
    EXPECT_FALSE(tips.CheckStartTip(3, -1));
}

TEST(ProfileSections, GameServerVersions)
{
    zztest::TempDir dir;
    // The section keeps the user's key in a file of its own, so it gets a folder of this test
    // before it is built.
    setProfileKeyFolder(Qv::PureString(dir.path().c_str()));
    UserProfileGameServerSection s(17, 7);
    // Version 4 does not carry this field, so 55 has to survive the load.
    s.m_Values.tableStartTime = 55;
    bool took = false;
    // Version 4 with size 20: id, three texts, the byte and the word.
    loadRecord(s, Bytes().u16(4).u64(9).str("").str("b").str("").u8(3).u32(4), &took);
    EXPECT_TRUE(took);
    EXPECT_EQ(s.GetUserID(), 9u);
    EXPECT_EQ(s.m_Values.userString2, Qv::String("b"));
    EXPECT_EQ(s.m_Values.userWord, 4u);
    EXPECT_EQ(s.m_Values.tableStartTime, 55u);
    EXPECT_TRUE(s.IsPPAccepted());
    // Below a version's minimum size, or an unknown version: defaults.
    loadRecord(s, Bytes().u16(4).u64(9).str("").str("").str("").u8(3), &took);
    EXPECT_FALSE(took);
    EXPECT_EQ(s.GetUserID(), 0u);
    loadRecord(s, Bytes().u16(8).u64(9).str("").str("").str("").u8(3).u32(1).u64(0).u64(0).u8(0).u32(1), &took);
    EXPECT_FALSE(took);
    // A text longer than its record keeps what came before it.
    loadRecord(s, Bytes().u16(1).u64(6).str("").u8(200).raw("abc"), &took);
    EXPECT_EQ(s.GetUserID(), 6u);
    EXPECT_TRUE(s.m_Values.userString2.isEmpty());
    s.SetPPAccepted(false);
    EXPECT_EQ(s.GetAcceptedPPVersion(), -1);
    setProfileKeyFolder(Qv::PureString());
}

TEST(ProfileSections, SocialVIPAdAndEggUnlock)
{
    bool took = false;
    UserProfileFacebookSection f(19, 3);
    loadRecord(f, Bytes().u16(3).u8(1).u8(1).u8(1).str("id7"), &took);
    EXPECT_TRUE(took);
    EXPECT_EQ(f.m_UserID, Qv::String("id7"));
    // The same bytes as above under version 2. The refusal also clears the user id that the
    // version 3 record had set.
    loadRecord(f, Bytes().u16(2).u8(1).u8(1).u8(1).str("id7"), &took);
    EXPECT_FALSE(took);
    EXPECT_EQ(f.socialState, 2);
    EXPECT_TRUE(f.m_UserID.isEmpty());
    // Version 1 consists of the text alone, without the three bytes in front.
    loadRecord(f, Bytes().u16(1).str("z"), &took);
    EXPECT_TRUE(took);
    EXPECT_EQ(f.m_UserID, Qv::String("z"));

    UserProfileVIPSection v(22, 2);
    loadRecord(v, Bytes().u16(1).u32(2).u32(1).str("a").u32(2).str("bb"), &took);
    EXPECT_TRUE(took);
    EXPECT_EQ(v.m_Entries.getCount(), 2);
    EXPECT_EQ(v.GetTableTarget(), 2);
    EXPECT_TRUE(v.IsChanged());
    // The record's head (6), the fixed part (38), then each entry with its number, length byte and
    // text: 4 + 1 + 1 and 4 + 1 + 2, together 57.
    EXPECT_EQ(saved(v).size(), size_t(6 + 38 + 6 + 7));
    EXPECT_FALSE(v.IsChanged());
    v.SetIterationNum(5); // not compared
    EXPECT_FALSE(v.IsChanged());
    v.ClearSensitiveData();
    EXPECT_EQ(v.GetIterationNum(), 0);
    EXPECT_TRUE(v.IsChanged());
    loadRecord(v, Bytes().u16(3).u32(0), &took);
    EXPECT_FALSE(took);

    UserProfileAdSystemSection a(23, 1);
    loadRecord(a, Bytes().u16(2).u64(5).u32(1), &took);
    EXPECT_FALSE(took);
    loadRecord(a, Bytes().u16(1).u64(5).u32(1), &took);
    EXPECT_EQ(a.gamesStarted, 5u);

    UserProfileEggUnlockSection e(25, 1);
    Bytes egg;
    egg.u16(1).u16(0);
    for (int i = 0; i < 3; ++i)
        egg.u16(7).u8(1).u64(1).u64(2).u64(3);
    loadRecord(e, egg, &took);
    EXPECT_TRUE(took);
    EXPECT_EQ(e.GetData()[1].id, 7);
    EXPECT_EQ(e.GetLoadedEventCount(), 1);
    EXPECT_FALSE(e.IsChanged());
    e.m_Entries[0].values[2] = 9; // value 3 is not compared
    EXPECT_FALSE(e.IsChanged());
    // The record has a single valid size, so one byte more sends the section back to its defaults,
    // with state 128 in the middle entry.
    egg.u8(0);
    loadRecord(e, egg, &took);
    EXPECT_FALSE(took);
    EXPECT_EQ(e.GetData()[1].state, 128);

    // The server's progress is big-endian; only its format 1 is read.
    auto progress = [](Qv::u32 format) {
        std::string b(8, '\0');
        for (int i = 3; i >= 0; --i)
            b.push_back(char(format >> (8 * i)));
        b += std::string("\0\0", 2);
        for (int i = 0; i < 3; ++i) {
            b += std::string("\0\x09", 2);
            b.push_back('\x05');
            b += std::string(7, '\0') + "\x01";
            b += std::string(16, '\0');
        }
        RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(b.size())));
        memcpy(buffer->GetData(), b.data(), b.size());
        return buffer;
    };
    e.SetProgress(progress(1));
    EXPECT_EQ(e.GetData()[2].id, 9);
    EXPECT_EQ(e.GetData()[2].state, 5);
    EXPECT_EQ(e.GetData()[2].values[0], 1);
    e.SetProgress(progress(2));
    // Another format does not keep the earlier progress: the id goes from 9 back to its default 3.
    // Missing data below has the same effect.
    EXPECT_EQ(e.GetData()[2].id, 3);
    e.SetProgress(RCOReference<DataBuffer>());
    EXPECT_EQ(e.GetData()[0].id, 1);
}

TEST(ProfileSections, PendingScoreVersions)
{
    struct Case {
        int version;
        bool takes;
    };
    for (const Case c :
         {Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true}, Case{5, true}, Case{0, false}, Case{6, false}}) {
        ScoreListHandler s;
        // An entry from before the load, which shows that a loaded list is added to the present
        // one and not put in its place.
        s.AddEntry(99, 1, RCOReference<DataBuffer>(), 0);
        Bytes b;
        // Version, one entry, board 7, score 500. The fields of later versions follow in file
        // order and not in the order of their versions: the data, known since version 2, comes
        // last.
        b.u16(unsigned(c.version)).u8(1).u32(7).u64(500);
        if (c.version >= 3)
            b.u32(11);
        if (c.version >= 4)
            b.u32(0x10);
        if (c.version >= 5)
            b.u64(42);
        if (c.version >= 2)
            b.u8(2).raw("hi");
        bool took = !c.takes;
        loadRecord(s, b, &took);
        EXPECT_EQ(took, c.takes);
        if (!c.takes) {
            EXPECT_EQ(s.GetEntries().getCount(), 1); // keeps what it had
            continue;
        }
        ASSERT_EQ(s.GetEntries().getCount(), 2);
        const sScoreListEntry& e = s.GetEntries()[1];
        EXPECT_EQ(e.table, 7);
        EXPECT_EQ(e.score, 500);
        // A version without the field loads INT_MIN for it, so a missing value cannot be confused
        // with a stored 0.
        EXPECT_EQ(e.value, c.version >= 3 ? 11 : INT_MIN);
        // Without a stored mask both bits, 0x01 and 0x10, are set, as for a score just added.
        EXPECT_EQ(e.pending, c.version >= 4 ? 0x10u : 0x11u);
        EXPECT_EQ(e.owner, c.version >= 5 ? 42u : 0u);
        EXPECT_EQ(bool(e.data), c.version >= 2);
        EXPECT_FALSE(s.IsChanged());
    }
}

// ------------------------------------------------------------------ throttle

// Two instances of the program on one data folder: the first takes the
// profile's lock; the second says so, reads the profile and plays, but never
// writes it (nor sets it aside), so neither cuts the other's save. Each
// process saves through a temporary file of its own, and the lock's holder
// clears the temporaries that cut-off writes of others left.
TEST_F(ProfileTest, ASecondInstanceRunsWithoutSavingTheProfile)
{
    m_profile->setSfxVolume(0.2f);
    const std::string first = save();
    // Carries another process id in its name, as a temporary file of another instance would.
    const std::string foreign = path(".4242424.tmp");
    ASSERT_TRUE(zztest::writeFile(path(".tmp"), "cut off"));
    ASSERT_TRUE(zztest::writeFile(foreign, "cut off"));
    UserProfile& holder = fresh();
    holder.loadNow();
    EXPECT_FALSE(holder.isSaveBlocked());
    EXPECT_NE(::access(path(".tmp").c_str(), F_OK), 0);
    EXPECT_NE(::access(foreign.c_str(), F_OK), 0);

    zztest::LogCapture log(log_shell);
    // Built beside the holder instead of through fresh(), which would end the holder and release
    // its lock.
    auto second = std::make_unique<UserProfile>();
    second->loadNow();
    EXPECT_TRUE(second->isSaveBlocked());
    EXPECT_EQ(log.countContaining("another instance of the program uses it"), 1);
    EXPECT_FLOAT_EQ(second->sfxVolume(), 0.2f);
    second->setSfxVolume(0.9f);
    // Even a forced write must not get past the block.
    second->forceWrite();
    second->finishWriting();
    EXPECT_EQ(file(), first);

    // The holder saves as ever; once it is gone the next instance holds it.
    holder.setSfxVolume(0.3f);
    EXPECT_NE(save(), first);
    second.reset();
    // Both earlier profiles are gone by now: the second by the reset above, the holder inside
    // fresh().
    fresh().loadNow();
    EXPECT_FALSE(m_profile->isSaveBlocked());
    EXPECT_FLOAT_EQ(m_profile->sfxVolume(), 0.3f);
}

TEST_F(ProfileTest, TheFirstSaveComesAfterFiveSecondsAndOnlyAfterAWrite)
{
    UserProfile& p = *m_profile;
    float t = 0.0f;
    // Ten seconds are well past the first save's time, so the absence of a save is not just the
    // timer still running.
    for (; t < 10.0f && !p.isSaving(); t += 0.1f)
        frame(0.1f);
    EXPECT_FALSE(p.isSaving()); // no write asked for
    UserProfile& q = fresh();
    q.write();
    t = 0.0f;
    while (t < 20.0f && !q.isSaving()) {
        frame(0.1f);
        t += 0.1f;
    }
    EXPECT_GE(t, 5.0f);
    // The timer starts at five seconds and the one write() adds a second.
    EXPECT_NEAR(t, 6.0f, 0.25f);
    // Frames of no length let the save finish without moving the timer on.
    for (int i = 0; i < 5; ++i)
        frame(0.0f);
    EXPECT_FALSE(q.isSaving());
    EXPECT_EQ(file(), defaultImage());
}

TEST_F(ProfileTest, TwoWritesAtTimerZeroSaveOnceAboutTwoSecondsLater)
{
    UserProfile& p = *m_profile;
    // Six seconds use up the five with which a new profile's timer starts.
    for (int i = 0; i < 60; ++i)
        frame(0.1f);
    ASSERT_EQ(p.GetSaveTimer(), 0.0f);
    const int savesBefore = cUserProfileHandler::Get()->GetSaveRequestCount();
    p.write();
    p.write();
    float t = 0.0f;
    int started = 0;
    bool was = false;
    for (; t < 10.0f; t += 0.1f) {
        frame(0.1f);
        // Counts only the change from not saving to saving, so a save that lasts several frames
        // counts once.
        if (p.isSaving() && !was) {
            ++started;
            // Each of the two requests pushed the timer on by a second.
            EXPECT_NEAR(t, 2.0f, 0.25f);
        }
        was = p.isSaving();
    }
    EXPECT_EQ(started, 1);
    EXPECT_EQ(cUserProfileHandler::Get()->GetSaveRequestCount(), savesBefore + 1);
    // The save sets the timer 30 seconds ahead, and about eight of them have passed when the loop
    // ends.
    EXPECT_GT(p.GetSaveTimer(), 20.0f);
}

// Requests every second (or faster) used to push the save on for as long as
// they came: the first unsaved change is saved within the limit, however
// often requests follow it, after the program's first save as well.
TEST_F(ProfileTest, ChangesMadeEverySecondAreSavedWithinTheLimit)
{
    for (const float every : {1.0f, 0.5f, 0.1f}) {
        for (const bool afterASave : {false, true}) {
            UserProfile& q = fresh();
            // After a save the timer stands at about 30 seconds, more than the limit allows, so
            // here the limit has to bring the next save forward.
            if (afterASave) {
                q.write_();
                q.finishWriting();
                ASSERT_GT(q.GetSaveTimer(), 20.0f);
            }
            float t = 0.0f;
            // Starts at the full interval, so the first frame already makes a request.
            float sinceRequest = every;
            float savedAt = -1.0f;
            int volume = 0;
            while (t < 40.0f && savedAt < 0.0f) {
                // Adding up 0.1f does not give whole seconds exactly. The small tolerance keeps a
                // request from slipping by a frame.
                if (sinceRequest >= every - 1e-4f) {
                    // Runs through 0.1 to 0.9 and then 0, so each request comes with a value
                    // different from the one before.
                    q.setSfxVolume(float(++volume % 10) / 10.0f);
                    q.write();
                    sinceRequest = 0.0f;
                }
                frame(0.1f);
                t += 0.1f;
                sinceRequest += 0.1f;
                if (q.isSaving())
                    savedAt = t;
            }
            EXPECT_GE(savedAt, 0.0f) << every << " " << afterASave;
            // A quarter of a second of slack covers the 0.1 second frames and their rounding.
            EXPECT_LE(savedAt, UserProfile::kMaxUnsavedSeconds + 0.25f) << every << " " << afterASave;
        }
    }
}

// The settings screens call the setters and nothing else while they are open:
// each setter (and reset) that changes a value is saved within the limit on
// its own, and one that changes nothing asks for no save.
TEST_F(ProfileTest, EverySettingChangeIsSavedWithinTheLimitWithoutAWrite)
{
    // A setter's call and the test of its result in a newly loaded profile. Both are plain
    // function pointers, so the lambdas in the table must not capture anything.
    struct Case {
        const char* name;
        void (*change)(UserProfile&);
        bool (*kept)(const UserProfile&);
    };
    const Case cases[] = {
        {"effects volume", [](UserProfile& p) { p.setSfxVolume(0.2f); },
         [](const UserProfile& p) { return p.sfxVolume() == 0.2f; }},
        {"table volume", [](UserProfile& p) { p.setPhysicalSfxVolume(0.3f); },
         [](const UserProfile& p) { return p.physicalSfxVolume() == 0.3f; }},
        {"music volume", [](UserProfile& p) { p.setMusicVolume(0.9f); },
         [](const UserProfile& p) { return p.musicVolume() == 0.9f; }},
        {"hud layout", [](UserProfile& p) { p.setTableHudLayout(0x2345); },
         [](const UserProfile& p) { return p.tableHudLayout() == 0x2345; }},
        {"orientation", [](UserProfile& p) { p.setScreenOrientation(2); },
         [](const UserProfile& p) { return p.screenOrientation() == 2; }},
        {"ball trail", [](UserProfile& p) { p.setBallTrailEnabled(false); },
         [](const UserProfile& p) { return !p.ballTrailEnabled(); }},
        {"notices", [](UserProfile& p) { p.setCompetitionNotifyEnabled(false); },
         [](const UserProfile& p) { return !p.competitionNotifyEnabled(); }},
        {"popup", [](UserProfile& p) { p.setPopupScore(500); },
         [](const UserProfile& p) { return p.popupScore() == 500; }},
        {"major popup", [](UserProfile& p) { p.setMajorPopupScore(5000); },
         [](const UserProfile& p) { return p.majorPopupScore() == 5000; }},
        {"nudge", [](UserProfile& p) { p.setControl_nudge(3); },
         [](const UserProfile& p) { return p.control_nudge() == 3; }},
        {"nudge sensitivity", [](UserProfile& p) { p.SetControl_nudgeSensitivity(0.1f); },
         [](const UserProfile& p) { return p.control_nudgeSensitivity() == 0.1f; }},
        {"rumble sensitivity", [](UserProfile& p) { p.SetControl_rumbleSensitivity(0.7f); },
         [](const UserProfile& p) { return p.control_rumbleSensitivity() == 0.7f; }},
        {"flipper sensitivity", [](UserProfile& p) { p.SetControl_armSensitivity(0.4f); },
         [](const UserProfile& p) { return p.control_armSensitivity() == 0.4f; }},
        {"rumble", [](UserProfile& p) { p.setUseRumble(true); },
         [](const UserProfile& p) { return p.useRumble(); }},
        {"vibration", [](UserProfile& p) { p.setUseVibration(0); },
         [](const UserProfile& p) { return p.useVibration() == 0; }},
        {"view mode key", [](UserProfile& p) { p.setControl_viewMode(9); },
         [](const UserProfile& p) { return p.control_viewMode() == 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path().c_str());
        // The file was removed above, so each case starts from the defaults and an earlier case's
        // change cannot count as this one's.
        UserProfile& p = fresh();
        p.loadNow();
        c.change(p);
        float savedAt = -1.0f;
        for (float t = 0.0f; t < 20.0f && savedAt < 0.0f; t += 0.1f) {
            frame(0.1f);
            if (p.isSaving())
                savedAt = t;
        }
        // An ASSERT, because the negative start value would pass the check of the limit below.
        ASSERT_GE(savedAt, 0.0f) << "never saved";
        EXPECT_LE(savedAt, UserProfile::kMaxUnsavedSeconds + 0.25f);
        frame(0.0f);
        UserProfile& q = fresh();
        q.loadNow();
        // Exact comparison of floats is right here, since a stored float comes back bit for bit.
        EXPECT_TRUE(c.kept(q));
    }
    // The same value again asks for nothing; a reset is saved like a setter.
    UserProfile& p = fresh();
    p.loadNow();
    p.setMusicVolume(p.musicVolume());
    p.setControl_nudge(p.control_nudge());
    // Setting a value to what it already is leaves the profile unmarked.
    EXPECT_FALSE(p.IsDirty());
    p.setMusicVolume(0.1f);
    p.write_();
    p.finishWriting();
    ASSERT_FALSE(p.IsDirty());
    p.setDefaultVolumes();
    EXPECT_TRUE(p.IsDirty());
    // No write was requested here: the reset alone marked the profile, and the next load has to
    // find the default volume of 0.5.
    p.finishWriting();
    UserProfile& q = fresh();
    q.loadNow();
    EXPECT_FLOAT_EQ(q.musicVolume(), 0.5f);
}

// A player who rated is not asked again after a restart: the rated version
// and the result screens' counter are stored (the counter wraps at 256).
TEST_F(ProfileTest, TheRateUsMemoryComesBackFromTheFile)
{
    UserProfile& p = *m_profile;
    p.loadNow();
    EXPECT_FALSE(p.hasRatedAppVersion(74));
    EXPECT_FALSE(p.hasRatedAppVersion(0)) << "0 is never a rated version";
    for (int i = 0; i < 258; ++i)
        p.countRateUsResultScreen();
    // 258 screens are 256 + 2, so the one-byte counter has wrapped and stands at 2.
    EXPECT_EQ(p.rateUsResultScreens(), 2);
    p.setRatedAppVersion(74);
    EXPECT_TRUE(p.IsDirty());
    p.finishWriting();

    UserProfile& q = fresh();
    q.loadNow();
    EXPECT_FALSE(q.isCorrupt());
    EXPECT_EQ(q.rateUsResultScreens(), 2);
    EXPECT_TRUE(q.hasRatedAppVersion(74));
    EXPECT_FALSE(q.hasRatedAppVersion(75));
    EXPECT_FALSE(q.m_AdSystem.IsChanged()) << "a loaded section is as saved";
}

TEST_F(ProfileTest, ForceWriteDuringASaveStartsItAgainWithTheCurrentData)
{
    UserProfile& p = *m_profile;
    p.setMusicVolume(0.1f);
    p.write_();
    // The save must still be running, otherwise the change below would not fall into it and
    // nothing would be restarted.
    ASSERT_TRUE(p.isSaving());
    p.setMusicVolume(0.2f);
    p.forceWrite(true);
    p.finishWriting();
    UserProfile& q = fresh();
    q.loadNow();
    EXPECT_FLOAT_EQ(q.musicVolume(), 0.2f);
}

TEST_F(ProfileTest, NothingChangedWritesNothingButPushesTheTimer)
{
    UserProfile& p = *m_profile;
    save();
    ::unlink(path().c_str());
    // A node marked as changed is a reason to save by itself, so the marks have to go before the
    // profile counts as unchanged.
    clearNodeMarks();
    const float timer = p.GetSaveTimer();
    p.write_();
    EXPECT_FALSE(p.isSaving());
    // The timer moves on by 30 seconds although nothing was written.
    EXPECT_FLOAT_EQ(p.GetSaveTimer(), timer + 30.0f);
    // A setting changed and asked for: saved again.
    p.setPopupScore(3);
    EXPECT_TRUE(p.m_ArcadeFX.IsChanged());
    p.write_();
    EXPECT_TRUE(p.isSaving());
    p.finishWriting();
    EXPECT_FALSE(p.m_ArcadeFX.IsChanged());
    EXPECT_FALSE(file().empty());
}

TEST_F(ProfileTest, AFailedSaveKeepsTheLastGoodFileAndIsTriedAgain)
{
    UserProfile& p = *m_profile;
    const std::string good = save();
    // A temporary file left by a cut-off save does not matter.
    ASSERT_TRUE(zztest::writeFile(temporary(), "leftover"));
    p.setSfxVolume(0.3f);
    const std::string second = save();
    EXPECT_NE(second, good);
    EXPECT_NE(::access(temporary().c_str(), F_OK), 0);
    // Something in the way of the temporary file: the save fails, the last
    // file stays, and the change waits for the next try.
    ASSERT_EQ(::mkdir(temporary().c_str(), 0700), 0);
    // With a file inside it, the folder cannot be removed like an empty one, so it stays in the
    // way of the temporary file.
    ASSERT_TRUE(zztest::writeFile(temporary() + "/x", "x"));
    p.setSfxVolume(0.4f);
    save();
    // The change has to stay marked after a failed save, or no later try would write it.
    EXPECT_TRUE(p.IsDirty());
    EXPECT_EQ(file(), second);
    ASSERT_EQ(::unlink((temporary() + "/x").c_str()), 0);
    ASSERT_EQ(::rmdir(temporary().c_str()), 0);
    // A read-only folder (which does not stop root).
    if (::geteuid() != 0) {
        // Without write permission on the folder no temporary file can be created in it, whatever
        // the mode of the profile itself.
        ASSERT_EQ(::chmod(m_dir.file("Documents").c_str(), 0500), 0);
        p.setSfxVolume(0.45f);
        save();
        EXPECT_TRUE(p.IsDirty());
        EXPECT_EQ(file(), second);
        // Given back before the last try, which has to succeed, and so that the test's folder can
        // be removed.
        ASSERT_EQ(::chmod(m_dir.file("Documents").c_str(), 0700), 0);
    }
    p.write_();
    p.finishWriting();
    EXPECT_FALSE(p.IsDirty());
    UserProfile& q = fresh();
    q.loadNow();
    // Root skips the read-only part, so its last change is 0.4 and not 0.45.
    EXPECT_FLOAT_EQ(q.sfxVolume(), ::geteuid() != 0 ? 0.45f : 0.4f);
}

// A full disk fails every try: said once, not at every retry, and once
// more when a save works again.
TEST_F(ProfileTest, AFailingSaveIsSaidOnceAndOnceMoreWhenItWorksAgain)
{
    UserProfile& p = *m_profile;
    // Loaded before the capture starts, so messages of the load are not counted.
    p.loadNow();
    zztest::LogCapture log(log_shell);
    ASSERT_EQ(::mkdir(temporary().c_str(), 0700), 0);
    ASSERT_TRUE(zztest::writeFile(temporary() + "/x", "x"));
    p.setSfxVolume(0.3f);
    int tries = 0;
    bool was = false;
    // 600 frames are 60 seconds, enough for at least three tries at the pace of the save timer.
    for (int i = 0; i < 600; ++i) {
        frame(0.1f);
        // Counts the start of each try, not the frames it lasts.
        tries += p.isSaving() && !was ? 1 : 0;
        was = p.isSaving();
    }
    EXPECT_GE(tries, 3);
    EXPECT_EQ(log.countContaining("not saved"), 1);
    EXPECT_EQ(log.countContaining("saved again"), 0);
    ASSERT_EQ(::unlink((temporary() + "/x").c_str()), 0);
    ASSERT_EQ(::rmdir(temporary().c_str()), 0);
    for (int i = 0; i < 600; ++i)
        frame(0.1f);
    EXPECT_FALSE(p.IsDirty());
    EXPECT_EQ(log.countContaining("not saved"), 1);
    EXPECT_EQ(log.countContaining("saved again"), 1);
    UserProfile& q = fresh();
    q.loadNow();
    EXPECT_FLOAT_EQ(q.sfxVolume(), 0.3f);
}

TEST_F(ProfileTest, TheProfilePushesItsVolumesUnlessAnAdvertisementShows)
{
    // The ad system a launch test installed would answer for itself.
    cAdSystemManager::Install(nullptr);
    // Static, so the two service lambdas can use it without a capture. It is set again in the next
    // line because a static keeps its values when a test is repeated.
    static float levels[3];
    levels[0] = levels[1] = levels[2] = 1.0f;
    UserProfileServices services;
    services.getVolume = [](int type) { return levels[type]; };
    services.setVolume = [](int type, float level) { levels[type] = level; };
    setUserProfileServices(services);
    m_profile->setPhysicalSfxVolume(0.2f);
    cAdSystemManager::Get().SetInterstitialForTest(true);
    frame(0.0f);
    // While the advertisement shows, the levels stay where they were, although the profile wants
    // 0.2 here.
    EXPECT_FLOAT_EQ(levels[1], 1.0f);
    cAdSystemManager::Get().SetInterstitialForTest(false);
    frame(0.0f);
    // The default effects volume, pushed as well: the frame compares every kind of volume with the
    // profile, not just the one that was set.
    EXPECT_FLOAT_EQ(levels[0], 0.5f);
    EXPECT_FLOAT_EQ(levels[1], 0.2f);
}

// ------------------------------------------------------------------ key file

TEST_F(ProfileTest, AStoredGameServerKeyMovesToItsOwnFile)
{
    Bytes gs;
    // The first text is the key, stored inside the profile as older files have it.
    gs.u16(7).u64(31).str("s3cr3t-key").str("two").str("").u8(0).u32(0).u64(0).u64(0).u8(1).u32(1);
    put(image(defaultTables() + record(17, gs)));
    UserProfile& p = *m_profile;
    p.loadNow();
    EXPECT_EQ(p.m_GameServer.GetUserKey(), Qv::String("s3cr3t-key"));
    EXPECT_EQ(p.m_GameServer.GetUserID(), 31u);
    struct stat info;
    ASSERT_EQ(::stat(m_dir.file("Library/gameserver.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The section counts as changed, so the next save writes the profile without the key.
    EXPECT_TRUE(p.m_GameServer.IsChanged());
    clearNodeMarks();
    const std::string bytes = save();
    EXPECT_EQ(bytes.find("s3cr3t"), std::string::npos);
    // The neighbouring text is still there, so the key alone was left out and not the whole
    // record.
    EXPECT_NE(bytes.find("two"), std::string::npos);
    p.clearSensitiveData();
    EXPECT_TRUE(p.m_GameServer.GetUserKey().isEmpty());
    // Forgetting the key removes its file.
    EXPECT_NE(::stat(m_dir.file("Library/gameserver.key").c_str(), &info), 0);
}

// ------------------------------------------------------------------ table nodes

TEST_F(ProfileTest, HighScoresKeepTheTenHighest)
{
    sTableNodeBase& node = m_profile->tableNode(4);
    for (int i = 0; i < 11; ++i)
        node.AddLocalHighScore(ucs2("ABCDE"), 100 * (i + 1));
    // Eleven scores from 100 to 1100 went in, and the lowest one fell out.
    ASSERT_EQ(node.highScoreCount, 10);
    EXPECT_EQ(node.highScores[0].score, 1100);
    EXPECT_EQ(node.highScores[9].score, 200);
    EXPECT_EQ(name(node.highScores[0]), "ABC");
    node.AddLocalHighScore(ucs2("TIE"), 200);
    // A score equal to the lowest one does not displace it when the list is full.
    EXPECT_NE(name(node.highScores[9]), "TIE");
    m_profile->AddLocalHighScore(4, Qv::PureUcs2(), 5000);
    // A score without initials is dropped even when it would lead the list.
    EXPECT_EQ(node.highScores[0].score, 1100);
    m_profile->AddLocalHighScore(4, ucs2("NEW"), 5000);
    EXPECT_EQ(name(node.highScores[0]), "NEW");
}

TEST_F(ProfileTest, AliasesScratchNodesAndSensitiveData)
{
    UserProfile& p = *m_profile;
    clearNodeMarks();
    p.m_Tables.m_Nodes[6].alias = 5;
    sTableNodeBase& node = p.tableNode(6);
    // tableNode() follows the alias and marks both nodes as changed, while tableNodeAlt() returns
    // the node with the very id it is given.
    EXPECT_EQ(&node, &p.m_Tables.m_Nodes[5]);
    EXPECT_TRUE(p.m_Tables.m_Nodes[5].IsChanged());
    EXPECT_TRUE(p.m_Tables.m_Nodes[6].IsChanged());
    EXPECT_EQ(&p.tableNodeAlt(6), &p.m_Tables.m_Nodes[6]);

    p.m_Tables.m_Nodes[6].alias = -1;
    const std::string before = save();
    // Ids outside 0 to 127 lead to a scratch node: writing to it is allowed, but nothing of it
    // reaches the file.
    for (int id : {-1, 128, 1000, INT_MIN}) {
        sTableNodeBase& scratch = p.tableNode(id);
        scratch.bestScore = 77;
        scratch.data = new DataBuffer(3);
        scratch.data->SetFilled(true);
    }
    EXPECT_EQ(save(), before);

    p.tableNodeAlt(2).bestScore = 5;
    p.tableNodeAlt(2).multiplier = 4;
    p.tableNodeAlt(2).flags |= 0x10;
    p.tableNodeAlt(3).bestScore = 6;
    save();
    clearNodeMarks();
    p.clearSensitiveData();
    EXPECT_TRUE(p.m_Tables.IsChanged());
    EXPECT_EQ(p.tableNodeAlt(2).bestScore, 0);
    EXPECT_EQ(p.tableNodeAlt(2).multiplier, 1);
    // Clearing takes away scores and multiplier, but leaves this flag bit as it was.
    EXPECT_NE(p.tableNodeAlt(2).flags & 0x10, 0u);
    EXPECT_FALSE(p.IsOldUser());
    p.tableNodeAlt(3).bestScore = 6;
    // A single table with a best score is enough to count as an old user.
    EXPECT_TRUE(p.IsOldUser());
}

// Stands in for the catalogue. It answers -1 for a table it does not know, otherwise the number of
// its scores, and it writes no more than max of them.
int catalogueDefaults(int contextId, Qv::String* names, Qv::s64* scores, int max)
{
    if (contextId != 7)
        return -1;
    const char* const n[] = {"AAAA", "BB"};
    for (int i = 0; i < 2 && i < max; ++i) {
        names[i] = Qv::String(n[i]);
        scores[i] = 2000 - i;
    }
    return 2;
}

TEST_F(ProfileTest, VersionOneTablesFillTheFirstSixtyFourNodesThenTheDefaults)
{
    // The source is a global function pointer. It is set before the profile is built and taken
    // back at the end, so no later test sees these scores.
    setDefaultHighScoresSource(&catalogueDefaults);
    UserProfile& p = fresh();
    p.tableNodeAlt(1).multiplier = 6;
    p.tableNodeAlt(100).bestScore = 3;
    p.tableNodeAlt(7).highScoreCount = 0;
    Bytes t;
    t.u16(1);
    // A version 1 entry has no multiplier byte between flags and data size, and the record holds
    // 64 nodes instead of 128.
    for (int i = 0; i < 64; ++i)
        t.u64(Qv::u64(i)).u16(i == 1 ? 0xFFFF : 0).u32(0).u8(0);
    setValues(image(record(0, t)));
    EXPECT_EQ(p.tableNodeAlt(63).bestScore, 63);
    // The record carries no multiplier, so the one set before stays. Node 100 below lies beyond
    // the record and also keeps its value.
    EXPECT_EQ(p.tableNodeAlt(1).multiplier, 6);
    EXPECT_EQ(p.tableNodeAlt(1).flags & 0xFFFFu, 0xFFFFu);
    EXPECT_EQ(p.tableNodeAlt(100).bestScore, 3);
    const sTableNodeBase& seven = p.tableNodeAlt(7);
    // The record gives table 7 no scores, so the catalogue's two are filled in, with the first
    // name cut to three letters.
    ASSERT_EQ(seven.highScoreCount, 2);
    EXPECT_EQ(name(seven.highScores[0]), "AAA");
    EXPECT_EQ(seven.highScores[1].score, 1999);
    setDefaultHighScoresSource(nullptr);
}

TEST_F(ProfileTest, StoredDataGoesIntoAnExistingBufferUpToItsSize)
{
    UserProfile& p = *m_profile;
    p.tableNodeAlt(0).data = new DataBuffer(3);
    // Remembers the address, so the check below can tell a filled buffer from a replaced one.
    DataBuffer* held = p.tableNodeAlt(0).data.Get();
    Bytes t;
    t.u16(3);
    // Six bytes are stored for a buffer of three, followed by one high score whose name is padded
    // with zeros to three units.
    t.u64(0).u16(0).u8(1).u32(6).raw("ABCDEF").u8(1).u64(9).u16('Q').u16(0).u16(0);
    for (int i = 1; i < 128; ++i)
        t.u64(0).u16(0).u8(1).u32(0).u8(0);
    setValues(image(record(0, t)));
    ASSERT_EQ(p.tableNodeAlt(0).data.Get(), held);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held->GetData()), 3), "ABC");
    EXPECT_TRUE(held->IsFilled());
    // The high score is read correctly only if the reader has stepped over the bytes "DEF" that
    // did not fit.
    EXPECT_EQ(name(p.tableNodeAlt(0).highScores[0]), "Q");
}

// ------------------------------------------------------------------ scores

TEST(PendingScores, AddReplaceAndRemove)
{
    ScoreListHandler list;
    RCOReference<DataBuffer> data(new DataBuffer(2));
    list.AddEntry(5, 500, data, 1);
    list.AddEntry(5, 400, RCOReference<DataBuffer>(), 2);
    ASSERT_EQ(list.GetEntries().getCount(), 1);
    // The lower score changes nothing: the entry keeps its 500 and the data that belongs to it.
    EXPECT_EQ(list.GetEntries()[0].score, 500);
    EXPECT_EQ(list.GetEntries()[0].data.Get(), data.Get());
    list.RemoveEntrySafe(5, 500, 0x01);
    // A new entry has both bits set (0x11), and taking away 0x01 leaves 0x10. The entry stays
    // until both are gone.
    EXPECT_EQ(list.GetEntries()[0].pending, 0x10u);
    list.AddEntry(5, 600, RCOReference<DataBuffer>(), 3);
    // A higher score has to be delivered again, so both bits are set once more.
    EXPECT_EQ(list.GetEntries()[0].pending, 0x11u);
    // The entry holds 600 by now. An answer for a lower score must not remove it, since the better
    // one is still waiting.
    list.RemoveEntrySafe(5, 599, 0x11);
    EXPECT_EQ(list.FindEntry(5), 0);
    list.RemoveEntrySafe(5, 600, 0x01);
    list.RemoveEntrySafe(5, 600, 0x10);
    EXPECT_EQ(list.FindEntry(5), -1);
    list.m_Changed = false;
    list.RemoveEntrySafe(5, 600, 0x10);
    EXPECT_FALSE(list.IsChanged());
}

TEST_F(ProfileTest, EachUsersPendingScoresWaitInEntriesOfTheirOwn)
{
    // AddEntry() takes the owner from the program's global profile, not from the one under test.
    // The user id is therefore changed there and put back at the end.
    const Qv::u64 savedUser = userProfile.m_GameServer.GetUserID();
    UserProfile& p = *m_profile;
    ScoreListHandler& list = p.m_ScoreList;
    // The same board for user 7, then user 8: two entries, each found and
    // removed only for its user.
    userProfile.m_GameServer.SetUserID(7);
    list.AddEntry(1010, 500, RCOReference<DataBuffer>(), 1);
    userProfile.m_GameServer.SetUserID(8);
    list.AddEntry(1010, 300, RCOReference<DataBuffer>(), 1);
    list.AddEntry(1010, 350, RCOReference<DataBuffer>(), 1);
    ASSERT_EQ(list.GetEntries().getCount(), 2);
    EXPECT_EQ(list.GetEntries()[list.FindEntry(1010, 7)].score, 500);
    // Without a second argument FindEntry() looks for the current user, here 8, whose 350 has
    // replaced the 300.
    EXPECT_EQ(list.GetEntries()[list.FindEntry(1010)].score, 350);
    EXPECT_EQ(list.FindEntry(1010, 9), -1);
    // The entry's 350 is not above 400, and both bits are taken, so it goes. User 7's entry for
    // the same board stays.
    list.RemoveEntrySafe(1010, 400, 0x11);
    ASSERT_EQ(list.GetEntries().getCount(), 1);
    EXPECT_EQ(list.GetEntries()[0].owner, 7u);
    list.AddEntry(2, 40, RCOReference<DataBuffer>(), 1);

    // Saved and read again with their owners.
    const std::string saved = save();
    UserProfile& q = fresh();
    setValues(saved);
    ASSERT_EQ(q.m_ScoreList.GetEntries().getCount(), 2);
    EXPECT_EQ(q.m_ScoreList.GetEntries()[0].owner, 7u);
    EXPECT_EQ(q.m_ScoreList.GetEntries()[0].score, 500);
    EXPECT_EQ(q.m_ScoreList.GetEntries()[1].owner, 8u);

    // A list of the previous version: entries without an owner.
    UserProfile& r = fresh();
    // Version 4 ends with the mask and an empty data field and has no owner, so the owner loads as
    // 0.
    setValues(image(record(12, Bytes().u16(4).u8(1).u32(1010).u64(Qv::u64(900)).u32(0).u32(0x11).u8(0))));
    ASSERT_EQ(r.m_ScoreList.GetEntries().getCount(), 1);
    EXPECT_EQ(r.m_ScoreList.GetEntries()[0].score, 900);
    EXPECT_EQ(r.m_ScoreList.GetEntries()[0].owner, 0u);
    EXPECT_EQ(r.m_ScoreList.FindEntry(1010, 0), 0);
    userProfile.m_GameServer.SetUserID(savedUser);
}

TEST(PendingScores, SuperScore)
{
    cZoruzozSuperScore s;
    s.SetNativeValue(-1500000);
    // The division by a million cuts towards zero: -1.5 becomes -1, not -2.
    EXPECT_EQ(s.GetPublicValue(), -1);
    EXPECT_EQ(cZoruzozSuperScore(3).GetNativeValue(), 3000000);
}

TEST_F(ProfileTest, TheScoreCounterSumsTablesAndFriendsOnce)
{
    // The counter works on the program's profile.
    for (int i = 0; i < 128; ++i)
        userProfile.tableNodeAlt(i).Reset();
    userProfile.tableNodeAlt(10).bestScore = 2000000;
    userProfile.tableNodeAlt(10).multiplier = 2;
    userProfile.tableNodeAlt(11).bestScore = 5000000;
    userProfile.tableNodeAlt(11).multiplier = 3;
    userProfile.tableNodeAlt(12).bestScore = 9000000;
    userProfile.tableNodeAlt(12).alias = 11; // counted with its family only
    Qv::SharedPointer<FriendsLBNode> friends(new FriendsLBNode(1));
    friends->m_Scores.add(100);
    friends->m_Scores.add(7);
    friends->m_Scores.add(20);
    // Index of the player's own place among the three scores: it makes 7 the own score and leaves
    // 100 + 20 = 120 as the friends' sum.
    friends->m_Own = 1;
    friends->m_HasData = true;
    FriendsLBInfoHolder::SetLBDataForTest(friends);

    cZoruzozScoreCounter counter;
    // 3000000 beats the stored 2000000, so Init() also writes the new best into the global
    // profile's node.
    counter.Init(10, 3000000, 0);
    EXPECT_EQ(counter.m_NewBest, 1);
    EXPECT_EQ(counter.m_PreviousBest, 2000000);
    EXPECT_EQ(userProfile.tableNodeAlt(10).bestScore, 3000000);
    EXPECT_EQ(counter.m_FriendScore, 7);
    // Tables 10 and 11 give 2 + 3. Table 12 is an alias of 11 and adds neither a multiplier nor
    // its 9000000.
    EXPECT_EQ(counter.m_MultiplierSum, 5);
    // 4000000 + 15000000 with the old best gives 19 in millions. With the new one it is 6000000 +
    // 15000000, so 21.
    EXPECT_EQ(counter.m_PreviousTotalPublic, (2000000LL * 2 + 15000000) / 1000000);
    EXPECT_EQ(counter.m_Total, 3000000LL * 2 + 15000000);
    EXPECT_EQ(counter.m_TotalPublic, 21);
    EXPECT_EQ(counter.m_FriendsSum, 120);
    counter.ValidateWizardScore();
    // The friends are summed once: a second call must not turn 120 into 240.
    EXPECT_EQ(counter.m_FriendsSum, 120);
    // 5 * (21 + 120) = 705.
    EXPECT_EQ(counter.m_FriendsResult, 5 * (21 + 120));

    cZoruzozScoreCounter extra;
    extra.Init(10, 9000000, 4);
    EXPECT_EQ(extra.m_Extra, 4);
    EXPECT_EQ(extra.m_NewBest, 0);
    // With an extra value given, the score is not recorded as a best, although 9000000 is higher
    // than the stored 3000000.
    EXPECT_EQ(userProfile.tableNodeAlt(10).bestScore, 3000000);

    FriendsLBInfoHolder::SetLBDataForTest(Qv::SharedPointer<FriendsLBNode>());
    for (int i = 0; i < 128; ++i)
        userProfile.tableNodeAlt(i).Reset();
}

// Without the online records' friends' boards (a program of the shell alone)
// the counter finds no friend and no wizard score; the friends' boards come
// back after.
TEST_F(ProfileTest, WithoutTheFriendsBoardsTheCounterCountsNoFriends)
{
    for (int i = 0; i < 128; ++i)
        userProfile.tableNodeAlt(i).Reset();
    Qv::SharedPointer<FriendsLBNode> friends(new FriendsLBNode(1));
    friends->m_Scores.add(100);
    friends->m_Scores.add(7);
    friends->m_Own = 1;
    friends->m_HasData = true;
    FriendsLBInfoHolder::SetLBDataForTest(friends);

    // Install() hands back the boards it replaces. They have to be put in again below, or later
    // tests would find no friends either.
    const cFriendsScoreBoard* const boards = cFriendsScoreBoard::Install(nullptr);
    ASSERT_NE(boards, nullptr);
    cZoruzozScoreCounter alone;
    alone.Init(10, 3000000, 0);
    EXPECT_EQ(alone.m_FriendScore, 0);
    EXPECT_FALSE(alone.m_FriendsDone);
    EXPECT_EQ(alone.m_FriendsResult, 0);

    EXPECT_EQ(cFriendsScoreBoard::Install(boards), nullptr);
    cZoruzozScoreCounter online;
    online.Init(10, 3000000, 0);
    EXPECT_EQ(online.m_FriendScore, 7);
    EXPECT_TRUE(online.m_FriendsDone);
    // Only the 100 counts; the 7 at index 1 is the player's own.
    EXPECT_EQ(online.m_FriendsSum, 100);

    FriendsLBInfoHolder::SetLBDataForTest(Qv::SharedPointer<FriendsLBNode>());
    for (int i = 0; i < 128; ++i)
        userProfile.tableNodeAlt(i).Reset();
}

// ------------------------------------------------------------------ take-over

// A file of the earlier builds' profile: a version byte, reserved bytes, the
// payload's hash, the payload.
std::string oldProfileFile(int hudWord, Qv::s64 best, const std::string& blob)
{
    const PlatformLib::RCOReference<PlatformLib::WriteBuffer> out(new PlatformLib::WriteBuffer());
    out->WriteUInt32(0x5A5A5046u);
    out->WriteUInt16(2);
    out->WriteUInt8(0);
    out->WriteUInt8(1);
    out->WriteInt32(3);
    out->WriteInt32(4000);
    for (float v : {0.1f, 0.2f, 0.3f})
        out->WriteFloat32(v);
    out->WriteUInt8(1);
    out->WriteFloat32(1.5f);
    out->WriteUInt8(2);
    out->WriteUInt8(3);
    out->WriteInt16(Qv::s16(hudWord));
    // Eight different values, so a mix-up of the control bytes shows. The screen layout is the
    // seventh and is expected as 7.
    const char codes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    out->Write(8, codes);
    out->WriteFloat32(0.7f);
    out->WriteUInt8(0);
    out->WriteFloat32(0.2f);
    out->WriteUInt16(128);
    for (int i = 0; i < 128; ++i) {
        out->WriteInt64(i == 10 ? best : 0);
        out->WriteUInt16(i == 10 ? 2 : 0);
        out->WriteUInt8(1);
        out->WriteInt8(-1);
        out->WriteUInt8(0);
        // Table 10 alone has data and scores; the other 127 are written empty but with all their
        // fixed fields, since the reader goes through them in order.
        const bool has = i == 10;
        out->WriteUInt8(has ? 1 : 0);
        out->WriteUInt8(has ? 1 : 0);
        out->WriteUInt32(has ? Qv::u32(blob.size()) : 0);
        if (has)
            out->Write(int(blob.size()), blob.data());
        out->WriteUInt8(has ? 2 : 0);
        // Two scores, 900 and 899, each with the length 2 and a name padded to three units.
        for (int k = 0; has && k < 2; ++k) {
            out->WriteInt64(900 - k);
            out->WriteUInt8(2);
            out->WriteUInt16('M');
            out->WriteUInt16('E');
            out->WriteUInt16(0);
        }
    }
    PlatformLib::Hash hash;
    // The hash covers the payload only, not the version bytes or itself, so it is taken before the
    // file is put together.
    hash.Add(out->GetData(), out->GetLength());
    char digest[PlatformLib::Hash::kSize];
    hash.GetBytes(digest);
    // The explicit lengths matter: the head contains zero bytes, and digest and payload may
    // contain them too.
    return std::string("\x02\0\0\0", 4) + std::string(digest, sizeof digest) + std::string(out->GetData(), size_t(out->GetLength()));
}

TEST_F(ProfileTest, TheOldProfileIsTakenOverOnceAndRenamed)
{
    const std::string old = m_dir.file(kOldProfileFileName);
    ASSERT_TRUE(zztest::writeFile(old, oldProfileFile(0x1357, 4242, "operator-settings")));
    UserProfile& p = *m_profile;
    // There is no "profile.dat" yet, which is why the old file is looked at.
    p.loadNow();
    p.finishWriting();
    EXPECT_FALSE(file().empty());
    EXPECT_NE(::access(old.c_str(), F_OK), 0);
    EXPECT_EQ(zztest::readFile(old + ".migrated").empty(), false);

    UserProfile& q = fresh();
    // Another old file now would not be read: "profile.dat" is there.
    ASSERT_TRUE(zztest::writeFile(old, oldProfileFile(0x0001, 1, "other")));
    q.loadNow();
    // The value of the first old file, 0x1357, and not the 0x0001 of the second.
    EXPECT_EQ(q.tableHudLayout(), 0x1357);
    EXPECT_FLOAT_EQ(q.musicVolume(), 0.3f);
    EXPECT_EQ(q.control_screenLayout(), 7);
    EXPECT_EQ(q.popupScore(), 3);
    EXPECT_FALSE(q.ballTrailEnabled());
    const sTableNodeBase& node = q.tableNodeAlt(10);
    EXPECT_EQ(node.bestScore, 4242);
    ASSERT_TRUE(node.data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(node.data->GetData()), node.data->GetSize()),
              "operator-settings");
    ASSERT_EQ(node.highScoreCount, 2);
    EXPECT_EQ(name(node.highScores[1]), "ME");
    // The second old file was neither read nor renamed.
    EXPECT_TRUE(zztest::readFile(old).size() > 0);
}

TEST_F(ProfileTest, ADamagedOldProfileStaysWhereItIs)
{
    const std::string old = m_dir.file(kOldProfileFileName);
    std::string bytes = oldProfileFile(0x1357, 1, "x");
    // One changed bit is enough: whether it falls into the digest or the payload, the two no
    // longer agree.
    bytes[60] ^= 1;
    ASSERT_TRUE(zztest::writeFile(old, bytes));
    m_profile->loadNow();
    m_profile->finishWriting();
    // Neither renamed nor altered, so the old data is still there as it was.
    EXPECT_EQ(zztest::readFile(old), bytes);
    EXPECT_EQ(m_profile->tableHudLayout(), 24592);
}

} // namespace

// The sound manager starts at the volumes the player chose.
TEST(ProfileVolumes, TheSoundManagerStartsAtThePlayersVolumes)
{
    // This test works on the program's own profile, so the volumes are kept here and put back at
    // the end for the tests that follow.
    const float saved[3] = {userProfile.sfxVolume(), userProfile.physicalSfxVolume(), userProfile.musicVolume()};
    userProfile.setSfxVolume(0.25f);
    // A volume of 0 is a choice like any other and must not be taken for a missing one.
    userProfile.setPhysicalSfxVolume(0.0f);
    userProfile.setMusicVolume(0.75f);
    SfxManager manager;
    // The volumes are set before this call, which is where the manager picks them up.
    manager.initialize(8, 2, 1, false);
    EXPECT_FLOAT_EQ(manager.getVolume(0), 0.25f);
    EXPECT_FLOAT_EQ(manager.getVolume(1), 0.0f);
    EXPECT_FLOAT_EQ(manager.getVolume(2), 0.75f);
    manager.reset();
    userProfile.setSfxVolume(saved[0]);
    userProfile.setPhysicalSfxVolume(saved[1]);
    userProfile.setMusicVolume(saved[2]);
}
