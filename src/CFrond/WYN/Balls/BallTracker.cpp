/*
 * Records the followed ball frame by frame and sends each finished stretch as a compressed
 * telemetry event. Process appends a frame to frontRecord; a full segment or a game event calls
 * Swap, which closes that record, queues it for the worker thread and opens another. The worker
 * encodes, compresses and sends the record, then returns it to the spare list. The lock guards the
 * waiting and spare lists, m_Busy and stopWorker, while frontRecord belongs to the frame loop
 * alone. Initialize must run first to set the host and the flippers.
 */
#include "BallTracker.h"

#include <cmath>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/flipper.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/Utils.h"
#include "Process/PlatformLib/ZLibStream.h"
#include "base/bigtime.h"
#include "base/format.h"
#include "base/log.h"
#include "table_info.h"

// Indexed by a record's endReason when the event is sent, so the order must match the values of
// eBallTrackingEndReason.
const char* const TrackingEndReasonName[BallTrackingEnd_Count] = {"Ballout", "Multiball", "NewBall",
                                                                   "BPC",     "Length",    "Exit"};

namespace {

// The two main flippers are the ones nearest these points (table units).
constexpr float kLeftFlipperPoint[3] = {-0.08f, 0.0f, 0.45f};
constexpr float kRightFlipperPoint[3] = {0.08f, 0.0f, 0.45f};
constexpr int kMaxArmsExamined = 100;
// Position codes are coordinates times 10000, so this limit stands for 0.64 table units either
// way.
constexpr int kPositionLimit = 6400;
// Bytes of magnitude 120 and above begin a two-byte step, so a one-byte step has to stop at 119.
constexpr int kSmallStep = 119;

float DistanceSquared(const Arm& arm, const float* point)
{
    // Entries 9 to 11 of the matrix serve as the arm's position. The squared distance is enough
    // because the results are only compared with each other.
    const float dx = arm.m_matrix.m[9] - point[0];
    const float dy = arm.m_matrix.m[10] - point[1];
    const float dz = arm.m_matrix.m[11] - point[2];
    return dx * dx + dy * dy + dz * dz;
}

bool Touches(const Arm* arm, const Physics::Ball* ball)
{
    if (!arm)
        return false;
    for (const Physics::Contact& contact : arm->m_contacts)
        if (contact.ball == ball)
            return true;
    return false;
}

Qv::u8 Percent(const Arm* arm)
{
    // The negated test also turns away a maximum angle that is zero or not a number, before it is
    // used as a divisor.
    if (!arm || !(arm->m_maximumAngle > 0.0f))
        return 0;
    // An angle of 0.3 out of 0.6 gives 50; the fraction is dropped below, and a negative angle
    // gives 0.
    const float percent = 100.0f * arm->m_angle / arm->m_maximumAngle;
    return percent > 0.0f ? static_cast<Qv::u8>(static_cast<unsigned>(percent)) : 0;
}

void WritePositionStream(PlatformLib::WriteBuffer& out, const BallTrackingFrame* frames, int count, int axis)
{
    int running = 0;
    for (int i = 0; i < count; ++i) {
        const float coordinate = axis == 0 ? frames[i].x : axis == 1 ? frames[i].y : frames[i].z;
        const int code = BallTrackingPositionCode(coordinate);
        if (i == 0) {
            // The first code is written whole in 16 bits, as there is nothing yet to take a step
            // from.
            out.WriteInt16(static_cast<Qv::s16>(code));
            running = code;
            continue;
        }
        const int step = code - running;
        if (step >= -kSmallStep && step <= kSmallStep) {
            out.WriteInt8(static_cast<Qv::s8>(step));
            running = code;
            continue;
        }
        // The escape pair holds at most 15 x 256 + 255; the running value
        // follows what a reader decodes, so a larger step is made up later.
        const int sign = step < 0 ? -1 : 1;
        const int size = step < 0 ? -step : step;
        const int high = size / 256 < 15 ? size / 256 : 15;
        // A step of 300 has high 1 and remainder 44, so the bytes are 121 and 44. A step of 5000
        // is capped at high 15 with remainder 136: running moves by 3976, and the missing 1024
        // goes into the next frame's step.
        out.WriteUInt8(static_cast<Qv::u8>(sign * (120 + high)));
        out.WriteUInt8(static_cast<Qv::u8>(size % 256));
        running += sign * (256 * high + size % 256);
    }
}

void WriteByteStream(PlatformLib::WriteBuffer& out, const BallTrackingFrame* frames, int count, int which)
{
    for (int i = 0; i < count; ++i) {
        const BallTrackingFrame& f = frames[i];
        out.WriteUInt8(which == 0 ? f.contact : which == 1 ? f.leftPercent : which == 2 ? f.rightPercent : f.redirector);
    }
}

} // namespace

