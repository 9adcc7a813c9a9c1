// A collider interface's choice of one contact per ball from a frame's list:
// 500 contacts of 8 balls (each ball's speeds rising and falling over the
// list), the chosen contacts passed on to a ball-index converter. Counts the
// heap allocations per call (there should be none).
#include <benchmark/benchmark.h>

#include "CFrond/WYN/Collider.h"
#include "Physics/collider.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"
#include "tests/support/allocationcount.h"

namespace {

using Qv::Point3_float;

void BM_ColliderContacted(benchmark::State& state)
{
    constexpr int kBalls = 8;
    constexpr int kContacts = 500;
    zztest::TestTableHost host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < kBalls; ++i)
        host.addBall(Point3_float(0.5f + 0.05f * float(i), 0.0135f, 0.5f));
    host.addMeshNode("post", MeshTool::makeBox({-0.02f, 0.0f, -0.02f}, {0.02f, 0.05f, 0.02f}, 2),
                     Qv::Matrix_float::identity);
    if (!host.loadLogic({
            "c = Collider('Collider')",
            "c.geometry = 'post'",
            "A = ResourceOwner('A')",
            "ia = ColliderInterface('ia')",
            "ia.Owner = A",
            "ia.Resource = c",
            "idx = Contact2BallIdx('Idx')",
            "ia.connect('contact', idx, 'contact')",
        })) {
        state.SkipWithError("the logic does not load");
        return;
    }
    zztest::call(host, "A", "activate");
    zztest::call(host, "ia", "setOn");
    auto* iface = static_cast<ColliderInterface*>(host.node("ia"));
    Collider* body = static_cast<FRCollider*>(host.node("c"))->GetBody();
    if (!body) {
        state.SkipWithError("the collider has no body");
        return;
    }
    for (int i = 0; i < kContacts; ++i) {
        Physics::Contact contact;
        contact.ball = &host.ball(i % kBalls);
        contact.body = body;
        contact.approachSpeed = float((i * 37) % 101) / 100.0f;
        contact.distanceSquared = 0.0135f * 0.0135f;
        body->m_contacts.add(contact);
    }
    iface->Contacted();
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        iface->Contacted();
    zztest::countAllocations = false;
    state.counters["allocs_per_call"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColliderContacted);

} // namespace
