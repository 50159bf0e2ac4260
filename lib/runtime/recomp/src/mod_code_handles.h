// The code handles of mods whose MIPS code the runtime compiles itself, and what every code
// handle is given by the load pipeline.
#ifndef RECOMP_MOD_CODE_HANDLES_H
#define RECOMP_MOD_CODE_HANDLES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <recomp/mods.h>
#include <v64ezadid/live_generator.h>

namespace recomp::mods {

// What a code handle hands to mod code.
struct ModCodeHandleInputs {
    uint32_t base_event_index = 0;
    void (*recomp_trigger_event)(uint8_t*, recomp_context*, uint32_t) = nullptr;
    recomp_func_t* (*get_function)(int32_t) = nullptr;
    void (*cop0_status_write)(recomp_context*, gpr) = nullptr;
    gpr (*cop0_status_read)(recomp_context*) = nullptr;
    void (*switch_error)(const char*, uint32_t, uint32_t) = nullptr;
    void (*do_break)(uint32_t) = nullptr;
    int32_t* reference_section_addresses = nullptr;
    size_t reference_section_count = 0;
};

// A mod's functions (or, regenerated, base functions with hooks) compiled at load time.
class LiveRecompilerCodeHandle final : public ModCodeHandle {
public:
    LiveRecompilerCodeHandle(const V64Ezadid::Context& context, const ModCodeHandleInputs& inputs,
                             std::unordered_map<size_t, size_t> entry_hooks,
                             std::unordered_map<size_t, size_t> return_hooks, std::vector<size_t> base_section_indices,
                             bool regenerated);

    bool good() override { return is_good_; }
    uint32_t get_api_version() override { return 1; }
    void set_imported_function(size_t import_index, GenericFunction function) override;
    CodeModLoadError populate_reference_symbols(const V64Ezadid::Context& context, std::string& error_param) override;
    uint32_t get_base_event_index() override { return base_event_index_; }
    void set_local_section_address(size_t section_index, int32_t address) override;
    GenericFunction get_function_handle(size_t function_index) override;

private:
    uint32_t base_event_index_ = 0;
    V64Ezadid::LiveGeneratorOutput recompiler_output_;
    bool is_good_ = false;
    std::unique_ptr<int32_t[]> section_addresses_;
    size_t num_sections_ = 0;
};

// Base functions that mods hook and no mod replaces, compiled again from `code_image` with the
// hook calls built in; each one's translated entry then jumps to its new code. `hooks` is sorted
// by section ROM address, then function address. Empty on success, else one record.
std::vector<ModLoadErrorDetails> regenerate_with_hooks(ModContext& context,
                                                       const std::vector<std::pair<HookDefinition, size_t>>& hooks,
                                                       const std::unordered_map<uint32_t, uint16_t>& section_vrom_map,
                                                       std::span<const uint8_t> code_image);

}  // namespace recomp::mods

#endif
