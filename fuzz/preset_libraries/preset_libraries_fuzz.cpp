// Preset library files of any text, read as every kind of library: a read fails only with the
// JSON library's errors; what was read writes, reads back from its text (as a saved file is read)
// and writes again as the same document; the draw-call library then matches keys against the
// materials read from the same text.
#include <cstdlib>

#include "fuzz_support.h"
#include "prism/presets/preset_draw_call.h"
#include "prism/presets/preset_lights.h"
#include "prism/presets/preset_material.h"
#include "prism/presets/preset_scene.h"
#include "prism/presets/preset_library_json.h"

namespace {

template <typename Library> Library readAndCheck(const Prism::json &document) {
    Library library;
    try {
        library.readJson(document);
    } catch (const Prism::json::exception &) {
        // Whatever was read before the error stays: it must still write and read back.
    }
    Prism::json written;
    library.writeJson(written);
    Library again;
    // Through the text: a value JSON text cannot hold (an infinity becomes null) would not read back.
    if (!written.is_null()) again.readJson(Prism::json::parse(written.dump()));
    Prism::json rewritten;
    again.writeJson(rewritten);
    if (rewritten != written || again.presets.size() != library.presets.size()) std::abort();
    return library;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Prism::json document = Prism::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    readAndCheck<Prism::PresetSceneLibrary>(document);
    readAndCheck<Prism::PresetLightsLibrary>(document);
    const Prism::PresetMaterialLibrary materials = readAndCheck<Prism::PresetMaterialLibrary>(document);
    Prism::PresetDrawCallLibrary draws = readAndCheck<Prism::PresetDrawCallLibrary>(document);
    // Each preset's own key, and an empty one, resolved twice.
    for (int pass = 0; pass < 2; pass++) {
        for (const auto &[name, preset] : draws.presets) {
            for (uint32_t index : draws.findMaterialsInCache(preset.key, materials)) {
                if (index >= draws.materialCache.size()) std::abort();
            }
        }
        if (draws.findMaterialsInCache(Prism::DrawCallKey(), materials).size() > draws.presets.size()) std::abort();
    }
    return 0;
}
