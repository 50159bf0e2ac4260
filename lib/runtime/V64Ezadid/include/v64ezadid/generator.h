// The recompiler's back-end interface: the driver and instruction translation describe each
// MIPS instruction of a function as calls on a generator, which renders them as native code
// or as C text.
#ifndef V64EZADID_GENERATOR_H
#define V64EZADID_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <v64ezadid/analysis.h>
#include <v64ezadid/context.h>
#include <v64ezadid/operations.h>

namespace V64Ezadid {

// Operands of one instruction, handed over beside the operation that uses them. With reloc_type 0
// the other reloc fields carry no target.
struct InstructionContext {
    int32_t rd = 0;
    int32_t rs = 0;
    int32_t rt = 0;
    int32_t sa = 0;
    int32_t fd = 0;
    int32_t fs = 0;
    int32_t ft = 0;
    int32_t cop1_cs = 0;
    // Raw bits without a sign: an operation that needs a signed immediate has to extend it, so
    // that 0xFFFC becomes -4.
    uint16_t imm16 = 0;
    bool reloc_tag_as_reference = false;  // the section index counts base-program sections
    // LO16 is added as a signed value, so HI16 must make up for it: 0x8001A000 splits into 0x8002
    // and 0xA000, which counts as -0x6000.
    uint8_t reloc_type = 0;               // 0 none, 4 R_MIPS_26, 5 R_MIPS_HI16, 6 R_MIPS_LO16
    uint32_t reloc_section_index = 0;
    uint32_t reloc_target_section_offset = 0;
};

// Every operation is const and reports nothing: a back end keeps its own failure state.
class Generator {
public:
    // Being const does not stop a back end from producing output: CGenerator writes through a
    // stream reference it holds.
    virtual void process_binary_op(const BinaryOp& op, const InstructionContext& ctx) const = 0;
    virtual void process_unary_op(const UnaryOp& op, const InstructionContext& ctx) const = 0;
    virtual void process_store_op(const StoreOp& op, const InstructionContext& ctx) const = 0;
    virtual void emit_function_start(const std::string& function_name, size_t func_index) const = 0;
    virtual void emit_function_end() const = 0;
    virtual void emit_function_call_lookup(uint32_t addr) const = 0;
    // The target is known only at run time, unlike the fixed address given to
    // emit_function_call_lookup.
    virtual void emit_function_call_by_register(int reg) const = 0;
    // Section and offset together identify the target; reference_symbol_slot searches by that pair
    // and takes no symbol index.
    virtual void emit_function_call_reference_symbol(const Context& context, uint16_t section_index, size_t symbol_index,
                                                     uint32_t target_section_offset) const = 0;
    virtual void emit_function_call(const Context& context, size_t function_index) const = 0;
    virtual void emit_named_function_call(const std::string& function_name) const = 0;
    virtual void emit_goto(const std::string& target) const = 0;
    virtual void emit_label(const std::string& label_name) const = 0;
    // The register holds the index times 4, so entry 3 of the table goes with the value 12.
    virtual void emit_jtbl_addend_declaration(const JumpTable& jtbl, int reg) const = 0;
    virtual void emit_branch_condition(const ConditionalBranchOp& op, const InstructionContext& ctx) const = 0;
    virtual void emit_branch_close() const = 0;
    virtual void emit_switch(const Context& context, const JumpTable& jtbl, int reg) const = 0;
    virtual void emit_case(int case_index, const std::string& target_label) const = 0;
    virtual void emit_switch_error(uint32_t instr_vram, uint32_t jtbl_vram) const = 0;
    virtual void emit_switch_close() const = 0;
    virtual void emit_return(const Context& context, size_t func_index) const = 0;
    virtual void emit_check_fr(int fpr) const = 0;
    virtual void emit_check_nan(int fpr, bool is_double) const = 0;
    virtual void emit_cop0_status_read(int reg) const = 0;
    virtual void emit_cop0_status_write(int reg) const = 0;
    virtual void emit_cop1_cs_read(int reg) const = 0;
    virtual void emit_cop1_cs_write(int reg) const = 0;
    // MIPS multiplies and divides leave their results in HI and LO, hence two source registers and
    // no destination.
    virtual void emit_muldiv(InstrId instr_id, int reg1, int reg2) const = 0;
    virtual void emit_syscall(uint32_t instr_vram) const = 0;
    virtual void emit_do_break(uint32_t instr_vram) const = 0;
    virtual void emit_pause_self() const = 0;
    virtual void emit_trigger_event(uint32_t event_index) const = 0;
    virtual void emit_comment(const std::string& comment) const = 0;

protected:
    // Protected and not virtual: deleting through a Generator pointer does not compile, so a back
    // end must be owned and destroyed as its own type.
    ~Generator() = default;
};

}  // namespace V64Ezadid

#endif
