/*
 * Checks how a texture repository hands out slots, loads the files named in them and shares its
 * textures by reference count. Most tests use a fresh repository from the fixture, whose slot 0 is
 * already filled, so the slots a test adds start at 1. A name first reserves an empty slot, and
 * loadTextures_ later fills the pending ones and reports progress through an events object. The
 * manager and lifecycle tests work on the global repository instead, so they shut it down before
 * they start.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/filesystem.h"
#include "base/loadable.h"
#include "base/system.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "scene/materialrepository.h"
#include "support/testsupport.h"
#include "texturefiles.h"

namespace {

using Qv::s32;

// Writes the callbacks into one list in call order, so a test can compare both the slots and the
// sequence in which they were loaded.
class RecordingEvents : public Qv::LoadEvents {
public:
    void onTextureLoadBegin(s32 index) override { log.push_back("begin " + std::to_string(index)); }
    void onTextureLoadFinished(s32 index) override { log.push_back("end " + std::to_string(index)); }
    std::vector<std::string> log;
};

// Gives each test its own repository and temporary folder, so slot numbers can be checked as plain
// constants.
class BitmapRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file system is global, so its limit on open files is set again before each test
        // instead of being inherited from an earlier one.
        Qv::fileSystem_default.setNMaxOpenedFiles(16);
        EXPECT_EQ(repository.initialize(), 1);
    }

    // A texture file of one RGBA8 pixel in the temporary folder.
    std::string writeTexture(const std::string& name, Qv::u8 red)
    {
        const std::string path = dir.file(name);
        // The red byte tells the files apart after loading: the batch test reads it back as
        // m_pixels[0].
        const auto bytes = texturetest::qvtPlane(22, 1, 1, 1, {red, 0, 0, 255});
        // The string is built from an iterator range, so zero bytes in the image are kept; a C
        // string would end at the first one.
        EXPECT_TRUE(zztest::writeFile(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }

    Qv::BitmapRepository repository;
    zztest::TempDir dir;
};

Qv::PureString pureString(const std::string& s) { return Qv::PureString(s.data(), s.size()); }

TEST_F(BitmapRepositoryTest, SlotZeroHoldsTheMissingTexture)
{
    ASSERT_EQ(repository.nTextures(), 1);
    auto* missing = dynamic_cast<Qv::PlaneTexture*>(repository.texture(0));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing, repository.m_missingTexture);
    EXPECT_EQ(missing->m_width, 16);
    EXPECT_EQ(missing->m_height, 16);
    EXPECT_EQ(missing->m_format, Qv::RGBA8);
    // Magenta and black squares of 4 x 4 pixels.
    ASSERT_NE(missing->m_pixels, nullptr);
    const Qv::u8* p = missing->m_pixels;
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 0, 255, 255}));
    // Byte 16 is pixel 4 of the top row, the first pixel of the second square.
    EXPECT_EQ(std::vector<int>(p + 16, p + 20), (std::vector<int>{0, 0, 0, 255}));
    // Skips 4 rows of 16 pixels at 4 bytes, 256 bytes, then 4 more pixels. One square down and one
    // across gives magenta again.
    EXPECT_EQ(std::vector<int>(p + 4 * 16 * 4 + 16, p + 4 * 16 * 4 + 20), (std::vector<int>{255, 0, 255, 255}));
    EXPECT_EQ(missing->m_slot, 0);
    // The repository's own reference is the only one. Slots that fall back to this texture add to
    // the count.
    EXPECT_EQ(missing->getReferenceCount(), 1);
    // Slot 0 is filled, yet looking up this name gives -1.
    EXPECT_EQ(repository.findTexture("MissingTexture"), -1);
}

TEST_F(BitmapRepositoryTest, NamesAndSlots)
{
    const s32 a = repository.addTexture("tex/a.qvt", false);
    EXPECT_EQ(a, 1);
    // Adding a known name returns its slot and makes no second entry.
    EXPECT_EQ(repository.addTexture("tex/a.qvt", false), a);
    // A name alone only reserves the slot; the texture stays null until a load fills it.
    EXPECT_FALSE(repository.hasTexture(a));
    EXPECT_EQ(repository.texture(a), nullptr);
    // Case matters.
    const s32 upper = repository.addTexture("tex/A.qvt", false);
    EXPECT_NE(upper, a);
    EXPECT_EQ(repository.findTexture("tex/A.qvt"), upper);
    EXPECT_EQ(repository.findTexture("tex/b.qvt"), -1);

    // A texture put in by the caller is found by its own name.
    auto* own = new Qv::PlaneTexture();
    own->setName("named/by/loader.tga");
    const s32 slot = repository.add(*own, false);
    // Slots 0 to 2 hold the missing texture and the two spellings of the name, so 3 is next.
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(own->m_slot, 3);
    // The count is still 1 after add, so the repository now holds the creator's reference and the
    // test must not drop it itself.
    EXPECT_EQ(own->getReferenceCount(), 1);
    EXPECT_EQ(repository.findTexture("named/by/loader.tga"), slot);

    // Removing frees the slot; the lowest free slot is taken next.
    repository.remove(*own); // the last reference: destroyed
    EXPECT_FALSE(repository.hasTexture(slot));
    auto* other = new Qv::PlaneTexture();
    EXPECT_EQ(repository.add(*other, false), slot);
    repository.remove(*other);
    EXPECT_EQ(repository.addTexture("again.qvt", false), slot);
    // Slot 3 was used three times in turn, so the count stays at 4.
    EXPECT_EQ(repository.nTextures(), 4);
}

TEST_F(BitmapRepositoryTest, BatchLoadSortsAndFallsBack)
{
    // b is written and added first and so gets the lower slot. The expected log still starts with
    // a, which shows that loading follows the names and not the slot numbers.
    const std::string b = writeTexture("b.qvt", 2);
    const std::string a = writeTexture("a.qvt", 1);
    const s32 slotB = repository.addTexture(pureString(b), false);
    const s32 slotA = repository.addTexture(pureString(a), false);
    const s32 missing = repository.addTexture(pureString(dir.file("missing.qvt")), false);

    // Without the fallback the failed slot stays named and empty.
    RecordingEvents events;
    // The result is true although one file does not exist: with the fallback off, a failed file
    // does not change it.
    EXPECT_TRUE(repository.loadTextures_(&events, false));
    const std::vector<std::string> expected = {"begin " + std::to_string(slotA), "end " + std::to_string(slotA),
                                               "begin " + std::to_string(slotB), "end " + std::to_string(slotB),
                                               "begin " + std::to_string(missing), "end " + std::to_string(missing)};
    EXPECT_EQ(events.log, expected);
    ASSERT_TRUE(repository.hasTexture(slotA));
    auto* loadedA = dynamic_cast<Qv::PlaneTexture*>(repository.texture(slotA));
    ASSERT_NE(loadedA, nullptr);
    EXPECT_EQ(loadedA->m_pixels[0], 1);
    EXPECT_EQ(loadedA->m_slot, slotA);
    EXPECT_EQ(repository.texture(missing), nullptr);
    // Two textures of one 4-byte pixel make 8. The missing texture, 16 x 16 x 4 = 1024 bytes, is
    // not counted.
    EXPECT_EQ(repository.sizeInMainMemory(), 8);

    // With the fallback the slot shows the missing texture, which keeps slot 0.
    EXPECT_FALSE(repository.loadTextures_(nullptr, true));
    EXPECT_EQ(repository.texture(missing), repository.m_missingTexture);
    EXPECT_EQ(repository.m_missingTexture->m_slot, 0);
    // One reference for slot 0 and one for the slot that fell back.
    EXPECT_EQ(repository.m_missingTexture->getReferenceCount(), 2);

    // Nothing pending: true.
    EXPECT_TRUE(repository.loadTextures_(&events, true));
}

// A material that counts the calls that resolve its textures.
class CountingMaterial : public Qv::Material {
public:
    void upload(Qv::GraphicsContext&, bool) override {}
    void removeFrom(Qv::GraphicsContext&) override {}
    Qv::Material* clone() const override { return new CountingMaterial(); }
    Qv::s32 sceneRenderPriority() const override { return 0; }
    Qv::s32 nPasses(Qv::GraphicsContext&) const override { return 0; }
    Qv::s32 begin(Qv::GraphicsContext&, Qv::s32) const override { return 0; }
    Qv::PassParameters_* beginPass(Qv::GraphicsContext&, Qv::s32) const override { return nullptr; }
    void setPass(Qv::Graphics&, Qv::PassParameters_*, const float*, Qv::u32) const override {}
    void endPass(Qv::GraphicsContext&, Qv::s32) const override {}
    void end(Qv::GraphicsContext&, Qv::s32) const override {}
    bool equals_(const Qv::Material&) const override { return false; }
    // Counts instead of resolving, so a test can see whether a load reached the materials and how
    // often.
    void resolveBitmapReferences() override { ++resolved; }
    int resolved = 0;
};

// A fresh repository has no pending names, so an early return that skipped the materials would
// leave the count at 0.
TEST_F(BitmapRepositoryTest, NothingPendingStillResolvesMaterials)
{
    auto* material = new CountingMaterial();
    Qv::materialRepository.add(*material, false);
    EXPECT_TRUE(repository.loadTextures_(nullptr, true));
    EXPECT_EQ(material->resolved, 1);
    // The material repository is global and outlives the fixture, so it is emptied here, after the
    // last read through the material pointer.
    Qv::MaterialRepository::shutdown();
}

TEST_F(BitmapRepositoryTest, StopFlagGivesEmptyTexturesWithoutEvents)
{
    const s32 a = repository.addTexture(pureString(writeTexture("a.qvt", 1)), false);
    const s32 b = repository.addTexture(pureString(writeTexture("b.qvt", 2)), false);
    RecordingEvents events;
    // The flag has to be set before the load starts, because the test expects not even a first
    // begin event.
    events.setCancel(true);
    EXPECT_TRUE(repository.loadTextures_(&events, true));
    EXPECT_TRUE(events.log.empty());
    for (s32 slot : {a, b}) {
        auto* t = dynamic_cast<Qv::PlaneTexture*>(repository.texture(slot));
        ASSERT_NE(t, nullptr);
        // The files exist, but their pixels were not read. The slot gets a texture without pixels
        // and not the missing texture, although the fallback is on.
        EXPECT_EQ(t->m_pixels, nullptr);
        EXPECT_EQ(t->m_format, Qv::PixelFormat_None);
        // Each texture carries its own slot number, so the two slots do not share one empty
        // object.
        EXPECT_EQ(t->m_slot, slot);
    }
}

TEST_F(BitmapRepositoryTest, CleanupKeepsTexturesHeldElsewhere)
{
    auto* kept = new Qv::PlaneTexture();
    auto* dropped = new Qv::PlaneTexture();
    kept->createPixels(2, 2, Qv::RGBA8, 1, 0);
    dropped->createPixels(4, 4, Qv::RGBA8, 1, 0);
    const s32 keptSlot = repository.add(*kept, false);
    const s32 droppedSlot = repository.add(*dropped, false);
    repository.addTexture("still/named.qvt", false);
    // 2 x 2 x 4 = 16 bytes and 4 x 4 x 4 = 64 bytes. The slot that is only named adds nothing.
    EXPECT_EQ(repository.sizeInMainMemory(), 16 + 64);
    // This second reference is what separates the two textures: cleanup drops the one that only
    // the repository holds.
    kept->addReference();
    repository.cleanup();
    EXPECT_EQ(repository.texture(keptSlot), kept);
    EXPECT_FALSE(repository.hasTexture(droppedSlot));
    // Cleanup leaves a name that is still waiting for its load in its slot.
    EXPECT_EQ(repository.findTexture("still/named.qvt"), 3);
    EXPECT_EQ(repository.texture(0), repository.m_missingTexture);
    EXPECT_EQ(repository.sizeInMainMemory(), 16);
    // Gives back the test's extra reference; the repository still has its own.
    kept->dropReference();
}

TEST_F(BitmapRepositoryTest, SearchPaths)
{
    // Without search paths the plain name is used.
    EXPECT_EQ(repository.addTexture("ui/button.tga", "button.tga", false), 1);
    // The death test's statement runs in a child process, so the repository used below is not
    // changed by it.
    EXPECT_DEATH(repository.addTexture_searchPath("button.tga", false), "no search path");

    const std::string first = dir.path() + "/first/", second = dir.path() + "/second/";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    // The file exists only under the second path, so the search has to go on after the first one
    // fails.
    ASSERT_TRUE(zztest::writeFile(second + "icon.tga", "x"));
    repository.addSearchPath(pureString(first));
    repository.addSearchPath(pureString(second));
    const s32 icon = repository.addTexture_searchPath("icon.tga", false);
    // The slot is named by the full path that was found, not by the short name passed in.
    EXPECT_EQ(repository.findTexture(pureString(second + "icon.tga")), icon);
    EXPECT_EQ(repository.addTexture_searchPath("icon.tga", false), icon);
    // A name the file system lacks is looked for under the paths.
    EXPECT_EQ(repository.addTexture("gone/icon.tga", "icon.tga", false), icon);
    EXPECT_DEATH(repository.addTexture_searchPath("nowhere.tga", false), "no search path");
}

// Managers only keep their context's address here.
Qv::GraphicsContext& fakeContext()
{
    // No GraphicsContext object lives in this storage, so code under test may keep the reference
    // but must not read or call through it.
    alignas(16) static char storage[16];
    return *reinterpret_cast<Qv::GraphicsContext*>(storage);
}

TEST(BitmapManagerTest, RecordsFollowTheSlots)
{
    Qv::BitmapRepository& global = Qv::bitmapRepository;
    // Models loaded by other tests of this program may have left textures.
    global.shutdown();
    global.initialize();
    for (int i = 0; i < 9; ++i)
        global.addTexture(Qv::PureString(("slot" + std::to_string(i)).c_str()), false);
    // The missing texture plus nine names.
    ASSERT_EQ(global.nTextures(), 10);

    auto* manager = new Qv::BitmapManager(fakeContext());
    // The test's own reference keeps the manager alive past the repository's shutdown, until
    // release below.
    manager->addReference();
    EXPECT_EQ(manager->getCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(manager->record(i).m_useCount, 0);
        EXPECT_EQ(manager->record(i).m_name, 0u);
        EXPECT_EQ(manager->record(i).m_lockBuffers[15], nullptr);
    }
    // Marks a record that the next call cuts off, so that growing again shows whether its old
    // value comes back.
    manager->record(9).m_name = 77;
    manager->setNBitmaps(4);
    EXPECT_EQ(manager->getCount(), 4);
    // Shrinking lowers the count but keeps the storage.
    EXPECT_GE(manager->getCapacity(), 10);

    // Slots appended with the update flag grow every manager at once.
    global.addTexture("quiet.qvt", false); // slot 10, not yet in the manager
    EXPECT_EQ(manager->getCount(), 4);
    global.addTexture("grown.qvt", true);
    // Slots 0 to 11: the update also catches up on slot 10, which was added without the flag.
    EXPECT_EQ(manager->getCount(), 12);
    // The 77 is gone: records that come back after a shrink start at zero.
    EXPECT_EQ(manager->record(9).m_name, 0u);
    global.addTexture("later.qvt", false);
    EXPECT_EQ(manager->getCount(), 12);
    global.updateBitmapManagers();
    EXPECT_EQ(manager->getCount(), 13);

    global.shutdown();
    // Shutdown empties the manager's records but leaves the manager itself in place.
    EXPECT_EQ(manager->getCount(), 0);
    EXPECT_EQ(global.nTextures(), 0);
    manager->release();
    // Releasing the last reference also takes the manager off the repository's list.
    EXPECT_EQ(global.m_managers.getCount(), 0);
}

} // namespace

namespace {

// Engine start-up fills slot 0 of the global repository; shutdown empties it.
TEST(BitmapRepositoryLifecycleTest, StartAndExitHooks)
{
    // Start-up and shutdown run in a child process, so this program's global state stays as it
    // was. Both flags must hold twice over, in the exit code and in the text on stderr. Leaving
    // through _exit skips static destructors and exit handlers, so only the explicit shutdown call
    // can have emptied the repository. The extra name gives that shutdown more than slot 0 to
    // clear.
    EXPECT_EXIT(
        {
            const char* argv[] = {"test_qv_render"};
            // Empty as before the engine starts, whatever earlier tests left.
            Qv::bitmapRepository.shutdown();
            Qv::initializeSystem(1, argv);
            const bool started = Qv::bitmapRepository.nTextures() == 1 && Qv::bitmapRepository.m_reservedCount == 1 &&
                                 Qv::bitmapRepository.texture(0) == Qv::bitmapRepository.m_missingTexture;
            Qv::bitmapRepository.addTexture("some.qvt", false);
            Qv::shutdownSystem();
            const bool stopped = Qv::bitmapRepository.nTextures() == 0 && !Qv::bitmapRepository.m_missingTexture;
            std::fprintf(stderr, "started %d stopped %d\n", started, stopped);
            _exit(started && stopped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "started 1 stopped 1");
}

} // namespace
