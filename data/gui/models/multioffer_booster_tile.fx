// The faces of the multi-offer popup's tiles: the picture ("textureSampler")
// tinted by "color", greyed towards "textureSaturation" 0, faded by "alpha"
// and cut at the offer area's left and right border ("fadeHorizontal": for
// each side a slope and an offset over the quad's own x, as the GUI's world
// border setter writes them; all zero draws the whole quad). The tiles of a
// landscape window slide in sideways; "fadeVertical" is declared for the
// setter and not used, since the setter measures it across the quad.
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
uniform mediump vec4 fadeHorizontal;
uniform mediump vec4 fadeVertical;
uniform sampler2D textureSampler;
varying mediump vec2 v_tex0;
varying mediump float v_place;

// QVBEGIN mainVS
attribute highp vec3 pos;
attribute mediump vec2 tex0;

void main()
{
    gl_Position = mul(pos4_t(pos, 1.0), worldViewProjection);
    v_tex0 = tex0;
    v_place = pos.x;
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
    float h = min(side(v_place, fadeHorizontal.y, fadeHorizontal.x),
                  side(v_place, fadeHorizontal.z, fadeHorizontal.w));
    color4_t texel = tex2D(textureSampler, v_tex0);
    float grey = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    vec3 c = mix(vec3(grey), texel.rgb, textureSaturation) * color;
    gl_FragColor = color4_t(c, texel.a * alpha * h);
}
// QVEND

technique Tile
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
