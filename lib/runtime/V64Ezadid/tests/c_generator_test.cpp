// The operation tables as the recompiler reads them, and the C text each operation becomes.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include <v64ezadid/c_generator.h>
#include <v64ezadid/operations.h>

namespace {

using namespace V64Ezadid;

TEST(OperationTables, HoldEveryShapedInstructionOnce) {
    EXPECT_EQ(unary_ops.size(), 35u);
    EXPECT_EQ(binary_ops.size(), 92u);
    EXPECT_EQ(conditional_branch_ops.size(), 20u);
    EXPECT_EQ(store_ops.size(), 10u);
    for (InstrId id : {InstrId::j, InstrId::jal, InstrId::mult, InstrId::div, InstrId::jr, InstrId::syscall}) {
        EXPECT_FALSE(unary_ops.count(id) || binary_ops.count(id) || conditional_branch_ops.count(id) || store_ops.count(id))
            << mipsdec::name_of(id);
    }
    // Unordered compares fold onto the ordered ones.
    EXPECT_EQ(binary_ops.at(InstrId::c_un_s).type, BinaryOpType::False);
    EXPECT_EQ(binary_ops.at(InstrId::c_ueq_s).type, BinaryOpType::EqualFloat);
    EXPECT_EQ(binary_ops.at(InstrId::c_ult_d).type, BinaryOpType::LessDouble);
    EXPECT_EQ(binary_ops.at(InstrId::c_ngt_d).type, BinaryOpType::LessEqDouble);
    // sltiu: unsigned rs against the sign-extended immediate.
    const BinaryOp& sltiu = binary_ops.at(InstrId::sltiu);
    EXPECT_EQ(sltiu.operands.operand_operations[0], UnaryOpType::ToU64);
    EXPECT_EQ(sltiu.operands.operands[1], Operand::ImmS16);
    EXPECT_TRUE(binary_ops.at(InstrId::ldc1).check_fr);
    EXPECT_EQ(unary_ops.at(InstrId::mfc1).operation, UnaryOpType::ToInt32);
    EXPECT_TRUE(conditional_branch_ops.at(InstrId::bltzall).link && conditional_branch_ops.at(InstrId::bltzall).likely);
}

InstructionContext regs(int rd, int rs, int rt, uint16_t imm = 0) {
    InstructionContext c;
    c.rd = rd;
    c.rs = rs;
    c.rt = rt;
    c.imm16 = imm;
    c.fd = c.sa = (imm >> 6) & 31;
    c.fs = rd;
    c.ft = rt;
    return c;
}

struct TextCase {
    const char* what;
    std::function<void(const CGenerator&)> emit;
    const char* text;
};

TEST(CGenerator, WritesEachOperationAsItsStatement) {
    InstructionContext lui_reloc = regs(0, 0, 2);
    lui_reloc.reloc_type = 5;
    lui_reloc.reloc_section_index = 3;
    lui_reloc.reloc_target_section_offset = 0x10;
    lui_reloc.reloc_tag_as_reference = true;
    InstructionContext lo_reloc = regs(0, 4, 4);
    lo_reloc.reloc_type = 6;
    lo_reloc.reloc_section_index = 0;
    lo_reloc.reloc_target_section_offset = 0x520;

    const TextCase cases[] = {
        {"addiu", [](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::addiu), regs(0, 4, 2, 0xFFFF)); },
         "ctx->r2 = ADD32(ctx->r4, -0X1);\n"},
        {"slt", [](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::slt), regs(2, 4, 5)); },
         "ctx->r2 = SIGNED(ctx->r4) < SIGNED(ctx->r5) ? 1 : 0;\n"},
        {"bc1f", [](const CGenerator& g) { g.emit_branch_condition(conditional_branch_ops.at(InstrId::bc1f), regs(0, 0, 0)); },
         "if (!c1cs) {\n"},
        {"bc1t", [](const CGenerator& g) { g.emit_branch_condition(conditional_branch_ops.at(InstrId::bc1t), regs(0, 0, 0)); },
         "if (c1cs) {\n"},
        {"lwc1 into an odd register", [](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::lwc1), regs(0, 4, 1)); },
         "ctx->f_odd[(1 - 1) * 2] = MEM_W(ctx->r4, 0X0);\n"},
        {"relocated lui", [&](const CGenerator& g) { g.process_unary_op(unary_ops.at(InstrId::lui), lui_reloc); },
         "ctx->r2 = S32(REF_RELOC_HI16(3, 0X10) << 16);\n"},
        {"relocated addiu", [&](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::addiu), lo_reloc); },
         "ctx->r4 = ADD32(ctx->r4, (int16_t)RELOC_LO16(0, 0X520));\n"},
        // The immediate is unsigned so that shifting it into bit 31 stays defined.
        {"lui", [](const CGenerator& g) { g.process_unary_op(unary_ops.at(InstrId::lui), regs(0, 0, 2, 0x8001)); },
         "ctx->r2 = S32(0X8001U << 16);\n"},
        {"sw", [](const CGenerator& g) { g.process_store_op(store_ops.at(InstrId::sw), regs(0, 4, 5, 8)); },
         "MEM_W(0X8, ctx->r4) = ctx->r5;\n"},
        {"swl", [](const CGenerator& g) { g.process_store_op(store_ops.at(InstrId::swl), regs(0, 4, 5, 3)); },
         "do_swl(rdram, 0X3, ctx->r4, ctx->r5);\n"},
        {"lwl", [](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::lwl), regs(0, 4, 9, 1)); },
         "ctx->r9 = do_lwl(rdram, ctx->r9, ctx->r4, 0X1);\n"},
        {"addiu into r0", [](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::addiu), regs(0, 4, 0, 1)); }, ""},
        {"srl", [](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::srl), regs(2, 0, 4, 3 << 6)); },
         "ctx->r2 = S32(U32(ctx->r4) >> 3);\n"},
        {"c.lt.s", [](const CGenerator& g) { g.process_binary_op(binary_ops.at(InstrId::c_lt_s), regs(4, 0, 6)); },
         "c1cs = ctx->f4.fl < ctx->f6.fl;\n"},
        {"trunc.w.d", [](const CGenerator& g) { g.process_unary_op(unary_ops.at(InstrId::trunc_w_d), regs(4, 0, 0, 0)); },
         "ctx->f0.u32l = TRUNC_W_D(ctx->f4.d);\n"},
        {"div", [](const CGenerator& g) { g.emit_muldiv(InstrId::div, 4, 5); }, "DIV(S32(ctx->r4), S32(ctx->r5), &lo, &hi);\n"},
        {"divu", [](const CGenerator& g) { g.emit_muldiv(InstrId::divu, 4, 5); }, "DIVU(U32(ctx->r4), U32(ctx->r5), &lo, &hi);\n"},
        {"mult", [](const CGenerator& g) { g.emit_muldiv(InstrId::mult, 4, 0); },
         "result = S64(S32(ctx->r4)) * S64(S32(0)); lo = S32(result >> 0); hi = S32(result >> 32);\n"},
        {"unnamed function", [](const CGenerator& g) { g.emit_function_start("", 7); },
         "RECOMP_FUNC void mod_func_7(uint8_t* rdram, recomp_context* ctx) {\n    uint64_t hi = 0, lo = 0, result = 0;\n    int c1cs = 0;\n"},
        {"switch error", [](const CGenerator& g) { g.emit_switch_error(0x80000410, 0x80000440); },
         "default: switch_error(__func__, 0x80000410, 0x80000440);\n"},
        {"cop1 read into r0", [](const CGenerator& g) { g.emit_cop1_cs_read(0); }, ""},
        {"jump-table addend",
         [](const CGenerator& g) {
             JumpTable table;
             table.jr_vram = 0x80000410;
             g.emit_jtbl_addend_declaration(table, 9);
         },
         "; gpr jr_addend_80000410 = ctx->r9;\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.emit(CGenerator(out));
        EXPECT_EQ(out.str(), c.text) << c.what;
    }
}

