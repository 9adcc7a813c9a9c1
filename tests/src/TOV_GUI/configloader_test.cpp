// The GUI configuration cache over the test kit's packages: hits and user
// counts, what closing keeps, exact names, failed loads kept out, and loads
// from the loader thread while the main thread loads and releases.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "GUI/RTISystem/TOVGUIConfigLoader.h"
#include "base/config.h"
#include "tovguiengine.h"
#include "support/gui/guipackages.h"

namespace {

// Each of the good files holds its own letter as Name, so the text read back tells which file a
// configuration came from. The broken one has an opening brace without its partner.
class GuiConfigCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        packages.config["a.cfg"] = "Name = a\n";
        packages.config["b.cfg"] = "Name = b\n";
        packages.config["c.cfg"] = "Name = c\n";
        packages.config["d.cfg"] = "Name = d\n";
        packages.config["broken.cfg"] = "Name = { unclosed\n";
        ASSERT_TRUE(packages.write());
    }
    // The cache's key is this whole string, package path and member together. Loading, counting
    // and finding all build it here, so they ask for the same bytes.
    std::string name(const std::string& file) const { return packages.dataPath() + "gui_cfg.qvp|" + file; }
    // Loads through the cache; the configuration (null when the result is not 0).
    Qv::Config* load(const std::string& file, int expected = 0)
    {
        // Starts as a non-null value that is never dereferenced, so a null after a failed load
        // proves that the loader wrote it.
        Qv::Config* config = reinterpret_cast<Qv::Config*>(1);
        EXPECT_EQ(loader.TryLoadConfig(Qv::PureString(name(file).c_str()), config, nullptr), expected) << file;
        return config;
    }
    int users(const std::string& file) const { return loader.GetUserCount(Qv::PureString(name(file).c_str())); }
    int index(const std::string& file) const { return loader.FindCFG(Qv::PureString(name(file).c_str())); }
    static std::string text(const Qv::Config* config)
    {
        const Qv::PureString value = config->findValue(Qv::PureString("Name"));
        return std::string(value.chars(), static_cast<size_t>(value.length()));
    }

    zzgui::GuiPackages packages;
    cTOVGUIConfigLoader loader;
};

// Loading a cached name again raises its user count and gives the same pointer. A release only
// lowers the count; the entry goes when the cache is closed with the count at 0, here 2, 1, 0.
TEST_F(GuiConfigCache, OneNameLoadedTwiceIsOneEntryKeptUntilBothUsersGaveItBack)
{
    Qv::Config* first = load("a.cfg");
    Qv::Config* second = load("a.cfg");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(loader.GetCachedCount(), 1);
    EXPECT_EQ(users("a.cfg"), 2);

    loader.ReleaseConfig(*first);
    loader.CloseCached();
    EXPECT_EQ(users("a.cfg"), 1) << "kept after one release";
    // Reads through the pointer after the close, which is valid because the second user still
    // holds the entry.
    EXPECT_EQ(text(second), "a");

    loader.ReleaseConfig(*second);
    EXPECT_EQ(loader.GetCachedCount(), 1) << "a release never deletes";
    loader.CloseCached();
    EXPECT_EQ(loader.GetCachedCount(), 0);
    EXPECT_EQ(index("a.cfg"), -1);
}

// The entries left behind move up without changing places: b goes from index 1 to 0 and d from 3
// to 1.
TEST_F(GuiConfigCache, ClosingDropsExactlyTheUnusedEntriesAndKeepsTheOrderOfTheOthers)
{
    Qv::Config* a = load("a.cfg");
    Qv::Config* b = load("b.cfg");
    Qv::Config* c = load("c.cfg");
    Qv::Config* d = load("d.cfg");
    ASSERT_TRUE(a && b && c && d);
    loader.ReleaseConfig(*a);
    loader.ReleaseConfig(*c);
    // Counts 0, 1, 0, 1.
    loader.CloseCached();
    EXPECT_EQ(loader.GetCachedCount(), 2);
    EXPECT_EQ(index("a.cfg"), -1);
    EXPECT_EQ(index("b.cfg"), 0);
    EXPECT_EQ(index("c.cfg"), -1);
    EXPECT_EQ(index("d.cfg"), 1);

    // A configuration the cache does not hold is left alone.
    Qv::Config foreign;
    loader.ReleaseConfig(foreign);
    // The foreign configuration was released while b had one user, and that count must not have
    // moved.
    EXPECT_EQ(users("b.cfg"), 1);

    // Closing all takes the used ones too.
    loader.CloseCached(true);
    EXPECT_EQ(loader.GetCachedCount(), 0);
}

