// Mutated package files and configuration texts: every one ends in a clear
// error or a result, never in a crash or a sanitizer report. The mutations
// are seeded, so a failure can be replayed.
#include <algorithm>
#include <random>

#include "base/config.h"
#include "base/memoryinputstream.h"
#include "base/simplememoryfilesystem.h"
#include "qvptesthelpers.h"

using namespace qvptest;

namespace {

// Damages valid packages and a valid configuration text at random and checks that the parsers
// answer with a result or a reported error. Each package is built once with its entry offsets
// recorded, then copied, mutated and sent through the header parser and a memory file system. The
// recorded offsets tell which members the damage missed, and those must read back exactly. Inputs
// and mutations come from mt19937 with fixed seeds, so adding or reordering a draw changes every
// later case. Counters at the end prove that both good and bad outcomes occurred.
std::string fuzzText(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    static const char* const words[] = {"ball ", "flipper ", "ramp ", "score ", "\n", "1000 ", "lamp "};
    std::string s;
    while (int(s.size()) < n)
        s += words[rng() % 7];
    s.resize(size_t(n));
    return s;
}

// The undamaged reference: mutations work on a copy of bytes. entries[i] belongs to members[i],
// and the read loop relies on that shared index.
struct FuzzPackage {
    Bytes bytes;
    std::vector<QvpTool::MemberDesc> members;
    std::vector<Qv::QvpHeader::Entry> entries; // in member order
    size_t dataStart = 0;                      // header and table end here
};

// Covers modes 0 to 4, with and without block checksums, so that damage can land in data of each
// kind.
FuzzPackage fuzzPackage(Qv::u32 version)
{
    FuzzPackage p;
    p.members.push_back(member("stored.cfg", fuzzText(700, 1)));
    p.members.push_back(member("dir/m1.bin", fuzzText(6000, 2), 1));
    p.members.push_back(member("dir/m2.bin", fuzzText(5000, 3), 2, true));
    p.members.push_back(member("dir/m3.bin", fuzzText(5000, 4), 3, true));
    p.members.push_back(member("dir/deep/m4.bin", fuzzText(9000, 5), 4));
    p.members.push_back(member("dir/deep/m4c.bin", fuzzText(3000, 6), 4, true));
    p.bytes = pack(p.members, version);
    Qv::MemoryInputStream stream(p.bytes.data(), Qv::s32(p.bytes.size()));
    Qv::QvpHeader header;
    EXPECT_TRUE(header.read(stream));
    // Starts at the package size and shrinks to the lowest member offset, which holds whatever
    // order the members are stored in.
    p.dataStart = p.bytes.size();
    for (const QvpTool::MemberDesc& m : p.members) {
        Qv::QvpHeader::Entry e;
        EXPECT_TRUE(header.findEntry(Qv::PureString(m.name.data(), Qv::s32(m.name.size())), e));
        p.dataStart = std::min<size_t>(p.dataStart, e.offset);
        e.name = nullptr; // the table goes with the header
        p.entries.push_back(e);
    }
    return p;
}

// Applies one to four mutations. Some may change nothing, for example writing 0x00 over a zero
// byte, so a fully intact package is a possible result.
void fuzzMutate(Bytes& b, std::mt19937& rng)
{
    const int n = 1 + int(rng() % 4);
    // Truncation can leave no bytes at all, and the modulo below would then divide by zero.
    for (int k = 0; k < n && !b.empty(); ++k) {
        const size_t at = rng() % b.size();
        switch (rng() % 6) {
        case 0: b[at] ^= Qv::u8(1u << (rng() % 8)); break;
        case 1: b[at] = Qv::u8(rng()); break;
        case 2: b[at] = Qv::u8(rng() % 2 ? 0xFF : 0x00); break;
        case 3: b.resize(at); break; // truncated download
        case 4: // a word of the header region set to an extreme
            // w is at most 24 * 4 = 96, so the write reaches byte 99 at most and stays inside the
            // buffer.
            if (b.size() > 100) {
                const size_t w = (rng() % 25) * 4;
                // Gives 0xFFFFFFFF or one of 0x7FFFFFFF, 0x80000000 and 0x80000001, the values
                // around the signed 32-bit limit where size and offset sums tend to overflow.
                const Qv::u32 v = rng() % 2 ? 0xFFFFFFFFu : 0x7FFFFFFFu + Qv::u32(rng() % 3);
                for (int i = 0; i < 4; ++i)
                    b[w + size_t(i)] = Qv::u8(v >> (8 * i));
            }
            break;
        // Shifts everything from at onwards by one byte, so offsets in the table no longer match
        // the data.
        default: b.insert(b.begin() + long(at), Qv::u8(rng())); break;
        }
    }
}

} // namespace

