// A mod's symbol file and code image as the mod loader hands them to the reader: any bytes give
// a result code, never a throw; an accepted file gives a Context whose indices all hold, and that
// the writer writes back to a file reading the same.
//   input: code image length (u16 LE), the code image, then the symbol file.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include <v64ezadid/symbol_file.h>

using namespace V64Ezadid;

namespace {

const BaseSectionMap base_sections{{0x00100000, 2}, {0x00200000, 0}};

void check(bool holds, int line = __builtin_LINE()) {
    if (holds) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

void check_context(const Context& c) {
    check(c.section_functions.size() == c.sections.size());
    check(c.reference_sections.size() == 3);
    size_t listed = 0;
    for (size_t i = 0; i < c.sections.size(); i++) {
        for (size_t f : c.section_functions[i]) {
            check(f < c.functions.size() && c.functions[f].section_index == i);
            listed++;
        }
        for (const Reloc& r : c.sections[i].relocs) {
            if (r.target_section == SectionImport) check(r.symbol_index < c.import_symbols.size());
            else if (r.target_section == SectionEvent) check(r.symbol_index < c.event_symbols.size());
            else if (r.reference_symbol) check(r.target_section < c.reference_sections.size());
            else check(r.target_section < c.sections.size());
        }
    }
    check(listed == c.functions.size());
    check(c.dependencies.size() == c.dependencies_by_name.size());
    check(c.dependency_events_by_name.size() == c.dependencies.size());
    check(c.dependency_imports_by_name.size() == c.dependencies.size());
    for (const ImportSymbol& i : c.import_symbols) check(i.dependency_index < c.dependencies.size());
    for (const DependencyEvent& e : c.dependency_events) check(e.dependency_index < c.dependencies.size());
    for (const Callback& cb : c.callbacks)
        check(cb.function_index < c.functions.size() && cb.dependency_event_index < c.dependency_events.size());
    for (size_t x : c.exported_funcs) check(x < c.functions.size());
    for (const FunctionReplacement& r : c.replacements) check(r.func_index < c.functions.size());
    for (const FunctionHook& h : c.hooks) check(h.func_index < c.functions.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t image_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    const std::span<const uint8_t> image(data + 2, image_size);
    const std::span<const uint8_t> file(data + 2 + image_size, size - 2 - image_size);

    Context context;
    const ModSymbolsError result = parse_mod_symbols(file, image, base_sections, context);
    if (result != ModSymbolsError::Good) {
        check(context.sections.empty() && context.functions.empty() && context.hooks.empty());
        return 0;
    }
    check_context(context);

    // Written out and read again, the file reads the same and writes the same bytes.
    const std::vector<uint8_t> written = symbols_to_bin_v1(context);
    check(!written.empty());
    Context again;
    check(parse_mod_symbols(written, image, base_sections, again) == ModSymbolsError::Good);
    check(again.functions.size() == context.functions.size() && again.sections.size() == context.sections.size() &&
          again.callbacks.size() == context.callbacks.size() &&
          again.dependency_events.size() == context.dependency_events.size());
    for (size_t f = 0; f < context.functions.size(); f++) check(again.functions[f].words == context.functions[f].words);
    check(symbols_to_bin_v1(again) == written);
    return 0;
}
