// After its first frame the kickers' logic allocates nothing, however many
// hits and contacts reach their interfaces. Every allocation of this test
// program passes the counting operators of support/countingnew.h; only the
// counted frames of this test are counted.
#include <gtest/gtest.h>

#include "CFrond/WYN/Bumper.h"
#include "Physics/ball.h"
#include "support/allocationcount.h"
#include "support/countingnew.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;

TEST(ElementsAllocation, FramesOfHitsAndContactsAllocateNothing)
{
    zztest::TestTableHost host(13, Vector3_float(0.0f, 0.0f, 0.0f));
    wyntest::addBumperNode(host, "bumper", Point3_float(0.0f, 0.0f, 0.0f));
    wyntest::addSlingFaceNode(host, "face1", Point3_float(0.3f, 0.0f, 0.0f));
    wyntest::addSlingFaceNode(host, "face2", Point3_float(-0.3f, 0.0f, 0.0f));
    host.addNode("ring", Point3_float(0.0f, 0.05f, 0.0f));
    host.addAnimation("ring", wyntest::slideAnimation("ring"));
    host.addBall(Point3_float(0.5f, 0.0135f, 0.5f));
    host.addBall(Point3_float(0.6f, 0.0135f, 0.5f));
    // Two modes with an interface on each kicker; each interface's "hit"
    // switches the other mode's bumper interface off and on again.
    ASSERT_TRUE(host.loadLogic({
        "b = Bumper('Bumper')",
        "b.geometry = 'bumper'",
        "b.processEnabled = True",
        "b.Animation = 'ring'",
        "b.Clipname = 'a'",
        "s = SlingShot('Sling')",
        "s.geometry1 = 'face1'",
        "s.geometry2 = 'face2'",
        "s.processEnabled = True",
        "A = ResourceOwner('A')",
        "B = ResourceOwner('B')",
        "ba = BumperInterface('ba')",
        "ba.Owner = A",
        "ba.Resource = b",
        "bb = BumperInterface('bb')",
        "bb.Owner = B",
        "bb.Resource = b",
        "bb.strength = 0.5",
        "sa = SlingShotInterface('sa')",
        "sa.Owner = A",
        "sa.Resource = s",
        "sb = SlingShotInterface('sb')",
        "sb.Owner = B",
        "sb.Resource = s",
        "sa.connect('hit', bb, 'setOff')",
        "ba.connect('hit', bb, 'setOn')",
    }));
    for (const char* mode : {"A", "B"})
        ASSERT_TRUE(zztest::call(host, mode, "activate"));
    for (const char* iface : {"ba", "bb", "sa", "sb"})
        ASSERT_TRUE(zztest::call(host, iface, "setOn"));
    host.vibrations.reserve(4096);
    // Every 8 frames ball 0 is shot at the bumper and ball 1 at face 1, so
    // that they hit in the next frame; the first frame has hits.
    auto shoot = [&] {
        host.putBall(0, Point3_float(0.035f, 0.0135f, 0.0f), Vector3_float(-1.0f, 0.0f, 0.0f));
        host.putBall(1, Point3_float(0.33f, 0.0135f, 0.0145f), Vector3_float(0.0f, 0.0f, -1.0f));
    };
    host.setScript([&](long long frame) {
        if (frame % 8 == 0)
            shoot();
    });
    shoot();
    host.stepFrame();
    ASSERT_EQ(host.vibrations.size(), 2u);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    const size_t hitsBefore = host.vibrations.size();
    host.step(1000);
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    EXPECT_EQ(allocations, 0);
    // The sling (without a hit clip) reported every shot, the bumper once
    // per ring clip.
    EXPECT_GT(host.vibrations.size() - hitsBefore, 125u);
}

} // namespace
