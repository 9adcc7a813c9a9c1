// Package files: the format of every version, the package manager's slots and
// headers, damaged packages and fingerprints.
#include <openssl/sha.h>

#include <climits>
#include <cstring>

#include "base/memoryinputstream.h"
#include "qvptesthelpers.h"

using namespace qvptest;

namespace {

std::string qvpText(int n, char seed)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(seed + (i * 7 + i / 13) % 23);
    return s;
}

class QvpPackages : public ::testing::Test {
protected:
    GlobalFiles files;
    zztest::TempDir dir;
    std::string path(const std::string& name) const { return dir.file(name); }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        writeBytes(path(name), bytes);
        return path(name);
    }
};

Qv::u32 qvpLe32(const Bytes& b, size_t at)
{
    return Qv::u32(b[at]) | (Qv::u32(b[at + 1]) << 8) | (Qv::u32(b[at + 2]) << 16) | (Qv::u32(b[at + 3]) << 24);
}

} // namespace

// Every version with members stored and in every compression mode, with and
// without block checks, reads back byte for byte through the global file system.
TEST_F(QvpPackages, EveryVersionAndModeReadsBack)
{
    const std::string big = qvpText(150000, 'a'); // spans several blocks in modes 1, 3 and 4
    for (Qv::u32 version = 1; version <= 3; ++version) {
        std::vector<QvpTool::MemberDesc> members;
        for (int mode = 0; mode <= 4; ++mode)
            for (int checked = 0; checked <= (mode ? 1 : 0); ++checked)
                members.push_back(member("m" + std::to_string(mode) + (checked ? "c" : "") + ".bin",
                                         big.substr(mode * 100), mode, checked != 0));
        members.push_back(member("empty.txt", ""));
        const std::string file = write("v" + std::to_string(version) + ".qvp", pack(members, version));
        for (const QvpTool::MemberDesc& m : members) {
            SCOPED_TRACE(file + "|" + m.name);
            EXPECT_EQ(readMember(*Qv::fileSystem, file + "|" + m.name), textOf(m.data));
        }
    }
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
}

// A stored member's stream is the member alone: its size, positions from its
// first byte, the end of data at its last byte, seeks within it only; a
// second member of the package open meanwhile does not disturb it.
TEST_F(QvpPackages, StoredMembersAreTheirOwnStreams)
{
    const std::string file = write("stored.qvp", pack({member("a.bin", "0123456789"), member("b.bin", "abcdef"),
                                                       member("c.bin", qvpText(3000, 'c'), 1)}));
    Qv::InputStream* b = Qv::fileSystem->open(Qv::PureString((file + "|b.bin").c_str()));
    ASSERT_NE(b, nullptr);
    Qv::s64 size = 0;
    ASSERT_TRUE(b->getSize(size));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(b->position(), 0);
    char text[16] = {};
    ASSERT_EQ(b->read(text, 2), 2);
    EXPECT_EQ(std::string(text, 2), "ab");
    // What is left, as the WAV reader asks.
    EXPECT_EQ(size - b->position(), 4);
    Qv::InputStream* a = Qv::fileSystem->open(Qv::PureString((file + "|a.bin").c_str()));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->read(text, 3), 3);
    EXPECT_EQ(std::string(text, 3), "012");
    // The rest of the member and no byte beyond it.
    EXPECT_EQ(b->read(text, 16), 4);
    EXPECT_EQ(std::string(text, 4), "cdef");
    EXPECT_EQ(b->getLastError().getKind(), Qv::SysError::EndOfData);
    char c = 0;
    EXPECT_FALSE(b->read_char(c));
    EXPECT_TRUE(b->seekSet(1));
    EXPECT_EQ(b->read(text, 16), 5);
    EXPECT_EQ(std::string(text, 5), "bcdef");
    EXPECT_FALSE(b->seekSet(7));
    EXPECT_TRUE(b->seekSet(6));
    EXPECT_EQ(b->read(text, 1), 0);
    ASSERT_EQ(a->read(text, 16), 7);
    EXPECT_EQ(std::string(text, 7), "3456789");
    Qv::fileSystem->close(*a);
    Qv::fileSystem->close(*b);
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
}

