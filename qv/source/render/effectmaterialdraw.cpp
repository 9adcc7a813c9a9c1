// The OpenGL side of effect materials: one linked program per pass and
// graphics context with the locations of the standard attributes, the
// matrix uniforms and the material's parameters, and applying a pass when
// the scene draws (render states, program, parameter uniforms, then per
// renderable the culled face and the matrices). Main thread only.
#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/log.h"
#include "base/matrix.h"
#include "base/qvstring.h"
#include "base/syserror.h"
#include "render/effectmaterial.h"
#include "render/effectshadercode.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/light.h"
#include "render/texture.h"
#include "scene/materialrepository.h"
#include "scene/space.h"

namespace Qv {

bool EffectMaterial::siOS8HackEnabled = false;

namespace {

// What a material keeps per context: one array of pass records per
// technique (null for unnamed techniques).
struct ContextTable {
    // A pass whose program the driver refused: the material draws nothing here.
    bool undrawable = false;
    // Length of both arrays below. Where a technique has no name its entry in techniques is null
    // and its entry in passCounts is 0, so a loop bounded by passCounts never touches the null
    // pointer.
    s32 techniqueCount = 0;
    PassParameters** techniques = nullptr;
    s32* passCounts = nullptr;

    // Frees the records' memory and nothing in OpenGL. The shader and program ids are plain
    // numbers in the records, so removeFrom has to delete those objects before the table goes.
    ~ContextTable()
    {
        for (s32 t = 0; t < techniqueCount; ++t)
            delete[] techniques[t];
        delete[] techniques;
        delete[] passCounts;
    }
};

// Indexed by the attribute enumerators of PassParameters, so the order here must follow theirs. An
// attribute the shader does not use gets location -1.
const char* const attributeNames[PassParameters::AttributeCount] = {
    "pos", "normal", "color", "tex0", "tex1", "tex2", "tex3", "tex4", "tex5", "tex6", "tex7",
    "jointWeights", "jointIndices",
};

// Indexed by the MatrixUniform enumerators; the order must match them, because setPass finds a
// location and type by enumerator and buildProgram by position in this table.
const char* const matrixUniformNames[PassParameters::MatrixUniformCount] = {
    "world",          "worldInverseTranspose", "worldView",      "worldViewInverse",  "worldViewProjection",
    "worldCameraPosition", "viewInverse",      "viewProjection", "worldViewThirdRow", "jointMatrices",
};

// Narrows an OpenGL location to the 16 bits a record keeps. A value that does not fit counts as
// absent: 40000 would wrap to -25536, so it becomes -1, the value OpenGL itself gives for an
// unknown name.
s16 location(s32 value) { return s16(value < -1 || value > 0x7FFF ? -1 : value); }

// Null when the context has no material manager, when the material's repository index is outside
// the manager's range, or when the slot holds no table. Callers that may run without an upload
// test for null; recordOf stops the program instead.
ContextTable* tableOf(const EffectMaterial& material, GraphicsContext& context)
{
    MaterialManager* manager = context.getMaterialManager();
    if (!manager || material.m_repositoryIndex < 0 || material.m_repositoryIndex >= manager->getNMaterials())
        return nullptr;
    return static_cast<ContextTable*>(manager->slot(material).data);
}

// The draw mode carries two things: its low four bits are the pass index, 0 to 15, and
// techniqueIndexForMode picks the technique. A mode ending in hexadecimal 2 thus means pass 2. The
// count checked here includes a trailing restore pass.
PassParameters& recordOf(const EffectMaterial& material, GraphicsContext& context, u32 mode)
{
    ContextTable* table = tableOf(material, context);
    if (!table)
        fatalStop("effect material: drawn on a context it was not uploaded to");
    const s32 t = material.techniqueIndexForMode(mode);
    const s32 p = s32(mode & 15u);
    if (!table->techniques[t] || p >= table->passCounts[t])
        fatalStop("effect material: the draw mode names a pass the technique does not have");
    return table->techniques[t][p];
}

// Element 1 goes to 4, and elements 12, 13 and 14, a translation, go to 3, 7 and 11. The output
// must not be the input array, since elements would be overwritten before they are read.
void transposed(const float* m, float* out)
{
    for (s32 r = 0; r < 4; ++r)
        for (s32 c = 0; c < 4; ++c)
            out[c * 4 + r] = m[r * 4 + c];
}

// The GLSL type of every active uniform of a program; an array is listed
// under its name without "[0]".
std::vector<std::pair<std::string, GLenum>> activeUniforms(GLuint program)
{
    std::vector<std::pair<std::string, GLenum>> uniforms;
    GLint count = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // The reported longest length includes the terminating zero. The size never falls below two,
    // so the call below gets a valid buffer even when the program has no active uniforms.
    std::vector<char> name(std::size_t(longest > 0 ? longest : 1) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type, name.data());
        std::string text(name.data(), std::size_t(length > 0 ? length : 0));
        // An array such as jointMatrices is reported as "jointMatrices[0]"; without the suffix it
        // can be found under the plain name used in the table above.
        if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
            text.resize(text.size() - 3);
        uniforms.emplace_back(std::move(text), type);
    }
    return uniforms;
}

// Zero means the name is not listed. No GLSL type has that value, so parameterFits rejects it, and
// so does matrixUniformFits except for the joint matrices, which it accepts with any type.
GLenum typeOf(const std::vector<std::pair<std::string, GLenum>>& uniforms, const char* name)
{
    for (const auto& [uniformName, type] : uniforms)
        if (uniformName == name)
            return type;
    return 0;
}

// Whether a parameter's value can go into a uniform of the GLSL type:
// integers and bools also into floats, matrices into mat4 or mat3.
bool parameterFits(u32 parameterType, GLenum uniform)
{
    // Sending a value with the wrong glUniform call is an OpenGL error and leaves the uniform
    // unchanged, so buildProgram drops a mismatch once here and beginPass can send without further
    // tests.
    switch (parameterType) {
    case EffectMaterial::ParameterInteger:
    case EffectMaterial::ParameterBool:
        return uniform == GL_INT || uniform == GL_BOOL || uniform == GL_FLOAT;
    case EffectMaterial::ParameterFloat:
        return uniform == GL_FLOAT;
    case EffectMaterial::ParameterFloat4:
        return uniform == GL_FLOAT_VEC4;
    case EffectMaterial::ParameterMatrix3x4:
    case EffectMaterial::ParameterMatrix3x4 + 1:
    case EffectMaterial::ParameterMatrix4x4:
    case EffectMaterial::ParameterMatrix4x4 + 1:
        return uniform == GL_FLOAT_MAT4 || uniform == GL_FLOAT_MAT3;
    case EffectMaterial::ParameterTexture:
        return uniform == GL_SAMPLER_2D || uniform == GL_SAMPLER_CUBE;
    case EffectMaterial::ParameterFloat2:
        return uniform == GL_FLOAT_VEC2;
    // These types all send three floats. The node and light ones hold no finished value: beginPass
    // works it out from the scene object each time the pass begins.
    case EffectMaterial::ParameterNodeDirection:
    case EffectMaterial::ParameterLightColor:
    case EffectMaterial::ParameterNodePosition:
    case EffectMaterial::ParameterLightColorTimes:
    case EffectMaterial::ParameterFloat3:
        return uniform == GL_FLOAT_VEC3;
    default:
        return false;
    }
}

// The GLSL types the matrix uniforms take; "jointMatrices" belongs to the
// skinned mesh that draws.
bool matrixUniformFits(s32 uniform, GLenum type)
{
    switch (uniform) {
    case PassParameters::UniformWorldCameraPosition:
        return type == GL_FLOAT_VEC3;
    // A vec3 takes the row without its last element, the translation part; setPass chooses the
    // call by the recorded type.
    case PassParameters::UniformWorldViewThirdRow:
        return type == GL_FLOAT_VEC4 || type == GL_FLOAT_VEC3;
    case PassParameters::UniformJointMatrices:
        return true;
    default:
        return type == GL_FLOAT_MAT4 || type == GL_FLOAT_MAT3;
    }
}

// A matrix of the engine (column-major, points as row vectors in the
// shaders) into a mat4 or mat3 uniform, as "world" goes.
void uniformMatrix(GLint location, GLenum type, const Matrix_float& matrix)
{
    // OpenGL ES 2 accepts only GL_FALSE for the transpose argument, so the matrix is transposed
    // here in memory first.
    float t[16];
    transposed(matrix.m, t);
    if (type == GL_FLOAT_MAT3) {
        // Skips elements 3, 7 and 11, where the translation sits after transposing, and keeps the
        // upper left 3x3 part.
        const float m3[9] = {t[0], t[1], t[2], t[4], t[5], t[6], t[8], t[9], t[10]};
        glUniformMatrix3fv(location, 1, GL_FALSE, m3);
    } else {
        glUniformMatrix4fv(location, 1, GL_FALSE, t);
    }
}

// Used for the inverse transpose of the world matrix. As uniformMatrix transposes once more, the
// shader ends up with the elements of the plain inverse in their original memory order.
Matrix_float transposeOf(const Matrix_float& a)
{
    Matrix_float t;
    transposed(a.m, t.m);
    return t;
}

// An int or bool parameter's value into an int, bool or float uniform.
void uniformInteger(GLint location, GLenum type, s32 value)
{
    // A float uniform does not accept glUniform1i, while int and bool uniforms do. As a float, an
    // integer beyond 2^24 may be rounded.
    if (type == GL_FLOAT)
        glUniform1f(location, float(value));
    else
        glUniform1i(location, value);
}

// Binds a texture to a unit and points the sampler uniform to it. A texture
// that is missing, not on this context, of the other kind than the sampler,
// or the colour or depth texture of the frame buffer being drawn into gives
// the context's picture of missing textures instead.
void bindSampler(GraphicsContext& context, s32 unit, GLint uniform, GLenum samplerType, const Texture* texture)
{
    const bool cube = samplerType == GL_SAMPLER_CUBE;
    GLuint name = texture ? texture->getTextureObject(context) : 0;
    // A name other than 0 implies that the texture pointer is not null, so the short circuit
    // protects the call.
    if (name && texture->getTarget() != (cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D))
        name = 0;
    // Sampling a texture while it is attached to the frame buffer being drawn into gives undefined
    // results in OpenGL, hence the fallback picture for that case.
    if (const FrameBuffer* target = context.getCurrentFrameBuffer())
        if (texture == &target->m_colorTexture || texture == &target->m_depthTexture)
            name = 0;
    // The unit must be made active before the bind, which acts on the active unit. The sampler
    // uniform takes the plain number, 0, 1 and so on, not the GL_TEXTURE0 constant, and it goes to
    // the current program, so the pass's program must already be in use.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name ? name : context.fallbackTexture(cube));
    glUniform1i(uniform, unit);
}

// False when the driver refuses the pass's shaders or program.
bool buildProgram(const EffectMaterial& material, const EffectMaterial::Pass& pass, GlslManager& glsl,
                  PassParameters& record, u64& reported)
{
    // Both shaders are cut from the same shader code text; the function name of the pass decides
    // which one comes out.
    String vertexText, fragmentText;
    // This platform's GLSL ES compiler rejects precision qualifiers in
    // constructors: the rewrite runs for every upload.
    filterShaderCode(material.m_shaderCode.view(), pass.m_vertexFunction.view(), false, true, vertexText);
    filterShaderCode(material.m_shaderCode.view(), pass.m_pixelFunction.view(), false, true, fragmentText);
    // The ids go into the record as soon as they exist, so removeFrom can delete the shaders even
    // when the program is refused below.
    record.m_vertexShader = s32(glsl.createVertexShader(ConstString(vertexText), true));
    record.m_fragmentShader = s32(glsl.createFragmentShader(ConstString(fragmentText), true));
    record.m_program = s32(glsl.createProgram(u32(record.m_vertexShader), u32(record.m_fragmentShader), true));
    if (!record.m_program)
        return false;
    const GLuint program = GLuint(record.m_program);
    const auto uniforms = activeUniforms(program);

    for (s32 a = 0; a < PassParameters::AttributeCount; ++a)
        record.m_attributes[a] = location(glGetAttribLocation(program, attributeNames[a]));
    // The vertex colour has a second accepted name, tried only when "color" is not an active
    // attribute.
    if (record.m_attributes[PassParameters::AttributeColor] < 0)
        record.m_attributes[PassParameters::AttributeColor] = location(glGetAttribLocation(program, "vcolor"));
    for (s32 u = 0; u < PassParameters::MatrixUniformCount; ++u) {
        record.m_matrixUniforms[u] = location(glGetUniformLocation(program, matrixUniformNames[u]));
        // A uniform the shader lacks, or that the driver removed as unused, is normal and gives no
        // message.
        if (record.m_matrixUniforms[u] < 0)
            continue;
        const GLenum type = typeOf(uniforms, matrixUniformNames[u]);
        if (matrixUniformFits(u, type)) {
            record.m_matrixUniformTypes[u] = u16(type);
            continue;
        }
        // The matrix uniforms use the top bits of the mask and the parameters the bits below. With
        // ten matrix uniforms, number 0 gets bit 54 and number 9 gets bit 63, while parameters 0
        // to 53 keep bits 0 to 53, so the two never collide.
        const u64 bit = u64(1) << (64 - PassParameters::MatrixUniformCount + u);
        if (!(reported & bit))
            log_qv.log_(LogWarning,
                        PureString("effect material \"%n\": the uniform \"%n\" has a type it cannot take; not set"),
                        material.m_name.view(), PureString(matrixUniformNames[u]));
        reported |= bit;
        // With -1 in the record, setPass passes over this uniform as if the shader did not have
        // it.
        record.m_matrixUniforms[u] = -1;
    }
    // Limited by the size of the record's uniform arrays as well as by the number of parameters;
    // beginPass runs with the same two limits, so index i means the same parameter in both.
    for (s32 i = 0; i < material.m_parameters.getCount() && i < PassParameters::parameterUniformCount; ++i) {
        const EffectMaterial::Parameter& parameter = material.m_parameters[i];
        if (parameter.m_name.isNull())
            continue;
        // OpenGL needs a zero-terminated name and a string view carries only a length, so a copy
        // with the zero appended is made.
        String terminated(parameter.m_name.view());
        terminated += '\0';
        record.m_parameterUniforms[i] = location(glGetUniformLocation(program, terminated.chars()));
        if (record.m_parameterUniforms[i] < 0)
            continue;
        const GLenum type = typeOf(uniforms, terminated.chars());
        if (parameterFits(parameter.m_type, type)) {
            record.m_parameterUniformTypes[i] = u16(type);
            continue;
        }
        // Parameters beyond the 54 the mask holds for them are reported per pass.
        const u64 bit = i < 64 - PassParameters::MatrixUniformCount ? u64(1) << i : 0;
        if (!(reported & bit)) {
            String message;
            message.format(PureString("effect material \"%n\": the parameter \"%n\" of type %n does not fit its "
                                      "uniform; not set"),
                           material.m_name.view(), parameter.m_name.view(), parameter.m_type);
            log_qv.log_(LogWarning, "%n", message);
        }
        reported |= bit;
        record.m_parameterUniforms[i] = -1;
    }
    return true;
}

// Copies a pass's state list into its record, which setPassState applies when drawing. If an id
// occurs twice the later pair wins, and a state the pass does not name keeps the value the record
// already has.
void applyStates(const EffectMaterial::Pass& pass, PassParameters& record)
{
    for (const EffectStatePair& state : pass.m_glStates) {
        switch (state.id) {
        case EffectStateCullFace:
            record.m_cull = s8(state.value & 0xFFu);
            break;
        case EffectStateDepthTest:
            record.m_depthTest = s8(state.value & 0xFFu);
            break;
        case EffectStateDepthWrite:
            record.m_depthWrite = s8(state.value & 0xFFu);
            break;
        case EffectStateBlend:
            record.m_blend = s8(state.value & 0xFFu);
            break;
        case EffectStateBlendFunc:
            // Stored without the cut to one byte that the other states get.
            record.m_blendFunc = state.value;
            break;
        default:
            break; // alpha test, depth and alpha functions are recorded only
        }
    }
}

} // namespace

