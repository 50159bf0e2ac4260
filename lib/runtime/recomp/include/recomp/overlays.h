// The translated image's section table and the lookup from guest code addresses to the host
// functions that implement them.
#ifndef RECOMP_OVERLAYS_H
#define RECOMP_OVERLAYS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>

#include <recomp.h>

namespace recomp::overlays {

struct overlay_section_table_data_t {
    SectionTableEntry* code_sections;
    size_t num_code_sections;
    size_t total_num_sections;
};

// Code-section positions by overlay id; -1 where an id has no section.
struct overlays_by_index_t {
    const int32_t* table;
    size_t len;
};

// Records the generated tables; called once before main by the translated image.
void register_overlays(const overlay_section_table_data_t& sections, const overlays_by_index_t& overlays);

// Rebuilds the lookup from the registered tables (patch functions included). Each game start.
void init_overlays();

// Registers one code section at `ram`.
void load_overlay(size_t position, int32_t ram);

// Inserts or replaces the function at vram (mod functions and replacements).
void add_loaded_function(int32_t vram, recomp_func_t* func);

// Null when vram has no function (get_function ends the process instead).
recomp_func_t* find_function(int32_t vram);
// The registered code sections (sorted by ROM address once init_overlays ran).
std::span<const SectionTableEntry> get_code_sections();
// Load address of every section by section index (read by mod code). The table keeps its address
// for the whole run; each game start refills it.
int32_t* get_section_addresses();
// Entries of that table.
size_t get_section_address_count();
// Number of addresses in the lookup.
size_t num_loaded_functions();

// Sections are named by their section index (`SectionTableEntry::index`), the one number mod
// code and symbol files use; an unknown index gives 0, no relocations or no function.
int32_t get_section_ram_addr(uint16_t index);
std::pair<const RelocEntry*, size_t> get_section_relocs(uint16_t index);
// Section index by section ROM address.
const std::unordered_map<uint32_t, uint16_t>& get_vrom_to_section_map();
recomp_func_t* get_func_by_section_index_function_offset(uint16_t index, uint32_t offset);
bool get_func_entry_by_section_index_function_offset(uint16_t index, uint32_t offset, FuncEntry& out);
recomp_func_t* get_func_by_section_rom_function_vram(uint32_t rom, uint32_t vram);

// Section number of the absolute pseudo-section that manual patch symbols live in.
inline constexpr uint16_t absolute_section_index = 0xFFFE;

constexpr bool is_manual_patch_symbol(uint32_t vram) { return vram >= 0x8F000000u && vram <= 0x8FFFFFFFu; }

}  // namespace recomp::overlays

#endif
