// The native back end: every function of one mod compiled into one block of x86-64 code.
//
// Generated functions have the translated signature (rdram, ctx). Inside them rbx holds
// rdram + 0x80000000 (a sign-extended 32-bit guest address added to it gives the host address),
// rbp the register record, r12 the float condition, r13 HI and r14 LO; all five are callee-saved,
// so calls keep them. Calls into the base program and to imports go through slots that the
// loader fills after generation; a slot never filled ends the run with a message.
#ifndef V64EZADID_LIVE_GENERATOR_H
#define V64EZADID_LIVE_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <v64ezadid/generator.h>

namespace jit {
class Code;
}

namespace V64Ezadid {

struct LiveGeneratorInputs {
    uint32_t base_event_index = 0;
    void (*cop0_status_write)(recomp_context* ctx, gpr value) = nullptr;
    gpr (*cop0_status_read)(recomp_context* ctx) = nullptr;
    void (*switch_error)(const char* func, uint32_t vram, uint32_t jtbl) = nullptr;
    void (*do_break)(uint32_t vram) = nullptr;
    recomp_func_t* (*get_function)(int32_t vram) = nullptr;
    void (*syscall_handler)(uint8_t* rdram, recomp_context* ctx, int32_t instruction_vram) = nullptr;
    void (*pause_self)(uint8_t* rdram) = nullptr;
    void (*trigger_event)(uint8_t* rdram, recomp_context* ctx, uint32_t event_index) = nullptr;
    // Run-time address of each base-program section and of each of the mod's sections; read by
    // the code at run time, so both must stay where they are while the code lives.
    int32_t* reference_section_addresses = nullptr;
    int32_t* local_section_addresses = nullptr;
    // Entries in each table: code that would read past them is refused.
    size_t reference_section_count = 0;
    size_t local_section_count = 0;
    void (*run_hook)(uint8_t* rdram, recomp_context* ctx, size_t hook_slot) = nullptr;
    std::unordered_map<size_t, size_t> entry_func_hooks;   // function index -> hook slot
    std::unordered_map<size_t, size_t> return_func_hooks;  // function index -> hook slot
    // When not empty: a jump table's section index -> the index used in local_section_addresses.
    std::vector<size_t> original_section_indices;
};

struct ReferenceJumpDetails {
    uint16_t section = 0;
    uint32_t section_offset = 0;
};

struct ReferenceJumpSite {
    ReferenceJumpDetails details;
    recomp_func_t** slot = nullptr;  // the call goes through this slot
};

// What finish() makes. Owns the code, its jump tables and strings; the mod system keeps it for as
// long as the code may run.
class LiveGeneratorOutput {
public:
    LiveGeneratorOutput();
    LiveGeneratorOutput(LiveGeneratorOutput&&) noexcept;
    LiveGeneratorOutput& operator=(LiveGeneratorOutput&&) noexcept;
    ~LiveGeneratorOutput();

    bool good = false;
    std::vector<std::unique_ptr<char[]>> string_literals;
    std::vector<std::unique_ptr<const void*[]>> jump_tables;
    void* code = nullptr;
    size_t code_size = 0;
    std::vector<recomp_func_t*> functions;  // by function index; null where none was generated
    std::vector<ReferenceJumpSite> reference_symbol_jumps;
    std::unordered_multimap<size_t, recomp_func_t**> import_jumps_by_index;
    intptr_t executable_offset = 0;

    size_t num_reference_symbol_jumps() const { return reference_symbol_jumps.size(); }
    ReferenceJumpDetails get_reference_symbol_jump_details(size_t index) const {
        return reference_symbol_jumps[index].details;
    }
    void set_reference_symbol_jump(size_t index, recomp_func_t* func);
    void populate_import_symbol_jumps(size_t import_index, recomp_func_t* func);

private:
    friend class LiveGenerator;
    std::unique_ptr<jit::Code> owned_code_;
    std::unique_ptr<std::deque<recomp_func_t*>> call_slots_;  // stable addresses
};

struct LiveGeneratorContext;

class LiveGenerator final : public Generator {
public:
    LiveGenerator(size_t num_funcs, const LiveGeneratorInputs& inputs);
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;
    ~LiveGenerator();

    // Completes the module and makes its code; called once, after the last function.
    LiveGeneratorOutput finish();
    bool errored() const { return errored_; }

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
    void fail() const { errored_ = true; }
    void emit_epilogue(size_t func_index) const;

    LiveGeneratorInputs inputs_;
    std::unique_ptr<LiveGeneratorContext> context_;
    mutable bool errored_ = false;
};

// One function through the driver into `generator`.
bool recompile_function_live(LiveGenerator& generator, const Context& context, size_t function_index,
                             std::ostream& output_file, std::span<std::vector<uint32_t>> static_funcs_out,
                             bool tag_reference_relocs);

// The helpers generated code calls for the float conversions with a rounding rule of their own.
extern "C" {
int32_t do_round_w_s(float value);
int32_t do_round_w_d(double value);
int64_t do_round_l_s(float value);
int64_t do_round_l_d(double value);
int32_t do_ceil_w_s(float value);
int32_t do_ceil_w_d(double value);
int64_t do_ceil_l_s(float value);
int64_t do_ceil_l_d(double value);
int32_t do_floor_w_s(float value);
int32_t do_floor_w_d(double value);
int64_t do_floor_l_s(float value);
int64_t do_floor_l_d(double value);
}

}  // namespace V64Ezadid

#endif
