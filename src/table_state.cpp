// The table scene's stored state: the model's nodes, the physics, the
// animation players, lamps, gadgets, the display, the music, the
// picture-in-picture camera and the competitions.
//
// Layout (little-endian unless marked):
//  1. every node of the table model, in model order: u16 mask (bit i set when
//     the local matrix's element i of 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14
//     is not 0 (not within 1e-8 of it); bit 12 when the node is visible), then
//     one float per set bit 0 to 11;
//  2. the physics scene's record;
//  3. the players started since the reset: count (big-endian s32), then in
//     the order they were started their index (big-endian s32) and record;
//  4. each lamp's record; 5. each gadget's record; 6. the display's record;
//  7. the music's wave name (u8 length and bytes; 0: none);
//  8. from version 3: the picture-in-picture mode (u8) and camera node name
//     (u8 length and bytes);
//  9. from version 5: the competitions' record (8 bytes; states stored by
//     earlier builds hold a 4-byte word there, which the owner of the scene
//     tells apart by the block's length: see competitionStateSize).
#include <algorithm>
#include <bit>
#include <cmath>

#include "CFrond/WYN/light.h"
#include "sfx_manager.h"
#include "base/memoryinputstream.h"
#include "bigyo.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "scene/skeleton.h"
#include "table.h"
#include "table_stream.h"

namespace {

// The stored elements of a node's matrix: the rotation rows and the translation.
constexpr int kMatrixElements[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
constexpr Qv::u16 kVisibleBit = 1u << 12;

int setBits(Qv::u16 mask)
{
    int n = 0;
    for (int i = 0; i < 12; ++i)
        n += (mask >> i) & 1;
    return n;
}

float littleEndianFloat(const Qv::u8* p)
{
    return std::bit_cast<float>(Qv::u32(p[0]) | Qv::u32(p[1]) << 8 | Qv::u32(p[2]) << 16 | Qv::u32(p[3]) << 24);
}

float bigEndianFloat(const Qv::u8* p)
{
    return std::bit_cast<float>(Qv::u32(p[0]) << 24 | Qv::u32(p[1]) << 16 | Qv::u32(p[2]) << 8 | Qv::u32(p[3]));
}

// The last n little-endian floats taken are all finite.
bool takenFinite(const TableStream::TakingStream& block, int n)
{
    const Qv::u8* p = block.bytes() + block.size() - 4 * n;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(littleEndianFloat(p + 4 * i)))
            return false;
    return true;
}

// A player's record just taken: its rate and time are finite and its stops
// are numbers (a node animated at NaN every frame otherwise).
bool playerRecordSane(const TableStream::TakingStream& block)
{
    const Qv::u8* record = block.bytes() + block.size() - AnimationPlayer::kStateSize;
    for (int i = 0; i < 4; ++i)
        if (std::isnan(bigEndianFloat(record + 1 + 4 * i)))
            return false;
    return std::isfinite(bigEndianFloat(record + 17)) && std::isfinite(bigEndianFloat(record + 29));
}

} // namespace

void Table::saveState(Qv::OutputStream& stream)
{
    using namespace TableStream;
    for (Qv::Fp::Space* node : m_model.getSpaces()) {
        const Qv::Matrix_float& m = node->m_localMatrix ? node->getLocalMatrix() : Qv::Matrix_float::identity;
        Qv::u16 mask = node->getVisible() ? kVisibleBit : 0;
        // An element that is no number is stored as 0, so that the table's
        // own state always comes back.
        for (int i = 0; i < 12; ++i)
            if (std::fabs(m.m[kMatrixElements[i]]) > 1e-8f)
                mask |= Qv::u16(1u << i);
        writeU16(stream, mask);
        for (int i = 0; i < 12; ++i)
            if (mask & (1u << i))
                writeFloat(stream, m.m[kMatrixElements[i]]);
    }

    m_physicsScene.saveState(stream);

    // The players in the order they were started, so that a load gives
    // their time stamps out in the same order.
    Qv::DynamicArray<AnimationPlayer*> started;
    for (Qv::s32 i = 0; i < m_animationPlayers.getCount(); ++i)
        if (m_animationPlayers[i].timeStamp >= 0)
            started.add(&m_animationPlayers[i]);
    std::sort(started.begin(), started.end(),
              [](const AnimationPlayer* a, const AnimationPlayer* b) { return a->timeStamp < b->timeStamp; });
    writeBeS32(stream, started.getCount());
    for (AnimationPlayer* player : started) {
        Qv::s32 index = 0;
        while (&m_animationPlayers[index] != player)
            ++index;
        writeBeS32(stream, index);
        player->saveState(stream);
    }

    for (Processable* lamp : m_lamps)
        lamp->saveState(stream);
    for (Bigyo* gadget : m_gadgets)
        gadget->saveState(stream);
    m_dotMatrixDevice.saveState(stream);

    // A name the length byte cannot hold is stored as no music.
    const Qv::PureString music = m_musicWave >= 0 ? sfxManager.getWavePath(m_musicWave) : Qv::PureString();
    writeName(stream, music.length() <= 255 ? music : Qv::PureString());

    writeU8(stream, static_cast<Qv::u8>(m_pipMode));
    writeName(stream, m_pipCamera ? m_pipCamera->getName().view() : Qv::PureString());
    m_competitionHandler->Save(stream);
}

