/*
 * Owns the table of nodes, finds them by type, interface, short id or name, and drives them
 * through their lifecycle passes. AddObject gives a node its table index and enters it in the
 * lookup maps. The passes then walk the table, and the first PostInitialize fixes the order that
 * Reset follows, so Reset reaches no node before that. Node memory comes from the engine's own
 * blocks, which is why teardown runs the destructors first and frees the blocks afterwards. A
 * process-wide count of live engines releases the global memory holders when the last engine goes.
 */
#include "CFrond/Common/FREngine.h"

#include <mutex>

#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "CFrond/Common/FRReplicator.h"
#include "base/crc32.h"

// ---------------------------------------------------------------------------
// Type manager and orders

FRTypeManager::Iterator FRTypeManager::GetIterator(const Qv::PureString& typeName)
{
    return GetIterator(FRTarget::FindTypeIndex(typeName));
}

// Takes the first node indexed under the type. AddObject enters a node under each type in its
// descriptor's chain, so the result may have a different type of its own.
FRTarget* FRTypeManager::GetSingleton(const Qv::PureString& typeName, bool)
{
    Iterator it = GetIterator(typeName);
    FRTarget* node = nullptr;
    return it.GetNext(node) ? node : nullptr;
}

FRStr FRTypeManager::KeyToString(const int& typeIndex)
{
    FRTypeMap& registry = FRTarget::GetRegistry();
    if (typeIndex < 0)
        return FRStr::Ref("<Unknown type>");
    // The type index is not the position in the registry, so the descriptors are searched for it.
    for (int i = 0; i < registry.GetCount(); ++i) {
        if (registry.GetValue(i)->m_TypeIndex == typeIndex)
            return registry.GetValue(i)->m_Name;
    }
    return FRStr::Ref("<Unknown type>");
}

FRStr FRTypeManager::ValueToString(FRTarget* const& node)
{
    return node ? node->GetName() : FRStr();
}