int BallTrackingPositionCode(float coordinate)
{
    const float scaled = coordinate * 10000.0f;
    // Only a value that is not a number differs from itself; it is coded as 0.
    if (!(scaled == scaled))
        return 0;
    // The limits are applied before the conversion, because casting a float too large for an int
    // is undefined. A coordinate of 0.45 gives 4500 and 1.2 gives 6400.
    if (scaled >= float(kPositionLimit))
        return kPositionLimit;
    if (scaled <= -float(kPositionLimit))
        return -kPositionLimit;
    // Strictly inside the limits, so the rounded code is too.
    return static_cast<int>(PlatformLib::Round(double(scaled)));
}

void WriteBallTrackingRecord(PlatformLib::WriteBuffer& out, const BallTrackingFrame* frames, int count)
{
    // The record is laid out by stream, not by frame: all x steps, then y, then z, then contacts,
    // left percent, right percent and redirectors. It holds no frame count, so the count has to
    // travel beside it, as it does in the event.
    for (int axis = 0; axis < 3; ++axis)
        WritePositionStream(out, frames, count, axis);
    for (int which = 0; which < 4; ++which)
        WriteByteStream(out, frames, count, which);
}

// ---------------------------------------------------------------------------

BallTracker::BallTracker(int segmentLength)
    : m_SegmentLength(segmentLength < kMinLength ? kMinLength : segmentLength > kMaxLength ? kMaxLength : segmentLength)
{
    if (segmentLength != m_SegmentLength && log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "ball tracking: a segment length of %n frames is out of range; %n are used",
                     Qv::fs32(segmentLength), Qv::fs32(m_SegmentLength));
    // Two records to start with, as the frame loop and the worker each hold one.
    frontRecord = NewRecord();
    m_Spare.add(NewRecord());
    frontRecord->startTime = PlatformLib::GameServerTime::Get()->GetTimeStamp(true);
    PlatformLib::GameServerBT_BallTrackingEvent::GetType();
    // Started last, because the thread may enter ThreadWork before the constructor returns and
    // uses the members set up above.
    m_WorkerStarted = workerThread.create(&BallTracker::BallTrackerThreadFunc, this);
    if (!m_WorkerStarted && log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "ball tracking: the worker thread could not start; nothing is sent");
}

BallTracker::~BallTracker()
{
    {
        // The flag is set under the lock the worker reads it with. The worker looks at it only
        // when nothing is waiting, so queued segments are still sent before join returns. After
        // that the lists can be freed without the lock.
        Qv::MutexLock hold(lock);
        stopWorker = true;
    }
    wakeWorker.Signal();
    workerThread.join();
    // Segments the worker never started (it could not run) are dropped.
    for (BallTrackingRecord* record : m_Waiting)
        delete record;
    for (BallTrackingRecord* record : m_Spare)
        delete record;
    delete frontRecord;
}

BallTrackingRecord* BallTracker::NewRecord()
{
    BallTrackingRecord* record = new BallTrackingRecord();
    record->frames.reserve(m_SegmentLength);
    return record;
}

void BallTracker::BallTrackerThreadFunc(void* tracker)
{
    static_cast<BallTracker*>(tracker)->ThreadWork();
}

void BallTracker::Initialize(FRTable* host)
{
    m_Host = host;
    leftFlipperBody = nullptr;
    rightFlipperBody = nullptr;
    if (host) {
        auto it = host->GetTypeManager().GetIterator(Qv::PureString("Arm"));
        FRTarget* node = nullptr;
        float leftBest = 0.0f;
        float rightBest = 0.0f;
        // The limit counts every arm looked at, including those without a body.
        for (int examined = 0; examined < kMaxArmsExamined && it.GetNext(node); ++examined) {
            Arm* body = static_cast<FRArm*>(node)->GetBody();
            if (!body)
                continue;
            const float left = DistanceSquared(*body, kLeftFlipperPoint);
            const float right = DistanceSquared(*body, kRightFlipperPoint);
            // The first arm with a body takes both sides, and nearer ones then replace it. On a
            // table with a single such arm, left and right are the same arm.
            if (!leftFlipperBody || left < leftBest) {
                leftFlipperBody = body;
                leftBest = left;
            }
            if (!rightFlipperBody || right < rightBest) {
                rightFlipperBody = body;
                rightBest = right;
            }
        }
    }
    Follow(0);
}

