/*
 * Keeps text states that several threads may set and read. Each text sits with its own mutex in a
 * heap struct, so the header needs no mutex type. A collection makes its entries on demand and
 * owns them until it is destroyed.
 */
#include "Standins/Telemetry/GameServerState.h"

#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/mutex.h"

namespace PlatformLib {

GameServerStrState::GameServerStrState(const Qv::PureString& name, int id, const Qv::PureString& category, int first,
                                       int second, int third, const Qv::PureString& defaultValue)
    : m_Name(name), m_Id(id), m_Category(category), m_Fields{first, second, third}
{
    // Set before registering, so the service never meets the state without its default text.
    m_Value.SetValue(defaultValue);
    GameServerTelemetry::Get()->RegisterStrState(*this);
}

GameServerStrState::~GameServerStrState()
{
    GameServerTelemetry::Get()->UnregisterStrState(*this);
}

void GameServerStrState::SetValue(const Qv::PureString& value)
{
    m_Value.SetValue(value);
}

struct GameServerState::Guarded {
    mutable Qv::Mutex mutex;
    Qv::String value;
};

GameServerState::GameServerState() : m_Guarded(new Guarded()) {}

GameServerState::~GameServerState()
{
    delete m_Guarded;
}

void GameServerState::SetValue(const Qv::PureString& value)
{
    Qv::MutexLock lock(m_Guarded->mutex);
    m_Guarded->value = value;
}

Qv::String GameServerState::GetValue() const
{
    Qv::MutexLock lock(m_Guarded->mutex);
    // Copied while the lock is held; a reference would let a later SetValue change the text under
    // the reader.
    return m_Guarded->value;
}

struct GameServerStateCollection::Entries {
    mutable Qv::Mutex mutex;
    GameServerState* states[kMaxStates] = {};
    int count = 0;
};

GameServerStateCollection::GameServerStateCollection(const Qv::PureString& name)
    : m_Name(name), m_Entries(new Entries())
{
}

GameServerStateCollection::~GameServerStateCollection()
{
    // Slots never asked for are null, which delete accepts.
    for (GameServerState* state : m_Entries->states)
        delete state;
    delete m_Entries;
}

GameServerState* GameServerStateCollection::GetState(int index)
{
    if (index < 0 || index >= kMaxStates)
        return nullptr;
    Qv::MutexLock lock(m_Entries->mutex);
    // Test and creation share one lock, so two threads asking for the same new index get the same
    // entry.
    if (!m_Entries->states[index]) {
        m_Entries->states[index] = new GameServerState();
        ++m_Entries->count;
    }
    return m_Entries->states[index];
}

int GameServerStateCollection::GetStateCount() const
{
    Qv::MutexLock lock(m_Entries->mutex);
    // Counts entries, not the highest index: after GetState(7) alone it is 1.
    return m_Entries->count;
}

} // namespace PlatformLib
