/*
 * Exercises LoadRepository, which collects loadables, finds their files through search paths and
 * loads them in a fixed order. Fake loadables write each load and destroy into a log shared with
 * the fixture, and most tests compare that log with the exact expected sequence. Files come from a
 * temporary folder or from packages built on the spot, so names resolve to real paths. The flag
 * given to load_ decides how a failure ends: true makes it return false after undoing the loads,
 * false stops the program, which the last test observes in child processes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/loadrepository.h"
#include "base/qvstring.h"
#include "qvptesthelpers.h"

namespace {

using Log = std::vector<std::string>;

// A null string gets a visible marker, so that a loadable without a name can be told from one with
// an empty name in the log.
std::string textOf(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), size_t(s.length())) : std::string("<null>");
}

// A loadable whose file holds one line of text. It records its loads and
// destroys in a shared log, and can fail, add more loadables while it loads
// or when it is added.
class FakeLoadable : public Qv::Loadable {
public:
    FakeLoadable(Log& log, const std::string& name, bool canHandleLoadError = false)
        : m_log(log), m_canHandle(canHandleLoadError)
    {
        // An empty name is never set, so the loadable stays unnamed and shows up in the log as
        // <null>.
        if (!name.empty())
            setName(Qv::ConstString(name.data(), Qv::s32(name.size())));
    }

    bool loadableCanHandleLoadError() const override { return m_canHandle; }
    bool loadableLoad(Qv::LoadEvents* events) override
    {
        m_log.push_back("load " + textOf(getName().view()));
        return finishLoad(events);
    }
    // The name passed in is the resolved path, such as the search path followed by the loadable's
    // own name; the log uses the own name, which does not vary with the temporary folder.
    bool loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents* events) override
    {
        m_path = textOf(name);
        Qv::String line;
        // The first line is kept without its line end, which is what the tests compare with.
        if (stream.readLine(line, 1024))
            m_text = textOf(line);
        m_log.push_back("load " + textOf(getName().view()));
        return finishLoad(events);
    }
    void loadableDestroy() override { m_log.push_back("destroy " + textOf(getName().view())); }
    void addExternal() override
    {
        if (m_onAddExternal)
            m_onAddExternal();
    }

    std::function<void(Qv::LoadEvents*)> m_onLoad;
    std::function<void()> m_onAddExternal;
    bool m_fail = false;
    std::string m_path;
    std::string m_text;

private:
    // The hook runs before the result is returned, so a loadable that fails can still have added
    // others or cancelled the load.
    bool finishLoad(Qv::LoadEvents* events)
    {
        if (m_onLoad)
            m_onLoad(events);
        return !m_fail;
    }

    // Only a reference: the log has to outlive the loadable, which holds because tests create
    // loadables as locals and the log belongs to the fixture.
    Log& m_log;
    bool m_canHandle;
};

// Supplies empty bodies for the texture callbacks, leaving the cancel flag of LoadEvents as the
// part the tests use.
class QuietEvents : public Qv::LoadEvents {
public:
    void onTextureLoadBegin(Qv::s32) override {}
    void onTextureLoadFinished(Qv::s32) override {}
};

class LoadRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // A file below the temporary folder, folders made as needed.
    void writeText(const std::string& relative, const std::string& text)
    {
        const std::string path = m_dir.file(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(zztest::writeFile(path, text)) << path;
    }
    std::string path(const std::string& relative) { return m_dir.file(relative); }
    Qv::String qvString(const std::string& s) { return Qv::String(s.data(), Qv::s32(s.size())); }

    // p1/ on disk holds a/y.mdl; the package holds a/x.wav stored, b/x.mdl and
    // c/z.dat compressed, and its own a/y.mdl, which p1 hides.
    void makeDiskAndPackage()
    {
        writeText("p1/a/y.mdl", "disk y.mdl\n");
        const qvptest::Bytes package = qvptest::pack({
            qvptest::member("a/x.wav", "package x.wav\n"),
            qvptest::member("b/x.mdl", "package x.mdl\n", 1),
            qvptest::member("c/z.dat", "package z.dat\n" + std::string(300, 'z'), 2, true),
            qvptest::member("a/y.mdl", "package y.mdl\n"),
        });
        qvptest::writeBytes(path("pack.qvp"), package);
        // The order matters: the folder comes before the package, so a/y.mdl is found on disk
        // although the package has one too.
        m_repository.addSearchPath(qvString(path("p1/")));
        // A trailing bar marks the search path as a package; a member's full path is then
        // pack.qvp|a/x.wav.
        m_repository.addSearchPath(qvString(path("pack.qvp") + "|"));
    }

    qvptest::GlobalFiles m_files;
    zztest::TempDir m_dir;
    Qv::LoadRepository m_repository;
    Log m_log;
};

TEST_F(LoadRepositoryTest, LoadsFromDiskAndPackageInNameOrder)
{
    makeDiskAndPackage();
    // Both modes must give the same loads when nothing fails.
    for (const bool mayFail : {true, false}) {
        m_log.clear();
        // The stream path (open or eopen) for the first, whole-file reads for
        // the others: from disk, a stored member and a compressed member.
        FakeLoadable bx(m_log, "b/x.mdl", true);
        FakeLoadable ay(m_log, "a/y.mdl");
        FakeLoadable cz(m_log, "c/z.dat");
        FakeLoadable ax(m_log, "a/x.wav");
        m_repository.add(bx);
        m_repository.add(ay);
        m_repository.add(cz);
        m_repository.add(ax);
        EXPECT_TRUE(m_repository.load_(nullptr, mayFail));
        // a/y.mdl comes first although a/x.wav sorts before it by name: it resolves into p1, while
        // the other three resolve into the package and follow in name order.
        EXPECT_EQ(m_log, (Log{"load a/y.mdl", "load a/x.wav", "load b/x.mdl", "load c/z.dat"})) << mayFail;
        EXPECT_EQ(ay.m_path, path("p1/a/y.mdl"));
        EXPECT_EQ(ay.m_text, "disk y.mdl");
        EXPECT_EQ(ax.m_path, path("pack.qvp") + "|a/x.wav");
        EXPECT_EQ(ax.m_text, "package x.wav");
        EXPECT_EQ(bx.m_text, "package x.mdl");
        EXPECT_EQ(cz.m_text, "package z.dat");
        // A finished load empties the repository. The load count covers one call of load_, so it
        // is 4 in both rounds and not 8 in the second.
        EXPECT_EQ(m_repository.getCount(), 0);
        EXPECT_EQ(m_repository.getLoadCount(), 4);
    }
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);
}

TEST_F(LoadRepositoryTest, OrderDoesNotDependOnTheOrderOfAdding)
{
    makeDiskAndPackage();
    // The list must start sorted, since next_permutation stops after the last order in sequence;
    // this way all six orders are tried.
    std::vector<std::string> names = {"a/x.wav", "a/y.mdl", "b/x.mdl"};
    do {
        m_log.clear();
        // The repository is given references, so each loadable has its own allocation: growing the
        // vector moves the pointers but not the objects.
        std::vector<std::unique_ptr<FakeLoadable>> loadables;
        for (const std::string& n : names) {
            loadables.push_back(std::make_unique<FakeLoadable>(m_log, n));
            m_repository.add(*loadables.back());
        }
        EXPECT_TRUE(m_repository.load_(nullptr, true));
        EXPECT_EQ(m_log, (Log{"load a/y.mdl", "load a/x.wav", "load b/x.mdl"})) << names[0] << names[1] << names[2];
    } while (std::next_permutation(names.begin(), names.end()));
}

TEST_F(LoadRepositoryTest, SearchPathsPreferTheFirstPathHoldingTheFile)
{
    writeText("p1/n", "n in p1\n");
    writeText("p2/m", "m in p2\n");
    writeText("p3/m", "m in p3\n");
    m_repository.addSearchPath(qvString(path("p1/")));
    m_repository.addSearchPath(qvString(path("p2/")));
    m_repository.addSearchPath(qvString(path("p1/"))); // no duplicate
    EXPECT_EQ(m_repository.getSearchPaths().getCount(), 2);

    EXPECT_EQ(textOf(m_repository.findPath("n")), path("p1/n"));
    // In neither: the last path.
    EXPECT_EQ(textOf(m_repository.findPath("gone")), path("p2/gone"));
    m_repository.addSearchPath(qvString(path("p3/")));
    // With p3 added, the file exists in the second and the third path, and the earlier one wins.
    EXPECT_EQ(textOf(m_repository.findPath("m")), path("p2/m"));

    FakeLoadable n(m_log, "n");
    m_repository.add(n);
    EXPECT_TRUE(m_repository.load_(nullptr, false));
    EXPECT_EQ(n.m_text, "n in p1");

    Qv::LoadRepository bare;
    // With no search paths the name is returned as it is.
    EXPECT_EQ(textOf(bare.findPath("x/y")), "x/y");
}

TEST_F(LoadRepositoryTest, LoadablesAddedWhileLoadingLoadInASecondPass)
{
    for (const char* name : {"a/1.txt", "c/5.txt", "z/2.txt", "b/3.txt", "a/4.txt"})
        writeText(std::string("d/") + name, std::string(name) + "\n");
    m_repository.addSearchPath(qvString(path("d/")));

    FakeLoadable first(m_log, "a/1.txt");
    FakeLoadable other(m_log, "c/5.txt");
    FakeLoadable external(m_log, "z/2.txt");
    FakeLoadable more1(m_log, "b/3.txt");
    FakeLoadable more2(m_log, "a/4.txt");
    // Loading the first adds another loadable, which adds two more when it
    // is added.
    first.m_onLoad = [&](Qv::LoadEvents*) { m_repository.add(external); };
    // Runs from inside the add call made by the first loadable's hook, so the repository has to
    // accept nested adds during a load.
    external.m_onAddExternal = [&] {
        m_repository.add(more1);
        m_repository.add(more2);
    };
    m_repository.add(other);
    m_repository.add(first);
    EXPECT_TRUE(m_repository.load_(nullptr, true));
    // c/5.txt still loads before a/4.txt: additions do not join the running pass. The three new
    // ones wait for the next pass and are sorted among themselves there.
    EXPECT_EQ(m_log, (Log{"load a/1.txt", "load c/5.txt", "load a/4.txt", "load b/3.txt", "load z/2.txt"}));
    // The count spans both passes: two loads in the first and three in the second.
    EXPECT_EQ(m_repository.getLoadCount(), 5);
    EXPECT_EQ(m_repository.getCount(), 0);
    EXPECT_EQ(more1.m_text, "b/3.txt");
}

TEST_F(LoadRepositoryTest, AFailingMayFailLoadUndoesWhatWasLoaded)
{
    for (const char* name : {"a/1", "a/2", "a/3", "a/4", "b/1", "b/2", "b/3"})
        writeText(std::string("d/") + name, std::string(name) + "\n");
    m_repository.addSearchPath(qvString(path("d/")));

    struct Case {
        const char* what;
        std::function<void(FakeLoadable&)> breakThird; // how the third loadable fails
    };
    const Case cases[] = {
        {"rejected", [](FakeLoadable& l) { l.m_fail = true; }},
        {"missing, whole-file read", [](FakeLoadable& l) { l.setName("a/3-missing"); }},
        {"missing, stream open", [](FakeLoadable& l) { l.setName("a/3-missing"); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        m_log.clear();
        // True only for the third case. It sends the missing file through the stream open, while
        // the second case meets the same missing file in the whole-file read.
        const bool canHandle = index++ == 2;
        FakeLoadable l1(m_log, "a/1", canHandle), l2(m_log, "a/2", canHandle), l3(m_log, "a/3", canHandle),
            l4(m_log, "a/4", canHandle);
        c.breakThird(l3);
        // Added in reverse, so the expected order comes from sorting and not from adding.
        for (FakeLoadable* l : {&l4, &l3, &l2, &l1})
            m_repository.add(*l);
        EXPECT_FALSE(m_repository.load_(nullptr, true)) << c.what;
        // A missing file fails before loadableLoad is called and leaves no log line, while a
        // rejected one logs its attempt. Neither is destroyed, as it never loaded, and a/4 is not
        // tried at all.
        Log expected = {"load a/1", "load a/2"};
        if (l3.m_fail)
            expected.push_back("load a/3");
        expected.insert(expected.end(), {"destroy a/1", "destroy a/2"});
        EXPECT_EQ(m_log, expected) << c.what;
        EXPECT_EQ(m_repository.getCount(), 0) << c.what;
    }

    // A failure in the second pass undoes the first pass too, in load order.
    m_log.clear();
    FakeLoadable a1(m_log, "a/1"), a2(m_log, "a/2"), b1(m_log, "b/1"), b2(m_log, "b/2"), b3(m_log, "b/3");
    b2.m_fail = true;
    a2.m_onLoad = [&](Qv::LoadEvents*) {
        m_repository.add(b3);
        m_repository.add(b2);
        m_repository.add(b1);
    };
    m_repository.add(a2);
    m_repository.add(a1);
    EXPECT_FALSE(m_repository.load_(nullptr, true));
    // b/2 fails, so b/3 is never reached. The undo covers a/1, a/2 and b/1, from both passes, and
    // leaves out b/2 itself.
    EXPECT_EQ(m_log, (Log{"load a/1", "load a/2", "load b/1", "load b/2", "destroy a/1", "destroy a/2", "destroy b/1"}));
    EXPECT_EQ(m_repository.getCount(), 0);
}

TEST_F(LoadRepositoryTest, CancelEndsTheLoadAfterTheCurrentLoadable)
{
    for (const char* name : {"a", "b", "c"})
        writeText(std::string("d/") + name, std::string(name) + "\n");
    m_repository.addSearchPath(qvString(path("d/")));
    QuietEvents events;
    FakeLoadable a(m_log, "a"), b(m_log, "b"), c(m_log, "c");
    a.m_onLoad = [](Qv::LoadEvents* e) { e->setCancel(true); };
    m_repository.add(c);
    m_repository.add(b);
    m_repository.add(a);
    // Cancelling is not a failure: the result is true and a stays loaded, with no destroy in the
    // log. The waiting b and c are dropped from the repository without being loaded.
    EXPECT_TRUE(m_repository.load_(&events, true));
    EXPECT_EQ(m_log, (Log{"load a"}));
    EXPECT_EQ(m_repository.getCount(), 0);
    EXPECT_EQ(m_repository.getLoadCount(), 1);
}

TEST_F(LoadRepositoryTest, UnnamedLoadablesLoadWithoutAFile)
{
    FakeLoadable unnamed(m_log, "");
    m_repository.add(unnamed);
    // Without a name there is no file to look for, so this succeeds even in the mode that stops
    // the program on failure.
    EXPECT_TRUE(m_repository.load_(nullptr, false));
    EXPECT_EQ(m_log, (Log{"load <null>"}));

    m_log.clear();
    // The rejection comes from the loadable itself, so a load that involves no file can fail too.
    FakeLoadable failing(m_log, "");
    failing.m_fail = true;
    m_repository.add(failing);
    EXPECT_FALSE(m_repository.load_(nullptr, true));
    EXPECT_EQ(m_repository.getCount(), 0);

    // removeAll forgets without loading.
    m_repository.add(unnamed);
    m_repository.removeAll();
    EXPECT_EQ(m_repository.getCount(), 0);
}

// A member stored as a delta holds a patch, not its contents: a load that
// may fail refuses it with one log line naming the package and member, and
// the program goes on.
TEST_F(LoadRepositoryTest, AMayFailLoadRefusesADeltaMember)
{
    const std::string older = "older contents\n" + std::string(2000, 'o');
    std::string newer = older;
    // Five characters are replaced by five others, so both versions have the same length and
    // differ in one short stretch.
    newer.replace(100, 5, "XXXXX");
    QvpTool::MemberDesc delta = qvptest::member("skin/x.cfg", newer, 1);
    delta.delta = true;
    delta.reference = qvptest::bytesOf(older);
    qvptest::writeBytes(path("patch.qvp"), qvptest::pack({delta, qvptest::member("skin/y.cfg", "plain y\n")}));
    m_repository.addSearchPath(qvString(path("patch.qvp") + "|"));

    zztest::LogCapture capture(Qv::log_qv);
    FakeLoadable first(m_log, "skin/x.cfg");
    m_repository.add(first);
    EXPECT_FALSE(m_repository.load_(nullptr, true));
    // The refusal comes before loadableLoad, so the loadable never sees the patch bytes.
    EXPECT_EQ(m_log, Log{});
    EXPECT_EQ(capture.countContaining("delta member"), 1);
    EXPECT_EQ(capture.countContaining("patch.qvp|skin/x.cfg"), 1);
    // The package must be given back on the refusal path as well as after a successful load.
    EXPECT_EQ(Qv::qvpManager.getInUseCount(), 0);

    // The package's other members still load.
    FakeLoadable second(m_log, "skin/y.cfg");
    m_repository.add(second);
    EXPECT_TRUE(m_repository.load_(nullptr, true));
    EXPECT_EQ(second.m_text, "plain y");
}

// Overrides only what it must and so keeps the stream load of Loadable itself, whose fatal stop
// the last test expects.
class PlainLoadable : public Qv::Loadable {
public:
    void loadableDestroy() override {}
};

TEST_F(LoadRepositoryTest, MustSucceedFailuresStop)
{
    writeText("d/present", "present\n");
    m_repository.addSearchPath(qvString(path("d/")));
    // Each death block runs in a child process, so what it adds to the repository is not there for
    // the blocks after it.
    EXPECT_DEATH(
        {
            FakeLoadable missing(m_log, "absent");
            m_repository.add(missing);
            m_repository.load_(nullptr, false);
        },
        "fatal stop");
    // The file exists but the loadable refuses it. The pattern asks for the resolved path in the
    // message, not just the name.
    EXPECT_DEATH(
        {
            FakeLoadable rejected(m_log, "present");
            rejected.m_fail = true;
            m_repository.add(rejected);
            m_repository.load_(nullptr, false);
        },
        "fatal stop: cannot load: .*d/present");
    // This stops although the load may fail: a loadable that cannot read a stream is a programming
    // error, not a missing file. The name is passed to add here because the class never sets one.
    EXPECT_DEATH(
        {
            PlainLoadable plain;
            m_repository.add("present", plain);
            m_repository.load_(nullptr, true);
        },
        "cannot load from a stream");
    // Adding to a closed repository stops at the add itself; no load is needed.
    EXPECT_DEATH(
        {
            FakeLoadable late(m_log, "present");
            m_repository.setClosed(true);
            m_repository.add(late);
        },
        "closed load repository");
}

} // namespace
