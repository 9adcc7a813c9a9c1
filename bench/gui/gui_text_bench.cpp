// Text layout and mesh building of 50, 500 and 1,600 characters (goal: a
// 500-character paragraph under 50 us), and a text fitted by shrinking from
// 32 to 12; allocations after warm-up are counted (goal: none).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "GUI/GUI.h"
#include "GUI/RenderableTextObject.h"
#include "guibench.h"
#include "tests/support/countingnew.h"

namespace {

using TC = GUI::cGUITextCreator;

// The GUI root with its font, started once.
GUI::cGUIBasicFont* Font() { return guibench::Font(); }

// Words of 3 to 9 letters separated by spaces, n characters in all.
Qv::Ucs2 Paragraph(int n)
{
    std::string text;
    int word = 0;
    while (static_cast<int>(text.size()) < n) {
        const int length = 3 + (word * 7) % 7;
        for (int i = 0; i < length && static_cast<int>(text.size()) < n; ++i)
            text += static_cast<char>('a' + (word + i) % 26);
        if (static_cast<int>(text.size()) < n)
            text += ' ';
        ++word;
    }
    Qv::Ucs2 result;
    result.set(text.data(), static_cast<Qv::s32>(text.size()));
    return result;
}

void BM_LayoutAndMesh(benchmark::State& state)
{
    GUI::cGUIBasicFont* font = Font();
    const Qv::Ucs2 text = Paragraph(static_cast<int>(state.range(0)));
    TC& creator = GUI::gGUI.GetTextCreator();
    TC::cRenderable target(nullptr, 80, 120, nullptr);
    const auto once = [&] {
        creator.WrapText(text, font, 24, 10.0f, 10.0f, 0.0f, true, 0.0f, true);
        creator.SetAlign(TC::ALIGN_TOP, TC::ALIGN_CENTER, 10.0f, 10.0f, Qv::PureUcs2(), 0.0f);
        creator.CreateRenderable(target, font);
    };
    once(); // warm-up: the line array and the capacities grow
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(target.m_VertexCount);
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    state.counters["quads"] = target.m_VertexCount / 4;
}
BENCHMARK(BM_LayoutAndMesh)->Arg(50)->Arg(500)->Arg(1600)->Unit(benchmark::kMicrosecond);

void BM_ScaleTextFrom32To12(benchmark::State& state)
{
    GUI::cGUIBasicFont* font = Font();
    // 200 characters that fit a 4 x 0.6 box only at the smallest sizes.
    const Qv::Ucs2 text = Paragraph(200);
    cRenderableTextObject* object = GUI::gGUI.GetGraphicsLib().GetTextObject(0, false);
    object->InitBox(font, 0.0f, 0.0f, 4.0f, 0.6f, Qv::Matrix_float::identity, 32.0f, nullptr, true);
    object->SetScaleText(text, TC::ALIGN_CENTER, TC::ALIGN_CENTER, 32.0f, 12.0f, 0.0f, true, 0.0f);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        object->SetScaleText(text, TC::ALIGN_CENTER, TC::ALIGN_CENTER, 32.0f, 12.0f, 0.0f, true, 0.0f);
        benchmark::DoNotOptimize(object->GetFittedSize());
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    state.counters["size"] = object->GetFittedSize();
}
BENCHMARK(BM_ScaleTextFrom32To12)->Unit(benchmark::kMicrosecond);

} // namespace
