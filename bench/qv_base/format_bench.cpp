// Speed of the %n formatting language into the fixed and the owning strings,
// next to snprintf for the same text.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

namespace {

// Shared by the three-parameter benchmarks and the snprintf reference, so that they all build the
// same text.
const Qv::String kFormatBenchName("dotmatrix/font_large.dmf");

void BM_Format_EmbeddedString256_ThreeParameters(benchmark::State& state)
{
    Qv::EmbeddedString<256> text;
    Qv::s32 line = 0;
    for (auto _ : state) {
        // The line number goes up with each pass, so the text can't be computed once and reused.
        // The first result is "dotmatrix/font_large.dmf:1: syntax error".
        text.format("%n:%n: %n", kFormatBenchName, ++line, "syntax error");
        benchmark::DoNotOptimize(text.m_buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_EmbeddedString256_ThreeParameters);

void BM_Format_EmbeddedString256_NumberItems(benchmark::State& state)
{
    Qv::EmbeddedString<256> text;
    Qv::s32 score = 0;
    for (auto _ : state) {
        score += 1234567;
        // The mask keeps the first item within 0 to 65535, so it has no sign and at most five
        // digits.
        text.format("%n-%n %n", Qv::fs32(score & 0xFFFF, 4, Qv::FormatPad::zero),
                    Qv::fu32(Qv::u32(score), -1, Qv::FormatPad::before, 16), Qv::ffloat(float(score) * 0.001f, ".3f"));
        benchmark::DoNotOptimize(text.m_buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_EmbeddedString256_NumberItems);

void BM_Format_String_ThreeParameters(benchmark::State& state)
{
    // Declared outside the loop, so later passes write into a string that already holds a text of
    // about the same length.
    Qv::String text;
    Qv::s32 line = 0;
    for (auto _ : state) {
        text.format("%n:%n: %n", kFormatBenchName, ++line, "syntax error");
        benchmark::DoNotOptimize(text.chars());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_String_ThreeParameters);

// Results past the 1024 inline bytes continue in a growing array.
void BM_Format_String_Long(benchmark::State& state)
{
    // The result is two characters longer than the body because of the brackets: 1000 gives 1002,
    // still within the inline bytes, while 4096 gives 4098 and goes past them. The body is built
    // before the loop, so only the formatting is timed.
    const std::string body(size_t(state.range(0)), 'x');
    const Qv::fstring item(body.data(), Qv::s32(body.size()));
    Qv::String text;
    for (auto _ : state) {
        text.format("<%n>", item);
        benchmark::DoNotOptimize(text.chars());
    }
    // Counts the body alone, without the two brackets.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Format_String_Long)->Arg(512)->Arg(1000)->Arg(4096);

void BM_Format_Ucs2_ThreeParameters(benchmark::State& state)
{
    // The last unit lies outside ASCII, so the text is not purely single-byte characters. The
    // array has no terminator, hence the explicit length of 8.
    const Qv::u16 units[] = {'P', 'l', 'a', 'y', 'e', 'r', ' ', 0xE9};
    const Qv::PureUcs2 player(units, 8);
    Qv::Ucs2 text;
    Qv::s64 score = 0;
    for (auto _ : state) {
        score += 98765;
        // The last item cycles within 1 to 4. In the first pass score is 98765, 98765 % 4 is 1,
        // and the item prints 2.
        text.format("%n: %n (%n)", player, score, Qv::fs32(Qv::s32(score % 4) + 1));
        benchmark::DoNotOptimize(text.units());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_Ucs2_ThreeParameters);

void BM_Format_Snprintf_Reference(benchmark::State& state)
{
    char text[256];
    int line = 0;
    for (auto _ : state) {
        // The name is passed with its length through %.*s, so this call does not have to search it
        // for a terminator.
        std::snprintf(text, sizeof text, "%.*s:%d: %s", int(kFormatBenchName.length()), kFormatBenchName.chars(),
                      ++line, "syntax error");
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_Snprintf_Reference);

} // namespace