void BallTracker::Follow(int ball)
{
    trackedBall = ball;
    // A negative index leaves no body, which makes Process record nothing until another ball is
    // followed.
    trackedBody = ball >= 0 && m_Host ? m_Host->GetRegisteredBall(ball) : nullptr;
}

void BallTracker::Process()
{
    if (!trackedBody)
        return;
    BallTrackingFrame frame;
    frame.x = trackedBody->m_position.x;
    frame.y = trackedBody->m_position.y;
    frame.z = trackedBody->m_position.z;
    // Bit 1 is the left flipper and bit 2 the right, so a ball touching both gives 3.
    frame.contact = static_cast<Qv::u8>((Touches(leftFlipperBody, trackedBody) ? 1 : 0) |
                                        (Touches(rightFlipperBody, trackedBody) ? 2 : 0));
    frame.leftPercent = Percent(leftFlipperBody);
    frame.rightPercent = Percent(rightFlipperBody);
    // With no activation since the last frame, eventIndex is -1 and is stored as 255. It is
    // cleared right after, so one activation marks one frame.
    frame.redirector = static_cast<Qv::u8>(eventIndex);
    eventIndex = -1;
    frontRecord->frames.add(frame);
    // Tested after the add, so a segment closed for its length holds exactly m_SegmentLength
    // frames.
    if (frontRecord->frames.getCount() >= m_SegmentLength)
        Swap(BallTrackingEnd_Length);
}

void BallTracker::Swap(eBallTrackingEndReason reason)
{
    const Qv::s64 now = PlatformLib::GameServerTime::Get()->GetTimeStamp(true);
    const Qv::s64 score = m_Host ? m_Host->GetScore() : 0;
    BallManager* manager = m_Host ? m_Host->ballManager : nullptr;
    BallTrackingRecord* record = frontRecord;
    // Multiplying before the integer division keeps the microseconds: 2.5 seconds become 2500000,
    // then 2.5.
    record->duration = double(((now - record->startTime) * 1000000) / Qv::BigTime::ONE_SECOND) / 1000000.0;
    record->endReason = reason;
    // The record carries only the points made during its segment: a total going from 1000 to 1500
    // stores 500.
    record->score = score - lastTotalScore;
    lastTotalScore = score;
    record->tableId = m_Host && m_Host->tableInfo ? m_Host->tableInfo->PITid : 0;
    record->ballCount = manager ? manager->noBalls : 0;
    record->gameStartStamp = gTimeStampForStartOrRestartGame;
    {
        // All fields are filled in before this point, because once the record is in the waiting
        // list the worker may take it at any time.
        Qv::MutexLock hold(lock);
        m_Waiting.add(record);
        if (m_Spare.getCount() > 0) {
            frontRecord = m_Spare[m_Spare.getCount() - 1];
            m_Spare.removeAt(m_Spare.getCount() - 1);
        } else {
            frontRecord = nullptr;
        }
    }
    wakeWorker.Signal();
    // More segments in flight than the two records: one more, made here.
    if (!frontRecord)
        frontRecord = NewRecord();
    // A spare still holds the frames of its earlier segment. The new start reuses the stamp that
    // ended the last one, so no time is lost between them.
    frontRecord->frames.removeAll();
    frontRecord->score = 0;
    frontRecord->startTime = now;
    frontRecord->ballsLeftAtStart = manager ? manager->BallsLeft : 0;
    frontRecord->duration = 0.0;
    frontRecord->endReason = BallTrackingEnd_NewBall;
    Follow(trackedBall);
}

void BallTracker::OnPorszivoActivated(int redirector, int ball)
{
    if (ball == trackedBall)
        eventIndex = redirector;
}

void BallTracker::OnActiveBallChanged(int ball)
{
    // The swap comes first, so the open segment closes with the old ball's frames before the new
    // ball adds any.
    Swap(BallTrackingEnd_NewBall);
    Follow(ball);
}

