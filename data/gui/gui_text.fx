// The GUI's text: the font texture's coverage (its alpha) in the text's
// colour, times "alpha". The border fades "fadeHorizontal" and
// "fadeVertical" are declared for the text objects, which write them; this
// effect draws the whole box unfaded.
// Material parameters: color (float3), alpha (float), fadeHorizontal and
// fadeVertical (float4), textureSampler (texture).
#ifdef QV_GLSL
#define pos4_t highp vec4
#define color4_t lowp vec4
#define tex2D texture2D
#define mul(a, b) ((a) * (b))
#else
#error this effect is written for GLSL only
#endif

uniform highp mat4 worldViewProjection;
uniform lowp vec3 color;
uniform lowp float alpha;
uniform mediump vec4 fadeHorizontal;
uniform mediump vec4 fadeVertical;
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
    color4_t t = color4_t(tex2D(textureSampler, v_tex0));
    gl_FragColor = color4_t(color, t.a * alpha);
}
// QVEND

technique Text
{
    pass P0
    {
        VertexShader = compile vs_2_0 mainVS();
        PixelShader = compile ps_2_0 mainPS();
        QvBlend = blend;
        QvDepthTestEnable = false;
        QvDepthWriteEnable = false;
        QvCullFace = none;
    }
}
