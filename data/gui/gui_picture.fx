// A GUI picture: the texture bound to "textureSampler" (a plane node swaps
// it at run time) tinted by "diffuseColor" and faded by "alpha".
// Material parameters: diffuseColor (float4), alpha (float), textureSampler
// (texture).
#ifdef QV_GLSL
#define pos4_t highp vec4
#define color4_t lowp vec4
#define tex2D texture2D
#define mul(a, b) ((a) * (b))
#else
#error this effect is written for GLSL only
#endif

uniform highp mat4 worldViewProjection;
uniform lowp vec4 diffuseColor;
uniform lowp float alpha;
uniform sampler2D textureSampler;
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
    color4_t t = color4_t(tex2D(textureSampler, v_tex0)) * diffuseColor;
    gl_FragColor = color4_t(t.rgb, t.a * alpha);
}
// QVEND

technique Picture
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