// Entries of a version-1 table: the stored size of a compressed member comes
// from the word after its padded name; names compare case-sensitively.
TEST_F(QvpPackages, HeaderEntriesOfVersion1)
{
    const std::string mdl = qvpText(5000, 'A');
    const Bytes bytes = pack({member("a.cfg", "x = 1\n"), member("b.mdl", mdl, 1)}, 1);
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    Qv::QvpHeader header;
    ASSERT_TRUE(header.read(stream));
    EXPECT_EQ(header.m_version, 1u);
    Qv::QvpHeader::Entry a, b, none;
    ASSERT_TRUE(header.findEntry("a.cfg", a));
    ASSERT_TRUE(header.findEntry("b.mdl", b));
    EXPECT_EQ(a.size, 6u);
    EXPECT_EQ(a.storedSize, 6u);
    EXPECT_EQ(a.flags, 0);
    EXPECT_EQ(b.size, 5000u);
    EXPECT_EQ(b.flags & Qv::kQvpFlagKindMask, 1);
    EXPECT_LT(b.storedSize, 5000u);
    EXPECT_EQ(Qv::u64(b.offset) + b.storedSize, bytes.size());
    EXPECT_FALSE(header.findEntry("B.mdl", none));
    EXPECT_FALSE(header.findEntry(Qv::PureString(), none));
}

// Damaged headers and tables are refused with result 2 and take no slot.
TEST_F(QvpPackages, DamagedPackagesAreRefused)
{
    const Bytes v2 = pack({member("a.cfg", "a = 1"), member("b.cfg", "b = 2")}, 2);
    const Bytes v3 = pack({member("a.cfg", "a = 1"), member("b.cfg", "b = 2")}, 3);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes b = v2;
    b[20] ^= 0x01; // first check word
    cases.push_back({"v2 check word", b});
    b = v2;
    b[40 + 3] ^= 0x10; // a table byte: the CRC no longer matches
    cases.push_back({"v2 table byte", b});
    b = v3;
    b[Qv::kQvpHeaderSizeV3 + 40] ^= 0x04; // a scrambled table byte
    cases.push_back({"v3 table byte", b});
    b = v3;
    b[0] = 'X';
    cases.push_back({"magic", b});
    b = v3;
    b[4] = 16; // a texture, not a package
    cases.push_back({"type", b});
    b = v3;
    b[8] = 4;
    cases.push_back({"version", b});
    b = v3;
    b.resize(60);
    cases.push_back({"truncated table", b});
    b = Bytes(v3.begin(), v3.begin() + Qv::kQvpV3FixedSize);
    cases.push_back({"52 bytes", b});
    b = pack({member("a.cfg", "a = 1")}, 1);
    b[16] = 0xF0; // version 1 has no check words: a table length past the file
    b[19] = 0x7F;
    cases.push_back({"v1 table length", b});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("bad.qvp", c.bytes);
        Qv::Qvp* slot = reinterpret_cast<Qv::Qvp*>(1);
        EXPECT_EQ(Qv::qvpManager.eopen(Qv::PureString(file.c_str()), slot, Qv::fileSystem), 2);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(Qv::fileSystem->eopen(Qv::PureString((file + "|a.cfg").c_str())), nullptr);
        EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
        EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 0);
        Qv::MemoryInputStream stream(c.bytes.data(), Qv::s32(c.bytes.size()));
        Qv::QvpHeader header;
        EXPECT_FALSE(header.read(stream));
    }
    EXPECT_EQ(Qv::fileSystem_default.getOpenFileStreamCount(), 0);
}

// Opening, closing and opening another member of one package reuses the idle
// slot: the package file is opened from disk once, and every open and close
// is logged on the "qvp" channel.
TEST_F(QvpPackages, IdleSlotIsReusedWithoutReopening)
{
    const std::string file = write("pkg.qvp", pack({member("a.cfg", "alpha"), member("sub/b.cfg", qvpText(3000, 'b'), 1),
                                                    member("sub/deep/c.cfg", qvpText(3000, 'c'), 4)}));
    CountingFileSystem fs;
    CaptureSink sink(Qv::log_qvp);
    EXPECT_EQ(readMember(fs, file + "|a.cfg"), "alpha");
    EXPECT_EQ(fs.diskOpens, 1);
    EXPECT_EQ(sink.count("open " + file), 2); // getInformation and the open
    EXPECT_EQ(sink.count("close " + file + ", slot: "), 2);

    for (int i = 0; i < 100; ++i) {
        const char* name = i % 2 ? "|sub/b.cfg" : "|sub/deep/c.cfg";
        Qv::InputStream* s = fs.open(Qv::PureString((file + name).c_str()));
        char first = 0;
        ASSERT_TRUE(s->read_char(first));
        EXPECT_EQ(first, i % 2 ? 'b' : 'c');
        fs.close(*s);
    }
    EXPECT_EQ(fs.diskOpens, 1);
    EXPECT_EQ(sink.count("open " + file), 102);
    EXPECT_EQ(sink.count("close " + file + ", slot: 0"), 102);
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 1);
    fs.closeCached();
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 0);
    EXPECT_EQ(fs.getOpenFileStreamCount(), 0);
}

