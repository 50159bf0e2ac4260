// Decoder for the console CPU's MIPS III instructions (with the FPU's), as the live recompiler
// needs them: a unique id per instruction form, the operand fields, branch targets and a text
// form for comments.
#ifndef MIPSDEC_MIPSDEC_H
#define MIPSDEC_MIPSDEC_H

#include <cstdint>
#include <string>
#include <string_view>

namespace mipsdec {

enum class InstrId : uint16_t {
#define X(id, name, format, flags) id,
#include <mipsdec/instructions.inc>
#undef X
    count
};

// Which pseudo-instruction forms the decoder gives. Off, the instruction decodes as its base
// form (beqz as beq, move as or, ...). nop is always given for the zero word.
struct PseudoForms {
    bool b = true;      // beq zero, zero
    bool beqz = true;   // beq rs, zero
    bool bnez = true;   // bne rs, zero
    bool move = true;   // or/addu/daddu rd, rs, zero
    bool not_ = true;   // nor rd, rs, zero
    bool negu = true;   // subu rd, zero, rt
    bool bal = true;    // bgezal zero
};

// Process-wide settings; set once before decoding on several threads.
PseudoForms& pseudo_forms();

std::string_view name_of(InstrId id);

class Instruction {
public:
    Instruction(uint32_t word, uint32_t vram);

    InstrId id() const { return id_; }
    uint32_t word() const { return word_; }
    uint32_t vram() const { return vram_; }
    std::string_view name() const { return name_of(id_); }

    int rs() const { return (word_ >> 21) & 31; }
    int rt() const { return (word_ >> 16) & 31; }
    int rd() const { return (word_ >> 11) & 31; }
    int sa() const { return (word_ >> 6) & 31; }
    int fs() const { return rd(); }
    int ft() const { return rt(); }
    int fd() const { return sa(); }
    int cop0_register() const { return rd(); }
    int cop1_control_register() const { return rd(); }
    uint16_t immediate() const { return uint16_t(word_ & 0xFFFF); }

    // Conditional branches (including the pseudo forms b, beqz, bnez, bal); not j or jal.
    bool is_branch() const;
    // Target of a branch, j or jal; 0 for anything else.
    uint32_t branch_target() const;
    bool writes_rd() const;
    bool writes_rt() const;

    // "mnemonic operands"; `immediate_text`, when given, stands in for the immediate.
    std::string disassemble(std::string_view immediate_text = {}) const;

private:
    uint32_t word_;
    uint32_t vram_;
    InstrId id_;
};

}  // namespace mipsdec

#endif
