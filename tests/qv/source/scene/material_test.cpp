// Materials: the record head, clones and comparisons; the material
// repository's slots, prototype chains, cleanup and managers; material
// libraries; the hand-over of loaded materials to the global repository.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/memoryinputstream.h"
#include "base/rendererseam.h"
#include "base/system.h"
#include "fuzzsupport.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scenetestkinds.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using Qv::Material;
using Qv::MaterialManager;
using Qv::MaterialRepository;
using Qv::s32;
using Qv::SharedPointer;
using Qv::u32;
using Qv::u8;
using scenetest::TestMaterial;

// Managers only keep the context's address.
Qv::GraphicsContext &fakeContext()
{
    // Only the address is real: no GraphicsContext lives here, so nothing may be called through
    // the reference. Being static, it gives the same address on each call, which the getContext
    // check relies on.
    static long storage[4];
    return *reinterpret_cast<Qv::GraphicsContext *>(storage);
}

// The result has no owner yet and a reference count of 0. The caller must put it in a
// SharedPointer or hand it to a repository, which then holds the only reference.
TestMaterial *newMaterial(const char *name, u32 tag = 0, u32 prototypeHash = 0)
{
    auto *m = new TestMaterial();
    m->m_name = name;
    m->tag = tag;
    m->m_prototypeHash = prototypeHash;
    return m;
}

// Reads a record through the type's registered creator instead of a constructor. The caller takes
// ownership, as with newMaterial.
TestMaterial *readMaterial(const std::vector<u8> &record)
{
    Qv::MemoryInputStream stream(record.data(), static_cast<s32>(record.size()));
    Qv::ModelMeta meta;
    return static_cast<TestMaterial *>(TestMaterial::m_stypeInfo.getCreator().create(stream, meta));
}

// Writes the length apart from the name's bytes, so a test can make the two disagree, as with
// length 100 and the three bytes of "abc". A null name writes no bytes at all.
std::vector<u8> materialHead(s32 nameLength, const char *name, s32 priority, u8 flags)
{
    ModelTool::ByteWriter out;
    out.s32_(nameLength);
    if (name)
        out.bytes(name, std::char_traits<char>::length(name));
    out.s32_(priority);
    out.u8_(flags);
    out.u32_(0);
    out.u32_(0);
    return out.get();
}

TEST(SceneMaterialTest, RecordHeadClonesAndComparisons)
{
    SharedPointer<Material> red(readMaterial(scenetest::testMaterialRecord("red", 7, 0x123, 3, 0x5A)));
    EXPECT_EQ(red->getName(), "red");
    EXPECT_EQ(red->getPriority(), 3);
    EXPECT_EQ(red->getFlagsByte(), 0x5A);
    EXPECT_TRUE(red->isInstanceHashStale());
    EXPECT_EQ(red->getRepositoryIndex(), -1);
    EXPECT_EQ(red->getPrototypeIndex(), -1);
    EXPECT_EQ(static_cast<TestMaterial &>(*red).tag, 7u);
    EXPECT_EQ(red->getTypeId(), TestMaterial::typeId);

    // Length -1 means no name and is accepted, unlike the -5 in the death test below. The priority
    // of -2 shows that the sign survives reading.
    SharedPointer<Material> unnamed(readMaterial(materialHead(-1, nullptr, -2, 0)));
    EXPECT_TRUE(unnamed->getName().isNull());
    EXPECT_EQ(unnamed->getPriority(), -2);

    // A clone keeps name, priority, flags byte and prototype index, is not in
    // the repository and has a stale instance hash.
    MaterialRepository repository;
    // Gives red a slot of its own, so that the clone's index of -1 is seen to be reset and not
    // just copied.
    repository.add(*red, false);
    // The clone must take over the prototype index 4, but neither the hash 99 nor the cleared
    // stale flag.
    red->m_prototypeIndex = 4;
    red->m_instanceHash = 99;
    red->m_flags &= ~Material::flagInstanceHashStale;
    SharedPointer<Material> copy(red->clone());
    EXPECT_EQ(copy->getName(), "red");
    // The pointers are equal too: the clone shares the name's characters and does not duplicate
    // them.
    EXPECT_EQ(copy->getName().chars(), red->getName().chars());
    EXPECT_EQ(copy->getPriority(), 3);
    EXPECT_EQ(copy->getFlagsByte(), 0x5A);
    EXPECT_EQ(copy->getPrototypeIndex(), 4);
    EXPECT_EQ(copy->getRepositoryIndex(), -1);
    EXPECT_EQ(copy->m_instanceHash, 0u);
    EXPECT_TRUE(copy->isInstanceHashStale());
    EXPECT_EQ(copy->getReferenceCount(), 1);

    // equals__: priority and flags byte only.
    EXPECT_TRUE(red->equals__(*copy));
    copy->m_flags |= 0x100; // above the flags byte
    EXPECT_TRUE(red->equals__(*copy));
    // Flips the lowest bit, turning the flags byte from 0x5A into 0x5B. The 0x100 set before
    // stays, so only this bit can make the difference.
    copy->m_flags ^= 1;
    EXPECT_FALSE(red->equals__(*copy));
    EXPECT_FALSE(red->equals__(*unnamed));

    // The base operations that kinds may keep: no sort hint, and an instance
    // hash that stays stale.
    EXPECT_EQ(red->sortHint(fakeContext(), 0), 0u);
    unnamed->calculateInstanceHash();
    EXPECT_TRUE(unnamed->isInstanceHashStale());
}

