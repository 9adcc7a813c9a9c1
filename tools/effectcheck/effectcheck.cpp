#include "effectcheck.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/qvstring.h"
#include "render/effectmaterialcompiler.h"
#include "render/effectshadercode.h"

namespace EffectCheck {

namespace {

using Qv::EffectMaterialCompiler;

void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: effectcheck [--shaders] EFFECT...\n"
                 "\n"
                 "Preprocesses and compiles each effect source as the engine does when it loads\n"
                 "an effect material, and lists its samplers, techniques, passes and render\n"
                 "states.\n"
                 "  --shaders  also print each pass's vertex and fragment shader text\n"
                 "             (its sections of the shader code, precision types rewritten)\n"
                 "Exit status: 0 every source compiled, 1 a source failed, 2 bad usage.\n");
}

std::string text(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

std::string orDash(const Qv::IString& s) { return s.isNull() ? std::string("-") : text(s.view()); }

void printStates(std::FILE* out, const char* indent, const Qv::DynamicArray<Qv::EffectStatePair>& states,
                 const char* (*name)(Qv::u32))
{
    if (states.isEmpty())
        return;
    std::fprintf(out, "%s", indent);
    const char* separator = "";
    for (const Qv::EffectStatePair& s : states) {
        if (s.value > 0xFFFF)
            std::fprintf(out, "%s%s 0x%08x", separator, name(s.id), s.value);
        else
            std::fprintf(out, "%s%s %u", separator, name(s.id), s.value);
        separator = ", ";
    }
    std::fprintf(out, "\n");
}

void printShader(std::FILE* out, const char* kind, const Qv::IString& shaderCode, const Qv::IString& function)
{
    Qv::String code;
    Qv::filterShaderCode(shaderCode.view(), function.view(), false, true, code);
    std::fprintf(out, "      --- %s shader %s\n%s", kind, orDash(function).c_str(), text(code).c_str());
}

bool checkFile(const char* path, bool shaders, std::FILE* out, std::FILE* err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(err, "effectcheck: cannot read %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::stringstream contents;
    contents << in.rdbuf();
    const std::string source = contents.str();

    EffectMaterialCompiler compiler;
    Qv::TextFileMessages messages;
    const EffectMaterialCompiler::ParserNode* node =
        compiler.compile(Qv::ConstString(source.data(), Qv::s32(source.size())), Qv::ConstString(path), messages);
    if (!node) {
        std::fprintf(err, "%s", text(messages.getText()).c_str());
        std::fprintf(err, "effectcheck: %s does not compile\n", path);
        return false;
    }
    std::fprintf(out, "%s: shader code %d bytes, %d sampler(s), %d technique(s)\n", path,
                 node->shaderCode.length(), node->samplers.getCount(), node->techniques.getCount());
    for (const Qv::EffectMaterialSampler& sampler : node->samplers) {
        std::fprintf(out, "  sampler %s\n", text(sampler.m_name.view()).c_str());
        printStates(out, "    ", sampler.m_states, &EffectMaterialCompiler::samplerStateName);
    }
    for (const Qv::EffectMaterialTechnique& technique : node->techniques) {
        std::fprintf(out, "  technique %s: %d pass(es)\n", text(technique.m_name.view()).c_str(),
                     technique.m_passes.getCount());
        for (const Qv::EffectMaterialPass& pass : technique.m_passes) {
            std::fprintf(out, "    pass %s: vertex %s (%s), pixel %s (%s)\n", text(pass.m_name.view()).c_str(),
                         orDash(pass.m_vertexFunction).c_str(), orDash(pass.m_vertexProfile).c_str(),
                         orDash(pass.m_pixelFunction).c_str(), orDash(pass.m_pixelProfile).c_str());
            printStates(out, "      ", pass.m_fileStates, &EffectMaterialCompiler::glStateName);
            if (shaders) {
                printShader(out, "vertex", node->shaderCode, pass.m_vertexFunction);
                printShader(out, "fragment", node->shaderCode, pass.m_pixelFunction);
            }
        }
    }
    return true;
}

} // namespace

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    bool shaders = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            printUsage(out);
            return 0;
        }
        if (std::strcmp(a, "--shaders") == 0) {
            shaders = true;
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(err, "effectcheck: unknown option %s\n", a);
            printUsage(err);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        printUsage(err);
        return 2;
    }
    bool ok = true;
    for (const char* file : files)
        ok = checkFile(file, shaders, out, err) && ok;
    return ok ? 0 : 1;
}

} // namespace EffectCheck
