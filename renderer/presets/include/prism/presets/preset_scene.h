#pragma once

// Scene-wide lighting and tone mapping: how the ambient light is found, the ambient and eye-light
// colours, global-illumination strengths, exposure, white and black points, and eye adaptation.
// Every game frame carries a default-constructed scene preset.

#include "prism/common/math_types.h"
#include "prism/presets/preset_base.h"

namespace Prism {

class PresetScene : public PresetBase {
public:
    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    float3 ambientBaseColor{0.03f, 0.03f, 0.03f};
    float3 ambientNoGIColor{0.03f, 0.03f, 0.03f};
    float3 eyeLightDiffuseColor{0.008f, 0.008f, 0.008f};
    float3 eyeLightSpecularColor{0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;

    // Every key takes its read default when absent; those differ from the values above (a file
    // without "tonemapExposure" gives 0, not 0.35).
    bool readJson(const json &j) override;
    bool writeJson(json &j) const override;
};

using PresetSceneLibrary = PresetLibrary<PresetScene>;

} // namespace Prism