TEST(SceneMaterialDeathTest, RecordHeadLengthsAreChecked)
{
    EXPECT_DEATH(readMaterial(materialHead(100, "abc", 0, 0)), "fatal stop.*material name length 100");
    EXPECT_DEATH(readMaterial(materialHead(-5, nullptr, 0, 0)), "fatal stop.*material name length");
    std::vector<u8> cut = scenetest::testMaterialRecord("red", 1);
    // Length, name and priority take 4 + 3 + 4 = 11 bytes, so 9 bytes end inside the priority and
    // the flags byte is never reached.
    cut.resize(9); // the flags byte is missing
    EXPECT_DEATH(readMaterial(cut), "fatal stop");
    // The stream is empty, but the expected message names the plain material: the creator stops
    // because of the kind, not because the data ran out.
    Qv::MemoryInputStream stream(nullptr, 0);
    Qv::ModelMeta meta;
    EXPECT_DEATH(Material::m_stypeInfo.getCreator().create(stream, meta), "fatal stop.*plain material");
}

TEST(SceneMaterialTest, AddingTakesTheHighestEmptySlotFirst)
{
    scenetest::journal().clear();
    MaterialRepository repository;
    std::vector<SharedPointer<Material>> held;
    for (int i = 0; i < 10; ++i) {
        held.emplace_back(newMaterial(("m" + std::to_string(i)).c_str()));
        repository.add(*held.back(), false);
        EXPECT_EQ(held.back()->getRepositoryIndex(), i);
    }
    // A second add changes nothing.
    repository.add(*held[4], false);
    EXPECT_EQ(repository.getCount(), 10);
    // One reference is from held and one from the table; a second add that counted again would
    // make it 3 and keep the material from ever being cleaned up.
    EXPECT_EQ(held[4]->getReferenceCount(), 2);
    EXPECT_EQ(held[4]->getRepositoryIndex(), 4);

    // Nothing only the repository holds: cleanup deletes nothing.
    repository.cleanup();
    EXPECT_TRUE(scenetest::journal().destroyedMaterials.empty());

    // The table now has the last reference to m3 and m7, which is what cleanup looks for. It
    // empties their slots but does not close the gaps, so the count stays 10 and the other
    // materials keep their indexes.
    held[3] = nullptr;
    held[7] = nullptr;
    repository.cleanup();
    EXPECT_EQ(scenetest::journal().destroyedMaterials, (std::vector<std::string>{"m3", "m7"}));
    EXPECT_EQ(repository.getMaterial(3), nullptr);
    EXPECT_EQ(repository.getMaterial(7), nullptr);
    EXPECT_EQ(repository.getCount(), 10);

    // Slots 3 and 7 are free: a gets 7, b gets 3, and c finds no gap and is appended as 10.
    SharedPointer<Material> a(newMaterial("a")), b(newMaterial("b")), c(newMaterial("c"));
    repository.add(*a, false);
    repository.add(*b, false);
    repository.add(*c, false);
    EXPECT_EQ(a->getRepositoryIndex(), 7);
    EXPECT_EQ(b->getRepositoryIndex(), 3);
    EXPECT_EQ(c->getRepositoryIndex(), 10);
    EXPECT_EQ(repository.getMaterial(7), a.get());

    // Releasing the table deletes what only it held and keeps the rest alive.
    scenetest::journal().clear();
    // The table holds 11 materials: eight of the first ten, and a, b and c. With keep on m0 and a,
    // b and c held by the test, releaseAll must destroy the other seven: m1, m2, m4, m5, m6, m8
    // and m9.
    SharedPointer<Material> keep = held[0];
    held.clear();
    repository.releaseAll();
    EXPECT_EQ(repository.getCount(), 0);
    EXPECT_EQ(scenetest::journal().destroyedMaterials.size(), 7u);
    EXPECT_EQ(keep->getReferenceCount(), 1);
    EXPECT_EQ(a->getReferenceCount(), 1);
}

