#pragma once

// Material presets: per-draw-call overrides of the shaders' extra parameters. Bit n of the
// record's `enabledAttributes` makes field n (numbering below) replace the draw call's own value.
// A material may name a light preset whose lights every call using it adds to the frame, placed
// at the call and tinted by its colours.

#include <cstdint>
#include <string>

#include "prism/gpu/interop.h"
#include "prism/presets/preset_base.h"

namespace Prism {

// The bit of `interop::ExtraParams::enabledAttributes` that selects each field. Not in field
// order; bit 12 and bits 19-31 select nothing.
namespace MaterialAttribute {
enum : uint32_t {
    IgnoreNormalFactor = 0,
    UVDetailScale = 1,
    ReflectionFactor = 2,
    ReflectionFresnelFactor = 3,
    RoughnessFactor = 4,
    RefractionFactor = 5,
    ShadowCatcherFactor = 6,
    SpecularColor = 7,
    SpecularExponent = 8,
    SolidAlphaMultiplier = 9,
    ShadowAlphaMultiplier = 10,
    DepthOrderBias = 11,
    ShadowRayBias = 13,
    SelfLight = 14,
    LightGroupMaskBits = 15,
    DiffuseColorMix = 16,
    RSPLightDiffuseMix = 17,
    DepthDecalBias = 18,
};
} // namespace MaterialAttribute

namespace interop {
// Every key is the field's name; a missing key reads as the record's default (specular colour
// (1, 1, 1), specular exponent and alpha multipliers 1, the rest 0). The reserved word is neither
// read nor written. Integers keep their low 32 bits.
void from_json(const json &j, ExtraParams &params);
void to_json(json &j, const ExtraParams &params);
} // namespace interop

// An all-zero record (the full sync's defaults are the record's member initialisers).
interop::ExtraParams zeroExtraParams();

// Copies into `target` the fields of `source` that its `enabledAttributes` selects.
void applyEnabledAttributes(const interop::ExtraParams &source, interop::ExtraParams &target);

class PresetMaterial : public PresetBase {
public:
    interop::ExtraParams description = zeroExtraParams();
    // A light preset's name; empty adds no lights.
    std::string lightPresetName;
    float lightPrimColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;
    // Copied into every draw call the material applies to.
    bool interpolationEnabled = true;

    // False (the library skips the element) when the object has no "description".
    bool readJson(const json &j) override;
    bool writeJson(json &j) const override;

    // One light of the named preset as a call using this material adds it: at `lightScale` times
    // its position plus the call's translation, its radius scaled, then tinted and attenuated by
    // the call's primitive and environment colours as the four modifiers ask.
    interop::PointLight placeLight(const interop::PointLight &light, const float3 &translation, const float4 &primColor,
                                   const float4 &envColor) const;
};

using PresetMaterialLibrary = PresetLibrary<PresetMaterial>;

} // namespace Prism
