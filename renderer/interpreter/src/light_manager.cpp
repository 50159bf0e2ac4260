/*
 * Condenses the RSP's lights into one estimated sun and one ambient colour. The process methods
 * add lights to running sums, the estimate methods read those sums without changing them, and
 * reset empties them for a new collection.
 */
#include "prism/interpreter/light_manager.h"

#include "prism/interpreter/state.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

void LightManager::reset() {
    dirLights.clear();
    dirLightIndex.clear();
    ambientSum = float3();
    ambientCount = 0;
}

void LightManager::processLight(State *state, uint8_t index, bool pointLighting) {
    if (index >= RSP::MaxLights) {
        return;
    }
    // With point lighting on, a nonzero kc marks a light that has no single direction, so it is
    // left out of the sums.
    if (pointLighting && state->rsp->lights[index].kc() != 0) {
        return;
    }
    processDirLight(state, index);
}

void LightManager::processDirLight(State *state, uint8_t index) {
    if (index >= RSP::MaxLights) {
        return;
    }
    const RSP::Light &l = state->rsp->lights[index];
    const float3 color(l.col(0) / 255.0f, l.col(1) / 255.0f, l.col(2) / 255.0f);
    const float3 direction(l.dir(0) / 127.0f, l.dir(1) / 127.0f, l.dir(2) / 127.0f);
    // Squared brightness as weight lets strong lights dominate. Greys of 1.0 and 0.5 from one
    // direction weigh 3 and 0.75 and average to 3.375 / 3.75 = 0.9.
    const float weight = pmath::dot(color, color);
    // Equal directions come from equal bytes: the three of them are the key.
    const uint32_t key = uint32_t(uint8_t(l.dir(0))) | uint32_t(uint8_t(l.dir(1))) << 8 | uint32_t(uint8_t(l.dir(2))) << 16;
    // The stored value is the index the new entry will have, so the push_back below must follow
    // whenever the key was added.
    const auto [it, added] = dirLightIndex.try_emplace(key, dirLights.size());
    if (!added) {
        DirLightSum &sum = dirLights[it->second];
        sum.colorSum += color * weight;
        sum.weightSum += weight;
        return;
    }
    dirLights.push_back({direction, color * weight, weight});
}

void LightManager::processAmbientLight(State *state, uint8_t index) {
    if (index >= RSP::MaxLights) {
        return;
    }
    const RSP::Light &l = state->rsp->lights[index];
    ambientSum += float3(l.col(0) / 255.0f, l.col(1) / 255.0f, l.col(2) / 255.0f);
    ambientCount++;
}

void LightManager::processPointLight(State *, uint8_t) {}

interop::PointLight LightManager::estimatedSunLight(float intensity, float distance) const {
    const DirLightSum *chosen = nullptr;
    for (const DirLightSum &sum : dirLights) {
        // Black lights weigh 0 and are passed over, which also keeps the division below away from
        // zero. On a tie the earlier direction stays.
        if (sum.weightSum > 0.0f && (chosen == nullptr || sum.weightSum > chosen->weightSum)) {
            chosen = &sum;
        }
    }
    float3 dir(0.5f, 1.0f, 0.0f);
    float3 color(0.8f, 0.7f, 0.6f);
    if (chosen != nullptr) {
        dir = chosen->direction;
        color = chosen->colorSum / chosen->weightSum;
    }
    // A direction of all zeros has no length: the sun then stands straight above.
    const float len = pmath::length(dir);
    const float3 n = len > 0.0f ? dir / len : float3(0.0f, 1.0f, 0.0f);
    interop::PointLight light;
    light.position = n * distance;
    light.direction = dir;
    light.diffuseColor = color * intensity;
    light.attenuationRadius = 1e11f;
    // Growing the radius with the distance keeps the sun's apparent size constant.
    light.pointRadius = distance * 0.01f;
    light.spotFalloffCosine = 1.0f;
    light.spotMaxCosine = 1.0f;
    light.specularColor = light.diffuseColor * 0.5f;
    light.shadowOffset = 0.0f;
    light.attenuationExponent = 1.0f;
    light.flickerIntensity = 0.0f;
    light.groupBits = 1;
    return light;
}

float3 LightManager::estimatedAmbientLight(float intensity) const {
    // Without ambient lights the average would divide by zero, so the result is black.
    if (ambientCount == 0) {
        return float3();
    }
    return ambientSum / float(ambientCount) * intensity;
}

} // namespace Prism
