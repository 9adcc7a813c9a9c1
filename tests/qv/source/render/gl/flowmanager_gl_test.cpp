// The flow manager on a headless context, with flow objects that journal
// what it asks of them: the idle call, a failing addTo, a stop before the
// loads, a full change from one object to the next (removals, cleanups, the
// order of the calls and their threads), uploads in slices of a zero
// budget, and early texture uploads under a main-memory limit.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/filesystem.h"
#include "render/bitmaprepository.h"
#include "render/flowmanager.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "rendertestkinds.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"
#include "support/testsupport.h"

namespace {

using Qv::FlowManager;
using rendertest::Journal;
using rendertest::TestFlowObject;
using zztest::gl::HeadlessContext;

// Calls process until it gives something other than 1 (or a generous time
// passed: then -1); the results of the calls, last one included.
std::vector<Qv::s32> processUntilSettled(FlowManager& manager)
{
    std::vector<Qv::s32> results;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const Qv::s32 r = manager.process();
        results.push_back(r);
        if (r != FlowManager::Result_Changing)
            return results;
        if (std::chrono::steady_clock::now() > deadline) {
            results.push_back(-1);
            return results;
        }
        std::this_thread::yield();
    }
}

// Every result but the last is 1.
bool changingUntil(const std::vector<Qv::s32>& results, Qv::s32 last)
{
    for (size_t i = 0; i + 1 < results.size(); ++i)
        if (results[i] != FlowManager::Result_Changing)
            return false;
    return !results.empty() && results.back() == last;
}

// A gate that a loader-thread callback waits at until the test opens it.
class Gate {
public:
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived = true;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_open; });
    }
    void waitForArrival()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_arrived; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_arrived = false;
    bool m_open = false;
};

class FlowManagerGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        Qv::fileSystem_default.setNMaxOpenedFiles(16);
        manager.addGraphicsContext(gl.context());
    }

    void TearDown() override
    {
        // The current object leaves as the shell's game flow would make it.
        if (FlowObject* current = manager.getCurrent()) {
            current->removeFrom();
            current->destroy();
            delete current;
        }
        Qv::bitmapRepository.cleanup();
    }

    // Changes to the object and waits for the change to settle.
    std::vector<Qv::s32> changeTo(TestFlowObject* next)
    {
        manager.change(*next);
        return processUntilSettled(manager);
    }

    // A one-pixel-per-side RGBA8 texture file of the given size.
    std::string writeTexture(const std::string& name, int side)
    {
        std::string bytes;
        auto u32 = [&bytes](Qv::u32 v) {
            for (int k = 0; k < 4; ++k)
                bytes.push_back(char(v >> (8 * k)));
        };
        u32(0xCD1A5651u); // the engine container's magic
        u32(16);          // a plane texture
        u32(22);          // RGBA8
        u32(Qv::u32(side));
        u32(Qv::u32(side));
        u32(1);
        bytes.append(size_t(side) * size_t(side) * 4, '\x7f');
        const std::string path = dir.file(name);
        EXPECT_TRUE(zztest::writeFile(path, bytes));
        return path;
    }

    using FlowObject = Qv::FlowObject;
    // The manager goes first: a loader still running writes to the journal.
    Journal journal;
    zztest::TempDir dir;
    HeadlessContext gl;
    FlowManager manager;
};

TEST_F(FlowManagerGlTest, IdleProcessReturnsZeroAndTouchesNothing)
{
    zztest::gl::resetGlCallCounts();
    EXPECT_EQ(manager.process(), FlowManager::Result_Idle);
    EXPECT_EQ(zztest::gl::glCallCounts().total(), 0);
    EXPECT_FALSE(manager.isChanging());
    EXPECT_FALSE(manager.isLoadThreadActive());
    EXPECT_EQ(manager.getCurrent(), nullptr);
    EXPECT_EQ(manager.getState(), FlowManager::State_Idle);
}

