// Particles: a texture tinted by each particle's colour (its vertex colour)
// and by a colour of the material, added to what is drawn; depth-tested,
// without depth writes, which a second pass that draws nothing restores.
// Material parameters: particleColor (float4), particleMap (texture).
#ifdef QV_GLSL
#define tex2D texture2D
#endif

uniform highp mat4 worldViewProjection;
uniform lowp vec4 particleColor;
uniform sampler2D particleMap;
varying mediump vec2 v_tex0;
varying lowp vec4 v_color;

// QVBEGIN particleVS
attribute highp vec3 pos;
attribute mediump vec2 tex0;
attribute lowp vec4 color;

void main()
{
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
    v_tex0 = tex0;
    v_color = color;
}
// QVEND

// QVBEGIN particlePS
precision mediump float;

void main()
{
    gl_FragColor = tex2D(particleMap, v_tex0) * v_color * particleColor;
}
// QVEND

technique Particle
{
    pass Add
    {
        VertexShader = compile vs_2_0 particleVS();
        PixelShader = compile ps_2_0 particlePS();
        QvBlend = add;
        QvDepthTestEnable = true;
        QvDepthWriteEnable = false;
        QvCullFace = none;
    }
    pass Restore
    {
        VertexShader = NULL;
        PixelShader = NULL;
        QvBlend = none;
        QvDepthWriteEnable = true;
        QvCullFace = back;
    }
}
