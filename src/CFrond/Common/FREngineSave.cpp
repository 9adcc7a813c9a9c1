// The graph snapshot of the engine and its savegame hash.
//
// Snapshot layout, little-endian, at the handler's position:
//   32 bytes  reserved digest, all zero (never compared)
//    4 bytes  logic time, float
//   records   one per node in table order: a bit field of the properties
//             that differ from their defaults, then those values (FRTarget)
//
// The host stores the savegame hash of the layout beside a snapshot and
// compares it before it calls Load.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRProfiler.h"
#include "base/random.h"

namespace {

// Pass numbers come from a generator of their own, so that saving never
// moves the engine's random sequence that node classes draw from.
Qv::u64 FRNextSavePassNumber()
{
    thread_local Qv::GoodRandom generator;
    thread_local bool seeded = false;
    if (!seeded) {
        generator.randomize();
        seeded = true;
    }
    const Qv::u64 low = generator.getU32();
    return (Qv::u64(generator.getU32()) << 32) | low;
}

// The most bytes a node record's bit field can take.
const unsigned kFRMaxBitFieldBytes = 128;

} // namespace

bool FREngine::Save(DataBufferIOHandler& handler)
{
    m_SavePassNumber = FRNextSavePassNumber();
    const unsigned version = static_cast<unsigned>(m_SaveVersion);
    const Qv::s32 count = m_Nodes.getCount();

    for (Qv::s32 i = 0; i < count; ++i)
        m_Nodes[i]->PreSave();

    FRHash().Write(handler);
    const float time = GetTime();
    handler.WriteRaw(&time, sizeof time);

    for (Qv::s32 i = 0; i < count; ++i)
        m_Nodes[i]->Save(handler, version);

    for (Qv::s32 i = 0; i < count; ++i)
        m_Nodes[i]->PostSave();

    return !handler.HasOverflowed();
}

bool FREngine::Load(DataBufferIOHandler& handler, bool restoreTime)
{
    m_SavePassNumber = FRNextSavePassNumber();
    const unsigned version = static_cast<unsigned>(m_SaveVersion);
    const Qv::s32 count = m_Nodes.getCount();
    bool truncated = false;

    RemoveAllProcessables();

    for (Qv::s32 i = 0; i < count; ++i)
        m_Nodes[i]->PreLoad();

    if (handler.GetRemaining() < FRHash::kDigestBytes)
        truncated = true;
    FRHash reserved;
    reserved.Read(handler);

    float time = 0.0f;
    if (handler.GetRemaining() >= sizeof time)
        handler.ReadRaw(&time, sizeof time);
    else
        truncated = true;
    if (restoreTime)
        m_Time = time;

    for (Qv::s32 i = 0; i < count; ++i) {
        FRTarget* node = m_Nodes[i];
        // A bit field cut by the end of the data reads as far as it goes
        // without complaint; near the end, check that the whole field is
        // there. (A value cut short raises the handler's flag.)
        if (!truncated && handler.GetRemaining() < kFRMaxBitFieldBytes && node->GetDesc() &&
            node->GetDesc()->IsInVersion(version)) {
            const unsigned needed = static_cast<unsigned>((node->GetSerializableProprtyNum(version) + 7) / 8);
            if (handler.GetRemaining() < needed)
                truncated = true;
        }
        node->Load(handler, version);
    }

    // Every processable back into or out of its queue. A callback may add
    // more (nodes made while loading); those registered now run too.
    for (Qv::s32 i = 0; i < m_PostLoadCallbacks.getCount(); ++i) {
        const Qv::Delegate<void()> callback = m_PostLoadCallbacks[i];
        if (callback.isBound())
            callback();
    }

    FRSortedArray<FRTarget*, FRPPLCompare> postPostLoad;
    for (Qv::s32 i = 0; i < count; ++i) {
        if (m_Nodes[i]->PostLoad())
            postPostLoad.Insert(m_Nodes[i]);
    }
    for (int i = 0; i < postPostLoad.GetCount(); ++i)
        postPostLoad[i]->PostPostLoad();

    if (truncated || handler.HasReadPastEnd()) {
        // Part of the graph holds loaded values and the rest defaults: start
        // the game over rather than run that mixture.
        Reset();
        return false;
    }
    return true;
}

bool FREngine::CheckSnapshot(DataBufferIOHandler& handler)
{
    // A pass of its own, so that run-time nodes are matched by their ids as
    // the load will match them.
    m_SavePassNumber = FRNextSavePassNumber();
    const unsigned version = static_cast<unsigned>(m_SaveVersion);
    if (handler.GetRemaining() < FRHash::kDigestBytes + sizeof(float))
        return false;
    handler.SetPosition(handler.GetPosition() + FRHash::kDigestBytes + sizeof(float));
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i)
        if (!m_Nodes[i]->CheckStored(handler, version))
            return false;
    return true;
}

FRHash FREngine::GetSaveGameHash(unsigned version)
{
    FRProfileScope profile("Savegame hash");
    static const char kNextObject[] = "NextObject";
    FRHash hash;
    for (Qv::s32 i = 0; i < m_Nodes.getCount(); ++i) {
        const FRTargetDesc* desc = m_Nodes[i]->GetDesc();
        if (!desc || !desc->IsInVersion(version))
            continue;
        hash.Add(kNextObject, static_cast<int>(sizeof kNextObject - 1));
        for (const FRPropertyDesc& property : desc->m_Properties) {
            if (FRTarget::IsPropertySerializableStatic(*desc, property, version))
                hash.Add(property.m_TypeText.GetText(), static_cast<int>(property.m_TypeText.GetLength()));
        }
    }
    return hash;
}
