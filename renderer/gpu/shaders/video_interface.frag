#version 450
// The video-interface image on the swap chain with gamma; black outside the video area.
// PIXEL: sharp texel interiors, blending only across about one pixel at each texel seam.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform VideoInterfaceCB { vec2 videoResolution; vec2 textureResolution; float gamma; } cb;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;
void main() {
    vec2 V = cb.videoResolution, T = cb.textureResolution;
#ifdef PIXEL
    vec2 p = inTexCoord * V;
    vec2 seam = floor(p + 0.5);
    vec2 pp = clamp((p - seam) / fwidth(p) + seam, seam - 0.5, seam + 0.5);
    vec2 uv = pp / T;
#else
    vec2 uv = inTexCoord / T * V;
#endif
    vec2 limit = V / T;
    vec2 halfTexel = 0.5 / T;
    vec2 outside = vec2(greaterThanEqual(uv, limit));
    vec4 color = textureLod(sampler2D(gInput, gSampler), clamp(uv, halfTexel, limit - halfTexel), 0.0);
    outColor = vec4(pow(color.rgb, vec3(cb.gamma)) * max(1.0 - outside.x - outside.y, 0.0), 1.0);
}
