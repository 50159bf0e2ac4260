/*
 * Reads and writes the scene-wide lighting and tone mapping settings as flat members beside those
 * of the preset base. There is no nested record and no required member of its own, so reading
 * succeeds with defaults once the base part is accepted. Each setting appears in both methods
 * under the same key, and a new one needs both to survive a save and load.
 */
#include "prism/presets/preset_scene.h"
#include "prism/presets/preset_json.h"

namespace Prism {

bool PresetScene::readJson(const json &j) {
    if (!PresetBase::readJson(j)) return false;
    const float3 black(0.0f);
    // Ambient estimation and a small ambient intensity are the only settings here that do not
    // default to zero or black.
    estimateAmbientLight = j.value("estimateAmbientLight", true);
    // Values go straight into the fields, so an exception part way through leaves the earlier ones
    // already replaced, unlike PresetMaterial, which reads its record into a temporary.
    ambientLightIntensity = PresetJson::readFloat(j, "ambientLightIntensity", 0.03f);
    ambientBaseColor = PresetJson::readFloat3(j, "ambientBaseColor", black);
    ambientNoGIColor = PresetJson::readFloat3(j, "ambientNoGIColor", black);
    eyeLightDiffuseColor = PresetJson::readFloat3(j, "eyeLightDiffuseColor", black);
    eyeLightSpecularColor = PresetJson::readFloat3(j, "eyeLightSpecularColor", black);
    giDiffuseStrength = PresetJson::readFloat(j, "giDiffuseStrength", 0.0f);
    giBackgroundStrength = PresetJson::readFloat(j, "giBackgroundStrength", 0.0f);
    tonemapExposure = PresetJson::readFloat(j, "tonemapExposure", 0.0f);
    tonemapWhite = PresetJson::readFloat(j, "tonemapWhite", 0.0f);
    tonemapBlack = PresetJson::readFloat(j, "tonemapBlack", 0.0f);
    minLuminance = PresetJson::readFloat(j, "minLuminance", 0.0f);
    luminanceRange = PresetJson::readFloat(j, "luminanceRange", 0.0f);
    lumaUpdateTime = PresetJson::readFloat(j, "lumaUpdateTime", 0.0f);
    return true;
}

bool PresetScene::writeJson(json &j) const {
    // The base writes first, and these members are then added to the same object.
    if (!PresetBase::writeJson(j)) return false;
    j["estimateAmbientLight"] = estimateAmbientLight;
    j["ambientLightIntensity"] = double(ambientLightIntensity);
    j["ambientBaseColor"] = ambientBaseColor;
    j["ambientNoGIColor"] = ambientNoGIColor;
    j["eyeLightDiffuseColor"] = eyeLightDiffuseColor;
    j["eyeLightSpecularColor"] = eyeLightSpecularColor;
    j["giDiffuseStrength"] = double(giDiffuseStrength);
    j["giBackgroundStrength"] = double(giBackgroundStrength);
    j["tonemapExposure"] = double(tonemapExposure);
    j["tonemapWhite"] = double(tonemapWhite);
    j["tonemapBlack"] = double(tonemapBlack);
    j["minLuminance"] = double(minLuminance);
    j["luminanceRange"] = double(luminanceRange);
    j["lumaUpdateTime"] = double(lumaUpdateTime);
    return true;
}

} // namespace Prism
