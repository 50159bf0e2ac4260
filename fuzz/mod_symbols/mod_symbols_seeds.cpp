// Starting inputs for the symbol-file target: files the writer makes from small Contexts, each
// behind the code image they describe.
#include "fuzz_support.h"
#include <v64ezadid/symbol_file.h>

using namespace V64Ezadid;
using tezo::fuzz::Bytes;

namespace {

Bytes with_image(const Bytes& image, const Bytes& file) {
    // The length goes low byte first, as the target reads it: 0x20 bytes give 20 00. Two bytes
    // hold at most 65535.
    Bytes out{uint8_t(image.size()), uint8_t(image.size() >> 8)};
    out.insert(out.end(), image.begin(), image.end());
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

// Two sections of two functions each, with a relocation of every kind and a record in every group.
Context full_context() {
    Context c;
    // The target's base section map uses indices 2 and 0, and its check expects three reference
    // sections. The addresses below must match that map; index 1 gets none.
    c.reference_sections.resize(3);
    c.reference_sections[2].rom_addr = 0x00100000;
    c.reference_sections[0].rom_addr = 0x00200000;
    c.add_dependency("dep");
    c.add_import_symbol("imported", 0);
    size_t event;
    c.add_dependency_event("their_event", 0, event);
    c.add_event_symbol("our_event");
    for (uint32_t i = 0; i < 2; i++) {
        Section& s = c.sections.emplace_back();
        s.rom_addr = 0x10 * i;
        s.ram_addr = 0x80000000 + 0x100 * i;
        s.size = 0x10;
        s.fixed_address = s.globally_loaded = i == 1;
        // One relocation for each word of the 0x10-byte section. The third goes to reference
        // section 2 from section 0, and to 0 from section 1; the fourth goes to the other local
        // section.
        s.relocs = {Reloc{s.ram_addr, 0, 0, SectionImport, 4, true}, Reloc{s.ram_addr + 4, 0, 0, SectionEvent, 4, true},
                    Reloc{s.ram_addr + 8, 0x20, 0, uint16_t(i ? 0 : 2), 5, true},
                    Reloc{s.ram_addr + 12, 4, 0, uint16_t(1 - i), 6, false}};
        c.section_functions.emplace_back();
        for (uint32_t j = 0; j < 2; j++) {
            // Taken before the function is added, so the size is the new function's index: 0 and 1
            // in the first section, 2 and 3 in the second.
            c.section_functions.back().push_back(c.functions.size());
            Function& f = c.functions.emplace_back();
            f.vram = s.ram_addr + 8 * j;
            f.words.assign(2, 0);
        }
    }
    c.functions[3].name = "exported";
    c.exported_funcs = {3};
    c.callbacks.push_back(Callback{1, 0});
    c.replacements.push_back(FunctionReplacement{0, 0x00200000, 0x80001000, 1});
    c.hooks.push_back(FunctionHook{2, 0x00100000, 0x80002000, 1});
    return c;
}

}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    Bytes image(0x20);
    for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(i * 7);
    seeds.add("empty.bin", with_image({}, symbols_to_bin_v1(Context{})));
    seeds.add("full.bin", with_image(image, symbols_to_bin_v1(full_context())));
    Context one_section = full_context();
    one_section.sections.resize(1);
    // The last relocation points at section 1, which the resize has just dropped.
    one_section.sections[0].relocs.pop_back();
    one_section.section_functions.resize(1);
    // The one export is function 3, which was listed in the dropped section.
    one_section.exported_funcs.clear();
    seeds.add("one_section.bin", with_image(image, symbols_to_bin_v1(one_section)));
}
