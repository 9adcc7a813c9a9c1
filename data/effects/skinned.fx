// Lit skinned surface: the vertices are placed by up to four joints of the
// skeleton (the palette "jointMatrices", three rows per joint, 77 joints at
// most), then lit per vertex by one directional light and an ambient term,
// times the vertex colour. The palette places vertices in world space, so
// the world matrix is not used.
// Material parameters: lightDirection (direction of a node), lightColor
// (colour of a light), ambientColor (float3), specularPower (float).
uniform highp mat4 worldViewProjection;
uniform highp vec3 worldCameraPosition;
uniform mediump vec3 lightDirection;
uniform lowp vec3 lightColor;
uniform lowp vec3 ambientColor;
uniform mediump float specularPower;
varying lowp vec4 v_color;

// QVBEGIN mainVS
uniform highp vec4 jointMatrices[231];
attribute highp vec3 pos;
attribute mediump vec3 normal;
attribute lowp vec4 color;
attribute mediump vec4 jointWeights;
attribute mediump vec4 jointIndices;

// The point (w 1) or direction (w 0) under one joint, weighted.
highp vec3 skin(highp vec4 p, mediump float joint, mediump float weight)
{
    int b = int(joint + 0.5) * 3;
    return weight * vec3(dot(jointMatrices[b], p), dot(jointMatrices[b + 1], p), dot(jointMatrices[b + 2], p));
}

highp vec3 skinAll(highp vec4 p)
{
    return skin(p, jointIndices.x, jointWeights.x) + skin(p, jointIndices.y, jointWeights.y) +
           skin(p, jointIndices.z, jointWeights.z) + skin(p, jointIndices.w, jointWeights.w);
}

void main()
{
    highp vec3 wpos = skinAll(vec4(pos, 1.0));
    mediump vec3 n = normalize(skinAll(vec4(normal, 0.0)));
    mediump vec3 v = normalize(worldCameraPosition - wpos);
    // The light shines along the node's z axis.
    mediump vec3 l = -normalize(lightDirection);
    mediump float diffuse = max(dot(n, l), 0.0);
    mediump float specular = pow(max(dot(reflect(-l, n), v), 0.0), specularPower);
    v_color = vec4(ambientColor + lightColor * (diffuse + specular), 1.0) * color;
    gl_Position = vec4(wpos, 1.0) * worldViewProjection;
}
// QVEND

// QVBEGIN mainPS
precision mediump float;

void main()
{
    gl_FragColor = v_color;
}
// QVEND

technique Skinned
{
    pass P0
    {
        VertexShader = compile vs_2_0 mainVS();
        PixelShader = compile ps_2_0 mainPS();
        QvBlend = none;
        QvDepthTestEnable = true;
        QvDepthWriteEnable = true;
        QvCullFace = none;
    }
}