void EffectMaterial::upload(GraphicsContext& context, bool)
{
    MaterialManager* manager = context.getMaterialManager();
    fatalUnless(manager && m_repositoryIndex >= 0, "effect material: uploaded before it is in the material repository");
    MaterialManager::Slot& slot = manager->slot(*this);
    // Uploads are counted per context. The first one builds the table; a second raises the count
    // from 1 to 2 and returns, and must be matched by its own removeFrom.
    if (slot.uploadCount++ != 0)
        return;
    // OpenGL creates objects in the current context, so this has to come before any program is
    // built.
    context.makeCurrent();
    ContextTable* table = new ContextTable;
    table->techniqueCount = m_techniques.getCount();
    // The empty parentheses set the entries to null, and those of passCounts to 0. The skipped
    // unnamed techniques rely on that.
    table->techniques = new PassParameters*[std::size_t(table->techniqueCount)]();
    table->passCounts = new s32[std::size_t(table->techniqueCount)]();
    u64 reported = 0; // one line per parameter or matrix uniform that cannot be set
    for (s32 t = 0; t < m_techniques.getCount(); ++t) {
        const Technique& technique = m_techniques[t];
        if (technique.m_name.isNull())
            continue;
        const s32 passes = technique.m_passes.getCount();
        table->techniques[t] = new PassParameters[std::size_t(passes)];
        table->passCounts[t] = passes;
        for (s32 p = 0; p < passes; ++p) {
            PassParameters& record = table->techniques[t][p];
            // A restore pass is the last pass of a technique with this flag. It is never drawn, so
            // it gets no program; its states are what end applies after drawing.
            const bool restorePass = p == passes - 1 && (technique.m_flags & Technique::flagRestorePass);
            // Once a program has been refused, no more are built, so the material gives a single
            // message of this kind per upload. The loop still goes on to record the states of the
            // remaining passes.
            if (!restorePass && !table->undrawable &&
                !buildProgram(*this, technique.m_passes[p], context.getGlslManager(), record, reported)) {
                table->undrawable = true;
                String message;
                message.format(PureString("effect material \"%n\" of %n: the program of pass \"%n\" does not "
                                          "compile or link here; the material draws nothing"),
                               m_name.view(), m_modelFile.isNull() ? PureString("no model file") : m_modelFile.view(),
                               technique.m_passes[p].m_name.view());
                log_qv.log_(LogWarning, "%n", message);
            }
            applyStates(technique.m_passes[p], record);
        }
    }
    slot.data = table;
}

