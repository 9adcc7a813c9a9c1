// The notification data package: a 2 MB package of 20 pictures (128 x 200
// RGBA each) and 20 records, read from memory into the notification
// manager. The first load of a version reads and loads every picture; a
// reload of the same version finds them shared by name and only reads the
// records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "base/simplememoryfilesystem.h"
#include "bench/tov_gui/guibenchengine.h"
#include "qvpackwriter.h"

namespace {

constexpr int kPictures = 20;
constexpr int kWidth = 128;
constexpr int kHeight = 200;

std::string picture(int shade)
{
    std::string bytes;
    auto u32 = [&](Qv::u32 v) {
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
    };
    u32(0xCD1A5651u);
    u32(16);
    u32(22);
    u32(kWidth);
    u32(kHeight);
    u32(1);
    bytes.append(size_t(kWidth * kHeight * 4), char(shade));
    return bytes;
}

std::vector<Qv::u8> package(int version)
{
    std::vector<QvpTool::MemberDesc> members;
    auto add = [&](const std::string& name, const std::string& data) {
        QvpTool::MemberDesc& member = members.emplace_back();
        member.name = name;
        member.data.assign(data.begin(), data.end());
    };
    add("version.txt", std::to_string(version) + "\n");
    std::string config = "PushNotifData = {\n  Data = [\n";
    for (int i = 0; i < kPictures; ++i) {
        const std::string n = std::to_string(i);
        config += "    { ID = R" + n + " DialogType = 1 BackgroundTexture = p" + n +
                  ".qvt TrailerTexture = p" + std::to_string((i + 1) % kPictures) + ".qvt TableID = " + n + " }\n";
        add("p" + n + ".qvt", picture(i * 10));
    }
    config += "  ]\n}\n";
    add("Config.cfg", config);
    std::vector<Qv::u8> bytes;
    QvpTool::PackOptions options;
    QvpTool::buildPackage(members, options, bytes);
    return bytes;
}

bool load(cQPPushNotificationManager& manager, std::vector<Qv::u8>& bytes)
{
    Qv::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(8);
    memory.addEntry(Qv::PureString("PushNotifData.qvp"), bytes.data(), Qv::s32(bytes.size()));
    const bool loaded = manager.CreateFromFS(memory, Qv::PureString("PushNotifData.qvp|"), false);
    memory.destroy();
    return loaded;
}

void BM_PushNotifData_FirstLoad(benchmark::State& state)
{
    zzbench::startGuiEngine();
    cQPPushNotificationManager& manager = *cQPPushNotificationManager::Get();
    // Two versions of the same package, loaded in turn: every load is the
    // first of its version.
    std::vector<Qv::u8> versions[2] = {package(1), package(2)};
    int next = 0;
    for (auto _ : state) {
        if (!load(manager, versions[next])) {
            state.SkipWithError("the package was refused");
            break;
        }
        next ^= 1;
    }
    state.counters["package_bytes"] = double(versions[0].size());
    state.SetBytesProcessed(state.iterations() * Qv::s64(versions[0].size()));
}
BENCHMARK(BM_PushNotifData_FirstLoad)->Unit(benchmark::kMillisecond);

void BM_PushNotifData_ReloadSameVersion(benchmark::State& state)
{
    zzbench::startGuiEngine();
    cQPPushNotificationManager& manager = *cQPPushNotificationManager::Get();
    std::vector<Qv::u8> bytes = package(3);
    load(manager, bytes);
    for (auto _ : state) {
        if (!load(manager, bytes)) {
            state.SkipWithError("the package was refused");
            break;
        }
    }
    state.counters["package_bytes"] = double(bytes.size());
}
BENCHMARK(BM_PushNotifData_ReloadSameVersion)->Unit(benchmark::kMillisecond);

} // namespace
