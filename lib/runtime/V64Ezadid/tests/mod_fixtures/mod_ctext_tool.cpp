// Writes the C text of a mod (its symbol file and code image) as one module: the header's
// prologue with the offline library's tables, then every function.
//   mod_ctext_tool <mod_syms.bin> <mod_binary.bin> <out.c> [SECTION_ROM:INDEX ...]
// The pairs map base-program section ROM addresses to base section indices.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <v64ezadid/c_generator.h>
#include <v64ezadid/recompiler.h>
#include <v64ezadid/symbol_file.h>

namespace {
std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot open ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 4) throw std::runtime_error("usage: mod_ctext_tool <mod_syms.bin> <mod_binary.bin> <out.c> [rom:index ...]");
        V64Ezadid::BaseSectionMap base_sections;
        // Both numbers are read with base 0, so 0x1000:3 maps ROM address 0x1000 to index 3.
        // strtoul leaves end at the first character it cannot use, and that has to be the colon;
        // an argument without one stops the run.
        for (int i = 4; i < argc; i++) {
            char* end = nullptr;
            const unsigned long rom = std::strtoul(argv[i], &end, 0);
            if (*end != ':') throw std::runtime_error(std::string("bad base section ") + argv[i]);
            base_sections[uint32_t(rom)] = uint16_t(std::strtoul(end + 1, nullptr, 0));
        }
        V64Ezadid::live_recompiler_init();
        const auto syms = read_file(argv[1]);
        const auto image = read_file(argv[2]);
        V64Ezadid::Context context;
        if (V64Ezadid::parse_mod_symbols(syms, image, base_sections, context) != V64Ezadid::ModSymbolsError::Good)
            throw std::runtime_error("the symbol file does not read");
        context.rom = image;
        context.all_reference_sections_relocatable = true;
        std::ostringstream text;
        V64Ezadid::write_c_module_prologue(context, text);
        // There is one list per section, so the table can be sized only once the symbols are
        // parsed. The translator gets it to record call targets that are no known function start.
        // The loop further down treats any entry as an error, because no body would be written for
        // such a target.
        std::vector<std::vector<uint32_t>> static_funcs(context.sections.size());
        for (size_t i = 0; i < context.functions.size(); i++) {
            if (!V64Ezadid::recompile_function(context, i, text, static_funcs, true))
                throw std::runtime_error("function " + std::to_string(i) + " does not translate");
        }
        for (const auto& list : static_funcs) {
            if (!list.empty()) throw std::runtime_error("a call reaches no function start");
        }
        // The text is gathered in memory and the file opened last, so a mod that fails to parse or
        // translate leaves an existing output file as it was. Opening it earlier would truncate it
        // first.
        std::ofstream out(argv[3], std::ios::trunc);
        out << text.str();
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mod_ctext_tool: %s\n", e.what());
        return 1;
    }
}
