// The mod symbol file ("mod_syms.bin", "N64RSYMS" version 1): reading it together with the
// mod's code image into a Context, and writing a Context back out in the same format.
#ifndef V64EZADID_SYMBOL_FILE_H
#define V64EZADID_SYMBOL_FILE_H

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include <v64ezadid/context.h>

namespace V64Ezadid {

enum class ModSymbolsError {
    Good = 0,
    NotASymbolFile = 1,
    UnknownSymbolFileVersion = 2,
    CorruptSymbolFile = 3,
    FunctionOutOfBounds = 4,
};

// Base-program section ROM address -> base section index.
using BaseSectionMap = std::unordered_map<uint32_t, uint16_t>;

// Reads a symbol file and the code image it describes into `context_out`. Never throws for bad
// input: any fault prints one line to standard output and leaves a default Context. On success
// `section_functions` lists each section's functions and `reference_sections` holds each base
// section's ROM address at its index from `base_sections`; `rom` is left empty.
ModSymbolsError parse_mod_symbols(std::span<const uint8_t> symbol_file, std::span<const uint8_t> code_image,
                                  const BaseSectionMap& base_sections, Context& context_out);

// The symbol file of `context`, or an empty vector (after a message) when the Context cannot be
// written: an absolute relocation, a section or function missing from its lists.
std::vector<uint8_t> symbols_to_bin_v1(const Context& context);

}  // namespace V64Ezadid

#endif
