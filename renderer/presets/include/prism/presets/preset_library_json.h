#pragma once

// Reading and writing a preset library's file form: the library templates' JSON members, for the
// code that reads or writes library files (the rest of the renderer sees only the records).

#include <string>

#include "prism/presets/preset_base.h"
#include "prism/presets/preset_json.h"

namespace Prism {

namespace PresetLibraryJson {
// The elements of "presets" in order: an array's elements, an object's values, any other value as
// the only element; null or a missing "presets" gives none.
template <typename F> void forEachElement(const json &top, F &&visit) {
    const json *presets = PresetJson::member(top, "presets");
    if (presets == nullptr || presets->is_null()) return;
    if (presets->is_array() || presets->is_object()) {
        for (const json &element : *presets) visit(element);
    } else {
        visit(*presets);
    }
}
// The element's name; a missing name reads as empty (the element is skipped).
std::string elementName(const json &element);
// Appends one written preset to the "presets" array of `top`.
void append(json &top, json element);
} // namespace PresetLibraryJson

template <typename T> void PresetLibrary<T>::readJson(const json &top) {
    PresetLibraryJson::forEachElement(top, [this](const json &element) {
        std::string name = PresetLibraryJson::elementName(element);
        if (name.empty()) return;
        T preset;
        if (!preset.readJson(element)) return;
        presets.insert_or_assign(std::move(name), std::move(preset));
    });
}

template <typename T> void PresetLibrary<T>::writeJson(json &top) const {
    for (const auto &[name, preset] : presets) {
        json element;
        element["name"] = name;
        preset.writeJson(element);
        PresetLibraryJson::append(top, std::move(element));
    }
}

} // namespace Prism
