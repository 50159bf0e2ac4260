#pragma once

// A preset is a named, switchable set of renderer parameters; a library holds the presets of one
// kind under their names and reads and writes them as a library file:
//   {"presets": [{"name": "...", "enabled": true, <the kind's keys>}, ...]}
// Reading merges into what the library holds (the last element of a name wins); writing lists
// the presets in name order, each object's keys sorted.

#include <map>
#include <string>

#include "prism/presets/preset_json.h"

namespace Prism {

class PresetBase {
public:
    bool enabled = true;

    virtual ~PresetBase() = default;
    // "enabled", false when absent; always true.
    virtual bool readJson(const json &j);
    virtual bool writeJson(json &j) const;

protected:
    PresetBase() = default;
    PresetBase(const PresetBase &) = default;
    PresetBase &operator=(const PresetBase &) = default;
};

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

template <typename T> class PresetLibrary {
public:
    using Preset = T;
    // Names in byte order.
    std::map<std::string, T> presets;

    // Adds or replaces the presets of a library file's top-level object; keeps the others. The
    // JSON library's errors pass to the caller, with the elements before the failing one stored.
    void readJson(const json &top) {
        PresetLibraryJson::forEachElement(top, [this](const json &element) {
            std::string name = PresetLibraryJson::elementName(element);
            if (name.empty()) return;
            T preset;
            if (!preset.readJson(element)) return;
            presets.insert_or_assign(std::move(name), std::move(preset));
        });
    }

    // Appends every preset to "presets" of `top`; an empty library leaves `top` as it was.
    void writeJson(json &top) const {
        for (const auto &[name, preset] : presets) {
            json element;
            element["name"] = name;
            preset.writeJson(element);
            PresetLibraryJson::append(top, std::move(element));
        }
    }
};

} // namespace Prism
