#pragma once
// The ball tracker: records the path of the ball the player follows, with
// the two main flippers, in segments that end at ball and game events, and
// sends each segment to the game server as one telemetry event carrying a
// planar, delta-encoded and zlib-compressed record.
//
// The frame loop only appends 16-byte frames into capacity reserved up front;
// encoding, compression and sending run on the tracker's worker thread.
// Finished segments wait in a queue until the worker takes them, so none is
// lost when two end close together; what the event needs of the table (its
// id, the ball count, the game-start stamp) is copied into the segment when
// it is handed over, so the worker reads nothing of the main thread.
#include "Process/PlatformLib/ThreadEvent.h"
#include "base/dynamicarray.h"
#include "base/mutex.h"
#include "base/qvtypes.h"
#include "base/thread.h"

class Arm;
class FRTable;
namespace Physics {
class Ball;
}
namespace PlatformLib {
class WriteBuffer;
}

// The hooks the host, the balls, the redirectors, the ball manager and the
// camera manager call. A ball is an index into the host's ball list.
class BallTrackerInterface {
public:
    virtual ~BallTrackerInterface() = default;
    virtual void Initialize(FRTable* host) = 0;
    virtual void Process() = 0;
    virtual void OnPorszivoActivated(int redirector, int ball) = 0;
    virtual void OnActiveBallChanged(int ball) = 0;
    virtual void OnBallTeleported(int ball) = 0;
    virtual void OnMultiballStarted() = 0;
    virtual void OnMultiballFinished(int ball) = 0;
    virtual void OnBallout(int ball) = 0;
    virtual void OnGameEnd() = 0;
};

// The host's tracker while tracking is off: it does nothing.
class DummyBallTracker : public BallTrackerInterface {
public:
    void Initialize(FRTable*) override {}
    void Process() override {}
    void OnPorszivoActivated(int, int) override {}
    void OnActiveBallChanged(int) override {}
    void OnBallTeleported(int) override {}
    void OnMultiballStarted() override {}
    void OnMultiballFinished(int) override {}
    void OnBallout(int) override {}
    void OnGameEnd() override {}
};

enum eBallTrackingEndReason {
    BallTrackingEnd_Ballout = 0,
    BallTrackingEnd_Multiball = 1,
    BallTrackingEnd_NewBall = 2,
    BallTrackingEnd_BPC = 3,
    BallTrackingEnd_Length = 4,
    BallTrackingEnd_Exit = 5,
    BallTrackingEnd_Count
};

// "Ballout", "Multiball", "NewBall", "BPC", "Length", "Exit".
extern const char* const TrackingEndReasonName[BallTrackingEnd_Count];

// One frame: the followed ball's position, then the flipper contact code
// (bit 0 left, bit 1 right), the two flippers' positions in percent and the
// redirector index (255 none).
struct BallTrackingFrame {
    float x, y, z;
    Qv::u8 contact;
    Qv::u8 leftPercent;
    Qv::u8 rightPercent;
    Qv::u8 redirector;
};
static_assert(sizeof(BallTrackingFrame) == 16, "a frame takes 16 bytes");

// One segment.
struct BallTrackingRecord {
    // The ball manager's balls left when the segment began; -1 in a
    // tracker's first segment.
    Qv::s32 ballsLeftAtStart = -1;
    Qv::s64 score = 0;
    Qv::s64 startTime = 0;
    double duration = 0.0;
    eBallTrackingEndReason endReason = BallTrackingEnd_NewBall;
    Qv::DynamicArray<BallTrackingFrame> frames;
    // Copied at the hand-over: the table id, the ball manager's ball count
    // and the time stamp of the latest game start.
    Qv::s64 tableId = 0;
    Qv::s64 ballCount = 0;
    Qv::s64 gameStartStamp = 0;
};

// The uncompressed record of a segment: the x, y and z position streams,
// then the contact, left, right and redirector byte streams. A position
// stream starts with the first code as a big-endian 16-bit value; each
// later code is a one-byte step within +-119, or an escape pair
// (sign x (120 + h), |step| mod 256) with h = min(|step| / 256, 15).
void WriteBallTrackingRecord(PlatformLib::WriteBuffer& out, const BallTrackingFrame* frames, int count);
// A coordinate as a position code: x 10000, rounded half away from zero,
// clamped to -6400..6400.
int BallTrackingPositionCode(float coordinate);

class BallTracker : public BallTrackerInterface {
public:
    enum { kEventId = 1759, kMinLength = 1, kMaxLength = 1600, kScratchSize = 16384 };

    // Frames per segment, limited to 1..1600 so that even an incompressible
    // record fits the event. Starts the worker.
    explicit BallTracker(int segmentLength);
    // Stops the worker after it has sent every segment handed over; the open
    // segment is dropped.
    ~BallTracker() override;
    BallTracker(const BallTracker&) = delete;
    BallTracker& operator=(const BallTracker&) = delete;

    void Initialize(FRTable* host) override;
    void Process() override;
    void OnPorszivoActivated(int redirector, int ball) override;
    void OnActiveBallChanged(int ball) override;
    void OnBallTeleported(int ball) override;
    void OnMultiballStarted() override;
    void OnMultiballFinished(int ball) override;
    void OnBallout(int ball) override;
    void OnGameEnd() override;

    int GetSegmentLength() const { return m_SegmentLength; }
    int GetTrackedBall() const { return trackedBall; }
    const Arm* GetLeftFlipper() const { return leftFlipperBody; }
    const Arm* GetRightFlipper() const { return rightFlipperBody; }
    // Frames in the open segment.
    int GetFrameCount() const { return frontRecord->frames.getCount(); }
    // Blocks until the worker has sent every segment handed over so far
    // (returns at once when it could not start).
    void WaitUntilSent();

protected:
    // The worker's loop.
    virtual void ThreadWork();

private:
    static void BallTrackerThreadFunc(void* tracker);
    // Ends the open segment with the reason and hands it to the worker.
    void Swap(eBallTrackingEndReason reason);
    void Follow(int ball);
    // Encodes, compresses and sends one segment (worker thread).
    void CompressBackBuffer(BallTrackingRecord& record, PlatformLib::WriteBuffer& raw);
    BallTrackingRecord* NewRecord();

    Qv::Thread workerThread;
    bool m_WorkerStarted = false;
    volatile bool stopWorker = false;
    Arm* leftFlipperBody = nullptr;
    Arm* rightFlipperBody = nullptr;
    Qv::s32 trackedBall = -1;
    Qv::s32 eventIndex = -1;
    Qv::s64 lastTotalScore = 0;
    Physics::Ball* trackedBody = nullptr;
    FRTable* m_Host = nullptr;
    int m_SegmentLength;
    BallTrackingRecord* frontRecord = nullptr;
    // Under lock: segments waiting for the worker, oldest first, and spare
    // records to fill next.
    Qv::DynamicArray<BallTrackingRecord*> m_Waiting;
    Qv::DynamicArray<BallTrackingRecord*> m_Spare;
    // Segments the worker is working on (under lock).
    int m_Busy = 0;
    Qv::Mutex lock;
    PlatformLib::ThreadEvent wakeWorker;
    Qv::SimpleSyncEvent m_Sent;
};
