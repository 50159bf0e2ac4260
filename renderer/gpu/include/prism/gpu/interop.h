/*
 * Fixes the byte layout of two records that the CPU fills and the shaders read: one describes a
 * light, the other the extra parameters of a call. The structs hold data and defaults only. The
 * assertions below them pin the size and the offset of each field at compile time, so a field that
 * is added, moved or retyped stops the build instead of shifting what the shaders see. Change a
 * struct, its assertions and the shaders' view of it together.
 */
#pragma once

#include <cstddef>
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
    // Starts with no bit set, whereas lightGroupMaskBits in ExtraParams starts with all 32 set, so
    // the two share no bit until one is set here.
    uint32_t groupBits = 0;
};
// The shaders read these records as laid out here.
static_assert(sizeof(PointLight) == 80);
static_assert(offsetof(PointLight, position) == 0);
static_assert(offsetof(PointLight, direction) == 12);
static_assert(offsetof(PointLight, diffuseColor) == 24);
static_assert(offsetof(PointLight, attenuationRadius) == 36);
static_assert(offsetof(PointLight, pointRadius) == 40);
static_assert(offsetof(PointLight, spotFalloffCosine) == 44);
static_assert(offsetof(PointLight, spotMaxCosine) == 48);
// 48 + 4 = 52 holds only while float3 needs 4-byte alignment; with 16-byte alignment this field
// would move to 64.
static_assert(offsetof(PointLight, specularColor) == 52);
static_assert(offsetof(PointLight, shadowOffset) == 64);
static_assert(offsetof(PointLight, attenuationExponent) == 68);
static_assert(offsetof(PointLight, flickerIntensity) == 72);
static_assert(offsetof(PointLight, groupBits) == 76);

// Per-call parameters beyond the console's state; defaults are set at full sync, material presets
// may replace fields selected by enabledAttributes.
struct ExtraParams {
    float rspLightDiffuseMix = 0.0f;
    // Takes up bytes 4 to 7; without it every later field would move down by 4.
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
    // Zero selects no field for replacement, so the defaults above stay in force.
    uint32_t enabledAttributes = 0;
};
// Not a multiple of 16: in an array, element 1 starts at byte 108, with no padding between
// elements.
static_assert(sizeof(ExtraParams) == 108);
static_assert(offsetof(ExtraParams, rspLightDiffuseMix) == 0);
static_assert(offsetof(ExtraParams, reserved) == 4);
static_assert(offsetof(ExtraParams, ignoreNormalFactor) == 8);
static_assert(offsetof(ExtraParams, uvDetailScale) == 12);
static_assert(offsetof(ExtraParams, reflectionFactor) == 16);
static_assert(offsetof(ExtraParams, reflectionFresnelFactor) == 20);
static_assert(offsetof(ExtraParams, roughnessFactor) == 24);
static_assert(offsetof(ExtraParams, refractionFactor) == 28);
static_assert(offsetof(ExtraParams, shadowCatcherFactor) == 32);
static_assert(offsetof(ExtraParams, specularColor) == 36);
static_assert(offsetof(ExtraParams, specularExponent) == 48);
static_assert(offsetof(ExtraParams, solidAlphaMultiplier) == 52);
static_assert(offsetof(ExtraParams, shadowAlphaMultiplier) == 56);
static_assert(offsetof(ExtraParams, depthOrderBias) == 60);
static_assert(offsetof(ExtraParams, depthDecalBias) == 64);
static_assert(offsetof(ExtraParams, shadowRayBias) == 68);
static_assert(offsetof(ExtraParams, selfLight) == 72);
static_assert(offsetof(ExtraParams, lightGroupMaskBits) == 84);
// A 16-byte-aligned float4 would land at 96 instead and grow the record to 128 bytes.
static_assert(offsetof(ExtraParams, diffuseColorMix) == 88);
static_assert(offsetof(ExtraParams, enabledAttributes) == 104);

} // namespace interop
} // namespace Prism
