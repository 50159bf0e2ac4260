// Finding a function of a code section by its offset inside the section.
#ifndef RECOMP_SECTION_FUNCTIONS_H
#define RECOMP_SECTION_FUNCTIONS_H

#include <cstddef>
#include <cstdint>

#include <recomp.h>

namespace recomp {

// The section's function starting at `offset`, or nullptr when none does.
inline const FuncEntry* find_section_function(const SectionTableEntry& section, uint32_t offset) {
    if (offset >= section.size) return nullptr;
    for (size_t f = 0; f < section.num_funcs; ++f)
        if (section.funcs[f].offset == offset) return &section.funcs[f];
    return nullptr;
}

}  // namespace recomp

#endif
