// A generator that writes each operation it receives as one line, for golden traces of what
// the driver and instruction translation ask of a back end.
#ifndef V64EZADID_TESTS_RECORDING_GENERATOR_H
#define V64EZADID_TESTS_RECORDING_GENERATOR_H

#include <cstdio>
#include <string>
#include <vector>

#include <v64ezadid/generator.h>

class RecordingGenerator final : public V64Ezadid::Generator {
public:
    mutable std::vector<std::string> lines;

    void process_binary_op(const V64Ezadid::BinaryOp& op, const V64Ezadid::InstructionContext& ctx) const override {
        add("binary " + std::to_string(unsigned(op.type)) + fields(ctx));
    }
    void process_unary_op(const V64Ezadid::UnaryOp& op, const V64Ezadid::InstructionContext& ctx) const override {
        add("unary " + std::to_string(unsigned(op.operation)) + fields(ctx));
    }
    void process_store_op(const V64Ezadid::StoreOp& op, const V64Ezadid::InstructionContext& ctx) const override {
        add("store " + std::to_string(unsigned(op.type)) + fields(ctx));
    }
    void emit_function_start(const std::string& name, size_t index) const override {
        add("start " + name + " " + std::to_string(index));
    }
    void emit_function_end() const override { add("end"); }
    void emit_function_call_lookup(uint32_t addr) const override { add("call_lookup " + hex(addr)); }
    void emit_function_call_by_register(int reg) const override { add("call_register " + std::to_string(reg)); }
    void emit_function_call_reference_symbol(const V64Ezadid::Context&, uint16_t section, size_t symbol,
                                             uint32_t offset) const override {
        add("call_reference " + std::to_string(section) + " " + std::to_string(symbol) + " " + hex(offset));
    }
    void emit_function_call(const V64Ezadid::Context&, size_t index) const override { add("call " + std::to_string(index)); }
    void emit_named_function_call(const std::string& name) const override { add("call_named " + name); }
    void emit_goto(const std::string& target) const override { add("goto " + target); }
    void emit_label(const std::string& name) const override { add("label " + name); }
    void emit_jtbl_addend_declaration(const V64Ezadid::JumpTable& table, int reg) const override {
        add("jtbl_addend " + hex(table.vram) + " " + std::to_string(reg));
    }
    void emit_branch_condition(const V64Ezadid::ConditionalBranchOp& op, const V64Ezadid::InstructionContext& ctx) const override {
        add("branch " + std::to_string(unsigned(op.comparison)) + (op.likely ? " likely" : "") + (op.link ? " link" : "") +
            fields(ctx));
    }
    void emit_branch_close() const override { add("branch_close"); }
    void emit_switch(const V64Ezadid::Context&, const V64Ezadid::JumpTable& table, int reg) const override {
        add("switch " + hex(table.vram) + " " + std::to_string(reg));
    }
    void emit_case(int index, const std::string& label) const override { add("case " + std::to_string(index) + " " + label); }
    void emit_switch_error(uint32_t vram, uint32_t table) const override { add("switch_error " + hex(vram) + " " + hex(table)); }
    void emit_switch_close() const override { add("switch_close"); }
    void emit_return(const V64Ezadid::Context&, size_t) const override { add("return"); }
    void emit_check_fr(int fpr) const override { add("check_fr " + std::to_string(fpr)); }
    void emit_check_nan(int fpr, bool is_double) const override {
        add("check_nan " + std::to_string(fpr) + (is_double ? " d" : " s"));
    }
    void emit_cop0_status_read(int reg) const override { add("cop0_read " + std::to_string(reg)); }
    void emit_cop0_status_write(int reg) const override { add("cop0_write " + std::to_string(reg)); }
    void emit_cop1_cs_read(int reg) const override { add("cop1_cs_read " + std::to_string(reg)); }
    void emit_cop1_cs_write(int reg) const override { add("cop1_cs_write " + std::to_string(reg)); }
    void emit_muldiv(V64Ezadid::InstrId id, int a, int b) const override {
        add("muldiv " + std::string(mipsdec::name_of(id)) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void emit_syscall(uint32_t vram) const override { add("syscall " + hex(vram)); }
    void emit_do_break(uint32_t vram) const override { add("break " + hex(vram)); }
    void emit_pause_self() const override { add("pause_self"); }
    void emit_trigger_event(uint32_t index) const override { add("trigger_event " + std::to_string(index)); }
    void emit_comment(const std::string& text) const override { add("comment " + text); }

private:
    void add(std::string line) const { lines.push_back(std::move(line)); }
    static std::string hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    static std::string fields(const V64Ezadid::InstructionContext& ctx) {
        char text[96];
        std::snprintf(text, sizeof text, " d%d s%d t%d i0x%04X", ctx.rd, ctx.rs, ctx.rt, ctx.imm16);
        std::string out = text;
        if (ctx.reloc_type) {
            std::snprintf(text, sizeof text, " reloc%u/%u/0x%X%s", unsigned(ctx.reloc_type), ctx.reloc_section_index,
                          ctx.reloc_target_section_offset, ctx.reloc_tag_as_reference ? " ref" : "");
            out += text;
        }
        return out;
    }
};

#endif
