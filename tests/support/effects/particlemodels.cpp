/*
 * Builds model descriptions for particle tests by taking the effecttest model and putting two
 * shaders and two materials into it. A material refers to its shader by position in the blob list,
 * so particleMaterial, spriteMaterial and model have to agree on those positions. Once a
 * description has been loaded, element and emitter look a node up by name and return references
 * for the test to work on.
 */
#include "support/effects/particlemodels.h"

namespace particletest {

const char* particleEffectSource()
{
    // The pixel shader's d is 1 at the quad's centre and falls linearly to 0 at a distance of 0.5:
    // texture coordinate (0.75, 0.5) lies 0.25 away and gives 1 - 2 * 0.25 = 0.5. The clamp holds
    // the corners, about 0.71 away, at 0 instead of -0.41.
    return "uniform highp mat4 worldViewProjection;\n"
           "varying mediump vec2 v_tex0;\n"
           "varying lowp vec4 v_color;\n"
           "// QVBEGIN vs\n"
           "attribute highp vec3 pos;\n"
           "attribute mediump vec2 tex0;\n"
           "attribute lowp vec4 color;\n"
           "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; v_tex0 = tex0; v_color = color; }\n"
           "// QVEND\n"
           "// QVBEGIN ps\n"
           "precision mediump float;\n"
           "void main() {\n"
           "    float d = clamp(1.0 - 2.0 * length(v_tex0 - vec2(0.5)), 0.0, 1.0);\n"
           "    gl_FragColor = v_color * d;\n"
           "}\n"
           "// QVEND\n"
           "technique Main {\n"
           "  pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();\n"
           "            QvBlend = add; QvDepthTestEnable = false; QvDepthWriteEnable = false; QvCullFace = none; }\n"
           "}\n";
}

ModelTool::EffectMaterialDescription particleMaterial()
{
    ModelTool::EffectMaterialDescription m;
    m.name = "sparks";
    m.priority = 2;
    ModelTool::EffectTechniqueDescription main;
    main.name = "Main";
    main.passes = {{std::string("P0"), 0, 1, 2}};
    m.techniques = {main};
    m.effectSourceIndex = 0;
    return m;
}

const char* spriteEffectSource()
{
    return "uniform highp mat4 worldViewProjection;\n"
           "uniform lowp vec4 diffuseColor;\n"
           "varying mediump vec2 v_tex0;\n"
           "// QVBEGIN vs\n"
           "attribute highp vec3 pos;\n"
           "attribute mediump vec2 tex0;\n"
           "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; v_tex0 = tex0; }\n"
           "// QVEND\n"
           "// QVBEGIN ps\n"
           "precision mediump float;\n"
           "void main() { gl_FragColor = vec4(diffuseColor.rgb * (0.5 + 0.5 * v_tex0.x), 1.0); }\n"
           "// QVEND\n"
           "technique Main {\n"
           "  pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();\n"
           "            QvBlend = none; QvDepthTestEnable = false; QvDepthWriteEnable = false; QvCullFace = none; }\n"
           "}\n";
}

ModelTool::EffectMaterialDescription spriteMaterial()
{
    ModelTool::EffectMaterialDescription m = particleMaterial();
    m.name = "sprite";
    m.priority = 1;
    m.parameters = {ModelTool::EffectParameterDescription::float4("diffuseColor", 0.0f, 1.0f, 0.0f, 1.0f)};
    // Position 4 is where model() appends the sprite source, which holds as long as
    // effecttest::blobs() returns four entries; a change in that count has to be followed here.
    m.effectSourceIndex = 4;
    return m;
}

ModelTool::ModelDescription model(const std::vector<ModelTool::NodeDescription>& nodes)
{
    std::vector<std::vector<Qv::u8>> blobs = effecttest::blobs();
    blobs[0] = effecttest::bytesOf(particleEffectSource());
    blobs.push_back(effecttest::bytesOf(spriteEffectSource()));
    ModelTool::ModelDescription m =
        effecttest::model({particleMaterial(), spriteMaterial()}, effecttest::programs(), blobs);
    for (const ModelTool::NodeDescription& n : nodes)
        m.root.add(n);
    return m;
}

Qv::Fp::EffectElement_ParticleEmitter& element(effecttest::Loaded& loaded, const char* name)
{
    // The cast is unchecked, so the name has to be that of a particle emitter node.
    return static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(loaded.model().getSpaceByName(name));
}

Qv::Fp::ParticleEmitter& emitter(effecttest::Loaded& loaded, const char* name)
{
    return *element(loaded, name).getEmitter();
}

} // namespace particletest