TEST(QvpFuzz, MutatedPackagesFailCleanly)
{
    GlobalFiles files;
    std::mt19937 rng(20240611u);
    const FuzzPackage packages[] = {fuzzPackage(1), fuzzPackage(2), fuzzPackage(3)};
    int opened = 0, damagedReads = 0, refused = 0, intactReads = 0;
    // Larger than the biggest original member (9000 bytes), so an intact member is never cut short
    // by the buffer.
    std::vector<char> buffer(20000);
    for (int iteration = 0; iteration < 1500; ++iteration) {
        const FuzzPackage& original = packages[iteration % 3];
        Bytes bytes = original.bytes;
        fuzzMutate(bytes, rng);

        // The header parser alone.
        Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
        Qv::QvpHeader header;
        const bool parsed = header.read(stream);
        if (parsed) {
            // A damaged header may still parse. The walk over its entries must then end and keep
            // every name within 255 bytes.
            for (const Qv::u8* e = header.firstEntry(); e; e = header.nextEntry(e)) {
                Qv::QvpHeader::Entry entry;
                Qv::QvpHeader::decode(e, entry);
                EXPECT_LE(entry.nameLength, 255);
            }
        }

        // The whole road through a memory file system.
        Qv::SimpleMemoryFileSystem mem;
        mem.setNMaxOpenedFiles(4);
        mem.addEntry("f.qvp", bytes.data(), Qv::s32(bytes.size()));
        Qv::DynamicArray<Qv::String> list;
        const Qv::s32 listed = mem.getFileList("f.qvp|dir", list, 1);
        // Listing a folder needs only the header, so it must succeed exactly when the parser alone
        // accepted the same bytes.
        EXPECT_EQ(listed == 0, parsed) << iteration;
        for (size_t mi = 0; mi < original.members.size(); ++mi) {
            const QvpTool::MemberDesc& m = original.members[mi];
            // These offsets come from the undamaged package. The size comparison below has to stay
            // first: it stops the && chain before a shortened buffer is indexed with them.
            const Qv::QvpHeader::Entry& e = original.entries[mi];
            // Header, table and this member's stored bytes untouched: the
            // member must read back exactly.
            const bool intact = bytes.size() == original.bytes.size()
                                && std::equal(bytes.begin(), bytes.begin() + long(original.dataStart), original.bytes.begin())
                                && std::equal(bytes.begin() + long(e.offset), bytes.begin() + long(e.offset + e.storedSize),
                                              original.bytes.begin() + long(e.offset));
            const std::string name = "f.qvp|" + m.name;
            const Qv::PureString n(name.data(), Qv::s32(name.size()));
            const Qv::s32 code = mem.eexists(n);
            EXPECT_TRUE(code == 0 || code == 1 || code == 2);
            Qv::InputStream* s = mem.eopen(n);
            if (!s) {
                EXPECT_FALSE(intact) << iteration << " " << m.name;
                ++refused;
                continue;
            }
            ++opened;
            Qv::FileSystemEntryInformation info;
            mem.getInformation(n, info);
            // The size comes from a possibly damaged table, so it is capped at 20000 before it is
            // narrowed to 32 bits.
            const Qv::s32 want = Qv::s32(std::min<Qv::s64>(info.size, Qv::s64(buffer.size())));
            // Clears earlier errors, so that one found after a short read was raised by that read.
            s->clearLastError();
            const Qv::s32 got = s->read(buffer.data(), want);
            EXPECT_LE(got, want);
            if (got < want) {
                ++damagedReads;
                // A short read must not pass silently: the caller has to be able to tell damage
                // from a normal end.
                EXPECT_TRUE(s->getLastError().isError()) << iteration << " " << m.name;
            }
            if (intact) {
                ++intactReads;
                // A negative count would turn into a huge size_t, hence the clamp to 0.
                EXPECT_EQ(std::string(buffer.data(), size_t(got > 0 ? got : 0)), textOf(m.data)) << iteration << " " << m.name;
            }
            mem.close(*s);
        }
        // Checked while mem still exists, so the close calls, not its destructor, must have given
        // back the package slots.
        EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    }
    // The corpus reached every outcome.
    EXPECT_GT(opened, 0);
    EXPECT_GT(damagedReads, 0);
    EXPECT_GT(refused, 0);
    // Without this the exact comparison could pass simply by never running.
    EXPECT_GT(intactReads, 0);
}

TEST(QvpFuzz, MutatedConfigurationsFailCleanly)
{
    const std::string original = zztest::readFile(dataFile("base3/Config.cfg"));
    // Stops here on an empty fixture, because the mutation loop would skip it and every load would
    // get the same empty text.
    ASSERT_FALSE(original.empty());
    std::mt19937 rng(77u);
    // Mostly punctuation, to break structure more often than random bytes would. The draws use
    // sizeof minus 1 to leave out the terminating zero.
    static const char specials[] = "{}[]\"\\=:+-.#\n x";
    int failed = 0, loaded = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string text = original;
        const int n = 1 + int(rng() % 5);
        for (int k = 0; k < n && !text.empty(); ++k) {
            const size_t at = rng() % text.size();
            switch (rng() % 4) {
            case 0: text[at] = specials[rng() % (sizeof specials - 1)]; break;
            // Removes one to eight characters; erase stops at the end of the text, so a position
            // near the end is fine.
            case 1: text.erase(at, 1 + rng() % 8); break;
            case 2: text.insert(at, 1, specials[rng() % (sizeof specials - 1)]); break;
            default: text[at] = char(rng()); break;
            }
        }
        Qv::Config config;
        Qv::TextFileMessages messages;
        messages.setFileName("Config.cfg");
        // The length is passed explicitly, since a random byte may be zero and would cut a C
        // string short.
        const bool ok = config.load(Qv::PureString(text.data(), Qv::s32(text.size())), messages);
        // chars() is checked for null, and an empty literal of length 0 takes its place.
        const std::string m(messages.getText().chars() ? messages.getText().chars() : "", size_t(messages.getText().length()));
        if (!ok) {
            ++failed;
            // A failed load must leave no half-read entries behind and must give at least one
            // message.
            EXPECT_EQ(config.getCount(), 0);
            EXPECT_FALSE(m.empty());
        } else {
            ++loaded;
            Qv::Config copy = config;
            EXPECT_TRUE(copy == config);
        }
        // Every message is one line "Config.cfg:<line>: <text>".
        size_t at = 0;
        // Runs for good and failed loads alike. With "Config.cfg:3: x\n" the newline is at 15, at
        // becomes 16, the text's size, and the loop ends. A last line without a newline fails the
        // test.
        while (at < m.size()) {
            const size_t end = m.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_EQ(m.compare(at, 11, "Config.cfg:"), 0) << m;
            at = end + 1;
        }
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(loaded, 0);
}
