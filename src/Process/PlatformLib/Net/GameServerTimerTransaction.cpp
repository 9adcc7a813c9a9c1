/*
 * Fetches the server's countdowns, either all at once or a single one by name. Each request starts
 * with a version byte and a command byte, and the answer is handed to GameServerTime, which sets
 * the timers and raises their events. A reply that cannot be read becomes the transaction's error.
 */
#include "Process/PlatformLib/Net/GameServerTimerTransaction.h"

#include <algorithm>

#include "Process/PlatformLib/Net/GameServerTime.h"

namespace PlatformLib {

namespace {

constexpr Qv::u8 kTimerVersion = 1;
constexpr Qv::u8 kSyncAllCommand = 1;
constexpr Qv::u8 kSyncOneCommand = 3;

} // namespace

int ReadTimerSeconds(ReadBuffer& in, double& seconds)
{
    // The output stays untouched when the value is incomplete. Any 64-bit float is accepted here,
    // as the timer itself deals with one that is not a number.
    if (in.GetRemaining() < 8)
        return eGameServerErrorCode_InvalidPacket;
    seconds = in.ReadFloat64();
    return eGameServerErrorCode_OK;
}

GameServerSyncAllTimersTransaction::GameServerSyncAllTimersTransaction(GameServerTransactionManager& manager)
    : GameServerTransaction(manager, Service, Qv::PureString("GameServerSyncAllTimers"), 0, true, true)
{
}

GameServerSyncAllTimersTransaction::~GameServerSyncAllTimersTransaction() = default;

RCOReference<WriteBuffer> GameServerSyncAllTimersTransaction::CreateRequest()
{
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(eGSTransactionCommand_Request, Service, 2);
    buffer->WriteUInt8(kTimerVersion);
    buffer->WriteUInt8(kSyncAllCommand);
    return buffer;
}

void GameServerSyncAllTimersTransaction::ProcessResult(ReadBuffer& reply)
{
    GameServerTime* clock = GameServerTime::Get();
    // Each entry goes straight to its timer, so finished events can be raised while the reply is
    // still being read.
    const int result = ReadTimerEntries(
        reply, [clock](const Qv::PureString& name, double seconds) { clock->InitializeTimer(name, seconds); });
    if (result != eGameServerErrorCode_OK)
        SetError(result);
}

GameServerSyncTimerTransaction::GameServerSyncTimerTransaction(GameServerTransactionManager& manager,
                                                               const Qv::PureString& name)
    : GameServerTransaction(manager, Service, Qv::PureString("GameServerSyncTimer"), 0, true, true), m_Name(name)
{
}

GameServerSyncTimerTransaction::~GameServerSyncTimerTransaction() = default;

// The size counts version, command and length byte plus the name: 8 bytes for a name of 5, and 258
// for one of 300.
RCOReference<WriteBuffer> GameServerSyncTimerTransaction::CreateRequest()
{
    // The name travels with a one-byte length: a longer one is cut as the
    // buffer cuts it.
    RCOReference<WriteBuffer> buffer =
        CreateSpecSendBuffer(eGSTransactionCommand_Request, Service, 3 + std::min(m_Name.length(), 255));
    buffer->WriteUInt8(kTimerVersion);
    buffer->WriteUInt8(kSyncOneCommand);
    buffer->WriteQvString1L(m_Name);
    return buffer;
}

void GameServerSyncTimerTransaction::ProcessResult(ReadBuffer& reply)
{
    double seconds = 0.0;
    const int result = ReadTimerSeconds(reply, seconds);
    if (result != eGameServerErrorCode_OK) {
        // The timer is left as it was, since no remaining time is known.
        SetError(result);
        return;
    }
    GameServerTime::Get()->SyncTimer(m_Name, seconds);
}

} // namespace PlatformLib
