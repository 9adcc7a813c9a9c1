// Nodes that follow balls on a table host: attaching and detaching by
// position and orientation, re-smoothing, the reset to the node's initial
// matrix and a stored state; the matrix property's text and binary forms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNCamera.h"
#include "Physics/ball.h"
#include "game_flow.h"
#include "hosttest.h"
#include "play_table.h"
#include "scene/space.h"
#include "support/logcapture.h"
#include "support/table/hosttable.h"

namespace {

// Two balls and a node "follower" at (0.1, 0.05, 0.2); the tracker "bt"
// moves it with smoothing 0.5 (position) and 0.25 (orientation).
struct TrackTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    BallTracking* bt = nullptr;

    explicit TrackTable(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> lines = {
            "b0 = Ball('B0')", "b0.index = 0", "b0.Geometry = 'ball.qvm'", "b1 = Ball('B1')", "b1.index = 1",
            "b1.Geometry = 'ball.qvm'", "bt = BallTracking('Tracker')", "bt.dummy = 'follower'",
            "bt.smooth_position = 0.5", "bt.smooth_orientation = 0.25"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        hosttest::writeBallTableModels(folder, "node follower at 0.1 0.05 0.2\n");
        host = zztest::makeHost(folder);
        bt = static_cast<BallTracking*>(host->FindObjectByShortID(Qv::PureString("bt")));
        ball(0).m_position = Qv::Point3_float(0.0f, 0.0135f, 0.0f);
        ball(1).m_position = Qv::Point3_float(-0.1f, 0.0135f, 0.3f);
    }
    ~TrackTable() { host->Shutdown(); }

    Physics::Ball& ball(int i)
    {
        return *static_cast<FRBall*>(host->FindObjectByShortID(Qv::PureString(i ? "b1" : "b0")))->physicsBall;
    }
    Qv::Fp::Transformable& follower() { return *host->FindTransformable(Qv::PureString("follower")); }
    template<class T>
    void slot(const char* name, T value)
    {
        const int index = bt->FindSlot(Qv::PureString(name));
        ASSERT_GE(index, 0) << name;
        bt->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(bt, &value);
    }
    void slot(const char* name) { slot(name, Qv::s64(0)); }
    std::string attachments() { return zztest::ballAttachments(*host); }
    // "position mode / orientation mode" of the object's properties.
    std::string state()
    {
        auto text = [](Qv::s64 v) { return v == BallTracking::kNone ? std::string("none") : std::to_string(v); };
        return text(bt->AttachedBallPosition) + ":" + text(bt->PositionAttachMode) + " / " +
               text(bt->AttachedBallOrientation) + ":" + text(bt->OrientationAttachMode);
    }
};

TEST(BallTracking, AttachingAndDetachingByPositionAndOrientation)
{
    TrackTable t;
    EXPECT_EQ(t.state(), "none:none / none:none");
    t.slot("attachPositionToBall", Qv::s64(0));
    t.slot("attachOrientationToBall_lookAt", Qv::s64(0));
    EXPECT_EQ(t.attachments(), "follower 0 0 0.5, follower 0 2 0.25");
    EXPECT_EQ(t.state(), "0:1 / 0:1");
    // Both follow ball 0: detaching one removes both from the scene (it
    // detaches by node and ball), while the other's properties still name
    // the ball.
    t.slot("detach_orientation");
    EXPECT_EQ(t.attachments(), "");
    EXPECT_EQ(t.state(), "0:1 / -1:-1");
    t.slot("detach_orientation");
    EXPECT_EQ(t.state(), "0:1 / -1:-1");

    // The object's modes against the scene's: look-at 1/2, horizontal 2/3,
    // velocity 3/1; another ball detaches the previous one first.
    t.slot("attachOrientationToBall_horizontalLookAt", Qv::s64(1));
    EXPECT_EQ(t.attachments(), "follower 1 3 0.25");
    EXPECT_EQ(t.state(), "0:1 / 1:2");
    t.slot("attachOrientationToBall_velocity", Qv::s64(0));
    EXPECT_EQ(t.attachments(), "follower 0 1 0.25");
    EXPECT_EQ(t.state(), "0:1 / 0:3");
    t.slot("detach_all");
    EXPECT_EQ(t.attachments(), "");
    EXPECT_EQ(t.state(), "-1:-1 / -1:-1");
}

TEST(BallTracking, ReattachingTheSameBall)
{
    for (bool avoid : {true, false}) {
        TrackTable t({avoid ? "bt.avoid_reattach = True" : "bt.avoid_reattach = False"});
        t.slot("attachPositionToBall", Qv::s64(0));
        t.slot("attachOrientationToBall_velocity", Qv::s64(0));
        // Avoided: nothing happens. Not avoided: detached (the orientation's
        // attachment to the same ball goes too) and attached again.
        t.slot("attachPositionToBall", Qv::s64(0));
        EXPECT_EQ(t.attachments(), avoid ? "follower 0 0 0.5, follower 0 1 0.25" : "follower 0 0 0.5") << avoid;
        EXPECT_EQ(t.state(), "0:1 / 0:3") << avoid;
    }
}

TEST(BallTracking, NewSmoothingReachesOnlyLiveAttachments)
{
    zztest::LogCapture capture(log_wyn);
    TrackTable t;
    // Without an attachment only the value changes.
    t.slot("setSmoothPosition", 0.75f);
    EXPECT_EQ(t.bt->smooth_position, 0.75f);
    EXPECT_EQ(t.attachments(), "");
    EXPECT_EQ(t.state(), "none:none / none:none");

    t.slot("attachPositionToBall", Qv::s64(1));
    t.slot("attachOrientationToBall_lookAt", Qv::s64(0));
    t.slot("setSmoothPosition", 0.5f);
    t.slot("setSmoothOrientation", 0.125f);
    EXPECT_EQ(t.attachments(), "follower 1 0 0.5, follower 0 2 0.125");
    EXPECT_EQ(t.state(), "1:1 / 0:1");

    // A mode the logic file set outside 1-3: nothing is attached again.
    t.bt->OrientationAttachMode = 7;
    t.slot("setSmoothOrientation", 0.5f);
    EXPECT_EQ(t.attachments(), "follower 1 0 0.5");
    EXPECT_EQ(t.state(), "1:1 / -1:-1");
    EXPECT_EQ(capture.countContaining("orientation mode"), 1);
}

TEST(BallTracking, ResetPutsTheNodeBackAndTheSmoothingAsInitialised)
{
    TrackTable t;
    const Qv::Matrix_float initial = t.follower().getMatrix();
    EXPECT_TRUE(t.bt->Matrix == initial);
    EXPECT_FLOAT_EQ(initial.m[12], 0.1f);
    t.slot("setSmoothPosition", 0.0f);
    t.slot("setSmoothOrientation", 0.0f);
    t.slot("attachPositionToBall", Qv::s64(1));
    t.slot("attachOrientationToBall_lookAt", Qv::s64(0));
    for (int i = 0; i < 5; ++i)
        t.host->Process(1.0f / 60.0f);
    EXPECT_FALSE(t.follower().getMatrix() == initial);

    t.host->Reset();
    EXPECT_EQ(t.attachments(), "");
    EXPECT_EQ(t.state(), "-1:-1 / -1:-1");
    EXPECT_EQ(t.bt->smooth_position, 0.5f);
    EXPECT_EQ(t.bt->smooth_orientation, 0.25f);
    EXPECT_TRUE(t.follower().getMatrix() == initial);
}

TEST(BallTracking, AStoredStateRecreatesItsAttachments)
{
    TrackTable t;
    t.slot("attachPositionToBall", Qv::s64(1));
    t.slot("attachOrientationToBall_horizontalLookAt", Qv::s64(0));
    t.slot("setSmoothPosition", 0.625f);
    RCOReference<DataBuffer> buffer(new DataBuffer(1 << 16));
    {
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    t.slot("detach_all");
    t.slot("setSmoothPosition", 0.0f);
    t.slot("attachPositionToBall", Qv::s64(0));
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    EXPECT_EQ(t.attachments(), "follower 1 0 0.625, follower 0 3 0.25");
    EXPECT_EQ(t.state(), "1:1 / 0:2");
}

TEST(BallTracking, ANodeTheModelLacksIsLeftAlone)
{
    zztest::LogCapture capture(log_wyn);
    TrackTable t({"bt2 = BallTracking('Lost')", "bt2.dummy = 'nowhere'"});
    auto* lost = static_cast<BallTracking*>(t.host->FindObjectByShortID(Qv::PureString("bt2")));
    EXPECT_TRUE(lost->Matrix == Qv::Matrix_float::identity);
    EXPECT_GE(capture.countContaining("nowhere"), 1);
    t.host->Reset();
    EXPECT_TRUE(lost->Matrix == Qv::Matrix_float::identity);
}

TEST(MatrixProperty, TextAndBinaryForms)
{
    FRMatrixPVP pvp;
    EXPECT_TRUE(pvp.GetDefault() == Qv::Matrix_float::identity);
    EXPECT_TRUE(std::isnan(pvp.GetInvalid().m[0]));
    auto text = [&](const Qv::Matrix_float& m) {
        const FRStr s = pvp.ToString(nullptr, m);
        return std::string(s.GetText(), s.GetLength());
    };
    Qv::Matrix_float m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i) * 0.5f - 1.0f;
    const std::string written = text(m);
    EXPECT_EQ(written.substr(0, 2), "{{");
    const Qv::Matrix_float parsed = pvp.ParseValue(nullptr, Qv::PureString(written.c_str()));
    EXPECT_EQ(pvp.Compare(parsed, m), 0) << written;

    // The identity as a logic file gives it equals the default, so a stored
    // state leaves it out.
    const Qv::Matrix_float identity =
        pvp.ParseValue(nullptr, Qv::PureString("{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}"));
    EXPECT_EQ(pvp.Compare(identity, pvp.GetDefault()), 0);
    // At most 16 numbers; the rest is ignored. Fewer leave zeros.
    const Qv::Matrix_float more = pvp.ParseValue(
        nullptr, Qv::PureString("{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18}}"));
    EXPECT_EQ(more.m[15], 16.0f);
    const Qv::Matrix_float fewer = pvp.ParseValue(nullptr, Qv::PureString("{{2, 3}}"));
    EXPECT_EQ(fewer.m[1], 3.0f);
    EXPECT_EQ(fewer.m[2], 0.0f);
    EXPECT_TRUE(std::isnan(pvp.ParseValue(nullptr, Qv::PureString()).m[0]));
    // The first unequal element decides.
    Qv::Matrix_float later = m;
    later.m[3] += 1.0f;
    later.m[9] -= 5.0f;
    EXPECT_LT(pvp.Compare(m, later), 0);
    EXPECT_GT(pvp.Compare(later, m), 0);

    // 64 native bytes; a short buffer takes the elements that fit and the
    // missing ones read 0.
    RCOReference<DataBuffer> buffer(new DataBuffer(64));
    DataBufferIOHandler out(buffer);
    pvp.SaveValue(out, m, 44);
    EXPECT_EQ(out.GetPosition(), 64u);
    DataBufferIOHandler in(buffer);
    Qv::Matrix_float back = pvp.LoadValue(nullptr, in, 44);
    EXPECT_EQ(pvp.Compare(back, m), 0);
    RCOReference<DataBuffer> shortBuffer(new DataBuffer(10));
    DataBufferIOHandler shortOut(shortBuffer);
    pvp.SaveValue(shortOut, m, 44);
    EXPECT_EQ(shortOut.GetPosition(), 8u);
    DataBufferIOHandler shortIn(shortBuffer);
    back = pvp.LoadValue(nullptr, shortIn, 44);
    EXPECT_EQ(back.m[1], m.m[1]);
    EXPECT_EQ(back.m[2], 0.0f);
    EXPECT_EQ(back.m[15], 0.0f);
}

} // namespace
