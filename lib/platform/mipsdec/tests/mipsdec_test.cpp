/*
 * Checks that the decoder turns raw MIPS instruction words into the right instruction ids,
 * assembly text, branch targets and register-write flags. A table-driven test decodes every word
 * twice, once with the default pseudo forms and once with them switched off, while a second test
 * probes single instructions. The pseudo-form switches are state shared through
 * mipsdec::pseudo_forms(), so the table test saves them first and puts them back at the end.
 */
#include <gtest/gtest.h>

#include <mipsdec/mipsdec.h>

namespace {

using mipsdec::InstrId;

struct Case {
    uint32_t word;
    InstrId id;
    const char* text;    // with every pseudo form on
    InstrId base_id;     // with every pseudo form off
    // Null when the text is the same in both modes; the loop then compares against text again.
    const char* base_text;
};

TEST(MipsDecoder, DecodesFormsFieldsAndText) {
    // Targets in the table depend on this address. For 0x10000003 the offset is 3 words from the
    // delay slot: 0x80001000 + 4 + 12 = 0x80001010. For jal 0x0C000010 the index 0x10 becomes
    // 0x40, and the top four bits of the address make it 0x80000040.
    const uint32_t vram = 0x80001000;
    const Case cases[] = {
        {0x27BDFFE8, InstrId::addiu, "addiu $sp, $sp, -24", InstrId::addiu, nullptr},
        {0x0C000010, InstrId::jal, "jal 0x80000040", InstrId::jal, nullptr},
        {0x08000400, InstrId::j, "j 0x80001000", InstrId::j, nullptr},
        {0x10000003, InstrId::b, "b 0x80001010", InstrId::beq, "beq $zero, $zero, 0x80001010"},
        {0x1080FFFF, InstrId::beqz, "beqz $a0, 0x80001000", InstrId::beq, "beq $a0, $zero, 0x80001000"},
        {0x14A00001, InstrId::bnez, "bnez $a1, 0x80001008", InstrId::bne, "bne $a1, $zero, 0x80001008"},
        {0x00801025, InstrId::move, "move $v0, $a0", InstrId::or_, "or $v0, $a0, $zero"},
        {0x00801027, InstrId::not_, "not $v0, $a0", InstrId::nor, "nor $v0, $a0, $zero"},
        {0x00041023, InstrId::negu, "negu $v0, $a0", InstrId::subu, "subu $v0, $zero, $a0"},
        {0x04110001, InstrId::bal, "bal 0x80001008", InstrId::bgezal, "bgezal $zero, 0x80001008"},
        {0x46062100, InstrId::add_s, "add.s $f4, $f4, $f6", InstrId::add_s, nullptr},
        {0x4600203C, InstrId::c_lt_s, "c.lt.s $f4, $f0", InstrId::c_lt_s, nullptr},
        {0x46002021, InstrId::cvt_d_s, "cvt.d.s $f0, $f4", InstrId::cvt_d_s, nullptr},
        {0x46802020, InstrId::cvt_s_w, "cvt.s.w $f0, $f4", InstrId::cvt_s_w, nullptr},
        {0x4620200D, InstrId::trunc_w_d, "trunc.w.d $f0, $f4", InstrId::trunc_w_d, nullptr},
        {0x45010002, InstrId::bc1t, "bc1t 0x8000100C", InstrId::bc1t, nullptr},
        {0x45030002, InstrId::bc1tl, "bc1tl 0x8000100C", InstrId::bc1tl, nullptr},
        {0x44822000, InstrId::mtc1, "mtc1 $v0, $f4", InstrId::mtc1, nullptr},
        {0x4442F800, InstrId::cfc1, "cfc1 $v0, $31", InstrId::cfc1, nullptr},
        {0x40026000, InstrId::mfc0, "mfc0 $v0, $12", InstrId::mfc0, nullptr},
        {0x8C820004, InstrId::lw, "lw $v0, 4($a0)", InstrId::lw, nullptr},
        {0xC4860008, InstrId::lwc1, "lwc1 $f6, 8($a0)", InstrId::lwc1, nullptr},
        {0xAFBF0014, InstrId::sw, "sw $ra, 20($sp)", InstrId::sw, nullptr},
        {0x3C028001, InstrId::lui, "lui $v0, 0x8001", InstrId::lui, nullptr},
        {0x03E00008, InstrId::jr, "jr $ra", InstrId::jr, nullptr},
        {0x0320F809, InstrId::jalr, "jalr $ra, $t9", InstrId::jalr, nullptr},
        {0x0085001A, InstrId::div, "div $a0, $a1", InstrId::div, nullptr},
        {0x0004103C, InstrId::dsll32, "dsll32 $v0, $a0, 0", InstrId::dsll32, nullptr},
        {0x0000000D, InstrId::break_, "break", InstrId::break_, nullptr},
        {0x00000000, InstrId::nop, "nop", InstrId::nop, nullptr},
        {0x4A000000, InstrId::invalid, "invalid", InstrId::invalid, nullptr},
        {0x50850002, InstrId::beql, "beql $a0, $a1, 0x8000100C", InstrId::beql, nullptr},
    };
    mipsdec::PseudoForms saved = mipsdec::pseudo_forms();
    for (const auto& c : cases) {
        // All rows share the same expectations, so the trace names the row that failed.
        SCOPED_TRACE(c.text);
        // The rows expect pseudo names here, so this relies on the struct's defaults having every
        // form on.
        mipsdec::pseudo_forms() = {};
        mipsdec::Instruction with(c.word, vram);
        EXPECT_EQ(with.id(), c.id);
        EXPECT_EQ(with.disassemble(), c.text);
        mipsdec::pseudo_forms() = {false, false, false, false, false, false, false};
        mipsdec::Instruction without(c.word, vram);
        EXPECT_EQ(without.id(), c.base_id);
        EXPECT_EQ(without.disassemble(), c.base_text ? c.base_text : c.text);
    }
    // EXPECT failures do not leave the function, so this restore is still reached after a
    // mismatch.
    mipsdec::pseudo_forms() = saved;
}

TEST(MipsDecoder, BranchTargetsAndWrittenRegisters) {
    mipsdec::Instruction back(0x1440FFFE, 0x80000010);  // bnez v0, -2
    EXPECT_TRUE(back.is_branch());
    // 0x80000010 + 4 - 8 = 0x8000000C.
    EXPECT_EQ(back.branch_target(), 0x8000000Cu);
    mipsdec::Instruction jump(0x0BFFFFFF, 0x8FFFFFFC);  // j: region of the delay slot
    EXPECT_FALSE(jump.is_branch());
    // The delay slot at 0x90000000 supplies the top digit 9, not the jump's own 8. A jump has a
    // target here although is_branch() is false.
    EXPECT_EQ(jump.branch_target(), 0x9FFFFFFCu);
    mipsdec::Instruction add(0x00851021, 0);  // addu v0, a0, a1
    EXPECT_TRUE(add.writes_rd());
    EXPECT_FALSE(add.writes_rt());
    // Zero is the result for an instruction without a target.
    EXPECT_EQ(add.branch_target(), 0u);
    mipsdec::Instruction load(0x8C820004, 0);
    EXPECT_TRUE(load.writes_rt());
    mipsdec::Instruction store(0xAFBF0014, 0);
    // A store reads rt as its source, while the load above writes it.
    EXPECT_FALSE(store.writes_rt());
    // The argument replaces only the immediate 4; the base register stays.
    EXPECT_EQ(load.disassemble("%lo(x)"), "lw $v0, %lo(x)($a0)");
}

}  // namespace
