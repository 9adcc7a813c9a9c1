// A lamp on a headless Mesa context: the value a lamp writes into its
// material's "additiveAmount" is what the material's pass uploads.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "CFrond/WYN/light.h"
#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "scene/materialrepository.h"
#include "support/effects/effectmaterialmodels.h"
#include "support/gl/headlessgl.h"

namespace {

// The pixel shader writes additiveAmount to the red channel. It has to use the uniform: a GL
// linker may drop an unused one, which would leave no location to read back.
const std::string kSource = "uniform highp mat4 worldViewProjection;\n"
                            "uniform lowp float additiveAmount;\n"
                            "// QVBEGIN vs\n"
                            "attribute highp vec3 pos;\n"
                            "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
                            "// QVEND\n"
                            "// QVBEGIN ps\n"
                            "precision mediump float;\n"
                            "void main() { gl_FragColor = vec4(additiveAmount, 0.0, 0.0, 1.0); }\n"
                            "// QVEND\n"
                            "technique T { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile "
                            "ps_2_0 ps(); QvBlend = none; } }\n";

// Model, model-view and model-view-projection: identities.
const float kIdentities[48] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0,
                               0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The value of the material's first parameter as its pass uploads it.
float uploaded(Qv::Graphics& graphics, const Qv::EffectMaterial& material)
{
    // The material's calls are nested: begin, beginPass, setPass, then endPass and end. The
    // uniform is read between setPass, which uploads it, and endPass.
    Qv::GraphicsContext& context = graphics.getContext();
    material.begin(context, 0);
    Qv::PassParameters* record = material.beginPass(context, 0);
    material.setPass(graphics, record, kIdentities, 0);
    // glGetUniformfv leaves the variable untouched when it fails, so -1, a value the test never
    // expects, would show a failed read.
    GLfloat value = -1.0f;
    glGetUniformfv(GLuint(record->m_program), record->m_parameterUniforms[0], &value);
    material.endPass(context, 0);
    material.end(context, 1);
    return value;
}

} // namespace

TEST(LightGl, ALampChangesTheUploadedAdditiveAmount)
{
    ModelTool::EffectMaterialDescription description;
    description.name = "lamp";
    // Technique and pass carry the names used in kSource, T and P0.
    description.techniques = {{std::string("T"), {}, 0, {{std::string("P0"), 0, 1, 2}}}};
    description.parameters = {ModelTool::EffectParameterDescription::float1("additiveAmount", 0)};
    description.effectSourceIndex = 0;
    std::vector<std::vector<Qv::u8>> blobs = effecttest::blobs();
    // Blob 0 is the one effectSourceIndex points to; the other blobs stay as the helper made them.
    blobs[0] = effecttest::bytesOf(kSource);

    zztest::gl::HeadlessContext gl(32, 32);
    Qv::Graphics graphics(gl.context());
    graphics.lock();
    gl.context().syncCachedStates();
    {
        // The inner block ends the life of the material, lamp and controller while the graphics
        // and the context still exist.
        effecttest::Loaded loaded(effecttest::model({description}, effecttest::programs(), blobs));
        Qv::EffectMaterial& material = loaded.material(0);
        Qv::materialRepository.updateMaterialManagers();
        material.upload(gl.context(), false);

        Light1 lamp;
        lamp.setMaterial(material);
        // additiveAmount is the material's only parameter, so the lamp must find it at 0, the same
        // index uploaded() reads.
        ASSERT_EQ(lamp.parameterIndex, 0);
        lamp.onValue = 0.75f;
        // Division by zero gives infinity in IEEE floats. With infinite rates a single step of
        // 0.016 s reaches the target, so the test can expect exactly 0.75 and then 0.
        lamp.riseRate = 1.0f / 0.0f;
        lamp.fallRate = 1.0f / 0.0f;
        SimpleLightController controller;
        controller.addLight(lamp);
        controller.initialize();

        controller.setFlashing(0, 1, 1, 0, true, 0, true);
        lamp.process(0.016f);
        EXPECT_FLOAT_EQ(uploaded(graphics, material), 0.75f);
        // Only the fifth argument differs from the call above: true brings the lamp to its
        // onValue, false to 0.
        controller.setFlashing(0, 1, 1, 0, false, 0, true);
        lamp.process(0.016f);
        EXPECT_FLOAT_EQ(uploaded(graphics, material), 0.0f);
        // GL keeps an error flag until it is read, so this one check also covers the earlier
        // calls.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        material.removeFrom(gl.context());
    }
}
