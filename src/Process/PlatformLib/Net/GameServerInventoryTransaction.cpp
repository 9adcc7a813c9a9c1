#include "Process/PlatformLib/Net/GameServerInventoryTransaction.h"

#include <algorithm>

namespace PlatformLib {

namespace {

constexpr Qv::u8 kInventoryVersion = 1;
constexpr Qv::u8 kInventoryCommand = 5;

// The bytes of one item on the wire with its name cut as Write cuts it.
int ItemSize(const GameServerInventoryItemStatic& item)
{
    return 1 + std::min(item.GetName().length(), 255) + GameServerInventoryItemStatic::FieldBytes;
}

// Whether the bytes at the reader's position hold a whole item: the name's
// length byte, the name and the fields after it.
bool HoldsWholeItem(const ReadBuffer& in)
{
    const int remaining = in.GetRemaining();
    if (remaining < 1)
        return false;
    const int nameLength = static_cast<Qv::u8>(in.GetData()[in.GetPosition()]);
    return remaining >= 1 + nameLength + GameServerInventoryItemStatic::FieldBytes;
}

} // namespace

int ReadInventory(ReadBuffer& in, GameServerInventoryItemList& items)
{
    if (in.GetRemaining() < 1)
        return eGameServerErrorCode_InvalidPacket;
    const int count = in.ReadUInt8();
    items.reserve(items.getCount() + count);
    for (int i = 0; i < count; ++i) {
        if (!HoldsWholeItem(in)) {
            // The rest is not an item: nothing of it is taken.
            in.SetPosition(in.GetLength());
            return eGameServerErrorCode_InvalidPacket;
        }
        items.add().Read(in);
    }
    return eGameServerErrorCode_OK;
}

GameServerInventoryTransaction::GameServerInventoryTransaction(GameServerTransactionManager& manager)
    : GameServerTransaction(manager, Service, Qv::PureString("GameServerInventory"), 0, true, false)
{
}

GameServerInventoryTransaction::~GameServerInventoryTransaction() = default;

int GameServerInventoryTransaction::RequestSize() const
{
    int size = 3;
    for (const GameServerInventoryItem& item : m_Items)
        size += ItemSize(item);
    return size;
}

bool GameServerInventoryTransaction::OnWork(double dt)
{
    if (GetTransactionState() == eGSTransactionState_Initialize &&
        (m_Items.getCount() > MaxItems ||
         1 + HeaderSize + RequestSize() > MaxRequestBytes)) {
        // The count byte would disagree with the items (or the message would
        // not fit a packet): refused before the start message.
        SetError(eGameServerErrorCode_InvalidParameter);
        return true;
    }
    return GameServerTransaction::OnWork(dt);
}

RCOReference<WriteBuffer> GameServerInventoryTransaction::CreateRequest()
{
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(eGSTransactionCommand_Request, Service, RequestSize());
    buffer->WriteUInt8(kInventoryVersion);
    buffer->WriteUInt8(kInventoryCommand);
    buffer->WriteUInt8(static_cast<Qv::u8>(m_Items.getCount()));
    for (const GameServerInventoryItem& item : m_Items)
        item.Write(*buffer);
    m_Items.removeAll();
    return buffer;
}

void GameServerInventoryTransaction::ProcessResult(ReadBuffer& reply)
{
    const int result = ReadInventory(reply, m_Items);
    if (result != eGameServerErrorCode_OK)
        SetError(result);
}

} // namespace PlatformLib
