/*
 * Runs effect sources through the engine's own material compiler and prints what it produced.
 * run() reads the arguments, then hands the files one by one to checkFile(), which walks the
 * compiled tree of samplers, techniques and passes. With --gl, openGl() has to succeed before the
 * first file: the global glCheck then carries the context and the current pass's name to
 * compilePass() and to the hook the engine calls on a bad shader. closeGl() undoes that after the
 * last file.
 */
#include "effectcheck.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "_linux/display/window.h"
#include "base/config.h"
#include "base/qvstring.h"
#include "base/syserror.h"
#include "render/display.h"
#include "render/effectmaterialcompiler.h"
#include "render/effectshadercode.h"
#include "render/graphicscontext.h"

namespace EffectCheck {

namespace {

using Qv::EffectMaterialCompiler;

void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: effectcheck [--gl] [--shaders] EFFECT...\n"
                 "\n"
                 "Preprocesses and compiles each effect source as the engine does when it loads\n"
                 "an effect material, and lists its samplers, techniques, passes and render\n"
                 "states.\n"
                 "  --gl       also compile and link every pass's GLSL ES shaders on a headless\n"
                 "             OpenGL ES context, as an upload does (a failure prints the\n"
                 "             compiler's log and the numbered shader text, and ends the run)\n"
                 "  --shaders  also print each pass's vertex and fragment shader text\n"
                 "             (its sections of the shader code, precision types rewritten)\n"
                 "Exit status: 0 every source compiled, 1 a source failed, 2 bad usage.\n");
}

