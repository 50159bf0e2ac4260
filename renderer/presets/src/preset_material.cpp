/*
 * Stores material presets as JSON and applies them, both to material parameters and to an attached
 * light. A preset carries a full parameter record, but a bit mask inside it decides which fields
 * override the target, so the others are stored without taking effect. The light settings are
 * separate: they scale, move and tint a light given by the caller, which itself stays unchanged.
 */
#include "prism/presets/preset_material.h"
#include "prism/presets/preset_json.h"

#include <cstring>

namespace Prism {

namespace interop {

void from_json(const json &j, ExtraParams &params) {
    // An absent member gets a neutral value, which is not zero for all: the specular color,
    // specular exponent and both alpha multipliers fall back to 1.
    params.ignoreNormalFactor = PresetJson::readFloat(j, "ignoreNormalFactor", 0.0f);
    params.uvDetailScale = PresetJson::readFloat(j, "uvDetailScale", 0.0f);
    params.reflectionFactor = PresetJson::readFloat(j, "reflectionFactor", 0.0f);
    params.reflectionFresnelFactor = PresetJson::readFloat(j, "reflectionFresnelFactor", 0.0f);
    params.roughnessFactor = PresetJson::readFloat(j, "roughnessFactor", 0.0f);
    params.refractionFactor = PresetJson::readFloat(j, "refractionFactor", 0.0f);
    params.shadowCatcherFactor = PresetJson::readFloat(j, "shadowCatcherFactor", 0.0f);
    params.specularColor = PresetJson::readFloat3(j, "specularColor", float3(1.0f));
    params.specularExponent = PresetJson::readFloat(j, "specularExponent", 1.0f);
    params.solidAlphaMultiplier = PresetJson::readFloat(j, "solidAlphaMultiplier", 1.0f);
    params.shadowAlphaMultiplier = PresetJson::readFloat(j, "shadowAlphaMultiplier", 1.0f);
    params.depthOrderBias = PresetJson::readFloat(j, "depthOrderBias", 0.0f);
    params.depthDecalBias = PresetJson::readFloat(j, "depthDecalBias", 0.0f);
    params.shadowRayBias = PresetJson::readFloat(j, "shadowRayBias", 0.0f);
    params.selfLight = PresetJson::readFloat3(j, "selfLight", float3(0.0f));
    params.lightGroupMaskBits = PresetJson::readUnsigned32(j, "lightGroupMaskBits", 0);
    params.diffuseColorMix = PresetJson::readFloat4(j, "diffuseColorMix", float4(0.0f));
    params.rspLightDiffuseMix = PresetJson::readFloat(j, "rspLightDiffuseMix", 0.0f);
    // With no mask stored, no field of the record is applied by applyEnabledAttributes.
    params.enabledAttributes = PresetJson::readUnsigned32(j, "enabledAttributes", 0);
}

// A new parameter has to be added here and in from_json under the same key, and in
// applyEnabledAttributes if it is to override anything.
void to_json(json &j, const ExtraParams &params) {
    json o = json::object();
    o["rspLightDiffuseMix"] = double(params.rspLightDiffuseMix);
    o["ignoreNormalFactor"] = double(params.ignoreNormalFactor);
    o["uvDetailScale"] = double(params.uvDetailScale);
    o["reflectionFactor"] = double(params.reflectionFactor);
    o["reflectionFresnelFactor"] = double(params.reflectionFresnelFactor);
    o["roughnessFactor"] = double(params.roughnessFactor);
    o["refractionFactor"] = double(params.refractionFactor);
    o["shadowCatcherFactor"] = double(params.shadowCatcherFactor);
    o["specularColor"] = params.specularColor;
    o["specularExponent"] = double(params.specularExponent);
    o["solidAlphaMultiplier"] = double(params.solidAlphaMultiplier);
    o["shadowAlphaMultiplier"] = double(params.shadowAlphaMultiplier);
    o["depthOrderBias"] = double(params.depthOrderBias);
    o["depthDecalBias"] = double(params.depthDecalBias);
    o["shadowRayBias"] = double(params.shadowRayBias);
    o["selfLight"] = params.selfLight;
    // Masks are written as unsigned integers, which keeps all 32 bits exact.
    o["lightGroupMaskBits"] = uint64_t(params.lightGroupMaskBits);
    o["diffuseColorMix"] = params.diffuseColorMix;
    o["enabledAttributes"] = uint64_t(params.enabledAttributes);
    j = std::move(o);
}

} // namespace interop

// Gives zero in every field, unlike reading an empty record, which puts 1 in the multipliers. Its
// mask is zero as well, so used as a source it overrides nothing.
interop::ExtraParams zeroExtraParams() {
    interop::ExtraParams params;
    // Clearing raw bytes suits only a plain record; a member that owns memory would be broken by
    // it. The cast to void pointer states that the overwrite is intended.
    std::memset(static_cast<void *>(&params), 0, sizeof(params));
    return params;
}

// Copies only the fields whose bit is set and leaves the rest of the target alone, so several
// sources can be applied in turn and the last one to set a field wins. The target's own mask is
// not changed.
void applyEnabledAttributes(const interop::ExtraParams &source, interop::ExtraParams &target) {
    using namespace MaterialAttribute;
    const uint32_t bits = source.enabledAttributes;
    // The attribute constants are bit positions, not masks, and must stay below 32. With a mask of
    // 5, positions 0 and 2 are on.
    const auto on = [bits](uint32_t bit) { return ((bits >> bit) & 1) != 0; };
    if (on(IgnoreNormalFactor)) target.ignoreNormalFactor = source.ignoreNormalFactor;
    if (on(UVDetailScale)) target.uvDetailScale = source.uvDetailScale;
    if (on(ReflectionFactor)) target.reflectionFactor = source.reflectionFactor;
    if (on(ReflectionFresnelFactor)) target.reflectionFresnelFactor = source.reflectionFresnelFactor;
    if (on(RoughnessFactor)) target.roughnessFactor = source.roughnessFactor;
    if (on(RefractionFactor)) target.refractionFactor = source.refractionFactor;
    if (on(ShadowCatcherFactor)) target.shadowCatcherFactor = source.shadowCatcherFactor;
    if (on(SpecularColor)) target.specularColor = source.specularColor;
    if (on(SpecularExponent)) target.specularExponent = source.specularExponent;
    if (on(SolidAlphaMultiplier)) target.solidAlphaMultiplier = source.solidAlphaMultiplier;
    if (on(ShadowAlphaMultiplier)) target.shadowAlphaMultiplier = source.shadowAlphaMultiplier;
    if (on(DepthOrderBias)) target.depthOrderBias = source.depthOrderBias;
    if (on(ShadowRayBias)) target.shadowRayBias = source.shadowRayBias;
    if (on(SelfLight)) target.selfLight = source.selfLight;
    if (on(LightGroupMaskBits)) target.lightGroupMaskBits = source.lightGroupMaskBits;
    if (on(DiffuseColorMix)) target.diffuseColorMix = source.diffuseColorMix;
    if (on(RSPLightDiffuseMix)) target.rspLightDiffuseMix = source.rspLightDiffuseMix;
    if (on(DepthDecalBias)) target.depthDecalBias = source.depthDecalBias;
}

bool PresetMaterial::readJson(const json &j) {
    if (!PresetBase::readJson(j)) return false;
    // The record is required, so its absence fails the read, while the light settings below all
    // have defaults.
    const json *record = PresetJson::member(j, "description");
    if (record == nullptr) return false;
    // Into a temporary: a failure inside the record leaves `description` as it was.
    interop::ExtraParams read = zeroExtraParams();
    interop::from_json(*record, read);
    description = read;
    // A member of the wrong type throws here instead of taking the default, and by then
    // `description` has already been replaced.
    lightPresetName = j.value("lightPresetName", std::string());
    lightPrimColorTint = PresetJson::readFloat(j, "lightPrimColorTint", 0.0f);
    lightPrimAlphaAttenuation = PresetJson::readFloat(j, "lightPrimAlphaAttenuation", 0.0f);
    lightEnvColorTint = PresetJson::readFloat(j, "lightEnvColorTint", 0.0f);
    lightEnvAlphaAttenuation = PresetJson::readFloat(j, "lightEnvAlphaAttenuation", 0.0f);
    // Together with the zero tints above, a scale of 1 makes placeLight do no more than move the
    // light.
    lightScale = PresetJson::readFloat(j, "lightScale", 1.0f);
    interpolationEnabled = j.value("interpolationEnabled", true);
    return true;
}

bool PresetMaterial::writeJson(json &j) const {
    if (!PresetBase::writeJson(j)) return false;
    j["description"] = description;
    j["lightPresetName"] = lightPresetName;
    j["lightPrimColorTint"] = double(lightPrimColorTint);
    j["lightPrimAlphaAttenuation"] = double(lightPrimAlphaAttenuation);
    j["lightEnvColorTint"] = double(lightEnvColorTint);
    j["lightEnvAlphaAttenuation"] = double(lightEnvAlphaAttenuation);
    j["lightScale"] = double(lightScale);
    j["interpolationEnabled"] = interpolationEnabled;
    return true;
}

// Works on a copy and returns it. The preset name is not looked at here, so picking the light and
// checking its enabled flag is up to the caller.
interop::PointLight PresetMaterial::placeLight(const interop::PointLight &light, const float3 &translation, const float4 &primColor,
                                               const float4 &envColor) const {
    interop::PointLight placed = light;
    // Scaling comes before the translation, so the offset is scaled but the target place is not:
    // offset 10, scale 2 and translation 5 give 25. The direction, point radius and shadow offset
    // keep their sizes.
    placed.position = light.position * lightScale + translation;
    placed.attenuationRadius = light.attenuationRadius * lightScale;
    const auto tint = [&placed](float strength, const float4 &color) {
        // Blends from white to the color by `strength`. At strength 0.5 a channel of 0.2 gives 1 +
        // 0.5 * (0.2 - 1) = 0.6, and a white channel changes nothing at any strength.
        const float3 factor(1.0f + strength * (color.x - 1.0f), 1.0f + strength * (color.y - 1.0f), 1.0f + strength * (color.z - 1.0f));
        placed.diffuseColor *= factor;
        placed.specularColor *= factor;
    };
    if (lightPrimColorTint > 0.0f) tint(lightPrimColorTint, primColor);
    // The same blend on alpha shrinks the reach: radius 500 with strength 0.5 and alpha 0.5
    // becomes 375. An alpha of 1 leaves it as it is.
    if (lightPrimAlphaAttenuation > 0.0f) placed.attenuationRadius *= 1.0f + lightPrimAlphaAttenuation * (primColor.w - 1.0f);
    // Applied on top of the prim result, so when both are on their factors multiply.
    if (lightEnvColorTint > 0.0f) tint(lightEnvColorTint, envColor);
    if (lightEnvAlphaAttenuation > 0.0f) placed.attenuationRadius *= 1.0f + lightEnvAlphaAttenuation * (envColor.w - 1.0f);
    return placed;
}

} // namespace Prism
