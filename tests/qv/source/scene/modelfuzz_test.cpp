// Damaged model files: every mutation of a valid file must end in a load that
// can be used, or in the orderly stop; never in a crash, a hang or a
// sanitizer report. Each case runs in a forked child whose fatal-stop hook
// exits with a known code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "base/syserror.h"
#include "scene/model.h"
#include "scenetestkinds.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using ModelTool::ModelDescription;
using ModelTool::NodeDescription;
using Qv::u32;
using Qv::u8;

constexpr int kModelFuzzStopCode = 77;

enum class ModelFuzzOutcome { Loaded, OrderlyStop, Failed };

struct ModelFuzzResult {
    ModelFuzzOutcome outcome;
    std::string detail;
};

void modelFuzzStopHook() { _exit(kModelFuzzStopCode); }

ModelFuzzResult modelFuzzRunInChild(const std::function<void()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {ModelFuzzOutcome::Failed, "pipe failed"};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        return {ModelFuzzOutcome::Failed, "fork failed"};
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        alarm(20);
        Qv::setFatalStopHook(&modelFuzzStopHook);
        body();
        _exit(0);
    }
    close(fds[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {ModelFuzzOutcome::Loaded, output};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kModelFuzzStopCode)
        return {ModelFuzzOutcome::OrderlyStop, output};
    std::string detail = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                             : "exit code " + std::to_string(WEXITSTATUS(status));
    return {ModelFuzzOutcome::Failed, detail + "\n" + output};
}

// A file that uses every part of the format the scene library reads.
std::vector<u8> modelFuzzBaseFile()
{
    ModelDescription desc;
    desc.flags = 1;
    desc.exporterWord = 3;
    desc.exporterBlock1 = {1, 2, 3, 4, 5};
    desc.exporterBlock2 = {};
    desc.sphere[3] = 5.0f;
    desc.materials = {{scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("red", 1)},
                      {0, {}},
                      {scenetest::TestMaterial::typeId, scenetest::testMaterialRecord(nullptr, 2)}};
    desc.components = {{45311, ModelTool::rawCollectionRecord({{9, 8, 7}, {}, {1}})}, {0, {}}};
    NodeDescription tip = scenetest::testMaterialNode("tip", 2, 1);
    tip.applicationBlock = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    NodeDescription left;
    left.named("left").translated(1, 0, 0);
    left.userString = "user text";
    left.userData = {5, 6, 7};
    left.add(tip);
    NodeDescription right;
    right.named("right").translated(-1, 0, 0);
    right.hidden = true;
    right.applicationBlock = {42};
    right.add(scenetest::testMaterialNode("rightLeaf", 0, 0));
    desc.root.named("root");
    desc.root.add(left).add(right).add(NodeDescription());
    desc.rootApplicationBlock = {7, 7, 7, 7};
    return ModelTool::writeModel(desc);
}

// Reads at most eight bytes of each block; the loader skips the rest.
class ModelFuzzLoader : public Qv::Fp::ModelAppLoader
{
public:
    void load(Qv::Fp::Space &, Qv::s32 size, Qv::InputStream &stream) override
    {
        u8 bytes[8];
        stream.fread_(bytes, size < 8 ? size : 8);
    }
};

// Loads the bytes and uses what loaded: matrices, visibility, lookups, a
// copy with cloned materials, and the destruction of both.
void modelFuzzLoadAndUse(const std::vector<u8> &bytes, bool withLoader)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    ModelFuzzLoader loader;
    Qv::Fp::Model model;
    model.loadWithHeader("fuzz/model.qvm", stream, withLoader ? &loader : nullptr, nullptr);
    float sum = 0.0f;
    for (Qv::Fp::Space *s : model.getSpaces()) {
        sum += s->getWorldMatrix().m[12];
        sum += s->isVisibleInTree() ? 1.0f : 0.0f;
    }
    (void)model.findSpaceByName("tip");
    (void)model.findMaterialByName("red");
    Qv::Fp::Model copy;
    model.copyTo(copy, 1, true);
    for (Qv::Fp::Space *s : copy.getSpaces())
        sum += s->getWorldMatrix().m[13];
    std::printf("%f\n", static_cast<double>(sum));
}

class ModelFuzzMutator
{
public:
    explicit ModelFuzzMutator(u32 seed) : m_state(seed * 2654435761u + 12345u) {}

    u32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    size_t below(size_t n) { return n == 0 ? 0 : next() % n; }

    std::vector<u8> mutate(std::vector<u8> bytes)
    {
        static const u32 interesting[] = {0,          1,     255,   0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 4096,
                                          4097,       53248, 45311, 45056,       20480,       0x1FF0,      0x5FF0,
                                          0x00010000, 3,     64,    1000};
        const int edits = 1 + static_cast<int>(below(3));
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            switch (below(5)) {
            case 0: // flip bits of a byte
                bytes[below(bytes.size())] ^= static_cast<u8>(1 + below(255));
                break;
            case 1: { // a word with an interesting value
                if (bytes.size() < 4)
                    break;
                const size_t at = below(bytes.size() - 3);
                const u32 v = interesting[below(sizeof interesting / sizeof interesting[0])];
                for (int i = 0; i < 4; ++i)
                    bytes[at + i] = static_cast<u8>(v >> (8 * i));
                break;
            }
            case 2: // cut the tail
                bytes.resize(below(bytes.size()));
                break;
            case 3: { // drop a run
                const size_t at = below(bytes.size());
                const size_t n = 1 + below(16);
                bytes.erase(bytes.begin() + static_cast<long>(at),
                            bytes.begin() + static_cast<long>(std::min(bytes.size(), at + n)));
                break;
            }
            default: { // repeat a run
                const size_t at = below(bytes.size());
                const size_t n = std::min(bytes.size() - at, 1 + below(24));
                std::vector<u8> run(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
                bytes.insert(bytes.begin() + static_cast<long>(at), run.begin(), run.end());
                break;
            }
            }
        }
        return bytes;
    }

private:
    u32 m_state;
};

TEST(SceneModelFuzzTest, BaseFileLoadsInProcess)
{
    const std::vector<u8> base = modelFuzzBaseFile();
    testing::internal::CaptureStdout();
    modelFuzzLoadAndUse(base, false);
    modelFuzzLoadAndUse(base, true);
    testing::internal::GetCapturedStdout();
}

TEST(SceneModelFuzzTest, MutatedFilesLoadOrStopInOrder)
{
    const std::vector<u8> base = modelFuzzBaseFile();
    // Each case costs a fork of the sanitized test program (about 20 ms).
    const int cases = 120;
    int loaded = 0, stopped = 0;
    for (int i = 0; i < cases; ++i) {
        ModelFuzzMutator mutator(static_cast<u32>(i));
        const std::vector<u8> bytes = mutator.mutate(base);
        const bool withLoader = (i & 1) != 0;
        const ModelFuzzResult r = modelFuzzRunInChild([&] { modelFuzzLoadAndUse(bytes, withLoader); });
        if (r.outcome == ModelFuzzOutcome::Loaded)
            ++loaded;
        else if (r.outcome == ModelFuzzOutcome::OrderlyStop)
            ++stopped;
        else
            ADD_FAILURE() << "case " << i << " (" << bytes.size() << " bytes) did not end in order: " << r.detail;
    }
    // Both endings occur, so the mutations reach past the header.
    EXPECT_GT(loaded, cases / 20);
    EXPECT_GT(stopped, cases / 20);
}

} // namespace
