#pragma once

// The RDP's combine mode as the renderer keeps it (the two words of the set-combine command) and
// its readable equations for the debugger.

#include <cstdint>
#include <string>

namespace interop {

struct ColorCombiner {
    // The command's first word whole (only bits 0-23 are fields) and its second word.
    uint32_t L = 0;
    uint32_t H = 0;

    // "(A - B) * C + D" of cycle 0 for 0, of cycle 1 for any other value, with the input names
    // and raw field values.
    std::string cycleColorText(uint8_t cycle) const;
    std::string cycleAlphaText(uint8_t cycle) const;
};

} // namespace interop