void EffectMaterial::removeFrom(GraphicsContext& context)
{
    MaterialManager* manager = context.getMaterialManager();
    if (!manager || m_repositoryIndex < 0 || m_repositoryIndex >= manager->getNMaterials())
        return;
    MaterialManager::Slot& slot = manager->slot(*this);
    // A call without a matching upload is ignored, and the count never drops below zero. The
    // OpenGL objects go only when the last upload is taken back: from 2 to 1 returns here, from 1
    // to 0 continues.
    if (slot.uploadCount <= 0 || --slot.uploadCount > 0)
        return;
    ContextTable* table = static_cast<ContextTable*>(slot.data);
    // Cleared before the table is deleted, so tableOf reports the material as not uploaded from
    // here on.
    slot.data = nullptr;
    if (!table)
        return;
    GlslManager& glsl = context.getGlslManager();
    for (s32 t = 0; t < table->techniqueCount; ++t) {
        for (s32 p = 0; p < table->passCounts[t]; ++p) {
            // An id of 0 means that nothing was created, as for the shaders and program of a pass
            // that was never built.
            const PassParameters& record = table->techniques[t][p];
            if (record.m_program)
                glsl.deleteProgram(u32(record.m_program));
            if (record.m_fragmentShader)
                glsl.deleteFragmentShader(u32(record.m_fragmentShader));
            if (record.m_vertexShader)
                glsl.deleteVertexShader(u32(record.m_vertexShader));
        }
    }
    // Has to come last, because the ids just used live in this table.
    delete table;
}

