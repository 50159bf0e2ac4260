// A mod's code as the recompiler meets it: any symbol file and code image the reader accepts is
// decoded, analysed and translated to C text, and compiled to native code by the live
// generator, without a crash, a hang or a leak; a function is either translated or refused (the
// C back end refuses a relocation it has no text for by throwing std::runtime_error, which is
// its documented way; the live generator's output is then not good). The native code is made,
// never run.
//   input: code image length (u16 LE), the code image, then the symbol file.
#include <sstream>
#include <stdexcept>

#include "fuzz_support.h"
#include <v64ezadid/live_generator.h>
#include <v64ezadid/recompiler.h>
#include <v64ezadid/symbol_file.h>

using namespace V64Ezadid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = (live_recompiler_init(), true);
    (void)initialised;
    if (size < 2) return 0;
    const size_t image_size = data[0] | (size_t(data[1]) << 8);
    if (size - 2 < image_size) return 0;
    std::span<const uint8_t> image(data + 2, image_size);
    std::span<const uint8_t> file(data + 2 + image_size, size - 2 - image_size);
    Context context;
    if (parse_mod_symbols(file, image, {{0x00100000, 0}}, context) != ModSymbolsError::Good) return 0;
    context.rom.assign(image.begin(), image.end());
    context.all_reference_sections_relocatable = image_size & 1;
    std::vector<std::vector<uint32_t>> statics(context.sections.size());
    for (size_t i = 0; i < context.functions.size(); i++) {
        std::ostringstream text;
        try {
            recompile_function(context, i, text, statics, true);
        } catch (const std::runtime_error&) {
        }
    }
    std::vector<int32_t> section_addresses(context.sections.size() + 1, int32_t(0x80400000));
    LiveGeneratorInputs inputs;
    inputs.local_section_addresses = section_addresses.data();
    inputs.reference_section_addresses = section_addresses.data();
    inputs.local_section_count = section_addresses.size();
    inputs.reference_section_count = section_addresses.size();
    LiveGenerator generator(context.functions.size(), inputs);
    for (size_t i = 0; i < context.functions.size(); i++) {
        std::ostringstream scratch;
        if (!recompile_function_live(generator, context, i, scratch, {}, true)) break;
    }
    const LiveGeneratorOutput output = generator.finish();
    (void)output;
    return 0;
}
