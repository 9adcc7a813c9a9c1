// Automatic focus navigation steps over a screen of 255 navigable widgets
// (a grid of 15 x 17 rectangles on a 1024 x 768 display): the plain step
// from a widget, and the group step inside a 15 x 17 artificial group.
// Goal: no allocation in any step (counted with the counting allocator);
// the CPU time per step is reported.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "TOV_GUI/Components/TOVAutoNav.h"
#include "display_manager.h"
#include "scene/transformablekinds.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kColumns = 15;
constexpr int kRows = 17;

// Every node answers the same at any time: active, not focused, taking no button event. The focus
// callbacks do nothing, so a step cannot change what a node reports to the next step.
class BenchNode : public GUI::cGUINavigationNode {
public:
    bool IsNavigationActive() const override { return true; }
    bool IsFocused() const override { return false; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void OnFocused() override {}
    void OnFocusLost() override {}
};

// A widget's interface on a rectangle of the engine, read as widgets read
// theirs.
class BenchWidget : public cTOVAutoNavInterfaceBase {
public:
    BenchWidget(float x, float y)
    {
        // Elements 12 and 13 are the translation, so the rectangle is moved to x, y without
        // rotation or scale.
        Qv::Matrix_float m = Qv::Matrix_float::identity;
        m[12] = x;
        m[13] = y;
        m_Area.setMatrix(m);
        m_Area.m_extentX = 0.5f;
        m_Area.m_extentY = 0.3f;
    }
    // The getter is const but hands out a mutable node. The cast is well defined because the
    // widgets are created as non-const objects.
    GUI::cGUINavigationNode* GetNavNode() const override { return const_cast<BenchNode*>(&m_Node); }
    void AddTo(tTOVAutoNavList& list) override { Append(list, this); }
    void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override { m_Node.m_Layout = layout; }
    Qv::Matrix_float GetWorldMatrix() const override { return TOVAutoNav::WorldMatrixOf(&m_Area); }
    Qv::Point2_float GetSize() const override { return TOVAutoNav::SizeOf(&m_Area); }

    Qv::Fp::Transformable_MaxRectangle m_Area;
    BenchNode m_Node;
};

struct Screen {
    Screen()
    {
        displayManager.m_Width = 1024;
        displayManager.m_Height = 768;
        // Row by row, so a widget's index is kColumns * row + col. The centres run from -4.9 to
        // 4.9 in x and from 3.6 down to -3.6 in y, which puts the grid's middle at the origin.
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col)
                widgets.push_back(std::make_unique<BenchWidget>(-4.9f + 0.7f * static_cast<float>(col),
                                                                3.6f - 0.45f * static_cast<float>(row)));
        for (auto& widget : widgets)
            widget->AddTo(list);
    }
    // Held by pointer, so a widget keeps its address while the vector grows.
    std::vector<std::unique_ptr<BenchWidget>> widgets;
    tTOVAutoNavList list;
};

// Right, down, left, up: y falls as the row number rises, so -1 in y leads to the next row.
const Qv::Point2_float kDirections[4] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}};

void Report(benchmark::State& state, long long allocations)
{
    // The total over all iterations, not a mean, so a single allocation in any step fails the
    // benchmark.
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("a navigation step allocated");
}

void BM_PlainStep(benchmark::State& state)
{
    Screen screen;
    // Index 15 * 8 + 7 = 127, the middle widget, with neighbours in all four directions.
    BenchWidget* source = screen.widgets[kColumns * (kRows / 2) + kColumns / 2].get();
    int turn = 0;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source->DoNavigation(screen.list, kDirections[turn]));
        // The mask wraps 3 back to 0, so the four directions take equal turns.
        turn = (turn + 1) & 3;
    }
    // Off before Report, which may itself allocate for the counter's entry.
    zztest::countAllocations = false;
    Report(state, zztest::allocationCount.load());
}
BENCHMARK(BM_PlainStep);

void BM_GroupStep(benchmark::State& state)
{
    Screen screen;
    std::vector<cTOVAutoNavInterfaceBase*> members;
    for (auto& widget : screen.widgets)
        members.push_back(widget.get());
    GUI::cGUINavigationLayout inner;
    BenchNode groupNode;
    Qv::Fp::Transformable_MaxRectangle area;
    // A little more than the span of the widget centres, 9.8 by 7.2.
    area.m_extentX = 10.0f;
    area.m_extentY = 7.5f;
    cTOVArtificalAutoNavGroupNode group;
    group.Setup(&inner, &groupNode, &area,
                Qv::StaticArray<cTOVAutoNavInterfaceBase*>(members.data(), static_cast<int>(members.size())));
    group.SetNavigationLayout(nullptr);
    // The outer list: the group and the same widgets again standing outside.
    tTOVAutoNavList outer;
    group.AddTo(outer);
    // The list stops at 255 entries and the group went in first, so the widgets at the end of the
    // grid may not fit.
    for (auto& widget : screen.widgets)
        if (outer.getCount() < 255)
            widget->AddTo(outer);
    // The group step starts from widget 127, as the plain step does.
    inner.SetFocused(screen.widgets[kColumns * (kRows / 2) + kColumns / 2]->GetNavNode());
    int turn = 0;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(group.DoNavigation(outer, kDirections[turn]));
        turn = (turn + 1) & 3;
    }
    zztest::countAllocations = false;
    Report(state, zztest::allocationCount.load());
}
BENCHMARK(BM_GroupStep);

} // namespace
