// The C-text back end: writes each operation as a C statement over the macros of
// <v64ezadid/mod_recomp.h>. A module's text (prologue, then every function) compiles as C into
// the shared library the mod loader opens for an offline-compiled mod.
#ifndef V64EZADID_C_GENERATOR_H
#define V64EZADID_C_GENERATOR_H

#include <ostream>
#include <string>

#include <v64ezadid/generator.h>

namespace V64Ezadid {

class CGenerator final : public Generator {
public:
    explicit CGenerator(std::ostream& output_file) : output_file(output_file) {}

    void process_binary_op(const BinaryOp& op, const InstructionContext& ctx) const override;
    void process_unary_op(const UnaryOp& op, const InstructionContext& ctx) const override;
    void process_store_op(const StoreOp& op, const InstructionContext& ctx) const override;
    void emit_function_start(const std::string& function_name, size_t func_index) const override;
    void emit_function_end() const override;
    void emit_function_call_lookup(uint32_t addr) const override;
    void emit_function_call_by_register(int reg) const override;
    void emit_function_call_reference_symbol(const Context& context, uint16_t section_index, size_t symbol_index,
                                             uint32_t target_section_offset) const override;
    void emit_function_call(const Context& context, size_t function_index) const override;
    void emit_named_function_call(const std::string& function_name) const override;
    void emit_goto(const std::string& target) const override;
    void emit_label(const std::string& label_name) const override;
    void emit_jtbl_addend_declaration(const JumpTable& jtbl, int reg) const override;
    void emit_branch_condition(const ConditionalBranchOp& op, const InstructionContext& ctx) const override;
    void emit_branch_close() const override;
    void emit_switch(const Context& context, const JumpTable& jtbl, int reg) const override;
    void emit_case(int case_index, const std::string& target_label) const override;
    void emit_switch_error(uint32_t instr_vram, uint32_t jtbl_vram) const override;
    void emit_switch_close() const override;
    void emit_return(const Context& context, size_t func_index) const override;
    void emit_check_fr(int fpr) const override;
    void emit_check_nan(int fpr, bool is_double) const override;
    void emit_cop0_status_read(int reg) const override;
    void emit_cop0_status_write(int reg) const override;
    void emit_cop1_cs_read(int reg) const override;
    void emit_cop1_cs_write(int reg) const override;
    void emit_muldiv(InstrId instr_id, int reg1, int reg2) const override;
    void emit_syscall(uint32_t instr_vram) const override;
    void emit_do_break(uint32_t instr_vram) const override;
    void emit_pause_self() const override;
    void emit_trigger_event(uint32_t event_index) const override;
    void emit_comment(const std::string& comment) const override;

private:
    std::ostream& output_file;
};

// The C name of function `index`: its own name, or "mod_func_" and the index when it has none
// (the name the mod loader looks it up by).
std::string c_function_name(const Context& context, size_t index);

// The slot of `reference_symbol_funcs` a call to base function (section, offset) goes through:
// the first base-program call relocation of the Context with that target, counting calls in
// section and relocation order; -1 when there is none.
long reference_symbol_slot(const Context& context, uint16_t section_index, uint32_t target_section_offset);

// What comes before the functions of a module's text: the header, the library's tables and a
// prototype of every function.
void write_c_module_prologue(const Context& context, std::ostream& output_file);

}  // namespace V64Ezadid

#endif