TEST(CGenerator, CallsOutsideTheModGoThroughTheLibrarysTables) {
    Context context;
    context.sections.resize(2);
    context.sections[0].relocs = {
        {0x80000000, 0x40, 0, 5, 4, true},  // base call, slot 0
        {0x80000008, 0, 1, SectionImport, 4, true},
        {0x80000010, 0x80, 0, 5, 5, true},  // not a call: no slot
    };
    context.sections[1].relocs = {
        {0x80000100, 0x80, 0, 5, 4, true},  // slot 1
        {0x80000108, 0x40, 0, 5, 4, true},  // slot 2, same target as slot 0
    };
    std::ostringstream out;
    CGenerator generator(out);
    generator.emit_function_call_reference_symbol(context, 5, 0, 0x80);
    generator.emit_function_call_reference_symbol(context, 5, 0, 0x40);
    generator.emit_function_call_reference_symbol(context, SectionImport, 1, 0);
    EXPECT_EQ(out.str(),
              "reference_symbol_funcs[1](rdram, ctx);\n"
              "reference_symbol_funcs[0](rdram, ctx);\n"
              "imported_funcs[1](rdram, ctx);\n");
    EXPECT_THROW(generator.emit_function_call_reference_symbol(context, 5, 0, 0x99), std::runtime_error);

    InstructionContext jal_reloc = regs(0, 0, 2);
    jal_reloc.reloc_type = 4;
    EXPECT_THROW(generator.process_binary_op(binary_ops.at(InstrId::ori), jal_reloc), std::runtime_error);
}

}  // namespace