int FRPPLCompare::compare(FRTarget* a, FRTarget* b)
{
    const int d = a->GetPostPostLoadPriority() - b->GetPostPostLoadPriority();
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Sorts by dump order, then by type index: orders 2 and 5 give -1, while equal orders with type
// indices 9 and 4 give 1. Nodes of one type compare equal.
int FRAutoDumpCompare::compare(FRTarget* a, FRTarget* b)
{
    const int d = a->GetDesc()->m_AutoDumpOrder - b->GetDesc()->m_AutoDumpOrder;
    if (d != 0)
        return d < 0 ? -1 : 1;
    const int t = a->GetDesc()->m_TypeIndex - b->GetDesc()->m_TypeIndex;
    return t < 0 ? -1 : (t > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Construction

namespace {

std::mutex& liveEngineMutex()
{
    // Allocated once and not deleted, so an engine destroyed during program exit can still take
    // the lock.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

int g_LiveEngines = 0;

} // namespace

FREngine::LiveCount::LiveCount()
{
    std::lock_guard<std::mutex> lock(liveEngineMutex());
    ++g_LiveEngines;
}

FREngine::LiveCount::~LiveCount()
{
    // Under the lock, so no engine comes to life while the pools are
    // released.
    std::lock_guard<std::mutex> lock(liveEngineMutex());
    // The mutex is not recursive, so nothing that RunAll calls may create or destroy an engine or
    // ask for the live count.
    if (--g_LiveEngines == 0)
        FRGlobalMemoryHolderManager::Get()->RunAll();
}

int FREngine::GetLiveCount()
{
    std::lock_guard<std::mutex> lock(liveEngineMutex());
    return g_LiveEngines;
}

FREngine::FREngine(int expectedObjects, int checkLevel1, int checkLevel2, const Qv::PureString&)
    : FRBlockAllocator(kDefaultBlockSize, true, false), m_CheckLevel1(checkLevel1), m_CheckLevel2(checkLevel2),
      m_SaveVersion(-1), m_ResetOrderBuilt(false), m_QueueCount(0), m_Time(0.0), m_SecondTime(0.0),
      m_SavePassNumber(0), m_LocalizedText(true), m_RandomSeed(0)
{
    // A negative expectation counts as zero. The figure only sizes the containers in advance;
    // kMaxObjects is the limit that AddObject enforces.
    const int expected = expectedObjects > 0 ? expectedObjects : 0;
    m_TypeManager.Reserve(1024);
    m_Nodes.reserve(expected);
    m_ShortIDs.Init(static_cast<Qv::u32>(expected));
    m_Connectors.reserve(expected);
    m_PostLoadCallbacks.reserve(expected / 10);
    m_Random.randomize();
    FRLinkCoreNodeTypes();
    FRTypeInitializer::Get().InitializeTypes();
}

FREngine::~FREngine()
{
    DestroyNodes();
    DeleteAll();
}

// Works in two sweeps, so geometry is torn down while all nodes still exist and the destructors
// run after that. The destructors are called explicitly because the memory belongs to the engine's
// blocks and is released later by the caller. The maps are emptied last, as they hold plain
// pointers to the nodes.
void FREngine::DestroyNodes()
{
    // The queues let go of their members while those still exist.
    RemoveAllProcessables();
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->CheckGeometryDestroyed();
    // Destruction may drop counted nodes held by others; it never adds
    // nodes to the table.
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->~FRTarget();
    m_Nodes.removeAll();
    m_ResetOrder.removeAll();
    m_ResetOrderBuilt = false;
    m_TypeManager.RemoveAll();
    m_InterfaceMap.RemoveAll();
    m_ShortIDs.Destroy();
    m_Connectors.removeAll();
    // They call into the nodes just destroyed.
    m_PostLoadCallbacks.removeAll();
}

void FREngine::Shutdown()
{
    // Releasing the blocks under live nodes would leave their destructors
    // working on freed memory.
    DestroyNodes();
    FRBlockAllocator::Shutdown();
}

FRStr FREngine::GetID()
{
    return m_ID;
}

// ---------------------------------------------------------------------------
// Nodes

bool FREngine::AddObject(FRTarget* node, const FRStr& shortID)
{
    if (!node || m_Nodes.getCount() >= kMaxObjects)
        return false;
    // The index equals the position the node is about to take, so it must be set before the add.
    node->SetTableIndex(static_cast<unsigned>(m_Nodes.getCount()));
    m_Nodes.add(node);
    // A short id used twice ends up naming the later node. An empty one is not entered, so such a
    // node is found only by other means.
    if (!shortID.IsEmpty())
        m_ShortIDs[shortID] = node;
    FRTargetDesc* desc = node->GetDesc();
    if (desc) {
        // This flag keeps a node out of the type index only; its interface names are still entered
        // below.
        if (!desc->m_NotIndexed) {
            for (FRTargetDesc* type : desc->m_TypeChain)
                m_TypeManager.Add(type->m_TypeIndex, node);
        }
        for (const FRStr& name : desc->m_InterfaceNames)
            m_InterfaceMap.Add(name, node);
    }
    return true;
}

FRTarget* FREngine::AddObject(const Qv::PureString& type, const Qv::PureString& shortID, const Qv::PureString& name,
                              bool initialize)
{
    // A full table is refused before any text or node is allocated, since engine blocks do not
    // give back single pieces here.
    if (m_Nodes.getCount() >= kMaxObjects)
        return nullptr;
    // Callers build these texts on the fly; the node and the index keep them.
    const FRStr nodeName = Allocate(name.chars(), static_cast<unsigned>(name.length() > 0 ? name.length() : 0));
    const FRStr id = Allocate(shortID.chars(), static_cast<unsigned>(shortID.length() > 0 ? shortID.length() : 0));
    FRTarget* node = FRTarget::Create(this, type, nodeName, initialize);
    if (!node)
        return nullptr;
    AddObject(node, id);
    return node;
}

FRTarget* FREngine::FindObjectByShortID(const Qv::PureString& shortID)
{
    if (shortID.isNull() || shortID.length() <= 0)
        return nullptr;
    FRTarget* const* node = m_ShortIDs.FindValue(FRStr::Ref(shortID));
    return node ? *node : nullptr;
}

// Compares node names, not short ids, and walks the table, so the earliest node wins when names
// repeat.
FRTarget* FREngine::FindObjectByID(const Qv::PureString& name)
{
    for (FRTarget* node : m_Nodes) {
        if (node->GetName().View() == name)
            return node;
    }
    return nullptr;
}

// Writes n in base 52, lowest digit first, with a to z for 0 to 25 and A to Z for 26 to 51: 0
// gives "a", 51 gives "Z" and 52 gives "ab". Negative numbers give "a" like zero. The largest int
// needs six digits, well within the buffer.
FRStr FREngine::GenName(int n)
{
    char digits[16];
    unsigned length = 0;
    unsigned v = n > 0 ? static_cast<unsigned>(n) : 0;
    do {
        const unsigned d = v % 52;
        digits[length++] = static_cast<char>(d < 26 ? 'a' + d : 'A' + (d - 26));
        v /= 52;
    } while (v > 0);
    // Each name stays with the engine: nodes keep their name by reference.
    return Allocate(digits, length);
}

FRInterfaceMap::Iterator FREngine::GetInterfaceIterator(const Qv::PureString& interfaceName)
{
    FRStr key;
    key.Set(interfaceName.chars(), static_cast<unsigned>(interfaceName.length() > 0 ? interfaceName.length() : 0));
    return m_InterfaceMap.GetIterator(key);
}

// Returns the connector's position in m_Connectors, or -1 when the table is full.
int FREngine::AddConnector(const FRConnector& connector)
{
    if (m_Connectors.getCount() >= kMaxConnectors)
        return -1;
    m_Connectors.add(connector);
    return m_Connectors.getCount() - 1;
}

void FREngine::SetRandomSeed(int seed)
{
    m_RandomSeed = seed;
    m_Random.setSeed(static_cast<Qv::u32>(seed));
}

bool FREngine::SetItemOwner(const FRTarget&, const FRStr&, bool)
{
    return true;
}

bool FREngine::CheckUserFlag(const FRStr&)
{
    return false;
}

// ---------------------------------------------------------------------------
// Lifecycle (each pass in table order; nodes added during a pass join it)

void FREngine::AddToLoadRepository(Qv::PureString, Qv::PureString)
{
    // Goes by index and reads the count again each turn, since a node added during the pass may
    // make the array move its storage. The passes below do the same.
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->AddToLoadRepository();
}

void FREngine::PreInitialize()
{
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->CheckPreInitialized();
}

void FREngine::InitializeGeometry()
{
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->CheckGeometryInitialized();
}

void FREngine::DestroyGeometry()
{
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->CheckGeometryDestroyed();
}

void FREngine::Initialize()
{
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->CheckInitialized();
}

void FREngine::PostInitialize()
{
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        m_Nodes[i]->CheckPostInitialized();
    if (m_ResetOrderBuilt)
        return;
    // Set once and cleared by DestroyNodes, so later calls keep the order made from the nodes
    // present at the first.
    m_ResetOrderBuilt = true;
    // Counting sort by reset priority, ties in table order.
    int start[257] = {};
    const Qv::s32 n = m_Nodes.getCount();
    // Counts go one slot up, so the sums turn start[p] into the first position for priority p.
    // Priorities 2, 0, 2 give start[0] = 0 and start[2] = 1, and the order becomes nodes 1, 0, 2.
    // Priorities must lie in 0 to 255 to fit the array, and table indices must fit in 16 bits.
    for (Qv::s32 i = 0; i < n; ++i)
        ++start[m_Nodes[i]->GetResetPriority() + 1];
    for (int p = 1; p <= 256; ++p)
        start[p] += start[p - 1];
    m_ResetOrder.removeAll();
    m_ResetOrder.resize_tight(n);
    for (Qv::s32 i = 0; i < n; ++i)
        m_ResetOrder[start[m_Nodes[i]->GetResetPriority()]++] = static_cast<Qv::u16>(i);
}

// The clocks go back to zero first, so a node that reads the time in its Reset sees the restarted
// one.
void FREngine::Reset()
{
    m_Time = 0.0;
    m_SecondTime = 0.0;
    for (Qv::s32 i = 0; i < m_ResetOrder.getCount(); ++i) {
        FRTarget* node = GetObject(m_ResetOrder[i]);
        if (node)
            node->Reset();
    }
}

void FREngine::DumpState()
{
    FRSortedArray<FRTarget*, FRAutoDumpCompare> order;
    order.Reserve(m_Nodes.getCount());
    for (FRTarget* node : m_Nodes)
        order.Insert(node);
    for (int i = 0; i < order.GetCount(); ++i)
        order[i]->AutoDump();
    Dump();
}

void FREngine::PreProcess(float) {}

void FREngine::Process(float) {}

void FREngine::PostProcess(float) {}

void FREngine::Dump() {}

// ---------------------------------------------------------------------------
// Resource-owner reports

Qv::u32 FREngine::ResourceOwnerCRC(const Qv::s64* priorities, int count)
{
    if (count <= 0)
        return 0;
    Qv::Crc32 crc;
    for (int i = 0; i < count; ++i) {
        // Only the low 16 bits count, low byte first: 0x12345 feeds 0x45 and then 0x23. Priorities
        // that differ by a multiple of 65536 therefore give the same checksum.
        const Qv::u64 p = static_cast<Qv::u64>(priorities[i]);
        crc.add_u8(static_cast<Qv::u8>(p));
        crc.add_u8(static_cast<Qv::u8>(p >> 8));
    }
    return crc.getValue();
}

// Packs one bit per owner, set when its activation is at least 1: owner 9 is bit 1 of byte 1, and
// 10 owners take 2 bytes. Owners past the first 1024 are left out. The caller receives the array
// and must release it with delete[]; for no owners it gets null and a byte count of 0.
Qv::u8* FREngine::ResourceOwnerUsageReport(const Qv::s32* activations, int count, int& byteCount)
{
    enum { kMaxBytes = 128 };
    byteCount = 0;
    if (count <= 0)
        return nullptr;
    int bytes = (count + 7) / 8;
    if (bytes > kMaxBytes)
        bytes = kMaxBytes;
    // The parentheses zero the array, which the loop relies on as it only sets bits.
    Qv::u8* report = new Qv::u8[bytes]();
    const int owners = count < kMaxBytes * 8 ? count : kMaxBytes * 8;
    for (int i = 0; i < owners; ++i) {
        if (activations[i] >= 1)
            report[i / 8] = static_cast<Qv::u8>(report[i / 8] | (1u << (i % 8)));
    }
    byteCount = bytes;
    return report;
}
