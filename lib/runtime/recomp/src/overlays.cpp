#include <recomp/overlays.h>
#include <recomp/patches.h>
#include <n64os/error_handling.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "function_map.h"
#include "section_functions.h"

namespace recomp::overlays {
namespace {

struct LoadedSection {
    int32_t loaded_ram_addr;
    size_t section_table_index;
};

overlay_section_table_data_t sections_info{};
overlays_by_index_t overlays_info{};
// Load address of every section by section index. Mod code keeps the table's address, so it is
// made once when the tables are registered and only refilled on each boot.
std::unique_ptr<int32_t[]> section_addresses;
size_t num_section_addresses = 0;
// Section index by ROM address, and the position in the sorted table of each section index.
std::unordered_map<uint32_t, uint16_t> code_sections_by_rom;
std::unordered_map<uint64_t, size_t> positions_by_index;
std::vector<LoadedSection> loaded_sections;

// Filled only after main has started (registration before main merely stores the tables).
FunctionMap function_map;
inline FunctionMap& func_map() { return function_map; }

std::span<SectionTableEntry> code_sections() {
    if (sections_info.code_sections == nullptr) return {};
    return {sections_info.code_sections, sections_info.num_code_sections};
}

void set_section_address(const SectionTableEntry& section, int32_t ram) {
    if (section.index < num_section_addresses) section_addresses[section.index] = ram;
}

// The registered section with this section index, or null.
const SectionTableEntry* section_of_index(uint16_t index) {
    auto it = positions_by_index.find(index);
    return it == positions_by_index.end() ? nullptr : &sections_info.code_sections[it->second];
}

}  // namespace

int32_t* get_section_addresses() { return section_addresses.get(); }
size_t get_section_address_count() { return num_section_addresses; }

void register_overlays(const overlay_section_table_data_t& sections, const overlays_by_index_t& overlays) {
    sections_info = sections;
    overlays_info = overlays;
    // At least one entry, so the table has an address even for an image without sections.
    const size_t count = std::max<size_t>(sections.total_num_sections, 1);
    if (count > num_section_addresses) {
        section_addresses = std::make_unique<int32_t[]>(count);
        num_section_addresses = count;
    }
}

void init_overlays() {
    func_map().clear();
    loaded_sections.clear();
    code_sections_by_rom.clear();
    positions_by_index.clear();
    std::fill_n(section_addresses.get(), num_section_addresses, 0);

    auto sections = code_sections();
    std::sort(sections.begin(), sections.end(),
              [](const SectionTableEntry& a, const SectionTableEntry& b) { return a.rom_addr < b.rom_addr; });
    for (size_t p = 0; p < sections.size(); ++p) {
        set_section_address(sections[p], static_cast<int32_t>(sections[p].ram_addr));
        code_sections_by_rom[sections[p].rom_addr] = static_cast<uint16_t>(sections[p].index);
        positions_by_index[sections[p].index] = p;
    }

    for (const SectionTableEntry& patch : get_patch_sections())
        for (size_t f = 0; f < patch.num_funcs; ++f)
            func_map().set(patch.ram_addr + patch.funcs[f].offset, patch.funcs[f].func);
}

void load_overlay(size_t position, int32_t ram) {
    const SectionTableEntry& section = sections_info.code_sections[position];
    for (size_t f = 0; f < section.num_funcs; ++f)
        func_map().set(static_cast<uint32_t>(ram) + section.funcs[f].offset, section.funcs[f].func);
    loaded_sections.push_back({ram, position});
    set_section_address(section, ram);
}

void add_loaded_function(int32_t vram, recomp_func_t* func) { func_map().set(static_cast<uint32_t>(vram), func); }

recomp_func_t* find_function(int32_t vram) { return func_map().find(static_cast<uint32_t>(vram)); }

std::span<const SectionTableEntry> get_code_sections() { return code_sections(); }

size_t num_loaded_functions() { return func_map().size(); }

int32_t get_section_ram_addr(uint16_t index) {
    const SectionTableEntry* s = section_of_index(index);
    return s != nullptr ? static_cast<int32_t>(s->ram_addr) : 0;
}

std::pair<const RelocEntry*, size_t> get_section_relocs(uint16_t index) {
    const SectionTableEntry* s = section_of_index(index);
    if (s == nullptr) return {nullptr, 0};
    return {s->relocs, s->num_relocs};
}

const std::unordered_map<uint32_t, uint16_t>& get_vrom_to_section_map() { return code_sections_by_rom; }

bool get_func_entry_by_section_index_function_offset(uint16_t index, uint32_t offset, FuncEntry& out) {
    const SectionTableEntry* s = section_of_index(index);
    if (s == nullptr) return false;
    const FuncEntry* entry = find_section_function(*s, offset);
    if (entry == nullptr) return false;
    out = *entry;
    return true;
}

recomp_func_t* get_func_by_section_index_function_offset(uint16_t index, uint32_t offset) {
    FuncEntry entry;
    if (get_func_entry_by_section_index_function_offset(index, offset, entry)) return entry.func;
    if (index == absolute_section_index && is_manual_patch_symbol(offset)) return get_manual_patch_symbol(offset);
    return nullptr;
}

recomp_func_t* get_func_by_section_rom_function_vram(uint32_t rom, uint32_t vram) {
    auto it = code_sections_by_rom.find(rom);
    if (it == code_sections_by_rom.end()) return nullptr;
    const SectionTableEntry* s = section_of_index(it->second);
    if (s == nullptr) return nullptr;
    const FuncEntry* entry = find_section_function(*s, vram - s->ram_addr);
    return entry != nullptr ? entry->func : nullptr;
}

namespace {

void unload_loaded_section(const LoadedSection& loaded) {
    const SectionTableEntry& s = sections_info.code_sections[loaded.section_table_index];
    for (size_t f = 0; f < s.num_funcs; ++f)
        func_map().erase(static_cast<uint32_t>(loaded.loaded_ram_addr) + s.funcs[f].offset);
    set_section_address(s, static_cast<int32_t>(s.ram_addr));
}

bool overlay_position(uint32_t id, size_t& position) {
    if (overlays_info.table == nullptr || id >= overlays_info.len || overlays_info.table[id] < 0) return false;
    position = static_cast<size_t>(overlays_info.table[id]);
    return position < sections_info.num_code_sections;
}

}  // namespace

}  // namespace recomp::overlays

