// File systems: disk files and package members through the global file
// system, the pools and their limit, file lists and information, the memory
// file system, Qv::File and Qv::Directory.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "_linux/openfilelimit.h"
#include "base/filesystemfile.h"
#include "base/simplememoryfilesystem.h"
#include "qvptesthelpers.h"

using namespace qvptest;

namespace {

const std::string kFsB = "b = 2  # member b\n";
const std::string kFsC(7000, 'c');

// The package of the file list examples: a.cfg, sub/b.cfg (mode 1) and
// sub/deep/c.cfg (mode 4).
Bytes fsListPackage()
{
    return pack({member("a.cfg", "a = 1\n"), member("sub/b.cfg", kFsB, 1), member("sub/deep/c.cfg", kFsC, 4)});
}

std::vector<std::string> fsNames(const Qv::DynamicArray<Qv::String>& list)
{
    std::vector<std::string> out;
    for (const Qv::String& s : list)
        out.emplace_back(s.chars(), s.length());
    return out;
}

std::vector<std::string> fsList(Qv::FileSystem& fs, const std::string& path, int depth, Qv::s32* code = nullptr)
{
    Qv::DynamicArray<Qv::String> list;
    const Qv::s32 result = fs.getFileList(Qv::PureString(path.c_str()), list, depth);
    if (code)
        *code = result;
    return fsNames(list);
}

class FileSystems : public ::testing::Test {
protected:
    GlobalFiles files;
    zztest::TempDir dir;
    ProgramDirectory programDirectory{dir.path()};
    std::string path(const std::string& name) const { return dir.file(name); }
    void put(const std::string& name, const std::string& text) { ASSERT_TRUE(zztest::writeFile(path(name), text)); }
};

using Names = std::vector<std::string>;

} // namespace

// Relative names resolve in the program's folder; "./" is dropped; members
// are read by "package|member".
TEST_F(FileSystems, RelativeNamesAndMembers)
{
    put("a.cfg", "plain a");
    writeBytes(path("pkg.qvp"), fsListPackage());
    EXPECT_EQ(readMember(*Qv::fileSystem, "a.cfg"), "plain a");
    EXPECT_EQ(readMember(*Qv::fileSystem, "./a.cfg"), "plain a");
    EXPECT_EQ(readMember(*Qv::fileSystem, "pkg.qvp|sub/b.cfg"), kFsB);
    EXPECT_EQ(readMember(*Qv::fileSystem, "./pkg.qvp|sub/deep/c.cfg"), kFsC);
    EXPECT_EQ(readMember(*Qv::fileSystem, path("pkg.qvp") + "|a.cfg"), "a = 1\n");
    EXPECT_EQ(readMember(*Qv::fileSystem, "missing.cfg"), "<null>");
    EXPECT_EQ(readMember(*Qv::fileSystem, "pkg.qvp|missing.cfg"), "<null>");
    EXPECT_EQ(readMember(*Qv::fileSystem, "|a.cfg"), "<null>"); // a bar at the start is part of a plain name
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    // The package stays open, idle, once under each of its two names.
    EXPECT_EQ(Qv::fileSystem_default.getOpenFileStreamCount(), 2);
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 2);
}

TEST_F(FileSystems, ExistsAndInformation)
{
    put("a.cfg", "12345");
    std::filesystem::create_directory(path("folder"));
    writeBytes(path("pkg.qvp"), fsListPackage());
    struct Case {
        const char* name;
        bool exists;
        Qv::s32 code;
        Qv::s64 size; // -1: not asked (directories are fatal there)
    };
    const Case cases[] = {
        {"a.cfg", true, 0, 5},
        {"b.cfg", false, 1, 0},
        {"folder", true, 0, -1},
        {"pkg.qvp|sub/deep/c.cfg", true, 0, Qv::s64(kFsC.size())}, // the size once decompressed
        {"pkg.qvp|sub/b.cfg", true, 0, Qv::s64(kFsB.size())},
        {"pkg.qvp|x.cfg", false, 1, 0},
        {"nopkg.qvp|x.cfg", false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Qv::fileSystem->exists(c.name), c.exists);
        EXPECT_EQ(Qv::fileSystem->eexists(c.name), c.code);
        if (c.size >= 0) {
            Qv::FileSystemEntryInformation info;
            Qv::fileSystem->getInformation(c.name, info);
            EXPECT_EQ(info.exists != 0, c.exists);
            EXPECT_EQ(info.size, c.size);
        }
        EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0); // the package is released again
    }
    EXPECT_EQ(Qv::fileSystem->size("pkg.qvp|sub/deep/c.cfg"), Qv::s64(kFsC.size()));
    EXPECT_DEATH(Qv::fileSystem->size("b.cfg"), "file missing");
    Qv::FileSystemEntryInformation info;
    EXPECT_DEATH(Qv::fileSystem->getInformation("folder", info), "directory");
}