void BallTracker::OnBallTeleported(int ball)
{
    if (ball == trackedBall)
        Swap(BallTrackingEnd_BPC);
}

void BallTracker::OnMultiballStarted()
{
    Swap(BallTrackingEnd_Multiball);
    // No ball is followed during multiball; OnMultiballFinished picks up the one that remains.
    Follow(-1);
}

void BallTracker::OnMultiballFinished(int ball)
{
    Follow(ball);
}

void BallTracker::OnBallout(int ball)
{
    if (ball == trackedBall)
        Swap(BallTrackingEnd_Ballout);
}

void BallTracker::OnGameEnd()
{
    Swap(BallTrackingEnd_Exit);
    // Cleared after the swap, which still needs the old total for the last segment's points; the
    // next game counts from 0.
    lastTotalScore = 0;
}

void BallTracker::WaitUntilSent()
{
    while (m_WorkerStarted) {
        {
            // An empty list is not enough, since the worker may have taken a record it has not
            // finished; m_Busy covers that time. Without a worker the loop is never entered, so
            // the call cannot hang.
            Qv::MutexLock hold(lock);
            if (m_Waiting.getCount() == 0 && m_Busy == 0)
                return;
        }
        m_Sent.wait();
    }
}

void BallTracker::ThreadWork()
{
    // The raw record's buffer, made on first use and reused.
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> raw;
    for (;;) {
        BallTrackingRecord* record = nullptr;
        {
            Qv::MutexLock hold(lock);
            if (m_Waiting.getCount() > 0) {
                record = m_Waiting[0];
                m_Waiting.removeAt(0);
                // Raised under the same lock as the removal, so WaitUntilSent never sees an empty
                // list and no busy worker while this record is in hand.
                ++m_Busy;
            } else if (stopWorker) {
                break;
            }
        }
        if (!record) {
            // Waits without the lock, so that Swap and the destructor can get it. The loop then
            // checks the list and the stop flag afresh.
            wakeWorker.Wait();
            continue;
        }
        if (!raw.Get())
            raw = new PlatformLib::WriteBuffer(65536);
        // Runs outside the lock, so the frame loop can swap segments while this one is compressed.
        CompressBackBuffer(*record, *raw);
        {
            Qv::MutexLock hold(lock);
            m_Spare.add(record);
            --m_Busy;
        }
        m_Sent.signal();
    }
    // Lets a caller of WaitUntilSent check once more after the worker has left its loop.
    m_Sent.signal();
}

void BallTracker::CompressBackBuffer(BallTrackingRecord& record, PlatformLib::WriteBuffer& raw)
{
    const int count = record.frames.getCount();
    raw.SetLength(0);
    raw.SetWritePosition(0);
    // The address of the first frame is taken only when there is one; an empty segment passes null
    // with a count of 0.
    WriteBallTrackingRecord(raw, count > 0 ? &record.frames[0] : nullptr, count);
    // The buffer is reused, so its length is set to what was just written before the compressor
    // takes it as input.
    raw.SetLength(raw.GetWritePosition());

    PlatformLib::RCOReference<PlatformLib::ZLibCompressStream> compressor(new PlatformLib::ZLibCompressStream(9));
    compressor->AddInputBuffer(PlatformLib::PPtr<PlatformLib::DataBuffer>(&raw));
    compressor->SetLastInput(true);
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> packed(new PlatformLib::WriteBuffer(kScratchSize));
    // Both tests are needed: a compressed stream that has not finished is dropped below, not sent
    // in part.
    const bool made = compressor->Process(packed, false) && compressor->IsFinished();
    compressor->Close();
    if (!made || packed->GetLength() > kScratchSize) {
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "ball tracking: a segment of %n frames did not fit its event; it is dropped",
                         Qv::fs32(count));
        return;
    }
    const float duration = static_cast<float>(record.duration);
    // The difference of the ball counts says which ball this was: 3 balls with 2 left at the start
    // give 1. A duration that is not finite goes out as 0.
    PlatformLib::GameServerEvent(
        PlatformLib::GameServerBT_BallTrackingEvent::GetType(), record.tableId, record.gameStartStamp, record.ballCount - record.ballsLeftAtStart,
        record.score, TrackingEndReasonName[record.endReason], Qv::s64(count), record.startTime,
        std::isfinite(duration) ? duration : 0.0f, "",
        Qv::PureString(packed->GetData(), packed->GetLength()));
}
