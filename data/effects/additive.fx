// Additive glow: a texture added to what is drawn, tinted by a colour and
// scaled by an amount (a lamp's brightness), with the depth writes it
// switches off restored by a second pass that draws nothing (a material
// marks its last pass as the restore pass).
// Material parameters: glowColor (float4), glowMap (texture), amount (float).
#ifdef QV_GLSL
#define tex2D texture2D
#endif

uniform highp mat4 worldViewProjection;
uniform lowp vec4 glowColor;
uniform lowp float amount;
uniform sampler2D glowMap;
varying mediump vec2 v_tex0;

// QVBEGIN glowVS
attribute highp vec3 pos;
attribute mediump vec2 tex0;

void main()
{
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
    v_tex0 = tex0;
}
// QVEND

// QVBEGIN glowPS
precision mediump float;

void main()
{
    gl_FragColor = tex2D(glowMap, v_tex0) * glowColor * amount;
}
// QVEND

technique Glow
{
    pass Add
    {
        VertexShader = compile vs_2_0 glowVS();
        PixelShader = compile ps_2_0 glowPS();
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
