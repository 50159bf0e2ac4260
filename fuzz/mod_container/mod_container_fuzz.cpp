// A mod container in memory, opened as the scan opens embedded mods: the zip reader, the
// manifest and the opener's checks on whatever bytes arrive. An opened mod's id must be one
// plain file name and its members readable within the size cap.
#include <cstdlib>

#include "fuzz_support.h"
#include <recomp/mods.h>

using namespace recomp::mods;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One context for the run: it owns a thread, and opening is what is under test.
    static ModContext* context = [] {
        auto* c = new ModContext();
        c->register_game("tezo");
        c->set_mod_config_directory(tezo::fuzz::scratch_dir());
        return c;
    }();
    context->close_mods();
    std::string param;
    const ModOpenError error = context->open_mod_from_memory(std::span(data, size), param, {}, true);
    if (error != ModOpenError::Good) return 0;
    if (context->num_opened_mods() != 1) std::abort();
    const ModHandle& mod = context->opened_mods[0];
    if (!is_safe_mod_id(mod.manifest.mod_id)) std::abort();
    for (const char* name : {"mod_syms.bin", "mod_binary.bin", "patch.bps", "thumb.png"}) {
        bool exists = false;
        const auto bytes = mod.manifest.file_handle->read_file(name, exists);
        if (!exists && !bytes.empty()) std::abort();
        if (bytes.size() > max_mod_file_size) std::abort();
    }
    return 0;
}
