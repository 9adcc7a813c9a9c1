// A flat tinted surface for the movie tests: a colour, a saturation pair
// and "alpha", all material parameters.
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
uniform lowp float textureSaturation;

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
    vec3 c = mix(vec3(grey), color, saturation * textureSaturation);
    gl_FragColor = color4_t(c, alpha);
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
