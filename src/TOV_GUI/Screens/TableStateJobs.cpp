/*
 * Writes the running table game into a memory buffer and reads it back; both jobs look up the
 * current game when they run, and their results stay unset when there is none.
 */
#include "TOV_GUI/Screens/TableStateJobs.h"

#include "GUI/GUI.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "base/format.h"
#include "base/log.h"
#include "base/purestring.h"

SaveTableJob::SaveTableJob(const Qv::PureString& name) : Job(name) {}

SaveTableJob::~SaveTableJob() = default;

void SaveTableJob::OnRun()
{
    cRunningTableGame* game = cRunningTableGame::Get();
    if (!game || !game->HasPlayTable() || !game->IsGameInProgress())
        return;
    // Doubling from 512 KiB reaches 64 MiB on the eighth try. Each try starts with a fresh buffer,
    // so nothing of a cut write is carried over, and SetSize trims the buffer to the bytes
    // written.
    for (unsigned capacity = kFirstCapacity; capacity <= kLastCapacity; capacity *= 2) {
        RCOReference<DataBuffer> buffer(new DataBuffer(capacity));
        DataBufferIOHandler out(buffer);
        if (game->StoreRunningState(out) && !out.HasOverflowed()) {
            buffer->SetSize(out.GetPosition());
            m_Buffer = buffer;
            return;
        }
    }
    GUI::log_gui.log_(Qv::LogWarning, Qv::PureString("the table's state does not fit in %n bytes; it is not kept"),
                      int(kLastCapacity));
}

LoadTableJob::LoadTableJob(const RCOReference<DataBuffer>& buffer, const Qv::PureString& name)
    : Job(name), m_Buffer(buffer)
{
}

LoadTableJob::~LoadTableJob() = default;

void LoadTableJob::OnRun()
{
    cRunningTableGame* game = cRunningTableGame::Get();
    if (!m_Buffer || !game)
        return;
    DataBufferIOHandler in(m_Buffer);
    m_Restored = game->RestoreRunningState(in);
}
