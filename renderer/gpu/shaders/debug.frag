#version 450
#extension GL_GOOGLE_include_directive : require
// Developer view of the first bound texture (devices with descriptor indexing only).
#extension GL_EXT_nonuniform_qualifier : require
#define PRISM_UNSIZED_TEXTURE_ARRAYS
#include "raster_interface.glsl"
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(set = 1, binding = 0) uniform texture2D gTextures[];
void main() {
    outColor = textureLod(sampler2D(gTextures[0], gLinearClampClampSampler), inTexCoord, 0.0) * vec4(1.0, 1.0, 1.0, 0.5);
}
