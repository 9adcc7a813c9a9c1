#pragma once
// Qv::PassParameters: one pass of an effect material on one graphics
// context. The material's upload builds one per pass and context: the
// linked program, the locations of its attributes and uniforms, and the
// pass's render states. beginPass returns it, and every renderable drawn in
// the pass reads its attribute locations and hands it to setPass.
#include "base/qvtypes.h"

namespace Qv {

class GraphicsContext;

class PassParameters {
public:
    enum Attribute : s32 {
        AttributePos = 0,
        AttributeNormal = 1,
        AttributeColor = 2, // "color", or "vcolor" when the program has no "color"
        AttributeTex0 = 3,  // "tex0" to "tex7"
        AttributeJointWeights = 11,
        AttributeJointIndices = 12,
        AttributeCount = 13,
    };
    enum MatrixUniform : s32 {
        UniformWorld = 0,
        UniformWorldInverseTranspose = 1,
        UniformWorldView = 2,
        UniformWorldViewInverse = 3,
        UniformWorldViewProjection = 4,
        UniformWorldCameraPosition = 5,
        UniformViewInverse = 6,
        UniformViewProjection = 7,
        UniformWorldViewThirdRow = 8,
        UniformJointMatrices = 9,
        MatrixUniformCount = 10,
    };
    static constexpr s32 parameterUniformCount = 128;

    PassParameters();

    // -1 where the program lacks the name.
    s16 m_attributes[AttributeCount];
    s16 m_matrixUniforms[MatrixUniformCount];
    // Names of the GLSL manager; 0 when not created.
    s32 m_vertexShader = 0;
    s32 m_fragmentShader = 0;
    s32 m_program = 0;
    // 0 no culling, 1 cull back faces, 2 cull front faces.
    s8 m_cull = 1;
    // 1 on, 0 off, other values leave the state alone.
    s8 m_blend = -1;
    s8 m_depthTest = -1;
    s8 m_depthWrite = -1;
    // Source factor in the upper and destination factor in the lower 16 bits;
    // 0xFFFFFFFF leaves the state alone.
    u32 m_blendFunc = 0xFFFFFFFFu;
    // Entry i: the uniform of parameter i (-1: none).
    s16 m_parameterUniforms[parameterUniformCount];
    // The GLSL types of those uniforms and of the matrix uniforms (OpenGL
    // enumerants, 0 where there is no uniform): the upload converts to them.
    u16 m_parameterUniformTypes[parameterUniformCount];
    u16 m_matrixUniformTypes[MatrixUniformCount];
};

// Applies a pass record's render states through the context's state cache
// (only what changes reaches OpenGL): face culling on unless cull is 0,
// blending on at 1 and off at 0, depth test and depth writes when 0 or
// more, the blend function unless it is 0xFFFFFFFF.
void setPassState(GraphicsContext& context, PassParameters& pass);

} // namespace Qv
