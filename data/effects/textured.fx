// Textured surface: a texture tinted by a colour and faded by "alpha".
// Material parameters: diffuseColor (float4), alpha (float), diffuseMap (texture).
#ifdef QV_GLSL
#define pos4_t highp vec4
#define tex2_t mediump vec2
#define color4_t lowp vec4
#define tex2D texture2D
#define mul(a, b) ((a) * (b))
#else
#error this effect is written for GLSL only
#endif

uniform highp mat4 worldViewProjection;
uniform lowp vec4 diffuseColor;
uniform lowp float alpha;
uniform sampler2D diffuseMap;
varying mediump vec2 v_tex0;

// QVBEGIN mainVS
attribute highp vec3 pos;
attribute mediump vec2 tex0;

void main()
{
    gl_Position = mul(pos4_t(pos, 1.0), worldViewProjection);
    v_tex0 = tex0;
}
// QVEND

// QVBEGIN mainPS
precision mediump float;

void main()
{
    color4_t t = color4_t(tex2D(diffuseMap, v_tex0));
    t *= diffuseColor;
    t.a *= alpha;
    gl_FragColor = t;
}
// QVEND

technique Textured
{
    pass P0
    {
        VertexShader = compile vs_2_0 mainVS();
        PixelShader = compile ps_2_0 mainPS();
        QvBlend = blend;
        QvDepthTestEnable = true;
        QvDepthWriteEnable = false;
        QvCullFace = back;
    }
}
