// Package member opens (slot reuse and the linear search of the entry table)
// and configuration parsing.
//
// Counters: disk_opens is the number of times the package file itself was
// opened (1 when idle slots are reused as they should be).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "qvpackwriter.h"

namespace {

// A package file of n small stored members in a private folder, removed at exit.
struct QvpBenchPackage {
    std::string folder;
    std::string file;
    // names[i] belongs to the i-th member handed to the writer, so a benchmark can pick a table
    // position by index.
    std::vector<std::string> names;

    explicit QvpBenchPackage(int n)
    {
        // Has to be a writable array, because mkdtemp replaces the X characters in place.
        char templ[] = "/tmp/qvpbench.XXXXXX";
        folder = mkdtemp(templ) ? templ : "/tmp";
        file = folder + "/bench" + std::to_string(n) + ".qvp";
        std::vector<QvpTool::MemberDesc> members;
        for (int i = 0; i < n; ++i) {
            QvpTool::MemberDesc m;
            m.name = "table/models/element_" + std::to_string(i) + ".mdl";
            m.data.assign(64, Qv::u8(i));
            // The name is copied before the move on the next line, which leaves m without
            // dependable contents.
            names.push_back(m.name);
            members.push_back(std::move(m));
        }
        std::vector<Qv::u8> bytes;
        QvpTool::PackOptions options;
        if (!QvpTool::buildPackage(members, options, bytes) || !QvpTool::writeWholeFile(file, bytes))
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
    }
    ~QvpBenchPackage()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Counts how often a plain file is opened, by overriding the one call that opens a name. The
// benchmarks report the count to show whether the package file is kept open between members.
class QvpBenchFileSystem : public Qv::FileSystem_General {
public:
    QvpBenchFileSystem() { setNMaxOpenedFiles(64); }
    Qv::InputStream* eopen(const Qv::PureString& name) override
    {
        // A name such as "bench16.qvp|table/models/element_0.mdl" means a member inside a package
        // and is passed on uncounted. The package file's own name has no bar, so opening it
        // reaches the increment below.
        for (Qv::s32 i = 0; i < name.length(); ++i)
            if (name[i] == '|')
                return Qv::FileSystem_General::eopen(name);
        ++diskOpens;
        return Qv::FileSystem_General::eopen(name);
    }
    long diskOpens = 0;
};

// Run at the start of each package benchmark. The library may call a benchmark function several
// times, so the size is set only when it differs and an already prepared manager is left alone.
void qvpBenchSetUp()
{
    Qv::Log::update();
    if (Qv::qvpManager.getSize() != 16)
        Qv::qvpManager.setSize(16);
}

// Opening and closing one member: the first, the middle or the last entry of
// a table of range(0) members (the table is searched in order).
void BM_QvpMemberOpen(benchmark::State& state)
{
    qvpBenchSetUp();
    const int n = int(state.range(0));
    // Static, so that repeated calls of this function reuse a package instead of writing it again.
    // Slot 0 serves the 16-member package and slot 1 the 5000-member one. A further size on the
    // same side of 100 would get whichever package was built first.
    static QvpBenchPackage* packages[2] = {};
    QvpBenchPackage*& package = packages[n > 100 ? 1 : 0];
    if (!package)
        package = new QvpBenchPackage(n);
    const int which = int(state.range(1)); // 0 first, 1 middle, 2 last
    // For 5000 members this gives 0, 2500 or 4999, and for 16 members 0, 8 or 15.
    const int index = which == 0 ? 0 : which == 1 ? n / 2 : n - 1;
    const std::string name = package->file + "|" + package->names[size_t(index)];
    const Qv::PureString member(name.data(), Qv::s32(name.size()));
    // A new file system for each run, so its open count starts at zero.
    QvpBenchFileSystem fs;
    Qv::u8 byte = 0;
    for (auto _ : state) {
        Qv::InputStream* s = fs.open(member);
        // Reading one byte makes sure that the member's data is reached and not just its table
        // entry.
        s->read(&byte, 1);
        fs.close(*s);
    }
    benchmark::DoNotOptimize(byte);
    // A plain total for the run, not a rate. If it grew with the iterations, the package would be
    // getting reopened for each member.
    state.counters["disk_opens"] = double(fs.diskOpens);
    state.counters["opens"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Closes the streams kept for reuse, after the count has been read and before fs goes away.
    fs.closeCached();
}
BENCHMARK(BM_QvpMemberOpen)->ArgsProduct({{16, 5000}, {0, 1, 2}})->ArgNames({"members", "entry"});

// 1000 open/close pairs of different members of one package of 5000 members.
void BM_QvpThousandMembers(benchmark::State& state)
{
    qvpBenchSetUp();
    static QvpBenchPackage package(5000);
    std::vector<std::string> names;
    // Takes each fifth member, from 0 to 4995, so the names cover the whole table and an in-order
    // search goes through about half of it on average. The names are joined here to keep string
    // building out of the timing.
    for (int i = 0; i < 1000; ++i)
        names.push_back(package.file + "|" + package.names[size_t(i * 5)]);
    QvpBenchFileSystem fs;
    for (auto _ : state) {
        for (const std::string& n : names) {
            Qv::InputStream* s = fs.open(Qv::PureString(n.data(), Qv::s32(n.size())));
            fs.close(*s);
        }
    }
    state.counters["disk_opens"] = double(fs.diskOpens);
    // One iteration opens 1000 members, so the iterations are scaled to give single opens per
    // second.
    state.counters["opens"] = benchmark::Counter(double(state.iterations()) * 1000.0, benchmark::Counter::kIsRate);
    fs.closeCached();
}
BENCHMARK(BM_QvpThousandMembers)->Unit(benchmark::kMillisecond);

// Opening and closing a plain disk file through the pooled streams.
void BM_FileSystemDiskOpen(benchmark::State& state)
{
    char templ[] = "/tmp/qvpbenchfile.XXXXXX";
    // Creates the file and writes its final name into templ, which is then the name to open and to
    // unlink.
    const int fd = mkstemp(templ);
    if (fd >= 0) {
        // sizeof includes the terminating zero, so 10 bytes are written.
        const char text[] = "benchmark";
        if (write(fd, text, sizeof text) < 0)
            state.SkipWithError("cannot write the file");
        close(fd);
    }
    QvpBenchFileSystem fs;
    const Qv::PureString name(templ);
    char c = 0;
    for (auto _ : state) {
        Qv::InputStream* s = fs.open(name);
        s->read_char(c);
        fs.close(*s);
    }
    benchmark::DoNotOptimize(c);
    // On Linux the name can be removed even if a pooled stream still holds the file open.
    unlink(templ);
}
BENCHMARK(BM_FileSystemDiskOpen);

// About 1 MB of configuration text of the kind the GUI and table files hold.
const std::string& qvpBenchConfigText()
{
    // Built on the first call only and then shared. The caller fetches it before its loop, so
    // generating it is not timed.
    static const std::string text = [] {
        // A fixed seed repeats the text from run to run. Several rng() calls stand in one argument
        // list, whose evaluation order is unspecified, so another compiler may produce a different
        // text.
        std::mt19937 rng(7);
        static const char* const words[] = {"flipper", "bumper", "ramp", "spinner", "target", "lamp", "ball", "score"};
        std::string t = "# generated configuration\n";
        char line[256];
        int screen = 0;
        // Checked only between whole screens, so the text ends a little over 1 MiB but never in
        // the middle of a block, which would stop it from parsing.
        while (t.size() < (1u << 20)) {
            std::snprintf(line, sizeof line, "screen_%d = {\n    name = \"%s %d\"  # title\n    size = [ %u %u ]\n",
                          screen, words[rng() % 8], screen, unsigned(rng() % 2048), unsigned(rng() % 2048));
            t += line;
            for (int i = 0; i < 12; ++i) {
                // The doubled backslash puts a backslash and an n into the text, so the parser
                // meets an escape inside a quoted string. The path is left unquoted and contains a
                // bar, as a package member name does.
                std::snprintf(line, sizeof line,
                              "    item_%d = { type = %s pos = [ %u %u ] text = \"%s\\n%u\" path = gui.qvp|img/%s_%d.png }\n", i,
                              words[rng() % 8], unsigned(rng() % 1000), unsigned(rng() % 1000), words[rng() % 8],
                              unsigned(rng()), words[rng() % 8], i);
                t += line;
            }
            t += "}\n";
            // Adds an append and an indexed assignment for the parser. The size was written with
            // two elements, so index 2 is one past them.
            std::snprintf(line, sizeof line, "screens += screen_%d\nscreen_%d.size[2] = 1\n", screen, screen);
            t += line;
            ++screen;
        }
        return t;
    }();
    return text;
}

void BM_ConfigParse1MB(benchmark::State& state)
{
    const std::string& text = qvpBenchConfigText();
    size_t nodes = 0;
    for (auto _ : state) {
        // Config and messages are new in each pass, so each parse starts empty. Their construction
        // and destruction are part of the measured time.
        Qv::Config config;
        Qv::TextFileMessages messages;
        if (!config.load(Qv::PureString(text.data(), Qv::s32(text.size())), messages))
            state.SkipWithError("the text does not parse");
        nodes = size_t(config.getCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["top_level_names"] = double(nodes);
}
BENCHMARK(BM_ConfigParse1MB)->Unit(benchmark::kMillisecond);

} // namespace