TEST_F(FlowManagerGlTest, FailingAddToGivesThreeOnceWithItsCode)
{
    auto* failing = new TestFlowObject("a", journal);
    failing->m_addToResult = 5;
    failing->m_registerLoadable = true;
    manager.change(*failing);
    EXPECT_TRUE(manager.isChanging());
    const std::vector<Qv::s32> results = processUntilSettled(manager);
    EXPECT_TRUE(changingUntil(results, FlowManager::Result_Failed));
    EXPECT_EQ(manager.getFailureCode(), 5);
    EXPECT_EQ(manager.getState(), FlowManager::State_Idle);
    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(manager.getCurrent(), nullptr);
    const std::vector<std::string> expected = {"a addTo loader", "a destroy", "a deleted"};
    EXPECT_EQ(journal.lines(), expected);
    EXPECT_EQ(manager.getLoadRepository().getCount(), 0);
    EXPECT_EQ(manager.process(), FlowManager::Result_Idle);
}

TEST_F(FlowManagerGlTest, FullChangeUploadsTheNewAndRemovesTheOld)
{
    auto* first = new TestFlowObject("a", journal);
    first->m_bufferCount = 2;
    first->m_withMaterial = true;
    first->m_textureFiles = {writeTexture("a.qvt", 4)};
    const std::vector<Qv::s32> firstResults = changeTo(first);
    EXPECT_TRUE(changingUntil(firstResults, FlowManager::Result_Changed));
    ASSERT_EQ(manager.getCurrent(), first);
    EXPECT_FALSE(manager.isChanging());
    const std::vector<std::string> firstCalls = {"a addTo loader", "a initialize loader", "a upload",
                                                 "a postInitialize"};
    EXPECT_EQ(journal.lines(), firstCalls);
    // Its resources are on the context, freed from main memory.
    ASSERT_EQ(first->m_buffers.size(), 2u);
    for (const auto& b : first->m_buffers) {
        EXPECT_TRUE(glIsBuffer(b->m_buffer));
        EXPECT_TRUE(b->m_lastFree);
    }
    ASSERT_EQ(first->m_heldTextures.size(), 1u);
    Qv::Texture* texture = first->m_heldTextures[0];
    const GLuint textureName = texture->getTextureObject(gl.context());
    EXPECT_TRUE(glIsTexture(textureName));
    EXPECT_EQ(texture->getPixels(), nullptr);
    EXPECT_EQ(manager.getCurrentRepository().getResourceCount(), 3);
    EXPECT_EQ(manager.getUploadingRepository().getResourceCount(), 0);

    const GLuint buffers[2] = {first->m_buffers[0]->m_buffer, first->m_buffers[1]->m_buffer};
    const int materialsBefore = rendertest::RecordingMaterial::s_destroyed;
    const Qv::s32 slot = first->m_textureSlots[0];
    journal.clear();

    auto* second = new TestFlowObject("b", journal);
    second->m_bufferCount = 1;
    manager.change(*second);
    EXPECT_TRUE(manager.isChanging());
    const std::vector<Qv::s32> results = processUntilSettled(manager);
    EXPECT_TRUE(changingUntil(results, FlowManager::Result_Changed));
    // At least the hand-shake, the end of initialize and the last upload.
    EXPECT_GE(results.size(), 3u);
    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(manager.getCurrent(), second);

    const std::vector<std::string> calls = {"b addTo loader", "b initialize loader", "a removeFrom",
                                            "a destroy",      "a deleted",           "b upload",
                                            "b postInitialize"};
    EXPECT_EQ(journal.lines(), calls);
    // The old object's resources left the context; both cleanups ran: the
    // material and the texture only the repositories held are gone.
    for (GLuint b : buffers)
        EXPECT_FALSE(glIsBuffer(b));
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_EQ(rendertest::RecordingMaterial::s_destroyed, materialsBefore + 1);
    EXPECT_EQ(Qv::bitmapRepository.texture(slot), nullptr);
    EXPECT_TRUE(glIsBuffer(second->m_buffers[0]->m_buffer));
    EXPECT_EQ(manager.getCurrentRepository().getResourceCount(), 1);
    EXPECT_EQ(manager.getCurrentRepository().getDoneBits(0), 1);
}

