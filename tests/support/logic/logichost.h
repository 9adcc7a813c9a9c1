#pragma once
// The table host's side of running and storing table logic, for tests:
//   - runLogicFrame: the host's logic step (logic time, then the queues in
//     the host's order 5, 7, 6, 4, 0, 2, 3; queues 1 and 8 never run);
//   - LogicFrameRunner: steps that frame with a fixed dt and stamps the frame
//     number into the probes' log;
//   - storeLogicState / restoreLogicState: the host's stored state, the
//     savegame hash and the save version in front of the engine's snapshot,
//     refused on restore when the hash of the current graph differs;
//   - startGame: the ball manager's start of a game (start signals, then
//     the first player's snapshot).
#include <functional>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "support/logic/logicsupport.h"

namespace zztest {

class TestLogicEngine;

// The queues in the order the host runs them.
extern const int kLogicQueueOrder[7];

// What node libraries above the core add to the host's steps. This library
// links only the core, so a test program that links such a library fills
// these in (a null hook does nothing).
struct LogicHostHooks {
    // At the end of each logic step, after the queues (the host runs the
    // delayed calls there).
    static inline void (*afterQueues)(FREngine& engine) = nullptr;
    // Before the engine's reset, before a stored state is read and at
    // shutdown (the host drops the pending delayed calls there).
    static inline void (*dropPending)(FREngine& engine) = nullptr;
};

// One logic step: the logic time advances by dt, then the queues run, then
// LogicHostHooks::afterQueues.
void runLogicFrame(FREngine& engine, float dt);

// Runs logic frames with a fixed dt; during frame n (counting from 1) the
// probes record n.
class LogicFrameRunner {
public:
    explicit LogicFrameRunner(FREngine& engine, float dt = 1.0f / 60.0f);
    ~LogicFrameRunner();
    LogicFrameRunner(const LogicFrameRunner&) = delete;
    LogicFrameRunner& operator=(const LogicFrameRunner&) = delete;

    // What the table's other parts do to the logic in each frame, after its
    // logic step, with the frame's number (probes record that frame).
    void setScript(std::function<void(long long frame)> script) { m_script = std::move(script); }

    void step(int frames = 1) { m_stepper.step(frames); }
    long long frame() const { return m_stepper.frame(); }
    // Continue counting from a frame (after restoring a state taken there).
    void setFrame(long long frame) { m_frameOffset = frame - m_stepper.frame(); }
    long long currentFrame() const { return m_stepper.frame() + m_frameOffset; }

private:
    FREngine& m_engine;
    FrameStepper m_stepper;
    long long m_frameOffset = 0;
    std::function<void(long long frame)> m_script;
};

// The save version the host writes.
const int kLogicStateVersion = 44;

// The host's stored state: the 32-byte savegame hash at the version, the
// version (u32), then the snapshot. The buffer is marked filled only when all
// of it fitted. The engine's save version is the given one afterwards.
RCOReference<DataBuffer> storeLogicState(FREngine& engine, unsigned capacity = 1u << 20,
                                         int version = kLogicStateVersion);

enum class LogicRestore {
    Restored,
    NotFilled,     // the buffer holds no complete state
    NewerVersion,  // saved by a later version than the host knows
    HashMismatch,  // the graph's layout differs from the saved one
    Truncated,     // the snapshot ended early; the engine was reset
};
const char* toString(LogicRestore result);

// Restores a stored state into the engine: the version is checked, the
// engine's save version set to it, and the savegame hash of the engine's
// graph at that version compared with the stored one; then
// LogicHostHooks::dropPending runs and the snapshot is loaded (with its
// logic time).
LogicRestore restoreLogicState(FREngine& engine, const RCOReference<DataBuffer>& buffer);

// The ball manager's start of a game of the given number of players, once it
// has set up the players and their balls: Start() on every node of type
// "StartSignal" or of a type derived from it, in the order of the engine's
// type manager, then the first player's snapshot (as storeLogicState makes
// it), stored with the engine's hot-seat flag set when there are several
// players; the flag keeps that value, as the ball manager leaves it. The
// ball manager copies the snapshot to the other players.
RCOReference<DataBuffer> startGame(TestLogicEngine& engine, int players);

} // namespace zztest

namespace zztest {

// Sets a property of a node from its text form (as a logic file would);
// false for a name the node lacks.
bool setLogicProperty(FRTarget* node, const char* property, const char* text);

} // namespace zztest
