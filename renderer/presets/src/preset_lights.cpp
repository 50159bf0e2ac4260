/*
 * Converts light presets to and from JSON, in two layers. The interop functions handle the bare
 * light record and fill absent members with defaults, while PresetLights wraps each record with
 * its name and enabled flag and keys the lights by name. Reading accepts several shapes for the
 * list, but writing produces an array.
 */
#include "prism/presets/preset_lights.h"
#include "prism/presets/preset_json.h"

namespace Prism {

namespace interop {

void from_json(const json &j, PointLight &light) {
    // These defaults also describe a light stored without a description. They are not those of the
    // inspector's New button, which for example uses a point radius of 15 instead of 5.
    light.position = PresetJson::readFloat3(j, "position", float3(0.0f));
    light.direction = PresetJson::readFloat3(j, "direction", float3(0.0f, -10.0f, 0.0f));
    light.attenuationRadius = PresetJson::readFloat(j, "attenuationRadius", 500.0f);
    light.pointRadius = PresetJson::readFloat(j, "pointRadius", 5.0f);
    light.spotFalloffCosine = PresetJson::readFloat(j, "spotFalloffCosine", 1.0f);
    light.spotMaxCosine = PresetJson::readFloat(j, "spotMaxCosine", 1.0f);
    light.diffuseColor = PresetJson::readFloat3(j, "diffuseColor", float3(1.0f));
    light.specularColor = PresetJson::readFloat3(j, "specularColor", float3(0.5f));
    light.shadowOffset = PresetJson::readFloat(j, "shadowOffset", 5.0f);
    light.attenuationExponent = PresetJson::readFloat(j, "attenuationExponent", 1.0f);
    light.flickerIntensity = PresetJson::readFloat(j, "flickerIntensity", 0.0f);
    light.groupBits = PresetJson::readUnsigned32(j, "groupBits", 1);
}

void to_json(json &j, const PointLight &light) {
    json o = json::object();
    o["position"] = light.position;
    o["direction"] = light.direction;
    o["diffuseColor"] = light.diffuseColor;
    o["attenuationRadius"] = double(light.attenuationRadius);
    o["pointRadius"] = double(light.pointRadius);
    o["spotFalloffCosine"] = double(light.spotFalloffCosine);
    o["spotMaxCosine"] = double(light.spotMaxCosine);
    o["specularColor"] = light.specularColor;
    o["shadowOffset"] = double(light.shadowOffset);
    o["attenuationExponent"] = double(light.attenuationExponent);
    o["flickerIntensity"] = double(light.flickerIntensity);
    // Stored as an unsigned integer, so a mask with the top bit set stays positive in the text.
    o["groupBits"] = uint64_t(light.groupBits);
    j = std::move(o);
}

} // namespace interop

// False means that the base part was refused or the "lights" member was not found. Lights already
// in the map are not cleared here; a record with the same name replaces them.
bool PresetLights::readJson(const json &j) {
    if (!PresetBase::readJson(j)) return false;
    const json *list = PresetJson::member(j, "lights");
    if (list == nullptr) return false;
    const auto readLight = [this](const json &element) {
        const json *name = PresetJson::member(element, "name");
        // A record without a usable name is skipped and the rest still load, since the name is the
        // map key.
        if (name == nullptr) return;
        std::string lightName = name->get<std::string>();
        if (lightName.empty()) return;
        Light light;
        light.description = interop::PointLight();
        const json *description = PresetJson::member(element, "description");
        // Without a description the record's read defaults hold.
        interop::from_json(description != nullptr ? *description : json::object(), light.description);
        light.enabled = element.value("enabled", false);
        lights.insert_or_assign(std::move(lightName), light);
    };
    if (list->is_null()) return true;
    if (list->is_array() || list->is_object()) {
        // Iterating a JSON object yields its member values, so its keys are dropped and the names
        // still come from inside the records. With duplicate names the last one wins.
        for (const json &element : *list) readLight(element);
    } else {
        readLight(*list);
    }
    return true;
}

bool PresetLights::writeJson(json &j) const {
    if (!PresetBase::writeJson(j)) return false;
    // Starts as an array rather than null, so a preset without lights still writes the member that
    // readJson requires.
    json list = json::array();
    for (const auto &[name, light] : lights) {
        json element = json::object();
        element["name"] = name;
        element["description"] = light.description;
        element["enabled"] = light.enabled;
        list.push_back(std::move(element));
    }
    j["lights"] = std::move(list);
    return true;
}

} // namespace Prism
