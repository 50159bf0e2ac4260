#include "prism/presets/preset_scene.h"
#include "prism/presets/preset_json.h"

namespace Prism {

bool PresetScene::readJson(const json &j) {
    if (!PresetBase::readJson(j)) return false;
    const float3 black(0.0f);
    estimateAmbientLight = j.value("estimateAmbientLight", true);
    ambientLightIntensity = j.value("ambientLightIntensity", 0.03f);
    ambientBaseColor = j.value("ambientBaseColor", black);
    ambientNoGIColor = j.value("ambientNoGIColor", black);
    eyeLightDiffuseColor = j.value("eyeLightDiffuseColor", black);
    eyeLightSpecularColor = j.value("eyeLightSpecularColor", black);
    giDiffuseStrength = j.value("giDiffuseStrength", 0.0f);
    giBackgroundStrength = j.value("giBackgroundStrength", 0.0f);
    tonemapExposure = j.value("tonemapExposure", 0.0f);
    tonemapWhite = j.value("tonemapWhite", 0.0f);
    tonemapBlack = j.value("tonemapBlack", 0.0f);
    minLuminance = j.value("minLuminance", 0.0f);
    luminanceRange = j.value("luminanceRange", 0.0f);
    lumaUpdateTime = j.value("lumaUpdateTime", 0.0f);
    return true;
}

bool PresetScene::writeJson(json &j) const {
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
