// The menu button's face: a flat colour that the button desaturates when it
// is disabled ("saturation" 0 is grey, 1 the full colour), with "alpha".
#ifdef QV_GLSL
#define pos4_t highp vec4
#define color4_t lowp vec4
#define mul(a, b) ((a) * (b))
#else
#error this effect is written for GLSL only
#endif

uniform highp mat4 worldViewProjection;
uniform lowp vec3 color;
uniform lowp float alpha;
uniform lowp float saturation;

// QVBEGIN mainVS
attribute highp vec3 pos;

void main()
{
    gl_Position = mul(pos4_t(pos, 1.0), worldViewProjection);
}
// QVEND

// QVBEGIN mainPS
precision mediump float;

void main()
{
    float grey = dot(color, vec3(0.299, 0.587, 0.114));
    gl_FragColor = color4_t(mix(vec3(grey), color, saturation), alpha);
}
// QVEND

technique Tint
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
