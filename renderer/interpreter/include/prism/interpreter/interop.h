#pragma once

#include <cstdint>

#include "prism/common/math_types.h"

namespace Prism {

// Viewport of one projection record: screen = ndc * scale + translate.
struct RSPViewport {
    float3 scale;
    float3 translate;
};

namespace interop {

// Records shared with the GPU vertex pass; field names are the shader's.
struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};

struct RSPLight {
    float3 posDir;
    float3 col;
    float3 colc;
    uint32_t kc = 0;
    uint32_t kl = 0;
    uint32_t kq = 0;
};

struct RSPLookAt {
    float3 x;
    float3 y;
};

struct PointLight {
    float3 position;
    float3 direction;
    float3 diffuseColor;
    float attenuationRadius = 0.0f;
    float pointRadius = 0.0f;
    float spotFalloffCosine = 0.0f;
    float spotMaxCosine = 0.0f;
    float3 specularColor;
    float shadowOffset = 0.0f;
    float attenuationExponent = 0.0f;
    float flickerIntensity = 0.0f;
    uint32_t groupBits = 0;
};

} // namespace interop
} // namespace Prism
