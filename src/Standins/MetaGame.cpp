/*
 * Holds the default bodies of the meta-game bases and the competition handler's stored record.
 * Save writes the highest byte first, the order Load reads.
 */
#include "Standins/MetaGame.h"

#include "base/inputstream.h"
#include "base/outputstream.h"

cZoruzozMetaGameInterface::~cZoruzozMetaGameInterface() = default;

void cZoruzozMetaGameInterface::OnSingleGameEnd(bool, long long, long long, long long) {}

cZoruzozMetaGame::~cZoruzozMetaGame() = default;

Qv::String cZoruzozMetaGame::GetNameOf(int) const
{
    // Only the hot seat names its players.
    return Qv::String();
}

void CompetitionHandler::Save(Qv::OutputStream& stream) const
{
    // Shifting an unsigned copy keeps the bit pattern: -1 is stored as four 0xff bytes.
    const Qv::u32 v = static_cast<Qv::u32>(m_Selected);
    const Qv::u8 bytes[4] = {Qv::u8(v >> 24), Qv::u8(v >> 16), Qv::u8(v >> 8), Qv::u8(v)};
    stream.writeSafe(bytes, 4);
}

void CompetitionHandler::Load(Qv::InputStream& stream)
{
    m_Selected = stream.fread_be_s32();
}
