#pragma once

// A preset is a named, switchable set of renderer parameters; a library holds the presets of one
// kind under their names and reads and writes them as a library file:
//   {"presets": [{"name": "...", "enabled": true, <the kind's keys>}, ...]}
// Reading merges into what the library holds (the last element of a name wins); writing lists
// the presets in name order, each object's keys sorted.

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Prism {

using json = nlohmann::json;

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

template <typename T> class PresetLibrary {
public:
    using Preset = T;
    // Names in byte order.
    std::map<std::string, T> presets;

    // Adds or replaces the presets of a library file's top-level object; keeps the others. The
    // JSON library's errors pass to the caller, with the elements before the failing one stored.
    // Both are defined in preset_library_json.h, which the readers and writers of files include.
    void readJson(const json &top);
    // Appends every preset to "presets" of `top`; an empty library leaves `top` as it was.
    void writeJson(json &top) const;
};

} // namespace Prism
