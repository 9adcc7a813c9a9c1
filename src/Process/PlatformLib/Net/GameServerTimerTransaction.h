#pragma once
// The server's named timers, service 'D' of the transaction channel (signed
// in; only successful replies are read):
//
//   sync all   request u8 1, u8 1
//              reply   u8 count, then count x (name with a one-byte length,
//                      remaining seconds as a little-endian 64-bit float)
//   sync one   request u8 1, u8 3, the name with a one-byte length
//              reply   remaining seconds (the same float)
//
// Each reply is read against the bytes it holds; one that ends early gives 4
// (InvalidPacket), and the whole entries read before the gap stay applied.
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace PlatformLib {

// The remaining seconds of a sync-one reply: 0 (OK) with the float, or 4
// when fewer than 8 bytes are left (nothing is read then).
int ReadTimerSeconds(ReadBuffer& in, double& seconds);

// The entries of a sync-all reply, each handed to apply (name, seconds) as
// soon as it is whole. 0 (OK), or 4 for a reply without its count byte, an
// entry without its name or a name without its float.
template<class F>
int ReadTimerEntries(ReadBuffer& in, F&& apply)
{
    if (in.GetRemaining() < 1)
        return eGameServerErrorCode_InvalidPacket;
    const int count = in.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        if (in.GetRemaining() < 1)
            return eGameServerErrorCode_InvalidPacket;
        const int nameLength = static_cast<Qv::u8>(in.GetData()[in.GetPosition()]);
        if (in.GetRemaining() < 1 + nameLength)
            return eGameServerErrorCode_InvalidPacket;
        const Qv::PureString name = in.ReadQvString1L();
        double seconds = 0.0;
        if (ReadTimerSeconds(in, seconds) != eGameServerErrorCode_OK)
            return eGameServerErrorCode_InvalidPacket;
        apply(name, seconds);
    }
    return eGameServerErrorCode_OK;
}

class GameServerSyncAllTimersTransaction : public GameServerTransaction {
public:
    static constexpr char Service = 'D';

    explicit GameServerSyncAllTimersTransaction(GameServerTransactionManager& manager);
    ~GameServerSyncAllTimersTransaction() override;

    RCOReference<WriteBuffer> CreateRequest() override;
    // Each entry sets its timer on the clock (InitializeTimer).
    void ProcessResult(ReadBuffer& reply) override;
};

class GameServerSyncTimerTransaction : public GameServerTransaction {
public:
    static constexpr char Service = 'D';

    GameServerSyncTimerTransaction(GameServerTransactionManager& manager, const Qv::PureString& name);
    ~GameServerSyncTimerTransaction() override;

    RCOReference<WriteBuffer> CreateRequest() override;
    // The timer is set to the answer (SyncTimer).
    void ProcessResult(ReadBuffer& reply) override;

    const Qv::String& GetTimerName() const { return m_Name; }

private:
    Qv::String m_Name;
};

} // namespace PlatformLib
