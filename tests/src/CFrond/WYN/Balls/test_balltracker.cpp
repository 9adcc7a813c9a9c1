// The ball tracker: the planar delta-encoded record, segments and their end
// reasons, the worker's events, and a recording of the sample table read
// back through the server's decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "CFrond/WYN/Balls/BallTracker.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/flipper.h"
#include "Physics/rigidbody.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/matrix.h"
#include "src/CFrond/WYN/Host/hosttest.h"
#include "support/table/balltracking.h"
#include "support/telemetryevents.h"
#include "table_flow.h"

namespace {

using PlatformLib::GameServerTelemetry;

// Goes through an unsigned byte, so values from 0x80 up compare as 128 to 255 and not as negative
// numbers.
std::vector<int> WrittenBytes(const PlatformLib::WriteBuffer& buffer, int from, int count)
{
    std::vector<int> out;
    for (int i = from; i < from + count; ++i)
        out.push_back(int(Qv::u8(buffer.GetData()[i])));
    return out;
}

std::string Text(const Qv::String& text)
{
    return std::string(text.chars(), size_t(text.length()));
}

// The events the tracker sent, oldest first (after its worker is done).
std::vector<GameServerTelemetry::RecordedEvent> TrackingEvents()
{
    // Filtered by event id, since other parts of the table may record events in the same list.
    // Call WaitUntilSent first or destroy the tracker, or its worker may not be done.
    std::vector<GameServerTelemetry::RecordedEvent> out;
    for (const GameServerTelemetry::RecordedEvent& event : GameServerTelemetry::Get()->GetRecordedEvents())
        if (event.typeId == BallTracker::kEventId)
            out.push_back(event);
    return out;
}

// Notes the redirector that turned the followed ball in the frame.
class RedirectNotingTracker : public BallTracker {
public:
    using BallTracker::BallTracker;
    void OnPorszivoActivated(int redirector, int ball) override
    {
        // Redirects of other balls are passed on but not noted, because the record describes the
        // followed ball alone.
        if (ball == GetTrackedBall())
            noted = redirector;
        BallTracker::OnPorszivoActivated(redirector, ball);
    }
    // -1 means no redirect in this frame. Stored in the frame's byte it becomes 255, the same
    // value the hand-built frames use.
    int noted = -1;
};

} // namespace

