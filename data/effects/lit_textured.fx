// Lit textured surface, opaque: a texture tinted by a colour and lit by one
// directional light (diffuse only) and an ambient term.
// Material parameters: diffuseMap (texture), diffuseColor (float4),
// lightDirection (direction of a node), lightColor (colour of a light),
// ambientColor (float3).
#ifdef QV_GLSL
#define tex2D texture2D
#define mul(a, b) ((a) * (b))
#endif

uniform highp mat4 world;
uniform highp mat4 worldViewProjection;
uniform lowp vec4 diffuseColor;
uniform mediump vec3 lightDirection;
uniform lowp vec3 lightColor;
uniform lowp vec3 ambientColor;
uniform sampler2D diffuseMap;
varying mediump vec2 v_tex0;
varying lowp vec3 v_light;

// QVBEGIN mainVS
attribute highp vec3 pos;
attribute mediump vec3 normal;
attribute mediump vec2 tex0;

void main()
{
    mediump vec3 n = normalize(mul(vec4(normal, 0.0), world).xyz);
    // The light shines along the node's z axis.
    mediump vec3 l = -normalize(lightDirection);
    v_light = ambientColor + lightColor * max(dot(n, l), 0.0);
    v_tex0 = tex0;
    gl_Position = mul(vec4(pos, 1.0), worldViewProjection);
}
// QVEND

// QVBEGIN mainPS
precision mediump float;

void main()
{
    vec4 t = tex2D(diffuseMap, v_tex0) * diffuseColor;
    gl_FragColor = vec4(t.rgb * v_light, t.a);
}
// QVEND

technique LitTextured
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