// The file list examples of a package: depths 0, 1 and 2 and a subfolder.
TEST_F(FileSystems, PackageFileLists)
{
    writeBytes(path("pkg.qvp"), fsListPackage());
    EXPECT_EQ(fsList(*Qv::fileSystem, "pkg.qvp|", 0), Names{});
    EXPECT_EQ(fsList(*Qv::fileSystem, "pkg.qvp|", 1), (Names{"a.cfg", "sub"}));
    EXPECT_EQ(fsList(*Qv::fileSystem, "pkg.qvp|", 2), (Names{"a.cfg", "sub", "sub/b.cfg", "sub/deep"}));
    EXPECT_EQ(fsList(*Qv::fileSystem, "pkg.qvp|", 3), (Names{"a.cfg", "sub", "sub/b.cfg", "sub/deep", "sub/deep/c.cfg"}));
    EXPECT_EQ(fsList(*Qv::fileSystem, "pkg.qvp|sub/", 1), (Names{"b.cfg", "deep"}));
    EXPECT_EQ(fsList(*Qv::fileSystem, "pkg.qvp|sub", 2), (Names{"b.cfg", "deep", "deep/c.cfg"}));
    Qv::s32 code = -1;
    EXPECT_EQ(fsList(*Qv::fileSystem, "other.qvp|sub", 2, &code), Names{});
    EXPECT_EQ(code, 2);
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
}

TEST_F(FileSystems, DiskFileLists)
{
    std::filesystem::create_directories(path("tree/sub/deep"));
    put("tree/a.cfg", "a");
    put("tree/sub/b.cfg", "b");
    put("tree/sub/deep/c.cfg", "c");
    auto sorted = [](Names n) {
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(sorted(fsList(*Qv::fileSystem, "tree", 1)), (Names{"a.cfg", "sub"}));
    EXPECT_EQ(sorted(fsList(*Qv::fileSystem, "tree", 2)), (Names{"a.cfg", "sub/b.cfg", "sub/deep"}));
    EXPECT_EQ(sorted(fsList(*Qv::fileSystem, path("tree"), 3)), (Names{"a.cfg", "sub/b.cfg", "sub/deep/c.cfg"}));
    Qv::s32 code = -1;
    fsList(*Qv::fileSystem, "no-such-folder", 1, &code);
    EXPECT_EQ(code, 2);
}

// With every file stream in use and one idle package file open, a disk open
// closes that package file and succeeds; without one the must-succeed open
// stops and eopen gives null.
TEST_F(FileSystems, PoolOfEightStreams)
{
    writeBytes(path("pkg.qvp"), fsListPackage());
    for (int i = 0; i < 9; ++i)
        put("f" + std::to_string(i), "file " + std::to_string(i));
    Qv::fileSystem_default.setNMaxOpenedFiles(8);
    EXPECT_EQ(readMember(*Qv::fileSystem, "pkg.qvp|a.cfg"), "a = 1\n"); // leaves the package idle
    std::vector<Qv::InputStream*> open;
    for (int i = 0; i < 7; ++i)
        open.push_back(Qv::fileSystem->open(Qv::PureString(("f" + std::to_string(i)).c_str())));
    EXPECT_EQ(Qv::fileSystem_default.getOpenFileStreamCount(), 8);
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 1);

    Qv::InputStream* eighth = Qv::fileSystem->open("f7");
    EXPECT_EQ(readAll(*eighth, 6), "file 7");
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 0); // the idle package was closed for it
    EXPECT_EQ(Qv::fileSystem->eopen("f8"), nullptr);
    EXPECT_EQ(Qv::fileSystem->eopen("pkg.qvp|a.cfg"), nullptr);
    EXPECT_DEATH(Qv::fileSystem->open("f8"), "too many open files");

    Qv::fileSystem->close(*eighth);
    for (Qv::InputStream* s : open)
        Qv::fileSystem->close(*s);
    EXPECT_EQ(Qv::fileSystem_default.getOpenFileStreamCount(), 0);
    Qv::fileSystem_default.setNMaxOpenedFiles(1024);
}

