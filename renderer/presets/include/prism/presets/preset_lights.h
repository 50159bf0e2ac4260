#pragma once

// Light presets: named groups of point and spot lights. A material names a light preset; every
// draw call that uses the material then adds the preset's enabled lights to the frame, placed and
// tinted by the material.

#include <map>
#include <string>

#include "prism/gpu/interop.h"
#include "prism/presets/preset_base.h"

namespace Prism {

namespace interop {
// Every key is the field's name; a missing key reads as the light record's default (position 0,
// direction (0, -10, 0), white diffuse, radius 500, ...). "groupBits" keeps the low 32 bits.
void from_json(const json &j, PointLight &light);
void to_json(json &j, const PointLight &light);
} // namespace interop

class PresetLights : public PresetBase {
public:
    struct Light {
        interop::PointLight description;
        // A disabled light stays in the preset but is not added to the frame.
        bool enabled = true;
    };
    // Light names in byte order.
    std::map<std::string, Light> lights;

    // False (the library skips the element) when the object has no "lights".
    bool readJson(const json &j) override;
    // Always writes "lights", an empty array for a preset without lights, so it reads back.
    bool writeJson(json &j) const override;
};

using PresetLightsLibrary = PresetLibrary<PresetLights>;

} // namespace Prism