bool Table::loadState(Qv::InputStream& stream, int version)
{
    // The whole block is taken and checked before any of it is applied.
    TableStream::TakingStream block(stream);
    if (!checkState(block, version))
        return false;
    Qv::MemoryInputStream record(block.bytes(), block.size());
    Qv::s64 lamps[2] = {0, 0};
    applyState(record, version, lamps);
    m_lampStates.removeAll();
    for (Qv::s64 i = lamps[0]; i < lamps[1]; ++i)
        m_lampStates.add(block.bytes()[i]);
    return true;
}

void Table::reapplyLampStates()
{
    if (m_lampStates.getCount() == 0)
        return;
    Qv::MemoryInputStream record(m_lampStates.getItems(), m_lampStates.getCount());
    for (Processable* lamp : m_lamps)
        lamp->loadState(record);
    m_lampStates.removeAll();
}

bool Table::checkState(Qv::InputStream& stream, int version)
{
    auto& block = static_cast<TableStream::TakingStream&>(stream);
    for (Qv::s32 i = 0; i < m_model.getSpaces().getCount(); ++i) {
        Qv::u16 mask = 0;
        if (!block.takeU16(mask) || !block.take(4 * setBits(mask)) || !takenFinite(block, setBits(mask)))
            return false;
    }
    if (!m_physicsScene.checkState(block))
        return false;
    Qv::s32 players = 0;
    if (!block.takeBeS32(players) || players < 0 || players > m_animationPlayers.getCount())
        return false;
    for (Qv::s32 i = 0; i < players; ++i) {
        Qv::s32 index = -1;
        if (!block.takeBeS32(index) || index < 0 || index >= m_animationPlayers.getCount() ||
            !block.take(AnimationPlayer::kStateSize) || !playerRecordSane(block))
            return false;
    }
    for (Processable* lamp : m_lamps) {
        Qv::u8 first = 0;
        if (!block.takeU8(first))
            return false;
        const Qv::s32 size = lamp->stateSize(first);
        if (!block.take(size - 1) || !lamp->stateSane(block.bytes() + block.size() - size))
            return false;
    }
    for (Bigyo* gadget : m_gadgets)
        if (!gadget->checkState(block))
            return false;
    for (Qv::s32 i = 0; i < m_dotMatrixDevice.movies.getCount(); ++i) {
        DotMatrixMovie::State movie;
        if (!DotMatrixMovie::readState(block, movie))
            return false;
    }
    if (!block.takeName())
        return false;
    if (version >= 3) {
        Qv::u8 pipMode = 0;
        if (!block.takeU8(pipMode) || !block.takeName())
            return false;
    }
    if (version < 5)
        return true;
    // The competitions' record is followed by the bytes of the scene's owner
    // only. States stored by earlier builds hold the shorter record: a block
    // longer by the difference holds the newer one, anything between is cut.
    if (!block.take(CompetitionHandler::kOldStateSize + stateTailBytes()))
        return false;
    const Qv::s32 before = block.size();
    if (block.take(CompetitionHandler::kStateSize - CompetitionHandler::kOldStateSize)) {
        m_competitionStateSize = CompetitionHandler::kStateSize;
        return true;
    }
    m_competitionStateSize = CompetitionHandler::kOldStateSize;
    return block.size() == before;
}

void Table::applyState(Qv::InputStream& stream, int version, Qv::s64 (&lampStates)[2])
{
    resetProcessables();
    for (Qv::Fp::Space* node : m_model.getSpaces()) {
        const Qv::u16 mask = stream.fread_u16();
        Qv::Matrix_float m = Qv::Matrix_float::identity;
        for (int i = 0; i < 12; ++i)
            m.m[kMatrixElements[i]] = (mask & (1u << i)) ? stream.fread_float() : 0.0f;
        if (node->getTypeId() == Qv::Fp::kTypeJoint) {
            auto& joint = static_cast<Qv::Fp::Joint&>(*node);
            joint.getSkeleton().animatableSet(joint.getJointIndex() * 4, m);
        } else if (node->isTransformable()) {
            auto& transformable = static_cast<Qv::Fp::Transformable&>(*node);
            transformable.m_matrix = m;
            transformable.transformChanged();
        }
        node->setVisible((mask & kVisibleBit) != 0);
    }

    m_physicsScene.loadState(stream);

    for (Qv::s32 i = 0; i < m_animationPlayers.getCount(); ++i)
        m_animationPlayers[i].reset();
    m_animationTimeStamp = 0;
    const Qv::s32 players = stream.fread_be_s32();
    for (Qv::s32 i = 0; i < players; ++i)
        m_animationPlayers[stream.fread_be_s32()].loadState(stream);

    lampStates[0] = stream.position();
    for (Processable* lamp : m_lamps)
        lamp->loadState(stream);
    lampStates[1] = stream.position();
    for (Bigyo* gadget : m_gadgets)
        gadget->loadState(stream);
    m_dotMatrixDevice.loadState(stream);

    Qv::String name;
    auto readName = [&]() {
        char bytes[255];
        const Qv::u8 length = stream.fread_u8();
        if (length > 0)
            stream.fread_(bytes, length);
        name.set(bytes, length);
        return length > 0;
    };
    if (readName())
        m_musicWave = sfxManager.findWave(name);
    if (version >= 3) {
        m_pipMode = stream.fread_u8();
        if (readName())
            setPipCamera(name);
    }
    if (version >= 5)
        m_competitionHandler->Load(stream, m_competitionStateSize);
}
