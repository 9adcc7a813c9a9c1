// Lit surface: per-vertex diffuse and specular light from one directional
// light and an ambient term, times the vertex colour.
// Material parameters: lightDirection (direction of a node), lightColor
// (colour of a light), ambientColor (float3), specularPower (float).
#ifdef QV_GLSL
#define pos4_t highp vec4
#define normal4_t mediump vec4
#define normal_t mediump vec3
#define view_t mediump vec3
#define color3_t lowp vec3
#define color4_t lowp vec4
#define mul(a, b) ((a) * (b))
#endif

uniform highp mat4 world;
uniform highp mat4 worldViewProjection;
uniform highp vec3 worldCameraPosition;
uniform mediump vec3 lightDirection;
uniform lowp vec3 lightColor;
uniform lowp vec3 ambientColor;
uniform mediump float specularPower;
varying lowp vec4 v_color;

// QVBEGIN mainVS
attribute highp vec3 pos;
attribute mediump vec3 normal;
attribute lowp vec4 color;

void main()
{
    highp vec4 wpos = mul(pos4_t(pos, 1.0), world);
    normal_t n = normal_t(normalize(mul(normal4_t(normal, 0.0), world).xyz));
    view_t v = view_t(normalize(worldCameraPosition - wpos.xyz));
    // The light shines along the node's z axis.
    normal_t l = -normalize(lightDirection);
    mediump float diffuse = max(dot(n, l), 0.0);
    mediump float specular = pow(max(dot(reflect(-l, n), v), 0.0), specularPower);
    color3_t lit = color3_t(ambientColor+lightColor * (diffuse + specular));
    v_color = vec4(lit, 1.0) * color;
    gl_Position = mul(pos4_t(pos, 1.0), worldViewProjection);
}
// QVEND

// QVBEGIN mainPS
precision mediump float;

void main()
{
    gl_FragColor = v_color;
}
// QVEND

technique Lit
{
    pass P0
    {
        VertexShader = compile vs_2_0 mainVS();
        PixelShader = compile ps_2_0 mainPS();
        QvBlend = none;
        QvDepthTestEnable = true;
        QvDepthWriteEnable = true;
        QvCullFace = back;
    }
}