TEST(SceneMaterialTest, ManagersGrowWithTheTable)
{
    // Declared before the managers so that it outlives them, because a manager takes itself off
    // the repository's list when it is destroyed.
    MaterialRepository repository;
    std::vector<SharedPointer<Material>> held;
    auto addNew = [&](bool notify) {
        held.emplace_back(newMaterial("m"));
        repository.add(*held.back(), notify);
    };
    MaterialManager early(fakeContext(), repository);
    EXPECT_EQ(early.getNMaterials(), 0);
    for (int i = 0; i < 10; ++i)
        addNew(false);
    EXPECT_EQ(early.getNMaterials(), 0); // loaders do not notify

    // A late manager starts with every slot {0, null}; it never shrinks.
    MaterialManager late(fakeContext(), repository);
    EXPECT_EQ(late.getNMaterials(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(late.slot(i).uploadCount, 0);
        EXPECT_EQ(late.slot(i).data, nullptr);
    }
    // Marks a slot, so that the smaller size asked for next would be noticed if it dropped or
    // cleared anything.
    late.slot(*held[2]).uploadCount = 5;
    late.setNMaterials(5);
    EXPECT_EQ(late.getNMaterials(), 10);
    EXPECT_EQ(late.slot(2).uploadCount, 5);
    EXPECT_EQ(&late.getContext(), &fakeContext());

    // Managers in order of registration; an update grows them all.
    EXPECT_EQ(repository.getFirstManager(), &early);
    EXPECT_EQ(early.m_next, &late);
    repository.updateMaterialManagers();
    EXPECT_EQ(early.getNMaterials(), 10);
    // One add with notify is enough to bring both managers to 11, with no separate update.
    addNew(true);
    EXPECT_EQ(early.getNMaterials(), 11);
    EXPECT_EQ(late.getNMaterials(), 11);

    // A reused slot changes no count.
    held[0] = nullptr;
    repository.cleanup();
    addNew(true);
    EXPECT_EQ(held.back()->getRepositoryIndex(), 0);
    EXPECT_EQ(late.getNMaterials(), 11);

    {
        MaterialManager gone(fakeContext(), repository);
        EXPECT_EQ(late.m_next, &gone);
    }
    EXPECT_EQ(late.m_next, nullptr);
    addNew(true);
    EXPECT_EQ(late.getNMaterials(), 12);
}

// A slot needs two steps: the material must be in the table, and the manager must have grown
// since. The first stop is for a material with index -1, the second for index 0 in a manager that
// still has no slots.
TEST(SceneMaterialDeathTest, ManagerSlotsAreChecked)
{
    MaterialRepository repository;
    MaterialManager manager(fakeContext(), repository);
    SharedPointer<Material> m(newMaterial("m"));
    EXPECT_DEATH(manager.slot(*m), "fatal stop.*no slot in this context");
    repository.add(*m, false);
    EXPECT_DEATH(manager.slot(*m), "fatal stop.*no slot in this context");
    repository.updateMaterialManagers();
    EXPECT_EQ(manager.slot(*m).data, nullptr);
}

TEST(SceneMaterialTest, PrototypesShareIndexesThroughBucketChains)
{
    MaterialRepository repository;
    // Equal hash 5, different prototypes (tags 1 and 2), then a third equal
    // to the second; hash 517 lands in the same bucket without being equal.
    SharedPointer<TestMaterial> first(newMaterial("first", 1, 5));
    SharedPointer<TestMaterial> second(newMaterial("second", 2, 5));
    SharedPointer<TestMaterial> third(newMaterial("third", 2, 5));
    SharedPointer<TestMaterial> other(newMaterial("other", 2, 517));
    SharedPointer<TestMaterial> elsewhere(newMaterial("elsewhere", 1, 6));
    // Adding comes first, as the chains link table slots. The five materials take slots 0 to 4 in
    // this order.
    for (TestMaterial *m : {first.get(), second.get(), third.get(), other.get(), elsewhere.get()})
        repository.add(*m, false);
    for (TestMaterial *m : {first.get(), second.get(), third.get(), other.get(), elsewhere.get()})
        repository.setPrototypeIndexOn(*m);

    EXPECT_EQ(first->getPrototypeIndex(), 0);
    EXPECT_EQ(second->getPrototypeIndex(), 1);
    // The third has the hash and the tag of the second and so shares its index. The other has the
    // same tag but hash 517, which is enough to give it an index of its own; five materials thus
    // make four groups.
    EXPECT_EQ(third->getPrototypeIndex(), 1);
    EXPECT_EQ(other->getPrototypeIndex(), 2);
    EXPECT_EQ(elsewhere->getPrototypeIndex(), 3);
    EXPECT_EQ(repository.getPrototypeCounter(), 4);

    // Bucket 5 chains first -> second -> other; the third joined no chain.
    EXPECT_EQ(repository.getBucketHead(5), 0);
    EXPECT_EQ(repository.getNext(0), 1);
    EXPECT_EQ(repository.getNext(1), 3);
    EXPECT_EQ(repository.getNext(3), -1);
    EXPECT_EQ(repository.getNext(2), -1);
    EXPECT_EQ(repository.getBucketHead(6), 4);
    EXPECT_EQ(repository.getBucketHead(7), -1);

    // Asking again finds the material's own group.
    repository.setPrototypeIndexOn(*second);
    EXPECT_EQ(second->getPrototypeIndex(), 1);
    EXPECT_EQ(repository.getNext(1), 3);

    // Cleanup unlinks a freed chain entry. The third kept group 1 but never
    // joined a chain, so a new material equal to it starts a group of its own.
    second = nullptr;
    repository.cleanup();
    EXPECT_EQ(repository.getNext(0), 3);
    EXPECT_EQ(repository.getMaterial(1), nullptr);
    // Takes the freed slot 1 and joins at the end of the chain, giving 0, 3, 1. Its prototype
    // index is 4, the next unused number, since indexes of lost groups are not handed out again.
    SharedPointer<TestMaterial> fourth(newMaterial("fourth", 2, 5));
    repository.add(*fourth, false);
    EXPECT_EQ(fourth->getRepositoryIndex(), 1);
    repository.setPrototypeIndexOn(*fourth);
    EXPECT_EQ(fourth->getPrototypeIndex(), 4);
    EXPECT_EQ(repository.getNext(3), 1);

    // After releasing everything the chains are empty.
    repository.releaseAll();
    EXPECT_EQ(repository.getBucketHead(5), -1);
}

// Chains are made of table slots, so a material with index -1 has nothing that could be linked.
TEST(SceneMaterialDeathTest, PrototypeOfAMaterialOutsideTheTableStops)
{
    MaterialRepository repository;
    SharedPointer<TestMaterial> m(newMaterial("m", 1, 1));
    EXPECT_DEATH(repository.setPrototypeIndexOn(*m), "fatal stop.*not in the repository");
}

// GUI text objects add with notify on the main thread while a loader adds
// on its own: the table must come out whole.
TEST(SceneMaterialTest, AddsFromTwoThreadsKeepTheTableWhole)
{
    MaterialRepository repository;
    MaterialManager manager(fakeContext(), repository);
    constexpr int n = 2000;
    // Sized in advance, so that each thread writes only to its own vector and neither vector moves
    // its elements while the threads run.
    std::vector<SharedPointer<Material>> loaded(n), shown(n);
    std::thread loader([&] {
        for (int i = 0; i < n; ++i) {
            // The test takes its reference before the add. Were the table the only holder, a
            // cleanup on the main thread could delete the material at once.
            loaded[i] = newMaterial("loaded");
            repository.add(*loaded[i], false);
        }
    });
    for (int i = 0; i < n; ++i) {
        shown[i] = newMaterial("shown");
        repository.add(*shown[i], true);
        // Runs against the loader's adds on purpose. It has nothing to delete, as each material is
        // also held by a vector, so the final count must be exactly 4000.
        if (i % 100 == 0)
            repository.cleanup();
    }
    loader.join();
    // The loader adds without notify, so its last materials may not have reached the manager yet.
    repository.updateMaterialManagers();
    ASSERT_EQ(repository.getCount(), 2 * n);
    EXPECT_EQ(manager.getNMaterials(), 2 * n);
    // Counts how often each slot is used. Exactly once for all 4000 means that no two adds got the
    // same slot and none was lost.
    std::vector<int> seen(2 * n, 0);
    for (auto *list : {&loaded, &shown})
        for (const auto &m : *list) {
            ASSERT_GE(m->getRepositoryIndex(), 0);
            ++seen[m->getRepositoryIndex()];
            EXPECT_EQ(repository.getMaterial(m->getRepositoryIndex()), m.get());
        }
    for (int count : seen)
        EXPECT_EQ(count, 1);
}

TEST(SceneMaterialTest, MaterialLibrariesHoldIndexedMaterials)
{
    Qv::ModelMeta meta;
    SharedPointer<Material> red(newMaterial("red")), blue(newMaterial("blue")), green(newMaterial("green"));
    meta.add(*red);
    meta.add(*blue);
    meta.add(*green);
    meta.m_materials.add(SharedPointer<Material>()); // an entry the file left empty

    Qv::MaterialLib lib;
    ModelTool::ByteWriter out;
    out.u32_(4);
    // Index 2 appears twice, so green fills two entries, and index 3 is the empty one, which loads
    // as null instead of stopping.
    for (u32 i : {2u, 0u, 2u, 3u})
        out.u32_(i);
    Qv::MemoryInputStream stream(out.get().data(), static_cast<s32>(out.get().size()));
    lib.load(stream, meta);
    ASSERT_EQ(lib.getCount(), 4);
    EXPECT_EQ(lib.get(0), green.get());
    EXPECT_EQ(lib.get(1), red.get());
    EXPECT_EQ(lib.get(2), green.get());
    EXPECT_EQ(lib.get(3), nullptr);
    // The four references are the local pointer, the meta and two library entries. The shorter
    // record below replaces or drops both entries, which leaves 2.
    EXPECT_EQ(green->getReferenceCount(), 4);

    // Reloading a shorter record releases the surplus.
    ModelTool::ByteWriter shorter;
    shorter.u32_(1);
    shorter.u32_(1);
    Qv::MemoryInputStream again(shorter.get().data(), static_cast<s32>(shorter.get().size()));
    lib.load(again, meta);
    ASSERT_EQ(lib.getCount(), 1);
    EXPECT_EQ(lib.get(0), blue.get());
    EXPECT_EQ(green->getReferenceCount(), 2);

    Qv::ModelMeta other;
    lib.addTo(other);
    ASSERT_EQ(other.m_materials.getCount(), 1);
    EXPECT_EQ(other.m_materials[0].get(), blue.get());
}

TEST(SceneMaterialDeathTest, MaterialLibraryIndexesAreChecked)
{
    Qv::ModelMeta meta;
    SharedPointer<Material> red(newMaterial("red"));
    meta.add(*red);
    Qv::MaterialLib lib;
    // The first word is the library's count and the rest are the material indexes, with nothing to
    // make them agree.
    auto load = [&](std::vector<u32> words) {
        ModelTool::ByteWriter out;
        for (u32 w : words)
            out.u32_(w);
        Qv::MemoryInputStream stream(out.get().data(), static_cast<s32>(out.get().size()));
        lib.load(stream, meta);
    };
    // The meta has one material, so 0 is the only valid index and 1 is the first one past the end.
    EXPECT_DEATH(load({1, 1}), "fatal stop.*material library index 1 is outside 0 to 0");
    // Four bytes for each of 0x40000000 indexes make 2^32, which is 0 in 32 bits, so a size check
    // on that product alone would let this count through.
    EXPECT_DEATH(load({0x40000000u, 0}), "fatal stop.*material library count");
}

// Model loads and copies give their materials to the global repository
// without telling the managers; engine shutdown releases it.
TEST(SceneMaterialTest, LoadedMaterialsEnterTheGlobalRepository)
{
    EXPECT_EQ(Qv::rendererShutdown.materialRepositoryShutdown, &MaterialRepository::shutdown);
    Qv::materialRepository.cleanup(); // what earlier tests left
    // With no repository given, the manager joins the global one and starts with a slot for each
    // entry already there. Being local, it leaves that list again when the test ends.
    MaterialManager manager(fakeContext());
    const s32 before = Qv::materialRepository.getCount();

    ModelTool::ModelDescription desc;
    desc.materials = {{TestMaterial::typeId, scenetest::testMaterialRecord("red", 1)},
                      {TestMaterial::typeId, scenetest::testMaterialRecord("blue", 2)}};
    desc.root = scenetest::testMaterialNode("root", 1, 0);
    const std::vector<u8> bytes = ModelTool::writeModel(desc);
    Qv::Fp::Model model;
    Qv::MemoryInputStream stream(bytes.data(), static_cast<s32>(bytes.size()));
    model.loadWithHeader("m.qvm", stream, nullptr, nullptr);

    Material &blue = model.getMaterialByName("blue");
    ASSERT_GE(blue.getRepositoryIndex(), 0);
    EXPECT_EQ(Qv::materialRepository.getMaterial(blue.getRepositoryIndex()), &blue);
    // Still the old size, though the load has already put its materials in the table.
    EXPECT_EQ(manager.getNMaterials(), before);
    Qv::materialRepository.updateMaterialManagers();
    // Compared with blue's own index and not with before + 2, because the new materials may have
    // filled empty slots.
    EXPECT_GE(manager.getNMaterials(), blue.getRepositoryIndex() + 1);

    Qv::Fp::Model copy;
    model.copyTo(copy, 1, true);
    Material &blueCopy = copy.getMaterialByName("blue");
    EXPECT_NE(&blueCopy, &blue);
    EXPECT_EQ(Qv::materialRepository.getMaterial(blueCopy.getRepositoryIndex()), &blueCopy);

    // Once the models are gone, cleanup deletes their materials.
    scenetest::journal().clear();
    copy.destroy();
    model.destroy();
    Qv::materialRepository.cleanup();
    std::vector<std::string> destroyed = scenetest::journal().destroyedMaterials;
    // Cleanup deletes in slot order, which depends on the slots that were free, so the names are
    // sorted first. Blue comes twice because the copy made its own; red was not duplicated.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"blue", "blue", "red"}));
}

// Engine shutdown releases the global repository; the exit hook finds it
// empty and frees nothing twice.
TEST(SceneMaterialTest, EngineShutdownReleasesTheRepository)
{
    // Starting and shutting down the system changes state of the whole process, so it happens in a
    // child and the other tests do not see it.
    const scenetest::FuzzResult r = scenetest::runInChild([] {
        const char *argv[] = {"zoruzoz"};
        Qv::initializeSystem(1, argv);
        // The child inherits the global repository as earlier tests left it. Their leftovers must
        // go before the journal is cleared, or they would be counted as destroyed by the shutdown.
        Qv::materialRepository.cleanup();
        scenetest::journal().clear();
        SharedPointer<Material> kept(newMaterial("kept"));
        // Only the repository refers to this one, so the shutdown must destroy it. The other
        // survives with the single reference held by kept.
        Qv::materialRepository.add(*newMaterial("alone"), false);
        Qv::materialRepository.add(*kept, false);
        Qv::shutdownSystem();
        // A failed expectation in the child would not reach the parent's test result, so the
        // numbers travel as text through the pipe and are checked there.
        std::printf("count %d, destroyed %zu, kept %d\n", Qv::materialRepository.getCount(),
                    scenetest::journal().destroyedMaterials.size(), kept->getReferenceCount());
        std::fflush(stdout);
    });
    ASSERT_EQ(r.outcome, scenetest::FuzzOutcome::Loaded) << r.detail;
    EXPECT_NE(r.detail.find("count 0, destroyed 1, kept 1"), std::string::npos) << r.detail;
}

} // namespace