// The hint is the program id, so passes that share a program get equal hints. Unlike recordOf it
// does not stop on a missing table, technique or pass but returns 0.
u32 EffectMaterial::sortHint(GraphicsContext& context, u32 mode) const
{
    ContextTable* table = tableOf(*this, context);
    if (!table)
        return 0;
    const s32 t = techniqueIndexForMode(mode);
    const s32 p = s32(mode & 15u);
    return table->techniques[t] && p < table->passCounts[t] ? u32(table->techniques[t][p].m_program) : 0;
}

// Ends the program when called; the number of passes to draw comes from begin.
s32 EffectMaterial::nPasses(GraphicsContext&) const
{
    fatalStop("effect material: nPasses is not supported");
}

// Returns how many passes to draw, with 0 for nothing. The count leaves out the restore pass, so
// passes 0 up to one less than the result go through beginPass.
s32 EffectMaterial::begin(GraphicsContext& context, s32 mode) const
{
    // A missing table is not treated as undrawable here; the stop for that case comes from
    // recordOf in beginPass.
    if (const ContextTable* table = tableOf(*this, context); table && table->undrawable)
        return 0;
    // A material with an alpha parameter is not drawn when that value is practically zero: 0.0005
    // is skipped, 0.002 is drawn. A negative index means there is no such parameter.
    if (m_alphaParameter >= 0 && std::fabs(m_parameters[m_alphaParameter].floatAt(0)) < 0.001f)
        return 0;
    const Technique& technique = techniqueForMode(u32(mode));
    // The masked flag is subtracted as a number, which needs flagRestorePass to have the value 1.
    // Three passes with the flag give 2; an empty technique with the flag would give -1, which the
    // next line turns into 0.
    const s32 passes = technique.m_passes.getCount() - s32(technique.m_flags & Technique::flagRestorePass);
    return passes > 0 ? passes : 0;
}

