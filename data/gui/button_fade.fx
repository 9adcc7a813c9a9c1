// The context button bar's background: "color" at "alpha", drawn fully
// inside the inner rectangle of its border and fading out to nothing at the
// outer one. The border comes as "fadeHorizontal" and "fadeVertical" (the
// values the GUI's border setter writes: for each side a slope and an
// offset over the quad's own x and z); all zero draws the whole quad.
// Material parameters: color (float3), alpha (float), fadeHorizontal and
// fadeVertical (float4).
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
uniform mediump vec4 fadeHorizontal;
uniform mediump vec4 fadeVertical;
varying mediump vec2 v_place;

// QVBEGIN mainVS
attribute highp vec3 pos;

void main()
{
    gl_Position = mul(pos4_t(pos, 1.0), worldViewProjection);
    v_place = pos.xz;
}
// QVEND

// QVBEGIN mainPS
precision mediump float;

// 0 at the outer edge of a side, 1 from its inner edge on.
float side(float p, float slope, float offset)
{
    return clamp(p * slope - offset + 1.0, 0.0, 1.0);
}

void main()
{
    float h = min(side(v_place.x, fadeHorizontal.y, fadeHorizontal.x),
                  side(v_place.x, fadeHorizontal.z, fadeHorizontal.w));
    float v = min(side(v_place.y, fadeVertical.y, fadeVertical.x),
                  side(v_place.y, fadeVertical.z, fadeVertical.w));
    gl_FragColor = color4_t(color, alpha * h * v);
}
// QVEND

technique Fade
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
