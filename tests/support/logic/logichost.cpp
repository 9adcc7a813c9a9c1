/*
 * Steps an engine's logic frame by frame and moves its state to and from a buffer.
 * LogicFrameRunner wraps runLogicFrame in its stepper's callback, which stamps the frame number
 * for the probes and then runs the test's script. storeLogicState and restoreLogicState must agree
 * on the order of hash, version and snapshot, and both change the engine's save version. startGame
 * joins the two sides by firing the start signals and storing the result.
 */
#include "support/logic/logichost.h"

#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRReplicator.h"
#include "support/logic/logicengine.h"

namespace zztest {

const int kLogicQueueOrder[7] = {5, 7, 6, 4, 0, 2, 3};

void runLogicFrame(FREngine& engine, float dt)
{
    engine.AddTime(dt);
    for (int queue : kLogicQueueOrder)
        engine.ProcessQueue(queue, dt);
    if (LogicHostHooks::afterQueues)
        LogicHostHooks::afterQueues(engine);
}

LogicFrameRunner::LogicFrameRunner(FREngine& engine, float dt) : m_engine(engine), m_stepper(dt)
{
    // The callback holds this, so the runner must stay at its address; that is why it cannot be
    // copied.
    m_stepper.setFrame([this](float frameDt) {
        // The stepper still counts finished frames here, hence the + 1. After 40 frames,
        // setFrame(100) makes the offset 60, and the next frame is 40 + 60 + 1 = 101.
        const long long frame = currentFrame() + 1;
        LogicProbe::frame = frame;
        runLogicFrame(m_engine, frameDt);
        if (m_script)
            m_script(frame);
        LogicProbe::frame = -1;
    });
}

LogicFrameRunner::~LogicFrameRunner()
{
    // Covers a frame left by an exception, which skips the reset at the end of the callback.
    LogicProbe::frame = -1;
}

RCOReference<DataBuffer> storeLogicState(FREngine& engine, unsigned capacity, int version)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(capacity));
    DataBufferIOHandler handler(buffer);
    engine.SetSaveVersion(version);
    engine.GetSaveGameHash(static_cast<unsigned>(version)).Write(handler);
    handler.se_write<Qv::u32>(static_cast<Qv::u32>(version));
    const bool complete = engine.Save(handler);
    // The size is capped at the capacity: position 120 in a buffer of 100 gives 100.
    buffer->SetSize(handler.GetPosition() < handler.GetSize() ? handler.GetPosition() : handler.GetSize());
    buffer->SetFilled(complete && !handler.HasOverflowed());
    return buffer;
}

const char* toString(LogicRestore result)
{
    switch (result) {
    case LogicRestore::Restored:
        return "Restored";
    case LogicRestore::NotFilled:
        return "NotFilled";
    case LogicRestore::NewerVersion:
        return "NewerVersion";
    case LogicRestore::HashMismatch:
        return "HashMismatch";
    case LogicRestore::Truncated:
        return "Truncated";
    }
    return "?";
}

LogicRestore restoreLogicState(FREngine& engine, const RCOReference<DataBuffer>& buffer)
{
    if (!buffer || !buffer->IsFilled())
        return LogicRestore::NotFilled;
    DataBufferIOHandler handler(buffer);
    FRHash stored;
    stored.Read(handler);
    const Qv::u32 version = handler.se_read<Qv::u32>();
    // Checked before the version is used, since a short buffer gives no meaningful value.
    if (handler.HasReadPastEnd())
        return LogicRestore::Truncated;
    if (version > static_cast<Qv::u32>(kLogicStateVersion))
        return LogicRestore::NewerVersion;
    // The hash depends on the version, so this comes before the comparison. After HashMismatch the
    // engine keeps the stored version.
    engine.SetSaveVersion(static_cast<int>(version));
    if (FRHash::Compare(stored, engine.GetSaveGameHash(version)) != 0)
        return LogicRestore::HashMismatch;
    // Runs only after every check has passed, so a refused state leaves the pending calls alone.
    if (LogicHostHooks::dropPending)
        LogicHostHooks::dropPending(engine);
    return engine.Load(handler, true) ? LogicRestore::Restored : LogicRestore::Truncated;
}

RCOReference<DataBuffer> startGame(TestLogicEngine& engine, int players)
{
    FRTypeManager::Iterator starts = engine.GetTypeManager().GetIterator("StartSignal");
    FRTarget* node = nullptr;
    while (starts.GetNext(node))
        static_cast<StartSignal*>(node)->Start();
    // Set after the start signals but before the snapshot, so the nodes started above still see
    // the earlier value.
    engine.hotseatSaveMode = players > 1;
    return storeLogicState(engine);
}

} // namespace zztest

namespace zztest {

bool setLogicProperty(FRTarget* node, const char* property, const char* text)
{
    if (!node)
        return false;
    const int index = node->FindProperty(Qv::PureString(property));
    if (index < 0)
        return false;
    FRPropertyDesc& desc = node->GetProperty(static_cast<unsigned>(index));
    if (!desc.m_Provider)
        return false;
    void* value = desc.m_Provider->Parse(node->GetEngine(), Qv::PureString(text));
    // The setter takes whatever Parse returned; a parse error is cleared and does not change the
    // result.
    desc.m_Setter._Call(node, value);
    desc.m_Provider->ClearError();
    return true;
}

} // namespace zztest