// Sets what is the same for all renderables of the pass and returns the record that setPass then
// needs for each of them. The program must be in use before the loop, since glUniform calls write
// to the current program.
PassParameters* EffectMaterial::beginPass(GraphicsContext& context, s32 mode) const
{
    PassParameters& record = recordOf(*this, context, u32(mode));
    setPassState(context, record);
    // Compares with the context's cached program to avoid a needless switch between passes that
    // share one.
    if (context.getCachedStates().program != u32(record.m_program))
        context.useProgram(u32(record.m_program));
    // Units are handed out in parameter order to textures that are present, whatever the
    // parameter's index.
    s32 unit = 0;
    // Texture parameters without a texture sample the picture of missing
    // textures, on the units after those of the textures that are there.
    s32 missing[maxParameters];
    s32 missingCount = 0;
    for (s32 i = 0; i < m_parameters.getCount() && i < PassParameters::parameterUniformCount; ++i) {
        const GLint uniform = record.m_parameterUniforms[i];
        if (uniform < 0)
            continue;
        const GLenum type = record.m_parameterUniformTypes[i];
        const Parameter& p = m_parameters[i];
        const float* f = reinterpret_cast<const float*>(p.m_words);
        switch (p.m_type) {
        case ParameterInteger:
            uniformInteger(uniform, type, s32(p.m_words[0]));
            break;
        case ParameterBool:
            // Any nonzero word counts as true and is sent as exactly 1, which matters when the
            // uniform is an int or a float.
            uniformInteger(uniform, type, p.m_words[0] != 0 ? 1 : 0);
            break;
        case ParameterFloat:
            glUniform1f(uniform, f[0]);
            break;
        case ParameterFloat4:
            glUniform4fv(uniform, 1, f);
            break;
        case ParameterMatrix3x4:
        case ParameterMatrix3x4 + 1: {
            // Four rows of three: the 3x3 part, then the translation.
            const Matrix_float m(f[0], f[1], f[2], 0.0f, f[3], f[4], f[5], 0.0f, f[6], f[7], f[8], 0.0f, f[9],
                                 f[10], f[11], 1.0f);
            uniformMatrix(uniform, type, m);
            break;
        }
        case ParameterMatrix4x4:
        case ParameterMatrix4x4 + 1: {
            Matrix_float m;
            for (s32 k = 0; k < 16; ++k)
                m.m[k] = f[k];
            uniformMatrix(uniform, type, m);
            break;
        }
        case ParameterTexture:
            if (const Texture* texture = p.texture()) {
                bindSampler(context, unit, uniform, type, texture);
                ++unit;
            } else {
                // Put off until the loop is done. With textures A and C present and B missing
                // between them, A gets unit 0, C unit 1 and B unit 2.
                missing[missingCount++] = i;
            }
            break;
        case ParameterNodeDirection:
            // Elements 8 to 10 are the node's third axis in world space. Without a node nothing is
            // sent, and the uniform keeps the value the program last had.
            if (Fp::Space* space = p.space())
                glUniform3fv(uniform, 1, &space->getWorldMatrix().m[8]);
            break;
        case ParameterNodePosition:
            // Elements 12 to 14 are the translation of the world matrix, the node's position.
            if (Fp::Space* space = p.space())
                glUniform3fv(uniform, 1, &space->getWorldMatrix().m[12]);
            break;
        case ParameterLightColor:
            if (const Fp::DirectionalLight* light = p.light()) {
                const float k = light->m_multiplier;
                glUniform3f(uniform, light->m_lightColor.r * k, light->m_lightColor.g * k, light->m_lightColor.b * k);
            }
            break;
        case ParameterLightColorTimes:
            if (const Fp::DirectionalLight* light = p.light()) {
                const float k = light->m_multiplier;
                // The second word is the index of another parameter whose first three floats scale
                // the colour. A red of 0.5 with multiplier 2 and factor 0.25 gives 0.25.
                const Parameter& factor = m_parameters[s32(p.m_words[1])];
                glUniform3f(uniform, light->m_lightColor.r * k * factor.floatAt(0),
                            light->m_lightColor.g * k * factor.floatAt(1),
                            light->m_lightColor.b * k * factor.floatAt(2));
            }
            break;
        case ParameterFloat2:
            glUniform2fv(uniform, 1, f);
            break;
        case ParameterFloat3:
            glUniform3fv(uniform, 1, f);
            break;
        default:
            break; // the upload left no uniform for other types
        }
    }
    // Continues from the last unit used above, so the fallback picture does not replace a texture
    // bound in this pass.
    for (s32 k = 0; k < missingCount; ++k, ++unit)
        bindSampler(context, unit, record.m_parameterUniforms[missing[k]],
                    record.m_parameterUniformTypes[missing[k]], nullptr);
    return &record;
}

