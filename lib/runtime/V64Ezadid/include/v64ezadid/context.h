// What the live recompiler knows about one body of MIPS code: its sections, functions and
// relocations, and the links it declares to the rest of the system (dependencies, imports,
// events, exports, callbacks, replacements and hooks). A plain value: it owns every container.
#ifndef V64EZADID_CONTEXT_H
#define V64EZADID_CONTEXT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <recomp.h>

namespace jit {
class BoundCall;
}

namespace V64Ezadid {

// Section indices with a meaning of their own.
inline constexpr uint16_t SectionEvent = 0xFFFC;     // symbol index names a provided event
inline constexpr uint16_t SectionImport = 0xFFFD;    // symbol index names an import
inline constexpr uint16_t SectionAbsolute = 0xFFFE;  // absolute target, never relocated
inline constexpr uint16_t SectionNone = 0xFFFF;

struct Reloc {
    uint32_t address = 0;                // vram of the relocated instruction
    uint32_t target_section_offset = 0;  // offset of the target inside its section
    uint32_t symbol_index = 0;           // import or event index for the marker sections
    uint16_t target_section = 0;
    uint8_t type = 0;                    // MIPS ELF relocation number (4 jump, 5 HI16, 6 LO16)
    bool reference_symbol = false;       // target lies outside this code's own sections
};

struct Section {
    uint32_t rom_addr = 0;
    uint32_t ram_addr = 0;
    uint32_t size = 0;
    uint32_t bss_size = 0;
    std::vector<Reloc> relocs;  // in any order (a file's order is kept)
    std::string name;
    uint16_t bss_section_index = SectionNone;
    bool executable = false;
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
    std::optional<uint32_t> got_ram_addr;
};

struct Function {
    uint32_t vram = 0;
    uint32_t rom = 0;
    std::vector<uint32_t> words;  // big-endian instruction words as they stand in the image
    std::string name;
    uint16_t section_index = 0;
    bool stubbed = false;
    std::unordered_map<int32_t, std::string> function_hooks;
};

struct ReferenceSection {
    uint32_t rom_addr = 0;
    uint32_t ram_addr = 0;
    uint32_t size = 0;
    bool relocatable = false;
};

struct ReferenceSymbol {
    std::string name;
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
    bool is_function = false;
};

struct SymbolReference {
    uint16_t section_index = 0;
    size_t symbol_index = 0;
};

struct ImportSymbol {
    ReferenceSymbol base;
    size_t dependency_index = 0;
};

struct DependencyEvent {
    size_t dependency_index = 0;
    std::string event_name;
};

enum class ReplacementFlags : uint32_t { Force = 1u << 0 };
enum class HookFlags : uint32_t { AtReturn = 1u << 0 };

struct FunctionReplacement {
    uint32_t func_index = 0;
    uint32_t base_section_vrom = 0;
    uint32_t base_vram = 0;
    uint32_t flags = 0;
};

struct Callback {
    size_t function_index = 0;
    size_t dependency_event_index = 0;
};

struct FunctionHook {
    uint32_t func_index = 0;
    uint32_t base_section_vrom = 0;
    uint32_t base_vram = 0;
    uint32_t flags = 0;
};

class Context {
public:
    std::vector<ReferenceSection> reference_sections;
    std::vector<ReferenceSymbol> reference_symbols;
    std::unordered_map<std::string, SymbolReference> reference_symbols_by_name;
    bool all_reference_sections_relocatable = false;
    std::vector<Section> sections;
    std::vector<Function> functions;
    std::vector<std::vector<size_t>> section_functions;
    std::unordered_map<uint32_t, std::vector<size_t>> functions_by_vram;
    std::unordered_map<uint16_t, uint16_t> bss_section_to_section;
    std::vector<uint8_t> rom;
    bool skip_validating_reference_symbols = true;
    bool use_lookup_for_all_function_calls = false;
    std::unordered_map<std::string, size_t> functions_by_name;
    std::vector<std::string> dependencies;
    std::unordered_map<std::string, size_t> dependencies_by_name;
    std::vector<ImportSymbol> import_symbols;
    std::vector<DependencyEvent> dependency_events;
    std::vector<std::unordered_map<std::string, size_t>> dependency_events_by_name;
    std::vector<std::unordered_map<std::string, size_t>> dependency_imports_by_name;
    std::vector<FunctionReplacement> replacements;
    std::vector<size_t> exported_funcs;
    std::vector<Callback> callbacks;
    std::vector<ReferenceSymbol> event_symbols;
    std::vector<FunctionHook> hooks;
    bool trace_mode = false;

    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    Context(Context&& other) noexcept;
    Context& operator=(Context&& other) noexcept;
    ~Context() = default;
    void swap(Context& other) noexcept;

    // Registers an event this code provides; a repeated name then refers to the later one.
    void add_event_symbol(const std::string& name);
    // False (nothing changed) when the id is already a dependency.
    bool add_dependency(const std::string& id);
    // The index of the dependency event `name` of `dependency_index`, added if new; false when
    // the dependency index is out of range.
    bool add_dependency_event(const std::string& name, size_t dependency_index, size_t& dependency_event_index);
    // The caller guarantees dependency_index < dependencies.size().
    void add_import_symbol(const std::string& name, size_t dependency_index);

    // Indices of a section's relocations in address order (those at one address in list order),
    // for translation to find a function's relocations by search. Sorted once per section and
    // kept until the section's list changes place or length; translation of one context runs on
    // one thread at a time.
    const std::vector<uint32_t>& relocs_in_address_order(size_t section_index) const;

private:
    struct RelocOrder {
        const Reloc* list = nullptr;
        size_t length = 0;
        std::vector<uint32_t> order;
    };
    mutable std::vector<RelocOrder> reloc_orders_;
};

// Compiles a small host function g(rdram, ctx) that calls function(rdram, ctx, value); the mod
// context owns the shims it makes.
using ShimTarget = void (*)(uint8_t* rdram, recomp_context* ctx, uint64_t value);
class ShimFunction {
public:
    ShimFunction(ShimTarget function, uint64_t value);
    ShimFunction(const ShimFunction&) = delete;
    ShimFunction& operator=(const ShimFunction&) = delete;
    ~ShimFunction();
    recomp_func_t* get_func() const { return func_; }

private:
    std::unique_ptr<jit::BoundCall> code_;
    recomp_func_t* func_ = nullptr;
};

}  // namespace V64Ezadid

#endif