// Copies by length rather than up to a terminator, so the view need not end in a zero. A null
// pointer is swapped for "" so that std::string never receives it.
std::string text(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

// A null name prints as "-", which keeps a missing shader or profile visible in its place on the
// pass line.
std::string orDash(const Qv::IString& s) { return s.isNull() ? std::string("-") : text(s.view()); }

// The name callback turns a state's id into text, since sampler states and GL states have separate
// name tables.
void printStates(std::FILE* out, const char* indent, const Qv::DynamicArray<Qv::EffectStatePair>& states,
                 const char* (*name)(Qv::u32))
{
    // Without this an empty list would still print an indented blank line.
    if (states.isEmpty())
        return;
    std::fprintf(out, "%s", indent);
    const char* separator = "";
    for (const Qv::EffectStatePair& s : states) {
        // Values above 16 bits are shown in hex, the rest in decimal: 65535 prints as "65535",
        // 65536 as "0x00010000".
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
    // Uses the same two flags as compilePass(), so the text printed here is the text --gl
    // compiles.
    Qv::filterShaderCode(shaderCode.view(), function.view(), false, true, code);
    std::fprintf(out, "      --- %s shader %s\n%s", kind, orDash(function).c_str(), text(code).c_str());
}

// The headless context of --gl and what the stop hook reports when the
// engine's GLSL manager stops on a shader that does not compile or link.
struct GlCheck {
    // Both objects are created by openGl() and deleted by closeGl(). A non-null context is also
    // what tells checkFile() that --gl is on.
    Qv::Display* display = nullptr;
    Qv::GraphicsContext* context = nullptr;
    // The pass being compiled, set before its shaders are created because the hook takes no
    // arguments and can only learn the name from here.
    std::string pass;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
};
GlCheck glCheck;

// Does not return: the process ends with status 1 and later files stay unchecked. std::_Exit runs
// no destructors and need not flush streams, so both are flushed by hand, the listing first so
// that it precedes the error.
void glFailureHook()
{
    std::fflush(glCheck.out);
    std::fprintf(glCheck.err, "effectcheck: %s: the shaders do not compile or link\n", glCheck.pass.c_str());
    std::fflush(glCheck.err);
    std::_Exit(1);
}

// The objects are stored in glCheck before the view is tested, so after a false result the caller
// must still call closeGl() to free them. The hook is installed last, once the context is current.
bool openGl(std::FILE* out, std::FILE* err)
{
    Qv::gWindow = nullptr;
    glCheck.display = new Qv::Display(Qv::DisplayConfig{16, 16});
    glCheck.context = new Qv::GraphicsContext(*glCheck.display);
    glCheck.out = out;
    glCheck.err = err;
    if (!glCheck.context->getView()) {
        std::fprintf(err, "effectcheck: no headless OpenGL ES context can be made\n");
        return false;
    }
    glCheck.context->makeCurrent();
    Qv::setFatalStopHook(&glFailureHook);
    return true;
}

// The hook goes first because it reads glCheck, then the context before the display it was built
// on. Resetting the struct clears the pointers, so a second call deletes nothing.
void closeGl()
{
    Qv::setFatalStopHook(nullptr);
    delete glCheck.context;
    delete glCheck.display;
    glCheck = GlCheck();
}

// Compiles and links the pass's shaders as an upload does.
void compilePass(std::FILE* out, const char* path, const Qv::EffectMaterialTechnique& technique,
                 const Qv::EffectMaterialPass& pass, const Qv::IString& shaderCode)
{
    // With neither function named there is nothing to link, so the pass is reported and skipped.
    if (pass.m_vertexFunction.isNull() && pass.m_pixelFunction.isNull()) {
        std::fprintf(out, "      gl: no shaders (a restore pass)\n");
        return;
    }
    glCheck.pass = std::string(path) + ": technique " + text(technique.m_name.view()) + ", pass " +
                   text(pass.m_name.view());
    Qv::String vertex, fragment;
    Qv::filterShaderCode(shaderCode.view(), pass.m_vertexFunction.view(), false, true, vertex);
    Qv::filterShaderCode(shaderCode.view(), pass.m_pixelFunction.view(), false, true, fragment);
    // The returned ids are not tested here, because a compile or link failure leaves through
    // glFailureHook() instead of returning.
    Qv::GlslManager& glsl = glCheck.context->getGlslManager();
    const Qv::u32 vs = glsl.createVertexShader(Qv::ConstString(vertex));
    const Qv::u32 fs = glsl.createFragmentShader(Qv::ConstString(fragment));
    const Qv::u32 program = glsl.createProgram(vs, fs);
    std::fprintf(out, "      gl: compiled and linked\n");
    glsl.deleteProgram(program);
    glsl.deleteFragmentShader(fs);
    glsl.deleteVertexShader(vs);
    glsl.cleanup();
}

// Returns false when the file cannot be read or compiled. The node is used but not freed here, and
// the compiler and source text stay in scope until the listing is finished.
bool checkFile(const char* path, bool shaders, std::FILE* out, std::FILE* err)
{
    // Binary mode keeps the bytes, and so the length given to the compiler, exactly as they are in
    // the file.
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
    // A null node means the compile failed; the collected messages are printed before the summary
    // line.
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
            if (glCheck.context)
                compilePass(out, path, technique, pass, node->shaderCode);
            if (shaders) {
                printShader(out, "vertex", node->shaderCode, pass.m_vertexFunction);
                printShader(out, "fragment", node->shaderCode, pass.m_pixelFunction);
            }
        }
    }
    return true;
}

} // namespace

// Arguments are read from left to right and the first --help or unknown option ends the run before
// any file is opened.
int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    bool shaders = false;
    bool gl = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            printUsage(out);
            return 0;
        }
        if (std::strcmp(a, "--shaders") == 0) {
            shaders = true;
        } else if (std::strcmp(a, "--gl") == 0) {
            // A lone "-" fails this test and is taken as a file name, not as an option.
            gl = true;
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
    // openGl() leaves its objects in glCheck when it fails, hence the closeGl() on this path too.
    if (gl && !openGl(out, err)) {
        closeGl();
        return 1;
    }
    bool ok = true;
    // checkFile() stands left of && so that it runs even after a failure. With a bad first file
    // and a good second one, both are listed and ok stays false, giving status 1.
    for (const char* file : files)
        ok = checkFile(file, shaders, out, err) && ok;
    if (gl)
        closeGl();
    return ok ? 0 : 1;
}

} // namespace EffectCheck
