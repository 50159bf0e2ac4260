/*
 * Keeps what the program registers about its patches and answers lookups on it: the patch binary,
 * its section table, and exports and events by name. The register_ functions fill file-level state
 * that the get_ functions read, with no lock in either. register_patches must run before
 * register_base_exports, which resolves guest addresses through the registered section table.
 * Lookups report a miss by null, -1, false or an empty span rather than by failing.
 */
#include <recomp/patches.h>

#include <recomp/guest_memory.h>
#include <recomp/overlays.h>

#include <n64os/error_handling.h>

#include <cstdio>
#include <vector>

#include "section_functions.h"

namespace recomp::overlays {
namespace {

std::vector<uint8_t> patch_data;
// Borrowed, not copied: the table passed to register_patches must outlive every lookup. Null means
// that no patches are registered.
SectionTableEntry* patch_code_sections = nullptr;
size_t num_patch_code_sections = 0;
// Maps a section's ROM address to its index in patch_code_sections.
std::unordered_map<uint32_t, uint16_t> patch_code_sections_by_rom;
std::unordered_map<uint32_t, recomp_func_t*> manual_patch_symbols_by_vram;
std::unordered_map<std::string, recomp_func_t*> base_exports;
std::unordered_map<std::string, ext_base_export_t*> ext_base_exports;
// Maps an event name to its position in the list given to register_base_events.
std::unordered_map<std::string, size_t> base_events;

// Linear scan over every patch function, comparing section RAM address plus function offset with
// vram. A section at 0x80400000 with a function at offset 0x120 matches 0x80400120. Only exact
// entry points match, not addresses inside a function.
recomp_func_t* find_patch_function(uint32_t vram) {
    for (const SectionTableEntry& s : get_patch_sections())
        for (size_t f = 0; f < s.num_funcs; ++f)
            if (s.ram_addr + s.funcs[f].offset == vram) return s.funcs[f].func;
    return nullptr;
}

}  // namespace

void register_patches(const char* data, size_t size, SectionTableEntry* sections, size_t count) {
    // The binary is copied, so the caller may release data afterwards, unlike the section table.
    patch_data.assign(data, data + size);
    patch_code_sections = sections;
    num_patch_code_sections = count;
    // When two sections share a ROM address, the lower index stays in the map.
    for (size_t i = 0; i < count; ++i) patch_code_sections_by_rom.try_emplace(sections[i].rom_addr, static_cast<uint16_t>(i));
}

void register_manual_patch_symbols(const ManualPatchSymbol* symbols) {
    // The list ends at the first entry with a null func, so the terminator is required.
    for (const ManualPatchSymbol* s = symbols; s->func != nullptr; ++s) {
        // emplace leaves an existing entry alone and reports false, which is how a repeated
        // address is detected and made fatal.
        if (!manual_patch_symbols_by_vram.emplace(s->ram_addr, s->func).second) {
            std::printf("Duplicate manual patch symbol address: %08X\n", s->ram_addr);
            // Flushed at once so that the address is visible before the message box and the exit.
            std::fflush(stdout);
            n64os::error_handling::message_box("Duplicate manual patch symbol address (syms.ld)!");
            n64os::error_handling::quick_exit(__FILE__, __LINE__, "register_manual_patch_symbols", 1);
        }
    }
}

void register_base_exports(const FunctionExport* exports) {
    // A null name ends the list.
    for (const FunctionExport* e = exports; e->name != nullptr; ++e) {
        recomp_func_t* func = find_patch_function(e->ram_addr);
        // An export whose address starts no patch function is left out, so get_base_export later
        // returns null for it. A name that is already registered keeps its first function.
        if (func != nullptr) base_exports.try_emplace(e->name, func);
    }
}

void register_base_events(const char* const* names) {
    // The index is the position in the list: {"a", "b", nullptr} gives a = 0 and b = 1. Reordering
    // the list therefore changes the indices callers get.
    for (size_t i = 0; names[i] != nullptr; ++i) base_events.try_emplace(names[i], i);
}

// Shares one map with register_base_exports, so whichever registers a name first wins.
void register_base_export(const std::string& name, recomp_func_t* func) { base_exports.try_emplace(name, func); }

void register_ext_base_export(const std::string& name, ext_base_export_t* func) {
    ext_base_exports.try_emplace(name, func);
}

recomp_func_t* get_base_export(const std::string& name) {
    auto it = base_exports.find(name);
    return it == base_exports.end() ? nullptr : it->second;
}

ext_base_export_t* get_ext_base_export(const std::string& name) {
    auto it = ext_base_exports.find(name);
    return it == ext_base_exports.end() ? nullptr : it->second;
}

// Returns a signed 64-bit value so that -1 can stand for an unknown name beside every ordinary
// index.
int64_t get_base_event_index(const std::string& name) {
    auto it = base_events.find(name);
    return it == base_events.end() ? -1 : static_cast<int64_t>(it->second);
}

size_t num_base_events() { return base_events.size(); }

// Finds the functions that appear in both the base code sections and the patch sections, compared
// by host function pointer. The first pass indexes the patch functions by pointer, the second
// looks up each base function, which avoids comparing every pair. A base function that is also
// function 5 of patch section 2 maps to {2, 5}.
std::unordered_map<recomp_func_t*, BasePatchedFunction> get_base_patched_funcs() {
    std::unordered_map<recomp_func_t*, BasePatchedFunction> patch_funcs;
    for (size_t s = 0; s < num_patch_code_sections; ++s)
        for (size_t f = 0; f < patch_code_sections[s].num_funcs; ++f)
            patch_funcs.try_emplace(patch_code_sections[s].funcs[f].func, BasePatchedFunction{s, f});

    std::unordered_map<recomp_func_t*, BasePatchedFunction> result;
    for (const SectionTableEntry& section : get_code_sections()) {
        for (size_t f = 0; f < section.num_funcs; ++f) {
            auto it = patch_funcs.find(section.funcs[f].func);
            if (it != patch_funcs.end()) result.try_emplace(it->first, it->second);
        }
    }
    return result;
}

int32_t get_patch_section_ram_addr(uint16_t section) {
    // Test the result against -1, not for being negative: an address such as 0x80400000 is also
    // negative once cast to int32_t.
    return section < num_patch_code_sections ? static_cast<int32_t>(patch_code_sections[section].ram_addr) : -1;
}

int32_t get_patch_section_rom_addr(uint16_t section) {
    return section < num_patch_code_sections ? static_cast<int32_t>(patch_code_sections[section].rom_addr) : -1;
}

const FuncEntry* get_patch_function_entry(uint16_t section, size_t function_index) {
    // The section test must come first, since the second test indexes the table with it.
    if (section >= num_patch_code_sections || function_index >= patch_code_sections[section].num_funcs) return nullptr;
    return &patch_code_sections[section].funcs[function_index];
}

// Copies the entry to out on success; on failure out keeps its previous value.
bool get_patch_func_entry_by_section_index_function_offset(uint16_t section, uint32_t offset, FuncEntry& out) {
    if (section >= num_patch_code_sections) return false;
    const FuncEntry* entry = find_section_function(patch_code_sections[section], offset);
    if (entry == nullptr) return false;
    out = *entry;
    return true;
}

std::pair<const RelocEntry*, size_t> get_patch_section_relocs(uint16_t section) {
    if (section >= num_patch_code_sections) return {nullptr, 0};
    return {patch_code_sections[section].relocs, patch_code_sections[section].num_relocs};
}

const std::unordered_map<uint32_t, uint16_t>& get_patch_vrom_to_section_map() { return patch_code_sections_by_rom; }

// A view of patch_data, which a later register_patches call can invalidate.
std::span<const uint8_t> get_patch_binary() { return patch_data; }

recomp_func_t* get_manual_patch_symbol(uint32_t vram) {
    auto it = manual_patch_symbols_by_vram.find(vram);
    return it == manual_patch_symbols_by_vram.end() ? nullptr : it->second;
}

void read_patch_data(uint8_t* rdram, gpr address) {
    // With no patches registered, the guest address is not even converted and guest memory stays
    // untouched.
    if (patch_data.empty()) return;
    recomp::guest::copy_to_guest(rdram, guest::from_register(address), patch_data.data(), patch_data.size());
}

std::span<const SectionTableEntry> get_patch_sections() {
    // Before registration callers get an empty span, so their loops simply do nothing.
    if (patch_code_sections == nullptr) return {};
    return {patch_code_sections, num_patch_code_sections};
}

}  // namespace recomp::overlays
