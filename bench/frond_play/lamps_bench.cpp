// A table's lamps for one frame: 200 lamps driving their materials, 40
// controllers running flashes and running lights by index, radius and
// direction over overlapping groups, and the all-lamps controller holding
// every lamp dark below them. Reports the lamps that selected their
// controller again and the allocations per frame (none expected).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CFrond/WYN/light.h"
#include "render/effectmaterial.h"
#include "scene/space.h"
#include "tests/support/countingnew.h"

namespace {

// Builds a grid of lamps with controllers of different priorities above them and advances
// everything by a fixed time step. The constructor fills, initializes, prioritizes and starts each
// controller in that order, and frame() then runs the controllers before the lamps. BM_LampFrame
// lets the scene settle, then times frame() and reports how far the lamps' selection counts and
// the allocation count moved per frame.
struct LampFrame {
    static constexpr int kLamps = 200;
    static constexpr int kControllers = 40;
    static constexpr float kFrame = 1.0f / 60.0f;

    LampFrame()
    {
        for (int i = 0; i < kLamps; ++i) {
            auto material = std::make_unique<Qv::EffectMaterial>();
            Qv::EffectMaterial::Parameter p;
            p.m_name = Qv::PureString("additiveAmount");
            p.m_type = Qv::EffectMaterial::ParameterFloat;
            material->m_parameters.add(p);
            auto node = std::make_unique<Qv::Fp::Transformable>();
            // Twenty lamps to a row, 0.05 apart; the integer division gives the row. Lamp 47 is in
            // column 7 of row 2, at (0.35, 0.1).
            node->setTranslation(Qv::Tuple3_float(float(i % 20) * 0.05f, float(i / 20) * 0.05f, 0.0f));
            auto lamp = std::make_unique<Light1>();
            lamp->setMaterial(*material);
            lamp->node = node.get();
            lamp->onValue = 1.4f;
            lamp->riseRate = 20.0f;
            lamp->fallRate = 10.0f;
            lamp->autoHide = true;
            // Moving a unique_ptr leaves the object where it is, so the node pointer held by the
            // lamp stays valid while the vectors grow.
            materials.push_back(std::move(material));
            nodes.push_back(std::move(node));
            lamps.push_back(std::move(lamp));
        }
        for (auto& lamp : lamps)
            floor.addLight(*lamp);
        floor.initialize();
        floor.setPriority(1);
        floor.setRunningLight_idx(0, 0, 0, false, 0, true);
        for (int c = 0; c < kControllers; ++c) {
            auto controller = std::make_unique<SimpleLightController>();
            // Groups of 8 lamps, each lamp in two groups.
            for (int k = 0; k < 8; ++k)
                controller->addLight(*lamps[(c * 5 + k) % kLamps]);
            controller->initialize();
            // Priorities cycle through 7, 8 and 9 while the effect cycles through four kinds, so
            // all twelve pairs occur among the 40 controllers. Controller 5, for example, has
            // priority 9 and a radial light.
            controller->setPriority(7 + c % 3);
            switch (c % 4) {
            case 0:
                controller->setRunningLight_idx(0.1f, 0.2f, -1, true, 0.05f, true);
                break;
            case 1:
                controller->setRunningLight_radial(0.1f, 0.1f, -1, true, Qv::Point3_float(0.5f, 0.25f, 0), 2.0f,
                                                   true);
                break;
            case 2:
                controller->setRunningLight_linear(0.15f, 0.1f, -1, true, Qv::Vector3_float(1, 0, 0), 1.0f, true);
                break;
            default:
                // Flashes lamps 0, 2, 4 and 6 of the group, with a time argument that grows from 0
                // to 0.06 so that the four calls differ.
                for (int k = 0; k < 8; k += 2)
                    controller->setFlashing(k, 0.05f, 0.3f, 40, true, 0.01f * k, false);
            }
            controllers.push_back(std::move(controller));
        }
    }

    void frame()
    {
        // All controllers run before any lamp, so a lamp's step sees what the controllers did in
        // this same frame.
        floor.process(kFrame);
        for (auto& c : controllers)
            c->process(kFrame);
        for (auto& lamp : lamps)
            lamp->process(kFrame);
    }

    Qv::s64 selections() const
    {
        Qv::s64 n = 0;
        for (const auto& lamp : lamps)
            n += lamp->selections;
        return n;
    }

    // Members are destroyed in reverse order: controllers and floor first, then lamps, then the
    // nodes and materials the lamps were given. Keep this order when adding members.
    std::vector<std::unique_ptr<Qv::EffectMaterial>> materials;
    std::vector<std::unique_ptr<Qv::Fp::Transformable>> nodes;
    std::vector<std::unique_ptr<Light1>> lamps;
    SimpleLightController floor;
    std::vector<std::unique_ptr<SimpleLightController>> controllers;
};

void BM_LampFrame(benchmark::State& state)
{
    LampFrame lamps;
    // Sixty frames are one second of table time, which keeps start-up work out of the counts.
    for (int i = 0; i < 60; ++i)
        lamps.frame();
    const Qv::s64 selectionsBefore = lamps.selections();
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    Qv::s64 frames = 0;
    for (auto _ : state) {
        lamps.frame();
        ++frames;
    }
    // Counting stops before the counters are filled, because adding them allocates.
    zztest::countAllocations = false;
    state.counters["allocations_per_frame"] =
        frames ? static_cast<double>(zztest::allocationCount.load()) / static_cast<double>(frames) : 0.0;
    state.counters["selections_per_frame"] =
        frames ? static_cast<double>(lamps.selections() - selectionsBefore) / static_cast<double>(frames) : 0.0;
    state.counters["lamps"] = LampFrame::kLamps;
}
BENCHMARK(BM_LampFrame)->Unit(benchmark::kMicrosecond);

} // namespace
