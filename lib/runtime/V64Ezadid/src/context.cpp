/*
 * Keeps the lists of sections, functions, symbols and dependencies together with the maps that
 * find them by name. Entries live in vectors and the maps hold their indices, so each add method
 * appends and records the index in one go. Both moves rest on swap, and the address order of a
 * section's relocations is sorted on demand and cached.
 */
#include <v64ezadid/context.h>

#include <algorithm>
#include <utility>

namespace V64Ezadid {

// A moved-from context is a default one again: moves go through a swap with a fresh context.
Context::Context(Context&& other) noexcept { swap(other); }

// The source is emptied into a temporary first, which then carries away this object's old
// contents. Assigning a context to itself therefore gives it back unchanged.
Context& Context::operator=(Context&& other) noexcept {
    Context taken(std::move(other));
    swap(taken);
    return *this;
}

// A new data member must be added here too, or it would stay behind in the source of a move.
void Context::swap(Context& other) noexcept {
    using std::swap;
    swap(reference_sections, other.reference_sections);
    swap(reference_symbols, other.reference_symbols);
    swap(reference_symbols_by_name, other.reference_symbols_by_name);
    swap(all_reference_sections_relocatable, other.all_reference_sections_relocatable);
    swap(sections, other.sections);
    swap(functions, other.functions);
    swap(section_functions, other.section_functions);
    swap(functions_by_vram, other.functions_by_vram);
    swap(bss_section_to_section, other.bss_section_to_section);
    swap(rom, other.rom);
    swap(skip_validating_reference_symbols, other.skip_validating_reference_symbols);
    swap(use_lookup_for_all_function_calls, other.use_lookup_for_all_function_calls);
    swap(functions_by_name, other.functions_by_name);
    swap(dependencies, other.dependencies);
    swap(dependencies_by_name, other.dependencies_by_name);
    swap(import_symbols, other.import_symbols);
    swap(dependency_events, other.dependency_events);
    swap(dependency_events_by_name, other.dependency_events_by_name);
    swap(dependency_imports_by_name, other.dependency_imports_by_name);
    swap(replacements, other.replacements);
    swap(exported_funcs, other.exported_funcs);
    swap(callbacks, other.callbacks);
    swap(event_symbols, other.event_symbols);
    swap(hooks, other.hooks);
    swap(trace_mode, other.trace_mode);
    swap(reloc_orders_, other.reloc_orders_);
}

// Returns positions in the section's list, not relocations: addresses 0x20, 0x10, 0x10 give 1, 2,
// 0, equal ones keeping list order. An unknown section gives an empty list. The call fills a cache
// although it is const, so threads that share a context need a lock, and a later call may move the
// returned vector.
const std::vector<uint32_t>& Context::relocs_in_address_order(size_t section_index) const {
    static const std::vector<uint32_t> none;
    if (section_index >= sections.size()) return none;
    if (reloc_orders_.size() < sections.size()) reloc_orders_.resize(sections.size());
    const std::vector<Reloc>& relocs = sections[section_index].relocs;
    RelocOrder& cached = reloc_orders_[section_index];
    // The cache counts as current while the list has the same storage and length, so addresses
    // must not be edited in place after a first call.
    if (cached.list != relocs.data() || cached.length != relocs.size() || cached.order.size() != relocs.size()) {
        cached.order.resize(relocs.size());
        for (size_t i = 0; i < relocs.size(); i++) cached.order[i] = uint32_t(i);
        std::stable_sort(cached.order.begin(), cached.order.end(),
                         [&](uint32_t a, uint32_t b) { return relocs[a].address < relocs[b].address; });
        cached.list = relocs.data();
        cached.length = relocs.size();
    }
    return cached.order;
}

// A name added twice gets two entries, and the map then points at the newer one.
void Context::add_event_symbol(const std::string& name) {
    const size_t index = event_symbols.size();
    reference_symbols_by_name[name] = SymbolReference{SectionEvent, index};
    event_symbols.push_back(ReferenceSymbol{name, SectionEvent, 0, true});
}

// The two vectors of maps grow along with dependencies, so one index fits all three. A known id
// changes nothing and returns false.
bool Context::add_dependency(const std::string& id) {
    if (dependencies_by_name.contains(id)) return false;
    dependencies_by_name.emplace(id, dependencies.size());
    dependencies.push_back(id);
    dependency_events_by_name.emplace_back();
    dependency_imports_by_name.emplace_back();
    return true;
}

// Finds or creates. Names are kept apart by dependency, but the index counts events of all
// dependencies. On false the output argument is left untouched.
bool Context::add_dependency_event(const std::string& name, size_t dependency_index, size_t& dependency_event_index) {
    if (dependency_index >= dependencies.size()) return false;
    auto& by_name = dependency_events_by_name[dependency_index];
    if (auto it = by_name.find(name); it != by_name.end()) {
        dependency_event_index = it->second;
        return true;
    }
    dependency_event_index = dependency_events.size();
    dependency_events.push_back(DependencyEvent{dependency_index, name});
    by_name.emplace(name, dependency_event_index);
    return true;
}

// dependency_index must come from an earlier add_dependency, since it is used unchecked.
void Context::add_import_symbol(const std::string& name, size_t dependency_index) {
    dependency_imports_by_name[dependency_index][name] = import_symbols.size();
    import_symbols.push_back(ImportSymbol{ReferenceSymbol{name, SectionImport, 0, true}, dependency_index});
}


}  // namespace V64Ezadid