// Closing pooled streams reuses them: opening allocates nothing further.
TEST_F(FileSystems, ClosedStreamsAreReused)
{
    put("a.cfg", std::string(40000, 'x'));
    Qv::InputStream* first = Qv::fileSystem->open("a.cfg");
    const Qv::u8* buffer = first->m_buffer;
    EXPECT_EQ(first->m_bufferSize, 16384);
    char c;
    ASSERT_TRUE(first->read_char(c));
    Qv::fileSystem->close(*first);
    Qv::InputStream* second = Qv::fileSystem->open("a.cfg");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->m_buffer, buffer);
    EXPECT_EQ(second->position(), 0);
    EXPECT_EQ(readAll(*second, 40000), std::string(40000, 'x'));
    Qv::fileSystem->close(*second);
}

TEST_F(FileSystems, ReadFileContent)
{
    put("plain.txt", "plain text");
    writeBytes(path("pkg.qvp"), fsListPackage());
    Qv::FileSystem::FileContent content;
    ASSERT_TRUE(Qv::fileSystem->readFileContent("plain.txt", content));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.data), content.storedLength), "plain text");
    EXPECT_EQ(content.size, 10);
    EXPECT_EQ(content.flags, 0);

    // A compressed member comes as its stored bytes with its flags.
    ASSERT_TRUE(Qv::fileSystem->readFileContent("pkg.qvp|sub/deep/c.cfg", content));
    EXPECT_EQ(content.size, Qv::s32(kFsC.size()));
    EXPECT_EQ(content.flags & Qv::kQvpFlagKindMask, 4);
    EXPECT_LT(content.storedLength, content.size);
    ASSERT_TRUE(Qv::fileSystem->readFileContent("pkg.qvp|a.cfg", content));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.data), content.storedLength), "a = 1\n");

    EXPECT_FALSE(Qv::fileSystem->readFileContent("missing.txt", content));
    EXPECT_FALSE(Qv::fileSystem->readFileContent("pkg.qvp|missing", content));
    EXPECT_FALSE(Qv::fileSystem->readFileContent("nopkg.qvp|a.cfg", content));
    content.free();
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    EXPECT_EQ(Qv::fileSystem_default.getOpenFileStreamCount(), 1);
}

// Memory files, the base directory, patches and the memory-only switch (the
// engine leaves them unused; they must still behave).
TEST_F(FileSystems, MemoryFilesPatchesAndBaseDirectory)
{
    const Bytes package = fsListPackage();
    static const char kText[] = "held in memory";
    std::filesystem::create_directories(path("base/new"));
    ASSERT_TRUE(zztest::writeFile(path("base/new/x.cfg"), "patched x"));
    ASSERT_TRUE(zztest::writeFile(path("base/old.cfg"), "old"));

    Qv::FileSystem_General fs;
    fs.setNMaxOpenedFiles(8);
    fs.setBaseDirectory(Qv::PureString((path("base") + "/").c_str()));
    fs.addPatch("old/", "new/");
    fs.addPatch("o", "never-used-shorter/");
    fs.addMemoryFile(Qv::PureString((path("base") + "/mem.txt").c_str()), kText, 14);
    fs.addMemoryFile(Qv::PureString((path("base") + "/mem.qvp").c_str()), package.data(), Qv::s32(package.size()));
    EXPECT_EQ(readMember(fs, "old/x.cfg"), "patched x");
    EXPECT_EQ(readMember(fs, "old.cfg"), "<null>"); // "o" -> "never-used-shorter/"
    EXPECT_EQ(readMember(fs, "mem.txt"), "held in memory");
    EXPECT_EQ(readMember(fs, "mem.qvp|sub/b.cfg"), kFsB);
    EXPECT_EQ(readMember(fs, "mem.qvp|a.cfg"), "a = 1\n"); // stored: the memory stream itself
    EXPECT_EQ(fs.getOpenMemoryStreamCount(), 1); // the idle package
    EXPECT_EQ(fsList(fs, "mem.qvp|", 1), (Names{"a.cfg", "sub"}));

    fs.setMemoryOnly(true);
    EXPECT_EQ(readMember(fs, "old/x.cfg"), "<null>");
    EXPECT_EQ(readMember(fs, "mem.txt"), "held in memory");
    EXPECT_EQ(fs.eexists("old/x.cfg"), 1);
    EXPECT_EQ(fs.eexists("mem.qvp|a.cfg"), 0);
    Qv::s32 code = 0;
    fsList(fs, "old", 1, &code);
    EXPECT_EQ(code, 2);
    fs.closeCached();
    EXPECT_EQ(fs.getOpenMemoryStreamCount(), 0);
}

