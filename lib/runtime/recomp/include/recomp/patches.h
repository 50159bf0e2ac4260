// What the base program offers mods: the port's patch sections and their data, manual patch
// symbols at made-up guest addresses, named exports and named base events.
#ifndef RECOMP_PATCHES_H
#define RECOMP_PATCHES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include <recomp.h>

namespace recomp::overlays {

struct ManualPatchSymbol {
    uint32_t ram_addr;
    recomp_func_t* func;  // null ends the list
};

struct FunctionExport {
    const char* name;  // null ends the list
    uint32_t ram_addr;
};

struct BasePatchedFunction {
    size_t patch_section;
    size_t function_index;
};

using ext_base_export_t = void(uint8_t* rdram, recomp_context* ctx, uint64_t bound);

void register_patches(const char* data, size_t size, SectionTableEntry* sections, size_t count);
void register_manual_patch_symbols(const ManualPatchSymbol* symbols);
void register_base_exports(const FunctionExport* exports);
void register_base_events(const char* const* names);
void register_base_export(const std::string& name, recomp_func_t* func);
void register_ext_base_export(const std::string& name, ext_base_export_t* func);

recomp_func_t* get_base_export(const std::string& name);
ext_base_export_t* get_ext_base_export(const std::string& name);
int64_t get_base_event_index(const std::string& name);
size_t num_base_events();
std::unordered_map<recomp_func_t*, BasePatchedFunction> get_base_patched_funcs();

int32_t get_patch_section_ram_addr(uint16_t section);
int32_t get_patch_section_rom_addr(uint16_t section);
const FuncEntry* get_patch_function_entry(uint16_t section, size_t function_index);
bool get_patch_func_entry_by_section_index_function_offset(uint16_t section, uint32_t offset, FuncEntry& out);
std::pair<const RelocEntry*, size_t> get_patch_section_relocs(uint16_t section);
const std::unordered_map<uint32_t, uint16_t>& get_patch_vrom_to_section_map();
std::span<const uint8_t> get_patch_binary();

// Null when no manual patch symbol sits at vram.
recomp_func_t* get_manual_patch_symbol(uint32_t vram);

// Copies the patch data image to guest memory at `address`, in guest byte order.
void read_patch_data(uint8_t* rdram, gpr address);

// Patch sections, for the lookup's rebuild.
std::span<const SectionTableEntry> get_patch_sections();

}  // namespace recomp::overlays

#endif