// Runs per renderable after beginPass, whose program must still be in use. The matrices argument
// holds three matrices of 16 floats in a row: world, world-view and world-view-projection. Derived
// matrices are computed only if the shader has a uniform for them.
void EffectMaterial::setPass(Graphics& graphics, PassParameters* pass, const float* matrices, u32 flags) const
{
    GraphicsContext& context = graphics.getContext();
    // A recorded 0 leaves the culled face alone. Otherwise 2 means front and other values back,
    // and the flag swaps them: 2 with the flag set culls the back face.
    if (pass->m_cull != 0) {
        bool front = pass->m_cull == 2;
        if (flags & 0x40000u)
            front = !front;
        // The cache sets glCullFace only when the face changes.
        context.setCullFaceMode(front ? GL_FRONT : GL_BACK);
    }
    const auto uniformAt = [pass](PassParameters::MatrixUniform u) { return GLint(pass->m_matrixUniforms[u]); };
    const auto typeAt = [pass](PassParameters::MatrixUniform u) { return GLenum(pass->m_matrixUniformTypes[u]); };
    // Copies matrix 0, 1 or 2 out of the array; number 1 starts at float 16.
    const auto matrixAt = [matrices](s32 which) {
        Matrix_float m;
        for (s32 k = 0; k < 16; ++k)
            m.m[k] = matrices[16 * which + k];
        return m;
    };
    if (uniformAt(PassParameters::UniformWorld) >= 0)
        uniformMatrix(uniformAt(PassParameters::UniformWorld), typeAt(PassParameters::UniformWorld), matrixAt(0));
    if (uniformAt(PassParameters::UniformWorldInverseTranspose) >= 0) {
        Matrix_float inverse;
        matrixAt(0).getInverse(inverse);
        uniformMatrix(uniformAt(PassParameters::UniformWorldInverseTranspose),
                      typeAt(PassParameters::UniformWorldInverseTranspose), transposeOf(inverse));
    }
    if (uniformAt(PassParameters::UniformWorldView) >= 0)
        uniformMatrix(uniformAt(PassParameters::UniformWorldView), typeAt(PassParameters::UniformWorldView),
                      matrixAt(1));
    if (uniformAt(PassParameters::UniformWorldViewInverse) >= 0) {
        Matrix_float inverse;
        matrixAt(1).getInverse(inverse);
        uniformMatrix(uniformAt(PassParameters::UniformWorldViewInverse),
                      typeAt(PassParameters::UniformWorldViewInverse), inverse);
    }
    if (uniformAt(PassParameters::UniformWorldViewProjection) >= 0)
        uniformMatrix(uniformAt(PassParameters::UniformWorldViewProjection),
                      typeAt(PassParameters::UniformWorldViewProjection), matrixAt(2));
    // The camera matrix places the camera in the world, so its translation is the camera position,
    // and the whole matrix serves as the inverse of the view matrix below.
    if (uniformAt(PassParameters::UniformWorldCameraPosition) >= 0)
        glUniform3fv(uniformAt(PassParameters::UniformWorldCameraPosition), 1, &graphics.getCameraMatrix().m[12]);
    if (uniformAt(PassParameters::UniformViewInverse) >= 0)
        uniformMatrix(uniformAt(PassParameters::UniformViewInverse), typeAt(PassParameters::UniformViewInverse),
                      graphics.getCameraMatrix());
    if (uniformAt(PassParameters::UniformViewProjection) >= 0) {
        Matrix_float viewProjection;
        multiply(&viewProjection, &graphics.getProjectionMatrix(), &graphics.getViewMatrix());
        uniformMatrix(uniformAt(PassParameters::UniformViewProjection), typeAt(PassParameters::UniformViewProjection),
                      viewProjection);
    }
    if (uniformAt(PassParameters::UniformWorldViewThirdRow) >= 0) {
        // The row of the world-view matrix that gives a point's view depth.
        const Matrix_float worldView = matrixAt(1);
        // With column-major storage a row is made of every fourth element, here starting at 2.
        // This goes out directly, not through uniformMatrix; for a vec3 the call reads the first
        // three and drops element 14.
        const float row[4] = {worldView.m[2], worldView.m[6], worldView.m[10], worldView.m[14]};
        if (typeAt(PassParameters::UniformWorldViewThirdRow) == GL_FLOAT_VEC3)
            glUniform3fv(uniformAt(PassParameters::UniformWorldViewThirdRow), 1, row);
        else
            glUniform4fv(uniformAt(PassParameters::UniformWorldViewThirdRow), 1, row);
    }
}

// Nothing to undo per pass: the next beginPass sets its own states and program.
void EffectMaterial::endPass(GraphicsContext&, s32) const {}

// Applies the states of the restore pass once the drawn passes are done; without the flag the
// states of the last pass stay. No program is switched, as the restore pass has none.
void EffectMaterial::end(GraphicsContext& context, s32 mode) const
{
    const Technique& technique = techniqueForMode(u32(mode));
    if (!(technique.m_flags & Technique::flagRestorePass) || technique.m_passes.isEmpty())
        return;
    ContextTable* table = tableOf(*this, context);
    const s32 t = techniqueIndexForMode(u32(mode));
    // The last record is the restore pass. The test for an empty technique above keeps this index
    // from becoming -1.
    if (table && table->techniques[t])
        setPassState(context, table->techniques[t][table->passCounts[t] - 1]);
}

} // namespace Qv