// The same package served from memory gives the same member bytes.
TEST_F(FileSystems, SimpleMemoryFileSystem)
{
    const Bytes package = fsListPackage();
    static const char kNote[] = "a note";
    Qv::SimpleMemoryFileSystem mem;
    mem.setNMaxOpenedFiles(4);
    mem.addEntry("data.qvp", package.data(), Qv::s32(package.size()));
    mem.addEntry("note.txt", kNote, 6);
    EXPECT_EQ(readMember(mem, "data.qvp|sub/b.cfg"), kFsB);
    EXPECT_EQ(readMember(mem, "data.qvp|sub/deep/c.cfg"), kFsC);
    EXPECT_EQ(readMember(mem, "data.qvp|a.cfg"), "a = 1\n");
    EXPECT_EQ(readMember(mem, "note.txt"), "a note");
    EXPECT_EQ(readMember(mem, "data.qvp|nothing"), "<null>");
    EXPECT_EQ(readMember(mem, "other.txt"), "<null>");
    EXPECT_TRUE(mem.exists("data.qvp|a.cfg"));
    EXPECT_FALSE(mem.exists("data.qvp|b.cfg"));
    EXPECT_FALSE(mem.exists("other.qvp|a.cfg"));
    EXPECT_EQ(mem.eexists("other.qvp|a.cfg"), 1);
    EXPECT_EQ(mem.eexists("note.txt"), 0);
    Qv::FileSystemEntryInformation info;
    mem.getInformation("data.qvp|sub/deep/c.cfg", info);
    EXPECT_EQ(info.size, Qv::s64(kFsC.size()));
    for (int depth : {0, 1, 5})
        EXPECT_EQ(fsList(mem, "data.qvp|sub", depth), (Names{"b.cfg", "deep/c.cfg"}));
    EXPECT_EQ(fsList(mem, "data.qvp|", 1), (Names{"a.cfg", "sub/b.cfg", "sub/deep/c.cfg"}));
    EXPECT_DEATH(fsList(mem, "data.qvp", 1), "package path");
    // A must-succeed failure names the package and the member.
    EXPECT_DEATH(mem.open("data.qvp|nothing"), "package member missing: data.qvp\\|nothing");
    EXPECT_DEATH(mem.open("other.qvp|a.cfg"), "other.qvp\\|a.cfg");
    EXPECT_DEATH(
        {
            Qv::InputStream* member = mem.open("data.qvp|a.cfg");
            char bytes[64];
            member->fread_(bytes, 64);
        },
        "short read: data.qvp\\|a.cfg");

    // Two members open at once: two memory streams over the same bytes.
    Qv::InputStream* a = mem.open("data.qvp|sub/b.cfg");
    Qv::InputStream* b = mem.open("data.qvp|a.cfg");
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 2);
    mem.close(*a);
    mem.close(*b);
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 2);
    mem.destroy(); // releases the idle slots that point into its pool
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 0);
}

// A memory file system going away while one of its members is still open
// leaves no slot pointing at its pool.
TEST_F(FileSystems, MemoryFileSystemDestroyedWithOpenMember)
{
    const Bytes package = fsListPackage();
    {
        Qv::SimpleMemoryFileSystem mem;
        mem.setNMaxOpenedFiles(2);
        mem.addEntry("data.qvp", package.data(), Qv::s32(package.size()));
        mem.open("data.qvp|a.cfg");
    }
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 0);
}

// A file system going away with a member still open leaves no slot pointing
// into its pools; a member stream closed twice is caught.
TEST_F(FileSystems, DestroyedWithOpenMemberAndClosedTwice)
{
    writeBytes(path("pkg.qvp"), fsListPackage());
    {
        CountingFileSystem fs(8);
        fs.open("pkg.qvp|sub/b.cfg");
        fs.open("pkg.qvp|a.cfg");
        EXPECT_EQ(Qv::qvpManager.getInUseCount(), 2);
    }
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
    EXPECT_EQ(Qv::qvpManager.getOpenFileCount(), 0);
    Qv::InputStream* s = Qv::fileSystem->open("pkg.qvp|a.cfg");
    Qv::fileSystem->close(*s);
    EXPECT_DEATH(Qv::fileSystem->close(*s), "closed twice");
}

TEST_F(FileSystems, MustSucceedOpensCallTheHandlerThenStop)
{
    writeBytes(path("pkg.qvp"), fsListPackage());
    static LoudErrorHandler handler;
    EXPECT_DEATH(
        {
            Qv::fileSystem->setErrorHandler(&handler);
            Qv::fileSystem->open("pkg.qvp|nothing");
        },
        "error handler called");
    EXPECT_DEATH(
        {
            Qv::fileSystem->setErrorHandler(&handler);
            Qv::fileSystem->open("nopkg.qvp|a.cfg");
        },
        "error handler called");
    // A missing disk file goes to the stream's own handler (the default one).
    EXPECT_DEATH(Qv::fileSystem->open("nothing.cfg"), "");
}

