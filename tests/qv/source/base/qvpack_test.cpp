// Our packer: the qvpack command line and the package writer behind it.
#include <filesystem>

#include "qvptesthelpers.h"

using namespace qvptest;

namespace {

// Drives the packer in-process and proves its output by opening the packages again through the
// global file system and package manager. The fixture points the program path into a temporary
// folder, so a test writes inputs there with put, runs qvpackRun, then reads members back under
// short names such as "pkg.qvp|a.cfg". Failing runs are judged by exit code and error text, and
// the last test skips the command line and calls the package writer directly. Packages opened by
// one run stay cached, so a test that rewrites the same file has to call closeCached first.
struct PackRun {
    int code;
    std::string out;
    std::string err;
};

PackRun qvpackRun(std::vector<std::string> args)
{
    // Insert before any pointer is taken: growing args later would move the strings and leave argv
    // dangling.
    args.insert(args.begin(), "qvpack");
    std::vector<const char*> argv;
    // Iterates by reference, because argv must point into the strings held by args, which live
    // until qvpackMain returns.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    PackRun r;
    r.code = QvpTool::qvpackMain(int(argv.size()), argv.data(), r.out, r.err);
    return r;
}

class QvpackTool : public ::testing::Test {
protected:
    // Declaration order matters: programDirectory is built from dir.path(), so dir must come
    // before it. Destruction runs in reverse and restores the program path before the folder
    // object goes.
    GlobalFiles files;
    zztest::TempDir dir;
    ProgramDirectory programDirectory{dir.path()};
    // Creates the parent folders too, so "src/sub/deep/c.cfg" needs no setup. A failed ASSERT_TRUE
    // returns from put only; the calling test carries on.
    void put(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        ASSERT_TRUE(zztest::writeFile(dir.file(name), text));
    }
    // Asks the package manager directly, since the flags are read from the package's own entry
    // table. The slot is closed again before returning; flags is a plain value in e, so it may be
    // read after that.
    Qv::u8 flagsOf(const std::string& package, const std::string& name)
    {
        Qv::Qvp* slot = nullptr;
        EXPECT_EQ(Qv::qvpManager.eopen(Qv::PureString(package.c_str()), slot, Qv::fileSystem), 0);
        Qv::QvpHeader::Entry e;
        EXPECT_TRUE(slot->m_header->findEntry(Qv::PureString(name.c_str()), e)) << name;
        Qv::qvpManager.close(*slot);
        return e.flags;
    }
};

} // namespace