TEST(BallTracker, PositionStepsAreWrittenAsBytesOrEscapePairs)
{
    struct Case {
        const char* what;
        std::vector<float> x;
        std::vector<int> bytes;
    };
    // The first position is written whole, high byte first: 0.01 is code 100, so 00 64. The
    // following ones are steps: 0.22 is code 2200, a step of 2100 = 8 x 256 + 52, written as 0x78
    // + 8 and 52. A step of 119, from -89 to 30, still fits one byte, 0x77.
    const Case cases[] = {
        {"first code, then +2100 and -150", {0.01f, 0.22f, 0.205f}, {0x00, 0x64, 0x80, 0x34, 0x88, 0x96}},
        {"small steps of one byte", {-0.001f, -0.00891f, 0.0030f}, {0xFF, 0xF6, 0xB1, 0x77}},
        // 5000 moves by 15 x 256 + 136 = 3976; the next step makes up the
        // remaining 1024 (h = 4).
        {"a step beyond the pair", {-0.25f, 0.25f, 0.25f}, {0xF6, 0x3C, 0x87, 0x88, 0x7C, 0x00}},
        {"codes saturate at 6400", {0.7f, 0.9f, -2.0f}, {0x19, 0x00, 0x00, 0x79, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<BallTrackingFrame> frames;
        for (float x : c.x)
            frames.push_back({x, 0.0f, 0.0f, 0, 0, 0, 255});
        PlatformLib::RCOReference<PlatformLib::WriteBuffer> out(new PlatformLib::WriteBuffer(64));
        WriteBallTrackingRecord(*out, frames.data(), int(frames.size()));
        // The record is planar, so it opens with the x values of all frames. Comparing just these
        // first bytes leaves the other fields out of the case.
        EXPECT_EQ(WrittenBytes(*out, 0, int(c.bytes.size())), c.bytes) << c.what;
    }
    // 0.00005 is half a code, and halves round away from zero on both sides.
    EXPECT_EQ(BallTrackingPositionCode(0.00005f), 1);
    EXPECT_EQ(BallTrackingPositionCode(-0.00005f), -1);
    // Far beyond what an integer can hold, so the limit has to apply before the conversion.
    EXPECT_EQ(BallTrackingPositionCode(1e30f), 6400);
}

TEST(BallTracker, EverySegmentEndSendsOneEventEvenWithoutFrames)
{
    zztest::RecordTelemetryEvents();
    {
        BallTracker tracker(0);
        // A length of 0 is raised to 1 and, at the end of the test, 5000 is lowered to 1600: the
        // segment length is kept within these bounds.
        EXPECT_EQ(tracker.GetSegmentLength(), 1);
        // No table: no ball is followed and no frame is taken.
        tracker.Initialize(nullptr);
        tracker.Process();
        EXPECT_EQ(tracker.GetFrameCount(), 0);
        // Two segments ending in the same frame.
        tracker.OnActiveBallChanged(1);
        tracker.OnMultiballStarted();
        EXPECT_EQ(tracker.GetTrackedBall(), -1);
        // A ball that is not followed ends nothing.
        tracker.OnBallout(3);
        tracker.OnBallTeleported(3);
        // The events are sent by a worker, so the list must not be read before it has caught up.
        tracker.WaitUntilSent();
        const auto events = TrackingEvents();
        ASSERT_EQ(events.size(), 2u);
        const char* reasons[] = {"NewBall", "Multiball"};
        for (size_t i = 0; i < 2; ++i) {
            const auto& p = events[i].parameters;
            EXPECT_EQ(Text(events[i].typeName), "BT_BallTracking");
            EXPECT_EQ(Text(events[i].category), "balltracking");
            ASSERT_EQ(p.getCount(), 10);
            // Pins the order and kind of the ten parameters, since they are read by position: 4 is
            // the reason, 5 the frame count and 9 the encoded record.
            const int kinds[] = {0, 0, 0, 0, 4, 0, 0, 1, 4, 4};
            for (int k = 0; k < 10; ++k)
                EXPECT_EQ(int(p[k].GetKind()), kinds[k]) << k;
            EXPECT_EQ(Text(p[4].GetText()), reasons[i]);
            EXPECT_EQ(p[5].GetInt(), 0);
            EXPECT_TRUE(p[8].GetText().isEmpty());
            // The first segment of a tracker began with -1 balls left.
            EXPECT_EQ(p[2].GetInt(), i == 0 ? 1 : 0);
            zztest::DecodedBallTrack decoded;
            std::string error;
            // A segment of no frames still carries a record that is not empty and decodes without
            // error.
            EXPECT_TRUE(zztest::DecodeBallTracking(Text(p[9].GetText()), 0, decoded, error)) << error;
            EXPECT_GT(p[9].GetText().length(), 0);
        }
        // Starts a fresh recording, so the two events counted after the block are those of the
        // game end alone.
        zztest::RecordTelemetryEvents();
        // Handed over just before the end: still sent, once.
        tracker.OnGameEnd();
        tracker.OnGameEnd();
    }
    // No wait is needed here: leaving the block destroyed the tracker, and that has to finish the
    // sending first.
    const auto events = TrackingEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Text(events[1].parameters[4].GetText()), "Exit");
    BallTracker longest(5000);
    EXPECT_EQ(longest.GetSegmentLength(), 1600);
}

// Plays 1000 frames, keeps its own copy of every frame, and then checks that the decoded segments,
// laid end to end, give the same frames.
TEST(BallTracker, TheSampleTablesSegmentsReadBackAsPlayed)
{
    hosttest::SampleTableHost sample;
    FRTable& host = *sample.host;
    host.PostInitialize();
    // The table's telemetry id (1000) is listed; segments of 200 frames.
    auto& listed = PlatformLib::GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2();
    auto& length = PlatformLib::GameServerTelemetryParameters::ParameterBT_BallTrackinLength();
    listed.SetLocalValue(Qv::String("1000"));
    length.SetLocalValue(200);
    // Asked while the id is still listed; the parameters are put back a few lines further down.
    ASSERT_TRUE(IsBallTrackerEnabled(1000));
    host.SetBallTracker(new RedirectNotingTracker(int(length.Get())));
    // These parameters are shared by the whole process, so the defaults are restored at once to
    // keep later tests unaffected. The tracker has taken its length in the constructor.
    listed.SetLocalValue(listed.GetDefault());
    length.SetLocalValue(length.GetDefault());
    auto* tracker = static_cast<RedirectNotingTracker*>(host.ballTracker);
    const Arm* left = tracker->GetLeftFlipper();
    const Arm* right = tracker->GetRightFlipper();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right);
    // Guards against swapped arms, which would exchange contact bits 1 and 2 and the two
    // percentages.
    EXPECT_LT(left->m_matrix.m[9], right->m_matrix.m[9]);
    zztest::RecordTelemetryEvents();

    Physics::Ball& ball = *host.GetBall(0)->physicsBall;
    bool on = true;
    ASSERT_TRUE(hosttest::callSlot(host, "ball0", "physics", &on));
    ball.m_position = {0.238f, 0.0135f, 0.47f};
    auto* launcher = host.GetSingleton<PlungerLauncher>("LauncherBase");
    ASSERT_NE(launcher, nullptr);
    const auto touches = [&ball](const Arm* arm) {
        for (const Physics::Contact& contact : arm->m_contacts)
            if (contact.ball == &ball)
                return true;
        return false;
    };
    // Cuts the fraction off, so 49.9 gives 49. The decoded percentages are compared exactly, so
    // this must convert as the tracker does.
    const auto percent = [](const Arm* arm) {
        return Qv::u8(unsigned(100.0f * arm->m_angle / arm->m_maximumAngle));
    };
    std::vector<BallTrackingFrame> played;
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 1000; ++frame) {
        if (frame == 10)
            launcher->EmitAutoLaunchNeed();
        if (frame >= 10)
            launcher->Process(dt);
        if (frame == 450) {
            // An identity matrix with the position in m[12] to m[14]: the ball jumps in the middle
            // of play, which no single physics step would do.
            Qv::Matrix_float m = Qv::Matrix_float::identity;
            m.m[12] = 0.05f;
            m.m[13] = 0.0135f;
            m.m[14] = 0.1f;
            host.GetBall(0)->SetMatrix(m);
        }
        if (frame == 800) {
            // The slot reads its argument through a pointer, so the variable must have the type
            // the slot expects.
            Qv::s64 index = 0;
            ASSERT_TRUE(hosttest::callSlot(host, "ballManager", "ballout", &index));
        }
        host.Process(dt);
        // Taken after Process, so that it holds the state at the end of the frame, the one the
        // tracker records.
        played.push_back({ball.m_position.x, ball.m_position.y, ball.m_position.z,
                          Qv::u8((touches(left) ? 1 : 0) | (touches(right) ? 2 : 0)), percent(left), percent(right),
                          Qv::u8(tracker->noted)});
        // Reset after each frame, or one redirect would be repeated in all later frames.
        tracker->noted = -1;
    }
    tracker->WaitUntilSent();
    const auto events = TrackingEvents();
    std::vector<std::string> reasons;
    // Runs on across the segments and is not reset, so a frame lost or sent twice at a boundary
    // shifts all later comparisons.
    size_t at = 0;
    for (const auto& event : events) {
        const auto& p = event.parameters;
        // The decoder is given the frame count from the event's own parameter.
        const int frames = int(p[5].GetInt());
        reasons.push_back(Text(p[4].GetText()));
        zztest::DecodedBallTrack decoded;
        std::string error;
        ASSERT_TRUE(zztest::DecodeBallTracking(Text(p[9].GetText()), frames, decoded, error)) << error;
        ASSERT_LE(at + size_t(frames), played.size());
        for (int i = 0; i < frames; ++i, ++at) {
            const BallTrackingFrame& f = played[at];
            // Codes are ten-thousandths, so 1e-4 allows one code of difference. Codes stop at
            // 6400, so this holds while the ball stays within 0.64 of the origin on each axis.
            ASSERT_NEAR(decoded.x[i] / 10000.0, f.x, 1e-4) << "frame " << at;
            ASSERT_NEAR(decoded.y[i] / 10000.0, f.y, 1e-4) << "frame " << at;
            ASSERT_NEAR(decoded.z[i] / 10000.0, f.z, 1e-4) << "frame " << at;
            ASSERT_EQ(decoded.contact[i], f.contact) << "frame " << at;
            ASSERT_EQ(decoded.left[i], f.leftPercent) << "frame " << at;
            ASSERT_EQ(decoded.right[i], f.rightPercent) << "frame " << at;
            ASSERT_EQ(decoded.redirector[i], f.redirector) << "frame " << at;
        }
    }
    // Everything up to the open segment was sent, in order.
    EXPECT_EQ(at + size_t(tracker->GetFrameCount()), played.size());
    // Asks that each reason occurs at least once, without fixing how often or in what order.
    for (const char* reason : {"Length", "BPC", "Ballout"})
        EXPECT_NE(std::find(reasons.begin(), reasons.end(), reason), reasons.end()) << reason;
}
