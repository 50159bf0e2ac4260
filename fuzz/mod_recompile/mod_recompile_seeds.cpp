// Starting inputs for the recompiler target: small mods whose functions hold a call with its
// delay slot, likely branches, a jump table and relocated address halves.
#include "fuzz_support.h"
#include <v64ezadid/symbol_file.h>

using namespace V64Ezadid;
using tezo::fuzz::Bytes;

namespace {

void put_words(Bytes& image, const std::vector<uint32_t>& words) {
    for (uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) image.push_back(uint8_t(w >> shift));
    }
}

Bytes seed(const std::vector<uint32_t>& code, const std::vector<std::pair<uint32_t, uint32_t>>& function_ranges,
           const std::vector<Reloc>& relocs) {
    Bytes image;
    put_words(image, code);
    Context c;
    c.reference_sections.resize(1);
    c.reference_sections[0].rom_addr = 0x00100000;
    c.add_dependency("dep");
    c.add_import_symbol("imported", 0);
    c.add_event_symbol("event");
    Section& s = c.sections.emplace_back();
    s.ram_addr = 0x80000000;
    s.size = uint32_t(image.size());
    s.relocs = relocs;
    c.section_functions.emplace_back();
    for (auto [start, words] : function_ranges) {
        c.section_functions.back().push_back(c.functions.size());
        Function& f = c.functions.emplace_back();
        f.vram = 0x80000000 + start;
        f.words.assign(words, 0);
    }
    Bytes out{uint8_t(image.size()), uint8_t(image.size() >> 8)};
    out.insert(out.end(), image.begin(), image.end());
    Bytes file = symbols_to_bin_v1(c);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    // jal to the second function; beql; addu; jr ra. Then the callee.
    seeds.add("calls.bin", seed({0x0C000008, 0x27BDFFF8, 0x50850001, 0xAFA40000, 0x00851021, 0x03E00008, 0, 0,
                                 0x03E00008, 0},
                                {{0, 8}, {32, 2}},
                                {Reloc{0x80000000, 32, 0, 0, 4, false}}));
    // A jump table through lui, addu, lw, jr, with the table after the code.
    seeds.add("switch.bin", seed({0x00044880, 0x3C088000, 0x01094021, 0x8D080040, 0x01000008, 0, 0x24020001,
                                  0x03E00008, 0, 0x24020002, 0x03E00008, 0, 0, 0, 0, 0, 0x80000018, 0x80000024, 0},
                                 {{0, 12}},
                                 {Reloc{0x80000004, 0x40, 0, 0, 5, false}, Reloc{0x8000000C, 0x40, 0, 0, 6, false}}));
    // Calls to an import, an event and a base function; likely branches nested in delay slots.
    seeds.add("links.bin", seed({0x0C000000, 0, 0x0C000000, 0, 0x0C000000, 0, 0x50850003, 0x54C70003, 0x24420001,
                                 0x24420002, 0x24420004, 0x03E00008, 0},
                                {{0, 13}},
                                {Reloc{0x80000000, 0, 0, SectionImport, 4, true}, Reloc{0x80000008, 0, 0, SectionEvent, 4, true},
                                 Reloc{0x80000010, 0x40, 0, 0, 4, true}}));
}
