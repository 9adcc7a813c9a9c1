#pragma once
// The inventory service 'R': a transaction that sends a list of inventory
// items (the server adds their amounts) and reads back the player's
// resulting inventory into the same list. Signed in only; error replies are
// read too.
//
// Request body after the service letter: u8 1, u8 5, u8 item count, then the
// items (name with a one-byte length, u64 amount, u32, u32, u8 flag, u8
// overflow result). Reply: u8 count, then that many items of the same form.
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "base/dynamicarray.h"

namespace PlatformLib {

using GameServerInventoryItemList = Qv::DynamicArray<GameServerInventoryItem>;

// Reads an inventory (u8 count, then the items) into the list, appending.
// Only whole items are appended: a reply without a byte, or one that ends
// before the announced items do, gives 4 (InvalidPacket) and keeps the
// whole items read before the gap. 0 on success.
int ReadInventory(ReadBuffer& in, GameServerInventoryItemList& items);

class GameServerInventoryTransaction : public GameServerTransaction {
public:
    static constexpr char Service = 'R';
    // The count travels in one byte.
    static constexpr int MaxItems = 255;
    // The whole request must fit one packet of the connection.
    static constexpr int MaxRequestBytes = 65000;

    explicit GameServerInventoryTransaction(GameServerTransactionManager& manager);
    ~GameServerInventoryTransaction() override;

    // A list the request cannot carry (more than 255 items, or more bytes
    // than one packet holds) ends the transaction with InvalidParameter (10)
    // before anything is sent.
    bool OnWork(double dt) override;
    // The request; the list is emptied once it is written.
    RCOReference<WriteBuffer> CreateRequest() override;
    // The reply (also an error reply's body) fills the list.
    void ProcessResult(ReadBuffer& reply) override;

    // The items to send; after the finish, the inventory the server answered.
    GameServerInventoryItemList m_Items;

private:
    // The request body's size after the service letter, for the list.
    int RequestSize() const;
};

} // namespace PlatformLib
