/*
 * Shares equal program code between its users by comparing the bytes themselves. add() looks for a
 * node in use with the same content, then for a free node, and appends one only when both fail;
 * remove() finds the node by content again. A node without uses stays in the array as a free
 * place, so getNodeCount() includes it.
 */
#include "render/effectcodepool.h"

#include <cstring>

#include "base/dynamicarray.h"
#include "base/mutex.h"

namespace Qv {

namespace {

struct PoolNode {
    s32 uses = 0;
    u8* data = nullptr;
    s32 length = 0;

    PoolNode() = default;
    PoolNode(PoolNode&& other) noexcept : uses(other.uses), data(other.data), length(other.length)
    {
        // The buffer keeps its address when its node moves, so spans handed out by add() stay
        // valid. Nulling the source keeps its destructor from freeing that buffer.
        other.data = nullptr;
        other.length = 0;
    }
    PoolNode(const PoolNode&) = delete;
    ~PoolNode() { delete[] data; }

    bool holds(const StaticArray<u8>& code) const
    {
        return data && length == code.getCount() && std::memcmp(data, code.getItems(), std::size_t(length)) == 0;
    }
};

Mutex poolMutex;
DynamicArray<PoolNode> pool;

} // namespace

StaticArray<u8> EffectCodePool::add(StaticArray<u8> code)
{
    if (code.getCount() <= 0)
        return StaticArray<u8>();
    MutexLock lock(poolMutex);
    for (PoolNode& node : pool) {
        if (node.uses > 0 && node.holds(code)) {
            ++node.uses;
            return StaticArray<u8>(node.data, node.length);
        }
    }
    PoolNode* target = nullptr;
    for (PoolNode& node : pool) {
        if (node.uses == 0) {
            target = &node;
            break;
        }
    }
    if (!target)
        target = &pool.add();
    // A new node and one emptied by remove() both have no buffer, so they get one here.
    if (target->length != code.getCount() || !target->data) {
        delete[] target->data;
        target->data = new u8[std::size_t(code.getCount())];
        target->length = code.getCount();
    }
    std::memcpy(target->data, code.getItems(), std::size_t(code.getCount()));
    target->uses = 1;
    return StaticArray<u8>(target->data, target->length);
}

void EffectCodePool::remove(StaticArray<u8> code)
{
    if (code.getCount() <= 0)
        return;
    MutexLock lock(poolMutex);
    for (PoolNode& node : pool) {
        if (node.uses > 0 && node.holds(code)) {
            // Two adds of equal bytes need two removes. After the last one, a span that add()
            // returned for them must not be read.
            if (--node.uses == 0) {
                delete[] node.data;
                node.data = nullptr;
                node.length = 0;
            }
            return;
        }
    }
    fatalStop("effect material: program code returned to the pool that the pool does not hold");
}

s32 EffectCodePool::getNodeCount()
{
    MutexLock lock(poolMutex);
    return pool.getCount();
}

s32 EffectCodePool::getUseCount(StaticArray<u8> code)
{
    MutexLock lock(poolMutex);
    for (const PoolNode& node : pool)
        if (node.uses > 0 && node.holds(code))
            return node.uses;
    return 0;
}

} // namespace Qv
