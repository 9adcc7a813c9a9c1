// The dot-matrix display on screen: the table binds one of its display
// textures to "textureSampler" every frame. The display's picture fills the
// top-left part of the texture given by "areaScale" (the used width and
// height over the texture's); it is drawn over everything, without depth.
// Material parameters: textureSampler (texture), areaScale (float2).
#ifdef QV_GLSL
#define pos4_t highp vec4
#define tex2D texture2D
#define mul(a, b) ((a) * (b))
#else
#error this effect is written for GLSL only
#endif

uniform highp mat4 worldViewProjection;
uniform mediump vec2 areaScale;
uniform sampler2D textureSampler;
varying mediump vec2 v_tex0;

// QVBEGIN mainVS
attribute highp vec3 pos;
attribute mediump vec2 tex0;

void main()
{
    gl_Position = mul(pos4_t(pos, 1.0), worldViewProjection);
    v_tex0 = tex0 * areaScale;
}
// QVEND

// QVBEGIN mainPS
precision mediump float;

void main()
{
    gl_FragColor = tex2D(textureSampler, v_tex0);
}
// QVEND

technique Display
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
    pass Restore
    {
        VertexShader = NULL;
        PixelShader = NULL;
        QvBlend = none;
        QvDepthTestEnable = true;
        QvDepthWriteEnable = true;
        QvCullFace = back;
    }
}