TEST_F(FlowManagerGlTest, StopBeforeTheLoadsKeepsTheOldObject)
{
    auto* first = new TestFlowObject("a", journal);
    first->m_bufferCount = 1;
    ASSERT_EQ(changeTo(first).back(), FlowManager::Result_Changed);
    journal.clear();

    Gate gate;
    auto* stopped = new TestFlowObject("b", journal);
    stopped->m_bufferCount = 1;
    stopped->m_duringAddTo = [&gate] { gate.arriveAndWait(); };
    stopped->m_registerLoadable = true;
    manager.change(*stopped);
    gate.waitForArrival();
    manager.stopChange();
    gate.open();
    const std::vector<Qv::s32> results = processUntilSettled(manager);
    EXPECT_TRUE(changingUntil(results, FlowManager::Result_Stopped));
    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(manager.getCurrent(), first);
    const std::vector<std::string> expected = {"b addTo loader", "b destroy", "b deleted"};
    EXPECT_EQ(journal.lines(), expected);
    EXPECT_TRUE(glIsBuffer(first->m_buffers[0]->m_buffer));
    // What the stopped object registered went with it.
    EXPECT_EQ(manager.getLoadRepository().getCount(), 0);

    // The next change starts afresh (the stop flag is cleared).
    auto* third = new TestFlowObject("c", journal);
    EXPECT_EQ(changeTo(third).back(), FlowManager::Result_Changed);
    EXPECT_EQ(manager.getCurrent(), third);
}

TEST_F(FlowManagerGlTest, ZeroBudgetUploadsAtLeastOneResourcePerCall)
{
    manager.setUploadBudget(Qv::SmallTime(0));
    auto* next = new TestFlowObject("a", journal);
    next->m_bufferCount = 3;
    manager.change(*next);
    int slices = 0;
    Qv::s32 result = FlowManager::Result_Changing;
    const auto uploaded = [next] {
        int n = 0;
        for (const auto& b : next->m_buffers)
            n += b->m_uploads;
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result == FlowManager::Result_Changing && std::chrono::steady_clock::now() < deadline) {
        const bool slicing = manager.getState() == FlowManager::State_Uploading;
        const int before = slicing ? uploaded() : 0;
        result = manager.process();
        if (slicing && result == FlowManager::Result_Changing) {
            ++slices;
            EXPECT_GE(uploaded(), before + 1);
        }
        std::this_thread::yield();
    }
    EXPECT_EQ(result, FlowManager::Result_Changed);
    EXPECT_EQ(uploaded(), 3);
    // One upload per slice: three slices before the call that finds nothing left.
    EXPECT_EQ(slices, 3);
}

TEST_F(FlowManagerGlTest, MemoryLimitUploadsEarlyAndFreesPixels)
{
    ASSERT_EQ(Qv::bitmapRepository.sizeInMainMemory(), 0);
    const int side = 16;
    const Qv::s32 oneTexture = side * side * 4;
    auto* next = new TestFlowObject("a", journal);
    for (int i = 0; i < 4; ++i)
        next->m_textureFiles.push_back(writeTexture("t" + std::to_string(i) + ".qvt", side));
    // Below one texture: the loader waits before each texture until the
    // main thread has uploaded the one before and freed its pixels.
    manager.getLoadEvents().setMainMemoryLimit(1);
    manager.change(*next);
    Qv::s32 result = FlowManager::Result_Changing;
    Qv::s32 mostPixels = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result == FlowManager::Result_Changing && std::chrono::steady_clock::now() < deadline) {
        mostPixels = std::max(mostPixels, Qv::bitmapRepository.sizeInMainMemory());
        result = manager.process();
        std::this_thread::yield();
    }
    EXPECT_EQ(result, FlowManager::Result_Changed);
    EXPECT_LE(mostPixels, oneTexture);
    ASSERT_EQ(next->m_heldTextures.size(), 4u);
    // The loader waited for every texture but the last, which may still be
    // pending when the loads end (then the upload repository takes it).
    EXPECT_GE(manager.getLoadEvents().m_uploaded.getCount(), 3);
    std::vector<GLuint> names;
    for (Qv::Texture* t : next->m_heldTextures) {
        EXPECT_EQ(t->getPixels(), nullptr);
        names.push_back(t->getTextureObject(gl.context()));
        EXPECT_TRUE(glIsTexture(names.back()));
    }

    // The next change takes the early uploads off the context again.
    manager.getLoadEvents().setMainMemoryLimit(Qv::LoadEvents_Uploader::noMemoryLimit);
    EXPECT_EQ(changeTo(new TestFlowObject("b", journal)).back(), FlowManager::Result_Changed);
    for (GLuint name : names)
        EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(manager.getLoadEvents().m_uploaded.getCount(), 0);
}

} // namespace
