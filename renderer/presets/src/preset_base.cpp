/*
 * Reads and writes the preset base's enabled flag, and supplies the element naming and appending
 * that the library templates' readJson and writeJson call.
 */
#include "prism/presets/preset_base.h"
#include "prism/presets/preset_library_json.h"

namespace Prism {

bool PresetBase::readJson(const json &j) {
    enabled = j.value("enabled", false);
    return true;
}

bool PresetBase::writeJson(json &j) const {
    j["enabled"] = enabled;
    return true;
}

namespace PresetLibraryJson {

std::string elementName(const json &element) {
    const json *name = PresetJson::member(element, "name");
    return name != nullptr ? name->get<std::string>() : std::string();
}

void append(json &top, json element) {
    // Indexing creates a null member on the first call, which push_back then turns into an array.
    json &presets = top["presets"];
    presets.push_back(std::move(element));
}

} // namespace PresetLibraryJson
} // namespace Prism
