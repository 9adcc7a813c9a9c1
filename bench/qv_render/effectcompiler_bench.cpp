// Effect sources are compiled on the loader thread while a table loads; a
// table's model files carry dozens of effect materials, most sharing a few
// sources. Measures preprocessing and parsing of a 20 KB source, and the
// cache hit that every further material of the same source costs.
#include <benchmark/benchmark.h>

#include <string>

#include "base/config.h"
#include "base/qvstring.h"
#include "render/effectmaterialcompiler.h"

namespace {

// About 20 KB: platform blocks, comments, sections and four techniques.
std::string effectSource()
{
    std::string s = "// Benchmark effect\n#ifdef QV_GLSL\n#define color4_t lowp vec4\n#else\n#define color4_t float4\n"
                    "#endif\nuniform highp mat4 worldViewProjection;\nuniform sampler2D diffuseMap;\n";
    int n = 0;
    // The size is tested before each layer is appended, so the loop ends at or a little past 17000
    // bytes. The four techniques below add about 3400 more, which makes up the 20 KB.
    while (s.size() < 17000) {
        // One number goes into the uniform, the section and the macro of a layer, so no two layers
        // declare the same name.
        const std::string i = std::to_string(n++);
        s += "uniform lowp vec4 color" + i + "; /* the colour of layer " + i + " */\n";
        s += "#ifdef QV_XBOX360\nfloat4 consoleOnly" + i + "(float4 c) { return c.bgra; }\n#endif\n";
        s += "// QVBEGIN layer" + i + "\nvoid main()\n{\n    color4_t c = color" + i +
             ";\n    gl_FragColor = c * 0.5; // half\n}\n// QVEND\n";
        // Joins defined() with a comparison, so the preprocessor has to evaluate an expression and
        // not just look up a name as for #ifdef.
        s += "#if defined(QV_GLSL) && LAYERS > " + i + "\n#define LAYER" + i + " 1\n#endif\n";
    }
    for (int t = 0; t < 4; ++t) {
        s += "technique T" + std::to_string(t) + " < string note = \"benchmark\"; >\n{\n";
        // The passes use layer0 to layer2 as pixel shaders, which are sections the loop above has
        // written.
        for (int p = 0; p < 3; ++p)
            s += "    pass P" + std::to_string(p) +
                 "\n    {\n        VertexShader = compile vs_2_0 mainVS();\n        PixelShader = compile ps_2_0 layer" +
                 std::to_string(p) +
                 "();\n        QvBlend = blend;\n        QvDepthTestEnable = true;\n        QvCullFace = back;\n"
                 "        BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha);\n    }\n";
        s += "}\n";
    }
    return s;
}

void BM_EffectCompile(benchmark::State& state)
{
    const std::string source = effectSource();
    for (auto _ : state) {
        // A new compiler for each iteration, where BM_EffectCacheHit keeps one across its loop.
        // Its construction and destruction are part of the measured time.
        Qv::EffectMaterialCompiler compiler;
        Qv::TextFileMessages messages;
        const auto* node =
            compiler.compile(Qv::ConstString(source.data(), Qv::s32(source.size())), Qv::ConstString("b.fx"), messages);
        // A null node marks the run as failed, so a source that no longer compiles shows up as an
        // error and not as a very fast time.
        if (!node)
            state.SkipWithError("the benchmark source does not compile");
        benchmark::DoNotOptimize(node);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_EffectCompile);

void BM_EffectPreprocess(benchmark::State& state)
{
    const std::string source = effectSource();
    for (auto _ : state) {
        Qv::TextFileMessages messages;
        // The output string starts empty each time, so the cost of growing it is measured along
        // with the preprocessing.
        Qv::String out;
        Qv::EffectMaterialCompiler::preprocess(Qv::ConstString(source.data(), Qv::s32(source.size())), out, messages);
        benchmark::DoNotOptimize(out.chars());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_EffectPreprocess);

void BM_EffectCacheHit(benchmark::State& state)
{
    const std::string source = effectSource();
    Qv::EffectMaterialCompiler compiler;
    Qv::TextFileMessages messages;
    // Compiles once before the timed loop. The loop then passes the same source and the same name
    // to the same compiler, so its calls can be answered from the cache.
    compiler.compile(Qv::ConstString(source.data(), Qv::s32(source.size())), Qv::ConstString("b.fx"), messages);
    for (auto _ : state) {
        const auto* node =
            compiler.compile(Qv::ConstString(source.data(), Qv::s32(source.size())), Qv::ConstString("b.fx"), messages);
        benchmark::DoNotOptimize(node);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_EffectCacheHit);

} // namespace
