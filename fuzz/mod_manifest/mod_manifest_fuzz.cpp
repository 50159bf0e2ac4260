// "mod.json" as the manifest reader takes it: any bytes give a result, never a throw, and an
// accepted manifest holds what its readers rely on.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include <recomp/mod_manifest.h>

using namespace recomp::mods;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ModManifest manifest;
    std::string param;
    const ModOpenError error = parse_manifest(manifest, std::span(data, size), param);
    if (error != ModOpenError::Good) {
        if (error_to_string(error).empty()) std::abort();
        return 0;
    }
    if (manifest.game_ids.size() != 1) std::abort();
    for (const auto& [id, index] : manifest.dependencies_by_id)
        if (index >= manifest.dependencies.size() || manifest.dependencies[index].mod_id != id) std::abort();
    const ConfigSchema& schema = manifest.config_schema;
    for (const auto& [id, index] : schema.options_by_id)
        if (index >= schema.options.size() || schema.options[index].id != id) std::abort();
    for (const ConfigOption& option : schema.options) {
        if (option.type == ConfigOptionType::Enum) {
            const auto& choices = std::get<ConfigOptionEnum>(option.variant);
            if (!choices.options.empty() && choices.default_value >= choices.options.size()) std::abort();
        }
    }
    return 0;
}