using namespace recomp::overlays;

extern "C" recomp_func_t* get_function(int32_t vram) {
    recomp_func_t* func = func_map().find(static_cast<uint32_t>(vram));
    if (func == nullptr) {
        std::fprintf(stderr, "Failed to find function at 0x%08X\n", static_cast<uint32_t>(vram));
        std::fflush(stderr);
        n64os::error_handling::quick_exit(__FILE__, __LINE__, "get_function", 1);
    }
    return func;
}

extern "C" void load_overlays(uint32_t rom, int32_t ram, uint32_t size) {
    auto sections = code_sections();
    const uint32_t end = rom + size;
    auto first = std::lower_bound(sections.begin(), sections.end(), rom,
                                  [](const SectionTableEntry& s, uint32_t r) { return s.rom_addr < r; });
    for (auto it = first; it != sections.end(); ++it) {
        // Sorted by start; a section that ends past the range is not wholly inside it.
        if (it->rom_addr >= end || it->rom_addr + it->size > end) break;
        load_overlay(static_cast<size_t>(it - sections.begin()),
                     static_cast<int32_t>(static_cast<uint32_t>(ram) + it->rom_addr - rom));
    }
}

extern "C" void unload_overlay_by_id(uint32_t id) {
    size_t position;
    if (!overlay_position(id, position)) return;
    auto it = std::find_if(loaded_sections.begin(), loaded_sections.end(),
                           [&](const LoadedSection& l) { return l.section_table_index == position; });
    if (it == loaded_sections.end()) return;
    unload_loaded_section(*it);
    loaded_sections.erase(it);
}

extern "C" void load_overlay_by_id(uint32_t id, uint32_t ram) {
    size_t position;
    if (!overlay_position(id, position)) return;
    const SectionTableEntry& s = sections_info.code_sections[position];
    const int32_t current = s.index < num_section_addresses ? section_addresses[s.index] : static_cast<int32_t>(s.ram_addr);
    if (current == static_cast<int32_t>(s.ram_addr)) {
        load_overlay(position, static_cast<int32_t>(ram));
    } else {
        unload_overlay_by_id(id);
        load_overlay(position, static_cast<int32_t>(static_cast<uint32_t>(current) + ram));
    }
}

extern "C" void unload_overlays(uint32_t ram, uint32_t size) {
    const uint64_t range_end = uint64_t{ram} + size;
    for (auto it = loaded_sections.begin(); it != loaded_sections.end();) {
        const SectionTableEntry& s = sections_info.code_sections[it->section_table_index];
        const uint32_t loaded = static_cast<uint32_t>(it->loaded_ram_addr);
        const uint64_t loaded_end = uint64_t{loaded} + s.size;
        if (loaded_end <= ram || loaded >= range_end) {
            ++it;
            continue;
        }
        if (loaded < ram || loaded_end > range_end) {
            std::fprintf(stderr,
                         "Cannot partially unload section\n  rom: 0x%08X size: 0x%08X loaded_addr: 0x%08X\n"
                         "  unloaded_ram: 0x%08X unloaded_size : 0x%08X\n",
                         s.rom_addr, s.size, loaded, ram, size);
            std::fflush(stderr);
            n64os::error_handling::quick_exit(__FILE__, __LINE__, "unload_overlays", 1);
        }
        unload_loaded_section(*it);
        it = loaded_sections.erase(it);
    }
}
