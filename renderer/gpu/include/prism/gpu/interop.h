#pragma once

#include <cstdint>

#include "prism/common/math_types.h"
#include "prism/gpu/shader_records.h"

namespace Prism {

namespace interop {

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

// Per-call parameters beyond the console's state; defaults are set at full sync, material presets
// may replace fields selected by enabledAttributes.
struct ExtraParams {
    float rspLightDiffuseMix = 0.0f;
    float reserved = 0.0f;
    float ignoreNormalFactor = 0.0f;
    float uvDetailScale = 1.0f;
    float reflectionFactor = 0.0f;
    float reflectionFresnelFactor = 1.0f;
    float roughnessFactor = 0.0f;
    float refractionFactor = 0.0f;
    float shadowCatcherFactor = 0.0f;
    float3 specularColor{0.5f, 0.5f, 0.5f};
    float specularExponent = 5.0f;
    float solidAlphaMultiplier = 1.0f;
    float shadowAlphaMultiplier = 1.0f;
    float depthOrderBias = 0.0f;
    float depthDecalBias = 0.0f;
    float shadowRayBias = 1.0f;
    float3 selfLight{0.0f, 0.0f, 0.0f};
    uint32_t lightGroupMaskBits = 0xFFFFFFFFu;
    float4 diffuseColorMix{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t enabledAttributes = 0;
};
static_assert(sizeof(ExtraParams) == 108);

} // namespace interop
} // namespace Prism
