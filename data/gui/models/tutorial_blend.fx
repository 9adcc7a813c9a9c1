// The background plane of the controls tutorial, placed on the bottom centre of
// the view: its upper half shows the picture (the lower half, below the
// view, repeats the last row of the picture). Two pictures mixed by two factors,
// textureA x factorA + textureB x factorB, plus the second binding of A
// weighted by factorC (0 for a plain cross-fade); tinted by "diffuseColor"
// and faded by "alpha". The tutorial drives the factors and the pictures.
// It covers whatever the layers below drew, depth or not.
// Material parameters, in this order: diffuseColor (float4), alpha (float),
// textureB, textureA2, textureA (textures), factorA, factorB, factorC
// (floats).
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
uniform sampler2D textureB;
uniform sampler2D textureA2;
uniform sampler2D textureA;
uniform lowp float factorA;
uniform lowp float factorB;
uniform lowp float factorC;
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
    mediump vec2 uv = vec2(v_tex0.x, min((1.0 - v_tex0.y) * 2.0, 1.0));
    color4_t a = tex2D(textureA, uv);
    color4_t b = tex2D(textureB, uv);
    color4_t c = tex2D(textureA2, uv);
    color4_t t = (a * factorA + b * factorB + c * factorC) * diffuseColor;
    gl_FragColor = color4_t(t.rgb, t.a * alpha);
}
// QVEND

technique Blend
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