TEST_F(GuiConfigCache, NamesAreComparedByteForByte)
{
    Qv::Config* lower = load("a.cfg");
    ASSERT_NE(lower, nullptr);
    // Another spelling is another name, whether or not the file system finds
    // the same file under it.
    Qv::Config* upper = nullptr;
    const int result = loader.TryLoadConfig(Qv::PureString(name("A.cfg").c_str()), upper, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(users("a.cfg"), 1);
    EXPECT_EQ(index("a.cfg"), 0);
    // Where the file is found under the other spelling, it becomes a second entry behind the
    // first; otherwise the cache holds just the first.
    if (result == 0) {
        EXPECT_EQ(loader.GetCachedCount(), 2);
        EXPECT_EQ(index("A.cfg"), 1);
    } else {
        EXPECT_EQ(loader.GetCachedCount(), 1);
        EXPECT_EQ(index("A.cfg"), -1);
    }
    // Nothing was released in this test, so a plain close would keep the entries.
    loader.CloseCached(true);
}

TEST_F(GuiConfigCache, FailedLoadsLeaveNothingAndAreTriedAgain)
{
    struct Case {
        const char* file;
        int result;
    };
    // The result is 2 for a file that does not parse and 1 for one that is not there.
    for (const Case& c : {Case{"broken.cfg", 2}, Case{"missing.cfg", 1}}) {
        SCOPED_TRACE(c.file);
        // The second attempt must fail with the same result, which shows that the first left no
        // entry to be hit.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(load(c.file, c.result), nullptr);
            EXPECT_EQ(loader.GetCachedCount(), 0);
            EXPECT_EQ(index(c.file), -1);
        }
        EXPECT_EQ(loader.LoadConfig(Qv::PureString(name(c.file).c_str()), nullptr), nullptr);
    }
}

// The loader thread builds a menu (loads and releases of the same few
// names) while the main thread loads, releases and closes the cache.
TEST_F(GuiConfigCache, LoadsOnTheLoaderThreadMeetMainThreadLoadsSafely)
{
    const std::vector<std::string> files = {"a.cfg", "b.cfg", "c.cfg", "d.cfg"};
    constexpr int rounds = 200;
    // Both threads count into this one, hence the atomic; the failures are gathered here and
    // checked once after the join.
    std::atomic<int> misses{0};
    // The offset turns the order of the files: 0 loads a, b, c, d and 1 loads b, c, d, a, so the
    // threads meet on different names.
    auto work = [&](int offset, bool close) {
        for (int round = 0; round < rounds; ++round) {
            std::vector<Qv::Config*> held;
            for (size_t i = 0; i < files.size(); ++i) {
                const std::string& file = files[(i + size_t(offset)) % files.size()];
                Qv::Config* config = nullptr;
                if (loader.TryLoadConfig(Qv::PureString(name(file).c_str()), config, nullptr) != 0 || !config) {
                    ++misses;
                    // A failed load is not put among the held ones, so only configurations that
                    // were really obtained are released.
                    continue;
                }
                if (text(config) != file.substr(0, 1))
                    ++misses;
                held.push_back(config);
            }
            // Released only after all the texts were read: until then this thread's use keeps the
            // entries through a close by the main thread.
            for (Qv::Config* config : held)
                loader.ReleaseConfig(*config);
            if (close)
                loader.CloseCached();
        }
    };
    // The lambda is copied into the thread but refers to the locals of this test, so the thread
    // must be joined before they go.
    std::thread loaderThread(work, 1, false);
    work(0, true);
    loaderThread.join();
    EXPECT_EQ(misses.load(), 0);
    for (const std::string& file : files) {
        // An entry may be gone (-1) or remain unused (0), since the loader thread can load again
        // after the main thread's last close. A count above 0 would mean a lost release.
        const int count = users(file);
        EXPECT_TRUE(count == -1 || count == 0) << file << " " << count;
    }
    loader.CloseCached();
    EXPECT_EQ(loader.GetCachedCount(), 0);
}

} // namespace
