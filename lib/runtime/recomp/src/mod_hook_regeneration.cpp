// Hooked base functions compiled again with their hook calls.
#include "mod_code_handles.h"

#include <cstdio>
#include <cstring>

#include <recomp/overlays.h>

namespace recomp::mods {

namespace {

// Takes the sorted hooks, gathers the functions they name, compiles those again with hook calls
// and redirects the original functions to the new code. Data moves in one direction:
// build_regen_list checks the hooks and fills a RegeneratedList, context_from_regenerated_list
// turns it into recompiler input, and apply_regenlist compiles and patches. regenerate_with_hooks
// runs these steps and keeps the resulting code alive. Functions are identified throughout by
// their position in the list, so that order must stay the same from the first step to the last.
struct RegeneratedSection {
    uint32_t rom_addr = 0;
    uint32_t ram_addr = 0;
    uint16_t section_index = 0;
    // Start of this section's run in the shared functions and relocs vectors. The run ends where
    // the next section's begins, so sections must be appended in the same order as their contents.
    size_t first_func = 0;
    size_t first_reloc = 0;
    bool has_relocs = false;
};

struct RegeneratedFunction {
    uint32_t section_offset = 0;
    uint32_t size = 0;
};

struct RegeneratedReloc {
    // Counted from the start of the section, not of the function that contains it.
    uint32_t section_offset = 0;
    uint32_t target_section = 0;
    uint32_t target_section_offset = 0;
    uint32_t type = 0;
};

// functions and original_functions run in parallel. The two hook maps go from a position in
// functions to a hook slot, with one slot per function and kind: a later entry for the same
// function replaces the earlier one.
struct RegeneratedList {
    std::vector<RegeneratedSection> sections;
    std::vector<RegeneratedFunction> functions;
    std::vector<RegeneratedReloc> relocs;
    std::vector<recomp_func_t*> original_functions;
    std::unordered_map<size_t, size_t> entry_hooks;
    std::unordered_map<size_t, size_t> return_hooks;
};

// Code an earlier regeneration made: translated entries may still jump into it.
std::vector<std::unique_ptr<ModCodeHandle>> retired_regenerations;

ModLoadErrorDetails failure(CodeModLoadError error, uint32_t section_rom, uint32_t function_vram) {
    // The longest text, with two eight-digit numbers, is 36 characters, so 64 bytes are enough.
    char location[64];
    std::snprintf(location, sizeof location, "section: 0x%x func: 0x%08x", section_rom, function_vram);
    return {"", ModLoadError::FailedToLoadModCode, error_to_string(error) + ":" + location};
}

// The hooks must arrive grouped by section and, within a section, in ascending function address,
// because new entries are started only when these values change. Stops at the first hook that
// cannot be applied and returns that one error; the list is then half filled and must be dropped.
std::vector<ModLoadErrorDetails> build_regen_list(const std::vector<std::pair<HookDefinition, size_t>>& hooks,
                                                  const std::unordered_map<uint32_t, uint16_t>& section_vrom_map,
                                                  size_t code_image_size, RegeneratedList& list) {
    bool have_section = false, have_previous = false;
    uint32_t section_rom = 0, section_ram = 0, previous_vram = 0;
    uint16_t section_index = 0;
    const RelocEntry* relocs = nullptr;
    size_t num_relocs = 0, cursor = 0;
    for (const auto& [hook, slot] : hooks) {
        // The flag is needed because a ROM address of 0 could be a real section, so no starting
        // value of section_rom can mean "none yet".
        if (!have_section || hook.section_rom != section_rom) {
            auto it = section_vrom_map.find(hook.section_rom);
            if (it == section_vrom_map.end()) return {failure(CodeModLoadError::HookedFunctionMissing, hook.section_rom, hook.function_vram)};
            section_rom = hook.section_rom;
            section_index = it->second;
            section_ram = uint32_t(overlays::get_section_ram_addr(section_index));
            std::tie(relocs, num_relocs) = overlays::get_section_relocs(section_index);
            // The current sizes of functions and relocs are recorded before anything of this
            // section is added, which makes them the start of its runs.
            list.sections.push_back({section_rom, section_ram, section_index, list.functions.size(), list.relocs.size(),
                                     num_relocs != 0});
            have_section = true;
            // Sections can share a RAM address, so an equal function address in a new section is
            // still another function. Without this reset it would be taken for the previous one.
            have_previous = false;
            cursor = 0;
        }
        // An entry hook and a return hook on the same function follow each other and share one
        // list entry, so the function is compiled once.
        if (!have_previous || hook.function_vram != previous_vram) {
            // For a section at 0x80001000, a function at 0x80001230 has offset 0x230.
            const uint32_t offset = hook.function_vram - section_ram;
            FuncEntry entry{};
            if (!overlays::get_func_entry_by_section_index_function_offset(section_index, offset, entry))
                return {failure(CodeModLoadError::HookedFunctionMissing, hook.section_rom, hook.function_vram)};
            // Size 0 marks functions the runtime replaces; the code must lie inside the image.
            if (entry.size == 0 || uint64_t(section_rom) + offset + entry.size > code_image_size)
                return {failure(CodeModLoadError::FunctionNotHookable, hook.section_rom, hook.function_vram)};
            previous_vram = hook.function_vram;
            have_previous = true;
            list.functions.push_back({offset, entry.size});
            list.original_functions.push_back(entry.func);
            while (cursor < num_relocs && relocs[cursor].offset < offset) cursor++;
            // Takes the relocations inside the function, its end excluded: with offset 0x230 and
            // size 0x40, one at 0x26C is taken and one at 0x270 is left. The cursor never moves
            // back within a section, so the relocations must be sorted by offset too. The 64-bit
            // sum cannot wrap.
            while (cursor < num_relocs && relocs[cursor].offset < uint64_t(offset) + entry.size) {
                const RelocEntry& r = relocs[cursor++];
                list.relocs.push_back({r.offset, r.target_section, r.target_section_offset, r.type});
            }
        }
        (hook.at_return ? list.return_hooks : list.entry_hooks)[list.functions.size() - 1] = slot;
    }
    return {};
}

V64Ezadid::Context context_from_regenerated_list(const RegeneratedList& list, std::span<const uint8_t> code_image) {
    V64Ezadid::Context context;
    // The whole image is copied, so the ROM addresses below keep their meaning.
    context.rom.assign(code_image.begin(), code_image.end());
    for (size_t i = 0; i < list.sections.size(); i++) {
        const RegeneratedSection& entry = list.sections[i];
        // The last section has no successor, so its run ends at the end of the vector.
        const size_t func_end = i + 1 < list.sections.size() ? list.sections[i + 1].first_func : list.functions.size();
        const size_t reloc_end = i + 1 < list.sections.size() ? list.sections[i + 1].first_reloc : list.relocs.size();
        V64Ezadid::Section& section = context.sections.emplace_back();
        section.rom_addr = entry.rom_addr;
        section.ram_addr = entry.ram_addr;
        section.name = "patch_section_" + std::to_string(i);
        section.relocatable = entry.has_relocs;
        section.executable = true;
        context.section_functions.emplace_back();
        for (size_t f = entry.first_func; f < func_end; f++) {
            const RegeneratedFunction& func = list.functions[f];
            V64Ezadid::Function& out = context.functions.emplace_back();
            // With RAM 0x80001000, ROM 0x1060 and offset 0x230, the function gets vram 0x80001230
            // and rom 0x1290.
            out.vram = entry.ram_addr + func.section_offset;
            out.rom = entry.rom_addr + func.section_offset;
            out.name = "patch_function_" + std::to_string(f);
            // The section's position in this context, not the runtime's section index;
            // apply_regenlist passes the translation along separately.
            out.section_index = uint16_t(i);
            out.words.resize(func.size / 4);
            // Stays inside code_image because build_regen_list refused functions that reach past
            // its end. The words keep the image's byte order.
            std::memcpy(out.words.data(), code_image.data() + out.rom, out.words.size() * 4);
            context.section_functions.back().push_back(f);
            // A list per address, since functions of different sections can share one.
            context.functions_by_vram[out.vram].push_back(f);
        }
        for (size_t r = entry.first_reloc; r < reloc_end; r++) {
            const RegeneratedReloc& reloc = list.relocs[r];
            V64Ezadid::Reloc& out = section.relocs.emplace_back();
            out.address = entry.ram_addr + reloc.section_offset;
            out.target_section_offset = reloc.target_section_offset;
            // For an event, the offset field carries the event's index, which is handed on as the
            // symbol. Other targets are found by section and offset.
            out.symbol_index = reloc.target_section == V64Ezadid::SectionEvent ? reloc.target_section_offset : 0;
            out.target_section = uint16_t(reloc.target_section);
            out.type = uint8_t(reloc.type);
            // The targets belong to the base program's sections, not to the few sections built
            // here.
            out.reference_symbol = true;
        }
    }
    return context;
}

// Returns null if any step fails, and patches nothing until all of them have succeeded. The hook
// maps are moved out of the list, so a list can be applied only once.
std::unique_ptr<ModCodeHandle> apply_regenlist(RegeneratedList& list, std::span<const uint8_t> code_image) {
    V64Ezadid::Context context = context_from_regenerated_list(list, code_image);
    context.all_reference_sections_relocatable = true;
    context.use_lookup_for_all_function_calls = true;
    ModCodeHandleInputs inputs;
    inputs.recomp_trigger_event = recomp_trigger_event;
    inputs.get_function = get_function;
    inputs.cop0_status_write = cop0_status_write;
    inputs.cop0_status_read = cop0_status_read;
    inputs.switch_error = switch_error;
    inputs.do_break = do_break;
    inputs.reference_section_addresses = overlays::get_section_addresses();
    inputs.reference_section_count = overlays::get_section_address_count();
    std::vector<size_t> base_section_indices;
    // Entry i gives the runtime's index for section i of the context, which counts its sections
    // from 0.
    for (const RegeneratedSection& s : list.sections) base_section_indices.push_back(s.section_index);
    auto handle = std::make_unique<LiveRecompilerCodeHandle>(context, inputs, std::move(list.entry_hooks),
                                                             std::move(list.return_hooks), std::move(base_section_indices), true);
    if (!handle->good()) return nullptr;
    std::string error;
    if (handle->populate_reference_symbols(context, error) != CodeModLoadError::Good) return nullptr;
    // Compiled function i belongs to original function i. From here on the originals lead into the
    // handle's code, so the handle must outlive every call to them.
    for (size_t i = 0; i < list.original_functions.size(); i++) patch_func(list.original_functions[i], handle->get_function_handle(i));
    return handle;
}

}  // namespace

// All hooks are checked before anything is compiled, so a hook that cannot be applied leaves the
// running code as it was. An empty result means success.
std::vector<ModLoadErrorDetails> regenerate_with_hooks(ModContext& context,
                                                       const std::vector<std::pair<HookDefinition, size_t>>& hooks,
                                                       const std::unordered_map<uint32_t, uint16_t>& section_vrom_map,
                                                       std::span<const uint8_t> code_image) {
    RegeneratedList list;
    if (auto errors = build_regen_list(hooks, section_vrom_map, code_image.size(), list); !errors.empty()) return errors;
    if (list.functions.empty()) return {};
    auto handle = apply_regenlist(list, code_image);
    // The previous regeneration's code stays: entries it patched may still jump into it.
    if (context.regenerated_code_handle) retired_regenerations.push_back(std::move(context.regenerated_code_handle));
    // By now the old handle has been retired, so after a failed compile the context holds none,
    // while functions patched earlier still reach the old code.
    if (!handle) return {{"", ModLoadError::FailedToLoadModCode, error_to_string(CodeModLoadError::InternalError)}};
    context.regenerated_code_handle = std::move(handle);
    return {};
}

}  // namespace recomp::mods
