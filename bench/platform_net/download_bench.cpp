// The mirrored download: the package check's speed on a 100 MB package, and
// the longest process-manager update (a frame of the main thread) while a
// 100 MB package comes over loopback HTTPS from a mirror of the benchmark.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/DownloaderValidatorJob.h"
#include "Process/PlatformLib/Net/IphoneHTTPDownloadFileEx.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/System.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "net_test_download.h"
#include "support/net/testcerts.h"

namespace {

// 100u << 20 is 104,857,600 bytes, which stays well inside the signed 32-bit length the memory
// stream takes below.
constexpr size_t PackageBytes = 100u << 20;

std::string Folder()
{
    // The static runs mkdtemp once, so both benchmarks share one folder for the whole run. The
    // pattern has to be a writable array because mkdtemp puts the chosen name into it; if that
    // fails, /tmp itself is used.
    static const std::string folder = [] {
        char pattern[] = "/tmp/zz_download_bench_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// A 100 MB fingerprinted package in memory and in a file, with its fingerprint.
struct Package {
    std::string bytes;
    std::string path;
    std::string fingerprint;
};

const Package& ThePackage()
{
    // Built by the first caller and never deleted, so the references held by the mirror's handlers
    // stay valid until the program ends. Callers fetch it before their timed loops, which keeps
    // the building out of the figures.
    static const Package* package = [] {
        auto* p = new Package();
        p->bytes = net_test::MakePackage(PackageBytes, 12345);
        p->path = Folder() + "/package.qvp";
        // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes
        // the file before anything opens it by path.
        std::ofstream(p->path, std::ios::binary).write(p->bytes.data(), static_cast<std::streamsize>(p->bytes.size()));
        Qv::MemoryInputStream stream(p->bytes.data(), static_cast<Qv::s32>(p->bytes.size()));
        Qv::QvpMeta meta;
        // The fingerprint comes from the package's own metadata, so the check and the mirror's
        // reply use the text that belongs to exactly these bytes.
        Qv::readQvpMeta(meta, stream);
        const Qv::String text = PlatformLib::FingerprintText(meta.fingerprint);
        p->fingerprint.assign(text.chars(), static_cast<size_t>(text.length()));
        return p;
    }();
    return *package;
}

void BM_PackageCheck(benchmark::State& state)
{
    const Package& package = ThePackage();
    const Qv::String path(package.path.c_str());
    const Qv::String fingerprint(package.fingerprint.c_str());
    for (auto _ : state) {
        const bool passed = PlatformLib::DownloaderQvpValidatorJob::Check(path, fingerprint);
        // A rejected package turns the run into an error, since the time of a failed check says
        // nothing about the speed of a full one.
        if (!passed)
            state.SkipWithError("the package did not pass its check");
        benchmark::DoNotOptimize(passed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(package.bytes.size()));
}
BENCHMARK(BM_PackageCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

// A mirror on loopback HTTPS: its meta reply and the package.
class Mirror {
public:
    // The handlers are registered before the port is known. That works because origin() is called
    // inside the handler, when a request arrives, and by then the bind below has set m_port.
    Mirror()
    {
        const zztest::TestCertificates::Issued issued = m_certificates.issue("IP:127.0.0.1,DNS:localhost");
        m_server = std::make_unique<httplib::SSLServer>(issued.certificate, issued.key);
        const Package& package = ThePackage();
        m_server->Get("/mirror/table.qvp", [this, &package](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"size\":\"" + std::to_string(package.bytes.size()) + "\",\"mediaLink\":\"" +
                                     origin() + "/files/table.qvp\",\"qvfingerprint\":\"" + package.fingerprint +
                                     "\"}",
                                 "application/json");
        });
        m_server->Get("/files/table.qvp", [&package](const httplib::Request&, httplib::Response& response) {
            // The provider is called again with a growing offset until the whole size is sent.
            // Each call writes at most 256 KiB straight from the shared package, so 100 MiB takes
            // about 400 calls and no second copy of the body is built.
            response.set_content_provider(package.bytes.size(), "application/octet-stream",
                                          [&package](size_t offset, size_t length, httplib::DataSink& sink) {
                                              return sink.write(package.bytes.data() + offset,
                                                                std::min<size_t>(length, 256 * 1024));
                                          });
        });
        // Binding comes before the thread starts, so m_port is already set when the server thread
        // or a caller of origin() reads it.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // Waits until the server accepts connections, for at most 500 sleeps of 2 ms, about one
        // second.
        for (int i = 0; i < 500 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        PlatformLib::SetCAFile(Qv::PureString(m_certificates.caFile().c_str()));
    }
    // stop() makes listen_after_bind return, so the join can finish. The thread must be joined
    // before the members go, as it uses m_server and a joinable std::thread terminates the program
    // when destroyed.
    ~Mirror()
    {
        m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(m_port); }

private:
    zztest::TestCertificates m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Plays the part of the main loop: it starts a download, then calls Update once per simulated
// frame until the download ends, timing each call by itself.
void BM_FramesDuringDownload(benchmark::State& state)
{
    Qv::setDataFolder(Qv::PureString(Folder().c_str()));
    Qv::setFileKeyFromText("00112233445566778899aabbccddeeff");
    Mirror mirror;
    double worst = 0.0;
    double frames = 0.0;
    std::vector<double> times;
    for (auto _ : state) {
        const std::string destination = Folder() + "/downloaded.qvp";
        // Each iteration starts with neither a finished nor a partial file at the destination.
        std::remove(destination.c_str());
        std::remove((destination + ".tmp").c_str());
        PlatformLib::HTTPDownloadFileExBase::sParams params;
        // With its closing slash, this base followed by the file name gives /mirror/table.qvp, the
        // path of the mirror's meta reply.
        const std::string base = mirror.origin() + "/mirror/";
        params.mirrors.add(Qv::IString(Qv::PureString(base.c_str())));
        params.fileName = Qv::IString(Qv::PureString("table.qvp"));
        params.destination = Qv::IString(Qv::PureString(destination.c_str()));
        params.testInterval = 1000;
        PlatformLib::RCOReference<PlatformLib::IphoneHTTPDownloadFileEx> download(
            new PlatformLib::IphoneHTTPDownloadFileEx(params));
        while (!download->IsEnded()) {
            const auto start = std::chrono::steady_clock::now();
            PlatformLib::gProcessManager.Update();
            // Only the update is timed, not the sleep. An update of 4 ms is followed by a sleep of
            // 12,667 microseconds; one of 20 ms would give a negative rest, which is clamped to 0.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, seconds);
            times.push_back(seconds);
            frames += 1.0;
            // The rest of a 60 Hz frame.
            std::this_thread::sleep_for(std::chrono::microseconds(std::max(0, 16667 - int(seconds * 1e6))));
        }
        if (download->GetResult() != 1)
            state.SkipWithError("the download did not finish");
    }
    state.counters["worst_frame_ms"] = worst * 1000.0;
    if (!times.empty()) {
        // The index and the later-frames maximum depend on the order of the frames, so both are
        // taken before the sort below.
        const size_t worstAt = static_cast<size_t>(std::max_element(times.begin(), times.end()) - times.begin());
        state.counters["worst_frame_index"] = static_cast<double>(worstAt);
        // The first update also starts the services and the HTTP driver.
        if (times.size() > 1)
            state.counters["worst_later_frame_ms"] = *std::max_element(times.begin() + 1, times.end()) * 1000.0;
        std::sort(times.begin(), times.end());
        // With 200 frames this reads times[190]; with a single frame it reads times[0]. The index
        // stays below the size for every non-empty list.
        state.counters["p95_frame_ms"] = times[times.size() * 95 / 100] * 1000.0;
    }
    state.counters["frames"] = frames / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(PackageBytes));
}
// Real time is used because the main thread mostly sleeps while the transfer goes on, so its CPU
// time would make the throughput look far too high.
BENCHMARK(BM_FramesDuringDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
