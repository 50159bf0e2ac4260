// Finding the jump tables behind a function's indirect jumps (compiled switch statements).
#ifndef V64EZADID_ANALYSIS_H
#define V64EZADID_ANALYSIS_H

#include <cstdint>
#include <vector>

#include <mipsdec/mipsdec.h>
#include <v64ezadid/context.h>

namespace V64Ezadid {

struct JumpTable {
    uint32_t vram = 0;
    uint32_t addend_reg = 0;  // holds the index, already scaled by 4
    uint32_t rom = 0;
    uint32_t lw_vram = 0;
    uint32_t addu_vram = 0;
    uint32_t jr_vram = 0;
    uint16_t section_index = 0;
    uint32_t got_offset = 0;
    bool is_got = false;
    std::vector<uint32_t> entries;
};

struct FunctionStats {
    std::vector<JumpTable> jump_tables;  // by vram once analysis succeeds
};

// True when every instruction was accepted and every table sized.
bool analyze_function(const Context& context, const Function& function,
                      const std::vector<mipsdec::Instruction>& instructions, FunctionStats& stats);

}  // namespace V64Ezadid

#endif
