/*
 * Compiles a mod's functions while the handle is being constructed, then lets the calls that leave
 * that code be filled in. The constructor gives a live generator the host callbacks, the hook
 * tables and the section address arrays, and keeps the output that the other methods read or patch
 * by index. Local section addresses can arrive later, because the generator receives a pointer to
 * the array and not its values. A regenerated handle owns no such array and uses the reference
 * section table for its local sections too. Failure to compile is recorded in a flag, not thrown.
 */
#include "mod_code_handles.h"

#include <sstream>

#include <n64os/threads.h>
#include <recomp/overlays.h>
#include <v64ezadid/recompiler.h>

namespace recomp::mods {

namespace {
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%x", v);
    return text;
}
}  // namespace

LiveRecompilerCodeHandle::LiveRecompilerCodeHandle(const V64Ezadid::Context& context, const ModCodeHandleInputs& inputs,
                                                   std::unordered_map<size_t, size_t> entry_hooks,
                                                   std::unordered_map<size_t, size_t> return_hooks,
                                                   std::vector<size_t> base_section_indices, bool regenerated)
    : base_event_index_(inputs.base_event_index) {
    // The array starts zero-filled and has at least one element even for a context without
    // sections. For a regenerated handle num_sections_ stays 0, so set_local_section_address
    // ignores every index.
    if (!regenerated) {
        num_sections_ = context.sections.size();
        section_addresses_ = std::make_unique<int32_t[]>(num_sections_ ? num_sections_ : 1);
    }
    V64Ezadid::LiveGeneratorInputs live;
    live.base_event_index = inputs.base_event_index;
    live.cop0_status_write = inputs.cop0_status_write;
    live.cop0_status_read = inputs.cop0_status_read;
    live.switch_error = inputs.switch_error;
    live.do_break = inputs.do_break;
    live.get_function = inputs.get_function;
    live.syscall_handler = nullptr;  // a module with a syscall is refused at generation
    live.pause_self = &n64os::pause_self;
    live.trigger_event = inputs.recomp_trigger_event;
    live.reference_section_addresses = inputs.reference_section_addresses;
    live.local_section_addresses = regenerated ? inputs.reference_section_addresses : section_addresses_.get();
    live.reference_section_count = inputs.reference_section_count;
    live.local_section_count = regenerated ? inputs.reference_section_count : num_sections_;
    live.run_hook = &run_hook;
    live.entry_func_hooks = std::move(entry_hooks);
    live.return_func_hooks = std::move(return_hooks);
    live.original_section_indices = std::move(base_section_indices);

    V64Ezadid::LiveGenerator generator(context.functions.size(), live);
    bool all_generated = true;
    for (size_t i = 0; i < context.functions.size(); i++) {
        std::ostringstream scratch;
        // One function that fails makes the whole handle not good, so the loop stops there;
        // finish() still runs and its own result is combined with this one.
        if (!V64Ezadid::recompile_function_live(generator, context, i, scratch, {}, true)) {
            all_generated = false;
            break;
        }
    }
    recompiler_output_ = generator.finish();
    is_good_ = all_generated && recompiler_output_.good;
}

void LiveRecompilerCodeHandle::set_imported_function(size_t import_index, GenericFunction function) {
    // std::get throws std::bad_variant_access if the variant holds anything but a recomp_func_t*.
    recompiler_output_.populate_import_symbol_jumps(import_index, std::get<recomp_func_t*>(function));
}

CodeModLoadError LiveRecompilerCodeHandle::populate_reference_symbols(const V64Ezadid::Context&, std::string& error_param) {
    for (size_t i = 0; i < recompiler_output_.num_reference_symbol_jumps(); i++) {
        const V64Ezadid::ReferenceJumpDetails details = recompiler_output_.get_reference_symbol_jump_details(i);
        recomp_func_t* f = overlays::get_func_by_section_index_function_offset(details.section, details.section_offset);
        // The first unresolved jump ends the loop, and jumps set before it stay set. Section 0x12
        // with offset 0x340 is reported as "section: 12 func offset: 0x340", so the section is
        // hexadecimal too, though it has no prefix.
        if (f == nullptr) {
            error_param = "section: " + hex(details.section) + " func offset: 0x" + hex(details.section_offset);
            return CodeModLoadError::ReferenceSymbolMissing;
        }
        recompiler_output_.set_reference_symbol_jump(i, f);
    }
    return CodeModLoadError::Good;
}

void LiveRecompilerCodeHandle::set_local_section_address(size_t section_index, int32_t address) {
    if (section_index < num_sections_) section_addresses_[section_index] = address;
}

GenericFunction LiveRecompilerCodeHandle::get_function_handle(size_t function_index) {
    return function_index < recompiler_output_.functions.size() ? recompiler_output_.functions[function_index] : nullptr;
}

}  // namespace recomp::mods