// Two members of one package open at once take two slots and two files but
// share the cached header.
TEST_F(QvpPackages, TwoOpenMembersShareOneHeader)
{
    const std::string file = write("pkg.qvp", pack({member("a", "AAAA"), member("b", "BBBB", 4)}));
    Qv::InputStream* a = Qv::fileSystem->open(Qv::PureString((file + "|a").c_str()));
    Qv::InputStream* b = Qv::fileSystem->open(Qv::PureString((file + "|b").c_str()));
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 2);
    EXPECT_EQ(Qv::qvpManager.getSlot(0).m_header, Qv::qvpManager.getSlot(1).m_header);
    EXPECT_EQ(Qv::qvpManager.getSlot(0).m_header->m_useCount, 2);
    EXPECT_EQ(readAll(*a, 4), "AAAA");
    EXPECT_EQ(readAll(*b, 4), "BBBB");
    Qv::fileSystem->close(*a);
    Qv::fileSystem->close(*b);
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
}

// With 16 members of different packages open, a 17th package is refused;
// after one member is closed, its idle slot's file is closed for the newcomer.
TEST_F(QvpPackages, SeventeenthPackageEvictsAnIdleSlot)
{
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i)
        names.push_back(write("p" + std::to_string(i) + ".qvp", pack({member("m", "member of " + std::to_string(i))})));
    std::vector<Qv::InputStream*> open;
    for (int i = 0; i < 16; ++i)
        open.push_back(Qv::fileSystem->open(Qv::PureString((names[i] + "|m").c_str())));
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 16);
    EXPECT_EQ(Qv::fileSystem->eopen(Qv::PureString((names[16] + "|m").c_str())), nullptr);
    Qv::Qvp* slot = nullptr;
    EXPECT_EQ(Qv::qvpManager.eopen(Qv::PureString(names[16].c_str()), slot, Qv::fileSystem), 2);

    Qv::fileSystem->close(*open[5]);
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 16);
    EXPECT_EQ(readMember(*Qv::fileSystem, names[16] + "|m"), "member of 16");
    EXPECT_EQ(Qv::qvpManager.getSlot(5).m_header->m_name, Qv::PureString(names[16].c_str()));
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 16);
    for (int i = 0; i < 16; ++i)
        if (i != 5)
            Qv::fileSystem->close(*open[i]);
    Qv::fileSystem->closeCached();
    EXPECT_EQ(Qv::fileSystem_default.getOpenFileStreamCount(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(Qv::qvpManager.getHeader(i).hasName());
}

// Entries that do not fit the format are refused by every reading path.
TEST_F(QvpPackages, UnreadableEntriesFail)
{
    QvpTool::MemberDesc huge = member("huge", "0123456789");
    huge.verbatim = true;
    huge.verbatimSize = 0x80000000u; // 2^31
    huge.verbatimFlags = 4;
    QvpTool::MemberDesc kind5 = member("kind5", "0123456789");
    kind5.verbatim = true;
    kind5.verbatimSize = 10;
    kind5.verbatimFlags = 5;
    const Bytes good = pack({member("ok", "fine"), huge, kind5, member("last", "0123456789")});
    Bytes cut = good;
    cut.resize(cut.size() - 1); // the last member passes the end of the file
    const std::string file = write("odd.qvp", cut);
    Qv::FileSystem::FileContent content;
    for (const char* name : {"|huge", "|kind5", "|last"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Qv::fileSystem->eopen(Qv::PureString((file + name).c_str())), nullptr);
        EXPECT_FALSE(Qv::fileSystem->readFileContent(Qv::PureString((file + name).c_str()), content));
        EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    }
    EXPECT_EQ(readMember(*Qv::fileSystem, file + "|ok"), "fine");
    EXPECT_EQ(content.data, nullptr);
}

// A package cut short (an interrupted download) is found out before any of
// its members is loaded: the first member whose bytes lie past the end is
// named; a whole package passes; a file that is no package names none.
TEST_F(QvpPackages, ACutPackageNamesItsFirstMemberOutside)
{
    const Bytes whole = pack({member("meta/table.cfg", "name=Cut"), member("sfx/ball.wav", qvpText(4000, 'a')),
                              member("sfx/flipper.wav", qvpText(3000, 'b'))});
    struct Case {
        const char* what;
        size_t keep;
        bool inside;
        const char* outside;
    };
    const Case cases[] = {
        {"whole", whole.size(), true, ""},
        {"the last member cut by one byte", whole.size() - 1, false, "sfx/flipper.wav"},
        {"cut inside the first sound", whole.size() - 5000, false, "sfx/ball.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("cut.qvp", Bytes(whole.begin(), whole.begin() + long(c.keep)));
        Qv::qvpManager.closeCached(INT_MAX);
        Qv::String outside;
        EXPECT_EQ(Qv::allQvpMembersInside(*Qv::fileSystem, Qv::PureString(file.c_str()), outside), c.inside);
        EXPECT_EQ(std::string(outside.chars() ? outside.chars() : "", size_t(outside.length())), c.outside);
        EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    }
    const std::string junk = write("junk.qvp", Bytes(64, 0x5A));
    Qv::String outside;
    EXPECT_FALSE(Qv::allQvpMembersInside(*Qv::fileSystem, Qv::PureString(junk.c_str()), outside));
    EXPECT_TRUE(outside.isEmpty());
}

TEST_F(QvpPackages, MustSucceedOpenOfUnreadableEntryStops)
{
    QvpTool::MemberDesc huge = member("huge", "0123456789");
    huge.verbatim = true;
    huge.verbatimSize = 0x80000000u;
    huge.verbatimFlags = 4;
    const std::string file = write("odd.qvp", pack({huge, member("ok", "x")}));
    static LoudErrorHandler handler;
    EXPECT_DEATH(
        {
            Qv::fileSystem->setErrorHandler(&handler);
            Qv::fileSystem->open(Qv::PureString((file + "|huge").c_str()));
        },
        "error handler called");
    EXPECT_DEATH(
        {
            Qv::fileSystem->setErrorHandler(&handler);
            Qv::fileSystem->open(Qv::PureString((file + "|missing").c_str()));
        },
        "error handler called");
    EXPECT_DEATH(
        {
            Qv::fileSystem->setErrorHandler(&handler);
            Qv::fileSystem->open(Qv::PureString((path("nothere.qvp") + "|ok").c_str()));
        },
        "error handler called");
}

// The fingerprint computed over a version-3 package equals the one in its
// header, and both equal SHA-256 of the file with those fields zeroed.
TEST_F(QvpPackages, FingerprintMatchesHeader)
{
    Bytes bytes = pack({member("a.cfg", qvpText(9000, 'a'), 2), member("b.cfg", "b")});
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    Qv::QvpMeta stored, computed;
    ASSERT_TRUE(Qv::readQvpMeta(stored, stream));
    EXPECT_EQ(stored.packageSize, bytes.size());
    stream.seekSet(0);
    ASSERT_TRUE(Qv::calculateQvpFingerprint(computed, stream));
    EXPECT_EQ(computed.packageSize, bytes.size());
    EXPECT_EQ(std::memcmp(stored.fingerprint, computed.fingerprint, sizeof stored.fingerprint), 0);

    Bytes zeroed = bytes;
    std::fill(zeroed.begin() + 12, zeroed.begin() + 52, 0);
    unsigned char digest[32];
    SHA256(zeroed.data(), zeroed.size(), digest);
    for (int w = 0; w < 8; ++w)
        EXPECT_EQ(computed.fingerprint[w], (Qv::u32(digest[4 * w]) << 24) | (Qv::u32(digest[4 * w + 1]) << 16)
                                               | (Qv::u32(digest[4 * w + 2]) << 8) | digest[4 * w + 3]);

    // The header parsed by the manager carries the same words.
    const std::string file = write("fp.qvp", bytes);
    Qv::Qvp* slot = nullptr;
    ASSERT_EQ(Qv::qvpManager.eopen(Qv::PureString(file.c_str()), slot, Qv::fileSystem), 0);
    EXPECT_EQ(std::memcmp(slot->m_header->m_fingerprint, computed.fingerprint, sizeof computed.fingerprint), 0);
    Qv::qvpManager.close(*slot);
}

// A version-3 file of exactly 52 bytes has no table but still a fingerprint
// (of its 52-byte image); older versions have none.
TEST_F(QvpPackages, FingerprintEdgeCases)
{
    const Bytes full = pack({member("a", "a")});
    Bytes head(full.begin(), full.begin() + 52);
    Qv::MemoryInputStream stream(head.data(), 52);
    Qv::QvpMeta meta;
    ASSERT_TRUE(Qv::calculateQvpFingerprint(meta, stream));
    EXPECT_EQ(meta.packageSize, 52u);
    Bytes image = head;
    std::fill(image.begin() + 12, image.end(), 0);
    unsigned char digest[32];
    SHA256(image.data(), image.size(), digest);
    EXPECT_EQ(meta.fingerprint[0], (Qv::u32(digest[0]) << 24) | (Qv::u32(digest[1]) << 16) | (Qv::u32(digest[2]) << 8) | digest[3]);

    const Bytes v2 = pack({member("a", "a")}, 2);
    Qv::MemoryInputStream old(v2.data(), Qv::s32(v2.size()));
    EXPECT_FALSE(Qv::readQvpMeta(meta, old));
    old.seekSet(0);
    EXPECT_FALSE(Qv::calculateQvpFingerprint(meta, old));
}

// The table of a version-3 package is scrambled on disk and carries its
// preamble; the plain table's CRC is in the header.
TEST_F(QvpPackages, Version3TableIsScrambled)
{
    QvpTool::PackOptions options;
    options.comment = "made by the tests";
    options.reservedWord = 0x12345678;
    Bytes bytes;
    ASSERT_TRUE(QvpTool::buildPackage({member("visible-name.cfg", "x")}, options, bytes));
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(raw.find("visible-name"), std::string::npos);
    EXPECT_EQ(qvpLe32(bytes, 52) ^ Qv::kQvpCheckMask1, qvpLe32(bytes, 56));
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    Qv::QvpHeader header;
    ASSERT_TRUE(header.read(stream));
    EXPECT_EQ(header.m_reservedWord, 0x12345678u);
    Qv::QvpHeader::Entry e;
    EXPECT_TRUE(header.findEntry("visible-name.cfg", e));

    options.version = 1;
    ASSERT_TRUE(QvpTool::buildPackage({member("visible-name.cfg", "x")}, options, bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("visible-name"), std::string::npos);
}

// A delta member over a compressed base: a reference copy that skips past
// the base's current block reads on through the decompressing stream (the
// base cannot seek). Found by fuzzing: this stopped the program.
TEST_F(QvpPackages, DeltaMembersOverCompressedBases)
{
    std::string older(300000, ' ');
    Qv::u32 state = 12345;
    for (char& c : older) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (state >> 24) % 26);
    }
    const std::string newer = older.substr(0, 7000) + "XXXXX" + older.substr(150000, 100000) + "YY" + older.substr(290000);
    for (int baseMode = 1; baseMode <= 4; ++baseMode) {
        SCOPED_TRACE(baseMode);
        QvpTool::MemberDesc delta = member("file.bin", newer, 1);
        delta.delta = true;
        delta.reference = bytesOf(older);
        write("base.qvp", pack({member("file.bin", older, baseMode)}));
        write("patch.qvp", pack({delta}));

        Qv::FileSystem_General fs;
        fs.setNMaxOpenedFiles(16);
        fs.setBaseDirectory(Qv::PureString((dir.path() + "/").c_str()));
        fs.addPatch("base.qvp", "patch.qvp");
        EXPECT_TRUE(readMember(fs, "base.qvp|file.bin") == newer);
        fs.closeCached();
        EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    }
}

// Delta members read their reference through the patch table; without a
// patch they fail.
TEST_F(QvpPackages, DeltaMembersNeedAPatch)
{
    std::string older = qvpText(20000, 'd');
    std::string newer = older;
    newer.replace(7000, 5, "XXXXX");
    QvpTool::MemberDesc delta = member("file.bin", newer, 1);
    delta.delta = true;
    delta.reference = bytesOf(older);
    const std::string base = write("base.qvp", pack({member("file.bin", older)}));
    write("patch.qvp", pack({delta}));
    (void)base;

    Qv::FileSystem_General fs;
    fs.setNMaxOpenedFiles(16);
    const std::string folder = dir.path() + "/";
    // "data/" names the original packages; the patch redirects base.qvp to patch.qvp.
    fs.setBaseDirectory(Qv::PureString(folder.c_str()));
    fs.addPatch("base.qvp", "patch.qvp");
    EXPECT_EQ(readMember(fs, "base.qvp|file.bin"), newer);
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);

    // Without the patch the delta member has no reference.
    Qv::FileSystem_General plain;
    plain.setNMaxOpenedFiles(16);
    plain.setBaseDirectory(Qv::PureString(folder.c_str()));
    EXPECT_EQ(plain.eopen("patch.qvp|file.bin"), nullptr);
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    EXPECT_DEATH(plain.open("patch.qvp|file.bin"), "delta member without a patch");
}
