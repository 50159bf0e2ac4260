// Entry points of the recompiler: one function of a Context through a generator, as C text,
// or (with the native generator) as code; and the decoder set-up they need.
#ifndef V64EZADID_RECOMPILER_H
#define V64EZADID_RECOMPILER_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include <v64ezadid/context.h>
#include <v64ezadid/generator.h>

namespace V64Ezadid {

// Decoder settings the translation relies on: the base forms of beqz, bnez, move, not and bal;
// the pseudo forms b and negu. Called once before anything is recompiled.
void live_recompiler_init();

// Translates function `function_index` through `generator`. `static_funcs_out` holds one list per
// section for calls into the middle of a section; it may be empty, and such a call then fails.
// False (after a message) when the function could not be translated; the generator then holds
// an unfinished function.
bool recompile_function_custom(Generator& generator, const Context& context, size_t function_index,
                               std::ostream& output_file, std::span<std::vector<uint32_t>> static_funcs_out,
                               bool tag_reference_relocs);

// The same through the C-text generator, writing to `output_file`.
bool recompile_function(const Context& context, size_t function_index, std::ostream& output_file,
                        std::span<std::vector<uint32_t>> static_funcs_out, bool tag_reference_relocs);

enum class JalTarget { None = 0, Found = 1, NewStatic = 2, Ambiguous = 3 };

// Which function a call to `target` from code of section `section_index` reaches.
JalTarget resolve_jal(const Context& context, size_t section_index, uint32_t target, size_t& matched_function_index);

// How many nested delay slots are translated before a function is refused.
inline constexpr int max_delay_slot_depth = 16;

}  // namespace V64Ezadid

#endif