TEST_F(QvpackTool, Help)
{
    const PackRun r = qvpackRun({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Usage: qvpack"), std::string::npos);
    EXPECT_NE(r.out.find("--rule GLOB=MODE"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
}

// A version-3 package from a folder: a stored member, one in mode 1 and one
// in mode 4 in subfolders; read back through the global file system.
TEST_F(QvpackTool, PacksAFolderWithRules)
{
    const std::string b = "b = 2\n" + std::string(3000, 'b');
    const std::string c(9000, 'c');
    put("src/a.cfg", "a = 1\n");
    put("src/sub/b.cfg", b);
    put("src/sub/deep/c.cfg", c);
    // Globs are matched against the path below the -d folder, so "sub/b.cfg" has no "src/" in
    // front. a.cfg matches neither rule and is stored in mode 0.
    const PackRun r = qvpackRun({"-o", dir.file("pkg.qvp"), "-d", dir.file("src"), "-r", "sub/b.cfg=1", "--rule",
                                 "sub/deep/*=4", "--checked"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("3 members"), std::string::npos);
    EXPECT_EQ(readMember(*Qv::fileSystem, "pkg.qvp|sub/b.cfg"), b);
    EXPECT_EQ(readMember(*Qv::fileSystem, "pkg.qvp|sub/deep/c.cfg"), c);
    EXPECT_EQ(readMember(*Qv::fileSystem, "pkg.qvp|a.cfg"), "a = 1\n");
    // The flags stay 0 although --checked was given: a stored member gets no block checksum bit,
    // while the two members with a mode do.
    EXPECT_EQ(flagsOf("pkg.qvp", "a.cfg"), 0);
    // The mode sits in the low bits and options are or-ed on top, so mode 1 with checksums is
    // exactly 1 | kQvpFlagBlockCrc.
    EXPECT_EQ(flagsOf("pkg.qvp", "sub/b.cfg"), 1 | Qv::kQvpFlagBlockCrc);
    EXPECT_EQ(flagsOf("pkg.qvp", "sub/deep/c.cfg"), 4 | Qv::kQvpFlagBlockCrc);

    // Without a '|' the name opens the package file itself, not a member of it.
    Qv::InputStream* s = Qv::fileSystem->open("pkg.qvp");
    Qv::QvpMeta stored, computed;
    ASSERT_TRUE(Qv::readQvpMeta(stored, *s));
    // The read above has moved the stream, and the fingerprint has to be calculated from the first
    // byte.
    s->seekSet(0);
    ASSERT_TRUE(Qv::calculateQvpFingerprint(computed, *s));
    Qv::fileSystem->close(*s);
    EXPECT_EQ(std::memcmp(stored.fingerprint, computed.fingerprint, sizeof stored.fingerprint), 0);
    EXPECT_EQ(stored.packageSize, std::filesystem::file_size(dir.file("pkg.qvp")));
}

// A list file names members, sources and per-member options; every format
// version reads back.
TEST_F(QvpackTool, PacksAListInEveryVersion)
{
    put("in/one.txt", "first file");
    put("in/two.txt", std::string(5000, '2'));
    put("in/old.bin", std::string(8000, 'o'));
    // 4000 + 7 + 3993 = 8000 bytes, the same length as old.bin. The two differ only in the seven
    // bytes from offset 4000, which suits a delta.
    put("in/new.bin", std::string(4000, 'o') + "changed" + std::string(3993, 'o'));
    // Sources are found relative to the list's own folder: "one.txt" is in/one.txt. The lines vary
    // on purpose: comment, blank line, a bare source that names its own member, and spaces present
    // or absent around '=' and ';'.
    put("in/list.txt",
        "# members of the test package\n"
        "\n"
        "one.txt\n"
        "docs/two.txt = two.txt ; mode=2 checked level=1\n"
        "  three.txt = one.txt;mode=3  \n"
        "patch.bin = new.bin ; mode=4 delta=old.bin\n");
    for (const char* version : {"1", "2", "3"}) {
        SCOPED_TRACE(version);
        const PackRun r = qvpackRun({"-q", "-f", version, "--keep-order", "-o", dir.file("list.qvp"), "-l", dir.file("in/list.txt")});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(readMember(*Qv::fileSystem, "list.qvp|one.txt"), "first file");
        EXPECT_EQ(readMember(*Qv::fileSystem, "list.qvp|docs/two.txt"), std::string(5000, '2'));
        EXPECT_EQ(readMember(*Qv::fileSystem, "list.qvp|three.txt"), "first file");
        // An exact comparison: level=1 from the list leaves no trace in the flags.
        EXPECT_EQ(flagsOf("list.qvp", "docs/two.txt"), 2 | Qv::kQvpFlagBlockCrc);
        EXPECT_EQ(flagsOf("list.qvp", "patch.bin"), 4 | Qv::kQvpFlagDelta);
        Qv::fileSystem->closeCached(); // the next version rewrites the file
    }
    // A single file given by an absolute path is named by its last component.
    const PackRun r = qvpackRun({"-o", dir.file("single.qvp"), "-m", "1", dir.file("in/one.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readMember(*Qv::fileSystem, "single.qvp|one.txt"), "first file");
}

TEST_F(QvpackTool, BadInputGivesClearErrors)
{
    put("in/a.txt", "a");
    put("in/bad-mode.txt", "a.txt ; mode=9\n");
    put("in/bad-line.txt", " = a.txt\n");
    put("in/bad-option.txt", "a.txt ; fast\n");
    put("in/missing.txt", "nothing.txt\n");
    // Using one source for two members is allowed, as "b = a.txt" shows. Only the repeated member
    // name on the third line is an error.
    put("in/twice.txt", "a.txt\nb = a.txt\na.txt\n");
    // No mode is given here, so the member has the default mode 0, which cannot carry a delta.
    put("in/delta0.txt", "a.txt ; delta=a.txt\n");
    const std::string out = dir.file("out.qvp");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Exit code 2 stands for a wrong command line and 1 for input or output that fails once the
    // line was understood. The "x" arguments name no real file; the bad option is reported before
    // they matter.
    const Case cases[] = {
        {{}, 2, "no output package given"},
        {{"-o", out}, 2, "nothing to pack"},
        {{"-o"}, 2, "option -o needs a value"},
        {{"-o", out, "--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"-o", out, "-m", "5", "x"}, 2, "mode must be 0 to 4: 5"},
        {{"-o", out, "-f", "4", "x"}, 2, "format version must be 1, 2 or 3: 4"},
        {{"-o", out, "-L", "x", "x"}, 2, "level must be 0 to 3"},
        {{"-o", out, "-r", "*.cfg", "x"}, 2, "rule must be GLOB=MODE"},
        {{"-o", out, "-d", dir.file("nope")}, 1, "not a folder"},
        {{"-o", out, "-l", dir.file("in/none.txt")}, 1, "cannot open"},
        {{"-o", out, "-l", dir.file("in/bad-mode.txt")}, 1, "bad-mode.txt:1: mode must be 0 to 4: mode=9"},
        {{"-o", out, "-l", dir.file("in/bad-line.txt")}, 1, "bad-line.txt:1: expected SOURCE or MEMBER = SOURCE"},
        {{"-o", out, "-l", dir.file("in/bad-option.txt")}, 1, "unknown option fast"},
        {{"-o", out, "-l", dir.file("in/missing.txt")}, 1, "cannot open"},
        {{"-o", out, "-l", dir.file("in/twice.txt")}, 1, "member name given twice: a.txt"},
        {{"-o", out, "-l", dir.file("in/delta0.txt")}, 1, "a delta member needs a mode of 1 to 4"},
        {{"-o", dir.file("no/such/folder/out.qvp"), dir.file("in/a.txt")}, 1, "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const PackRun r = qvpackRun(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The prefix "qvpack: " is 8 characters long, and the error text must start with it.
        EXPECT_EQ(r.err.compare(0, 8, "qvpack: "), 0);
    }
    // The cases that name this path share it, so one check after the loop shows that no failed run
    // left a package behind.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(QvpackTool, WriterRefusesWhatTheFormatCannotHold)
{
    Bytes out;
    std::string error;
    QvpTool::PackOptions options;
    // 256 is one byte over the longest name; the empty name below is one under the shortest.
    EXPECT_FALSE(QvpTool::buildPackage({member(std::string(256, 'n'), "x")}, options, out, &error));
    EXPECT_NE(error.find("1 to 255 bytes"), std::string::npos);
    EXPECT_FALSE(QvpTool::buildPackage({member("", "x")}, options, out, &error));
    EXPECT_FALSE(QvpTool::buildPackage({member("a", "x", 7)}, options, out, &error));
    EXPECT_NE(error.find("mode must be 0 to 4"), std::string::npos);
    // The same options object is reused, so version 0 must be replaced before the valid call
    // further down.
    options.version = 0;
    EXPECT_FALSE(QvpTool::buildPackage({member("a", "x")}, options, out, &error));
    options.version = 2;
    EXPECT_TRUE(QvpTool::buildPackage({}, options, out, &error)); // an empty package is fine
    Qv::MemoryInputStream stream(out.data(), Qv::s32(out.size()));
    Qv::QvpHeader header;
    EXPECT_TRUE(header.read(stream));
    // With no members the header still parses, and a null first entry is how a walk over the table
    // ends at once.
    EXPECT_EQ(header.firstEntry(), nullptr);
}
