// The OpenGL side of effect materials: one linked program per pass and
// graphics context with the locations of the standard attributes, the
// matrix uniforms and the material's parameters, and applying a pass when
// the scene draws (render states, program, parameter uniforms, then per
// renderable the culled face and the matrices). Main thread only.
#include <GLES2/gl2.h>

#include <cmath>

#include "base/format.h"
#include "base/qvstring.h"
#include "base/syserror.h"
#include "render/effectmaterial.h"
#include "render/effectshadercode.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/light.h"
#include "render/texture.h"
#include "scene/materialrepository.h"
#include "scene/modelcheck.h"
#include "scene/space.h"

namespace Qv {

bool EffectMaterial::siOS8HackEnabled = false;

namespace {

// What a material keeps per context: one array of pass records per
// technique (null for unnamed techniques).
struct ContextTable {
    s32 techniqueCount = 0;
    PassParameters** techniques = nullptr;
    s32* passCounts = nullptr;

    ~ContextTable()
    {
        for (s32 t = 0; t < techniqueCount; ++t)
            delete[] techniques[t];
        delete[] techniques;
        delete[] passCounts;
    }
};

const char* const attributeNames[PassParameters::AttributeCount] = {
    "pos", "normal", "color", "tex0", "tex1", "tex2", "tex3", "tex4", "tex5", "tex6", "tex7",
    "jointWeights", "jointIndices",
};

const char* const matrixUniformNames[PassParameters::MatrixUniformCount] = {
    "world",          "worldInverseTranspose", "worldView",      "worldViewInverse",  "worldViewProjection",
    "worldCameraPosition", "viewInverse",      "viewProjection", "worldViewThirdRow", "jointMatrices",
};

// The matrix uniforms this platform does not set: a program that uses one
// cannot be drawn.
const PassParameters::MatrixUniform unsupportedUniforms[] = {
    PassParameters::UniformWorldInverseTranspose, PassParameters::UniformWorldView,
    PassParameters::UniformWorldViewInverse,      PassParameters::UniformViewInverse,
    PassParameters::UniformViewProjection,        PassParameters::UniformWorldViewThirdRow,
};

s16 location(s32 value) { return s16(value < -1 || value > 0x7FFF ? -1 : value); }

ContextTable* tableOf(const EffectMaterial& material, GraphicsContext& context)
{
    MaterialManager* manager = context.getMaterialManager();
    if (!manager || material.m_repositoryIndex < 0 || material.m_repositoryIndex >= manager->getNMaterials())
        return nullptr;
    return static_cast<ContextTable*>(manager->slot(material).data);
}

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

void transposed(const float* m, float* out)
{
    for (s32 r = 0; r < 4; ++r)
        for (s32 c = 0; c < 4; ++c)
            out[c * 4 + r] = m[r * 4 + c];
}

void buildProgram(const EffectMaterial& material, const EffectMaterial::Pass& pass, GlslManager& glsl,
                  PassParameters& record)
{
    String vertexText, fragmentText;
    // This platform's GLSL ES compiler rejects precision qualifiers in
    // constructors: the rewrite runs for every upload.
    filterShaderCode(material.m_shaderCode.view(), pass.m_vertexFunction.view(), false, true, vertexText);
    filterShaderCode(material.m_shaderCode.view(), pass.m_pixelFunction.view(), false, true, fragmentText);
    record.m_vertexShader = s32(glsl.createVertexShader(ConstString(vertexText)));
    record.m_fragmentShader = s32(glsl.createFragmentShader(ConstString(fragmentText)));
    record.m_program = s32(glsl.createProgram(u32(record.m_vertexShader), u32(record.m_fragmentShader)));
    const GLuint program = GLuint(record.m_program);

    for (s32 a = 0; a < PassParameters::AttributeCount; ++a)
        record.m_attributes[a] = location(glGetAttribLocation(program, attributeNames[a]));
    if (record.m_attributes[PassParameters::AttributeColor] < 0)
        record.m_attributes[PassParameters::AttributeColor] = location(glGetAttribLocation(program, "vcolor"));
    for (s32 u = 0; u < PassParameters::MatrixUniformCount; ++u)
        record.m_matrixUniforms[u] = location(glGetUniformLocation(program, matrixUniformNames[u]));
    for (s32 i = 0; i < material.m_parameters.getCount(); ++i) {
        const IString& name = material.m_parameters[i].m_name;
        if (name.isNull())
            continue;
        String terminated(name.view());
        terminated += '\0';
        record.m_parameterUniforms[i] = location(glGetUniformLocation(program, terminated.chars()));
    }
}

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
    if (slot.uploadCount++ != 0)
        return;
    context.makeCurrent();
    ContextTable* table = new ContextTable;
    table->techniqueCount = m_techniques.getCount();
    table->techniques = new PassParameters*[std::size_t(table->techniqueCount)]();
    table->passCounts = new s32[std::size_t(table->techniqueCount)]();
    for (s32 t = 0; t < m_techniques.getCount(); ++t) {
        const Technique& technique = m_techniques[t];
        if (technique.m_name.isNull())
            continue;
        const s32 passes = technique.m_passes.getCount();
        table->techniques[t] = new PassParameters[std::size_t(passes)];
        table->passCounts[t] = passes;
        for (s32 p = 0; p < passes; ++p) {
            PassParameters& record = table->techniques[t][p];
            const bool restorePass = p == passes - 1 && (technique.m_flags & Technique::flagRestorePass);
            if (!restorePass)
                buildProgram(*this, technique.m_passes[p], context.getGlslManager(), record);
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
    if (slot.uploadCount <= 0 || --slot.uploadCount > 0)
        return;
    ContextTable* table = static_cast<ContextTable*>(slot.data);
    slot.data = nullptr;
    if (!table)
        return;
    GlslManager& glsl = context.getGlslManager();
    for (s32 t = 0; t < table->techniqueCount; ++t) {
        for (s32 p = 0; p < table->passCounts[t]; ++p) {
            const PassParameters& record = table->techniques[t][p];
            if (record.m_program)
                glsl.deleteProgram(u32(record.m_program));
            if (record.m_fragmentShader)
                glsl.deleteFragmentShader(u32(record.m_fragmentShader));
            if (record.m_vertexShader)
                glsl.deleteVertexShader(u32(record.m_vertexShader));
        }
    }
    delete table;
}

u32 EffectMaterial::sortHint(GraphicsContext& context, u32 mode) const
{
    ContextTable* table = tableOf(*this, context);
    if (!table)
        return 0;
    const s32 t = techniqueIndexForMode(mode);
    const s32 p = s32(mode & 15u);
    return table->techniques[t] && p < table->passCounts[t] ? u32(table->techniques[t][p].m_program) : 0;
}

s32 EffectMaterial::nPasses(GraphicsContext&) const
{
    fatalStop("effect material: nPasses is not supported");
}

s32 EffectMaterial::begin(GraphicsContext&, s32 mode) const
{
    if (m_alphaParameter >= 0 && std::fabs(m_parameters[m_alphaParameter].floatAt(0)) < 0.001f)
        return 0;
    const Technique& technique = techniqueForMode(u32(mode));
    const s32 passes = technique.m_passes.getCount() - s32(technique.m_flags & Technique::flagRestorePass);
    return passes > 0 ? passes : 0;
}

PassParameters* EffectMaterial::beginPass(GraphicsContext& context, s32 mode) const
{
    PassParameters& record = recordOf(*this, context, u32(mode));
    setPassState(context, record);
    if (context.getCachedStates().program != u32(record.m_program))
        context.useProgram(u32(record.m_program));
    s32 unit = 0;
    for (s32 i = 0; i < m_parameters.getCount(); ++i) {
        const GLint uniform = record.m_parameterUniforms[i];
        if (uniform < 0)
            continue;
        const Parameter& p = m_parameters[i];
        const float* f = reinterpret_cast<const float*>(p.m_words);
        switch (p.m_type) {
        case ParameterFloat:
            glUniform1f(uniform, f[0]);
            break;
        case ParameterFloat4:
            glUniform4fv(uniform, 1, f);
            break;
        case ParameterTexture:
            if (Texture* texture = p.texture()) {
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                glBindTexture(texture->getTarget(), texture->getTextureObject(context));
                glUniform1i(uniform, unit);
                ++unit;
            }
            break;
        case ParameterNodeDirection:
            if (Fp::Space* space = p.space())
                glUniform3fv(uniform, 1, &space->getWorldMatrix().m[8]);
            break;
        case ParameterNodePosition:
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
        default: {
            String message;
            message.format(PureString("effect material \"%n\": the parameter \"%n\" of type %n has a uniform, "
                                      "which this platform cannot set"),
                           m_name.view(), p.m_name.view(), p.m_type);
            Fp::stopWithMessage(message);
        }
        }
    }
    return &record;
}

void EffectMaterial::setPass(Graphics& graphics, PassParameters* pass, const float* matrices, u32 flags) const
{
    GraphicsContext& context = graphics.getContext();
    if (pass->m_cull != 0) {
        bool front = pass->m_cull == 2;
        if (flags & 0x40000u)
            front = !front;
        // The cache sets glCullFace only when the face changes.
        context.setCullFaceMode(front ? GL_FRONT : GL_BACK);
    }
    for (PassParameters::MatrixUniform u : unsupportedUniforms)
        if (pass->m_matrixUniforms[u] >= 0) {
            String message;
            message.format(PureString("effect material \"%n\": its program uses the uniform \"%n\", which this "
                                      "platform does not set"),
                           m_name.view(), PureString(matrixUniformNames[u]));
            Fp::stopWithMessage(message);
        }
    float m[16];
    if (pass->m_matrixUniforms[PassParameters::UniformWorld] >= 0) {
        transposed(matrices, m);
        glUniformMatrix4fv(pass->m_matrixUniforms[PassParameters::UniformWorld], 1, GL_FALSE, m);
    }
    if (pass->m_matrixUniforms[PassParameters::UniformWorldViewProjection] >= 0) {
        transposed(matrices + 32, m);
        glUniformMatrix4fv(pass->m_matrixUniforms[PassParameters::UniformWorldViewProjection], 1, GL_FALSE, m);
    }
    if (pass->m_matrixUniforms[PassParameters::UniformWorldCameraPosition] >= 0)
        glUniform3fv(pass->m_matrixUniforms[PassParameters::UniformWorldCameraPosition], 1,
                     &graphics.getCameraMatrix().m[12]);
}

void EffectMaterial::endPass(GraphicsContext&, s32) const {}

void EffectMaterial::end(GraphicsContext& context, s32 mode) const
{
    const Technique& technique = techniqueForMode(u32(mode));
    if (!(technique.m_flags & Technique::flagRestorePass) || technique.m_passes.isEmpty())
        return;
    ContextTable* table = tableOf(*this, context);
    const s32 t = techniqueIndexForMode(u32(mode));
    if (table && table->techniques[t])
        setPassState(context, table->techniques[t][table->passCounts[t] - 1]);
}

} // namespace Qv