// A pooled stream that read one file and then fails to open another stops
// naming the file that is missing, not the one it read before.
TEST_F(FileSystems, AMissingFileStopsNamingItself)
{
    put("read-before.cfg", "x");
    Qv::FileSystem_General fs;
    fs.setNMaxOpenedFiles(1);
    fs.setBaseDirectory(Qv::PureString((dir.path() + "/").c_str()));
    fs.close(*fs.open("read-before.cfg"));
    EXPECT_DEATH(fs.open("gone.cfg"), "cannot open file: .*/gone\\.cfg");
    // The refusing open names nothing but leaves the stream named after the
    // file it tried.
    EXPECT_EQ(fs.eopen("gone.cfg"), nullptr);
    EXPECT_EQ(std::string(fs.m_fileStreams[0].getName()), dir.path() + "/gone.cfg");
}

// The loader and the main thread open and close members and files at once.
TEST_F(FileSystems, ConcurrentOpens)
{
    writeBytes(path("pkg.qvp"), fsListPackage());
    put("plain.txt", "plain");
    std::atomic<int> wrong{0};
    auto work = [&](int seed) {
        for (int i = 0; i < 150; ++i) {
            const char* name = (i + seed) % 3 == 0 ? "pkg.qvp|sub/b.cfg" : (i + seed) % 3 == 1 ? "pkg.qvp|sub/deep/c.cfg" : "plain.txt";
            const std::string expected = (i + seed) % 3 == 0 ? kFsB : (i + seed) % 3 == 1 ? kFsC : "plain";
            if (readMember(*Qv::fileSystem, name) != expected)
                ++wrong;
        }
    };
    std::thread t1(work, 0), t2(work, 1), t3(work, 2);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
}

TEST_F(FileSystems, FileAndDirectory)
{
    put("a.txt", "12345");
    Qv::File file(Qv::PureString(path("a.txt").c_str()));
    ASSERT_TRUE(file.stat());
    EXPECT_EQ(file.getKind(), Qv::File::KindRegular);
    EXPECT_EQ(file.getSize(), 5);
    EXPECT_GT(file.getModificationTime().m_value >> 24, 1000000000);
    Qv::File missing("no/such/file");
    EXPECT_TRUE(missing.stat());
    EXPECT_EQ(missing.getKind(), Qv::File::KindMissing);

    Qv::Directory d;
    d.createFullPath("x/y/z");
    EXPECT_FALSE(d.getLastError().isError());
    EXPECT_TRUE(std::filesystem::is_directory(path("x/y/z")));
    d.createFullPath("a.txt");
    EXPECT_EQ(d.getLastError().getKind(), 2);
    d.createFullPath("a.txt/under");
    EXPECT_TRUE(d.getLastError().isError());

    put("x/f1", "1");
    ASSERT_TRUE(d.open("x", true));
    Names seen;
    while (d.hasEntry()) {
        Qv::File entry;
        d.getEntry(entry);
        seen.emplace_back(entry.getName().chars(), entry.getName().length());
        ASSERT_TRUE(d.findNext());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Names{"x/f1", "x/y"}));
    EXPECT_FALSE(d.open("no-such-dir"));
    EXPECT_EQ(d.getLastError().getKind(), 3);

    Qv::File::frename("x/f1", "x/f2");
    EXPECT_TRUE(std::filesystem::exists(path("x/f2")));
    Qv::File f2("x/f2");
    EXPECT_TRUE(f2.remove());
    EXPECT_FALSE(f2.remove());
    EXPECT_DEATH(Qv::File::frename("x/f2", "x/f3"), "rename");
}

// Start-up raises the soft limit of open files so that the 1024-stream pool
// is reachable.
TEST(OpenFileLimit, RaisedTowardTheHardLimit)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const Qv::s64 now = Qv::raiseOpenFileLimit();
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(now, after.rlim_cur == RLIM_INFINITY ? INT64_MAX : Qv::s64(after.rlim_cur));
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    if (after.rlim_max != RLIM_INFINITY) {
        EXPECT_TRUE(after.rlim_cur == after.rlim_max || after.rlim_cur >= 65536);
    }
    EXPECT_GE(Qv::raiseOpenFileLimit(16), Qv::s64(after.rlim_cur)); // never lowers
}
