#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "prism/common/math_types.h"
#include "prism/gpu/interop.h"

namespace Prism {

struct State;

// Condenses the lights a projection's draws used into one dominant sun and an ambient average.
struct LightManager {
    struct DirLightSum {
        float3 direction;
        float3 colorSum;
        float weightSum = 0.0f;
    };

    std::vector<DirLightSum> dirLights;        // in the order first seen (ties go to the first)
    std::unordered_map<uint32_t, size_t> dirLightIndex;  // direction bytes -> dirLights entry
    float3 ambientSum;
    int32_t ambientCount = 0;

    void reset();
    void processLight(State *state, uint8_t index, bool pointLighting);
    void processDirLight(State *state, uint8_t index);
    void processAmbientLight(State *state, uint8_t index);
    void processPointLight(State *state, uint8_t index);
    interop::PointLight estimatedSunLight(float intensity, float distance) const;
    // Average ambient colour; black when no ambient light was seen.
    float3 estimatedAmbientLight(float intensity) const;
};

} // namespace Prism
