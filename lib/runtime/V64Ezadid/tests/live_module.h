// A test mod (symbol file and code image from the fixture tool) compiled by the live generator,
// its one section placed at its link address. Traps and the function lookup are the test's.
#ifndef V64EZADID_TESTS_LIVE_MODULE_H
#define V64EZADID_TESTS_LIVE_MODULE_H

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <v64ezadid/live_generator.h>
#include <v64ezadid/recompiler.h>
#include <v64ezadid/symbol_file.h>

// The constructor does the whole job or throws, so an object that exists has its code generated.
// by_name holds pointers copied out of output.functions, and vram_of has the same keys.
struct LiveModule {
    V64Ezadid::Context context;
    V64Ezadid::LiveGeneratorOutput output;
    // The constructor hands out data() of this vector, so it must not grow or be reassigned while
    // the generator still uses that pointer.
    std::vector<int32_t> section_addresses;
    std::map<std::string, recomp_func_t*> by_name;  // ELF name (from mod_funcs.txt) -> code
    std::map<std::string, uint32_t> vram_of;

    static std::vector<uint8_t> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // inputs is taken by value, so the section fields filled in below leave the caller's copy as
    // it was.
    LiveModule(const std::string& dir, V64Ezadid::LiveGeneratorInputs inputs) {
        V64Ezadid::live_recompiler_init();
        const auto syms = read(dir + "/mod_syms.bin"), image = read(dir + "/mod_binary.bin");
        if (V64Ezadid::parse_mod_symbols(syms, image, {}, context) != V64Ezadid::ModSymbolsError::Good)
            throw std::runtime_error("the symbol file does not read");
        context.rom = image;
        for (const auto& section : context.sections) section_addresses.push_back(int32_t(section.ram_addr));
        inputs.local_section_addresses = section_addresses.data();
        inputs.local_section_count = section_addresses.size();
        // Built after the address fields are set, since it receives inputs here.
        V64Ezadid::LiveGenerator generator(context.functions.size(), inputs);
        // Functions go in by context index, the same index the listing loop uses on
        // output.functions.
        for (size_t i = 0; i < context.functions.size(); i++) {
            std::ostringstream unused;
            if (!V64Ezadid::recompile_function_live(generator, context, i, unused, {}, true))
                throw std::runtime_error("function " + std::to_string(i) + " does not translate");
        }
        output = generator.finish();
        if (!output.good) throw std::runtime_error("the module did not generate");
        std::ifstream listing(dir + "/mod_funcs.txt");
        size_t index;
        std::string vram, size, name;
        // The index column picks the function, not the row's position, and at() throws if it is
        // out of range. size is read just to reach the name, and a repeated name keeps its last
        // row.
        while (listing >> index >> vram >> size >> name) {
            by_name[name] = output.functions.at(index);
            vram_of[name] = uint32_t(std::stoul(vram, nullptr, 16));
        }
    }
};

#endif
