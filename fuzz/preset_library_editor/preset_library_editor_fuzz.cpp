// A library file of any bytes loaded by the editors' "Load library": the library in memory is
// either the file's whole reading or left exactly as it was, never a part; a loaded library saves
// and loads back the same.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "prism/presets/preset_library_inspector.h"
#include "prism/presets/preset_lights.h"
#include "prism/presets/preset_material.h"

namespace {

const std::filesystem::path &folder() {
    static const std::filesystem::path path = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "tezo-fuzz-editor-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        return std::filesystem::path(templ);
    }();
    return path;
}

template <typename Library> void check(const std::filesystem::path &file) {
    Library library;
    library.presets["kept"];
    Prism::json before;
    library.writeJson(before);
    if (!Prism::PresetLibraryInspectorFiles::load(file, library)) {
        Prism::json after;
        library.writeJson(after);
        if (after != before) std::abort();
        return;
    }
    const std::filesystem::path copy = folder() / "copy.json";
    if (!Prism::PresetLibraryInspectorFiles::save(copy, library)) return;
    Library again;
    if (!Prism::PresetLibraryInspectorFiles::load(copy, again)) std::abort();
    Prism::json a, b;
    library.writeJson(a);
    again.writeJson(b);
    if (a.dump() != b.dump()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::filesystem::path file = folder() / "library.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    check<Prism::PresetLightsLibrary>(file);
    check<Prism::PresetMaterialLibrary>(file);
    return 0;
}
