// The icon of a sample button: its picture ("textureSampler") tinted by
// "color", greyed towards "textureSaturation" 0 and faded by "alpha".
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
uniform lowp float textureSaturation;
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
    color4_t texel = tex2D(textureSampler, v_tex0);
    float grey = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    vec3 c = mix(vec3(grey), texel.rgb, textureSaturation) * color;
    gl_FragColor = color4_t(c, texel.a * alpha);
}
// QVEND

technique Icon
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
