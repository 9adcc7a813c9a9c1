#pragma once
// The jobs that keep a running table game in memory while the table guide
// runs over it: SaveTableJob writes the game's stored state into a buffer of
// its own, LoadTableJob puts a saved state back. Both run in place on the
// job queue "Default" (on the main thread, inside one frame).
//
// The buffer is the table logic's (its stored state is written through a
// DataBufferIOHandler). A state that does not fit is written again into a
// buffer of twice the size, from 512 KiB up to 64 MiB; a state that never
// fits leaves no buffer (the guide then starts a new game): a cut state is
// never kept, so it can never be restored.
#include "CFrond/Common/DataBuffer.h"
#include "Process/PlatformLib/Job.h"

class SaveTableJob : public PlatformLib::Job {
public:
    static constexpr unsigned kFirstCapacity = 524288;
    static constexpr unsigned kLastCapacity = kFirstCapacity << 7;

    explicit SaveTableJob(const Qv::PureString& name = Qv::PureString("SaveTable"));
    ~SaveTableJob() override;

    // Nothing while no game is in progress (the buffer stays null).
    void OnRun() override;

    // The stored state (its size is the written length), or null.
    const RCOReference<DataBuffer>& GetBuffer() const { return m_Buffer; }

private:
    RCOReference<DataBuffer> m_Buffer;
};

class LoadTableJob : public PlatformLib::Job {
public:
    // The buffer of a finished save job (null: the job does nothing).
    explicit LoadTableJob(const RCOReference<DataBuffer>& buffer,
                          const Qv::PureString& name = Qv::PureString("LoadTable"));
    ~LoadTableJob() override;

    // Restores the held state into the running table; nothing without a
    // buffer or a table game. A state the table refuses leaves the game as
    // the table leaves it.
    void OnRun() override;

    // The table took the state.
    bool WasRestored() const { return m_Restored; }

private:
    RCOReference<DataBuffer> m_Buffer;
    bool m_Restored = false;
};
